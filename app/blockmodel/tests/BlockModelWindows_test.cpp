// The rock-type editor and the VPmg model window, driven as a user would: their
// controls, their messages, and the files they read and write.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <string>

#include "app/blockmodel/Form_VPMG_model.h"
#include "app/blockmodel/Form_rock_properties.h"
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/blockmodel/Module_UBC_model_defs_rock_types.h"
#include "app/graphics/tests/TestPictures.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

namespace {

using platform::chosen;

using namespace Module_UBC_model_defs;

// The rock types live in one state() shared by each form, so a test starts from an empty table and
// puts a default State back when it ends. The order of the members matters: they are destroyed in
// reverse, so ui and keep_folder go before the temporary folder is removed.
class RockEditor : public ::testing::Test {
protected:
    void SetUp() override { clear_rock_types(); }
    void TearDown() override { state() = State{}; }
    testsupport::TempDir folder;
    testsupport::ScopedCurrentFolder keep_folder;
    platform::ScopedScriptedUi ui;
};

// One long session: an empty table, an add, edits made through the grid, Done, then a save and a
// read through a second form. Each step works on what the one before left in state(), so the steps
// cannot be reordered.
TEST_F(RockEditor, EmptyTableAddEditAndSave) {
    Form_rock_properties form;
    form.show();
    EXPECT_EQ(form.windowTitle().toStdString(), "Rock Properties");
    EXPECT_FALSE(form.Command_delete->isEnabled());
    EXPECT_EQ(form.Grid_properties->item(2, 0)->text().toStdString(), "Susceptability (x10^-6 SI)");
    // With an empty table the command ends in a message, so no file answer is planned for it.
    form.menu_save_list->trigger();
    EXPECT_EQ(ui->messages().back(), "There are no rock types defined");

    // The spaces around the typed name are dropped before it is stored: the combo box shows
    // "Granite" afterwards.
    ui->plan_input(std::string("  Granite "));
    // A real mouse click checks that the button is wired to its handler; further down the handler
    // is called directly.
    QTest::mouseClick(form.Command_add, Qt::LeftButton);
    ASSERT_EQ(state().rock_type_count, 1);
    // Entries are numbered from 1, so slot 0 is spare and room for 16 takes 17 elements.
    EXPECT_EQ(state().rock_types.size(), 17u) << "the first rock type gets room for 16";
    EXPECT_EQ(form.Combo_rock_name->currentText().toStdString(), "Granite");
    EXPECT_TRUE(form.Command_delete->isEnabled());
    // Names are compared without regard to case, so "GRANITE" collides with "Granite" and is
    // refused.
    ui->plan_input(std::string("GRANITE"));
    form.Command_add_Click();
    EXPECT_EQ(ui->messages().back(), "There is already a rock type with that name");

    // Density row: its bounds frame, a typed value shown at once, stored on Done.
    form.Grid_properties_Click(3, 1);
    // Clicking a value cell decides which frame goes with the boxes: density has bounds but no
    // remanence, while susceptibility, row 2, brings up the remanence frame.
    EXPECT_TRUE(form.Frame_property_bounds->isVisible());
    EXPECT_FALSE(form.Frame_remanence->isVisible());
    EXPECT_EQ(form.Frame_property_bounds->title().toStdString(), "Density (g/cc) bounds");
    // Box 0 holds the value of the property whose row was clicked last, here density. Real key
    // presses follow, so the grid must update through the form's own connections, with no handler
    // called by the test.
    QLineEdit* value = form.Text_property_value[0];
    value->clear();
    QTest::keyClicks(value, "2.675");
    EXPECT_EQ(form.Grid_properties->item(3, 1)->text().toStdString(), "2.675");
    // Text that is not a number goes into another box of the density row. The checks after Done
    // show that the 2.675 in box 0 is stored all the same.
    form.Text_property_value[2]->setText("x");
    form.Text_property_value_Change(2);
    form.Grid_properties_Click(2, 1);
    EXPECT_TRUE(form.Frame_remanence->isVisible()) << "susceptibility shows the remanence";
    // Box 3 feeds the first remanence number, which is checked as remanence[0] after Done.
    form.Text_property_value[3]->setText("1.5");
    form.Text_property_value_Change(3);
    form.Grid_properties_Click(1, 1);
    // Row 1 is the description. It is free text, so it is edited in a text box placed over the
    // grid rather than in the value boxes.
    EXPECT_TRUE(form.Text_edit->isVisible());
    form.Text_edit->setText("pink, coarse");
    EXPECT_TRUE(graphics_test::save_picture(form.grab().toImage(), "rock_properties.png"));
    form.Text_edit_Change();
    // Escape puts the text box away but does not undo the edit: Text_edit_Change has already taken
    // the text, and the description is still stored by Done.
    QTest::keyClick(form.Text_edit, Qt::Key_Escape);
    EXPECT_FALSE(form.Text_edit->isVisible());
    // Done moves the edits into the table; the stored numbers are checked after this call.
    form.Command_done_Click();
    // This reference points into the vector of rock types, which a later read may rebuild. It is
    // used just for the three checks below, and the entry is looked up afresh after the merge.
    const RockType& rock = state().rock_types[1];
    EXPECT_EQ(rock.density[0], 2.675f);
    EXPECT_EQ(rock.remanence[0], 1.5f);
    EXPECT_EQ(rock.description, "pink, coarse");

    // Save and read back, merging by name.
    const std::string path = folder.file("rocks.lst");
    // The second form is opened while the first still exists; both work on the same state().
    Form_rock_properties again;
    ui->plan_save_file(chosen(path));
    again.menu_save_list_Click();
    EXPECT_EQ(ui->messages().back(), "The definitions have been saved");
    // The entry is changed behind the form's back, so that 2.675 at the end cannot simply be the
    // value left alone since the save.
    state().rock_types[1].density[0] = 9;
    ui->plan_open_file(chosen(path));
    // The table has an entry, so reading asks whether to merge. Yes merges by name, and since the
    // file holds the same "Granite" the count stays at 1.
    ui->plan_message_answer(platform::vbYes);
    again.menu_read_list_Click();
    EXPECT_EQ(ui->messages().back(), "The definitions have been loaded");
    EXPECT_EQ(state().rock_type_count, 1);
    EXPECT_EQ(state().rock_types[1].density[0], 2.675f);
    EXPECT_EQ(state().rock_types[1].description, "pink, coarse");
}

// Both failures, a list with bad contents and a list that cannot be opened, must leave the two
// entries as they were. The same two entries then serve for the deletes.
TEST_F(RockEditor, ARefusedListChangesNothing) {
    merge_rock_types({RockType{"Basalt"}, RockType{"Shale"}});
    Form_rock_properties form;
    // The file has a proper heading but ends after its second line, with no rock types following.
    const std::string bad = folder.write("bad.lst", "Rocktype defintions V1.0\r\n1025\r\n");
    ui->plan_open_file(chosen(bad));
    ui->plan_message_answer(platform::vbNo);  // replace the table...
    form.menu_read_list_Click();
    // For the table to survive a refusal, the whole list has to be read and accepted before the
    // old entries are dropped.
    EXPECT_EQ(ui->messages().back(), kRockListFormatError);
    EXPECT_EQ(state().rock_type_count, 2) << "...but the refused file leaves it whole";

    // The name lies in the temporary folder but the file is not created, so opening it fails. This
    // time the answer is Yes, so the merging route is covered as well as the replacing one.
    ui->plan_open_file(chosen(folder.file("missing.lst")));
    ui->plan_message_answer(platform::vbYes);
    form.menu_read_list_Click();
    // rfind with position 0 can match just at the start, so this tests that the message begins
    // with the fixed text and leaves whatever follows it free.
    EXPECT_EQ(ui->messages().back().rfind(kRockListReadError, 0), 0u);
    EXPECT_EQ(state().rock_type_count, 2);

    // Delete with confirmation; cancel first.
    std::int32_t last = 2;
    form.load_rock_types(last);
    ui->plan_message_answer(platform::vbCancel);
    form.Command_delete_Click();
    EXPECT_EQ(state().rock_type_count, 2);
    // No answer is planned for this delete or the next one; that the counts drop shows the
    // scripted interface confirms by default.
    form.Command_delete_Click();
    EXPECT_EQ(state().rock_type_count, 1);
    // The form stays at the same position after a delete, held within the new count: entry 2 is
    // gone and one entry is left, so entry 1 shows.
    EXPECT_EQ(form.Combo_rock_name->currentText().toStdString(), "Basalt") << "the new last entry shows";
    form.Command_delete_Click();
    EXPECT_EQ(state().rock_type_count, 0);
    // A current_rock of 0 means that no entry is on show, which is the state an empty table must
    // end in.
    EXPECT_EQ(form.current_rock, 0);
    EXPECT_FALSE(form.Command_delete->isEnabled());
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(form.Grid_properties->item(row, 1)->text().toStdString(), "") << "deleting the only entry blanks row "
                                                                              << row;
}

TEST_F(RockEditor, TheEntryShownByNumberAndDeleteWithNoneShown) {
    merge_rock_types({RockType{"Basalt"}, RockType{"Shale"}, RockType{"Tuff"}});
    Form_rock_properties form;
    // One request to show an entry and the entry expected on show. A negative number gives the
    // first entry, a number above the count gives the last (99 becomes 3 of 3), and 0 gives none.
    struct Case {
        std::int32_t k;
        int shown;  // 0: none
    };
    // The case of 0 comes last on purpose: it leaves the form with nothing on show, which the
    // delete after the loop depends on.
    for (const Case c : {Case{2, 2}, Case{-1, 1}, Case{99, 3}, Case{0, 0}}) {
        std::int32_t k = c.k;
        form.load_rock_types(k);
        EXPECT_EQ(form.current_rock, c.shown) << "entry " << c.k;
        // The combo box counts from 0 and the table from 1, so entry 2 is at index 1, and no entry
        // gives index -1, which is Qt's "no selection".
        EXPECT_EQ(form.Combo_rock_name->currentIndex(), c.shown - 1) << "entry " << c.k;
        EXPECT_EQ(form.Command_delete->isEnabled(), c.shown > 0) << "entry " << c.k;
    }
    // With no rock type on show, Delete beeps: no question, nothing moves.
    const std::size_t asked = ui->messages().size();
    form.Command_delete_Click();
    EXPECT_EQ(ui->messages().size(), asked);
    // The count is asserted before the entries are indexed, so a wrong count stops the test
    // instead of reading past the end.
    ASSERT_EQ(state().rock_type_count, 3);
    EXPECT_EQ(state().rock_types[1].name, "Basalt");
    EXPECT_EQ(state().rock_types[2].name, "Shale");
    EXPECT_EQ(state().rock_types[3].name, "Tuff");
    // Black (colour 0) is a colour like any other: shown, it stays black.
    EXPECT_EQ(state().rock_types[2].colour, 0);
    // Deleting the first entry moves the others up in their order and shows
    // the one now first.
    std::int32_t first = 1;
    form.load_rock_types(first);
    // OK is the confirming answer here, where Cancel in the test above kept the entry.
    ui->plan_message_answer(platform::vbOK);
    form.Command_delete_Click();
    ASSERT_EQ(state().rock_type_count, 2);
    EXPECT_EQ(state().rock_types[1].name, "Shale");
    EXPECT_EQ(state().rock_types[2].name, "Tuff");
    EXPECT_EQ(form.Combo_rock_name->currentText().toStdString(), "Shale");
}

// Reading a list into an empty table asks nothing; into a table with entries
// it asks whether to merge, after storing the shown entry's edits (the first
// entry's as well as any other's).
TEST_F(RockEditor, ReadingAListAsksOnlyOverEntriesAndStoresTheShownEdits) {
    // Writes a list file that holds one rock type. The table is cleared before, so that nothing
    // else is saved, and again after, so that the next step starts from an empty table.
    const auto save_list = [this](const char* rock, const std::string& path) {
        clear_rock_types();
        merge_rock_types({RockType{rock}});
        Form_rock_properties form;
        ui->plan_save_file(chosen(path));
        form.menu_save_list_Click();
        clear_rock_types();
    };
    const std::string shale = folder.file("shale.lst"), tuff = folder.file("tuff.lst");
    save_list("Shale", shale);
    save_list("Tuff", tuff);

    Form_rock_properties form;
    // The two saves have already left messages, so the checks below count from here.
    const std::size_t before = ui->messages().size();
    ui->plan_open_file(chosen(shale));
    form.menu_read_list_Click();
    // Exactly one new message, the report that the list was loaded; a merge question would have
    // made it two.
    ASSERT_EQ(ui->messages().size(), before + 1) << testing::PrintToString(ui->messages());
    EXPECT_EQ(ui->messages().back(), "The definitions have been loaded");
    ASSERT_EQ(state().rock_type_count, 1);

    ASSERT_EQ(form.current_rock, 1);
    // The density of the entry on show is changed but not stored with Done, so at this point the
    // 2.5 is held by the form alone.
    form.Grid_properties_Click(3, 1);
    form.Text_property_value[0]->setText("2.5");
    form.Text_property_value_Change(0);
    ui->plan_open_file(chosen(tuff));
    ui->plan_message_answer(platform::vbYes);
    form.menu_read_list_Click();
    // Counted from before, the first read added one message and the second began with its
    // question. If before is 2, "loaded" is at index 2 and the question at index 3.
    EXPECT_EQ(ui->messages()[before + 1], "Do you want to merge the new entries into the existing list?");
    ASSERT_EQ(state().rock_type_count, 2);
    EXPECT_EQ(state().rock_types[1].name, "Shale");
    // The 2.5 reached the table although nothing but the read followed the typing. Had the read
    // skipped storing it, Shale would still have the density that came from its file.
    EXPECT_EQ(state().rock_types[1].density[0], 2.5f);
}

TEST_F(RockEditor, PickingTheShownEntryAgainDropsItsEditsAndAnotherStoresThem) {
    merge_rock_types({RockType{"Basalt"}, RockType{"Shale"}});
    Form_rock_properties form;
    std::int32_t k = 2;
    form.load_rock_types(k);
    // Types a density into the entry on show. The click on row 3 must come first, because the
    // value boxes belong to whichever property was clicked last.
    const auto type_density = [&form](const char* text) {
        form.Grid_properties_Click(3, 1);
        form.Text_property_value[0]->setText(text);
        form.Text_property_value_Change(0);
    };
    type_density("2.5");
    EXPECT_EQ(form.Grid_properties->item(3, 1)->text().toStdString(), "2.5");
    form.Combo_rock_name_Click();  // Shale picked again: shown as the table holds it
    EXPECT_EQ(form.Grid_properties->item(3, 1)->text().toStdString(), "0.000");
    // The dropped edit did not touch the table on its way out; the stored density is still the
    // default 0.
    EXPECT_EQ(state().rock_types[2].density[0], 0.0f);
    type_density("2.5");
    // Picking from the list is played in two steps, first the new index and then the handler that
    // reacts to it. Index 0 is entry 1, Basalt.
    form.Combo_rock_name->setCurrentIndex(0);
    form.Combo_rock_name_Click();  // Basalt: Shale's edits are stored first
    EXPECT_EQ(state().rock_types[2].density[0], 2.5f);
    // The edit went to the entry that was on show, not to the one just picked.
    EXPECT_EQ(state().rock_types[1].density[0], 0.0f);
    // Only the six value boxes have numbers to take.
    form.Grid_properties_Click(3, 1);
    // The boxes are numbered 0 to 5, so -1 and 6 lie one step outside at either end. They must be
    // ignored and not used as an index.
    for (const int box : {-1, 6}) form.Text_property_value_Change(box);
    EXPECT_EQ(form.Grid_properties->item(3, 1)->text().toStdString(), "0.000");
}

TEST_F(RockEditor, TheSeventeenthAddGrowsTheRoomBy16) {
    Form_rock_properties form;
    // Entries 1 to 16 fill the first room of 16. Entry 17 does not fit and adds 16 more, which
    // with the spare slot 0 gives 16 + 16 + 1 = 33 elements.
    for (int i = 1; i <= 17; ++i) {
        ui->plan_input("Rock " + std::to_string(i));
        form.Command_add_Click();
    }
    ASSERT_EQ(state().rock_type_count, 17);
    EXPECT_EQ(state().rock_types.size(), 33u);
    // Each name is checked because growing the room must carry the existing entries over in their
    // places.
    for (int i = 1; i <= 17; ++i)
        EXPECT_EQ(state().rock_types[static_cast<std::size_t>(i)].name, "Rock " + std::to_string(i));
    EXPECT_EQ(form.Combo_rock_name->count(), 17);
    EXPECT_EQ(form.Combo_rock_name->currentText().toStdString(), "Rock 17");
}

// A susceptibility model with three layers, the last without a name. The x range 0 to 1000 in
// cells of 50 gives the 20 cells shown later. Dyke's remanence is written as 1 10 60 with the
// inclination last, while the grid shows the inclination before the declination.
const char* kModel = "#MOD_3D#\nArea model\n0 1000 0 500\n50 50\n3\n"
                     "0.01 0 0.1 0 0 0 Host\n0.05 0 0.2 1 10 60 Dyke\n0.02 0 0.1 0 0 0\n400 0.001 1\n5 1 1 250.5\n"
                     "525 225 400 3 300 1 200 1\n";

// vpmg_model() is one model shared by each window and outlives them, so it is reset both before
// and after a test. Otherwise a file chosen in one test would still be on show in the next.
class VPmgWindow : public ::testing::Test {
protected:
    void SetUp() override { vpmg::vpmg_model() = vpmg::VPmgModel{}; }
    void TearDown() override { vpmg::vpmg_model() = vpmg::VPmgModel{}; }
    testsupport::TempDir folder;
    testsupport::ScopedCurrentFolder keep_folder;
    platform::ScopedScriptedUi ui;
};

TEST_F(VPmgWindow, ChooseReadShowAndSave) {
    const std::string path = folder.write("area.mod", kModel);
    {
        // This form lives in a block of its own, so it is gone before the second one is built
        // after the block.
        Form_VPMG_model form;
        form.show();
        EXPECT_EQ(form.windowTitle().toStdString(), "VPMG Model");
        EXPECT_EQ(form.Command_toggle_view->text().toStdString(), "Show model");
        EXPECT_FALSE(form.Command_save_model[0]->isVisible());
        // Reading checks its needs in order: first that a file was chosen, then that a data type
        // was. The test meets each message in turn before the read succeeds.
        form.Command_load_model_data_Click();
        EXPECT_EQ(ui->messages().back(), "You have not specified a model file");

        ui->plan_open_file({true, path, 1});
        QTest::mouseClick(form.Command_select_model_file, Qt::LeftButton);
        // The box shows the bare file name without its folder, and choosing the file already fills
        // the text view, before any reading of the model.
        EXPECT_EQ(form.Text_model_file->text().toStdString(), "area.mod");
        EXPECT_TRUE(form.Text_data_file->toPlainText().startsWith("#MOD_3D#"));
        form.Command_load_model_data_Click();
        EXPECT_EQ(ui->messages().back(), "You have not specified a model data type");

        form.Combo_inversion_method->setCurrentIndex(0);
        form.Combo_inversion_method_Click();
        form.Command_load_model_data_Click();
        ASSERT_TRUE(vpmg::vpmg_model().vpmg_model_loaded);
        // A successful read switches to the model view, so the button now offers the way back to
        // the file's text.
        EXPECT_EQ(form.Command_toggle_view->text().toStdString(), "Show File");
        EXPECT_EQ(form.Text_limit[Form_VPMG_model::kCells]->text().toStdString(), "20");
        EXPECT_EQ(form.Combo_ibackg->currentText().toStdString(), "Initial forward calculation (0)")
            << "ibackg 5 is out of range and becomes 0";
        EXPECT_EQ(vpmg::vpmg_model().ibackg, 0);
        // One heading row and a row for each of the three layers. The 11 columns are the usual 8
        // and three for remanence, which a susceptibility model has.
        EXPECT_EQ(form.Grid_layers->rowCount(), 4);
        EXPECT_EQ(form.Grid_layers->columnCount(), 11);
        EXPECT_EQ(form.Grid_layers->item(2, 6)->text().toStdString(), "60.00") << "Rem Inc holds the inclination";
        EXPECT_EQ(form.Grid_layers->item(0, 6)->text().toStdString(), "Rem Inc");
        EXPECT_EQ(form.Label_backden->text().toStdString(), "Half-space susc  (10^-3 SI)");
        EXPECT_TRUE(form.Command_save_model[1]->isVisible());
        EXPECT_TRUE(graphics_test::save_picture(form.grab().toImage(), "vpmg_model.png"));

        // "Save as UBC model" proposes area_ubc.sus.
        ui->plan_save_file({true, folder.file("area_ubc.sus"), 1});
        // Button 0 writes the UBC form of the model: besides the file named in the dialog it
        // writes a mesh with the same stem, area_ubc.msh.
        form.Command_save_model_Click(0);
        const auto saves = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile);
        ASSERT_FALSE(saves.empty());
        // The name the form proposed is recorded with the dialog call and is independent of the
        // planned answer, so it has to be checked on its own.
        EXPECT_EQ(saves.back().file.initial_name, "area_ubc.sus");
        EXPECT_EQ(ui->messages().back(), "The model has been written");
        EXPECT_FALSE(testsupport::TempDir::read(folder.file("area_ubc.msh")).empty());
        ui->plan_save_file({true, folder.file("copy.sus"), 1});
        form.Command_save_model_Click(1);
        // Button 1 proposes a pattern instead of a name, and what it writes is again a model file,
        // recognised by its 8 characters of heading.
        EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).back().file.initial_name, "*.sus");
        EXPECT_EQ(testsupport::TempDir::read(folder.file("copy.sus")).substr(0, 8), "#MOD_3D#");
    }
    // The model lives on: a new window shows it without reading the records again.
    Form_VPMG_model reopened;
    // The name, the title and the data type all come from the shared model, as nothing has been
    // chosen in this window.
    EXPECT_EQ(reopened.Text_model_file->text().toStdString(), "area.mod");
    EXPECT_EQ(reopened.Text_title->text().toStdString(), "Area model");
    EXPECT_EQ(reopened.Combo_inversion_method->currentIndex(), 0);
}

TEST_F(VPmgWindow, AFileThatIsGoneOrBad) {
    Form_VPMG_model form;
    // The cell sizes are on the fourth line, x first, so "0 1" gives x cells of size 0, which the
    // reader refuses.
    const std::string path = folder.write("gone.mod", "#MOD_3D#\nT\n0 1 0 1\n0 1\n");
    ui->plan_open_file({true, path, 1});
    form.Command_select_model_file_Click();
    // The index is set without calling the combo box's handler; the read gets past the check for a
    // data type all the same.
    form.Combo_inversion_method->setCurrentIndex(1);
    form.Command_load_model_data_Click();
    EXPECT_EQ(ui->messages().back(), "The x cell size must be positive");
    EXPECT_FALSE(vpmg::vpmg_model().vpmg_model_loaded);
    EXPECT_FALSE(form.Command_save_model[0]->isVisible());
    // The file is removed after it was chosen, so its existence has to be checked at the time of
    // reading and not just when it is picked.
    std::filesystem::remove(path);
    form.Command_load_model_data_Click();
    EXPECT_EQ(ui->messages().back(), "The specified file does not exist");
}

// A gravity model whose second layer is heterogeneous and whose mode fields lie
// outside their lists: density headings, 8 columns, the grey Hetero and Cell Size
// cells, and every out-of-range mode shown and kept as 0.
const char* kGravityModel = "#MOD_3D#\nBasin\n0 100 0 100\n50 50\n-3 1 2 12.5\n"
                            "2.1 2.0 2.3 Sediment\n2.67 2.5 2.9 Granite\n2.4 2.3 2.5\n"
                            "100 2.5 2\n-2 4 2 7\n25 25 100 3 50 1 0 1\n";

TEST_F(VPmgWindow, AGravityModelItsViewsAndTheSavesThatDoNothing) {
    const std::string path = folder.write("area.mod", kGravityModel);
    // The temporary folder is made the current one, so a file written under a bare name would land
    // there too and be caught by the count of files further down.
    testsupport::ScopedCurrentFolder inside(folder.path());
    Form_VPMG_model form;
    form.show();
    // A click on the name box asks for a file as "..." does; cancelled, nothing changes.
    ui->plan_open_file({false, "", 1});
    QTest::mouseClick(form.Text_model_file, Qt::LeftButton);
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile).size(), 1u);
    EXPECT_TRUE(form.Text_model_file->text().isEmpty());
    EXPECT_TRUE(vpmg::vpmg_model().vpmg_model_file.empty());

    ui->plan_open_file({true, path, 1});
    QTest::mouseClick(form.Text_model_file, Qt::LeftButton);
    EXPECT_EQ(form.Text_model_file->text().toStdString(), "area.mod");
    form.Combo_inversion_method->setCurrentIndex(1);
    form.Combo_inversion_method_Click();
    form.Command_load_model_data_Click();
    ASSERT_TRUE(vpmg::vpmg_model().vpmg_model_loaded) << testing::PrintToString(ui->messages());
    // A reference to the shared model, so the later checks see what the form wrote back into it.
    const vpmg::VPmgModel& m = vpmg::vpmg_model();
    // The read also prepares the values for a UBC save: the cell size is the model's 50, the top
    // is the greatest layer depth value, and the bottom lies 500 below the least.
    EXPECT_EQ(m.ubc_cell_size, 50.0f);
    EXPECT_EQ(m.ubc_top_elevation, m.model_layer_depth_max);
    EXPECT_EQ(m.ubc_bottom_elevation, m.model_layer_depth_min - 500.0);

    // The x and y ranges and the two cell sizes come straight from the file. The last two are
    // worked out: 100 / 50 = 2 cells each way.
    const char* limits[] = {"0.0", "100.0", "0.0", "100.0", "50.0", "50.0", "2", "2"};
    for (int i = 0; i < Form_VPMG_model::kLimitCount; ++i)
        EXPECT_EQ(form.Text_limit[static_cast<std::size_t>(i)]->text().toStdString(), limits[i]) << i;
    EXPECT_EQ(form.Text_title->text().toStdString(), "Basin");
    EXPECT_EQ(form.Text_zsurf->text().toStdString(), "100.0");
    EXPECT_EQ(form.Text_backden->text().toStdString(), "2.50");
    EXPECT_EQ(form.Text_elmin->text().toStdString(), "0.00");
    EXPECT_EQ(form.Text_distmask->text().toStdString(), "7");
    // This list and the MinEL list begin at -1, so the value 0 stands at index 1. The IMask and
    // fix lists begin at 0, so there 0 is at index 0.
    EXPECT_EQ(form.Combo_ibackg->currentIndex(), 1);
    EXPECT_EQ(form.Combo_minel->currentIndex(), 1);
    EXPECT_EQ(form.Combo_imask->currentIndex(), 0);
    EXPECT_EQ(form.Combo_fix->currentIndex(), 0);
    EXPECT_EQ(m.ibackg, 0);
    EXPECT_EQ(m.minel, 0);
    EXPECT_EQ(m.iMask, 0);
    EXPECT_EQ(m.ehsfix, 0);

    QTableWidget& grid = *form.Grid_layers;
    ASSERT_EQ(grid.rowCount(), 4);
    ASSERT_EQ(grid.columnCount(), 8);
    const char* headings[] = {"", "Unit", "Density", "Min Den", "Max Den", "Hetero", "Cell Size", "Colour"};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(grid.item(0, c)->text().toStdString(), headings[c]) << c;
    // "Yes" and 12.5 come from the end of the file's "-3 1 2 12.5", which names layer 2 and its
    // cell size. The colour cell has no text, as its background carries the colour.
    const char* granite[] = {"2", "Granite", "2.67", "2.50", "2.90", "Yes", "12.5", ""};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(grid.item(2, c)->text().toStdString(), granite[c]) << c;
    EXPECT_EQ(grid.item(1, 5)->text().toStdString(), "No");
    EXPECT_EQ(grid.item(3, 0)->text().toStdString(), "3") << "the last layer has its row";
    EXPECT_EQ(grid.item(3, 2)->text().toStdString(), "2.40");
    // A cell in the ordinary black, so the grey of the next two is shown to be theirs and not the
    // whole row's.
    EXPECT_EQ(grid.item(2, 4)->foreground().color(), QColor(Qt::black));
    EXPECT_EQ(grid.item(2, 5)->foreground().color(), QColor(127, 127, 127));
    EXPECT_EQ(grid.item(2, 6)->foreground().color(), QColor(127, 127, 127));
    for (int i = 1; i <= 3; ++i) {
        const std::int32_t rgb = m.gn_inversion_layer_colour[static_cast<std::size_t>(i)];
        // The low byte is red, so a stored 0x0000FF would be QColor(255, 0, 0). Reading the bytes
        // the other way round would swap red and blue.
        EXPECT_EQ(grid.item(i, 7)->background().color(), QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF))
            << "colours are stored as 0x00BBGGRR";
    }
    EXPECT_NE(m.gn_inversion_layer_colour[1], m.gn_inversion_layer_colour[2]);

    // The toggle button switches between the file's text and the model frames.
    EXPECT_EQ(form.View_stack->currentIndex(), 1);
    QTest::mouseClick(form.Command_toggle_view, Qt::LeftButton);
    EXPECT_EQ(form.View_stack->currentWidget(), form.Text_data_file);
    EXPECT_EQ(form.Command_toggle_view->text().toStdString(), "Show Model");
    QTest::mouseClick(form.Command_toggle_view, Qt::LeftButton);
    EXPECT_EQ(form.View_stack->currentIndex(), 1);
    EXPECT_EQ(form.Command_toggle_view->text().toStdString(), "Show File");

    // A cancelled save dialog and a blank name write nothing.
    const std::size_t messages = ui->messages().size();
    ui->plan_save_file({false, "", 1});
    form.Command_save_model_Click(0);
    // The proposed ending follows the data type: .den for this density model, where the
    // susceptibility model got .sus. The proposal is made before the dialog is answered, so it is
    // recorded even though the user cancels.
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).back().file.initial_name, "area_ubc.den");
    ui->plan_save_file({true, "   ", 1});
    form.Command_save_model_Click(1);
    // Both dialogs did open, so it was the answers that stopped the saves. The blank name counts
    // as none although the dialog was accepted.
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).size(), 2u);
    EXPECT_EQ(ui->messages().size(), messages) << testing::PrintToString(ui->messages());
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
    EXPECT_EQ(files, 1) << "only the model file";

    // Another file chosen: the header is blanked, the grid cleared, the saves hidden,
    // and the model still counts as read.
    const std::string gone = folder.file("gone.mod");
    ui->plan_open_file({true, gone, 1});
    // The name is taken over although no such file exists. The old model's values must leave the
    // form at once, or they would stand beside the new file name.
    form.Command_select_model_file_Click();
    EXPECT_EQ(form.Text_model_file->text().toStdString(), "gone.mod");
    EXPECT_TRUE(form.Text_data_file->toPlainText().isEmpty()) << "no file to preview";
    EXPECT_EQ(form.View_stack->currentWidget(), form.Text_data_file);
    EXPECT_EQ(form.Command_toggle_view->text().toStdString(), "Show Model");
    for (QLineEdit* box : form.Text_limit) EXPECT_TRUE(box->text().isEmpty());
    for (QLineEdit* box : {form.Text_title, form.Text_zsurf, form.Text_backden, form.Text_elmin, form.Text_distmask})
        EXPECT_TRUE(box->text().isEmpty());
    // -1 leaves the three mode lists without a selection, whereas the fix list goes back to its
    // first entry.
    EXPECT_EQ(form.Combo_ibackg->currentIndex(), -1);
    EXPECT_EQ(form.Combo_minel->currentIndex(), -1);
    EXPECT_EQ(form.Combo_imask->currentIndex(), -1);
    EXPECT_EQ(form.Combo_fix->currentIndex(), 0);
    // A cleared grid has no item in the cell at all, so the test is for a null pointer and not for
    // empty text.
    EXPECT_EQ(grid.item(2, 1), nullptr);
    EXPECT_FALSE(form.Command_save_model[0]->isVisible());
    EXPECT_FALSE(form.Command_save_model[1]->isVisible());
    EXPECT_TRUE(vpmg::vpmg_model().vpmg_model_loaded);

    // "Done" closes the window; reopened, the reset header shows a grid of the
    // heading row and one empty row, and the missing file an empty text view.
    QTest::mouseClick(form.Command_done, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // The closed window still exists, but the new one takes its file name and data type from the
    // shared model. That is why the grid has the 8 columns and headings of a density model.
    Form_VPMG_model reopened;
    EXPECT_EQ(reopened.Text_model_file->text().toStdString(), "gone.mod");
    EXPECT_TRUE(reopened.Text_data_file->toPlainText().isEmpty());
    EXPECT_EQ(reopened.Grid_layers->rowCount(), 2);
    EXPECT_EQ(reopened.Grid_layers->columnCount(), 8);
    EXPECT_EQ(reopened.Grid_layers->item(0, 2)->text().toStdString(), "Density");
    EXPECT_EQ(reopened.Grid_layers->item(1, 0), nullptr);
    EXPECT_EQ(reopened.Label_backden->text().toStdString(), "Half-space density (g/cc)");
}

// Each data type's labels, column count and property headings; no type chosen
// (and a position beyond the list) reads as density.
TEST_F(VPmgWindow, TheLabelsAndHeadingsOfEachDataType) {
    // What a position in the data type list must bring up. A null half_space marks a position the
    // combo box does not have; it skips the labels and tries the grid alone.
    struct Case {
        int position;
        const char* half_space;
        const char* fix;
        int columns;
        const char* property;
        const char* min;
        const char* max;
    };
    const Case cases[] = {
        {-1, "Half-space density (g/cc)", "Keep enclosing half-space density fixed", 8, "Density", "Min Den", "Max Den"},
        {0, "Half-space susc  (10^-3 SI)", "Keep enclosing half-space susc fixed", 11, "Sus", "Min Sus", "Max Sus"},
        {1, "Half-space density (g/cc)", "Keep enclosing half-space density fixed", 8, "Density", "Min Den", "Max Den"},
        {2, "Half-space density (g/cc)", "Keep enclosing half-space density fixed", 8, "Density", "Min Den", "Max Den"},
        {3, "Half-space susc  (10^-3 SI)", "Keep enclosing half-space susc fixed", 11, "Sus", "Min Sus", "Max Sus"},
        {4, "Half-space conductivity (mS/m)", "Keep enclosing half-space cond fixed", 8, "Conductivity", "Min Cond",
         "Max Cond"},
        {5, nullptr, nullptr, 8, "Density", "Min Den", "Max Den"},
    };
    Form_VPMG_model form;
    // The width is read before the first load, since each load sets the widths anew and this one
    // must stay as it was.
    const int column0 = form.Grid_layers->columnWidth(0);
    // The caption before any data type is picked has its own wording, "dens"; the first case shows
    // that running the handler with no selection replaces it.
    EXPECT_EQ(form.Label_backden->text().toStdString(), "Half-space dens (g/cc)");
    // The grid is filled from the model passed in, so a local one with a single layer is enough
    // and no file is read. The layer arrays count from 1, like the grid's rows below the heading.
    vpmg::VPmgModel model;
    model.gnlayer = 1;
    model.lremq[1] = 0.5f;
    model.lreminc[1] = 60.0f;
    model.lremdec[1] = 10.0f;
    model.glayHeteroCell[1] = 3.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        if (c.half_space) {
            form.Combo_inversion_method->setCurrentIndex(c.position);
            form.Combo_inversion_method_Click();
            EXPECT_EQ(form.Label_backden->text().toStdString(), c.half_space);
            EXPECT_EQ(form.Label_fix->text().toStdString(), c.fix);
        }
        form.load_vpmg_layer_parameters(c.position, model, form.Grid_layers);
        QTableWidget& grid = *form.Grid_layers;
        ASSERT_EQ(grid.columnCount(), c.columns);
        EXPECT_EQ(grid.rowCount(), 2);
        EXPECT_EQ(grid.item(0, 2)->text().toStdString(), c.property);
        EXPECT_EQ(grid.item(0, 3)->text().toStdString(), c.min);
        EXPECT_EQ(grid.item(0, 4)->text().toStdString(), c.max);
        // Hetero, Cell Size and Colour are the last three columns for each type, so they are found
        // from the right: column 5 of 8, or column 8 of 11 once remanence takes 5 to 7.
        EXPECT_EQ(grid.item(0, c.columns - 3)->text().toStdString(), "Hetero");
        // Column 0 keeps its width; the unit column is twice as wide as the others,
        // which share what is left beside column 0 and a vertical scroll bar.
        const int scroll = form.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Besides column 0 there are columns - 1 others, and the unit column counts twice, which
        // makes exactly c.columns shares. With 600 pixels left and 8 columns, w is 75: 150 for the
        // unit and 6 times 75 = 450 for the rest. Integer division may leave a few pixels over.
        const int w = (grid.width() - scroll - grid.columnWidth(0)) / c.columns;
        EXPECT_EQ(grid.columnWidth(0), column0);
        EXPECT_EQ(grid.columnWidth(1), 2 * w);
        for (int k = 2; k < c.columns; ++k) EXPECT_EQ(grid.columnWidth(k), w) << k;
        EXPECT_EQ(grid.item(1, c.columns - 2)->text().toStdString(), "3.0");
        if (c.columns == 11) {
            const char* rem[] = {"Rem Q", "Rem Inc", "Rem Dec"};
            const char* values[] = {"0.50", "60.00", "10.00"};
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(grid.item(0, 5 + k)->text().toStdString(), rem[k]);
                EXPECT_EQ(grid.item(1, 5 + k)->text().toStdString(), values[k]);
            }
        }
    }
}

// Each box of the model definitions has its label in sight on its left, the
// labels in one column, and "Property Table" heads the layer grid from that column.
TEST_F(VPmgWindow, TheDefinitionLabelsStandLeftOfTheirBoxes) {
    Form_VPMG_model form;
    // A new form starts on the file's text, and widgets on a hidden page are not visible, so the
    // page is switched before the labels are checked.
    form.Command_toggle_view_Click();  // the model frames
    form.show();
    // The pending events are handled first, so that the layout has settled before positions are
    // compared.
    QApplication::processEvents();
    QGroupBox* frame = nullptr;
    // The frame is found by its title among the form's group boxes; if the title changes, the
    // assertion below fails.
    for (QGroupBox* box : form.findChildren<QGroupBox*>())
        if (box->title() == "Model definitions") frame = box;
    ASSERT_NE(frame, nullptr);
    // Finds a label by its exact text, or gives null, which the loop reports as a failure. The two
    // labels whose text follows the data type are taken from the form's members instead.
    const auto label = [&](const char* text) -> QLabel* {
        for (QLabel* l : frame->findChildren<QLabel*>())
            if (l->text() == text) return l;
        return nullptr;
    };
    const std::pair<QLabel*, QWidget*> rows[] = {
        {label("Title"), form.Text_title},       {label("Half-space elevation (m)"), form.Text_zsurf},
        {form.Label_backden, form.Text_backden}, {label("IBackG"), form.Combo_ibackg},
        {form.Label_fix, form.Combo_fix},        {label("MinEL"), form.Combo_minel},
        {label("ELMIN"), form.Text_elmin},       {label("IMask"), form.Combo_imask},
        {label("DistMask"), form.Text_distmask},
    };
    QLabel* first = rows[0].first;
    ASSERT_NE(first, nullptr);
    for (const auto& [l, box] : rows) {
        ASSERT_NE(l, nullptr);
        SCOPED_TRACE(l->text().toStdString());
        EXPECT_TRUE(l->isVisible());
        // x() and geometry() are relative to the parent widget, so these comparisons mean
        // something just as long as the labels and boxes share one parent.
        EXPECT_EQ(l->x(), first->x());
        EXPECT_LT(l->geometry().right(), box->x());
        // Label and box may differ in height, so their edges are not compared. The label's middle
        // must fall between the box's top and bottom: with a box from 0 to 24, a middle of 12
        // passes and one of 30 fails.
        EXPECT_LT(box->geometry().top(), l->geometry().center().y());
        EXPECT_GT(box->geometry().bottom(), l->geometry().center().y());
    }
    QLabel* table = label("Property Table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->x(), first->x());
    EXPECT_LE(table->geometry().bottom(), form.Grid_layers->y());
    EXPECT_GT(table->geometry().top(), form.Text_distmask->geometry().bottom());
}

// The mode lists at the ends of their ranges keep the header's values; one step
// beyond either end shows and keeps 0.
TEST_F(VPmgWindow, TheModeListsAtAndBeyondTheEndsOfTheirRanges) {
    // Header values, the list positions they should show, and the values left in the header. For
    // IBackG and MinEL the position is the value plus 1, as those lists begin at -1; for the other
    // two it is the value itself.
    struct Case {
        std::int32_t ibackg, minel, iMask, ehsfix;  // in the header
        int shown[4];                                // IBackG, MinEL, IMask, fix positions
        std::int32_t kept[4];                        // the header's values afterwards
    };
    // The rows are the low ends, the high ends, one below and one above. IBackG runs from -1 to 2,
    // MinEL from -1 to 3, and the other two from 0 to 1. So an IBackG of 2 shows position 3, while
    // 3 is replaced by 0 and shows position 1.
    const Case cases[] = {
        {-1, -1, 0, 0, {0, 0, 0, 0}, {-1, -1, 0, 0}},
        {2, 3, 1, 1, {3, 4, 1, 1}, {2, 3, 1, 1}},
        {-2, -2, -1, -1, {1, 1, 0, 0}, {0, 0, 0, 0}},
        {3, 4, 2, 2, {1, 1, 0, 0}, {0, 0, 0, 0}},
    };
    Form_VPMG_model form;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.kept));
        vpmg::VPmgModel& m = vpmg::vpmg_model();
        m.ibackg = c.ibackg;
        m.minel = c.minel;
        m.iMask = c.iMask;
        m.ehsfix = c.ehsfix;
        // This call works both ways: it sets the lists from the shared model and writes a 0 back
        // where a value was out of range, so the model is checked as well as the form.
        form.load_vpmg_header_onto_form();
        EXPECT_EQ(form.Combo_ibackg->currentIndex(), c.shown[0]);
        EXPECT_EQ(form.Combo_minel->currentIndex(), c.shown[1]);
        EXPECT_EQ(form.Combo_imask->currentIndex(), c.shown[2]);
        EXPECT_EQ(form.Combo_fix->currentIndex(), c.shown[3]);
        EXPECT_EQ(m.ibackg, c.kept[0]);
        EXPECT_EQ(m.minel, c.kept[1]);
        EXPECT_EQ(m.iMask, c.kept[2]);
        EXPECT_EQ(m.ehsfix, c.kept[3]);
    }
}

} // namespace
