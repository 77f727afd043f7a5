// The interpretation feature editor on real widgets: loading by body type, the
// validation messages, unloading (end points, reciprocal conductivity), the quick
// definitions, nudges and the buttons' calls to the main window.
#include "app/interpretation/Form_3D_interp.h"
#include "app/interpretation/tests/InterpretationTestSupport.h"

#include "app/graphics/tests/TestPictures.h"
#include "common/foundation/ProgramState.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>

namespace {

using Editor = Form_3D_interp::Form_3D_interp;

class FeatureEditorTest : public interptest::InterpretationTest {
protected:
    void SetUp() override {
        InterpretationTest::SetUp();
        Form_3D_interp::reset_state();
        Form_3D_interp::editor_hooks() = Form_3D_interp::EditorHooks{};
        program::reset_state();
        view3d::world_display().PlotScale = 10000.0f;
        InterpretationFeature& f = Module_interpretation::current_feature();
        f = InterpretationFeature{};
        f.Description = "A body";
        f.Author = "geo";
        f.Label = "B1";
        f.East = 1000;
        f.North = 2000;
        f.Top = 500;
        f.Length = 100;
        f.Width = 50;
        f.Depth = 20;
        f.Susceptibility = -1e32f;
        f.Density = 2.67f;
        f.Conductivity = -1e32f;
        f.Resistivity = -1e32f;
        f.Chargeability = -1e32f;
        f.SettingsBlock[0] = 2.5f;
        f.SettingsBlock[4] = -1e32f;
    }
    void TearDown() override {
        Form_3D_interp::unload_editor();
        Form_3D_interp::editor_hooks() = Form_3D_interp::EditorHooks{};
        InterpretationTest::TearDown();
    }
    Editor& open(std::int32_t type, std::int32_t mode = Form_3D_interp::kFullEditor, std::int32_t item = -1) {
        Module_interpretation::current_feature().FeatureType = type;
        Form_3D_interp::state().mode = mode;
        Form_3D_interp::state().item_index = item;
        Editor* editor = Form_3D_interp::show_editor(window.get());
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    // The message check_validity shows for the editor as it stands ("" when it passes).
    std::string validation(Editor& e) {
        ui->calls.clear();
        std::int32_t status = 0;
        e.check_validity(status);
        const std::vector<std::string> shown = messages();
        EXPECT_EQ(status == 0, shown.empty());
        return shown.empty() ? std::string() : shown.front();
    }
};

TEST_F(FeatureEditorTest, EachBodyTypeShowsItsRowsAndCaptions) {
    Editor& e = open(0);
    EXPECT_EQ(e.windowTitle(), "3D Model Interpretion");
    EXPECT_TRUE(e.Text_Length->isHidden());
    EXPECT_TRUE(e.Text_Plunge->isHidden());
    EXPECT_EQ(e.Grid_properties->height(), 3495 / 15);
    EXPECT_EQ(e.Grid_properties->y(), (1680 + 945 + 45) / 15);
    EXPECT_EQ(e.cell(5, 1), "2.670");
    EXPECT_EQ(e.cell(4, 1), "");
    struct Case {
        int type;
        const char* length;
        const char* width;
        const char* depth;
        bool plunge;
        bool strike;
    };
    const Case cases[] = {{1, "Diameter", "Width", "Depth", false, false},
                          {6, "Length", "Start Width", "End Width", true, true},
                          {7, "Length", "Depth extent", "Thickness", true, true},
                          {10, "Length", "Depth extent", "Tick Increment", false, true},
                          {13, "Radius", "Eccentricity", "Thickness", true, true}};
    for (const Case& c : cases) {
        e.Combo_body_type->setCurrentIndex(c.type);
        e.Combo_body_type_Click();
        EXPECT_EQ(e.Label_Length->text().toStdString(), c.length) << c.type;
        EXPECT_EQ(e.Label_Width->text().toStdString(), c.width) << c.type;
        EXPECT_EQ(e.Label_Depth->text().toStdString(), c.depth) << c.type;
        EXPECT_EQ(!e.Text_Plunge->isHidden(), c.plunge) << c.type;
        EXPECT_EQ(!e.Text_Strike->isHidden(), c.strike) << c.type;
        EXPECT_EQ(!e.Label_Strike->isHidden(), c.strike) << c.type;
        EXPECT_EQ(!e.HScroll_left_right->isHidden(), c.strike) << c.type;
    }
    e.Combo_body_type->setCurrentIndex(5);
    e.Combo_body_type_Click();
    EXPECT_FALSE(e.Check_line->isHidden());
    EXPECT_TRUE(e.Text_Depth->isHidden());
    EXPECT_EQ(e.Label_Strike->text(), "Dip Direction");
}

TEST_F(FeatureEditorTest, LoadingMakesConductivityAndResistivityReciprocalAndShowsEndPoints) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.Conductivity = 0.5f;
    f.Length = 100;
    f.Dip = 30;
    f.Strike = 90;
    f.LabelColour = -1;
    f.LineStyle = 9;
    Editor& e = open(5);
    EXPECT_FLOAT_EQ(f.Resistivity, 2.0f);
    EXPECT_EQ(e.cell(6, 1), "0.500");
    EXPECT_EQ(e.cell(7, 1), "2.000");
    EXPECT_EQ(f.LineStyle, 0);
    EXPECT_EQ(e.label_colour, 0xFFFFFF);
    // Line styles 0 to 5 are the list's; others load as 0.
    for (const auto& [style, shown] : {std::pair{5, 5}, std::pair{6, 0}, std::pair{-1, 0}, std::pair{0, 0}}) {
        f.LineStyle = style;
        e.load_interp();
        EXPECT_EQ(f.LineStyle, shown) << style;
        EXPECT_EQ(e.Combo_line_style->currentIndex(), shown) << style;
    }
    EXPECT_TRUE(e.Text_label_x_offset->text().isEmpty());
    e.Check_line->setChecked(true);
    e.Check_line_Click();
    EXPECT_EQ(e.Label_Length->text(), "End X");
    EXPECT_EQ(e.Text_Length->text(), "1086.6");
    EXPECT_EQ(e.Text_Dip->text(), "2000.0");
    EXPECT_EQ(e.Text_Strike->text(), "450.0");
    // Unloading an end point straight below and east of the start.
    e.Text_east->setText("0");
    e.Text_north->setText("0");
    e.Text_top->setText("0");
    e.Text_Length->setText("100");
    e.Text_Dip->setText("0");
    e.Text_Strike->setText("-100");
    EXPECT_EQ(validation(e), "");
    EXPECT_NEAR(f.Length, 141.42, 0.01);
    EXPECT_NEAR(f.Strike, 90.0f, 1e-3);
    EXPECT_NEAR(f.Dip, 45.0f, 1e-3);
}

TEST_F(FeatureEditorTest, ValidationStopsAtTheFirstFailureWithItsMessage) {
    Editor& e = open(1);
    EXPECT_EQ(validation(e), "");
    e.Text_Length->setText("0");
    EXPECT_EQ(validation(e), "TheDiameter value is not positive");
    e.set_cell(1, 1, " ");
    EXPECT_EQ(validation(e), "No Description has been specified");
    e.set_cell(1, 1, "Body");
    e.set_cell(2, 1, "1.5");
    EXPECT_EQ(validation(e), "The Anomaly Class is not a whole number");
    e.set_cell(2, 1, "2");

    e.Combo_body_type->setCurrentIndex(6);
    e.Combo_body_type_Click();
    e.Text_Width->setText("0");
    e.Text_Depth->setText("0");
    EXPECT_EQ(validation(e), "The start and end widths cannot both be zero");
    e.Text_Depth->setText("10");
    e.Text_Shell_Thickness->setText("1");
    EXPECT_EQ(validation(e), "The shell thickness cannot be specified for cone style bodies");
    e.Text_Width->setText("10");
    e.Text_Shell_Thickness->setText("5");
    EXPECT_EQ(validation(e), "The shell thickness must be less than the half-width");

    e.Combo_body_type->setCurrentIndex(3);
    e.Combo_body_type_Click();
    e.Text_Length->setText("100");
    e.Text_Width->setText("50");
    e.Text_Depth->setText("20");
    e.Text_Strike->setText("-360");
    e.Text_Plunge->setText("90");
    for (const char* dip : {"180", "-180"}) {
        e.Text_Dip->setText(dip);
        EXPECT_EQ(validation(e), "") << dip;
    }
    e.Text_Dip->setText("180.5");
    EXPECT_EQ(validation(e), "The Dip value is not valid");
    e.Text_Dip->setText("0");
    e.Text_Plunge->setText("90.1");
    EXPECT_EQ(validation(e), "The Plunge value is not valid");
    e.Text_Plunge->setText("0");
    e.Text_label_x_offset->setText("x");
    EXPECT_EQ(validation(e), "The Label x offset is not valid");
}

TEST_F(FeatureEditorTest, HollowAndSheetBodiesCheckTheirThicknessesAgainstTheirSizes) {
    Editor& e = open(1);
    struct Case {
        int type;
        const char* length;
        const char* width;
        const char* depth;
        const char* shell;
        const char* end;
        const char* message;
    };
    const Case cases[] = {
        // Cylinder/Cone: start and end widths, shell and end-cap thicknesses.
        {6, "100", "-1", "20", "0", "0", "The Start width cannot be negative"},
        {6, "100", "20", "-1", "0", "0", "The end width cannot be negative"},
        {6, "100", "20", "20", "4.9", "-1", "The end thickness cannot be negative"},
        {6, "100", "20", "20", "4.9", "50", "The end thickness cannot be greater than half the length"},
        {6, "100", "20", "20", "4.9", "49.9", ""},
        {6, "100", "20", "10", "5", "0", "The shell thickness must be less than the half-width"},
        // Ellipsoid: the shell thinner than the width and the depth.
        {2, "100", "50", "20", "50", "0", "The shell thickness must be less than the width"},
        {2, "100", "50", "20", "20", "0", "The shell thickness must be less than the depth"},
        {2, "100", "50", "20", "19.9", "0", ""},
        // Plate/Dyke: a thickness of 0 or more, the shell under half of each size.
        {7, "100", "50", "-1", "0", "0", "The sheet thickness cannot be negative"},
        {7, "100", "50", "0", "0", "0", ""},
        {7, "100", "50", "20", "10", "0", "The shell thickness must be less than the half the smallest dimension"},
        {7, "20", "50", "40", "10", "0", "The shell thickness must be less than the half the smallest dimension"},
        {7, "40", "20", "40", "10", "0", "The shell thickness must be less than the half the smallest dimension"},
        {7, "100", "50", "20", "9.9", "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + ": " + c.length + " " + c.width + " " + c.depth + " shell " + c.shell +
                     " end " + c.end);
        e.Combo_body_type->setCurrentIndex(c.type);
        e.Combo_body_type_Click();
        e.Text_Length->setText(c.length);
        e.Text_Width->setText(c.width);
        e.Text_Depth->setText(c.depth);
        e.Text_Shell_Thickness->setText(c.shell);
        e.Text_end_thickness->setText(c.end);
        EXPECT_EQ(validation(e), c.message);
        if (*c.message) continue;
        // Stored: the shell thickness, and the end-cap thickness of a Cylinder/Cone only.
        const InterpretationFeature& f = Module_interpretation::current_feature();
        EXPECT_FLOAT_EQ(f.shellThickness, std::stof(c.shell));
        if (c.type == 6) {
            EXPECT_FLOAT_EQ(f.endThickness, std::stof(c.end));
        } else {
            EXPECT_FLOAT_EQ(f.endThickness, 49.9f);  // as the Cylinder/Cone left it
        }
    }
}

TEST_F(FeatureEditorTest, UnloadingKeepsSmallConductivityEditsOutAndEmptiesUnsetBoth) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.Conductivity = 0.005f;
    Editor& e = open(3);
    e.set_cell(6, 1, "0.012");
    EXPECT_EQ(validation(e), "");
    EXPECT_FLOAT_EQ(f.Conductivity, 0.005f);
    e.set_cell(6, 1, "0.5");
    EXPECT_EQ(validation(e), "");
    EXPECT_FLOAT_EQ(f.Resistivity, 2.0f);
    e.set_cell(7, 1, "");
    EXPECT_EQ(validation(e), "");
    EXPECT_LE(f.Conductivity, -1e30f);
    EXPECT_LE(f.Resistivity, -1e30f);
    EXPECT_LE(f.SettingsBlock[4], -1e30f);  // no label offset given
    // A resistivity edit counts only when it differs by more than 0.01.
    e.set_cell(6, 1, "0");
    EXPECT_EQ(validation(e), "");
    EXPECT_EQ(f.Conductivity, 0.0f);
    EXPECT_EQ(f.Resistivity, 0.0f);
    e.set_cell(7, 1, "0.01");
    EXPECT_EQ(validation(e), "");
    EXPECT_EQ(f.Resistivity, 0.0f);
    e.set_cell(7, 1, "0.02");
    EXPECT_EQ(validation(e), "");
    EXPECT_FLOAT_EQ(f.Resistivity, 0.02f);
    EXPECT_FLOAT_EQ(f.Conductivity, 50.0f);
}

TEST_F(FeatureEditorTest, QuickDefinitionsMakeDrillholesAndFaultPlanes) {
    Editor& drill = open(0, Form_3D_interp::kQuickDrillhole);
    EXPECT_EQ(drill.windowTitle(), "Create Drillhole");
    EXPECT_EQ(drill.Label_strike_quick_def->text(), "Azimuth");
    EXPECT_TRUE(drill.Check_dip_direction->isHidden());
    EXPECT_EQ(Module_interpretation::current_feature().FeatureType, 5);
    Editor& fault = open(0, Form_3D_interp::kQuickFault);
    EXPECT_EQ(fault.windowTitle(), "Create Fault Plane");
    fault.Text_strike_quick_def->setText("120");
    std::int32_t status = -1;
    fault.check_validity_quick_def(status);
    EXPECT_EQ(status, 0);
    EXPECT_FLOAT_EQ(Module_interpretation::current_feature().Strike, 30.0f);
    fault.Check_dip_direction->setChecked(true);
    fault.check_validity_quick_def(status);
    EXPECT_FLOAT_EQ(Module_interpretation::current_feature().Strike, 120.0f);
    fault.Text_width_quick_def->setText("0");
    ui->calls.clear();
    fault.check_validity_quick_def(status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(messages().front(), "The Width value is not positive");
}

TEST_F(FeatureEditorTest, NudgesMoveAndTurnWithinTheirRangesAndRebuildOnlyAnAddedItem) {
    std::vector<std::int32_t> rebuilt;
    Form_3D_interp::editor_hooks().update_interpretation_feature = [&](std::int32_t item) { rebuilt.push_back(item); };
    Editor& e = open(3);
    for (int i = 0; i < 10; ++i) e.VScroll_up_down[0]->setValue(-1);
    EXPECT_NEAR(Module_interpretation::current_feature().East, 1100.0, 1e-6);
    EXPECT_EQ(e.Text_east->text(), "1100.0");
    EXPECT_EQ(e.VScroll_up_down[0]->value(), 0);
    EXPECT_TRUE(rebuilt.empty());  // a feature not yet added has no item

    Form_3D_interp::unload_editor();
    Module_interpretation::current_feature().East = 1000;
    Module_interpretation::current_feature().Dip = 180;
    Module_interpretation::current_feature().Strike = 90;
    Editor& added = open(3, Form_3D_interp::kFullEditor, 7);
    EXPECT_FALSE(added.Command_update->isHidden());
    added.VScroll_up_down[4]->setValue(-1);
    EXPECT_FLOAT_EQ(Module_interpretation::current_feature().Dip, 180.0f);
    EXPECT_TRUE(rebuilt.empty());
    added.VScroll_up_down[3]->setValue(-1);  // along the strike: 10 to the east
    EXPECT_NEAR(Module_interpretation::current_feature().East, 1010.0, 1e-3);
    added.HScroll_left_right->setValue(1);   // across it, to the right: 10 to the south
    EXPECT_NEAR(Module_interpretation::current_feature().North, 1990.0, 1e-3);
    EXPECT_EQ(rebuilt, (std::vector<std::int32_t>{7, 7}));
}

TEST_F(FeatureEditorTest, DoneAddsANewFeatureAndClosesEvenWhenTheAddingWasCancelled) {
    int adds = 0;
    Form_3D_interp::editor_hooks().add_interpretation_feature = [&](std::int32_t&, std::int32_t& status) {
        ++adds;
        status = -1;
    };
    Editor& e = open(3);
    e.Text_Length->setText("");
    e.Command_done_interp_Click();
    EXPECT_EQ(adds, 0);
    EXPECT_NE(Form_3D_interp::open_editor(), nullptr);
    e.Text_Length->setText("10");
    e.Command_done_interp_Click();
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(Form_3D_interp::open_editor(), nullptr);
    EXPECT_EQ(Form_3D_interp::state().mode, Form_3D_interp::kClosed);
}

TEST_F(FeatureEditorTest, UpdateAndSaveAsNewCallTheMainWindowForTheEditedItem) {
    std::vector<std::int32_t> rebuilt, offered;
    std::int32_t made = -1;  // the item the add-node dialog makes (-1: cancelled)
    Form_3D_interp::editor_hooks().update_interpretation_feature = [&](std::int32_t item) { rebuilt.push_back(item); };
    Form_3D_interp::editor_hooks().add_interpretation_feature = [&](std::int32_t& item, std::int32_t& status) {
        offered.push_back(item);
        if (made > 0) item = made;
        status = made > 0 ? 0 : -1;
    };
    Editor& e = open(3, Form_3D_interp::kFullEditor, 1);
    EXPECT_FALSE(e.Command_update->isHidden());
    EXPECT_TRUE(e.menu_save_new_item->isEnabled());
    e.Command_update_Click();
    EXPECT_EQ(rebuilt, (std::vector<std::int32_t>{1}));
    // Saved as new: the dialog is offered no item; cancelled, the editor keeps item 1.
    e.menu_save_new_item_Click();
    EXPECT_EQ(offered, (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(Form_3D_interp::state().item_index, 1);
    made = 9;
    e.menu_save_new_item_Click();
    EXPECT_EQ(offered, (std::vector<std::int32_t>{-1, -1}));
    EXPECT_EQ(Form_3D_interp::state().item_index, 9);
    e.Command_update_Click();
    EXPECT_EQ(rebuilt, (std::vector<std::int32_t>{1, 9}));
    // A failed validation calls nothing.
    e.Text_Length->setText("");
    e.Command_update_Click();
    e.menu_save_new_item_Click();
    EXPECT_EQ(rebuilt.size(), 2u);
    EXPECT_EQ(offered.size(), 2u);
}

TEST_F(FeatureEditorTest, BodyTypesBeyondTheListOpenAsAPoint) {
    for (const std::int32_t type : {-1, 14}) {
        Editor& e = open(type);
        EXPECT_EQ(Module_interpretation::current_feature().FeatureType, 0) << type;
        EXPECT_EQ(e.Combo_body_type->currentIndex(), 0) << type;
        Form_3D_interp::unload_editor();
    }
}

TEST_F(FeatureEditorTest, GridClicksOpenTheEditorOfTheClickedRow) {
    Editor& e = open(3);
    e.Grid_properties_Click(5, 1);  // Density: its bounds
    EXPECT_FALSE(e.Frame_property_bounds->isHidden());
    EXPECT_TRUE(e.Frame_remanence->isHidden());
    EXPECT_EQ(e.Frame_property_bounds->title(), "Density (g/cc) bounds");
    EXPECT_EQ(e.Text_property_value[0]->text(), "2.670");
    e.Grid_properties_Click(4, 1);  // Susceptibility: its bounds and the remanence
    EXPECT_EQ(e.Frame_property_bounds->title(), "Susceptability (x10^-6 SI) bounds");
    EXPECT_FALSE(e.Frame_remanence->isHidden());
    for (const int row : {2, 3}) {  // anomaly class and author: the one-line box over the cell
        e.Grid_properties_Click(row, 1);
        EXPECT_TRUE(e.Frame_property_bounds->isHidden()) << row;
        EXPECT_TRUE(e.Frame_remanence->isHidden()) << row;
        EXPECT_FALSE(e.Text_edit->isHidden()) << row;
        EXPECT_EQ(e.Text_edit->text().toStdString(), e.cell(row, 1)) << row;
    }
    e.Grid_properties_Click(1, 1);  // the description: the multi-line box
    EXPECT_TRUE(e.Text_edit->isHidden());
    EXPECT_FALSE(e.Text_edit_multiline->isHidden());
    EXPECT_EQ(e.Text_edit_multiline->toPlainText(), "A body");
}

TEST_F(FeatureEditorTest, PolygonSetsAreNotOpenedSoTheirVerticesAreNeverLost) {
    Module_interpretation::current_feature().FeatureType = 100;
    Form_3D_interp::state().mode = Form_3D_interp::kFullEditor;
    EXPECT_EQ(Form_3D_interp::show_editor(window.get()), nullptr);
    EXPECT_EQ(Form_3D_interp::state().mode, Form_3D_interp::kClosed);
    EXPECT_EQ(Module_interpretation::current_feature().FeatureType, 100);
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(FeatureEditorTest, PropertyRowsAreRenamedRemovedAndFilledFromARockType) {
    Form_3D_interp::RockTypeProperties rock;
    rock.name = "Gabbro";
    rock.properties[1] = {2.671f, 2.5f, 2.9f, 0, 0};
    rock.properties[2] = {0.0025f, 0, 0, 0, 0};
    Form_3D_interp::editor_hooks().rock_types = [rock] { return std::vector<Form_3D_interp::RockTypeProperties>{rock}; };
    InterpretationFeature& f = Module_interpretation::current_feature();
    for (std::size_t p = 1; p <= 4; ++p) {
        f.PropertyName[p] = "P" + std::to_string(p);
        f.PropertyValue[p] = std::to_string(p);
    }
    Editor& e = open(3);
    EXPECT_FALSE(e.Frame_rock_properties->isHidden());
    ui->plan_input(std::string());  // an empty name: remove property 2
    ui->plan_message_answer(platform::vbYes);
    e.Grid_properties_Click(10, 1);
    EXPECT_EQ(e.cell(10, 0), "P3");
    EXPECT_EQ(e.cell(11, 1), "4");
    EXPECT_EQ(e.cell(12, 0), "");
    e.Combo_rock_name->setCurrentIndex(0);
    e.Command_copy_properties_Click();
    EXPECT_EQ(e.cell(5, 1), "2.671");
    EXPECT_EQ(e.cell(6, 1), "0.0025");
    EXPECT_EQ(e.cell(12, 0), "Rock Type");
    EXPECT_EQ(e.cell(12, 1), "Gabbro");
    EXPECT_FLOAT_EQ(e.property_bounds[1][1], 2.9f);
}

TEST_F(FeatureEditorTest, TheEditorWindowPaints) {
    Editor& e = open(7);
    QApplication::processEvents();
    const QImage picture = e.grab().toImage();
    EXPECT_GT(picture.width(), 600);
    EXPECT_TRUE(graphics_test::save_picture(picture, "interpretation_feature_editor.png"));
}

} // namespace
