#pragma once

#include <cstddef>
#include <string>

namespace quorvel {

// A dotenv value that opens a quote its line does not close. Other dotenv readers read on until the quote
// closes, so the value spans several lines; Quorvel stores one-line values only and leaves these lines alone.
struct MultiLineValue {
    std::string key;
    std::size_t lineNumber;     // 1-based, the line that opens the quote
    std::size_t lastLineNumber; // the line that closes it, or the last line of a text where it never closes

    friend bool operator==(const MultiLineValue&, const MultiLineValue&) = default;
};

} // namespace quorvel
