#pragma once
// Form_locator: the "Locator" window. Its plan picture shows the model's extent
// with north up, its side picture the same x range against elevation seen from
// the south; both carry the 3-D view's viewer-to-look-at vector, the section's
// baseline and box, the plan window's slab and the 3-D cursor, drawn with the
// not-XOR pen (drawn twice, a line is gone) into images that the pictures show.
// Dragging the look-at point pans the 3-D view; the "Section Baseline" menu and
// the handles edit the section. Picture coordinates are twips (15 per pixel).
#include <QWidget>

#include <functional>
#include <memory>

#include <array>
#include <cstdint>
#include <string>

class QAction;
class QImage;
class QLabel;
class QMenuBar;
class QStatusBar;

namespace sections {

class LocatorPicture;

class Form_locator : public QWidget {
    Q_OBJECT

public:
    explicit Form_locator(QWidget* parent = nullptr);
    ~Form_locator() override;

    void display_locator_form();
    void display_current_view_direction();
    void display_current_view_cursor();
    void display_locator_vector(double x1, double y1, double x2, double y2, std::uint32_t colour, int width, int arrow);
    void display_section_vector(double x1, double z1, double x2, double z2, std::uint32_t colour, int width, int arrow);
    void display_selection_marker(std::int32_t mode);

    LocatorPicture* Picture_locator_plan = nullptr;
    LocatorPicture* Picture_locator_section = nullptr;
    QStatusBar* StatusBar_coords = nullptr;
    QLabel* status_x = nullptr;
    QLabel* status_y = nullptr;
    QMenuBar* menu_bar = nullptr;
    QAction* menu_load_image = nullptr;
    QAction* menu_snapshot_plan = nullptr;
    QAction* menu_exit = nullptr;
    QAction* menu_on_top = nullptr;
    QAction* menu_edit_section_baseline = nullptr;
    QAction* menu_digitise_section = nullptr;
    QAction* menu_celip_section_baseline = nullptr;

    // Mouse handling of the two pictures, positions in twips.
    void plan_mouse_down(double tx, double ty, Qt::MouseButton button);
    void plan_mouse_move(double tx, double ty, Qt::MouseButtons buttons);
    void plan_mouse_up(Qt::MouseButton button);
    void plan_double_click();
    void side_mouse_down(double tx, double tz, Qt::MouseButton button);
    void side_mouse_move(double tx, double tz, Qt::MouseButtons buttons);
    void side_mouse_up(Qt::MouseButton button);

public slots:
    void menu_load_image_Click(int index);
    void menu_on_top_Click();
    void menu_edit_section_baseline_Click();
    void menu_digitise_section_Click();
    void menu_celip_section_baseline_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void end_baseline_digitising(const char* caption);
    void draw_view_groups();
    void request_repaint();
    void finish_section_change();
    void plan_pointer(double tx, double ty, double x, double y);
    void side_pointer(double tx, double tz, double x, double z);
};

// The open locator, nullptr when closed.
Form_locator* locator_window();
// Shows the locator, making it when closed.
Form_locator* show_locator_window();
// Closes the locator as the main window does before a new model and at shutdown:
// the extent is zeroed so the next opening fits the model again.
void close_locator_window();

// One picture of the locator: an image drawn into with the not-XOR pen.
class LocatorPicture : public QWidget {
    Q_OBJECT

public:
    LocatorPicture(int width_twips, int height_twips, QWidget* parent = nullptr);
    QImage& image();
    const QImage& image() const;
    double width_twips() const;
    double height_twips() const;
    void clear();
    // A not-XOR line between two points in twips.
    void xor_line(double x1, double y1, double x2, double y2, std::uint32_t rgb, int width);
    // A plain line (extent boxes are drawn once, not erased).

    std::function<void(double, double, Qt::MouseButton)> on_down;
    std::function<void(double, double, Qt::MouseButtons)> on_move;
    std::function<void(Qt::MouseButton)> on_up;
    std::function<void()> on_double_click;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<QImage> image_;
};

} // namespace sections
