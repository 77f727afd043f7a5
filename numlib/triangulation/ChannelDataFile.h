#pragma once
// The point files of the gridding engines (triangulation, minimum curvature,
// multigrid splines) and the value transforms they grid under.
//
// Layout: a headerless binary stream of point records, little-endian IEEE, no
// record markers. Each record is X and Y (two 4-byte reals, or two 8-byte reals
// when the coordinate-precision flag is 1) followed by NCHAN 4-byte real channel
// values. The file ends at its end; an incomplete last record is ignored.
//
// Which records an engine skips (the dummy value, an extent, a logarithm of a
// value that is not positive) differs between the engines, so the reader only
// delivers records and the engines filter them.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace triangulation {

// Coordinate-precision flag: 8-byte X and Y. Any other value means 4-byte.
constexpr int32_t kEightByteCoordinates = 1;

// Value transform codes of the gridding engines. The output writers undo them.
constexpr int32_t kTransformLog = 2;       // natural logarithm; values not above 0 are skipped
constexpr int32_t kTransformSignedLog = 3; // ln z + 1 above 1, -1 - ln(-z) below -1, z between

// Applies transform `code` to `value` in single precision. Returns false when
// the value cannot be transformed and its record is to be skipped (a logarithm
// of a value that is not above 0); any code but 2 and 3 leaves the value alone.
bool transform_value(int32_t code, float& value);

// One point record: the coordinates widened to 8 bytes (a 4-byte coordinate is
// widened exactly) and the channel values.
struct ChannelRecord {
    double x = 0.0;
    double y = 0.0;
    std::vector<float> channels; // NCHAN values; channel k (1-based) is channels[k - 1]
};

// Sequential reader of a point file through a large buffer.
class ChannelDataFile {
public:
    ~ChannelDataFile();
    ChannelDataFile(const ChannelDataFile&) = delete;
    ChannelDataFile& operator=(const ChannelDataFile&) = delete;

    // Opens `path` for reading; nullptr when it cannot be opened or NCHAN < 1.
    static std::unique_ptr<ChannelDataFile> open(const std::string& path, int32_t coordinate_precision,
                                                 int32_t nchan);

    // Next complete record into `record`; false at the end of the file, at an
    // incomplete last record or on a read error.
    bool next(ChannelRecord& record);

    // Back to the first record.
    void rewind();

    int32_t channel_count() const { return nchan_; }
    bool eight_byte_coordinates() const { return eight_byte_; }
    // Bytes in one record.
    size_t record_size() const { return record_size_; }

private:
    ChannelDataFile(std::FILE* file, bool eight_byte, int32_t nchan);
    bool fill();

    std::FILE* file_;
    bool eight_byte_;
    int32_t nchan_;
    size_t record_size_;
    std::vector<unsigned char> buffer_;
    size_t begin_ = 0; // first unread byte in buffer_
    size_t end_ = 0;   // one past the last valid byte in buffer_
    bool at_end_ = false;
};

// The rotation of a gridding engine's working lattice against its output
// lattice, from the caller's rotation in degrees: the angle is -ROTATION reduced
// by the remainder modulo 360, then by 180 above 180 and below -180. Below 0.1
// degree in size (or not a number) it is no rotation: angle and sine 0, cosine 1.
// Sine and cosine are of the angle in radians with pi = 3.1415925, all in single
// precision, as the engines have always formed them.
struct LatticeRotation {
    bool rotated = false;
    float angle = 0.0f; // degrees
    float sina = 0.0f;
    float cosa = 1.0f;
};
LatticeRotation lattice_rotation(float rotation_degrees);

// Whether the minimum-curvature engine treats a frame turned by ANGLE degrees
// as rotated: |ANGLE| not below 0.1 degree (not a number counts as rotated).
bool frame_rotated(float angle);

// The position of (x, y) in the frame of a lattice whose first node is
// (X0, Y0) and whose cells are DX x DY: ((x - X0)/DX, (y - Y0)/DY), or, rotated,
// ((COSA(x - X0) + SINA(y - Y0))/DX, (-SINA(x - X0) + COSA(y - Y0))/DY).
struct FramePoint {
    double x;
    double y;
};
inline FramePoint frame_point(double x, double y, bool rotated, float sina, float cosa, double x0, double y0,
                              double dx, double dy) {
    const double ux = x - x0;
    const double uy = y - y0;
    if (!rotated) return {ux / dx, uy / dy};
    return {(cosa * ux + sina * uy) / dx, (-sina * ux + cosa * uy) / dy};
}

// The value the minimum-curvature engine grids from `record`: channel ZCHAN
// under transform VMODE. False when the record is skipped: the value equals
// DUMMY, or the transform cannot take it.
inline bool minc_record_value(const ChannelRecord& record, int32_t zchan, float dummy, int32_t vmode, float& value) {
    value = record.channels[static_cast<size_t>(zchan - 1)];
    return value != dummy && transform_value(vmode, value);
}

// Extremes of the accepted points of a point file in the frame of a lattice.
struct DataExtent {
    double xmin = 0.0;
    double xmax = 0.0;
    double ymin = 0.0;
    double ymax = 0.0;
};

// MINC_DATA_EXTENT: the lowest and highest frame coordinates of the records of
// `file` that are not skipped (value of channel ZCHAN equal to DUMMY, or not
// above 0 under the logarithm transform). The frame coordinates of (x, y) are
// ((x - X0)/DX, (y - Y0)/DY) when |ROT| < 0.1 degree, else
// ((COSA(x - X0) + SINA(y - Y0))/DX, (-SINA(x - X0) + COSA(y - Y0))/DY).
// The file is rewound first. With no accepted record the extremes stay at
// +1e32 (minima) and -1e32 (maxima), so a caller sees an empty extent as a
// minimum that is not below its maximum. Returns 0, or -1 when ZCHAN is not a
// channel of the file's records.
int32_t minc_data_extent(ChannelDataFile& file, int32_t zchan, float dummy, int32_t vmode, float rot,
                         float sina, float cosa, double x0, double y0, double dx, double dy,
                         DataExtent& extent);

} // namespace triangulation
