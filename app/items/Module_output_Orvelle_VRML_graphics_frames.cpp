// The transformed model frame of Module_output_Orvelle_VRML_graphics: the box of
// the model's extent in the coordinates of its point transform, placed in model
// space and labelled with transformed coordinates.
#include "app/items/Module_output_Orvelle_VRML_graphics.h"

#include <array>
#include <cmath>

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/items/Module_output_VRML_defs_scene.h"
#include "app/items/OpenGL_binary_models_records.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/ModelState.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"

namespace Module_output_Orvelle_VRML_graphics {

namespace {

// Builds a group of two items, a box and its labels, for a model whose coordinates pass through a
// point transform. The extent is measured in transformed coordinates; its corners then go back
// through the inverse transform and into display coordinates, so the box is placed in the model
// while its labels show transformed values. Records are gathered between start_item_records and
// finish_item_records, and the frame is finished before the labels are started.
constexpr float kDefaultTextSize = 5.0f;
constexpr int16_t kGroupKind = 0;

// A point or a direction in plan. Heights are kept apart because the top and bottom rectangles
// share the same four plan corners.
struct Plan {
    double x, y;
};

Plan operator+(Plan a, Plan b) { return {a.x + b.x, a.y + b.y}; }
Plan operator-(Plan a, Plan b) { return {a.x - b.x, a.y - b.y}; }
Plan operator*(double k, Plan a) { return {k * a.x, k * a.y}; }
Plan mid(Plan a, Plan b) { return 0.5 * (a + b); }

} // namespace

void create_model_frame(VBTreeView& tree, int32_t parent, int32_t& group, const std::string& name) {
    using namespace OpenGL_display_list;
    view3d::WorldDisplay& w = view3d::world_display();
    const PointTransform& transform = modelfiles::model_point_transform();

    // 1. The transformed extent from four corners of the model box.
    const std::array<std::array<double, 3>, 4> corners{{{w.ModelMin[0], w.ModelMin[1], w.ModelMin[2]},
                                                        {w.ModelMax[0], w.ModelMin[1], w.ModelMin[2]},
                                                        {w.ModelMin[0], w.ModelMax[1], w.ModelMin[2]},
                                                        {w.ModelMax[0], w.ModelMax[1], w.ModelMax[2]}}};
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, z_bottom = 0, z_top = 0;
    for (size_t k = 0; k < corners.size(); ++k) {
        double x = corners[k][0], y = corners[k][1], z = corners[k][2];
        Module_point_transform::apply_transform(transform, Module_point_transform::kForward, x, y, z);
        if (k == 0) {
            // The first corner seeds the ranges; starting from 0 would stretch an extent of 5000
            // to 6000 down to 0.
            xmin = xmax = x, ymin = ymax = y, z_bottom = z;
        } else {
            // Under a rotation the extremes can come from different corners: a 100 by 50 box given
            // a quarter turn, without scaling, measures 50 by 100.
            xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
        }
        if (k == 3) z_top = z;
    }

    // 2, 3. The group and its frame item.
    int32_t status = 0;
    if (group < 0)
        OpenGL_treeview_list::update_tree_item(tree, item_list(), kGroupKind, parent, name, group, status);
    else
        item(group).Type = kGroupKind;
    // The slot, not status, tells whether the item was made; the same test guards the two items
    // below.
    if (group <= 0) return;
    int32_t frame = -1;
    OpenGL_treeview_list::update_tree_item(tree, item_list(), kFrameKind, group, "Frame", frame, status);
    if (frame <= 0) return;
    start_item_records(kFrameKind);

    // 4. The rectangle's corners taken back into the model and shown in display
    // coordinates; the heights of the transformed top and bottom likewise.
    const std::array<Plan, 4> transformed{{{xmin, ymin}, {xmax, ymin}, {xmax, ymax}, {xmin, ymax}}};
    std::array<Plan, 5> k{};
    double top = 0, bottom = 0;
    for (size_t i = 0; i < 4; ++i) {
        double x = transformed[i].x, y = transformed[i].y, z = z_top;
        Module_point_transform::apply_transform(transform, Module_point_transform::kInverse, x, y, z);
        k[i] = {view3d::display_coordinate(w, 0, x), view3d::display_coordinate(w, 1, y)};
        top = view3d::display_coordinate(w, 2, z);
    }
    // The repeated first corner closes the rectangles: each ring has 5 points, or 15 values.
    k[4] = k[0];
    {
        double x = xmin, y = ymin, z = z_bottom;
        Module_point_transform::apply_transform(transform, Module_point_transform::kInverse, x, y, z);
        bottom = view3d::display_coordinate(w, 2, z);
    }

    // 5. Top and bottom rectangles, then the four vertical edges.
    for (const double height : {top, bottom}) {
        std::vector<double> ring;
        for (const Plan& p : k) ring.insert(ring.end(), {p.x, p.y, height});
        int32_t count = 5, unused = 0;
        build_body_from_polyline(0, -1.0f, 0, 0, count, ring, 0, 0.0f, "", unused);
    }
    for (size_t i = 0; i < 4; ++i) {
        std::vector<float> edge{static_cast<float>(k[i].x), static_cast<float>(k[i].y), static_cast<float>(bottom),
                                static_cast<float>(k[i].x), static_cast<float>(k[i].y), static_cast<float>(top)};
        build_surface_item(0, -1.0f, 0, 0, 2, edge, "");
    }
    finish_item_records(frame, 2);

    // 6. The labels item.
    int32_t labels = -1;
    OpenGL_treeview_list::update_tree_item(tree, item_list(), kLabelsKind, group, "Labels", labels, status);
    if (labels <= 0) return;
    start_item_records(kLabelsKind);

    // 7. Directions along the transformed x axis (u) and across it (n). A model
    // without x extent has no first edge: the direction of the transformed x axis
    // stands in.
    Plan u = k[1] - k[0];
    double length = std::hypot(u.x, u.y);
    // The negated test also sends a NaN length to the fallback. There, two points one unit apart
    // in transformed x are taken back; only their direction counts, so no display conversion is
    // needed.
    if (!(length > 0)) {
        double x1 = xmin, y1 = ymin, z1 = z_top, x2 = xmin + 1, y2 = ymin, z2 = z_top;
        Module_point_transform::apply_transform(transform, Module_point_transform::kInverse, x1, y1, z1);
        Module_point_transform::apply_transform(transform, Module_point_transform::kInverse, x2, y2, z2);
        u = {x2 - x1, y2 - y1};
        length = std::hypot(u.x, u.y);
        // Last resort: a fixed direction with length 1 keeps the division below from dividing by
        // zero.
        if (!(length > 0)) u = {1, 0}, length = 1;
    }
    u = (1 / length) * u;
    // A quarter turn of u, also of unit length: u = (0.6, 0.8) gives n = (-0.8, 0.6).
    const Plan n{-u.y, u.x};
    // This writes to the shared display state, so the default remains in force after the call.
    if (w.TextSize == 0) w.TextSize = kDefaultTextSize;
    const double t = w.TextSize;
    const float a = static_cast<float>(transform.angle);
    const double middle = (top + bottom) / 2;
    const int32_t colour = Module_output_VRML_defs::display_options().inverse_video != 0
                               ? Module_output_VRML_defs::kWhiteLabel
                               : Module_output_VRML_defs::kBlackLabel;
    // Positions and sizes stay in double until here, where they are narrowed to float for the
    // record.
    const auto label = [&](Plan p, double z, double size, std::array<float, 3> angles, const std::string& text) {
        OpenGL_binary_models::append_records(OpenGL_binary_models::kLabelRecord,
                                             {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(z)},
                                             static_cast<float>(size), angles, colour, text);
    };
    const auto chars = [](const std::string& s) { return static_cast<double>(s.size()); };
    const std::array<float, 3> flat{0, 0, a}, upright{90, a, 0};

    // 8. The sixteen labels.
    label(mid(k[2], k[3]) - (t / 2) * u + t * n, middle, t / 2, flat, "North");
    label(mid(k[0], k[1]) - (t / 2) * u - (1.5 * t) * n, middle, t / 2, flat, "South");
    label(mid(k[0], k[3]) - (2 * t) * u - (t / 4) * n, middle, t / 2, flat, "West");
    label(mid(k[1], k[2]) + t * u - (t / 4) * n, middle, t / 2, flat, "East");
    // The texts give the transformed extent in whole numbers, while the labels are placed at
    // display coordinates. They are made first because their lengths enter the offsets below.
    const std::string x_min = base::Format(xmin, "0"), x_max = base::Format(xmax, "0");
    const std::string y_min = base::Trim(base::Format(ymin, "0")), y_max = base::Trim(base::Format(ymax, "0"));
    const std::string z_top_text = base::Format(z_top, "0"), z_bottom_text = base::Format(z_bottom, "0");
    label(k[0] - (0.3 * t) * n, top, t / 4, flat, x_min);
    label(k[3] + (t / 4) * n, top, t / 4, flat, x_min);
    // Labels that must end near a corner start further back the longer their text is, at t / 8 per
    // character plus two spare characters. With t = 5, "1250" starts (4 + 2) * 5 / 8 = 3.75 before
    // the corner along u.
    label(k[1] - ((chars(x_max) + 2) * t / 8) * u - (0.375 * t) * n, top, t / 4, flat, x_max);
    label(k[2] - ((chars(x_max) + 2) * t / 8) * u + (t / 4) * n, top, t / 4, flat, x_max);
    label(k[0] - ((chars(y_min) + 2) * t / 8) * u, top, t / 4, flat, y_min);
    // On this side the text runs away from the box, so a fixed gap is enough whatever its length.
    label(k[1] + (t / 4) * u, top, t / 4, flat, y_min);
    label(k[3] - ((chars(y_max) + 2) * t / 8) * u - (t / 4) * n, top, t / 4, flat, y_max);
    label(k[2] + (t / 4) * u - (t / 4) * n, top, t / 4, flat, y_max);
    // Heights are written at corners 0 and 1 only, the ends of the ymin edge. The top pair is
    // lowered by t / 4, its own text size, from the level of the x and y values.
    label(k[0] - ((chars(z_top_text) + 2) * t / 8) * u - (t / 4) * n, top - t / 4, t / 4, upright, z_top_text);
    label(k[1] + (t / 4) * u - (t / 4) * n, top - t / 4, t / 4, upright, z_top_text);
    label(k[0] - ((chars(z_bottom_text) + 2) * t / 8) * u - (t / 4) * n, bottom, t / 4, upright, z_bottom_text);
    label(k[1] + (t / 4) * u - (t / 4) * n, bottom, t / 4, upright, z_bottom_text);
    finish_item_records(labels, 2);
}

} // namespace Module_output_Orvelle_VRML_graphics
