// The shared OpenGL test ground: a compatibility context with depth and stencil,
// drawing into its framebuffer, read-back, selection, and display lists shared with
// every other context of the process.
#include "testsupport/OffscreenGl.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <GL/gl.h>

#include <gtest/gtest.h>

namespace {

class GlGroundTest : public testsupport::GlTest {};

void unit_square_projection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void quad(float x0, float y0, float x1, float y1) {
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

TEST_F(GlGroundTest, ContextHasTheProgramsFormat) {
    const QSurfaceFormat format = QOpenGLContext::currentContext()->format();
    EXPECT_NE(format.profile(), QSurfaceFormat::CoreProfile);
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 16);
    EXPECT_GE(stencil, 8);
}

TEST_F(GlGroundTest, ARedQuadReadsBackRedWhereItWasDrawn) {
    unit_square_projection();
    glColor3f(1.0f, 0.0f, 0.0f);
    quad(0.0f, 0.0f, 0.5f, 0.5f);  // the lower left quarter
    const auto inside = gl().pixel(10, 10);
    const auto outside = gl().pixel(gl().width() - 10, gl().height() - 10);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 0);
    EXPECT_EQ(inside[2], 0);
    EXPECT_EQ(outside[0], 0);
    // The image is top row first: the quad is at its bottom left.
    const QImage image = gl().image();
    EXPECT_EQ(qRed(image.pixel(10, image.height() - 10)), 255);
    EXPECT_EQ(qRed(image.pixel(10, 10)), 0);
}

TEST_F(GlGroundTest, SelectionReturnsTheNamesOfWhatLiesUnderThePickWindow) {
    unit_square_projection();
    int hits = 0;
    const auto records = gl().select(
        [] {
            glPushName(0);
            glLoadName(5);
            quad(0.0f, 0.0f, 0.5f, 0.5f);
            glLoadName(9);
            quad(0.6f, 0.6f, 0.9f, 0.9f);
        },
        hits);
    ASSERT_EQ(hits, 2);
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records[0], 1u);
    EXPECT_EQ(records[3], 5u);
    EXPECT_EQ(records[7], 9u);
}

TEST_F(GlGroundTest, DisplayListsAreSharedWithEveryOtherContext) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor3f(0.0f, 1.0f, 0.0f);
    glEndList();
    glFinish();
    {
        // A second ground: its context shares the global share context too.
        testsupport::OffscreenGl other(16, 16);
        ASSERT_TRUE(other.ready()) << other.why();
        other.make_current();
        EXPECT_EQ(glIsList(list), GL_TRUE);
    }
    gl().make_current();
    glDeleteLists(list, 1);
}

} // namespace
