#pragma once
// The shared OpenGL ground of the tests: an offscreen surface, a compatibility-
// profile context that shares display lists and textures with every other context
// of the process (QOpenGLContext::globalShareContext()), and a framebuffer object
// with colour, depth and stencil to draw into and read back.
//
// A GL test derives its fixture from GlTest: SetUp fails the test when no context
// can be made (a GL test never skips), and the context is current, with the
// framebuffer bound and a viewport over it, when the test body starts.
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

class OffscreenGl {
public:
    static constexpr int kDefaultWidth = 256;
    static constexpr int kDefaultHeight = 256;

    explicit OffscreenGl(int width = kDefaultWidth, int height = kDefaultHeight);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    // True when the context, the surface and the framebuffer exist; why() says
    // what failed otherwise.
    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }

    int width() const { return width_; }
    int height() const { return height_; }

    // Makes the context current and binds the framebuffer (with the viewport over it).
    void make_current();
    void done_current();
    QOpenGLContext& context() { return context_; }
    QOpenGLFramebufferObject& framebuffer() { return *framebuffer_; }

    // Clears colour, depth and stencil to black, far and 0.
    void clear();
    // The framebuffer's pixels, top row first (QImage's order).
    QImage image();
    // One pixel as red, green, blue, alpha (0..255), x from the left and y from
    // the BOTTOM, as OpenGL counts window coordinates.
    std::array<int, 4> pixel(int x, int y);

    // Runs `draw` in GL_SELECT mode with a buffer of `capacity` entries and
    // returns the hit records as OpenGL leaves them (per hit: name count, z min,
    // z max, the names). `hits` receives the hit count glRenderMode returned
    // (negative when the buffer overflowed).
    std::vector<std::uint32_t> select(const std::function<void()>& draw, int& hits,
                                      int capacity = 4096);

private:
    int width_;
    int height_;
    QOffscreenSurface surface_;
    QOpenGLContext context_;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
    bool ready_ = false;
    std::string why_;
};

// GoogleTest fixture over OffscreenGl; derive from it, or use GlTestSized to
// choose the framebuffer size.
class GlTest : public ::testing::Test {
protected:
    explicit GlTest(int width = OffscreenGl::kDefaultWidth, int height = OffscreenGl::kDefaultHeight)
        : width_(width), height_(height) {}
    void SetUp() override;
    void TearDown() override;

    OffscreenGl& gl() { return *gl_; }

private:
    int width_;
    int height_;
    std::unique_ptr<OffscreenGl> gl_;
};

} // namespace testsupport
