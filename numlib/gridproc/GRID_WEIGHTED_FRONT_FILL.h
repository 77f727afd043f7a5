#pragma once
// Front-growth fill of a grid: every dummy of the lattice is grown from the
// given values, ring by ring, as a weighted mean with the kernel
// K(a, b) = 1 / (1 + a^2 + b^2) over a 5 x 5 window (3 x 3 later), each node
// weighted by its confidence. The fill works through rows, so the same passes
// run on a grid held in memory and on the rows of a file and give the same grid.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace gridproc {

// Node states of the fill.
constexpr int8_t kFrontFixed = -1;    // a given value, or a filled one promoted late
constexpr int8_t kFrontFilled = 0;
constexpr int8_t kFrontFrontier = 1;  // a dummy next to a fixed or filled node
constexpr int8_t kFrontUnreached = 2;

// The rows the fill works on (row 1 first): the values come from the caller
// (a grid in memory or the rows of a file); the node states and confidences
// are the fill's own, held in memory or, past the memory budget, in an
// anonymous scratch file that goes when the object goes.
class FrontFillRows {
public:
    using ReadValues = std::function<bool(int32_t row, float* values)>;
    using WriteValues = std::function<bool(int32_t row, const float* values)>;

    FrontFillRows(int32_t nx, int32_t ny, ReadValues read, WriteValues write, bool work_in_memory);
    ~FrontFillRows();
    FrontFillRows(const FrontFillRows&) = delete;
    FrontFillRows& operator=(const FrontFillRows&) = delete;

    int32_t nx() const { return nx_; }
    int32_t ny() const { return ny_; }
    // False when the scratch file of the states could not be made.
    bool usable() const { return work_in_memory_ || scratch_ != nullptr; }
    bool read_values(int32_t row, float* values) const { return read_(row, values); }
    bool read(int32_t row, float* values, int8_t* states, float* weights) const;
    bool write(int32_t row, const float* values, const int8_t* states, const float* weights);

private:
    int32_t nx_, ny_;
    ReadValues read_;
    WriteValues write_;
    bool work_in_memory_;
    std::vector<int8_t> states_;
    std::vector<float> weights_;
    std::FILE* scratch_ = nullptr;
};

// Bytes of the fill's own storage (states, confidences and its row window)
// for an nx by ny lattice.
std::int64_t front_fill_work_bytes(int32_t nx, int32_t ny);

// The fill on `rows`. A node of -1e30 or more is given; every other node starts
// at `fill`. Passes p = 1 .. 3n + 1 widen the box of the data by one node
// (kept within columns 3 .. nx - 2 and rows 3 .. ny - 2), turn the unreached
// neighbours of fixed and filled nodes in the box into frontier nodes, and
// recompute every filled and frontier node of the box from the values, states
// and confidences as they were before the recomputation: the mean of the
// window's nodes of state at most the level, weighted by K x confidence. A
// filled node's confidence is 1 on level 0 and 1 / (p - n + 1)^2 later. At
// pass n the level becomes 1 and the window 3 x 3; at pass 2n the filled nodes
// of confidence 1 become fixed, every confidence 1 and the level 2. A pass that
// recomputes nothing ends it. The outer two columns and rows, and any node
// never reached, keep `fill`. Returns 0, or kOutputWriteFailed when a row
// could not be read or written.
int32_t front_fill_rows(FrontFillRows& rows, int32_t n, float fill);

// GRID_WEIGHTED_FRONT_FILL on `grid` (nx columns by ny rows, row 1 first),
// changed in place by front_fill_rows(). Returns 0, or kNoMemory (the grid
// untouched) when the work storage does not fit the memory budget.
int32_t grid_weighted_front_fill(int32_t nx, int32_t ny, float* grid, int32_t n, float fill);

} // namespace gridproc
