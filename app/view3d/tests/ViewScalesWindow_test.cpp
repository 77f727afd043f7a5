// The scales and set-up commands of the 3D view in the main window under Xvfb: the
// world origin and plot scale (a model edited in memory rescaled, never re-read
// from its file), the vertical scale, the rotation axis of the animation (checked
// against scipy's Rotation), clicks on the viewer-position panels moving the
// viewer (scipy again for the rotation), the panels' hover help, the frame mesh
// regenerated from a lattice, the point transform defined, Options > Panels, and
// every Cancel leaving things as they were.
#include "app/view3d/tests/View3dWindowFixture.h"

#include "app/foundation/EditDataRequest.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/mainwindow/frmOpenGL.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/presentation/Form_VRML.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/ModelState.h"
#include "app/tests/EditDataDialogDriver.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewerPanels.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Form_define_point_transform.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

namespace {

// Bytes of a square item before its vertices: the kind code, the colour record
// (code and three singles) and the vertex-array record's head.
constexpr std::size_t kSquareVertexOffset = 2 + 14 + 16;

// Copies the four corners, three singles each, out of the item's byte record. The item must be one
// made by square(), with at least 32 + 48 = 80 bytes. The copy goes through memcpy because the
// data is a plain byte array, and the result stays valid when a rescale rewrites the item.
std::vector<float> square_vertices(const ThreeD_Graphic_Item& item) {
    std::vector<float> v(12);
    std::memcpy(v.data(), item.BinaryData.data() + kSquareVertexOffset, v.size() * sizeof(float));
    return v;
}

// Types the values into rows 1.. of the Edit Data dialog and presses Done.
void type_and_done(Form_utility_edit_control& dialog, const std::vector<std::string>& values) {
    // The dialog numbers its rows from 1 and the vector from 0, so values[0] goes into row 1. Rows
    // beyond the given values keep what the dialog offered.
    for (std::size_t i = 0; i < values.size(); ++i) {
        QLineEdit* box = edit_data_test::row_control(*dialog.qrEditControl, dialog.qrEditControl->Text_value,
                                                     static_cast<int>(i) + 1);
        ASSERT_NE(box, nullptr) << "row " << i + 1;
        box->setText(QString::fromStdString(values[i]));
    }
    // Calls the handler directly instead of clicking, which ends the modal dialog and lets the
    // command that opened it go on.
    dialog.Command_done_Click();
}

// Quaternions agree when they are the same rotation (q and -q).
void expect_same_rotation(const std::array<double, 4>& q, const std::array<double, 4>& expected, double tolerance) {
    // A negative dot product means that the two lie on opposite halves of the sphere, so the
    // expected one is negated before comparing. For example (0, 0, 0, -1) against (0, 0, 0, 1)
    // gives a dot of -1 and then agrees in every element.
    double dot = 0;
    for (int i = 0; i < 4; ++i) dot += q[static_cast<std::size_t>(i)] * expected[static_cast<std::size_t>(i)];
    const double sign = dot < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(q[static_cast<std::size_t>(i)], sign * expected[static_cast<std::size_t>(i)], tolerance) << "element " << i;
}

// Reads the script's output four numbers at a time and stops at the end or at the first text that
// is no number. An incomplete last group is dropped, so the callers check the count before they
// index the result.
std::vector<std::array<double, 4>> quaternions_from(const std::string& printed) {
    std::vector<std::array<double, 4>> out;
    std::istringstream in(printed);
    std::array<double, 4> q{};
    while (in >> q[0] >> q[1] >> q[2] >> q[3]) out.push_back(q);
    return out;
}

// The model's red, green and blue squares alone, its scaled limits those of the
// model, at plot scale 100, in a window of 1000 by 700.
class ViewScalesWindowTest : public view3dtest::View3dWindowFixture {
protected:
    ViewScalesWindowTest() : View3dWindowFixture({1000, 700}) {}

    // The shared records are put into a known state before the window opens, so that it starts
    // from them. The plot scale of 100 is the one the dialogs below are expected to show.
    void SetUp() override {
        fresh_state();
        Form_VRML::reset_state();
        reset_edit_data_request();
        view3d::world_display().PlotScale = 100.0f;
        modelfiles::model_file_state() = modelfiles::ModelFileState{};
        Module_point_transform::init_transform(modelfiles::model_point_transform());
        open_window();
        // A failed ASSERT inside open_window leaves only that function, so SetUp has to stop by
        // itself before it paints a window that may not be there.
        if (HasFatalFailure()) return;
        first_paint();
    }
    // The fixture's own TearDown runs first, then the records the tests change are put back one by
    // one. They are process-wide, and a file path, spin, stereo setting or increment left behind
    // would change the start of the next test.
    void TearDown() override {
        View3dWindowFixture::TearDown();
        modelfiles::model_file_state() = modelfiles::ModelFileState{};
        Module_point_transform::init_transform(modelfiles::model_point_transform());
        view3d::reset_view_state();
        view3d::stereo_settings() = view3d::StereoSettings{};
        view3d::rotation_increment() = kStartRotationIncrement;
        view3d::reset_view_interaction();
        Form_VRML::reset_state();
        reset_edit_data_request();
        mainwindow::reset_shell_state();
    }

    // The rotation increment of the arrow keys at program start, degrees.
    static constexpr double kStartRotationIncrement = 0.25;

    // Three coloured squares hang under item 5, and their numbers 6, 7 and 8 are used throughout
    // the tests. The scaled limits equal the model limits, which fits a world scale of 1 and an
    // origin at 0, and the range is maximum less minimum, 40 by 40 by 2.
    void make_model() override {
        itemstest::make_item(5, "Models", 0, 1013);
        square(6, "Red", 5, -10, -10, {1, 0, 0});
        square(7, "Green", 5, 10, -10, {0, 1, 0});
        square(8, "Blue", 5, -10, 10, {0, 0, 1});
        view3d::WorldDisplay& w = view3d::world_display();
        w.ModelMin = {-20, -20, -1};
        w.ModelMax = {20, 20, 1};
        w.ScaledMin = {-20, -20, -1};
        w.ScaledMax = {20, 20, 1};
        w.ScaledRange = {40, 40, 2};
    }
    // Saves the model as it stands and names that file the model's own.
    std::string save_model() {
        // A path must be set before the world-scale command will open its dialog, so the tests
        // that use the command call this first. The writer returns 0 when the file was written.
        const std::string path = folder.file("model.bin");
        EXPECT_EQ(OpenGL_binary_models::write_binary_model(1, path, 0, *form->TreeView_display_list), 0);
        modelfiles::model_file_state().current_model_path = path;
        return path;
    }
    std::array<std::string, 6> panel_texts() const {
        std::array<std::string, 6> t;
        for (std::size_t i = 0; i < 6; ++i) t[i] = form->StatusBar_viewer_position[i]->text().toStdString();
        return t;
    }
};

// ---- world origin and plot scale ------------------------------------------------------

TEST_F(ViewScalesWindowTest, APlotScaleChangeRescalesTheModelInMemoryWithItsUnsavedEdits) {
    // The test gives origin, display offset, exaggeration, stereo and point transform values other
    // than their defaults, so that each one lost or wrongly applied by the rescale shows up in a
    // check of its own.
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldOrigin = {1000, 2000, 0};
    w.DisplayOffset = {2, -3, 1};
    w.VerticalExaggeration = 2.0f;
    view3d::stereo_settings().stereo_on = true;
    PointTransform& transform = modelfiles::model_point_transform();
    transform.angle = 30;
    transform.new_x_origin = 500;
    Module_point_transform::prepare_transform(transform);
    // Copies of the transform and of the file's bytes are taken before the command, to show
    // afterwards that the rescale changed neither.
    const PointTransform kept_transform = transform;
    const std::string path = save_model();
    const std::vector<std::uint8_t> saved = base::read_file_bytes(path);
    ASSERT_FALSE(saved.empty());

    // Unsaved work: a new item and a moved one, and a shifted item.
    square(9, "Edited", 0, 6, 7, {1, 1, 0}, 0.5f);
    // Building item 6 again moves the red square from centre x -10 to -12 after the save. The file
    // still holds the old place, so a rescale that read the file would be found out.
    square(6, "Red", 5, -12, -10, {1, 0, 0});
    OpenGL_display_list::item(7).Shift[0] = 3.0f;
    form->OGL_TreeView_List_reset_form_display();
    // The corners have to be read now, because the command rewrites these same records in place.
    const std::vector<float> before_edited = square_vertices(OpenGL_display_list::item(9));
    const std::vector<float> before_red = square_vertices(OpenGL_display_list::item(6));

    // The answer is planned before the command is triggered, since the question comes up in the
    // middle of it, once the scale has been accepted.
    ui->plan_input(std::string("0.5"));  // the vertical offset between the model origins
    bool shown = false;
    // The handler has to be registered before the trigger: the trigger does not return until the
    // modal dialog is closed, and it is this handler that closes it.
    testsupport::when_modal_opens<Form_VRML_dialog>([&](Form_VRML_dialog& dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), Form_VRML_dialog::kWorldScaleCaption);
        EXPECT_EQ(dialog.Text_VRML_scale->text(), "100");
        EXPECT_EQ(dialog.Text_VRML_origin[1]->text(), "2000");
        EXPECT_TRUE(graphics_test::save_picture(dialog.grab().toImage(), "view_scales_world_scale_dialog.png"));
        dialog.Text_VRML_scale->setText("50");
        dialog.Text_VRML_origin[0]->setText("1010");
        dialog.Command_done_Click();
    });
    ASSERT_TRUE(form->menu_edit_scale != nullptr);
    form->menu_edit_scale->trigger();
    ASSERT_TRUE(shown);

    // Halving the plot scale from 100 to 50 doubles the display scale from 1 to 2. The
    // exaggeration goes back from 2 to 1 in the same step.
    EXPECT_FLOAT_EQ(w.WorldScale, 2.0f);
    EXPECT_FLOAT_EQ(w.PlotScale, 50.0f);
    EXPECT_FLOAT_EQ(w.VerticalExaggeration, 1.0f);
    EXPECT_DOUBLE_EQ(w.WorldOrigin[0], 1010.0);
    // The limits moved with the origin, so the model keeps its place.
    EXPECT_DOUBLE_EQ(w.ModelMin[0], -10.0);
    EXPECT_DOUBLE_EQ(w.ModelMax[0], 30.0);
    // A scaled limit is the model limit less the origin, times the world scale. The minimum in x
    // went from -20 to -10 with the origin's move by 10, so this is (-10 - 1010) x 2 = -2040.
    EXPECT_FLOAT_EQ(w.ScaledMin[0], (-10.0f - 1010.0f) * 2.0f);
    EXPECT_FALSE(view3d::stereo_settings().stereo_on);

    const auto inputs = ui->calls_of(platform::ScriptedUiServices::Kind::InputBox);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].prompt, "Enter any required vertical offset between the model origins");
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());

    // Display coordinates of the old frame, (x + offset) x 2 - offset; the vertical
    // offset of 0.5 model units adds 0.5 x 2 to z.
    const double ratio = 2.0;
    const std::array<double, 3> offset{2, -3, 1};
    // Works out where each value should land, with i % 3 telling x, y and z apart. An x of -16
    // becomes (-16 + 2) x 2 - 2 = -30. A z of 0 becomes (0 + 1) x 2 - 1 = 1, and the asked offset
    // adds 1 more to make 2.
    const auto expected = [&](const std::vector<float>& old) {
        std::vector<float> out(old.size());
        for (std::size_t i = 0; i < old.size(); ++i) {
            const std::size_t a = i % 3;
            out[i] = static_cast<float>((old[i] + offset[a]) * ratio - offset[a] + (a == 2 ? 0.5 * 2.0 : 0.0));
        }
        return out;
    };
    // Checked before the corners are read from item 9, which exists nowhere but in memory: a model
    // loaded again from its file would not have it.
    ASSERT_TRUE(OpenGL_display_list::item(9).ChildOf >= 0) << "the unsaved item is still in the model";
    EXPECT_EQ(base::Trim(OpenGL_display_list::item(9).Name), "Edited");
    // The clip planes moved with the origin: they still cut the model where they did.
    EXPECT_DOUBLE_EQ(view3d::clip_plane_state().left_right.clip_max, 30.0);
    const std::vector<float> edited = square_vertices(OpenGL_display_list::item(9));
    const std::vector<float> red = square_vertices(OpenGL_display_list::item(6));
    const std::vector<float> want_edited = expected(before_edited);
    const std::vector<float> want_red = expected(before_red);
    for (std::size_t i = 0; i < edited.size(); ++i) {
        EXPECT_NEAR(edited[i], want_edited[i], 1e-4) << "Edited value " << i;
        EXPECT_NEAR(red[i], want_red[i], 1e-4) << "Red value " << i;
    }
    EXPECT_FLOAT_EQ(red[0], (-16.0f + 2.0f) * 2.0f - 2.0f) << "the moved square, not the saved one";
    // The shift follows the scale (x 2) and the exaggeration going back to 1 (/ 2).
    EXPECT_FLOAT_EQ(OpenGL_display_list::item(7).Shift[0], 3.0f);
    EXPECT_EQ(base::read_file_bytes(path), saved) << "the model's file is neither read nor written";
    EXPECT_EQ(transform, kept_transform) << "the model keeps its point transform";
    EXPECT_EQ(modelfiles::model_file_state().current_model_path, path);

    // The view shows the rescaled model: the yellow square in the picture.
    view->paint_now();
    const QImage picture = form->grab().toImage();
    EXPECT_TRUE(graphics_test::save_picture(picture, "view_scales_plot_scale_changed.png"));
    const QImage frame = view->grabFramebuffer();
    // Yellow is the colour of the unsaved square alone. Every second pixel of every second row is
    // looked at, so 20 hits stand for about 80 yellow pixels, and the exact colour match leaves
    // out blended edges.
    int yellow = 0;
    for (int y = 0; y < frame.height(); y += 2)
        for (int x = 0; x < frame.width(); x += 2)
            if (frame.pixelColor(x, y) == QColor(255, 255, 0)) ++yellow;
    EXPECT_GT(yellow, 20) << "the unsaved square is drawn";
}

TEST_F(ViewScalesWindowTest, AnOriginChangeAloneMovesTheLimitsButNoItemAndCancelPutsEverythingBack) {
    view3d::WorldDisplay& w = view3d::world_display();
    save_model();
    // A copy of the bytes, to show that moving the origin alone does not rewrite an item's record.
    const ItemBytes red_bytes = OpenGL_display_list::item(6).BinaryData;

    // Cancel after an origin box was left: nothing stays changed.
    const view3d::WorldDisplay before = w;
    // Leaving an origin box writes its value into the world display at once, while the dialog is
    // still open. Cancel therefore has to put the old values back, and not merely close.
    testsupport::when_modal_opens<Form_VRML_dialog>([this](Form_VRML_dialog& dialog) {
        dialog.Text_VRML_origin[2]->setText("250");
        dialog.Text_VRML_origin_LostFocus(2);
        EXPECT_DOUBLE_EQ(view3d::world_display().WorldOrigin[2], 250.0) << "the dialog takes a left origin box";
        const int beeps = ui->beep_count;
        dialog.Text_VRML_origin[0]->setText("east");
        dialog.Text_VRML_origin_LostFocus(0);
        EXPECT_EQ(ui->beep_count, beeps + 1);
        EXPECT_EQ(dialog.Text_VRML_origin[0]->text(), "0") << "a text that is no number shows the origin again";
        dialog.Command_cancel_Click();
    });
    form->menu_edit_scale->trigger();
    EXPECT_EQ(w.WorldOrigin, before.WorldOrigin);
    EXPECT_EQ(w.ModelMin, before.ModelMin);
    EXPECT_EQ(w.ScaledMin, before.ScaledMin);
    EXPECT_EQ(w.WorldScale, before.WorldScale);

    // Done with only the origin changed: no rescale, no question, items untouched;
    // the exaggeration the dialog puts back to 1 takes the item shifts with it.
    w.VerticalExaggeration = 2.0f;
    // The shift is held in display units that include the exaggeration, so going from 2 back to 1
    // must halve it from 3 to 1.5.
    OpenGL_display_list::item(7).Shift[0] = 3.0f;
    testsupport::when_modal_opens<Form_VRML_dialog>([](Form_VRML_dialog& dialog) {
        dialog.Text_VRML_origin[1]->setText("-500");
        dialog.Command_done_Click();
    });
    form->menu_edit_scale->trigger();
    EXPECT_DOUBLE_EQ(w.WorldOrigin[1], -500.0);
    // The limits follow the origin: -20 - 500 = -520 and 20 - 500 = -480. The scaled minimum stays
    // at (-520 + 500) x 1 = -20, which is why the items need no change.
    EXPECT_DOUBLE_EQ(w.ModelMin[1], -520.0);
    EXPECT_DOUBLE_EQ(w.ModelMax[1], -480.0);
    EXPECT_FLOAT_EQ(w.ScaledMin[1], -20.0f);
    EXPECT_EQ(OpenGL_display_list::item(6).BinaryData, red_bytes);
    // The question about the vertical offset belongs to the rescale, so its absence shows that no
    // rescale was run.
    EXPECT_TRUE(ui->calls_of(platform::ScriptedUiServices::Kind::InputBox).empty());
    EXPECT_FLOAT_EQ(w.VerticalExaggeration, 1.0f);
    EXPECT_FLOAT_EQ(OpenGL_display_list::item(7).Shift[0], 1.5f);
    EXPECT_GT(OpenGL_display_list::item(6).glNumber, 0) << "compiled again";

    // A plot scale of 0 is not taken: leaving the field (here by Done) beeps and
    // shows the stored scale again, and Done goes on with it.
    testsupport::when_modal_opens<Form_VRML_dialog>([this](Form_VRML_dialog& dialog) {
        const int beeps = ui->beep_count;
        dialog.Text_VRML_scale->setText("0");
        EXPECT_EQ(ui->beep_count, beeps) << "no beep while typing";
        dialog.Command_done_Click();
        EXPECT_EQ(ui->beep_count, beeps + 1);
        EXPECT_EQ(dialog.Text_VRML_scale->text(), "100");
        EXPECT_TRUE(ui->messages().empty());
    });
    form->menu_edit_scale->trigger();
    EXPECT_FLOAT_EQ(w.WorldScale, 1.0f);
    EXPECT_FLOAT_EQ(w.PlotScale, 100.0f);
}

TEST_F(ViewScalesWindowTest, TheWorldScaleCommandNeedsALoadedModelFile) {
    ASSERT_TRUE(modelfiles::model_file_state().current_model_path.empty());
    // The menu is really opened and the events are processed before the check, so that the entry's
    // visibility is read as a user would meet it, after the menu has been brought up to date.
    form->menu_edit->popup(form->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    EXPECT_FALSE(form->menu_edit_scale->isVisible());
    form->menu_edit->hide();
    form->menu_edit_scale->trigger();  // no dialog opens: a dialog would be left open here
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Nothing but the save separates the two halves: once the model has a file path, the same menu
    // shows the entry.
    save_model();
    form->menu_edit->popup(form->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    EXPECT_TRUE(form->menu_edit_scale->isVisible());
    form->menu_edit->hide();
}

// ---- vertical scale --------------------------------------------------------------------

TEST_F(ViewScalesWindowTest, TheVerticalScaleOfTheEditMenuScalesShiftsAndRefusesTooSmallFactors) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.VerticalExaggeration = 2.0f;
    OpenGL_display_list::item(7).Shift[0] = 1.5f;
    struct Case {
        std::optional<std::string> answer;
        float exaggeration;  // after the answer
    };
    // The values 0.09 and 0.1 stand on the two sides of the smallest factor taken. The refused
    // answers, a text that is no number and a cancel all have to leave the 4 of the first answer
    // in place.
    const std::vector<Case> cases = {{std::string("4"), 4.0f}, {std::string("0.09"), 4.0f}, {std::string("abc"), 4.0f},
                                     {std::nullopt, 4.0f},     {std::string("0.1"), 0.1f}};
    for (const Case& c : cases) {
        ui->plan_input(c.answer);
        form->menu_vertical_scale->trigger();
        EXPECT_FLOAT_EQ(w.VerticalExaggeration, c.exaggeration) << c.answer.value_or("(cancel)");
    }
    const auto asked = ui->calls_of(platform::ScriptedUiServices::Kind::InputBox);
    // One question for each answer: a refused factor ends the command and is not asked for again.
    ASSERT_EQ(asked.size(), cases.size());
    EXPECT_EQ(asked[0].prompt, "Enter vertical exaggeration factor");
    EXPECT_EQ(asked[0].title, "Vertical model scale");
    EXPECT_EQ(asked[0].default_text, "2.00");
    // The second question offers the 4 just accepted, so the default follows the current factor,
    // written with two decimals.
    EXPECT_EQ(asked[1].default_text, "4.00");
    // 2 -> 4 doubled the shift; 4 -> 0.1 divided it by 40.
    EXPECT_NEAR(OpenGL_display_list::item(7).Shift[0], 1.5f * 2.0f / 40.0f, 1e-6);
}

// The vertical exaggeration is one command, under Edit; no other menu of the
// window offers its own copy.
TEST_F(ViewScalesWindowTest, TheVerticalExaggerationIsOneCommandUnderEdit) {
    std::vector<std::string> found;
    // The walk calls itself for submenus, so it is held in a std::function that the lambda can
    // capture by reference. The path grows by one menu text at each level and shows in a failure
    // where the extra entry sits.
    std::function<void(QMenu*, const std::string&)> walk = [&](QMenu* menu, const std::string& path) {
        for (QAction* a : menu->actions()) {
            const std::string text = a->text().toStdString();
            if (a->menu() != nullptr)
                walk(a->menu(), path + text + ">");
            else if (text.find("ertical") != std::string::npos && text.find("xaggeration") != std::string::npos)
                found.push_back(path + text);
            else if (text == "&Vertical Scale")
                found.push_back(path + text);
        }
    };
    // Starts from each menu of the menu bar. The entry expected is found by its exact text, while
    // other copies would be caught by words searched without their first letter, so that a capital
    // or a mnemonic sign before it makes no difference.
    for (QAction* top : form->menuBar()->actions())
        if (top->menu() != nullptr) walk(top->menu(), top->text().toStdString() + ">");
    EXPECT_EQ(found, std::vector<std::string>{"&Edit>&Vertical Scale"});
}

// ---- rotation axis ----------------------------------------------------------------------

TEST_F(ViewScalesWindowTest, SetAxisTurnsTheTypedAxisIntoTheSpinAsScipyDoes) {
    ASSERT_TRUE(oracle::python_has_module("scipy"));
    // The fourth term makes this a unit quaternion: 0.09 + 0.04 + 0.25 = 0.38 leaves the root of
    // 0.62. A turned view is needed here, as with the identity the camera's axes and the model's
    // would be the same.
    view3d::current_view().Rotation = {0.3, -0.2, 0.5, std::sqrt(1.0 - 0.09 - 0.04 - 0.25)};
    struct Case {
        double azimuth, elevation, increment;
    };
    // The cases cover a negative increment, an ordinary axis, an azimuth and elevation both below
    // zero, and an axis straight up. Azimuth is counted from +y towards +x, so 90 with elevation 0
    // is the x axis.
    const std::vector<Case> cases = {{90, 0, -2}, {30, 20, 0.25}, {-135, -45, 5}, {0, 90, 1}};
    // The camera's axes are the view rotation's: a model direction a reads
    // view.inv() a in the camera's frame, where the spin turns the view.
    std::ostringstream script;
    script << "import numpy as np\nfrom scipy.spatial.transform import Rotation as R\n"
           << "view = R.from_quat([0.3, -0.2, 0.5, np.sqrt(1 - 0.09 - 0.04 - 0.25)])\n"
           << "for az, el, inc in [";
    // The cases are written into the script from the same table the dialog is fed with, so the two
    // sides cannot drift apart. Python accepts the comma left after the last one.
    for (const Case& c : cases) script << "(" << c.azimuth << "," << c.elevation << "," << c.increment << "),";
    script << "]:\n"
           << "    a, e = np.radians(az), np.radians(el)\n"
           << "    axis = view.inv().apply([np.sin(a) * np.cos(e), np.cos(a) * np.cos(e), np.sin(e)])\n"
           << "    q = R.from_rotvec(axis / np.linalg.norm(axis) * np.radians(inc)).as_quat()\n"
           << "    print('%.12f %.12f %.12f %.12f' % tuple(q))\n";
    const std::optional<std::string> printed = oracle::run_python(folder, script.str());
    ASSERT_TRUE(printed.has_value());
    const std::vector<std::array<double, 4>> spins = quaternions_from(*printed);
    ASSERT_EQ(spins.size(), cases.size());

    // Empty on the first pass, as no axis has been typed yet that the dialog could offer again.
    std::optional<Case> previous;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        edit_data_test::when_edit_data_opens([&](Form_utility_edit_control& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Specify the rotation axis for animation");
            const EditDataRequest& r = edit_data_request();
            EXPECT_EQ(r.mode, EditDataRequest::kFourFields);
            if (previous) {
                // The spin set last comes back as it was typed; a negative increment
                // turns the other way about the opposite axis.
                const bool reversed = previous->increment < 0;
                // A turn of -2 about azimuth 90, elevation 0 is a turn of +2 about the opposite
                // axis. That gives 90 + 180 = 270, brought into range as -90, with the elevation
                // negated and the increment shown as 2.
                double azimuth = reversed ? previous->azimuth + 180.0 : previous->azimuth;
                if (azimuth > 180.0) azimuth -= 360.0;
                // An axis straight up has no azimuth, so there is nothing to compare at 90 degrees
                // of elevation.
                if (previous->elevation < 90) EXPECT_NEAR(r.value[1], azimuth, 0.051);
                EXPECT_NEAR(r.value[2], reversed ? -previous->elevation : previous->elevation, 0.051);
                EXPECT_FLOAT_EQ(r.value[3], static_cast<float>(std::fabs(previous->increment)));
            }
            type_and_done(dialog, {base::CStr(c.azimuth), base::CStr(c.elevation), base::CStr(c.increment), "0"});
        });
        form->Command_SetAxis->click();
        expect_same_rotation(view3d::view_interaction().spin_quaternion, spins[i], 1e-6);
        // The stored increment is the size alone. The sign typed has gone into the axis of the
        // spin.
        EXPECT_DOUBLE_EQ(view3d::rotation_increment(), std::fabs(c.increment));
        previous = c;
    }

    // Increments too small to turn are refused and keep the spin.
    for (const char* increment : {"0", "0.0005"}) {
        // Earlier calls are dropped so that the message list below holds what this one attempt
        // produced, and the exact comparison can demand a single message.
        ui->calls.clear();
        const auto spin = view3d::view_interaction().spin_quaternion;
        edit_data_test::when_edit_data_opens(
            [&](Form_utility_edit_control& dialog) { type_and_done(dialog, {"10", "10", increment, "0"}); });
        form->Command_SetAxis->click();
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"The Frame rotation increment is invalid"});
        EXPECT_EQ(view3d::view_interaction().spin_quaternion, spin);
    }
    // Cancel keeps the spin and the increment. The unused fourth field shows 0,
    // whatever an earlier dialog left in it.
    const auto spin = view3d::view_interaction().spin_quaternion;
    edit_data_request().value[4] = 7.0f;
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        EXPECT_EQ(edit_data_request().value[4], 0.0f);
        dialog.Command_cancel_Click();
    });
    form->Command_SetAxis->click();
    EXPECT_EQ(view3d::view_interaction().spin_quaternion, spin);
    // The increment is still the 1 of the last accepted case, after two refused ones and a cancel.
    EXPECT_DOUBLE_EQ(view3d::rotation_increment(), 1.0);
}

// ---- viewer panels ----------------------------------------------------------------------

TEST_F(ViewScalesWindowTest, ALocationTypedInTheViewerPanelsPutsTheViewerThere) {
    view3d::world_display().WorldOrigin = {100, 200, 0};
    // A paint writes the viewer's position into the panels, and the dialog takes its offered
    // values from there. Hence a paint before the click, and another one after it before the texts
    // are read.
    view->paint_now();
    QApplication::processEvents();
    bool shown = false;
    edit_data_test::when_edit_data_opens([&](Form_utility_edit_control& dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), view3d::kLocationCaption);
        const EditDataRequest& r = edit_data_request();
        EXPECT_EQ(r.count, 3);
        EXPECT_EQ(r.label[1], "Viewer X coordinate");
        EXPECT_FLOAT_EQ(r.value[3], 50.0f) << "offered from panel 3";
        // The centre is at the world origin (100, 200, 0), so the typed place lies 30, -40 and 25
        // away from it. The distance becomes the root of 900 + 1600 + 625 = 3125, about 55.9.
        type_and_done(dialog, {"130", "160", "25"});
    });
    QTest::mouseClick(form->StatusBar_viewer_position[1], Qt::LeftButton);
    ASSERT_TRUE(shown);
    view->paint_now();
    QApplication::processEvents();
    const auto texts = panel_texts();
    EXPECT_EQ(texts[0], "130.0");
    EXPECT_EQ(texts[1], "160.0");
    EXPECT_EQ(texts[2], "25.0");
    EXPECT_NEAR(view3d::current_view().Distance, std::sqrt(30.0 * 30 + 40 * 40 + 25 * 25), 1e-4);
    EXPECT_TRUE(graphics_test::save_picture(form->grab().toImage(), "view_scales_viewer_moved.png"));
}

TEST_F(ViewScalesWindowTest, ADirectionTypedInTheViewerPanelsTurnsTheViewAsScipyDoes) {
    ASSERT_TRUE(oracle::python_has_module("scipy"));
    // Kept in the view's own units. The panel shows 50 at the start, so typing 100 has to double
    // this value, whatever the scale between the two.
    const float distance = view3d::current_view().Distance;
    const auto offered = panel_texts();
    ASSERT_EQ(offered[3], "50.0");
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        EXPECT_EQ(dialog.windowTitle(), view3d::kDirectionCaption);
        const EditDataRequest& r = edit_data_request();
        EXPECT_FLOAT_EQ(r.minimum[1], 1.0f);
        EXPECT_FLOAT_EQ(r.minimum[2], -360.0f);
        EXPECT_FLOAT_EQ(r.maximum[2], 360.0f);
        EXPECT_FLOAT_EQ(r.minimum[3], -90.0f);
        EXPECT_FLOAT_EQ(r.maximum[3], 90.0f);
        // The three rows are distance, azimuth and inclination, the order in which the last three
        // panels show them.
        type_and_done(dialog, {"100", "45", "30"});
    });
    QTest::mouseClick(form->StatusBar_viewer_position[4], Qt::LeftButton);
    EXPECT_FLOAT_EQ(view3d::current_view().Distance, 2.0f * distance);
    // In scipy the factor on the left is applied last. The view is first stood up by a quarter
    // turn about x, then turned by -A about z, and last tilted by -I about the level axis (cos A,
    // -sin A, 0). For A = I = 0 the quarter turn alone is left.
    const std::string script =
        "import numpy as np\nfrom scipy.spatial.transform import Rotation as R\n"
        "for A, I in [(np.radians(45), np.radians(30)), (0.0, 0.0)]:\n"
        "    r = R.from_rotvec(np.radians(90) * np.array([1, 0, 0]))\n"
        "    r = R.from_rotvec(-A * np.array([0, 0, 1])) * r\n"
        "    if I != 0: r = R.from_rotvec(-I * np.array([np.cos(A), -np.sin(A), 0])) * r\n"
        "    print('%.12f %.12f %.12f %.12f' % tuple(r.as_quat()))\n";
    const std::optional<std::string> printed = oracle::run_python(folder, script);
    ASSERT_TRUE(printed.has_value());
    const auto expected = quaternions_from(*printed);
    ASSERT_EQ(expected.size(), 2u);
    expect_same_rotation(view3d::current_view().Rotation, expected[0], 1e-6);
    view->paint_now();
    QApplication::processEvents();
    const auto texts = panel_texts();
    EXPECT_EQ(texts[3], "100.0");
    // The azimuth panel carries more text after the number, so its first four characters alone are
    // compared.
    EXPECT_EQ(texts[4].substr(0, 4), "45.0");
    EXPECT_EQ(texts[5], "30.0");

    // Azimuth and inclination 0: a quarter turn about x alone, the viewer south of
    // the centre.
    edit_data_test::when_edit_data_opens(
        [](Form_utility_edit_control& dialog) { type_and_done(dialog, {"100", "0", "0"}); });
    QTest::mouseClick(form->StatusBar_viewer_position[5], Qt::LeftButton);
    expect_same_rotation(view3d::current_view().Rotation, expected[1], 1e-6);
    EXPECT_FLOAT_EQ(view3d::current_view().Distance, 2.0f * distance) << "the distance the panel showed";
}

TEST_F(ViewScalesWindowTest, CancelInAViewerPanelChangesNothingAndHoverShowsThePanelsKeys) {
    // A copy and not a reference, as the command works on the shared record itself.
    const view3d::ViewRecord before = view3d::current_view();
    const auto texts = panel_texts();
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) { dialog.Command_cancel_Click(); });
    QTest::mouseClick(form->StatusBar_viewer_position[0], Qt::LeftButton);
    const view3d::ViewRecord& after = view3d::current_view();
    EXPECT_EQ(after.Rotation, before.Rotation);
    EXPECT_EQ(after.Distance, before.Distance);
    EXPECT_EQ(panel_texts(), texts);

    // The event is sent to the panel directly, so the result does not depend on where the real
    // pointer stands. One event object serves for all the panels below.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form->StatusBar_viewer_position[4], &enter);
    EXPECT_EQ(form->StatusBar_openGL[3]->text(), "Azimuth from Centre of Model");
    // A progress text written over the help since: the same panel shows its key again.
    form->StatusBar_openGL[3]->setText("Loading");
    QApplication::sendEvent(form->StatusBar_viewer_position[4], &enter);
    EXPECT_EQ(form->StatusBar_openGL[3]->text(), "Azimuth from Centre of Model");
    // The first and the last viewer panels have their keys too.
    QApplication::sendEvent(form->StatusBar_viewer_position[0], &enter);
    EXPECT_EQ(form->StatusBar_openGL[3]->text(), "Viewer X coordinate");
    QApplication::sendEvent(form->StatusBar_viewer_position[5], &enter);
    EXPECT_EQ(form->StatusBar_openGL[3]->text(), "Inclination from Centre of Model");
    QApplication::sendEvent(form->StatusBar_openGL[1], &enter);
    EXPECT_EQ(form->StatusBar_openGL[3]->text(), "Y Coordinate");
    QApplication::sendEvent(form->StatusBar_openGL[3], &enter);
    EXPECT_EQ(form->StatusBar_openGL[3]->text(), "") << "the fourth panel has no key";
    QApplication::sendEvent(form->StatusBar_openGL[0], &enter);
    EXPECT_EQ(form->StatusBar_openGL[3]->text(), "X Coordinate") << "the first panel has its key too";

    // Only a left click on a viewer panel asks: a right click there, or a click on a
    // panel of the bottom bar, opens no dialog and moves nothing.
    const auto opened = std::make_shared<int>(0);
    const auto close_any = [opened] {
        // The call waits in the queue until events are processed. If the click opens a modal
        // dialog, the dialog's own loop runs it, and it counts the dialog and closes it, so the
        // test cannot hang. If none opens, the processEvents after the click runs it and it finds
        // nothing to do.
        QTimer::singleShot(0, [opened] {
            if (auto* dialog = qobject_cast<Form_utility_edit_control*>(QApplication::activeModalWidget())) {
                ++*opened;
                dialog->Command_cancel_Click();
            }
        });
    };
    close_any();
    QTest::mouseClick(form->StatusBar_viewer_position[0], Qt::RightButton);
    QApplication::processEvents();
    // Armed again for the second click, because a single shot runs once and the first was used up
    // by the processEvents above.
    close_any();
    QTest::mouseClick(form->StatusBar_openGL[0], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(*opened, 0);
    EXPECT_EQ(panel_texts(), texts);
    EXPECT_EQ(form->StatusBar_openGL[3]->text(), "X Coordinate");
}

// ---- frame mesh and point transform -----------------------------------------------------

TEST_F(ViewScalesWindowTest, RegenerateFrameBuildsTheLatticeAndCancelLeavesItAlone) {
    // Starts with a tool active, so that the command has something to end before its dialog opens.
    view3d::view_interaction().mouse_mode = view3d::kModePanView;
    const modelfiles::FrameMesh mesh_before = modelfiles::frame_mesh();
    const view3d::WorldDisplay before = view3d::world_display();
    // At least 1, so that the expected cell size, the span of 40 over the count, is defined for a
    // frame without cells too.
    const std::int32_t x_cells = std::max(mesh_before[0].cells, 1);
    testsupport::when_modal_opens<Form_VRML_dialog>([x_cells](Form_VRML_dialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), Form_VRML_dialog::kDefineMeshCaption);
        EXPECT_TRUE(dialog.Frame_define_mesh->isVisible());
        EXPECT_EQ(dialog.Text_min_val[0]->text(), "-20");
        // No cell size asked: it comes from the span over the frame's cell count.
        EXPECT_EQ(dialog.Text_cell_size[0]->text().toStdString(), base::CStr(40.0 / x_cells));
        dialog.Text_cell_size[0]->setText("100");
        dialog.Command_cancel_Click();
    });
    // Cleared first, so that the check after the cancel tells a model left alone from one marked
    // earlier.
    mainwindow::shell_state().model_changed = 0;
    form->menu_regenerate_frame->trigger();
    EXPECT_EQ(view3d::view_interaction().mouse_mode, view3d::kModeSelect) << "the tool is ended first";
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0) << "a cancelled mesh leaves the model unchanged";
    EXPECT_EQ(modelfiles::frame_mesh()[0].nodes, mesh_before[0].nodes);
    EXPECT_EQ(view3d::world_display().ModelMin, before.ModelMin);
    EXPECT_EQ(view3d::world_display().ModelMax, before.ModelMax);

    testsupport::when_modal_opens<Form_VRML_dialog>([](Form_VRML_dialog& dialog) {
        // The cell counts follow from the extents and sizes: 10, 1 and 4.
        const std::array<const char*, 3> mins{"0", "7", "-100"}, maxs{"1000", "8", "0"}, sizes{"100", "1", "25"};
        EXPECT_TRUE(graphics_test::save_picture(dialog.grab().toImage(), "view_scales_block_mesh_dialog.png"));
        for (std::size_t a = 0; a < 3; ++a) {
            dialog.Text_min_val[a]->setText(mins[a]);
            dialog.Text_max_val[a]->setText(maxs[a]);
            dialog.Text_cell_size[a]->setText(sizes[a]);
        }
        // Done for the mesh page has its own handler, apart from the Done used for the world
        // scale.
        dialog.Command_done_define_mesh_Click();
    });
    form->menu_regenerate_frame->trigger();
    const modelfiles::FrameMesh& mesh = modelfiles::frame_mesh();
    // Ten cells of 100 between 0 and 1000 have eleven nodes, one more than there are widths.
    ASSERT_EQ(mesh[0].nodes.size(), 11u);
    for (std::size_t i = 0; i <= 10; ++i) EXPECT_DOUBLE_EQ(mesh[0].nodes[i], 100.0 * static_cast<double>(i));
    EXPECT_EQ(mesh[0].widths, std::vector<double>(10, 100.0));
    EXPECT_EQ(mesh[1].nodes, (std::vector<double>{7.0, 8.0}));
    // The z nodes run downwards from the top, 0 to -100 in four steps of 25, while x and y run
    // upwards. Code that walks the layers has to keep to this order.
    EXPECT_EQ(mesh[2].nodes, (std::vector<double>{0, -25, -50, -75, -100}));
    const view3d::WorldDisplay& w = view3d::world_display();
    EXPECT_EQ(w.ModelMin, (std::array<double, 3>{0, 7, -100}));
    EXPECT_EQ(w.ModelMax, (std::array<double, 3>{1000, 8, 0}));
    // The view's limits and the scaled extents follow the new lattice.
    EXPECT_EQ(w.ViewLimits, (std::array<double, 4>{0, 1000, 7, 8}));
    // The scaled range is the model's span times the world scale: 1000 across and 0 - (-100) = 100
    // in height.
    EXPECT_FLOAT_EQ(w.ScaledRange[0], static_cast<float>(1000.0 * w.WorldScale));
    EXPECT_FLOAT_EQ(w.ScaledRange[2], static_cast<float>(100.0 * w.WorldScale));
    const view3d::ClipPlaneState& clips = view3d::clip_plane_state();
    EXPECT_DOUBLE_EQ(clips.left_right.upper_limit, 1000.0);
    EXPECT_DOUBLE_EQ(clips.top_bottom.lower_limit, -100.0);
    // More than the two bytes of a kind code, so the frame item holds geometry again.
    EXPECT_GT(OpenGL_display_list::item(OpenGL_display_list::kFrameItem).BinaryDataLength, 2) << "the frame rebuilt";
    EXPECT_EQ(mainwindow::shell_state().model_changed, -1);
}

TEST_F(ViewScalesWindowTest, DefineTransformTakesTheDialogsTransformOnDoneOnly) {
    PointTransform& transform = modelfiles::model_point_transform();
    // Taken by value, since transform refers to the model's own record, which the command may
    // change.
    const PointTransform before = transform;
    // Cancel leaves the transform and the "Enable" mark (checked at start) alone.
    const bool enabled = form->menu_enable_transform->isChecked();
    // The 45 is typed and then dropped by Cancel, so the comparison below has a real edit to
    // catch.
    testsupport::when_modal_opens<Form_define_point_transform>([](Form_define_point_transform& dialog) {
        dialog.Text_rotang->setText("45");
        dialog.Command_cancel_Click();
    });
    form->menu_define_transform->trigger();
    EXPECT_EQ(transform, before);
    EXPECT_EQ(form->menu_enable_transform->isChecked(), enabled);

    Form_define_point_transform::state().transform_kind = 0;
    testsupport::when_modal_opens<Form_define_point_transform>([](Form_define_point_transform& dialog) {
        dialog.Text_rotang->setText("30");
        // Setting the text from code does not emit editingFinished in Qt, so the signal is emitted
        // by hand, as it would be when a user leaves the box. This is done for each box before
        // Done is clicked.
        emit dialog.Text_rotang->editingFinished();
        dialog.Text_xoffset->setText("1000");
        emit dialog.Text_xoffset->editingFinished();
        dialog.Command_done->click();
    });
    form->menu_define_transform->trigger();
    EXPECT_EQ(transform.angle, 30);
    EXPECT_EQ(transform.active, -1);
    // The factor has to be this shortened value of pi / 180. With the full value the cosine at 30
    // degrees would differ by about 8e-9, far more than the tolerance of 1e-12.
    EXPECT_NEAR(transform.cosine, std::cos(30 * 0.017453292), 1e-12);
    EXPECT_TRUE(form->menu_enable_transform->isChecked());
}

// ---- Options > Panels ---------------------------------------------------------------------

TEST_F(ViewScalesWindowTest, PanelsShowNoneGivesTheViewTheWholeWindowAndShowAllBringsThemBack) {
    // The width with the panels shown is kept for comparison. It must grow when they are hidden.
    const int width = view->width();
    form->menu_panel_show[1]->trigger();
    // Hiding the panels changes the layout, and the new sizes are in place once the events have
    // been processed.
    QApplication::processEvents();
    EXPECT_FALSE(form->Toolbar_openGL->isVisible());
    EXPECT_FALSE(form->Picture_display_list->isVisible());
    EXPECT_FALSE(form->statusBar()->isVisible());
    EXPECT_FALSE(form->findChild<QToolBar*>("StatusBar_viewer_position")->isVisible());
    EXPECT_EQ(mainwindow::shell_state().panels_shown, 0);
    EXPECT_GT(view->width(), width);
    // With no panel beside it, the view is as wide as the central widget. After Show All it must
    // be narrower again, because the display list takes its place back.
    EXPECT_EQ(view->width(), form->centralWidget()->width());
    form->menu_panel_show[0]->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(form->Picture_display_list->isVisible());
    EXPECT_TRUE(form->statusBar()->isVisible());
    EXPECT_EQ(mainwindow::shell_state().panels_shown, -1);
    EXPECT_LT(view->width(), form->centralWidget()->width());
}

} // namespace
