#include "platform/OpenGLDefaults.h"

#include <QCoreApplication>
#include <QSurfaceFormat>

namespace platform {

namespace {
constexpr int kDepthBits = 24;
constexpr int kStencilBits = 8;
} // namespace

void prepare_opengl_defaults() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(kDepthBits);
    format.setStencilBufferSize(kStencilBits);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace platform
