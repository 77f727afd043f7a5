// GRDRDG, GRDRDGD and GRDRDGS: a grid file into a working grid.
//
// Outline of one conversion:
//  1. the source name and format are checked (raster images are refused);
//  2. the window is turned into the first and last column and row and the
//     steps (select_window);
//  3. the source is opened by format: binary formats as byte streams read one
//     stored line at a time (BinaryLineDecoder), text formats line by line
//     (TextGridReader); a compressed Geosoft grid is first expanded into a
//     temporary grid;
//  4. the output is begun under a temporary name with its 512-byte header;
//  5. the stored lines are visited in file order: rows go out one by one,
//     columns are gathered and transposed in tiles into the in-memory output;
//  6. the statistics of the values written complete the header, and the
//     output is renamed over OUTFILE.
// The z base and multiplier of the source are applied here, after the line
// readers, with one threshold whatever the storage order (ER Mapper, $$GRID$$
// and ZMap sources excepted, whose readers settle their own values).
#include "numlib/gridfile/GRDRDG.h"


#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "base/FileBytes.h"
#include "numlib/gridfile/BinaryLineDecoding.h"
#include "numlib/gridfile/ExpandCompressedGrid.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridfile/TextLineReaders.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"


namespace gridfile {

namespace {

using namespace grdrdg_status;

static_assert(std::endian::native == std::endian::little, "working grids are written in the machine's byte order");

constexpr float kDummyValue = static_cast<float>(kDummy);
// A window edge this close (in spacings) to the grid's edge takes the edge node.
constexpr double kWindowEdgeTolerance = static_cast<double>(0.001f);
// A mean this large leaves no meaningful standard deviation.
constexpr double kLargestMeanForDeviation = static_cast<double>(1e18f);
// Columns gathered before they are transposed into the output rows, and the
// rows moved per pass of the transposition.
constexpr size_t kTransposeTileColumns = 64;
constexpr size_t kTransposeTileRows = 64;
// Prefix of the temporary expanded copy of a compressed grid.
constexpr const char* kExpandedGridPrefix = "unc_";
// Data-file extensions tried beside an ER Mapper header after the bare name.
constexpr std::array<const char*, 2> kErMapperDataExtensions = {".erm", ".dat"};

// Working-grid header words rewritten at the end of a conversion (0-based).
constexpr int64_t kHeaderMinimum = static_cast<int64_t>(geosoft_field::IZMIN);
constexpr int64_t kHeaderMaximum = static_cast<int64_t>(geosoft_field::IZMAX);
constexpr int64_t kHeaderMean = static_cast<int64_t>(geosoft_field::IZMEA);
constexpr int64_t kHeaderDeviation = static_cast<int64_t>(geosoft_field::ZVAR);

bool is_raster_image(int32_t code) { return code == kFormatPci || code == kFormatBil || code == kFormatBip; }

bool is_plain_binary(int32_t code) {
    switch (code) {
    case kFormatDollarBinary:
    case kFormatGeosolutions:
    case kFormatEncom:
    case kFormatGeopak:
    case kFormatSurfer7:
    case kFormatSrtm3:
    case kFormatSrtm1:
    case kFormatFlt:
    case kFormatGeodass:
    case kFormatVulcan:
    case kFormatNetcdf:
    case kFormatGmt:
    case kFormatNewmont:
    case kFormatGeodysy: return true;
    default: return false;
    }
}

bool is_text(int32_t code) {
    return code == kFormatGxf || code == kFormatDollarGrid || code == kFormatArcInfo || code == kFormatZmap;
}

// Integer part of a coordinate offset in spacings, plus 1, within 1..count.
int32_t node_at_or_before(double offset_in_spacings, int32_t count) {
    const double index = std::floor(offset_in_spacings) + 1.0;
    if (!(index >= 1.0)) return 1;
    if (index >= static_cast<double>(count)) return count;
    return static_cast<int32_t>(index);
}

// First and last node of one axis (1-based) for the edges lo, hi, with a step.
bool select_axis(double lo, double hi, double first, double last, double spacing, int32_t count, int32_t step,
                 int32_t& i1, int32_t& i2, int32_t& n) {
    const double t = kWindowEdgeTolerance * spacing;
    i1 = lo <= first + t ? 1 : node_at_or_before((lo - first) / spacing, count);
    i2 = last - t <= hi ? count : node_at_or_before((hi - first) / spacing, count);
    if (i2 < i1) return false;
    i2 -= (i2 - i1) % step;
    n = (i2 - i1) / step + 1;
    return true;
}

// The file the library holds open on a handle, closed with the scope.
class ByteStream {
public:
    explicit ByteStream(const std::string& path) : handle_(open_byte_stream(path)) {}
    ~ByteStream() {
        if (handle_ != kNoHandle) close_byte_stream(handle_);
    }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    int32_t handle() const { return handle_; }
    bool is_open() const { return handle_ != kNoHandle; }

private:
    int32_t handle_;
};

// One source grid read stored line by stored line.
class LineSource {
public:
    virtual ~LineSource() = default;
    // Passes over what precedes the first stored line: 0 or a status.
    virtual int32_t begin() = 0;
    // Stored line k (file order, from 1) into `values`, in geographic order.
    virtual int32_t read(int64_t k, std::span<float> values) = 0;
    // True when every stored line must be read, selected or not (text read in order).
    virtual bool reads_every_line() const = 0;
};

class BinarySource final : public LineSource {
public:
    BinarySource(const std::string& path, const int32_t* iheader, const double* rheader, double tolerance,
                 bool machine_order)
        : stream_(path), lines_(iheader, rheader, tolerance, machine_order) {}

    int32_t begin() override { return 0; }
    bool reads_every_line() const override { return false; }

    int32_t read(int64_t k, std::span<float> values) override { return lines_.read_line(stream_.handle(), k, values); }

private:
    ByteStream stream_;
    BinaryLineDecoder lines_;
};

class TextSource final : public LineSource {
public:
    TextSource(const std::string& path, const int32_t* iheader, const double* rheader, double tolerance)
        : reader_(path, is_file_unix(path), iheader, rheader, tolerance) {}
    int32_t begin() override { return reader_.pass_header(); }
    bool reads_every_line() const override { return true; }
    int32_t read(int64_t k, std::span<float> values) override { return reader_.read_line(k, values); }

private:
    TextGridReader reader_;
};

// Running statistics of the values written.
struct Statistics {
    int64_t valid = 0;
    int64_t dummies = 0;
    double minimum = 1e32;
    double maximum = -1e32;
    double sum = 0.0;
    double sum_of_squares = 0.0;

    void add(std::span<const float> values) {
        for (const float v : values) {
            if (!(static_cast<double>(v) > kMissingLevel)) {
                ++dummies;
                continue;
            }
            const double value = v;
            if (valid == 0) {
                minimum = maximum = value;
            } else if (value < minimum) {
                minimum = value;
            } else if (value > maximum) {
                maximum = value;
            }
            ++valid;
            sum += value;
            const float square = v * v;
            sum_of_squares += static_cast<double>(square);
        }
    }
    double mean() const { return sum / static_cast<double>(valid); }
    double deviation() const {
        const double m = mean();
        if (std::fabs(m) >= kLargestMeanForDeviation) return 0.0;
        return std::sqrt(std::max(0.0, sum_of_squares / static_cast<double>(valid) - m * m));
    }
};

// How the source's z base and multiplier reach the values.
struct ZScale {
    bool apply = false;
    double base = 0.0;
    double multiplier = 1.0;
    double threshold = kBinaryRowScaleThreshold;
    void to(std::span<float> values) const {
        if (apply) apply_z_scale(values, base, multiplier, threshold);
    }
};

std::string extension_of(const std::string& name) {
    const std::string file = std::filesystem::path(name).filename().string();
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

// A temporary name for the expanded copy of a compressed grid: in the current
// folder, else in the folder TEMP names. 0 and `name`, or a status.
int32_t expanded_grid_name(std::string& name) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) return kNoCurrentFolder;
    if (auto made = make_temp_file_name(here.string(), kExpandedGridPrefix)) {
        name = *made;
        return 0;
    }
    const char* temp = std::getenv("TEMP");
    if (!temp || std::string(temp).find_first_not_of(' ') == std::string::npos) return kNoTempVariable;
    if (auto made = make_temp_file_name(temp, kExpandedGridPrefix)) {
        name = *made;
        return 0;
    }
    return kNoTempName;
}

template <typename T>
void write_value(GridFileWriter& out, int64_t offset, T value) {
    out.write_at(offset, &value, sizeof value);
}

// Everything one conversion holds; files and buffers go with it.
struct Conversion {
    std::optional<ScopedFileRemoval> expanded; // temporary expanded grid, removed on every return (after
                                               // the source reading it is closed)
    std::unique_ptr<LineSource> source;
    ZScale scale;
    int64_t line_values = 0;
    bool by_columns = false;
    bool lines_from_far_end = false;
};

// Opens the source by format: 0, or a status.
int32_t open_source(const std::string& infile, const GridHeaders& h, double tolerance, Conversion& c) {
    const int32_t code = h[format_code];
    std::array<int32_t, kIHeaderSize> ih{};
    std::array<double, kRHeaderSize> rh{};
    std::copy_n(h.iheader(), kIHeaderSize, ih.begin());
    std::copy_n(h.rheader(), kRHeaderSize, rh.begin());
    // Scaling is done after reading (ZScale), so most readers get base 0, multiplier 1.
    const auto unscaled = [&] {
        c.scale = ZScale{true, rh[z_base - 1], rh[z_multiplier - 1], kBinaryRowScaleThreshold};
        rh[z_base - 1] = 0.0;
        rh[z_multiplier - 1] = 1.0;
    };

    if (code == kFormatErMapper) {
        const std::optional<std::string> data = er_mapper_data_file(infile);
        if (!data) return kRefused;
        c.source = std::make_unique<BinarySource>(*data, ih.data(), rh.data(), tolerance, false);
        return 0;
    }
    if (code == kFormatGeosoft) {
        const bool compressed = h[header_size] == kGeosoftHeaderBytes && h[element_size] < 0;
        if (!compressed) {
            unscaled();
            c.source = std::make_unique<BinarySource>(infile, ih.data(), rh.data(), tolerance, false);
            return 0;
        }
        std::string temporary;
        if (const int32_t status = expanded_grid_name(temporary); status != 0) return status;
        c.expanded.emplace(temporary);
        if (expand_compressed_grid(infile, temporary) != kExpandOk) return kExpansionFailed;
        unscaled();
        auto source = std::make_unique<BinarySource>(temporary, ih.data(), rh.data(), tolerance, true);
        {
            ByteStream probe(temporary);
            if (!probe.is_open()) return kExpandedUnreadable;
        }
        c.source = std::move(source);
        return 0;
    }
    if (code == kFormatSurfer6) {
        if (h[element_size] < 1) return kFormatNotConvertible;
        unscaled();
        if (h[element_size] == 1) {
            c.scale.threshold = kTextRowScaleThreshold;
            c.source = std::make_unique<TextSource>(infile, ih.data(), rh.data(), tolerance);
        } else {
            c.source = std::make_unique<BinarySource>(infile, ih.data(), rh.data(), tolerance, false);
        }
        return 0;
    }
    if (is_plain_binary(code)) {
        unscaled();
        c.source = std::make_unique<BinarySource>(infile, ih.data(), rh.data(), tolerance, false);
        return 0;
    }
    if (is_text(code)) {
        // $$GRID$$ codes carry their own scaling, ZMap values take none.
        if (code == kFormatGxf || code == kFormatArcInfo) {
            unscaled();
            c.scale.threshold = kTextRowScaleThreshold;
        }
        c.source = std::make_unique<TextSource>(infile, ih.data(), rh.data(), tolerance);
        return 0;
    }
    return kFormatNotConvertible;
}

// Visits the stored rows: each selected row goes out as soon as it is read.
int32_t convert_rows(Conversion& c, const WindowSelection& s, int32_t ny, GridFileWriter& out, Statistics& stats) {
    std::vector<float> line(static_cast<size_t>(c.line_values));
    std::vector<float> row(static_cast<size_t>(s.ncols));
    const int64_t row_bytes = static_cast<int64_t>(s.ncols) * static_cast<int64_t>(sizeof(float));
    for (int64_t k = 1; k <= ny; ++k) {
        const int64_t r = c.lines_from_far_end ? ny - k + 1 : k;
        const bool selected = r >= s.j1 && r <= s.j2 && (r - s.j1) % s.yinc == 0;
        if (!selected && !c.source->reads_every_line()) continue;
        if (const int32_t status = c.source->read(k, line); status != 0) return status;
        if (!selected) continue;
        for (int64_t m = 0; m < s.ncols; ++m)
            row[static_cast<size_t>(m)] = line[static_cast<size_t>(s.i1 - 1 + m * s.xinc)];
        c.scale.to(row);
        stats.add(row);
        const int64_t p = (r - s.j1) / s.yinc + 1; // output row from the south
        out.write_at(kGeosoftHeaderBytes + row_bytes * (s.nrows - p), row.data(), static_cast<size_t>(row_bytes));
    }
    return 0;
}

// Visits the stored columns: selected columns are gathered in a tile and the
// tile is transposed into the output rows (northern row first) in blocks.
int32_t convert_columns(Conversion& c, const WindowSelection& s, int32_t nx, GridFileWriter& out,
                        Statistics& stats) {
    const size_t ncols = static_cast<size_t>(s.ncols);
    const size_t nrows = static_cast<size_t>(s.nrows);
    std::vector<float> grid(ncols * nrows, kDummyValue);
    std::vector<float> line(static_cast<size_t>(c.line_values));
    std::vector<float> tile(kTransposeTileColumns * nrows);
    std::vector<size_t> tile_column(kTransposeTileColumns);
    size_t gathered = 0;

    const auto flush = [&] {
        for (size_t m0 = 0; m0 < nrows; m0 += kTransposeTileRows) {
            const size_t m1 = std::min(nrows, m0 + kTransposeTileRows);
            for (size_t t = 0; t < gathered; ++t) {
                const float* from = tile.data() + t * nrows;
                const size_t q = tile_column[t];
                for (size_t m = m0; m < m1; ++m) grid[(nrows - 1 - m) * ncols + q] = from[m];
            }
        }
        gathered = 0;
    };

    for (int64_t k = 1; k <= nx; ++k) {
        const int64_t col = c.lines_from_far_end ? nx - k + 1 : k;
        const bool selected = col >= s.i1 && col <= s.i2 && (col - s.i1) % s.xinc == 0;
        if (!selected && !c.source->reads_every_line()) continue;
        if (const int32_t status = c.source->read(k, line); status != 0) return status;
        if (!selected) continue;
        float* into = tile.data() + gathered * nrows;
        for (size_t m = 0; m < nrows; ++m)
            into[m] = line[static_cast<size_t>(s.j1 - 1) + m * static_cast<size_t>(s.yinc)];
        const std::span<float> column(into, nrows);
        c.scale.to(column);
        stats.add(column);
        tile_column[gathered++] = static_cast<size_t>((col - s.i1) / s.xinc);
        if (gathered == kTransposeTileColumns) flush();
    }
    flush();
    out.write_at(kGeosoftHeaderBytes, grid.data(), grid.size() * sizeof(float));
    return 0;
}

int32_t convert(const std::string& infile, const std::string& outfile, const GridHeaders& h,
                ConversionWindow& window) {
    if (infile.empty()) return kRefused;
    if (is_raster_image(h[format_code])) return kRefused;

    const bool whole = window.xinc < 1 || window.yinc < 1;
    ConversionWindow asked = window;
    if (whole) asked = ConversionWindow{h[x_min], h[x_max], 1, h[y_min], h[y_max], 1};
    WindowSelection s;
    if (const int32_t status = select_window(h, whole ? ConversionWindow{} : asked, s); status != 0) return status;

    const std::optional<StorageLayout> layout = storage_layout(h[storage_sense]);
    if (!layout) return kFormatNotConvertible;

    Conversion c;
    const double tolerance = dummy_tolerance(h[dummy_value]);
    if (const int32_t status = open_source(infile, h, tolerance, c); status != 0) return status;
    c.by_columns = layout->by_columns;
    c.lines_from_far_end = layout->lines_from_far_end;
    c.line_values = c.by_columns ? h[row_count] : h[column_count];

    const double dx = h[x_spacing];
    const double dy = h[y_spacing];
    GeosoftHeader out_header;
    out_header.es = 4;
    out_header.sf = kGeosoftReal;
    out_header.ne = s.ncols;
    out_header.nv = s.nrows;
    out_header.kx = kNorthRowFirst;
    out_header.x0 = h[x_min] + (s.i1 - 1) * dx;
    out_header.y0 = h[y_min] + (s.j1 - 1) * dy;
    out_header.de = s.xinc * dx;
    out_header.dv = s.yinc * dy;

    std::optional<GridFileWriter> out;
    try {
        out.emplace(outfile);
        const auto bytes = geosoft_header_bytes(out_header);
        out->write_at(0, bytes.data(), bytes.size());
    } catch (const base::FileError&) {
        return kOutputUnwritable;
    }

    if (const int32_t status = c.source->begin(); status != 0) return status;
    h[z_min] = 1e32;
    h[z_max] = -1e32;
    h[display_min] = 1e32;
    h[display_max] = -1e32;
    Statistics stats;
    try {
        const int32_t status = c.by_columns ? convert_columns(c, s, h[column_count], *out, stats)
                                            : convert_rows(c, s, h[row_count], *out, stats);
        if (status != 0) return status;
    } catch (const std::bad_alloc&) {
        return kRefused;
    } catch (const std::length_error&) {
        return kRefused;
    } catch (const base::FileError&) {
        return kOutputUnwritable;
    }

    try {
        if (stats.valid > 0) {
            const double mean = stats.mean();
            const double deviation = stats.deviation();
            h[z_min] = stats.minimum;
            h[z_max] = stats.maximum;
            h[z_mean] = mean;
            h[z_std_dev] = deviation;
            write_value(*out, kHeaderMinimum, static_cast<float>(stats.minimum));
            write_value(*out, kHeaderMaximum, static_cast<float>(stats.maximum));
            write_value(*out, kHeaderMean, static_cast<float>(mean));
            write_value(*out, kHeaderDeviation, deviation);
        } else {
            // No valid node: every statistic is the dummy, as the header already holds.
            h[z_min] = h[z_max] = h[z_mean] = h[z_std_dev] = kDummy;
        }
        out->commit();
    } catch (const base::FileError&) {
        return kOutputUnwritable;
    }

    h[work_column_count] = s.ncols;
    h[work_row_count] = s.nrows;
    h[valid_count] = static_cast<int32_t>(std::min<int64_t>(stats.valid, INT32_MAX));
    h[dummy_count] = static_cast<int32_t>(std::min<int64_t>(stats.dummies, INT32_MAX));
    h[work_x_min] = out_header.x0;
    h[work_x_max] = h[x_min] + (s.i2 - 1) * dx;
    h[work_y_min] = out_header.y0;
    h[work_y_max] = h[y_min] + (s.j2 - 1) * dy;
    h[work_x_spacing] = out_header.de;
    h[work_y_spacing] = out_header.dv;
    if (whole) window = asked;
    return kConverted;
}

} // namespace

// The ER Mapper data file beside the header `name`: the name without its
// extension, then that name with ".erm", then with ".dat".
std::optional<std::string> er_mapper_data_file(const std::string& name) {
    const std::string extension = extension_of(name);
    const std::string stem = name.substr(0, name.size() - extension.size());
    std::vector<std::string> candidates;
    if (!extension.empty()) candidates.push_back(stem);
    for (const char* e : kErMapperDataExtensions) candidates.push_back(stem + e);
    for (const std::string& candidate : candidates) {
        std::error_code ec;
        if (candidate != name && std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

int32_t select_window(const GridHeaders& h, const ConversionWindow& window, WindowSelection& s) {
    const int32_t nx = h[column_count];
    const int32_t ny = h[row_count];
    const double dx = h[x_spacing];
    const double dy = h[y_spacing];
    if (nx < 1 || ny < 1 || !(dx > 0.0) || !(dy > 0.0) || !std::isfinite(dx) || !std::isfinite(dy)) return kRefused;
    if (window.xinc < 1 || window.yinc < 1) {
        s = WindowSelection{1, nx, 1, ny, 1, 1, nx, ny};
        return 0;
    }
    const double x0 = h[x_min], x1 = h[x_max], y0 = h[y_min], y1 = h[y_max];
    if (!(window.x1 < x1 && x0 < window.x2 && window.y1 < y1 && y0 < window.y2)) return kRefused;
    s.xinc = window.xinc;
    s.yinc = window.yinc;
    if (!select_axis(window.x1, window.x2, x0, x1, dx, nx, s.xinc, s.i1, s.i2, s.ncols)) return kRefused;
    if (!select_axis(window.y1, window.y2, y0, y1, dy, ny, s.yinc, s.j1, s.j2, s.nrows)) return kRefused;
    return 0;
}

int32_t convert_to_working_grid(const std::string& infile, const std::string& outfile, const GridHeaders& h,
                                ConversionWindow& window) {
    return convert(infile, outfile, h, window);
}

} // namespace gridfile

namespace {

void grdrdg(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length,
            int32_t* iheader, double* rheader, double* x1, double* x2, int32_t* xinc, double* y1, double* y2,
            int32_t* yinc, int32_t* status) {
    const int32_t result = numlib::guarded([&] {
        if (!iheader || !rheader || !x1 || !x2 || !xinc || !y1 || !y2 || !yinc)
            return gridfile::grdrdg_status::kRefused;
        gridfile::GridHeaders h(iheader, rheader, nullptr);
        // Every input is read before anything is written: callers may pass
        // RHEADER's extent as the window and one variable as both steps.
        gridfile::ConversionWindow window{*x1, *x2, *xinc, *y1, *y2, *yinc};
        const bool whole = window.xinc < 1 || window.yinc < 1;
        const int32_t converted = gridfile::convert_to_working_grid(numlib::fixed_text_in(infile, infile_length),
                                                                    numlib::fixed_text_in(outfile, outfile_length),
                                                                    h, window);
        if (whole && converted == 0) {
            *x1 = window.x1;
            *x2 = window.x2;
            *y1 = window.y1;
            *y2 = window.y2;
            *xinc = 1;
            *yinc = 1;
        }
        return converted;
    });
    if (status) *status = result;
}

} // namespace

extern "C" QUANTREL_API void GRDRDG(const char* infile, int32_t infile_length, const char* outfile,
                                    int32_t outfile_length, int32_t* iheader, double* rheader, double* x1, double* x2,
                                    int32_t* xinc, double* y1, double* y2, int32_t* yinc, int32_t* status) {
    grdrdg(infile, infile_length, outfile, outfile_length, iheader, rheader, x1, x2, xinc, y1, y2, yinc, status);
}

extern "C" QUANTREL_API void GRDRDGD(const char* infile, int32_t infile_length, const char* outfile,
                                     int32_t outfile_length, int32_t* iheader, double* rheader, double* x1,
                                     double* x2, int32_t* xinc, double* y1, double* y2, int32_t* yinc,
                                     int32_t* status) {
    grdrdg(infile, infile_length, outfile, outfile_length, iheader, rheader, x1, x2, xinc, y1, y2, yinc, status);
}

extern "C" QUANTREL_API void GRDRDGS(const char* infile, int32_t infile_length, const char* outfile,
                                     int32_t outfile_length, int32_t* iheader, float* rheader, float* x1, float* x2,
                                     int32_t* xinc, float* y1, float* y2, int32_t* yinc, int32_t* status) {
    if (!rheader || !x1 || !x2 || !y1 || !y2) {
        if (status) *status = gridfile::grdrdg_status::kRefused;
        return;
    }
    std::array<double, gridfile::kRHeaderSize> wide{};
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) wide[static_cast<size_t>(k)] = rheader[k];
    double wx1 = *x1, wx2 = *x2, wy1 = *y1, wy2 = *y2;
    grdrdg(infile, infile_length, outfile, outfile_length, iheader, wide.data(), &wx1, &wx2, xinc, &wy1, &wy2, yinc,
           status);
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) rheader[k] = static_cast<float>(wide[static_cast<size_t>(k)]);
    *x1 = static_cast<float>(wx1);
    *x2 = static_cast<float>(wx2);
    *y1 = static_cast<float>(wy1);
    *y2 = static_cast<float>(wy2);
}
