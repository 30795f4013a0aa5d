#pragma once

#include "core/support/Text.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Field comparisons shared by the records: texts by canonical equivalence, the rest by value.
namespace quorvel::equality {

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

inline bool same(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    if (a.size() != b.size())
        return false;
    for (const auto& [key, value] : a) {
        const auto it = b.find(key);
        if (it == b.end() || !same(value, it->second))
            return false;
    }
    return true;
}

} // namespace quorvel::equality
