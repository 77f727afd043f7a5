/*
 * Carries one mouse click through picking, selecting and adding a digitised point. A loop makes a
 * selection pass and turns the chosen hit into a name and a model position, and a Shift-click on a
 * facet goes round a second time. The code after the loop tries a drill hole, then an existing
 * point, then an edge, and only then adds a point and fills in its type, hole and name. It changes
 * the shared point set, digitising state and window state in place, and most outcomes return early
 * after a repaint.
 */
#include "app/sections/DigitisingStep.h"

#include "app/sections/DigitisedPointEdits.h"
#include "app/sections/DrillholeSnapping.h"
#include "app/sections/FacetGrowth.h"
#include "app/view3d/OpenGL_snap_drillholes.h"
#include "app/view3d/ViewInteraction.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

#include <exception>

namespace sections {

namespace {

constexpr std::int32_t kIdentify = 8, kZoomIn = 3, kZoomOut = 4;
constexpr const char* kSectionPick = "Section pick";

// Tests the service first because calling an empty std::function throws, which would end the whole
// step in the catch block.
void trace(const DigitiseServices& s, const std::string& text) {
    if (s.trace)
        s.trace("process_digitised_location_paper: " + text);
}

// SelectionMode back to idle on every way out of the step.
struct SelectionReset {
    // Being in a destructor, the reset also covers the many early returns, so none of them has to
    // do it.
    ~SelectionReset() { section_windows().section_select = kSelectNone; }
};

} // namespace

std::int32_t process_digitised_location_paper(const DigitiseClick& click, const DigitiseServices& sv) {
    // Must be a named local: an unnamed temporary would be destroyed at once and reset the mode
    // before the first pass.
    SelectionReset reset;
    try {
        DigitisedPointSet& set = digitised_points();
        DigitisingState& dig = digitising_state();
        const SectionWindowsState& win = section_windows();
        const bool identify = click.mouse_mode == kIdentify;
        const bool surface = dig.digitise_action == static_cast<float>(kDigitiseSurface);
        // In the 3-D view a left click picks a hole only with Shift, while the section-type
        // windows need no Shift. Identify picks holes with either button. The digitising window
        // has to be open in all these cases.
        const bool hole_selection = dig.snap_to_hole && win.digitise_open &&
                                    ((click.button == 1 && (click.window > 0 || click.shift == 1)) || identify);
        // Unlike hole_selection this ignores whether the digitising window is open, so it can be
        // true without any drill-hole pass; step 12 has a branch for that.
        const bool hole_click = click.button == 1 && dig.snap_to_hole &&
                                ((click.window == 0 && click.shift == 1) || (click.window > 0 && click.shift == 0));
        // Read once so that both passes and all later decoding use the same offset. Outside the
        // drill-hole mode, 40 nodes mean that names 1001 to 1040 are tree nodes and higher names
        // belong to the digitised surface.
        const std::int32_t node_count = sv.node_count ? sv.node_count() : 0;
        trace(sv, "iWin " + base::Format(click.window, "0") + " m_hits 0 Shift " + base::Format(click.shift, "0") +
                      " Button " + base::Format(click.button, "0"));

        bool retry = false;
        std::int32_t name = -1;
        std::array<double, 3> position{};
        std::int32_t mode = kSelectGeneral;
        while (true) {
            // Step 2: what this pass picks.
            mode = hole_selection ? kSelectDrillhole
                                  : retry ? kSelectRepeat
                                          : (click.button == 2 && set.point_count() > 1) ? kSelectDigitisedLine
                                                                                          : kSelectGeneral;
            section_windows().section_select = mode;
            trace(sv, "do_section_select " + base::Format(mode, "0"));
            std::vector<std::uint32_t> buffer;
            const std::int32_t hits = sv.selection_pass ? sv.selection_pass(click.window, buffer) : 0;
            trace(sv, std::string(click.window == 0 ? "PaintDisplay " : click.window == 2 ? "PaintPlan " : "PaintSection ") +
                          base::Format(hits, "0"));
            // The rules settle which of several overlapping hits counts. surface_names is left off
            // whenever every_name is on, and a plain left click with hole snapping turns last_name
            // off.
            HitRules rules;
            rules.node_count = node_count;
            rules.every_name = hole_click || (identify && win.digitise_open);
            rules.surface_names = !rules.every_name && click.button != 2 && surface;
            rules.last_name = !((click.button == 1 && click.shift == 0 && dig.snap_to_hole) ||
                                (identify && win.digitise_open));
            // Without hits a default ChosenHit is used, so resolve_hits is not handed an empty
            // buffer.
            const ChosenHit hit = hits > 0 ? resolve_hits(buffer, hits, rules) : ChosenHit{};
            name = hit.name;
            std::array<double, 3> display{};
            // Mouse y counts from the top but unproject wants it from the bottom: in an area 600
            // high, y 150 becomes 450. model_of_display is called without a test, so it has to be
            // installed along with unproject.
            if (hit.hit && sv.unproject &&
                sv.unproject(click.window, click.mouse_x, click.height - click.mouse_y, hit.depth, display)) {
                position = sv.model_of_display(display);
                if (sv.set_cursor)
                    sv.set_cursor(display, position);
                trace(sv, "pick: " + base::Format(position[0], "0.0") + "  " + base::Format(position[1], "0.0") +
                              "  " + base::Format(position[2], "0.0"));
            } else {
                // Step 5: no hit.
                if (mode > kSelectGeneral) {
                    // The special modes need something under the mouse, so they give up here. A
                    // failed unprojection ends up here as well as a missing hit.
                    trace(sv, "no pick");
                    platform::ui().beep();
                    if (sv.repaint)
                        sv.repaint();
                    return 0;
                }
                // A general pick on empty space still has a position, the cursor's, so a point can
                // be placed where nothing is drawn. The name -1 keeps the later tests from taking
                // it for a node or an edge.
                name = -1;
                position = sv.cursor_model ? sv.cursor_model(click.window) : std::array<double, 3>{};
                trace(sv, "mouse loc: " + base::Format(position[0], "0.0") + "  " + base::Format(position[1], "0.0") +
                              "  " + base::Format(position[2], "0.0"));
            }
            if (mode == kSelectDrillhole)
                break;
            // Step 6.1: the general pick of the zoom and identify modes.
            if (click.mouse_mode == kZoomIn || click.mouse_mode == kZoomOut || identify) {
                // Identify arrives here only when it was not a drill-hole selection. The branch
                // always returns, so these mouse modes do not add a point.
                trace(sv, "general pick: " + base::Format(name, "0"));
                if (name >= 1) {
                    // The digitised location: the point and the marker drawn at it
                    // (display z with the vertical exaggeration).
                    view3d::ViewInteraction& loc = view3d::view_interaction();
                    loc.marker_shown = true;
                    loc.marker_kind = 1;
                    loc.pick_world = position;
                    if (sv.display_of_model) {
                        loc.marker_display = sv.display_of_model(position[0], position[1], position[2]);
                        loc.marker_display[2] *= view3d::world_display().VerticalExaggeration;
                    }
                    // Takes the offset off a node name: 1005 selects node 5. Names outside the
                    // node range still place the marker but select nothing in the tree.
                    if (name >= 1001 && name <= node_count + 1000 && sv.select_tree_node)
                        sv.select_tree_node(name - 1000);
                    // A left click uses Identify up, while a right click leaves it on for the next
                    // pick.
                    if (identify && click.button != 2 && sv.reset_toolbar)
                        sv.reset_toolbar();
                }
                if (sv.repaint)
                    sv.repaint();
                return 0;
            }
            // Step 6.2: a Shift-click on a facet in a section-type window.
            if (click.window > 0 && click.shift == 1 && surface) {
                trace(sv, "edge pick: " + base::Format(name, "0"));
                // With 40 nodes this means names from 2040 up. The test belongs to the first pass
                // only, because the repeat pass is decoded as a facet pick instead.
                if (!retry && name >= node_count + 2000)
                    break;  // an open edge: an ordinary click
                if (!retry) {
                    // Makes the next pass use kSelectRepeat. Setting it also stops a third pass,
                    // since the second either selects a facet or gives up for want of a hit.
                    retry = true;
                    continue;
                }
                select_facet(set, decode_facet_pick(set, node_count, name));
                if (sv.repaint)
                    sv.repaint();
                return 0;
            }
            break;
        }

        // Step 7: a drill-hole pick.
        HolePick hole{};
        HolePlacement placed;
        bool on_hole = false;
        if (mode == kSelectDrillhole) {
            trace(sv, "drillhole pick");
            const OpenGL::DrillholeSnapSet& holes = OpenGL::drillhole_snap_set();
            // The name comes from a drill-hole pass and is decoded against the snap set, not by
            // the node numbering used for the other picks.
            if (name < 0 || !decode_hole_pick(holes, name, hole)) {
                if (identify && dig.snap_traces_shown && win.digitise_open && click.button == 1 && sv.reset_toolbar)
                    sv.reset_toolbar();
                platform::ui().beep();
                if (sv.repaint)
                    sv.repaint();
                return 0;
            }
            // Identify with the traces shown only reports on the interval and returns, so the
            // point set stays as it was.
            if (identify && dig.snap_traces_shown && win.digitise_open) {
                DrillholeDataDisplay d;
                d.hole = base::Trim(holes.HoleNames[static_cast<std::size_t>(hole.hole)]);
                // Intervals are counted from 0 inside and from 1 on display, so interval 0 is
                // shown as 1.
                d.interval = base::Format(hole.interval + 1, "0");
                const std::int32_t f = dig.snap_field;
                if (f >= 0 && f < OpenGL::DrillholeSnapSet::kFieldTableSize)
                    d.field_name = holes.FieldNames[static_cast<std::size_t>(f)];
                // The name and the value have separate limits: a field index inside the name table
                // but above FieldCount shows its name with an empty value.
                if (f >= 1 && f <= holes.FieldCount) {
                    const double v = holes.point(hole.row, 4 + f);
                    if (dig.snap_field_categories < 1) {
                        d.field_value = base::Format(v, "General Number");
                    } else {
                        const double code = v;
                        // The range is tested before the casts, so a NaN or a huge value is not
                        // converted to an integer. A fraction such as 2.5 fails the last
                        // comparison and shows as N/A.
                        const bool known = code >= 1 && code <= holes.CategoryCount &&
                                           static_cast<std::size_t>(code) < holes.CategoryValues.size() &&
                                           code == static_cast<double>(static_cast<std::int32_t>(code));
                        d.field_value = known ? holes.CategoryValues[static_cast<std::size_t>(code)].display_text()
                                              : "N/A";
                    }
                }
                d.position = position;
                if (sv.show_drillhole_data)
                    sv.show_drillhole_data(d);
                if (click.button == 1 && sv.reset_toolbar)
                    sv.reset_toolbar();
                if (sv.repaint)
                    sv.repaint();
                return 0;
            }
            // From here on the position is the snapped one on the hole, not the place that was
            // clicked.
            placed = place_on_hole(holes, dig, hole.hole, hole.row, position);
            position = placed.point;
            on_hole = true;
        }

        // Step 8: an existing point nearby.
        std::int32_t existing = 0;
        // Points placed on a hole skip this search, so a nearby point cannot pull them off the
        // hole.
        if (!on_hole && set.point_count() > 0 && (mode == kSelectGeneral || mode == kSelectDigitisedLine)) {
            trace(sv, "find closest point");
            double d = 0.0;
            const std::int32_t p = nearest_point(set, position, d);
            // A general pick has to fall within the snap distance, while the right-button line
            // pick takes the nearest point however far away it is.
            if (p > 0 && (d < dig.snap_distance || mode == kSelectDigitisedLine)) {
                if (p != set.selected_point) {
                    set.selected_point = p;
                    if (sv.show_point)
                        sv.show_point(p);
                }
                const auto& r = set.points[static_cast<std::size_t>(p)];
                position = {r[0], r[1], r[2]};
                // Selecting the point is all that happens unless a surface of three or more points
                // exists; then the point goes on to step 11 as the one to close onto.
                if (!surface || set.point_count() < 3) {
                    if (sv.repaint)
                        sv.repaint();
                    return 0;
                }
                existing = p;
            }
        }

        // Step 9: a click on an open edge or the two-point segment.
        if (name > node_count + 1000 && existing == 0 && surface && !hole_click) {
            // An existing point within reach wins over the edge beneath it. The click ends here
            // even when the name does not decode, so an edge click adds no point.
            trace(sv, "facet digitise 1");
            EdgePick pick;
            if (decode_edge_pick(set, node_count, name, pick))
                select_edge(set, pick);
            if (sv.repaint)
                sv.repaint();
            return 0;
        }

        // Worked out again from the final position, since snapping may have moved it away from the
        // picked one.
        const auto display = sv.display_of_model ? sv.display_of_model(position[0], position[1], position[2])
                                                 : std::array<double, 3>{};
        // Model coordinates come first and display coordinates after them; the marker items read
        // elements 3 to 5.
        const DigitisedPoint point{position[0], position[1], position[2], display[0], display[1], display[2]};
        std::int32_t added = 0;
        // Drill-hole placements did not go through step 8, so this is where snapping to the same
        // place on a hole twice is refused.
        if (!surface) {
            // Step 10.
            if (snap_point_index(set, position, dig.snap_distance) != 0) {
                platform::ui().beep();
                if (sv.repaint)
                    sv.repaint();
                return 0;
            }
            added = set.add_point(point);
        } else {
            // Step 11.
            trace(sv, "facet digitise 2");
            GrowthResult r = GrowthResult::refused;
            // Closing onto an existing point adds no point, so this path returns before step 12.
            // Only a completed closure pauses digitising.
            if (existing != 0) {
                r = close_onto_point(set, existing);
                if (r == GrowthResult::closed) {
                    dig.digitising_paused = true;
                    if (sv.surface_closed)
                        sv.surface_closed();
                }
                if (sv.repaint)
                    sv.repaint();
                return 0;
            }
            // On success the index of the new point comes back in added. Any other result leaves
            // without filling in a point, and only too_close beeps.
            r = grow_with_new_point(set, point, dig.snap_distance, added);
            if (r != GrowthResult::added) {
                if (r == GrowthResult::too_close)
                    platform::ui().beep();
                if (sv.repaint)
                    sv.repaint();
                return 0;
            }
        }

        // Step 12: the new point's kind.
        const auto row = static_cast<std::size_t>(added);
        std::string hole_name;
        if (on_hole) {
            hole_name = base::Trim(OpenGL::drillhole_snap_set().HoleNames[static_cast<std::size_t>(hole.hole)]);
            set.point_type[row] = placed.row;
            set.hole_index[row] = hole.hole;
            set.point_name[row] = hole_name;
        } else if (hole_click) {
            // A drill-hole click that made no hole pick (the digitising window
            // was closed): interval row and hole 0, and hole 0's name, which is
            // empty. Hole 0 is no hole to the point moves and the editor.
            const auto& names = OpenGL::drillhole_snap_set().HoleNames;
            set.point_type[row] = 0;
            set.hole_index[row] = 0;
            set.point_name[row] = names.empty() ? std::string() : base::Trim(names[0]);
        } else {
            // Node names start at 1001, so a click on empty space with name -1 gives item -1. Type
            // 1 then marks a point that lies on a scene item and 0 one that does not, while hole
            // index -1 stands for no hole.
            const std::int32_t item = (name > 1000 && sv.item_of_node) ? picked_item(name, node_count, sv.item_of_node) : -1;
            set.point_type[row] = item >= 1 ? 1 : 0;
            set.hole_index[row] = -1;
            set.point_name[row] = item >= 1 && sv.item_name ? base::Trim(sv.item_name(item)) : kSectionPick;
        }

        // Step 13: the lower point of a top-and-bottom pair.
        if (dig.action() == 3) {
            // Without a hole the lower point lies straight below in model z: z 100 with a
            // separation of 5 gives 95. A bottom found by place_on_hole takes its place.
            std::array<double, 3> lower{position[0], position[1], position[2] - dig.snap_separation};
            if (on_hole && placed.bottom)
                lower = *placed.bottom;
            const auto d2 = sv.display_of_model ? sv.display_of_model(lower[0], lower[1], lower[2])
                                                : std::array<double, 3>{};
            // Added directly after its top, so a set made wholly of pairs has tops at odd and
            // bottoms at even indexes, which delete_current_point relies on.
            const std::int32_t b = set.add_point({lower[0], lower[1], lower[2], d2[0], d2[1], d2[2]});
            const auto br = static_cast<std::size_t>(b);
            if (on_hole) {
                set.point_type[br] = placed.bottom_row;
                set.hole_index[br] = hole.hole;
                set.point_name[br] = hole_name;
            } else {
                set.point_type[br] = set.point_type[row];
                set.hole_index[br] = set.hole_index[row];
                set.point_name[br] = set.point_name[row];
            }
        }

        // Step 14.
        set.selected_point = set.point_count();
        if (sv.show_point)
            sv.show_point(set.selected_point);
        // Two points cannot form a facet yet, so the surface starts as a segment that step 9 lets
        // the user click.
        if (surface && set.point_count() == 2)
            start_two_point_segment(set);
        if (sv.repaint)
            sv.repaint();
        return 0;
    } catch (const std::exception& e) {
        // Exceptions from the services and from range checks such as the one in place_on_hole stop
        // here and do not reach the window code; -1 tells the caller.
        platform::ui().message_box(std::string("An error occurred while processing the digitised point: ") + e.what(),
                                   platform::vbOKOnly, "");
        return -1;
    }
}

} // namespace sections
