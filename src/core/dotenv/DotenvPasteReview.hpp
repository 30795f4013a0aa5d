#pragma once

#include "core/model/EnvVariable.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A pasted line that became a variable.
struct DotenvPasteAssignment {
    std::size_t lineNumber; // 1-based; for a repeated key, its last line
    EnvVariable variable;

    friend bool operator==(const DotenvPasteAssignment& a, const DotenvPasteAssignment& b);
};

// A pasted line that was refused, and why.
struct DotenvPasteDiagnostic {
    std::size_t lineNumber; // 1-based
    std::string line;       // as pasted, untrimmed, without its line break
    std::string message;

    friend bool operator==(const DotenvPasteDiagnostic& a, const DotenvPasteDiagnostic& b);
};

// What pasted dotenv text would store, shown before anything is saved.
struct DotenvPasteReview {
    std::vector<DotenvPasteAssignment> assignments; // one per key, in the order each key first appeared
    std::vector<DotenvPasteDiagnostic> diagnostics; // in line order
    std::size_t replacedAssignmentCount = 0;        // accepted lines overridden by a later line of their key

    // Throws QuorvelError, with the sentence to show, when saving the variable would be refused.
    using WriteCheck = std::function<void(const EnvVariable&)>;

    // Reviews pasted text line by line (physical lines, blank ones counted, a byte-order mark at the start
    // skipped as in parsing): comments and blank lines give nothing, a line without "=", an invalid key
    // (taken before the "=", untrimmed), a redacted placeholder or a variable `writeCheck` refuses gives a
    // diagnostic, a multi-line value gives one at its first line and nothing from any of its lines, and the
    // last accepted line of a key wins. A blank scope means "project".
    static DotenvPasteReview of(std::string_view text, std::string_view scope,
                                const WriteCheck& writeCheck = {});

    static constexpr std::string_view expectedAssignmentMessage = "Expected KEY=value.";

    std::vector<EnvVariable> variables() const;

    friend bool operator==(const DotenvPasteReview& a, const DotenvPasteReview& b);
};

} // namespace quorvel
