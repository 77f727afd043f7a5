// The facet-model file chooser, driven through scripted dialogs: the proposed name
// made safe, the default title and the twelve formats offered, and the table of
// answers for new and existing files (overwrite, append or abandon, and the model
// name an ASC file asks for), with what happens to the file on disk.
#include "app/items/Module_output_Orvelle_VRML_graphics.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

namespace {

using Module_output_Orvelle_VRML_graphics::save_facet_model_file;
using platform::ScriptedUiServices;
using Kind = ScriptedUiServices::Kind;

// Runs save_facet_model_file against a scripted user: a test queues the dialog choice and, where
// needed, the message-box answer and the typed model name, makes the call, then reads back the
// recorded requests and the name, path and status passed by reference. Answers must be queued
// before the call that uses them, and several of one kind are used in the order they were queued.
// The framework builds a new fixture for each test, so the script and the folder are shared only
// by calls within one test.
class FacetModelFileChooserTest : public ::testing::Test {
protected:
    platform::ScopedScriptedUi ui;
    testsupport::TempDir dir;

    // Queues one accepted save dialog. With nothing queued the dialog counts as cancelled, which
    // the first test relies on.
    void choose(const std::string& path) {
        platform::FileDialogResult chosen;
        chosen.accepted = true;
        chosen.path = path;
        ui->plan_save_file(chosen);
    }
};

TEST_F(FacetModelFileChooserTest, TheDialogStartsFromASafeNameWithTheFacetFormats) {
    std::string name = "Body.v2/a<b>.final", path = "unchanged";
    // Starts at 0 so that the -1 expected below can only come from the call.
    int32_t status = 0;
    save_facet_model_file(name, "", path, status);  // cancelled: nothing planned
    EXPECT_EQ(status, -1);
    EXPECT_EQ(path, "unchanged");
    const auto calls = ui->calls_of(Kind::SaveFile);
    ASSERT_EQ(calls.size(), 1u);
    const platform::FileDialogRequest& request = calls[0].file;
    // Each dot, slash and angle bracket becomes one underscore, so the ">." before "final" turns
    // into two.
    EXPECT_EQ(request.initial_name, "Body_v2_a_b__final");
    EXPECT_EQ(request.title, "Select the Facet model file to create");
    EXPECT_EQ(request.default_extension, "asc");
    ASSERT_EQ(request.filter.size(), 12u);
    EXPECT_EQ(request.filter[0].second, "*.asc;*.bt2;*.tri;*.str;*.00t;*.ts;*.dxf;*.m;*.xyz;*.dtm");
    EXPECT_EQ(request.filter[6].first, "GOCad TSurf (*.ts)");
    EXPECT_EQ(request.filter[11].second, "*.*");
    EXPECT_EQ(request.filter_index, 1);

    // A backslash cannot steer the proposed folder either.
    EXPECT_EQ(Module_output_Orvelle_VRML_graphics::facet_model_file_proposal("..\\..\\etc\\x"), "______etc_x");

    name = "";
    save_facet_model_file(name, "Export the feature", path, status);
    // Recorded calls pile up within a test, so index 1 is this second dialog.
    EXPECT_EQ(ui->calls_of(Kind::SaveFile)[1].file.initial_name, "");
    EXPECT_EQ(ui->calls_of(Kind::SaveFile)[1].file.title, "Export the feature");
}

TEST_F(FacetModelFileChooserTest, AnswersForNewAndExistingFiles) {
    struct Case {
        const char* what;
        const char* file;
        bool exists;
        int question_answer;       // 0: no question expected
        std::optional<std::string> model_name;  // planned input-box answer; nullopt: no prompt expected
        int32_t status;
        bool file_left;
        std::string name_after;
    };
    // For TS and ASC the question is about appending: Yes keeps the file, No deletes it, Cancel
    // gives up with -1. For DTM it is about overwriting: Yes deletes, No gives up. That model.TS
    // survives a Yes also shows the extension is matched whatever its case. A successful call
    // creates nothing itself: new.dxf is still absent after status 0.
    const std::vector<Case> cases = {
        {"a new DXF file: no question", "new.dxf", false, 0, std::nullopt, 0, false, "Item"},
        {"an existing TS file kept to append to", "model.TS", true, platform::vbYes, std::nullopt, 0, true, "Item"},
        {"an existing ASC file replaced, with a model name", "model.asc", true, platform::vbNo, "Zone A", 0, false,
         "Zone A"},
        {"an existing ASC file, the append question cancelled", "model.asc", true, platform::vbCancel, std::nullopt,
         -1, true, "Item"},
        {"an existing DTM file not to be overwritten", "terrain.dtm", true, platform::vbNo, std::nullopt, -1, true,
         "Item"},
        {"an existing DTM file overwritten", "terrain.dtm", true, platform::vbYes, std::nullopt, 0, false, "Item"},
        {"a new ASC file whose name is left empty", "fresh.asc", false, 0, "", -1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so the record is emptied to keep the counts below to this
        // case alone.
        ui->calls.clear();
        const std::string target = dir.file(c.file);
        // Some cases reuse a file name, such as model.asc, and one may leave its file behind for
        // the next.
        std::filesystem::remove(target);
        if (c.exists) dir.write(c.file, "old facets");
        choose(target);
        if (c.question_answer != 0) ui->plan_message_answer(c.question_answer);
        if (c.model_name) ui->plan_input(*c.model_name);

        std::string name = "Item", path;
        int32_t status = 0;
        save_facet_model_file(name, "", path, status);
        EXPECT_EQ(status, c.status);
        // An accepted dialog hands back its path even when a later answer ends in -1, unlike the
        // cancelled dialog, which leaves path alone.
        EXPECT_EQ(path, target);
        EXPECT_EQ(std::filesystem::exists(target), c.file_left);
        EXPECT_EQ(name, c.name_after);
        const auto boxes = ui->calls_of(Kind::MessageBox);
        EXPECT_EQ(boxes.size(), c.question_answer != 0 ? 1u : 0u);
        const auto prompts = ui->calls_of(Kind::InputBox);
        // Stops the test on a wrong count, because prompts[0] is read next.
        ASSERT_EQ(prompts.size(), c.model_name ? 1u : 0u);
        if (c.model_name) {
            EXPECT_EQ(prompts[0].prompt, "Enter an identifying name for this model");
            EXPECT_EQ(prompts[0].title, "Facet model name");
            EXPECT_EQ(prompts[0].default_text, std::filesystem::path(c.file).stem().string());
        }
    }
}

TEST_F(FacetModelFileChooserTest, QuestionsUseTheSystemsWords) {
    dir.write("a.xyz", "x");
    dir.write("b.ts", "x");
    choose(dir.file("a.xyz"));
    choose(dir.file("b.ts"));
    // The first answer goes to the overwrite question for a.xyz, the second to the append question
    // for b.ts, matching the order of the two calls.
    ui->plan_message_answer(platform::vbNo);
    ui->plan_message_answer(platform::vbCancel);
    std::string name = "n", path;
    int32_t status = 0;
    save_facet_model_file(name, "", path, status);
    save_facet_model_file(name, "", path, status);
    const auto boxes = ui->calls_of(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].prompt, "That file already exists. Do you wish to overwrite the existing file?");
    EXPECT_EQ(boxes[0].style, platform::vbYesNo);
    EXPECT_EQ(boxes[1].prompt, "That file already exists. Do you wish to append this model to the existing file?");
    EXPECT_EQ(boxes[1].style, platform::vbYesNoCancel);
    EXPECT_EQ(boxes[1].title, "");
}

} // namespace
