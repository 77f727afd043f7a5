#pragma once
// Form_section: the "Section display" window. It shows the current section as a
// vertical slice of the model, seen from the right-hand side of the line with
// the line's start on the left, drawn by the section painting into its view. Its
// toolbars choose the mouse action (zoom out, zoom in, pan, identify), open the
// plan and slave-section windows, turn the 3-D view to the section, and edit the
// slab widths, step, V:H ratio, zoom and clip distance; its scroll bars step the
// section sideways and pan while zoomed in. Clicks digitise through the main
// window. The window sizes itself to the aspect of the visible part of the
// section and lays out its two companions with it.
//
// Mouse positions are the drawing area's own pixels (y down from its top).
#include "app/view3d/SectionView.h"

#include <array>
#include <cstdint>
#include <string>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class QScrollBar;
class QStatusBar;
class QTimer;
class QToolBar;

namespace sections {

class Form_section : public view3d::SectionViewWindow {
    Q_OBJECT

public:
    explicit Form_section(QWidget* parent = nullptr);
    ~Form_section() override;

    // Lays the window out for the current section and repaints (nothing for a
    // section without length, ratio or height, or too small a window).
    void resize_form() override;
    // Reads a section file into the current section; ierr 0 on success.
    void read_section(const std::string& path, std::int32_t& ierr);

    // Toolbar keys, from 1.
    enum Button : int {
        kButtonSelect = 1,
        kButtonShowView = 2,
        kButtonZoomOut = 3,
        kButtonZoomIn = 4,
        kButtonPan = 5,
        kButtonIdentify = 6,
        kButtonShowPlan = 7,
        kButtonSlaveSection = 8,
    };

    QMenuBar* menu_bar = nullptr;
    QAction* menu_save_section = nullptr;
    QAction* menu_read_section = nullptr;
    std::array<QAction*, 3> menu_copy{};             // Copy, Save Bitmap, Save Inverted image Bitmap
    std::array<QAction*, 4> menu_display_section{};  // Section plane, Slave Section, Plan View, Inversion model section
    QAction* menu_section = nullptr;                 // Define section
    std::array<QAction*, 2> menu_digitise_action{};  // Point, Surface
    QToolBar* Toolbar_buttons = nullptr;
    std::array<QAction*, 9> buttons{};               // by key, [0] unused
    QToolBar* Toolbar_section = nullptr;
    QFrame* Frame_toolbar = nullptr;
    QLineEdit* Text_section_left = nullptr;
    QLineEdit* Text_section_right = nullptr;
    QLineEdit* Text_section_step = nullptr;
    QLineEdit* Text_section_stretch = nullptr;
    QLineEdit* Text_section_zoom = nullptr;
    QLineEdit* Text_section_clip = nullptr;
    QStatusBar* StatusBar_coords = nullptr;
    std::array<QLabel*, 4> panels{};
    QFrame* StatusBar_section = nullptr;
    QScrollBar* VScroll_section = nullptr;
    QScrollBar* HScroll_pan = nullptr;
    QScrollBar* VScroll_pan = nullptr;
    QTimer* Timer_resize = nullptr;

    // The window's own state.
    std::int32_t MouseAction = 0;
    bool Dragging = false;
    double DragStartX = 0.0, DragStartY = 0.0;
    double DragLastX = -99999.0, DragLastY = -99999.0;
    double DragStartPanAlong = 0.0, DragStartPanUp = 0.0;
    double CursorModelX = 0.0, CursorModelY = 0.0, CursorModelZ = 0.0;
    bool Stepping = false;

    // Event handlers.
    void Toolbar_buttons_ButtonClick(int key);
    void VScroll_section_Change();
    void HScroll_pan_Change();
    void VScroll_pan_Change();
    void Text_section_left_Change();
    void Text_section_right_Change();
    void Text_section_step_Change();
    void Text_section_stretch_Change();
    void Text_section_zoom_Change();
    void Text_section_clip_Change();
    void Timer_resize_Timer();
    // "Copy", "Save Bitmap", "Save Inverted image Bitmap"; true when the image was made.
    bool menu_copy_Click(int index);
    void menu_display_section_Click(int index);
    void menu_digitise_action_Click(int index);
    void menu_save_section_Click();
    void menu_read_section_Click();
    // The drawing area's mouse, pixels; button 1 left, 2 right, 4 middle; shift
    // 1 Shift, 2 Ctrl, 4 Alt.
    void section_mouse_down(double x, double y, int button, int shift);
    void section_mouse_move(double x, double y);
    void section_mouse_up(double x, double y);

    // Turns the 3-D view to look at the section as this window shows it.
    static void show_section_in_view();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_controls();
    void press_only(int key);
    void set_action_pointer();
    void fill_pan_bars();
    void leave_action();

    bool laying_out_ = false;
};

// The open section window, nullptr when none.
Form_section* section_window();
// Shows the section window, making it (and laying it out) when it is not open.
Form_section* show_section_window();
// Lays the open section window out again, or shows it when none is open.
void show_or_lay_out_section_window();
// Shows the window of `kind` (1 section, 2 plan, 3 slave section).
view3d::SectionViewWindow* show_section_view_window(std::int32_t kind);

} // namespace sections
