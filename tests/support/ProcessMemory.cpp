#include "support/ProcessMemory.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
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

std::vector<Mapping> writableMappings() {
    std::vector<Mapping> mappings;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        std::string permissions;
        fields >> range >> permissions;
        if (permissions.size() < 4 || permissions[0] != 'r' || permissions[1] != 'w' || permissions[3] != 'p')
            continue;
        const std::size_t dash = range.find('-');
        const auto start = std::uintptr_t(std::stoull(range.substr(0, dash), nullptr, 16));
        const auto end = std::uintptr_t(std::stoull(range.substr(dash + 1), nullptr, 16));
        if (end - start <= largestMapping)
            mappings.push_back({start, end});
    }
    return mappings;
}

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

} // namespace

std::vector<const std::byte*> utf16CopiesInMemory(std::string_view ascii) {
    if (ascii.empty())
        throw std::invalid_argument("nothing to look for");
    const std::vector<Mapping> mappings = writableMappings();
    const std::size_t length = 2 * ascii.size();
    ScanBuffer buffer(length + chunkSize + length);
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
    for (const Mapping& mapping : mappings) {
        if (buffer.holds(mapping.start))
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
