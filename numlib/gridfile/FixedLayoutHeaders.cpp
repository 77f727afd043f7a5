// Headers of the binary grids of other geoscience packages that keep their grid
// description at fixed byte offsets at the start of the file:
//   8  $$BINARY$$    512-byte header, big-endian: cell edges (88-103), rows and
//                    nodes per row (int4 at 112, 116), spacings (120, 124), z range
//                    (144, 148), rotation (216), dummy (232); big-endian 4-byte reals
//   10 Geosolutions  4096-byte header: cell size, counts (as reals) and south-western
//                    node at 0-19; 4-byte reals stored by columns; dummy -1e30
//   11 Encom         240-byte header: dummy (180), counts as reals (188, 196), first
//                    node (204, 212), spacings (220, 228); 4-byte reals
//   12 Geopak        130-byte header: counts as reals (2, 6), z multiplier and base
//                    (10, 14), first node (18, 22), spacings (38, 42), dummy (102);
//                    2-byte integers from the south
//   19 Geodass/NST   header of any length before the values at the end of the file:
//                    spacings (5, 9), counts (int2 at 13, 15), first node (17, 21)
//   20 Vulcan        592-byte header of 8-byte reals: counts, spacings, extents, z range
//   22 GMT native    892-byte header of the "=bf" float grid (read by the detection)
//   23 Newmont       485-byte header: spacings (5, 9), counts (int2 at 13, 15), x of
//                    the first node (17), y of the northern row (21)
// Fields are little-endian except in $$BINARY$$. Every count is checked, the file
// must hold the header and the values the counts describe, and the extents,
// spacings and z multiplier must be finite numbers.
#include "numlib/gridfile/FixedLayoutHeaders.h"

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "base/ByteReader.h"
#include "numlib/gridfile/ByteRangeFile.h"
#include "numlib/gridfile/ByteReversal.h"
#include "numlib/gridfile/HeaderReaders.h"

namespace gridfile {

namespace {

constexpr int32_t kFormatDollarBinary = 8;
constexpr int32_t kFormatGeosolutions = 10;
constexpr int32_t kFormatEncom = 11;
constexpr int32_t kFormatGeopak = 12;
constexpr int32_t kFormatGeodass = 19;
constexpr int32_t kFormatVulcan = 20;
constexpr int32_t kFormatGmt = 22;
constexpr int32_t kFormatNewmont = 23;

// The element layout each member sets.
struct Layout {
    int32_t header_size;  // bytes before the values (Geodass/NST: computed)
    int32_t element_size;
    int32_t storage_sense;
    int32_t element_kind;
};
constexpr Layout kDollarBinaryLayout{512, -4, -2, kind_real};
constexpr Layout kGeosolutionsLayout{4096, 4, -1, kind_real};
constexpr Layout kEncomLayout{240, 4, -2, kind_real};
constexpr Layout kGeopakLayout{130, 2, 1, kind_signed};
constexpr Layout kGeodassLayout{0, 4, -1, kind_real};
constexpr Layout kVulcanLayout{592, -8, 1, kind_vulcan_double};
constexpr Layout kGmtLayout{892, 4, -2, kind_real};
constexpr Layout kNewmontLayout{485, 4, -1, kind_real};

// Dummies of the members that do not store one.
constexpr double kGeosolutionsDummy = static_cast<double>(-1e30f);
constexpr double kGeodassDummy = -1e30;
constexpr double kVulcanDummy = -1e8;
constexpr double kGmtDummy = -1e32;
constexpr double kNewmontDummy = -1e32;

// $$BINARY$$ (big-endian) field offsets.
constexpr size_t kBgdWest = 88, kBgdEast = 92, kBgdSouth = 96, kBgdNorth = 100;
constexpr size_t kBgdRows = 112, kBgdColumns = 116, kBgdXSpacing = 120, kBgdYSpacing = 124;
constexpr size_t kBgdZMin = 144, kBgdZMax = 148, kBgdRotation = 216, kBgdDummy = 232;
constexpr int64_t kBgdBytesRead = kBgdDummy + 4;

// Geosolutions field offsets.
constexpr size_t kGsCellSize = 0, kGsColumns = 4, kGsRows = 8, kGsXMin = 12, kGsYMin = 16;
constexpr int64_t kGsBytesRead = 24;

// Encom field offsets.
constexpr size_t kEncomDummy = 180, kEncomRows = 188, kEncomColumns = 196, kEncomXMin = 204;
constexpr size_t kEncomYMin = 212, kEncomXSpacing = 220, kEncomYSpacing = 228;
constexpr int64_t kEncomBytesRead = 240;

// Geopak field offsets (the first two bytes are not read).
constexpr size_t kGeopakRows = 2, kGeopakColumns = 6, kGeopakMultiplier = 10, kGeopakBase = 14;
constexpr size_t kGeopakYMin = 18, kGeopakXMin = 22, kGeopakYSpacing = 38, kGeopakXSpacing = 42;
constexpr size_t kGeopakDummy = 102;
constexpr int64_t kGeopakBytesRead = 130;

// Geodass/NST and Newmont share the positions of spacings, counts and the first node.
constexpr size_t kNstXSpacing = 5, kNstYSpacing = 9, kNstRows = 13, kNstColumns = 15;
constexpr size_t kNstX = 17, kNstY = 21;
constexpr int64_t kNstBytesRead = 25;

// Vulcan: ten 8-byte reals from offset 0.
constexpr int kVulcanFields = 10;
constexpr int64_t kVulcanBytesRead = kVulcanFields * 8;

// The fields of a header held in memory; offsets come from the tables above and
// always lie inside the bytes read.
class Fields {
public:
    Fields(std::vector<uint8_t> bytes, bool big_endian) : bytes_(std::move(bytes)), big_endian_(big_endian) {}

    double real4(size_t offset) const { return std::bit_cast<float>(word<uint32_t>(offset)); }
    int32_t int4(size_t offset) const { return std::bit_cast<int32_t>(word<uint32_t>(offset)); }
    int32_t int2(size_t offset) const { return std::bit_cast<int16_t>(word<uint16_t>(offset)); }
    double real8(size_t offset) const { return decode_double(bytes_.data() + offset, big_endian_); }

private:
    template <class T>
    T word(size_t offset) const {
        T value = base::ByteReader::decode<T>(bytes_.data() + offset);
        return big_endian_ ? reversed_bytes(value) : value;
    }

    std::vector<uint8_t> bytes_;
    bool big_endian_;
};

// A count stored as a real, truncated; nothing unless it is at least 1 and fits.
std::optional<int32_t> count_from_real(double value) {
    constexpr double kLimit = 2147483648.0;
    if (!std::isfinite(value) || value < 1.0 || value >= kLimit) return std::nullopt;
    return static_cast<int32_t>(std::trunc(value));
}
std::optional<int32_t> count_from_integer(int32_t value) {
    if (value < 1) return std::nullopt;
    return value;
}

void set_layout(const GridHeaders& h, const Layout& layout) {
    h[header_size] = layout.header_size;
    h[element_size] = layout.element_size;
    h[storage_sense] = layout.storage_sense;
    h[element_kind] = layout.element_kind;
}

void unscaled(const GridHeaders& h) {
    h[z_base] = 0.0;
    h[z_multiplier] = 1.0;
}

// Extent from the first node, the counts and the spacings.
void extent_from_first_node(const GridHeaders& h) {
    h[x_max] = h[x_min] + (h[column_count] - 1) * h[x_spacing];
    h[y_max] = h[y_min] + (h[row_count] - 1) * h[y_spacing];
}

// The member's header bytes, or nothing when the file does not hold them or the
// header its layout states.
std::optional<Fields> header_fields(ByteRangeFile& file, int64_t bytes_read, const Layout& layout,
                                    bool big_endian = false) {
    if (!file.holds(0, layout.header_size)) return std::nullopt;
    auto bytes = file.read(0, bytes_read);
    if (!bytes) return std::nullopt;
    return Fields(std::move(*bytes), big_endian);
}

// 0 when the file holds the header and columns x rows values of `value_bytes`.
int32_t check_values_fit(const ByteRangeFile& file, const GridHeaders& h, int64_t value_bytes) {
    const auto data = checked_product({h[column_count], h[row_count], value_bytes});
    return extent_fits(file.size(), h[header_size], data) ? 0 : kFixedLayoutShortData;
}

int32_t read_dollar_binary(ByteRangeFile& file, const GridHeaders& h) {
    const auto f = header_fields(file, kBgdBytesRead, kDollarBinaryLayout, true);
    if (!f) return kFixedLayoutShortHeader;
    const auto rows = count_from_integer(f->int4(kBgdRows));
    const auto columns = count_from_integer(f->int4(kBgdColumns));
    if (!rows || !columns) return kFixedLayoutBadCount;
    set_layout(h, kDollarBinaryLayout);
    h[row_count] = *rows;
    h[column_count] = *columns;
    if (const int32_t status = check_values_fit(file, h, 4); status != 0) return status;
    h[x_spacing] = f->real4(kBgdXSpacing);
    h[y_spacing] = f->real4(kBgdYSpacing);
    // The header gives cell edges; nodes lie half a cell inside.
    h[x_min] = f->real4(kBgdWest) + h[x_spacing] / 2.0;
    h[x_max] = f->real4(kBgdEast) - h[x_spacing] / 2.0;
    h[y_min] = f->real4(kBgdSouth) + h[y_spacing] / 2.0;
    h[y_max] = f->real4(kBgdNorth) - h[y_spacing] / 2.0;
    h[z_min] = f->real4(kBgdZMin);
    h[z_max] = f->real4(kBgdZMax);
    h[rotation] = f->real4(kBgdRotation);
    h[dummy_value] = f->real4(kBgdDummy);
    h[z_mean] = h[dummy_value];
    h[z_std_dev] = h[dummy_value];
    return 0;
}

int32_t read_geosolutions(ByteRangeFile& file, const GridHeaders& h) {
    const auto f = header_fields(file, kGsBytesRead, kGeosolutionsLayout);
    if (!f) return kFixedLayoutShortHeader;
    const auto columns = count_from_real(f->real4(kGsColumns));
    const auto rows = count_from_real(f->real4(kGsRows));
    if (!rows || !columns) return kFixedLayoutBadCount;
    set_layout(h, kGeosolutionsLayout);
    h[column_count] = *columns;
    h[row_count] = *rows;
    if (const int32_t status = check_values_fit(file, h, 4); status != 0) return status;
    h[x_spacing] = f->real4(kGsCellSize);
    h[y_spacing] = h[x_spacing];
    h[x_min] = f->real4(kGsXMin);
    h[y_min] = f->real4(kGsYMin);
    extent_from_first_node(h);
    h[dummy_value] = kGeosolutionsDummy;
    summary_is_dummy(h);
    unscaled(h);
    return 0;
}

int32_t read_encom(ByteRangeFile& file, const GridHeaders& h) {
    const auto f = header_fields(file, kEncomBytesRead, kEncomLayout);
    if (!f) return kFixedLayoutShortHeader;
    const auto rows = count_from_real(f->real4(kEncomRows));
    const auto columns = count_from_real(f->real4(kEncomColumns));
    if (!rows || !columns) return kFixedLayoutBadCount;
    set_layout(h, kEncomLayout);
    h[row_count] = *rows;
    h[column_count] = *columns;
    if (const int32_t status = check_values_fit(file, h, 4); status != 0) return status;
    h[dummy_value] = f->real4(kEncomDummy);
    h[x_min] = f->real4(kEncomXMin);
    h[y_min] = f->real4(kEncomYMin);
    h[x_spacing] = f->real4(kEncomXSpacing);
    h[y_spacing] = f->real4(kEncomYSpacing);
    extent_from_first_node(h);
    summary_is_dummy(h);
    unscaled(h);
    return 0;
}

int32_t read_geopak(ByteRangeFile& file, const GridHeaders& h) {
    const auto f = header_fields(file, kGeopakBytesRead, kGeopakLayout);
    if (!f) return kFixedLayoutShortHeader;
    const auto rows = count_from_real(f->real4(kGeopakRows));
    const auto columns = count_from_real(f->real4(kGeopakColumns));
    if (!rows || !columns) return kFixedLayoutBadCount;
    set_layout(h, kGeopakLayout);
    h[row_count] = *rows;
    h[column_count] = *columns;
    if (const int32_t status = check_values_fit(file, h, 2); status != 0) return status;
    h[z_multiplier] = f->real4(kGeopakMultiplier);
    h[z_base] = f->real4(kGeopakBase);
    h[y_min] = f->real4(kGeopakYMin);
    h[x_min] = f->real4(kGeopakXMin);
    h[y_spacing] = f->real4(kGeopakYSpacing);
    h[x_spacing] = f->real4(kGeopakXSpacing);
    h[dummy_value] = f->real4(kGeopakDummy);
    extent_from_first_node(h);
    summary_is_dummy(h);
    return 0;
}

int32_t read_geodass(ByteRangeFile& file, const GridHeaders& h) {
    const auto f = header_fields(file, kNstBytesRead, kGeodassLayout);
    if (!f) return kFixedLayoutShortHeader;
    const auto rows = count_from_integer(f->int2(kNstRows));
    const auto columns = count_from_integer(f->int2(kNstColumns));
    if (!rows || !columns) return kFixedLayoutBadCount;
    // The values fill the end of the file; what precedes them is the header, which
    // must at least hold the fields read here.
    const int64_t values = static_cast<int64_t>(*rows) * *columns * 4;
    const int64_t header = file.size() - values;
    if (header < kNstBytesRead || header > std::numeric_limits<int32_t>::max()) return kFixedLayoutShortData;
    set_layout(h, kGeodassLayout);
    h[header_size] = static_cast<int32_t>(header);
    h[row_count] = *rows;
    h[column_count] = *columns;
    h[x_spacing] = f->real4(kNstXSpacing);
    h[y_spacing] = f->real4(kNstYSpacing);
    h[x_min] = f->real4(kNstX);
    h[y_min] = f->real4(kNstY);
    extent_from_first_node(h);
    h[dummy_value] = kGeodassDummy;
    summary_is_dummy(h);
    unscaled(h);
    return 0;
}

int32_t read_vulcan(ByteRangeFile& file, const GridHeaders& h) {
    const auto f = header_fields(file, kVulcanBytesRead, kVulcanLayout);
    if (!f) return kFixedLayoutShortHeader;
    double v[kVulcanFields];
    for (int k = 0; k < kVulcanFields; ++k) v[k] = f->real8(static_cast<size_t>(k) * 8);
    const auto columns = count_from_real(v[0]);
    const auto rows = count_from_real(v[1]);
    if (!rows || !columns) return kFixedLayoutBadCount;
    set_layout(h, kVulcanLayout);
    h[column_count] = *columns;
    h[row_count] = *rows;
    if (const int32_t status = check_values_fit(file, h, 8); status != 0) return status;
    h[x_spacing] = v[2];
    h[y_spacing] = v[3];
    h[x_min] = v[4];
    h[x_max] = v[5];
    h[y_min] = v[6];
    h[y_max] = v[7];
    h[z_min] = v[8];
    h[z_max] = v[9];
    h[dummy_value] = kVulcanDummy;
    return 0;
}

// The detection has taken the counts and the extent from the header already.
int32_t read_gmt(ByteRangeFile& file, const GridHeaders& h) {
    if (!file.holds(0, kGmtLayout.header_size)) return kFixedLayoutShortHeader;
    if (!count_from_integer(h[column_count]) || !count_from_integer(h[row_count])) return kFixedLayoutBadCount;
    set_layout(h, kGmtLayout);
    if (const int32_t status = check_values_fit(file, h, 4); status != 0) return status;
    h[dummy_value] = kGmtDummy;
    return 0;
}

int32_t read_newmont(ByteRangeFile& file, const GridHeaders& h) {
    const auto f = header_fields(file, kNstBytesRead, kNewmontLayout);
    if (!f) return kFixedLayoutShortHeader;
    const auto rows = count_from_integer(f->int2(kNstRows));
    const auto columns = count_from_integer(f->int2(kNstColumns));
    if (!rows || !columns) return kFixedLayoutBadCount;
    set_layout(h, kNewmontLayout);
    h[row_count] = *rows;
    h[column_count] = *columns;
    if (const int32_t status = check_values_fit(file, h, 4); status != 0) return status;
    h[x_spacing] = f->real4(kNstXSpacing);
    h[y_spacing] = f->real4(kNstYSpacing);
    h[x_min] = f->real4(kNstX);
    h[y_max] = f->real4(kNstY);
    h[x_max] = h[x_min] + (h[column_count] - 1) * h[x_spacing];
    h[y_min] = h[y_max] - (h[row_count] - 1) * h[y_spacing];
    h[dummy_value] = kNewmontDummy;
    summary_is_dummy(h);
    unscaled(h);
    return 0;
}

} // namespace

namespace {

int32_t read_member(ByteRangeFile& file, const GridHeaders& h) {
    switch (h[format_code]) {
    case kFormatDollarBinary: return read_dollar_binary(file, h);
    case kFormatGeosolutions: return read_geosolutions(file, h);
    case kFormatEncom: return read_encom(file, h);
    case kFormatGeopak: return read_geopak(file, h);
    case kFormatGeodass: return read_geodass(file, h);
    case kFormatVulcan: return read_vulcan(file, h);
    case kFormatGmt: return read_gmt(file, h);
    case kFormatNewmont: return read_newmont(file, h);
    default: return kFixedLayoutBadCount;
    }
}

} // namespace

int32_t read_fixed_layout_header(const HeaderSource& source, const GridHeaders& h) {
    ByteRangeFile file(source.path);
    if (!file.is_open()) return kFixedLayoutShortHeader;
    if (const int32_t status = read_member(file, h); status != 0) return status;
    return geometry_is_finite(h) ? 0 : kFixedLayoutNotFinite;
}

} // namespace gridfile
