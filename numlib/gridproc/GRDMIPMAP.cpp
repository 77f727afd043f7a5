// Level-grid gap filling (GRDMIPMAP).
//
// Outline:
//   1. Level 0: the caller's lattice, loaded from the file or the array (or
//      read row by row from the file when it does not fit the budget).
//   2. Build, k = 1 .. L: node (j, i) of level k is node (2j-1, 2i-1) of level
//      k-1 (rows counted from the south); record each column's
//      and row's first and last valid node; push the edges outward; stop early
//      when a level holds fewer than two valid nodes.
//   3. Top: every node of level L takes the mean of level 1.
//   4. Fill, n = L-1 .. 0: each dummy of level n takes the cubic-convolution
//      value of level n+1 at its position (GEO_CELL_INTERPOLATION).
//   5. Level 0's rows go to the output (or back into the input) and the array.
// Every level holds its rows from the south, whatever the input's storage
// sense: row i lies at y = y0 + (i-1) dy. The input file's rows are read and
// written where GRID_ELEMENT_POSITION puts them (it counts them from the south
// too), and the caller's array holds them south first, so the same grid stored
// either way is filled node for node the same: the pyramid is anchored at the
// grid's y minimum, not at its first stored row. A value below -1e30 is a
// dummy throughout.
#include "numlib/gridproc/GRDMIPMAP.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "base/LargeBlockAllocator.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/gridproc/OutputGrid.h"
#include "numlib/gridproc/PositionedIo.h"
#include "numlib/interp/CellInterpolation.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {

using gridfile::IH;
using gridfile::RH;

constexpr int32_t kTopCount = 3;        // levels stop when a count is this or less
constexpr std::int64_t kHeaderBytes = 512;

bool is_dummy(float v) { return !(v >= kDummyBound); }

struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Fd& operator=(Fd&&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// One level of the pyramid: its lattice and its values, in memory (array rows
// in order, south first) or in a temporary level file (row i at stored line i,
// a file of storage sense 1). In
// memory the values are the level's own array (on huge pages when large), or
// for level 0 the caller's array itself when it holds the whole lattice.
struct Level {
    int32_t nx = 0, ny = 0;
    double xmin = 0, ymin = 0, dx = 1, dy = 1;
    bool in_memory = true;
    std::vector<float, base::LargeBlockAllocator<float>> data;
    float* values = nullptr; // the values in memory: data's or the caller's
    std::string file;
    Fd fd;
    std::unique_ptr<gridfile::ScopedFileRemoval> removal;
    int32_t iheader[gridfile::kIHeaderSize] = {};
    double rheader[gridfile::kRHeaderSize] = {};

    std::size_t row_bytes() const { return std::size_t(nx) * 4; }
    std::int64_t row_offset(int32_t r) const { return kHeaderBytes + std::int64_t(row_bytes()) * (r - 1); }
    bool read_row(int32_t r, float* out) const {
        if (in_memory) {
            std::copy_n(values + std::size_t(r - 1) * nx, nx, out);
            return true;
        }
        return pread_all(fd.fd, out, row_bytes(), row_offset(r));
    }
    bool write_row(int32_t r, const float* in) {
        if (in_memory) {
            std::copy_n(in, nx, values + std::size_t(r - 1) * nx);
            return true;
        }
        return pwrite_all(fd.fd, in, row_bytes(), row_offset(r));
    }
    bool set(int32_t j, int32_t r, float v) {
        if (in_memory) {
            values[std::size_t(r - 1) * nx + (j - 1)] = v;
            return true;
        }
        return pwrite_all(fd.fd, &v, 4, row_offset(r) + std::int64_t(j - 1) * 4);
    }
    double row_y(int32_t r) const { return ymin + (r - 1) * dy; }
    // The headers GEO_CELL_INTERPOLATION reads: rows from the south.
    void describe() {
        iheader[IH::storage_sense - 1] = gridfile::kSouthRowFirst;
        iheader[IH::header_size - 1] = int32_t(kHeaderBytes);
        iheader[IH::element_size - 1] = 4;
        iheader[IH::column_count - 1] = nx;
        iheader[IH::row_count - 1] = ny;
        rheader[RH::x_min - 1] = xmin;
        rheader[RH::x_max - 1] = xmin + (nx - 1) * dx;
        rheader[RH::y_min - 1] = ymin;
        rheader[RH::y_max - 1] = ymin + (ny - 1) * dy;
        rheader[RH::x_spacing - 1] = dx;
        rheader[RH::y_spacing - 1] = dy;
    }
};

// Makes a level's storage: memory when it fits what is left of the budget,
// else a level file in the temporary folder. False when neither can be had.
bool make_storage(Level& level, std::int64_t& budget_left, float zmin, float zmax) {
    const std::int64_t bytes = std::int64_t(level.nx) * level.ny * 4;
    if (bytes <= budget_left) {
        level.in_memory = true;
        level.data.assign(std::size_t(level.nx) * level.ny, kDummyValue);
        level.values = level.data.data();
        budget_left -= bytes;
        return true;
    }
    level.in_memory = false;
    const auto name = gridfile::make_temp_file_name(gridfile::temp_folder(), "mml");
    if (!name) return false;
    level.file = *name;
    level.removal = std::make_unique<gridfile::ScopedFileRemoval>(*name);
    level.fd.fd = ::open(name->c_str(), O_RDWR | O_CLOEXEC);
    if (level.fd.fd < 0) return false;
    gridfile::GeosoftHeader h;
    h.ne = level.nx;
    h.nv = level.ny;
    h.kx = gridfile::kSouthRowFirst;
    h.x0 = level.xmin;
    h.y0 = level.ymin;
    h.de = level.dx;
    h.dv = level.dy;
    h.zmin = zmin;
    h.zmax = zmax;
    const auto hb = gridfile::geosoft_header_bytes(h);
    if (!pwrite_all(level.fd.fd, hb.data(), hb.size(), 0)) return false;
    const std::vector<float> dummies(std::size_t(level.nx), kDummyValue);
    for (int32_t r = 1; r <= level.ny; ++r)
        if (!level.write_row(r, dummies.data())) return false;
    return true;
}

// First and last valid node of each column or row, as the build records them.
struct EdgeTable {
    std::vector<int32_t> first, last;
    std::vector<float> vfirst, vlast;
    void reset(int32_t count, int32_t extent) {
        first.assign(std::size_t(count), extent);
        last.assign(std::size_t(count), 1);
        vfirst.assign(std::size_t(count), kDummyValue);
        vlast.assign(std::size_t(count), kDummyValue);
    }
    void see(int32_t at, int32_t pos, float v) {
        if (pos < first[at]) {
            first[at] = pos;
            vfirst[at] = v;
        }
        if (pos > last[at]) {
            last[at] = pos;
            vlast[at] = v;
        }
    }
};

} // namespace

int32_t mipmap_level_count(int32_t nx, int32_t ny) {
    int32_t levels = 0;
    while (nx > kTopCount && ny > kTopCount) {
        nx = nx / 2 + 1;
        ny = ny / 2 + 1;
        ++levels;
    }
    return levels;
}

int32_t grdmipmap(const MipmapRequest& req, MipmapResult& result) {
    result = MipmapResult{};
    const int32_t* ih = req.iheader;
    const double* rh = req.rheader;
    const int32_t nx = req.nx, ny = req.ny;
    if (nx <= kTopCount || ny <= kTopCount) return kArgumentsRefused;
    const int32_t fnx = ih[IH::column_count - 1], fny = ih[IH::row_count - 1], kx = ih[IH::storage_sense - 1];
    if (req.ioff < 0 || req.joff < 0 || fnx < 1 || fny < 1 || req.ioff + fnx > nx || req.joff + fny > ny)
        return kArgumentsRefused;
    // The rows are read and written whole: a grid stored by columns is refused.
    if (gridfile::stored_by_columns(kx)) return kArgumentsRefused;
    if (req.in_memory && !req.grid) return kArgumentsRefused;

    // The input file: needed for reading (unless in memory) and for writing back.
    const bool write_back = req.outname.empty();
    // In memory without names the filled grid goes to the array alone.
    const bool array_only = req.in_memory && write_back && req.name.empty();
    Fd input;
    if (!req.in_memory || (write_back && !array_only)) {
        input.fd = ::open(req.name.c_str(), (write_back ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (input.fd < 0) return kInputUnusable;
        const std::int64_t size = ::lseek(input.fd, 0, SEEK_END);
        if (!req.in_memory && size < kHeaderBytes + std::int64_t(4) * fnx * fny) return kInputShort;
        if (write_back && size < kHeaderBytes + std::int64_t(4) * nx * ny) return kInputShort;
    }
    // File row t of the input (1 = south) into lattice row t + joff's buffer.
    auto read_file_row = [&](int32_t lattice_row, float* out) {
        std::fill_n(out, nx, kDummyValue);
        const int32_t t = lattice_row - req.joff;
        if (t < 1 || t > fny) return true;
        const std::int64_t pos = gridfile::GRID_ELEMENT_POSITION(kx, int32_t(kHeaderBytes), 4, fnx, fny, t, 1) - 1;
        return pread_all(input.fd, out + req.ioff, std::size_t(fnx) * 4, pos);
    };

    const int32_t levels_planned = mipmap_level_count(nx, ny);
    std::vector<Level> levels(std::size_t(levels_planned) + 1);
    std::int64_t budget_left = grid_memory_budget();

    // Level 0.
    Level& l0 = levels[0];
    l0.nx = nx;
    l0.ny = ny;
    l0.dx = rh[RH::x_spacing - 1];
    l0.dy = rh[RH::y_spacing - 1];
    l0.xmin = rh[RH::x_min - 1] - req.ioff * l0.dx;
    l0.ymin = rh[RH::y_min - 1] - req.joff * l0.dy;
    const std::int64_t l0_bytes = std::int64_t(nx) * ny * 4;
    if (req.in_memory && req.ioff == 0 && req.joff == 0 && fnx == nx && fny == ny) {
        // The caller's array is the whole lattice: level 0 reads it where it
        // lies (its rows are only changed by the fill down, each after it is
        // read for the last time).
        l0.in_memory = true;
        l0.values = req.grid;
    } else if (req.in_memory || l0_bytes <= budget_left) {
        l0.in_memory = true;
        l0.data.assign(std::size_t(nx) * ny, kDummyValue);
        l0.values = l0.data.data();
        if (!req.in_memory) budget_left -= l0_bytes;
        for (int32_t r = 1; r <= ny; ++r) {
            float* row = l0.data.data() + std::size_t(r - 1) * nx;
            if (req.in_memory) {
                if (r <= fny)
                    std::copy_n(req.grid + std::size_t(r - 1) * nx + req.ioff, fnx, row + req.ioff);
            } else if (!read_file_row(r, row)) {
                return kInputShort;
            }
        }
    } else {
        l0.in_memory = false; // read row by row from the input when needed
    }
    auto level0_row = [&](int32_t r, float* out) {
        if (l0.in_memory) return l0.read_row(r, out);
        return read_file_row(r, out);
    };
    l0.describe();

    // Build.
    int32_t top = levels_planned;
    EdgeTable columns, rows;
    double level1_sum = 0.0;
    std::int64_t level1_count = 0;
    std::vector<float> below(static_cast<std::size_t>(nx)), row(static_cast<std::size_t>(nx));
    // The smoothing form's 3 x 3 weights of level k, summing to 1.
    auto block_weights = [](int32_t k, double w[3][3]) {
        const double binomial[3] = {0.125, 0.25, 0.125};
        double sum = 0.0;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                w[a][b] = k <= 2 ? binomial[a] * binomial[b] * 4.0 : 1.0;
                sum += w[a][b];
            }
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) w[a][b] /= sum;
    };
    std::vector<float> block_rows[3];
    for (auto& b : block_rows) b.resize(std::size_t(nx));
    // The smoothing form's row: each node the weighted mean of the 3 x 3 block
    // of the level below centred on its row r and column 2j-1, when all nine
    // nodes exist and are valid.
    auto smooth_block_row = [&](int32_t k, int32_t r) {
        const Level& prev = levels[std::size_t(k - 1)];
        const Level& lv = levels[std::size_t(k)];
        if (r < 2 || r > prev.ny - 1) return true;
        for (int a = 0; a < 3; ++a) {
            const bool ok = k == 1 ? level0_row(r - 1 + a, block_rows[a].data())
                                   : prev.read_row(r - 1 + a, block_rows[a].data());
            if (!ok) return false;
        }
        double w[3][3];
        block_weights(k, w);
        for (int32_t j = 2; j <= lv.nx && 2 * j <= prev.nx; ++j) {
            double sum = 0.0;
            bool complete = true;
            for (int a = 0; a < 3 && complete; ++a)
                for (int b = 0; b < 3; ++b) {
                    const float v = block_rows[a][std::size_t(2 * j - 3 + b)];
                    if (is_dummy(v)) {
                        complete = false;
                        break;
                    }
                    sum += w[a][b] * v;
                }
            if (complete) row[std::size_t(j - 1)] = float(sum);
        }
        return true;
    };
    // The smoothing form's pass over level k: a dummy whose valid neighbours
    // weigh at least half the centre weight takes their weighted mean. The pass
    // reads a window of the rows as they were before it.
    auto smoothing_pass = [&](int32_t k) {
        Level& lv = levels[std::size_t(k)];
        double w[3][3];
        block_weights(k, w);
        std::vector<float> window[3];
        for (auto& b : window) b.assign(std::size_t(lv.nx), kDummyValue);
        std::vector<float> made(static_cast<std::size_t>(lv.nx));
        if (!lv.read_row(1, window[1].data())) return false;
        for (int32_t i = 1; i <= lv.ny; ++i) {
            if (i < lv.ny) {
                if (!lv.read_row(i + 1, window[2].data())) return false;
            } else {
                std::fill(window[2].begin(), window[2].end(), kDummyValue);
            }
            bool changed = false;
            for (int32_t j = 1; j <= lv.nx; ++j) {
                const float centre = window[1][std::size_t(j - 1)];
                made[std::size_t(j - 1)] = centre;
                if (!is_dummy(centre)) continue;
                double sum = 0.0, weight = 0.0;
                for (int a = 0; a < 3; ++a) {
                    const int32_t ri = i - 1 + a;
                    if (ri < 1 || ri > lv.ny) continue;
                    for (int b = 0; b < 3; ++b) {
                        const int32_t cj = j - 1 + b;
                        if (cj < 1 || cj > lv.nx || (a == 1 && b == 1)) continue;
                        const float v = window[a][std::size_t(cj - 1)];
                        if (is_dummy(v)) continue;
                        sum += w[a][b] * v;
                        weight += w[a][b];
                    }
                }
                if (weight > 0.0 && weight >= 0.5 * w[1][1]) {
                    made[std::size_t(j - 1)] = float(sum / weight);
                    changed = true;
                }
            }
            if (changed && !lv.write_row(i, made.data())) return false;
            std::swap(window[0], window[1]);
            std::swap(window[1], window[2]);
        }
        return true;
    };
    for (int32_t k = 1; k <= levels_planned; ++k) {
        const Level& prev = levels[std::size_t(k - 1)];
        Level& lv = levels[std::size_t(k)];
        lv.nx = prev.nx / 2 + 1;
        lv.ny = prev.ny / 2 + 1;
        lv.dx = prev.dx * 2;
        lv.dy = prev.dy * 2;
        lv.xmin = prev.xmin;
        lv.ymin = prev.ymin;
        lv.describe();
        if (!make_storage(lv, budget_left, req.zmin, req.zmax)) return kNoMemory;
        columns.reset(lv.nx, lv.ny);
        rows.reset(lv.ny, lv.nx);
        std::int64_t count = 0;
        for (int32_t i = 1; i <= lv.ny; ++i) {
            // The row of level k-1 at this row's y.
            const int32_t r = 2 * i - 1;
            std::fill_n(row.data(), lv.nx, kDummyValue);
            if (req.smoothed_levels) {
                if (!smooth_block_row(k, r)) return kInputShort;
            } else if (r >= 1 && r <= prev.ny) {
                const bool ok = k == 1 ? level0_row(r, below.data()) : prev.read_row(r, below.data());
                if (!ok) return kInputShort;
                for (int32_t j = 1; j <= lv.nx && 2 * j - 1 <= prev.nx; ++j) row[j - 1] = below[2 * j - 2];
            }
            for (int32_t j = 1; j <= lv.nx; ++j) {
                const float v = row[j - 1];
                if (is_dummy(v)) continue;
                ++count;
                if (k == 1) {
                    level1_sum += v;
                    ++level1_count;
                }
                columns.see(j - 1, i, v);
                rows.see(i - 1, j, v);
            }
            if (!lv.write_row(i, row.data())) return kOutputWriteFailed;
        }
        if (count <= 1) {
            top = k - 1;
            levels.resize(std::size_t(k)); // drops level k and its file
            break;
        }
        if (req.smoothed_levels) {
            if (!smoothing_pass(k)) return kOutputWriteFailed;
            continue;
        }
        // Push the edges outward: columns first, then rows; two nodes on level 1.
        for (int32_t j = 1; j <= lv.nx; ++j) {
            const int32_t f = columns.first[j - 1], l = columns.last[j - 1];
            if (f >= 2 && f <= lv.ny - 1) {
                lv.set(j, f - 1, columns.vfirst[j - 1]);
                if (k == 1 && f >= 3) lv.set(j, f - 2, columns.vfirst[j - 1]);
            }
            if (l >= 2 && l <= lv.ny - 1) {
                lv.set(j, l + 1, columns.vlast[j - 1]);
                if (k == 1 && l <= lv.ny - 2) lv.set(j, l + 2, columns.vlast[j - 1]);
            }
        }
        for (int32_t i = 1; i <= lv.ny; ++i) {
            const int32_t f = rows.first[i - 1], l = rows.last[i - 1];
            if (f >= 2 && f <= lv.nx - 1) {
                lv.set(f - 1, i, rows.vfirst[i - 1]);
                if (k == 1 && f >= 3) lv.set(f - 2, i, rows.vfirst[i - 1]);
            }
            if (l >= 2 && l <= lv.nx - 1) {
                lv.set(l + 1, i, rows.vlast[i - 1]);
                if (k == 1 && l <= lv.nx - 2) lv.set(l + 2, i, rows.vlast[i - 1]);
            }
        }
    }

    // The mean that the top level (or, without levels, every dummy) takes:
    // level 1's, or level 0's when level 1 holds no valid node.
    double mean_sum = level1_sum;
    std::int64_t mean_count = level1_count;
    if (mean_count == 0) {
        for (int32_t r = 1; r <= ny; ++r) {
            if (!level0_row(r, row.data())) return kInputShort;
            for (int32_t j = 0; j < nx; ++j)
                if (!is_dummy(row[j])) {
                    mean_sum += row[j];
                    ++mean_count;
                }
        }
        if (mean_count == 0) return kArgumentsRefused; // no valid node
    }
    const float mean = static_cast<float>(mean_sum / double(mean_count));
    if (top >= 1) {
        Level& lt = levels[std::size_t(top)];
        if (req.smoothed_levels) {
            // The smoothing form keeps the top level's values: only its dummies take the mean.
            for (int32_t i = 1; i <= lt.ny; ++i) {
                if (!lt.read_row(i, row.data())) return kInputShort;
                bool changed = false;
                for (int32_t j = 0; j < lt.nx; ++j)
                    if (is_dummy(row[std::size_t(j)])) {
                        row[std::size_t(j)] = mean;
                        changed = true;
                    }
                if (changed && !lt.write_row(i, row.data())) return kOutputWriteFailed;
            }
        } else {
            const std::vector<float> constant(std::size_t(lt.nx), mean);
            for (int32_t i = 1; i <= lt.ny; ++i)
                if (!lt.write_row(i, constant.data())) return kOutputWriteFailed;
        }
    }

    // The output.
    std::optional<OutputGrid> out;
    if (!write_back) {
        out.emplace(req.outname);
        gridfile::GeosoftHeader h;
        h.ne = nx;
        h.nv = ny;
        h.kx = kx;
        h.x0 = l0.xmin;
        h.y0 = l0.ymin;
        h.de = l0.dx;
        h.dv = l0.dy;
        h.zmin = req.zmin;
        h.zmax = req.zmax;
        if (out->create(h) != kDone) return kFirstOutputFailed;
    }

    // Fill down. The rows of a level go in blocks, the dummies of a whole block
    // interpolated in one call (which shares long lists among threads; each
    // value depends on its own point alone, so the values are those of row by
    // row). A block holds up to kBlockHoles dummies, and its rows up to
    // 2^21 values in memory mode, 2^18 otherwise.
    constexpr std::size_t kBlockHoles = std::size_t{1} << 16;
    const std::size_t block_values = std::max<std::size_t>(req.in_memory ? std::size_t{1} << 21 : std::size_t{1} << 18,
                                                           std::size_t(nx));
    std::vector<float> block;
    std::vector<double> xs, ys;
    std::vector<float> interpolated;
    std::vector<std::size_t> holes; // positions in the block
    std::vector<std::size_t> row_holes; // the block's dummies before each of its rows, and after the last
    float filled_min = 1e32f, filled_max = -1e32f;
    for (int32_t n = std::max(top - 1, 0); n >= 0; --n) {
        Level& lv = levels[std::size_t(n)];
        const Level* above = top >= 1 ? &levels[std::size_t(n + 1)] : nullptr;
        interp::CellGridSource source;
        if (above) {
            source.in_memory = above->in_memory;
            source.name = above->file;
            source.iheader = above->iheader;
            source.rheader = above->rheader;
            source.array = above->in_memory ? above->values : nullptr;
        }
        const int32_t block_rows = int32_t(std::min<std::size_t>(block_values / std::size_t(lv.nx), std::size_t(lv.ny)));
        block.resize(std::size_t(block_rows) * std::size_t(lv.nx));
        for (int32_t first = 1; first <= lv.ny;) {
            // Read rows while the block has room.
            holes.clear();
            row_holes.assign(1, 0);
            int32_t rows = 0;
            while (rows < block_rows && first + rows <= lv.ny && holes.size() < kBlockHoles) {
                const int32_t i = first + rows;
                float* row = block.data() + std::size_t(rows) * lv.nx;
                const bool ok = n == 0 ? level0_row(i, row) : lv.read_row(i, row);
                if (!ok) return kInputShort;
                // Only the dummies of the row take interpolated values: sample just those.
                for (int32_t j = 0; j < lv.nx; ++j)
                    if (is_dummy(row[j])) holes.push_back(std::size_t(rows) * lv.nx + std::size_t(j));
                row_holes.push_back(holes.size());
                ++rows;
            }
            const int32_t count = int32_t(holes.size());
            if (count > 0 && above) {
                xs.resize(holes.size());
                ys.resize(holes.size());
                interpolated.resize(holes.size());
                for (int32_t r = 0; r < rows; ++r) {
                    const double y = lv.row_y(first + r);
                    for (std::size_t h = row_holes[std::size_t(r)]; h < row_holes[std::size_t(r) + 1]; ++h) {
                        xs[h] = lv.xmin + double(holes[h] - std::size_t(r) * lv.nx) * lv.dx;
                        ys[h] = y;
                    }
                }
                int32_t mode = interp::kNoTransform;
                interp::geo_cell_interpolation(source, mode, count, xs.data(), ys.data(), interpolated.data(), 0);
                for (int32_t h = 0; h < count; ++h) block[holes[std::size_t(h)]] = interpolated[std::size_t(h)];
            } else if (count > 0) {
                for (std::size_t at : holes) block[at] = mean;
            }
            result.nfill += count;
            for (int32_t r = 0; r < rows; ++r) {
                const int32_t i = first + r;
                const float* row = block.data() + std::size_t(r) * lv.nx;
                const bool changed = row_holes[std::size_t(r) + 1] > row_holes[std::size_t(r)];
                if (n >= 1) {
                    if (changed && !lv.write_row(i, row)) return kOutputWriteFailed;
                    continue;
                }
                for (int32_t j = 0; j < nx; ++j)
                    if (!is_dummy(row[j])) {
                        filled_min = std::min(filled_min, row[j]);
                        filled_max = std::max(filled_max, row[j]);
                    }
                const std::int64_t pos =
                    gridfile::GRID_ELEMENT_POSITION(kx, int32_t(kHeaderBytes), 4, nx, ny, i, 1) - 1;
                const bool written = out          ? out->write_at(pos, row, std::size_t(nx) * 4)
                                     : array_only ? true
                                                  : pwrite_all(input.fd, row, std::size_t(nx) * 4, pos);
                if (!written) return kOutputWriteFailed;
                if (req.in_memory && (changed || l0.values != req.grid))
                    std::copy_n(row, nx, req.grid + std::size_t(i - 1) * nx);
            }
            first += rows;
        }
        // Level n+1 is no longer needed.
        if (above) levels.resize(std::size_t(n + 1));
    }
    result.zmin = req.store_filled_range ? filled_min : req.zmin;
    result.zmax = req.store_filled_range ? filled_max : req.zmax;
    if (out) {
        if (req.store_filled_range) {
            if (!out->write_at(160, &result.zmin, 4) || !out->write_at(164, &result.zmax, 4))
                return kOutputWriteFailed;
        }
        if (!out->commit()) return kOutputWriteFailed;
    }
    return kDone;
}

int32_t grdmipmap_v2(const MipmapRequest& req, MipmapResult& result) {
    MipmapRequest smoothed = req;
    smoothed.smoothed_levels = true;
    return grdmipmap(smoothed, result);
}

} // namespace gridproc

extern "C" {

QUANTREL_API void GRDMIPMAP(const char* name, int32_t name_length, const int32_t* iheader, const double* rheader,
                            const int32_t* nx, const int32_t* ny, const int32_t* ioff, const int32_t* joff,
                            const int32_t* inmem, float* grid, const char* outname, int32_t outname_length,
                            float* zmin, float* zmax, int32_t* nfill, int32_t* ierr) {
    gridproc::MipmapResult result;
    *ierr = numlib::guarded([&] {
        gridproc::MipmapRequest req;
        req.name = numlib::fixed_text_in(name, name_length);
        req.iheader = iheader;
        req.rheader = rheader;
        req.nx = *nx;
        req.ny = *ny;
        req.ioff = *ioff;
        req.joff = *joff;
        req.in_memory = (*inmem & 1) != 0;
        req.grid = grid;
        req.outname = numlib::fixed_text_in(outname, outname_length);
        req.zmin = *zmin;
        req.zmax = *zmax;
        return gridproc::grdmipmap(req, result);
    });
    *nfill = result.nfill;
}

} // extern "C"
