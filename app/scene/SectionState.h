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
    std::array<float, 5> ReservedValues{};  // carried in the section file, used by nothing

    // Direction, box height and centre from the end points, length, top and bottom.
    // A length of 0 leaves the direction 0 rather than dividing by it.
    void derive_values();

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
    // The open boundary as a ring: [0] the next point, [1] the previous one. A
    // point whose two links are equal has left the boundary.
    std::vector<std::array<std::int32_t, 2>> boundary_links{std::array<std::int32_t, 2>{}};
    std::vector<DigitisedFace> faces{DigitisedFace{}};
    std::vector<std::array<float, 3>> face_normals{std::array<float, 3>{}};
    std::int32_t selected_point = 0;
    std::int32_t selected_face = 0, selected_edge = 0;
    // The edge the next facet is built on (first, second point).
    std::int32_t edge_start = 0, edge_end = 0;
    std::int32_t surface_closed = 0;  // 1: no open edge is left

    std::int32_t point_count() const { return static_cast<std::int32_t>(points.size()) - 1; }
    std::int32_t face_count() const { return static_cast<std::int32_t>(faces.size()) - 1; }
    // Appends a point (links 0, hole -1 until the caller sets them) and returns its index.
    std::int32_t add_point(const DigitisedPoint& p);
    // Appends a face with its unit normal and returns its index.
    std::int32_t add_face(const DigitisedFace& f, const std::array<float, 3>& normal);
    // Keeps points 1..n (n <= point_count()).
    void truncate_points(std::int32_t n);
    // Removes point i and renumbers the later ones (facets are not touched).
    void remove_point(std::int32_t i);
    // Points, facets, closed flag, current point and current edge all cleared.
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
    // Further drill-hole snapping options of the digitising window.
    bool snap_to_hole = false;               // "Snap digitised point to closest drillhole"
    std::int32_t snap_field_position = 0;    // 1-based entry of the field list, 0 none
    std::int32_t snap_action = 0;            // 1 top, 2 bottom, 3 top and bottom; 0 taken as 1
    float snap_separation = 0.0f;            // "Default separation between points"
    // The other display options of the digitising window (section point size,
    // colour and snap distance are above).
    float view_point_size = 0.1f;            // "Point Size (cm)" of the 3-D view
    std::int32_t view_point_colour = 0xFF0000;
    float view_transparency = 0.0f;          // 0..1
    float step_distance = 10.0f;             // step of the move bars

    // The action as the snapping rules use it (0 counts as 1).
    std::int32_t action() const { return snap_action < 1 ? 1 : snap_action; }
};

// One digitising session's ".def" content.
struct DigitisingSession {
    std::string ItemName;
    float DigitisingMode = kDigitisePoint;
    float PointSize = 0.1f;
    std::int32_t PointColour = 0xFF0000;
    float SnapDistance = 25.0f;
    float ViewPointSize = 0.1f;
    std::int32_t ViewPointColour = 0xFF0000;
    float ViewTransparency = 0.0f;
    bool HasViewValues = true;        // false: an older file with three values on line 3
    std::string MaxSideLength = "0";
    std::string EdgePadding;
    std::string PickingFile;
    std::int32_t SnapToHole = 0, SnapToField = 0;
    std::int32_t FieldPosition = 0, FieldNumber = 0;
    std::int32_t ValuePosition = 0, ValueColour = 65280;
    std::int32_t SnapAction = 1;
    float Separation = 0.0f;
    std::int32_t SnapOperator = 0;
    float SnapValue = 0.0f;
    bool HasSnapValues = true;        // false: an older file with the action alone on line 11
    std::string ParentName;
    bool HasParentName = true;        // false: an older file without line 12
};

// The sessions found under "Section Digitising" by the last listing.
struct DigitisingSessionEntry {
    std::string name;       // the ".3dp" file name without its extension
    std::string subfolder;  // relative to "Section Digitising", levels joined by "\"
    std::string path;       // full path of the ".3dp" file
};
using DigitisingSessionList = std::vector<DigitisingSessionEntry>;

// Section select state of a digitising pick.
enum SectionSelect : std::int32_t {
    kSelectNone = 0,
    kSelectGeneral = 1,
    kSelectDigitisedLine = 2,
    kSelectRepeat = 3,
    kSelectDrillhole = 4,
};

// The locator window's state, kept for the whole run; the main window also
// resets its extent and flags. Picture values are twips, origin top left.
struct LocatorState {
    // The world box the pictures show; x min >= x max (or y) means "fit to the model".
    double x_min = 0.0, x_max = 0.0, y_min = 0.0, y_max = 0.0, z_min = 0.0, z_max = 0.0;
    // Plan fit: margins, scales (twips per world unit) and drawable size.
    float mx = 0.0f, my = 0.0f, sx = 1.0f, sy = 1.0f, plan_width = 0.0f, plan_height = 0.0f;
    // Side fit: its horizontal scale is sx.
    float mz = 150.0f, sz = 1.0f, side_height = 0.0f;
    // What the current vectors, outline, slab and cursor were drawn from.
    std::array<double, 3> viewer{}, look_at{}, cursor{};
    double start_x = 0.0, start_y = 0.0, end_x = 0.0, end_y = 0.0, top = 0.0, bottom = 0.0;
    double slab_level = 0.0, slab_ox = 0.0, slab_oy = 0.0;
    bool open = false, view_drawn = false, view_update_running = false, section_drawn = false, slab_drawn = false;
    bool cursor_drawn = false, cursor_update_running = false, mouse_busy = false;
    float marker_x = -99999.0f, marker_plan_y = -99999.0f, marker_side_y = -99999.0f;
    bool look_at_drag = false;
    std::int32_t drag_source = -1;          // 0 plan, 1 side, -1 none
    std::array<float, 3> drag_pan{};
    std::array<double, 3> drag_look_at{};
    std::string background_path;            // drawn behind the plan picture
    // Baseline editing.
    bool baseline_drag = false;
    std::int32_t handle = -1;
    std::array<double, 3> reference{};
    double saved_start_x = 0.0, saved_start_y = 0.0, saved_end_x = 0.0, saved_end_y = 0.0;
    double saved_top = 0.0, saved_bottom = 0.0;
    bool digitising = false;
    std::int32_t click_state = -1;          // -1 waiting for the first point, 1 first point set
    bool over_line = false;
    float band_start_x = 0.0f, band_start_y = 0.0f, band_end_x = -99999.0f, band_end_y = -99999.0f;
    std::array<double, 2> first_point{};
    bool on_top = true;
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
LocatorState& locator_state();
DigitisingSessionList& digitising_sessions();
// Start values for all four (tests, a new model).
void reset_section_state();

} // namespace sections
