// The main window's interpretation commands end to end under Xvfb: a new model
// read from a CSV through File > "New model from Interpretation", foreign files
// through "&Read Interpretation File", the nudge frame, the editor opened from the
// tree pop-up and Done, Clone, and the CSV saved through the menu.
#include "app/mainwindow/tests/MainWindowTestSupport.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"

#include "app/graphics/tests/TestPictures.h"
#include "app/interpretation/Form_3D_interp.h"
#include "app/scene/Module_UBC_model_defs_state.h"
#include "app/scene/Module_interpretation.h"
#include "app/interpretation/Module_interpretation_csv.h"
#include "app/interpretation/Module_interpretation_reader.h"
#include "app/tests/EditDataDialogDriver.h"
#include "app/view3d/tests/ScreenPicture.h"
#include "app/items/Form_utility_add_node.h"
#include "testsupport/ModalDialogDriver.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {

using mainwindow_test::StartedProgramTest;
constexpr double kPi = 3.14159265358979323846;

using platform::chosen;

std::int32_t item_at_path(frmOpenGL& form, const std::string& path) {
    return OpenGL_treeview_list::item_of_path(*form.TreeView_display_list, "\\" + path);
}

InterpretationFeature feature_of(std::int32_t index) {
    const ThreeD_Graphic_Item& item = OpenGL_display_list::item_list().at(static_cast<std::size_t>(index));
    std::int32_t position = 3;
    Module_interpretation::unpack_interpretation_feature(item.Type, item, position);
    return Module_interpretation::current_feature();
}

class InterpretationMenus : public StartedProgramTest {
protected:
    // An interpretation file of one box feature at `path` with code `code`,
    // 100 x 50 x 20 at (1000, 2000, -50).
    std::string one_box_csv(const std::string& file, const std::string& path, const std::string& code) {
        return work.write(file, std::string(Module_interpretation::kCsvHeader) + "\r\n" + path + ",3,Box one,0,geo," +
                                    code +
                                    ",255,2,0,1000.00,2000.00,-50.00,100.00,50.00,20.00,0.00,"
                                    "0.00,0.00,,2.670,,,,,,,,,,,,,,,,\r\n");
    }
};

TEST_F(InterpretationMenus, AFeatureIsReadEditedNudgedClonedAndSavedThroughTheMenus) {
    frmOpenGL& form = start("");
    form.resize(1200, 900);
    form.show();
    const std::string csv = one_box_csv("faults.csv", "Faults\\F1", "F1");
    ui->plan_open_file(chosen(csv));
    form.menu_read_interpretation_for_new_model->trigger();
    EXPECT_EQ(ui->messages().back(), "Loading of Interpretation complete");
    EXPECT_TRUE(form.menu_interpretation->menuAction()->isVisible());
    const std::int32_t item = item_at_path(form, "Faults\\F1");
    ASSERT_GT(item, 4);

    // Selecting the feature shows the nudge frame; its right arrow moves it east.
    VBTreeView& tree = *form.TreeView_display_list;
    form.Treeview_display_list_process_node_click(item, OpenGL_treeview_list::node_of_item(tree, item));
    EXPECT_FALSE(form.Frame_move_interpretation->isHidden());
    EXPECT_TRUE(form.mnuInterpretation->menuAction()->isEnabled());
    const double east = feature_of(item).East;
    form.HScroll_left_right[0]->setValue(1);
    EXPECT_NEAR(feature_of(item).East, east + 0.001 * view3d::world_display().PlotScale, 1e-6);
    EXPECT_EQ(form.HScroll_left_right[0]->value(), 0);

    // Edit from the pop-up: the editor opens on the item with no answer yet;
    // Done stores the change.
    program::state().dialog_result = 5;
    form.mnuEditInterpretation[0]->trigger();
    Form_3D_interp::Form_3D_interp* editor = Form_3D_interp::open_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Form_3D_interp::state().item_index, item);
    EXPECT_EQ(program::state().dialog_result, 0);
    EXPECT_EQ(editor->Text_Length->text(), "100.000");
    editor->Text_Length->setText("150");
    QApplication::processEvents();
    EXPECT_TRUE(graphics_test::save_picture(editor->grab().toImage(), "interpretation_editor_in_program.png"));
    editor->Command_done_interp_Click();
    EXPECT_EQ(Form_3D_interp::open_editor(), nullptr);
    EXPECT_DOUBLE_EQ(feature_of(item).Length, 150.0);
    EXPECT_GT(OpenGL_display_list::item_list()[static_cast<std::size_t>(item)].glNumber, 0);

    // Clone: a copy beside it.
    form.mnuEditInterpretation[1]->trigger();
    EXPECT_GT(item_at_path(form, "Faults\\F1 clone"), 4);

    // Save Interpretation CSV writes both features.
    const std::string saved = work.file("saved.csv");
    ui->plan_save_file(chosen(saved));
    form.menu_read_interpretation[1]->trigger();
    EXPECT_EQ(ui->messages().back(), "Interpretation output complete");
    const std::string text = testsupport::TempDir::read(saved);
    EXPECT_NE(text.find("F1 clone"), std::string::npos);
    EXPECT_NE(text.find(",150.00,"), std::string::npos);

    // A new feature from the menu at the picked point, added through the add-node dialog.
    view3d::view_interaction().marker_shown = true;
    view3d::view_interaction().pick_world = {500, 600, 0};
    form.menu_insert_interpretation->trigger();
    editor = Form_3D_interp::open_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Text_east->text(), "500.0");
    editor->Text_label->setText("New one");
    // A click on a node that is no feature leaves the editor open with its values.
    const std::int32_t group = item_at_path(form, "Faults");
    form.Treeview_display_list_process_node_click(group, OpenGL_treeview_list::node_of_item(tree, group));
    ASSERT_EQ(Form_3D_interp::open_editor(), editor);
    EXPECT_EQ(editor->Text_label->text(), "New one");
    EXPECT_TRUE(form.Frame_move_interpretation->isHidden());
    testsupport::when_modal_opens<Form_utility_add_node>(
        [](Form_utility_add_node& dialog) { dialog.Command_done_Click(); }, "the add-node dialog");
    editor->Command_done_interp_Click();
    EXPECT_GT(item_at_path(form, "New one"), 4);
    // A click on another feature closes an open editor and shows the nudge bars.
    form.Treeview_display_list_process_node_click(item, OpenGL_treeview_list::node_of_item(tree, item));
    form.mnuEditInterpretation[0]->trigger();
    ASSERT_NE(Form_3D_interp::open_editor(), nullptr);
    const std::int32_t clone = item_at_path(form, "Faults\\F1 clone");
    form.Treeview_display_list_process_node_click(clone, OpenGL_treeview_list::node_of_item(tree, clone));
    EXPECT_EQ(Form_3D_interp::open_editor(), nullptr);
    EXPECT_FALSE(form.Frame_move_interpretation->isHidden());
}

// Adding the feature as an item: the node dialog names the owner and the item;
// Cancel or an empty name adds nothing; a name taken by a node with children is
// refused; a leaf of that name is rebuilt in its own slot only when the user
// agrees to overwrite it.
TEST_F(InterpretationMenus, AFeatureIsAddedUnderTheChosenOwnerAndOverwritesALeafOnlyWhenAllowed) {
    frmOpenGL& form = start("");
    const std::string csv = one_box_csv("faults.csv", "Faults\\F1", "F1");
    ui->plan_open_file(chosen(csv));
    form.menu_read_interpretation_for_new_model->trigger();
    const std::int32_t faults = item_at_path(form, "Faults");
    const std::int32_t f1 = item_at_path(form, "Faults\\F1");
    ASSERT_GT(faults, 4);
    ASSERT_GT(f1, 4);
    const auto add = [&](bool done, std::int32_t owner, const std::string& name, std::int32_t& item) {
        testsupport::when_modal_opens<Form_utility_add_node>(
            [&](Form_utility_add_node& dialog) {
                EXPECT_EQ(dialog.windowTitle(), "Interpretation Node");
                if (owner > 0) {
                    std::int32_t found = 0;
                    const std::int32_t node = dialog.VBTreeView_parent->GetKeyNode(QString::number(owner), &found);
                    ASSERT_EQ(found, 0) << "the owner is offered";
                    dialog.VBTreeView_parent->setSelectedNode(node);
                }
                dialog.Text_node_name->setText(QString::fromStdString(name));
                if (done)
                    dialog.Command_done_Click();
                else
                    dialog.Command_cancel_Click();
            },
            "the add-node dialog");
        std::int32_t status = 1;
        form.add_interpretation_feature(item, status);
        return status;
    };
    const std::size_t said = ui->messages().size();
    std::int32_t item = -7;
    EXPECT_EQ(add(false, faults, "F2", item), -1);
    EXPECT_EQ(add(true, faults, "  ", item), -1);
    EXPECT_EQ(item, -7);
    EXPECT_EQ(item_at_path(form, "Faults\\F2"), -1);
    // Under the chosen owner.
    EXPECT_EQ(add(true, faults, "F2", item), 0);
    EXPECT_EQ(item, item_at_path(form, "Faults\\F2"));
    EXPECT_GT(item, 4);
    EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(item)].ChildOf, faults);
    EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(item)].Type, 1201);
    const std::int32_t f2 = item;
    EXPECT_EQ(ui->messages().size(), said);
    // An owner that holds graphic data takes nothing. The dialog offers such an
    // item only when it is a modelling node (Type 2001 or 2002): F1 stands as one.
    auto& f1_record = OpenGL_display_list::item_list()[static_cast<std::size_t>(f1)];
    ASSERT_GT(f1_record.BinaryDataLength, 0);
    const std::int16_t f1_type = f1_record.Type;
    f1_record.Type = 2001;
    const std::size_t items_before = OpenGL_display_list::item_list().size();
    item = -7;
    EXPECT_EQ(add(true, f1, "Inside", item), -1);
    EXPECT_EQ(ui->messages().back(), "You cannot add the interpretation item to a Graphic Object");
    EXPECT_EQ(item, -7);
    EXPECT_EQ(item_at_path(form, "Faults\\F1\\Inside"), -1);
    EXPECT_EQ(OpenGL_display_list::item_list().size(), items_before);
    OpenGL_display_list::item_list()[static_cast<std::size_t>(f1)].Type = f1_type;
    // The name of a node with children.
    EXPECT_EQ(add(true, 0, "Faults", item), -1);
    EXPECT_EQ(ui->messages().back(), "You cannot add the interpretation item as there is an existing node with children");
    // A leaf's name: No keeps it, Yes rebuilds it in its own slot under its owner.
    ui->plan_message_answer(platform::vbNo);
    item = -7;
    EXPECT_EQ(add(true, faults, "F1", item), -1);
    EXPECT_EQ(ui->messages().back(), "That item already exists. Do you wish to overwrite?");
    EXPECT_EQ(item, -7);
    EXPECT_EQ(item_at_path(form, "Faults\\F1"), f1);
    ui->plan_message_answer(platform::vbYes);
    EXPECT_EQ(add(true, faults, "F1", item), 0);
    EXPECT_EQ(item, f1);
    EXPECT_EQ(item_at_path(form, "Faults\\F1"), f1);
    EXPECT_EQ(item_at_path(form, "Faults\\F2"), f2);
    EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(f1)].ChildOf, faults);
    EXPECT_GT(OpenGL_display_list::item_list()[static_cast<std::size_t>(f1)].glNumber, 0);
}

// "New model from Interpretation" shows what a loaded model shows: from the
// opening globe the toolbar, the tree panel and the status bars come up (they
// stayed hidden, the tree out of sight) and node 1 is selected; over a model
// likewise.
TEST_F(InterpretationMenus, ANewModelFromInterpretationIsShownLikeALoadedModel) {
    const std::string csv = work.write(
        "faults.csv", std::string(Module_interpretation::kCsvHeader) +
                          "\r\nFaults\\F1,3,Box one,0,geo,F1,255,2,0,91000.00,72000.00,-50.00,800.00,400.00,300.00,0.00,"
                          "0.00,0.00,,2.670,,,,,,,,,,,,,,,,\r\n");
    for (const bool over_a_model : {false, true}) {
        SCOPED_TRACE(over_a_model);
        close();
        fresh_process_state();
        std::string command_line;
        if (over_a_model) command_line = work.write("model.bin", modelfixture::write(modelfixture::sample_model()));
        frmOpenGL& form = start(command_line);
        form.resize(1000, 800);
        form.show();
        ui->plan_open_file(chosen(csv));
        form.menu_read_interpretation_for_new_model->trigger();
        EXPECT_EQ(ui->messages().back(), "Loading of Interpretation complete");
        QApplication::processEvents();
        EXPECT_FALSE(form.opening_demo);
        EXPECT_TRUE(form.Picture_display_list->isVisible());
        EXPECT_TRUE(form.TreeView_display_list->isVisible());
        EXPECT_TRUE(form.statusBar()->isVisible());
        EXPECT_TRUE(form.Toolbar_openGL->isVisible());
        EXPECT_EQ(form.TreeView_display_list->SelectedNode(), 1);
        EXPECT_GT(item_at_path(form, "Faults\\F1"), 4);
    }
}

// The pixels of the picture that show a red body (the features' colour 255), and
// whether any of them touches the picture's edge.
struct RedBody {
    int pixels = 0;
    bool at_edge = false;
};
RedBody red_body(const QImage& picture) {
    RedBody body;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) < 60 || qRed(p) < qGreen(p) + 40 || qRed(p) < qBlue(p) + 40) continue;
            ++body.pixels;
            if (x == 0 || y == 0 || x == picture.width() - 1 || y == picture.height() - 1) body.at_edge = true;
        }
    return body;
}

// "New model from Interpretation" over a model clears the view before it asks for
// the file: while the open dialog is up, the screen shows no body of the old model
// (the tree already holds only the fixed items). Read back from the X server.
TEST_F(InterpretationMenus, TheScreenShowsAClearedViewWhileTheFileOfANewModelIsAskedFor) {
    const std::string csv = work.write(
        "bodies.csv", std::string(Module_interpretation::kCsvHeader) +
                          "\r\nBodies\\B1,3,Box one,0,geo,B1,255,2,0,91000.00,72000.00,-50.00,800.00,400.00,300.00,0.00,"
                          "0.00,0.00,,2.670,,,,,,,,,,,,,,,,\r\n");
    frmOpenGL& form = start("");
    form.resize(1000, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ui->plan_open_file(chosen(csv));
    form.menu_read_interpretation_for_new_model->trigger();
    ASSERT_GT(item_at_path(form, "Bodies\\B1"), 4);
    QWidget* view = form.view_widget;
    const auto on_screen = [&form, view] { return view3dtest::on_screen(form, *view); };
    ASSERT_GT(red_body(on_screen()).pixels, 50) << "the model is not on the screen to begin with";

    int red_while_open = -1;
    std::size_t items_while_open = 0;
    ui->while_open = [&](const platform::ScriptedUiServices::Call& call) {
        if (call.kind != platform::ScriptedUiServices::Kind::OpenFile) return;
        red_while_open = red_body(on_screen()).pixels;
        items_while_open = static_cast<std::size_t>(std::count_if(
            OpenGL_display_list::item_list().begin() + 5, OpenGL_display_list::item_list().end(),
            [](const ThreeD_Graphic_Item& it) { return it.ChildOf >= 0; }));
    };
    ui->plan_open_file(platform::FileDialogResult{});
    form.menu_read_interpretation_for_new_model->trigger();
    ui->while_open = nullptr;
    EXPECT_EQ(items_while_open, 0u);
    EXPECT_EQ(red_while_open, 0);
}

// After "New model from Interpretation" the user sees the new bodies: from the
// opening globe, over a model far from them, and over a model whose frame holds
// them, the view is framed on the new model, every body inside the picture.
TEST_F(InterpretationMenus, ANewModelFromInterpretationIsFramedOnItsBodies) {
    const std::string csv = work.write(
        "bodies.csv", std::string(Module_interpretation::kCsvHeader) +
                          "\r\nBodies\\B1,3,Box one,0,geo,B1,255,2,0,91000.00,72000.00,-50.00,800.00,400.00,300.00,0.00,"
                          "0.00,0.00,,2.670,,,,,,,,,,,,,,,,\r\n"
                          "Bodies\\B2,3,Box two,0,geo,B2,255,2,0,93000.00,71000.00,-80.00,600.00,300.00,200.00,0.00,"
                          "30.00,0.00,,2.670,,,,,,,,,,,,,,,,\r\n");
    modelfixture::Model near = modelfixture::sample_model();
    near.origin = {92000.0f, 71500.0f, 0.0f};
    near.minimum = {90000.0f, 70000.0f, -300.0f};
    near.maximum = {94000.0f, 73000.0f, 100.0f};
    const struct {
        const char* name;
        std::string model;  // the model open before, none for the opening globe
    } cases[] = {
        {"opening globe", ""},
        {"over a model elsewhere", modelfixture::write(modelfixture::sample_model())},
        {"over a model around the bodies", modelfixture::write(near)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        close();
        fresh_process_state();
        frmOpenGL& form = start(c.model.empty() ? std::string() : work.write("model.bin", c.model));
        form.resize(1000, 800);
        form.show();
        QApplication::processEvents();
        ui->plan_open_file(chosen(csv));
        form.menu_read_interpretation_for_new_model->trigger();
        EXPECT_EQ(ui->messages().back(), "Loading of Interpretation complete");
        ASSERT_GT(item_at_path(form, "Bodies\\B2"), 4);
        const QImage picture = view_picture();
        const RedBody body = red_body(picture);
        EXPECT_GT(body.pixels, 500) << picture.width() << "x" << picture.height();
        EXPECT_FALSE(body.at_edge);
        if (body.pixels <= 500 || body.at_edge)
            graphics_test::save_picture(picture, std::string("new_model_from_interpretation_") + c.name + ".png");
        // The model's limits are the bodies' extent, worked by hand: box one centred
        // on its point, 400 across, 800 along, 300 deep; box two 300 x 600 x 200
        // turned 30 degrees (a reach of 150 cos 30 + 300 sin 30 east and west,
        // 150 sin 30 + 300 cos 30 north and south). The origin lies over the centre,
        // a fifth of the height above the top.
        const view3d::WorldDisplay& w = view3d::world_display();
        const double reach_x = 150.0 * std::cos(kPi / 6.0) + 300.0 * std::sin(kPi / 6.0);
        const double reach_y = 150.0 * std::sin(kPi / 6.0) + 300.0 * std::cos(kPi / 6.0);
        EXPECT_NEAR(w.ModelMin[0], 90800.0, 0.01);
        EXPECT_NEAR(w.ModelMax[0], 93000.0 + reach_x, 0.01);
        EXPECT_NEAR(w.ModelMin[1], 71000.0 - reach_y, 0.01);
        EXPECT_NEAR(w.ModelMax[1], 72400.0, 0.01);
        EXPECT_NEAR(w.ModelMin[2], -200.0, 0.01);
        EXPECT_NEAR(w.ModelMax[2], 100.0, 0.01);
        EXPECT_NEAR(w.WorldOrigin[0], (90800.0 + 93000.0 + reach_x) / 2.0, 0.01);
        EXPECT_NEAR(w.WorldOrigin[1], (71000.0 - reach_y + 72400.0) / 2.0, 0.01);
        EXPECT_NEAR(w.WorldOrigin[2], 160.0, 0.01);
    }
}

TEST_F(InterpretationMenus, ForeignFilesAreReadThroughTheReadMenu) {
    frmOpenGL& form = start("");
    form.show();
    const std::string vpm = work.write("bodies.vpm", "VPem3D\nBody number 1\nC: 2\nS: 10 D: 20\nP: 0 N: 100 E: 200\n"
                                                     "L: 30 D: 20 W: 10\nT: -5\n");
    ui->plan_open_file(chosen(vpm));
    form.menu_read_interpretation[0]->trigger();
    EXPECT_GT(item_at_path(form, "bodies\\Body 1"), 4);
    const std::string pte = work.write("plates.pte", "MAXWELL PLATE\nTOTAL PLATES: 1\n*\nN: 1\nNAME: A\nX\nT: NO\nA\nB\n"
                                                     "X: 1\nY: 2\nZ: 3\nD: 45\nS: 90\nP: 0\nL: 100\nW: 50\nC\nK: 1\nT: 2\n"
                                                     "PLATE COLOUR\nR: 0\nG: 0\nB: 255\n");
    ui->plan_open_file(chosen(pte));
    form.menu_read_interpretation[0]->trigger();
    EXPECT_GT(item_at_path(form, "plates\\Body A"), 4);
    EXPECT_EQ(ui->messages().back(), "Loading of Interpretation complete");
}

// The rock types of the block-model table reach the feature editor's rock list
// through the hook the main window installs: their names in table order, and a
// copy carries the chosen one's values, bounds and remanence into the feature.
TEST_F(InterpretationMenus, TheEditorsRockListShowsTheRockTypeTable) {
    frmOpenGL& form = start("");
    Module_UBC_model_defs::State& blocks = Module_UBC_model_defs::state();
    blocks.rock_types.assign(17, Module_UBC_model_defs::RockType{});
    blocks.rock_type_count = 2;
    blocks.rock_types[1].name = "Granite";
    blocks.rock_types[2].name = "Gabbro";
    blocks.rock_types[2].susceptibility = {1500.0f, 1000.0f, 2000.0f, 7.0f, 8.0f};
    blocks.rock_types[2].density = {2.95f, 2.9f, 3.0f, 0.0f, 0.0f};
    blocks.rock_types[2].chargeability = {12.5f, 10.0f, 15.0f, 0.0f, 0.0f};
    blocks.rock_types[2].remanence = {0.5f, -60.0f, 10.0f};
    const std::string csv = one_box_csv("one.csv", "One", "B1");
    ui->plan_open_file(chosen(csv));
    form.menu_read_interpretation_for_new_model->trigger();
    const std::int32_t item = item_at_path(form, "One");
    ASSERT_GT(item, 4);
    form.Treeview_display_list_process_node_click(item, OpenGL_treeview_list::node_of_item(*form.TreeView_display_list, item));
    form.mnuEditInterpretation[0]->trigger();
    Form_3D_interp::Form_3D_interp* editor = Form_3D_interp::open_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->Frame_rock_properties->isHidden());
    ASSERT_EQ(editor->Combo_rock_name->count(), 2);
    EXPECT_EQ(editor->Combo_rock_name->itemText(0), "Granite");
    EXPECT_EQ(editor->Combo_rock_name->itemText(1), "Gabbro");
    EXPECT_EQ(editor->Combo_rock_name->currentIndex(), -1);
    editor->Combo_rock_name->setCurrentIndex(1);
    editor->Command_copy_properties_Click();
    EXPECT_EQ(editor->cell(4, 1), "1500.0");
    EXPECT_EQ(editor->cell(5, 1), "2.950");
    EXPECT_EQ(editor->cell(8, 1), "12.50");
    EXPECT_FLOAT_EQ(editor->property_bounds[0][0], 1000.0f);
    EXPECT_FLOAT_EQ(editor->property_bounds[1][0], 2000.0f);
    EXPECT_FLOAT_EQ(editor->property_bounds[3][0], 8.0f);
    EXPECT_FLOAT_EQ(editor->property_bounds[1][1], 3.0f);
    EXPECT_FLOAT_EQ(editor->remanence_values[1], -60.0f);
    editor->Command_cancel_interp_Click();
    blocks = Module_UBC_model_defs::State{};
}

// The five nudge bars move the selected feature by a thousandth of the plot scale:
// east, across and along its strike (here 30 degrees), north and up; a vertical
// bar's upper arrow (-1) moves up, north or along the strike. A group node, or a
// fixed item, selected: the bar only comes back to the middle.
TEST_F(InterpretationMenus, TheNudgeBarsMoveTheFeatureAlongItsAxesAndStrike) {
    frmOpenGL& form = start("");
    form.resize(1200, 900);
    form.show();
    const std::string csv = work.write(
        "struck.csv", std::string(Module_interpretation::kCsvHeader) +
                          "\r\nFaults\\F1,3,Box one,0,geo,F1,255,2,0,1000.00,2000.00,-50.00,100.00,50.00,20.00,0.00,"
                          "30.00,0.00,,2.670,,,,,,,,,,,,,,,,\r\n");
    ui->plan_open_file(chosen(csv));
    form.menu_read_interpretation_for_new_model->trigger();
    const std::int32_t item = item_at_path(form, "Faults\\F1");
    ASSERT_GT(item, 4);
    VBTreeView& tree = *form.TreeView_display_list;
    form.Treeview_display_list_process_node_click(item, OpenGL_treeview_list::node_of_item(tree, item));
    ASSERT_FLOAT_EQ(feature_of(item).Strike, 30.0f);
    const double w = 0.001 * view3d::world_display().PlotScale;
    const double c = std::cos(kPi / 6.0), s = std::sin(kPi / 6.0);
    // Each bar at its place in the frame (twips / 15), telling what it moves.
    const struct {
        QScrollBar* bar;
        int left;
        const char* tip;
    } bars[] = {
        {form.HScroll_left_right[0], 8, "Move the feature east or west"},
        {form.HScroll_left_right[1], 100, "Move the feature across its strike"},
        {form.VScroll_up_down[0], 25, "Move the feature north or south"},
        {form.VScroll_up_down[1], 65, "Move the feature up or down"},
        {form.VScroll_up_down[2], 118, "Move the feature along its strike"},
    };
    for (const auto& b : bars) {
        EXPECT_EQ(b.bar->toolTip().toStdString(), b.tip);
        EXPECT_EQ(b.bar->x(), b.left) << b.tip;
        EXPECT_EQ(b.bar->minimum(), -1) << b.tip;
        EXPECT_EQ(b.bar->maximum(), 1) << b.tip;
        EXPECT_TRUE(b.bar->isVisible()) << b.tip;
        // Shaped along its direction, wholly inside the frame, and no other
        // control of the operations frame over it.
        if (b.bar->orientation() == Qt::Horizontal)
            EXPECT_GT(b.bar->width(), b.bar->height()) << b.tip;
        else
            EXPECT_GT(b.bar->height(), b.bar->width()) << b.tip;
        EXPECT_TRUE(form.Frame_move_interpretation->rect().contains(b.bar->geometry())) << b.tip;
    }
    const QRect frame = form.Frame_move_interpretation->geometry();
    for (QWidget* other : form.Frame_item_operations->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != form.Frame_move_interpretation && other->isVisible())
            EXPECT_FALSE(other->geometry().intersects(frame)) << other->objectName().toStdString();
    EXPECT_TRUE(graphics_test::save_picture(form.Frame_item_operations->grab().toImage(), "item_operations_nudge.png"));
    const struct {
        const char* name;
        QScrollBar* bar;
        int value;
        double east, north, top;  // in thousandths of the plot scale
    } cases[] = {
        {"east, right arrow", form.HScroll_left_right[0], 1, 1, 0, 0},
        {"east, left arrow", form.HScroll_left_right[0], -1, -1, 0, 0},
        {"across the strike", form.HScroll_left_right[1], 1, c, -s, 0},
        {"north, up arrow", form.VScroll_up_down[0], -1, 0, 1, 0},
        {"north, down arrow", form.VScroll_up_down[0], 1, 0, -1, 0},
        {"up", form.VScroll_up_down[1], -1, 0, 0, 1},
        {"down", form.VScroll_up_down[1], 1, 0, 0, -1},
        {"along the strike", form.VScroll_up_down[2], -1, s, c, 0},
        {"back along the strike", form.VScroll_up_down[2], 1, -s, -c, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const InterpretationFeature before = feature_of(item);
        k.bar->setValue(k.value);
        const InterpretationFeature after = feature_of(item);
        EXPECT_NEAR(after.East - before.East, k.east * w, 1e-6);
        EXPECT_NEAR(after.North - before.North, k.north * w, 1e-6);
        EXPECT_NEAR(after.Top - before.Top, k.top * w, 1e-6);
        EXPECT_EQ(k.bar->value(), 0);
    }
    // The group node: the bar comes back, the feature stays.
    const InterpretationFeature kept = feature_of(item);
    const std::int32_t group = item_at_path(form, "Faults");
    ASSERT_GT(group, 4);
    tree.setSelectedNode(OpenGL_treeview_list::node_of_item(tree, group));
    form.VScroll_up_down[1]->setValue(-1);
    EXPECT_EQ(form.VScroll_up_down[1]->value(), 0);
    EXPECT_DOUBLE_EQ(feature_of(item).Top, kept.Top);
    tree.setSelectedNode(1);
    form.HScroll_left_right[0]->setValue(1);
    EXPECT_EQ(form.HScroll_left_right[0]->value(), 0);
    EXPECT_DOUBLE_EQ(feature_of(item).East, kept.East);
    // The feature selected again: nothing moves while the program is busy or
    // its events are suppressed.
    tree.setSelectedNode(OpenGL_treeview_list::node_of_item(tree, item));
    for (int16_t* flag : {&program::state().busy_flag, &program::state().controls_filling}) {
        *flag = program::kTrue;
        form.HScroll_left_right[0]->setValue(1);
        form.VScroll_up_down[1]->setValue(-1);
        form.HScroll_left_right[0]->setValue(0);
        form.VScroll_up_down[1]->setValue(0);
        *flag = program::kFalse;
        EXPECT_DOUBLE_EQ(feature_of(item).East, kept.East);
        EXPECT_DOUBLE_EQ(feature_of(item).Top, kept.Top);
    }
    form.HScroll_left_right[0]->setValue(1);
    EXPECT_NEAR(feature_of(item).East, kept.East + w, 1e-6);
}

// While the program is busy the interpretation file commands do nothing: no
// file or folder is asked for and the model stays as it is.
TEST_F(InterpretationMenus, TheFileCommandsDoNothingWhileTheProgramIsBusy) {
    frmOpenGL& form = start("");
    ui->plan_open_file(chosen(one_box_csv("faults.csv", "Faults\\F1", "F1")));
    form.menu_read_interpretation_for_new_model->trigger();
    const std::int32_t f1 = item_at_path(form, "Faults\\F1");
    ASSERT_GT(f1, 4);
    const std::size_t calls = ui->calls.size();
    program::state().busy_flag = program::kTrue;
    for (QAction* command : {form.menu_read_interpretation[0], form.menu_read_interpretation[1],
                             form.menu_read_interpretation[2], form.menu_read_interpretation_for_new_model})
        command->trigger();
    program::state().busy_flag = program::kFalse;
    EXPECT_EQ(ui->calls.size(), calls);
    EXPECT_EQ(item_at_path(form, "Faults\\F1"), f1);
}

// "&Create New Feature" on a dragged line starts a "Line" feature along it,
// keeping the last feature's other fields; with nothing picked and no held
// crosshair it only shows the instructions, and OK there turns the crosshair on,
// loose.
TEST_F(InterpretationMenus, ANewFeatureStartsOnTheDraggedLineOrAsksForTheCrosshair) {
    frmOpenGL& form = start("");
    form.show();
    Module_interpretation::user_name() = "geologist";
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.Depth = 77;
    f.LineStyle = 2;
    f.Plunge = 12;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.marker_shown = false;
    vi.crosshair_on = false;
    ui->plan_message_answer(platform::vbCancel);
    form.menu_insert_interpretation->trigger();
    EXPECT_EQ(Form_3D_interp::open_editor(), nullptr);
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back(),
              "Move the crosshair to the location at which you want to insert the Interpretation feature\r"
              "and click with the right mouse button or click on this menu item again\r"
              "Use the Toolbar to exit the Crosshair display mode");
    EXPECT_FALSE(vi.crosshair_on);
    vi.crosshair_fixed = true;
    ui->plan_message_answer(platform::vbOK);
    form.menu_insert_interpretation->trigger();
    EXPECT_TRUE(vi.crosshair_on);
    EXPECT_FALSE(vi.crosshair_fixed);
    EXPECT_EQ(Form_3D_interp::open_editor(), nullptr);

    // A held crosshair and a dragged line: the editor opens on a new "Line".
    vi.crosshair_fixed = true;
    vi.marker_kind = 2;
    vi.measure_start = {1000, 2000, 300};
    vi.measure_length = 120;
    vi.measure_azimuth = 45;
    vi.measure_inclination = 30;
    const std::size_t messages = ui->messages().size();
    form.menu_insert_interpretation->trigger();
    EXPECT_EQ(ui->messages().size(), messages);
    ASSERT_NE(Form_3D_interp::open_editor(), nullptr);
    EXPECT_EQ(Form_3D_interp::state().item_index, -1);
    EXPECT_EQ(Form_3D_interp::state().mode, Form_3D_interp::kFullEditor);
    EXPECT_EQ(f.FeatureType, 5);
    EXPECT_EQ(f.Author, "geologist");
    EXPECT_EQ(f.LineStyle, 0);
    EXPECT_DOUBLE_EQ(f.East, 1000);
    EXPECT_DOUBLE_EQ(f.North, 2000);
    EXPECT_DOUBLE_EQ(f.Top, 300);
    EXPECT_DOUBLE_EQ(f.Length, 120);
    EXPECT_FLOAT_EQ(f.Strike, 45);
    EXPECT_FLOAT_EQ(f.Dip, -30);
    EXPECT_DOUBLE_EQ(f.Width, 0.025);
    EXPECT_DOUBLE_EQ(f.Depth, 77);
    EXPECT_FLOAT_EQ(f.Plunge, 12);
    Form_3D_interp::unload_editor();
}

} // namespace
