#include "app/window/composers/ComposerRules.hpp"

#include "app/window/WindowState.hpp"
#include "core/dotenv/DotenvCodec.hpp"
#include "core/support/Text.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>

namespace quorvel::composer {

namespace {

constexpr std::string_view defaultScope = "project";

// How many lines may differ between the text at a save's press and the text when it lands before the lines
// between the first and the last change are no longer matched; it bounds the work to about that many
// passes over the lines, and the memory to its square.
constexpr int maximumMatchedEdits = 1000;

using Lines = std::vector<std::string_view>;

Lines lineTexts(std::string_view text) {
    Lines lines;
    for (const DotenvCodec::PhysicalLine& line : DotenvCodec::splitPhysicalLines(text))
        lines.push_back(line.text);
    return lines;
}

// The pairs of lines (index in `a`, index in `b`) that a shortest edit script from `a` to `b` keeps, in order
// (Myers' greedy algorithm); nothing when more than `maximumEdits` lines are added or removed.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>>
matchedLines(std::span<const std::string_view> a, std::span<const std::string_view> b, int maximumEdits) {
    const int n = int(a.size());
    const int m = int(b.size());
    // trace[d][k + d]: the furthest x reached on diagonal k (x - y) with d edits.
    std::vector<std::vector<int>> trace;
    // Down (a line of `b` added) or right (a line of `a` removed), as both the search and the walk back
    // decide it.
    const auto down = [&](int d, int k) {
        const std::vector<int>& previous = trace[std::size_t(d - 1)];
        return k == -d ||
               (k != d && previous[std::size_t(k - 1 + d - 1)] < previous[std::size_t(k + 1 + d - 1)]);
    };
    bool reached = false;
    for (int d = 0; d <= std::min(maximumEdits, n + m) && !reached; ++d) {
        std::vector<int> furthest(std::size_t(2 * d + 1));
        for (int k = -d; k <= d && !reached; k += 2) {
            int x = 0;
            if (d > 0) {
                const std::vector<int>& previous = trace[std::size_t(d - 1)];
                x = down(d, k) ? previous[std::size_t(k + 1 + d - 1)]
                               : previous[std::size_t(k - 1 + d - 1)] + 1;
            }
            int y = x - k;
            while (x < n && y < m && y >= 0 && a[std::size_t(x)] == b[std::size_t(y)]) {
                ++x;
                ++y;
            }
            furthest[std::size_t(k + d)] = x;
            // Exactly the end: a path that left the grid never comes back to it.
            reached = x == n && y == m;
        }
        trace.push_back(std::move(furthest));
    }
    if (!reached)
        return std::nullopt;
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    int x = n;
    int y = m;
    for (int d = int(trace.size()) - 1; d > 0; --d) {
        const int k = x - y;
        const int previousK = down(d, k) ? k + 1 : k - 1;
        const int previousX = trace[std::size_t(d - 1)][std::size_t(previousK + d - 1)];
        const int previousY = previousX - previousK;
        for (; x > previousX && y > previousY; --x, --y)
            matches.emplace_back(std::size_t(x - 1), std::size_t(y - 1));
        x = previousX;
        y = previousY;
    }
    for (; x > 0 && y > 0; --x, --y)
        matches.emplace_back(std::size_t(x - 1), std::size_t(y - 1));
    std::reverse(matches.begin(), matches.end());
    return matches;
}

} // namespace

void followStored(std::string& field, bool& edited, std::string_view stored) {
    if (edited && field != stored)
        return;
    edited = false;
    if (field != stored)
        field.assign(stored);
}

std::string normalizedScope(std::string_view scope) {
    const std::string_view trimmed = text::trimWhitespaceAndNewlines(scope);
    return std::string(trimmed.empty() ? defaultScope : trimmed);
}

bool holdsEdits(const ComposerState& state, const EnvVariable& stored) {
    return state.showEditControls && state.editVariableID == stored.id &&
           (state.editKey != stored.key || state.editValue != stored.value ||
            state.editScope != stored.scope);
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

std::vector<bool> linesLeavingOnSave(std::string_view text, const DotenvPasteReview& review) {
    std::vector<bool> leaving(DotenvCodec::splitPhysicalLines(text).size(), review.diagnostics.empty());
    for (const DotenvPasteAssignment& assignment : review.assignments)
        if (assignment.lineNumber >= 1 && assignment.lineNumber <= leaving.size())
            leaving[assignment.lineNumber - 1] = true;
    return leaving;
}

std::string remainingPastedText(std::string_view pressed, const std::vector<bool>& leaving,
                                std::string_view current) {
    const Lines before = lineTexts(pressed);
    const Lines now = lineTexts(current);
    const auto leaves = [&](std::size_t line) { return line < leaving.size() && leaving[line]; };
    std::vector<bool> goes(now.size(), false);
    // Typing mostly touches one place: the lines before and after it are matched at once.
    std::size_t prefix = 0;
    for (; prefix < before.size() && prefix < now.size() && before[prefix] == now[prefix]; ++prefix)
        goes[prefix] = leaves(prefix);
    std::size_t suffix = 0;
    for (; suffix < before.size() - prefix && suffix < now.size() - prefix &&
           before[before.size() - 1 - suffix] == now[now.size() - 1 - suffix];
         ++suffix)
        goes[now.size() - 1 - suffix] = leaves(before.size() - 1 - suffix);
    const std::span<const std::string_view> middleBefore(before.data() + prefix,
                                                         before.size() - prefix - suffix);
    const std::span<const std::string_view> middleNow(now.data() + prefix, now.size() - prefix - suffix);
    // Past the bound the lines in between all stay: text left over is better than text lost.
    if (const auto matches = matchedLines(middleBefore, middleNow, maximumMatchedEdits))
        for (const auto& [inBefore, inNow] : *matches)
            goes[prefix + inNow] = leaves(prefix + inBefore);
    if (std::none_of(goes.begin(), goes.end(), [](bool gone) { return gone; }))
        return std::string(current);
    std::string remaining;
    bool first = true;
    for (std::size_t line = 0; line < now.size(); ++line) {
        if (goes[line])
            continue;
        if (!first)
            remaining += '\n';
        remaining += now[line];
        first = false;
    }
    return remaining;
}

} // namespace quorvel::composer
