// Facet bodies of interpretation features, in world coordinates: the parametric
// solid of the feature's body type, subdivided into cells no larger than its
// maximum triangle size where it asks for that, and its first physical property.
//
// Body type            solid
//   0 Point            cube of edge world display scale x 0.00125
//   1 Sphere           sphere of diameter Length
//   2 Ellipsoid        axes Width, Length, Depth
//   3 Box              box Width x Length x Depth centred on the point
//   4 Prism            the box hanging from the point
//   5 Line, 8 to 99    bar along the body's y axis (Length long)
//   6 Cylinder/Cone    start width Width, end width Depth, Length long
//   7 Plate/Dyke       slab Depth thick, Width down dip, Length along strike,
//                      sheared down dip; a flat rectangle without Width
//   100 polygon set    two outlines joined by side walls
//   101 fault ribbon   the strip between two lines
// Boxes turn by angle 1 about y, angle 3 about x, angle 2 about z (Dip, Strike,
// Plunge; a Line takes Plunge, Strike, Dip) and move to the point. Triangles run
// counter-clockwise seen from outside.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "app/graphics/Module_OpenGL_graphics_objects.h"
#include "app/graphics/Module_OpenGL_graphics_spheres.h"
#include "app/graphics/Module_OpenGL_graphics_subdivide.h"
#include "app/items/Module_output_Orvelle_VRML_graphics.h"
#include "app/graphics/VRML_util.h"
#include "app/scene/GraphicRecord.h"
#include "app/scene/Module_interpretation.h"
#include "app/interpretation/Module_interpretation_export.h"
#include "app/scene/MeshBuffer.h"
#include "app/items/OpenGL_display_list.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

namespace Module_interpretation {

namespace {

// Builds the triangle mesh of an interpretation feature. convert_feature picks a way of making the
// solid from the body type and fills a FacetBody with 0-based triangles, handing box shapes to
// subdivide_box_faces when a largest triangle size is set. convert_feature_item runs it for one
// stored item and leaves the results in the shared current feature and shared body.
// feature_items_extent runs it over a list with a body of its own and puts the former current
// feature back. Throughout, a size or property at or below the limit defined here counts as unset.
constexpr double kUnsetLimit = -1e30;
constexpr const char* kConvertError = "An error occurred while converting the iterpretation item: ";

// A threshold rather than an equality test, so a marker such as -1e32 is still recognised after
// rounding to single precision. Zero and ordinary negative numbers count as set.
bool is_set(double value) { return value > kUnsetLimit; }

// Takes the first property that is set, in table order, so the order of the table is a priority.
// With Susceptibility unset and Density 2.7 the body gets "density", 2.7 and "den", even if
// Resistivity is set too. With none set it keeps the susceptibility names and the value -1.
void set_property(FacetBody& body, const InterpretationFeature& f) {
    struct Property {
        float value;
        const char* name;
        const char* code;
    };
    const Property properties[] = {{f.Susceptibility, "susceptibility", "sus"},
                                   {f.Density, "density", "den"},
                                   {f.Conductivity, "Conductivity", "con"},
                                   {f.Resistivity, "Resistivity", "res"},
                                   {f.Chargeability, "Chargeability", "chg"}};
    body.property_name = "susceptibility";
    body.property_value = -1.0f;
    body.property_code = "sus";
    for (const Property& p : properties)
        if (p.value > static_cast<float>(kUnsetLimit)) {
            body.property_name = p.name;
            body.property_value = p.value;
            body.property_code = p.code;
            return;
        }
}

// The unit box (corners 1 to 4 the top face, 5 to 8 the bottom face) and its twelve
// outward triangles.
void unit_box(FacetBody& body, bool hanging) {
    // Hanging puts the top face at z = 0 and the bottom at -1, so after scaling the body reaches
    // down from its reference point; otherwise the box is centred on it.
    const double top = hanging ? 0.0 : 0.5;
    const double bottom = hanging ? -1.0 : -0.5;
    body.vertices = {-0.5, -0.5, top,    0.5, -0.5, top,    0.5, 0.5, top,    -0.5, 0.5, top,
                     -0.5, -0.5, bottom, 0.5, -0.5, bottom, 0.5, 0.5, bottom, -0.5, 0.5, bottom};
    // Triangles come in pairs that share a diagonal, with the first corner of both the same.
    // subdivide_box_faces rebuilds each quad from such a pair, so the order of pairs and corners
    // has to hold.
    body.triangles = {0, 1, 2, 0, 2, 3, 5, 4, 7, 5, 7, 6};
    for (std::int32_t u = 0; u < 4; ++u) {
        const std::int32_t n = (u + 1) % 4;
        // For u = 3 the next corner n wraps to 0, giving the triangles 3, 7, 4 and 3, 4, 0 that
        // close the ring of side walls.
        body.triangles.insert(body.triangles.end(), {u, u + 4, n + 4, u, n + 4, n});
    }
    body.vertex_count = 8;
    body.triangle_count = 12;
}

// The division count of an edge of length `length` in cells of `size`.
std::int64_t divisions(double length, double size) {
    // The negated test also sends a length that is not a number to 1. `size` has to be above zero,
    // which convert_feature checks before it asks for cells.
    if (!(length > size)) return 1;
    // One more than the rounded-up quotient, since the result is used to reserve room: length 10
    // in cells of 3 gives 4 + 1 = 5.
    return static_cast<std::int64_t>(std::ceil(length / size)) + 1;
}

} // namespace

// Replaces the mesh of a box by a grid on each face, with cells measured by `size` in the units
// the vertices have on entry. The triangles must come in the pairs that unit_box makes. Faces do
// not share vertices afterwards, so points along a common edge occur once per face.
void subdivide_box_faces(FacetBody& body, float size) {
    const std::int32_t n = body.vertex_count;
    // Slot 0 is left unused in these arrays, in `faces` and in the output arrays, because the quad
    // routine is given 1-based corner numbers.
    std::vector<float> x(static_cast<std::size_t>(n) + 1), y(x.size()), z(x.size());
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::size_t at = 3 * static_cast<std::size_t>(i - 1);
        x[static_cast<std::size_t>(i)] = static_cast<float>(body.vertices[at]);
        y[static_cast<std::size_t>(i)] = static_cast<float>(body.vertices[at + 1]);
        z[static_cast<std::size_t>(i)] = static_cast<float>(body.vertices[at + 2]);
    }
    // The faces: the corners of triangles i and i + 1 (1-based).
    std::vector<std::int32_t> faces(1, 0);
    for (std::int32_t t = 0; t + 1 < body.triangle_count; t += 2) {
        const auto tri = [&](std::int32_t k, std::int32_t c) { return body.triangles[3 * static_cast<std::size_t>(k) + c] + 1; };
        // The pair 0, 1, 2 and 0, 2, 3 becomes the quad 1, 2, 3, 4: the first two corners of the
        // first triangle, then the last two of the second.
        faces.insert(faces.end(), {tri(t, 0), tri(t, 1), tri(t + 1, 1), tri(t + 1, 2)});
    }
    const std::int32_t face_count = body.triangle_count / 2;
    std::int32_t out_vertices = 0, out_indices = 0;
    std::vector<std::int32_t> cells(1, 0);
    std::vector<float> ox(1, 0.0f), oy(1, 0.0f), oz(1, 0.0f);
    bool any_cut = false;
    for (std::int32_t f = 1; f <= face_count; ++f) {
        // Room for this face's grid, from the longest edge either way.
        const auto corner = [&](std::int32_t c) { return faces[static_cast<std::size_t>(4 * (f - 1) + c)]; };
        const auto edge = [&](std::int32_t a, std::int32_t b) {
            const auto i = static_cast<std::size_t>(corner(a)), j = static_cast<std::size_t>(corner(b));
            return std::hypot(static_cast<double>(x[j] - x[i]), static_cast<double>(y[j] - y[i]),
                              static_cast<double>(z[j] - z[i]));
        };
        // Opposite edges can differ in length, so the longer one decides. A face 10 by 5 with
        // cells of 3 gets nu = 5 and nv = 3, thus room for 6 x 4 + 4 = 28 vertices and 4 x 15 + 4
        // = 64 indices.
        const std::int64_t nu = divisions(std::max(edge(1, 2), edge(4, 3)), size);
        const std::int64_t nv = divisions(std::max(edge(2, 3), edge(1, 4)), size);
        const std::size_t more_vertices = static_cast<std::size_t>((nu + 1) * (nv + 1)) + 4;
        const std::size_t more_indices = static_cast<std::size_t>(4 * nu * nv) + 4;
        // The output arrays grow before each call, counted from what the earlier faces have used.
        // The extra 4 in both counts covers a face stored whole, and the final 1 covers the unused
        // slot 0.
        ox.resize(static_cast<std::size_t>(out_vertices) + more_vertices + 1);
        oy.resize(ox.size());
        oz.resize(ox.size());
        cells.resize(static_cast<std::size_t>(out_indices) + more_indices + 1);
        std::int32_t status = 0;
        Module_OpenGL_graphics::subdivide_quad(size, f, faces, x, y, z, out_vertices, out_indices, cells, ox, oy, oz,
                                               status);
        // Status 0 means the quad routine has added this face's cells; with another status the
        // face's own corners are stored below.
        if (status == 0) {
            any_cut = true;
            continue;
        }
        // A face that needs no cut (or has an edge of no length) stays whole.
        const std::int32_t base = out_vertices;
        for (std::int32_t c = 1; c <= 4; ++c) {
            const auto at = static_cast<std::size_t>(++out_vertices);
            const auto from = static_cast<std::size_t>(corner(c));
            ox[at] = x[from];
            oy[at] = y[from];
            oz[at] = z[from];
            cells[static_cast<std::size_t>(++out_indices)] = base + c;
        }
    }
    // With no face cut, the body keeps its 8 shared vertices and their double precision instead of
    // taking the 24 single-precision copies gathered here.
    if (!any_cut) return;  // the box stays as it is
    body.vertex_count = out_vertices;
    body.vertices.resize(3 * static_cast<std::size_t>(out_vertices));
    for (std::int32_t i = 1; i <= out_vertices; ++i) {
        const std::size_t at = 3 * static_cast<std::size_t>(i - 1);
        body.vertices[at] = ox[static_cast<std::size_t>(i)];
        body.vertices[at + 1] = oy[static_cast<std::size_t>(i)];
        body.vertices[at + 2] = oz[static_cast<std::size_t>(i)];
    }
    const std::int32_t cell_count = out_indices / 4;
    body.triangles.resize(6 * static_cast<std::size_t>(cell_count));
    bool positive = true;
    for (std::int32_t c = 0; c < cell_count; ++c) {
        // Back from the 1-based numbers of the cell list to the 0-based ones of the body.
        const std::int32_t a = cells[static_cast<std::size_t>(4 * c + 1)] - 1;
        const std::int32_t b = cells[static_cast<std::size_t>(4 * c + 2)] - 1;
        const std::int32_t cc = cells[static_cast<std::size_t>(4 * c + 3)] - 1;
        const std::int32_t d = cells[static_cast<std::size_t>(4 * c + 4)] - 1;
        std::int32_t* t = body.triangles.data() + 6 * static_cast<std::size_t>(c);
        // The diagonal alternates from cell to cell, a to cc and then b to d, so that the
        // triangles do not all lean the same way. Both splits keep the winding of the cell, which
        // keeps the faces turned outward. The alternation runs on across faces.
        if (positive) {
            t[0] = a, t[1] = b, t[2] = cc, t[3] = a, t[4] = cc, t[5] = d;
        } else {
            t[0] = a, t[1] = b, t[2] = d, t[3] = b, t[4] = cc, t[5] = d;
        }
        positive = !positive;
    }
    body.triangle_count = 2 * cell_count;
}

// Widens the six limits by the stored vertices and does not reset them, so the caller must give
// them starting values. The vertices are offsets from the feature's point, and East, North and Top
// are not added here.
void feature_vertex_extent(const InterpretationFeature& feature, double& x_minimum, double& x_maximum,
                           double& y_minimum, double& y_maximum, double& z_minimum, double& z_maximum) {
    const auto count = static_cast<std::size_t>(std::max(feature.VertexCount, 0));
    // Two lines of `count` points with three coordinates each need 6 x count numbers; a shorter
    // array leaves the limits unchanged.
    if (feature.Vertices.size() < 6 * count) return;
    for (std::size_t i = 1; i <= count; ++i)
        for (std::size_t j = 1; j <= 2; ++j) {
            const double v[3] = {feature.Vertices[vertex_slot(j, i, 1, count)],
                                 feature.Vertices[vertex_slot(j, i, 2, count)],
                                 feature.Vertices[vertex_slot(j, i, 3, count)]};
            x_minimum = std::min(x_minimum, v[0]);
            x_maximum = std::max(x_maximum, v[0]);
            y_minimum = std::min(y_minimum, v[1]);
            y_maximum = std::max(y_maximum, v[1]);
            z_minimum = std::min(z_minimum, v[2]);
            z_maximum = std::max(z_maximum, v[2]);
        }
}

// Empties the body first, so an early return leaves both counts at zero. Types outside 0 to 101
// fall through all branches and give an empty body too. Type 100 also overwrites the shared mesh
// buffer and resets the shared line collection's point count.
void convert_feature(const InterpretationFeature& f, FacetBody& body, std::int32_t& status) {
    body.vertices.clear();
    body.triangles.clear();
    body.vertex_count = 0;
    body.triangle_count = 0;
    set_property(body, f);
    const std::int32_t type = f.FeatureType;
    const std::array<float, 3> position{static_cast<float>(f.East), static_cast<float>(f.North),
                                        static_cast<float>(f.Top)};
    const std::array<double, 3> position_double{f.East, f.North, f.Top};
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    const auto take = [](double value, float& target) {
        // An unset size leaves the scale at 1, so a box without Width comes out one unit wide.
        if (is_set(value)) target = static_cast<float>(value);
    };
    if (type == 7) {
        // A plate is modelled with its thickness along x, its strike length along y and its
        // down-dip width along z, hence Depth and Width change places against the other bodies.
        take(f.Depth, scale[0]);
        take(f.Length, scale[1]);
        take(f.Width, scale[2]);
    } else {
        take(f.Width, scale[0]);
        take(f.Length, scale[1]);
        take(f.Depth, scale[2]);
    }
    std::array<float, 3> rotation{f.Dip, f.Strike, f.Plunge};
    MeshBuffer& mesh = mesh_buffer();
    std::vector<float> normals;

    if (type == 1 || type == 2) {
        if (type == 1) scale[0] = scale[2] = scale[1];
        Module_OpenGL_graphics::create_sphere_double(1, 1, position_double, scale[0], scale[1], scale[2],
                                                     f.shellThickness, f.Dip, f.Strike, f.Plunge, f.numSectors,
                                                     f.numSegments, body.vertex_count, body.triangle_count,
                                                     body.vertices, body.triangles, normals, {});
    } else if (type == 6) {
        float eccentricity = 1.0f;
        // The first property whose name contains ECCENT, in either case, ends the search even when
        // its value is not numeric; the ratio then stays 1.
        for (std::size_t p = 1; p <= 4; ++p)
            if (base::UCase(f.PropertyName[p]).find("ECCENT") != std::string::npos) {
                if (base::IsNumeric(f.PropertyValue[p])) eccentricity = static_cast<float>(base::Val(f.PropertyValue[p]));
                break;
            }
        if (!(eccentricity > 0.0f)) eccentricity = 1.0f;
        Module_OpenGL_graphics::create_graphic_object_double(
            1, 1, 1, body.vertex_count, body.triangle_count, position_double, f.Length, scale[0], scale[2],
            f.shellThickness, f.endThickness, eccentricity, f.Dip, f.Strike, f.Plunge, f.numSectors, f.numSegments,
            body.triangles, body.vertices, normals, {});
    } else if (type == 100) {
        const auto n = static_cast<std::size_t>(std::max(f.VertexCount, 0));
        if (n == 0 || f.Vertices.size() < 6 * n) return;
        // The polygon routine appends to the shared buffer, so the counts go back to zero once,
        // before both outlines. Resetting them inside the loop would lose the first cap.
        mesh.vertex_count = 0;
        mesh.face_count = 0;
        line_collection().point_count = 0;
        for (std::size_t face = 1; face <= 2; ++face) {
            std::vector<double> xs(n), ys(n);
            std::vector<float> zs(n);
            for (std::size_t j = 1; j <= n; ++j) {
                xs[j - 1] = f.East + f.Vertices[vertex_slot(face, j, 1, n)];
                ys[j - 1] = f.North + f.Vertices[vertex_slot(face, j, 2, n)];
                zs[j - 1] = static_cast<float>(f.Top + f.Vertices[vertex_slot(face, j, 3, n)]);
            }
            auto count = static_cast<std::int32_t>(n);
            std::int32_t added_vertices = 0, added_faces = 0;
            Module_output_Orvelle_VRML_graphics::create_polygon(1, 0, 0, 0.0f, 0, count, xs, ys, zs, 0, 0, "",
                                                                added_vertices, added_faces, status);
        }
        // Nothing has been copied into the body yet, so a failed outline leaves it empty and the
        // caller sees the negative status.
        if (status < 0) return;
        const std::int32_t nv = mesh.vertex_count, nt = mesh.face_count;
        const auto ni = static_cast<std::int32_t>(n);
        // Copies by the counts and not by the size of the buffers, which may hold more than this
        // feature's share.
        body.vertices.assign(mesh.vertices_double.begin(), mesh.vertices_double.begin() + 3 * static_cast<std::ptrdiff_t>(nv));
        body.triangles.assign(mesh.faces.begin(), mesh.faces.begin() + 3 * static_cast<std::ptrdiff_t>(nt));
        // The walls get their own 2n vertices behind the cap vertices: outline 1 from index nv,
        // outline 2 from nv + n.
        for (std::size_t face = 1; face <= 2; ++face)
            for (std::size_t j = 1; j <= n; ++j)
                for (std::size_t k = 1; k <= 3; ++k)
                    body.vertices.push_back(position_double[k - 1] + f.Vertices[vertex_slot(face, j, k, n)]);
        for (std::int32_t j = 1; j <= ni; ++j) {
            // k is the 0-based index of the next point and wraps at the end. With n = 4, j = 4
            // gives k = 0, so the last wall joins point 4 to point 1; the walls add 8 triangles in
            // all.
            const std::int32_t k = j % ni;
            body.triangles.insert(body.triangles.end(), {nv + j - 1, nv + ni + j - 1, nv + ni + k});
            body.triangles.insert(body.triangles.end(), {nv + j - 1, nv + ni + k, nv + k});
        }
        body.vertex_count = nv + 2 * ni;
        body.triangle_count = nt + 2 * ni;
    } else if (type == 101) {
        const auto n = static_cast<std::size_t>(std::max(f.VertexCount, 0));
        // A ribbon needs two points on each line.
        if (n < 2 || f.Vertices.size() < 6 * n) return;
        for (std::size_t face = 1; face <= 2; ++face)
            for (std::size_t j = 1; j <= n; ++j)
                for (std::size_t k = 1; k <= 3; ++k)
                    body.vertices.push_back(position_double[k - 1] + f.Vertices[vertex_slot(face, j, k, n)]);
        const auto ni = static_cast<std::int32_t>(n);
        // The strip is open, so it stops one short of n and does not wrap: 3 points on each line
        // give 6 vertices and 4 triangles.
        for (std::int32_t i = 1; i < ni; ++i) {
            body.triangles.insert(body.triangles.end(), {i - 1, ni + i - 1, ni + i});
            body.triangles.insert(body.triangles.end(), {i - 1, ni + i, i});
        }
        body.vertex_count = 2 * ni;
        body.triangle_count = 2 * ni - 2;
    } else if (type == 7 && !(is_set(f.Width) && f.Width > 0.0)) {
        // The flat rectangle: x across 0..1 (Depth), y along the strike.
        body.vertices = {0, -0.5, 0, 1, -0.5, 0, 1, 0.5, 0, 0, 0.5, 0};
        body.triangles = {0, 1, 2, 0, 2, 3};
        body.vertex_count = 4;
        body.triangle_count = 2;
        // The dip is turned in sign for the flat plate and for the slab below alike; changing one
        // without the other would tilt them in opposite directions.
        rotation[0] = -rotation[0];
        VRML_util::transform_vertices_double_single_params(4, scale, rotation, position, 0, 1, body.vertices, {});
    } else if (type == 0 || (type >= 3 && type <= 99)) {
        // The edge follows the display scale, so points and bars keep their drawn size: a scale of
        // 10000 gives 12.5 world units.
        const float s = view3d::world_display().PlotScale * 0.00125f;
        if (type == 0) scale = {s, s, s};
        // For bars this replaces the x and z sizes taken from Width and Depth; Length stays as the
        // y size.
        if (type == 5 || type >= 8) {
            scale[0] = s;
            scale[2] = s;
        }
        if (type == 5) rotation = {f.Plunge, f.Strike, f.Dip};
        unit_box(body, type == 4 || type == 7);
        const bool plate = type == 7;
        if (plate) rotation[0] = -rotation[0];
        // Cutting needs real sizes: on the unit box an edge is 1 long, and a 10-unit side with
        // cells of 3 would stay whole. So the scale, and a plate's dip, go in first, and the
        // second pass carries scale 1 and, for a plate, dip 0, to avoid applying them twice.
        if (f.maxTriangleSize > 0.0f) {
            // Cells are cut on the scaled body (sheared down dip for a plate, as the
            // unsubdivided slab is) and the rest of the placement follows.
            VRML_util::transform_vertices_double_single_params(8, scale, {plate ? rotation[0] : 0.0f, 0.0f, 0.0f},
                                                               {0.0f, 0.0f, 0.0f}, 0, plate ? 1 : 0, body.vertices, {});
            subdivide_box_faces(body, f.maxTriangleSize);
            // Uses the body's count and not 8, because the cut may have added vertices.
            VRML_util::transform_vertices_double_single_params(
                body.vertex_count, {1.0f, 1.0f, 1.0f}, {plate ? 0.0f : rotation[0], rotation[1], rotation[2]}, position,
                0, 0, body.vertices, {});
        } else {
            VRML_util::transform_vertices_double_single_params(8, scale, rotation, position, 0, plate ? 1 : 0,
                                                               body.vertices, {});
        }
    }
    // Makes the two counts agree, so testing either tells an empty body. The arrays are not
    // cleared here; readers go by the counts.
    if (body.vertex_count < 1 || body.triangle_count < 1) {
        body.vertex_count = 0;
        body.triangle_count = 0;
    }
}

// Unpacks the item into the shared current feature, which stays changed afterwards, and builds its
// mesh in the shared facet body. `world` is cleared when there is nothing to draw and is otherwise
// left as the caller set it.
void convert_feature_item(std::int32_t index, std::int16_t& world, std::int32_t& vertex_count,
                          std::int32_t& triangle_count, std::int32_t& status) {
    FacetBody& body = facet_body();
    try {
        const ThreeD_Graphic_Item& item = OpenGL_display_list::item_at(OpenGL_display_list::item_list(), index);
        std::int32_t position = 3;
        unpack_interpretation_feature(item.Type, item, position);
        status = 0;
        convert_feature(current_feature(), body, status);
        vertex_count = body.vertex_count;
        triangle_count = body.triangle_count;
        if (vertex_count < 1 || triangle_count < 1) world = 0;
    } catch (const std::exception& e) {
        // An exception ends here with a message, and the counts are zeroed in the body as well as
        // in the outputs, so a half-built mesh is not drawn.
        platform::ui().message_box(std::string(kConvertError) + e.what(), platform::vbOKOnly, "");
        world = 0;
        vertex_count = 0;
        triangle_count = 0;
        body.vertex_count = 0;
        body.triangle_count = 0;
    }
}

// Gives the box around the features of the list, each by its reference point and its mesh
// vertices. Returns false and leaves `minimum` and `maximum` untouched when no feature could be
// read.
bool feature_items_extent(const ThreeD_Graphic_Item_List& items, std::array<double, 3>& minimum,
                          std::array<double, 3>& maximum) {
    // Unpacking overwrites the shared current feature, so a copy is held and put back after the
    // loop.
    const InterpretationFeature kept = current_feature();
    std::array<double, 3> low{}, high{};
    bool found = false;
    const auto widen = [&](double x, double y, double z) {
        const std::array<double, 3> v{x, y, z};
        for (std::size_t a = 0; a < 3; ++a) {
            // The first point sets both limits. Without the `found` test the zeros of `low` and
            // `high` would pull the box to the origin.
            low[a] = found ? std::min(low[a], v[a]) : v[a];
            high[a] = found ? std::max(high[a], v[a]) : v[a];
        }
        found = true;
    };
    // A local body, so the mesh held in the shared facet body survives this scan.
    FacetBody body;
    for (const ThreeD_Graphic_Item& item : items) {
        if (item.ChildOf < 0 || (item.Type != GraphicRecord::kFeature && item.Type != GraphicRecord::kFeatureEarlier)) continue;
        try {
            std::int32_t position = 3;
            unpack_interpretation_feature(item.Type, item, position);
        } catch (const std::exception&) {
            continue;  // a feature that cannot be read has no place
        }
        const InterpretationFeature& f = current_feature();
        // The reference point counts by itself, so a feature whose mesh comes out empty still has
        // a place. `f` refers to the shared current feature and holds this item until the next
        // unpack.
        widen(f.East, f.North, f.Top);
        std::int32_t status = 0;
        convert_feature(f, body, status);
        for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(body.vertex_count); i += 3)
            widen(body.vertices[i], body.vertices[i + 1], body.vertices[i + 2]);
    }
    current_feature() = kept;
    if (!found) return false;
    minimum = low;
    maximum = high;
    return true;
}

} // namespace Module_interpretation
