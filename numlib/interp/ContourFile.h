#pragma once
// The contour-line file (CONTOUR_FILE): a byte stream of records, each framed
// by its payload length in bytes as a little-endian int32 before and after it
// (the layout of a sequential unformatted file with length markers).
//
//   header      22 bytes: int32 0, int32 0, int32 0, text "QOR_V3.0  "
//   extent      32 bytes: float64 x min, x max, y min, y max of the grid's nodes
//               (an older 16-byte form holds the same four values as float32)
//   per line    line header, 22 bytes: int32 piece count, int32 N (>= 1),
//               int32 label length, 10-character label; then the point record,
//               12 N bytes: N triplets of float32 x, y, g
//   end         22 bytes: int32 0, int32 -1, int32 0, 10 blanks
//
// Point x and y are offsets from the extent's x and y minimum (absolute
// coordinates in a file with the 16-byte extent); g is the steepness of the
// grid across the line at the point. Lines follow level by level.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/FileBytes.h"

namespace interp {

constexpr char kContourFileTag[] = "QOR_V3.0  ";
constexpr int32_t kContourLabelLength = 10;
constexpr int32_t kContourShortRecordBytes = 22; // header, line header and end records
constexpr int32_t kContourExtentBytes = 32;      // float64 extent
constexpr int32_t kContourOldExtentBytes = 16;   // float32 extent, absolute points
constexpr int32_t kContourEndMarker = -1;        // second integer of the end record

// The grid's node extent as the file's extent record holds it.
struct ContourExtent {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// Writes a contour file under a temporary name beside the target; commit()
// renames it over the target. Destroyed without commit(), it leaves the target
// as it was. Throws base::FileError when the file cannot be written.
class ContourFileWriter {
public:
    explicit ContourFileWriter(const std::filesystem::path& target);
    ~ContourFileWriter();
    ContourFileWriter(const ContourFileWriter&) = delete;
    ContourFileWriter& operator=(const ContourFileWriter&) = delete;

    void write_header(const ContourExtent& extent);
    // One line: its header record and its point record. `label` is the
    // 10-character label, `label_length` the position of its last non-blank.
    void write_line(int32_t piece_count, const char* label, int32_t label_length, int32_t n, const float* x,
                    const float* y, const float* g);
    void write_end();
    // Flushes, syncs and renames the file over the target.
    void commit();

private:
    void put_short_record(int32_t a, int32_t b, int32_t c, const char* text);
    void flush();

    std::unique_ptr<base::PositionedAtomicFile> file_;
    std::vector<unsigned char> buffer_;
    std::int64_t written_ = 0;
};

// One record of a contour file as a reader walks it.
struct ContourRecord {
    enum class Kind { header, line, end };
    Kind kind = Kind::end;
    int32_t first = 0;   // piece count of a line
    int32_t second = 0;  // N of a line; 0 header; negative end
    int32_t third = 0;   // label length of a line
    std::array<char, kContourLabelLength> text{};
    int32_t trailing_length = 0; // the trailing length of the 22-byte record as read
    // Header only: the extent and whether it was the older float32 form.
    ContourExtent extent;
    bool absolute_points = false;
    // Line only: the points as stored.
    std::vector<float> x, y, g;
};

// Walks a contour file as the contour masks read it: no look-ahead, the second
// integer of each 22-byte record deciding what follows, header text and
// trailing lengths not checked. next() returns nothing at the end of the file
// (or after the end record); a record cut short throws base::ShortRead.
class ContourFileReader {
public:
    explicit ContourFileReader(const std::filesystem::path& path);
    std::optional<ContourRecord> next();

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ended_ = false;
};

} // namespace interp
