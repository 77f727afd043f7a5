// The stages of the minimum-curvature engine (see MincStages.h): block
// planning against the memory budget, bucketing of the points, the coarse
// solution and the block solutions.
#include "numlib/triangulation/MincStages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <vector>

#include "base/FortranFormat.h"
#include "base/LargeBlockAllocator.h"
#include "numlib/triangulation/MincKernels.h"

namespace triangulation {

// Plans how the padded lattice is split into overlapping blocks, sorts the data points by block
// into linked bucket records, solves a coarse lattice from them, then solves the blocks in turn
// from that coarse start. The stages share MincRunState and must run in this order: planning sets
// the sizes and arrays, bucketing writes the chains both solves read back, and the coarse solve
// fills the values the blocks interpolate. The block solve marks data nodes in the mask stream and
// writes solved nodes to the grid stream. Failures return status codes; stream errors are thrown.
static_assert(std::endian::native == std::endian::little, "bucket records are written as the memory holds them");

namespace {

constexpr int32_t kLargestBucket = 1364;      // points of a bucket record of 16 KB
constexpr int32_t kBucketStep = 4;
constexpr int64_t kBucketHeaderBytes = 16;
constexpr int64_t kBucketPointBytes = 12;
constexpr int32_t kLeastSplitSide = 512;      // a block is split further only while a side is this long
constexpr int32_t kLeastOverlap = 10;
constexpr int32_t kNarrowOverlap = 5;
// Just enough for minc_coarse_to_block: in the last block its highest coarse column is ic2 + 3 =
// (wc - 4) / r + 6, which cannot exceed bc = wc / r + 6. With wc = 20 and r = 4 that is column 10
// of 11.
constexpr int32_t kCoarseMargin = 6;          // coarse nodes beyond the covered area
constexpr int32_t kPadding = 3;               // padded position of working node 1
constexpr float kNoValueYet = 1e32f;
constexpr float kOverlapMargin = 0.1f;
constexpr float kHomeShift = 1.005f;
constexpr double kAcceptBelow = 1.99;         // cells below the padded lattice a point may lie
constexpr double kAcceptAbove = 2.99;         // cells beyond NX4 (six beyond the padded lattice)
constexpr int32_t kEdgeValues = 3;            // values of the left edge per row
constexpr int32_t kLowerEdgeValues = 6;       // values of the lower edge per column: 1..3 in use, 4..6 next

int64_t bucket_record_bytes(int32_t u) { return kBucketHeaderBytes + kBucketPointBytes * u; }

// The header of a bucket record.
struct BucketHeader {
    // The four fields, in this order, are the 16 header bytes write_bucket stores, so they cannot
    // be reordered or extended on their own. Record numbers start at 1, which leaves 0 free to end
    // a chain.
    int32_t next = 0;
    int32_t count = 0;
    int32_t self = 0;
    int32_t self_again = 0;
};

// Records have a fixed size, so number n starts at byte (n - 1)(16 + 12 U); with U = 1364, record
// 2 starts at byte 16384. U must not change between the first write and the last read. An empty
// record writes its header alone.
void write_bucket(MincRunState& st, int32_t number, int32_t next, int32_t count, const float* points) {
    const int32_t header[4] = {next, count, number, number};
    const int64_t at = (number - 1) * bucket_record_bytes(st.u);
    st.buckets.write_at(at, header, sizeof header);
    if (count > 0)
        st.buckets.write_at(at + kBucketHeaderBytes, points, static_cast<size_t>(count) * kBucketPointBytes);
}

// Follows the chain of block `number`, calling visit(X, Y, value) for every
// point. kMincNoPoints when a record number lies beyond the last record (or
// the chain is longer than the stream), else 0.
template <typename Visit>
int32_t follow_chain(MincRunState& st, int32_t number, const Visit& visit) {
    // A block's number is also the number of its first record, because minc_bucket_data hands out
    // records 1 to S x T as the chain heads.
    int32_t record = number;
    for (int32_t steps = 0; record != 0; ++steps) {
        // A sound chain visits a record at most once, so NREC steps bound it and a loop in the
        // links ends here instead of running forever.
        if (record < 1 || record > st.nrec || steps >= st.nrec) return kMincNoPoints;
        BucketHeader h;
        const int64_t at = (record - 1) * bucket_record_bytes(st.u);
        st.buckets.read_at(at, &h, sizeof h);
        // st.points has room for U points, so a larger count would read past its end.
        if (h.count < 0 || h.count > st.u) return kMincNoPoints;
        if (h.count > 0)
            st.buckets.read_at(at + kBucketHeaderBytes, st.points.data(),
                               static_cast<size_t>(h.count) * kBucketPointBytes);
        // The buffer holds a single record, so its points are handed over before the next one is
        // read. When a later record fails, the visits already made stand.
        for (int32_t k = 0; k < h.count; ++k) visit(st.points[3 * k], st.points[3 * k + 1], st.points[3 * k + 2]);
        record = h.next;
    }
    return 0;
}

// Records and flags of one stage, with the filling's work storage.
struct StageArrays {
    std::vector<float, base::LargeBlockAllocator<float>> rec; // on huge pages: tens of megabytes on a large block
    std::vector<int8_t> flag;
    MincFillWork fill;
};

// Gets the records, flags and filling storage of an nc x nr stage together. On a shortage whatever
// was already obtained is let go, so the caller sees either a full set or false.
bool allocate_stage(StageArrays& a, int32_t nc, int32_t nr) {
    const size_t n = static_cast<size_t>(nc) * static_cast<size_t>(nr);
    try {
        a.rec.assign(n * kMincRecordValues, 0.0f);
        a.flag.assign(n, kMincNodeFree);
        a.fill.lattice.reserve(n);
        a.fill.line.reserve(static_cast<size_t>(std::max(nc, nr)));
    } catch (const std::bad_alloc&) {
        a = StageArrays{};
        return false;
    }
    return true;
}

} // namespace

// Derives CB, RB, R, BC, AC and U from the partition S, T, O and the lattice sizes, checks the
// total against the budget, then allocates the arrays that outlive the stage. The division rounds
// down and the loops after it add the missing nodes: NX4 = 1001, O = 10, S = 3 gives 340, which
// covers 10 + 3 x 330 = 1000, so CB becomes 341.
int32_t minc_size_blocks(MincRunState& st) {
    // 1. Block sizes covering the padded lattice.
    st.cb = st.o + (st.nx4 - st.o) / st.s;
    while (st.o + static_cast<int64_t>(st.s) * (st.cb - st.o) < st.nx4) ++st.cb;
    st.rb = st.o + (st.ny4 - st.o) / st.t;
    while (st.o + static_cast<int64_t>(st.t) * (st.rb - st.o) < st.ny4) ++st.rb;
    // The width and height the blocks really cover, at least NX4 and NY4. The coarse lattice is
    // sized from these, since the last block may reach beyond the padded lattice.
    const int64_t wc = st.o + static_cast<int64_t>(st.s) * (st.cb - st.o);
    const int64_t hc = st.o + static_cast<int64_t>(st.t) * (st.rb - st.o);
    const int64_t block_nodes = static_cast<int64_t>(st.cb) * st.rb;

    // 2. The coarsening that keeps the coarse lattice within one block. (A
    // padded lattice below 6 x 6 nodes never gets there: the coarse lattice
    // then keeps its least size, 6 x 6.)
    st.r = 4;
    auto coarse_sizes = [&] {
        st.bc = static_cast<int32_t>(wc / st.r + kCoarseMargin);
        st.ac = static_cast<int32_t>(hc / st.r + kCoarseMargin);
    };
    coarse_sizes();
    // The bound on R ends the search when the margin alone keeps the coarse lattice larger than a
    // block; beyond it a larger R no longer shrinks anything.
    while (static_cast<int64_t>(st.bc) * st.ac > block_nodes && st.r <= std::max(wc, hc)) {
        ++st.r;
        coarse_sizes();
    }

    // 3. Bucket capacity: all buckets of one sweep together no larger than the records.
    const int64_t blocks = static_cast<int64_t>(st.s) * st.t;
    // U falls in steps of 4 and stays a multiple of 4, with 4 as its floor. One block of 20 x 20
    // nodes allows 3 U <= 2400, so U ends at 800.
    st.u = kLargestBucket;
    while (3 * static_cast<int64_t>(st.u) * blocks > 6 * block_nodes && st.u > kBucketStep) st.u -= kBucketStep;

    // 4. The arrays against the budget, in the order of their codes.
    const int64_t coarse_nodes = static_cast<int64_t>(st.bc) * st.ac;
    // Sizes in words, in the same order as the codes below; an entry added to one list needs its
    // partner in the other.
    const int64_t arrays[] = {
        kMincRecordValues * block_nodes,                                            // records
        block_nodes,                                                                // flags
        3 * static_cast<int64_t>(st.u),                                             // point buffer
        coarse_nodes,                                                               // coarse values
        kEdgeValues * static_cast<int64_t>(st.rb) + kLowerEdgeValues * static_cast<int64_t>(st.s) * st.cb +
            block_nodes,                                                            // edges, block values
        block_nodes + static_cast<int64_t>(st.mc) * (2 * static_cast<int64_t>(st.l) + 4) +
            2 * static_cast<int64_t>(st.mr),                                        // masking step
    };
    const int32_t codes[] = {kMincNoRecords, kMincNoFlags, kMincNoPoints, kMincNoCoarse, kMincNoEdges, kMincNoProbe};
    int64_t words = 0;
    for (size_t k = 0; k < std::size(arrays); ++k) {
        words += arrays[k];
        // The sum is cumulative, so the code names the array that crosses the budget, not
        // necessarily the largest one.
        if (words > st.memory_budget_words) return codes[k];
    }

    // The arrays that live to the end of the run.
    auto release = [&] {
        st.points = {};
        st.coarse = {};
        st.left_edge = {};
        st.lower_edge = {};
        st.block = {};
    };
    // Moved on before each allocation, so the handler knows which array failed. Everything is
    // released then, and the planner can retry with smaller blocks.
    int32_t code = kMincNoPoints;
    try {
        st.points.assign(static_cast<size_t>(3 * st.u), 0.0f);
        code = kMincNoCoarse;
        st.coarse.assign(static_cast<size_t>(coarse_nodes), 0.0f);
        code = kMincNoEdges;
        st.left_edge.assign(static_cast<size_t>(kEdgeValues) * st.rb, 0.0f);
        st.lower_edge.assign(static_cast<size_t>(kLowerEdgeValues) * st.s * st.cb, 0.0f);
        st.block.assign(static_cast<size_t>(block_nodes), 0.0f);
    } catch (const std::bad_alloc&) {
        release();
        return code;
    }
    return kMincDone;
}

// Starts with one block and splits until minc_size_blocks accepts the partition. Both a budget
// overrun and a failed allocation lead to another split.
int32_t minc_plan_blocks(MincRunState& st) {
    st.s = 1;
    st.t = 1;
    st.o = 1;
    int32_t status = minc_size_blocks(st);
    while (status != kMincDone) {
        const int32_t w = std::max(st.l + 3, kLeastOverlap);
        // Judged on the block sides of the attempt that just failed, before the split. With L = 20
        // the overlap is 23, unless that is more than half of either side; then it drops to 5.
        st.o = (w > st.cb / 2 || w > st.rb / 2) ? kNarrowOverlap : w;
        // Cutting the longer side keeps the blocks near square; equal sides add a tier.
        if (st.cb > st.rb) ++st.s;
        else ++st.t;
        status = minc_size_blocks(st);
        if (status == kMincDone) break;
        // Once both sides are below 512 the last status is handed back as the failure.
        if (st.cb < kLeastSplitSide && st.rb < kLeastSplitSide) break;
    }
    return status;
}

// Spreads the accepted points over one memory buffer per block and writes a buffer out as a record
// whenever it fills. Also sets NDATA, the value range that the solves use as their offset, and
// NREC, which bounds follow_chain.
int32_t minc_bucket_data(MincRunState& st, double xoff, double yoff, int32_t zchan, int32_t vmode) {
    st.ndata = 0;
    st.min = kNoValueYet;
    st.max = -kNoValueYet;
    const int32_t blocks = st.s * st.t;
    const size_t capacity = static_cast<size_t>(st.u);
    std::vector<float> buffers;
    std::vector<int32_t> counts, current;
    try {
        buffers.assign(static_cast<size_t>(blocks) * capacity * 3, 0.0f);
        counts.assign(static_cast<size_t>(blocks), 0);
        current.resize(static_cast<size_t>(blocks));
    } catch (const std::bad_alloc&) {
        return kMincNoFlags;
    }
    for (int32_t k = 0; k < blocks; ++k) current[static_cast<size_t>(k)] = k + 1;
    int32_t next_free = blocks + 1;

    // Adds one point to block (s, t)'s bucket, writing the bucket out when full.
    auto add = [&](int32_t s, int32_t t, float x, float y, float v) {
        const size_t k = static_cast<size_t>((t - 1) * st.s + s - 1);
        float* p = buffers.data() + (k * capacity + static_cast<size_t>(counts[k])) * 3;
        p[0] = x;
        p[1] = y;
        p[2] = v;
        if (++counts[k] < st.u) return;
        // The link is written before the next record exists, so that number is reserved for this
        // block at once. With two blocks and U = 4, a fifth point in block 1 goes to record 3, and
        // record 1 points to it.
        write_bucket(st, current[k], next_free, st.u, buffers.data() + k * capacity * 3);
        current[k] = next_free++;
        counts[k] = 0;
    };

    const bool rotated = frame_rotated(st.angle);
    const float span_x = static_cast<float>(st.cb - st.o);
    const float span_y = static_cast<float>(st.rb - st.o);
    // The overlap as a fraction of the block spacing, kept 0.1 cell short: with CB = 100 and O =
    // 10 it is 9.9 / 90 = 0.11.
    const float overlap_x = (static_cast<float>(st.o) - kOverlapMargin) / span_x;
    const float overlap_y = (static_cast<float>(st.o) - kOverlapMargin) / span_y;
    // The home block of a padded position and its fraction within the block.
    auto home = [](float p, float span, int32_t count, int32_t& index, float& fraction) {
        // With a spacing of 90, position 95 gives trunc(1 + 93.995 / 90) = 2 and fraction 95 / 90
        // - 1 = 0.056, within 0.11, so block 1 gets a copy too. The shift of 1.005 keeps position
        // 91, the first node of block 2, in block 1.
        index = static_cast<int32_t>(std::trunc(1.0f + (p - kHomeShift) / span));
        fraction = p / span - static_cast<float>(index - 1);
        // Accepted points may lie beyond the last block; they join it with fraction 1, the far end
        // of its spacing.
        if (index > count) {
            index = count;
            fraction = 1.0f;
        }
        // Truncation gives 0 for positions just below 1.005, so the first block takes them. The
        // fraction of -1 causes no copy, as block 1 has no neighbour on that side.
        if (index <= 0) {
            index = 1;
            fraction = -1.0f;
        }
    };

    ChannelDataFile& file = *st.data;
    file.rewind();
    ChannelRecord record;
    float value;
    while (file.next(record)) {
        if (!minc_record_value(record, zchan, st.dummy, vmode, value)) continue;
        const FramePoint e = frame_point(record.x, record.y, rotated, st.sina, st.cosa, st.x0, st.y0, st.dx, st.dy);
        const double ex = e.x, ey = e.y;
        // Written as a negated conjunction so that a NaN position, for which every comparison is
        // false, is rejected as well.
        if (!(ex >= xoff - kAcceptBelow && ex <= xoff + st.nx4 + kAcceptAbove && ey >= yoff - kAcceptBelow &&
              ey <= yoff + st.ny4 + kAcceptAbove))
            continue;
        st.min = std::min(st.min, value);
        st.max = std::max(st.max, value);
        ++st.ndata;
        // Frame position XOFF is working node 1, which becomes padded position 3. Bucketed
        // coordinates are padded positions of the whole lattice; the solves convert them to their
        // own.
        const float x = static_cast<float>(ex - xoff + kPadding);
        const float y = static_cast<float>(ey - yoff + kPadding);
        int32_t s, t;
        float fx, fy;
        home(x, span_x, st.s, s, fx);
        home(y, span_y, st.t, t, fy);
        // A point in the overlap also constrains the neighbour, so it can enter up to four
        // buckets: its home, the one to the left, the one below and the diagonal one. NDATA counts
        // it once.
        const bool left = fx <= overlap_x && s > 1;
        const bool lower = fy <= overlap_y && t > 1;
        add(s, t, x, y, value);
        if (lower) add(s, t - 1, x, y, value);
        if (lower && left) add(s - 1, t - 1, x, y, value);
        if (left) add(s - 1, t, x, y, value);
    }
    for (int32_t t = 1; t <= st.t; ++t) {
        for (int32_t s = 1; s <= st.s; ++s) {
            const size_t k = static_cast<size_t>((t - 1) * st.s + s - 1);
            // The last record of each chain gets link 0 and is written even when empty, so every
            // reserved number up to NREC has a header on the stream.
            write_bucket(st, current[k], 0, counts[k], buffers.data() + k * capacity * 3);
        }
    }
    st.nrec = next_free - 1;
    return st.ndata < 1 ? kMincNoFlags : kMincDone;
}

// Solves the whole area on the BC x AC lattice with the points of all buckets, leaving in
// st.coarse the starting surface for the blocks.
int32_t minc_coarse_solve(MincRunState& st) {
    StageArrays a;
    if (!allocate_stage(a, st.bc, st.ac)) return kMincNoPoints;
    std::fill(st.coarse.begin(), st.coarse.end(), 0.0f);
    const float r = static_cast<float>(st.r);
    const float padding = static_cast<float>(kPadding);
    for (int32_t t = 1; t <= st.t; ++t) {
        for (int32_t s = 1; s <= st.s; ++s) {
            const int32_t status = follow_chain(st, (t - 1) * st.s + s, [&](float x, float y, float v) {
                // Padded position 3 stays at coarse position 3 and R padded cells become one: with
                // R = 4, position 11 maps to 5. Values are shifted so that the smallest is 1;
                // minc_block_solve must use the same shift, since it starts from this surface.
                minc_add_point((x - padding) / r + padding, (y - padding) / r + padding, v - st.min + 1.0f, 0.0f,
                               0.0f, st.bc, st.ac, kMincCoarseWeighting, a.rec.data());
            });
            if (status != kMincDone) return status;
        }
    }
    minc_node_constraints(1, st.bc, st.ac, st.coarse.data(), a.flag.data(), a.rec.data());
    const int32_t filled = minc_fill_empty(st.bc, st.ac, st.coarse.data(), a.fill);
    if (filled < 0) return filled;
    MincRelaxResult result;
    minc_relax(st.bc, st.ac, st.coarse.data(), a.flag.data(), a.rec.data(), st.tol, st.maxit, result);
    return kMincDone;
}

// Interpolates the coarse surface at the nodes of the block whose first column and row are padded
// column XB + 1 and row YB + 1. Each coarse cell uses a 4 x 4 patch of coarse nodes, first along
// y, then along x.
int32_t minc_coarse_to_block(MincRunState& st, int32_t xb, int32_t yb) {
    const int32_t r = st.r;
    const int32_t ic1 = (xb + 2 * r - 2) / r;
    const int32_t ic2 = (xb + 2 * r - 3 + st.cb + r - 1) / r;
    // The patches reach three nodes past the last starting index, so ic2 + 3 must still be a
    // coarse column.
    if (ic1 < 1 || ic2 + 3 > st.bc) return kMincNoEdges;
    const int32_t jc1 = (yb + 2 * r - 2) / r;
    const int32_t jc2 = (yb + 2 * r - 3 + st.rb + r - 1) / r;
    if (jc1 < 1 || jc2 + 3 > st.ac) return kMincNoProbe;

    auto coarse = [&](int32_t c, int32_t row) { return st.coarse[static_cast<size_t>(row - 1) * st.bc + (c - 1)]; };
    const float rf = static_cast<float>(r);
    for (int32_t n = 0; n <= jc2 - jc1; ++n) {
        const int32_t py = (jc1 + n - 2) * r + kPadding;
        for (int32_t m = 0; m <= ic2 - ic1; ++m) {
            // The cell starts at the second of its four coarse columns, and coarse column c lies
            // at padded position (c - 3) R + 3. For XB = 0 and R = 4 the first cell starts at -1,
            // so its first two nodes fall outside the block and are skipped.
            const int32_t px = (ic1 + m - 2) * r + kPadding;
            for (int32_t k = 0; k < r; ++k) {
                const int32_t lk = py - yb + k;
                if (lk < 1 || lk > st.rb) continue;
                const float ty = static_cast<float>(k) / rf;
                float column[4];
                for (int32_t c = 0; c < 4; ++c) {
                    const int32_t ci = ic1 + m + c;
                    column[c] = minc_cubic(coarse(ci, jc1 + n), coarse(ci, jc1 + n + 1), coarse(ci, jc1 + n + 2),
                                           coarse(ci, jc1 + n + 3), ty);
                }
                float* row = st.block.data() + static_cast<size_t>(lk - 1) * st.cb;
                for (int32_t p = 0; p < r; ++p) {
                    const int32_t lp = px - xb + p;
                    if (lp < 1 || lp > st.cb) continue;
                    const float tx = static_cast<float>(p) / rf;
                    row[lp - 1] = minc_cubic(column[0], column[1], column[2], column[3], tx);
                }
            }
        }
    }
    return kMincDone;
}

// Solves the blocks tier by tier, sections ascending, because each takes its first columns and
// rows from the neighbours solved before it. The stage arrays are allocated once and reused.
int32_t minc_block_solve(MincRunState& st) {
    StageArrays a;
    if (!allocate_stage(a, st.cb, st.rb)) return kMincNoPoints;
    std::vector<int32_t> marks;
    try {
        marks.resize(static_cast<size_t>(st.cb));
    } catch (const std::bad_alloc&) {
        return kMincNoPoints;
    }
    const int32_t cb = st.cb, rb = st.rb;
    auto value = [&](int32_t k, int32_t l) -> float& { return st.block[static_cast<size_t>(l - 1) * cb + (k - 1)]; };
    auto flag = [&](int32_t k, int32_t l) -> int8_t& { return a.flag[static_cast<size_t>(l - 1) * cb + (k - 1)]; };
    auto left_edge = [&](int32_t m, int32_t l) -> float& {
        return st.left_edge[static_cast<size_t>(l - 1) * kEdgeValues + (m - 1)];
    };
    auto lower_edge = [&](int32_t m, int32_t column) -> float& {
        return st.lower_edge[static_cast<size_t>(column - 1) * kLowerEdgeValues + (m - 1)];
    };

    bool records_clear = true; // as allocated, until the first block adds its points
    for (int32_t t = 1; t <= st.t; ++t) {
        for (int32_t s = 1; s <= st.s; ++s) {
            st.log.line(" ");
            st.log.line(kMincBlockHeading);
            const int32_t xb = (cb - st.o) * (s - 1);
            const int32_t yb = (rb - st.o) * (t - 1);

            // Starting values from the coarse solution, then the block's points.
            std::fill(a.flag.begin(), a.flag.end(), kMincNodeFree);
            const int32_t started = minc_coarse_to_block(st, xb, yb);
            if (started != kMincDone) return started;
            // The records still hold the constraints of the previous block. The first block skips
            // the clearing because allocate_stage has already zeroed them.
            if (!records_clear) std::fill(a.rec.begin(), a.rec.end(), 0.0f);
            records_clear = false;
            int64_t points = 0;
            const float fxb = static_cast<float>(xb), fyb = static_cast<float>(yb);
            const int32_t chained = follow_chain(st, (t - 1) * st.s + s, [&](float x, float y, float v) {
                minc_add_point(x, y, v - st.min + 1.0f, fxb, fyb, cb, rb, st.pfine, a.rec.data());
                ++points;
            });
            if (chained != kMincDone) return chained;
            if (points >= 1) minc_node_constraints(0, cb, rb, st.block.data(), a.flag.data(), a.rec.data());

            // The block's own region of the working lattice.
            const int32_t first_k = s == 1 ? 3 : 1;
            // A block owns its nodes up to where the next one begins, so the regions meet without
            // overlapping. With CB = 100 and O = 10, block 1 owns padded columns 3 to 90 (working
            // 1 to 88) and block 2 starts at 91 (working 89). The last block ends at working
            // column NXR.
            const int32_t last_k = s < st.s ? cb - st.o : st.nxr + 2 - xb;
            const int32_t first_l = t == 1 ? 3 : 1;
            const int32_t last_l = t < st.t ? rb - st.o : st.nyr + 2 - yb;
            const int32_t first_column = xb + first_k - 2; // working columns and rows
            const int32_t run = last_k - first_k + 1;

            // Mark the data nodes of the own region in the mask.
            for (int32_t l = first_l; l <= last_l; ++l) {
                const int32_t row = yb + l - 2;
                // Must come before the edge flags are set below, so that a mark stems from the
                // block's points and not from a fixed edge node.
                for (int32_t k = first_k; k <= last_k; ++k) marks[static_cast<size_t>(k - first_k)] = flag(k, l) != 0;
                // Byte position of working node (first_column, row) at mask node (+L, +L). With L
                // = 2 and MC = 14, node (1, 1) lies at 4 (2 x 14 + 2) = 120.
                const int64_t at = 4 * ((static_cast<int64_t>(row) + st.l - 1) * st.mc + first_column + st.l - 1);
                st.mask.write_at(at, marks.data(), static_cast<size_t>(run) * sizeof(int32_t));
            }

            // Fixed first columns and rows from the left and lower neighbours.
            if (s > 1) {
                // Three columns are copied but two are fixed, so the third is just a starting
                // value and can still move. This overwrites the interpolated values and any
                // constraint results in those columns.
                for (int32_t l = 1; l <= rb; ++l) {
                    for (int32_t m = 1; m <= kEdgeValues; ++m) value(m, l) = left_edge(m, l);
                    flag(1, l) = flag(2, l) = kMincNodeFixed;
                }
            }
            if (t > 1) {
                // Runs after the left edge, so in the shared corner the values from the tier below
                // win.
                for (int32_t k = 1; k <= cb; ++k) {
                    for (int32_t m = 1; m <= kEdgeValues; ++m) value(k, m) = lower_edge(m, xb + k);
                    flag(k, 1) = flag(k, 2) = kMincNodeFixed;
                }
            }

            const int32_t filled = minc_fill_empty(cb, rb, st.block.data(), a.fill);
            if (filled < 0) return filled;
            if (filled > 0) continue;
            MincRelaxResult result;
            minc_relax(cb, rb, st.block.data(), a.flag.data(), a.rec.data(), st.tol, st.maxit, result);

            // The own region into the grid scratch stream.
            for (int32_t l = first_l; l <= last_l; ++l) {
                const int32_t row = yb + l - 2;
                // The grid stream has no border, so the offset uses NXR and no L. Only owned nodes
                // are written, so no block overwrites another's result.
                const int64_t at = 4 * ((static_cast<int64_t>(row) - 1) * st.nxr + first_column - 1);
                st.grid.write_at(at, &value(first_k, l), static_cast<size_t>(run) * sizeof(float));
            }

            // The overlaps handed on to the right and upper neighbours.
            if (s < st.s) {
                // Column CB - O + m of this block is column m of the next section. The left edge
                // is overwritten by each section, so it serves the immediate right neighbour
                // alone.
                for (int32_t l = 1; l <= rb; ++l)
                    for (int32_t m = 1; m <= kEdgeValues; ++m) left_edge(m, l) = value(cb - st.o + m, l);
            }
            if (t < st.t) {
                // Kept in values 4 to 6, because later sections of this tier still read 1 to 3
                // from the tier below.
                for (int32_t k = 1; k <= cb; ++k)
                    for (int32_t m = 1; m <= kEdgeValues; ++m) lower_edge(kEdgeValues + m, xb + k) = value(k, rb - st.o + m);
                if (s == st.s) {
                    // With the tier finished, its upper rows become the lower edge of the next
                    // one.
                    for (int32_t column = 1; column <= st.s * cb; ++column)
                        for (int32_t m = 1; m <= kEdgeValues; ++m) lower_edge(m, column) = lower_edge(kEdgeValues + m, column);
                }
            }
            st.log.line(minc_block_result_line(t, s, result.e0, result.e, result.iter, result.omega, result.code));
        }
    }
    return kMincDone;
}

// The field widths add up to 61, so the code ends in the last column; changing a width here means
// changing the padding and checking the line against its heading.
std::string minc_block_result_line(int32_t tier, int32_t section, float e0, float e, int32_t iter, float omega,
                                   int32_t code) {
    std::string line = " ";
    line += base::format_I(tier, 4);
    line += "  ";
    line += base::format_I(section, 4);
    line += "  ";
    line += base::format_E(e0, 12, 4);
    line += "  ";
    line += base::format_E(e, 12, 4);
    line += "    ";
    line += base::format_I(iter, 3);
    line += " ";
    line += base::format_F(omega, 8, 2);
    line += base::format_I(code, 6);
    return minc_padded(line, 61);
}

} // namespace triangulation
