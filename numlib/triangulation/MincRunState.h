#pragma once
// The process-wide run state of the minimum-curvature gridding engine
// (MINC8 / MINC): the lattices of one run, its partition into blocks, its
// scratch streams, its log and its work arrays. One run at a time per
// process; everything is released at the end of a run, and reset_minc_state()
// (RESET_MINC_STATE) puts every field back to its initial value.
//
// Lattices, all in cell units (see Minc8.cpp for the full picture):
//  - output lattice NX x NY at X0 + (i - 1) DX, Y0 + (j - 1) DY;
//  - working lattice NXR x NYR, working node (i, j) at frame position
//    (XOFF + i - 1, YOFF + j - 1), the frame rotated by the angle a;
//  - padded lattice NX4 x NY4 = NXR + 4 x NYR + 4, padded node (I, J) being
//    working node (I - 2, J - 2);
//  - mask lattice MC x MR = NXR + 2L x NYR + 2L, working node (i, j) being
//    mask node (i + L, j + L), L the search radius in cells;
//  - blocks of CB x RB padded nodes overlapping by O, S sections per tier,
//    T tiers; a coarse lattice BC x AC of one node every R padded nodes.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "numlib/triangulation/ChannelDataFile.h"
#include "numlib/triangulation/GriddingLog.h"

namespace triangulation {

// ---- status codes of MINC8 / MINC and its stages ----
constexpr int32_t kMincDone = 0;
constexpr int32_t kMincBadColumns = -5;     // NX < 1
constexpr int32_t kMincBadRows = -6;        // NY < 1
constexpr int32_t kMincBadCellX = -7;       // DX not above 0
constexpr int32_t kMincBadCellY = -8;       // DY not above 0
constexpr int32_t kMincBadChannel = -9;     // NCHAN < 1, ZCHAN outside 1..NCHAN
constexpr int32_t kMincNoData = -1000;      // no input name; a rotated run whose data give no extent
constexpr int32_t kMincNoRecords = -1001;   // the block's constraint records do not fit
constexpr int32_t kMincNoFlags = -1002;     // the block's node flags do not fit; no point accepted
constexpr int32_t kMincNoPoints = -1003;    // point buffer, or records and flags of a stage, do not fit;
                                            // a bucket chain names a record beyond the last
constexpr int32_t kMincNoCoarse = -1004;    // the coarse lattice does not fit
constexpr int32_t kMincNoEdges = -1005;     // edge and block value arrays do not fit; coarse lattice short in x
constexpr int32_t kMincNoProbe = -1006;     // the masking step's storage does not fit; coarse lattice short in y
constexpr int32_t kMincNoMaskStorage = -1007; // the masking step could not obtain its work storage
constexpr int32_t kMincScratchFailed = -1008; // a scratch stream could not be created, read or written
constexpr int32_t kMincNoDataFile = -1009;  // the point file cannot be opened
constexpr int32_t kMincEmptyLattice = -1010; // the coarse lattice holds no value at all

// The memory the engine plans its blocks against, in 4-byte words (256 MiB):
// a partition is accepted when the arrays of one block, the coarse lattice and
// the masking step's storage fit in it. A fixed budget, not a probe of the
// allocator, so that the partition (and with it the result) is the same on
// every machine.
constexpr int64_t kMincMemoryBudgetWords = int64_t{1} << 26;

// Defaults of the run.
constexpr int32_t kMincDefaultIterations = 512; // iteration limit when the caller's is below 32
constexpr int32_t kMincLeastIterationLimit = 32;
constexpr float kMincFineWeighting = 10.0f;     // PFINE = 1/|0.1|
constexpr float kMincCoarseWeighting = 0.1f;
constexpr float kMincTolerance = 0.0001f;

// A scratch stream or bucket read or write failed.
class MincScratchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An anonymous temporary stream: created in the temporary folder and unlinked
// at once, so no name is left in any folder and the file disappears when it is
// closed (or the process ends). Optionally held on a library file handle, so
// that library routines that take an open file (GEOOUT) can read it.
// Transfers are positioned (0-based, 64-bit offsets) and throw MincScratchError.
class MincScratchStream {
public:
    MincScratchStream() = default;
    ~MincScratchStream();
    MincScratchStream(const MincScratchStream&) = delete;
    MincScratchStream& operator=(const MincScratchStream&) = delete;

    // Opens a new empty stream; throws MincScratchError when it cannot.
    void open(bool on_library_handle);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // The library handle (FileServices.h), or -1.
    int32_t handle() const { return handle_; }

    // Makes the stream `bytes` long; new bytes are zeros.
    void resize(int64_t bytes);
    void write_at(int64_t offset, const void* bytes, size_t count);
    void read_at(int64_t offset, void* bytes, size_t count);

private:
    int fd_ = -1;
    int32_t handle_ = -1;
};

// `text` blank-padded on the right to `width` characters (a longer text is left
// as it is): the fixed-width lines of the log.
std::string minc_padded(std::string text, size_t width);

// The names, sizes and settings of a run: the part of the run state that
// reset_minc_state() puts back by assigning a fresh value.
struct MincRunValues {
    std::string log_name;

    // Output lattice (after the parameter file).
    int32_t nx = 0, ny = 0;
    double x0 = 0.0, y0 = 0.0, dx = 1.0, dy = 1.0;
    float dummy = 0.0f;

    int32_t maxit = kMincDefaultIterations;
    int32_t r = 4;                 // coarsening factor
    float pfine = kMincFineWeighting;
    float tol = kMincTolerance;
    float angle = 0.0f, sina = 0.0f, cosa = 1.0f; // rotation of the working lattice

    int32_t nxr = 0, nyr = 0;      // working lattice
    int32_t nx4 = 0, ny4 = 0;      // padded lattice
    int32_t l = 1, window = 3;     // search radius in cells and 2L + 1
    int32_t mc = 0, mr = 0;        // mask lattice
    int32_t s = 1, t = 1, rb = 0, cb = 0, o = 1; // partition
    int32_t ndata = 0;
    float min = 0.0f, max = 0.0f;  // range of the transformed values accepted
    int32_t ac = 0, bc = 0;        // coarse rows and columns
    int32_t u = 0;                 // bucket capacity in points
    int32_t nrec = 0;              // records in the bucket stream

    // The memory budget the blocks are planned against (kMincMemoryBudgetWords;
    // tests lower it to force a partition into several blocks).
    int64_t memory_budget_words = kMincMemoryBudgetWords;
};

// MINC_RUN_STATE: everything one run keeps between its stages: its values,
// and the files, streams and work arrays that release_minc_run() lets go.
struct MincRunState : MincRunValues {
    GriddingLog log; // the engine's log

    // The open point file and the scratch streams.
    std::unique_ptr<ChannelDataFile> data;
    MincScratchStream grid;    // NYR rows of NXR 4-byte reals
    MincScratchStream mask;    // MR rows of MC 4-byte integers
    MincScratchStream buckets; // bucket records of 16 + 12 U bytes

    // Work arrays that live from the block planning to the end of the run.
    std::vector<float> coarse;     // BC x AC coarse values
    std::vector<float> block;      // CB x RB block values
    std::vector<float> left_edge;  // 3 x RB
    std::vector<float> lower_edge; // 6 x S CB
    std::vector<float> points;     // 3 x U: one bucket record's points
};

// The one run state of the process.
MincRunState& minc_state();

// Closes the streams and the log, frees the work arrays and puts every field
// of the run state back to its initial value.
void reset_minc_state();

// Frees the work arrays and closes the streams, the point file and the log at
// the end of a run, leaving the sizes of the run for inspection.
void release_minc_run(MincRunState& st);

} // namespace triangulation
