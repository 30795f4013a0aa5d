// The paste review never fails and accounts for every line it takes or refuses.
#include "FuzzCheck.hpp"
#include "core/dotenv/DotenvPasteReview.hpp"
#include "core/dotenv/DotenvReader.hpp"
#include "core/model/SecretValueValidator.hpp"

#include <set>

using namespace quorvel;
using namespace quorvel::fuzz;

// Each input is handed to the review as a paste, and every accepted assignment and every
// diagnostic is then checked against the same text split into physical lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The scope is passed with spaces around it, so the scope check below shows that the review
    // trims it.
    const auto review = DotenvPasteReview::of(input, " local ");
    // A byte-order mark at the start belongs to no line.
    const auto lines = DotenvCodec::splitPhysicalLines(DotenvReader::withoutByteOrderMark(input));

    // Keys are stored in NFC form, so two spellings of one key that differ only by normalization
    // count as a duplicate; used holds the line numbers already accepted, for the diagnostic
    // checks below.
    std::set<std::string> keys;
    std::set<std::size_t> used;
    for (const auto& assignment : review.assignments) {
        const auto& variable = assignment.variable;
        // Line numbers are one-based, which is what lets lineNumber - 1 index the split lines
        // below.
        require(assignment.lineNumber >= 1 && assignment.lineNumber <= lines.size(),
                "assignment line exists");
        require(keys.insert(text::toNfc(variable.key)).second, "one assignment per key");
        require(used.insert(assignment.lineNumber).second, "one assignment per line");
        require(isValidKey(variable.key), "accepted keys are valid");
        require(!SecretValueValidator::containsRedactedPlaceholder(variable.value),
                "no placeholder accepted");
        require(variable.scope == "local", "the scope is trimmed");
        // The accepted line reads the same in plain parsing.
        const auto parsed = DotenvCodec::parse(lines[assignment.lineNumber - 1].text, "");
        require(parsed.size() == 1 && parsed[0].key == variable.key && parsed[0].value == variable.value,
                "parsing agrees with the review");
    }
    // previous starts at zero, below any valid line number, so the strict increase requires
    // diagnostics sorted by line with at most one per line.
    std::size_t previous = 0;
    for (const auto& diagnostic : review.diagnostics) {
        require(diagnostic.lineNumber > previous && diagnostic.lineNumber <= lines.size(),
                "diagnostics in order");
        // A line is never both accepted and refused.
        require(!used.contains(diagnostic.lineNumber), "a refused line is no assignment");
        require(diagnostic.line == lines[diagnostic.lineNumber - 1].text, "the diagnostic quotes its line");
        require(!diagnostic.message.empty(), "every diagnostic says why");
        previous = diagnostic.lineNumber;
    }
    return 0;
}
