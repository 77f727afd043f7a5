/*
 * Draws the overlays of the 3D view in OpenGL immediate mode. paint_view_overlays reads the shared
 * view and section state, decides which modes are due and calls display_cursor_location for each.
 * That function works out the point and colour, sets the lighting state, then draws the mode
 * itself or passes it to draw_section_box, draw_digitised_data or the isosurface code, which start
 * from the GL state it has set. Vertices are in display coordinates, whose heights include the
 * vertical exaggeration. In the selection pass the digitised data is drawn alone, with pick names
 * counted up from the tree's node count.
 */
#include "app/view3d/ViewOverlays.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/graphics/Module_OpenGL_graphics_lighting.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MainViewGl.h"
#include "app/scene/SectionState.h"
#include "app/scene/ViewIsosurface.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_setup.h"
#include "app/view3d/ViewInteraction.h"
#include "controls/treeview/VBTreeView.h"

#include <cmath>
#include <exception>
#include <string>

#include "platform/UiServices.h"

namespace OpenGL {

namespace {

constexpr float kCrosshairReach = 5.0f;     // largest extents each way
// Radius of the pan-centre sphere at a view scale of 1; it is divided by the scale when drawn.
constexpr float kPanMarkerSize = 1.25f;
constexpr float kQuaternionAxisLength = 20.0f;

// Draws the shared unit sphere list moved to a display point and scaled to the radius. A list
// number of 0 means there is no list, and nothing is drawn. The polygon mode is set to fill and
// left so; the matrix is restored.
void call_sphere(const std::array<double, 3>& at, double radius) {
    const std::uint32_t list = mainwindow::main_view_gl().sphere_display_list;
    if (list == 0) return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPushMatrix();
    glTranslated(at[0], at[1], at[2]);
    glScaled(radius, radius, radius);
    glCallList(list);
    glPopMatrix();
}

void vertex(const std::array<double, 3>& p) {
    glVertex3f(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}

// The overlay colour of modes 2 and 6: the digitised colour, blue when it is 0 or less.
std::array<float, 3> digitised_colour() {
    // The colour is packed with red in the lowest byte, then green, then blue: 255 gives (1, 0, 0)
    // and 65280 gives (0, 1, 0). Black packs to 0, so it too comes out blue.
    const std::int32_t c = sections::digitising_state().colour;
    if (c <= 0) return {0, 0, 1};
    return {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>((c >> 16) & 0xFF) / 255.0f};
}

// The unit sphere in the selection pass, drawn directly: replaying the quadric's
// display list inside Mesa's software selection pass crashes the driver.
void pick_sphere() {
    GLUquadric* q = gluNewQuadric();
    // GLU returns null when it runs out of memory; the point then simply cannot be hit in this
    // pass.
    if (q == nullptr) return;
    gluSphere(q, 1.0, mainwindow::kSphereSlices, mainwindow::kSphereStacks);
    gluDeleteQuadric(q);
}

// The N that the pick names of the digitised data are counted from; 0 while there is no tree.
std::int32_t tree_node_count() {
    const VBTreeView* tree = view3d::view_rendering().model_tree;
    return tree != nullptr ? tree->NodeCount() : 0;
}

// Cursor of the section modes: the point P and, for modes 7 and 8, whether it
// lies outside the section box (pointer in the main view) or the display box.
struct SectionCursor {
    std::array<double, 3> p{};
    bool outside = false;
};

// Reuses the box test of crosshair_colour through its result: yellow has a red component of
// exactly 1 and blue of 0, so the comparison is exact. Changing those colours changes this test as
// well.
bool outside_display_box(const std::array<double, 3>& p) {
    return crosshair_colour(p)[0] == 1.0f;
}

// Finds the point where the cursor lines of modes 5, 7 and 8 cross. Mode 5 takes the display
// cursor as it is; the other two start from the world cursor and may move it onto the section or
// slave line, depending on which window the pointer is in.
SectionCursor section_cursor(std::int32_t window, std::int32_t mode) {
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    const sections::SectionDefinition& sd = sections::section_definition();
    SectionCursor c;
    if (mode == kOverlaySectionCursor) {
        c.p = vi.cursor_display;
        c.outside = outside_display_box(c.p);
        return c;
    }
    const auto& w = vi.cursor_world;
    const double dx = sd.DirX, dy = sd.DirY, o = sd.SlaveOffset;
    // The cursor split in the section's own axes, in world units from (X1, Y1): a runs along the
    // section direction, across is positive to its right. For direction (0, 1), a point 3 east and
    // 10 north of the start gives a = 10 and across = 3.
    const double a = (w[0] - sd.X1) * dx + (w[1] - sd.Y1) * dy;
    const double across = (w[0] - sd.X1) * dy - (w[1] - sd.Y1) * dx;
    // Drops the across part, so the point lands on the section line at distance a. For the slave
    // section it then moves by SlaveOffset to the left of the direction, the opposite sign to
    // across: direction (0, 1) with offset 10 lowers x by 10.
    const auto on_line = [&](bool slave, double h) {
        double x = a * dx + sd.X1, y = a * dy + sd.Y1;
        if (slave) {
            x -= o * dy;
            y += o * dx;
        }
        return world_to_display({x, y, h});
    };
    if (mode == kOverlaySectionWindowCursor) {
        // A pointer in the plan window gives no height of its own here, so the plan level stands
        // in for it; from elsewhere the cursor's own height is used.
        c.p = on_line(window == 3, vi.pointer_window == 2 ? sd.PlanLevel : w[2]);
    } else if (vi.pointer_window == 0 || vi.pointer_window == 2) {
        // From the main view or the plan the world cursor is used unprojected.
        c.p = world_to_display(w);
    } else {
        // From a section window the position along the line is kept, and the height becomes the
        // plan level.
        c.p = on_line(vi.pointer_window == 3, sd.PlanLevel);
    }
    // Here the limits are the section's length and thicknesses in world units, without a height
    // test; a point exactly on a limit still counts as inside.
    if (vi.pointer_window == 0)
        c.outside = a < 0.0 || a > sd.Length || across < -sd.LeftThickness || across > sd.RightThickness;
    else
        c.outside = outside_display_box(c.p);
    return c;
}

} // namespace

OverlaySettings& overlay_settings() {
    // One instance shared by the whole program and handed out by reference, so a changed option
    // shows at the next paint.
    static OverlaySettings settings;
    return settings;
}

// Tests against a box centred on the display origin, half the scaled range each way, with the
// height limit multiplied by the exaggeration. With a scaled range of 4 in x, x = 2 is already
// outside. An axis with a range of 0 makes every point count as outside.
std::array<float, 3> crosshair_colour(const std::array<double, 3>& p) {
    const view3d::WorldDisplay& w = view3d::world_display();
    const double e = w.VerticalExaggeration;
    const bool outside = p[0] <= -w.ScaledRange[0] / 2.0 || p[0] >= w.ScaledRange[0] / 2.0 ||
                         p[1] <= -w.ScaledRange[1] / 2.0 || p[1] >= w.ScaledRange[1] / 2.0 ||
                         p[2] <= -(w.ScaledRange[2] * e) / 2.0 || p[2] >= (w.ScaledRange[2] * e) / 2.0;
    return outside ? std::array<float, 3>{1, 1, 0} : std::array<float, 3>{0, 0, 1};
}

void display_cursor_location(std::int32_t window, std::int32_t mode) {
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    // Without a device context there is nothing to draw into, and overlays are left out while the
    // view is spinning.
    if (graphics::drawing_state().gl_view_dc == 0 || vi.animating) return;
    const view3d::WorldDisplay& w = view3d::world_display();
    const view3d::ViewRecord& view = view3d::current_view();
    // Green stays in force for the modes that pick no colour below: the pan-centre sphere and the
    // first quaternion line.
    std::array<float, 3> colour{0, 1, 0};
    std::array<double, 3> p{};
    if (mode == kOverlayCrosshair) {
        // A fixed crosshair stands at the marker instead of following the pointer.
        p = vi.crosshair_fixed ? vi.marker_display : vi.cursor_display;
        colour = crosshair_colour(p);
    } else if (mode == kOverlayPickMarker || mode == kOverlayDigitised) {
        colour = digitised_colour();
    } else if (mode == kOverlaySectionCursor || mode == kOverlaySectionWindowCursor || mode == kOverlayPlanWindowCursor) {
        const SectionCursor c = section_cursor(window, mode);
        p = c.p;
        colour = c.outside ? std::array<float, 3>{1, 1, 0} : std::array<float, 3>{0, 0, 1};
    }
    if (mode == kOverlayIsosurface) {
        // The preview is lit, in its own colour.
        glEnable(GL_LIGHTING);
        Module_OpenGL_graphics::set_colour(view3d::view_isosurface().isosurface_colour);
        glEnable(GL_COLOR_MATERIAL);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_SMOOTH);
    } else {
        glDisable(GL_LIGHTING);
        // The tracked material properties are chosen before GL_COLOR_MATERIAL is enabled, since
        // enabling it at once copies the current colour into whatever is being tracked.
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glColor3f(colour[0], colour[1], colour[2]);
    }
    // The destructor switches colour material and lighting off on every way out, exceptions
    // included, so the next overlay does not inherit the lit state of the isosurface.
    struct EndState {
        ~EndState() {
            glDisable(GL_COLOR_MATERIAL);
            glDisable(GL_LIGHTING);
        }
    } end_state;
    try {
    switch (mode) {
    case kOverlayCrosshair: {
        // Each line passes through p but is centred on the display offset along its own axis, so
        // moving the crosshair does not shift the ends along that axis. The offset and reach are
        // unexaggerated, hence the factor e on the heights, while p[2] already includes it.
        const double reach = kCrosshairReach * w.LargestRange;
        const auto& o = w.DisplayOffset;
        const double e = w.VerticalExaggeration;
        glBegin(GL_LINES);
        vertex({p[0], o[1] - reach, p[2]});
        vertex({p[0], o[1] + reach, p[2]});
        vertex({o[0] - reach, p[1], p[2]});
        vertex({o[0] + reach, p[1], p[2]});
        vertex({p[0], p[1], (o[2] - reach) * e});
        vertex({p[0], p[1], (o[2] + reach) * e});
        glEnd();
        break;
    }
    case kOverlayPanCentre:
        // The sphere sits at the negated pan. Dividing by the scale offsets the view's zoom: at
        // scale 5 the radius is 0.25.
        call_sphere({-static_cast<double>(view.PanX), -static_cast<double>(view.PanY), -static_cast<double>(view.PanZ)},
                    kPanMarkerSize / view.scale);
        break;
    case kOverlayPickMarker:
        // Kind 2 is the measured line, whose ends are stored in world coordinates; the sphere uses
        // a position already in display coordinates.
        if (vi.marker_kind == 2) {
            glBegin(GL_LINES);
            vertex(world_to_display(vi.measure_start));
            vertex(world_to_display(vi.pick_world));
            glEnd();
        } else {
            // The option is a diameter in model units, so k is its radius in display units. The
            // factor on k falls as the view is enlarged: about 3.07 at scale 1, 2 at scale 2 and
            // 1.5 at scale 3. The branch below 2 reaches about 1.99 there, so the size does not
            // visibly jump.
            const double k = overlay_settings().digitise_point_size * w.WorldScale / 2.0;
            const double s = view.scale;
            const double r = s > 2.0 ? k * (1.0 / (s - 1.0) + 1.0) : s < 2.0 ? k * (2.5 / (s + 0.1) + 0.8) : k * s;
            call_sphere(vi.marker_display, r);
        }
        break;
    case kOverlayIsosurface: view3d::draw_isosurface(); break;
    case kOverlaySectionBox: draw_section_box(); break;
    case kOverlayDigitised: draw_digitised_data(window); break;
    case kOverlaySectionCursor:
    case kOverlaySectionWindowCursor:
    case kOverlayPlanWindowCursor: {
        // The lines along and across the section follow the cursor, 2.5 times the largest extent
        // each way; the vertical one is centred on the display offset instead. Mode 7 leaves out
        // the across line, mode 8 the vertical one, and mode 5 draws all three.
        const double L = 2.5 * w.LargestRange;
        const double dx = sections::section_definition().DirX, dy = sections::section_definition().DirY;
        const double e = w.VerticalExaggeration;
        const double zlo = (w.DisplayOffset[2] - kCrosshairReach * w.LargestRange) * e;
        const double zhi = (w.DisplayOffset[2] + kCrosshairReach * w.LargestRange) * e;
        glBegin(GL_LINES);
        vertex({p[0] - L * dx, p[1] - L * dy, p[2]});
        vertex({p[0] + L * dx, p[1] + L * dy, p[2]});
        if (mode != kOverlaySectionWindowCursor) {
            vertex({p[0] + L * dy, p[1] - L * dx, p[2]});
            vertex({p[0] - L * dy, p[1] + L * dx, p[2]});
        }
        if (mode != kOverlayPlanWindowCursor) {
            vertex({p[0], p[1], zlo});
            vertex({p[0], p[1], zhi});
        }
        glEnd();
        break;
    }
    // The quaternion axes, and for every mode not named above the same.
    case kOverlayQuaternion:
    default: {
        const auto& q = view.Rotation;
        // The up vector (0, 1, 0) turned by the view rotation becomes the red line. The green line
        // is the quaternion's first three components times the fourth, so it has no length when
        // the rotation is (0, 0, 0, 1). Blue is the fixed z axis.
        Module_OpenGL_utils::Vector up{0, 1, 0, 0};
        Module_OpenGL_utils::Vector v{};
        Module_OpenGL_utils::rotate_vector_by_quaternion(q, up, v, 1.0);
        const float l = kQuaternionAxisLength;
        glBegin(GL_LINES);
        glVertex3d(q[0] * q[3] * l, q[1] * q[3] * l, q[2] * q[3] * l);
        glVertex3f(0, 0, 0);
        glColor3f(0, 0, 1);
        glVertex3f(0, 0, l);
        glVertex3f(0, 0, 0);
        glColor3f(1, 0, 0);
        glVertex3d(v[0] * l, v[1] * l, v[2] * l);
        glVertex3f(0, 0, 0);
        glEnd();
        break;
    }
    }
    } catch (const std::exception& e) {
        // Reports the failure and returns normally, so the rest of the paint goes on. Bad point or
        // face indices in draw_digitised_data arrive here, as its at() calls throw.
        platform::ui().message_box(std::string("An error occurred displaying the 3D cursor: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

void draw_section_box() {
    const sections::SectionDefinition& sd = sections::section_definition();
    const view3d::WorldDisplay& w = view3d::world_display();
    const double s = w.WorldScale;
    // Horizontal normal pointing right of the section direction, scaled so that thicknesses in
    // world units can be added to display corners.
    const std::array<double, 2> n{sd.DirY * s, -sd.DirX * s};
    // A carries the start of the line and the top height, B the end and the bottom height; side
    // combines either position with either height.
    const auto A = world_to_display({sd.X1, sd.Y1, sd.Top});
    const auto B = world_to_display({sd.X2, sd.Y2, sd.Bottom});
    const double At = A[2], Bb = B[2];
    const auto side = [&](const std::array<double, 3>& corner, double k, double z) {
        return std::array<double, 3>{corner[0] + k * n[0], corner[1] + k * n[1], z};
    };
    if (sd.any_display_flag() && sd.Top > sd.Bottom) {
        // A positive multiple of n is the right face, a negative one the left. With both
        // thicknesses 0 the faces coincide and both are drawn red.
        for (const double k : {sd.RightThickness, -sd.LeftThickness}) {
            if (k == sd.RightThickness)
                glColor3f(1, 0, 0);
            else
                glColor3f(1, 1, 0);
            glBegin(GL_LINE_STRIP);
            vertex(side(A, k, At));
            vertex(side(B, k, At));
            vertex(side(B, k, Bb));
            vertex(side(A, k, Bb));
            vertex(side(A, k, At));
            glEnd();
        }
        const double R = sd.RightThickness, L = -sd.LeftThickness;
        glColor3f(0, 1, 0);
        glBegin(GL_LINES);
        vertex(side(A, R, At));
        vertex(side(A, L, At));
        vertex(side(B, R, At));
        vertex(side(B, L, At));
        vertex(side(B, R, Bb));
        vertex(side(B, L, Bb));
        vertex(side(A, R, Bb));
        vertex(side(A, L, Bb));
        glEnd();
    }
    // The tolerances keep rounding noise from counting as a zoom or a pan. The plan footprint is
    // nested here, so it too appears just when the section window is zoomed or panned.
    if (std::fabs(sd.Zoom - 1.0f) > 0.001f || std::fabs(sd.AlongOffset) > 0.1f || std::fabs(sd.UpOffset) > 0.1f) {
        // Ends of the visible stretch, measured along the section from its centre: an offset of 10
        // with a visible length of 40 runs from -10 to 30.
        const double u0 = sd.AlongOffset - sd.VisibleLength / 2.0;
        const double u1 = sd.AlongOffset + sd.VisibleLength / 2.0;
        const auto C = world_to_display({u0 * sd.DirX + sd.CentreX, u0 * sd.DirY + sd.CentreY,
                                         sd.UpOffset + sd.CentreZ - sd.VisibleHeight / 2.0});
        const auto D = world_to_display({u1 * sd.DirX + sd.CentreX, u1 * sd.DirY + sd.CentreY,
                                         sd.UpOffset + sd.CentreZ + sd.VisibleHeight / 2.0});
        glColor3f(1, 0, 1);
        glBegin(GL_LINE_STRIP);
        vertex(C);
        vertex({D[0], D[1], C[2]});
        vertex({D[0], D[1], D[2]});
        vertex({C[0], C[1], D[2]});
        vertex(C);
        glEnd();
        if (sections::section_windows().plan_open) {
            // Just the height of the converted point is used, so its x and y are placeholders.
            const double zp = world_to_display({0.0, 0.0, sd.PlanLevel})[2];
            // Half the slab width in display units; a width of 100 at zoom 2 and world scale 0.01
            // gives 0.25.
            const double half = sd.PlanWidth / sd.Zoom / 2.0 * s;
            const std::array<double, 2> m{sd.DirY * half, -sd.DirX * half};
            glColor3f(0.6f, 0.6f, 0.6f);
            glBegin(GL_LINE_STRIP);
            vertex({C[0] + m[0], C[1] + m[1], zp});
            vertex({D[0] + m[0], D[1] + m[1], zp});
            vertex({D[0] - m[0], D[1] - m[1], zp});
            vertex({C[0] - m[0], C[1] - m[1], zp});
            vertex({C[0] + m[0], C[1] + m[1], zp});
            glEnd();
        }
    }
}

// Draws points, then faces, then edges, so that the edges come over the faces. The points take the
// colour display_cursor_location has set, and glLoadName has an effect only in GL's selection
// mode.
void draw_digitised_data(std::int32_t window) {
    const sections::DigitisedPointSet& pts = sections::digitised_points();
    const sections::DigitisingState& ds = sections::digitising_state();
    const sections::SectionDefinition& sd = sections::section_definition();
    const std::int32_t select = sections::section_windows().section_select;
    const view3d::WorldDisplay& w = view3d::world_display();
    const bool pick = view3d::view_interaction().pick_pass;
    const double e = w.VerticalExaggeration;
    const std::int32_t n = pts.point_count();
    const std::int32_t N = tree_node_count();
    const std::array<float, 3> colour = digitised_colour();
    const float line_width = overlay_settings().line_width;
    const bool main_view = window == 0;
    // Outside the main view the spheres are stretched in height by the exaggeration over the
    // section's own vertical ratio; a ratio of 0 is taken as 1.
    const double zf = main_view ? 1.0 : e / (sd.VerticalRatio != 0.0 ? sd.VerticalRatio : 1.0);
    // Dividing by the section zoom offsets the enlargement: point size 2 at zoom 4 gives 0.5.
    const double r = main_view ? ds.point_size : ds.point_size / (sd.Zoom != 0.0f ? sd.Zoom : 1.0f);
    // Points are numbered from 1. Columns 3 to 5 hold the position, and the height still needs the
    // exaggeration.
    const auto at = [&](std::int32_t i) {
        const auto& row = pts.points.at(static_cast<std::size_t>(i));
        return std::array<double, 3>{row[3], row[4], e * row[5]};
    };
    const std::uint32_t sphere = mainwindow::main_view_gl().sphere_display_list;

    if (select < sections::kSelectRepeat && ds.digitising_active != 0) {
        // One name covers all the points, so a hit tells that a point was struck but not which
        // one.
        if (pick) glLoadName(static_cast<GLuint>(kOverlayDigitised));
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        for (std::int32_t i = 1; i <= n; ++i) {
            const auto p = at(i);
            const bool selected = i == pts.selected_point;
            glPushMatrix();
            glTranslated(p[0], p[1], p[2]);
            const double k = selected ? 2.0 * r : r;
            glScaled(k, k, k * zf);
            if (selected) glColor3f(1, 0, 0);
            if (pick)
                pick_sphere();
            else if (sphere != 0)
                glCallList(sphere);
            // Puts the common colour back, or the points after the selected one would be red too.
            if (selected) glColor3f(colour[0], colour[1], colour[2]);
            glPopMatrix();
        }
    }

    const bool surface = ds.digitise_action == sections::kDigitiseSurface;
    if (ds.digitising_active != 0 && surface && n > 2 && select != sections::kSelectDigitisedLine &&
        select != sections::kSelectDrillhole) {
        const double s = w.WorldScale;
        glColor3f(0, 1, 1);
        const std::int32_t faces = pts.face_count();
        if ((main_view && !pick) || select == sections::kSelectRepeat) {
            // Emits one triangle with its normal times sign, moved by offset model units along the
            // unsigned normal.
            const auto face_vertices = [&](std::int32_t i, double sign, double offset) {
                const auto& f = pts.faces.at(static_cast<std::size_t>(i));
                const auto& nv = pts.face_normals.at(static_cast<std::size_t>(i));
                glNormal3f(static_cast<float>(sign) * nv[0], static_cast<float>(sign) * nv[1],
                           static_cast<float>(sign) * nv[2]);
                for (int k = 0; k < 3; ++k) {
                    const auto p = at(f[static_cast<std::size_t>(k)]);
                    vertex({p[0] + nv[0] * s * offset, p[1] + nv[1] * s * offset, p[2] + nv[2] * s * offset});
                }
            };
            if (select == sections::kSelectRepeat) {
                for (std::int32_t i = 1; i <= faces; ++i) {
                    // A name cannot be loaded between glBegin and glEnd, so each face gets its own
                    // pair here, unlike the single batch below.
                    glLoadName(static_cast<GLuint>(N + 2000 + i));
                    glBegin(GL_TRIANGLES);
                    face_vertices(i, 1.0, 0.0);
                    glEnd();
                }
            } else {
                glBegin(GL_TRIANGLES);
                for (std::int32_t i = 1; i <= faces; ++i) face_vertices(i, 1.0, 0.0);
                glColor3f(1, 1, 0);
                // The second copy is shifted by 0.01 model units so that it does not share a plane
                // with the first, which would make the two flicker in the depth test.
                for (std::int32_t i = 1; i <= faces; ++i) face_vertices(i, -1.0, 0.01);
                glEnd();
            }
        }
        if (select != sections::kSelectRepeat) {
            glColor3f(0, 1, 0);
            glLineWidth(line_width + 1.0f);
            for (std::int32_t i = 1; i <= faces; ++i) {
                const auto& f = pts.faces.at(static_cast<std::size_t>(i));
                // Edge k joins corner k - 1 to corner k % 3, so edge 3 closes the triangle from
                // f[2] back to f[0]. Entries 3 to 5 of a face belong to edges 1 to 3, and 0 there
                // marks a boundary edge.
                for (int k = 1; k <= 3; ++k) {
                    const auto a = at(f[static_cast<std::size_t>(k - 1)]);
                    const auto b = at(f[static_cast<std::size_t>(k % 3)]);
                    if (f[static_cast<std::size_t>(2 + k)] == 0) {
                        // Three names per face without gaps: face 1 uses N + 2003 to N + 2005 and
                        // face 2 starts at N + 2006. These numbers overlap the face names, which
                        // are loaded in kSelectRepeat instead, so a hit must be read according to
                        // the selection mode.
                        if (select == sections::kSelectGeneral)
                            glLoadName(static_cast<GLuint>(N + 2000 + 3 * i + k - 1));
                        const bool highlighted = i == pts.selected_face && k == pts.selected_edge;
                        if (highlighted) {
                            glColor3f(1, 0, 0);
                            glLineWidth(line_width + 2.0f);
                        }
                        glBegin(GL_LINES);
                        vertex(a);
                        vertex(b);
                        glEnd();
                        if (highlighted) {
                            glColor3f(0, 1, 0);
                            glLineWidth(line_width + 1.0f);
                        }
                    } else if (!pick) {
                        glColor3f(1, 0, 1);
                        glBegin(GL_LINES);
                        vertex(a);
                        vertex(b);
                        glEnd();
                        glColor3f(0, 1, 0);
                    }
                }
            }
            glLineWidth(line_width);
        }
    } else if (surface && n == 2) {
        glColor3f(1, 0, 0);
        // With two points there is no face yet, so the line between them carries its own name.
        if (select == sections::kSelectGeneral) glLoadName(static_cast<GLuint>(N + 1001));
        glBegin(GL_LINES);
        vertex(at(1));
        vertex(at(2));
        glEnd();
    }
}

void paint_view_overlays() {
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    const sections::SectionWindowsState& windows = sections::section_windows();
    if (!vi.pick_pass) {
        const view3d::ViewIsosurface& iso = view3d::view_isosurface();
        if (iso.isosurface_shown != 0 && iso.isosurface_vertex_count > 0 && iso.isosurface_triangle_count > 0)
            display_cursor_location(0, kOverlayIsosurface);
        // The section cursor needs the pointer in another window and the crosshair needs it in the
        // main view, so a paint shows at most one of them.
        if (windows.section_open && windows.section_cursor_shown && vi.pointer_window != 0)
            display_cursor_location(0, kOverlaySectionCursor);
        if (vi.crosshair_on && vi.pointer_window == 0) display_cursor_location(0, kOverlayCrosshair);
        if (vi.panning) display_cursor_location(0, kOverlayPanCentre);
        if (vi.marker_shown && overlay_settings().show_digitised_data) display_cursor_location(0, kOverlayPickMarker);
        if (overlay_settings().show_quaternion) display_cursor_location(0, kOverlayQuaternion);
    }
    // Outside the pick_pass test because the digitiser's picks need this data drawn in the
    // selection pass as well.
    if (windows.section_open && windows.section_select != sections::kSelectDrillhole)
        display_cursor_location(0, kOverlayDigitised);
    if (!vi.pick_pass && sections::section_definition().any_display_flag())
        display_cursor_location(0, kOverlaySectionBox);
}

} // namespace OpenGL
