#pragma once
// The program's heap on transparent huge pages.
//
// A model of 10^5 items and tree nodes is some hundred megabytes of small blocks
// from the C library's heap, every page of them touched for the first time as it
// is made. A page fault per 4 KB page is then a large share of a reading (on a
// virtual machine most of it). glibc advises the memory it adds to its heap for
// transparent huge pages (one fault per 2 MB, in the kernel's "madvise" mode too)
// when its tunable glibc.malloc.hugetlb is 1; tunables are read only when a
// process starts (GLIBC_TUNABLES), so a program started without it starts itself
// again once, the same program with the same arguments and the tunable added.
// The advice changes no result: a kernel without huge pages gives ordinary ones.
#include <optional>
#include <string>

namespace platform {

// The environment variable that marks a process started again for its heap.
inline constexpr const char* kHugePageHeapRestart = "ORVELLE_HUGE_PAGE_HEAP";

// GLIBC_TUNABLES with the huge-page heap added to `current` (the variable's value,
// null when unset); nothing when `current` already names glibc.malloc.hugetlb,
// which is then left as the user set it.
std::optional<std::string> huge_page_tunables(const char* current);

// Starts the program again (the executable /proc/self/exe names, with `argv`) with
// the huge-page heap, unless it has it already or has been started again once.
// Returns only when nothing was done or the new start failed (the environment is
// then as it was): the program goes on with ordinary pages. Call it first in
// main, before any thread or window exists.
void restart_with_huge_page_heap(char** argv);

} // namespace platform
