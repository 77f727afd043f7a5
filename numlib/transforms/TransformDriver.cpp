// The grid transform driver (see TransformDriver.h). A run: checks and the
// log; the input as a working grid; for the hole fill the fill service, else
// the plane fit and the padded grid (3 NPAD + 1 extra nodes on every side,
// margin filled and tapered); the padded grid centred in a power-of-two FFT
// lattice, transformed forwards, multiplied by the filter's wavenumber
// response, transformed back; the result cut back to the input's lattice with
// the input's dummies and, for U = 1, the plane added back.
#include "numlib/transforms/TransformDriver.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <fstream>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

#include "base/FortranFormat.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridproc/APPEND_GRID_FILE.h"
#include "numlib/gridproc/GENERATE_PADDED_GRID.h"
#include "numlib/gridproc/GRID_DETREND_PLANE.h"
#include "numlib/gridproc/GRID_HGRAD_SQUARED.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "numlib/geomodel/EULER_GRID.h"
#include "numlib/transforms/ConvolutionApply.h"
#include "numlib/transforms/DepthSeries.h"
#include "numlib/transforms/DiskTransform.h"
#include "numlib/transforms/Ensemble.h"
#include "numlib/transforms/FilterRecord.h"
#include "numlib/transforms/Fourn.h"
#include "numlib/transforms/LargeBuffer.h"
#include "numlib/transforms/Panels.h"
#include "numlib/transforms/SavedFiles.h"
#include "numlib/transforms/SpectralSlope.h"
#include "numlib/transforms/SpectrumFiltering.h"
#include "numlib/transforms/WorkGrids.h"
#include "quantrel.h"

namespace transforms {

namespace {

namespace fs = std::filesystem;
using cf = std::complex<float>;

// Carries one filter request from the exported entry points to the finished output files. TRS
// widens its header and calls TRSD, which fills a request for transform_grid; that takes the lock,
// resets the shared filter record, opens the log and calls `run`. `run` checks the request,
// prepares the padded grid file and then hands over to one of several branches: spectral slope,
// convolution, disk or an FFT in memory, while hole filling leaves earlier. Branches that produce
// an ordinary grid write their result back into the padded file, from which output_step cuts the
// output. Negative statuses report failures; hole filling and Euler return a count instead.
constexpr float kDummy = -1e32f;
constexpr int32_t kGeosoftBinaryFormat = 2;
// Data starts right after the header. Byte positions in this code count from 1, so the first value
// is at 513.
constexpr int32_t kHeaderBytes = 512;

// One lock for the whole process: the filter record and the log pointer inside it are shared, so
// two runs at once would overwrite each other's settings.
std::mutex& transform_lock()
{
    static std::mutex lock;
    return lock;
}

std::string I(int64_t v, int w)
{
    return base::format_I(v, w);
}

std::string F(double v, int w, int d)
{
    return base::format_F(v, w, d);
}

// The smallest result is 2. An exact power is kept: 100 gives 128 and 128 gives 128.
int64_t next_power_of_two(int64_t n)
{
    int64_t p = 2;
    while (p < n)
        p *= 2;
    return p;
}

// Removes the files of a run at its end.
struct RunFiles {
    std::vector<std::string> remove;
    // Uses the overload with an error code, so a name that was never created, or cannot be
    // removed, does not throw out of the destructor.
    ~RunFiles()
    {
        for (const std::string& name : remove) {
            std::error_code ec;
            fs::remove(name, ec);
        }
    }
};

// Closes its handles when it goes out of scope, so the many early returns of a run need no
// clean-up of their own. Only positive handles are stored; a failed open is returned to the caller
// to test.
struct OpenHandles {
    std::vector<int32_t> handles;
    int32_t open(const std::string& path)
    {
        const int32_t h = gridfile::open_byte_stream(path);
        if (h > 0)
            handles.push_back(h);
        return h;
    }
    ~OpenHandles()
    {
        for (int32_t h : handles)
            gridfile::close_byte_stream(h);
    }
};

// Ties the log in the filter record to a scope. If the file cannot be opened the pointer stays
// null, and the destructor then has nothing to close.
struct LogFile {
    explicit LogFile(const std::string& name)
    {
        std::error_code ec;
        fs::remove(name, ec);
        filter_record().log = std::fopen(name.c_str(), "w");
    }
    ~LogFile()
    {
        TrsParameterBlock& r = filter_record();
        if (r.log)
            std::fclose(r.log);
        // Cleared so that nothing written after this scope goes to a closed file.
        r.log = nullptr;
    }
};

// Tests the folder, since the output file need not exist yet; creating an entry takes both write
// and search permission. A bare file name such as "out.grd" is tested against the current folder.
bool folder_writable(const std::string& file)
{
    const fs::path parent = fs::path(file).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Catches NaN and infinity in the cut-offs, the azimuth and the filter parameters before any
// response is computed from them.
bool finite_parameters(const TransformRequest& req)
{
    if (!std::isfinite(req.hfcut) || !std::isfinite(req.lfcut) || !std::isfinite(req.azim))
        return false;
    for (float p : req.params)
        if (!std::isfinite(p))
            return false;
    return true;
}

// Filters whose products combine three work grids (WorkGrids.h).
bool work_grid_filter(const TrsParameterBlock& r)
{
    switch (r.filter_index) {
    case 106:
    case 109:
        return true;
    case 111:
        return r.o(2) == 1;
    // Only the plain form of 212 belongs here. With o(3) = 1 it becomes the multilayer sum, and
    // with p(6) > 0 it is done in panels; `run` has a branch for each.
    case 212:
        return r.o(3) == 0 && r.p(6) == 0.0f;
    default:
        return false;
    }
}

// Filters whose response depends on the wavenumber's magnitude only (a real,
// even kernel in space, so a Hermitian response).
bool radial_response(int32_t ifilt)
{
    switch (ifilt) {
    case 100:
    case 101:
    case 102:
    case 103:
    case 104:
    case 105:
    // Holds for the single response of 111. With o(2) = 1 it is a work-grid filter, which `run`
    // excludes before it asks this function.
    case 111:
    case 210:
        return true;
    default:
        return false;
    }
}

// Filters the convolution mode computes: one designed filter (two for 106 and
// 111 with their options), the three components of 212, and Euler's derivatives.
bool convolution_mode_filter(const TrsParameterBlock& r)
{
    switch (r.filter_index) {
    case 112:
    case 113:
    case 114:
    case 116:
    case 205:
        return false;
    default:
        return true;
    }
}

// Filters the disk mode computes: the single responses and the total gradient
// (with its vertical integral); the multi-grid products need the spectrum more
// than once.
bool disk_mode_filter(const TrsParameterBlock& r)
{
    switch (r.filter_index) {
    case 107:
    case 109:
    case 112:
    case 114:
    case 205:
    case 212:
        return false;
    // With o(2) = 1, filter 111 becomes a product of several work grids, which a single disk pass
    // cannot give.
    case 111:
        return r.o(2) != 1;
    case 201:
        // o(3) = 1 asks for the panel-wise form, which is built from a spectrum in memory.
        return r.o(3) != 1;
    default:
        return true;
    }
}

// Filters the FFT mode computes: the plain path (one response), the work-grid
// products and Euler's derivatives.
bool fft_mode_filter(const TrsParameterBlock& r)
{
    switch (r.filter_index) {
    case 108:
    case 112:
        return false;
    case 212:  // the work grids, the multilayer sum or the panel-wise components
        // What is refused is a 212 with o(3) = 0 and a negative p(6), or with o(3) other than 0
        // and 1 and p(6) not above zero.
        return work_grid_filter(r) || (r.o(3) == 1 && r.p(6) <= 0.0f) || r.p(6) > 0.0f;
    default:
        return true;
    }
}

// The input's valid nodes, nx x ny from the north.
bool input_validity(int32_t inunit, int32_t sense, int64_t nx, int64_t ny, std::vector<std::uint8_t>& valid)
{
    valid.assign(static_cast<std::size_t>(nx * ny), 0);
    std::vector<float> in_row(static_cast<std::size_t>(nx));
    for (int64_t i = 1; i <= ny; ++i) {
        // The row argument counts from the south, so i = 1 asks for row ny. This keeps the result
        // ordered from the north for both storage senses.
        const int64_t pos = gridfile::GRID_ELEMENT_POSITION(sense, kHeaderBytes, 4, static_cast<int32_t>(nx),
                                                            static_cast<int32_t>(ny), static_cast<int32_t>(ny - i + 1), 1);
        if (!gridfile::read_bytes_at(inunit, pos, in_row.data(), in_row.size() * 4))
            return false;
        // Dummies are -1e32, well below the limit of -1e30. A NaN also fails the comparison and
        // counts as not valid.
        for (int64_t j = 0; j < nx; ++j)
            valid[static_cast<std::size_t>((i - 1) * nx + j)] = in_row[static_cast<std::size_t>(j)] > -1e30f;
    }
    return true;
}

// Fills the holes with one of two services, chosen by iopt[1], and writes OUTGRID directly without
// padding or FFT. Returns the number of cells filled, or a negative status.
int32_t hole_fill(const TransformRequest& req, const std::string& working, int32_t sense, float& zmin, float& zmax)
{
    zmin = zmax = 0.0f;
    int32_t nfill = 0, status = 0;
    const int32_t nx = req.ihdr[7], ny = req.ihdr[8];
    if (req.iopt[1] != 0) {
        const int32_t zero = 0;
        float work = 0.0f;
        GRDMIPMAP(working.c_str(), static_cast<int32_t>(working.size()), req.ihdr, req.rhdr, &nx, &ny, &zero, &zero,
                  &zero, &work, req.outgrid.c_str(), static_cast<int32_t>(req.outgrid.size()), &zmin, &zmax, &nfill,
                  &status);
        // Both branches report a failure through a negative nfill, so one test after them covers
        // either service.
        if (status != 0)
            nfill = -1;
    } else {
        // Lives only in this branch, so the input is closed again as soon as the service has
        // finished.
        OpenHandles handles;
        const int32_t unit = handles.open(working);
        if (unit <= 0) {
            log_line("Failed to open the input grid file");
            return kTrsInputNotOpened;
        }
        const double dx = req.rhdr[4], dy = req.rhdr[5];
        const float dummy = kDummy;
        float fill = -1e32f;
        const int32_t zero = 0;
        GRDEXT(&unit, &sense, &nx, &ny, req.rhdr, &dx, &dy, &dummy, &req.npad, &nx, &ny, &zero, &zero,
               req.outgrid.c_str(), static_cast<int32_t>(req.outgrid.size()), &zmin, &zmax, &fill, &req.iopt[1],
               &nfill, &status);
        if (status != 0)
            nfill = -1;
    }
    if (nfill < 0)
        return kTrsHoleFillFailed;
    log_line("Number of cells filled: " + I(nfill, 8));
    return nfill;
}

// The lattices and open grids of a run after its padded grid is made.
struct Geometry {
    // nx and ny are the input's nodes, nxp and nyp those of the padded grid, and pad is the margin
    // on each side: nxp = nx + 2 * pad.
    int64_t nx, ny, nxp, nyp, pad;
    int32_t sense;     // storage sense of the working input and the padded grid
    int32_t padunit, inunit;
    gridproc::PlaneFit fit;
    int32_t trend;     // U
};

// Writes `name` from the padded grid cut back to the input's lattice (the
// input's dummies kept, the plane added back for U = 1).
int32_t output_step(const TransformRequest& req, const Geometry& g, const std::string& name, float& zmin, float& zmax)
{
    log_line("Output the transformed grid");
    gridproc::AppendGridRequest ar;
    ar.outname = name;
    ar.inunit = g.inunit;
    ar.filter = req.ifilt;
    ar.keep_dummy = -1;
    ar.append = 0;
    ar.kx = g.sense;
    ar.trend = g.trend;
    for (int k = 0; k < 4; ++k)
        ar.extent[k] = req.rhdr[k];
    ar.dx = req.rhdr[4];
    ar.dy = req.rhdr[5];
    ar.dummy = kDummy;
    ar.padunit = g.padunit;
    ar.nx = static_cast<int32_t>(g.nx);
    ar.ny = static_cast<int32_t>(g.ny);
    ar.nxpad = static_cast<int32_t>(g.nxp);
    ar.nypad = static_cast<int32_t>(g.nyp);
    // The input's first node lies this many nodes inside the padded grid, in both directions; a
    // wrong offset would shift the output against its coordinates.
    ar.ioff = ar.joff = static_cast<int32_t>(g.pad);
    // The plane found before padding. The coefficients are passed along in every case; `trend`
    // carries U, which decides whether the plane is added back.
    ar.a0 = g.fit.a;
    ar.bx = g.fit.b;
    ar.by = g.fit.c;
    // Local copies, so a failed write leaves the caller's range as it was.
    float omin = 0, omax = 0;
    if (gridproc::append_grid_file(ar, omin, omax) != 0) {
        log_line("The output grid could not be written: " + name);
        return kTrsOutputNotWritten;
    }
    zmin = omin;
    zmax = omax;
    log_line("Transformed range : " + F(zmin, 14, 4) + F(zmax, 14, 4));
    return 0;
}

// Euler deconvolution from the three derivative grids (x, y, vertical; padded
// lattice, the padded grid's storage sense): the solutions file is OUTGRID, the
// status the number of solutions.
int32_t euler_step(const TransformRequest& req, const Geometry& g, const int32_t units[3])
{
    TrsParameterBlock& rec = filter_record();
    // A window of 4 gives a width of 2 * 4 - 1 = 7 for both values. A window of 1 is special: the
    // filter width becomes 11 while the solution window stays 1.
    const int32_t filter_width = req.iwin == 1 ? 11 : 2 * req.iwin - 1;
    const int32_t window = req.iwin == 1 ? 1 : 2 * req.iwin - 1;
    // The vertical-derivative weights are not read when the derivatives come from grids.
    const float coef[1] = {0.0f};
    // The summary goes to the log through a library handle on the same file.
    int32_t log_unit = 0;
    if (rec.log) {
        // Text still waiting in the stdio buffer has to reach the file first; otherwise the
        // summary, written through the second handle, would land in the wrong place.
        std::fflush(rec.log);
        log_unit = gridfile::open_byte_stream(req.log_name);
        // If the log cannot be opened a second time, zero is passed in place of the negative
        // handle and the solution still runs.
        if (log_unit < 0)
            log_unit = 0;
    }
    const int32_t nx = static_cast<int32_t>(g.nx), ny = static_cast<int32_t>(g.ny);
    const int32_t nxp = static_cast<int32_t>(g.nxp), nyp = static_cast<int32_t>(g.nyp);
    const int32_t off = static_cast<int32_t>(g.pad), source = 1;
    const double* rh = req.rhdr;
    const float dummy = kDummy;
    int32_t count = 0, status = 0;
    geomodel::EULER_GRID(&log_unit, req.outgrid.c_str(), static_cast<int32_t>(req.outgrid.size()), &count, &g.inunit,
                         &g.sense, &nx, &ny, &rh[4], &rh[5], &rh[0], &rh[1], &rh[2], &rh[3], &dummy, &g.padunit,
                         &nxp, &nyp, &off, &off, &source, units, &filter_width, &window, coef, &req.iopt[0],
                         &req.params[0], &req.params[1], &req.params[2], &req.params[3], &req.params[4],
                         &req.params[5], &status);
    if (log_unit > 0)
        gridfile::close_byte_stream(log_unit);
    // The other handle may have made the file longer. Moving to the end keeps later log lines from
    // overwriting that summary.
    if (rec.log)
        std::fseek(rec.log, 0, SEEK_END);
    if (status != 0)
        return kTrsEulerFailed;
    log_line("Number of solutions found: " + I(count, 8));
    // A result of zero is a successful run that found no solutions; failures are negative.
    return count;
}

// Filter 108: the spectral-slope table is OUTGRID.
int32_t spectral_slope_pass(const TransformRequest& req, int32_t padunit, int32_t inunit, int32_t sense, int64_t nx,
                            int64_t ny, int64_t nxp, int64_t nyp, int64_t pad)
{
    SpectralSlopeRequest sr;
    sr.table = req.outgrid;
    // For this filter iwin is the window length, which `run` has already checked to be a power of
    // 2 between 16 and 256.
    sr.n = req.iwin;
    sr.in_unit = inunit;
    sr.pad_unit = padunit;
    sr.sense = sense;
    sr.nx = static_cast<int32_t>(nx);
    sr.ny = static_cast<int32_t>(ny);
    sr.dx = req.rhdr[4];
    sr.dy = req.rhdr[5];
    sr.x0 = req.rhdr[0];
    sr.y0 = req.rhdr[2];
    sr.nxp = static_cast<int32_t>(nxp);
    sr.nyp = static_cast<int32_t>(nyp);
    sr.col_off = sr.row_off = static_cast<int32_t>(pad);
    // A step of zero or less would not move the window on, so it is raised to 1.
    sr.step = std::max(req.iopt[0], 1);
    int64_t lines = 0;
    int32_t status;
    // An exception from the table writer becomes an ordinary status here, so it is logged and
    // reported like the routine's own failures.
    try {
        status = trs_spectral_slope(sr, lines);
    } catch (const std::exception&) {
        status = kSlopeWriteFailed;
    }
    if (status != 0) {
        log_line("Spectral convolution filter failed: " + I(status, 6));
        return kTrsSpectralSlopeFailed;
    }
    log_line("Number of spectral slope windows: " + I(lines, 8));
    return 0;
}

// Disk mode: the padded grid transformed through a scratch lattice within the
// memory budget (106: combined with the squared horizontal gradient of the
// padded grid, and with its option integrated in a second pass), then the
// output step.
int32_t disk_pass(const TransformRequest& req, const Geometry& g, const DiskLattice& dl, float& zmin, float& zmax)
{
    TrsParameterBlock& rec = filter_record();
    constexpr int64_t kMostWorkingMemory = int64_t{256} << 20;
    // The working memory is the general budget, but at most 256 MiB, however much the machine
    // offers.
    const int64_t budget = std::min(gridproc::grid_memory_budget(), kMostWorkingMemory);
    const int32_t nxp = static_cast<int32_t>(g.nxp), nyp = static_cast<int32_t>(g.nyp);
    const std::size_t row_bytes = static_cast<std::size_t>(nxp) * 4;
    // Rows are counted in file order, not from the north, which is enough because both grids here
    // share one layout. With nxp = 100, row 2 starts at byte 512 + 400 + 1 = 913.
    auto row_position = [&](int64_t r) { return kHeaderBytes + static_cast<int64_t>(row_bytes) * (r - 1) + 1; };
    log_line("Perform disk based FFT : " + I(dl.nxfft, 8) + I(dl.nyfft, 8));
    ScratchGrid gradient;
    std::vector<float> row(static_cast<std::size_t>(nxp)), other(static_cast<std::size_t>(nxp));
    // This has to come before disk_transform, which replaces the values in the padded file with
    // the filtered ones.
    if (req.ifilt == 106) {
        // The squared horizontal gradient of the padded grid, kept beside it.
        bool ok = gradient.unit() > 0;
        for (int64_t r = 1; ok && r <= nyp; ++r)
            ok = gridfile::read_bytes_at(g.padunit, row_position(r), row.data(), row_bytes) &&
                 gridfile::write_bytes_at(gradient.unit(), row_position(r), row.data(), row_bytes);
        // The gradient is computed in place on the copy, so the padded grid still holds the input
        // for the transform.
        if (!ok || gridproc::grid_hgrad_squared(nxp, nyp, req.rhdr[4], req.rhdr[5], gradient.unit()) != 0) {
            log_line("Disk based FFT failed");
            return kTrsDiskFailed;
        }
    }
    bool power_written = true;
    int32_t st = disk_transform(dl, req.ifilt, budget, power_written);
    if (st == 0 && req.ifilt == 106) {
        for (int64_t r = 1; r <= nyp && st == 0; ++r) {
            if (!gridfile::read_bytes_at(g.padunit, row_position(r), row.data(), row_bytes) ||
                !gridfile::read_bytes_at(gradient.unit(), row_position(r), other.data(), row_bytes)) {
                st = kDiskGridFailed;
                break;
            }
            // `other` is already a square and is added as it stands: a vertical derivative of 3
            // and a squared gradient of 16 give 5.
            for (std::size_t j = 0; j < row.size(); ++j)
                row[j] = std::sqrt(row[j] * row[j] + other[j]);
            if (!gridfile::write_bytes_at(g.padunit, row_position(r), row.data(), row_bytes))
                st = kDiskGridFailed;
        }
        // Runs only after the total gradient has replaced the padded grid, because the second
        // transform takes that file as its input.
        if (st == 0 && rec.o(2) == 1) {
            // The vertical integral of the total gradient, on a lattice of zeros around it.
            rec.options[0] = 1;
            rec.p(1) = 1.0f;
            // The record still holds the cut-offs of the first pass, so both are set again for the
            // integration, which uses only the low one.
            rec.hf_cutoff = 0.0f;
            rec.lf_cutoff = req.lfcut;
            DiskLattice second = dl;
            second.background = 0.0f;
            bool written = true;
            st = disk_transform(second, 111, budget, written);
            // A failure in either pass is remembered; the second result must not hide the first.
            power_written = power_written && written;
        }
    }
    if (st != 0) {
        log_line("Disk based FFT failed: " + I(st, 6));
        return kTrsDiskFailed;
    }
    if (!power_written)
        log_line("The power spectrum file could not be written: " + power_file_name());
    // The grid is written even when the power file failed. The status still reports that failure,
    // so a caller can get an error together with a complete output grid.
    if (const int32_t out = output_step(req, g, req.outgrid, zmin, zmax); out != 0)
        return out;
    return power_written ? 0 : kTrsOutputNotWritten;
}

// Convolution mode: weights designed from the filter's response and applied to
// the padded grid in place (filter 212: its three components; 107: Euler on
// calibrated derivatives), then the output step.
int32_t convolution_pass(const TransformRequest& req, const Geometry& g, float& zmin, float& zmax)
{
    TrsParameterBlock& rec = filter_record();
    // iwin counts the weights from the centre to the edge, so a value of 5 gives a square of 9 by
    // 9.
    const int32_t n = req.iwin, l = 2 * n - 1;
    const int32_t nxp = static_cast<int32_t>(g.nxp), nyp = static_cast<int32_t>(g.nyp);
    ConvGeometry cg;
    cg.nxi = static_cast<int32_t>(g.nx);
    cg.nyi = static_cast<int32_t>(g.ny);
    cg.in_unit = g.inunit;
    cg.kx = g.sense;
    cg.dx = req.rhdr[4];
    cg.dy = req.rhdr[5];
    cg.x0 = req.rhdr[0];
    cg.y0 = req.rhdr[2];
    for (int k = 0; k < 4; ++k)
        cg.extent[k] = req.rhdr[k];
    cg.nx = nxp;
    cg.ny = nyp;
    // Used to relate padded nodes to the input, whose own size and handle are also in this
    // structure.
    cg.col_off = cg.row_off = static_cast<int32_t>(g.pad);
    cg.unit = g.padunit;
    std::vector<float> coef(static_cast<std::size_t>(l) * l, 0.0f);
    if (req.ifilt == 107) {
        // The handles passed on below belong to these objects, so they must stay in scope until
        // euler_step has returned.
        ScratchGrid grids[3];
        const int32_t st = conv_filter_design(cg, grids, req.hfcut, n, kDummy);
        if (st < 0) {
            log_line("Generation of the VG convolution filter coefficients failed");
            return kTrsEulerDesignFailed;
        }
        const int32_t units[3] = {grids[0].unit(), grids[1].unit(), grids[2].unit()};
        return euler_step(req, g, units);
    }
    if (req.ifilt == 212) {
        ScratchGrid grids[3];
        // Leaves the transformed grid in the padded file and the three components in the scratch
        // grids, so one pass serves all four outputs.
        const int32_t st = conv_filter_pass(nxp, nyp, g.sense, g.padunit, grids, l, coef.data(), kDummy);
        if (st != 0) {
            log_line("VRMI continuation convolution filter failed: " + I(st, 6));
            return kTrsVrmiConvolutionFailed;
        }
        // Stops after a failed write, and also when o(3) is not zero, since the separate
        // components are only made for o(3) = 0.
        if (const int32_t out = output_step(req, g, req.outgrid, zmin, zmax); out != 0 || rec.o(3) != 0)
            return out;
        // The three field components beside the output, each through the padded grid.
        const std::string stem = output_stem(req.outgrid);
        const char* const suffixes[3] = {"_Bx.grd", "_By.grd", "_Bz.grd"};
        std::vector<float> row(static_cast<std::size_t>(nxp));
        for (int k = 0; k < 3; ++k) {
            // output_step reads only the padded file, so each component is copied over it. That
            // destroys the previous contents, which have been written out by then.
            for (int64_t r = 1; r <= nyp; ++r) {
                const int64_t pos = kHeaderBytes + 4 * static_cast<int64_t>(nxp) * (r - 1) + 1;
                if (!gridfile::read_bytes_at(grids[k].unit(), pos, row.data(), row.size() * 4) ||
                    !gridfile::write_bytes_at(g.padunit, pos, row.data(), row.size() * 4)) {
                    log_line("Generation of the padded grid file failed");
                    return kTrsPaddingFailed;
                }
            }
            // Each call sets the range again, so the caller ends up with the range of _Bz and not
            // of the main output.
            if (const int32_t out = output_step(req, g, stem + suffixes[k], zmin, zmax); out != 0)
                return out;
        }
        return 0;
    }
    // Designs weights for whatever filter the record names at the moment and applies them to the
    // padded grid in place. Changing the record and calling it again therefore chains two filters.
    auto one_pass = [&]() {
        const int32_t st = conv_filter_dispatch(l, l, coef.data());
        if (st < 0)
            return st;
        // The two appliers take different sizes: the first gets the full width l, the second the
        // half width n, for the same l by l weights.
        const bool ok = rec.filter_index >= 200
                            ? conv_apply_rows(l, l, coef.data(), nxp, nyp, kDummy, g.sense, g.padunit, g.padunit)
                            : conv_apply_grid(n, n, coef.data(), nxp, nyp, kDummy, g.padunit, g.padunit);
        return ok ? 0 : kConvIoFailed;
    };
    int32_t st = one_pass();
    if (st < 0) {
        log_line("Convolution coefficient calculation failed: " + I(st, 6));
        return st == kConvIoFailed ? kTrsPaddingFailed : kTrsConvolutionDesignFailed;
    }
    if (rec.o(2) == 1 && (req.ifilt == 106 || req.ifilt == 111)) {
        // 111: the total gradient of the integral; 106: the vertical integral of the total gradient.
        rec.filter_index = req.ifilt == 111 ? 106 : 111;
        if (req.ifilt == 106)
            rec.p(1) = 1.0f;
        st = one_pass();
        if (st == kConvIoFailed)
            return kTrsPaddingFailed;
    }
    return output_step(req, g, req.outgrid, zmin, zmax);
}

int32_t run(const TransformRequest& req, float& zmin, float& zmax, RunFiles& files)
{
    TrsParameterBlock& rec = filter_record();
    // ITREND packs two settings: 21 gives u = 1 from the last digit and t = 2 from the rest. U
    // controls the plane in padding and output, T goes to the plane fit.
    const int32_t u = req.itrend % 10;
    const int32_t t = (req.itrend - u) / 10;

    // Names.
    if (req.ingrid.empty()) {
        log_line("The input grid name has not been specified");
        return kTrsBadArguments;
    }
    if (req.outgrid.empty()) {
        log_line("The output grid name has not been specified");
        return kTrsBadArguments;
    }
    log_line("Filter index : " + I(req.ifilt, 6) + I(req.imode, 6) + I(u, 6) + I(t, 6));
    log_line("Output file: " + req.outgrid);
    const int32_t sense = req.ihdr[5];
    // Sense 1 stores the rows from the bottom left, -2 from the top left. No other order is
    // handled by the row arithmetic that follows.
    if (sense != 1 && sense != -2) {
        log_line("The grid storage sense is not supported: " + I(sense, 6));
        return kTrsBadArguments;
    }
    const double dx = req.rhdr[4], dy = req.rhdr[5];
    // Written as a negated comparison so that a NaN cell size is refused too.
    if (!(dx > 0.0) || !(dy > 0.0)) {
        log_line("The grid cell size is not valid: " + F(dx, 6, 4) + F(dy, 6, 4));
        return kTrsBadArguments;
    }
    const bool hole_fill_only = req.ifilt == 112;
    // Without a positive width there is no margin to fill and taper. Hole filling builds no padded
    // grid, so it may go without one unless iopt[1] is negative.
    if (req.npad <= 0 && !(hole_fill_only && req.iopt[1] >= 0)) {
        log_line("The padding width is not valid: " + I(req.npad, 6));
        return kTrsBadPadding;
    }
    if (req.ifilt == 108 && req.npad > 0) {
        // Rounds the logarithm and raises 2 to it again: 48 gives 5.58, rounds to 6 and returns
        // 64, so 48 is refused while 64 passes.
        const float k = std::round(std::log2(static_cast<float>(req.iwin)));
        if (req.iwin < 16 || req.iwin > 256 || req.iwin != static_cast<int32_t>(std::lround(std::exp2(k)))) {
            log_line("The filter width is not a power of 2: " + I(req.iwin, 6));
            return kTrsBadWindow;
        }
    }

    // The filter record.
    int32_t status = trs_filter_log(req.ifilt, req.iwin, req.imode, req.hfcut, req.lfcut, req.azim, req.iopt,
                                    req.params, dx, dy);
    // Both filters need the spectrum in memory, so only the FFT mode is accepted. No power file is
    // written for them.
    if (req.ifilt == 114 || req.ifilt == 205) {
        if (req.imode == 0) {
            log_line("This filter is not supported for convolution mode: " + I(req.iwin, 6));
            status = kTrsBadFilter;
        } else if (req.imode < 0) {
            log_line("This filter is not supported for disk based FFT mode: " + I(req.iwin, 6));
            status = kTrsBadFilter;
        }
        rec.power_spectrum_on = false;
    }
    // An earlier error is kept, as are those in the checks below: each one runs only while the
    // status is not negative, so the first cause is the one logged.
    if (status >= 0 && (!finite_parameters(req) || req.iwin < 1 || req.imode > 1))
        status = kTrsBadFilter;
    // The layer count later sizes the memory and the model, so a series without a layer has to
    // stop here.
    if (status >= 0 && req.ifilt == 114 && depth_series_layers(rec.p(1), rec.p(2), rec.p(3)) < 1) {
        log_line("The depth series has no layer: " + F(req.params[2], 10, 2));
        status = kTrsBadFilter;
    }
    const bool spectral_slope = req.ifilt == 108;
    // The sign of imode selects the method: negative for disk, 0 for convolution, 1 for the FFT in
    // memory. Filters 108 and 112 have their own paths and ignore it.
    const bool disk = req.imode < 0 && !hole_fill_only && !spectral_slope;
    if (status >= 0 && disk && !disk_mode_filter(rec)) {
        log_line("This filter is not supported for disk based FFT mode: " + I(req.ifilt, 6));
        status = kTrsBadFilter;
    }
    const bool convolution = req.imode == 0 && !hole_fill_only && !spectral_slope;
    if (status >= 0 && convolution && !convolution_mode_filter(rec)) {
        log_line("This filter is not supported for convolution mode: " + I(req.ifilt, 6));
        status = kTrsBadFilter;
    }
    // Disk requests pass through this test as well, since their imode is not zero either.
    if (status >= 0 && req.imode != 0 && !hole_fill_only && !spectral_slope && !fft_mode_filter(rec)) {
        log_line("This filter is not supported for FFT mode: " + I(req.ifilt, 6));
        status = kTrsBadFilter;
    }
    if (status < 0) {
        log_line("There was a problem with the filter parameters");
        return kTrsBadFilter;
    }
    // Tested before the long work, so a run does not compute for minutes and then fail on its last
    // step.
    if (!folder_writable(req.outgrid)) {
        log_line("The output grid cannot be written: " + req.outgrid);
        return kTrsOutputNotWritten;
    }

    // The working input.
    std::string working = req.ingrid;
    int32_t working_sense = sense;
    // A grid already in the binary format is read directly. Anything else is rewritten to a
    // scratch file, because the later steps read rows by byte position.
    if (!(req.ihdr[0] == kGeosoftBinaryFormat && req.ihdr[4] >= 0)) {
        const auto scratch = gridfile::make_temp_file_name(gridfile::temp_folder(), "~grdcnv");
        if (!scratch) {
            log_line("Failed to read the input grid file");
            return kTrsConversionFailed;
        }
        // Registered before the conversion starts, so a half-written file is removed as well.
        files.remove.push_back(*scratch);
        log_line("Convert the input grid file to standard Geosoft");
        double x1 = req.rhdr[0], x2 = req.rhdr[1], y1 = req.rhdr[2], y2 = req.rhdr[3];
        int32_t one = 1, cstatus = 0;
        GRDRDGD(req.ingrid.c_str(), static_cast<int32_t>(req.ingrid.size()), scratch->c_str(),
                static_cast<int32_t>(scratch->size()), req.ihdr, req.rhdr, &x1, &x2, &one, &y1, &y2, &one, &cstatus);
        if (cstatus < 0) {
            log_line("Failed to read the input grid file");
            return kTrsConversionFailed;
        }
        working = *scratch;
        // The converted file is stored from the top left whatever the input was, so from here on
        // the sense of the original no longer applies.
        working_sense = -2;
    }
    if (hole_fill_only)
        return hole_fill(req, working, working_sense, zmin, zmax);

    // Geometry.
    const int64_t nx = req.ihdr[7], ny = req.ihdr[8];
    // npad = 10 gives a margin of 31 nodes. An input 200 nodes wide becomes 262, the lattice 512,
    // and the padded grid starts (512 - 262) / 2 = 125 columns in.
    const int64_t pad = 3 * static_cast<int64_t>(req.npad) + 1;
    const int64_t nxp = nx + 2 * pad, nyp = ny + 2 * pad;
    const int64_t nxfft = next_power_of_two(nxp), nyfft = next_power_of_two(nyp);
    const int64_t offx = (nxfft - nxp) / 2, offy = (nyfft - nyp) / 2;
    log_line("FFT array size: " + I(nxfft, 8) + I(nyfft, 8));
    log_line("FFT Padding Offsest: " + I(offx, 8) + I(offy, 8));
    log_line("FFT Origin Offsest: " + I(pad + offx, 8) + I(pad + offy, 8));
    log_line("Allocate padded grid arrays : " + I(nxp, 6) + I(nyp, 6));
    // The padded grid goes to the temporary folder; refuse one it cannot hold.
    const int64_t padded_bytes = 4 * nxp * nyp + kHeaderBytes;
    struct statvfs space {};
    // The division tests nxp * nyp against 2e9 without forming the product: with nyp = 50000, nxp
    // may be at most 40000. If the free space cannot be read, that part of the test is skipped.
    if (nxp > 2000000000 / std::max<int64_t>(nyp, 1) ||
        (::statvfs(gridfile::temp_folder().c_str(), &space) == 0 &&
         static_cast<int64_t>(space.f_bavail) * static_cast<int64_t>(space.f_frsize) < padded_bytes)) {
        log_line("Allocation of padded grid arrays failed : " + I(kTrsBadPadding, 8));
        return kTrsBadPadding;
    }
    if (convolution && 2 * static_cast<int64_t>(req.iwin) - 1 > std::min(nxp, nyp)) {
        // Weights wider than the padded grid reach no node.
        log_line("The filter width is not valid: " + I(req.iwin, 6));
        return kTrsBadFilter;
    }
    // Eight bytes for each complex value: a lattice of 512 by 512 takes 2 MiB.
    const int64_t lattice_bytes = 8 * nxfft * nyfft;
    const bool work_grids = work_grid_filter(rec);
    const bool euler = req.ifilt == 107;
    // Work-grid filters keep a second copy of the spectrum and three float windows of the padded
    // size. The plain path needs the lattice and one row.
    int64_t needed = (work_grids || euler) ? 2 * lattice_bytes + 12 * nxp * nyp : lattice_bytes + 4 * nxp;
    if (req.ifilt == 205)  // four half spectra (a saved full one with three halves) and the kept components
        needed = (req.keep > 0 ? 5 : 4) * lattice_bytes / 2 + 48 * nxp * nyp;
    if (req.ifilt == 212 && rec.o(3) == 1)
        needed = 2 * lattice_bytes + 12 * nxp * nyp;  // the spectrum and three windows
    const bool panels = (req.ifilt == 201 && rec.o(3) == 1) || (req.ifilt == 212 && rec.p(6) > 0.0f);
    if (panels)  // the spectrum, the input, one panel and the merged grids
        needed = 2 * lattice_bytes + 24 * nx * ny;
    if (req.ifilt == 114)  // the spectrum, the series and its two gradient volumes
        needed = 2 * lattice_bytes + 12 * nx * ny * std::max(depth_series_layers(rec.p(1), rec.p(2), rec.p(3)), 0);
    if (convolution || spectral_slope || disk)
        needed = 0;  // rows are streamed
    // Refuses the run before anything large is allocated, so it ends with a clear status and not
    // halfway through the work.
    if (needed > gridproc::grid_memory_budget()) {
        log_line("There was a problem allocating the work array: " + I(kTrsNoLattice, 4));
        return kTrsNoLattice;
    }

    // Plane fit and padded grid.
    gridproc::PlaneFit fit;
    // Only fits the plane, described by `fit`; the padding and the output step both use that fit,
    // so what is removed and what is added back agree.
    if (gridproc::grid_detrend_plane(t, working, std::string(), fit) != 0) {
        log_line("Generation of the padded grid file failed");
        return kTrsPaddingFailed;
    }
    const auto padded_name = gridfile::make_temp_file_name(gridfile::temp_folder(), "~grdext");
    if (!padded_name) {
        log_line("Generation of the padded grid file failed");
        return kTrsPaddingFailed;
    }
    files.remove.push_back(*padded_name);
    // Saved padded grid: reused only for the same input values, U and T.
    const SavedNames saved = saved_names(req.savestem, u, t, req.npad);
    std::string digest;
    if (!saved.padded.empty()) {
        digest = input_digest(working, u, t);
        // Zero discards the saved files at the end of the run, a positive value reuses or writes
        // them, and a negative one leaves them alone.
        if (req.keep == 0) {
            files.remove.push_back(saved.padded);
            files.remove.push_back(saved.fft);
        }
    }
    bool reused = false;
    std::error_code ec;
    if (req.keep > 0 && !saved.padded.empty() && fs::exists(saved.padded, ec)) {
        log_line("Check padded grid file : " + saved.padded);
        // Size, storage sense, cell size, origin and digest all have to match. The origin is that
        // of the padded grid, so it lies `pad` cells before the input's.
        if (saved_padded_usable(saved.padded, nxp, nyp, working_sense, dx, dy, req.rhdr[0] - pad * dx,
                                req.rhdr[2] - pad * dy, digest)) {
            log_line("Read the existing padded grid file");
            // The run works on a copy, because its result is later written over the padded grid
            // and would otherwise destroy the saved one.
            fs::copy_file(saved.padded, *padded_name, fs::copy_options::overwrite_existing, ec);
            if (!ec) {
                std::ifstream in(*padded_name, std::ios::binary);
                std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes> bytes{};
                in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                const gridfile::GeosoftHeader h = gridfile::decode_geosoft_header(bytes);
                // A padded file keeps the plane in the header's statistics fields, so zmin, zmax
                // and zmed are coefficients here and not a data range. Without them the output
                // step could not restore the plane.
                fit.b = h.zmin;
                fit.c = h.zmax;
                fit.a = h.zmed;
                fit.mean = h.zmean;
                // A header that was cut short leaves the stream in a failed state; the values just
                // taken from it are then not trusted and the grid is made again.
                reused = static_cast<bool>(in);
                log_line(h.kx == 1
                             ? "Storage Sense :  1 (first element at bottom left, stored by row. Supported by Oasis)"
                             : "Storage Sense : -2 (first element at top left, stored by row. Not supported by Oasis)");
            }
            // A saved file that matched but could not be copied or read is deleted, so that the
            // newly made grid can take its place.
            if (!reused)
                fs::remove(saved.padded, ec);
        } else {
            log_line("The existing padded grid file inconsistent with definitions, so it will be regenerated");
            fs::remove(saved.padded, ec);
        }
    }
    if (!reused) {
        log_line("Generate padded grid file : " + I(nx, 6) + I(ny, 6) + I(working_sense, 6));
        log_line(working_sense == 1
                     ? "Storage Sense :  1 (first element at bottom left, stored by row. Supported by Oasis)"
                     : "Storage Sense : -2 (first element at top left, stored by row. Not supported by Oasis)");
        gridproc::PaddingRequest pr;
        pr.name = working;
        pr.taper = 1;
        pr.taper_width = req.npad;
        pr.co = pr.ro = static_cast<int32_t>(pad);
        pr.nxp = static_cast<int32_t>(nxp);
        pr.nyp = static_cast<int32_t>(nyp);
        pr.outname = *padded_name;
        pr.mean = fit.mean;
        // U tells the padding how to treat the plane or the mean, both of which come from the fit
        // above.
        pr.mode = u;
        pr.a = fit.a;
        pr.b = fit.b;
        pr.c = fit.c;
        pr.scratch = true;  // removed at the end of the run (a saved copy is written apart)
        if (gridproc::generate_padded_grid(pr) != 0) {
            log_line("Generation of the padded grid file failed");
            return kTrsPaddingFailed;
        }
        // Saved now, while the file still holds the untransformed grid. A failed save is only
        // logged, as the run itself does not need it.
        if (req.keep > 0 && !saved.padded.empty() && !save_with_digest(*padded_name, saved.padded, digest))
            log_line("The padded grid file could not be saved: " + saved.padded);
    }

    // Declared inside `run`, so the handles are closed before the caller's list of files removes
    // what they point to.
    OpenHandles handles;
    const int32_t padunit = handles.open(*padded_name);
    const int32_t inunit = handles.open(working);
    // Both are needed later: the padded grid for the transform, and the input for its dummies when
    // the output is cut back.
    if (padunit <= 0 || inunit <= 0) {
        log_line("Failed to open the input grid file");
        return kTrsInputNotOpened;
    }
    auto padded_row_position = [&](int64_t i) {  // the i-th padded row from the north, 1-based byte position
        return gridfile::GRID_ELEMENT_POSITION(working_sense, kHeaderBytes, 4, static_cast<int32_t>(nxp),
                                               static_cast<int32_t>(nyp), static_cast<int32_t>(nyp - i + 1), 1);
    };

    // The slope, convolution and disk paths leave from here, before the lattice is allocated,
    // since they read the grid by rows.
    if (spectral_slope)
        return spectral_slope_pass(req, padunit, inunit, working_sense, nx, ny, nxp, nyp, pad);
    const Geometry geo{nx, ny, nxp, nyp, pad, working_sense, padunit, inunit, fit, u};
    if (convolution)
        return convolution_pass(req, geo, zmin, zmax);
    if (disk) {
        DiskLattice dl;
        dl.nxp = nxp, dl.nyp = nyp, dl.nxfft = nxfft, dl.nyfft = nyfft, dl.offx = offx, dl.offy = offy;
        // With U = 2 the lattice outside the padded grid is filled with the mean; for other values
        // it is zero. The in-memory lattice below follows the same rule.
        dl.background = u == 2 ? fit.mean : 0.0f;
        dl.sense = working_sense;
        dl.padunit = padunit;
        return disk_pass(req, geo, dl, zmin, zmax);
    }

    // The FFT lattice: the saved spectrum, or the padded grid transformed forwards.
    log_line("Perform FFT : " + base::format_I(req.imode, 5) + I(nxfft, 8) + I(nyfft, 8));
    std::vector<cf> lattice;
    // The ensemble, and one radially symmetric response followed by the inverse
    // transform, need only the half spectrum of the real lattice (Fourn.h),
    // made in place in half the memory and about half the time, unless a saved
    // full spectrum is read or kept.
    const bool plain_radial = !work_grids && !euler && !panels && radial_response(req.ifilt);
    // The files of saved spectra hold the full lattice, so a run that keeps one has to compute the
    // full one even for a radial filter.
    const bool half_spectrum = (req.ifilt == 205 || plain_radial) && !(req.keep > 0 && !saved.fft.empty());
    LargeVector<cf> half;
    try {
        // Each complex slot holds two neighbouring real values before the transform, so both parts
        // get the background. In the full lattice the second part is imaginary and starts at zero.
        if (half_spectrum)  // rows of nxfft + 2 reals, the background in every one
            half.assign(static_cast<std::size_t>((nxfft / 2 + 1) * nyfft),
                        cf(u == 2 ? fit.mean : 0.0f, u == 2 ? fit.mean : 0.0f));
        else
            lattice.assign(static_cast<std::size_t>(nxfft * nyfft), cf(u == 2 ? fit.mean : 0.0f, 0.0f));
    } catch (const std::bad_alloc&) {
        log_line("There was a problem allocating the work array: " + I(kTrsNoLattice, 4));
        return kTrsNoLattice;
    }
    // Coordinates of the first lattice node, used to recognise a saved spectrum. With rhdr[0] =
    // 1000, pad + offx = 156 and dx = 10 it is -560.
    const double fft_x0 = req.rhdr[0] - (pad + offx) * dx, fft_y0 = req.rhdr[2] - (pad + offy) * dy;
    bool have_spectrum = false;
    if (req.keep > 0 && !saved.fft.empty() && fs::exists(saved.fft, ec)) {
        log_line("Check for reuse of FFT file : " + saved.fft);
        if (read_saved_spectrum(saved.fft, nxfft, nyfft, dx, dy, fft_x0, fft_y0, digest, lattice)) {
            log_line("Read the saved FFT coefficients");
            log_line("FFT coefficients read");
            have_spectrum = true;
        } else {
            log_line("There is a mismatch in the definitions of the saved FFT grid file, so the existing file will be deleted");
            fs::remove(saved.fft, ec);
            // Filled again so that nothing a rejected file may have left behind surrounds the
            // padded grid when it is copied in.
            std::fill(lattice.begin(), lattice.end(), cf(u == 2 ? fit.mean : 0.0f, 0.0f));
        }
    }
    std::vector<float> row(static_cast<std::size_t>(nxp));
    if (!have_spectrum) {
        log_line("Copy input grid data into FFT arrays");
        float padded_min = 0, padded_max = 0;
        double padded_sum = 0;
        for (int64_t i = 1; i <= nyp; ++i) {
            if (!gridfile::read_bytes_at(padunit, padded_row_position(i), row.data(), row.size() * 4)) {
                log_line("Generation of the padded grid file failed");
                return kTrsPaddingFailed;
            }
            // Only the array of the transform in use is allocated: the other's
            // row is never formed.
            cf* target = half_spectrum ? nullptr : lattice.data() + (offy + i - 1) * nxfft + offx;
            // A row of the half layout is two values longer than the lattice: 514 for nxfft = 512.
            // The extra room holds the last complex column after the transform, and the stride
            // must include it.
            float* real_target =
                half_spectrum ? reinterpret_cast<float*>(half.data()) + (offy + i - 1) * (nxfft + 2) + offx : nullptr;
            for (int64_t j = 0; j < nxp; ++j) {
                const float v = row[static_cast<std::size_t>(j)];
                if (half_spectrum)
                    real_target[j] = v;
                else
                    target[j] = cf(v, 0.0f);
                // The first value sets both ends, so the range does not start from an artificial
                // zero.
                padded_min = (i == 1 && j == 0) ? v : std::min(padded_min, v);
                padded_max = (i == 1 && j == 0) ? v : std::max(padded_max, v);
                padded_sum += v;
            }
        }
        log_line("Padded grid data range,average : " + F(padded_min, 12, 4) + F(padded_max, 12, 4) +
                 F(padded_sum / static_cast<double>(nxp * nyp), 12, 4));
        log_line("Calculate forward FFT");
        if (half_spectrum)
            fft2_half_forward(reinterpret_cast<float*>(half.data()), static_cast<int32_t>(nxfft),
                              static_cast<int32_t>(nyfft));
        else
            fft2_real_forward(lattice.data(), static_cast<int32_t>(nxfft), static_cast<int32_t>(nyfft));
        // Written before any filter touches the lattice, so that a later run with another filter
        // can start from the same spectrum.
        if (req.keep > 0 && !saved.fft.empty()) {
            log_line("save the FFT coefficients");
            if (write_saved_spectrum(saved.fft, nxfft, nyfft, dx, dy, fft_x0, fft_y0, digest, lattice))
                log_line("FFT coefficient grid file saved");
            else
                log_line("The FFT coefficient grid file could not be saved: " + saved.fft);
        }
    }
    FftLattice lat;
    lat.data = std::move(lattice);
    lat.half = half_spectrum;
    // Both arrays are moved, not copied, and one of them is empty; `half` tells later code which
    // one to use.
    lat.half_data = std::move(half);
    lat.nx = nx, lat.ny = ny, lat.nxp = nxp, lat.nyp = nyp, lat.nxfft = nxfft, lat.nyfft = nyfft;
    // offx and offy lead to the padded grid inside the lattice, orgx and orgy to the input itself:
    // 125 and 156 in a lattice with offx = 125 and pad = 31.
    lat.offx = offx, lat.offy = offy, lat.orgx = pad + offx, lat.orgy = pad + offy;
    const int32_t n1 = static_cast<int32_t>(nxfft), n2 = static_cast<int32_t>(nyfft);
    bool power_written = true;
    std::vector<float> w1, w2, w3;
    // Replaces the padded grid by the values of a function of row and column, both from 1 and rows
    // from the north. It is the step that turns results in memory into input for output_step.
    auto write_window = [&](const std::function<float(int64_t, int64_t)>& value) {
        for (int64_t i = 1; i <= nyp; ++i) {
            for (int64_t j = 1; j <= nxp; ++j)
                row[static_cast<std::size_t>(j - 1)] = value(i, j);
            if (!gridfile::write_bytes_at(padunit, padded_row_position(i), row.data(), row.size() * 4))
                return false;
        }
        return true;
    };
    if (panels) {
        PanelRequest pr;
        pr.outgrid = req.outgrid;
        for (int k = 0; k < 4; ++k)
            pr.xylim[k] = req.rhdr[k];
        pr.dx = dx;
        pr.dy = dy;
        pr.inunit = inunit;
        pr.sense = working_sense;
        pr.hfcut = req.hfcut;
        int32_t st;
        if (req.ifilt == 201) {
            log_line("variable RTP");
            // A separate copy holds the unfiltered spectrum, so the lattice is free to be used as
            // working space.
            const std::vector<cf> spectrum = lat.data;
            st = trs_panel_rtp(pr, lat, spectrum);
        } else {
            if (rec.p(3) > 0.0f) {
                // The layer from the surface down to the thickness in P3.
                const float p1 = rec.p(1), p2 = rec.p(2);
                // Borrows the record for one pass of filter 103. A thickness of 100 with cell_dx =
                // 50 becomes 2 cells, and the saved values go back at once because the components
                // still need them.
                rec.p(1) = 0.0f;
                rec.p(2) = static_cast<float>(rec.p(3) / rec.cell_dx);
                fft_grid_transform(0, n1, n2, n1, 103, lat.data.data());
                rec.p(1) = p1;
                rec.p(2) = p2;
            }
            const std::vector<cf> spectrum = lat.data;
            // The copy above is taken after the layer filter, so every panel starts from the
            // layer-limited spectrum.
            st = trs_panel_components(pr, lat, spectrum);
        }
        if (st != 0) {
            log_line((req.ifilt == 201 ? "variable RTP failed: " : "Variable direction VRMI failed: ") + I(st, 6));
            return req.ifilt == 201 ? kTrsVariableRtpFailed : kTrsVariableVrmiFailed;
        }
        return 0;
    }
    if (req.ifilt == 114) {
        std::error_code removed;
        // An OUTGRID left from an earlier run is deleted first, so it cannot be mistaken for a
        // result of this one.
        fs::remove(req.outgrid, removed);
        log_line("Start depth: " + F(req.params[0], 9, 3));
        log_line("End depth: " + F(req.params[1], 9, 3));
        log_line("Distance step: " + F(req.params[2], 9, 3));
        log_line("Output file: " + req.outgrid);
        log_line("Generate multilayer continuation FFT");
        std::vector<std::uint8_t> valid;
        if (!input_validity(inunit, working_sense, nx, ny, valid)) {
            log_line("Failed to open the input grid file");
            return kTrsInputNotOpened;
        }
        const int32_t nz = depth_series_layers(rec.p(1), rec.p(2), rec.p(3));
        std::vector<float> model;
        {
            const std::vector<cf> spectrum = lat.data;
            // With o(2) = 1 each layer uses the depth-band response 103, otherwise the
            // continuation 114. The inner scope frees the copy of the spectrum as soon as the
            // model is done.
            trs_depth_continuation(rec.o(2) == 1 ? 103 : 114, lat, spectrum, valid, nz, model);
        }
        // Swapping with an empty vector gives the memory back, which clear() need not do. The
        // gradients no longer need the lattice.
        std::vector<cf>().swap(lat.data);
        if (trs_model_gradients(req.outgrid, static_cast<int32_t>(nx), static_cast<int32_t>(ny), nz, req.rhdr, dx, dy,
                                model) != 0) {
            log_line("The block model files could not be written: " + output_stem(req.outgrid));
            return kTrsDepthSeriesFailed;
        }
        return 0;
    }
    if (req.ifilt == 212 && rec.o(3) == 1) {
        std::error_code removed;
        fs::remove(req.outgrid, removed);
        log_line("Generate multilayer VRMI FFT");
        std::vector<float> sum;
        {
            const std::vector<cf> spectrum = lat.data;
            // Returns one value for each padded node, rows from the north, in the order
            // write_window asks for below.
            vrmi_multilayer(lat, spectrum, req.rhdr[0], req.rhdr[1], dx, dy, sum);
        }
        std::vector<cf>().swap(lat.data);
        if (!write_window([&](int64_t i, int64_t j) { return sum[static_cast<std::size_t>((i - 1) * nxp + j - 1)]; })) {
            log_line("Generation of the padded grid file failed");
            return kTrsVrmiMultilayerFailed;
        }
        return output_step(req, geo, req.outgrid, zmin, zmax);
    }
    if (req.ifilt == 205) {
        std::error_code removed;
        fs::remove(req.outgrid, removed);
        log_line("Generate transform ensemble FFT");
        EnsembleRequest er;
        er.outgrid = req.outgrid;
        er.inunit = inunit;
        er.sense = working_sense;
        for (int k = 0; k < 4; ++k)
            er.xylim[k] = req.rhdr[k];
        er.dx = dx;
        er.dy = dy;
        er.lfcut = req.lfcut;
        er.hfcut = req.hfcut;
        for (int k = 0; k < 3; ++k)
            er.iopt[k] = req.iopt[k];
        for (int k = 0; k < 8; ++k)
            er.params[k] = req.params[k];
        // Uses whichever spectrum was prepared: the half one, or the full one when a saved
        // spectrum is in play.
        const int32_t st = trs_derivative_set(er, lat);
        std::vector<cf>().swap(lat.data);
        LargeVector<cf>().swap(lat.half_data);
        if (st != 0) {
            log_line("Transform ensemble failed: " + I(st, 6));
            return kTrsEnsembleFailed;
        }
        // OUTGRID: the working input, padded and cut back untransformed.
        return output_step(req, geo, req.outgrid, zmin, zmax);
    }
    if (euler) {
        // The x, y and vertical derivatives (the last with its mean removed) as scratch grids.
        std::vector<std::uint8_t> valid;
        if (!input_validity(inunit, working_sense, nx, ny, valid)) {
            log_line("Failed to open the input grid file");
            return kTrsInputNotOpened;
        }
        const std::vector<cf> spectrum = lat.data;
        // The valid nodes of the input are passed along for the mean that is taken out of the
        // vertical derivative.
        fft_work_grids(107, req.hfcut, lat, spectrum, valid, w1, w2, &w3);
        std::vector<cf>().swap(lat.data);
        ScratchGrid grids[3];
        const std::vector<float>* w[3] = {&w1, &w2, &w3};
        for (int k = 0; k < 3; ++k) {
            bool ok = grids[k].unit() > 0;
            // Rows go to the same byte positions as in the padded grid, because euler_step passes
            // a single storage sense and size for all of them.
            for (int64_t i = 1; ok && i <= nyp; ++i)
                ok = gridfile::write_bytes_at(grids[k].unit(), padded_row_position(i),
                                              w[k]->data() + static_cast<std::size_t>((i - 1) * nxp),
                                              static_cast<std::size_t>(nxp) * 4);
            if (!ok) {
                log_line("Generation of the padded grid file failed");
                return kTrsPaddingFailed;
            }
        }
        // The scratch grids stay open until Euler has read them; only then do they go out of
        // scope.
        const int32_t units[3] = {grids[0].unit(), grids[1].unit(), grids[2].unit()};
        return euler_step(req, geo, units);
    }
    if (work_grids) {
        // Spectrum pre-filters.
        if (req.ifilt == 111)
            power_written = fft_grid_transform(0, n1, n2, n1, 111, lat.data.data()) && power_written;
        if (req.ifilt == 212 && rec.p(3) > 0.0f) {
            // Limits the spectrum to a layer from 0 down to P3, converted to cells, before the
            // components are formed. P1 and P2 are set again afterwards for the main response.
            rec.p(1) = 0.0f;
            rec.p(2) = static_cast<float>(rec.p(3) / rec.cell_dx);
            power_written = fft_grid_transform(0, n1, n2, n1, 103, lat.data.data()) && power_written;
            rec.p(1) = req.params[0];
            rec.p(2) = req.params[1];
        }
        std::vector<std::uint8_t> valid;
        // Only 212 and the o(3) = 1 form of 109 read the input's valid nodes. The other filters
        // pass an empty list.
        if ((req.ifilt == 212 || (req.ifilt == 109 && rec.o(3) == 1)) &&
            !input_validity(inunit, working_sense, nx, ny, valid)) {
            log_line("Failed to open the input grid file");
            return kTrsInputNotOpened;
        }
        {
            const std::vector<cf> spectrum = lat.data;
            // The third work grid is requested only for 212, where it is also written out later as
            // a component.
            fft_work_grids(req.ifilt, req.hfcut, lat, spectrum, valid, w1, w2, req.ifilt == 212 ? &w3 : nullptr);
        }
        // The combination, written into the lattice's window (real parts).
        for (int64_t i = 1; i <= nyp; ++i)
            for (int64_t j = 1; j <= nxp; ++j) {
                cf& v = lat.at(offy + i, offx + j);
                const std::size_t k = static_cast<std::size_t>((i - 1) * nxp + j - 1);
                // The node's value in the lattice and its two work grids become one number. The
                // imaginary part is dropped, so the lattice is real again for a possible second
                // pass.
                v = cf(combine_nodes(req.ifilt, rec.o(2), v.real(), w1[k], w2[k]), 0.0f);
            }
        if (req.ifilt == 106 && rec.o(2) == 1) {
            // Second pass: the vertical integral of the total gradient.
            std::vector<float> combined(static_cast<std::size_t>(nxp * nyp));
            // The window is copied out first because the lattice is then cleared: it still holds
            // values outside the window from the inverse transform, which would leak into the
            // second pass.
            for (int64_t i = 1; i <= nyp; ++i)
                for (int64_t j = 1; j <= nxp; ++j)
                    combined[static_cast<std::size_t>((i - 1) * nxp + j - 1)] = lat.at(offy + i, offx + j).real();
            std::fill(lat.data.begin(), lat.data.end(), cf(0.0f, 0.0f));
            for (int64_t i = 1; i <= nyp; ++i)
                for (int64_t j = 1; j <= nxp; ++j)
                    lat.at(offy + i, offx + j) = cf(combined[static_cast<std::size_t>((i - 1) * nxp + j - 1)], 0.0f);
            fft2(lat.data.data(), n1, n2, +1);
            rec.options[0] = 1;
            rec.p(1) = 1.0f;
            rec.hf_cutoff = 0.0f;
            rec.lf_cutoff = req.lfcut;
            // This pair of transforms is new, so the division by the lattice size is asked for
            // here, whatever happened in the first pass.
            power_written = fft_grid_transform(1, n1, n2, n1, 111, lat.data.data()) && power_written;
            fft2(lat.data.data(), n1, n2, -1);
        }
        // For 212 the work grids are themselves the components written after the main output, so
        // they must survive; for the others the memory can go now.
        if (req.ifilt != 212) {
            std::vector<float>().swap(w1);
            std::vector<float>().swap(w2);
        }
    } else {
        // The plain path: one response, one inverse transform.
        log_line("call fftrsp");
        if (lat.half) {
            // Both branches do the same job. The half one is used only for radial filters, whose
            // response lets half the columns stand for the rest.
            power_written = fft_half_transform(1, n1, n2, req.ifilt, lat.half_data.data());
            log_line("compute inverse fft");
            fft2_half_inverse(lat.half_data.data(), n1, n2);
        } else {
            power_written = fft_grid_transform(1, n1, n2, n1, req.ifilt, lat.data.data());
            log_line("compute inverse fft");
            fft2(lat.data.data(), n1, n2, -1);
        }
    }
    if (!power_written)
        log_line("The power spectrum file could not be written: " + power_file_name());
    // The space-domain lattice: real parts of the complex one, or the real rows of nxfft + 2 values.
    const float* real_rows = lat.half ? reinterpret_cast<const float*>(lat.half_data.data()) : nullptr;
    auto space_value = [&](int64_t i, int64_t j) {
        // The two layouts differ in stride, nxfft + 2 against nxfft, but both start at the same
        // offsets, so the caller can ask by padded row and column.
        return real_rows ? real_rows[(offy + i - 1) * (nxfft + 2) + offx + j - 1] : lat.at(offy + i, offx + j).real();
    };
    if (!write_window(space_value)) {
        log_line("Generation of the padded grid file failed");
        return kTrsPaddingFailed;
    }
    // The results are in the padded file now; the output step reads from there, so the large
    // arrays are released first.
    std::vector<cf>().swap(lat.data);
    LargeVector<cf>().swap(lat.half_data);

    // The output step.
    if (const int32_t st = output_step(req, geo, req.outgrid, zmin, zmax); st != 0)
        return st;
    if (req.ifilt == 212) {
        // The three field components beside the output.
        const std::string stem = output_stem(req.outgrid);
        const char* const suffixes[3] = {"_Bx.grd", "_By.grd", "_Bz.grd"};
        const std::vector<float>* grids[3] = {&w1, &w2, &w3};
        // Each component replaces the padded file in turn, which is possible only after the main
        // output has been cut from it. The range returned at the end is that of _Bz.
        for (int k = 0; k < 3; ++k) {
            const std::vector<float>& w = *grids[k];
            if (!write_window([&](int64_t i, int64_t j) { return w[static_cast<std::size_t>((i - 1) * nxp + j - 1)]; })) {
                log_line("Generation of the padded grid file failed");
                return kTrsPaddingFailed;
            }
            if (const int32_t st = output_step(req, geo, stem + suffixes[k], zmin, zmax); st != 0)
                return st;
        }
    }
    // The output grid is complete at this point; the status only tells the caller that the power
    // table is missing.
    if (!power_written)
        return kTrsOutputNotWritten;
    return 0;
}

} // namespace

// Chooses names beside the output. An OUTGRID with a '~' is passed over in favour of the save
// stem; if that is empty too, fixed names in the current folder are used.
void log_and_power_names(const std::string& outgrid, const std::string& savestem, int32_t ifilt,
                         std::string& log_name, std::string& power_stem)
{
    std::string n;
    if (outgrid.find('~') == std::string::npos)
        n = outgrid;
    else if (!savestem.empty())
        n = savestem;
    if (n.empty()) {
        char name[32];
        // Filter 7 gives "trs_filter_007.log"; an index outside 0 to 999 is written as 000, which
        // keeps the name to three digits.
        std::snprintf(name, sizeof name, "trs_filter_%03d.log", ifilt >= 0 && ifilt <= 999 ? ifilt : 0);
        log_name = name;
        power_stem = "power";
        return;
    }
    const std::string stem = output_stem(n);
    log_name = stem + "_trs.log";
    power_stem = stem + "_power";
}

// Sets up the shared state for one run and takes it down again. The lock is taken before the
// record is cleared and held until the status is returned.
int32_t transform_grid(const TransformRequest& req, float& zmin, float& zmax)
{
    std::lock_guard<std::mutex> guard(transform_lock());
    clear_filter_record();
    zmax = 1.0f;
    std::string log_name, power_stem;
    log_and_power_names(req.outgrid, req.savestem, req.ifilt, log_name, power_stem);
    // Set after the record was cleared, or it would be lost. The power file is on by default, and
    // `run` turns it off for filters that have none.
    filter_record().power_stem = power_stem;
    filter_record().power_spectrum_on = true;
    // A copy, so the log name can be added. The headers are held by pointer, so `run` still works
    // on the caller's arrays.
    TransformRequest run_req = req;
    run_req.log_name = log_name;
    int32_t status;
    {
        LogFile log(log_name);
        log_line("Transform log file");
        // Declared after the log and therefore destroyed before it: the run's files are removed
        // while the log is still open.
        RunFiles files;
        try {
            status = run(run_req, zmin, zmax, files);
        } catch (const std::bad_alloc&) {
            status = kTrsNoLattice;
        }
        log_line("Transform complete");
    }
    filter_record().log = nullptr;
    return status;
}

} // namespace transforms

using namespace transforms;

// The exported form with a double header. All work runs inside the guard, whose result becomes the
// status, so exceptions are handled before they reach a caller that may not be C++.
extern "C" QUANTREL_API void TRSD(const char* ingrid, int32_t ingrid_length, int32_t* ihdr, double* rhdr,
                                  const char* outgrid, int32_t outgrid_length, const int32_t* keep,
                                  const char* savestem, int32_t savestem_length, const int32_t* ifilt,
                                  const int32_t* npad, const int32_t* iwin, const int32_t* itrend,
                                  const int32_t* imode, const float* hfcut, const float* lfcut, const float* azim,
                                  const int32_t* iopt, const float* params, float* zmin, float* zmax,
                                  int32_t* istatus)
{
    *istatus = numlib::guarded([&]() {
        TransformRequest req;
        req.ingrid = numlib::fixed_text_in(ingrid, ingrid_length);
        // The header arrays are not copied: the conversion of a foreign grid format gets these
        // same pointers.
        req.ihdr = ihdr;
        req.rhdr = rhdr;
        req.outgrid = numlib::fixed_text_in(outgrid, outgrid_length);
        req.keep = *keep;
        req.savestem = numlib::fixed_text_in(savestem, savestem_length);
        req.ifilt = *ifilt;
        req.npad = *npad;
        req.iwin = *iwin;
        req.itrend = *itrend;
        req.imode = *imode;
        req.hfcut = *hfcut;
        req.lfcut = *lfcut;
        req.azim = *azim;
        // The caller must supply at least 3 options and 8 parameters; a shorter array would be
        // read past its end.
        for (int k = 0; k < 3; ++k)
            req.iopt[k] = iopt[k];
        for (int k = 0; k < 8; ++k)
            req.params[k] = params[k];
        return transform_grid(req, *zmin, *zmax);
    });
}

// The single-precision form. It reads and writes back 22 header values, so the caller's array must
// hold that many.
extern "C" QUANTREL_API void TRS(const char* ingrid, int32_t ingrid_length, int32_t* ihdr, float* rhdr,
                                 const char* outgrid, int32_t outgrid_length, const int32_t* keep, const char* savestem,
                                 int32_t savestem_length, const int32_t* ifilt, const int32_t* npad,
                                 const int32_t* iwin, const int32_t* itrend, const int32_t* imode, const float* hfcut,
                                 const float* lfcut, const float* azim, const int32_t* iopt, const float* params,
                                 float* zmin, float* zmax, int32_t* istatus)
{
    double wide[22];
    for (int k = 0; k < 22; ++k)
        wide[k] = rhdr[k];
    TRSD(ingrid, ingrid_length, ihdr, wide, outgrid, outgrid_length, keep, savestem, savestem_length, ifilt, npad,
         iwin, itrend, imode, hfcut, lfcut, azim, iopt, params, zmin, zmax, istatus);
    // Copies back whatever the run changed in the header. A value that was not changed returns
    // exactly as it came, since each float fits in a double.
    for (int k = 0; k < 22; ++k)
        rhdr[k] = static_cast<float>(wide[k]);
}
