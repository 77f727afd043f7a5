// Header of band-interleaved rasters (formats 5 "BIL" and 6 "BIP"): the values are
// in the grid file, described by an ESRI-style companion text, the grid's name with
// ".hdr" in place of its extension. Each line of the companion is a keyword and a
// value: NCOLS, NROWS, NBANDS, NBITS (bits per value, 8 when absent), SKIPBYTES
// (bytes before the first value), CELLSIZE or XDIM/YDIM (cell sizes), ULXMAP and
// ULYMAP (centre of the upper-left cell), BYTEORDER (I little-endian, M big-endian),
// PIXELTYPE (SIGNEDINT, UNSIGNEDINT or FLOAT) and NODATA. Rows are stored from the
// north. Lines that begin ";" or "#" are comments. No-data is 0 unless NODATA says.
// Layout: ESRI, "BIL, BIP, and BSQ raster files" (ArcGIS documentation).
#include "numlib/gridfile/BilBipHeader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/ListDirected.h"
#include "numlib/gridfile/ByteRangeFile.h"
#include "numlib/gridfile/HeaderReaders.h"
#include "numlib/gridfile/TextLineFile.h"

namespace gridfile {

namespace {

// Presets of this reader.
constexpr int32_t kDefaultBits = 8;
constexpr double kDefaultYMin = 1.0;
constexpr double kDefaultDummy = 0.0;
constexpr int32_t kMaxBits = 64;
constexpr int kBitsPerByte = 8;

// One value read as a free-format (list-directed) number; nothing when it cannot be.
template <class T>
std::optional<T> free_format(std::string_view text) {
    try {
        base::ListDirectedReader reader(text);
        T value{};
        if constexpr (std::is_floating_point_v<T>) value = std::nan("");
        reader.read(value);
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(value)) return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The keyword and value of one header line: the line without leading blanks and
// upper-cased; the keyword is its first word, the value the next word.
struct KeywordLine {
    std::string keyword;
    std::string value;
};

KeywordLine split_line(std::string line) {
    std::replace(line.begin(), line.end(), '\0', ' ');
    std::replace(line.begin(), line.end(), '\t', ' ');
    const size_t first = line.find_first_not_of(' ');
    line.erase(0, first == std::string::npos ? line.size() : first);
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    KeywordLine out;
    const size_t blank = line.find(' ');
    out.keyword = line.substr(0, blank);
    if (blank == std::string::npos) return out;
    const size_t value_start = line.find_first_not_of(' ', blank);
    if (value_start == std::string::npos) return out;
    out.value = line.substr(value_start, line.find(' ', value_start) - value_start);
    return out;
}

bool is_skipped(const std::string& line) {
    if (line.empty()) return true;
    if (line.front() == ';' || line.front() == '#') return true;
    return line.find_first_not_of(" \t\r", 0) == std::string::npos;
}

} // namespace

int32_t read_bil_bip_header(const HeaderSource& source, const GridHeaders& h) {
    TextLineFile text(source.text_path, source.terminator);
    if (!text.is_open()) return kBilNoHeader;

    h[column_count] = 0;
    h[row_count] = 0;
    h[y_min] = kDefaultYMin;
    h[x_spacing] = 0.0;
    h[y_spacing] = 0.0;
    h[dummy_value] = kDefaultDummy;
    h[element_size] = kDefaultBits;
    h[element_kind] = kind_signed;
    bool has_uly = false;
    bool big_endian = false;

    while (const auto line = text.next_line()) {
        if (is_skipped(*line)) continue;
        const KeywordLine kv = split_line(*line);
        const std::string& key = kv.keyword;
        auto read_int = [&](IH element, int32_t failure) -> int32_t {
            const auto v = free_format<int32_t>(kv.value);
            if (!v) return failure;
            h[element] = *v;
            return 0;
        };
        auto read_real = [&](RH element, int32_t failure) -> int32_t {
            const auto v = free_format<double>(kv.value);
            if (!v) return failure;
            h[element] = *v;
            return 0;
        };
        int32_t status = 0;
        if (key == "NCOLS") {
            status = read_int(column_count, kBilBadColumns);
        } else if (key == "NROWS") {
            status = read_int(row_count, kBilBadRows);
        } else if (key == "NBANDS") {
            status = read_int(band_count, kBilBadBands);
        } else if (key == "NBITS") {
            status = read_int(element_size, kBilBadBits);
            if (status == 0 && (h[element_size] < 1 || h[element_size] > kMaxBits)) status = kBilBadBits;
        } else if (key == "SKIPBYTES") {
            status = read_int(header_size, kBilBadSkip);
        } else if (key == "CELLSIZE") {
            status = read_real(x_spacing, kBilBadXSize);
            h[y_spacing] = h[x_spacing];
        } else if (key.starts_with("XDIM")) {
            status = read_real(x_spacing, kBilBadXSize);
        } else if (key.starts_with("YDIM")) {
            status = read_real(y_spacing, kBilBadYSize);
        } else if (key == "ULXMAP") {
            status = read_real(x_min, kBilBadUlx);
        } else if (key == "ULYMAP") {
            status = read_real(y_max, kBilBadUly);
            has_uly = true;
        } else if (key == "NODATA") {
            // The file's own no-data value; one that cannot be read is ignored.
            if (const auto v = free_format<double>(kv.value)) h[dummy_value] = *v;
        } else if (key == "BYTEORDER") {
            big_endian = kv.value.starts_with("M");
        } else if (key == "PIXELTYPE") {
            if (kv.value == "FLOAT") h[element_kind] = kind_real;
            else if (kv.value == "SIGNEDINT") h[element_kind] = kind_signed;
            else if (kv.value == "UNSIGNEDINT") h[element_kind] = kind_unsigned;
        }
        if (status != 0) return status;
    }

    if (h[column_count] <= 0 || h[row_count] <= 0) return kBilNoSize;
    if (!(h[x_spacing] > 0.0) || !(h[y_spacing] > 0.0)) return kBilNoCellSize;
    if (h[band_count] <= 0) return kBilNoBands;
    if (h[header_size] < 0) return kBilNegativeSkip;

    // The values the header describes must be in the grid file: each row holds
    // the values of every band, at least a whole number of bytes.
    const int64_t file_size = source.file_size > 0 ? source.file_size : file_size_of(source.path);
    const auto row_bits = checked_product({h[column_count], h[band_count], h[element_size]});
    const auto data_bytes =
        row_bits ? checked_product({h[row_count], (*row_bits + kBitsPerByte - 1) / kBitsPerByte}) : std::nullopt;
    if (!extent_fits(file_size, h[header_size], data_bytes)) return kBilShortData;
    if (big_endian) h[element_size] = -h[element_size];

    h[x_max] = h[x_min] + (h[column_count] - 1) * h[x_spacing];
    if (has_uly) {
        h[y_min] = h[y_max] - (h[row_count] - 1) * h[y_spacing];
    } else {
        h[y_max] = h[y_min] + (h[row_count] - 1) * h[y_spacing];
    }
    summary_is_dummy(h);
    return 0;
}

} // namespace gridfile
