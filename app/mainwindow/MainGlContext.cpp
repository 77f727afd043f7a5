#include "app/mainwindow/MainGlContext.h"

#include "app/scene/MainViewGl.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <memory>

namespace mainwindow {

namespace {

struct ContextHolder {
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
};

ContextHolder& holder() {
    static ContextHolder h;
    return h;
}

} // namespace

MainGlObjects& main_gl_objects() {
    static MainGlObjects objects;
    return objects;
}

bool create_main_context() {
    ContextHolder& h = holder();
    if (!h.context) {
        auto surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(QSurfaceFormat::defaultFormat());
        surface->create();
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(QSurfaceFormat::defaultFormat());
        context->setShareContext(QOpenGLContext::globalShareContext());
        if (!surface->isValid() || !context->create()) return false;
        h.surface = std::move(surface);
        h.context = std::move(context);
        main_view_gl().make_main_context_current = [] { return make_main_context_current(); };
    }
    return h.context->makeCurrent(h.surface.get());
}

bool make_main_context_current() {
    ContextHolder& h = holder();
    return h.context && h.context->makeCurrent(h.surface.get());
}

QOpenGLContext* main_context() { return holder().context.get(); }

void destroy_main_context() {
    ContextHolder& h = holder();
    if (h.context) h.context->doneCurrent();
    main_view_gl().make_main_context_current = nullptr;
    h.context.reset();
    h.surface.reset();
}

} // namespace mainwindow
