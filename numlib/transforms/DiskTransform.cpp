// Disk mode of the grid transforms (see DiskTransform.h). The scratch file
// holds the lattice row by row as complex float32 pairs; every pass moves whole
// rows or one band of columns of every row, with positioned reads and writes.
#include "numlib/transforms/DiskTransform.h"

#include <fftw3.h>
#include <unistd.h>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <mutex>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/transforms/Fourn.h"
#include "numlib/transforms/SpectrumFiltering.h"

namespace transforms {

namespace {

using cf = std::complex<float>;

// Memory comes from FFTW's own allocator, which aligns it for the vector code, so it must go back
// through fftwf_free. Copying is deleted because two owners would free the same block twice.
struct Buffer {
    explicit Buffer(std::size_t n) : p(reinterpret_cast<cf*>(fftwf_alloc_complex(n))), size(n) {}
    ~Buffer() { fftwf_free(p); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    cf* p;
    std::size_t size;
};

// A batch of `howmany` transforms of length n, each contiguous, `dist` apart.
class Plan {
public:
    // Plans in place with unit stride. A sign of +1 selects FFTW_BACKWARD, the positive exponent,
    // and serves as the forward direction here; the inverse passes use -1. FFTW_ESTIMATE leaves
    // the array contents alone while planning.
    Plan(int n, int howmany, cf* data, int sign)
        : plan_(static_cast<std::int64_t>(n) * howmany, [&] {
              auto* a = reinterpret_cast<fftwf_complex*>(data);
              return fftwf_plan_many_dft(1, &n, howmany, a, nullptr, 1, n, a, nullptr, 1, n,
                                         sign >= 0 ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
          })
    {
    }
    explicit operator bool() const { return static_cast<bool>(plan_); }
    // Runs the full batch the plan was made for, even when the caller has filled only part of the
    // buffer.
    void run(cf* data) const
    {
        auto* a = reinterpret_cast<fftwf_complex*>(data);
        fftwf_execute_dft(plan_.get(), a, a);
    }

private:
    LockedPlan plan_;
};

// Repeats because pread may deliver fewer bytes than asked. Reaching the end of the file counts as
// failure, so true means that all count bytes arrived.
bool pread_all(int fd, void* out, std::size_t count, int64_t offset)
{
    auto* p = static_cast<char*>(out);
    while (count > 0) {
        const ssize_t n = ::pread(fd, p, count, offset);
        if (n <= 0)
            return false;
        p += n, count -= static_cast<std::size_t>(n), offset += n;
    }
    return true;
}

bool pwrite_all(int fd, const void* in, std::size_t count, int64_t offset)
{
    const auto* p = static_cast<const char*>(in);
    while (count > 0) {
        const ssize_t n = ::pwrite(fd, p, count, offset);
        if (n <= 0)
            return false;
        p += n, count -= static_cast<std::size_t>(n), offset += n;
    }
    return true;
}

} // namespace

// Runs three passes over one scratch file: rows along x, columns along y with the filter between,
// then rows back along x. The order is fixed, since each pass reads what the one before it wrote.
int32_t disk_transform(const DiskLattice& l, int32_t ifilt, int64_t budget, bool& power_written)
{
    power_written = true;
    std::FILE* scratch = gridfile::open_anonymous_temp_file("~fftdisk");
    if (!scratch)
        return kDiskScratchFailed;
    // Closes the scratch file on every return path, the early error returns included.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{scratch};
    const int fd = ::fileno(scratch);
    const int64_t row_bytes = 8 * l.nxfft;
    // Turns a padded row counted from the north into the south-based row number that
    // GRID_ELEMENT_POSITION is given: with nyp = 100, row 1 is passed as 100.
    auto padded_position = [&](int64_t i) {
        return gridfile::GRID_ELEMENT_POSITION(l.sense, 512, 4, static_cast<int32_t>(l.nxp), static_cast<int32_t>(l.nyp),
                                               static_cast<int32_t>(l.nyp - i + 1), 1);
    };
    // Groups of rows and bands of columns within the budget (two copies' worth of slack).
    const int64_t group = std::clamp<int64_t>(budget / 2 / row_bytes, 1, l.nyfft);
    // Half the budget divided by the bytes of one column: 64 MiB with nyfft = 4096 gives 33554432
    // / 32768 = 1024 columns. The lower bound of 1 lets a tiny budget still make progress.
    const int64_t band = std::clamp<int64_t>(budget / 2 / (8 * l.nyfft), 1, l.nxfft);
    std::vector<float> padded_row(static_cast<std::size_t>(l.nxp));

    // Pass 1: the lattice rows, transformed along x.
    {
        // The enclosing block frees this buffer before the column buffer of the next pass is
        // allocated, so the two never add up.
        Buffer rows(static_cast<std::size_t>(group * l.nxfft));
        const Plan plan(static_cast<int>(l.nxfft), static_cast<int>(group), rows.p, +1);
        if (!plan)
            return kDiskNoPlan;
        for (int64_t r0 = 1; r0 <= l.nyfft; r0 += group) {
            // The last group may be short: 10 rows in groups of 4 give counts 4, 4 and 2. The plan
            // still transforms 4 rows, but only count rows are written.
            const int64_t count = std::min(group, l.nyfft - r0 + 1);
            // The transform overwrites the buffer, so the background is laid down anew for each
            // group. Nodes outside the padded window keep it.
            std::fill(rows.p, rows.p + rows.size, cf(l.background, 0.0f));
            for (int64_t k = 0; k < count; ++k) {
                const int64_t i = r0 + k - l.offy;  // padded row from the north
                if (i < 1 || i > l.nyp)
                    continue;
                if (!gridfile::read_bytes_at(l.padunit, padded_position(i), padded_row.data(), padded_row.size() * 4))
                    return kDiskGridFailed;
                cf* target = rows.p + k * l.nxfft + l.offx;
                for (int64_t j = 0; j < l.nxp; ++j)
                    target[j] = cf(padded_row[static_cast<std::size_t>(j)], 0.0f);
            }
            plan.run(rows.p);
            // Rows outside the padded window are written too, so the column pass finds every row
            // of the lattice in the file.
            if (!pwrite_all(fd, rows.p, static_cast<std::size_t>(count * row_bytes), (r0 - 1) * row_bytes))
                return kDiskScratchFailed;
        }
    }
    // Pass 2: bands of columns: forward along y, the filter, inverse along y.
    PowerRings rings;
    {
        // Each column is stored contiguously, nyfft values apart from the next, which gives the y
        // transforms unit stride.
        Buffer cols(static_cast<std::size_t>(band * l.nyfft));
        std::vector<cf> piece(static_cast<std::size_t>(band));
        const Plan forward(static_cast<int>(l.nyfft), static_cast<int>(band), cols.p, +1);
        const Plan inverse(static_cast<int>(l.nyfft), static_cast<int>(band), cols.p, -1);
        if (!forward || !inverse)
            return kDiskNoPlan;
        for (int64_t j0 = 1; j0 <= l.nxfft; j0 += band) {
            const int64_t nj = std::min(band, l.nxfft - j0 + 1);
            for (int64_t i = 1; i <= l.nyfft; ++i) {
                // Skips i - 1 whole rows and then j0 - 1 complex values of 8 bytes, so only this
                // band's part of the row is read.
                if (!pread_all(fd, piece.data(), static_cast<std::size_t>(nj * 8), (i - 1) * row_bytes + (j0 - 1) * 8))
                    return kDiskScratchFailed;
                for (int64_t jj = 0; jj < nj; ++jj)
                    cols.p[jj * l.nyfft + (i - 1)] = piece[static_cast<std::size_t>(jj)];
            }
            // The plans cover band columns even when the last band is narrower. The spare ones are
            // zeroed so that they hold no values of the previous band, and they are not written
            // back.
            if (nj < band)
                std::fill(cols.p + nj * l.nyfft, cols.p + cols.size, cf(0.0f, 0.0f));
            forward.run(cols.p);
            // The block covers lattice columns j0 to j0 + nj - 1. The same rings go to each band
            // and are handed to finish_spectrum_filter only after the last one.
            filter_spectrum_block(1, static_cast<int32_t>(l.nxfft), static_cast<int32_t>(l.nyfft), ifilt, 1,
                                  static_cast<int32_t>(l.nyfft), static_cast<int32_t>(j0), static_cast<int32_t>(nj),
                                  cols.p, 1, l.nyfft, rings);
            inverse.run(cols.p);
            // Goes back to the offsets it was read from. Bands do not overlap, so later bands
            // still find their x-transformed values.
            for (int64_t i = 1; i <= l.nyfft; ++i) {
                for (int64_t jj = 0; jj < nj; ++jj)
                    piece[static_cast<std::size_t>(jj)] = cols.p[jj * l.nyfft + (i - 1)];
                if (!pwrite_all(fd, piece.data(), static_cast<std::size_t>(nj * 8), (i - 1) * row_bytes + (j0 - 1) * 8))
                    return kDiskScratchFailed;
            }
        }
    }
    // A failure here is reported through power_written alone; the grid is still transformed back
    // and the status stays 0.
    power_written = finish_spectrum_filter(ifilt, rings);
    // Pass 3: the rows of the padded window, inverse along x, back into the padded grid.
    {
        Buffer rows(static_cast<std::size_t>(group * l.nxfft));
        const Plan plan(static_cast<int>(l.nxfft), static_cast<int>(group), rows.p, -1);
        if (!plan)
            return kDiskNoPlan;
        // Only lattice rows offy + 1 to offy + nyp are transformed back, as the others have no
        // place in the padded grid.
        for (int64_t r0 = l.offy + 1; r0 <= l.offy + l.nyp; r0 += group) {
            const int64_t count = std::min(group, l.offy + l.nyp - r0 + 1);
            if (!pread_all(fd, rows.p, static_cast<std::size_t>(count * row_bytes), (r0 - 1) * row_bytes))
                return kDiskScratchFailed;
            plan.run(rows.p);
            for (int64_t k = 0; k < count; ++k) {
                const cf* source = rows.p + k * l.nxfft + l.offx;
                for (int64_t j = 0; j < l.nxp; ++j)
                    padded_row[static_cast<std::size_t>(j)] = source[j].real();
                // This is the function's only write to the padded grid, so an error in the first
                // two passes returns before any of its rows is replaced.
                if (!gridfile::write_bytes_at(l.padunit, padded_position(r0 + k - l.offy), padded_row.data(),
                                              padded_row.size() * 4))
                    return kDiskGridFailed;
            }
        }
    }
    return 0;
}

} // namespace transforms
