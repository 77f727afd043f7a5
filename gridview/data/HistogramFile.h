#pragma once
// The histogram file (.hst) of the grid viewer: the cumulative histogram with
// its value range, 16402 bytes, little-endian, packed:
//   offset  0   2 bytes  16-bit integer, version 1
//   offset  2   8 bytes  double, range low (the display range R(14))
//   offset 10   8 bytes  double, range high (R(15))
//   offset 18   16384    4096 32-bit integers, cumulative entries 1..4096
// No name, grid reference or histogram counts are stored. Headless.
#include <array>
#include <cstdint>
#include <string>

namespace Tessaly {

inline constexpr int64_t kHistogramFileBytes = 16402;
inline constexpr int16_t kHistogramFileVersion = 1;

struct HistogramFileContents {
    double low = 0.0;
    double high = 0.0;
    std::array<int32_t, 4096> cumulative{};
};

// Writes the file complete or not at all (an older file is then left as it
// was). status 0, or -1 after "An error occurred while writing the histogram: "
// and the reason.
void write_histogram_file(const std::string& path, const HistogramFileContents& contents, int32_t& status);

// Reads the whole file and checks it before anything is given back: `contents`
// changes only with status 0. A version other than 1 gives "This histogram
// file is not the correct format for a non-raster file"; a file that cannot
// be read, of another length or with a range that is not two finite numbers
// gives "An error occurred while reading the histogram file: " and the reason;
// both status -1.
void read_histogram_file(const std::string& path, HistogramFileContents& contents, int32_t& status);

} // namespace Tessaly
