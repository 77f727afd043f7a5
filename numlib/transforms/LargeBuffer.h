#pragma once
// An allocator for the transforms' large work arrays (lattices, spectra, whole
// grids). Blocks of 4 MiB and more are mapped directly and marked for huge
// pages, so that filling one takes a few hundred page faults instead of one
// for every 4 KiB (on some machines each fault costs tens of microseconds);
// smaller ones come from operator new.
#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <vector>

namespace transforms {

template <typename T>
struct LargeAllocator {
    using value_type = T;
    static constexpr std::size_t kMappedBytes = std::size_t{4} << 20;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kMappedBytes)
            return static_cast<T*>(::operator new(bytes));
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        ::madvise(p, bytes, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kMappedBytes)
            ::operator delete(p);
        else
            ::munmap(p, bytes);
    }

    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

} // namespace transforms
