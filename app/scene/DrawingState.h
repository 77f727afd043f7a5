#pragma once
// The drawing state that steers every graphics primitive, one truth for "may I
// draw" and "where does my output go":
//
//   gl_view_dc          non-zero once the main 3D view's OpenGL context exists;
//                       0 before, after a failed initialisation and after release.
//                       Module_output_VRML_defs::opengl_ready() reads it.
//   display_list_mode   -1 normal running (items compile into display lists and
//                       the primitives draw), 1 the same while a builder command
//                       makes items of its own, 0 while a model file is saved or
//                       exported or items are re-compiled into converted copies:
//                       the primitives issue no OpenGL calls. The primitives test
//                       only whether it is 0 (their name for it is gl_drawing_on).
//   output_file_number  the number of the one model output file being written
//                       (VRML export, binary model, facet exports), 0 when none is
//                       open; output_file is the stream behind it.
//   current_colour      red, green, blue (0..1) and transparency (0..1) of the item
//                       being compiled, set by the item compiler and colour records.
#include <array>
#include <cstdint>
#include <ostream>

namespace graphics {

struct DrawingState {
    std::intptr_t gl_view_dc = 0;
    std::int32_t display_list_mode = -1;
    std::int32_t output_file_number = 0;
    std::ostream* output_file = nullptr;
    std::array<float, 4> current_colour{1.0f, 1.0f, 1.0f, 0.0f};
};

DrawingState& drawing_state();
// Puts the start values back (tests, and the release of the main view).
void reset_drawing_state();

// What a primitive does after its gates, in the fixed order: no context, nothing at
// all; drawing on, OpenGL calls and no text; else an open output file, its VRML
// text and no OpenGL calls; else (an item conversion) neither.
enum class PrimitiveOutput { Nothing, Draw, Vrml };
PrimitiveOutput primitive_output();

// Holds display_list_mode at a value for a scope and puts the previous value back,
// so nested passes never leave the caller's mode changed.
class ScopedDisplayListMode {
public:
    explicit ScopedDisplayListMode(std::int32_t mode)
        : saved_(drawing_state().display_list_mode) {
        drawing_state().display_list_mode = mode;
    }
    ~ScopedDisplayListMode() { drawing_state().display_list_mode = saved_; }
    ScopedDisplayListMode(const ScopedDisplayListMode&) = delete;
    ScopedDisplayListMode& operator=(const ScopedDisplayListMode&) = delete;

private:
    std::int32_t saved_;
};

} // namespace graphics
