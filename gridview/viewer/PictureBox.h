#pragma once
// PictureBox: a picture control of the GridViewer (Picture_grid,
// Picture_profile). It shows its surface image as it stands (the window
// surface on which the viewer draws, marks included) and passes the mouse on
// as the container did: buttons 1 left, 2 right, 4 middle (for a move, the
// buttons held), Shift 1 + Ctrl 2 + Alt 4, and real pixel coordinates.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace Tessaly {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    using MouseHandler = std::function<void(int16_t button, int16_t shift, double x, double y)>;

    explicit PictureBox(QWidget* parent = nullptr);

    void set_surface(const QImage* surface) { surface_ = surface; }
    const QImage* surface() const { return surface_; }

    MouseHandler on_mouse_down, on_mouse_move, on_mouse_up;
    std::function<void()> on_double_click;
    std::function<void()> before_paint;  // closes drawing on the surface before it is shown

    static int16_t button_code(Qt::MouseButton button);
    static int16_t buttons_code(Qt::MouseButtons buttons);
    static int16_t shift_code(Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const QImage* surface_ = nullptr;
};

} // namespace Tessaly
