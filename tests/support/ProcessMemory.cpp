#include "support/ProcessMemory.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace quorvel::testing {

namespace {

constexpr std::size_t chunkSize = std::size_t(1) << 20;
constexpr std::uintptr_t largestMapping = std::uintptr_t(4) << 30;

struct Mapping {
    std::uintptr_t start;
    std::uintptr_t end;
};

// A private anonymous mapping that holds the needle and the chunk read, so that neither is found.
class ScanBuffer {
public:
    explicit ScanBuffer(std::size_t size) : size_(size) {
        void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        data_ = static_cast<std::byte*>(memory);
    }
    ~ScanBuffer() { ::munmap(data_, size_); }
    ScanBuffer(const ScanBuffer&) = delete;
    ScanBuffer& operator=(const ScanBuffer&) = delete;

    std::byte* data() const { return data_; }
    bool holds(std::uintptr_t address) const {
        return address >= std::uintptr_t(data_) && address < std::uintptr_t(data_) + size_;
    }

private:
    std::size_t size_;
    std::byte* data_;
};

constexpr std::size_t largestMapsText = std::size_t(16) << 20;

// The writable private mappings, read and kept in a buffer of the scan's own: an allocation on the heap
// here would take a freed block before it is read, and hide what that block held.
std::span<const Mapping> writableMappings(const ScanBuffer& buffer) {
    char* text = reinterpret_cast<char*>(buffer.data());
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        throw std::runtime_error("/proc/self/maps cannot be opened");
    std::size_t size = 0;
    for (ssize_t read = 0; (read = ::read(maps, text + size, largestMapsText - size)) > 0;)
        size += std::size_t(read);
    ::close(maps);
    if (size == largestMapsText)
        throw std::runtime_error("/proc/self/maps is too long");
    // The mappings go after the text, aligned.
    auto* first = reinterpret_cast<Mapping*>(buffer.data() + largestMapsText);
    Mapping* next = first;
    const char* end = text + size;
    for (const char* line = text; line < end;) {
        const char* lineEnd = std::find(line, end, '\n');
        char* after = nullptr;
        const auto start = std::uintptr_t(std::strtoull(line, &after, 16));
        const auto stop = std::uintptr_t(std::strtoull(after + 1, &after, 16));
        const char* permissions = after + 1;
        if (permissions + 4 <= lineEnd && permissions[0] == 'r' && permissions[1] == 'w' &&
            permissions[3] == 'p' && stop - start <= largestMapping)
            *next++ = {start, stop};
        line = lineEnd + 1;
    }
    return {first, std::size_t(next - first)};
}

} // namespace

std::vector<const std::byte*> utf16CopiesInMemory(std::string_view ascii) {
    if (ascii.empty())
        throw std::invalid_argument("nothing to look for");
    const std::size_t length = 2 * ascii.size();
    ScanBuffer buffer(length + chunkSize + length);
    // Room for a line per mapping at most, each at least 26 characters long.
    const ScanBuffer mapsBuffer(largestMapsText + largestMapsText / 26 * sizeof(Mapping));
    const std::span<const Mapping> mappings = writableMappings(mapsBuffer);
    std::byte* needle = buffer.data();
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (static_cast<unsigned char>(ascii[i]) >= 0x80)
            throw std::invalid_argument("an ASCII text is expected");
        needle[2 * i] = std::byte(ascii[i]);
        needle[2 * i + 1] = std::byte(0);
    }
    std::byte* chunk = needle + length;
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        throw std::runtime_error("/proc/self/mem cannot be opened");

    std::vector<const std::byte*> found;
    // Beyond the heap's threshold for a mapping of its own, so that no freed block is taken before it is
    // read.
    found.reserve(std::size_t(1) << 15);
    for (const Mapping& mapping : mappings) {
        if (buffer.holds(mapping.start) || mapsBuffer.holds(mapping.start))
            continue;
        // Chunks overlap by one pattern less a byte, so that a copy across their border is seen once.
        for (std::uintptr_t at = mapping.start; at < mapping.end;) {
            const std::size_t wanted = std::min<std::size_t>(chunkSize + length - 1, mapping.end - at);
            const ssize_t read = ::pread(memory, chunk, wanted, off_t(at));
            if (read <= 0)
                break; // unreadable from here on
            const std::byte* end = chunk + read;
            for (const std::byte* hit = chunk; (hit = std::search(hit, end, needle, needle + length)) != end;
                 ++hit)
                found.push_back(reinterpret_cast<const std::byte*>(at + std::uintptr_t(hit - chunk)));
            if (std::size_t(read) < wanted || at + std::size_t(read) >= mapping.end)
                break;
            at += std::size_t(read) - (length - 1);
        }
    }
    ::close(memory);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

} // namespace quorvel::testing
