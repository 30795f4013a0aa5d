#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel::testing::liveheap {

// How often `bytes` occurs in the memory of every allocation made through operator new that is still live,
// in every thread. Freed memory, which may still hold old bytes, is never read; neither is memory from
// malloc itself (Qt's strings). Only in a test program that compiles LiveHeap.cpp, which replaces the global
// operator new and delete to keep that list.
std::size_t occurrences(std::string_view bytes);

} // namespace quorvel::testing::liveheap
