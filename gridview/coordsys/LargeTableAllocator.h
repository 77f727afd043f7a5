#pragma once
// An allocator for tables that may reach hundreds of megabytes (the MapInfo
// projection list of a large definition file): a block of 2 MiB or more is
// mapped on its own, aligned to 2 MiB and offered to the kernel for
// transparent huge pages, so that filling it costs one page fault per 2 MiB
// instead of one per 4 KiB (on a virtual machine a fault can cost 10 us, and
// 190 MB of 4 KiB pages took 0.65 s to touch). Smaller blocks come from the
// ordinary allocator. Where huge pages are not offered the mapping behaves as
// ordinary memory. Headless.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace large_table {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// A mapped block of at least `bytes` (a multiple of kHugePageBytes), aligned to
// kHugePageBytes; throws std::bad_alloc when the mapping fails.
inline void* map_block(std::size_t bytes) {
    const std::size_t span = bytes + kHugePageBytes;
    void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    // Give back the slack before and after the aligned block.
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::size_t tail = start + span - (aligned + bytes);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* block = reinterpret_cast<void*>(aligned);
    ::madvise(block, bytes, MADV_HUGEPAGE);  // a refusal leaves ordinary pages
    return block;
}

inline std::size_t rounded(std::size_t bytes) { return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1); }

template <class T>
struct Allocator {
    using value_type = T;

    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePageBytes) return static_cast<T*>(::operator new(bytes, std::align_val_t{alignof(T)}));
        return static_cast<T*>(map_block(rounded(bytes)));
    }

    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePageBytes)
            ::operator delete(p, std::align_val_t{alignof(T)});
        else
            ::munmap(p, rounded(bytes));
    }

    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

} // namespace large_table
