#pragma once

#include "core/model/QuorvelError.hpp"

#include <cstddef>
#include <string>

namespace quorvel {

// A state that a store refuses to save for its size; nothing was written. The caller may make the state
// smaller and save it again.
class StateTooLargeError : public QuorvelError {
public:
    StateTooLargeError(std::string message, std::size_t size, std::size_t maxSize)
        : QuorvelError(Kind::invalidRequest, std::move(message)), size_(size), maxSize_(maxSize) {}

    // What the refused document took, and the most it may take, in bytes.
    std::size_t size() const noexcept { return size_; }
    std::size_t maxSize() const noexcept { return maxSize_; }

private:
    std::size_t size_;
    std::size_t maxSize_;
};

} // namespace quorvel
