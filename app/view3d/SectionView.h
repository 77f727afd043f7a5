#pragma once
// The section, plan and slave-section views: OpenGL widgets whose contexts share
// display lists, textures and the outline font with the main view (the program
// sets Qt::AA_ShareOpenGLContexts before its QApplication). Each records its
// drawing handle and drawing area in the section windows' state, and paints the
// section through the section painting with its own window kind.
//
// SectionViewWindow is what the 3D view knows of the windows that host these
// views (the section, plan and slave-section windows, built by the sections
// subsystem): each registers itself by kind while it exists, marks its window
// open, and lays itself out again on request. The view asks them to repaint
// after each paint of its own.
#include <QOpenGLWidget>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <string>

namespace view3d {

class SectionView : public QOpenGLWidget {
    Q_OBJECT

public:
    SectionView(std::int32_t kind, QWidget* parent = nullptr);
    ~SectionView() override;

    std::int32_t kind() const { return kind_; }
    // The handle the section windows' state and the item drawing know this view by.
    std::intptr_t handle() const { return reinterpret_cast<std::intptr_t>(this); }
    // Paints at once into the view's framebuffer (a selection pass when pick_pass
    // is set); returns the hit count of a selection pass.
    std::int32_t paint_now();
    // The window's picture as a BMP, n times enlarged (below 2: as shown), read
    // back from a framebuffer object; nx, ny receive its size. False with the
    // reason in `error`.
    bool save_bitmap(std::int32_t n, const std::string& fname, std::int32_t& nx, std::int32_t& ny, std::string& error);

    // The zoom rubber band: a blue rectangle two pixels wide between two corners
    // of the drawing area, drawn over the section at each paint while it is set.
    void set_rubber_band(const QRect& band) {
        rubber_band_ = band;
        update();
    }
    void clear_rubber_band() {
        rubber_band_ = QRect();
        update();
    }
    const QRect& rubber_band() const { return rubber_band_; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void forget_handle();
    void draw_rubber_band();

    std::int32_t kind_;
    QRect rubber_band_;
};

class SectionViewWindow : public QWidget {
    Q_OBJECT

public:
    // Makes the window's view of `kind` (1 section, 2 plan, 3 slave section),
    // registers the window and marks it open; the destructor undoes both.
    SectionViewWindow(std::int32_t kind, QWidget* parent = nullptr);
    ~SectionViewWindow() override;

    SectionView* view() const { return view_; }
    std::int32_t kind() const { return kind_; }
    // Lays the window out again for the current section.
    virtual void resize_form() = 0;

protected:
    SectionView* view_ = nullptr;

private:
    std::int32_t kind_;
};

// The open window of `kind` (1 section, 2 plan, 3 slave section), nullptr when none.
SectionViewWindow* section_view_window(std::int32_t kind);
// Closes every open section window (tests, a new model, shutdown).
void close_section_view_windows();
// Asks every open section window to repaint.
void repaint_section_view_windows();

} // namespace view3d
