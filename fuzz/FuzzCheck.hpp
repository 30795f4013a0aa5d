#pragma once

#include "core/dotenv/DotenvCodec.hpp"
#include "core/support/Text.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::fuzz {

// A broken property is a crash, so that libFuzzer keeps the input.
inline void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

inline bool isValidKey(std::string_view key) {
    try {
        DotenvKeyValidator::validate(key);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

inline bool hasLineBreak(std::string_view value) {
    for (std::size_t i = 0; i < value.size();)
        if (text::isLineBreak(text::decodeScalar(value, i)))
            return true;
    return false;
}

// Whether the writer can write the value so that it reads back the same.
inline bool isWritable(std::string_view value) {
    try {
        DotenvCodec::requireWritableValue("K", value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The pieces of the input between `separator` bytes.
inline std::vector<std::string> fields(std::string_view input, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i)
        if (i == input.size() || input[i] == separator) {
            out.emplace_back(input.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

} // namespace quorvel::fuzz
