#pragma once
// What the primitive tests share: the drawing state set as the main view sets it
// (OpenGL ready, drawing on), the VRML text a primitive writes while an export is
// open, and tovrmlx3d's verdict on that text wrapped into a VRML 2.0 file.
#include <GL/gl.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/graphics/DrawingState.h"
#include "app/mainwindow/MainViewGl.h"
#include "testsupport/OffscreenGl.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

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
    const auto colour = s.current_colour;
    s = saved;
    s.current_colour = colour;
    return file.str();
}

struct VrmlVerdict {
    bool ok = false;            // tovrmlx3d ran and reported no warning or error
    std::string messages;       // what it reported on standard error
    std::string rewritten;      // the scene as it wrote it back (classic encoding)
};

inline constexpr const char* kTovrmlx3d = "/usr/bin/tovrmlx3d";

// Wraps node texts in a VRML 2.0 scene (a top-level Transform, as the export
// command writes it) and has tovrmlx3d read and re-write it.
inline VrmlVerdict parse_with_tovrmlx3d(const std::string& nodes) {
    VrmlVerdict verdict;
    testsupport::TempDir dir;
    const std::string scene = "#VRML V2.0 utf8\r\nTransform {\r\n  children [\r\n" + nodes + "  ]\r\n}\r\n";
    const std::string path = dir.write("scene.wrl", scene);
    const std::string errors = dir.file("errors.txt");
    const auto out = oracle::run(std::string(kTovrmlx3d) + " '" + path + "' --encoding classic 2>'" + errors + "'");
    verdict.messages = testsupport::TempDir::read(errors);
    if (!out) {
        verdict.messages += "\n(tovrmlx3d failed to run or exited with an error)";
        return verdict;
    }
    verdict.rewritten = *out;
    verdict.ok = verdict.messages.find("Warning") == std::string::npos &&
                 verdict.messages.find("Error") == std::string::npos;
    return verdict;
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
