// Form_VRML driven as the user drives it under Xvfb: the world-scale fields (taken,
// or a beep and the stored value again), Done's derived values as a table and the
// VRML export that reads them (by view3dscene's tovrmlx3d); the graticule frame;
// the mesh-definition frame's opening, every row of Update's table, Reset, the
// load from the block-model mesh, the previews' outlines and pointer read-out, and
// Done's refusals and answers with and without the standalone identity.
#include "testsupport/ActiveWindow.h"
#include "app/presentation/Form_VRML.h"

#include "app/items/OpenGL_display_list.h"
#include "app/modelfiles/OpenGL_binary_models_vrml.h"
#include "app/scene/DrawingState.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/Module_UBC_model_defs_state.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ProgramFile.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QApplication>
#include <QFrame>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Fixture shared by all the world-scale and graticule tests. The view, the dialog's request and
// its working values are process-wide state behind static accessors, so a test sets them before
// the dialog opens and reads them back afterwards. SetUp and TearDown bring that state to known
// values, which keeps one test's edits out of the next.
class FormVrmlTest : public ::testing::Test {
protected:
    // Gives a world whose results come out round: a plot scale of 2000 goes with WorldScale 100 /
    // 2000 = 0.05, and x spans 4000 model units. ViewDistance 77 and VerticalExaggeration 2.5 are
    // values that Done would replace, so a test can tell whether Done's derivation ran.
    void SetUp() override {
        view3d::reset_view_state();
        Form_VRML::reset_state();
        Form_VRML_dialog::reset_work();
        // Without a loaded mesh the load button stays hidden and Done answers 0 for any
        // definition; a test that wants the mesh comparison has to set this itself.
        Module_UBC_model_defs::state().mesh_loaded = 0;
        view3d::WorldDisplay& w = view3d::world_display();
        w.PlotScale = 2000.0f;
        w.WorldScale = 0.05f;
        w.WorldOrigin = {1000, 2000, 0};
        w.ModelMin = {1000, 2500, -300};
        w.ModelMax = {5000, 4500, 100};
        w.TextSize = 3.0f;
        w.VerticalExaggeration = 2.5f;
        w.ViewDistance = 77.0f;
    }
    // The dialog is destroyed first, so that no window is open while the state it works on is
    // reset. The program path override is process-wide as well and would otherwise give later
    // tests the identity one test chose.
    void TearDown() override {
        dialog.reset();
        view3d::reset_view_state();
        Form_VRML::reset_state();
        Form_VRML_dialog::reset_work();
        Module_UBC_model_defs::state() = Module_UBC_model_defs::State{};
        platform::set_program_file_override(std::nullopt);
    }
    // Opens a new dialog on one page. The page and a result of 0 go into the shared state before
    // the window is made, so Cancel's -1 shows up as a change. The new dialog is built before the
    // assignment destroys the previous one, so for a moment both exist.
    void open(std::int32_t mode) {
        Form_VRML::state().VRMLDialogMode = mode;
        Form_VRML::state().VRMLDialogResult = 0;
        dialog = std::make_unique<Form_VRML_dialog>();
        // A failed ASSERT returns from open() only. The test is marked as failed but its body
        // still goes on.
        ASSERT_TRUE(testsupport::activate_window(dialog.get()));
    }
    static std::string text(const QLineEdit* box) { return box->text().toStdString(); }
    // Collects beeps and messages for the tests to inspect. As it is declared before the dialog,
    // it is destroyed after it.
    platform::ScopedScriptedUi ui;
    std::unique_ptr<Form_VRML_dialog> dialog;
};

// ---- world-scale frame ----------------------------------------------------------------------

TEST_F(FormVrmlTest, TheWorldScaleFrameShowsTheStoredValuesAndTheExtentsTheyGive) {
    open(Form_VRML::kWorldScalePage);
    EXPECT_EQ(dialog->windowTitle(), "VRML/openGL world display scale");
    EXPECT_TRUE(dialog->Frame_scale_info->isVisible());
    EXPECT_FALSE(dialog->Frame_mesh_definitions->isVisible());
    EXPECT_FALSE(dialog->Frame_define_mesh->isVisible());
    EXPECT_EQ(text(dialog->Text_VRML_scale), "2000");
    EXPECT_EQ(text(dialog->Text_VRML_text_size), "3");
    EXPECT_EQ(text(dialog->Text_VRML_origin[1]), "2000");
    // (model - origin) / scale x 100, whatever the stored display extents say.
    EXPECT_EQ(text(dialog->Text_VRML_min[0]), "0");
    // (5000 - 1000) / 2000 x 100 = 200; the minimum lies on the origin and so gives 0.
    EXPECT_EQ(text(dialog->Text_VRML_max[0]), "200");
    EXPECT_EQ(text(dialog->Text_VRML_range[0]), "200");
    // (2500 - 2000) / 2000 x 100 = 25: the y origin is taken off before scaling.
    EXPECT_EQ(text(dialog->Text_VRML_min[1]), "25");
    // 100 / 2000 x 100 = 5. The z minimum is -300 / 2000 x 100 = -15, which makes the range below
    // 5 - (-15) = 20.
    EXPECT_EQ(text(dialog->Text_VRML_max[2]), "5");
    EXPECT_EQ(text(dialog->Text_VRML_range[2]), "20");
    // The extents are results of the scale and the origin, so the user cannot type in them.
    EXPECT_FALSE(dialog->Text_VRML_min[0]->isEnabled());
    // The form's size is given in twips and rounded to the nearest pixel by adding 0.5 before the
    // cut. At 15 twips per pixel it would be 607 x 479.
    EXPECT_EQ(dialog->size(), QSize(static_cast<int>(9100 / Module_GDI_decalres::twips_per_pixel_x() + 0.5),
                                    static_cast<int>(7190 / Module_GDI_decalres::twips_per_pixel_y() + 0.5)));
}

// Runs the rows one after another on a single dialog, so a refused row expects whatever the rows
// before it left stored. Moving a row that is taken changes what later refusals of the same field
// must show.
TEST_F(FormVrmlTest, FieldsTakeAcceptedValuesAndBeepAndRestoreTheRest) {
    open(Form_VRML::kWorldScalePage);
    struct Case {
        int field;  // 0 plot scale, 1 text size, 2 origin x
        const char* typed;
        bool taken;
        double value;  // what is stored after leaving the field
    };
    // Each field has its own range. The plot scale must be above 0, the text size may be 0 but not
    // negative, and an origin may have either sign. "1e39" is a finite double but too large for
    // the single that holds the scale, while "1e999" is too large even for a double.
    const std::vector<Case> cases{
        {0, "abc", false, 2000}, {0, "0", false, 2000},     {0, "-1", false, 2000},  {0, "1e999", false, 2000},
        {0, "1e39", false, 2000}, {0, "500", true, 500},    {1, "abc", false, 3},    {1, "-1", false, 3},
        {1, "1e999", false, 3},  {1, "0", true, 0},         {1, "2.5", true, 2.5},   {2, "abc", false, 1000},
        {2, "1e999", false, 1000}, {2, "-1", true, -1},     {2, "0", true, 0},       {2, "1500.25", true, 1500.25},
    };
    view3d::WorldDisplay& w = view3d::world_display();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in field " + std::to_string(c.field));
        QLineEdit* box = c.field == 0 ? dialog->Text_VRML_scale
                                      : c.field == 1 ? dialog->Text_VRML_text_size : dialog->Text_VRML_origin[0];
        // The count runs on through all rows, so each row compares with the value from just before
        // it.
        const int beeps = ui->beep_count;
        // The whole text at once (typing would offer each prefix to the plot
        // scale), then the field is left by Tab.
        box->setFocus();
        box->setText(c.typed);
        // Tab moves the focus on, and leaving the field is what makes it take the text or refuse
        // it.
        QTest::keyClick(box, Qt::Key_Tab);
        // Scale and text size are singles widened to double here. The expected values, such as 500
        // and 2.5, are exact in a single, so the strict double comparison below holds.
        const double stored = c.field == 0 ? w.PlotScale : c.field == 1 ? w.TextSize : w.WorldOrigin[0];
        EXPECT_DOUBLE_EQ(stored, c.value);
        EXPECT_EQ(ui->beep_count, beeps + (c.taken ? 0 : 1));
        if (!c.taken) {
            // Compared as a number, so the check does not depend on how the stored value is
            // formatted.
            const std::string shown = text(box);
            EXPECT_DOUBLE_EQ(std::stod(shown), c.value) << "the stored value shown again";
        }
    }
    // A refused field only beeps; it opens no message box.
    EXPECT_TRUE(ui->messages().empty());
    // The origin and the plot scale move the extents; the text size does not.
    EXPECT_EQ(text(dialog->Text_VRML_min[0]), base::CStr(static_cast<float>((1000 - 1500.25) / 500.0 * 100)));
}

// The scale differs from the other fields in that it takes effect with each keystroke that gives a
// usable number. The test also covers the two keys that end an edit: Enter stores the text, Escape
// drops it.
TEST_F(FormVrmlTest, ThePlotScaleIsTakenWhileTypedEscapeRestoresAndEnterTakes) {
    open(Form_VRML::kWorldScalePage);
    view3d::WorldDisplay& w = view3d::world_display();
    QLineEdit* scale = dialog->Text_VRML_scale;
    scale->setFocus();
    scale->selectAll();
    QTest::keyClick(scale, Qt::Key_0);  // "0" is no scale: nothing while typing
    EXPECT_FLOAT_EQ(w.PlotScale, 2000.0f);
    QTest::keyClicks(scale, "");
    scale->selectAll();
    // The keys pass through "4" and "40" before "400". Each of these is a usable scale, so the
    // stored value follows the typing and the last one stands.
    QTest::keyClicks(scale, "400");
    EXPECT_FLOAT_EQ(w.PlotScale, 400.0f) << "taken while typed";
    // (5000 - 1000) / 400 x 100 = 1000: the extents are worked out again without the field being
    // left.
    EXPECT_EQ(text(dialog->Text_VRML_max[0]), "1000");
    EXPECT_EQ(ui->beep_count, 0);
    // Escape shows the stored value again, also after other fields were taken.
    QLineEdit* origin = dialog->Text_VRML_origin[2];
    origin->setFocus();
    origin->selectAll();
    QTest::keyClicks(origin, "50");
    // Return stores the origin while the focus is still in the box.
    QTest::keyClick(origin, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(w.WorldOrigin[2], 50.0);
    QLineEdit* size = dialog->Text_VRML_text_size;
    size->setFocus();
    size->selectAll();
    QTest::keyClicks(size, "9");
    QTest::keyClick(size, Qt::Key_Escape);
    EXPECT_EQ(text(size), "3");
    EXPECT_TRUE(dialog->isVisible()) << "Escape in a field does not close the dialog";
    EXPECT_FLOAT_EQ(w.TextSize, 3.0f);
    // So does Escape in the scale and in each origin box.
    for (QLineEdit* box : {scale, dialog->Text_VRML_origin[0], dialog->Text_VRML_origin[1], origin}) {
        const QString stored = box->text();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "x");
        // Makes sure the "x" really reached the box. If it had been swallowed, the text would
        // still equal the stored one and the Escape check would pass without proving a thing.
        ASSERT_NE(box->text(), stored);
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(box->text(), stored) << box->objectName().toStdString();
    }
    // The "x" typed over the scale is no number, so even the field that is taken while typed kept
    // its 400.
    EXPECT_FLOAT_EQ(w.PlotScale, 400.0f);
    EXPECT_DOUBLE_EQ(w.WorldOrigin[2], 50.0);
}

// Done sets WorldScale to 100 / plot scale, puts the exaggeration back to 1 and derives the scaled
// extents. ViewDistance becomes the largest range plus ten text sizes, but at least 10. The lower
// limit applies to the sum: a range of 1 with text size 5 gives 1 + 50 = 51, and a range of 7
// without text gives 10.
TEST_F(FormVrmlTest, DoneDerivesTheDisplayValuesAndTheWorldSize) {
    struct Case {
        const char* name;
        std::array<double, 3> min, max;
        float text_size;
        // The expected LargestRange and ViewDistance. In the row "z widest" the z range is 5 -
        // (-90) = 95, and 95 + 10 x 0.5 = 100.
        float largest, world_size;
    };
    // Plot scale 100: display units are model units less the origin (0).
    const std::vector<Case> cases{
        {"y widest", {0, 0, 0}, {40, 60, 5}, 1.0f, 60.0f, 70.0f},
        {"z widest", {0, 0, -90}, {40, 60, 5}, 0.5f, 95.0f, 100.0f},
        {"text size 0", {0, 0, 0}, {12, 11, 3}, 0.0f, 12.0f, 12.0f},
        {"all below 10", {0, 0, 0}, {4, 7, 2}, 0.0f, 7.0f, 10.0f},
        {"equal ranges", {0, 0, 0}, {30, 30, 30}, 2.0f, 30.0f, 50.0f},
        {"text size alone", {0, 0, 0}, {1, 1, 1}, 5.0f, 1.0f, 51.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view3d::WorldDisplay& w = view3d::world_display();
        w.WorldOrigin = {0, 0, 0};
        w.PlotScale = 100.0f;
        w.TextSize = c.text_size;
        w.ModelMin = c.min;
        w.ModelMax = c.max;
        // Set again for each row, because Done has put it back to 1 in the row before.
        w.VerticalExaggeration = 3.0f;
        open(Form_VRML::kWorldScalePage);
        dialog->Command_done->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(Form_VRML::state().VRMLDialogResult, 0);
        EXPECT_FLOAT_EQ(w.WorldScale, 1.0f);
        EXPECT_FLOAT_EQ(w.VerticalExaggeration, 1.0f);
        for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_FLOAT_EQ(w.ScaledMin[a], static_cast<float>(c.min[a]));
            EXPECT_FLOAT_EQ(w.ScaledRange[a], static_cast<float>(c.max[a] - c.min[a]));
        }
        EXPECT_FLOAT_EQ(w.LargestRange, c.largest);
        EXPECT_FLOAT_EQ(w.ViewDistance, c.world_size);
    }
    // Another scale: the display factor is 100 / plot scale, extents from the origin.
    view3d::WorldDisplay& w = view3d::world_display();
    // A full set of inputs again, since the rows above left their own scale, origin and extents in
    // the shared state.
    w.PlotScale = 2000.0f;
    w.WorldOrigin = {1000, 2000, 0};
    w.ModelMin = {1000, 2500, -300};
    w.ModelMax = {5000, 4500, 100};
    w.TextSize = 3.0f;
    open(Form_VRML::kWorldScalePage);
    dialog->Command_done_Click();
    EXPECT_FLOAT_EQ(w.WorldScale, 0.05f);
    // (2500 - 2000) x 0.05 = 25, and for the z maximum 100 x 0.05 = 5.
    EXPECT_FLOAT_EQ(w.ScaledMin[1], 25.0f);
    EXPECT_FLOAT_EQ(w.ScaledMax[2], 5.0f);
    // The x range is 4000 x 0.05 = 200, and ten text sizes of 3 add 30.
    EXPECT_FLOAT_EQ(w.ViewDistance, 230.0f);
}

// A field writes to the shared state as soon as it is left, and Cancel does not undo that. The
// scaled extents, the factor, the view distance and the exaggeration are written by Done, so after
// Cancel they are as they were.
TEST_F(FormVrmlTest, CancelKeepsATakenOriginButNoDerivedValue) {
    open(Form_VRML::kWorldScalePage);
    // A copy, not a reference: it has to keep the old values while the shared state changes.
    const view3d::WorldDisplay before = view3d::world_display();
    dialog->Text_VRML_origin[0]->setText("4000");
    // setText moves no focus, so the handler for leaving the field is called directly.
    dialog->Text_VRML_origin_LostFocus(0);
    dialog->Command_cancel[0]->click();
    const view3d::WorldDisplay& w = view3d::world_display();
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, -1);
    EXPECT_DOUBLE_EQ(w.WorldOrigin[0], 4000.0);
    EXPECT_EQ(w.ScaledMin, before.ScaledMin);
    EXPECT_EQ(w.WorldScale, before.WorldScale);
    EXPECT_EQ(w.ViewDistance, before.ViewDistance);
    EXPECT_EQ(w.VerticalExaggeration, before.VerticalExaggeration);
}

// Follows the dialog's values through a real export: Done derives them, the exporter writes a VRML
// file, tovrmlx3d turns it into XML, and a short script picks out the world information and the
// viewpoints.
TEST_F(FormVrmlTest, TheVrmlExportCarriesTheDialogsScaleOriginAndWorldSize) {
    open(Form_VRML::kWorldScalePage);
    dialog->Text_VRML_scale->setText("2500");
    dialog->Text_VRML_origin[0]->setText("1000.5");
    dialog->Text_VRML_origin_LostFocus(0);
    // Neither this box nor the scale box gets a lost-focus call, yet both values count at Done:
    // the world size of 180 checked below needs scale 2500 and text size 2.
    dialog->Text_VRML_text_size->setText("2");
    dialog->Command_done_Click();
    // The factor is 100 / 2500 = 0.04, so the scaled x minimum is (1000 - 1000.5) x 0.04 = -0.02.
    const view3d::WorldDisplay& w = view3d::world_display();
    // The x range is 4000 x 0.04 = 160 (the origin moves both ends); with ten
    // text sizes 180.
    EXPECT_FLOAT_EQ(w.ScaledMin[0], -0.02f);
    EXPECT_FLOAT_EQ(w.ViewDistance, 180.0f);
    testsupport::TempDir folder;
    const std::string path = folder.file("scene.wrl");
    {
        OpenGL_display_list::init_graphics_list(0);
        // This is shared drawing state. It is set for the length of the export and put back to 0
        // right after it, so that later tests do not find it set.
        graphics::drawing_state().gl_view_dc = 1;
        VBTreeView tree;
        OpenGL_binary_models::export_vrml_scene(path, tree, nullptr);
        graphics::drawing_state().gl_view_dc = 0;
    }
    const std::string x3d = folder.file("scene.x3d");
    const std::string errors = folder.file("errors.txt");
    // The command needs a shell for its two redirections, and the single quotes keep each path in
    // one piece. It is an ASSERT because everything below reads the file it writes.
    ASSERT_TRUE(oracle::run("/usr/bin/tovrmlx3d '" + path + "' --encoding xml > '" + x3d + "' 2> '" + errors + "'"))
        << "view3dscene's tovrmlx3d is needed (scripts/install-deps installs it)";
    // The converter's error output must be empty too, so an export that converts with complaints
    // fails here.
    EXPECT_EQ(testsupport::TempDir::read(errors), "");
    // The script prints the WorldInfo text with its white space folded to single blanks, so that
    // it fills exactly one line, then the position of each Viewpoint. Tags are cut at the closing
    // brace to drop the XML namespace. Lines come in document order, which is why the world
    // information is expected in lines[0].
    const auto read = oracle::run_python(folder, R"(
import sys, xml.etree.ElementTree as et
root = et.parse(sys.argv[1]).getroot()
for e in root.iter():
    tag = e.tag.split('}')[-1]
    if tag == 'WorldInfo':
        print(' '.join(e.get('info', '').split()))
    if tag == 'Viewpoint':
        print(e.get('position'))
)", "'" + x3d + "'");
    ASSERT_TRUE(read);
    const std::vector<std::string> lines = oracle::lines_of(*read);
    // One line of world information and six viewpoints. The ASSERT also guards the indexing of
    // lines[0] below.
    ASSERT_EQ(lines.size(), 7u) << *read;
    EXPECT_NE(lines[0].find("Plot scale : 2500"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("World X origin : 1000.5"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("World Y origin : 2000.0"), std::string::npos) << lines[0];
    // Each viewpoint stands the world size from the centre along one axis.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        double x = 0, y = 0, z = 0;
        in >> x >> y >> z;
        // For a point on an axis two coordinates are 0, so the sum of the absolute values is its
        // distance, whichever axis and sign it has: 0 0 -180 gives 180.
        EXPECT_NEAR(std::abs(x) + std::abs(y) + std::abs(z), 180.0, 0.05) << lines[i];
    }
}

// ---- graticule frame ---------------------------------------------------------------------------

TEST_F(FormVrmlTest, TheGraticuleFrameStoresAllSixOrNoneAndRoundsLineCountsHalfToEven) {
    // Every axis has its own values, so a box wired to the wrong axis would show or store a wrong
    // number.
    view3d::mesh_definitions() = {view3d::MeshAxisDefinition{100, 1}, view3d::MeshAxisDefinition{200, 2},
                                  view3d::MeshAxisDefinition{50, 0}};
    open(Form_VRML::kMeshDefinitionPage);
    EXPECT_EQ(dialog->windowTitle(), "openGL mesh graticule defintions");
    EXPECT_TRUE(dialog->Frame_mesh_definitions->isVisible());
    EXPECT_EQ(text(dialog->Text_major[1]), "200");
    EXPECT_EQ(text(dialog->Text_minor[1]), "2");
    // A valid change to x, made together with the bad y below. Done has to check all six boxes
    // before it stores the first one, or x would be changed by a Done that was refused.
    dialog->Text_major[0]->setText("250");
    dialog->Text_minor[1]->setText("-1");
    dialog->Command_done_mesh->click();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(ui->messages(), (std::vector<std::string>{"Minor Y interval cannot be negative"}));
    EXPECT_EQ(ui->calls[0].title, "") << "the program's title";
    // The refused box goes back to the stored value.
    EXPECT_EQ(text(dialog->Text_minor[1]), "2");
    EXPECT_FLOAT_EQ(view3d::mesh_definitions()[0].MajorInterval, 100.0f) << "nothing stored, not even x";
    // 3.5 and 2.5 tell the rounding rules apart: half to even gives 4 and 2, while rounding half
    // up would give 4 and 3.
    dialog->Text_minor[0]->setText("3.5");
    dialog->Text_minor[2]->setText("2.5");
    dialog->Command_done_mesh->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, 0);
    // The 250 was typed before the refusal and not again, so the refusal left the valid entry in
    // its box.
    EXPECT_FLOAT_EQ(view3d::mesh_definitions()[0].MajorInterval, 250.0f);
    EXPECT_EQ(view3d::mesh_definitions()[0].IntermediateLines, 4);
    EXPECT_EQ(view3d::mesh_definitions()[2].IntermediateLines, 2);
    // Cancel stores nothing.
    open(Form_VRML::kMeshDefinitionPage);
    // Typed but not confirmed; the stored 50 has to outlast Cancel.
    dialog->Text_major[2]->setText("7");
    dialog->Command_cancel[1]->click();
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, -1);
    EXPECT_FLOAT_EQ(view3d::mesh_definitions()[2].MajorInterval, 50.0f);
}

// On every page each visible label, box and button has a place of its own: none
// lies over another.
TEST_F(FormVrmlTest, NoControlOfAPageLiesOverAnother) {
    for (std::int32_t page : {Form_VRML::kWorldScalePage, Form_VRML::kMeshDefinitionPage,
                              Form_VRML::kBlockModelMeshPage}) {
        open(page);
        std::vector<QWidget*> controls;
        // The search goes through all levels of children. A widget inside a hidden frame counts as
        // not visible, so the controls of the other two pages drop out here.
        for (QWidget* w : dialog->findChildren<QWidget*>())
            if (w->isVisible() && (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
                                   qobject_cast<QAbstractButton*>(w)))
                controls.push_back(w);
        // Without enough controls the pair loop below would find nothing to compare and would pass
        // on an empty page.
        ASSERT_GT(controls.size(), 4u) << page;
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                // The controls have different parents, and a widget's own position is relative to
                // its parent. Mapping both to the dialog makes the rectangles comparable.
                const QRect a(controls[i]->mapTo(dialog.get(), QPoint(0, 0)), controls[i]->size());
                const QRect b(controls[j]->mapTo(dialog.get(), QPoint(0, 0)), controls[j]->size());
                // Two rectangles intersect once they share a pixel; controls that merely touch
                // edge to edge pass.
                EXPECT_FALSE(a.intersects(b)) << "page " << page << ": "
                                              << controls[i]->metaObject()->className() << " "
                                              << controls[i]->objectName().toStdString() << " over "
                                              << controls[j]->metaObject()->className() << " "
                                              << controls[j]->objectName().toStdString();
            }
    }
}

// The major interval is held in a single and the line count in a 32-bit integer, so the same text
// can fit one and not the other: "3e9" is stored as an interval and refused as a count.
TEST_F(FormVrmlTest, TheGraticuleFrameRefusesIntervalsItsSettingsCannotHold) {
    struct Case {
        bool major;          // the x axis's major interval, else its intermediate lines
        const char* typed;
        const char* message; // "" when stored
    };
    // The count is rounded before its range is checked: 2147483647.4 comes down to the largest
    // count and is stored, while 2147483647.5 goes up to 2147483648 and is refused.
    const std::vector<Case> cases{
        {true, "3.4028234663852886e38", ""},        // the largest single
        {true, "3.41e38", "Major X interval is not valid"},
        {true, "3e9", ""},                          // beyond a count, within a single
        {false, "2147483647", ""},                  // the largest count
        {false, "2147483647.4", ""},
        {false, "2147483647.5", "Minor X interval is not valid"},  // rounds past the largest count
        {false, "3e9", "Minor X interval is not valid"},
    };
    view3d::mesh_definitions() = {view3d::MeshAxisDefinition{100, 1}, view3d::MeshAxisDefinition{200, 2},
                                  view3d::MeshAxisDefinition{50, 0}};
    open(Form_VRML::kMeshDefinitionPage);
    for (const Case& c : cases) {
        // Stored values and boxes are put back for each row, because an accepted row has changed
        // them and would spoil the check that a refusal stores nothing.
        view3d::mesh_definitions()[0] = view3d::MeshAxisDefinition{100, 1};
        dialog->Text_major[0]->setText("100");
        dialog->Text_minor[0]->setText("1");
        QLineEdit* box = c.major ? dialog->Text_major[0] : dialog->Text_minor[0];
        box->setText(c.typed);
        const std::size_t before = ui->messages().size();
        // Called directly instead of through the button, since its return value is part of what is
        // checked.
        const bool stored = dialog->mesh_definitions_done();
        const std::string message = c.message;
        EXPECT_EQ(stored, message.empty()) << c.typed;
        if (message.empty()) {
            EXPECT_EQ(ui->messages().size(), before) << c.typed;
        } else {
            ASSERT_EQ(ui->messages().size(), before + 1) << c.typed;
            EXPECT_EQ(ui->messages().back(), message) << c.typed;
            EXPECT_FLOAT_EQ(view3d::mesh_definitions()[0].MajorInterval, 100.0f) << c.typed;
            EXPECT_EQ(view3d::mesh_definitions()[0].IntermediateLines, 1) << c.typed;
        }
    }
}

// ---- mesh-definition frame -------------------------------------------------------------------

class DefineMeshTest : public FormVrmlTest {
protected:
    // Fills in the request that the caller of the dialog leaves for it, in the order x, y, z. A
    // cell size or count of 0 means that it is not given. It must run before open(), which works
    // out the missing values from it.
    void request(std::array<double, 3> min, std::array<double, 3> max, std::array<double, 3> size,
                 std::array<std::int32_t, 3> count) {
        Form_VRML::State& r = Form_VRML::state();
        r.MeshMinValues = min;
        r.MeshMaxValues = max;
        r.MeshCellSizes = size;
        r.MeshCellCounts = count;
    }
    // Counts the pixels of a preview in a colour.
    static int pixels_of(const QLabel* picture, QColor colour) {
        const QImage image = picture->pixmap().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    }
};

// Opening completes the request axis by axis: a missing size is the span divided by the count, the
// count follows from span and size, and with neither of them the size falls back to 1.
TEST_F(DefineMeshTest, OpeningDerivesMissingCellSizesAndCountsAndDrawsOnlyWithEveryCount) {
    // x: no size, 4 cells over 200; y: a size; z: no size, no count, no span.
    request({0, 0, 50}, {200, 90, 50}, {0, 30, 0}, {4, 0, 0});
    open(Form_VRML::kBlockModelMeshPage);
    EXPECT_EQ(dialog->windowTitle(), "New mesh defintions");
    EXPECT_TRUE(dialog->Frame_define_mesh->isVisible());
    EXPECT_FALSE(dialog->Command_reset[4]->isVisible()) << "no block-model mesh";
    // 200 / 4 = 50.
    EXPECT_EQ(text(dialog->Text_cell_size[0]), "50");
    EXPECT_EQ(text(dialog->Text_num_cells[0]), "4");
    EXPECT_EQ(text(dialog->Text_cell_size[1]), "30");
    // 90 / 30 = 3 cells, from the size alone.
    EXPECT_EQ(text(dialog->Text_num_cells[1]), "3");
    EXPECT_EQ(text(dialog->Text_cell_size[2]), "1");
    // The span is 0, so the fallback size of 1 still gives no cell.
    EXPECT_EQ(text(dialog->Text_num_cells[2]), "0");
    const Form_VRML::State& r = Form_VRML::state();
    // The completed values are already in the request after opening, before Update or Done is
    // pressed.
    EXPECT_EQ(r.MeshCellSizes, (std::array<double, 3>{50, 30, 1}));
    EXPECT_EQ(r.MeshCellCounts, (std::array<std::int32_t, 3>{4, 3, 0}));
    // The working extents start out equal to the request; they are what Update and Reset work on
    // from here.
    EXPECT_EQ(Form_VRML_dialog::work().WorkMin, r.MeshMinValues);
    EXPECT_EQ(pixels_of(dialog->Picture_mesh_plan, QColor(255, 0, 0)), 0) << "a count of 0 draws no outline";
    EXPECT_EQ(pixels_of(dialog->Picture_mesh_plan, QColor(0, 0, 255)), 0);
}

// Outlines need a count on every axis: a y axis without span (count 0) draws
// none, though x and z have theirs.
TEST_F(DefineMeshTest, AnAxisWithoutCellsLeavesThePreviewsEmpty) {
    // x gets its size from 200 / 4 and z its count from 100 / 25. Only y, whose minimum equals its
    // maximum, ends up without cells.
    request({0, 50, 0}, {200, 50, 100}, {0, 0, 25}, {4, 0, 4});
    open(Form_VRML::kBlockModelMeshPage);
    EXPECT_EQ(Form_VRML::state().MeshCellCounts, (std::array<std::int32_t, 3>{4, 0, 4}));
    // The section shows x and z, which both have cells, and it must stay empty all the same: the
    // condition covers all three axes and not just the two a picture shows.
    for (const QLabel* picture : {dialog->Picture_mesh_plan, dialog->Picture_mesh_section})
        for (const QColor colour : {QColor(255, 0, 0), QColor(0, 0, 255)})
            EXPECT_EQ(pixels_of(picture, colour), 0) << picture->objectName().toStdString();
}

// Each outline takes its own axes: with the x range starting at 100 and the y
// range at 0, the section's outlines begin at x = 100.
TEST_F(DefineMeshTest, TheSectionsOutlinesBeginAtTheEastingMinimum) {
    request({100, 0, -100}, {500, 200, 0}, {50, 50, 25}, {8, 4, 4});
    open(Form_VRML::kBlockModelMeshPage);
    const Form_VRML_dialog::Work& w = Form_VRML_dialog::work();
    const double tx = Module_GDI_decalres::twips_per_pixel_x();
    const QImage section = dialog->Picture_mesh_section->pixmap().toImage();
    // Starting beyond the last column means that a colour missing from the picture fails the
    // comparison below instead of passing as an edge at 0.
    int leftmost_blue = section.width(), leftmost_red = section.width();
    for (int y = 0; y < section.height(); ++y)
        for (int x = 0; x < section.width(); ++x) {
            if (section.pixelColor(x, y) == QColor(0, 0, 255)) leftmost_blue = std::min(leftmost_blue, x);
            if (section.pixelColor(x, y) == QColor(255, 0, 0)) leftmost_red = std::min(leftmost_red, x);
        }
    // PreviewScale is in twips per model unit, so the distance from the preview's minimum comes
    // out in twips, and tx turns it into pixels.
    const double edge = (100.0 - w.PreviewMin[0]) * w.PreviewScale[0] / tx;
    // The tolerance leaves room for rounding to whole pixels and for the width of the line.
    EXPECT_NEAR(leftmost_blue, edge, 1.5);
    EXPECT_NEAR(leftmost_red, edge, 1.5);
}

// Checks the way from model units to the picture and back: first the extents and scale the
// previews are drawn with, then the outlines at the pixels these give, and last the pointer
// read-out, which has to invert the same mapping.
TEST_F(DefineMeshTest, ThePreviewsOutlineTheRequestInRedUnderTheWorkingExtentsInBlue) {
    request({0, 0, -100}, {400, 200, 0}, {50, 50, 25}, {8, 4, 4});
    open(Form_VRML::kBlockModelMeshPage);
    const Form_VRML_dialog::Work& w = Form_VRML_dialog::work();
    const double tx = Module_GDI_decalres::twips_per_pixel_x();
    // The plan: 400 x 200 in a picture of 4020 x 2190 twips; x is the wider
    // span, widened by 10 %, y by 10 % of what fits the picture's shape.
    EXPECT_NEAR(w.PreviewExtent[0], 440.0, 1e-6);
    // Twips of picture width per model unit: about 4020 / 440 = 9.1.
    EXPECT_NEAR(w.PreviewScale[0], dialog->Picture_mesh_plan->width() * tx / 440.0, 1e-9);
    // The z span of 100 grows to 110. The top lies 5 % of that, 5.5, above 0, and the bottom is
    // 5.5 - 110 = -104.5.
    EXPECT_NEAR(w.PreviewMax[2], 5.5, 1e-9);
    EXPECT_NEAR(w.PreviewMin[2], -104.5, 1e-9);
    // The two outlines lie on each other: blue pixels on the red ones.
    EXPECT_GT(pixels_of(dialog->Picture_mesh_plan, QColor(0, 0, 255)), 400);
    EXPECT_GT(pixels_of(dialog->Picture_mesh_plan, QColor(255, 0, 0)), 400);
    EXPECT_GT(pixels_of(dialog->Picture_mesh_section, QColor(0, 0, 255)), 200);
    // The left edge of the plan outline, x = 0, at (0 - min) x scale.
    const int left = static_cast<int>((0 - w.PreviewMin[0]) * w.PreviewScale[0] / tx);
    const QImage plan = dialog->Picture_mesh_plan->pixmap().toImage();
    // Halfway down, the row crosses the outline's left side and stays clear of its top and bottom
    // lines.
    const int middle = plan.height() / 2;
    EXPECT_TRUE(plan.pixelColor(left, middle) == QColor(0, 0, 255) || plan.pixelColor(left, middle) == QColor(255, 0, 0));
    // Three pixels further left is the margin, which shows that the edge found is where the
    // outline begins.
    EXPECT_NE(plan.pixelColor(left - 3, middle), QColor(0, 0, 255));
    // The pointer read-out: easting and northing (elevation over the section).
    dialog->Picture_mesh_plan_MouseMove((0 - w.PreviewMin[0]) * w.PreviewScale[0], 0.0);
    EXPECT_EQ(dialog->StatusBar_coords[0]->text(), "0.0");
    // The handler takes twips from the picture's top left corner. Picture y grows downwards and
    // northing upwards, so y = 0 reads as the maximum.
    EXPECT_EQ(dialog->StatusBar_coords[1]->text().toStdString(), base::Format(w.PreviewMax[1], "0.0"));
    // Emptied so that the 400.0 below can only come from the section's own handler.
    dialog->StatusBar_coords[0]->clear();
    dialog->Picture_mesh_section_MouseMove((400 - w.PreviewMin[0]) * w.PreviewScale[0],
                                           (w.PreviewMax[2] - (-50.0)) * w.PreviewScale[2]);
    EXPECT_EQ(dialog->StatusBar_coords[0]->text(), "400.0");
    EXPECT_EQ(dialog->StatusBar_coords[1]->text(), "-50.0");
}

// Update keeps the field typed in last and lets the others give way. On x and y a new size or
// count keeps the minimum and moves the maximum; on z it keeps the top and moves the bottom. For
// example, size 30 over 100 gives 3 cells, so x becomes 0 to 90 and z becomes -90 to 0. When the
// fields do not determine a mesh, the update gives up and leaves the request as it was.
TEST_F(DefineMeshTest, UpdateRecomputesAnAxisByTheFieldTypedInLastAsTheTableSays) {
    struct Case {
        const char* name;
        int axis;
        // 0 minimum, 1 maximum, 2 cell size, 3 cell count, -1 nothing typed. After a new minimum
        // the maximum is moved: 20 to 100 by 10 is 8 cells. After a new maximum the minimum is
        // moved: 95 / 10 = 9.5 rounds to the even 10, so it becomes 95 - 100 = -5. At least one
        // cell is kept: a maximum of 4 rounds to 0 cells, is given 1, and the minimum becomes -6.
        std::int32_t last;
        // The texts of the four boxes when Update is pressed. If minimum and maximum are the wrong
        // way round, the typed count decides: 120 with 3 cells of 10 moves the maximum to 150.
        const char *min, *max, *size, *count;
        // True where neither size nor count can settle the axis, as with 0 for both. An unusable
        // size typed last is not such a case: the extents are still stored and the previews drawn.
        bool gives_up;
        double work_min, work_max;
        // The box texts afterwards. Fields that were worked out show two decimals, as in "90.00",
        // while what the user typed stays as typed; counts are whole numbers.
        const char *shown_min, *shown_max, *shown_size, *shown_count;
    };
    // Every axis opens on 0 to 100 in 10 cells of 10 (z: -100 to 0).
    const std::vector<Case> cases{
        {"min: new count, max snapped", 0, 0, "20", "100", "10", "10", false, 20, 100, "20", "100.00", "10", "8"},
        {"min: size from the count", 0, 0, "20", "100", "x", "4", false, 20, 100, "20", "100", "20.00", "4"},
        {"min: neither usable", 0, 0, "20", "100", "0", "0", true, 0, 100, "20", "100", "0", "0"},
        {"min above max: snap", 0, 0, "120", "100", "10", "3", false, 120, 150, "120", "150.00", "10", "3"},
        {"min above max: give up", 0, 0, "120", "100", "0", "3", true, 0, 100, "120", "100", "0", "3"},
        {"max: count half to even, min snapped", 0, 1, "0", "95", "10", "10", false, -5, 95, "-5.00", "95", "10", "10"},
        {"max: size from the count", 0, 1, "0", "95", "x", "5", false, 0, 95, "0", "95", "19.00", "5"},
        {"max: neither usable", 0, 1, "0", "95", "-1", "x", true, 0, 100, "0", "95", "-1", "x"},
        {"max below min: snap", 0, 1, "0", "-50", "10", "2", false, -70, -50, "-70.00", "-50", "10", "2"},
        {"max below min: give up", 0, 1, "0", "-50", "10", "0", true, 0, 100, "0", "-50", "10", "0"},
        {"max within half a cell", 0, 1, "0", "4", "10", "10", false, -6, 4, "-6.00", "4", "10", "1"},
        {"size on x keeps the minimum", 0, 2, "0", "100", "30", "10", false, 0, 90, "0", "90.00", "30", "3"},
        {"size on z keeps the top", 2, 2, "-100", "0", "30", "10", false, -90, 0, "-90.00", "0", "30", "3"},
        {"size without a maximum", 0, 2, "0", "abc", "25", "3", false, 0, 75, "0", "75.00", "25", "3"},
        {"size without a maximum or count", 0, 2, "0", "abc", "25", "0", true, 0, 100, "0", "abc", "25", "0"},
        {"size not usable", 0, 2, "5", "100", "0", "10", false, 5, 100, "5", "100", "0", "10"},
        {"count with a size", 0, 3, "0", "100", "10", "5", false, 0, 50, "0", "50.00", "10", "5"},
        {"count on z with a size", 2, 3, "-100", "0", "10", "5", false, -50, 0, "-50.00", "0", "10", "5"},
        {"count without a size", 0, 3, "0", "100", "0", "5", false, 0, 100, "0", "100.00", "20.00", "5"},
        {"count without a size or maximum", 0, 3, "0", "x", "0", "5", true, 0, 100, "0", "x", "0", "5"},
        {"count not usable", 0, 3, "0", "100", "10", "0", false, 0, 100, "0", "100", "10", "0"},
        {"nothing typed", 1, -1, "3", "100", "10", "10", false, 3, 100, "3", "100", "10", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The working values outlive a dialog, so each row clears them before it opens its own.
        Form_VRML_dialog::reset_work();
        request({0, 0, -100}, {100, 100, 0}, {10, 10, 10}, {10, 10, 10});
        open(Form_VRML::kBlockModelMeshPage);
        const auto k = static_cast<std::size_t>(c.axis);
        dialog->Text_min_val[k]->setText(c.min);
        dialog->Text_max_val[k]->setText(c.max);
        dialog->Text_cell_size[k]->setText(c.size);
        dialog->Text_num_cells[k]->setText(c.count);
        // Changing the boxes above moves the marker as well, so it can only be set to the row's
        // value after them.
        Form_VRML_dialog::work().LastEdited[k] = c.last;
        const std::array<double, 3> min_before = Form_VRML::state().MeshMinValues;
        const std::array<double, 3> max_before = Form_VRML::state().MeshMaxValues;
        // A pixmap's cache key changes when its contents are replaced or drawn on, so an equal key
        // means that the preview was not redrawn.
        const qint64 preview_before = dialog->Picture_mesh_plan->pixmap().cacheKey();
        dialog->Command_update[k]->click();
        // An update that gives up draws the previews no more than it stores.
        EXPECT_EQ(dialog->Picture_mesh_plan->pixmap().cacheKey() == preview_before, c.gives_up);
        const Form_VRML_dialog::Work& w = Form_VRML_dialog::work();
        // The marker is used up by every update, also by one that gives up.
        EXPECT_EQ(w.LastEdited[k], -1);
        // The typed minimum reaches the working value even when the update gives up; it is the
        // request that is held back.
        EXPECT_DOUBLE_EQ(w.WorkMin[k], c.gives_up ? std::stod(c.min) : c.work_min);
        if (c.gives_up) {
            EXPECT_EQ(Form_VRML::state().MeshMinValues, min_before);
            EXPECT_EQ(Form_VRML::state().MeshMaxValues, max_before);
        } else {
            // Update writes the extents into the request at once, without waiting for Done.
            EXPECT_DOUBLE_EQ(Form_VRML::state().MeshMinValues[k], c.work_min);
            EXPECT_DOUBLE_EQ(Form_VRML::state().MeshMaxValues[k], c.work_max);
        }
        EXPECT_EQ(text(dialog->Text_min_val[k]), c.shown_min);
        EXPECT_EQ(text(dialog->Text_max_val[k]), c.shown_max);
        EXPECT_EQ(text(dialog->Text_cell_size[k]), c.shown_size);
        EXPECT_EQ(text(dialog->Text_num_cells[k]), c.shown_count);
        // Giving up is silent. A message comes only when neither extent is a number, as in the
        // block below.
        EXPECT_TRUE(ui->messages().empty());
    }
    // Neither extent a number: a message, and only the marker changes.
    Form_VRML_dialog::reset_work();
    request({0, 0, -100}, {100, 100, 0}, {10, 10, 10}, {10, 10, 10});
    open(Form_VRML::kBlockModelMeshPage);
    dialog->Text_min_val[1]->setText("south");
    dialog->Text_max_val[1]->setText("north");
    // The maximum was changed last, so the marker stands at 1. This also shows that a change made
    // by setText counts as typing.
    ASSERT_EQ(Form_VRML_dialog::work().LastEdited[1], 1);
    const qint64 preview_before = dialog->Picture_mesh_plan->pixmap().cacheKey();
    dialog->Command_update_Click(1);
    EXPECT_EQ(dialog->Picture_mesh_plan->pixmap().cacheKey(), preview_before);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"You need to specify a min or max value first"}));
    EXPECT_EQ(Form_VRML_dialog::work().LastEdited[1], -1);
    EXPECT_EQ(Form_VRML::state().MeshMaxValues[1], 100.0);
}

// Reset goes back to the request, and each successful Update rewrites the request's extents. It
// therefore returns to the last update and not to the values the dialog opened with.
TEST_F(DefineMeshTest, ResetPutsBackTheRequestAsTheLastUpdateLeftIt) {
    request({0, 0, -100}, {100, 100, 0}, {10, 10, 10}, {10, 10, 10});
    open(Form_VRML::kBlockModelMeshPage);
    dialog->Text_max_val[0]->setText("60");
    dialog->Command_update_Click(0);  // count 6, min stays 0
    EXPECT_EQ(Form_VRML::state().MeshMaxValues[0], 60.0);
    dialog->Text_max_val[0]->setText("999");
    dialog->Text_cell_size[0]->setText("7");
    // Buttons 0 to 2 reset one axis each and button 3 resets all of them; button 4 loads the
    // block-model mesh.
    dialog->Command_reset[0]->click();
    EXPECT_EQ(text(dialog->Text_max_val[0]), "60");
    EXPECT_EQ(text(dialog->Text_cell_size[0]), "10") << "the request's cell size";
    // 60 / 10 = 6, which goes with the updated maximum and not with the 10 cells of the opening
    // request.
    EXPECT_EQ(text(dialog->Text_num_cells[0]), "6");
    // Changing the size box above set the marker to 2. Reset rewrites the same boxes but must not
    // count as typing.
    EXPECT_EQ(Form_VRML_dialog::work().LastEdited[0], 2) << "Reset does not change the marker";
    // All axes at once.
    dialog->Text_min_val[1]->setText("55");
    dialog->Text_min_val[2]->setText("-1");
    dialog->Command_reset[3]->click();
    EXPECT_EQ(text(dialog->Text_min_val[1]), "0");
    EXPECT_EQ(text(dialog->Text_min_val[2]), "-100");
}

// The first part loads the core of a padded mesh into the boxes; the rest checks how Done compares
// a definition with the loaded mesh. It answers -1 when the request was left as it was and equals
// the mesh, otherwise 0.
TEST_F(DefineMeshTest, TheBlockModelMeshGivesItsCoreWithoutTheStandaloneIdentity) {
    // A mesh of 6 x 5 x 6 cells with one padding cell on each side, core cells of
    // 10 (x), 20 (y) and 5 (z), z from 100 down.
    Module_UBC_model_defs::State& block = Module_UBC_model_defs::state();
    Module_UBC_model_defs::UBCMeshDefinition& m = block.UBCMesh;
    m.nx = 6;
    m.ny = 5;
    m.nz = 6;
    m.x0 = 1000;
    m.y0 = 2000;
    m.z0 = 100;
    // The padding cells are 50 wide and the four core cells 10, so the core runs from 1050 to
    // 1090. In y it is three cells of 20 from 2100 to 2160, and in z four cells of 5 from 50 down
    // to 30.
    const std::vector<double> xs{1000, 1050, 1060, 1070, 1080, 1090, 1140};
    const std::vector<double> ys{2000, 2100, 2120, 2140, 2160, 2260};
    const std::vector<double> zs{100, 50, 45, 40, 35, 30, -20};
    // Node arrays count from 1 and hold one node more than there are cells, 7 for 6 cells. The
    // loops below take off 1 because the vectors count from 0.
    m.nodes_x = BasicArray<double>({{1, 7}});
    m.nodes_y = BasicArray<double>({{1, 6}});
    m.nodes_z = BasicArray<double>({{1, 7}});
    for (int i = 1; i <= 7; ++i) m.nodes_x(i) = xs[static_cast<std::size_t>(i - 1)];
    for (int i = 1; i <= 6; ++i) m.nodes_y(i) = ys[static_cast<std::size_t>(i - 1)];
    for (int i = 1; i <= 7; ++i) m.nodes_z(i) = zs[static_cast<std::size_t>(i - 1)];
    // One padding cell to cut off at each of the six sides.
    m.clip_cells = {1, 1, 1, 1, 1, 1};
    m.min_core_dx = 10;
    m.min_core_dy = 20;
    m.min_core_dz = 5;
    block.mesh_loaded = 1;
    // A program path without the standalone identity; the load button is offered only then, and
    // only with a mesh loaded.
    platform::set_program_file_override("/opt/viewer/bin/modelviewer");
    request({0, 0, -100}, {100, 100, 0}, {10, 10, 10}, {10, 10, 10});
    open(Form_VRML::kBlockModelMeshPage);
    ASSERT_TRUE(dialog->Command_reset[4]->isVisible());
    EXPECT_EQ(dialog->Command_reset[4]->text(), "Load from current Quintarro Mesh");
    dialog->Command_reset[4]->click();
    // The z nodes run downwards, so the core's minimum of 30 comes from the next to last node and
    // its maximum of 50 from the second.
    EXPECT_EQ(Form_VRML::state().MeshMinValues, (std::array<double, 3>{1050, 2100, 30}));
    EXPECT_EQ(Form_VRML::state().MeshMaxValues, (std::array<double, 3>{1090, 2160, 50}));
    EXPECT_EQ(text(dialog->Text_cell_size[1]), "20");
    EXPECT_EQ(text(dialog->Text_num_cells[1]), "3");
    // (50 - 30) / 5 = 4 cells.
    EXPECT_EQ(text(dialog->Text_num_cells[2]), "4");
    EXPECT_EQ(Form_VRML::state().MeshCellSizes[0], 10.0) << "sizes and counts are Done's to read";
    // Done on a definition equal to the whole mesh, as it opened: nothing to
    // rebuild (-1).
    m.min_core_dz = 20;
    // 60 / 10, 100 / 20 and 120 / 20 give the mesh's 6, 5 and 6 cells. The maxima 1060 and 2100
    // are not the mesh's outer nodes 1140 and 2260, so the comparison does not rest on the far
    // edges but on origin, top, counts and core cell sizes.
    request({1000, 2000, -20}, {1060, 2100, 100}, {10, 20, 20}, {6, 5, 6});
    open(Form_VRML::kBlockModelMeshPage);
    dialog->Command_done_define_mesh->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Form_VRML::state().MeshCellCounts, (std::array<std::int32_t, 3>{6, 5, 6}));
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, -1) << "the same mesh";
    // A mesh that differs (its origin moved by more than half a unit): 0.
    open(Form_VRML::kBlockModelMeshPage);
    dialog->Text_min_val[0]->setText("999");
    // Both ends move by 1, so there are still six cells of 10 and only the origin differs.
    dialog->Text_max_val[0]->setText("1059");
    dialog->Command_done_define_mesh_Click();
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, 0);
    // A definition typed to equal the mesh, from a request that did not: the
    // request changed, so the mesh is rebuilt (0).
    request({0, 0, -100}, {100, 100, 0}, {10, 10, 10}, {10, 10, 10});
    open(Form_VRML::kBlockModelMeshPage);
    const std::array<double, 3> mesh_min{1000, 2000, -20}, mesh_max{1060, 2100, 100}, mesh_size{10, 20, 20};
    for (std::size_t k = 0; k < 3; ++k) {
        // QString::number writes six significant digits by default, which is enough for these
        // values to arrive unchanged.
        dialog->Text_min_val[k]->setText(QString::number(mesh_min[k]));
        dialog->Text_max_val[k]->setText(QString::number(mesh_max[k]));
        dialog->Text_cell_size[k]->setText(QString::number(mesh_size[k]));
    }
    dialog->Command_done_define_mesh_Click();
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, 0) << "the request changed";
    // The mesh's top within half a unit counts as the same; a cell size of x
    // other than the core's does not.
    request({1000, 2000, -20}, {1060, 2100, 100.5}, {10, 20, 20}, {6, 5, 6});
    // 120.5 / 20 = 6.025 still rounds to 6 cells, so the top is the only difference.
    open(Form_VRML::kBlockModelMeshPage);
    dialog->Command_done_define_mesh_Click();
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, -1) << "a top 0.5 off is the same top";
    // The request keeps x cells of 10 and matches in everything else, so this size alone decides
    // the answer.
    m.min_core_dx = 12;
    request({1000, 2000, -20}, {1060, 2100, 100}, {10, 20, 20}, {6, 5, 6});
    open(Form_VRML::kBlockModelMeshPage);
    dialog->Command_done_define_mesh_Click();
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, 0) << "x cells of another size";
    m.min_core_dx = 10;
    // With no mesh loaded any definition answers 0.
    block.mesh_loaded = 0;
    // The request still equals the mesh definition, so the 0 below comes from there being no
    // loaded mesh to compare with.
    open(Form_VRML::kBlockModelMeshPage);
    EXPECT_FALSE(dialog->Command_reset[4]->isVisible());
    dialog->Command_done_define_mesh_Click();
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, 0);
}

// Each row spoils one field of a valid definition. Done must name that field, store nothing and
// stay open. The cell count is not read as typed but worked out from extents and size, so extents
// that do not fit together are reported as a bad count.
TEST_F(DefineMeshTest, DoneRefusesFieldsThatGiveNoMeshAndAnswersZeroWithTheStandaloneIdentity) {
    // This path gives the standalone identity, under which no block-model mesh is offered or
    // compared.
    platform::set_program_file_override("/opt/orvelle/bin/orvelle");
    struct Case {
        int axis, field;  // 0 minimum, 1 maximum, 2 cell size
        const char* typed;
        const char* message;
    };
    // The count has limits at both ends: (4 - 0) / 10 rounds to 0 cells, (-50 - 0) / 10 gives -5,
    // and 100 / 0.000001 gives far too many. Empty text is refused like any other text that is no
    // number.
    const std::vector<Case> cases{
        {0, 0, "abc", "Minimum X is not valid"},
        {1, 1, "", "Maximum Y is not valid"},
        {2, 2, "1e999", "Z cell size is not valid"},
        {0, 2, "0", "X cell size must be greater than 0"},
        {1, 2, "-1", "Y cell size must be greater than 0"},
        {0, 1, "4", "Number of X cells is not valid"},        // 4 / 10 rounds to 0 cells
        {0, 1, "-50", "Number of X cells is not valid"},      // a maximum below the minimum
        {2, 2, "1e-6", "Number of Z cells is not valid"},     // 10^8 cells
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        request({0, 0, -100}, {100, 100, 0}, {10, 10, 10}, {10, 10, 10});
        open(Form_VRML::kBlockModelMeshPage);
        // A copy made after opening, when the request has been completed, so that a later
        // difference can only come from Done.
        const Form_VRML::State before = Form_VRML::state();
        // Empties the log so that the check below sees this row's message alone.
        ui->calls.clear();
        QLineEdit* boxes[3] = {dialog->Text_min_val[static_cast<std::size_t>(c.axis)],
                               dialog->Text_max_val[static_cast<std::size_t>(c.axis)],
                               dialog->Text_cell_size[static_cast<std::size_t>(c.axis)]};
        boxes[c.field]->setText(c.typed);
        dialog->Command_done_define_mesh->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(ui->messages(), (std::vector<std::string>{c.message}));
        EXPECT_EQ(Form_VRML::state().MeshMinValues, before.MeshMinValues);
        EXPECT_EQ(Form_VRML::state().MeshCellSizes, before.MeshCellSizes);
        // Still the 0 from open(): a refused Done gives no answer, and the -1 comes only with the
        // Cancel that follows.
        EXPECT_EQ(Form_VRML::state().VRMLDialogResult, 0);
        dialog->Command_cancel[2]->click();
        EXPECT_EQ(Form_VRML::state().VRMLDialogResult, -1);
    }
    // The standalone program always answers 0, the same mesh or not.
    Module_UBC_model_defs::state().mesh_loaded = 1;
    request({0, 0, -100}, {100, 100, 0}, {10, 10, 10}, {10, 10, 10});
    open(Form_VRML::kBlockModelMeshPage);
    // A mesh is marked as loaded, so it is the identity that hides the button.
    EXPECT_FALSE(dialog->Command_reset[4]->isVisible());
    dialog->Text_cell_size[0]->setText("25");
    dialog->Command_done_define_mesh->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, 0);
    EXPECT_EQ(Form_VRML::state().MeshCellSizes[0], 25.0);
    // Done works the count out again from the new size: 100 / 25 = 4, in place of the 10 in the
    // request.
    EXPECT_EQ(Form_VRML::state().MeshCellCounts[0], 4);
}

} // namespace
