/*
 * Builds cylinders, cones and hollow shells as triangle meshes and, unless asked only to build,
 * draws them through vertex3D. build_object walks along the axis laying down rings of points from
 * the shared circle table, joins neighbouring rings into bands, adds caps, and then derives the
 * normals and applies the optional transform. Facets refer to vertices by number, so the order in
 * which points are appended is part of the method: moving a ring or an axis point breaks the index
 * arithmetic after it. The caller's vectors are resized and refilled by each build that passes the
 * guards.
 */
#include "app/graphics/Module_OpenGL_graphics_objects.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <utility>

#include "app/graphics/Module_OpenGL_graphics_lighting.h"
#include "app/graphics/Module_OpenGL_graphics_meshes.h"
#include "app/graphics/VRML_util.h"
#include "platform/UiServices.h"

namespace Module_OpenGL_graphics {

namespace {

constexpr const char* kErrorPrefix = "An error occurred while creating the graphic object: ";
constexpr std::int32_t kDefaultSegments = 12;
constexpr std::int32_t kFewestSegments = 4;
constexpr std::int32_t kMostSegments = 4096;

template <class P, class V>
void add_ring(std::int32_t axis_flag, std::int32_t n, float aspect_ratio, P position, P width, std::int32_t offset,
              std::int32_t& counter, std::span<V> vertices) {
    const auto& circle = circle_table();
    // The table has to be built for this same n beforehand. A table with more segments passes the
    // test, but its first n points cover only part of the circle.
    if (circle.segments < n) throw std::out_of_range("Subscript out of range (circle table)");
    for (std::int32_t j = 1; j <= n; ++j) {
        ++counter;
        // The counter is raised first, so offset 0 and counter 0 on entry write column 1, elements
        // 0 to 2. On return the counter has grown by n, ready for the next ring.
        const std::int64_t column = static_cast<std::int64_t>(offset) + counter;   // 1-based
        if (column < 1 || column * 3 > static_cast<std::int64_t>(vertices.size()))
            throw std::out_of_range("Subscript out of range (vertex array)");
        V* v = vertices.data() + (column - 1) * 3;
        // The table's radius is 0.5, so width is a full diameter: width 10 with aspect ratio 0.5
        // gives half axes of 5 and 2.5. The table's closing point is not used, since facets wrap
        // back to the first.
        const V first = static_cast<V>(width * circle.sine[static_cast<std::size_t>(j - 1)]);
        const V second = static_cast<V>(aspect_ratio * width * circle.cosine[static_cast<std::size_t>(j - 1)]);
        const V axial = static_cast<V>(position);
        v[0] = first;
        // Flag 0 puts the body's axis along z, any other value along y. Swapping the two
        // coordinates mirrors the body, which is why the facets of one case are turned round at
        // the end of build_object.
        if (axis_flag == 0) {
            v[1] = second;
            v[2] = axial;
        } else {
            v[1] = axial;
            v[2] = second;
        }
    }
}

// The mesh being built: facets as 0-based corner triples, vertices by 0-based
// number, and the two counts.
template <class V>
struct Build {
    // Both vectors are references to the caller's arrays, sized before the build starts. The
    // methods throw when a row is missing and never grow them, so pointers into the arrays stay
    // valid while facets are added.
    std::vector<std::int32_t>& facets;
    std::vector<V>& vertices;
    // Doubles as the number of the next vertex to be added.
    std::int32_t vertex_count = 0;
    std::int32_t facet_count = 0;

    void facet(std::int32_t a, std::int32_t b, std::int32_t c) {
        const std::size_t at = static_cast<std::size_t>(facet_count) * 3;
        if (at + 3 > facets.size()) throw std::out_of_range("Subscript out of range (facet array)");
        facets[at] = a;
        facets[at + 1] = b;
        facets[at + 2] = c;
        ++facet_count;
    }
    // Adds one point on the body's axis at height h, as an apex or the centre of a cap.
    void axis_point(std::int32_t axis_flag, double h) {
        const std::size_t at = static_cast<std::size_t>(vertex_count) * 3;
        if (at + 3 > vertices.size()) throw std::out_of_range("Subscript out of range (vertex array)");
        vertices[at] = 0;
        vertices[at + 1] = axis_flag == 0 ? V{0} : static_cast<V>(h);
        vertices[at + 2] = axis_flag == 0 ? static_cast<V>(h) : V{0};
        ++vertex_count;
    }
};

// P: precision of the walk (positions, widths, step, taper); V: of the vertices.
template <class P, class V>
void build_object(std::int32_t build_only, std::int32_t axis_flag, std::int16_t transform_flag,
                  std::int32_t& vertex_count_out, std::int32_t& facet_count_out, const std::array<V, 3>& translation,
                  P length, float start_width, float end_width, float shell_thickness, float end_thickness,
                  float aspect_ratio, float angle_x, float angle_z, float angle_y, std::int32_t segment_count,
                  std::int32_t stack_count, std::vector<std::int32_t>& facets, std::vector<V>& vertices,
                  std::vector<float>& normals, std::span<const float> colours) {
    // 1. Guards: nothing is built and nothing changes.
    const bool shell = shell_thickness > 0.0f;
    if (start_width == 0.0f && end_width == 0.0f) return;
    // With this and the line above, both widths are 0 or more and at least one is positive, so the
    // walk below always ends on a ring with a width.
    if (start_width < 0.0f || end_width < 0.0f) return;
    // Both widths must exceed twice the wall, so a shell is never a cone, which the later branches
    // rely on. A wall of 1 with widths 10 and 2 is refused, as 2 < 2 is false.
    if (shell && (!(2.0f * shell_thickness < start_width) || !(2.0f * shell_thickness < end_width))) return;
    // The two end plates must leave a cavity: length 10 with plates of 5 is refused. It also makes
    // the length of a closed shell positive, which the division in step 14 needs.
    if (shell && end_thickness > 0.0f && !(length / 2 > end_thickness)) return;

    try {
        // 2-4. Segments, circle, stacks.
        // More segments than kMostSegments draw no rounder (and a count near the
        // integer limit would overflow the even step below).
        std::int32_t n = std::min(segment_count, kMostSegments);
        // Counts become even, so 7 gives 8 and 3 gives 4, while 2, 0 and negative counts fall to
        // the default of 12. The alternating diagonals of the bands need an even count to meet at
        // the seam.
        if (n % 2 != 0) ++n;
        if (n < kFewestSegments) n = kDefaultSegments;
        build_circle_table(n);
        const std::int32_t m = stack_count > 1 ? stack_count : 1;
        P step = length / static_cast<P>(m);

        // A shell with a negative end thickness is neither open nor closed, and so follows the
        // solid branches throughout.
        const bool open_shell = shell && end_thickness == 0.0f;
        const bool closed_shell = shell && end_thickness > 0.0f;
        const bool cone = start_width == 0.0f || end_width == 0.0f;
        const std::int64_t nn = n;
        const std::int64_t mm = m;

        // 5. Counts to 0, arrays sized anew.
        std::int64_t vertex_rows = (mm + 3) * nn + 2;
        // A solid body has m + 1 rings, two separate cap rims and two axis points. With n = 12 and
        // m = 1 that is 50 vertices, with 24 band and 24 cap facets.
        std::int64_t facet_rows = 2 * mm * nn + 2 * nn;
        if (cone) {
            // An apex replaces one ring and one cap: n = 12 and m = 1 need 26 vertices and 24
            // facets.
            vertex_rows = (mm + 1) * nn + 2;
            facet_rows = 2 * mm * nn;
        } else if (closed_shell) {
            vertex_rows *= 2;
            facet_rows *= 2;
        } else if (shell) {   // open, or built solid from a negative end thickness
            // This is an upper size for the vertices: with n = 12 and m = 1 an open shell gets 122
            // rows and uses 98. The counts handed back, not the array sizes, tell how much is
            // filled.
            vertex_rows = 2 * (mm + 1) * nn + 6 * nn + 2;
            facet_rows = 4 * mm * nn + 4 * nn;
        }
        vertex_count_out = 0;
        facet_count_out = 0;
        // The row counts are 64-bit, so large segment and stack counts are not cut off before the
        // multiplication.
        facets.assign(static_cast<std::size_t>(facet_rows) * 3, 0);
        vertices.assign(static_cast<std::size_t>(vertex_rows) * 3, V{0});
        normals.assign(static_cast<std::size_t>(vertex_rows) * 3, 0.0f);
        Build<V> mesh{facets, vertices};

        // 6. Direction of the walk: a cone with its end width 0 is walked from the apex.
        const bool forward = end_width != 0.0f;
        P walk_start = 0, walk_start_width = start_width, walk_end = length, walk_end_width = end_width;
        if (!forward) {
            // The walk then runs from the apex at length down to 0. After this swap a cone's apex
            // is at the start of the walk in both directions, so the bands need one apex case.
            step = -step;
            walk_start = length;
            walk_start_width = 0;
            walk_end = 0;
            walk_end_width = start_width;
        }
        // This point is the apex of a cone or the centre of the start cap, and the fans below name
        // it as 0.
        mesh.axis_point(axis_flag, static_cast<double>(walk_start));   // vertex 0

        // 7. Taper from the arguments; a body of no length has none.
        const P taper = length != 0 ? (static_cast<P>(end_width) - static_cast<P>(start_width)) / length : P{0};
        // Outer rings take vertices 1 to (m + 1) n and the inner rings follow. With n = 12 and m =
        // 1 the outer ones are 1 to 24 and the inner ones start at 25.
        const std::int32_t inner_offset = static_cast<std::int32_t>((mm + 1) * nn + 1);
        // Widths are diameters, so the wall counts twice.
        const P wall = static_cast<P>(2.0f * shell_thickness);
        std::int32_t inner_counter = 0;
        auto ring = [&](P position, P width) {
            add_ring<P, V>(axis_flag, n, aspect_ratio, position, width, 0, mesh.vertex_count, vertices);
        };
        // The inner rings have their own counter, so mesh.vertex_count goes on numbering the outer
        // rings without gaps during the walk.
        auto inner_ring = [&](P position, P width) {
            add_ring<P, V>(axis_flag, n, aspect_ratio, position, width - wall, inner_offset, inner_counter,
                           vertices);
        };

        // 8. First ring, unless the walk starts at an apex.
        if (walk_start_width > 0) {
            ring(walk_start, walk_start_width);
            if (open_shell) inner_ring(walk_start, walk_start_width);
        }

        // 9. Bands.
        std::int32_t lower = 1;   // vertex number of the lower ring's first vertex
        for (std::int32_t k = 1; k <= m; ++k) {
            const bool has_lower_ring = k > 1 || walk_start_width > 0;
            // The last ring takes the exact end values, so rounding in the steps cannot shift the
            // end of the body.
            P position = walk_end, width = walk_end_width;
            if (k < m) {
                position = walk_start + static_cast<P>(k) * step;
                // The taper belongs to the true direction, and a backward step is negative, so the
                // signs cancel. A cone of start width 4, end width 0 and length 10 in 2 stacks has
                // taper -0.4 and step -5, giving width 2 at k = 1.
                width = walk_start_width + static_cast<P>(k) * step * taper;
            }
            // Taken before the ring is added, so it is the number of the ring's first vertex.
            const std::int32_t ring_first = mesh.vertex_count;
            if (width > 0) {
                ring(position, width);
                if (open_shell) inner_ring(position, width);
            }
            if (!has_lower_ring) {
                // The first band of a cone is a fan from the apex. The remainder closes it: for j
                // = n, r1 is the ring's first vertex again.
                for (std::int32_t j = 1; j <= n; ++j) {
                    const std::int32_t r0 = ring_first + j - 1;
                    const std::int32_t r1 = ring_first + (j % n);
                    if (forward) mesh.facet(0, r1, r0);
                    else mesh.facet(0, r0, r1);
                }
                // The lower number stays at 1 here, since this band used up no lower ring.
                continue;   // the new ring is the lower ring of the next band
            }
            // Both helpers wrap, so with n = 12 the corner j = 13 is corner 1 again. The upper
            // ring lies n numbers after the lower one.
            auto low = [&](std::int32_t j) { return lower + ((j - 1) % n); };
            auto up = [&](std::int32_t j) { return lower + n + ((j - 1) % n); };
            // Walking backward mirrors the bands, so two corners are exchanged to keep the same
            // side facing out.
            auto band_facet = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
                if (forward) mesh.facet(a, b, c);
                else mesh.facet(a, c, b);
            };
            for (std::int32_t j = 1; j <= n; ++j) {
                // The diagonal of each four-sided patch changes direction from one patch to the
                // next, both around the ring and from band to band.
                if ((j + k) % 2 == 0) {
                    band_facet(low(j), up(j + 1), up(j));
                    band_facet(up(j + 1), low(j), low(j + 1));
                } else {
                    band_facet(low(j + 1), up(j + 1), up(j));
                    band_facet(up(j), low(j), low(j + 1));
                }
            }
            lower += n;
        }
        // The inner rings are already in the array; counting them now lets the caps be appended
        // behind them.
        mesh.vertex_count += inner_counter;

        // 10. Open shell: the inner wall, wound the other way.
        if (open_shell) {
            // Fixed before the loop, because the loop itself raises the facet count.
            const std::int32_t band_facets = mesh.facet_count;
            const std::int32_t shift = static_cast<std::int32_t>((mm + 1) * nn);
            for (std::int32_t f = 0; f < band_facets; ++f) {
                const std::int32_t* c = facets.data() + static_cast<std::size_t>(f) * 3;
                // Each inner vertex is the outer one plus the shift, 24 in the case of n = 12 and
                // m = 1. Exchanging the last two corners makes the copy face the hollow.
                mesh.facet(c[0] + shift, c[2] + shift, c[1] + shift);
            }
        }

        // 11-13. Caps with their own rims, then the end centre.
        auto cap_ring = [&](P position, P width) {
            // A cap repeats the rim points of the wall because a normal belongs to a vertex: with
            // shared points, wall and cap would have to share one normal at the edge.
            const std::int32_t first = mesh.vertex_count;
            ring(position, width);
            if (open_shell) {
                std::int32_t counter = 0;
                // The offset is the current count and the counter starts at 0, so the inner rim
                // follows the outer one directly. The facets below count on this when they use c +
                // n.
                add_ring<P, V>(axis_flag, n, aspect_ratio, position, width - wall, mesh.vertex_count, counter,
                               vertices);
                mesh.vertex_count += counter;
            }
            return first;
        };
        auto c_at = [&](std::int32_t first, std::int32_t j) { return first + ((j - 1) % n); };
        // No start cap is built where the walk begins at an apex; in a backward walk the wide end
        // is covered by the cap at the end of the walk.
        if (forward && start_width > 0.0f) {
            const std::int32_t c = cap_ring(0, static_cast<P>(start_width));
            for (std::int32_t j = 1; j <= n; ++j) {
                if (open_shell) {
                    // An open shell gets a flat ring between outer and inner rim, two facets per
                    // segment, and leaves the centre point unused.
                    const std::int32_t i = c + n;
                    mesh.facet(c_at(c, j + 1), c_at(c, j), c_at(i, j));
                    mesh.facet(c_at(i, j), c_at(i, j + 1), c_at(c, j + 1));
                } else {
                    mesh.facet(0, c_at(c, j + 1), c_at(c, j));
                }
            }
        }
        const std::int32_t c = cap_ring(walk_end, walk_end_width);
        // The facets may name this vertex before it exists, as facet stores numbers without
        // looking them up. No other vertex may be added before the axis_point call that follows
        // the loop.
        const std::int32_t centre = mesh.vertex_count;   // the end centre, added below
        for (std::int32_t j = 1; j <= n; ++j) {
            // This cap lies at position 0 after a backward walk, so it faces the other way and its
            // corners run in the opposite order.
            if (!forward) {
                mesh.facet(centre, c_at(c, j + 1), c_at(c, j));
            } else if (open_shell) {
                const std::int32_t i = c + n;
                mesh.facet(c_at(c, j), c_at(c, j + 1), c_at(i, j));
                mesh.facet(c_at(i, j + 1), c_at(i, j), c_at(c, j + 1));
            } else {
                mesh.facet(centre, c_at(c, j), c_at(c, j + 1));
            }
        }
        mesh.axis_point(axis_flag, static_cast<double>(walk_end));

        // 14. Closed shell: the outer body pressed into end thickness .. length - end
        // thickness, its wall the shell thickness inside, wound the other way.
        if (closed_shell) {
            // The whole outer body, caps and centres included, is copied, so inner vertex v is
            // number v + count.
            const std::int32_t count = mesh.vertex_count;
            const int axial = axis_flag == 0 ? 2 : 1;
            const int cross = axis_flag == 0 ? 1 : 2;
            const P end_plate = static_cast<P>(end_thickness);
            for (std::int32_t v = 0; v < count; ++v) {
                const V* outer = vertices.data() + static_cast<std::size_t>(v) * 3;
                V* inner = vertices.data() + static_cast<std::size_t>(v + count) * 3;
                const P s = static_cast<P>(outer[axial]);
                // Both widths exceed the doubled wall here, so the divisor in the ratio below
                // stays positive between them.
                const P outer_width = static_cast<P>(start_width) + taper * s;
                // With length 100 and end plates of 5, position 0 moves to 5, 50 stays at 50 and
                // 100 moves to 95.
                const P inner_position = end_plate + s * (length - 2 * end_plate) / length;
                const P inner_width = static_cast<P>(start_width) + taper * inner_position;
                // A cylinder of width 10 with a wall of 1 gives (10 - 2) / 10 = 0.8, which takes a
                // radius of 5 to 4. Points on the axis stay on it.
                const P ratio = (inner_width - wall) / outer_width;
                inner[0] = static_cast<V>(outer[0] * ratio);
                inner[cross] = static_cast<V>(outer[cross] * ratio);
                inner[axial] = static_cast<V>(inner_position);
            }
            const std::int32_t outer_facets = mesh.facet_count;
            for (std::int32_t f = 0; f < outer_facets; ++f) {
                const std::int32_t* t = facets.data() + static_cast<std::size_t>(f) * 3;
                // The exchanged corners make the inner body face the cavity.
                mesh.facet(t[0] + count, t[2] + count, t[1] + count);
            }
            mesh.vertex_count = 2 * count;
        }

        // Round the z axis the rules above lay every facet out clockwise seen from
        // outside; turning each facet round makes its normal point outwards there too.
        if (axis_flag == 0) {
            // This covers outer and inner facets alike and has to come before the normals, whose
            // direction follows from the order of the corners.
            for (std::int32_t f = 0; f < mesh.facet_count; ++f) {
                std::int32_t* t = facets.data() + static_cast<std::size_t>(f) * 3;
                std::swap(t[1], t[2]);
            }
        }
        // The caller's counts are set once the mesh is complete, so a fault during building leaves
        // them at 0.
        vertex_count_out = mesh.vertex_count;
        facet_count_out = mesh.facet_count;

        // 15-17. Normals, transform, drawing.
        if constexpr (std::is_same_v<V, float>) {
            VRML_util::generate_facet_normals(vertex_count_out, facet_count_out, facets, vertices, normals);
            // The normals exist before the transform and are passed to it together with the
            // vertices. The angles go in as y, z, x, not in the order of this function's
            // parameters.
            if (transform_flag != 0) {
                VRML_util::transform_vertices_single(vertex_count_out, {1.0f, 1.0f, 1.0f},
                                                     {angle_y, angle_z, angle_x}, translation, -1, 0, vertices,
                                                     normals);
            }
            // The mesh is drawn with its normals and colour mode 0, so the current OpenGL colour
            // is used and the colour array is not read.
            if (build_only == 0)
                vertex3D(0, 3, vertex_count_out, facet_count_out, facets, vertices, normals, colours, 0, 0.0f);
        } else {
            VRML_util::generate_facet_normals_double(vertex_count_out, facet_count_out, facets, vertices, normals);
            if (transform_flag != 0) {
                VRML_util::transform_vertices_double(
                    vertex_count_out, {1.0, 1.0, 1.0},
                    {static_cast<double>(angle_y), static_cast<double>(angle_z), static_cast<double>(angle_x)},
                    translation, -1, 0, vertices, normals);
            }
            if (build_only == 0)
                vertex3D_double(0, 3, vertex_count_out, facet_count_out, facets, vertices, normals, colours, 0,
                                0.0f);
        }
    } catch (const std::exception& e) {
        // The caller is not told of the fault by the return, and the arrays may hold a partly
        // built mesh.
        platform::ui().message_box(std::string(kErrorPrefix) + e.what(), platform::vbOKOnly, "");
    }
}

} // namespace

void create_graphic_object(std::int32_t build_only, std::int32_t axis_flag, std::int16_t transform_flag,
                           std::int32_t& vertex_count, std::int32_t& facet_count,
                           const std::array<float, 3>& translation, float length, float start_width,
                           float end_width, float shell_thickness, float end_thickness, float aspect_ratio,
                           float angle_x, float angle_z, float angle_y, std::int32_t segment_count,
                           std::int32_t stack_count, std::vector<std::int32_t>& facets, std::vector<float>& vertices,
                           std::vector<float>& normals, std::span<const float> colours) {
    // Walk and vertices both use single precision here; the double version below uses double for
    // both, while its normals remain single.
    build_object<float, float>(build_only, axis_flag, transform_flag, vertex_count, facet_count, translation, length,
                               start_width, end_width, shell_thickness, end_thickness, aspect_ratio, angle_x,
                               angle_z, angle_y, segment_count, stack_count, facets, vertices, normals, colours);
}

void create_graphic_object_double(std::int32_t build_only, std::int32_t axis_flag, std::int16_t transform_flag,
                                  std::int32_t& vertex_count, std::int32_t& facet_count,
                                  const std::array<double, 3>& translation, double length, float start_width,
                                  float end_width, float shell_thickness, float end_thickness, float aspect_ratio,
                                  float angle_x, float angle_z, float angle_y, std::int32_t segment_count,
                                  std::int32_t stack_count, std::vector<std::int32_t>& facets,
                                  std::vector<double>& vertices, std::vector<float>& normals,
                                  std::span<const float> colours) {
    build_object<double, double>(build_only, axis_flag, transform_flag, vertex_count, facet_count, translation,
                                 length, start_width, end_width, shell_thickness, end_thickness, aspect_ratio,
                                 angle_x, angle_z, angle_y, segment_count, stack_count, facets, vertices, normals,
                                 colours);
}

void add_vertex_ring(std::int32_t axis_flag, std::int32_t segments, float aspect_ratio, float position, float width,
                     std::int32_t index_offset, std::int32_t& counter, std::span<float> vertices) {
    // The circle table is not built here, so build_circle_table has to run for the same segment
    // count first. Faults are thrown to the caller, without a message box.
    add_ring<float, float>(axis_flag, segments, aspect_ratio, position, width, index_offset, counter, vertices);
}

void add_vertex_ring_double(std::int32_t axis_flag, std::int32_t segments, float aspect_ratio, double position,
                            double width, std::int32_t index_offset, std::int32_t& counter,
                            std::span<double> vertices) {
    add_ring<double, double>(axis_flag, segments, aspect_ratio, position, width, index_offset, counter, vertices);
}

} // namespace Module_OpenGL_graphics
