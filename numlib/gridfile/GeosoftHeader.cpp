// Header reader of format 2, "Geosoft binary" (.grd), in its two layouts.
//
// Plain and compressed grids: the 512-byte little-endian Geosoft header (see
// GeosoftGrid.h); ES is the element size (1, 2, 4 or 8) with 1024 added for a
// compressed grid, whose element_size is then given negative; SF the element
// kind; NE x NV elements follow from byte 513 (compressed grids: a block table).
// A column-stored grid (KX -1, 2, -3, 4) is described in map orientation. The
// dummy depends on the element size and kind; the four stored statistics are
// integers or, in a real grid, 4-byte reals.
//
// Record variant: a big-endian grid of sequential records. A 36-byte header
// record (length word 28, seven 4-byte reals x_min, x_max, y_min, y_max,
// x_spacing, y_spacing, dummy, length word again), then one record per row from
// the south: a 4-byte length word, the row's 4-byte reals, the length word again.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/ByteReversal.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/HeaderReaders.h"
#include "numlib/gridfile/WorkingGridFile.h"

namespace gridfile {

namespace {

// Statuses of the Geosoft header reader.
constexpr int32_t kGeosoftOk = 0;
// The file ends inside its header (512 bytes; 36 for the record variant), or cannot be read.
constexpr int32_t kGeosoftHeaderShort = -2002;
// The file holds fewer data bytes than the header describes.
constexpr int32_t kGeosoftDataShort = -2003;
// A header value no Geosoft grid can have: element size other than 1, 2, 4 or
// 8, kind other than 0 to 3, fewer than 1 element or line, a spacing that is not
// a positive number, a zero or non-finite multiplier; record variant: extents
// that give no node.
constexpr int32_t kGeosoftHeaderInvalid = -2004;

constexpr int32_t kHeaderBytes = kGeosoftHeaderBytes;
constexpr uint8_t kCompressedFlagByte = 1; // byte 2 of ES: above 0 when compressed
constexpr int32_t kLargestKind = kGeosoftColour;
// Bytes 161-164 holding the 16-bit -32768 widened: the "no statistics" mark.
constexpr std::array<uint8_t, 4> kNoStatisticsMark = {0, 128, 255, 255};
constexpr float kStatisticsDummyLevel = -1e30f;

// Record variant.
constexpr int32_t kRecordHeaderBytes = 36;
constexpr int32_t kRecordLengthWord = 28;
constexpr int32_t kRecordMarkerBytes = 4;
constexpr int32_t kRecordElementSize = -4;

bool statistics_absent(const uint8_t* bytes, int32_t sf, int32_t size) {
    namespace f = geosoft_field;
    if (std::memcmp(bytes + f::IZMIN, kNoStatisticsMark.data(), kNoStatisticsMark.size()) == 0) return true;
    if (sf == kGeosoftReal) {
        const float izmin = base::ByteReader::decode<float>(bytes + f::IZMIN);
        return !std::isfinite(izmin) || izmin < kStatisticsDummyLevel;
    }
    const int32_t izmin = base::ByteReader::decode<int32_t>(bytes + f::IZMIN);
    return (size == 4 && izmin == -2147483647) || (size == 2 && izmin == -32767) || (size == 1 && izmin == -127);
}

double statistic(const uint8_t* word, int32_t sf, double zbase, double zmult) {
    const double stored = sf == kGeosoftReal ? static_cast<double>(base::ByteReader::decode<float>(word))
                                             : static_cast<double>(base::ByteReader::decode<int32_t>(word));
    return stored / zmult + zbase;
}

int32_t read_plain(const GridFileReader& file, const GridHeaders& h) {
    namespace f = geosoft_field;
    if (file.size() < kHeaderBytes) return kGeosoftHeaderShort;
    std::array<uint8_t, kHeaderBytes> bytes{};
    file.read_at(0, bytes.data(), bytes.size());

    const auto size_byte = static_cast<int8_t>(bytes[f::ES]);
    const bool compressed = bytes[f::ES + 1] >= kCompressedFlagByte;
    const int32_t size = size_byte;
    const int32_t sf = base::ByteReader::decode<int32_t>(bytes.data() + f::SF);
    const int32_t ne = base::ByteReader::decode<int32_t>(bytes.data() + f::NE);
    const int32_t nv = base::ByteReader::decode<int32_t>(bytes.data() + f::NV);
    const int32_t kx = base::ByteReader::decode<int32_t>(bytes.data() + f::KX);
    const double de = base::ByteReader::decode<double>(bytes.data() + f::DE);
    const double dv = base::ByteReader::decode<double>(bytes.data() + f::DV);
    const double x0 = base::ByteReader::decode<double>(bytes.data() + f::X0);
    const double y0 = base::ByteReader::decode<double>(bytes.data() + f::Y0);
    const double zbase = base::ByteReader::decode<double>(bytes.data() + f::ZBASE);
    const double zmult = base::ByteReader::decode<double>(bytes.data() + f::ZMULT);

    const bool size_ok = size == 1 || size == 2 || size == 4 || size == 8;
    const bool geometry_ok = ne >= 1 && nv >= 1 && std::isfinite(de) && std::isfinite(dv) && de > 0.0 && dv > 0.0 &&
                             std::isfinite(x0) && std::isfinite(y0);
    const bool scale_ok = std::isfinite(zbase) && std::isfinite(zmult) && zmult != 0.0;
    if (!size_ok || sf < 0 || sf > kLargestKind || !geometry_ok || !scale_ok) return kGeosoftHeaderInvalid;
    if (!compressed) {
        GeosoftHeader layout;
        layout.es = size;
        layout.ne = ne;
        layout.nv = nv;
        if (!geosoft_file_complete(layout, file.size())) return kGeosoftDataShort;
    }

    h[header_size] = kHeaderBytes;
    h[element_size] = compressed ? -size : size;
    h[element_kind] = sf;
    h[storage_sense] = kx;
    const bool columns = stored_by_columns(kx);
    h[column_count] = columns ? nv : ne;
    h[row_count] = columns ? ne : nv;
    h[x_spacing] = columns ? dv : de;
    h[y_spacing] = columns ? de : dv;
    h[x_min] = x0;
    h[y_min] = y0;
    h[x_max] = x0 + (h[column_count] - 1) * h[x_spacing];
    h[y_max] = y0 + (h[row_count] - 1) * h[y_spacing];
    h[z_base] = zbase;
    h[z_multiplier] = zmult;
    h[dummy_value] = geosoft_kind_dummy(size, sf);
    h[band_to_read] = base::ByteReader::decode<int32_t>(bytes.data() + f::PRCS);

    if (statistics_absent(bytes.data(), sf, size)) {
        summary_is_dummy(h);
    } else {
        h[z_min] = statistic(bytes.data() + f::IZMIN, sf, zbase, zmult);
        h[z_max] = statistic(bytes.data() + f::IZMAX, sf, zbase, zmult);
        // The stored median lands in z_mean and the stored mean in z_std_dev.
        h[z_mean] = statistic(bytes.data() + f::IZMED, sf, zbase, zmult);
        h[z_std_dev] = statistic(bytes.data() + f::IZMEA, sf, zbase, zmult);
    }
    return kGeosoftOk;
}

// A node count from an extent and a spacing: the integer part of
// (high - low) / spacing + 1, or 0 when that is no count of nodes.
int64_t node_count(double low, double high, double spacing) {
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(spacing) || !(spacing > 0.0)) return 0;
    const double count = (high - low) / spacing + 1.0;
    if (!(count >= 1.0) || count > static_cast<double>(std::numeric_limits<int32_t>::max())) return 0;
    return static_cast<int64_t>(count);
}

int32_t read_record_variant(const GridFileReader& file, const GridHeaders& h) {
    if (file.size() < kRecordHeaderBytes) return kGeosoftHeaderShort;
    std::array<uint8_t, kRecordHeaderBytes> bytes{};
    file.read_at(0, bytes.data(), bytes.size());
    std::array<float, 7> reals{};
    for (std::size_t k = 0; k < reals.size(); ++k) {
        const auto word = base::ByteReader::decode<uint32_t>(bytes.data() + kRecordMarkerBytes + 4 * k);
        reals[k] = std::bit_cast<float>(reversed_bytes(word));
    }
    h[x_min] = reals[0];
    h[x_max] = reals[1];
    h[y_min] = reals[2];
    h[y_max] = reals[3];
    h[x_spacing] = reals[4];
    h[y_spacing] = reals[5];
    h[dummy_value] = h[z_min] = h[z_max] = reals[6];

    const int64_t columns = node_count(h[x_min], h[x_max], h[x_spacing]);
    const int64_t rows = node_count(h[y_min], h[y_max], h[y_spacing]);
    if (columns == 0 || rows == 0) return kGeosoftHeaderInvalid;
    const int64_t record_bytes = 2 * kRecordMarkerBytes + columns * static_cast<int64_t>(sizeof(float));
    if ((file.size() - kRecordHeaderBytes) / record_bytes < rows) return kGeosoftDataShort;

    h[header_size] = kRecordHeaderBytes;
    h[element_size] = kRecordElementSize;
    h[storage_sense] = kSouthRowFirst;
    h[element_kind] = kGeosoftReal;
    h[column_count] = static_cast<int32_t>(columns);
    h[row_count] = static_cast<int32_t>(rows);
    h[row_lead_bytes] = kRecordMarkerBytes;
    h[row_trail_bytes] = kRecordMarkerBytes;
    return kGeosoftOk;
}

// Bytes 1-4 and 33-36 each 0, 0, 0, 28: a big-endian 28-byte record with its
// length before and after it. No plain Geosoft header begins with a 0 byte.
bool looks_like_record_variant(const GridFileReader& file) {
    if (file.size() < kRecordHeaderBytes) return false;
    std::array<uint8_t, kRecordHeaderBytes> bytes{};
    file.read_at(0, bytes.data(), bytes.size());
    const auto word = [&](std::size_t offset) {
        return reversed_bytes(base::ByteReader::decode<int32_t>(bytes.data() + offset));
    };
    return word(0) == kRecordLengthWord && word(kRecordHeaderBytes - kRecordMarkerBytes) == kRecordLengthWord;
}

} // namespace

int32_t read_geosoft_header(const HeaderSource& source, const GridHeaders& h) {
    try {
        const GridFileReader file(source.path);
        if (source.geosoft_record_variant || looks_like_record_variant(file)) return read_record_variant(file, h);
        return read_plain(file, h);
    } catch (const base::FileError&) {
        return kGeosoftHeaderShort;
    } catch (const base::ShortRead&) {
        return kGeosoftHeaderShort;
    }
}

} // namespace gridfile
