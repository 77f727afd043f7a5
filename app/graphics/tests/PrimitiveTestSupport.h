#pragma once
// What the primitive tests share: the drawing state set as the main view sets it
// (OpenGL ready, drawing on), the VRML text a primitive writes while an export is
// open, and tovrmlx3d's reading of that text wrapped into a VRML 2.0 file.
#include <GL/gl.h>

#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/graphics/tests/VrmlParseCheck.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MainViewGl.h"
#include "testsupport/OffscreenGl.h"

namespace primitive_test {

// The drawing state of a running program whose main view has its context:
// primitives draw.
inline void set_opengl_ready() {
    graphics::reset_drawing_state();
    graphics::drawing_state().gl_view_dc = 1;
    mainwindow::main_view_gl().gl_view_rc = 1;
}

inline void reset_state() {
    graphics::reset_drawing_state();
    mainwindow::main_view_gl().gl_view_rc = 0;
}

// The text `call` writes with drawing off and an export file open.
inline std::string vrml_of(const std::function<void()>& call) {
    std::ostringstream file;
    graphics::DrawingState& s = graphics::drawing_state();
    const auto saved = s;
    s.display_list_mode = 0;
    s.output_file_number = 1;
    s.output_file = &file;
    call();
    s = saved;
    return file.str();
}

// tovrmlx3d reads `nodes` wrapped in a scene; the test fails unless it runs and
// says nothing. Returns what it read, for checks of the rewritten scene.
inline graphics_test::VrmlParse expect_tovrmlx3d_reads(const std::string& nodes) {
    graphics_test::VrmlParse parse = graphics_test::parse_vrml_nodes(nodes);
    EXPECT_TRUE(parse.ran) << "tovrmlx3d failed on:\n" << nodes;
    EXPECT_EQ(parse.complaints, "") << "in:\n" << nodes;
    return parse;
}

// An orthographic projection of the box [-h, h] in x and y (and [-h, h] in z,
// the near plane toward +z) with identity model-view.
inline void ortho_view(double h) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-h, h, -h, h, -h, h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// GL fixture: the shared offscreen context, OpenGL ready, drawing on.
class PrimitiveGlTest : public testsupport::GlTest {
protected:
    void SetUp() override {
        testsupport::GlTest::SetUp();
        set_opengl_ready();
    }
    void TearDown() override {
        reset_state();
        testsupport::GlTest::TearDown();
    }
};

// Headless fixture: OpenGL ready in the drawing state, no context (for the VRML
// writers, which issue no OpenGL call).
class PrimitiveTextTest : public testing::Test {
protected:
    void SetUp() override { set_opengl_ready(); }
    void TearDown() override { reset_state(); }
};

} // namespace primitive_test
