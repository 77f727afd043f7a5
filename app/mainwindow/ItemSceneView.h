#pragma once
// A plain OpenGL view of the item list for the main window's left part: it draws
// every shown item of the list from the current view (distance, pan, rotation) with
// one light from the viewer, and turns the view by the spin quaternion while the
// animation runs. The 3-D view with its navigation, tools and paint passes takes
// its place when it is part of the program; until then this shows the opening
// globe and the models read.
#include <QOpenGLWidget>

class QTimer;

namespace mainwindow {

class ItemSceneView final : public QOpenGLWidget {
public:
    explicit ItemSceneView(QWidget* parent = nullptr);

    // Turns the view by the spin quaternion every 40 ms.
    void start_animation();
    void stop_animation();
    bool animating() const;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    QTimer* timer_ = nullptr;
};

} // namespace mainwindow
