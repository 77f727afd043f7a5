// Surfer grids (Golden Software), all little-endian, rows stored from the south:
//  - Surfer 6 binary (format 13, "DSBB"): a 56-byte header
//      "DSBB", int16 nodes per row, int16 rows, then doubles x min, x max,
//      y min, y max, z min, z max; 4-byte reals follow. Blank value 1.70141e38.
//  - Surfer 6 text (format 13, "DSAA"): five lines "DSAA", "nx ny",
//      "xmin xmax", "ymin ymax", "zmin zmax"; text values follow.
//  - Surfer 7 (format 14, "DSRB"): tagged sections, each an 8-byte tag (4-character
//      name, int32 length) and its bytes: "DSRB" (version), "GRID" (int32 rows,
//      int32 columns, doubles x and y of the south-western node, x and y spacing,
//      z min, z max, rotation, blank value), "DATA" (rows x columns doubles), and
//      others (fault lines) that this reader steps over by their lengths.
// Published as "Surfer Grid File Formats" (Golden Software).
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "base/ByteReader.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/HeaderReaders.h"
#include "numlib/gridfile/HeaderText.h"

namespace gridfile {

namespace {

// Statuses of read_surfer_header.
constexpr int32_t kSurferFileMissing = -2001;   // the file cannot be opened
constexpr int32_t kSurfer7Unusable = -2019;     // Surfer 7: no usable "GRID" section before "DATA", a
                                                // section that runs past the end of the file, a
                                                // "DATA" section shorter than the grid, or an extent
                                                // that is not a finite number
constexpr int32_t kSurfer6TextIncomplete = -2020; // Surfer 6 text: a header line missing, short or
                                                  // unreadable, fewer than 2 nodes per row or column,
                                                  // or an extent or spacing that is not a finite number
constexpr int32_t kSurfer6BinaryShort = -2021;  // Surfer 6 binary: the header or the values end early,
                                                // fewer than 2 nodes per row or column, or an extent
                                                // or spacing that is not a finite number

constexpr std::string_view kSurfer6BinaryId = "DSBB";
constexpr std::string_view kSurfer7Id = "DSRB";
constexpr std::string_view kGridTag = "GRID";
constexpr std::string_view kDataTag = "DATA";
constexpr std::size_t kIdBytes = 4;

constexpr std::size_t kSurfer6BinaryHeaderBytes = 56;
constexpr int32_t kSurfer6TextHeaderLines = 5;
constexpr int32_t kSurfer6BinaryElementBytes = 4;
constexpr int32_t kSurfer6TextElementSize = 1; // tells the value reader the grid is text
constexpr std::size_t kTagBytes = 8;
constexpr std::size_t kGridSectionBytes = 72;
constexpr int32_t kSurfer7ElementBytes = 8;
// The Surfer 6 blank value, as a single-precision number.
constexpr float kSurfer6Blank = 1.70141e38f;
// A Surfer 6 spacing is the extent over (nodes - 1).
constexpr int32_t kMinSurfer6Nodes = 2;

std::string read_id(std::ifstream& in) {
    std::string id(kIdBytes, ' ');
    if (!in.read(id.data(), static_cast<std::streamsize>(kIdBytes))) return {};
    return id;
}

int64_t stream_size(std::ifstream& in) {
    in.clear();
    in.seekg(0, std::ios::end);
    const int64_t size = static_cast<int64_t>(in.tellg());
    in.seekg(0, std::ios::beg);
    return size;
}

// Elements common to the Surfer 6 variants.
void set_surfer6(const GridHeaders& h, int32_t size_of_header, int32_t size_of_element) {
    h[x_spacing] = (h[x_max] - h[x_min]) / (h[column_count] - 1);
    h[y_spacing] = (h[y_max] - h[y_min]) / (h[row_count] - 1);
    h[header_size] = size_of_header;
    h[element_size] = size_of_element;
    h[storage_sense] = 1;
    h[element_kind] = kind_real;
    h[dummy_value] = static_cast<double>(kSurfer6Blank);
    h[z_mean] = h[dummy_value];
    h[z_std_dev] = h[dummy_value];
    h[z_base] = 0.0;
    h[z_multiplier] = 1.0;
}

int32_t read_surfer6_binary(std::ifstream& in, const GridHeaders& h) {
    const int64_t size = stream_size(in);
    unsigned char bytes[kSurfer6BinaryHeaderBytes];
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return kSurfer6BinaryShort;
    base::ByteReader header(bytes, sizeof bytes);
    header.skip(kIdBytes);
    h[column_count] = header.i16();
    h[row_count] = header.i16();
    h[x_min] = header.f64();
    h[x_max] = header.f64();
    h[y_min] = header.f64();
    h[y_max] = header.f64();
    h[z_min] = header.f64();
    h[z_max] = header.f64();
    if (h[column_count] < kMinSurfer6Nodes || h[row_count] < kMinSurfer6Nodes ||
        !all_finite(h[x_min], h[x_max], h[y_min], h[y_max]))
        return kSurfer6BinaryShort;
    const int64_t needed = static_cast<int64_t>(kSurfer6BinaryHeaderBytes) +
                           int64_t{h[column_count]} * h[row_count] * kSurfer6BinaryElementBytes;
    if (needed > size) return kSurfer6BinaryShort;
    set_surfer6(h, static_cast<int32_t>(kSurfer6BinaryHeaderBytes), kSurfer6BinaryElementBytes);
    // Finite extents can still be too far apart for a finite spacing.
    return geometry_is_finite(h) ? 0 : kSurfer6BinaryShort;
}

// Each of the four lines after "DSAA" gives its two values; a line that ends
// before both are read stops the header.
int32_t read_surfer6_text(const std::string& path, const GridHeaders& h) {
    TextLineFile file(path, is_file_unix(path));
    if (!file.is_open()) return kSurferFileMissing;
    if (!next_header_line(file)) return kSurfer6TextIncomplete;
    const auto pair_line = [&file](auto& first, auto& second) {
        const std::optional<std::string> line = next_header_line(file);
        return line && read_list(*line, first, second);
    };
    if (!pair_line(h[column_count], h[row_count]) || !pair_line(h[x_min], h[x_max]) ||
        !pair_line(h[y_min], h[y_max]) || !pair_line(h[z_min], h[z_max]))
        return kSurfer6TextIncomplete;
    if (h[column_count] < kMinSurfer6Nodes || h[row_count] < kMinSurfer6Nodes ||
        !all_finite(h[x_min], h[x_max], h[y_min], h[y_max]))
        return kSurfer6TextIncomplete;
    set_surfer6(h, kSurfer6TextHeaderLines, kSurfer6TextElementSize);
    // Finite extents can still be too far apart for a finite spacing.
    return geometry_is_finite(h) ? 0 : kSurfer6TextIncomplete;
}

// Surfer 7: walks the sections by their tags and lengths, from the "DSRB"
// section at the start of the file, until "DATA".
int32_t read_surfer7(std::ifstream& in, const GridHeaders& h) {
    const int64_t size = stream_size(in);
    bool have_grid = false;
    int64_t position = 0;
    while (position + static_cast<int64_t>(kTagBytes) <= size) {
        unsigned char tag[kTagBytes];
        in.seekg(position);
        if (!in.read(reinterpret_cast<char*>(tag), sizeof tag)) return kSurfer7Unusable;
        const std::string_view name(reinterpret_cast<const char*>(tag), kIdBytes);
        if (position == 0 && name != kSurfer7Id) return kSurfer7Unusable;
        const int64_t length = base::ByteReader::decode<int32_t>(tag + kIdBytes);
        const int64_t body = position + static_cast<int64_t>(kTagBytes);

        if (name == kDataTag) {
            if (!have_grid || h[row_count] <= 0 || h[column_count] <= 0) return kSurfer7Unusable;
            // More nodes than the file has bytes for are refused before their byte
            // count is formed (rows times columns times 8 passes 64 bits).
            const int64_t nodes = int64_t{h[row_count]} * h[column_count];
            if (nodes > size / static_cast<int64_t>(kSurfer7ElementBytes)) return kSurfer7Unusable;
            const int64_t needed = nodes * static_cast<int64_t>(kSurfer7ElementBytes);
            // The 4-byte length cannot state the size of a grid of 4 GB or more:
            // that grid is checked against the file alone.
            const uint32_t stated = base::ByteReader::decode<uint32_t>(tag + kIdBytes);
            if ((needed <= int64_t{UINT32_MAX} && stated < needed) || body + needed > size || body > INT32_MAX)
                return kSurfer7Unusable;
            h[header_size] = static_cast<int32_t>(body);
            return geometry_is_finite(h) ? 0 : kSurfer7Unusable;
        }
        if (length < 0 || body + length > size) return kSurfer7Unusable;
        if (name == kGridTag) {
            if (length < static_cast<int64_t>(kGridSectionBytes)) return kSurfer7Unusable;
            unsigned char bytes[kGridSectionBytes];
            if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return kSurfer7Unusable;
            base::ByteReader grid(bytes, sizeof bytes);
            h[header_size] = 0;
            h[element_size] = kSurfer7ElementBytes;
            h[storage_sense] = 1;
            h[element_kind] = kind_real;
            h[z_base] = 0.0;
            h[z_multiplier] = 1.0;
            h[row_count] = grid.i32();
            h[column_count] = grid.i32();
            h[x_min] = grid.f64();
            h[y_min] = grid.f64();
            h[x_spacing] = grid.f64();
            h[y_spacing] = grid.f64();
            h[z_min] = grid.f64();
            h[z_max] = grid.f64();
            h[rotation] = grid.f64();
            h[dummy_value] = grid.f64();
            h[z_mean] = h[dummy_value];
            h[z_std_dev] = h[dummy_value];
            // In reals: the counts are not checked yet, and the most negative
            // one less one is no integer (the DATA section refuses them).
            h[x_max] = h[x_min] + (static_cast<double>(h[column_count]) - 1) * h[x_spacing];
            h[y_max] = h[y_min] + (static_cast<double>(h[row_count]) - 1) * h[y_spacing];
            have_grid = all_finite(h[x_min], h[y_min], h[x_spacing], h[y_spacing], h[rotation]) &&
                        h[x_spacing] > 0.0 && h[y_spacing] > 0.0;
        }
        position = body + length; // "DSRB", "GRID" and any other section
    }
    return kSurfer7Unusable;
}

} // namespace

int32_t read_surfer_header(const HeaderSource& source, const GridHeaders& h) {
    std::ifstream in(source.path, std::ios::binary);
    if (!in.is_open()) return kSurferFileMissing;
    const std::string read = read_id(in);
    // Format 13 is told apart by the four bytes the detection kept, when it kept them.
    const std::string& id = source.probe_id.empty() ? read : source.probe_id;
    if (h[format_code] == kFormatSurfer7) return read_surfer7(in, h);
    if (id == kSurfer6BinaryId) {
        in.seekg(0);
        return read_surfer6_binary(in, h);
    }
    in.close();
    return read_surfer6_text(source.path, h);
}

} // namespace gridfile
