#pragma once
// The current section, the digitised points and the digitising and section-window
// state that the 3D view reads: the section line and box, the zoom and offsets of
// the section windows, the points and triangulated surface of the digitiser, and
// which section windows are open. One instance of each for the process, on the
// user-interface thread.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sections {

struct SectionDefinition {
    double X1 = 0.0, Y1 = 0.0, Z1 = 0.0;  // first point of the line
    double X2 = 0.0, Y2 = 0.0, Z2 = 0.0;  // second point
    double DirX = 0.0, DirY = 0.0;        // unit horizontal direction, first to second point
    double SectionHeight = 0.0;           // Top - Bottom
    double Length = 0.0;                  // above 0: a section is defined
    double CentreX = 0.0, CentreY = 0.0, CentreZ = 0.0;
    double LineAzimuth = 0.0;             // degrees clockwise from north
    double LineInclination = 0.0;         // degrees upward
    double Reserved = 0.0;
    double LeftThickness = 0.0, RightThickness = 0.0;
    double Top = 0.0, Bottom = 0.0;
    double SectionStep = 0.0;
    double VerticalRatio = 1.0;           // V:H of the section windows
    std::int16_t SectionViewShown = 0;
    std::int16_t SectionPlaneShown = 0;
    std::int16_t SectionFlag3 = 0;
    std::int16_t SectionFlag4 = 0;
    std::int16_t FramePushed = 0;
    float FrameCentreX = 0.0f, FrameCentreY = 0.0f, FrameCentreZ = 0.0f;
    float FrameHalfWidth = 0.0f, FrameHalfHeight = 0.0f;
    float Zoom = 1.0f;                    // at least 1
    float AlongOffset = 0.0f, UpOffset = 0.0f;  // world units
    float VisibleLength = 0.0f, VisibleHeight = 0.0f;
    double PlanLevel = 0.0, PlanUp = 0.0, PlanDown = 0.0, PlanStep = 0.0, PlanWidth = 0.0;
    float SlaveOffset = 50.0f;

    bool any_display_flag() const {
        return SectionViewShown != 0 || SectionPlaneShown != 0 || SectionFlag3 != 0 || SectionFlag4 != 0;
    }
};

// One digitised point: world x, y, z, then display x, y, z (z before the
// vertical exaggeration).
using DigitisedPoint = std::array<double, 6>;
// A face: three point indices (from 1), then the neighbouring face across the
// edges 1-2, 2-3 and 3-1 (0: none, a boundary edge).
using DigitisedFace = std::array<std::int32_t, 6>;

struct DigitisedPointSet {
    // Element 0 of the point, face and normal tables is not used: indices run from 1.
    std::vector<DigitisedPoint> points{DigitisedPoint{}};
    std::vector<std::int32_t> point_type{0}, hole_index{0};
    std::vector<std::string> point_name{std::string()};
    std::vector<DigitisedFace> faces{DigitisedFace{}};
    std::vector<std::array<float, 3>> face_normals{std::array<float, 3>{}};
    std::int32_t selected_point = 0;
    std::int32_t selected_face = 0, selected_edge = 0;

    std::int32_t point_count() const { return static_cast<std::int32_t>(points.size()) - 1; }
    std::int32_t face_count() const { return static_cast<std::int32_t>(faces.size()) - 1; }
    // Appends a point and returns its index.
    std::int32_t add_point(const DigitisedPoint& p);
    // Appends a face with its unit normal and returns its index.
    std::int32_t add_face(const DigitisedFace& f, const std::array<float, 3>& normal);
    void clear();
};

enum DigitiseAction : std::int32_t { kDigitisePoint = 1, kDigitiseSurface = 2 };

struct DigitisingState {
    float digitise_action = kDigitisePoint;
    std::int16_t digitising_active = 0;
    bool digitising_paused = false;
    float point_size = 0.1f;              // "Point Size (cm)"
    std::int32_t colour = 0xFF0000;       // "Object Colour", packed RGB (blue)
    float snap_distance = 25.0f;
    bool snap_holes_shown = false;
    // Snapping choices of the digitiser window, read when the snapping drill holes
    // are drawn.
    bool snap_to_field = false;              // "Snap to interval using field"
    std::int32_t snap_field = 0;             // chosen field, 0 none
    std::int32_t snap_field_categories = 0;  // that field's category count (0: a numeric field)
    std::int32_t snap_value = 0;             // chosen category value, 1-based, 0 none
    std::int32_t snap_value_colour = 0;      // its packed RGB colour
    std::int32_t snap_operator = 0;          // numeric fields: 0 at or above the threshold, 1 at or below
    float snap_threshold = 0.0f;
    bool snap_traces_shown = false;          // "Display drillhole snapping traces"
    bool snap_apply_to_main = false;         // "Apply to Orvelle": the traces in the 3-D view too
    std::string snap_file_path;              // the drill-hole snapping file last read
};

// Section select state of a digitising pick.
enum SectionSelect : std::int32_t {
    kSelectNone = 0,
    kSelectGeneral = 1,
    kSelectDigitisedLine = 2,
    kSelectRepeat = 3,
    kSelectDrillhole = 4,
};

struct SectionWindowsState {
    bool section_open = false, plan_open = false, slave_open = false;
    bool digitise_open = false, locator_open = false;
    bool section_defined = false;
    std::int32_t section_select = kSelectNone;
    bool section_cursor_shown = false;
    // The windows' drawing handles, recorded when they load (0 until then).
    std::intptr_t section_dc = 0, plan_dc = 0, slave_dc = 0;
    // Drawing areas in pixels; bottom_offset is the height of the window's bottom
    // status bar below the area.
    struct DrawingArea {
        std::int16_t width = 0, height = 0, bottom_offset = 0;
    };
    DrawingArea section_area, plan_area;  // the slave section uses the section's
    // Viewport and matrices of the last paint (the slave section shares the section's).
    std::array<std::int32_t, 4> section_viewport{}, plan_viewport{};
    std::array<double, 16> section_modelview{}, section_projection{};
    std::array<double, 16> plan_modelview{}, plan_projection{};
};

SectionDefinition& section_definition();
DigitisedPointSet& digitised_points();
DigitisingState& digitising_state();
SectionWindowsState& section_windows();
// Start values for all four (tests, a new model).
void reset_section_state();

} // namespace sections
