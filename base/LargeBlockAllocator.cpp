#include "base/LargeBlockAllocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace base {

void* allocate_huge_pages(std::size_t bytes) {
    const std::size_t span = huge_page_span(bytes == 0 ? 1 : bytes);
    if (span == 0 || span > static_cast<std::size_t>(-1) - kHugePageBytes) throw std::bad_alloc();
    // Map one huge page more than the block needs, then give back the pages
    // before the first huge-page boundary and those after the block.
    const std::size_t mapped = span + kHugePageBytes;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const auto first = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = (first + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1};
    const std::size_t head = start - first;
    if (head > 0) ::munmap(p, head);
    if (kHugePageBytes - head > 0) ::munmap(reinterpret_cast<void*>(start + span), kHugePageBytes - head);
    void* block = reinterpret_cast<void*>(start);
    // Only advice: without huge pages the block works the same, more slowly.
    ::madvise(block, span, MADV_HUGEPAGE);
    return block;
}

void free_huge_pages(void* block, std::size_t bytes) noexcept {
    if (block != nullptr) ::munmap(block, huge_page_span(bytes == 0 ? 1 : bytes));
}

} // namespace base
