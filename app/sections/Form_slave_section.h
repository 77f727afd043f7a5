#pragma once
// Form_slave_section: the second "Section display" window, a vertical section
// parallel to the current one, SlaveOffset to the left of its line, with the
// section window's drawing size, zoom, pan and box. The section window sizes and
// places it; its "Offset" box moves it, its scroll bar steps the section itself,
// its pan bars pan both windows, clicks digitise, and its "Edit" menu copies or
// saves its picture at its own size.
#include "app/view3d/SectionView.h"

#include <array>
#include <cstdint>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QScrollBar;
class QStatusBar;
class QTimer;
class QToolBar;
class QFrame;

namespace sections {

class Form_slave_section : public view3d::SectionViewWindow {
    Q_OBJECT

public:
    explicit Form_slave_section(QWidget* parent = nullptr);
    ~Form_slave_section() override;

    // The offset box and the pan bars from the section (no resizing).
    void resize_form() override;
    // Sized so that its drawing area is `area`, as the section window lays it out.
    void follow_section(const QSize& area);

    QMenuBar* menu_bar = nullptr;
    std::array<QAction*, 2> menu_copy{};  // Copy, Save Bitmap
    QToolBar* Toolbar_section = nullptr;
    QLineEdit* Text_section_step = nullptr;  // "Offset"
    QStatusBar* StatusBar_coords = nullptr;
    std::array<QLabel*, 4> panels{};
    QFrame* StatusBar_section = nullptr;
    QScrollBar* VScroll_section = nullptr;
    QScrollBar* HScroll_pan = nullptr;
    QScrollBar* VScroll_pan = nullptr;
    QTimer* Timer_resize = nullptr;
    bool Stepping = false;
    double CursorModelX = 0.0, CursorModelY = 0.0, CursorModelZ = 0.0;

    void Text_section_step_Change();
    void VScroll_section_Change();
    void HScroll_pan_Change();
    void VScroll_pan_Change();
    // "Copy" and "Save Bitmap"; true when the image was made.
    bool menu_copy_Click(int index);
    void slave_mouse_down(double x, double y, int button, int shift);
    void slave_mouse_move(double x, double y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool laying_out_ = false;
};

Form_slave_section* slave_section_window();
Form_slave_section* show_slave_section_window();

} // namespace sections
