#pragma once
// LargeBlockAllocator<T>: std::allocator for small blocks; a block of 4 MiB or
// more is placed on a 2 MiB boundary and the kernel is advised to back it with
// huge pages (transparent huge pages in "madvise" mode). A cell model or a grid
// of hundreds of megabytes then costs one page fault per 2 MiB where 4 KiB pages
// cost 512, and its random access misses the address translation far less. The
// advice changes no contents: a kernel that refuses it gives ordinary pages.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#include <sys/mman.h>

template <class T>
class LargeBlockAllocator {
public:
    using value_type = T;

    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    // Blocks from this size on are given huge pages.
    static constexpr std::size_t kLargeBlock = 2 * kHugePage;

    LargeBlockAllocator() noexcept = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (!large(n)) return std::allocator<T>().allocate(n);
        if (n > (static_cast<std::size_t>(-1) - kHugePage) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t rounded = (n * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage;
        void* p = std::aligned_alloc(kHugePage, rounded);
        if (p == nullptr) throw std::bad_alloc();
        ::madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if (large(n))
            std::free(p);
        else
            std::allocator<T>().deallocate(p, n);
    }

    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }

private:
    static bool large(std::size_t n) noexcept { return n >= kLargeBlock / sizeof(T) && alignof(T) <= kHugePage; }
};
