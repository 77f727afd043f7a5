// Oriented-symbol records of the item compiler.
#include "app/items/OpenGL_display_list_symbols.h"

#include "app/graphics/DrawingState.h"
#include "app/items/GraphicRecord.h"
#include "app/items/OutputTransform.h"
#include "app/modelfiles/ModelState.h"
#include "app/modelfiles/OpenGL_binary_models_points.h"

#include <cmath>

namespace OpenGL_display_list {

namespace {

constexpr double kHalfPi = 1.5707963267948966;

bool opengl_ready() { return graphics::drawing_state().gl_view_dc != 0; }

} // namespace

SymbolAxis symbol_axis(float dip, float y, float x, double length, const std::array<float, 3>& tip) {
    SymbolAxis axis;
    if (dip == 0.0f) {
        axis.vertical = -1.0;
    } else {
        const double h = static_cast<double>(x) * x + static_cast<double>(y) * y;
        axis.vertical = h < 1.0 ? std::sqrt(1.0 - h) : 0.0;
        if (dip < kHalfPi) axis.vertical = -axis.vertical;
    }
    axis.start = {tip[0] - static_cast<double>(x) * length, tip[1] - static_cast<double>(y) * length,
                  tip[2] - axis.vertical * length};
    return axis;
}

void process_oriented_symbol_records(std::int32_t /*mode*/, std::int16_t code, ThreeD_Graphic_Item& item,
                                     std::int32_t& position, std::int16_t draw) {
    if (!opengl_ready()) return;
    RecordCursor cur(item, position, code);
    const float dip = cur.read_copied<float>();
    const std::int32_t direction_at = cur.position();
    float y = cur.read<float>();
    float x = cur.read<float>();
    const std::int32_t width_at = cur.position();
    const double width = cur.read<double>();
    const double length = cur.read<double>();
    const std::int32_t tip_at = cur.position();
    std::array<float, 3> tip{cur.read<float>(), cur.read<float>(), cur.read<float>()};
    const float value = code == GraphicRecord::kOrientedSymbolWithValue ? cur.read_copied<float>() : -1.0f;
    if (cur.copying()) {
        const OutputTransform& out = output_transform();
        if (out.uses_point_transform != 0) {
            // The model turns with the transform: so does the horizontal direction.
            const PointTransform& t = modelfiles::model_point_transform();
            const float turned_x = static_cast<float>(x * t.cosine + y * t.sine);
            const float turned_y = static_cast<float>(y * t.cosine - x * t.sine);
            x = turned_x;
            y = turned_y;
            OpenGL_binary_models::transform_point(tip[0], tip[1], tip[2]);
        } else {
            for (std::size_t axis = 0; axis < 3; ++axis)
                tip[axis] = static_cast<float>(tip[axis] * out.scale + out.offset[axis]);
        }
        cur.put<float>(direction_at, y);
        cur.put<float>(direction_at + 4, x);
        // Width and length keep their proportion: both take the output scale.
        cur.put<double>(width_at, width * out.scale);
        cur.put<double>(width_at + 8, length * out.scale);
        cur.put_array<float>(tip_at, std::span<const float>(tip));
        return;
    }
    const SymbolAxis axis = symbol_axis(dip, y, x, length, tip);
    const double r = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    if (draw == 0 || !(width > 0.0) || !(r > 0.0)) return;
    (void)axis;
    (void)value;
}

} // namespace OpenGL_display_list
