#pragma once
// The main 3D view: the OpenGL surface of the main window. It makes the view's
// rendering context (compatibility profile, sharing display lists and textures
// with every other context of the program), sets the drawing state the
// primitives read, builds the outline font and the unit sphere, paints through
// the paint pipeline, picks with a selection pass, and turns mouse and key events
// into the view's navigation.
#include <QOpenGLWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QElapsedTimer;
class QOpenGLFramebufferObject;
class QImage;
class QLabel;
class QTimer;

namespace view3d {

struct ViewActions;
struct ToolbarActions;
struct CollaborationPicture;

class OpenGLView : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit OpenGLView(QWidget* parent = nullptr);
    ~OpenGLView() override;

    // Face and fallback face of the outline font of the text labels.
    static constexpr const char* kFontFace = "Arial";
    static constexpr const char* kFallbackFontFace = "Microsoft Sans Serif";
    static constexpr int kFontHeight = 36;
    static constexpr int kFontWeight = 700;

    // True once initializeGL made the context and set the drawing state.
    bool opengl_ready() const { return ready_; }

    // The start-up choice of stereo mode: kept in the stereo settings, and checked
    // against the view's format now when the view is already made (otherwise when
    // it is): "Stereo display mode could not be enabled" when it has no stereo
    // buffers.
    void start_in_stereo_chosen(bool stereo);

    // Makes the view's context current for compiles and texture uploads outside
    // a paint; the previous context is made current again at the end of the scope.
    class CurrentScope {
    public:
        explicit CurrentScope(OpenGLView& view);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        OpenGLView& view_;
    };

    // Paints the view at once into its framebuffer (hits as PaintDisplay leaves
    // them); the picture shows at the next swap.
    std::int32_t paint_now();
    // Picks at (x, y) in view pixels (y from the top); returns the chosen name,
    // `none` when nothing was hit.
    std::int32_t pick(double x, double y, std::int32_t none = 0);

    // Starts an animation capture of `frames` frames into the AVI file `path`:
    // the spin turns once per frame and each frame is written; the capture ends
    // with "AVI export complete" when the file is complete.
    bool start_avi_capture(const std::string& path, std::int32_t frames, std::int32_t frames_per_second);

    // A snapshot of the view in the snapshot folder (the model file's folder, or
    // the current folder): the model file's base name (or "orvelle"), "_", the
    // first free three-digit number, ".bmp" for format 0 or ".jpg" for 1. Returns
    // the file written, "" after a failure (shown as "An error occurred while
    // exporting the display: ...").
    std::string screen_snapshot(std::int32_t format);
    std::string snapshot_folder;
    // Called with the file name, without its extension, of every snapshot written
    // (the window writes the viewpoint file beside it).
    std::function<void(const std::string&)> on_snapshot;

    // Copies the view to the clipboard as a bitmap.
    void copy_to_clipboard();

    // The tool buttons' requests of this view.
    ToolbarActions toolbar_actions();

    // The Paint event: repaints unless busy.
    void Form_Paint();

    // The animation loop: start_animation arms its one-shot 100 ms start, after
    // which a pacing timer runs one pass at a time (a spin, a capture or a movie,
    // AnimationLoop.h) until `animating` is cleared or a capture pauses.
    void start_animation();
    void stop_animation();
    bool animating() const;

    // The actions the navigation handlers ask of the view.
    const ViewActions& actions() const { return *actions_; }
    // The window fills in what the clicking tools need of it (tree, status bar).
    ViewActions& window_actions() { return *actions_; }

    // The still of the view the collaboration cursor draws on, shown over the view
    // from the first pointer move in that tool until the next paint request.
    QLabel* Picture_world = nullptr;

    // While held, the view's size values (view_width, view_height) stay as they
    // are whatever the widget's size: the annotation editor covers the view and
    // hides the panels around it, and its still and the viewpoint file it saves
    // keep the size the view had when it opened. Letting go takes the widget's
    // size again and repaints when it differs.
    void hold_view_size(bool held);
    bool view_size_held() const { return view_size_held_; }

    // Called after each frame of the spin, and by the animation capture.
    std::function<void()> on_frame;

signals:
    // A normal paint wrote new texts of the viewer-position panels.
    void viewerPanelsChanged();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void release_gl();
    void hide_still();
    void animation_step();

    bool ready_ = false;
    std::unique_ptr<ViewActions> actions_;
    QTimer* Timer_3D = nullptr;       // the one-shot start of the animation loop
    std::unique_ptr<QElapsedTimer> clock_;
    std::unique_ptr<QImage> still_;
    std::unique_ptr<CollaborationPicture> still_picture_;

public:
    // ---- the animation loop's timers and the deferred repaint -----------------
    // Timer_repaint: a one-shot 100 ms repaint, restarted by every request (and by
    // every resize), so a burst of requests gives one paint; while another
    // operation is busy it tries again 100 ms later. Form_Paint waits for it
    // while it is pending.
    void request_repaint();
    bool repaint_pending() const;
    // Paints made by the deferred repaint so far.
    int deferred_repaint_count() const { return deferred_repaints_; }
    // The window lays itself out again before a deferred repaint.
    std::function<void()> on_deferred_layout;

    // The picture of the window that holds the view: the model area (the view's
    // place in the window) when doClientOnly, else the whole window, taken from
    // the widgets' own rendering (never read back from the screen). With a file
    // name it is saved as JPEG (nFormat 1) or as a 24-bit BMP; a failure shows
    // "An error occurred while exporting the display: ..." and leaves no file.
    // False after a failure.
    bool export_display(bool doClientOnly, std::int32_t nFormat, const std::string& fname, QImage* picSave);
    // One numbered snapshot (nFormat 0 BMP, 1 JPEG) of the model area or of the
    // whole window; "" when none was written.
    std::string screen_snapshot(std::int32_t nFormat, bool doClientOnly);

private:
    void install_animation_hooks();
    // A recording paints each frame at the size its set-up read, into a
    // framebuffer object of that size with that size's projection, whatever the
    // window's size meanwhile; the view on screen shows that frame scaled
    // (show_capture_frame, in the widget's paint).
    bool paint_capture_frame();
    bool write_capture_frame();
    std::unique_ptr<QOpenGLFramebufferObject> capture_fbo_;
    void Timer_3D_Timer();
    void Timer_repaint_Timer();
    bool snapshot_folder_ready();
    QTimer* Timer_pass = nullptr;     // paces the passes of the loop
    QTimer* Timer_repaint = nullptr;  // the deferred repaint
    int deferred_repaints_ = 0;
    // The recording's framebuffer holds the frame in hand: the widget's paint
    // shows it from there (scaled to the view) instead of painting the scene.
    bool capture_frame_held_ = false;
    bool show_capture_frame();
    bool view_size_held_ = false;
    // Stereo asked for at start-up of a view with no stereo buffers is reported.
    void check_start_in_stereo();
};

// Converts a Qt key to the view's key code (0 for keys the view does not know).
int view_key_code(int qt_key);
// The view's shift state of Qt keyboard modifiers: kShiftMask, kCtrlMask and
// kAltMask or-ed together.
int view_shift_state(Qt::KeyboardModifiers modifiers);

} // namespace view3d
