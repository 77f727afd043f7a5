#pragma once
// Stored lines of text grid files turned into single-precision values.
//
// The text formats the grid conversion reads, each after its header lines:
//  - GXF (format 3): after the line holding "#GRID", plain numbers in free
//    format, or (GTYPE, element_size, 1 to 4) values compressed to that many
//    characters: base 90, digits "%" (0) to "~" (89), "!!.." a dummy, '"'..
//    a repeat marker followed by the count and the value (GXF revision 3.0);
//  - $$GRID$$ (format 7): values coded in 1 to 3 characters, base 64 with
//    digits ":" (0) to "y" (63), "z.." a dummy, "~c" repeating the value before
//    it c - 31 times; stored value / multiplier + base;
//  - ArcInfo ASCII (format 9) and Surfer text (format 13): plain numbers;
//  - ZMap (format 24): columns of fixed-width fields, row_lead_bytes fields per
//    line, row_trail_bytes characters wide, from column first_value_column.
// Each stored line (row or column, by the storage sense) begins on a new text
// line. The file is read with the line ends that ISFILEUNIX reports.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numlib/gridfile/GridHeaders.h"

namespace gridfile {

// Statuses of the text readers. A stored line that cannot be read gives
// stored_line_status(k), -1000 - k.
namespace text_line_status {
constexpr int32_t kGxfNoGridLine = -27;   // GXF: no line holding "#GRID" before the end of the file
constexpr int32_t kZmapBadHeader = -1001; // ZMap: a header line cannot be read, or the last does not begin with "@"
constexpr int32_t kStoredLineBase = -1000; // stored line k: -1000 - k
} // namespace text_line_status

// Statuses of the two gatherers below.
constexpr int32_t kGatherLineUnreadable = -1; // a line cannot be read (also the end of the file)
constexpr int32_t kGatherMalformed = -2;      // a value is cut short, holds a character outside its code, or
                                              // repeats with no value before it; or the width is not supported

// -1000 - k, the status of stored line k (kept within 32 bits).
int32_t stored_line_status(int64_t k);

// The lines of a text file, read with the line end `terminator` (0 CR LF,
// 1 LF, 2 CR, otherwise any), for both whole-line reads and Fortran
// list-directed reads that go on over as many lines as they need. A file that
// cannot be opened reads as an empty file.
class TextGridLines {
public:
    TextGridLines(const std::string& path, int32_t terminator);
    ~TextGridLines();
    TextGridLines(const TextGridLines&) = delete;
    TextGridLines& operator=(const TextGridLines&) = delete;

    // The next line whole; nothing at the end of the file or when it cannot be read.
    std::optional<std::string> next_line();
    // The next line as a Fortran read into a `width`-character buffer sees it:
    // cut to `width` characters and blank-padded to that width.
    std::optional<std::string> next_record(size_t width);
    // One list-directed READ of values.size() reals starting at the next line:
    // false when a value is malformed or the data end first. A null value or a
    // slash leaves the element as it was.
    bool read_values(std::span<float> values);
    // Lines read so far.
    int64_t line_number() const;
    // Bytes of the file not yet handed out as lines (a line end counted for
    // each line cut but not handed out); nothing when the file is not open.
    std::optional<int64_t> bytes_left() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// READ_GRID_CHAR_ROW: gathers into `buffer` the characters of `count` $$GRID$$
// values of `nchar` (1 to 3) characters, reading lines as needed. With exactly
// 3 header lines each line holds up to 124 / nchar values taken as they stand;
// otherwise each line's significant part (to its last non-blank among the
// first 124 characters) is expanded from the left, "~c" repeating the value
// before it c - 31 times. Values beyond `count` on the last line are dropped.
// 0, kGatherLineUnreadable or kGatherMalformed.
int32_t read_grid_char_row(TextGridLines& lines, int32_t header_lines, int32_t nchar, int64_t count,
                           std::string& buffer);

// READ_GXF_COMPRESSED_VALUES: decodes `count` compressed GXF values of `nchar`
// (1 to 4) characters into `values` (-1 for a dummy), reading 80-character
// lines as needed and passing over lines that begin with "$" or a blank.
// 0, kGatherLineUnreadable or kGatherMalformed.
int32_t read_gxf_compressed_values(TextGridLines& lines, int64_t count, int32_t nchar, std::span<int32_t> values);

// The value of one $$GRID$$ code of `nchar` characters before scaling, or -1
// for the dummy code ("z" repeated); nothing when a character lies outside the code.
std::optional<int64_t> dollar_grid_code(std::string_view code);

// Reader of the stored lines of one text grid file. The grid conversion makes
// it once per file, calls pass_header() once and then read_line() for every
// stored line k = 1, 2, ... in file order, selected or not.
class TextGridReader {
public:
    // `iheader`, `rheader`: the records the header reader filled for the file;
    // `tolerance`: dummy_tolerance(RHDR(7)); `terminator`: ISFILEUNIX's answer.
    TextGridReader(const std::string& path, int32_t terminator, const int32_t* iheader, const double* rheader,
                   double tolerance);
    ~TextGridReader();

    // Values in one stored line: nx in row mode, ny in column mode.
    int64_t values_per_line() const { return n_; }
    bool by_columns() const { return by_columns_; }

    // Passes over the header lines: 0, text_line_status::kGxfNoGridLine or
    // text_line_status::kZmapBadHeader (a missing file fails here for GXF and
    // ZMap, at the first stored line for the others).
    int32_t pass_header();

    // Whether what is left of the file after pass_header() can hold `lines`
    // stored lines: false when it is shorter than the fewest bytes that many
    // lines take (least_line_bytes() each). A file that is not open fits: its
    // first stored line fails as it always did.
    bool fits_in_rest_of_file(int64_t lines) const;
    // The fewest bytes one stored line of values_per_line() values takes: a
    // byte per value, except where a repeat code lets a few characters stand
    // for many values (compressed GXF, $$GRID$$ rows with repeats).
    int64_t least_line_bytes() const;

    // Reads stored line k into `values` (at least values_per_line() elements)
    // in geographic order, dummies -1e32, the values as stored (the caller
    // applies the z base and multiplier; $$GRID$$ codes become their values): 0, stored_line_status(k), or for
    // ZMap -(number of the line in the file) when a data line cannot be read.
    int32_t read_line(int64_t k, std::span<float> values);

private:
    enum class Kind { plain, gxf_plain, gxf_compressed, dollar_grid, zmap };

    int32_t read_plain(int64_t k, std::span<float> line);
    int32_t read_gxf_compressed(int64_t k, std::span<float> line);
    int32_t read_dollar_grid(int64_t k, std::span<float> line);
    int32_t read_zmap(int64_t k, std::span<float> line);

    TextGridLines lines_;
    Kind kind_ = Kind::plain;
    int32_t header_lines_ = 0;
    int32_t nchar_ = 0;
    int64_t n_ = 0;
    bool by_columns_ = false;
    bool reverse_values_ = false;
    double dummy_ = kDummy;
    double tolerance_ = 0.0;
    double z_base_ = 0.0;       // $$GRID$$ codes: code / multiplier + base
    double z_multiplier_ = 1.0;
    // ZMap fields and the reader's place in the current line.
    int64_t zmap_per_line_ = 0;
    int64_t zmap_width_ = 0;
    int64_t zmap_first_column_ = 1;
    std::string zmap_line_;
    int64_t zmap_next_field_ = 0;
    bool zmap_used_up_ = true;
    int64_t zmap_line_count_ = 0;
    // Reused from line to line.
    std::string chars_;
    std::vector<int32_t> codes_;
};

} // namespace gridfile
