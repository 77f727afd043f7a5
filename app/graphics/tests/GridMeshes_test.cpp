// Grid meshes of the model box: the grid positions of the worked example (major
// every fifth line), z counted from the top, axes without a multiple of their step
// or without a mesh, and on the GL ground the major and minor items drawn over the
// top face read back at the major and minor lines; the mesh page of the
// world-scale dialog and the menu command that rebuilds the meshes.
#include "app/items/Module_output_Orvelle_VRML_graphics.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/graphics/tests/TestPictures.h"
#include "app/items/OpenGL_display_list.h"
#include "app/mainwindow/frmOpenGL_mesh.h"
#include "app/presentation/Form_VRML.h"
#include "app/scene/DrawingState.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/WorldDisplay.h"
#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Module_output_Orvelle_VRML_graphics;
using OpenGL_display_list::kMajorMeshItem;
using OpenGL_display_list::kMinorMeshItem;

// Model x 0..250, y 0..200, z -100..0 at world scale 0.01: display x 0..2.5,
// y 0..2, z -1..0.
void set_model_box() {
    view3d::reset_view_state();
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldScale = 0.01f;
    w.ModelMin = {0, 0, -100};
    w.ModelMax = {250, 200, 0};
    w.ScaledMin = {0, 0, -1};
    w.ScaledMax = {2.5f, 2, 0};
}

void set_mesh(float x_interval, int32_t x_lines, float y_interval, int32_t y_lines, float z_interval, int32_t z_lines) {
    auto& m = view3d::mesh_definitions();
    m[0] = {x_interval, x_lines};
    m[1] = {y_interval, y_lines};
    m[2] = {z_interval, z_lines};
}

TEST(GridPositions, WorkedExampleOfTheMajorAndMinorLines) {
    set_model_box();
    set_mesh(100, 4, 0, 0, 0, 0);
    const auto x = mesh_grid_axis(0);
    ASSERT_TRUE(x.has_value());
    ASSERT_TRUE(x->has_mesh);
    ASSERT_EQ(x->positions.size(), 13u);
    for (size_t i = 0; i < 13; ++i) {
        EXPECT_NEAR(x->positions[i], 0.2 * static_cast<double>(i), 1e-6) << i;
        EXPECT_EQ(x->major[i], i % 5 == 0 ? 1 : 0) << i;
    }
    const auto y = mesh_grid_axis(1);
    ASSERT_TRUE(y.has_value());
    EXPECT_FALSE(y->has_mesh);
    EXPECT_TRUE(y->positions.empty());
}

TEST(GridPositions, ZRunsFromTheTopAndTheDisplayOffsetIsTakenOff) {
    set_model_box();
    view3d::world_display().DisplayOffset = {1.25f, 1.0f, -0.5f};
    set_mesh(0, 0, 0, 0, 50, 1);  // step 0.25 down from 0 to -1
    const auto z = mesh_grid_axis(2);
    ASSERT_TRUE(z.has_value());
    const std::vector<float> expected{0.5f, 0.25f, 0.0f, -0.25f, -0.5f};
    ASSERT_EQ(z->positions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(z->positions[i], expected[i], 1e-6);
    EXPECT_EQ(z->major, (std::vector<int32_t>{1, 0, 1, 0, 1}));
}

TEST(GridPositions, EndsOnAMultipleOfTheStepKeepTheirLines) {
    set_model_box();
    set_mesh(50, 0, 50, 0, 25, 0);  // steps 0.5, 0.5 and 0.25: every end is a multiple
    struct Case {
        int axis;
        std::vector<float> positions;
    };
    const Case cases[] = {
        {0, {0, 0.5f, 1, 1.5f, 2, 2.5f}},
        {1, {0, 0.5f, 1, 1.5f, 2}},
        {2, {0, -0.25f, -0.5f, -0.75f, -1}},
    };
    for (const Case& c : cases) {
        const auto grid = mesh_grid_axis(c.axis);
        ASSERT_TRUE(grid.has_value()) << c.axis;
        ASSERT_EQ(grid->positions.size(), c.positions.size()) << c.axis;
        for (size_t i = 0; i < c.positions.size(); ++i) EXPECT_NEAR(grid->positions[i], c.positions[i], 1e-6) << c.axis;
    }
    // An interval below 1 is an interval: 0.5 at scale 1 gives the same x lines.
    view3d::world_display().WorldScale = 1.0f;
    set_mesh(0.5f, 0, 0, 0, 0, 0);
    const auto x = mesh_grid_axis(0);
    ASSERT_TRUE(x.has_value());
    EXPECT_TRUE(x->has_mesh);
    EXPECT_EQ(x->positions.size(), cases[0].positions.size());
}

TEST(GridPositions, AnExtentWithoutAMultipleOfTheStepStopsTheBuild) {
    set_model_box();
    view3d::world_display().ScaledMin[0] = 0.05f;
    view3d::world_display().ScaledMax[0] = 0.15f;
    set_mesh(20, 0, 0, 0, 0, 0);  // step 0.2: no multiple between 0.05 and 0.15
    EXPECT_FALSE(mesh_grid_axis(0).has_value());
}

class GridMeshGlTest : public testsupport::GlTest {
protected:
    GridMeshGlTest() : testsupport::GlTest(384, 384) {}
    platform::ScopedScriptedUi ui;
    testsupport::ScopedValue<std::intptr_t> ready{graphics::drawing_state().gl_view_dc, 1};

    void SetUp() override {
        testsupport::GlTest::SetUp();
        OpenGL_display_list::reset_state();
        OpenGL_display_list::init_graphics_list(1);
        set_model_box();
    }
    void TearDown() override {
        OpenGL_display_list::init_graphics_list(0);
        OpenGL_display_list::reset_state();
        testsupport::GlTest::TearDown();
    }

    void build() {
        graphics::ScopedDisplayListMode building(1);
        define_mesh_grid();
    }

    // Looks straight down on the top face: display x -0.25..2.75, y -0.25..2.75.
    void top_view() {
        gl().clear();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-0.25, 2.75, -0.25, 2.75, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glColor3f(1, 1, 1);
    }
    void draw_item(int32_t slot) {
        const int32_t list = OpenGL_display_list::item(slot).glNumber;
        ASSERT_GT(list, 0);
        glCallList(static_cast<GLuint>(list));
    }
    // Lit pixels of the column at display x over display y 0.1 .. 1.9 (one pixel
    // either side of the line's column).
    // Lit pixels inside the display rectangle x0..x1 by y0..y1 of the top view.
    int lit_inside(float x0, float x1, float y0, float y1) {
        const auto pixel = [this](float d, int size) { return static_cast<int>((d + 0.25f) / 3.0f * static_cast<float>(size)); };
        int lit = 0;
        for (int row = pixel(y0, gl().height()); row < pixel(y1, gl().height()); ++row)
            for (int column = pixel(x0, gl().width()); column < pixel(x1, gl().width()); ++column)
                lit += gl().pixel(column, row)[0] > 128 ? 1 : 0;
        return lit;
    }
    int lit_along_column(float x) {
        const int width = gl().width(), height = gl().height();
        const int column = static_cast<int>((x + 0.25f) / 3.0f * static_cast<float>(width));
        int lit = 0;
        for (int row = static_cast<int>(0.35f / 3 * height); row < static_cast<int>(2.15f / 3 * height); ++row) {
            int best = 0;
            for (int dx = -1; dx <= 1; ++dx) best = std::max(best, gl().pixel(column + dx, row)[0]);
            lit += best > 128 ? 1 : 0;
        }
        return lit;
    }
};

TEST_F(GridMeshGlTest, MajorItemDrawsTheMajorLinesSolidAndMinorItemTheMinorLinesStippled) {
    set_mesh(100, 4, 100, 4, 50, 1);
    build();
    const auto& m = OpenGL_display_list::state().meshes;
    for (int32_t list : {m.Major_XYMesh, m.Minor_XYMesh, m.Major_YZMesh, m.Minor_YZMesh, m.Major_XZMesh, m.Minor_XZMesh})
        EXPECT_GT(list, 0);
    EXPECT_EQ(OpenGL_display_list::item(kMajorMeshItem).Show, -1);
    EXPECT_EQ(OpenGL_display_list::item(kMinorMeshItem).Show, -1);
    EXPECT_EQ(OpenGL_display_list::item(kMajorMeshItem).PolygonMode, 1);

    const int rows = static_cast<int>(1.8f / 3 * gl().height());
    top_view();
    draw_item(kMajorMeshItem);
    EXPECT_GE(lit_along_column(1.0f), rows - 2) << "a major line is solid";
    // The major y line at y = 1 crosses the column: one pixel, no line along it.
    EXPECT_LE(lit_along_column(0.4f), 2) << "no minor line in the major item";
    EXPECT_EQ(lit_along_column(2.5f) > rows / 2, true) << "the box's east edge";

    top_view();
    draw_item(kMinorMeshItem);
    EXPECT_GT(lit_along_column(0.4f), rows / 4) << "a minor line is drawn";
    // The stipple (and every other attribute) is put back when the item ends.
    EXPECT_EQ(glIsEnabled(GL_LINE_STIPPLE), GL_FALSE);
    GLint pattern = 0;
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
    EXPECT_EQ(pattern, 0xFFFF);
    EXPECT_TRUE(ui->messages().empty());
}

// Which component list an item calls, and moved by how much: the six component
// lists are compiled again as one point at the origin after a pass-through tag
// (1 Major_XYMesh, 2 Minor_XYMesh, 3 Major_YZMesh, 4 Minor_YZMesh, 5
// Major_XZMesh, 6 Minor_XZMesh), and the item is run in feedback mode.
struct ComponentCall {
    int tag;
    float x, y, z;
};

std::vector<ComponentCall> component_calls(int32_t slot) {
    const auto& m = OpenGL_display_list::state().meshes;
    const int32_t lists[6] = {m.Major_XYMesh, m.Minor_XYMesh, m.Major_YZMesh,
                              m.Minor_YZMesh, m.Major_XZMesh, m.Minor_XZMesh};
    for (int k = 0; k < 6; ++k) {
        if (lists[k] < 1) continue;
        glNewList(static_cast<GLuint>(lists[k]), GL_COMPILE);
        glPassThrough(static_cast<GLfloat>(k + 1));
        glBegin(GL_POINTS);
        glVertex3f(0, 0, 0);
        glEnd();
        glEndList();
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<GLfloat> feedback(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(static_cast<GLuint>(OpenGL_display_list::item(slot).glNumber));
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<ComponentCall> calls;
    int tag = 0;
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLenum>(feedback[static_cast<size_t>(i)]);
        if (token == GL_PASS_THROUGH_TOKEN) {
            tag = static_cast<int>(feedback[static_cast<size_t>(i) + 1]);
            i += 2;
        } else if (token == GL_POINT_TOKEN) {
            const float wx = feedback[static_cast<size_t>(i) + 1], wy = feedback[static_cast<size_t>(i) + 2],
                        wz = feedback[static_cast<size_t>(i) + 3];
            calls.push_back({tag, ((wx - static_cast<float>(viewport[0])) / static_cast<float>(viewport[2]) * 2 - 1) * 10,
                             ((wy - static_cast<float>(viewport[1])) / static_cast<float>(viewport[3]) * 2 - 1) * 10,
                             -(wz * 2 - 1) * 10});
            i += 4;
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return calls;
}

// The moves of one face's calls, in call order, as (tag, distance along the face's axis).
std::vector<std::pair<int, float>> face_moves(const std::vector<ComponentCall>& calls, int major_tag, int axis) {
    std::vector<std::pair<int, float>> moves;
    for (const ComponentCall& c : calls) {
        if (c.tag != major_tag && c.tag != major_tag + 1) continue;
        moves.emplace_back(c.tag, axis == 0 ? c.x : axis == 1 ? c.y : c.z);
    }
    return moves;
}

void expect_moves(const std::vector<std::pair<int, float>>& moves, const std::vector<std::pair<int, float>>& expected) {
    ASSERT_EQ(moves.size(), expected.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].first, expected[i].first) << "call " << i;
        EXPECT_NEAR(moves[i].second, expected[i].second, 2e-3) << "call " << i;
    }
}

TEST_F(GridMeshGlTest, EachItemCallsItsFacesOnceAtEveryLevelOfABoxAboutTheOffset) {
    // The box centred on the display origin: x -1.25..1.25, y -1..1, z -0.5..0.5.
    view3d::world_display().DisplayOffset = {1.25f, 1.0f, -0.5f};
    set_mesh(100, 3, 100, 1, 50, 1);  // x every 0.25, y every 0.5, z every 0.25; majors every 1, 1, 0.5
    build();
    ASSERT_GT(OpenGL_display_list::item(kMajorMeshItem).glNumber, 0);
    ASSERT_GT(OpenGL_display_list::item(kMinorMeshItem).glNumber, 0);

    // Major item: the start face, each major level inside, the end face; moves
    // from the start (top: z from 0.5 down, west: x from -1.25, south: y from -1).
    const auto major = component_calls(kMajorMeshItem);
    expect_moves(face_moves(major, 1, 2), {{1, 0}, {1, -0.5f}, {1, -1}});
    expect_moves(face_moves(major, 3, 0), {{3, 0}, {3, 1}, {3, 2}, {3, 2.5f}});
    expect_moves(face_moves(major, 5, 1), {{5, 0}, {5, 1}, {5, 2}});

    // Minor item: the minor lines at the start, the whole grid at each inner
    // level, the minor lines at the end.
    const auto minor = component_calls(kMinorMeshItem);
    expect_moves(face_moves(minor, 1, 2), {{2, 0}, {1, -0.25f}, {2, -0.25f}, {1, -0.5f}, {2, -0.5f}, {1, -0.75f},
                                           {2, -0.75f}, {1, -1}, {2, -1}});
    std::vector<std::pair<int, float>> west{{4, 0}};
    for (int i = 1; i <= 10; ++i) {
        west.emplace_back(3, 0.25f * static_cast<float>(i));
        west.emplace_back(4, 0.25f * static_cast<float>(i));
    }
    expect_moves(face_moves(minor, 3, 0), west);
    expect_moves(face_moves(minor, 5, 1), {{6, 0}, {5, 0.5f}, {6, 0.5f}, {5, 1}, {6, 1}, {5, 1.5f}, {6, 1.5f},
                                           {5, 2}, {6, 2}});
}

TEST_F(GridMeshGlTest, OneIntermediateLineMakesTheMinorLines) {
    set_mesh(100, 1, 0, 0, 0, 0);  // x every 0.5: minor lines at 0.5, 1.5 and 2.5
    build();
    const auto& m = OpenGL_display_list::state().meshes;
    EXPECT_GT(m.Minor_XYMesh, 0);
    EXPECT_GT(m.Minor_XZMesh, 0);
    EXPECT_EQ(m.Minor_YZMesh, -1);
    const int rows = static_cast<int>(1.8f / 3 * gl().height());
    top_view();
    draw_item(kMinorMeshItem);
    EXPECT_GT(lit_along_column(0.5f), rows / 4) << "a minor line is drawn";
    EXPECT_GT(lit_along_column(1.5f), rows / 4);
    // The top face's minor list holds the minor lines only.
    top_view();
    glCallList(static_cast<GLuint>(m.Minor_XYMesh));
    EXPECT_GT(lit_along_column(0.5f), rows - 2);
    EXPECT_LE(lit_along_column(1.0f), 2);
}

TEST_F(GridMeshGlTest, AnyOneAxisAloneBuildsTheMeshes) {
    struct Case {
        const char* axis;
        float x, y, z;
    };
    for (const Case c : {Case{"x", 100, 0, 0}, Case{"y", 0, 100, 0}, Case{"z", 0, 0, 50}}) {
        // The top face's list seen from above: its major lines cross the box's inside.
        SCOPED_TRACE(c.axis);
        OpenGL_display_list::init_graphics_list(0);
        OpenGL_display_list::reset_state();
        OpenGL_display_list::init_graphics_list(1);
        set_mesh(c.x, 0, c.y, 0, c.z, 0);
        build();
        const auto& m = OpenGL_display_list::state().meshes;
        EXPECT_GT(m.Major_XYMesh, 0);
        EXPECT_GT(m.Major_YZMesh, 0);
        EXPECT_GT(m.Major_XZMesh, 0);
        EXPECT_GT(OpenGL_display_list::item(kMajorMeshItem).glNumber, 0);
        EXPECT_EQ(OpenGL_display_list::item(kMajorMeshItem).Show, -1);
        top_view();
        glCallList(static_cast<GLuint>(m.Major_XYMesh));
        const int inside = lit_inside(0.1f, 2.4f, 0.1f, 1.9f);
        if (c.z > 0)
            EXPECT_EQ(inside, 0);
        else
            EXPECT_GT(inside, 100) << "the major lines at 1 (and 2)";
    }
}

TEST_F(GridMeshGlTest, WithoutIntermediateLinesTheMinorItemIsHidden) {
    set_mesh(100, 0, 100, 0, 50, 0);
    build();
    const auto& m = OpenGL_display_list::state().meshes;
    EXPECT_EQ(m.Minor_XYMesh, -1);
    EXPECT_EQ(m.Minor_YZMesh, -1);
    EXPECT_EQ(m.Minor_XZMesh, -1);
    EXPECT_GT(m.Major_XYMesh, 0);
    EXPECT_EQ(OpenGL_display_list::item(kMinorMeshItem).Show, 0);
    EXPECT_LT(OpenGL_display_list::item(kMinorMeshItem).glNumber, 1);
}

TEST_F(GridMeshGlTest, NoIntervalOrNoMultipleBuildsNothing) {
    set_mesh(0, 0, 0, 0, 0, 0);
    build();
    EXPECT_EQ(OpenGL_display_list::state().meshes.Major_XYMesh, -1);
    EXPECT_LT(OpenGL_display_list::item(kMajorMeshItem).glNumber, 1);

    view3d::world_display().ScaledMin[1] = 0.05f;
    view3d::world_display().ScaledMax[1] = 0.15f;
    set_mesh(100, 0, 20, 0, 0, 0);
    build();
    EXPECT_EQ(OpenGL_display_list::state().meshes.Major_XYMesh, -1);

    // Not while the primitives are not building items.
    set_model_box();
    set_mesh(100, 0, 0, 0, 0, 0);
    define_mesh_grid();
    EXPECT_EQ(OpenGL_display_list::state().meshes.Major_XYMesh, -1);
}

TEST_F(GridMeshGlTest, TheGraticuleAsAPersonSeesIt) {
    set_mesh(100, 4, 100, 4, 50, 1);
    build();
    gl().clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.35, 0.35, -0.35, 0.35, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -4.5f);
    glRotatef(-60, 1, 0, 0);
    glRotatef(-30, 0, 0, 1);
    glTranslatef(-1.25f, -1.0f, 0.5f);
    glDisable(GL_LIGHTING);
    glColor3f(0.3f, 0.5f, 0.9f);
    draw_item(kMinorMeshItem);
    glColor3f(1, 1, 1);
    draw_item(kMajorMeshItem);
    const QImage picture = gl().image();
    int lit = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) lit += qBlue(picture.pixel(x, y)) > 100 ? 1 : 0;
    EXPECT_GT(lit, 1000);
    EXPECT_TRUE(graphics_test::save_picture(picture, "grid_meshes.png"));
}

// ---- the mesh page and its menu command ------------------------------------------

TEST(MeshDefinitionPage, DoneChecksEachBoxInTurnAndStoresAllSix) {
    platform::ScopedScriptedUi ui;
    view3d::reset_view_state();
    set_mesh(10, 1, 20, 2, 30, 3);
    Form_VRML::state().VRMLDialogMode = Form_VRML::kMeshDefinitionPage;
    Form_VRML_dialog dialog;
    EXPECT_EQ(dialog.windowTitle(), Form_VRML_dialog::kMeshCaption);
    EXPECT_EQ(dialog.Text_major[1]->text(), "20");
    struct Case {
        int box;  // 0..2 major, 3..5 minor
        const char* text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {0, "abc", "Major X interval is not valid"},
        {4, "-1", "Minor Y interval cannot be negative"},
        {2, "-0.5", "Major Z interval cannot be negative"},
        {5, "", "Minor Z interval is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ui->calls.clear();
        QLineEdit* box = c.box < 3 ? dialog.Text_major[static_cast<size_t>(c.box)]
                                   : dialog.Text_minor[static_cast<size_t>(c.box - 3)];
        const QString stored = box->text();
        box->setText(c.text);
        EXPECT_FALSE(dialog.mesh_definitions_done());
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(ui->messages()[0], c.message);
        EXPECT_EQ(box->text(), stored) << "the box shows the stored value again";
    }
    EXPECT_EQ(view3d::mesh_definitions()[0].MajorInterval, 10.0f);

    dialog.Text_major[0]->setText("250");
    dialog.Text_minor[0]->setText("2.5");  // rounded half to even
    Form_VRML::state().VRMLDialogResult = 7;
    EXPECT_TRUE(dialog.mesh_definitions_done());
    EXPECT_EQ(view3d::mesh_definitions()[0].MajorInterval, 250.0f);
    EXPECT_EQ(view3d::mesh_definitions()[0].IntermediateLines, 2);
    EXPECT_EQ(view3d::mesh_definitions()[2].IntermediateLines, 3);
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, 0);
}

class MeshMenuTest : public GridMeshGlTest {
protected:
    // Answers the modal dialog once it shows: Done or Cancel.
    void answer_dialog(bool done, const QString& x_interval = {}) {
        QTimer::singleShot(0, [done, x_interval] {
            auto* dialog = qobject_cast<Form_VRML_dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (!x_interval.isEmpty()) dialog->Text_major[0]->setText(x_interval);
            (done ? dialog->Command_done_mesh : dialog->Command_cancel[1])->click();
        });
    }
};

TEST_F(MeshMenuTest, DoneRebuildsCancelKeepsAndBusyDoesNothing) {
    set_mesh(0, 0, 0, 0, 0, 0);
    int paints = 0;
    answer_dialog(true, "100");
    frmOpenGL_mesh::menu_edit_mesh_Click(nullptr, [&] { ++paints; });
    EXPECT_EQ(Form_VRML::state().VRMLDialogMode, Form_VRML::kMeshDefinitionPage);
    const int32_t built = OpenGL_display_list::item(kMajorMeshItem).glNumber;
    EXPECT_GT(built, 0);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    EXPECT_EQ(graphics::drawing_state().display_list_mode, -1);

    answer_dialog(false);
    frmOpenGL_mesh::menu_edit_mesh_Click(nullptr, [&] { ++paints; });
    EXPECT_EQ(OpenGL_display_list::item(kMajorMeshItem).glNumber, built) << "cancel leaves the meshes";
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, -1);
    EXPECT_EQ(paints, 2);

    program::BusyScope busy;
    frmOpenGL_mesh::menu_edit_mesh_Click(nullptr, [&] { ++paints; });
    EXPECT_EQ(paints, 2);
}

} // namespace
