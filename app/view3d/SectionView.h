#pragma once
// The section, plan and slave-section views: OpenGL widgets whose contexts share
// display lists, textures and the outline font with the main view (the program
// sets Qt::AA_ShareOpenGLContexts before its QApplication). Each records its
// drawing handle and drawing area in the section windows' state, and paints the
// section through the section painting with its own window kind.
//
// SectionViewWindow is a small top-level host for one view, with a button bar
// that opens the plan and slave-section windows beside the section window. It
// marks its window open while it exists.
#include <QOpenGLWidget>
#include <QWidget>

#include <cstdint>
#include <string>

class QAction;
class QMenuBar;
class QToolBar;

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

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void forget_handle();

    std::int32_t kind_;
};

class SectionViewWindow : public QWidget {
    Q_OBJECT

public:
    SectionViewWindow(std::int32_t kind, QWidget* parent = nullptr);
    ~SectionViewWindow() override;

    SectionView* view() const { return view_; }
    // Lays the window out again for a new section (and the plan window with it).
    void resize_form();

    QToolBar* Toolbar_buttons = nullptr;

    // The window's picture written out after the prompt for its enlargement:
    // "Save Bitmap" asks for the file and ends with "BMP export complete";
    // "Copy" puts the picture on the clipboard. False when nothing was written.
    bool menu_save_bmp_Click();
    bool menu_copy_Click();
    QMenuBar* menu_bar = nullptr;
    QAction* menu_copy = nullptr;
    QAction* menu_save_bmp = nullptr;

private:
    SectionView* view_ = nullptr;
};

// The open window of `kind` (1 section, 2 plan, 3 slave section), nullptr when none.
SectionViewWindow* section_view_window(std::int32_t kind);
// Shows the window of `kind`, making it when it is not open; returns it.
SectionViewWindow* show_section_view_window(std::int32_t kind);
// Closes every open section window (tests, a new model).
void close_section_view_windows();
// Asks every open section window to repaint.
void repaint_section_view_windows();

} // namespace view3d
