#include "app/view3d/OpenGLView.h"
#include "app/view3d/ScaleBar.h"
#include "app/view3d/ViewTools.h"
#include "app/view3d/CursorReadout.h"
#include "app/view3d/OpenGL_pick.h"
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QTimer>

#include <GL/gl.h>

#include "app/graphics/DrawingState.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/mainwindow/MainViewGl.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/ClipPlaneState.h"
#include "app/view3d/OpenGL_fonts.h"
#include "app/view3d/OpenGL_paint.h"
#include "app/view3d/OpenGL_pick.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/SceneDrawState.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewLighting.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewToolbar.h"
#include "app/view3d/ViewPointer.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/modelfiles/ModelState.h"
#include "base/BasicNumbers.h"
#include <filesystem>
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace view3d {

namespace {

// Interval of the spin's timer, ms: the spin turns by its angle per 10 ms of
// elapsed time, so the pace sets only the frame rate.
constexpr int kSpinIntervalMs = 10;
constexpr double kSpinAngleTimeMs = 10.0;

int button_of(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return 0;
    }
}

int buttons_of(Qt::MouseButtons b) {
    int v = 0;
    if (b & Qt::LeftButton) v |= kLeftButton;
    if (b & Qt::RightButton) v |= kRightButton;
    if (b & Qt::MiddleButton) v |= kMiddleButton;
    return v;
}

int shift_of(Qt::KeyboardModifiers m) {
    int v = 0;
    if (m & Qt::ShiftModifier) v |= kShiftMask;
    if (m & Qt::ControlModifier) v |= kCtrlMask;
    if (m & Qt::AltModifier) v |= kAltMask;
    return v;
}

} // namespace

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
OpenGLView::CurrentScope::~CurrentScope() { view_.doneCurrent(); }

OpenGLView::OpenGLView(QWidget* parent)
    : QOpenGLWidget(parent), actions_(std::make_unique<ViewActions>()), clock_(std::make_unique<QElapsedTimer>()) {
    setObjectName("view3d");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    set_view_pointer_applier([this](ViewPointer p) { setCursor(view_cursor(p)); });
    clock_->start();
    Timer_3D = new QTimer(this);
    Timer_3D->setInterval(kSpinIntervalMs);
    connect(Timer_3D, &QTimer::timeout, this, &OpenGLView::animation_step);

    actions_->paint = [this] { Form_Paint(); };
    actions_->paint_display = [this] { repaint(); };
    actions_->start_animation = [this] {
        last_step_ms_ = -1;
        Timer_3D->start();
    };
    actions_->beep = [] { QApplication::beep(); };
    actions_->snapshot = [this](std::int32_t format, bool) { screen_snapshot(format); };
    actions_->now_ms = [this] { return static_cast<std::int32_t>(clock_->elapsed()); };
    actions_->pick = [this] {
        const ViewInteraction& vi = view_interaction();
        return pick(vi.pick_x, vi.pick_y, 0);
    };
    // The rubber line shows over the last picture: the widget composes its own
    // framebuffer, so in place of a line drawn into a front buffer the paint that
    // follows draws the line, in exclusive-or, after the scene.
    actions_->draw_rubber_line = [this] { update(); };

    Picture_world = new QLabel(this);
    Picture_world->setObjectName("Picture_world");
    Picture_world->setAttribute(Qt::WA_TransparentForMouseEvents);
    Picture_world->hide();
    still_ = std::make_unique<QImage>();
    still_picture_ = std::make_unique<CollaborationPicture>();
    still_picture_->image = still_.get();
    still_picture_->show_picture = [this] {
        *still_ = grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        Picture_world->setGeometry(0, 0, still_->width(), still_->height());
        Picture_world->setPixmap(QPixmap::fromImage(*still_));
        Picture_world->show();
    };
    still_picture_->changed = [this] { Picture_world->setPixmap(QPixmap::fromImage(*still_)); };
}

void OpenGLView::start_animation() { actions_->start_animation(); }

void OpenGLView::stop_animation() { Timer_3D->stop(); }

bool OpenGLView::animating() const { return Timer_3D->isActive(); }

OpenGLView::~OpenGLView() {
    set_view_pointer_applier({});
    makeCurrent();
    release_gl();
    doneCurrent();
}

void OpenGLView::initializeGL() {
    graphics::drawing_state().gl_view_dc = reinterpret_cast<std::intptr_t>(this);
    mainwindow::main_view_gl().gl_view_rc = reinterpret_cast<std::intptr_t>(context());
    scene_draw_state().drawing_dc = graphics::drawing_state().gl_view_dc;

    // The stereo asked for at start: Mesa grants no quad-buffer formats, and the
    // view then runs in mono (anaglyph stereo still works).
    StereoSettings& stereo = stereo_settings();
    view_rendering().hardware_stereo = context()->format().stereo();
    if (stereo.start_in_stereo && !view_rendering().hardware_stereo)
        platform::ui().message_box("Stereo display mode could not be enabled", platform::vbInformation, "");
    stereo.anaglyph_mode = kAnaglyphNone;

    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    scene_draw_state().max_clip_planes = planes;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);

    std::int32_t status = 0;
    OpenGL::Create3dFont(graphics::drawing_state().gl_view_dc, OpenGL::font_list_base(), kFontFace, kFontHeight,
                         kFontWeight, false, status);
    if (status < 0) {
        OpenGL::Create3dFont(graphics::drawing_state().gl_view_dc, OpenGL::font_list_base(), kFallbackFontFace,
                             kFontHeight, kFontWeight, false, status);
        if (status < 0)
            platform::ui().message_box("The program was unable to create the font outlines", platform::vbOKOnly, "");
    }
    if (mainwindow::main_view_gl().sphere_display_list == 0) mainwindow::make_sphere_display_list();
    make_scale_bar_cylinder();

    if (current_view().Distance == 0.0f) OpenGL::reset_view_state();
    if (clip_plane_state().near_far.clip_max <= 0.0) OpenGL::reset_clip_planes(4);
    view_lighting().LightingApplied = 0;
    ready_ = true;
}

void OpenGLView::release_gl() {
    if (!ready_) return;
    Timer_3D->stop();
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
    ViewSize& size = view_size();
    size.view_width = static_cast<std::int16_t>(w > 0 ? w : 100);
    size.view_height = static_cast<std::int16_t>(h > 0 ? h : 100);
}

void OpenGLView::paintGL() {
    std::int32_t hits = 0;
    OpenGL::PaintDisplay(hits);
    const ViewInteraction& vi = view_interaction();
    if (vi.rubber_line_shown && vi.mouse_mode == kModeSurfaceCoordinate) {
        const ViewSize& size = view_size();
        draw_rubber_line_gl(vi.rubber_line, size.view_width, size.view_height);
        end_rubber_line_gl();
    }
    if (!view_interaction().animating) emit viewerPanelsChanged();
}

std::int32_t OpenGLView::paint_now() {
    std::int32_t hits = 0;
    CurrentScope scope(*this);
    OpenGL::PaintDisplay(hits);
    return hits;
}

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

ToolbarActions OpenGLView::toolbar_actions() {
    ToolbarActions a;
    a.paint = [this] { Form_Paint(); };
    a.snapshot = [this] { screen_snapshot(0); };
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
        std::string& panel = view_interaction().status_text[3];
        if (panel == key) return;
        panel = key;
        if (actions_->status_changed) actions_->status_changed(4);
    };
    return a;
}

std::string OpenGLView::screen_snapshot(std::int32_t format) {
    if (!ready_) return "";
    program::BusyScope busy;
    namespace fs = std::filesystem;
    const std::string model = modelfiles::model_file_state().current_model_path;
    fs::path folder = snapshot_folder;
    if (folder.empty()) folder = model.empty() ? fs::current_path() : fs::path(model).parent_path();
    const std::string base = model.empty() ? "orvelle" : fs::path(model).stem().string();
    const std::string ext = format == 1 ? ".jpg" : ".bmp";
    fs::path file;
    for (int k = 1;; ++k) {
        file = folder / (base + "_" + base::Format_integer(k, "000") + ext);
        if (!fs::exists(file)) break;
    }
    std::string error;
    bool ok = false;
    {
        CurrentScope scope(*this);
        std::int32_t hits = 0;
        OpenGL::PaintDisplay(hits);
        if (format == 1) {
            ok = grabFramebuffer().save(QString::fromStdString(file.string()), "JPG", 100);
            if (!ok) error = "the JPEG file " + file.string() + " could not be written";
        } else {
            std::int32_t nx = 0, ny = 0;
            ok = OpenGL::save_view_bmp(view_rendering().viewport, file.string(), nx, ny, error);
        }
    }
    if (!ok) {
        platform::ui().message_box("An error occurred while exporting the display: " + error, platform::vbOKOnly, "");
        return "";
    }
    if (on_snapshot) {
        fs::path stem = file;
        on_snapshot(stem.replace_extension().string());
    }
    QApplication::beep();
    return file.string();
}

void OpenGLView::copy_to_clipboard() {
    if (!ready_) return;
    const QImage image = grabFramebuffer().convertToFormat(QImage::Format_RGB888);
    QGuiApplication::clipboard()->setImage(image);
}

void OpenGLView::Form_Paint() {
    if (program::state().busy_flag != program::kFalse) return;
    hide_still();
    update();
}

void OpenGLView::hide_still() {
    if (!still_picture_->shown) return;
    Picture_world->hide();
    still_picture_->shown = false;
}

void OpenGLView::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (view_interaction().mouse_mode == kModeCollaboration) {
        if (program::state().busy_flag != program::kFalse) return;
        program::BusyScope busy;
        set_slave_cursor_line_mode(event->button() == Qt::LeftButton ? 1 : 2, *still_picture_);
        return;
    }
    view_mouse_down(button_of(event->button()), shift_of(event->modifiers()), static_cast<float>(p.x()),
                    static_cast<float>(p.y()), *actions_);
}

void OpenGLView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (view_interaction().mouse_mode == kModeCollaboration) {
        if (!ready_ || program::state().busy_flag != program::kFalse) return;
        {
            program::BusyScope busy;
            display_slave_cursor(static_cast<float>(p.x()), static_cast<float>(p.y()), *still_picture_);
        }
        OpenGL::unproject_cursor(p.x(), p.y());
        display_coords(*actions_);
        return;
    }
    view_mouse_move(buttons_of(event->buttons()), shift_of(event->modifiers()), static_cast<float>(p.x()),
                    static_cast<float>(p.y()), *actions_);
}

void OpenGLView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (view_interaction().mouse_mode == kModeCollaboration) {
        if (ready_ && program::state().busy_flag == program::kFalse) set_slave_cursor_line_mode(-1, *still_picture_);
        return;
    }
    view_mouse_up(button_of(event->button()), shift_of(event->modifiers()), static_cast<float>(p.x()),
                  static_cast<float>(p.y()), *actions_);
    emit viewChanged();
}

void OpenGLView::keyPressEvent(QKeyEvent* event) {
    int code = view_key_code(event->key());
    if (code == 0) {
        QOpenGLWidget::keyPressEvent(event);
        return;
    }
    view_key_down(code, shift_of(event->modifiers()), *actions_);
    if (code == 0)
        event->accept();
    else
        QOpenGLWidget::keyPressEvent(event);
}

bool OpenGLView::start_avi_capture(const std::string& path, std::int32_t frames, std::int32_t frames_per_second) {
    if (!ready_ || frames <= 0) return false;
    const ViewSize& size = view_size();
    if (!begin_avi_capture(path, size.view_width, size.view_height, frames, frames_per_second)) return false;
    view_interaction().animating = true;
    actions_->start_animation();
    return true;
}

void OpenGLView::capture_step() {
    ViewInteraction& vi = view_interaction();
    AnimationCapture& capture = animation_capture();
    namespace U = Module_OpenGL_utils;
    // One spin step per frame, whatever the time a frame takes.
    U::Quaternion turned{};
    U::multiply_quaternions(vi.spin_quaternion, current_view().Rotation, turned, 0);
    current_view().Rotation = turned;
    bool ok = false;
    {
        CurrentScope scope(*this);
        std::int32_t hits = 0;
        OpenGL::PaintDisplay(hits);
        ok = capture_view_frame(view_rendering().viewport);
    }
    update();
    if (on_frame) on_frame();
    if (!ok || capture.frame_index >= capture.frame_count) {
        if (ok) end_avi_capture(true);
        vi.animating = false;
        vi.animation_paused = false;
        Timer_3D->stop();
    }
}

void OpenGLView::animation_step() {
    ViewInteraction& vi = view_interaction();
    if (!vi.animating) {
        Timer_3D->stop();
        return;
    }
    if (animation_capture().avi_recording) {
        capture_step();
        return;
    }
    const qint64 now = clock_->elapsed();
    const qint64 elapsed = last_step_ms_ < 0 ? 0 : now - last_step_ms_;
    last_step_ms_ = now;
    if (elapsed <= 0) return;  // no turn when no time has passed
    namespace U = Module_OpenGL_utils;
    U::Quaternion spin = vi.spin_quaternion;
    double angle = 0.0;
    U::Vector axis{};
    U::quaternion_to_axis_angle(spin, angle, axis);
    U::Quaternion step{};
    U::axis_angle_to_quaternion(axis, angle * static_cast<double>(elapsed) / kSpinAngleTimeMs, step);
    U::Quaternion turned{};
    U::multiply_quaternions(step, current_view().Rotation, turned, 0);
    current_view().Rotation = turned;
    update();
    if (on_frame) on_frame();
}

} // namespace view3d
