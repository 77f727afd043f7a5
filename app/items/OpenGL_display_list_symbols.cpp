// Oriented-symbol records of the item compiler.
#include "app/items/OpenGL_display_list_symbols.h"

#include "app/graphics/Module_OpenGL_graphics_symbols.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/items/OpenGL_binary_models_points.h"
#include "app/scene/DrawingState.h"
#include "app/scene/GraphicRecord.h"
#include "app/scene/MainViewGl.h"
#include "app/scene/MeshBuffer.h"
#include "app/scene/ModelState.h"
#include "app/scene/OutputTransform.h"

#include <cmath>

namespace OpenGL_display_list {

namespace {

// A dip of pi/2 stored as a single is about 1.57079637, slightly above this double, so a level
// symbol is not counted as pointing down.
constexpr double kHalfPi = 1.5707963267948966;

// Values below this add the symbol to the shared mesh; others draw it by itself.
constexpr float kSeparateSymbolValue = -99990.0f;

bool opengl_ready() { return graphics::drawing_state().gl_view_dc != 0; }

// The unit symbol stretched to the width and length, turned about the horizontal
// axis (y, -x, 0) by the dip and hung from the start point, appended to the
// MeshBuffer with its normals turned alike and the current colour.
void add_to_mesh(const mainwindow::SymbolMesh& unit, const std::array<double, 3>& start, float dip, float x, float y,
                 double width, double length) {
    MeshBuffer& mesh = mesh_buffer();
    // The old counts are the write offsets for this symbol's vertices and facets. They are read
    // before the arrays grow, and the mesh's own counts rise only at the end.
    const std::size_t v0 = static_cast<std::size_t>(mesh.vertex_count);
    const std::size_t f0 = static_cast<std::size_t>(mesh.face_count);
    const std::size_t nv = static_cast<std::size_t>(unit.vertex_count);
    const std::size_t nf = static_cast<std::size_t>(unit.facet_count);
    reserve_columns(mesh.vertices, 3, v0 + nv);
    reserve_columns(mesh.normals, 3, v0 + nv);
    reserve_columns(mesh.colours, 3, v0 + nv);
    reserve_columns(mesh.faces, 3, f0 + nf);
    mesh.face_rows = 3;
    const auto& colour = graphics::drawing_state().current_colour;
    for (std::size_t i = 0; i < nv; ++i) {
        const float* u = unit.vertices.data() + 3 * i;
        const float* n = unit.normals.data() + 3 * i;
        double px = 0.0, py = 0.0, pz = 0.0;
        // The width scales the cross-section and the length scales the axis before the turn;
        // stretching afterwards would skew a tilted symbol. The turned point is then subtracted
        // from the start. With dip 0 and length 10, the end at z = 1 becomes (0, 0, 10) and lands
        // 10 below the start, which is the tip.
        Module_OpenGL_utils::rotate_point_about_axis(dip, y, -x, 0.0, u[0] * width, u[1] * width, u[2] * length, px,
                                                     py, pz);
        double nx = 0.0, ny = 0.0, nz = 0.0;
        Module_OpenGL_utils::rotate_point_about_axis(dip, y, -x, 0.0, n[0], n[1], n[2], nx, ny, nz);
        float* v = mesh.vertices.data() + 3 * (v0 + i);
        v[0] = static_cast<float>(start[0] - px);
        v[1] = static_cast<float>(start[1] - py);
        v[2] = static_cast<float>(start[2] - pz);
        float* m = mesh.normals.data() + 3 * (v0 + i);
        m[0] = static_cast<float>(nx);
        m[1] = static_cast<float>(ny);
        m[2] = static_cast<float>(nz);
        float* c = mesh.colours.data() + 3 * (v0 + i);
        c[0] = colour[0];
        c[1] = colour[1];
        c[2] = colour[2];
    }
    // Facets number the unit symbol's own vertices, so they are shifted by the vertices already in
    // the mesh: with 100 there before, index 2 becomes 102.
    for (std::size_t i = 0; i < 3 * nf; ++i)
        mesh.faces[3 * f0 + i] = unit.facets[i] + static_cast<std::int32_t>(v0);
    mesh.vertex_count += static_cast<std::int32_t>(nv);
    mesh.face_count += static_cast<std::int32_t>(nf);
}

} // namespace

// The horizontal components fix the size of the vertical one, and the dip only chooses its sign.
// With dip 1.0, x 0.6, y 0, length 10 and the tip at the origin, h is 0.36, vertical is -0.8 and
// the start is (-6, 0, 8).
SymbolAxis symbol_axis(float dip, float y, float x, double length, const std::array<float, 3>& tip) {
    SymbolAxis axis;
    // An exact 0 means straight down whatever x and y hold, though they still shift the start
    // sideways below.
    if (dip == 0.0f) {
        axis.vertical = -1.0;
    } else {
        const double h = static_cast<double>(x) * x + static_cast<double>(y) * y;
        // Rounding can push h slightly above 1 for a nearly level symbol; taking 0 then keeps the
        // square root away from a negative number.
        axis.vertical = h < 1.0 ? std::sqrt(1.0 - h) : 0.0;
        if (dip < kHalfPi) axis.vertical = -axis.vertical;
    }
    axis.start = {tip[0] - static_cast<double>(x) * length, tip[1] - static_cast<double>(y) * length,
                  tip[2] - axis.vertical * length};
    return axis;
}

// The fields are read in record order, then one of two things happens: while a copy is made, the
// transformed fields are written into it, otherwise the symbol is drawn or meshed. When OpenGL is
// not ready the position stays on the record.
void process_oriented_symbol_records(std::int32_t /*mode*/, std::int16_t code, ThreeD_Graphic_Item& item,
                                     std::int32_t& position, std::int16_t draw) {
    if (!opengl_ready()) return;
    RecordCursor cur(item, position, code);
    // The dip goes into the copy as it is, because the transform turns the model only in the
    // horizontal plane. The fields taken with plain read are changed first and put back at the
    // positions noted here.
    const float dip = cur.read_copied<float>();
    const std::int32_t direction_at = cur.position();
    float y = cur.read<float>();
    float x = cur.read<float>();
    const std::int32_t width_at = cur.position();
    const double width = cur.read<double>();
    const double length = cur.read<double>();
    const std::int32_t tip_at = cur.position();
    // Braces make the three reads run from left to right, which the x, y, z order of the record
    // depends on.
    std::array<float, 3> tip{cur.read<float>(), cur.read<float>(), cur.read<float>()};
    // A record without a value gets -1, which lies above kSeparateSymbolValue, so such a symbol is
    // drawn by itself.
    const float value = code == GraphicRecord::kOrientedSymbolWithValue ? cur.read_copied<float>() : -1.0f;
    if (cur.copying()) {
        const OutputTransform& out = output_transform();
        if (out.uses_point_transform != 0) {
            // The model turns with the transform: so does the horizontal direction.
            const PointTransform& t = modelfiles::model_point_transform();
            // Both results need the old x and y, hence the temporaries. With cosine 0 and sine 1,
            // the direction x 1, y 0 becomes x 0, y -1.
            const float turned_x = static_cast<float>(x * t.cosine + y * t.sine);
            const float turned_y = static_cast<float>(y * t.cosine - x * t.sine);
            x = turned_x;
            y = turned_y;
            OpenGL_binary_models::transform_point(tip[0], tip[1], tip[2]);
        } else {
            // One scale for all three axes and a shift do not turn anything, so x and y stay as
            // read here. With scale 2 and offset 100, a coordinate of 5 becomes 110.
            for (std::size_t axis = 0; axis < 3; ++axis)
                tip[axis] = static_cast<float>(tip[axis] * out.scale + out.offset[axis]);
        }
        // The record holds y before x, so x goes four bytes further on.
        cur.put<float>(direction_at, y);
        cur.put<float>(direction_at + 4, x);
        // Width and length keep their proportion: both take the output scale.
        cur.put<double>(width_at, width * out.scale);
        cur.put<double>(width_at + 8, length * out.scale);
        cur.put_array<float>(tip_at, std::span<const float>(tip));
        return;
    }
    // This must come before x and y are normalised: their recorded length tells how steep the
    // symbol is. Normalised first, they would give a vertical component of about 0 for any dip
    // other than 0.
    const SymbolAxis axis = symbol_axis(dip, y, x, length, tip);
    const double r = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    // The negated comparisons also turn away NaN. A zero horizontal direction would divide by zero
    // below and leave no axis to turn about, so even a vertical symbol needs a non-zero x or y.
    if (draw == 0 || !(width > 0.0) || !(r > 0.0)) return;
    x = static_cast<float>(x / r);
    y = static_cast<float>(y / r);
    const mainwindow::SymbolMesh& unit = mainwindow::main_view_gl().symbol_mesh;
    if (value >= kSeparateSymbolValue) {
        Module_OpenGL_graphics::draw_oriented_symbol(
            {static_cast<float>(axis.start[0]), static_cast<float>(axis.start[1]), static_cast<float>(axis.start[2])},
            dip, x, y, length, width, value);
    } else {
        add_to_mesh(unit, axis.start, dip, x, y, width, length);
    }
    // The item's totals grow by one unit symbol on either path, whether or not its geometry went
    // into the shared mesh.
    item.VertexCount += unit.vertex_count;
    item.FaceCount += unit.facet_count;
}

} // namespace OpenGL_display_list
