/*
 * Loads a drill-hole dataset for snapping and draws its sample intervals as coloured, pickable
 * lines. read_snap_drillholes parses a file into a fresh set and swaps it into the one
 * drillhole_snap_set(), from which draw_snap_drillholes paints on each call. A hole is drawn when
 * it is switched on, has intervals and passes within reach of the 3-D cursor (snap_hole_distance);
 * each interval must also pass the field filter (snap_interval_shown). In a selection pass the
 * intervals carry names built from hole and row. Digitised points are kept in a separate set,
 * which add_digitised_point fills and find_snap_point searches.
 */
#include "app/view3d/OpenGL_snap_drillholes.h"

#include <GL/gl.h>

#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_drawing.h"
#include "app/scene/DrawingState.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/SectionState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_setup.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewOverlays.h"
#include "base/BasicNumbers.h"
#include "base/ByteReader.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"
#include "platform/UiServices.h"

namespace OpenGL {

namespace {

constexpr std::size_t kIntegerBytes = 4;
constexpr std::size_t kDoubleBytes = 8;
constexpr std::size_t kTextLengthBytes = 2;
constexpr std::size_t kCollarColumns = 6;
constexpr std::size_t kDirectionColumns = 5;
constexpr std::size_t kReservedTailIntegers = 4;
constexpr std::size_t kValueColumnOffset = 4;  // field f is column 4 + f

constexpr std::int16_t kTypeInt16 = 2;
constexpr std::int16_t kTypeInt32 = 3;
constexpr std::int16_t kTypeSingle = 4;
constexpr std::int16_t kTypeDouble = 5;
constexpr std::int16_t kTypeText = 8;

constexpr double kVerticalHoleTerm = 0.0001;  // t3 below this: a vertical hole
constexpr double kDrawReach = 10000.0;        // world units from the 3-D cursor
constexpr float kGeologyTransparency = 0.3f;
constexpr const char* kGeologyBranch = "\\Geology";

// Drawing failures of one set are shown once, not on every repaint.
bool& draw_error_reported() {
    static bool reported = false;
    return reported;
}

// Adds two things to the byte reader: a size test to run before a table is allocated, and the
// file's text form.
class SnapFileReader {
public:
    SnapFileReader(const std::vector<std::uint8_t>& bytes, const std::string& path) : r_(bytes.data(), bytes.size(), path) {}

    base::ByteReader& r() { return r_; }

    // Fails unless `count` items of at least `each` bytes can still be in the file.
    void need(std::uint64_t count, std::uint64_t each, const std::string& what) {
        const std::uint64_t remaining = r_.remaining();
        // Dividing avoids the overflow that count * each could have. With 100 bytes left and 8 per
        // entry, 12 entries pass and 13 fail. A corrupt count is thus refused before memory is
        // reserved for it.
        if (each != 0 && count > remaining / each)
            throw std::runtime_error(what + " (" + std::to_string(count) + " entries) need at least " +
                                     std::to_string(count) + " x " + std::to_string(each) + " bytes, but only " +
                                     std::to_string(remaining) + " bytes remain at byte " +
                                     std::to_string(r_.position()) + " of the file");
    }

    std::string text() {
        // A text is a 16-bit byte count followed by that many Windows-1252 bytes, without a
        // terminator.
        const std::uint16_t n = r_.u16();
        return base::cp1252_to_utf8(r_.raw(n));
    }

private:
    base::ByteReader r_;
};

void require_count(std::int32_t value, const char* name) {
    if (value < 0) throw std::runtime_error(std::string("the ") + name + " " + std::to_string(value) + " is negative");
}

bool is_plan_window() {
    const std::intptr_t plan = sections::section_windows().plan_dc;
    // drawing_dc is the handle PaintSection stored for the window being painted. A plan handle of
    // 0 must not match, since an unset drawing handle would then look like the plan.
    return plan != 0 && view3d::scene_draw_state().drawing_dc == plan;
}

// True when the item and every one of its ancestors are shown.
bool shown_with_ancestors(const OpenGL_display_list::ItemList& list, std::size_t index) {
    std::size_t steps = 0;
    // The step limit ends the walk when ChildOf links form a loop; such an item counts as shown if
    // no hidden item was met. A parent index outside the list ends the walk in the same way.
    for (std::size_t i = index; i > 0 && i < list.size() && steps <= list.size(); ++steps) {
        const ThreeD_Graphic_Item& item = list[i];
        if (item.Show == 0) return false;
        // A parent of 0 or less, or the item itself, marks the top of the tree.
        if (item.ChildOf <= 0 || static_cast<std::size_t>(item.ChildOf) == i) break;
        i = static_cast<std::size_t>(item.ChildOf);
    }
    return true;
}

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Draws the shown items of the geology branch half-transparent over the traces. It blends with
// lighting off and leaves blending off and lighting on.
void draw_geology_items() {
    auto& list = OpenGL_display_list::item_list();
    const VBTreeView* tree = view3d::view_rendering().model_tree;
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (std::size_t i = 1; i < list.size(); ++i) {
        const std::string path = trimmed(list[i].PathName);
        // Compares the first 8 characters, the length of the branch name with its backslash, so
        // every path that begins with it matches. Shorter paths do not.
        if (path.compare(0, 8, kGeologyBranch) != 0 || !shown_with_ancestors(list, i)) continue;
        const float kept = list[i].Transparency;
        // The item drawing reads the transparency from the item, so the value is swapped for this
        // one call and put back before the status is tested; a break must not leave it changed.
        list[i].Transparency = kGeologyTransparency;
        std::int32_t status = 0;
        OpenGL_display_list::OGL_draw_graphic_list_item(static_cast<std::int32_t>(i), nullptr, tree, status);
        list[i].Transparency = kept;
        if (status < 0) break;
    }
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
}

} // namespace

// Text is returned as it is, integers without decimals, and the remaining types in the general
// number form of CStr.
std::string CategoryValue::display_text() const {
    switch (type) {
    case kTypeText: return text;
    case kTypeInt16:
    case kTypeInt32: return base::Format(number, "0");
    default: return base::CStr(number);
    }
}

// Rows count from 1 and columns from 0, and the table is stored row by row with an unused row 0.
// With 6 columns, row 2 and column 3 are element 2 * 6 + 3 = 15. The drawing relies on the
// exception for any index outside the table.
double DrillholeSnapSet::point(std::int32_t row, std::int32_t column) const {
    if (row < 1 || row > PointCount || column < 0 || column >= columns())
        throw std::out_of_range("sample row " + std::to_string(row) + " column " + std::to_string(column) +
                                " is outside the sample table");
    return Points[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns()) + static_cast<std::size_t>(column)];
}

// The one set shared by loading, drawing and picking. Loading assigns to it in place, so a
// reference obtained earlier sees the new contents.
DrillholeSnapSet& drillhole_snap_set() {
    static DrillholeSnapSet set;
    return set;
}

// Reads the tables strictly in file order, since each one starts where the last ended, and checks
// each large table against the remaining bytes before allocating it. Any inconsistency throws, so
// a returned set is complete and its drawable ranges lie inside the sample table.
DrillholeSnapSet parse_snap_drillholes(const std::string& path) {
    const std::vector<std::uint8_t> bytes = base::read_file_bytes(path);
    SnapFileReader in(bytes, path);
    base::ByteReader& r = in.r();
    DrillholeSnapSet s;

    s.HoleCount = r.i32();
    s.FieldCount = r.i32();
    s.PointCount = r.i32();
    s.HoleTableSize = r.i32();
    r.i32();  // reserved
    s.PickStride = r.i32();
    s.CategoryCount = r.i32();
    r.i32();  // reserved
    require_count(s.HoleCount, "hole count");
    require_count(s.FieldCount, "field count");
    require_count(s.PointCount, "point count");
    require_count(s.HoleTableSize, "hole table size");
    require_count(s.CategoryCount, "category count");
    if (s.FieldCount > DrillholeSnapSet::kMaxFields)
        throw std::runtime_error("the field count " + std::to_string(s.FieldCount) + " is above " +
                                 std::to_string(DrillholeSnapSet::kMaxFields));
    // Holes 1 to HoleCount index the names, ranges and collars, which are all sized by
    // HoleTableSize.
    if (s.HoleCount > s.HoleTableSize)
        throw std::runtime_error("the hole count " + std::to_string(s.HoleCount) + " is above the hole table size " +
                                 std::to_string(s.HoleTableSize));
    if (s.HoleCount > 0 && s.PickStride < 1)
        throw std::runtime_error("the pick stride " + std::to_string(s.PickStride) + " is below 1");
    // The drawing builds pick names as PickStride * hole + offset in 32-bit arithmetic. The extra
    // stride leaves room for the offsets of the last hole: stride 1000 and 50 holes need 51000.
    // The product is formed in 64 bits so that the test itself cannot overflow.
    if (static_cast<std::int64_t>(s.PickStride) * (static_cast<std::int64_t>(s.HoleCount) + 1) >
        std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("the pick stride " + std::to_string(s.PickStride) + " is too large for " +
                                 std::to_string(s.HoleCount) + " holes");

    // Names and collars have an entry 0 in the file. The point ranges start at hole 1, so their
    // entry 0 is filled here with zeros.
    const std::uint64_t holes = static_cast<std::uint64_t>(s.HoleTableSize) + 1;
    in.need(holes, kTextLengthBytes, "the hole names");
    s.HoleNames.reserve(holes);
    for (std::uint64_t h = 0; h < holes; ++h) s.HoleNames.push_back(in.text());

    in.need(2 * static_cast<std::uint64_t>(s.HoleTableSize), kIntegerBytes, "the hole point ranges");
    s.HolePointRange.assign(holes, {0, 0});
    for (std::uint64_t h = 1; h < holes; ++h) {
        s.HolePointRange[h][0] = r.i32();
        s.HolePointRange[h][1] = r.i32();
    }

    const std::uint64_t columns = static_cast<std::uint64_t>(s.columns());
    in.need(static_cast<std::uint64_t>(s.PointCount) * columns, kDoubleBytes, "the sample points");
    s.Points.assign((static_cast<std::uint64_t>(s.PointCount) + 1) * columns, 0.0);
    // Row 0 is not in the file and stays zero, so reading starts one row in. Three points of 6
    // columns make 24 values, of which the last 18 are read.
    for (std::uint64_t k = columns; k < s.Points.size(); ++k) s.Points[k] = r.f64();

    in.need(holes * kCollarColumns, kDoubleBytes, "the hole collars");
    s.HoleCollars.assign(holes, {});
    for (auto& row : s.HoleCollars)
        for (double& v : row) v = r.f64();

    // Unlike the names and collars, the directions are stored up to HoleCount and not up to the
    // table size.
    const std::uint64_t directions = static_cast<std::uint64_t>(s.HoleCount) + 1;
    in.need(directions * kDirectionColumns, kDoubleBytes, "the hole directions");
    s.HoleDirections.assign(directions, {});
    for (auto& row : s.HoleDirections)
        for (std::size_t c = 1; c <= kDirectionColumns; ++c) row[c] = r.f64();

    // Every slot of the field name and count tables is in the file, whatever FieldCount says, so
    // all must be read to reach the next table.
    for (auto& name : s.FieldNames) name = in.text();
    for (auto& count : s.FieldCategoryCounts) {
        count = r.i32();
        require_count(count, "category count of a field");
    }
    r.skip(kReservedTailIntegers * kIntegerBytes);

    // Entry 0 is a placeholder, so that a category number from the sample table can be used
    // directly as an index.
    s.CategoryValues.assign(1, CategoryValue{});
    s.CategoryColours.assign(1, 0);
    if (s.CategoryCount > 0) {
        // Each category needs at least its type code and its colour.
        in.need(static_cast<std::uint64_t>(s.CategoryCount), kTextLengthBytes + kIntegerBytes, "the categories");
        s.CategoryValues.reserve(static_cast<std::size_t>(s.CategoryCount) + 1);
        for (std::int32_t k = 1; k <= s.CategoryCount; ++k) {
            CategoryValue v;
            v.type = r.i16();
            // The type code decides how many bytes follow: 2, 4, 4 or 8 for the numbers, a counted
            // text for the last. With an unknown code the next entry could not be found, so the
            // file is refused.
            switch (v.type) {
            case kTypeInt16: v.number = r.i16(); break;
            case kTypeInt32: v.number = r.i32(); break;
            case kTypeSingle: v.number = r.f32(); break;
            case kTypeDouble: v.number = r.f64(); break;
            case kTypeText: v.text = in.text(); break;
            default:
                throw std::runtime_error("category value " + std::to_string(k) + " has the unknown type code " +
                                         std::to_string(v.type));
            }
            s.CategoryValues.push_back(std::move(v));
        }
        // The values vary in length, so what is left for the colours is known only now and is
        // tested again.
        in.need(static_cast<std::uint64_t>(s.CategoryCount), kIntegerBytes, "the category colours");
        for (std::int32_t k = 1; k <= s.CategoryCount; ++k) s.CategoryColours.push_back(r.i32());
    }

    // Every interval that can be drawn must lie inside the sample table.
    for (std::int32_t h = 1; h <= s.HoleCount; ++h) {
        const auto& range = s.HolePointRange[static_cast<std::size_t>(h)];
        // Equal ends mean a hole without intervals, which the drawing skips too; its rows need not
        // exist.
        if (range[0] == range[1]) continue;
        const auto inside = [&](std::int32_t row) { return row >= 1 && row <= s.PointCount; };
        // Checking the two ends is enough: the drawing runs from the first row to one before the
        // last and reads row j + 1 at most.
        if (!inside(range[0]) || !inside(range[1]))
            throw std::runtime_error("hole " + std::to_string(h) + " runs from sample row " + std::to_string(range[0]) +
                                     " to " + std::to_string(range[1]) + ", outside rows 1 to " +
                                     std::to_string(s.PointCount));
    }
    return s;
}

void read_snap_drillholes(const std::string& path, std::int32_t& ierr) {
    try {
        // Parsing into a local set keeps the previous dataset and its path when the file is bad.
        // ierr becomes -1 on failure and is otherwise left as the caller had it.
        DrillholeSnapSet fresh = parse_snap_drillholes(path);
        drillhole_snap_set() = std::move(fresh);
        // A new dataset may show its own drawing failure once.
        draw_error_reported() = false;
        sections::digitising_state().snap_file_path = path;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while reading the drillhole dataset : ") + e.what(),
                                   platform::vbOKOnly, "");
        ierr = -1;
    }
}

void add_digitised_point(double x, double y, double z, std::int32_t& /*ierr*/) {
    // A point holds world x, y, z first and the matching display coordinates after them;
    // find_snap_point compares the world part.
    const view3d::WorldDisplay& w = view3d::world_display();
    sections::digitised_points().add_point({x, y, z, view3d::display_coordinate(w, 0, x),
                                            view3d::display_coordinate(w, 1, y), view3d::display_coordinate(w, 2, z)});
}

// Returns the first point in stored order whose rounded distance is below the snap distance, or 0
// when there is none. With distances 8, 3 and 1 and a snap distance of 5 the result is 2, as the
// search stops there.
void find_snap_point(double x, double y, double z, std::int32_t& index) {
    const sections::DigitisedPointSet& pts = sections::digitised_points();
    const double snap = sections::digitising_state().snap_distance;
    index = 0;
    double best = 1e32f;
    const std::int32_t n = pts.point_count();
    for (std::int32_t i = 1; i <= n; ++i) {
        const auto& p = pts.points[static_cast<std::size_t>(i)];
        const double d = base::Round(std::sqrt((p[0] - x) * (p[0] - x) + (p[1] - y) * (p[1] - y) +
                                               (p[2] - z) * (p[2] - z)));
        if (d < best) {
            best = d;
            if (d < snap) {
                index = i;
                return;
            }
        }
    }
}

// Decides whether the interval starting at `row` passes the field filter. Without a filter or a
// chosen field every interval passes. A field without categories is compared with the threshold,
// at least for operator 0 and at most for 1, and any other operator hides the interval; a field
// with categories must equal the chosen category number.
bool snap_interval_shown(const DrillholeSnapSet& set, std::int32_t row) {
    const sections::DigitisingState& ds = sections::digitising_state();
    const std::int32_t f = ds.snap_field;
    if (!ds.snap_to_field || f < 1) return true;
    if (f > set.FieldCount) throw std::out_of_range("field " + std::to_string(f) + " is not in the dataset");
    // Field 2 is in column 4 + 2 = 6.
    const double v = set.point(row, static_cast<std::int32_t>(kValueColumnOffset) + f);
    if (ds.snap_field_categories < 1) {
        if (ds.snap_operator == 0) return v >= ds.snap_threshold;
        if (ds.snap_operator == 1) return v <= ds.snap_threshold;
        return false;
    }
    return v == ds.snap_value;
}

// Perpendicular distance from point c to the straight line through the collar along the hole's
// direction. The line has no ends, so the depth of the hole does not matter.
double snap_hole_distance(const DrillholeSnapSet& set, std::int32_t hole, const std::array<double, 3>& c) {
    const auto& collar = set.HoleCollars.at(static_cast<std::size_t>(hole));
    const auto& t = set.HoleDirections.at(static_cast<std::size_t>(hole));
    const double dx = c[0] - collar[1];
    const double dy = c[1] - collar[2];
    // Positive below the collar, in line with t[4], the downward part of the direction.
    const double dz = collar[3] - c[2];
    if (t[3] >= kVerticalHoleTerm) {
        // u is the sideways offset from the hole's heading (t[1], t[2]) and v the distance along
        // it. w is the offset within the vertical plane of the hole, whose direction there is t[3]
        // forward and t[4] down. For t[3] = 0.6 and t[4] = 0.8, a point 6 forward and 8 down has w
        // = 4.8 - 4.8 = 0 and lies on the line.
        const double u = dx * t[2] - dy * t[1];
        const double v = dx * t[1] + dy * t[2];
        const double w = v * t[4] - dz * t[3];
        return std::sqrt(u * u + w * w);
    }
    // A near-vertical hole has no usable heading, so the horizontal distance from the collar is
    // taken.
    return std::sqrt(dx * dx + dy * dy);
}

// Called by PaintSection in place of the scene, both for normal pictures and for drill-hole
// selection. Holes are filtered first, as that is cheaper than testing each interval.
void draw_snap_drillholes() {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    const DrillholeSnapSet& set = drillhole_snap_set();
    const sections::DigitisingState& ds = sections::digitising_state();
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    const bool pick = vi.pick_pass;
    const bool plan = is_plan_window();
    const float line_width = overlay_settings().line_width;
    const std::int32_t f = ds.snap_field;
    const std::int32_t k = ds.snap_value;

    // Colours are packed with red in the lowest byte: 255 is pure red and 65280 pure green.
    const auto set_colour = [](std::int32_t c) {
        glColor3f(static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                  static_cast<float>((c >> 16) & 0xFF) / 255.0f);
    };
    glDisable(GL_LIGHTING);
    // When one category is being snapped to, all shown intervals belong to it and its colour is
    // set once here; otherwise blue is the starting colour.
    if (ds.snap_field_categories >= 1 && ds.snap_to_field && f >= 1 && k >= 1)
        set_colour(ds.snap_value_colour);
    else
        glColor3f(0.0f, 0.0f, 1.0f);
    glLineWidth(line_width + 1.0f);
    std::int32_t last_colour = -1;
    try {
        for (std::int32_t h = 1; h <= set.HoleCount; ++h) {
            const auto& range = set.HolePointRange.at(static_cast<std::size_t>(h));
            // A zero in collar column 5 switches the hole off.
            if (set.HoleCollars.at(static_cast<std::size_t>(h))[5] == 0.0 || range[0] == range[1]) continue;
            if (snap_hole_distance(set, h, vi.cursor_world) > kDrawReach) continue;
            const bool vertical = set.HoleDirections.at(static_cast<std::size_t>(h))[3] < kVerticalHoleTerm;
            // Each interval joins row j to row j + 1, so rows 5 to 8 give the three intervals 5, 6
            // and 7.
            for (std::int32_t j = range[0]; j <= range[1] - 1; ++j) {
                if (!snap_interval_shown(set, j)) continue;
                // Both ends are fetched before glBegin, because point() may throw and an exception
                // between glBegin and glEnd would leave the primitive open.
                const auto a = world_to_display({set.point(j, 1), set.point(j, 2), set.point(j, 3)});
                const auto b = world_to_display({set.point(j + 1, 1), set.point(j + 1, 2), set.point(j + 1, 3)});
                if (pick) {
                    // The name encodes hole and interval. With stride 1000, hole 3 starting at row
                    // 41 and j = 43, it is 3000 - 41 + 43 = 3002. Dividing by the stride gives
                    // back hole 3 and offset 2, provided a hole has fewer intervals than the
                    // stride.
                    glLoadName(static_cast<GLuint>(set.PickStride * h - range[0] + j));
                } else if (f >= 1 && (!ds.snap_to_field || k == 0)) {
                    const double v = set.point(j, static_cast<std::int32_t>(kValueColumnOffset) + f);
                    if (v > 0.0 && ds.snap_field_categories >= 1) {
                        const std::int32_t category = base::CLng(v);
                        // The sample value is itself the category number. One beyond the table
                        // makes at() throw, which ends the drawing of the remaining holes.
                        const std::int32_t colour = set.CategoryColours.at(static_cast<std::size_t>(category));
                        if (colour != last_colour) {
                            set_colour(colour);
                            last_colour = colour;
                        }
                    }
                }
                // Seen from above, a vertical hole's line is end-on and has no length on the
                // screen, so the start of the interval is drawn as a point.
                if (plan && vertical) {
                    glBegin(GL_POINTS);
                    glVertex3d(a[0], a[1], a[2]);
                    glEnd();
                } else {
                    glBegin(GL_LINES);
                    glVertex3d(a[0], a[1], a[2]);
                    glVertex3d(b[0], b[1], b[2]);
                    glEnd();
                }
            }
        }
    } catch (const std::exception& e) {
        // The remaining holes are dropped for this paint, but execution goes on below, so the line
        // width is still reset.
        if (!draw_error_reported()) {
            draw_error_reported() = true;
            platform::ui().message_box(
                std::string("An error occurred while displaying the snapping drillholes: ") + e.what(),
                platform::vbOKOnly, "");
        }
    }
    glLineWidth(line_width);
    glFlush();
    // Geology comes after the traces because blending needs what lies behind already in the
    // picture. It is left out of selection passes, where it would add hits, and out of the plan.
    if (!pick && !plan) draw_geology_items();
}

} // namespace OpenGL
