#include "app/mainwindow/ItemSceneView.h"

#include <QTimer>

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>

#include "app/foundation/Module_output_VRML_defs.h"
#include "app/graphics/DrawingState.h"
#include "app/items/OpenGL_display_list.h"
#include "app/mainwindow/MainGlContext.h"
#include "app/mainwindow/MainWindowState.h"
#include "app/view3d/SceneDrawState.h"
#include "app/view3d/ViewLighting.h"
#include "app/view3d/ViewRecord.h"
#include "common/foundation/ProgramState.h"

namespace mainwindow {

namespace {

constexpr int kAnimationIntervalMs = 40;

// The rotation matrix of a unit quaternion (x, y, z, w), column-major.
std::array<GLdouble, 16> rotation_matrix(const std::array<double, 4>& q) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (z * x - y * w),     0,
            2 * (x * y - z * w),     1 - 2 * (z * z + x * x), 2 * (y * z + x * w),     0,
            2 * (z * x + y * w),     2 * (y * z - x * w),     1 - 2 * (y * y + x * x), 0,
            0,                       0,                       0,                       1};
}

// q1 followed by q2 (the product q1 q2 applied as the quaternion of the rotation).
std::array<double, 4> combine(const std::array<double, 4>& q1, const std::array<double, 4>& q2) {
    const double x = q2[3] * q1[0] + q1[3] * q2[0] + (q1[1] * q2[2] - q1[2] * q2[1]);
    const double y = q2[3] * q1[1] + q1[3] * q2[1] + (q1[2] * q2[0] - q1[0] * q2[2]);
    const double z = q2[3] * q1[2] + q1[3] * q2[2] + (q1[0] * q2[1] - q1[1] * q2[0]);
    const double w = q1[3] * q2[3] - (q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2]);
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    return {x / length, y / length, z / length, w / length};
}

} // namespace

ItemSceneView::ItemSceneView(QWidget* parent) : QOpenGLWidget(parent), timer_(new QTimer(this)) {
    setObjectName("view3d");
    timer_->setInterval(kAnimationIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (program::state().busy_flag != program::kFalse) return;
        view3d::ViewRecord& view = view3d::current_view();
        view.Rotation = combine(shell_state().spin, view.Rotation);
        update();
    });
}

void ItemSceneView::start_animation() { timer_->start(); }
void ItemSceneView::stop_animation() { timer_->stop(); }
bool ItemSceneView::animating() const { return timer_->isActive(); }

void ItemSceneView::initializeGL() {}

void ItemSceneView::paintGL() {
    const Module_output_VRML_defs::DisplayOptions& options = Module_output_VRML_defs::display_options();
    const float background = options.inverse_video != 0 ? 0.0f : 1.0f;
    glClearColor(background, background, background, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (graphics::drawing_state().gl_view_dc == 0 || program::state().busy_flag != program::kFalse) return;

    const ShellState& shell = shell_state();
    const view3d::ViewRecord& view = view3d::current_view();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double aspect = height() > 0 ? static_cast<double>(width()) / height() : 1.0;
    gluPerspective(options.camera_aperture, aspect, shell.near_clip, std::max(shell.far_clip, view.Distance * 2.0f));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // One light from the viewer.
    const view3d::ViewLighting& lighting = view3d::view_lighting();
    const GLfloat position[] = {0.0f, 0.0f, 1.0f, 0.0f};
    const GLfloat ambient[] = {lighting.LightAmbientIntensity, lighting.LightAmbientIntensity,
                               lighting.LightAmbientIntensity, 1.0f};
    const GLfloat diffuse[] = {lighting.LightDiffuseIntensity, lighting.LightDiffuseIntensity,
                               lighting.LightDiffuseIntensity, 1.0f};
    const GLfloat specular[] = {lighting.LightSpecularIntensity, lighting.LightSpecularIntensity,
                                lighting.LightSpecularIntensity, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, lighting.TwoSidedLighting != 0 ? GL_TRUE : GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_NORMALIZE);

    glTranslatef(view.PanX, view.PanY, view.PanZ - view.Distance);
    const auto matrix = rotation_matrix(view.Rotation);
    glMultMatrixd(matrix.data());

    view3d::SceneDrawState& scene = view3d::scene_draw_state();
    scene.drawing_dc = graphics::drawing_state().gl_view_dc;
    scene.max_clip_planes = main_gl_objects().clip_plane_count;
    const ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    for (std::int32_t index = 1; index < static_cast<std::int32_t>(list.size()); ++index) {
        const ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(index)];
        if (item.ChildOf < 0 || item.NumChildren > 0) continue;
        if (OpenGL_display_list::is_item_visible(list, index) == 0) continue;
        std::int32_t status = 0;
        OpenGL_display_list::OGL_draw_graphic_list_item(index, nullptr, nullptr, status);
    }
}

} // namespace mainwindow
