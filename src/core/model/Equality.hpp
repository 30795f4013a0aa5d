#pragma once

#include "core/support/Text.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Field comparisons shared by the records: texts by canonical equivalence, the rest by value, and
// optionals, lists and maps by their contents under the same rules, nested to any depth.
namespace quorvel::equality {

// Every overload is declared before any is defined: a template finds only the overloads declared before
// it (the standard containers' namespace is no help), and would otherwise fall back to == for a nested
// container of texts.
bool same(const std::string& a, const std::string& b);
template <typename T> bool same(const T& a, const T& b);
template <typename T> bool same(const std::optional<T>& a, const std::optional<T>& b);
template <typename T> bool same(const std::vector<T>& a, const std::vector<T>& b);
bool same(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b);

inline bool same(const std::string& a, const std::string& b) {
    return text::canonicallyEqual(a, b);
}

template <typename T> bool same(const T& a, const T& b) {
    return a == b;
}

template <typename T> bool same(const std::optional<T>& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

template <typename T> bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

// Equal key sets (canonically) with equal values.
inline bool same(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    if (a.size() != b.size())
        return false;
    // Keys that are equal byte for byte, the usual case, line up in both maps' order.
    if (std::equal(a.begin(), a.end(), b.begin(),
                   [](const auto& x, const auto& y) { return x.first == y.first; }))
        return std::equal(a.begin(), a.end(), b.begin(),
                          [](const auto& x, const auto& y) { return same(x.second, y.second); });
    const auto byCanonicalKey = [](const std::map<std::string, std::string>& map) {
        std::vector<std::pair<std::string, const std::string*>> entries;
        entries.reserve(map.size());
        for (const auto& [key, value] : map)
            entries.emplace_back(text::toNfc(key), &value);
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        return entries;
    };
    const auto left = byCanonicalKey(a);
    const auto right = byCanonicalKey(b);
    return std::equal(left.begin(), left.end(), right.begin(), [](const auto& x, const auto& y) {
        return x.first == y.first && same(*x.second, *y.second);
    });
}

} // namespace quorvel::equality
