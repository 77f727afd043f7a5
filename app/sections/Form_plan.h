#pragma once
// Form_plan: the "Plan display" window, a horizontal slab around PlanLevel seen
// from above, the section line running left to right and its left-hand side up.
// Its toolbar sets the slab's thickness above and below the level, the level's
// step and the level itself, its scroll bar steps the level, clicks digitise
// while digitising, and its status bar shows the model position under the mouse
// and the distance to the left of the line. Its width follows the section
// window's drawing width.
#include "app/view3d/SectionView.h"

#include <array>
#include <cstdint>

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

class Form_plan : public view3d::SectionViewWindow {
    Q_OBJECT

public:
    explicit Form_plan(QWidget* parent = nullptr);
    ~Form_plan() override;

    // Fills missing plan values, sizes the window for the plan's aspect at the
    // section window's drawing width, shows the boxes and repaints.
    void resize_form() override;

    QMenuBar* menu_bar = nullptr;
    QAction* menu_copy = nullptr;
    QAction* menu_save_bmp = nullptr;
    QToolBar* Toolbar_section = nullptr;
    QFrame* Frame_toolbar = nullptr;
    QScrollBar* VScroll_plan = nullptr;
    QLineEdit* Text_plan_up = nullptr;
    QLineEdit* Text_plan_down = nullptr;
    QLineEdit* Text_plan_step = nullptr;
    QLineEdit* Text_plan_depth = nullptr;
    QStatusBar* StatusBar_coords = nullptr;
    std::array<QLabel*, 4> panels{};
    QTimer* Timer_resize = nullptr;
    bool Stepping = false;
    double CursorModelX = 0.0, CursorModelY = 0.0, CursorModelZ = 0.0;

    void Text_plan_up_Change();
    void Text_plan_down_Change();
    void Text_plan_step_Change();
    void Text_plan_depth_Change();
    void VScroll_plan_Change();
    // The picture written out after the enlargement question: "Save Bitmap" asks
    // for the file and ends with "BMP export complete"; "Copy" puts it on the
    // clipboard. False when nothing was written.
    bool menu_save_bmp_Click();
    bool menu_copy_Click();
    void plan_mouse_down(double x, double y, int button, int shift);
    void plan_mouse_move(double x, double y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool laying_out_ = false;
};

Form_plan* plan_window();
Form_plan* show_plan_window();

} // namespace sections
