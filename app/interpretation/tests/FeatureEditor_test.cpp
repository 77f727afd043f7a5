// The interpretation feature editor on real widgets: loading by body type, the
// validation messages, unloading (end points, reciprocal conductivity), the quick
// definitions, nudges and the buttons' calls to the main window.
#include "app/interpretation/Form_3D_interp.h"
#include "app/interpretation/tests/InterpretationTestSupport.h"

#include "app/graphics/tests/TestPictures.h"
#include "base/BasicNumbers.h"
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
#include <QTest>

namespace {

using Editor = Form_3D_interp::Form_3D_interp;

// Drives the real feature editor through its widgets and handlers and checks what it shows, stores
// and asks for. A test fills the shared current feature, calls open() with a body type, a mode and
// an item index, edits boxes or grid cells, and then reads back the widgets, the feature or the
// message returned by validation(). The editor works on that same global feature, so a reference
// taken before opening sees what is stored later. Calls to the main window are caught by lambdas
// placed in editor_hooks(), and dialog answers are planned on the fake ui before the action that
// needs them.
class FeatureEditorTest : public interptest::InterpretationTest {
protected:
    void SetUp() override {
        InterpretationTest::SetUp();
        Form_3D_interp::reset_state();
        // Hooks set by a test capture its local variables by reference, so they are replaced by
        // empty ones before and after each test; a hook left behind would write to variables that
        // are gone.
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
        // The value -1e32 marks a number as unset. The editor shows it as an empty cell, and the
        // tests recognise it as anything at or below -1e30.
        f.Susceptibility = -1e32f;
        f.Density = 2.67f;
        f.Conductivity = -1e32f;
        f.Resistivity = -1e32f;
        f.Chargeability = -1e32f;
        f.SettingsBlock[0] = 2.5f;
        // Slots 4 to 6 hold the label offsets. With the first one unset the offset boxes open
        // empty.
        f.SettingsBlock[4] = -1e32f;
    }
    void TearDown() override {
        // The editor goes first, while the window it was opened on and the hooks still exist.
        Form_3D_interp::unload_editor();
        Form_3D_interp::editor_hooks() = Form_3D_interp::EditorHooks{};
        InterpretationTest::TearDown();
    }
    // The defaults give the full editor on a feature not yet added, which item index -1 stands
    // for. Type, mode and item are written to the shared state before show_editor, which takes no
    // such arguments.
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
        // Drops earlier messages, so that messages() holds those of this check alone.
        ui->calls.clear();
        std::int32_t status = 0;
        // A passing check also stores the boxes in the current feature; tests rely on that when
        // they read the feature after an empty answer.
        e.check_validity(status);
        const std::vector<std::string> shown = messages();
        // Status and message must agree: a refusal without a message, or a message with status 0,
        // fails the test here.
        EXPECT_EQ(status == 0, shown.empty());
        return shown.empty() ? std::string() : shown.front();
    }
};

// Checks the point layout as opened, then changes the type on the same open editor, so rows hidden
// for one type must come back for the next.
TEST_F(FeatureEditorTest, EachBodyTypeShowsItsRowsAndCaptions) {
    Editor& e = open(0);
    EXPECT_EQ(e.windowTitle(), "3D Model Interpretion");
    EXPECT_TRUE(e.Text_Length->isHidden());
    EXPECT_TRUE(e.Text_Plunge->isHidden());
    // The sums come to a height of 233 and a top of 178 pixels for the point layout.
    EXPECT_EQ(e.Grid_properties->height(), 3495 / 15);
    EXPECT_EQ(e.Grid_properties->y(), (1680 + 945 + 45) / 15);
    // Names take a third of the grid, values the rest less the scroll bar.
    const int grid_width = e.Grid_properties->width();
    EXPECT_NEAR(e.Grid_properties->columnWidth(0), grid_width / 3.0, 1.0);
    EXPECT_LT(e.Grid_properties->columnWidth(0) + e.Grid_properties->columnWidth(1), grid_width);
    EXPECT_GT(e.Grid_properties->columnWidth(1), grid_width / 2);
    // Row 5 is the density, shown with three decimals; row 4 is the susceptibility, empty because
    // SetUp left it unset.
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
        // Setting the index from code emits no activated signal in Qt, so the handler is called
        // directly.
        e.Combo_body_type_Click();
        EXPECT_EQ(e.Label_Length->text().toStdString(), c.length) << c.type;
        EXPECT_EQ(e.Label_Width->text().toStdString(), c.width) << c.type;
        EXPECT_EQ(e.Label_Depth->text().toStdString(), c.depth) << c.type;
        EXPECT_EQ(!e.Text_Plunge->isHidden(), c.plunge) << c.type;
        EXPECT_EQ(!e.Text_Strike->isHidden(), c.strike) << c.type;
        EXPECT_EQ(!e.Label_Strike->isHidden(), c.strike) << c.type;
        EXPECT_EQ(!e.HScroll_left_right->isHidden(), c.strike) << c.type;
    }
    // Type 5 is the one checked here for the end-point box; it has no depth, and its strike box is
    // captioned as a dip direction.
    e.Combo_body_type->setCurrentIndex(5);
    e.Combo_body_type_Click();
    EXPECT_FALSE(e.Check_line->isHidden());
    EXPECT_TRUE(e.Text_Depth->isHidden());
    EXPECT_EQ(e.Label_Strike->text(), "Dip Direction");
}

// Follows one line body through load, end-point display, unload and back. The steps build on each
// other: the boxes filled for one check are the starting point of the next.
TEST_F(FeatureEditorTest, LoadingMakesConductivityAndResistivityReciprocalAndShowsEndPoints) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.Conductivity = 0.5f;
    f.Length = 100;
    f.Dip = 30;
    f.Strike = 90;
    // Both values are outside what the editor can show: the colour -1 loads as white and the line
    // style 9 as 0.
    f.LabelColour = -1;
    f.LineStyle = 9;
    Editor& e = open(5);
    // Loading fills the missing resistivity with 1 / 0.5 = 2 in the feature itself, before any
    // edit.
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
    // With end points on, the length, dip and strike boxes hold the end's X, Y and Z. From (1000,
    // 2000, 500), length 100, dip 30 and strike 90 give X = 1000 + 100 cos 30 = 1086.6, Y = 2000
    // and Z = 500 - 100 sin 30 = 450.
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
    // From (0, 0, 0) to (100, 0, -100) the length is the square root of 20000, the strike is due
    // east and the drop equals the horizontal distance, so the dip is 45.
    EXPECT_NEAR(f.Length, 141.42, 0.01);
    EXPECT_NEAR(f.Strike, 90.0f, 1e-3);
    EXPECT_NEAR(f.Dip, 45.0f, 1e-3);
    // Switching end points off with the end straight below the start: Dip 90, Length the depth difference.
    e.Text_Length->setText("0");
    e.Text_Dip->setText("0");
    e.Text_Strike->setText("-250");
    e.Check_line->setChecked(false);
    // The handler reads the boxes as an end point and writes them back as length, dip and strike.
    // They must therefore hold the end point before the box is unchecked.
    e.Check_line_Click();
    EXPECT_NEAR(f.Dip, 90.0f, 1e-3);
    EXPECT_NEAR(f.Length, 250.0, 1e-3);
    EXPECT_EQ(e.Label_Length->text(), "Length");
    EXPECT_EQ(e.Text_Length->text(), "250.000");
    EXPECT_EQ(e.Text_Dip->text(), "90.0");
    // And on again: the length, dip and strike become the end point once more.
    e.Check_line->setChecked(true);
    e.Check_line_Click();
    // Top 0 less 250 sin 90 gives -250 again, so switching back and forth loses nothing.
    EXPECT_EQ(e.Text_Strike->text(), "-250.0");
}

// Several boxes are left wrong at once on purpose, which shows the order in which the checks run
// as well as their messages.
TEST_F(FeatureEditorTest, ValidationStopsAtTheFirstFailureWithItsMessage) {
    Editor& e = open(1);
    EXPECT_EQ(validation(e), "");
    e.Text_Length->setText("0");
    EXPECT_EQ(validation(e), "TheDiameter value is not positive");
    e.set_cell(1, 1, " ");
    // The length is still 0 here, so the description is checked before the sizes; the same holds
    // for the anomaly class below.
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
    // A start width of 0 with an end width of 10 is a body that runs to a point, and any shell
    // thickness is refused for it.
    EXPECT_EQ(validation(e), "The shell thickness cannot be specified for cone style bodies");
    e.Text_Width->setText("10");
    e.Text_Shell_Thickness->setText("5");
    // Both widths are 10, so the half-width is 5 and a shell of exactly 5 is already too thick.
    EXPECT_EQ(validation(e), "The shell thickness must be less than the half-width");

    e.Combo_body_type->setCurrentIndex(3);
    e.Combo_body_type_Click();
    e.Text_Length->setText("100");
    e.Text_Width->setText("50");
    e.Text_Depth->setText("20");
    // Strike -360 and plunge 90 are the ends of their ranges and must pass, together with both dip
    // limits in the loop.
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
    // The plunge is put right first, otherwise its message would come before the one for the label
    // offset.
    e.Text_Plunge->setText("0");
    e.Text_label_x_offset->setText("x");
    EXPECT_EQ(validation(e), "The Label x offset is not valid");
}

// Changes one box per case and leaves the rest valid, so the message can come from that box alone.
// The same box is named differently by body type, and the message has to follow the caption.
TEST_F(FeatureEditorTest, SizeAndAngleBoxesAreCheckedByTheirCaptionsAndRanges) {
    Editor& e = open(3);
    struct Case {
        int type;
        // A pointer to a data member lets the table name a box without an editor; it is resolved
        // against the open one inside the loop.
        QLineEdit* Editor::*box;
        const char* text;
        const char* message;
    };
    // The width rule depends on the type: 3, 5 and 7 need a positive value, 10 takes any number,
    // and 6 takes 0 here because the end width is 10, so the two are not both zero.
    const Case cases[] = {
        {5, &Editor::Text_Width, "0", "The Width value is not positive"},
        {5, &Editor::Text_Width, "0.001", ""},
        {3, &Editor::Text_Width, "0", "The Width value is not positive"},
        {7, &Editor::Text_Width, "0", "The Depth extent value is not positive"},
        {10, &Editor::Text_Width, "0", ""},
        {10, &Editor::Text_Width, "-5", ""},
        {6, &Editor::Text_Width, "0", ""},
        {3, &Editor::Text_Width, "", "No Width value has been specified"},
        {3, &Editor::Text_Width, "wide", "The Width value is not numeric"},
        {9, &Editor::Text_Depth, "0", "The Tick Increment value is not positive"},
        {9, &Editor::Text_Depth, "", "No Tick Increment value has been specified"},
        {3, &Editor::Text_Depth, "0", "The Depth value is not positive"},
        {13, &Editor::Text_Depth, "0", "The Thickness value is not positive"},
        {3, &Editor::Text_Length, "-1", "TheLength value is not positive"},
        {13, &Editor::Text_Length, "x", "The Radius value is not numeric"},
        {3, &Editor::Text_Strike, "360", ""},
        {3, &Editor::Text_Strike, "360.5", "The Strike value is not valid"},
        {3, &Editor::Text_Strike, "-360.5", "The Strike value is not valid"},
        {3, &Editor::Text_Plunge, "-90", ""},
        {3, &Editor::Text_Plunge, "-90.1", "The Plunge value is not valid"},
        {3, &Editor::Text_Dip, "-180.5", "The Dip value is not valid"},
        {3, &Editor::Text_Dip, "", "No Dip value has been specified"},
        // A box the body type hides is not checked.
        {0, &Editor::Text_Width, "", ""},
        {1, &Editor::Text_Dip, "x", ""},
        {5, &Editor::Text_Plunge, "x", ""},
        {5, &Editor::Text_Depth, "", ""},
        {8, &Editor::Text_Depth, "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + ": '" + c.text + "'");
        e.Combo_body_type->setCurrentIndex(c.type);
        e.Combo_body_type_Click();
        // The boxes are reset after the type change and before the case's own text. Sizes of 10
        // with zero angles and thicknesses pass for the types in the table.
        for (QLineEdit* b : {e.Text_Length, e.Text_Width, e.Text_Depth}) b->setText("10");
        for (QLineEdit* b : {e.Text_Dip, e.Text_Strike, e.Text_Plunge, e.Text_Shell_Thickness, e.Text_end_thickness,
                             e.Text_max_triangle_size})
            b->setText("0");
        (e.*c.box)->setText(c.text);
        EXPECT_EQ(validation(e), c.message);
    }
}

// Tests the limits from both sides: a thickness exactly at a limit is refused and one 0.1 below it
// passes. For type 6 the width and depth boxes are the start and end widths.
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
    // The smaller size decides. Type 6 with widths 20 and 10 has a half-width of 5 and refuses a
    // shell of 5; with a length of 100 an end cap of 50 is refused. Type 2 compares the shell with
    // the whole width and depth, not half of them. Type 7 refuses a shell of 10 as soon as the
    // length, width or depth is 20.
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
        // The feature is compared only after a passing check, as a refused one has nothing stored
        // to compare.
        if (*c.message) continue;
        // Stored: the shell thickness, and the end-cap thickness of a Cylinder/Cone only.
        const InterpretationFeature& f = Module_interpretation::current_feature();
        EXPECT_FLOAT_EQ(f.shellThickness, std::stof(c.shell));
        if (c.type == 6) {
            EXPECT_FLOAT_EQ(f.endThickness, std::stof(c.end));
        } else {
            // This depends on the order of the table: the passing type 6 case with 49.9 has to run
            // before the passing cases of types 2 and 7.
            EXPECT_FLOAT_EQ(f.endThickness, 49.9f);  // as the Cylinder/Cone left it
        }
    }
}

// An edit of conductivity or resistivity counts only when it differs from the stored value by more
// than 0.01; one that counts sets the other to its reciprocal.
TEST_F(FeatureEditorTest, UnloadingKeepsSmallConductivityEditsOutAndEmptiesUnsetBoth) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.Conductivity = 0.005f;
    Editor& e = open(3);
    // The change from 0.005 to 0.012 is 0.007, too small to count, so the stored value stays. The
    // edit to 0.5 below counts and gives a resistivity of 2.
    e.set_cell(6, 1, "0.012");
    EXPECT_EQ(validation(e), "");
    EXPECT_FLOAT_EQ(f.Conductivity, 0.005f);
    e.set_cell(6, 1, "0.5");
    EXPECT_EQ(validation(e), "");
    EXPECT_FLOAT_EQ(f.Resistivity, 2.0f);
    // Emptying one of the pair unsets both, since neither can be kept without its reciprocal.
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
    // From 0 to 0.02 is more than 0.01, so the edit counts, and 1 / 0.02 gives a conductivity of
    // 50.
    EXPECT_FLOAT_EQ(f.Resistivity, 0.02f);
    EXPECT_FLOAT_EQ(f.Conductivity, 50.0f);
}

// The quick modes choose the body type themselves: type 0 is passed in, and the drillhole mode
// turns it into 5.
TEST_F(FeatureEditorTest, QuickDefinitionsMakeDrillholesAndFaultPlanes) {
    Editor& drill = open(0, Form_3D_interp::kQuickDrillhole);
    EXPECT_EQ(drill.windowTitle(), "Create Drillhole");
    EXPECT_EQ(drill.Label_strike_quick_def->text(), "Azimuth");
    EXPECT_TRUE(drill.Check_dip_direction->isHidden());
    EXPECT_EQ(Module_interpretation::current_feature().FeatureType, 5);
    // This opens a second editor while the first is up; the drillhole's reference is not used
    // after this line.
    Editor& fault = open(0, Form_3D_interp::kQuickFault);
    EXPECT_EQ(fault.windowTitle(), "Create Fault Plane");
    fault.Text_strike_quick_def->setText("120");
    // Starts at -1 so that a 0 afterwards must have been written by the check.
    std::int32_t status = -1;
    fault.check_validity_quick_def(status);
    EXPECT_EQ(status, 0);
    // Until the check box is ticked, the strike box holds a dip direction, and the strike is 90
    // less: 120 gives 30. Ticked, the same text is stored as the strike itself.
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

// A nudge changes the feature at once, without a validation. The hook is called only when the
// feature has an item and the value really changed.
TEST_F(FeatureEditorTest, NudgesMoveAndTurnWithinTheirRangesAndRebuildOnlyAnAddedItem) {
    std::vector<std::int32_t> rebuilt;
    Form_3D_interp::editor_hooks().update_interpretation_feature = [&](std::int32_t item) { rebuilt.push_back(item); };
    Editor& e = open(3);
    // The bar must spring back to 0 after each step; if it stayed at -1, setting -1 again would be
    // no change and emit no signal. Ten steps of 10 move the feature 100 to the east.
    for (int i = 0; i < 10; ++i) e.VScroll_up_down[0]->setValue(-1);
    EXPECT_NEAR(Module_interpretation::current_feature().East, 1100.0, 1e-6);
    EXPECT_EQ(e.Text_east->text(), "1100.0");
    EXPECT_EQ(e.VScroll_up_down[0]->value(), 0);
    EXPECT_TRUE(rebuilt.empty());  // a feature not yet added has no item

    // The fields are changed while no editor is open, so that the next one loads them.
    Form_3D_interp::unload_editor();
    Module_interpretation::current_feature().East = 1000;
    Module_interpretation::current_feature().Dip = 180;
    Module_interpretation::current_feature().Strike = 90;
    Editor& added = open(3, Form_3D_interp::kFullEditor, 7);
    EXPECT_FALSE(added.Command_update->isHidden());
    // The dip is already at its upper limit of 180, so the step is refused and nothing is rebuilt.
    added.VScroll_up_down[4]->setValue(-1);
    EXPECT_FLOAT_EQ(Module_interpretation::current_feature().Dip, 180.0f);
    EXPECT_TRUE(rebuilt.empty());
    added.VScroll_up_down[3]->setValue(-1);  // along the strike: 10 to the east
    EXPECT_NEAR(Module_interpretation::current_feature().East, 1010.0, 1e-3);
    added.HScroll_left_right->setValue(1);   // across it, to the right: 10 to the south
    EXPECT_NEAR(Module_interpretation::current_feature().North, 1990.0, 1e-3);
    // Two moves give two rebuilds of item 7; the refused dip step adds none.
    EXPECT_EQ(rebuilt, (std::vector<std::int32_t>{7, 7}));
}

// Covers single steps of the bars for north, top, dip, strike, plunge and sideways movement, each
// from a freshly loaded feature. Besides the changed value, all the others are compared, so a bar
// wired to the wrong field or box shows up.
TEST_F(FeatureEditorTest, AngleAndPositionNudgesStepWithinTheirBoundsAndShowInTheirOwnBox) {
    std::vector<std::int32_t> rebuilt;
    Form_3D_interp::editor_hooks().update_interpretation_feature = [&](std::int32_t item) { rebuilt.push_back(item); };
    struct Case {
        int bar;    // 0 to 6 vertical, 7 the horizontal bar
        int arrow;  // -1 the upper (left) arrow, 1 the lower (right) one
        float dip, strike, plunge;
        double east, north, top;  // after the nudge, from 1000, 2000, 500
        float dip_after, strike_after, plunge_after;
        bool rebuilt;
    };
    // Positions move by 10 and angles by 1. A dip of 179 goes to 180, but -180 stays where it is;
    // a strike of -359 goes to -360, and 360 stays. A step refused at a limit must not call the
    // hook.
    const Case cases[] = {
        {1, -1, 10, 0, 5, 1000, 2010, 500, 10, 0, 5, true},
        {2, 1, 10, 0, 5, 1000, 2000, 490, 10, 0, 5, true},
        {4, -1, 179, 20, 5, 1000, 2000, 500, 180, 20, 5, true},
        {4, 1, -180, 20, 5, 1000, 2000, 500, -180, 20, 5, false},
        {5, -1, 10, 90, 5, 1000, 2000, 500, 10, 91, 5, true},
        {5, -1, 10, 360, 5, 1000, 2000, 500, 10, 360, 5, false},
        {5, 1, 10, -359, 5, 1000, 2000, 500, 10, -360, 5, true},
        {6, -1, 90, 20, 0, 1000, 2000, 500, 90, 20, 1, true},
        {6, -1, 10, 20, 90, 1000, 2000, 500, 10, 20, 90, false},
        {6, 1, 10, 20, -90, 1000, 2000, 500, 10, 20, -90, false},
        {7, -1, 10, 0, 5, 990, 2000, 500, 10, 0, 5, true},  // strike 0: the left arrow steps west
        {7, 1, 10, 90, 5, 1000, 1990, 500, 10, 90, 5, true}, // strike 90: the right arrow steps south
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bar " + std::to_string(c.bar) + " arrow " + std::to_string(c.arrow));
        // Closed before the feature is refilled, so that the editor opened below loads this case's
        // values and no earlier one is left showing them.
        Form_3D_interp::unload_editor();
        rebuilt.clear();
        InterpretationFeature& f = Module_interpretation::current_feature();
        f.East = 1000;
        f.North = 2000;
        f.Top = 500;
        f.Dip = c.dip;
        f.Strike = c.strike;
        f.Plunge = c.plunge;
        Editor& e = open(3, Form_3D_interp::kFullEditor, 7);
        // Bars 0 to 6 are elements of the vertical array; 7 is the table's own number for the
        // horizontal bar.
        QScrollBar* bar = c.bar < 7 ? e.VScroll_up_down[static_cast<std::size_t>(c.bar)] : e.HScroll_left_right;
        bar->setValue(c.arrow);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_NEAR(f.East, c.east, 1e-3);
        EXPECT_NEAR(f.North, c.north, 1e-3);
        EXPECT_NEAR(f.Top, c.top, 1e-3);
        EXPECT_FLOAT_EQ(f.Dip, c.dip_after);
        EXPECT_FLOAT_EQ(f.Strike, c.strike_after);
        EXPECT_FLOAT_EQ(f.Plunge, c.plunge_after);
        // Each box shows its own value: the changed one its new value, the others as loaded.
        EXPECT_EQ(e.Text_east->text().toStdString(), base::Format(c.east, "0.0"));
        EXPECT_EQ(e.Text_north->text().toStdString(), base::Format(c.north, "0.0"));
        EXPECT_EQ(e.Text_top->text().toStdString(), base::Format(c.top, "0.0"));
        EXPECT_EQ(e.Text_Dip->text().toStdString(), base::Format(c.dip_after, "0.0"));
        EXPECT_EQ(e.Text_Strike->text().toStdString(), base::Format(c.strike_after, "0.0"));
        EXPECT_EQ(e.Text_Plunge->text().toStdString(), base::Format(c.plunge_after, "0.0"));
        // An accepted step rebuilds the item exactly once.
        EXPECT_EQ(rebuilt, c.rebuilt ? std::vector<std::int32_t>{7} : std::vector<std::int32_t>{});
    }
}

// The dialog result tells the caller how the editor was left: 0 for Done and -1 for Cancel, in the
// full and the quick modes alike.
TEST_F(FeatureEditorTest, ButtonsLeaveTheirDialogResultAndCloseTheEditor) {
    struct Case {
        std::int32_t mode;
        bool done;
        std::int16_t result;
    };
    const Case cases[] = {{Form_3D_interp::kFullEditor, true, 0},
                          {Form_3D_interp::kFullEditor, false, -1},
                          {Form_3D_interp::kQuickDrillhole, true, 0},
                          {Form_3D_interp::kQuickFault, true, 0},
                          {Form_3D_interp::kQuickFault, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.done ? " Done" : " Cancel"));
        Editor& e = open(3, c.mode);
        // 5 is neither of the two results, so a button that left the result alone would be
        // noticed.
        program::state().dialog_result = 5;
        // The full editor and the quick definitions have separate pairs of buttons.
        QPushButton* button = c.mode == Form_3D_interp::kFullEditor
                                  ? (c.done ? e.Command_done_interp : e.Command_cancel_interp)
                                  : (c.done ? e.Command_done_quick_def : e.Command_cancel_quick_def);
        button->click();
        EXPECT_EQ(program::state().dialog_result, c.result);
        EXPECT_EQ(Form_3D_interp::state().mode, Form_3D_interp::kClosed);
        EXPECT_EQ(Form_3D_interp::open_editor(), nullptr);
    }
    // A quick definition that fails its checks stays open with the result as it was.
    Editor& e = open(3, Form_3D_interp::kQuickDrillhole);
    program::state().dialog_result = 5;
    // A blank name is refused, so Done neither writes a result nor closes the window.
    e.Text_label_quick_def->setText(" ");
    e.Command_done_quick_def->click();
    EXPECT_EQ(program::state().dialog_result, 5);
    EXPECT_EQ(Form_3D_interp::open_editor(), &e);
    EXPECT_EQ(messages(), (std::vector<std::string>{"No Name has been specified"}));
}

// Done validates first and adds afterwards. A failed check keeps the editor open and does not
// reach the hook; once the hook has been called, the editor closes whatever status comes back.
TEST_F(FeatureEditorTest, DoneAddsANewFeatureAndClosesEvenWhenTheAddingWasCancelled) {
    int adds = 0;
    Form_3D_interp::editor_hooks().add_interpretation_feature = [&](std::int32_t&, std::int32_t& status) {
        ++adds;
        // Status -1 plays the part of a user who cancels the add dialog.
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

// Update rebuilds the item being edited, while saving as new goes through the add hook and, if
// that succeeds, makes the new item the edited one.
TEST_F(FeatureEditorTest, UpdateAndSaveAsNewCallTheMainWindowForTheEditedItem) {
    std::vector<std::int32_t> rebuilt, offered;
    std::int32_t made = -1;  // the item the add-node dialog makes (-1: cancelled)
    Form_3D_interp::editor_hooks().update_interpretation_feature = [&](std::int32_t item) { rebuilt.push_back(item); };
    // The item is passed by reference in both directions: it arrives as the item offered and goes
    // back as the item made. It is left alone when the add is cancelled.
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
    // The later update has to go to item 9, which shows that the editor took over the new index
    // and dropped item 1.
    e.Command_update_Click();
    EXPECT_EQ(rebuilt, (std::vector<std::int32_t>{1, 9}));
    // A failed validation calls nothing.
    e.Text_Length->setText("");
    e.Command_update_Click();
    e.menu_save_new_item_Click();
    EXPECT_EQ(rebuilt.size(), 2u);
    EXPECT_EQ(offered.size(), 2u);
}

// A quick definition opened without an item is added on its first update and keeps the index the
// hook returns, so further updates rebuild that item instead of adding another.
TEST_F(FeatureEditorTest, QuickUpdateAddsANewFeatureOnceAndThenRebuildsIt) {
    std::vector<std::int32_t> rebuilt, offered;
    std::int32_t made = 12;  // the item the add-node dialog makes (-1: cancelled)
    Form_3D_interp::editor_hooks().update_interpretation_feature = [&](std::int32_t item) { rebuilt.push_back(item); };
    Form_3D_interp::editor_hooks().add_interpretation_feature = [&](std::int32_t& item, std::int32_t& status) {
        offered.push_back(item);
        if (made > 0) item = made;
        status = made > 0 ? 0 : -1;
    };
    Editor& fault = open(0, Form_3D_interp::kQuickFault);
    fault.Text_strike_quick_def->setText("120");
    fault.Command_update_quick_def->click();
    EXPECT_EQ(offered, (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(rebuilt, (std::vector<std::int32_t>{12}));  // added and rebuilt at once
    // The box holds the dip direction 120, which is stored as strike 30.
    EXPECT_FLOAT_EQ(Module_interpretation::current_feature().Strike, 30.0f);
    fault.Command_update_quick_def->click();
    EXPECT_EQ(offered.size(), 1u);
    EXPECT_EQ(rebuilt, (std::vector<std::int32_t>{12, 12}));
    // With the feature added, the strike box switch updates it at once.
    fault.Check_dip_direction->click();
    EXPECT_EQ(fault.Label_strike_quick_def->text(), "Strike");
    EXPECT_EQ(rebuilt, (std::vector<std::int32_t>{12, 12, 12}));
    EXPECT_FLOAT_EQ(Module_interpretation::current_feature().Strike, 120.0f);
    // A failed check adds and rebuilds nothing.
    fault.Text_dip_quick_def->setText("");
    fault.Command_update_quick_def->click();
    EXPECT_EQ(rebuilt.size(), 3u);

    // A cancelled add leaves the feature unadded: nothing is rebuilt, and the
    // strike box switch only changes its caption.
    made = -1;
    offered.clear();
    rebuilt.clear();
    // open() puts the item index back to -1, so this editor starts again with a feature that has
    // not been added.
    Editor& other = open(0, Form_3D_interp::kQuickFault);
    other.Command_update_quick_def->click();
    EXPECT_EQ(offered, (std::vector<std::int32_t>{-1}));
    EXPECT_TRUE(rebuilt.empty());
    EXPECT_EQ(Form_3D_interp::state().item_index, -1);
    other.Check_dip_direction->click();
    EXPECT_EQ(other.Label_strike_quick_def->text(), "Strike");
    // The switch must not try the add again: the one offer comes from the update click.
    EXPECT_EQ(offered.size(), 1u);
}

// The picks run on one open editor, so each starts from the colour the previous one left; the
// cancelled pick must still show the green chosen before it.
TEST_F(FeatureEditorTest, TheLabelColourIsChosenOnTheSwatchAndCancellingKeepsIt) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.LabelColour = 0x0000FF;
    Editor& e = open(3);
    EXPECT_EQ(e.label_colour, 0x0000FF);
    // The lowest byte of a stored colour is red, so 0x0000FF appears as (255, 0, 0).
    EXPECT_EQ(e.Text_label_colour->palette().color(QPalette::Base), QColor(255, 0, 0));
    struct Pick {
        bool accepted;
        std::uint32_t colour;
        std::int32_t shown, stored;
    };
    const Pick picks[] = {{true, 0x00FF00, 0x00FF00, 0x00FF00},
                          {false, 0x123456, 0x00FF00, 0x00FF00},  // cancelled: no change
                          {true, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},  // white: unset when unloaded, white again when reloaded
                          {true, 0x000000, 0x000000, 0x000000}};
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.colour);
        platform::ColourDialogResult answer;
        answer.accepted = p.accepted;
        answer.colour = p.colour;
        // The answer is planned before the click, because the dialog is opened and answered while
        // the click is handled.
        ui->plan_colour(answer);
        QTest::mouseClick(e.Text_label_colour, Qt::LeftButton);
        EXPECT_EQ(e.label_colour, p.shown);
        EXPECT_EQ(validation(e), "");
        EXPECT_EQ(f.LabelColour, p.stored);
    }
    EXPECT_EQ(e.Text_label_colour->palette().color(QPalette::Base), QColor(0, 0, 0));
}

// The list runs from 0 to 13, and -1 and 14 lie just outside it. The feature's own type is changed
// to 0, not only the selection shown.
TEST_F(FeatureEditorTest, BodyTypesBeyondTheListOpenAsAPoint) {
    for (const std::int32_t type : {-1, 14}) {
        Editor& e = open(type);
        EXPECT_EQ(Module_interpretation::current_feature().FeatureType, 0) << type;
        EXPECT_EQ(e.Combo_body_type->currentIndex(), 0) << type;
        // Closed inside the loop so that the second type is loaded by an editor of its own.
        Form_3D_interp::unload_editor();
    }
}

// A click has two duties: close what the previous click opened and open what belongs to the new
// row. The order of clicks is chosen to test both, going from a frame to no editor, to both
// frames, to the one-line box and last to the multi-line box.
TEST_F(FeatureEditorTest, GridClicksOpenTheEditorOfTheClickedRow) {
    Editor& e = open(3);
    e.Grid_properties_Click(5, 1);  // Density: its bounds
    EXPECT_FALSE(e.Frame_property_bounds->isHidden());
    EXPECT_TRUE(e.Frame_remanence->isHidden());
    EXPECT_EQ(e.Frame_property_bounds->title(), "Density (g/cc) bounds");
    // Element 0 of the value boxes is the property's own value, the same as in its grid cell.
    EXPECT_EQ(e.Text_property_value[0]->text(), "2.670");
    e.Grid_properties_Click(0, 1);  // the fixed header row: the frames close, no editor opens
    EXPECT_TRUE(e.Frame_property_bounds->isHidden());
    EXPECT_TRUE(e.Text_edit->isHidden());
    EXPECT_TRUE(e.Text_edit_multiline->isHidden());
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

// Edits in the frames are kept in working values while the user moves between rows, and reach the
// feature only with a passing check.
TEST_F(FeatureEditorTest, BoundsAndRemanenceAreLoadedEditedAndStoredWithTheFeature) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.Susceptibility = 1200;
    f.SettingsBlock[7] = 1500;   // remanence intensity, inclination, declination
    f.SettingsBlock[8] = -1e32f;
    f.SettingsBlock[9] = -10;
    // The bounds take four slots per property from slot 10, the first two being minimum and
    // maximum. Density is property 1, so it uses 14 and 15; the fourth slot of property 4 is 29.
    f.SettingsBlock[10 + 4 * 1 + 0] = 2.5f;  // density minimum and maximum
    f.SettingsBlock[10 + 4 * 1 + 1] = 2.9f;
    f.SettingsBlock[10 + 4 * 4 + 3] = 7;     // chargeability's fourth value, carried
    Editor& e = open(3);
    e.Grid_properties_Click(4, 1);
    EXPECT_EQ(e.Text_property_value[0]->text(), "1200.0");
    // Boxes 3 to 5 hold the remanence in the order of slots 7 to 9; boxes 1 and 2 hold the minimum
    // and maximum.
    EXPECT_EQ(e.Text_property_value[3]->text(), "1500.000");
    EXPECT_EQ(e.Text_property_value[5]->text(), "-10.000");
    e.Text_property_value[5]->setText("20");
    e.Text_property_value[3]->setText("");  // not a number: nothing changes
    // Moving to the density reuses the first three boxes. The remanence declination typed before
    // must survive this, and the density must not end up in the susceptibility.
    e.Grid_properties_Click(5, 1);
    EXPECT_EQ(e.Text_property_value[1]->text(), "2.500");
    EXPECT_EQ(e.Text_property_value[2]->text(), "2.900");
    e.Text_property_value[2]->setText("3.1");
    e.Text_property_value[0]->setText("2.75");
    // Text that is no number leaves the minimum at 2.5, as the emptied intensity box leaves 1500.
    e.Text_property_value[1]->setText("low");
    // The value box writes straight into the grid cell, as typed and without the usual three
    // decimals.
    EXPECT_EQ(e.cell(5, 1), "2.75");
    EXPECT_EQ(validation(e), "");
    EXPECT_FLOAT_EQ(f.Density, 2.75f);
    EXPECT_FLOAT_EQ(f.Susceptibility, 1200.0f) << "each property from its own row";
    EXPECT_FLOAT_EQ(f.SettingsBlock[7], 1500.0f);
    EXPECT_EQ(f.SettingsBlock[8], 0.0f);  // an unset working value is stored as 0
    EXPECT_FLOAT_EQ(f.SettingsBlock[9], 20.0f);
    EXPECT_FLOAT_EQ(f.SettingsBlock[10 + 4 * 1 + 0], 2.5f);
    EXPECT_FLOAT_EQ(f.SettingsBlock[10 + 4 * 1 + 1], 3.1f);
    EXPECT_FLOAT_EQ(f.SettingsBlock[10 + 4 * 4 + 3], 7.0f);
    EXPECT_EQ(e.remanence_values[1], 0.0f);
}

// Slots 4 to 6 are the x, y and z label offsets. The x offset decides for all three: when it is
// empty, the whole offset counts as not given.
TEST_F(FeatureEditorTest, LabelOffsetsAndTheLabelAsDescriptionRoundTrip) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.SettingsBlock[4] = 1.5f;
    f.SettingsBlock[5] = -2;
    f.SettingsBlock[6] = 3;
    f.Description.clear();
    Editor& e = open(3);
    EXPECT_EQ(e.Text_label_x_offset->text(), "1.5");
    EXPECT_EQ(e.Text_label_y_offset->text(), "-2.0");
    EXPECT_EQ(e.Text_label_z_offset->text(), "3.0");
    e.Text_label_y_offset->setText("y");
    // The y offset is wrong as well, but the missing description is reported first.
    EXPECT_EQ(validation(e), "No Description has been specified");
    // With no description, typing a label fills the description cell as well.
    QTest::keyClicks(e.Text_label, "7");
    EXPECT_EQ(e.cell(1, 1), "B17");
    EXPECT_EQ(validation(e), "The Label y offset is not valid");
    e.Text_label_y_offset->setText("4");
    EXPECT_EQ(validation(e), "");
    EXPECT_EQ(f.Description, "B17");
    EXPECT_FLOAT_EQ(f.SettingsBlock[4], 1.5f);
    EXPECT_FLOAT_EQ(f.SettingsBlock[5], 4.0f);
    EXPECT_FLOAT_EQ(f.SettingsBlock[6], 3.0f);
    // Once the feature has a description, the label no longer changes it.
    QTest::keyClicks(e.Text_label, "8");
    // The last check stored a description, so the 8 changes the label alone.
    EXPECT_EQ(e.cell(1, 1), "B17");
    e.Text_label_x_offset->clear();
    EXPECT_EQ(validation(e), "");
    // The x slot goes back to the unset mark, and y and z are stored as 0 although the y box still
    // says 4.
    EXPECT_LE(f.SettingsBlock[4], -1e30f);
    EXPECT_EQ(f.SettingsBlock[5], 0.0f);
    EXPECT_EQ(f.SettingsBlock[6], 0.0f);
}

// The quick definitions have boxes and checks of their own. The drillhole shows fewer of them than
// the fault plane, and a box it hides is not asked for.
TEST_F(FeatureEditorTest, QuickDefinitionsLoadTheirBoxesAndCheckEachInTurn) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.Dip = 60;
    f.Strike = 45;
    f.Plunge = 12;
    Editor& drill = open(0, Form_3D_interp::kQuickDrillhole);
    EXPECT_EQ(drill.Text_east_quick_def->text(), "1000.0");
    EXPECT_EQ(drill.Text_length_quick_def->text(), "100.0");
    // The drillhole opens with its own width, not the 50 held by the feature.
    EXPECT_EQ(drill.Text_width_quick_def->text(), "0.025");
    EXPECT_EQ(drill.Text_strike_quick_def->text(), "45.0");
    EXPECT_EQ(drill.Label_width_quick_def->text(), "Width");
    EXPECT_TRUE(drill.Text_Depth_quick_def->isHidden());
    EXPECT_TRUE(drill.Text_plunge_quick_def->isHidden());
    // A drillhole takes any numeric length and keeps the stored depth and plunge.
    drill.Text_length_quick_def->setText("-5");
    std::int32_t status = -1;
    drill.check_validity_quick_def(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(f.Length, -5.0);
    EXPECT_EQ(f.Depth, 20.0);
    // The plunge of 12 set before opening is not carried into the drillhole.
    EXPECT_EQ(f.Plunge, 0.0f);
    EXPECT_FLOAT_EQ(f.Strike, 45.0f);

    // Given new values before the fault editor opens: the depth of 30 is loaded into its box,
    // while the plunge box opens at 0.0 in spite of the 12.
    f.Depth = 30;
    f.Plunge = 12;
    Editor& fault = open(0, Form_3D_interp::kQuickFault);
    EXPECT_EQ(fault.Label_width_quick_def->text(), "Depth extent");
    EXPECT_EQ(fault.Text_width_quick_def->text(), "100.000");
    EXPECT_EQ(fault.Text_Depth_quick_def->text(), "30.000");
    EXPECT_EQ(fault.Text_plunge_quick_def->text(), "0.0");
    EXPECT_FALSE(fault.Text_Depth_quick_def->isHidden());
    EXPECT_FALSE(fault.Label_plunge_quick_def->isHidden());
    fault.Check_dip_direction->click();
    EXPECT_EQ(fault.Label_strike_quick_def->text(), "Strike");
    // The second click puts the box back to a dip direction, so the cases below run in the mode
    // the editor opened in.
    fault.Check_dip_direction->click();
    EXPECT_EQ(fault.Label_strike_quick_def->text(), "Dip Direction");
    struct Case {
        QLineEdit* Editor::*box;
        const char* text;
        const char* message;
    };
    // Angles pass at their limits and fail half a degree or less beyond them. The width must be
    // positive, whereas an empty text and a text that is no number have messages of their own.
    const Case cases[] = {
        {&Editor::Text_east_quick_def, "", "No East has been specified"},
        {&Editor::Text_north_quick_def, "n", "The North is not valid"},
        {&Editor::Text_top_quick_def, " ", "No Top Coord has been specified"},
        {&Editor::Text_length_quick_def, "", "No Length has been specified"},
        {&Editor::Text_length_quick_def, "long", "The Length value is not numeric"},
        {&Editor::Text_width_quick_def, "", "No Width value has been specified"},
        {&Editor::Text_width_quick_def, "-1", "The Width value is not positive"},
        {&Editor::Text_dip_quick_def, "180", ""},
        {&Editor::Text_dip_quick_def, "-180.5", "The Dip value is not valid"},
        {&Editor::Text_dip_quick_def, "", "No Dip value has been specified"},
        {&Editor::Text_strike_quick_def, "-360", ""},
        {&Editor::Text_strike_quick_def, "360.5", "The Strike value is not valid"},
        {&Editor::Text_strike_quick_def, "s", "The Strike value is not numeric"},
        {&Editor::Text_Depth_quick_def, "", "No Depth value has been specified"},
        {&Editor::Text_Depth_quick_def, "d", "The Depth value is not numeric"},
        {&Editor::Text_plunge_quick_def, "-90", ""},
        {&Editor::Text_plunge_quick_def, "90.1", "The Plunge value is not valid"},
        {&Editor::Text_plunge_quick_def, "", "No Plunge value has been specified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // The accepted text is put back after the case, so that each refusal comes from one box
        // only.
        const QString kept = (fault.*c.box)->text();
        (fault.*c.box)->setText(c.text);
        ui->calls.clear();
        fault.check_validity_quick_def(status);
        // An empty message in the table means the check must pass with status 0.
        EXPECT_EQ(status == 0, *c.message == 0);
        const std::vector<std::string> shown = messages();
        EXPECT_EQ(shown.empty() ? std::string() : shown.front(), c.message);
        (fault.*c.box)->setText(kept);
    }
    fault.Text_Depth_quick_def->setText("25");
    fault.Text_plunge_quick_def->setText("-30");
    fault.check_validity_quick_def(status);
    EXPECT_EQ(f.Depth, 25.0);
    EXPECT_EQ(f.Plunge, -30.0f);
}

// Which tessellation boxes are shown depends on the type: 7 uses the triangle size, and 6 uses the
// end thickness and the counts of sectors and segments. The values loaded at opening must still be
// there after the type change.
TEST_F(FeatureEditorTest, TheThirdRowLoadsAndStoresTheTessellationOfEachHollowBody) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.shellThickness = 1.5f;
    f.endThickness = 2;
    f.numSectors = 12;
    f.numSegments = 8;
    f.maxTriangleSize = 0.5f;
    f.Depth = -1e32;
    Editor& e = open(7);
    EXPECT_EQ(f.Depth, 0.0);  // an unset Plate/Dyke thickness loads as 0
    EXPECT_EQ(e.Text_Depth->text(), "0.000");
    EXPECT_EQ(e.Text_Shell_Thickness->text(), "1.500");
    EXPECT_EQ(e.Text_max_triangle_size->text(), "0.50");
    EXPECT_FALSE(e.Text_max_triangle_size->isHidden());
    EXPECT_TRUE(e.Text_num_sectors->isHidden());
    EXPECT_TRUE(e.Text_end_thickness->isHidden());
    e.Text_max_triangle_size->setText("-0.1");
    // The thickness is 0 here, and a shell of 1.5 is not less than half of that. Without this line
    // the passing check below would be refused.
    e.Text_Shell_Thickness->setText("0");
    EXPECT_EQ(validation(e), "The tesselation count cannot be negative");
    e.Text_max_triangle_size->setText("3");
    EXPECT_EQ(validation(e), "");
    EXPECT_FLOAT_EQ(f.maxTriangleSize, 3.0f);

    e.Combo_body_type->setCurrentIndex(6);
    e.Combo_body_type_Click();
    EXPECT_EQ(e.Text_end_thickness->text(), "2.000");
    EXPECT_EQ(e.Text_num_sectors->text(), "12");
    EXPECT_EQ(e.Text_num_segments->text(), "8");
    EXPECT_FALSE(e.Text_end_thickness->isHidden());
    EXPECT_FALSE(e.Label_end_thickness->isHidden());
    EXPECT_TRUE(e.Text_max_triangle_size->isHidden());
    // For type 6 this box is the end width; the 0 left from the plate is replaced.
    e.Text_Depth->setText("20");
    // Counts are whole numbers, halves rounded to even; a negative count is refused.
    struct Case {
        const char* sectors;
        const char* segments;
        const char* message;
        std::int32_t stored_sectors, stored_segments;
    };
    // Rounding halves to even takes 12.5 down to 12 and 13.5 up to 14. The stored counts in the
    // refused rows are placeholders, as the loop skips them.
    const Case cases[] = {{"12.5", "13.5", "", 12, 14},
                          {"-1", "8", "The number of sectors cannot be negative", 0, 0},
                          {"8", "-1", "The number of segments cannot be negative", 0, 0},
                          {"x", "8", "The number of sectors is not valid", 0, 0},
                          {"8", "", "The number of segments is not valid", 0, 0},
                          {"0", "0", "", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sectors) + " " + c.segments);
        e.Text_num_sectors->setText(c.sectors);
        e.Text_num_segments->setText(c.segments);
        EXPECT_EQ(validation(e), c.message);
        if (*c.message) continue;
        EXPECT_EQ(f.numSectors, c.stored_sectors);
        EXPECT_EQ(f.numSegments, c.stored_segments);
    }
    e.Text_end_thickness->setText("e");
    EXPECT_EQ(validation(e), "The end thickness is not valid");
}

// The grid cell is edited in a box laid over it, which a click must open each time, since both
// keys close it. Until Enter is pressed the cell keeps its old text.
TEST_F(FeatureEditorTest, TheCellEditorStoresOnEnterAndDropsOnEscape) {
    std::vector<std::int32_t> rebuilt;
    Form_3D_interp::editor_hooks().update_interpretation_feature = [&](std::int32_t item) { rebuilt.push_back(item); };
    Editor& e = open(3, Form_3D_interp::kFullEditor, 5);
    e.Grid_properties_Click(3, 1);
    e.Text_edit->setText("someone");
    QTest::keyClick(e.Text_edit, Qt::Key_Escape);
    EXPECT_TRUE(e.Text_edit->isHidden());
    EXPECT_EQ(e.cell(3, 1), "geo");
    EXPECT_TRUE(rebuilt.empty());
    e.Grid_properties_Click(3, 1);
    e.Text_edit->setText("someone");
    QTest::keyClick(e.Text_edit, Qt::Key_Return);
    EXPECT_TRUE(e.Text_edit->isHidden());
    // Enter stores the cell and, for an added item, updates it at once.
    EXPECT_EQ(Module_interpretation::current_feature().Author, "someone");
    EXPECT_EQ(rebuilt, (std::vector<std::int32_t>{5}));
    e.Grid_properties_Click(1, 1);
    e.Text_edit_multiline->setPlainText("A dyke");
    QTest::keyClick(e.Text_edit_multiline, Qt::Key_Escape);
    EXPECT_EQ(e.cell(1, 1), "A body");
    e.Grid_properties_Click(1, 1);
    e.Text_edit_multiline->setPlainText("A dyke");
    QTest::keyClick(e.Text_edit_multiline, Qt::Key_Return);
    EXPECT_EQ(e.cell(1, 1), "A dyke");
    EXPECT_EQ(rebuilt.size(), 1u);  // the description's Enter stores without an update
}

// Calls show_editor directly because open() expects an editor. The refusal must also put the mode
// back to closed and leave the type at 100, unlike the out-of-list types that become a point.
TEST_F(FeatureEditorTest, PolygonSetsAreNotOpenedSoTheirVerticesAreNeverLost) {
    Module_interpretation::current_feature().FeatureType = 100;
    Form_3D_interp::state().mode = Form_3D_interp::kFullEditor;
    EXPECT_EQ(Form_3D_interp::show_editor(window.get()), nullptr);
    EXPECT_EQ(Form_3D_interp::state().mode, Form_3D_interp::kClosed);
    EXPECT_EQ(Module_interpretation::current_feature().FeatureType, 100);
    EXPECT_EQ(messages().size(), 1u);
}

// Rows 9 to 12 of the grid are the four named properties. Removing one closes the gap, and copying
// a rock type needs a row for its name.
TEST_F(FeatureEditorTest, PropertyRowsAreRenamedRemovedAndFilledFromARockType) {
    Form_3D_interp::RockTypeProperties rock;
    rock.name = "Gabbro";
    // The first three numbers of a property are value, minimum and maximum; element 1 is the
    // density and element 2 the conductivity.
    rock.properties[1] = {2.671f, 2.5f, 2.9f, 0, 0};
    rock.properties[2] = {0.0025f, 0, 0, 0, 0};
    // The hook is set before opening, and the rock is captured by copy.
    Form_3D_interp::editor_hooks().rock_types = [rock] { return std::vector<Form_3D_interp::RockTypeProperties>{rock}; };
    InterpretationFeature& f = Module_interpretation::current_feature();
    for (std::size_t p = 1; p <= 4; ++p) {
        f.PropertyName[p] = "P" + std::to_string(p);
        f.PropertyValue[p] = std::to_string(p);
    }
    Editor& e = open(3);
    EXPECT_FALSE(e.Frame_rock_properties->isHidden());
    // Both answers must be waiting before the click, which asks for the name and then for
    // confirmation.
    ui->plan_input(std::string());  // an empty name: remove property 2
    ui->plan_message_answer(platform::vbYes);
    e.Grid_properties_Click(10, 1);
    // P3 and P4 each move up one row, so row 12 becomes free.
    EXPECT_EQ(e.cell(10, 0), "P3");
    EXPECT_EQ(e.cell(11, 1), "4");
    EXPECT_EQ(e.cell(12, 0), "");
    e.Combo_rock_name->setCurrentIndex(0);
    e.Command_copy_properties_Click();
    EXPECT_EQ(e.cell(5, 1), "2.671");
    EXPECT_EQ(e.cell(6, 1), "0.0025");
    // The name takes the freed row; the density and conductivity go to their own fixed rows.
    EXPECT_EQ(e.cell(12, 0), "Rock Type");
    EXPECT_EQ(e.cell(12, 1), "Gabbro");
    // In the working bounds the second number is the maximum, here the 2.9 of the rock type.
    EXPECT_FLOAT_EQ(e.property_bounds[1][1], 2.9f);
    // A named row whose value is empty is in use: with all four rows named no row is added.
    e.set_cell(10, 1, "");
    e.Command_copy_properties_Click();
    EXPECT_EQ(e.cell(10, 0), "P3");
    EXPECT_EQ(e.cell(10, 1), "");
    // The second copy finds the row already named Rock Type and uses it again.
    EXPECT_EQ(e.cell(12, 0), "Rock Type");
}

// A plate is drawn with its boxes and grid to prove that the whole window can be rendered; the
// picture is saved for looking at and is not compared.
TEST_F(FeatureEditorTest, TheEditorWindowPaints) {
    Editor& e = open(7);
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QImage picture = e.grab().toImage();
    EXPECT_GT(picture.width(), 600);
    EXPECT_TRUE(graphics_test::save_picture(picture, "interpretation_feature_editor.png"));
}

} // namespace
