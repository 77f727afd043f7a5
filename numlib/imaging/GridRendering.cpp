// The grid side of the renderers: headers through GRDRDH, the format checks,
// row reads of 4-byte reals at GRID_ELEMENT_POSITION's byte positions (row 1
// the southern row whatever the storage sense), the node-without-value test and
// the colour range of a grid given no range.
#include "numlib/imaging/GridRendering.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <limits>
#include <system_error>

#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/imaging/ImageWriter.h"
#include "quantrel.h"

namespace imaging {

namespace {

// Bytes of one grid value: the renderers read every grid as 4-byte reals.
constexpr int64_t kValueBytes = 4;

// Grid files are little-endian, as is every platform the library is built for.
static_assert(std::endian::native == std::endian::little, "grid rows are read straight into 4-byte reals");

} // namespace

bool blank_name(const char* text, int32_t length) {
    if (!text || length <= 0 || text[0] == '\0') return true;
    for (int32_t i = 0; i < length; ++i)
        if (text[i] != ' ') return false;
    return true;
}

bool raster_format(int32_t code) { return code >= gridfile::kFormatPci && code <= gridfile::kFormatBip; }

double dummy_tolerance(double dummy) {
    const float magnitude = std::fabs(static_cast<float>(dummy));
    const float next = std::nextafter(magnitude, std::numeric_limits<float>::infinity());
    return 2.0 * (static_cast<double>(next) - static_cast<double>(magnitude));
}

RenderGrid::RenderGrid() = default;
RenderGrid::~RenderGrid() = default;

int32_t RenderGrid::open(const std::string& name) {
    name_ = name;
    const gridfile::GridHeaders h = headers_.view();
    const int32_t status = gridfile::read_grid_header(name, h);
    if (status < 0) return status;
    const int32_t code = h[gridfile::format_code];
    if (code <= 0 || raster_format(code)) return kRenderRefused;
    if (nx() < 1 || ny() < 1) return kRenderGridUnreadable;
    dummy_ = h[gridfile::dummy_value];
    tolerance_ = dummy_tolerance(dummy_);
    try {
        file_ = std::make_unique<gridfile::GridFileReader>(name);
    } catch (const std::exception&) {
        return kRenderGridUnreadable;
    }
    // Every row must lie inside the file: a positive element size and the last
    // value of both the first and the last stored row within its bytes.
    if (h[gridfile::element_size] <= 0 || h[gridfile::header_size] < 0) return kRenderGridUnreadable;
    const int64_t row_bytes = kValueBytes * nx();
    for (const int32_t row : {1, ny()}) {
        const int64_t at = gridfile::GRID_ELEMENT_POSITION(h[gridfile::storage_sense], h[gridfile::header_size],
                                                           h[gridfile::element_size], nx(), ny(), row, 1) - 1;
        if (at < 0 || at + row_bytes > file_->size()) return kRenderGridUnreadable;
    }
    return kRenderOk;
}

void RenderGrid::read_row(int32_t row, std::span<float> out) const {
    const gridfile::GridHeaders h = headers_.view();
    const int64_t at = gridfile::GRID_ELEMENT_POSITION(h[gridfile::storage_sense], h[gridfile::header_size],
                                                       h[gridfile::element_size], nx(), ny(), row, 1) - 1;
    const size_t count = static_cast<size_t>(nx());
    file_->read_at(at, out.data(), count * sizeof(float));
}

int32_t RenderGrid::settle_range(float& zmin, float& zmax) const {
    if (zmin < zmax) return kRenderOk;
    // The grid statistics give the range of the values above -1e30 (-1e32
    // twice when there are none); they write the statistics into a copy of
    // the headers, not the caller's.
    gridfile::GridHeaderRecords copy = headers_;
    float mean = 0.0f, deviation = 0.0f;
    int32_t valid = 0, dummies = 0, status = 0;
    GRDSTAT(name_.data(), static_cast<int32_t>(name_.size()), copy.iheader, copy.rheader, &zmin, &zmax, &mean,
            &deviation, &valid, &dummies, &status);
    if (status != 0) return kRenderRefused;
    return zmin < zmax ? kRenderOk : kRenderRefused;
}

int32_t open_render_grid(const std::string& name, RenderGrid& source, float& zmin, float& zmax) {
    std::error_code error;
    if (name.empty() || !std::filesystem::exists(name, error)) return kRenderRefused;
    if (const int32_t status = source.open(name); status != kRenderOk) return status;
    return source.settle_range(zmin, zmax) == kRenderOk ? kRenderOk : kRenderRefused;
}

} // namespace imaging

namespace imaging {

PixelColour table_colour_24(int32_t red, int32_t green, int32_t blue) {
    constexpr int32_t kWhite = 255;
    if (red == 0 && green == 0 && blue == 0) return {1, 1, 1};
    if (red == kWhite && green == kWhite && blue == kWhite) return {254, 254, 254};
    return {static_cast<uint8_t>(red & 0xFF), static_cast<uint8_t>(green & 0xFF), static_cast<uint8_t>(blue & 0xFF)};
}

} // namespace imaging

namespace imaging {

int32_t writer_status(int32_t status) {
    if (status == kImageOk) return kRenderOk;
    if (status == kImageWriteFailed) return kRenderWriteFailed;
    return kRenderRefused;
}

int32_t write_place_rows(const RenderGrid& source, ImageWriter& writer, const PlaceBytes& pixels, float zmin,
                         float zmax, float step) {
    const size_t bpp = pixels.bpp;
    std::vector<float> values(static_cast<size_t>(source.nx()));
    const std::span<uint8_t> row = writer.row_buffer();
    while (writer.rows_written() < source.ny()) {
        try {
            source.read_row(writer.next_row(), values);
        } catch (const std::exception&) {
            return kRenderGridUnreadable;
        }
        uint8_t* out = row.data();
        for (const float v : values) {
            const uint8_t* bytes = source.no_value(v)
                                       ? pixels.empty.data()
                                       : pixels.places.data() + static_cast<size_t>(scale_place(v, zmin, zmax, step)) * bpp;
            std::copy_n(bytes, bpp, out);
            out += bpp;
        }
        if (const int32_t status = writer.write_row(); status != kImageOk) return writer_status(status);
    }
    return writer_status(writer.finish());
}

} // namespace imaging
