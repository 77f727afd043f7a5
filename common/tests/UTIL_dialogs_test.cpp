// The file chooser into a text box: what it asks of the open dialog, what the
// caller and the box receive on a choice and on a cancel, and the current folder
// after the call even when the dialog moved it.
#include "common/foundation/UTIL_dialogs.h"

#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

#include <QLineEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using platform::FileDialogResult;
using platform::ScriptedUiServices;

const std::string kFilter = "Grid files (*.grd)|*.grd|All files (*.*)|*.*";

class ChooseFileIntoTextboxTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder start_folder;
    platform::ScopedScriptedUi ui;

    void SetUp() override {
        fs::create_directories(dir.path() / "start");
        fs::create_directories(dir.path() / "elsewhere");
        fs::current_path(dir.path() / "start");
    }
    void plan_choice(const std::string& path) {
        FileDialogResult chosen;
        chosen.accepted = true;
        chosen.path = path;
        ui->plan_open_file(chosen);
    }
    const platform::FileDialogRequest& last_request() const { return ui->calls.back().file; }
};

TEST_F(ChooseFileIntoTextboxTest, ChoiceGivesFullPathToCallerAndBareNameToTheBox) {
    const std::string chosen = dir.file("elsewhere/survey.grd");
    plan_choice(chosen);
    std::string file_name = dir.file("start/old.grd");
    QLineEdit box(QStringLiteral("old.grd"));
    int32_t flag = 99;

    UTIL::choose_file_into_textbox("Select the grid", kFilter, file_name, &box, flag);

    EXPECT_EQ(flag, 0);
    EXPECT_EQ(file_name, chosen);
    EXPECT_EQ(box.text().toStdString(), "survey.grd");
    ASSERT_EQ(ui->calls.size(), 1u);
    EXPECT_EQ(ui->calls[0].kind, ScriptedUiServices::Kind::OpenFile);
    EXPECT_EQ(last_request().title, "Select the grid");
    EXPECT_EQ(last_request().filter_index, 1);
    ASSERT_EQ(last_request().filter.size(), 2u);
    EXPECT_EQ(last_request().filter[0].second, "*.grd");
    EXPECT_EQ(last_request().initial_name, "old.grd");
    EXPECT_FALSE(last_request().multi_select);
}

TEST_F(ChooseFileIntoTextboxTest, CancelLeavesNameAndBoxAlone) {
    std::string file_name = "model.grd";  // no folder: the dialog starts in the current one
    QTextEdit box;
    box.setPlainText(QStringLiteral("model.grd"));
    int32_t flag = 0;

    UTIL::choose_file_into_textbox("Select", kFilter, file_name, &box, flag);

    EXPECT_EQ(flag, -1);
    EXPECT_EQ(file_name, "model.grd");
    EXPECT_EQ(box.toPlainText().toStdString(), "model.grd");
    EXPECT_EQ(last_request().initial_folder, ".");
    EXPECT_EQ(last_request().initial_name, "model.grd");
}

TEST_F(ChooseFileIntoTextboxTest, TextEditBoxReceivesTheName) {
    plan_choice(dir.file("elsewhere/a b.xyz"));
    std::string file_name;
    QTextEdit box;
    int32_t flag = -1;

    UTIL::choose_file_into_textbox("Select", kFilter, file_name, &box, flag);

    EXPECT_EQ(flag, 0);
    EXPECT_EQ(box.toPlainText().toStdString(), "a b.xyz");
    EXPECT_EQ(file_name, dir.file("elsewhere/a b.xyz"));
}

TEST_F(ChooseFileIntoTextboxTest, CurrentFolderIsRestoredAfterTheDialogMovedIt) {
    // The user browses to another folder in the open dialog.
    ui->while_open = [this](const ScriptedUiServices::Call& call) {
        if (call.kind == ScriptedUiServices::Kind::OpenFile) fs::current_path(dir.path() / "elsewhere");
    };
    for (const bool choose : {true, false}) {
        SCOPED_TRACE(choose ? "chosen" : "cancelled");
        if (choose) plan_choice(dir.file("elsewhere/survey.grd"));
        std::string file_name;
        int32_t flag = 0;
        UTIL::choose_file_into_textbox("Select", kFilter, file_name, static_cast<QLineEdit*>(nullptr), flag);
        EXPECT_EQ(flag, choose ? 0 : -1);
        EXPECT_EQ(fs::current_path(), fs::canonical(dir.path() / "start"));
    }
}

TEST_F(ChooseFileIntoTextboxTest, DialogThatFailsCountsAsCancel) {
    ui->while_open = [](const ScriptedUiServices::Call&) { throw std::runtime_error("no display"); };
    std::string file_name = "keep.grd";
    QLineEdit box(QStringLiteral("keep.grd"));
    int32_t flag = 0;

    UTIL::choose_file_into_textbox("Select", kFilter, file_name, &box, flag);

    EXPECT_EQ(flag, -1);
    EXPECT_EQ(file_name, "keep.grd");
    EXPECT_EQ(box.text().toStdString(), "keep.grd");
}

} // namespace
