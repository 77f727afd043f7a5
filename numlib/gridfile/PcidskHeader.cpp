// Header of a PCIDSK database file (format 4, ".pix"): a file of 512-byte blocks,
// numbered from 1. Block 1 is the file header, whose fields are blank-padded
// decimal texts: the image data start block (bytes 305-320), the image header
// start block and block count (337-352, 353-360), the interleaving (361-368:
// PIXEL, LINE, BAND or FILE), the channel, pixel and line counts (377-400), the
// pixel sizes (409-440) and the segment pointer start block and block count
// (441-464). Each channel has a 1024-byte image header (data type at 161-164).
// The segment pointers are 32-byte entries (state letter and 3-digit type, then
// the start block at 13-23 and the size in blocks at 24-32); the georeferencing
// segment (type 150) holds, after its 1024-byte segment header, either a
// "POLYNOMIAL" (first-order coefficients from byte 213, 55 for x then 55 for y)
// or a "PROJECTION" layout (x coefficients from byte 1981, y from byte 2527),
// each coefficient a 26-character real; in pixel units the polynomial maps the
// upper-left corner of the first pixel. The image data begin where the file
// header says; pixel-interleaved lines are padded to whole blocks. No-data is 0.
// Layout: PCI Geomatics, "PCIDSK Database File".
#include "numlib/gridfile/PcidskHeader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numlib/gridfile/ByteRangeFile.h"
#include "numlib/gridfile/HeaderReaders.h"

namespace gridfile {

namespace {

constexpr int64_t kBlockSize = 512;

// A text field of the file header: 0-based offset and width.
struct Field {
    size_t offset;
    size_t width;
};
constexpr Field kImageDataStart{304, 16};
constexpr Field kImageDataBlocks{320, 16};
constexpr Field kImageHeaderStart{336, 16};
constexpr Field kImageHeaderBlocks{352, 8};
constexpr Field kInterleaving{360, 8};
constexpr Field kChannelCount{376, 8};
constexpr Field kPixelsPerLine{384, 8};
constexpr Field kLineCount{392, 8};
constexpr Field kPixelSizeX{408, 16};
constexpr Field kPixelSizeY{424, 16};
constexpr Field kSegmentPointerStart{440, 16};
constexpr Field kSegmentPointerBlocks{456, 8};

// Lines are stored from the top, as storage sense 1 counts them.
constexpr int32_t kStorageSense = 1;

// Interleaving codes kept in element_size.
constexpr int32_t kInterleavePixel = 0;
constexpr int32_t kInterleaveLine = 1;
constexpr int32_t kInterleaveBand = 2;
constexpr int32_t kInterleaveFile = 3;

// Channel image headers.
constexpr int64_t kChannelHeaderSize = 1024;
constexpr size_t kChannelHeaderKept = 512;
constexpr int kMaxChannelTexts = 15;
constexpr Field kChannelDataType{160, 4};
constexpr const char* kNoChannelHeaderText = "Band  1";

// Segment pointers.
constexpr int64_t kSegmentPointerSize = 32;
constexpr int64_t kSegmentPointersPerBlock = kBlockSize / kSegmentPointerSize;
constexpr Field kSegmentKind{0, 4};
constexpr Field kSegmentStart{12, 11};
constexpr Field kSegmentBlocks{23, 9};
// State letter and type of the georeferencing segment: locked, as the reader
// has always taken it, or active, as GDAL and other writers store it.
constexpr std::string_view kLockedGeoreference = "L150";
constexpr std::string_view kActiveGeoreference = "A150";

// Georeferencing segment data (after the 1024-byte segment header).
constexpr int64_t kSegmentHeaderSize = 1024;
constexpr Field kGeoreferenceKind{0, 4};
constexpr Field kGeoreferenceUnits{16, 3};
constexpr Field kGeoreferenceSizeJ{48, 8};
constexpr Field kGeoreferenceSizeK{56, 8};
constexpr std::string_view kPolynomial = "POLY";
constexpr std::string_view kProjection = "PROJ";
constexpr std::string_view kPixelUnits = "PIX";
constexpr size_t kGeoreferenceLeadBytes = 212;
constexpr size_t kCoefficientWidth = 26;
constexpr int kCoefficientDecimals = 18;
// Where each layout keeps its x and y coefficients, and how many it has.
struct CoefficientLayout {
    size_t x_offset;
    size_t y_offset;
    size_t count;
};
constexpr CoefficientLayout kPolynomialLayout{212, 212 + 55 * kCoefficientWidth, 55};
constexpr CoefficientLayout kProjectionLayout{1980, 2526, 3};

std::string_view field_text(const std::vector<uint8_t>& bytes, size_t offset, size_t width) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + offset, width);
}
std::string_view field_text(const std::vector<uint8_t>& bytes, Field f) {
    return field_text(bytes, f.offset, f.width);
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// A blank-padded integer field: nothing when it is not an integer; a blank
// field is 0.
std::optional<int64_t> integer_field(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (t.empty()) return 0;
    size_t start = t.front() == '+' ? 1 : 0;
    int64_t value = 0;
    const auto result = std::from_chars(t.data() + start, t.data() + t.size(), value);
    if (result.ec != std::errc() || result.ptr != t.data() + t.size() || start == t.size()) return std::nullopt;
    return value;
}

// A blank-padded real field as Fortran formatted input reads it: a blank field
// is 0; the exponent may be written with E or D, or as a bare sign; without a
// decimal point the last `decimals` digits of the mantissa are decimals.
std::optional<double> real_field(std::string_view text, int decimals) {
    const std::string_view t = trimmed(text);
    if (t.empty()) return 0.0;
    std::string mantissa;
    std::string exponent;
    bool in_exponent = false;
    bool has_point = false;
    bool has_digit = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (!in_exponent) {
            if (c >= '0' && c <= '9') {
                mantissa.push_back(c);
                has_digit = true;
            } else if (c == '.' && !has_point) {
                mantissa.push_back(c);
                has_point = true;
            } else if ((c == '+' || c == '-') && i == 0) {
                if (c == '-') mantissa.push_back(c);
            } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
                in_exponent = true;
            } else if ((c == '+' || c == '-') && has_digit) {
                in_exponent = true;
                exponent.push_back(c);
            } else {
                return std::nullopt;
            }
        } else if ((c >= '0' && c <= '9') || ((c == '+' || c == '-') && exponent.empty())) {
            exponent.push_back(c);
        } else {
            return std::nullopt;
        }
    }
    if (!has_digit) return std::nullopt;
    int64_t power = 0;
    if (in_exponent) {
        const auto e = integer_field(exponent);
        if (!e || exponent.empty() || exponent == "+" || exponent == "-") return std::nullopt;
        power = *e;
    }
    if (!has_point) power -= decimals;
    if (power < -9999 || power > 9999) return std::nullopt;
    const std::string number = mantissa + "e" + std::to_string(power);
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond a double: a number too small is 0, one too large is no number.
        double leading = 0.0;
        std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), leading);
        if (std::log10(std::fabs(leading)) + static_cast<double>(power) > 0.0) return std::nullopt;
        return 0.0;
    }
    if (result.ec != std::errc()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

int32_t interleaving_code(std::string_view text) {
    const std::string_view head = text.substr(0, 4);
    if (head == "FILE") return kInterleaveFile;
    if (head == "BAND") return kInterleaveBand;
    if (head == "LINE") return kInterleaveLine;
    if (text == "PIXEL   ") return kInterleavePixel;
    return kInterleaveBand;
}

// Bytes of one value of a channel of the named data type; 0 for a blank or
// unknown type.
int64_t channel_value_bytes(std::string_view type) {
    const std::string_view t = trimmed(type);
    if (t == "8U") return 1;
    if (t == "16S" || t == "16U") return 2;
    if (t == "32R" || t == "32S" || t == "32U" || t == "C16S" || t == "C16U") return 4;
    if (t == "64R" || t == "64S" || t == "64U" || t == "C32R" || t == "C32S" || t == "C32U") return 8;
    return 0;
}

// The file header's counts of channels of each type (bytes 465-492), which older
// databases use instead of a type in each channel header: channels are numbered
// in the order 8U, 16S, 16U, 32R, C16U, C16S, C32R. Blank counts mean all 8U.
class ChannelTypeCounts {
public:
    explicit ChannelTypeCounts(const std::vector<uint8_t>& header) {
        for (size_t k = 0; k < kTypes; ++k) {
            const auto n = integer_field(field_text(header, kFirstCount + k * kCountWidth, kCountWidth));
            counts_[k] = n && *n > 0 ? *n : 0;
        }
    }
    // Bytes of one value of channel `channel` (from 1); 1 beyond the counted channels.
    int64_t value_bytes(int64_t channel) const {
        int64_t last = 0;
        for (size_t k = 0; k < kTypes; ++k) {
            last += counts_[k];
            if (channel <= last) return kBytes[k];
        }
        return 1;
    }

private:
    static constexpr size_t kTypes = 7;
    static constexpr size_t kFirstCount = 464;
    static constexpr size_t kCountWidth = 4;
    static constexpr int64_t kBytes[kTypes] = {1, 2, 2, 4, 4, 4, 8};
    int64_t counts_[kTypes] = {};
};

bool is_block_number(int64_t block, int64_t file_size) {
    return block >= 1 && block <= file_size / kBlockSize + 1;
}
int64_t block_offset(int64_t block) {
    return (block - 1) * kBlockSize;
}

struct Georeference {
    float x_origin = 0.0f;  // X1: x of the upper-left corner of the first pixel
    float x_per_pixel = 0.0f;
    float x_per_line = 0.0f;
    float y_origin = 0.0f;  // Y1
    float y_per_pixel = 0.0f;
    float y_per_line = 0.0f;
};

// Finds the georeferencing segment and reads its first-order coefficients.
// Returns 0 or the reader's status.
int32_t read_georeference(ByteRangeFile& file, int64_t pointer_start, int64_t pointer_blocks, Georeference& geo) {
    const int64_t size = file.size();
    if (!is_block_number(pointer_start, size) || pointer_blocks < 0 || pointer_blocks > size / kBlockSize + 1)
        return kPcidskUnreadable;
    if (!file.holds(block_offset(pointer_start), pointer_blocks * kBlockSize)) return kPcidskUnreadable;

    // Every entry but the last, one block at a time; the last georeferencing
    // entry found wins.
    int64_t start = 0;
    int64_t blocks = 0;
    const int64_t entries = pointer_blocks * kSegmentPointersPerBlock - 1;
    for (int64_t block = 0; block < pointer_blocks; ++block) {
        const auto pointers = file.read(block_offset(pointer_start + block), kBlockSize);
        if (!pointers) return kPcidskUnreadable;
        for (int64_t e = 0; e < kSegmentPointersPerBlock && block * kSegmentPointersPerBlock + e < entries; ++e) {
            const size_t at = static_cast<size_t>(e * kSegmentPointerSize);
            const std::string_view kind = field_text(*pointers, at + kSegmentKind.offset, kSegmentKind.width);
            if (kind != kLockedGeoreference && kind != kActiveGeoreference) continue;
            const auto s = integer_field(field_text(*pointers, at + kSegmentStart.offset, kSegmentStart.width));
            const auto n = integer_field(field_text(*pointers, at + kSegmentBlocks.offset, kSegmentBlocks.width));
            if (!s || !n) return kPcidskUnreadable;
            start = *s;
            blocks = *n;
        }
    }
    if (start <= 0 || blocks <= 0) return kPcidskNoGeoreference;
    if (!is_block_number(start, size) || blocks > size / kBlockSize + 1) return kPcidskUnreadable;

    // The data begin after the segment header; everything read must lie inside
    // both the segment and the file.
    const int64_t data_offset = block_offset(start) + kSegmentHeaderSize;
    const int64_t data_length = blocks * kBlockSize - kSegmentHeaderSize;
    if (data_length < static_cast<int64_t>(kGeoreferenceLeadBytes)) return kPcidskUnreadable;
    const auto lead = file.read(data_offset, static_cast<int64_t>(kGeoreferenceLeadBytes));
    if (!lead) return kPcidskUnreadable;
    const std::string_view kind = field_text(*lead, kGeoreferenceKind);
    if ((kind != kPolynomial && kind != kProjection) || field_text(*lead, kGeoreferenceUnits) != kPixelUnits)
        return kPcidskNotPixelGeoreference;
    if (!integer_field(field_text(*lead, kGeoreferenceSizeJ)) || !integer_field(field_text(*lead, kGeoreferenceSizeK)))
        return kPcidskUnreadable;

    const CoefficientLayout& layout = kind == kPolynomial ? kPolynomialLayout : kProjectionLayout;
    const int64_t needed = static_cast<int64_t>(layout.y_offset + layout.count * kCoefficientWidth);
    if (needed > data_length) return kPcidskUnreadable;
    const auto data = file.read(data_offset, needed);
    if (!data) return kPcidskUnreadable;
    std::vector<float> x(layout.count);
    std::vector<float> y(layout.count);
    for (size_t k = 0; k < layout.count; ++k) {
        const auto xk = real_field(field_text(*data, layout.x_offset + k * kCoefficientWidth, kCoefficientWidth),
                                   kCoefficientDecimals);
        const auto yk = real_field(field_text(*data, layout.y_offset + k * kCoefficientWidth, kCoefficientWidth),
                                   kCoefficientDecimals);
        if (!xk || !yk) return kPcidskUnreadable;
        x[k] = static_cast<float>(*xk);
        y[k] = static_cast<float>(*yk);
    }
    geo.x_origin = x[0];
    geo.x_per_pixel = x[1];
    geo.x_per_line = x[2];
    geo.y_origin = y[0];
    geo.y_per_pixel = y[1];
    geo.y_per_line = y[2];
    return 0;
}

} // namespace

int32_t read_pcidsk_header(const HeaderSource& source, const GridHeaders& h) {
    ByteRangeFile file(source.path);
    if (!file.is_open()) return kPcidskUnreadable;
    const int64_t size = file.size();

    // 1. The file header.
    const auto header = file.read(0, kBlockSize);
    if (!header) return kPcidskUnreadable;
    const auto image_start = integer_field(field_text(*header, kImageDataStart));
    const auto image_blocks = integer_field(field_text(*header, kImageDataBlocks));
    const auto channel_header_start = integer_field(field_text(*header, kImageHeaderStart));
    const auto channel_header_blocks = integer_field(field_text(*header, kImageHeaderBlocks));
    const int32_t interleaving = interleaving_code(field_text(*header, kInterleaving));
    const auto pointer_start = integer_field(field_text(*header, kSegmentPointerStart));
    const auto pointer_blocks = integer_field(field_text(*header, kSegmentPointerBlocks));
    const auto channels = integer_field(field_text(*header, kChannelCount));
    const auto pixels = integer_field(field_text(*header, kPixelsPerLine));
    const auto lines = integer_field(field_text(*header, kLineCount));
    const auto pixel_size_x = real_field(field_text(*header, kPixelSizeX), 0);
    const auto pixel_size_y = real_field(field_text(*header, kPixelSizeY), 0);
    if (!image_start || !image_blocks || !channel_header_start || !channel_header_blocks || !pointer_start ||
        !pointer_blocks || !channels || !pixels || !lines || !pixel_size_x || !pixel_size_y)
        return kPcidskUnreadable;
    // Counts must describe a raster; the image data must start inside the file at
    // an offset the header record can hold.
    constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();
    if (*channels < 1 || *channels > kMaxCount || *pixels < 1 || *pixels > kMaxCount || *lines < 1 ||
        *lines > kMaxCount)
        return kPcidskUnreadable;
    if (!is_block_number(*image_start, size) || block_offset(*image_start) > kMaxCount) return kPcidskUnreadable;

    h[element_size] = interleaving;
    h[storage_sense] = kStorageSense;
    h[dummy_value] = 0.0;
    h[band_count] = static_cast<int32_t>(*channels);
    h[column_count] = static_cast<int32_t>(*pixels);
    h[row_count] = static_cast<int32_t>(*lines);
    h[header_size] = static_cast<int32_t>(block_offset(*image_start));
    double x_size = *pixel_size_x;
    double y_size = *pixel_size_y;

    // 2. Channel headers: the first 512 bytes of each (up to 15) as band texts;
    // every channel's data type gives the bytes of one pixel.
    const ChannelTypeCounts counts(*header);
    int64_t pixel_bytes = 0;
    if (*channel_header_start > 0) {
        const auto headers_bytes = checked_product({*channels, kChannelHeaderSize});
        if (!is_block_number(*channel_header_start, size) || !headers_bytes ||
            !file.holds(block_offset(*channel_header_start), *headers_bytes))
            return kPcidskUnreadable;
        for (int64_t k = 0; k < *channels; ++k) {
            const auto channel =
                file.read(block_offset(*channel_header_start) + k * kChannelHeaderSize, kChannelHeaderSize);
            if (!channel) return kPcidskUnreadable;
            if (k < kMaxChannelTexts)
                h.set_text(static_cast<int>(k) + 2,
                           std::string(reinterpret_cast<const char*>(channel->data()), kChannelHeaderKept));
            const int64_t typed = channel_value_bytes(field_text(*channel, kChannelDataType));
            pixel_bytes += typed > 0 ? typed : counts.value_bytes(k + 1);
        }
    } else {
        h.set_text(2, kNoChannelHeaderText);
        for (int64_t k = 0; k < *channels; ++k) pixel_bytes += counts.value_bytes(k + 1);
    }

    // The image data the counts describe must lie in the file (a FILE-interleaved
    // database keeps them in other files); pixel-interleaved lines fill whole blocks.
    std::optional<int64_t> data_bytes = checked_product({*pixels, *lines, pixel_bytes});
    if (interleaving == kInterleavePixel) {
        const auto line_bytes = checked_product({*pixels, pixel_bytes});
        data_bytes = line_bytes ? checked_product({*lines, (*line_bytes + kBlockSize - 1) / kBlockSize * kBlockSize})
                                : std::nullopt;
    }
    if (interleaving != kInterleaveFile && !extent_fits(size, block_offset(*image_start), data_bytes))
        return kPcidskUnreadable;

    // 3.-8. Georeferencing: without segment pointers the grid starts at 0, 0.
    if (*pointer_start != 0) {
        Georeference geo;
        if (const int32_t status = read_georeference(file, *pointer_start, *pointer_blocks, geo); status != 0)
            return status;
        // A north-up first-order polynomial states the pixel size itself; writers
        // such as GDAL leave the header's pixel size fields at 1.
        if (geo.x_per_pixel > 0.0f && geo.y_per_line < 0.0f && geo.x_per_line == 0.0f && geo.y_per_pixel == 0.0f) {
            x_size = geo.x_per_pixel;
            y_size = -static_cast<double>(geo.y_per_line);
        }
        if (!(x_size > 0.0) || !(y_size > 0.0)) return kPcidskUnreadable;
        // The polynomial gives the corner of the first pixel; nodes are pixel centres.
        h[x_min] = static_cast<double>(geo.x_origin) + x_size / 2.0;
        h[y_max] = static_cast<double>(geo.y_origin) - y_size / 2.0;
        h[y_min] = h[y_max] - (h[row_count] - 1) * y_size;
    } else {
        if (!(x_size > 0.0) || !(y_size > 0.0)) return kPcidskUnreadable;
        h[x_min] = 0.0;
        h[y_min] = 0.0;
        h[y_max] = h[y_min] + (h[row_count] - 1) * y_size;
    }
    h[x_max] = h[x_min] + (h[column_count] - 1) * x_size;
    h[x_spacing] = x_size;
    h[y_spacing] = y_size;
    summary_is_dummy(h);
    return 0;
}

} // namespace gridfile
