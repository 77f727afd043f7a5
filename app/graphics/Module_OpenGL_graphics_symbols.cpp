/*
 * Puts rod-like symbols and orientation glyphs on the screen through OpenGL or into a VRML export,
 * as graphics::primitive_output() decides. A symbol is drawn from the main view's shared mesh, or
 * written as a Cylinder whose centre and turn are worked out here. A glyph is first built round
 * the origin by build_glyph, with slab faces refined through subdivide_quad when a maximum size is
 * given, and then handed to draw_glyph or write_glyph. Those two must stay in step: they apply the
 * same turns in the same order and read the same points, numbered from 1.
 */
#include "app/graphics/Module_OpenGL_graphics_symbols.h"

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/graphics/Module_OpenGL_graphics_subdivide.h"
#include "app/graphics/Module_OpenGL_graphics_turns.h"
#include "app/graphics/VrmlText.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MainViewGl.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"

namespace Module_OpenGL_graphics {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kDegreesPerRadian = 57.29577951;
constexpr double kRadiansPerDegree = 0.017453292;
constexpr float kHalfPi = 1.57079628f;
// The shared working arrays' size: indexes 0 to 64384.
constexpr std::size_t kWorkSize = 64385;
// Six faces of four corners each.
constexpr std::int32_t kSlabIndexCount = 24;
constexpr std::int32_t kArcPoints = 9;

// ---- oriented symbols -------------------------------------------------------------

void draw_symbol(const std::array<float, 3>& position, float tilt, float dx, float dy, double length, double radius,
                 float texture_coordinate) {
    const float exaggeration = view3d::world_display().VerticalExaggeration;
    const mainwindow::SymbolMesh& mesh = mainwindow::main_view_gl().symbol_mesh;
    // OpenGL applies these transforms to the mesh in reverse order: scaled along its own axes
    // first, then tilted, then moved. Scaling after the tilt would skew the rod.
    glPushMatrix();
    glTranslatef(position[0], position[1], exaggeration * position[2]);
    if (std::fabs(tilt) > 0.0001f) {
        // The deviation from the nearest vertical is divided by the exaggeration.
        double degrees;
        // With an exaggeration of 2, a tilt of 30 degrees is drawn at 15, and one of 150 at 180 -
        // 30 / 2 = 165, so both lean closer to their own vertical.
        if (tilt * kDegreesPerRadian > 90.0)
            degrees = (kPi - (kPi - tilt) / exaggeration) * kDegreesPerRadian;
        else
            degrees = tilt * kDegreesPerRadian / exaggeration;
        // The axis is horizontal and at right angles to (dx, dy); a positive angle about it swings
        // the mesh's -z end toward (dx, dy).
        glRotatef(static_cast<float>(degrees), dy, -dx, 0.0f);
    }
    glScalef(static_cast<float>(radius), static_cast<float>(radius), static_cast<float>(exaggeration * length));
    glBegin(GL_TRIANGLES);
    // One coordinate serves the whole symbol; a negative one is replaced by 0.
    glTexCoord1f(texture_coordinate >= 0.0f ? texture_coordinate : 0.0f);
    const std::size_t corners = 3 * static_cast<std::size_t>(mesh.facet_count);
    for (std::size_t c = 0; c < corners && c < mesh.facets.size(); ++c) {
        const std::size_t v = 3 * static_cast<std::size_t>(mesh.facets[c]);
        if (v + 2 >= mesh.vertices.size() || v + 2 >= mesh.normals.size()) continue;
        glNormal3fv(&mesh.normals[v]);
        glVertex3fv(&mesh.vertices[v]);
    }
    glEnd();
    glPopMatrix();
}

// Takes the position by value because it is shifted from the rod's base to its centre before being
// written.
void write_symbol(std::array<float, 3> position, float tilt, float dx, float dy, double length, double radius) {
    namespace vrml = graphics::vrml;
    const view3d::WorldDisplay& world = view3d::world_display();
    // The rod's direction (dx, dy, h), and the centre of a Cylinder half of it
    // back from the base.
    double h;
    if (tilt == 0.0f) {
        h = -length / world.WorldScale;
    } else {
        const double s = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
        // Here dx and dy count as the horizontal part of a unit vector, so 0.6 and 0 leave a
        // vertical part of 0.8. The test keeps the root real when rounding brings the sum to 1 or
        // more. The tilt only picks the sign: below a quarter turn the rod points down.
        h = s < 1.0 ? std::sqrt(1.0 - s) : 0.0;
        if (tilt < kPi / 2.0) h = -h;
    }
    position[0] -= dx / 2.0f;
    position[1] -= dy / 2.0f;
    position[2] = static_cast<float>(position[2] - h / 2.0);
    // The turn of the Cylinder's axis (+y) onto the rod: about (h, 0, -dx).
    const float g = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + h * h));
    // A rod straight down has dx = dy = 0 and g = 1, giving a quarter turn about -x, which takes
    // +y to -z. When g is close to 0 the rod already lies along y, so no turn is needed and the
    // division is avoided.
    const float turn = g > 0.001f ? static_cast<float>(kHalfPi - std::atan(dy / g)) : 0.0f;
    vrml::line("    Transform {");
    vrml::line("      translation " + vrml::fixed(position[0], 4, true) + vrml::fixed(position[1], 4, true) +
               vrml::fixed(world.VerticalExaggeration * position[2], 4, true));
    vrml::line("      rotation " + vrml::fixed(h, 4, true) + " 0 " + vrml::fixed(-dx, 4, true) + vrml::fixed(turn, 4, false));
    vrml::line("      children [");
    vrml::line("        DEF Location Shape {");
    vrml::line("          geometry Cylinder {");
    // A VRML Cylinder stands along its own y axis, so the height is the rod's length and the
    // rotation above lays it in place.
    vrml::line("            height " + vrml::fixed(world.VerticalExaggeration * length, 4, false));
    vrml::line("            radius " + vrml::fixed(radius, 4, false));
    vrml::line("          }");
    vrml::line("          appearance Appearance {");
    vrml::line("            material Material {");
    vrml::material_fields("          ", vrml::Material::Unlit);
    vrml::line("            }");
    vrml::line("          }");
    vrml::line("        }");
    vrml::line("      ]");
    vrml::line("    }");
}

// ---- orientation glyphs -----------------------------------------------------------

enum class GlyphKind { Slab, Rectangle, Ladder };

// A glyph built round the origin: points 1..vertex_count of x, y, z; for slabs
// `index_count` entries of `quads` (four per quadrilateral), for the other forms
// `index_count` points of one figure.
struct Glyph {
    GlyphKind kind = GlyphKind::Ladder;
    // Element 0 stays unused, as subdivide_quad expects. The arrays have full size from the start,
    // about 1 MB for each glyph with the index array.
    std::vector<float> x = std::vector<float>(kWorkSize), y = std::vector<float>(kWorkSize),
                       z = std::vector<float>(kWorkSize);
    std::vector<std::int32_t> quads = std::vector<std::int32_t>(kWorkSize);
    std::int32_t vertex_count = 0;
    std::int32_t index_count = 0;
    std::int32_t last_rung = 0;   // n: rungs 0..n
    float rung_spacing = 0.0f;    // s

    // Narrows to float and raises std::out_of_range when i lies outside the working arrays.
    void point(std::int32_t i, double px, double py, double pz) {
        x.at(static_cast<std::size_t>(i)) = static_cast<float>(px);
        y.at(static_cast<std::size_t>(i)) = static_cast<float>(py);
        z.at(static_cast<std::size_t>(i)) = static_cast<float>(pz);
    }
};

// Corners 1 to 4 go round the upper face and 5 to 8 lie beneath them in the same order. Two
// neighbouring faces run along their shared edge in opposite directions, so the normals computed
// in draw_glyph all point to the same side of the surface; keep this when changing an entry.
constexpr std::int32_t kSlabQuads[24] = {1, 2, 3, 4, 2, 1, 5, 6, 3, 2, 6, 7, 4, 3, 7, 8, 1, 4, 8, 5, 6, 5, 8, 7};

void slab_faces(Glyph& g) {
    g.kind = GlyphKind::Slab;
    g.vertex_count = 8;
    g.index_count = kSlabIndexCount;
    for (int k = 0; k < kSlabIndexCount; ++k) g.quads[static_cast<std::size_t>(k) + 1] = kSlabQuads[k];
}

// Lies flat in the plane z = 0, from x = 0 to the length, with its width centred on the x axis.
void rectangle(Glyph& g, float length, float width) {
    g.kind = GlyphKind::Rectangle;
    g.point(1, 0, -width / 2.0, 0);
    g.point(2, length, -width / 2.0, 0);
    g.point(3, length, width / 2.0, 0);
    g.point(4, 0, width / 2.0, 0);
    g.vertex_count = g.index_count = 4;
}

// Fills in points along an arc in the x-z plane that passes through the origin at angle 0. For
// kGlyphArcDown the circle's centre lies below the origin and the arc bends down from it;
// otherwise both signs flip and it bends up. The factor divides x only, so a value other than 1
// makes the arc elliptical.
void arc(Glyph& g, std::int32_t form, float length, float factor, float start_angle, float end_angle) {
    const double radius = form == kGlyphArcDown ? length : -length;
    const double centre = form == kGlyphArcDown ? -length : length;
    std::int32_t n = kArcPoints;
    double first = -45.0, step = 11.25;
    if (end_angle > start_angle) {
        const double range = static_cast<double>(end_angle) - start_angle;
        // Ranges up to 90 degrees keep nine points; wider ones get steps of about 10 degrees, so
        // 180 degrees takes 19 points.
        if (range > 90.0) n = base::CLng(range / 10.0 + 1.0);
        first = start_angle;
        step = range / (n - 1);
    }
    for (std::int32_t i = 1; i <= n; ++i) {
        const double a = (first + (i - 1) * step) * kRadiansPerDegree;
        g.point(i, radius * std::sin(a) / factor, 0.0, radius * std::cos(a) + centre);
    }
    g.vertex_count = g.index_count = n;
}

// The rung count and spacing of a ladder over `span`.
void ladder(Glyph& g, double span, float thickness) {
    g.kind = GlyphKind::Ladder;
    // A span of 10 with thickness 3 gives 3 intervals of 3.33, hence 4 rungs. A span of 2 with
    // thickness 5 would round to 0 and is raised to 2 intervals. The spacing is derived from the
    // rounded count, so the last rung falls exactly at the end of the span.
    g.last_rung = std::max<std::int32_t>(2, base::CLng(span / std::fabs(thickness)));
    g.rung_spacing = static_cast<float>(span / g.last_rung);
}

// Refines the slab's faces under `maximum`. A face that needs no split is taken
// over as it is, so the refined slab stays closed.
void refine(Glyph& g, float maximum) {
    // Separate output arrays are needed because the slab's own points and indices are still read
    // for the later faces.
    std::vector<float> rx(kWorkSize), ry(kWorkSize), rz(kWorkSize);
    std::vector<std::int32_t> ri(kWorkSize);
    std::int32_t vertices = 0, entries = 0, status = -1;
    for (std::int32_t face = 1; face <= 6; ++face) {
        subdivide_quad(maximum, face, g.quads, g.x, g.y, g.z, vertices, entries, ri, rx, ry, rz, status);
        // A status of 0 means the grid of this face has already been appended.
        if (status == 0) continue;
        for (int c = 0; c < 4; ++c) {
            const auto v = static_cast<std::size_t>(g.quads.at(static_cast<std::size_t>(4 * face - 3 + c)));
            ++vertices;
            // The copied face gets four vertices of its own, just as split faces do, and no vertex
            // is shared between faces.
            rx.at(static_cast<std::size_t>(vertices)) = g.x[v];
            ry.at(static_cast<std::size_t>(vertices)) = g.y[v];
            rz.at(static_cast<std::size_t>(vertices)) = g.z[v];
            ++entries;
            ri.at(static_cast<std::size_t>(entries)) = vertices;
        }
    }
    // The refined shape replaces the slab when its last face was split.
    if (status != 0 || vertices <= 0 || entries <= 0) return;
    // Swapping hands over the filled arrays without copying; the former ones are freed on return.
    g.x.swap(rx);
    g.y.swap(ry);
    g.z.swap(rz);
    g.quads.swap(ri);
    g.vertex_count = vertices;
    g.index_count = entries;
}

// Picks the shape from the form and the sign of some sizes: a dipping slab without positive
// thickness becomes a rectangle, and kGlyphRectangleOrChevron is a rectangle only for a positive
// length. A form not tested for here ends up as an arc. The order of the branches matters, since
// later ones rely on earlier ones having failed.
Glyph build_glyph(std::int32_t form, float length, float width, float thickness, float dip, float factor,
                  float maximum_size, float start_angle, float end_angle) {
    Glyph g;
    if (form == kGlyphShearedSlab) {
        // Length and width are half sizes here, and the slab is twice the thickness deep. The
        // lower face is moved along x by the factor for each unit of depth: factor 0.5 and
        // thickness 1 put it 2 down and 1 across.
        const double shear = 2.0 * factor * thickness;
        const double top[4][2] = {{-length, -width}, {length, -width}, {length, width}, {-length, width}};
        for (int c = 0; c < 4; ++c) {
            g.point(c + 1, top[c][0], top[c][1], 0.0);
            g.point(c + 5, top[c][0] + shear, top[c][1], -2.0 * thickness);
        }
        slab_faces(g);
    } else if (form == kGlyphDippingSlab && thickness > 0.0f) {
        const double a = dip * kRadiansPerDegree;
        double e = 0.0, h = thickness / 2.0;
        // Slants the ends so that they are level once the glyph is turned by the dip. For a dip of
        // 30 degrees and thickness 2, h is 0.5 and e is 0.866, and the turn takes corner 1 to x =
        // 1, z = 0. The thickness is thus measured horizontally. At small angles, where the sine
        // is at most 0.1, the ends stay square and the division by it is avoided.
        if (std::fabs(std::sin(a)) > 0.1) {
            h = std::sin(a) * thickness / 2.0;
            e = std::cos(a) / std::sin(a) * h;
        }
        const double w = width / 2.0;
        g.point(1, e, -w, h);
        g.point(2, e + length, -w, h);
        g.point(3, e + length, w, h);
        g.point(4, e, w, h);
        g.point(5, -e, -w, -h);
        g.point(6, length - e, -w, -h);
        g.point(7, length - e, w, -h);
        g.point(8, -e, w, -h);
        slab_faces(g);
    } else if (form == kGlyphDippingSlab || (form == kGlyphRectangleOrChevron && length > 0.0f)) {
        rectangle(g, length, width);
    } else if (form == kGlyphTick) {
        g.point(1, 1, 0, 0);
        g.point(2, 0, 1, 0);
        g.point(3, 0, 0, 0);
        g.point(4, length, 0, 0);
        g.vertex_count = g.index_count = 4;
        g.kind = GlyphKind::Ladder;  // no rungs: one figure, n = 0
    } else if (form == kGlyphSegment) {
        g.point(1, 0, 0, 0);
        g.point(2, length, 0, 0);
        g.vertex_count = g.index_count = 2;
        ladder(g, width, thickness);
    } else if (form == kGlyphRectangleOrChevron) {
        g.point(1, 0, 0, 0);
        g.point(2, 0.25, 0.25, 0);
        g.point(3, 0, 0.5, 0);
        g.vertex_count = g.index_count = 3;
        // The chevron itself is 0.5 wide in y, so the span is shortened by that much and the last
        // one ends at half the width.
        ladder(g, width - 0.5, thickness);
    } else {
        arc(g, form, length, factor, start_angle, end_angle);
        ladder(g, width, thickness);
    }
    // The positive maximum also keeps subdivide_quad from dividing by zero.
    if (maximum_size > 0.0f && g.kind == GlyphKind::Slab && g.index_count == kSlabIndexCount)
        refine(g, maximum_size);
    return g;
}

// An angle of 0, or one at or below the lower limit, means no turn. Both output paths use these
// tests, so a glyph is turned alike on the screen and in the export.
bool turn_about_z(double a) { return a != 0.0 && a > -360.0; }
bool turn_about_x_or_y(double a) { return a != 0.0 && a > -180.0; }

void draw_glyph(const Glyph& g, const std::array<float, 3>& position, float width, float dip, double turn_z,
                double turn_x) {
    glPushMatrix();
    // The height is used as given; unlike in draw_symbol, no vertical exaggeration is applied
    // here.
    glTranslatef(position[0], position[1], position[2]);
    if (turn_about_z(turn_z)) glRotatef(static_cast<float>(-turn_z), 0.0f, 0.0f, 1.0f);
    if (turn_about_x_or_y(turn_x)) glRotatef(static_cast<float>(-turn_x), 1.0f, 0.0f, 0.0f);
    // Issued last, so it acts on the glyph first: the dip about y, then the turn about x, then the
    // one about z.
    if (turn_about_x_or_y(dip)) glRotatef(dip, 0.0f, 1.0f, 0.0f);
    const auto at = [](std::int32_t i) { return static_cast<std::size_t>(i); };
    if (g.kind == GlyphKind::Slab) {
        for (std::int32_t k = 1; k + 3 <= g.index_count; k += 4) {
            const std::size_t p1 = at(g.quads.at(at(k))), p2 = at(g.quads.at(at(k + 1))), p3 = at(g.quads.at(at(k + 2))),
                              p4 = at(g.quads.at(at(k + 3)));
            glBegin(GL_QUADS);
            const double ax = g.x.at(p1) - g.x.at(p2), ay = g.y[p1] - g.y[p2], az = g.z[p1] - g.z[p2];
            const double bx = g.x.at(p3) - g.x[p2], by = g.y[p3] - g.y[p2], bz = g.z[p3] - g.z[p2];
            // Cross product of the two edges that meet at p2, ordered so that a face running
            // anticlockwise as seen from above gets an upward normal.
            const double nx = by * az - bz * ay, ny = bz * ax - bx * az, nz = bx * ay - by * ax;
            const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
            // A face with almost no area has no usable direction, so its normal is left unset
            // instead of dividing by a length near 0.
            if (n > 1e-6) glNormal3d(nx / n, ny / n, nz / n);
            for (std::size_t p : {p1, p2, p3, p4}) glVertex3f(g.x.at(p), g.y[p], g.z[p]);
            glEnd();
        }
    } else if (g.kind == GlyphKind::Rectangle) {
        glBegin(GL_QUADS);
        for (std::int32_t i = 1; i <= g.index_count; ++i) glVertex3f(g.x[at(i)], g.y[at(i)], g.z[at(i)]);
        glEnd();
    } else {
        glBegin(GL_LINES);
        // The spine along y, from which the figures below are set out.
        glVertex3f(0.0f, -width / 2.0f, 0.0f);
        glVertex3f(0.0f, width / 2.0f, 0.0f);
        glEnd();
        // The same figure is repeated along the spine, starting at minus half the width; a tick
        // has last_rung 0 and is drawn once.
        for (std::int32_t j = 0; j <= g.last_rung; ++j) {
            glBegin(GL_LINE_STRIP);
            for (std::int32_t i = 1; i <= g.index_count; ++i)
                glVertex3f(g.x[at(i)], -width / 2.0f + g.rung_spacing * j + g.y[at(i)], g.z[at(i)]);
            glEnd();
        }
    }
    glPopMatrix();
}

void write_glyph(const Glyph& g, const std::array<float, 3>& position, float width, float dip, double turn_z,
                 double turn_x) {
    namespace vrml = graphics::vrml;
    const auto at = [](std::int32_t i) { return static_cast<std::size_t>(i); };
    // Listed in the order of the glRotatef calls in draw_glyph, with axes 0, 1 and 2 for x, y and
    // z and the angles in radians.
    std::vector<AxisTurn> turns;
    if (turn_about_z(turn_z)) turns.push_back({2, -turn_z * kRadiansPerDegree});
    if (turn_about_x_or_y(turn_x)) turns.push_back({0, -turn_x * kRadiansPerDegree});
    if (turn_about_x_or_y(dip)) turns.push_back({1, dip * kRadiansPerDegree});
    vrml::line("Transform {");
    vrml::line("  translation " + vrml::fixed(position[0], 1, true) + vrml::fixed(position[1], 1, true) +
               vrml::fixed(position[2], 1, true));
    // A VRML Transform holds a single rotation, so the turns are merged into one; without a result
    // the rotation field is left out.
    if (const auto rotation = combined_rotation(turns))
        vrml::line("  rotation " + rotation->axis + " " + vrml::fixed(rotation->radians, 4, false));
    vrml::line("  children [");
    vrml::line("    DEF Location Shape {");
    const auto point_text = [](double x, double y, double z) {
        return vrml::fixed(x, 3, true) + vrml::fixed(y, 3, true) + vrml::fixed(z, 3, false);
    };
    if (g.kind == GlyphKind::Ladder) {
        vrml::line("      geometry IndexedLineSet {");
        vrml::line("        coord Coordinate {");
        vrml::line("          point [");
        // The spine, then every rung as drawn.
        std::string points = "           " + point_text(0, -width / 2.0, 0) + ",\r\n           " +
                             point_text(0, width / 2.0, 0);
        // The order of these points fixes the numbers used in coordIndex below, so both loops must
        // change together.
        for (std::int32_t j = 0; j <= g.last_rung; ++j)
            for (std::int32_t i = 1; i <= g.index_count; ++i)
                points += ",\r\n          " +
                          point_text(g.x[at(i)], -width / 2.0 + g.rung_spacing * j + g.y[at(i)], g.z[at(i)]);
        vrml::line(points);
        vrml::line("          ]");
        vrml::line("        }");
        vrml::line("        coordIndex [ ");
        std::string indices = "          0,1,-1";
        for (std::int32_t j = 0; j <= g.last_rung; ++j) {
            indices += ",\r\n          ";
            // VRML counts from 0 and the spine takes 0 and 1. With two points per rung, rung 0 has
            // points 2 and 3 and rung 1 starts at 2 * 1 + 1 + 1 = 4. The -1 after each rung ends
            // its line.
            for (std::int32_t i = 1; i <= g.index_count; ++i) indices += vrml::index(g.index_count * j + i + 1) + ",";
            indices += "-1";
        }
        vrml::line(indices);
        vrml::line("        ]");
        vrml::line("      }");
    } else {
        // Slabs and rectangles are filled: their faces, seen from both sides.
        vrml::line("      geometry IndexedFaceSet {");
        vrml::line("        coord Coordinate {");
        vrml::line("          point [");
        std::string points;
        for (std::int32_t i = 1; i <= g.vertex_count; ++i)
            points += (i > 1 ? ",\r\n          " : "          ") + point_text(g.x[at(i)], g.y[at(i)], g.z[at(i)]);
        vrml::line(points);
        vrml::line("          ]");
        vrml::line("        }");
        vrml::line("        coordIndex [ ");
        std::string indices;
        if (g.kind == GlyphKind::Slab) {
            for (std::int32_t k = 1; k + 3 <= g.index_count; k += 4) {
                indices += k > 1 ? ",\r\n          " : "          ";
                // The glyph's indices start at 1 while the point list starts at 0, hence the
                // subtraction.
                for (int c = 0; c < 4; ++c) indices += vrml::index(g.quads.at(at(k + c)) - 1) + ",";
                indices += "-1";
            }
        } else {
            indices = "          0,1,2,3,-1";
        }
        vrml::line(indices);
        vrml::line("        ]");
        vrml::line("        solid FALSE");
        vrml::line("      }");
    }
    vrml::line("      appearance Appearance {");
    vrml::line("        material Material {");
    vrml::material_fields("          ", vrml::Material::Unlit);
    vrml::line("        }");
    vrml::line("      }");
    vrml::line("    }");
    vrml::line("  ]");
    vrml::line("}");
}

} // namespace

void draw_oriented_symbol(const std::array<float, 3>& position, float tilt, float direction_x, float direction_y,
                          double length, double radius, float texture_coordinate) {
    switch (graphics::primitive_output()) {
    case graphics::PrimitiveOutput::Draw:
        draw_symbol(position, tilt, direction_x, direction_y, length, radius, texture_coordinate);
        break;
    case graphics::PrimitiveOutput::Vrml:
        write_symbol(position, tilt, direction_x, direction_y, length, radius);
        break;
    case graphics::PrimitiveOutput::Nothing:
        break;
    }
}

void create_orientation_glyph(std::int32_t form, const std::array<float, 3>& position, float length, float width,
                              float thickness, float dip, double turn_z, double turn_x, float factor,
                              float maximum_size, float start_angle, float end_angle) {
    const graphics::PrimitiveOutput output = graphics::primitive_output();
    // Leaves before build_glyph, which would otherwise allocate the large working arrays for
    // nothing.
    if (output == graphics::PrimitiveOutput::Nothing) return;
    const Glyph g = build_glyph(form, length, width, thickness, dip, factor, maximum_size, start_angle, end_angle);
    if (output == graphics::PrimitiveOutput::Draw)
        draw_glyph(g, position, width, dip, turn_z, turn_x);
    else
        write_glyph(g, position, width, dip, turn_z, turn_x);
}

} // namespace Module_OpenGL_graphics
