#pragma once
// The records the raster registration routines pass between them: the ten
// registration values, what the TIFF reader finds besides them, and the baseline
// of a section registered vertex by vertex.
#include <array>
#include <cstdint>
#include <vector>

namespace Module_image_defs_Kestrin {

inline constexpr int kIntHeaderEntries = 17;
inline constexpr int kRealHeaderEntries = 22;

// GRID_IHEADER and GRID_RHEADER, 1-based (element 0 unused); the numeric library
// takes them from element 1.
using IntHeader = std::array<int32_t, kIntHeaderEntries + 1>;
using RealHeader = std::array<double, kRealHeaderEntries + 1>;

// An extent not given by a registration file; an extent counts as set above -1e30.
inline constexpr double kUnsetExtent = -1e32;
inline constexpr double kSetThreshold = -1e30;

// A raster's registration as the readers give it and as pixel_to_world_scales
// completes it: once complete, the four sides are the world coordinates of the
// centres of the outer pixel columns and rows, and the spacings are positive.
struct RasterRegistration {
    double x_first = 0.0;    // world x of the west side
    double x_last = 0.0;     // world x of the east side
    double x_spacing = 0.0;  // cell width; 0: to be worked out
    double col_first = 0.0;  // pixel column of x_first; 0 when none was given
    double col_last = 0.0;   // pixel column of x_last; the width when none was given
    double y_bottom = 0.0;   // world y of the south side
    double y_top = 0.0;      // world y of the north side
    double y_spacing = 0.0;  // cell height (often negative in the file); 0: to be worked out
    double row_first = 0.0;  // pixel row of y_bottom; the height when none was given
    double row_last = 0.0;   // pixel row of y_top; 0 when none was given

    // Every extent unset and the other six values 0, as a reading starts.
    void clear_for_reading() {
        *this = RasterRegistration{};
        x_first = x_last = y_bottom = y_top = kUnsetExtent;
    }
};

// What the TIFF and GeoTIFF reader gives besides the registration values.
struct GeoTiffFindings {
    int32_t projected_cs_code = 0;   // ProjectedCSTypeGeoKey; unchanged without the key
    bool has_registration = false;   // a ModelTiepointTag was read
    bool is_section = false;         // three tiepoints whose Z values differ
    bool has_float_samples = false;  // SampleFormat 3 seen
    double section_x = 0.0;          // three tiepoints: map x of column 0
    double section_y = 0.0;          // three tiepoints: map y of column 0
    double section_z = 0.0;          // three tiepoints: Z of the start tiepoint
    double section_azimuth = 0.0;    // vertical section: direction of its line, degrees
    float value_min = -1e32f;        // statistics; -1e32 when not known
    float value_max = -1e32f;
    float value_mean = -1e32f;
    float value_std = -1e32f;
    float no_data = -1e32f;          // no-data value; -1e32 for none
};

// The baseline of a section listed vertex by vertex, entries 1..baseline_count.
// The arrays are dimensioned by the caller (resize(capacity)); a vertex past them
// is a reading failure.
struct Baseline {
    int32_t baseline_count = 0;
    std::vector<int32_t> baseline_vertex{0};      // index 0 unused
    std::vector<double> baseline_east{0.0};
    std::vector<double> baseline_north{0.0};
    std::vector<double> baseline_distance{0.0};
    std::vector<float> baseline_z{0.0f};

    // Room for vertices 1..capacity.
    void resize(int32_t capacity) {
        const size_t n = static_cast<size_t>(capacity < 0 ? 0 : capacity) + 1;
        baseline_vertex.assign(n, 0);
        baseline_east.assign(n, 0.0);
        baseline_north.assign(n, 0.0);
        baseline_distance.assign(n, 0.0);
        baseline_z.assign(n, 0.0f);
    }
    int32_t capacity() const { return static_cast<int32_t>(baseline_vertex.size()) - 1; }
};

// Registration of a georeference file: its first two entries and the length of
// the registered line.
struct GeoreferenceEntries {
    int32_t entry_count = 0;
    double first_x = 0.0, first_y = 0.0, first_z = 0.0;
    double second_x = 0.0, second_y = 0.0, second_z = 0.0;
    double line_length = 0.0;
};

} // namespace Module_image_defs_Kestrin
