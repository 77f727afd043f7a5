#pragma once
// Memory for large arrays (a cell model, a grid, a lattice, a spectrum) on
// transparent huge pages.
//
// A block of 4 MiB or more is mapped directly from the system, starts on a
// 2 MiB boundary, spans whole 2 MiB pages and is advised for huge pages
// (transparent huge pages in "madvise" mode). Filling hundreds of megabytes then
// costs one page fault per 2 MiB where 4 KiB pages cost 512, and random access
// misses the address translation far less. The advice changes no contents: a
// kernel that refuses it gives ordinary pages. A mapped block is zero-filled and
// goes back to the system when freed. Smaller blocks come from the ordinary heap.
#include <cstddef>
#include <memory>
#include <new>

namespace base {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Blocks from this size on are given huge pages.
inline constexpr std::size_t kLargeBlockBytes = 2 * kHugePageBytes;

// BYTES rounded up to whole huge pages; 0 for 0 and when the rounded size does
// not fit in a size_t.
constexpr std::size_t huge_page_span(std::size_t bytes) noexcept {
    if (bytes > static_cast<std::size_t>(-1) - (kHugePageBytes - 1)) return 0;
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

// A zero-filled block of at least BYTES (> 0) on a huge-page boundary, mapped
// in whole huge pages and advised for them. Throws std::bad_alloc when the
// system has no room for it.
void* allocate_huge_pages(std::size_t bytes);
// Gives back a block of allocate_huge_pages(BYTES), BYTES as asked for.
void free_huge_pages(void* block, std::size_t bytes) noexcept;

// A standard allocator that gives blocks of kLargeBlockBytes or more huge pages
// (allocate_huge_pages) and takes smaller ones from std::allocator.
template <class T>
class LargeBlockAllocator {
public:
    using value_type = T;

    LargeBlockAllocator() noexcept = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    // Whether a block of N elements goes on huge pages.
    static constexpr bool large(std::size_t n) noexcept {
        return alignof(T) <= kHugePageBytes && n >= (kLargeBlockBytes + sizeof(T) - 1) / sizeof(T);
    }

    T* allocate(std::size_t n) {
        if (!large(n)) return std::allocator<T>().allocate(n);
        if (n > (static_cast<std::size_t>(-1) - kHugePageBytes) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocate_huge_pages(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if (large(n))
            free_huge_pages(p, n * sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }

    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace base
