/*
 * Paints the section windows and keeps the process-wide section state in step with the windows
 * that exist. A window creates its view and enters itself in a table by kind; the view records its
 * handle when OpenGL is initialised and its drawing area on resize, and the destructors take
 * handle and entry back. Both paintGL and paint_now hand the drawing to paint_section_window with
 * the view's kind, but the rubber band is added only in paintGL. The free functions at the end
 * reach the windows through the table.
 */
#include "app/view3d/SectionView.h"

#include <QPointer>

#include <GL/gl.h>

#include <algorithm>
#include <array>

#include "app/scene/SceneDrawState.h"
#include "app/scene/SectionState.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/SectionImageOutput.h"

namespace view3d {

namespace {

// Kinds run from 1 to 3 and index the table directly, so slot 0 stays empty.
constexpr int kKinds = 4;
// The QPointers do not own the windows; each turns null by itself when its window is destroyed.
std::array<QPointer<SectionViewWindow>, kKinds>& open_windows() {
    static std::array<QPointer<SectionViewWindow>, kKinds> windows;
    return windows;
}

bool valid_kind(std::int32_t kind) {
    return kind == OpenGL::kSectionWindow || kind == OpenGL::kPlanWindow || kind == OpenGL::kSlaveSectionWindow;
}

void set_open(std::int32_t kind, bool open) {
    sections::SectionWindowsState& w = sections::section_windows();
    if (kind == OpenGL::kSectionWindow) {
        w.section_open = open;
        // A digitising pick never outlives the section window.
        if (!open) w.section_select = sections::kSelectNone;
    } else if (kind == OpenGL::kPlanWindow) {
        w.plan_open = open;
    } else {
        w.slave_open = open;
    }
}

} // namespace

SectionView::SectionView(std::int32_t kind, QWidget* parent) : QOpenGLWidget(parent), kind_(kind) {
    setObjectName(QString("section_view_%1").arg(kind));
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

SectionView::~SectionView() { forget_handle(); }

// Compares before clearing, so a view that is destroyed late leaves alone a handle which a newer
// view of the same kind has stored since.
void SectionView::forget_handle() {
    sections::SectionWindowsState& w = sections::section_windows();
    SceneDrawState& scene = scene_draw_state();
    const std::intptr_t h = handle();
    if (w.section_dc == h) w.section_dc = 0;
    if (w.plan_dc == h) w.plan_dc = 0;
    if (w.slave_dc == h) w.slave_dc = 0;
    if (scene.section_dc == h) scene.section_dc = 0;
    if (scene.slave_section_dc == h) scene.slave_section_dc = 0;
}

// Qt calls this with the context current before the first resizeGL and paintGL, so the handle
// enters the state only once the view can really be drawn.
void SectionView::initializeGL() {
    sections::SectionWindowsState& w = sections::section_windows();
    SceneDrawState& scene = scene_draw_state();
    if (kind_ == OpenGL::kSectionWindow) {
        w.section_dc = handle();
        scene.section_dc = handle();
    } else if (kind_ == OpenGL::kPlanWindow) {
        w.plan_dc = handle();
    } else {
        w.slave_dc = handle();
        scene.slave_section_dc = handle();
    }
    // The drawing state the primitives expect, as in the main view.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
}

void SectionView::resizeGL(int w, int h) {
    // Qt passes logical units while the drawing area is kept in device pixels: 400 x 300 at a
    // ratio of 1.5 becomes 600 x 450.
    const qreal ratio = devicePixelRatioF();
    sections::SectionWindowsState::DrawingArea area;
    area.width = static_cast<std::int16_t>(w * ratio);
    area.height = static_cast<std::int16_t>(h * ratio);
    area.bottom_offset = 0;
    // The slave section is painted with the section window's area.
    if (kind_ == OpenGL::kSectionWindow) sections::section_windows().section_area = area;
    if (kind_ == OpenGL::kPlanWindow) sections::section_windows().plan_area = area;
}

void SectionView::paintGL() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OpenGL::paint_section_window(kind_);
    // Drawn last, because it goes over the finished picture with the depth test off.
    if (!rubber_band_.isNull()) draw_rubber_band();
}

void SectionView::draw_rubber_band() {
    // In the drawing area's own pixels, y down, over everything drawn.
    const qreal ratio = devicePixelRatioF();
    // Both matrices are pushed by hand because glPushAttrib below does not save matrix contents.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom is height() and top is 0, which turns y downwards as in widget coordinates. These are
    // logical units; the viewport below applies the device pixel ratio.
    glOrtho(0.0, width(), height(), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, static_cast<GLsizei>(width() * ratio), static_cast<GLsizei>(height() * ratio));
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    const QRectF r(rubber_band_);
    glBegin(GL_LINE_LOOP);
    glVertex2d(r.left() + 0.5, r.top() + 0.5);
    glVertex2d(r.right() + 0.5, r.top() + 0.5);
    glVertex2d(r.right() + 0.5, r.bottom() + 0.5);
    glVertex2d(r.left() + 0.5, r.bottom() + 0.5);
    glEnd();
    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Each stack is popped under its own matrix mode, and the mode is left at modelview for
    // whatever draws next.
    glMatrixMode(GL_MODELVIEW);
}

// Goes round paintGL, so neither its clear nor the rubber band takes part. The context is made
// current here because Qt does that only for its own paint calls.
std::int32_t SectionView::paint_now() {
    makeCurrent();
    const std::int32_t hits = OpenGL::paint_section_window(kind_);
    doneCurrent();
    return hits;
}

bool SectionView::save_bitmap(std::int32_t n, const std::string& fname, std::int32_t& nx, std::int32_t& ny,
                              std::string& error) {
    // A QOpenGLWidget has no context until it is first initialised. On this path nx and ny keep
    // the caller's values.
    if (context() == nullptr) {
        error = "The window has not been drawn yet";
        return false;
    }
    makeCurrent();
    const bool ok = OpenGL::save_section_window_bmp(kind_, n, fname, nx, ny, error);
    doneCurrent();
    return ok;
}

SectionViewWindow::SectionViewWindow(std::int32_t kind, QWidget* parent)
    : QWidget(parent, Qt::Window), kind_(kind) {
    setObjectName(QString("section_window_%1").arg(kind));
    // Closing the window deletes it, so the destructor below also does the clean-up after a plain
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    view_ = new SectionView(kind, this);
    set_open(kind, true);
    if (valid_kind(kind)) open_windows()[static_cast<std::size_t>(kind)] = this;
}

SectionViewWindow::~SectionViewWindow() {
    set_open(kind_, false);
    // Clears the slot only if it still names this window; a later window of the same kind may have
    // taken it over.
    if (valid_kind(kind_) && open_windows()[static_cast<std::size_t>(kind_)] == this)
        open_windows()[static_cast<std::size_t>(kind_)] = nullptr;
}

SectionViewWindow* section_view_window(std::int32_t kind) {
    if (!valid_kind(kind)) return nullptr;
    return open_windows()[static_cast<std::size_t>(kind)].data();
}

// Each slot is tested just before its delete, so companions already destroyed along with the
// section window have become null and are not deleted twice.
void close_section_view_windows() {
    // The section window closes its companions itself; whatever is left goes after it.
    for (auto& w : open_windows())
        if (w) delete w.data();
}

void repaint_section_view_windows() {
    for (auto& w : open_windows())
        if (w) w->view()->update();
}

} // namespace view3d
