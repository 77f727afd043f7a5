/*
 * Keeps one process-wide byte count in an atomic, computed from physical memory on first use and
 * replaced by later stores.
 */
#include "numlib/gridproc/MemoryBudget.h"

#include <unistd.h>

#include <atomic>

namespace gridproc {

namespace {

std::int64_t default_budget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    // 1 GiB when sysconf cannot report the memory.
    if (pages <= 0 || page <= 0) return std::int64_t(1) << 30;
    return std::int64_t(pages) * page / 2;
}

std::atomic<std::int64_t>& budget() {
    static std::atomic<std::int64_t> value{default_budget()};
    return value;
}

} // namespace

std::int64_t grid_memory_budget() { return budget().load(); }
void set_grid_memory_budget(std::int64_t bytes) { budget().store(bytes); }

} // namespace gridproc
