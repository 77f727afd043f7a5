#include "testsupport/OffscreenGl.h"

#include <QGuiApplication>
#include <QSurfaceFormat>
#include <QtOpenGL/QOpenGLFramebufferObjectFormat>

#include <GL/gl.h>

namespace testsupport {

OffscreenGl::OffscreenGl(int width, int height) : width_(width), height_(height) {
    if (QGuiApplication::instance() == nullptr) {
        why_ = "no QGuiApplication: the test program's main makes one before the tests";
        return;
    }
    // The default format set at start-up: compatibility profile, depth and stencil.
    const QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    surface_.setFormat(format);
    surface_.create();
    if (!surface_.isValid()) {
        why_ = "the offscreen surface could not be created";
        return;
    }
    context_.setFormat(format);
    if (QOpenGLContext* share = QOpenGLContext::globalShareContext()) context_.setShareContext(share);
    if (!context_.create()) {
        why_ = "no OpenGL context could be created on this display";
        return;
    }
    if (!context_.makeCurrent(&surface_)) {
        why_ = "the OpenGL context could not be made current";
        return;
    }
    if (context_.format().profile() == QSurfaceFormat::CoreProfile) {
        why_ = "the OpenGL context is a core profile: display lists and selection are missing";
        return;
    }
    QOpenGLFramebufferObjectFormat fbo_format;
    fbo_format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(width_, height_, fbo_format);
    if (!framebuffer_->isValid() || !framebuffer_->bind()) {
        why_ = "the framebuffer object could not be made";
        framebuffer_.reset();
        return;
    }
    glViewport(0, 0, width_, height_);
    ready_ = true;
}

OffscreenGl::~OffscreenGl() {
    if (context_.isValid() && context_.makeCurrent(&surface_)) {
        framebuffer_.reset();
        context_.doneCurrent();
    }
}

void OffscreenGl::make_current() {
    context_.makeCurrent(&surface_);
    if (framebuffer_) framebuffer_->bind();
    glViewport(0, 0, width_, height_);
}

void OffscreenGl::done_current() { context_.doneCurrent(); }

void OffscreenGl::clear() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

QImage OffscreenGl::image() {
    glFinish();
    return framebuffer_ ? framebuffer_->toImage() : QImage();
}

std::array<int, 4> OffscreenGl::pixel(int x, int y) {
    std::array<GLubyte, 4> rgba{};
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

std::vector<std::uint32_t> OffscreenGl::select(const std::function<void()>& draw, int& hits,
                                               int capacity) {
    std::vector<GLuint> buffer(static_cast<std::size_t>(capacity), 0);
    glSelectBuffer(capacity, buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    draw();
    hits = glRenderMode(GL_RENDER);
    std::vector<std::uint32_t> records;
    if (hits <= 0) return records;
    // Walk the records so only the filled part is returned.
    std::size_t at = 0;
    for (int h = 0; h < hits && at < buffer.size(); ++h) {
        const std::size_t names = buffer[at];
        const std::size_t end = std::min(buffer.size(), at + 3 + names);
        records.insert(records.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at),
                       buffer.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return records;
}

void GlTest::SetUp() {
    gl_ = std::make_unique<OffscreenGl>(width_, height_);
    ASSERT_TRUE(gl_->ready()) << "OpenGL test ground: " << gl_->why();
    gl_->make_current();
    gl_->clear();
}

void GlTest::TearDown() { gl_.reset(); }

} // namespace testsupport
