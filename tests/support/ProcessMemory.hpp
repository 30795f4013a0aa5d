#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvel::testing {

// Where an ASCII text occurs as UTF-16, as Qt's strings hold it, in this process's writable memory, freed
// heap blocks included: every writable private mapping, read through /proc/self/mem. The pattern is built
// in a mapping of the scan's own, which is left out, so that scanning leaves no copy behind. Mappings of
// more than a few gigabytes are skipped: they are reserved address space or a sanitizer's shadow.
std::vector<const std::byte*> utf16CopiesInMemory(std::string_view ascii);

// AddressSanitizer keeps freed blocks out of reuse for a while, so a sweep there also finds the freed
// temporaries of Qt's own text handling, which the program neither holds nor can wipe: the sweeps for
// what is left after a clear are made in builds without it.
inline constexpr bool freedBlocksStayUnused =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

} // namespace quorvel::testing
