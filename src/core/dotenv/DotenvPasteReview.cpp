/*
 * Reviews pasted dotenv text line by line before anything is saved, using the same DotenvReader
 * line splitting, byte-order-mark skipping and value reading as parsing. Each physical line passes
 * the multi-line tracker, then the key check, the redacted-placeholder check and the optional
 * write check. An accepted line adds an assignment or overwrites the earlier one of its key. A
 * refused line becomes a diagnostic with its 1-based number and untrimmed text.
 */
#include "core/dotenv/DotenvPasteReview.hpp"

#include "core/dotenv/DotenvCodec.hpp"
#include "core/dotenv/DotenvReader.hpp"
#include "core/model/Equality.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/model/SecretValueValidator.hpp"
#include "core/support/Text.hpp"

#include <unordered_map>

namespace quorvel {

using DotenvReader::MultiLineValueTracker;
using equality::same;

bool operator==(const DotenvPasteAssignment& a, const DotenvPasteAssignment& b) {
    return a.lineNumber == b.lineNumber && a.variable == b.variable;
}

bool operator==(const DotenvPasteDiagnostic& a, const DotenvPasteDiagnostic& b) {
    return a.lineNumber == b.lineNumber && same(a.line, b.line) && same(a.message, b.message);
}

bool operator==(const DotenvPasteReview& a, const DotenvPasteReview& b) {
    return same(a.assignments, b.assignments) && same(a.diagnostics, b.diagnostics) &&
           a.replacedAssignmentCount == b.replacedAssignmentCount;
}

std::vector<EnvVariable> DotenvPasteReview::variables() const {
    std::vector<EnvVariable> out;
    out.reserve(assignments.size());
    for (const auto& assignment : assignments)
        out.push_back(assignment.variable);
    return out;
}

DotenvPasteReview DotenvPasteReview::of(std::string_view pasted, std::string_view scopeArgument,
                                        const WriteCheck& writeCheck) {
    const std::string_view trimmedScope = text::trimWhitespaceAndNewlines(scopeArgument);
    // A scope that is empty after trimming becomes "project"; " dev " becomes "dev".
    const std::string scope = trimmedScope.empty() ? std::string("project") : std::string(trimmedScope);

    DotenvPasteReview review;
    // Keys are looked up in NFC, so two spellings that differ only in composition count as one
    // key; the stored index lets a later line overwrite in place, keeping first-appearance order.
    std::unordered_map<std::string, std::size_t> assignmentOf; // NFC key -> index into assignments
    std::size_t lineNumber = 0;
    MultiLineValueTracker multiLine;
    // A byte-order mark at the start is no part of the first line, as in parsing.
    for (const auto& physical : DotenvCodec::splitPhysicalLines(DotenvReader::withoutByteOrderMark(pasted))) {
        ++lineNumber;
        const auto refuse = [&](std::string message) {
            review.diagnostics.push_back({lineNumber, std::string(physical.text), std::move(message)});
        };
        // One sentence for the whole value; nothing read from its lines is offered.
        const auto role = multiLine.next(physical.text);
        // Only the opening line is reported; the inside lines, the closing one included, are
        // skipped without a diagnostic.
        if (role == MultiLineValueTracker::Role::opening)
            refuse(DotenvCodec::multiLineValueMessage(multiLine.openedKey()));
        if (role != MultiLineValueTracker::Role::outside)
            continue;
        const auto parts = DotenvReader::splitLine(physical.text);
        if (!parts)
            continue;
        if (!parts->hasEquals) {
            refuse(std::string(expectedAssignmentMessage));
            continue;
        }
        // The key is not trimmed here, so "KEY =v" is refused by validate as padded.
        const std::string_view key = parts->keyText;
        try {
            DotenvKeyValidator::validate(key);
        } catch (const QuorvelError& error) {
            refuse(error.what());
            continue;
        }
        std::string value = DotenvReader::readValue(parts->valueText);
        if (SecretValueValidator::containsRedactedPlaceholder(value)) {
            refuse(SecretValueValidator::placeholderMessage(key));
            continue;
        }
        DotenvPasteAssignment assignment{
            lineNumber, {Uuid::random(), std::string(key), std::move(value), scope, currentDate()}};
        // A line that writeCheck refuses never overwrites an earlier accepted line of its key.
        if (writeCheck) {
            try {
                writeCheck(assignment.variable);
            } catch (const QuorvelError& error) {
                refuse(error.what());
                continue;
            }
        }
        const auto [it, added] = assignmentOf.try_emplace(text::toNfc(key), review.assignments.size());
        if (added) {
            review.assignments.push_back(std::move(assignment));
        } else {
            review.assignments[it->second] = std::move(assignment);
            ++review.replacedAssignmentCount;
        }
    }
    return review;
}

} // namespace quorvel
