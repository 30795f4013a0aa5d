#include "app/window/composers/ComposerRules.hpp"

#include "app/window/WindowState.hpp"
#include "core/dotenv/DotenvCodec.hpp"
#include "core/support/Text.hpp"

#include <algorithm>
#include <unordered_set>

namespace quorvel::composer {

namespace {

constexpr std::string_view defaultScope = "project";

} // namespace

std::string normalizedScope(std::string_view scope) {
    const std::string_view trimmed = text::trimWhitespaceAndNewlines(scope);
    return std::string(trimmed.empty() ? defaultScope : trimmed);
}

bool isAddComposerEmpty(const ComposerState& state) {
    return text::isBlank(state.newKey) && state.newValue.empty() && text::isBlank(state.pastedDotenvText) &&
           normalizedScope(state.newScope) == defaultScope;
}

void clearAddComposer(ComposerState& state) {
    state.newKey.clear();
    state.newValue.clear();
    state.newScope = std::string(defaultScope);
    state.pastedDotenvText.clear();
}

std::size_t pastedUpdateCount(const DotenvPasteReview& review, const EnvVault* vault) {
    if (vault == nullptr || review.assignments.empty())
        return 0;
    std::unordered_set<std::string_view> keys;
    keys.reserve(vault->variables.size());
    for (const EnvVariable& variable : vault->variables)
        keys.insert(variable.key);
    return std::size_t(
        std::count_if(review.assignments.begin(), review.assignments.end(),
                      [&](const DotenvPasteAssignment& a) { return keys.contains(a.variable.key); }));
}

std::string pasteSummary(const DotenvPasteReview& review, std::size_t updateCount) {
    const std::size_t ready = review.assignments.size();
    std::string summary = std::to_string(ready) + (ready == 1 ? " variable" : " variables") + " ready";
    summary += " \u00B7 " + std::to_string(updateCount) + " will update";
    summary += " \u00B7 " + std::to_string(review.diagnostics.size()) + " invalid";
    if (review.replacedAssignmentCount >= 1)
        summary += " \u00B7 " + std::to_string(review.replacedAssignmentCount) + " replaced";
    return summary;
}

std::string pasteSaveTitle(const DotenvPasteReview& review) {
    const std::size_t count = review.assignments.size();
    if (count == 0)
        return "Save";
    return "Save " + std::to_string(count) + (review.diagnostics.empty() ? "" : " Valid");
}

bool canSavePaste(const DotenvPasteReview& review, std::string_view text, bool isWorking) {
    if (isWorking || text::isBlank(text))
        return false;
    return !review.assignments.empty();
}

std::vector<std::string> diagnosticRows(const DotenvPasteReview& review) {
    std::vector<std::string> rows;
    const std::size_t shown = std::min<std::size_t>(review.diagnostics.size(), 3);
    for (std::size_t i = 0; i < shown; ++i)
        rows.push_back("Line " + std::to_string(review.diagnostics[i].lineNumber) + ": " +
                       review.diagnostics[i].message);
    if (review.diagnostics.size() > 3)
        rows.push_back(std::to_string(review.diagnostics.size() - 3) + " more invalid lines");
    return rows;
}

std::string remainingPastedText(std::string_view text, const DotenvPasteReview& review) {
    if (review.diagnostics.empty())
        return {};
    std::unordered_set<std::size_t> saved;
    for (const DotenvPasteAssignment& assignment : review.assignments)
        saved.insert(assignment.lineNumber);
    std::string remaining;
    bool first = true;
    std::size_t number = 0;
    for (const DotenvCodec::PhysicalLine& line : DotenvCodec::splitPhysicalLines(text)) {
        if (saved.contains(++number))
            continue;
        if (!first)
            remaining += '\n';
        remaining += line.text;
        first = false;
    }
    return remaining;
}

} // namespace quorvel::composer
