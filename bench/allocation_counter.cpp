#include "allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

// glibc's own allocator, under the names it exports for programs that replace malloc.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {
thread_local bool counting = false;  // only the transfer's thread, only inside its window
std::atomic<long> allocations{0};

inline void count() {
    if (counting) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
}
}  // namespace

namespace vx20::bench {
void startCountingAllocations() {
    counting = true;
}
void stopCountingAllocations() {
    counting = false;
}
long countedAllocations() {
    return allocations.load();
}
}  // namespace vx20::bench

// Replacements for the whole program, libraries included; each counts and hands on.
extern "C" {
void* malloc(std::size_t size) noexcept {
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t number, std::size_t size) noexcept {
    count();
    return __libc_calloc(number, size);
}
void* realloc(void* pointer, std::size_t size) noexcept {
    count();
    return __libc_realloc(pointer, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) noexcept {
    count();
    *pointer = __libc_memalign(alignment, size);
    return *pointer != nullptr ? 0 : ENOMEM;
}
}
