// Decoding of the stored lines of binary grid files: where line k starts, one
// read of the whole line, and the element conversions done over the whole line
// (byte order, element type, dummies, geographic order). The z base and
// multiplier are left to the caller.
// Element kinds: 0 unsigned integer, 1 signed integer, 2 IEEE real, 4 Vulcan
// double (little-endian bytes). ER Mapper integers keep their stored values (as
// every other reader of the format takes them); ER Mapper rows are taken in
// stored order.
#include "numlib/gridfile/BinaryLineDecoding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/ByteReversal.h"
#include "numlib/gridfile/WorkingGridFile.h"

namespace gridfile {

namespace {

constexpr float kDummyValue = static_cast<float>(kDummy);

// Geopak rows: one extra element stands before every group of 64 values.
constexpr int64_t kGeopakGroup = 64;
// Geosoft record variant: a 36-byte header record, then each line as a record
// framed by a 4-byte length before and after it.
constexpr int32_t kGeosoftRecordHeaderBytes = 36;
constexpr int64_t kRecordMarkerBytes = 4;
// Vulcan: a value of -1e8 or less is a dummy.
constexpr float kVulcanDummyLevel = -1e8f;
// 8-byte reals below -1e32 are dummies.
constexpr double kReal64DummyLevel = -1e32;
// DTED posts (MIL-PRF-89020B): the high bit is the sign, the other 15 bits the
// magnitude; a void post is FFFF, -32767.
constexpr uint16_t kSignMagnitude16Sign = 0x8000;
constexpr uint16_t kSignMagnitude16Mask = 0x7FFF;

constexpr int64_t kLargestPosition = std::numeric_limits<int64_t>::max();

float finite_or_dummy(float v) { return std::isfinite(v) ? v : kDummyValue; }

// Converts `n` elements of type Raw (byte-reversed first when Reverse) with
// `convert`. One loop over the line, no calls per element: the compiler keeps
// it in registers and vectorises the byte swaps.
template <typename Raw, bool Reverse, typename Convert>
void convert_elements(const unsigned char* raw, int64_t n, float* out, Convert convert) {
    for (int64_t i = 0; i < n; ++i) {
        Raw v;
        std::memcpy(&v, raw + i * static_cast<int64_t>(sizeof(Raw)), sizeof(Raw));
        if constexpr (Reverse) v = reversed_bytes(v);
        out[i] = convert(v);
    }
}

template <typename Raw, typename Convert>
void convert_line(const unsigned char* raw, int64_t n, float* out, bool reverse, Convert convert) {
    if (reverse)
        convert_elements<Raw, true>(raw, n, out, convert);
    else
        convert_elements<Raw, false>(raw, n, out, convert);
}

std::optional<int64_t> as_position(__int128 position) {
    if (position < 1 || position > kLargestPosition) return std::nullopt;
    return static_cast<int64_t>(position);
}

} // namespace

std::optional<StorageLayout> storage_layout(int32_t sense) {
    switch (sense) {
    case 1: return StorageLayout{false, false, false};
    case -2: return StorageLayout{false, true, false};
    case 3: return StorageLayout{false, true, true};
    case -4: return StorageLayout{false, false, true};
    case -1: return StorageLayout{true, false, false};
    case 2: return StorageLayout{true, false, true};
    case -3: return StorageLayout{true, true, true};
    case 4: return StorageLayout{true, true, false};
    default: return std::nullopt;
    }
}

double dummy_tolerance(double dummy) {
    const float magnitude = std::fabs(static_cast<float>(dummy));
    if (!std::isfinite(magnitude)) return 0.0;
    const float above = std::nextafter(magnitude, std::numeric_limits<float>::infinity());
    // At the largest single-precision number there is no neighbour above it.
    const double gap = std::isfinite(above) ? static_cast<double>(above) - magnitude
                                            : magnitude - static_cast<double>(std::nextafter(magnitude, 0.0f));
    return 2.0 * gap;
}

void mark_dummies(std::span<float> values, double dummy, double tolerance) {
    for (float& v : values)
        if (std::fabs(static_cast<double>(v) - dummy) < tolerance) v = kDummyValue;
}

void apply_z_scale(std::span<float> values, double base, double multiplier, double threshold) {
    if (!(std::fabs(multiplier - 1.0) > threshold || std::fabs(base) > threshold)) return;
    for (float& v : values)
        if (v > kMissingLevel) v = finite_or_dummy(static_cast<float>(static_cast<double>(v) / multiplier + base));
}

BinaryLineDecoder::BinaryLineDecoder(const int32_t* iheader, const double* rheader, double tolerance,
                                     bool machine_order) {
    const auto ih = [&](IH e) { return iheader[e - 1]; };
    const auto rh = [&](RH e) { return rheader[e - 1]; };

    format_ = ih(format_code);
    layout_ = storage_layout(ih(storage_sense)).value_or(StorageLayout{});
    n_ = layout_.by_columns ? ih(row_count) : ih(column_count);
    er_mapper_ = format_ == kFormatCodeErMapper;

    const int32_t size = ih(element_size);
    const int32_t kind = ih(element_kind);
    const int64_t magnitude = size < 0 ? -static_cast<int64_t>(size) : size;
    element_bytes_ = (magnitude == 8 || magnitude == 4 || magnitude == 2) ? static_cast<int32_t>(magnitude) : 1;
    const bool vulcan = size == -8 && kind == kind_vulcan_double;
    reverse_bytes_ = size < 0 && !vulcan && !machine_order;
    // A DTED cell is an elevation tile with header records (a height file has none).
    const bool is_dted = (format_ == kFormatCodeSrtm3 || format_ == kFormatCodeSrtm1) && ih(header_size) != 0;
    switch (element_bytes_) {
    case 8: element_ = vulcan ? Element::vulcan64 : Element::real64; break;
    case 4:
        element_ = kind == kind_unsigned ? Element::unsigned32
                   : kind == kind_signed ? Element::signed32
                                         : Element::real32;
        break;
    case 2:
        element_ = is_dted ? Element::sign_magnitude16
                   : (kind == kind_unsigned && format_ != kFormatCodeGeopak) ? Element::unsigned16
                                                                              : Element::signed16;
        break;
    default: element_ = kind == kind_unsigned ? Element::unsigned8 : Element::signed8; break;
    }
    // ER Mapper rows keep their stored order; every other line is put west to
    // east or south to north.
    reverse_values_ = layout_.values_from_far_end && !(er_mapper_ && !layout_.by_columns);

    const int64_t count = std::max<int64_t>(n_, 0);
    if (format_ == kFormatCodeGeopak) {
        const int64_t markers = count > 0 ? (count - 1) / kGeopakGroup + 1 : 0;
        line_bytes_ = (count + markers) * element_bytes_;
        read_bytes_ = line_bytes_;
    } else {
        read_bytes_ = count * element_bytes_;
        line_bytes_ = read_bytes_;
        if (format_ == kFormatCodeGeosoft || format_ == kFormatCodeSrtm3 || format_ == kFormatCodeSrtm1)
            line_bytes_ += static_cast<int64_t>(ih(row_lead_bytes)) + ih(row_trail_bytes);
    }
    header_bytes_ = ih(header_size);
    lead_bytes_ = ih(row_lead_bytes);
    bands_ = ih(band_count);
    band_ = ih(band_to_read);
    geosoft_records_ = format_ == kFormatCodeGeosoft && header_bytes_ == kGeosoftRecordHeaderBytes;

    dummy_ = rh(dummy_value);
    tolerance_ = tolerance;
}

std::optional<int64_t> BinaryLineDecoder::line_position(int64_t k) const {
    const __int128 line = static_cast<__int128>(k) - 1;
    if (er_mapper_) {
        // Band-interleaved by line: each line of the file holds one band's row.
        // The record number is checked before it is multiplied, so that the
        // product stays within 128 bits (each factor within 64).
        const __int128 record = line * bands_ + band_ - 1;
        if (record > kLargestPosition || record < -kLargestPosition) return std::nullopt;
        return as_position(record * line_bytes_ + header_bytes_ + 1);
    }
    if (geosoft_records_) {
        const __int128 record = static_cast<__int128>(element_bytes_) * n_ + 2 * kRecordMarkerBytes;
        return as_position(line * record + kGeosoftRecordHeaderBytes + kRecordMarkerBytes + 1);
    }
    return as_position(header_bytes_ + line * line_bytes_ + lead_bytes_ + 1);
}

bool BinaryLineDecoder::line_fits(int64_t k, int64_t file_size) const {
    const std::optional<int64_t> position = line_position(k);
    return position && file_size >= 0 && *position - 1 <= file_size && read_bytes_ <= file_size - (*position - 1);
}

int32_t BinaryLineDecoder::read_line(const GridFileReader& file, int64_t k, std::vector<unsigned char>& raw,
                                     std::span<float> values) const {
    if (n_ <= 0) return 0;
    // The file must hold the whole line before the buffer grows to it: a header
    // that promises more than the file has gives a status, not a huge allocation.
    if (!line_fits(k, file.size())) return kBinaryLineReadFailed;
    if (static_cast<int64_t>(values.size()) < n_)
        throw std::invalid_argument("BinaryLineDecoder::read_line: the value buffer is shorter than a line");
    const auto bytes = static_cast<size_t>(read_bytes_);
    if (raw.size() < bytes) raw.resize(bytes);
    try {
        file.read_at(*line_position(k) - 1, raw.data(), bytes);
    } catch (const base::FileError&) {
        return kBinaryLineReadFailed;
    } catch (const base::ShortRead&) {
        return kBinaryLineReadFailed;
    }
    decode(std::span<unsigned char>(raw.data(), bytes), values);
    return 0;
}

void BinaryLineDecoder::decode(std::span<unsigned char> raw, std::span<float> values) const {
    if (n_ <= 0) return;
    if (static_cast<int64_t>(raw.size()) < read_bytes_ || static_cast<int64_t>(values.size()) < n_)
        throw std::invalid_argument("BinaryLineDecoder::decode: a buffer is shorter than a line");
    unsigned char* bytes = raw.data();
    if (format_ == kFormatCodeGeopak) {
        // Drop the element before each group of 64 values (elements 1, 66, 131, ...).
        for (int64_t first = 0, group = 0; first < n_; first += kGeopakGroup, ++group) {
            const int64_t values_in_group = std::min(kGeopakGroup, n_ - first);
            std::memmove(bytes + first * element_bytes_, bytes + (first + group + 1) * element_bytes_,
                         static_cast<size_t>(values_in_group * element_bytes_));
        }
    }
    float* out = values.data();
    convert(bytes, out);
    if (reverse_values_) std::reverse(out, out + n_);
    mark_dummies(values.first(static_cast<size_t>(n_)), dummy_, tolerance_);
}

void BinaryLineDecoder::convert(const unsigned char* raw, float* out) const {
    const int64_t n = n_;
    const bool rev = reverse_bytes_;
    const double dummy = dummy_;
    const double tolerance = tolerance_;
    switch (element_) {
    case Element::real64:
        if (er_mapper_) {
            convert_line<uint64_t>(raw, n, out, rev, [=](uint64_t bits) {
                const double v = std::bit_cast<double>(bits);
                if (!std::isfinite(v) || std::fabs(v - dummy) < tolerance) return kDummyValue;
                return finite_or_dummy(static_cast<float>(v));
            });
        } else {
            convert_line<uint64_t>(raw, n, out, rev, [](uint64_t bits) {
                const double v = std::bit_cast<double>(bits);
                if (!std::isfinite(v) || v < kReal64DummyLevel) return kDummyValue;
                return finite_or_dummy(static_cast<float>(v));
            });
        }
        break;
    case Element::vulcan64:
        for (int64_t i = 0; i < n; ++i) {
            const float v = static_cast<float>(decode_double(raw + 8 * i, false));
            out[i] = (v <= kVulcanDummyLevel) ? kDummyValue : finite_or_dummy(v);
        }
        break;
    case Element::real32:
        if (er_mapper_) {
            convert_line<uint32_t>(raw, n, out, rev, [=](uint32_t bits) {
                const float v = std::bit_cast<float>(bits);
                if (!std::isfinite(v) || std::fabs(static_cast<double>(v) - dummy) < tolerance) return kDummyValue;
                return v;
            });
        } else {
            convert_line<uint32_t>(raw, n, out, rev,
                                   [](uint32_t bits) { return finite_or_dummy(std::bit_cast<float>(bits)); });
        }
        break;
    case Element::unsigned32:
        convert_line<uint32_t>(raw, n, out, rev, [](uint32_t v) { return static_cast<float>(v); });
        break;
    case Element::signed32:
        convert_line<int32_t>(raw, n, out, rev, [](int32_t v) { return static_cast<float>(v); });
        break;
    case Element::unsigned16:
        convert_line<uint16_t>(raw, n, out, rev, [](uint16_t v) { return static_cast<float>(v); });
        break;
    case Element::signed16:
        convert_line<int16_t>(raw, n, out, rev, [](int16_t v) { return static_cast<float>(v); });
        break;
    case Element::sign_magnitude16:
        convert_line<uint16_t>(raw, n, out, rev, [](uint16_t v) {
            const auto magnitude = static_cast<int32_t>(v & kSignMagnitude16Mask);
            return static_cast<float>((v & kSignMagnitude16Sign) != 0 ? -magnitude : magnitude);
        });
        break;
    case Element::unsigned8:
        convert_line<uint8_t>(raw, n, out, false, [](uint8_t v) { return static_cast<float>(v); });
        break;
    case Element::signed8:
        convert_line<int8_t>(raw, n, out, false, [](int8_t v) { return static_cast<float>(v); });
        break;
    }
}

} // namespace gridfile
