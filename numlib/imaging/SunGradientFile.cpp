// GRDDRV: the sun-gradient file of a working grid.
//
// Outline:
//  1. A gradient pass over the rows from north to south through a three-row
//     window (south, current, north; the northern row is its own north
//     neighbour and the southern row has dummies to its south). Each node's
//     east and north components come from the first stencil whose nodes all
//     hold values: the full 3 x 3 block, the cross, or one of the four
//     one-sided corners (south-east, north-east, south-west, north-west).
//  2. A robust maximum GMAX: the largest component, then the 99th percentile
//     of a 2048-bin histogram of |component| decides whether GMAX shrinks (to
//     that percentile) or widens (by 1 / 0.8).
//  3. An output pass that compands each component g / GMAX (-1..1) through a
//     4096-entry table of arctangent form into the codes 9 to 246.
// The gradients are held in memory (8 bytes per node) or, when that cannot be
// had, in an anonymous scratch file; the output replaces the target only when
// it is complete.
#include "numlib/imaging/SunGradientFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "base/FileBytes.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/imaging/GridRendering.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace imaging {

namespace {

static_assert(std::endian::native == std::endian::little, "grid rows and codes are moved as little-endian words");

using gridfile::GridHeaders;

constexpr int32_t kValueBytes = 4;
constexpr float kMissing = -1e30f;

// Companding: t = i x 20 / 4095 - 10 over the table, x = 10 sign(t) (|t| / 10)^0.75,
// T = 1 + 127 (1 - atan(x) / (pi / 2)) written as an arcsine, as single-precision steps.
constexpr float kCompandStep = 0.004884005f;  // 20 / 4095 as a 4-byte real
constexpr float kCompandHalfRange = 10.0f;
constexpr float kCompandPower = 0.75f;
constexpr float kCompandHalfSpan = 0.5f * 254.0f;
constexpr float kHalfPi = 1.5708f;
constexpr float kLowestCode = 1.0f;
constexpr float kHighestCode = 255.0f;

// The robust maximum.
constexpr int32_t kBins = 2048;
constexpr float kTinyMaximum = 1e-8f;
constexpr float kPercentile = 0.99f;
constexpr float kScaledCount = 32000.0f;
constexpr int32_t kShrinkBelowBin = 1024;
constexpr int32_t kWidenAboveBin = 2040;
constexpr float kBinFraction = 1.0f / 2048.0f;  // 2^-11
constexpr float kWidening = 0.8f;

// The whole-grid arrays are used up to this size; larger grids go to the scratch file.
constexpr uint64_t kMemoryStoreLimit = uint64_t{1} << 31;

// Validity bits of one column of the window, and where the three columns sit
// in the pattern of a node: bits 0-2 the east column, 3-5 its own, 6-8 the west.
constexpr unsigned kSouthBit = 1, kCurrentBit = 2, kNorthBit = 4;
constexpr unsigned kEast = 0, kSelf = 3, kWest = 6;
constexpr unsigned bit(unsigned column, unsigned row_bit) { return row_bit << column; }
constexpr unsigned kFullBlock = 0777;
constexpr unsigned kCross = bit(kWest, kCurrentBit) | bit(kSelf, kCurrentBit) | bit(kEast, kCurrentBit) |
                            bit(kSelf, kNorthBit) | bit(kSelf, kSouthBit);
constexpr unsigned kSouthEast = bit(kSelf, kCurrentBit) | bit(kEast, kCurrentBit) | bit(kSelf, kSouthBit) |
                                bit(kEast, kSouthBit);
constexpr unsigned kNorthEast = bit(kSelf, kCurrentBit) | bit(kEast, kCurrentBit) | bit(kSelf, kNorthBit) |
                                bit(kEast, kNorthBit);
constexpr unsigned kSouthWest = bit(kSelf, kCurrentBit) | bit(kWest, kCurrentBit) | bit(kSelf, kSouthBit) |
                                bit(kWest, kSouthBit);
constexpr unsigned kNorthWest = bit(kSelf, kCurrentBit) | bit(kWest, kCurrentBit) | bit(kSelf, kNorthBit) |
                                bit(kWest, kNorthBit);

// A node without a gradient. Kept gradients are finite, so this cannot be
// taken for one (the grid's dummy value could: a grid whose dummy is 0 would
// lose every flat node).
constexpr float kNoGradient = std::numeric_limits<float>::quiet_NaN();

bool kept(float g) { return !std::isnan(g); }

int32_t nint(float x) { return static_cast<int32_t>(std::lround(x)); }

// The gradients of the pass rows (north to south), written in order and read
// back in order.
class GradientStoreBase {
public:
    virtual ~GradientStoreBase() = default;
    virtual void put(const float* east, const float* north) = 0;
    virtual void rewind() = 0;
    virtual void get(float* east, float* north) = 0;
};

class MemoryStore : public GradientStoreBase {
public:
    MemoryStore(size_t nx, size_t ny) : nx_(nx), east_(nx * ny), north_(nx * ny) {}
    void put(const float* east, const float* north) override {
        std::copy_n(east, nx_, east_.data() + row_ * nx_);
        std::copy_n(north, nx_, north_.data() + row_ * nx_);
        ++row_;
    }
    void rewind() override { row_ = 0; }
    void get(float* east, float* north) override {
        std::copy_n(east_.data() + row_ * nx_, nx_, east);
        std::copy_n(north_.data() + row_ * nx_, nx_, north);
        ++row_;
    }

private:
    size_t nx_;
    size_t row_ = 0;
    std::vector<float> east_;
    std::vector<float> north_;
};

// An anonymous temporary file in the library's temporary folder (gone when
// closed): per row nx east, then nx north values.
class ScratchStore : public GradientStoreBase {
public:
    explicit ScratchStore(size_t nx) : nx_(nx), file_(gridfile::open_anonymous_temp_file("~sg")) {
        if (!file_) throw std::runtime_error("Cannot create the scratch file of the gradients");
    }
    void put(const float* east, const float* north) override {
        if (std::fwrite(east, sizeof(float), nx_, file_.get()) != nx_ ||
            std::fwrite(north, sizeof(float), nx_, file_.get()) != nx_)
            throw std::runtime_error("Cannot write the scratch file of the gradients");
    }
    void rewind() override {
        if (std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0)
            throw std::runtime_error("Cannot rewind the scratch file of the gradients");
    }
    void get(float* east, float* north) override {
        if (std::fread(east, sizeof(float), nx_, file_.get()) != nx_ ||
            std::fread(north, sizeof(float), nx_, file_.get()) != nx_)
            throw std::runtime_error("Cannot read the scratch file of the gradients");
    }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    size_t nx_;
    std::unique_ptr<std::FILE, Closer> file_;
};

std::unique_ptr<GradientStoreBase> make_store(size_t nx, size_t ny, GradientStore kind) {
    if (kind == GradientStore::automatic && 2 * sizeof(float) * static_cast<uint64_t>(nx) * ny <= kMemoryStoreLimit) {
        try {
            return std::make_unique<MemoryStore>(nx, ny);
        } catch (const std::bad_alloc&) {
            // fall through to the scratch file, which gives the same output
        }
    }
    return std::make_unique<ScratchStore>(nx);
}

// Rows of the source grid as 4-byte reals, row 1 the southern row.
class SourceRows {
public:
    SourceRows(const std::string& name, const int32_t* iheader) : file_(name) {
        const GridHeaders h(const_cast<int32_t*>(iheader), nullptr, nullptr);
        kx_ = h[gridfile::storage_sense];
        header_ = h[gridfile::header_size];
        es_ = h[gridfile::element_size];
        nx_ = h[gridfile::column_count];
        ny_ = h[gridfile::row_count];
    }
    // Whether every row of 4-byte values lies inside the file.
    bool complete() const {
        if (es_ != kValueBytes || header_ < 0) return false;
        for (const int32_t row : {1, ny_}) {
            const int64_t at = position(row);
            if (at < 0 || at + static_cast<int64_t>(kValueBytes) * nx_ > file_.size()) return false;
        }
        return true;
    }
    void read(int32_t row, float* out) const {
        file_.read_at(position(row), out, static_cast<size_t>(nx_) * sizeof(float));
    }

private:
    int64_t position(int32_t row) const {
        return gridfile::GRID_ELEMENT_POSITION(kx_, header_, es_, nx_, ny_, row, 1) - 1;
    }
    gridfile::GridFileReader file_;
    int32_t kx_ = 0, header_ = 0, es_ = 0, nx_ = 0, ny_ = 0;
};

// The components of one node by the first stencil whose nodes hold values;
// false when none applies. Windows are indexed 1..nx with 0 and nx + 1 unused.
bool node_gradient(unsigned pattern, const float* s, const float* c, const float* n, size_t k, double dx, double dy,
                   float& east, float& north) {
    const auto over = [](float difference, double spacing) { return static_cast<double>(difference) / spacing; };
    if (pattern == kFullBlock) {
        const float east_sum = (s[k + 1] + c[k + 1]) + n[k + 1];
        const float west_sum = (s[k - 1] + c[k - 1]) + n[k - 1];
        const float north_sum = (n[k - 1] + n[k]) + n[k + 1];
        const float south_sum = (s[k - 1] + s[k]) + s[k + 1];
        east = static_cast<float>(over(east_sum - west_sum, 6.0 * dx));
        north = static_cast<float>(over(north_sum - south_sum, 6.0 * dy));
    } else if ((pattern & kCross) == kCross) {
        east = static_cast<float>(over(c[k + 1] - c[k - 1], dx) * 0.5);
        north = static_cast<float>(over(n[k] - s[k], dy) * 0.5);
    } else if ((pattern & kSouthEast) == kSouthEast) {
        east = static_cast<float>(over(c[k + 1] - c[k], dx));
        north = static_cast<float>(over(c[k] - s[k], dy));
    } else if ((pattern & kNorthEast) == kNorthEast) {
        east = static_cast<float>(over(c[k + 1] - c[k], dx));
        north = static_cast<float>(over(n[k] - c[k], dy));
    } else if ((pattern & kSouthWest) == kSouthWest) {
        east = static_cast<float>(over(c[k] - c[k - 1], dx));
        north = static_cast<float>(over(c[k] - s[k], dy));
    } else if ((pattern & kNorthWest) == kNorthWest) {
        east = static_cast<float>(over(c[k] - c[k - 1], dx));
        north = static_cast<float>(over(n[k] - c[k], dy));
    } else {
        return false;
    }
    return true;
}

// Histogram bin (1..2048) of a component magnitude.
int32_t bin_of(float g, float scale) {
    const float x = std::fabs(g) * scale + 1.0f;
    if (!(x < static_cast<float>(kBins))) return kBins;
    return std::clamp(nint(x), 1, kBins);
}

// GMAX from the first histogram pass (a second pass with the adjusted maximum
// would count the same components and change nothing). False when no node has
// a gradient.
bool robust_maximum(GradientStoreBase& store, size_t nx, size_t ny, float& gmax) {
    std::vector<int64_t> h(kBins + 1, 0);
    const float scale = static_cast<float>(kBins) / gmax;
    std::vector<float> east(nx), north(nx);
    int64_t count = 0;
    store.rewind();
    for (size_t r = 0; r < ny; ++r) {
        store.get(east.data(), north.data());
        for (size_t k = 0; k < nx; ++k) {
            if (!kept(east[k]) || !kept(north[k])) continue;
            ++h[static_cast<size_t>(bin_of(east[k], scale))];
            ++h[static_cast<size_t>(bin_of(north[k], scale))];
            count += 2;
        }
    }
    if (count == 0) return false;
    const float f = count > static_cast<int64_t>(kScaledCount) ? kScaledCount / static_cast<float>(count) : 1.0f;
    std::vector<int64_t> c(kBins + 1, 0);
    for (int32_t j = 1; j <= kBins; ++j) c[static_cast<size_t>(j)] = c[static_cast<size_t>(j - 1)] + nint(static_cast<float>(h[static_cast<size_t>(j)]) * f);
    const float total = static_cast<float>(c[kBins]);
    int32_t percentile_bin = kBins - 1;
    for (int32_t j = 1; j < kBins; ++j) {
        if (total > 0.0f && static_cast<float>(c[static_cast<size_t>(j)]) / total >= kPercentile) {
            percentile_bin = j;
            break;
        }
    }
    if (gmax > 0.0f) {
        if (percentile_bin < kShrinkBelowBin)
            gmax = gmax * static_cast<float>(percentile_bin) * kBinFraction;
        else if (percentile_bin > kWidenAboveBin)
            gmax = gmax / kWidening;
    }
    return true;
}

} // namespace

std::array<int16_t, kCompandEntries> sun_companding_table() {
    std::array<int16_t, kCompandEntries> table{};
    for (int32_t i = 0; i < kCompandEntries; ++i) {
        const float t = static_cast<float>(i) * kCompandStep - kCompandHalfRange;
        const float sign = t < 0.0f ? -1.0f : 1.0f;
        const float x = kCompandHalfRange * sign * std::pow(std::fabs(t) / kCompandHalfRange, kCompandPower);
        const float value =
            1.0f + kCompandHalfSpan * (1.0f + std::asin(-x / std::sqrt(1.0f + x * x)) / kHalfPi);
        table[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp(value, kLowestCode, kHighestCode));
    }
    return table;
}

int16_t sun_gradient_code(float g, float gmax, const std::array<int16_t, kCompandEntries>& table) {
    const float u = std::clamp(g / gmax, -1.0f, 1.0f);
    const int32_t n = static_cast<int32_t>((kCompandHalfRange * u + kCompandHalfRange) / kCompandStep + 1.0f);
    return table[static_cast<size_t>(std::clamp(n, 1, kCompandEntries) - 1)];
}

int32_t write_sun_gradient_file(const std::string& grid, const int32_t* iheader, const double* rheader,
                                const std::string& sun, GradientStore store_kind) {
    if (grid.empty() || sun.empty()) return kSunRefused;
    const GridHeaders h(const_cast<int32_t*>(iheader), const_cast<double*>(rheader), nullptr);
    if (h[gridfile::format_code] != gridfile::kFormatGeosoft) return kSunRefused;
    const int32_t nx = h[gridfile::column_count];
    const int32_t ny = h[gridfile::row_count];
    if (nx < 1 || ny < 1 || nx > std::numeric_limits<int32_t>::max() / 2) return kSunRefused;
    const double dx = h[gridfile::x_spacing];
    const double dy = h[gridfile::y_spacing];
    const double dummy = h[gridfile::dummy_value];
    const double tolerance = dummy_tolerance(dummy);
    const auto valid = [&](float v) {
        return std::fabs(static_cast<double>(v) - dummy) > tolerance && v > kMissing;
    };

    std::unique_ptr<SourceRows> source;
    try {
        source = std::make_unique<SourceRows>(grid, iheader);
    } catch (const std::exception&) {
        return kSunGridUnreadable;
    }
    if (!source->complete()) return kSunGridUnreadable;

    std::unique_ptr<base::AtomicFile> out;
    try {
        out = std::make_unique<base::AtomicFile>(sun);
    } catch (const std::exception&) {
        return kSunWriteFailed;
    }
    gridfile::GeosoftHeader header;
    header.es = 2;
    header.sf = gridfile::kGeosoftUnsigned;
    header.ne = 2 * nx;
    header.nv = ny;
    header.kx = gridfile::kNorthRowFirst;
    header.de = h[gridfile::x_spacing] / 2.0;
    header.dv = h[gridfile::y_spacing];
    header.x0 = h[gridfile::x_min];
    header.y0 = h[gridfile::y_min];
    header.zmin = header.zmax = header.zmed = header.zmean = 0.0f;
    const auto header_bytes = gridfile::geosoft_header_bytes(header);
    std::ostream& stream = out->stream();
    stream.write(reinterpret_cast<const char*>(header_bytes.data()), static_cast<std::streamsize>(header_bytes.size()));

    const auto width = static_cast<size_t>(nx);
    const auto height = static_cast<size_t>(ny);
    std::unique_ptr<GradientStoreBase> store;
    std::vector<float> south, current, north, east, northward;
    std::vector<uint8_t> mask;
    try {
        store = make_store(width, height, store_kind);
        south.assign(width + 2, 0.0f);
        current.assign(width + 2, 0.0f);
        north.assign(width + 2, 0.0f);
        east.assign(width, kNoGradient);
        northward.assign(width, kNoGradient);
        mask.assign(width + 2, 0);
    } catch (const std::exception&) {
        return kSunRefused;
    }

    // 1. Gradient pass, rows from north to south.
    float gmax0 = 0.0f;
    try {
        source->read(ny, south.data() + 1);
        current = south;
        for (int32_t i = 1; i <= ny; ++i) {
            std::swap(north, current);
            std::swap(current, south);
            if (i < ny)
                source->read(ny - i, south.data() + 1);
            else
                std::fill(south.begin() + 1, south.end() - 1, static_cast<float>(dummy));
            for (size_t k = 1; k <= width; ++k)
                mask[k] = static_cast<uint8_t>((valid(south[k]) ? kSouthBit : 0u) | (valid(current[k]) ? kCurrentBit : 0u) |
                                               (valid(north[k]) ? kNorthBit : 0u));
            for (size_t k = 1; k <= width; ++k) {
                east[k - 1] = northward[k - 1] = kNoGradient;
                const unsigned pattern = (static_cast<unsigned>(mask[k - 1]) << kWest) |
                                         (static_cast<unsigned>(mask[k]) << kSelf) | mask[k + 1];
                if (!(pattern & bit(kSelf, kCurrentBit))) continue;
                float ge = 0.0f, gn = 0.0f;
                if (!node_gradient(pattern, south.data(), current.data(), north.data(), k, dx, dy, ge, gn)) continue;
                if (!std::isfinite(ge) || !std::isfinite(gn)) continue;
                gmax0 = std::max({gmax0, std::fabs(ge), std::fabs(gn)});
                east[k - 1] = ge;
                northward[k - 1] = gn;
            }
            store->put(east.data(), northward.data());
        }

        // 2. The robust maximum; no gradient anywhere leaves the header alone.
        float gmax = gmax0 < kTinyMaximum ? 1.0f : gmax0;
        if (robust_maximum(*store, width, height, gmax)) {
            // 3. Output pass.
            const std::array<int16_t, kCompandEntries> table = sun_companding_table();
            std::vector<int16_t> codes(2 * width);
            store->rewind();
            for (size_t r = 0; r < height; ++r) {
                store->get(east.data(), northward.data());
                for (size_t k = 0; k < width; ++k) {
                    const bool has = kept(east[k]) && kept(northward[k]);
                    codes[k] = has ? sun_gradient_code(east[k], gmax, table) : int16_t{0};
                    codes[width + k] = has ? sun_gradient_code(northward[k], gmax, table) : int16_t{0};
                }
                stream.write(reinterpret_cast<const char*>(codes.data()),
                             static_cast<std::streamsize>(codes.size() * sizeof(int16_t)));
            }
        }
    } catch (const base::FileError&) {
        return kSunWriteFailed;
    } catch (const std::bad_alloc&) {
        return kSunRefused;
    } catch (const std::exception&) {
        return kSunGridUnreadable;
    }
    if (!stream) return kSunWriteFailed;
    try {
        out->commit();
    } catch (const std::exception&) {
        return kSunWriteFailed;
    }
    return kSunOk;
}

namespace {

// Bytes of one gradient code.
constexpr int32_t kCodeBytes = 2;

} // namespace

SunGradientRows::SunGradientRows() = default;
SunGradientRows::~SunGradientRows() = default;

bool SunGradientRows::open(const std::string& name, int32_t nx, int32_t ny) {
    file_.reset();
    try {
        auto file = std::make_unique<gridfile::GridFileReader>(name);
        std::array<uint8_t, gridfile::kGeosoftHeaderBytes> bytes{};
        if (file->size() < gridfile::kGeosoftHeaderBytes) return false;
        file->read_at(0, bytes.data(), bytes.size());
        const gridfile::GeosoftHeader h = gridfile::decode_geosoft_header(bytes);
        if (h.es != kCodeBytes || gridfile::stored_by_columns(h.kx) || h.nv != ny ||
            static_cast<int64_t>(h.ne) != 2 * static_cast<int64_t>(nx) ||
            !gridfile::geosoft_file_complete(h, file->size()))
            return false;
        file_ = std::move(file);
        kx_ = h.kx;
        nx_ = nx;
        ny_ = ny;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void SunGradientRows::read_row(int32_t row, std::span<int16_t> out) const {
    const size_t count = 2 * static_cast<size_t>(nx_);
    if (!file_ || out.size() < count || row < 1 || row > ny_) throw std::out_of_range("no such gradient row");
    const int64_t at = gridfile::GRID_ELEMENT_POSITION(kx_, gridfile::kGeosoftHeaderBytes, kCodeBytes, 2 * nx_, ny_,
                                                       row, 1) - 1;
    file_->read_at(at, out.data(), count * sizeof(int16_t));
}

} // namespace imaging

extern "C" QUANTREL_API void GRDDRV(const char* name, int32_t name_length, const int32_t* iheader,
                                    const double* rheader, const char* sunname, int32_t sunname_length,
                                    int32_t* ierr) {
    if (!ierr) return;
    if (!iheader || !rheader || imaging::blank_name(name, name_length) ||
        imaging::blank_name(sunname, sunname_length)) {
        *ierr = imaging::kSunRefused;
        return;
    }
    *ierr = numlib::guarded([&]() -> int32_t {
        return imaging::write_sun_gradient_file(numlib::fixed_text_in(name, name_length), iheader, rheader,
                                                numlib::fixed_text_in(sunname, sunname_length));
    });
}

extern "C" QUANTREL_API void GRDDRVS(const char* name, int32_t name_length, const int32_t* iheader,
                                     const float* rheader, const char* sunname, int32_t sunname_length,
                                     int32_t* ierr) {
    if (!ierr) return;
    if (!rheader) {
        *ierr = imaging::kSunRefused;
        return;
    }
    double header[gridfile::kRHeaderSize];
    for (int i = 0; i < gridfile::kRHeaderSize; ++i) header[i] = rheader[i];
    GRDDRV(name, name_length, iheader, header, sunname, sunname_length, ierr);
}
