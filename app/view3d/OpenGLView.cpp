/*
 * Hosts the 3D scene in a Qt OpenGL widget and turns Qt's mouse, key, resize and timer events into
 * calls on the view functions. Those functions call back through actions_ and the animation hooks,
 * which the constructor fills with lambdas. Painting is requested through Form_Paint, which may
 * defer it, and carried out in paintGL. Three timers run the rest: a delayed start of the
 * animation, its passes, and the deferred repaint. GL work outside Qt's own callbacks has to make
 * the context current first, and ready_ tells whether GL has been set up.
 */
#include "app/view3d/OpenGLView.h"

#include "app/view3d/CursorReadout.h"
#include "app/view3d/Desaturation.h"
#include "app/view3d/OpenGL_pick.h"
#include "app/view3d/ScaleBar.h"
#include "app/view3d/ViewTools.h"
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QSplitter>
#include <cmath>
#include <QTimer>

#include <GL/gl.h>

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MainViewGl.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/ModelState.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/ViewLighting.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/AnimationLoop.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/view3d/OpenGL_paint.h"
#include "app/view3d/OpenGL_pick.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewPointer.h"
#include "app/view3d/ViewToolbar.h"
#include "base/BasicNumbers.h"
#include <filesystem>
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace view3d {

namespace {

// Interval of the spin's timer, ms: the spin turns by its angle per 10 ms of
// elapsed time, so the pace sets only the frame rate.
constexpr int kSpinIntervalMs = 10;
// The loop starts this long after it is asked to.
constexpr int kAnimationStartMs = 100;
// A deferred repaint comes this long after the last request.
constexpr int kDeferredRepaintMs = 100;

int button_of(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return 0;
    }
}

// Move events report all held buttons at once, so this builds a mask, unlike button_of, which maps
// the single button that caused an event.
int buttons_of(Qt::MouseButtons b) {
    int v = 0;
    if (b & Qt::LeftButton) v |= kLeftButton;
    if (b & Qt::RightButton) v |= kRightButton;
    if (b & Qt::MiddleButton) v |= kMiddleButton;
    return v;
}

} // namespace

int view_shift_state(Qt::KeyboardModifiers m) {
    int v = 0;
    if (m & Qt::ShiftModifier) v |= kShiftMask;
    if (m & Qt::ControlModifier) v |= kCtrlMask;
    if (m & Qt::AltModifier) v |= kAltMask;
    return v;
}

// 0 means the view has no use for the key, and callers then pass it on. The equals key counts as
// plus, so zooming or stepping does not depend on Shift where both share one key.
int view_key_code(int qt_key) {
    switch (qt_key) {
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_PageUp: return kKeyPageUp;
    case Qt::Key_PageDown: return kKeyPageDown;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_F5: return kKeyF5;
    case Qt::Key_F6: return kKeyF6;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return kKeyPlus;
    case Qt::Key_Minus: return kKeyMinus;
    case Qt::Key_Slash: return kKeySlash;
    case Qt::Key_Backslash: return kKeyBackslash;
    default: return 0;
    }
}

OpenGLView::CurrentScope::CurrentScope(OpenGLView& view) : view_(view) { view_.makeCurrent(); }
// The context is released whatever was current before, so an outer scope cannot go on with GL
// calls after an inner one has ended.
OpenGLView::CurrentScope::~CurrentScope() { view_.doneCurrent(); }

OpenGLView::OpenGLView(QWidget* parent)
    : QOpenGLWidget(parent), actions_(std::make_unique<ViewActions>()), clock_(std::make_unique<QElapsedTimer>()) {
    setObjectName("view3d");
    // Without tracking, Qt sends moves only while a button is held, and the crosshair could not
    // follow a free pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    set_view_pointer_applier([this](ViewPointer p) { setCursor(view_cursor(p)); });
    clock_->start();
    // Timer_3D is the one-shot start of the loop; Timer_pass paces its passes.
    Timer_3D = new QTimer(this);
    Timer_3D->setSingleShot(true);
    Timer_3D->setInterval(kAnimationStartMs);
    connect(Timer_3D, &QTimer::timeout, this, &OpenGLView::Timer_3D_Timer);
    Timer_pass = new QTimer(this);
    connect(Timer_pass, &QTimer::timeout, this, &OpenGLView::animation_step);
    install_animation_hooks();
    Timer_repaint = new QTimer(this);
    Timer_repaint->setSingleShot(true);
    Timer_repaint->setInterval(kDeferredRepaintMs);
    connect(Timer_repaint, &QTimer::timeout, this, &OpenGLView::Timer_repaint_Timer);
    // A first deferred repaint is queued at once. Until it fires, Form_Paint leaves the painting
    // to it.
    Timer_repaint->start();

    actions_->paint = [this] { Form_Paint(); };
    // Unlike paint, this skips the checks in Form_Paint and paints before it returns.
    actions_->paint_display = [this] { repaint(); };
    actions_->start_animation = [this] { start_animation(); };
    actions_->beep = [] { QApplication::beep(); };
    actions_->snapshot = [this](std::int32_t format, bool whole_window) { screen_snapshot(format, !whole_window); };
    // The same clock serves the animation hooks and last_frame_time, so times taken from any of
    // them can be subtracted from each other.
    actions_->now_ms = [this] { return static_cast<std::int32_t>(clock_->elapsed()); };
    actions_->pick = [this] {
        const ViewInteraction& vi = view_interaction();
        return pick(vi.pick_x, vi.pick_y, 0);
    };
    // The rubber line shows over the last picture: the widget composes its own
    // framebuffer, so in place of a line drawn into a front buffer the paint that
    // follows draws the line, in exclusive-or, after the scene.
    actions_->draw_rubber_line = [this] { update(); };
    // The divider between the view and the panel beside it, when the view sits
    // in a splitter with one: the splitter's handle stands where the panel's edge
    // is, and moving it gives the view and the panel their new widths.
    actions_->panel_left = [this]() -> float {
        auto* splitter = qobject_cast<QSplitter*>(parentWidget());
        if (splitter == nullptr) return -1.0f;
        // The panel is the splitter's next widget. With no splitter, no next widget or a hidden
        // one, the answer is -1.
        const int index = splitter->indexOf(this);
        QWidget* panel = index >= 0 && index + 1 < splitter->count() ? splitter->widget(index + 1) : nullptr;
        if (panel == nullptr || !panel->isVisible()) return -1.0f;
        // In a QSplitter the handle with a widget's index lies just before that widget, so index +
        // 1 is the divider between view and panel. Its position is converted through global
        // coordinates into the view's own.
        return static_cast<float>(mapFromGlobal(splitter->handle(index + 1)->mapToGlobal(QPoint(0, 0))).x());
    };
    actions_->move_divider = [this](float left) {
        auto* splitter = qobject_cast<QSplitter*>(parentWidget());
        const int index = splitter != nullptr ? splitter->indexOf(this) : -1;
        // A missing splitter gives index -1, so this test also guards the use of the pointer after
        // it.
        if (index < 0 || index + 1 >= splitter->count()) return;
        QList<int> sizes = splitter->sizes();
        // The two widths keep their sum, so other widgets in the splitter stay put. With 600 and
        // 300, a divider at 650.4 gives 650 and 250. The move is ignored when the panel would be
        // left with kMinimumPanelWidth or less.
        const int both = sizes[index] + sizes[index + 1];
        const int view_width = static_cast<int>(std::lround(left));
        if (view_width < 0 || both - view_width <= kMinimumPanelWidth) return;
        sizes[index] = view_width;
        sizes[index + 1] = both - view_width;
        splitter->setSizes(sizes);
    };

    Picture_world = new QLabel(this);
    Picture_world->setObjectName("Picture_world");
    // The label covers the view while it is shown; mouse events must pass through it, or the view
    // would stop receiving the moves that drive the crosshair.
    Picture_world->setAttribute(Qt::WA_TransparentForMouseEvents);
    Picture_world->hide();
    still_ = std::make_unique<QImage>();
    still_picture_ = std::make_unique<CollaborationPicture>();
    // The picture keeps a plain pointer to the image that still_ owns. show_picture assigns into
    // that object instead of replacing it, which keeps the pointer valid.
    still_picture_->image = still_.get();
    still_picture_->show_picture = [this] {
        *still_ = grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        Picture_world->setGeometry(0, 0, still_->width(), still_->height());
        Picture_world->setPixmap(QPixmap::fromImage(*still_));
        Picture_world->show();
    };
    still_picture_->changed = [this] { Picture_world->setPixmap(QPixmap::fromImage(*still_)); };
}

// Asking again before the delay is over starts the delay anew. The passes begin in Timer_3D_Timer.
void OpenGLView::start_animation() {
    Timer_3D->start(kAnimationStartMs);
    if (animation_hooks().animate_caption) animation_hooks().animate_caption("Stop");
}

void OpenGLView::stop_animation() {
    Timer_3D->stop();
    Timer_pass->stop();
}

// A start that is still waiting for its delay counts as animating too.
bool OpenGLView::animating() const { return Timer_3D->isActive() || Timer_pass->isActive(); }

OpenGLView::~OpenGLView() {
    AnimationHooks& hooks = animation_hooks();
    // These hooks and the pointer applier capture this view, so they are cleared before anything
    // is torn down; a later call would otherwise reach a destroyed object.
    hooks.paint = nullptr;
    hooks.write_frame = nullptr;
    hooks.now_ms = nullptr;
    hooks.start_animation = nullptr;
    set_view_pointer_applier({});
    // The framebuffer object and the display lists belong to this context, so it must be current
    // while they are released.
    makeCurrent();
    capture_fbo_.reset();
    release_gl();
    doneCurrent();
}

void OpenGLView::initializeGL() {
    // The view's address serves as the handle for the drawing surface; the font creation below is
    // given the same value.
    graphics::drawing_state().gl_view_dc = reinterpret_cast<std::intptr_t>(this);
    mainwindow::main_view_gl().gl_view_rc = reinterpret_cast<std::intptr_t>(context());
    scene_draw_state().drawing_dc = graphics::drawing_state().gl_view_dc;

    // The stereo asked for at start: Mesa grants no quad-buffer formats, and the
    // view then runs in mono (anaglyph stereo still works).
    StereoSettings& stereo = stereo_settings();
    // This must be set before the check, which compares it with the wish to start in stereo.
    view_rendering().hardware_stereo = context()->format().stereo();
    check_start_in_stereo();
    stereo.anaglyph_mode = kAnaglyphNone;
    stereo.stereo_on = false;

    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    scene_draw_state().max_clip_planes = planes;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Normals are brought back to unit length after the model-view transform, so scaling the scene
    // does not change its shading.
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);

    std::int32_t status = 0;
    OpenGL::Create3dFont(graphics::drawing_state().gl_view_dc, OpenGL::font_list_base(), kFontFace, kFontHeight,
                         kFontWeight, false, status);
    // A negative status means failure. The fallback face is tried next, and the user hears of it
    // only if that fails as well; the view goes on in either case.
    if (status < 0) {
        OpenGL::Create3dFont(graphics::drawing_state().gl_view_dc, OpenGL::font_list_base(), kFallbackFontFace,
                             kFontHeight, kFontWeight, false, status);
        if (status < 0)
            platform::ui().message_box("The program was unable to create the font outlines", platform::vbOKOnly, "");
    }
    if (mainwindow::main_view_gl().sphere_display_list == 0) mainwindow::make_sphere_display_list();
    make_scale_bar_cylinder();

    // A distance of 0 marks a view that was never set, and a far limit of 0 or less does the same
    // for the near and far planes. State that is already set up is kept when a new widget is
    // initialised.
    if (current_view().Distance == 0.0f) OpenGL::reset_view_state();
    if (clip_plane_state().near_far.clip_max <= 0.0) OpenGL::reset_clip_planes(4);
    // A new GL context starts with default lighting, so the mark left from an earlier one must not
    // carry over.
    view_lighting().LightingApplied = 0;
    // This comes last because captures, clipboard copies and desaturation test it before they
    // touch GL.
    ready_ = true;
}

// The caller must have made the context current. Clearing ready_ at the end turns a second call
// into a no-op.
void OpenGLView::release_gl() {
    if (!ready_) return;
    stop_animation();
    // A capture still open when the view goes is finalised with its frames.
    if (animation_capture().avi_recording) end_avi_capture(false);
    OpenGL::release_3d_font(OpenGL::font_list_base());
    mainwindow::release_sphere_display_list();
    release_scale_bar_cylinder();
    graphics::drawing_state().gl_view_dc = 0;
    mainwindow::main_view_gl().gl_view_rc = 0;
    ready_ = false;
}

void OpenGLView::resizeGL(int w, int h) {
    // Under the annotation editor the view keeps its size and waits.
    if (view_size_held_) return;
    ViewSize& size = view_size();
    // A width or height of zero is replaced by 100, so code that divides by the view's size never
    // sees zero from here.
    size.view_width = static_cast<std::int16_t>(w > 0 ? w : 100);
    size.view_height = static_cast<std::int16_t>(h > 0 ? h : 100);
    // The window lays itself out and repaints once the resizing has stopped.
    request_repaint();
}

void OpenGLView::hold_view_size(bool held) {
    view_size_held_ = held;
    if (held) return;
    // On release the stored size is compared with the widget's, using the same fallback of 100 as
    // resizeGL. A view held at 800 and widened to 1000 meanwhile is resized now; an unchanged one
    // causes no repaint.
    const ViewSize& size = view_size();
    if (size.view_width != (width() > 0 ? width() : 100) || size.view_height != (height() > 0 ? height() : 100))
        resizeGL(width(), height());
}

void OpenGLView::paintGL() {
    // A recording's frame is painted once, into the recording's framebuffer:
    // the view shows it from there.
    if (capture_frame_held_ && show_capture_frame()) return;
    std::int32_t hits = 0;
    OpenGL::PaintDisplay(hits);
    const ViewInteraction& vi = view_interaction();
    // The line is drawn after the scene, since painting the scene again would cover it, and only
    // while the surface coordinate tool is active.
    if (vi.rubber_line_shown && vi.mouse_mode == kModeSurfaceCoordinate) {
        const ViewSize& size = view_size();
        draw_rubber_line_gl(vi.rubber_line, size.view_width, size.view_height);
        end_rubber_line_gl();
    }
    if (!view_interaction().animating) emit viewerPanelsChanged();
}

// Draws the scene immediately, outside Qt's paint cycle, and returns the hit count that
// PaintDisplay reports. It does not ask Qt to show the result; pick calls update for that.
std::int32_t OpenGLView::paint_now() {
    std::int32_t hits = 0;
    CurrentScope scope(*this);
    OpenGL::PaintDisplay(hits);
    // The viewer panels show the view this paint set up, as after a widget paint.
    if (!view_interaction().animating) emit viewerPanelsChanged();
    return hits;
}

// The position goes into the shared interaction state before pick_display runs. Its first callback
// paints and reports the hits, its second paints once more and schedules a normal update. The
// value none comes back when pick_display leaves the item unset.
std::int32_t OpenGLView::pick(double x, double y, std::int32_t none) {
    ViewInteraction& vi = view_interaction();
    vi.pick_x = x;
    vi.pick_y = y;
    std::int32_t ipos = none;
    OpenGL::pick_display(
        ipos, [this] { return paint_now(); },
        [this] {
            paint_now();
            update();
        });
    return ipos;
}

// The returned callbacks hold a pointer to this view and must not be called after it is gone. They
// look up the members of actions_ when called, so hooks assigned later still take effect.
ToolbarActions OpenGLView::toolbar_actions() {
    ToolbarActions a;
    a.paint = [this] { Form_Paint(); };
    a.snapshot = [this] {
        // The Snapshot menu's choices of format and area.
        const mainwindow::ShellState& shell = mainwindow::shell_state();
        screen_snapshot(shell.snapshot_format == 1 ? 1 : 0, shell.snapshot_model_only != 0);
    };
    a.start_animation = [this] { actions_->start_animation(); };
    a.still_shown = [this] { return still_picture_->shown; };
    a.collaboration_still = [this] {
        if (still_picture_->show_picture) still_picture_->show_picture();
        still_picture_->shown = true;
    };
    a.create_interpretation_feature = [this] {
        if (actions_->create_interpretation_feature) actions_->create_interpretation_feature();
    };
    a.annotate = [this] {
        if (actions_->annotate) actions_->annotate();
    };
    a.show_key_hint = [this](const std::string& key) {
        // Index 3 is status panel 4; display_coords uses indexes 0 to 2 for panels 1 to 3. The
        // panel is reported only when its text changes.
        std::string& panel = view_interaction().status_text[3];
        if (panel == key) return;
        panel = key;
        if (actions_->status_changed) actions_->status_changed(4);
    };
    a.desaturation_on = [this](std::int32_t mode) {
        // Compiling the items makes GL calls, so before initialisation the request is dropped, and
        // afterwards the context is made current around it.
        if (!ready_) return;
        CurrentScope scope(*this);
        turn_desaturation_on(mode, view_rendering().model_tree);
    };
    a.desaturation_off = [this] {
        if (!ready_) return;
        CurrentScope scope(*this);
        turn_desaturation_off(view_rendering().model_tree);
    };
    return a;
}

std::string OpenGLView::screen_snapshot(std::int32_t format) { return screen_snapshot(format, true); }

void OpenGLView::copy_to_clipboard() {
    if (!ready_) return;
    // The conversion drops the alpha channel, so transparent pixels in the framebuffer do not show
    // up as such where the image is pasted.
    const QImage image = grabFramebuffer().convertToFormat(QImage::Format_RGB888);
    QGuiApplication::clipboard()->setImage(image);
}

void OpenGLView::Form_Paint() {
    // While the program is busy the request is dropped, not queued. Otherwise the collaboration
    // still is removed first, even when the painting itself is left to a pending repaint.
    if (program::state().busy_flag != program::kFalse) return;
    hide_still();
    // A deferred repaint is pending: it paints.
    if (repaint_pending()) return;
    // A run asked to start at the next paint (a movie) starts now; its loop paints.
    ViewInteraction& vi = view_interaction();
    if (vi.animating && vi.animation_paused) {
        vi.animation_paused = false;
        start_animation();
        return;
    }
    update();
}

void OpenGLView::hide_still() {
    if (!still_picture_->shown) return;
    Picture_world->hide();
    // Clearing this makes the next display_slave_cursor take a new picture and forget the old
    // crosshair and band.
    still_picture_->shown = false;
}

void OpenGLView::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (view_interaction().mouse_mode == kModeCollaboration) {
        if (program::state().busy_flag != program::kFalse) return;
        program::BusyScope busy;
        // The left button draws a line, any other button a rectangle.
        set_slave_cursor_line_mode(event->button() == Qt::LeftButton ? 1 : 2, *still_picture_);
        return;
    }
    view_mouse_down(button_of(event->button()), view_shift_state(event->modifiers()), static_cast<float>(p.x()),
                    static_cast<float>(p.y()), *actions_);
}

void OpenGLView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (view_interaction().mouse_mode == kModeCollaboration) {
        // The move needs GL for the unprojection as well as an idle program, so both are tested
        // before anything is drawn.
        if (!ready_ || program::state().busy_flag != program::kFalse) return;
        {
            program::BusyScope busy;
            display_slave_cursor(static_cast<float>(p.x()), static_cast<float>(p.y()), *still_picture_);
        }
        // display_coords transforms the position in place, so a new unprojection has to come
        // before each call.
        OpenGL::unproject_cursor(p.x(), p.y());
        display_coords(*actions_);
        return;
    }
    view_mouse_move(buttons_of(event->buttons()), view_shift_state(event->modifiers()), static_cast<float>(p.x()),
                    static_cast<float>(p.y()), *actions_);
}

void OpenGLView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (view_interaction().mouse_mode == kModeCollaboration) {
        // Releasing any button ends the band, whichever one started it.
        if (ready_ && program::state().busy_flag == program::kFalse) set_slave_cursor_line_mode(-1, *still_picture_);
        return;
    }
    view_mouse_up(button_of(event->button()), view_shift_state(event->modifiers()), static_cast<float>(p.x()),
                  static_cast<float>(p.y()), *actions_);
}

void OpenGLView::keyPressEvent(QKeyEvent* event) {
    int code = view_key_code(event->key());
    if (code == 0) {
        QOpenGLWidget::keyPressEvent(event);
        return;
    }
    // The handler sets the code to 0 when it has used the key. An unused key goes to the base
    // class, so that a parent widget can still get it.
    view_key_down(code, view_shift_state(event->modifiers()), *actions_);
    if (code == 0)
        event->accept();
    else
        QOpenGLWidget::keyPressEvent(event);
}

bool OpenGLView::start_avi_capture(const std::string& path, std::int32_t frames, std::int32_t frames_per_second) {
    if (!ready_ || frames <= 0) return false;
    const ViewSize& size = view_size();
    // The recording takes the view's size as it is now. It must be open before the run starts,
    // because the paint hook checks for it on each frame.
    if (!begin_avi_capture(path, size.view_width, size.view_height, frames, frames_per_second)) return false;
    start_capture_run();
    return true;
}

void OpenGLView::install_animation_hooks() {
    AnimationHooks& hooks = animation_hooks();
    hooks.paint = [this] {
        const AnimationCapture& c = animation_capture();
        // This is decided anew for every frame. When it is true, paintGL copies the finished frame
        // instead of painting the scene a second time.
        capture_frame_held_ = c.avi_recording && ready_ && paint_capture_frame();
        if (c.avi_recording && ready_ && !capture_frame_held_) {
            // No framebuffer of the recording's size: the frame is read back from
            // the view's own, painted now.
            CurrentScope scope(*this);
            std::int32_t hits = 0;
            OpenGL::PaintDisplay(hits);
        }
        // A counted run shows each frame as it comes (the paint of the widget
        // happens now, not at some later pass); any other request paints the
        // view as it now is at the next composition.
        if ((c.avi_recording || c.movie_playing) && ready_ && isVisible())
            repaint();
        else
            update();
        // The callback comes after the frame has been painted or scheduled.
        if (on_frame) on_frame();
    };
    hooks.write_frame = [this] { return write_capture_frame(); };
    hooks.now_ms = [this] { return static_cast<std::int32_t>(clock_->elapsed()); };
    hooks.start_animation = [this] { start_animation(); };
}

// Paints the scene at the recording's size into a framebuffer object that is kept between frames
// and made again only when that size changes. A false result sends the paint hook to the view's
// own framebuffer instead.
bool OpenGLView::paint_capture_frame() {
    const AnimationCapture& c = animation_capture();
    const int w = c.avi.width(), h = c.avi.height();
    if (w <= 0 || h <= 0) return false;
    CurrentScope scope(*this);
    if (!capture_fbo_ || capture_fbo_->width() != w || capture_fbo_->height() != h) {
        QOpenGLFramebufferObjectFormat format;
        // A framebuffer object has no depth buffer by default, and the scene is drawn with the
        // depth test on.
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        capture_fbo_ = std::make_unique<QOpenGLFramebufferObject>(w, h, format);
    }
    if (!capture_fbo_->isValid() || !capture_fbo_->bind()) return false;
    ViewSize& size = view_size();
    // The scene code reads the shared view size, so the recording's size stands in for it during
    // this one paint and is put back afterwards. With a 640 by 480 recording, an 800 by 600 view
    // is 800 by 600 again when this returns.
    const ViewSize on_screen = size;
    size.view_width = static_cast<std::int16_t>(w);
    size.view_height = static_cast<std::int16_t>(h);
    ViewInteraction& vi = view_interaction();
    // The earlier value is restored rather than false, so an image output already under way keeps
    // its flag.
    const bool output_running = vi.image_output_running;
    vi.image_output_running = true;
    std::int32_t hits = 0;
    OpenGL::PaintDisplay(hits);
    vi.image_output_running = output_running;
    size = on_screen;
    capture_fbo_->release();
    return true;
}

bool OpenGLView::show_capture_frame() {
    const AnimationCapture& c = animation_capture();
    // A false result makes paintGL draw the scene normally, for example when the recording has
    // ended since the frame was held.
    if (!c.avi_recording || !capture_fbo_ || !capture_fbo_->isValid()) return false;
    // Called inside the widget's paint, whose framebuffer is bound: the frame is
    // copied there, scaled to the view's size.
    QOpenGLExtraFunctions* gl = context()->extraFunctions();
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, capture_fbo_->handle());
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    // Widget sizes are in logical pixels but the blit needs device pixels: at a ratio of 1.5 a
    // width of 800 becomes 1200.
    const qreal ratio = devicePixelRatioF();
    gl->glBlitFramebuffer(0, 0, capture_fbo_->width(), capture_fbo_->height(), 0, 0,
                          static_cast<GLint>(width() * ratio), static_cast<GLint>(height() * ratio), GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
    // Reading and drawing are both bound back to the widget's framebuffer, where Qt expects the
    // finished picture.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    return true;
}

bool OpenGLView::write_capture_frame() {
    if (!ready_) return false;
    CurrentScope scope(*this);
    const AnimationCapture& c = animation_capture();
    // The frame is read from the framebuffer object only if it still has the recording's size and
    // can be bound. Otherwise the empty rectangle is passed and the view's own framebuffer stays
    // bound.
    if (!capture_fbo_ || capture_fbo_->width() != c.avi.width() || capture_fbo_->height() != c.avi.height() ||
        !capture_fbo_->bind())
        return capture_view_frame({0, 0, 0, 0});
    const bool written = capture_view_frame({0, 0, c.avi.width(), c.avi.height()});
    capture_fbo_->release();
    return written;
}

void OpenGLView::Timer_3D_Timer() {
    Timer_3D->stop();
    // The time is taken as the passes begin, so the delay before the start does not count as
    // turning time in the first one.
    animation_capture().last_frame_time = static_cast<std::int32_t>(clock_->elapsed());
    const AnimationCapture& c = animation_capture();
    // A counted run writes or shows a frame every pass; a free spin turns by the
    // time elapsed, so a short pause between passes keeps it off a busy core.
    Timer_pass->start(c.avi_recording || c.movie_playing ? 0 : kSpinIntervalMs);
}

void OpenGLView::animation_step() {
    // Any outcome other than Running ends the loop here; animation_step itself does not restart
    // it.
    if (animate_pass() != PassOutcome::Running) Timer_pass->stop();
}

// Each request restarts the wait, so a burst leads to one repaint: requests at 0, 60 and 90 ms
// paint at about 190 ms.
void OpenGLView::request_repaint() { Timer_repaint->start(kDeferredRepaintMs); }

bool OpenGLView::repaint_pending() const { return Timer_repaint->isActive(); }

void OpenGLView::Timer_repaint_Timer() {
    // The timer has to be inactive before Form_Paint is called below, which returns without
    // painting while a repaint is pending.
    Timer_repaint->stop();
    QWidget* top = window();
    // A minimised window drops the request instead of retrying it.
    if (top != nullptr && top->isMinimized()) return;
    if (program::state().busy_flag != program::kFalse) {
        Timer_repaint->start(kDeferredRepaintMs);  // try again once the operation is over
        return;
    }
    ++deferred_repaints_;
    // The layout runs before the paint so that the picture fits the new sizes. If it resizes the
    // view, resizeGL queues another repaint and Form_Paint leaves the painting to that one.
    if (on_deferred_layout) on_deferred_layout();
    Form_Paint();
}

void OpenGLView::check_start_in_stereo() {
    if (stereo_settings().start_in_stereo && !view_rendering().hardware_stereo)
        platform::ui().message_box("Stereo display mode could not be enabled", platform::vbInformation, "");
}

void OpenGLView::start_in_stereo_chosen(bool stereo) {
    // The choice is stored even before the view is ready, since initializeGL reads it later.
    stereo_settings().start_in_stereo = stereo;
    // Before initializeGL the check runs there, with the view's own format.
    if (!ready_) return;
    view_rendering().hardware_stereo = context()->format().stereo();
    check_start_in_stereo();
}

} // namespace view3d
