#pragma once
// ProfileGeometry: the profile line of a GridViewer and the sampling along it,
// headless. The line runs from point 1 to point 2 (map units) with unit vector
// (line_ux, line_uy); "along" is measured from point 1, "across" positive to
// the right of the line looking from point 1 to point 2.
//
// Sampling reads the viewer's working grid (512-byte header, then rows of
// 4-byte reals) through the numeric library's cell interpolation, which
// interpolates by the Catmull-Rom cubic of the 4 x 4 nodes around a point and
// gives -1e32 outside the node extent widened by half a cell.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Tessaly {

inline constexpr int kMaxProfilePoints = 64;
inline constexpr float kNoValue = -1e32f;      // a sample without a value
inline constexpr float kNullLimit = -1e30f;    // values at or below are nulls

struct ProfileLine {
    int32_t profile_point_count = 0;                    // 0 none, 2 defined
    std::array<double, kMaxProfilePoints + 1> profile_x{};  // points 1..64 at [1..64]
    std::array<double, kMaxProfilePoints + 1> profile_y{};
    double line_ux = 0.0, line_uy = 1.0;
    double line_length = 0.0;
    double line_direction = 0.0;  // degrees clockwise from north, -180..180
};

// The drag (x1, x2, y1, y2 in map units) as the profile line: its unit vector
// and length; the ends are exchanged (and a grabbed handle 1 or 2 with them)
// when the larger component of the unit vector (y on a tie) is negative, so
// the line runs toward increasing x or y. A line of length 0 (or one that is
// not finite) leaves no profile: count 0, unit vector (0, 1).
void define_profile_line(const std::array<double, 4>& drag_extent, ProfileLine& line, int32_t& profile_handle);

struct ProfileHit {
    double along = 0.0, across = 0.0;
    int32_t code = 0;  // 0 none, 1 start, 2 end, 3 the line
};
// Within 10 pixels across the line: 1 within a tenth of the length of the
// start, else 2 of the end, else 3 between them; otherwise 0.
ProfileHit profile_line_hit_test(const ProfileLine& line, double x, double y, double pixel_size);

struct ProfilePosition {
    double along = 0.0, across = 0.0, map_x = 0.0, map_y = 0.0;
};
// A point of the profile picture (sw x sh of its own units; the line along its
// middle row, the same scale across as along) as map coordinates.
ProfilePosition profile_position_to_map(const ProfileLine& line, double x, double y, double sw, double sh);

struct ProfileSamples {
    std::vector<double> x, y;   // sample positions
    std::vector<float> value;   // kNoValue: none
    int32_t count() const { return static_cast<int32_t>(x.size()); }
};

// Positions every dx along the line's segments, the spacing carried across
// corners, the last one up to 0.01 dx beyond the end (a line of length 10 dx
// gives 11 samples). False (no positions) when the line is longer than 15 x nx
// cells, the spacing is not positive, or the line is not defined.
bool profile_sample_positions(const ProfileLine& line, double dx, int32_t nx, ProfileSamples& samples);

// Fills samples.value from the working grid `grid_file` described by the
// 17 + 22 header values; the interpolation's status (0 when sampled).
int32_t sample_profile_values(const std::string& grid_file, const std::array<int32_t, 17>& int_header,
                              const std::array<double, 22>& real_header, ProfileSamples& samples);

struct ProfileStatistics {
    int32_t count = 0;        // samples with a value
    double mean = 0.0;
    float minimum = 1e7f;     // as the statistics start
    float maximum = -1e7f;
};
ProfileStatistics profile_statistics(const std::vector<float>& values);

// The table handed to the graph: column 0 (1, 0), then (distance (i - 1) dx,
// value i) for samples i = 1..n.
struct PlotTable {
    std::vector<double> x, y;  // columns 0..n
};
PlotTable profile_plot_table(const ProfileSamples& samples, double dx);

// Where a graph position (distance d) lies: sample c (1-based) and the
// position moved toward sample c + 1 by the remaining fraction; `inside`
// false beyond the samples.
struct GraphSamplePosition {
    bool inside = false;
    int32_t sample = 0;
    double x = 0.0, y = 0.0;
};
GraphSamplePosition graph_position_to_sample(const ProfileSamples& samples, double distance, double dx);

} // namespace Tessaly
