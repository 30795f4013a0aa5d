/*
 * Replaces every global operator new and delete with a tracker that keeps each live allocation in
 * a doubly linked ring, so a test can count how often a byte string still sits in memory not yet
 * freed. Each allocation carries a Block header just before the pointer handed out. allocate links
 * it in at the head of the ring, release unlinks it and frees the raw malloc pointer, and
 * occurrences walks the ring under the same mutex, scanning only the size each owner asked for.
 */
#include "app/support/LiveHeap.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace quorvel::testing::liveheap {

namespace {

// Put before each allocation: the live ones form a ring around `ring`.
struct alignas(std::max_align_t) Block {
    // previous and next link the live blocks with ring as sentinel; raw keeps the pointer malloc
    // returned, which may lie before the header once alignment padding is added.
    Block* previous;
    Block* next;
    std::size_t size;
    void* raw;
};

// Both constant-initialised: operator new runs before any dynamic initialisation.
constinit std::mutex mutex;
// The sentinel points at itself, so an empty ring needs no special case in linking or walking.
constinit Block ring{&ring, &ring, 0, nullptr};

void* allocate(std::size_t size, std::size_t alignment) noexcept {
    // The header must itself be aligned, so the user pointer is aligned to at least
    // alignof(Block).
    alignment = std::max(alignment, alignof(Block));
    // The extra alignment bytes leave room to round the user pointer up after the header.
    void* raw = std::malloc(sizeof(Block) + size + alignment);
    if (raw == nullptr)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(Block);
    // Rounds up to the next multiple of alignment; with a 32-byte Block, alignment 64 and raw at
    // 0x1008, start is 0x1028, user 0x1040 and the header begins at 0x1020, still inside the
    // allocation.
    const std::uintptr_t user = (start + alignment - 1) / alignment * alignment;
    auto* block = reinterpret_cast<Block*>(user - sizeof(Block));
    block->size = size;
    block->raw = raw;
    // The lock is taken only after malloc and nothing under it allocates, so a nested operator new
    // cannot block on this non-recursive mutex.
    const std::lock_guard lock(mutex);
    block->previous = &ring;
    block->next = ring.next;
    ring.next->previous = block;
    ring.next = block;
    return reinterpret_cast<void*>(user);
}

void release(void* user) noexcept {
    if (user == nullptr)
        return;
    // The header always sits exactly sizeof(Block) before the user pointer, whatever alignment was
    // asked, so no size or alignment is needed to find it.
    auto* block = reinterpret_cast<Block*>(static_cast<char*>(user) - sizeof(Block));
    {
        const std::lock_guard lock(mutex);
        block->previous->next = block->next;
        block->next->previous = block->previous;
    }
    // Freed outside the lock, since only the ring needs guarding.
    std::free(block->raw);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    // operator new(0) must still give a distinct pointer.
    if (void* user = allocate(size == 0 ? 1 : size, alignment))
        return user;
    throw std::bad_alloc();
}

// A plain loop, not memmem: the sanitizer's checks of a library call would see the bytes of a live
// allocation beyond what its owner uses as out of bounds.
__attribute__((no_sanitize("address"))) std::size_t count(const Block& block, std::string_view bytes) {
    // &block + 1 is the user pointer, as allocate placed the header right before it.
    const auto* data = reinterpret_cast<const char*>(&block + 1);
    std::size_t found = 0;
    if (bytes.empty() || block.size < bytes.size())
        return 0;
    // Overlapping matches each count, so "aa" in a block holding "aaa" is found twice.
    for (std::size_t at = 0; at + bytes.size() <= block.size; ++at) {
        std::size_t matched = 0;
        while (matched < bytes.size() && data[at + matched] == bytes[matched])
            ++matched;
        found += matched == bytes.size() ? 1 : 0;
    }
    return found;
}

} // namespace

std::size_t occurrences(std::string_view bytes) {
    // The lock is held for the whole walk, so no block can be unlinked and freed while its bytes
    // are read.
    const std::lock_guard lock(mutex);
    std::size_t found = 0;
    for (const Block* block = ring.next; block != &ring; block = block->next)
        found += count(*block, bytes);
    return found;
}

} // namespace quorvel::testing::liveheap

// The replaceable global allocation functions, every form of them, over the list above.
using quorvel::testing::liveheap::allocate;
using quorvel::testing::liveheap::allocateOrThrow;
using quorvel::testing::liveheap::release;

// Plain and array forms pass the default new alignment; aligned forms pass the requested one.
void* operator new(std::size_t size) {
    return allocateOrThrow(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, std::size_t(alignment));
}
// The nothrow forms return null on failure instead of throwing, and map a size of zero to one as
// allocateOrThrow does.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size == 0 ? 1 : size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size == 0 ? 1 : size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size == 0 ? 1 : size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size == 0 ? 1 : size, std::size_t(alignment));
}
void operator delete(void* user) noexcept {
    release(user);
}
void operator delete[](void* user) noexcept {
    release(user);
}
// Sized and aligned forms ignore their extra arguments, since release reads everything it needs
// from the header.
void operator delete(void* user, std::size_t) noexcept {
    release(user);
}
void operator delete[](void* user, std::size_t) noexcept {
    release(user);
}
void operator delete(void* user, std::align_val_t) noexcept {
    release(user);
}
void operator delete[](void* user, std::align_val_t) noexcept {
    release(user);
}
void operator delete(void* user, std::size_t, std::align_val_t) noexcept {
    release(user);
}
void operator delete[](void* user, std::size_t, std::align_val_t) noexcept {
    release(user);
}
void operator delete(void* user, const std::nothrow_t&) noexcept {
    release(user);
}
void operator delete[](void* user, const std::nothrow_t&) noexcept {
    release(user);
}
void operator delete(void* user, std::align_val_t, const std::nothrow_t&) noexcept {
    release(user);
}
void operator delete[](void* user, std::align_val_t, const std::nothrow_t&) noexcept {
    release(user);
}
