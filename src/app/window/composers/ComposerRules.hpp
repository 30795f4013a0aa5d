#pragma once

#include "core/dotenv/DotenvPasteReview.hpp"
#include "core/model/EnvVault.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct ComposerState;

// The add-variable bar's rules, free of widgets so that tests and the benchmark reach them directly.
namespace composer {

// The scope field trimmed, "project" when that leaves nothing.
std::string normalizedScope(std::string_view scope);

// Nothing typed that "Clear" could take away: a blank key, an empty value (spaces count as input), a blank
// pasted text and the default scope.
bool isAddComposerEmpty(const ComposerState& state);

// The edit box is open on `stored` and holds text of it that is not stored: a key, value or scope that
// differs, byte for byte.
bool holdsEdits(const ComposerState& state, const EnvVariable& stored);

// Empties the key, the value and the pasted text and puts the default scope back.
void clearAddComposer(ComposerState& state);

// How many reviewed variables replace a key the vault holds (exact, case-sensitive); 0 without a vault.
std::size_t pastedUpdateCount(const DotenvPasteReview& review, const EnvVault* vault);

// "n variables ready · u will update · d invalid[ · r replaced]".
std::string pasteSummary(const DotenvPasteReview& review, std::size_t updateCount);

// "Save", "Save n" or "Save n Valid".
std::string pasteSaveTitle(const DotenvPasteReview& review);

bool canSavePaste(const DotenvPasteReview& review, std::string_view text, bool isWorking);

// "Line n: message" for the first three diagnostics, then "k more invalid lines" when there are more. The
// diagnostic's own line is never shown: it may hold a value.
std::vector<std::string> diagnosticRows(const DotenvPasteReview& review);

// One edit field against the stored text it was filled from: unchanged by the user, it follows `stored`;
// changed, it stays as typed, and counts as unchanged again once it equals `stored`. The paste editor keeps
// what was typed since a save's press line by line; the edit box does so field by field.
void followStored(std::string& field, bool& edited, std::string_view stored);

// The lines of `text`, as the review cuts them, that a save of its review takes out of the editor: the
// review's assignments, or every line (blank and comment lines too) when no line was invalid.
std::vector<bool> linesLeavingOnSave(std::string_view text, const DotenvPasteReview& review);

// What the editor keeps when a save lands: `current` without those lines of `pressed`, the text at the press,
// that `leaving` marks. A line of `current` is one of `pressed` when a shortest edit between the two keeps
// it; whatever was typed or changed since the press stays. When lines go, the rest are joined by line feeds;
// when none does, the text stays as it is.
std::string remainingPastedText(std::string_view pressed, const std::vector<bool>& leaving,
                                std::string_view current);

} // namespace composer
} // namespace quorvel
