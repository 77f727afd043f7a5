// MINC8 and MINC: minimum-curvature gridding of a point file into a working
// grid (see Minc8.h). The run, as the log records it:
//   1. check the arguments; find the names (output, input, log) and open the log;
//   2. apply "minc_pars.dat" from the current folder when it is there;
//   3. work out the search radius in cells and the working lattice: the output
//      lattice itself, or, when the lattice is rotated, a lattice in the
//      rotated frame that covers the data;
//   4. plan the blocks, bucket the points, solve the coarse lattice and the
//      blocks into the grid scratch stream, shift the values back;
//   5. blank the nodes out of reach of the data (search radius above a cell);
//   6. write the output grid with GEOOUT, or write the working lattice and
//      resample it onto the output lattice with GEOROTD.
// Scratch streams are anonymous temporary files; the rotated run's working
// grid is a free "~mincrtNNNN.tmp" in the current folder, deleted at the end.
#include "numlib/triangulation/Minc8.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "base/FileBytes.h"
#include "base/FortranFormat.h"
#include "base/ListDirected.h"
#include "numlib/gridfile/GeoOut.h"
#include "numlib/gridfile/GeoRot.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "numlib/triangulation/GriddingOutput.h"
#include "numlib/triangulation/MincMask.h"
#include "numlib/triangulation/MincRunState.h"
#include "numlib/triangulation/MincStages.h"
#include "quantrel.h"

namespace triangulation {

namespace {

constexpr const char* kDefaultOutput = "outfile.grd";
constexpr const char* kLogSuffix = "_minc.log";
constexpr const char* kPlainLog = "minc.log";
// Prefix of the rotated run's working grid: a free name from ~mincrt0000.tmp
// on, created by the scratch-name service so that two runs in one folder never
// share it.
constexpr const char* kWorkingGridPrefix = "~mincrt";
constexpr size_t kShortestOutput = 2;
constexpr size_t kExtensionLength = 4;
constexpr double kLeastShift = 0.1;  // a parameter-file value closer than this to the argument is no change
constexpr int32_t kNoTransform = 1;
// Working lattices wider or taller than this are refused (the sizes derived
// from them must stay within 4-byte integers).
constexpr double kLargestWorkingSide = 1 << 28;

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::optional<std::string> current_folder() {
    std::error_code ec;
    const auto folder = std::filesystem::current_path(ec);
    if (ec) return std::nullopt;
    return folder.string();
}

// Header lines of 30 columns: the label, then the value right-aligned in
// columns 17-28 (18-29 with `shifted`).
std::string header_line(const std::string& label, const std::string& field, bool shifted = false) {
    return minc_padded(minc_padded(label, shifted ? 17 : 16) + field, 30);
}

// The values of line 1 of the parameter file.
struct ParameterFile {
    double x0 = 0.0, y0 = 0.0, dx = 0.0, dy = 0.0;
    int32_t nx = 0, ny = 0;
    float search = 0.0f;
};

// Reads the four lines of the parameter file; nullopt when a line is missing
// or malformed.
std::optional<ParameterFile> read_parameter_file(const std::string& path) {
    try {
        base::ListDirectedReader in(base::read_file_text(path));
        ParameterFile p;
        in.read(p.x0, p.y0, p.dx, p.dy, p.nx, p.ny, p.search);
        if (in.at_end()) return std::nullopt;
        in.read_line();
        int32_t line3[2] = {};
        int32_t line4[4] = {};
        in.read(line3);
        in.read(line4);
        return p;
    } catch (const base::ListReadError&) {
        return std::nullopt;
    } catch (const base::FileError&) {
        return std::nullopt;
    }
}

// Applies the parameter file to the arguments, logging each change.
void apply_parameter_file(MincArguments& a, GriddingLog& log) {
    log.line(" read par file ");
    const auto p = read_parameter_file(kMincParameterFile);
    if (!p) {
        log.line(" par file unreadable: not used");
        return;
    }
    if (p->nx < 1 || p->ny < 1 || !(p->dx > 0.0) || !(p->dy > 0.0)) {
        log.line(" par file values invalid: not used");
        return;
    }
    auto real = [&](const char* label, double& value, double file_value) {
        if (!(std::fabs(file_value - value) > kLeastShift)) return;
        log.line(label + base::format_F(value, 12, 4) + base::format_F(file_value, 12, 4));
        value = file_value;
    };
    auto count = [&](const char* label, int32_t& value, int32_t file_value) {
        if (file_value == value) return;
        log.line(label + base::format_I(value, 12) + base::format_I(file_value, 12));
        value = file_value;
    };
    real(" x origin shifted ", a.x0, p->x0);
    real(" y origin shifted ", a.y0, p->y0);
    real(" x cell shifted ", a.dx, p->dx);
    real(" y cell shifted ", a.dy, p->dy);
    count(" x cells shifted ", a.nx, p->nx);
    count(" y cells shifted ", a.ny, p->ny);
    double search = a.search;
    real(" search shifted ", search, p->search);
    a.search = static_cast<float>(search);
}

// The inverse of the value transform, in single precision.
float data_units(float v, int32_t vmode) {
    if (vmode == kTransformLog) return std::exp(v);
    if (vmode == kTransformSignedLog) {
        if (v > 1.0f) return std::exp(v - 1.0f);
        if (v < -1.0f) return -std::exp(-v - 1.0f);
    }
    return v;
}

// The range of the values of a written working grid, stored into its header.
gridfile::GeoOutRange record_written_range(const std::string& path) {
    gridfile::GeoOutRange range;
    {
        const gridfile::GeosoftGridInput in = gridfile::open_geosoft_row_grid(path);
        const int64_t line = in.line_bytes();
        const int64_t per_block = gridfile::lines_per_block(line);
        std::vector<float> values(static_cast<size_t>(per_block * in.header.ne));
        for (int64_t first = 0; first < in.header.nv; first += per_block) {
            const int64_t count = std::min<int64_t>(per_block, in.header.nv - first);
            in.read_lines(first, count, reinterpret_cast<uint8_t*>(values.data()));
            widen_range(range, values.data(), static_cast<size_t>(count * in.header.ne));
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) throw base::FileError(path, "cannot reopen the output grid");
    const float words[2] = {range.zmin, range.zmax};
    const bool ok = std::fseek(f, static_cast<long>(gridfile::geosoft_field::IZMIN), SEEK_SET) == 0 &&
                    std::fwrite(words, sizeof(float), 2, f) == 2;
    if (std::fclose(f) != 0 || !ok) throw base::FileError(path, "cannot update the output grid's header");
    return range;
}

// Adds `shift` to every value of the grid scratch stream, row by row.
void shift_grid(MincRunState& st, float shift) {
    std::vector<float> row(static_cast<size_t>(st.nxr));
    const size_t bytes = row.size() * sizeof(float);
    for (int32_t j = 1; j <= st.nyr; ++j) {
        const int64_t at = 4 * (static_cast<int64_t>(j) - 1) * st.nxr;
        st.grid.read_at(at, row.data(), bytes);
        for (float& v : row) v = v + shift;
        st.grid.write_at(at, row.data(), bytes);
    }
}

// The run after the argument checks, with the names made.
int32_t run(MincArguments& a, const MincNames& names) {
    MincRunState& st = minc_state();

    // The log, and the parameter file.
    st.log_name = names.log;
    st.log.open(names.log);
    std::error_code ec;
    if (std::filesystem::is_regular_file(kMincParameterFile, ec)) apply_parameter_file(a, st.log);

    st.log.line(header_line(" x origin ", base::format_F(a.x0, 12, 2)));
    st.log.line(header_line(" y origin ", base::format_F(a.y0, 12, 2)));
    st.log.line(header_line(" x cell size ", base::format_F(a.dx, 12, 4)));
    st.log.line(header_line(" y cell size ", base::format_F(a.dy, 12, 4)));
    st.log.line(header_line(" num columns  ", base::format_I(a.nx, 12)));
    st.log.line(header_line(" num rows ", base::format_I(a.ny, 12)));
    st.log.line(header_line(" z channel ", base::format_I(a.zchan, 12)));
    st.log.line(header_line(" max chan ", base::format_I(a.nchan, 12)));
    st.log.line(header_line(" search radius ", base::format_F(a.search, 12, 3)));
    st.log.line(header_line(" rotation angle ", base::format_F(a.rotation, 12, 3), true));
    st.log.line(header_line(" null data ", base::format_E(a.dummy, 12, 3)));

    // The run state.
    st.nx = a.nx;
    st.ny = a.ny;
    st.x0 = a.x0;
    st.y0 = a.y0;
    st.dx = a.dx;
    st.dy = a.dy;
    st.dummy = a.dummy;
    st.maxit = a.status >= kMincLeastIterationLimit ? a.status : kMincDefaultIterations;
    a.status = kMincDone;
    st.pfine = kMincFineWeighting;
    st.tol = kMincTolerance;

    // Search radius in cells.
    float cells = 0.0f;
    if (!(a.search > a.nx * a.dx || a.search > a.ny * a.dy))
        cells = static_cast<float>(a.search / std::sqrt(a.dx * a.dx + a.dy * a.dy));
    if (!(cells > 0.0f)) cells = 0.0f;
    if (cells > static_cast<float>(kLargestWorkingSide)) return kMincNoRecords;
    st.l = static_cast<int32_t>(cells + 1.5f);
    st.window = 2 * st.l + 1;

    // The rotation of the working lattice, reduced to -180..180.
    const LatticeRotation rotation = lattice_rotation(a.rotation);
    double xoff = 0.0, yoff = 0.0;
    const bool rotated = rotation.rotated;
    st.angle = rotation.angle;
    st.sina = rotation.sina;
    st.cosa = rotation.cosa;
    if (!rotated) {
        st.nxr = st.nx;
        st.nyr = st.ny;
    } else {
        st.data = ChannelDataFile::open(names.input, a.xyprec, a.nchan);
        if (!st.data) return kMincNoDataFile;
        DataExtent extent;
        minc_data_extent(*st.data, a.zchan, a.dummy, a.vmode, st.angle, st.sina, st.cosa, st.x0, st.y0, st.dx,
                         st.dy, extent);
        if (extent.xmin >= extent.xmax || extent.ymin >= extent.ymax) return kMincNoData;
        if (extent.xmax - extent.xmin > kLargestWorkingSide || extent.ymax - extent.ymin > kLargestWorkingSide)
            return kMincNoRecords;
        st.nxr = static_cast<int32_t>(extent.xmax - extent.xmin + 0.5) + 1;
        st.nyr = static_cast<int32_t>(extent.ymax - extent.ymin + 0.5) + 1;
        xoff = extent.xmin;
        yoff = extent.ymin;
    }
    if (st.nxr > kLargestWorkingSide || st.nyr > kLargestWorkingSide) return kMincNoRecords;
    st.nx4 = st.nxr + 4;
    st.ny4 = st.nyr + 4;
    st.log.line(minc_padded(" Search radius (cells) " + base::format_I(st.l, 5), 30));

    // The grid and mask scratch streams, all zeros.
    st.grid.open(true);
    st.grid.resize(4 * static_cast<int64_t>(st.nxr) * st.nyr);
    st.mc = st.nxr + 2 * st.l;
    st.mr = st.nyr + 2 * st.l;
    st.mask.open(false);
    st.mask.resize(4 * static_cast<int64_t>(st.mc) * st.mr);
    st.log.line(minc_padded(minc_padded(" Masking columns ", 18) + base::format_I(st.mc, 10), 30));
    st.log.line(minc_padded(minc_padded(" Masking rows ", 18) + base::format_I(st.mr, 10), 30));

    // Blocks.
    if (const int32_t planned = minc_plan_blocks(st); planned < 0) return planned;
    st.log.line(header_line(" number tiers ", base::format_I(st.t, 12)));
    st.log.line(header_line(" sections/tier ", base::format_I(st.s, 12)));
    st.log.line(header_line(" columns/block ", base::format_I(st.cb, 12)));
    st.log.line(header_line(" rows/block ", base::format_I(st.rb, 12)));
    st.log.line(header_line(" Panel Overlap ", base::format_I(st.o, 12)));

    // Buckets.
    st.buckets.open(false);
    if (!st.data) st.data = ChannelDataFile::open(names.input, a.xyprec, a.nchan);
    if (!st.data) return kMincNoDataFile;
    const int32_t bucketed = minc_bucket_data(st, xoff, yoff, a.zchan, a.vmode);
    st.data.reset();
    if (bucketed < 0) return bucketed;
    a.zmin = data_units(st.min, a.vmode);
    a.zmax = data_units(st.max, a.vmode);
    st.log.line(header_line(" Number of data ", base::format_I(st.ndata, 12)));
    st.log.line(header_line(" Minimum value ", base::format_F(a.zmin, 12, 4)));
    st.log.line(header_line(" Maximum value ", base::format_F(a.zmax, 12, 4)));

    // The solution.
    if (const int32_t coarse = minc_coarse_solve(st); coarse < 0) return coarse;
    if (const int32_t blocks = minc_block_solve(st); blocks < 0) return blocks;
    st.buckets.close();
    shift_grid(st, st.min - 1.0f);

    // Blanking.
    if (st.l >= 2) {
        if (const int32_t masked = minc_mask_grid(st, 1); masked < 0) return masked;
    }
    st.mask.close();

    // The output grid.
    gridfile::GeoOutRequest out;
    out.source = st.grid.handle();
    out.ne = st.nxr;
    out.nv = st.nyr;
    out.kx = a.kx;
    out.dummy = a.dummy;
    if (!rotated) {
        out.name = names.output;
        out.x0 = st.x0;
        out.y0 = st.y0;
        out.de = st.dx;
        out.dv = st.dy;
        out.transform = a.vmode;
        return write_grid_with_range(out, a.zmin, a.zmax);
    }
    const auto working_name = gridfile::make_scratch_name(names.working);
    if (!working_name) return gridfile::kGeoOutFailed;
    gridfile::ScopedFileRemoval working(*working_name);
    out.name = *working_name;
    out.x0 = 0.0;
    out.y0 = 0.0;
    out.de = 1.0;
    out.dv = 1.0;
    out.transform = kNoTransform;
    gridfile::GeoOutRange range;
    const int32_t written = gridfile::geoout(out, range);
    if (written != gridfile::kGeoOutWritten) return written;
    st.grid.close();
    gridfile::GeoRotRequest r;
    r.infile = *working_name;
    r.in = {1.0, 1.0, 0.0, 0.0, st.nxr, st.nyr};
    r.out.name = names.output;
    r.out.dx = st.dx;
    r.out.dy = st.dy;
    r.out.x0 = st.x0;
    r.out.y0 = st.y0;
    r.out.nx = st.nx;
    r.out.ny = st.ny;
    r.out.kx = a.kx;
    r.out.zmin = data_units(range.zmin, a.vmode);
    r.out.zmax = data_units(range.zmax, a.vmode);
    r.mapping = {st.angle, st.x0, st.y0, -xoff, -yoff, st.dx, st.dy};
    const int32_t resampled = gridfile::georotd(r, a.vmode);
    if (resampled != gridfile::kGeoRotDone) return resampled;
    // GEOROTD stores the range it is given; the grid's own range (of the
    // values interpolated, in data units) goes back to the caller and into
    // the header.
    try {
        const gridfile::GeoOutRange final_range = record_written_range(names.output);
        a.zmin = final_range.zmin;
        a.zmax = final_range.zmax;
    } catch (const base::FileError&) {
        return gridfile::kGeoRotCannotWrite;
    } catch (const gridfile::GridFileProblem&) {
        return gridfile::kGeoRotCannotWrite;
    }
    return kMincDone;
}

} // namespace

MincNames minc_names(const std::string& outfile, const std::string& infile,
                     const std::optional<std::string>& folder) {
    MincNames n;
    n.output = outfile.size() < kShortestOutput ? kDefaultOutput : outfile;
    n.input = infile;
    if (folder && !folder->empty()) {
        n.folder = *folder;
        if (!is_separator(n.folder.back())) n.folder += '/';
    }
    const size_t separator = outfile.find_last_of("/\\");
    if (separator != std::string::npos) {
        const size_t first = separator + 1;
        const size_t end = n.output.size() >= kExtensionLength ? n.output.size() - kExtensionLength : 0;
        if (end > first) {
            std::string base = n.output.substr(first, end - first);
            const size_t last = base.find_last_not_of(' ');
            base = last == std::string::npos ? std::string() : base.substr(0, last + 1);
            if (!base.empty() && base.front() != '~') n.base = base;
        }
    }
    if (n.folder.empty()) n.log = kPlainLog;
    else if (n.base.empty()) n.log = n.folder + kPlainLog;
    else n.log = n.folder + n.base + kLogSuffix;
    n.working = n.folder + kWorkingGridPrefix;
    return n;
}

int32_t minc8(MincArguments& a) {
    // 1. Arguments.
    if (a.nx < 1) return a.status = kMincBadColumns;
    if (a.ny < 1) return a.status = kMincBadRows;
    if (!(a.dx > 0.0)) return a.status = kMincBadCellX;
    if (!(a.dy > 0.0)) return a.status = kMincBadCellY;
    if (a.nchan < 1 || a.zchan < 1 || a.zchan > a.nchan) return a.status = kMincBadChannel;

    // 2. Names.
    const MincNames names = minc_names(a.outfile, a.infile, current_folder());
    if (names.input.empty()) return a.status = kMincNoData;

    // The rest, with every stream, array and the log released on the way out.
    MincRunState& st = minc_state();
    release_minc_run(st);
    struct Release {
        MincRunState& st;
        ~Release() { release_minc_run(st); }
    } release{st};
    int32_t status;
    try {
        status = run(a, names);
    } catch (const MincScratchError&) {
        status = kMincScratchFailed;
    } catch (const base::FileError&) {
        status = kMincScratchFailed;
    } catch (const gridfile::GridFileProblem&) {
        status = kMincScratchFailed;
    } catch (const std::bad_alloc&) {
        status = kMincNoPoints;
    }
    return a.status = status;
}

} // namespace triangulation

namespace {

// The shared body of MINC8 and MINC: the in/out values come back into the
// caller's variables (X0..DY into the ones given, which MINC keeps to itself).
void minc_export(const char* outfile, int32_t outfile_length, double* x0, double* y0, double* dx, double* dy,
                 int32_t* nx, int32_t* ny, float* search, const char* infile, int32_t infile_length,
                 const int32_t* zchan, const float* dummy, const int32_t* nchan, int32_t xyprec, const int32_t* vmode,
                 const int32_t* kx, float* zmin, float* zmax, const float* rotation, int32_t* status) {
    if (!status) return;
    if (!x0 || !y0 || !dx || !dy || !nx || !ny || !search || !zchan || !dummy || !nchan || !vmode || !kx || !zmin ||
        !zmax || !rotation) {
        *status = numlib::kStatusInternalError;
        return;
    }
    triangulation::MincArguments a;
    a.outfile = numlib::fixed_text_in(outfile, outfile_length);
    a.infile = numlib::fixed_text_in(infile, infile_length);
    a.nx = *nx;
    a.ny = *ny;
    a.search = *search;
    a.zchan = *zchan;
    a.dummy = *dummy;
    a.nchan = *nchan;
    a.xyprec = xyprec;
    a.vmode = *vmode;
    a.kx = *kx;
    a.rotation = *rotation;
    a.status = *status;
    a.x0 = *x0;
    a.y0 = *y0;
    a.dx = *dx;
    a.dy = *dy;
    a.zmin = *zmin;
    a.zmax = *zmax;
    const int32_t result = numlib::guarded([&] { return triangulation::minc8(a); });
    *x0 = a.x0;
    *y0 = a.y0;
    *dx = a.dx;
    *dy = a.dy;
    *nx = a.nx;
    *ny = a.ny;
    *search = a.search;
    *zmin = a.zmin;
    *zmax = a.zmax;
    *status = result;
}

} // namespace

extern "C" QUANTREL_API void MINC8(const char* outfile, int32_t outfile_length, double* x0, double* y0, double* dx,
                                   double* dy, int32_t* nx, int32_t* ny, float* search, const char* infile,
                                   int32_t infile_length, const int32_t* zchan, const float* dummy,
                                   const int32_t* nchan, const int32_t* xyprec, const int32_t* vmode, const int32_t* kx,
                                   float* zmin, float* zmax, const float* rotation, int32_t* status) {
    if (!xyprec) {
        if (status) *status = numlib::kStatusInternalError;
        return;
    }
    minc_export(outfile, outfile_length, x0, y0, dx, dy, nx, ny, search, infile, infile_length, zchan, dummy, nchan,
                *xyprec, vmode, kx, zmin, zmax, rotation, status);
}

extern "C" QUANTREL_API void MINC(const char* outfile, int32_t outfile_length, const float* x0, const float* y0,
                                  const float* dx, const float* dy, int32_t* nx, int32_t* ny, float* search,
                                  const char* infile, int32_t infile_length, const int32_t* zchan, const float* dummy,
                                  const int32_t* nchan, const int32_t* vmode, const int32_t* kx, float* zmin,
                                  float* zmax, const float* rotation, int32_t* status) {
    if (!x0 || !y0 || !dx || !dy) {
        if (status) *status = numlib::kStatusInternalError;
        return;
    }
    double x0d = *x0, y0d = *y0, dxd = *dx, dyd = *dy;
    minc_export(outfile, outfile_length, &x0d, &y0d, &dxd, &dyd, nx, ny, search, infile, infile_length, zchan, dummy,
                nchan, 0, vmode, kx, zmin, zmax, rotation, status);
}
