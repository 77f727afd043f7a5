// The grid meshes of Module_output_Orvelle_VRML_graphics: the graticule of the
// model box on its top face (z max), west face (x min) and south face (y min),
// repeated on every major level through the box. Six component display lists hold
// one face's lines each (major: outline and major lines; minor: the minor lines);
// the display lists of items 3 "Major Mesh" and 4 "Minor Mesh" place them.
#include "app/items/Module_output_Orvelle_VRML_graphics.h"

#include <cmath>
#include <string>

#include <GL/gl.h>

#include "app/foundation/Module_debug.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/items/OpenGL_display_list.h"
#include "app/scene/DrawingState.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

namespace Module_output_Orvelle_VRML_graphics {

namespace {

// Faces closer than this (display units) to the last level drawn are not drawn again.
constexpr float kSameLevel = 0.1f;
constexpr GLuint kAllAttributeBits = 0xFFFFF;
constexpr GLushort kMinorStipple = 0xCCCC;

using OpenGL_display_list::GridMeshLists;

double nearest_whole(double value) { return base::Round(value); }

// A new component or item list; on failure the message names it with the OpenGL
// error code and the build goes on without it.
int32_t new_list(const char* name) {
    int32_t list = -1;
    OpenGL_display_list::new_gl_list(list);
    if (list < 1)
        platform::ui().message_box(std::string("Unable to create ") + name + ": " +
                                       base::Format_integer(static_cast<int64_t>(glGetError()), "0"),
                                   platform::vbOKOnly, "");
    return list;
}

void vertex(float x, float y, float z) { glVertex3f(x, y, z); }

void push_attributes() {
    glPushAttrib(kAllAttributeBits);
    const int32_t depth = ++OpenGL_display_list::state().attribute_pushes;
    Module_debug::write_debug_trace(Module_debug::kAppendLine,
                                    "glPushAttrib amAllAttribBits " + base::Format_integer(depth, "0"));
}

void pop_attributes() {
    glPopAttrib();
    const int32_t depth = --OpenGL_display_list::state().attribute_pushes;
    Module_debug::write_debug_trace(Module_debug::kAppendLine, "glPopAttrib " + base::Format_integer(depth, "0"));
}

// The box in display coordinates and the vertical exaggeration.
struct Box {
    float xmin, xmax, ymin, ymax, zmin, zmax, v;
};

bool has_minor_lines(bool flag, int axis) {
    return flag && view3d::mesh_definitions()[static_cast<size_t>(axis)].IntermediateLines > 0;
}

// Each line of `a` whose major flag is `major` (1 major, 0 minor), from `from(p)`
// to `to(p)`.
template <class From, class To>
void lines_of(const GridAxis& a, int32_t major, From from, To to) {
    for (size_t i = 0; i < a.positions.size(); ++i) {
        if ((major == 1) != (a.major[i] > 0)) continue;
        from(a.positions[i]);
        to(a.positions[i]);
    }
}

void compile_components(bool xf, bool yf, bool zf, const Box& b, const GridAxis& x, const GridAxis& y,
                        const GridAxis& z, GridMeshLists& m) {
    const float top = b.v * b.zmax, bottom = b.v * b.zmin;

    // Top face.
    m.Major_XYMesh = new_list("Major_XYMesh");
    if (m.Major_XYMesh > 0) {
        glNewList(static_cast<GLuint>(m.Major_XYMesh), GL_COMPILE);
        glBegin(GL_LINE_LOOP);
        vertex(b.xmin, b.ymin, top), vertex(b.xmax, b.ymin, top), vertex(b.xmax, b.ymax, top), vertex(b.xmin, b.ymax, top);
        glEnd();
        if (xf || yf) {
            glBegin(GL_LINES);
            lines_of(x, 1, [&](float p) { vertex(p, b.ymin, top); }, [&](float p) { vertex(p, b.ymax, top); });
            lines_of(y, 1, [&](float p) { vertex(b.xmin, p, top); }, [&](float p) { vertex(b.xmax, p, top); });
            glEnd();
        }
        glEndList();
    }
    m.Minor_XYMesh = -1;
    if (has_minor_lines(xf, 0) || has_minor_lines(yf, 1)) {
        m.Minor_XYMesh = new_list("Minor_XYMesh");
        if (m.Minor_XYMesh > 0) {
            glNewList(static_cast<GLuint>(m.Minor_XYMesh), GL_COMPILE);
            glBegin(GL_LINES);
            if (has_minor_lines(true, 0))
                lines_of(x, 0, [&](float p) { vertex(p, b.ymin, top); }, [&](float p) { vertex(p, b.ymax, top); });
            if (has_minor_lines(true, 1))
                lines_of(y, 0, [&](float p) { vertex(b.xmin, p, top); }, [&](float p) { vertex(b.xmax, p, top); });
            glEnd();
            glEndList();
        }
    }

    // West face.
    m.Major_YZMesh = new_list("Major_YZMesh");
    if (m.Major_YZMesh > 0) {
        glNewList(static_cast<GLuint>(m.Major_YZMesh), GL_COMPILE);
        glBegin(GL_LINE_LOOP);
        vertex(b.xmin, b.ymin, top), vertex(b.xmin, b.ymax, top), vertex(b.xmin, b.ymax, bottom),
            vertex(b.xmin, b.ymin, bottom);
        glEnd();
        if (yf || zf) {
            glBegin(GL_LINES);
            lines_of(z, 1, [&](float p) { vertex(b.xmin, b.ymin, b.v * p); }, [&](float p) { vertex(b.xmin, b.ymax, b.v * p); });
            lines_of(y, 1, [&](float p) { vertex(b.xmin, p, top); }, [&](float p) { vertex(b.xmin, p, bottom); });
            glEnd();
        }
        glEndList();
    }
    m.Minor_YZMesh = -1;
    if (has_minor_lines(yf, 1) || has_minor_lines(zf, 2)) {
        m.Minor_YZMesh = new_list("Minor_YZMesh");
        if (m.Minor_YZMesh > 0) {
            glNewList(static_cast<GLuint>(m.Minor_YZMesh), GL_COMPILE);
            glBegin(GL_LINES);
            if (has_minor_lines(true, 2))
                lines_of(z, 0, [&](float p) { vertex(b.xmin, b.ymin, b.v * p); }, [&](float p) { vertex(b.xmin, b.ymax, b.v * p); });
            if (has_minor_lines(true, 1))
                lines_of(y, 0, [&](float p) { vertex(b.xmin, p, top); }, [&](float p) { vertex(b.xmin, p, bottom); });
            glEnd();
            glEndList();
        }
    }

    // South face.
    m.Major_XZMesh = new_list("Major_XZMesh");
    if (m.Major_XZMesh > 0) {
        glNewList(static_cast<GLuint>(m.Major_XZMesh), GL_COMPILE);
        glBegin(GL_LINE_LOOP);
        vertex(b.xmin, b.ymin, top), vertex(b.xmax, b.ymin, top), vertex(b.xmax, b.ymin, bottom),
            vertex(b.xmin, b.ymin, bottom);
        glEnd();
        if (zf || xf) {
            glBegin(GL_LINES);
            lines_of(x, 1, [&](float p) { vertex(p, b.ymin, top); }, [&](float p) { vertex(p, b.ymin, bottom); });
            lines_of(z, 1, [&](float p) { vertex(b.xmin, b.ymin, b.v * p); }, [&](float p) { vertex(b.xmax, b.ymin, b.v * p); });
            glEnd();
        }
        glEndList();
    }
    m.Minor_XZMesh = -1;
    if (has_minor_lines(xf, 0) || has_minor_lines(zf, 2)) {
        m.Minor_XZMesh = new_list("Minor_XZMesh");
        if (m.Minor_XZMesh > 0) {
            glNewList(static_cast<GLuint>(m.Minor_XZMesh), GL_COMPILE);
            glBegin(GL_LINES);
            if (has_minor_lines(true, 0))
                lines_of(x, 0, [&](float p) { vertex(p, b.ymin, top); }, [&](float p) { vertex(p, b.ymin, bottom); });
            if (has_minor_lines(true, 2))
                lines_of(z, 0, [&](float p) { vertex(b.xmin, b.ymin, b.v * p); }, [&](float p) { vertex(b.xmax, b.ymin, b.v * p); });
            glEnd();
            glEndList();
        }
    }
}

void call(int32_t list) {
    if (list > 0) glCallList(static_cast<GLuint>(list));
}

// The levels of one face along its axis: the component list at `start`, then at
// each position (of the major lines only, or of all) more than 0.1 from the level
// last drawn, then at `end`. `translate(d)` moves by a display distance d along
// the axis. With `minor` the minor list follows the major list at the inner
// levels and alone at the two ends.
template <class Translate>
void levels(float start, float end, const GridAxis& a, bool majors_only, int32_t major_list, int32_t minor_list,
            bool minor, Translate translate) {
    glPushMatrix();
    float current = start;
    call(minor ? minor_list : major_list);
    for (size_t i = 0; i < a.positions.size(); ++i) {
        if (majors_only && a.major[i] != 1) continue;
        const float p = a.positions[i];
        if (!(std::fabs(p - current) > kSameLevel)) continue;
        translate(p - current);
        current = p;
        call(major_list);
        if (minor) call(minor_list);
    }
    if (std::fabs(end - current) > kSameLevel && (!minor || minor_list > 0)) {
        translate(end - current);
        call(minor ? minor_list : major_list);
    }
    glPopMatrix();
}

void compile_item(int32_t slot, const char* name, bool minor, const Box& b, const GridAxis& x, const GridAxis& y,
                  const GridAxis& z, const GridMeshLists& m) {
    ThreeD_Graphic_Item& it = OpenGL_display_list::item(slot);
    it.RGB = {1, 1, 1};
    it.Transparency = 0;
    it.PolygonMode = 1;
    it.SmoothMode = 0;
    it.glNumber = new_list(name);
    if (it.glNumber < 1) return;
    glNewList(static_cast<GLuint>(it.glNumber), GL_COMPILE);
    push_attributes();
    it.Show = -1;
    if (minor) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, kMinorStipple);
    }
    const bool majors_only = !minor;
    levels(b.zmax, b.zmin, z, majors_only, m.Major_XYMesh, m.Minor_XYMesh, minor,
           [&](float d) { glTranslatef(0, 0, d * b.v); });
    levels(b.xmin, b.xmax, x, majors_only, m.Major_YZMesh, m.Minor_YZMesh, minor,
           [&](float d) { glTranslatef(d, 0, 0); });
    levels(b.ymin, b.ymax, y, majors_only, m.Major_XZMesh, m.Minor_XZMesh, minor,
           [&](float d) { glTranslatef(0, d, 0); });
    if (minor) glDisable(GL_LINE_STIPPLE);
    pop_attributes();
    glEndList();
}

} // namespace

std::optional<GridAxis> mesh_grid_axis(int axis) {
    const size_t a = static_cast<size_t>(axis);
    const view3d::WorldDisplay& w = view3d::world_display();
    const view3d::MeshAxisDefinition& def = view3d::mesh_definitions()[a];
    GridAxis grid;
    if (!(def.MajorInterval > 0)) return grid;
    const float d = def.MajorInterval * w.WorldScale;
    const float s = def.IntermediateLines > 0 ? d / static_cast<float>(def.IntermediateLines + 1) : d;
    if (!(s > 0) || !std::isfinite(s)) return std::nullopt;
    const float low = w.ScaledMin[a], high = w.ScaledMax[a];
    const bool downward = axis == 2;
    // The first and last multiples of s within the box, z from the top down.
    double first = nearest_whole((downward ? high : low) / s) * s;
    double last = nearest_whole((downward ? low : high) / s) * s;
    if (downward) {
        while (first > high) first -= s;
        while (last < low) last += s;
    } else {
        while (first < low) first += s;
        while (last > high) last -= s;
    }
    const double count = nearest_whole((downward ? first - last : last - first) / s) + 1;
    if (count < 1) return std::nullopt;
    grid.has_mesh = true;
    const double step = downward ? -s : s;
    for (int64_t i = 0; i < static_cast<int64_t>(count); ++i) {
        // Each position from the first by whole steps, so that no rounding builds up.
        const double v = first + static_cast<double>(i) * step;
        grid.positions.push_back(static_cast<float>(v - w.DisplayOffset[a]));
        grid.major.push_back(std::fabs(v - nearest_whole(v / d) * d) < 0.1 * s ? 1 : 0);
    }
    return grid;
}

void define_mesh_grid() {
    GridAxis axes[3];
    for (int a = 0; a < 3; ++a) {
        std::optional<GridAxis> grid = mesh_grid_axis(a);
        if (!grid) return;
        axes[a] = std::move(*grid);
    }
    if (!(axes[0].has_mesh || axes[1].has_mesh || axes[2].has_mesh)) return;
    if (graphics::drawing_state().display_list_mode < 1) return;
    const view3d::WorldDisplay& w = view3d::world_display();
    float lo[3], hi[3];
    for (size_t a = 0; a < 3; ++a) {
        lo[a] = w.ScaledMin[a] - w.DisplayOffset[a];
        hi[a] = w.ScaledMax[a] - w.DisplayOffset[a];
    }
    create_grid_meshes(axes[0].has_mesh, lo[0], hi[0], axes[1].has_mesh, lo[1], hi[1], axes[2].has_mesh, lo[2], hi[2],
                       axes[0], axes[1], axes[2]);
}

void create_grid_meshes(bool x_flag, float xmin, float xmax, bool y_flag, float ymin, float ymax, bool z_flag,
                        float zmin, float zmax, const GridAxis& x, const GridAxis& y, const GridAxis& z) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    const Box b{xmin, xmax, ymin, ymax, zmin, zmax, view3d::world_display().VerticalExaggeration};
    GridMeshLists& m = OpenGL_display_list::state().meshes;
    compile_components(x_flag, y_flag, z_flag, b, x, y, z, m);
    compile_item(OpenGL_display_list::kMajorMeshItem, "Major Mesh", false, b, x, y, z, m);
    if (m.Minor_XYMesh > 0 || m.Minor_XZMesh > 0 || m.Minor_YZMesh > 0)
        compile_item(OpenGL_display_list::kMinorMeshItem, "Minor Mesh", true, b, x, y, z, m);
    else
        OpenGL_display_list::item(OpenGL_display_list::kMinorMeshItem).Show = 0;
}

} // namespace Module_output_Orvelle_VRML_graphics
