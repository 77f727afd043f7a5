#pragma once
// The memory budget of the grid-processing routines that hold whole grids: a
// routine keeps a grid (or a level of a pyramid) in memory only when it fits in
// what is left of the budget, and otherwise works row by row through a file.
// The choice never depends on whether an allocation would succeed (Linux
// overcommits), and both ways give the same grids.
#include <cstdint>

namespace gridproc {

// Bytes the whole-grid routines may hold at once. The default is half of the
// machine's physical memory; tests lower it to force the row-by-row paths.
std::int64_t grid_memory_budget();
void set_grid_memory_budget(std::int64_t bytes);

// Sets the budget for the life of a scope and puts the old one back.
class ScopedGridMemoryBudget {
public:
    explicit ScopedGridMemoryBudget(std::int64_t bytes) : old_(grid_memory_budget()) { set_grid_memory_budget(bytes); }
    ~ScopedGridMemoryBudget() { set_grid_memory_budget(old_); }
    ScopedGridMemoryBudget(const ScopedGridMemoryBudget&) = delete;
    ScopedGridMemoryBudget& operator=(const ScopedGridMemoryBudget&) = delete;

private:
    std::int64_t old_;
};

} // namespace gridproc
