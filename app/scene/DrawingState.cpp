/*
 * Holds the one drawing state and derives from it where a primitive's output goes.
 */
#include "app/scene/DrawingState.h"

namespace graphics {

DrawingState& drawing_state() {
    static DrawingState state;
    return state;
}

void reset_drawing_state() { drawing_state() = DrawingState{}; }

PrimitiveOutput primitive_output() {
    const DrawingState& s = drawing_state();
    if (s.gl_view_dc == 0) return PrimitiveOutput::Nothing;
    // Tested before the file, so while drawing is on an open output file gets no text.
    if (s.display_list_mode != 0) return PrimitiveOutput::Draw;
    if (s.output_file_number >= 1 && s.output_file != nullptr) return PrimitiveOutput::Vrml;
    return PrimitiveOutput::Nothing;
}

} // namespace graphics
