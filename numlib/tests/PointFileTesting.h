#pragma once
// Point files of the gridding engines (triangulation, minimum curvature,
// multigrid splines), written for their tests: headerless records of X and Y
// (two 8-byte or two 4-byte little-endian reals) followed by the channel
// values as 4-byte little-endian reals.
#include <fstream>
#include <string>
#include <vector>

#include "base/ByteWriter.h"

namespace point_file_test {

// One record: its position and its channel values, channel 1 first.
struct PointRecord {
    double x;
    double y;
    std::vector<float> channels;
};

// The bytes of a point file of RECORDS: X and Y as 8-byte reals when
// EIGHT_BYTE, else rounded to 4-byte reals; then each record's channels.
inline std::string point_file_bytes(const std::vector<PointRecord>& records, bool eight_byte = true) {
    base::ByteWriter w;
    for (const PointRecord& r : records) {
        if (eight_byte) {
            w.f64(r.x);
            w.f64(r.y);
        } else {
            w.f32(static_cast<float>(r.x));
            w.f32(static_cast<float>(r.y));
        }
        for (const float c : r.channels) w.f32(c);
    }
    return w.str();
}

// Writes the point file of RECORDS to PATH (replacing it); returns PATH.
inline std::string write_point_file(const std::string& path, const std::vector<PointRecord>& records,
                                    bool eight_byte = true) {
    const std::string bytes = point_file_bytes(records, eight_byte);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace point_file_test
