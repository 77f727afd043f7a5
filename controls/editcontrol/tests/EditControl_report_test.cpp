// The panel as a report viewer: its layout, the report text taken over by the
// validation (cut to 64000 characters), and Save Report: the file written whole
// with one CRLF in Windows-1252, the overwrite question, cancelling, and the
// current folder put back.
#include "controls/editcontrol/EditControl.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

using platform::ScopedScriptedUi;
using Kind = platform::ScriptedUiServices::Kind;

namespace {

constexpr float kNoLimit = EditControl::kNoLimit;

int px(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

void show_report(EditControl& panel, const std::string& text) {
    panel.ClearControls();
    panel.setEditMode(EditControl::kReportMode);
    panel.AddControl(0, 0.0f, text, "", "", kNoLimit, kNoLimit, false);
    ASSERT_TRUE(panel.DisplayEditControls());
}

TEST(EditControlReport, LayoutAndTextTakenOver) {
    ScopedScriptedUi ui;
    EditControl panel;
    show_report(panel, "Line one\r\nLine two");
    EXPECT_FALSE(panel.Text_edit->isHidden());
    EXPECT_FALSE(panel.Command_save_report->isHidden());
    EXPECT_TRUE(panel.Text_value[0]->isHidden());
    EXPECT_EQ(panel.Text_edit->toPlainText(), "Line one\nLine two");
    EXPECT_EQ(panel.Text_edit->geometry(), QRect(px(100), px(30), px(7640 - 390), px(6140 - 1410)));
    EXPECT_EQ(panel.Command_save_report->geometry(), QRect(px(240), px(6140 - 990), px(1605), px(315)));
    EXPECT_EQ(panel.HeightTwips(), 6140);

    panel.Text_edit->setPlainText("Edited\nby the user");
    std::string errmsg = "stale";
    EXPECT_TRUE(panel.CheckEditValues(errmsg));
    EXPECT_EQ(errmsg, "");
    EXPECT_EQ(panel.FieldRow(1).cString, "Edited\r\nby the user");
}

// The report box and the Save Report button follow the panel's size as the host
// set it, in twips or by resizing the widget; a panel too low or too narrow for the
// box leaves that one size of the box as it was and still sets the others.
TEST(EditControlReport, BoxAndButtonFollowThePanelsSize) {
    const struct {
        const char* what;
        int width, height;  // the panel's size, twips
        bool in_pixels;     // the host resized the widget itself
        QRect box;          // twips
        int button_top;
    } cases[] = {
        {"larger panel", 9000, 8000, false, {100, 30, 8610, 6590}, 7010},
        {"resized by the host", 9000, 7500, true, {100, 30, 8610, 6090}, 6510},
        {"just room for the box", 390, 1410, false, {100, 30, 0, 0}, 420},
        {"too low", 9000, 1395, false, {100, 30, 8610, 5175}, 405},
        {"too narrow", 375, 8000, false, {100, 30, 7395, 6590}, 7010},
        {"too small", 375, 1395, false, {100, 30, 7395, 5175}, 405},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedScriptedUi ui;
        EditControl panel;
        if (c.in_pixels) {
            panel.resize(px(c.width), px(c.height));
        } else {
            panel.setSizeTwips(c.width, c.height);
        }
        EXPECT_EQ(panel.WidthTwips(), c.width);
        EXPECT_EQ(panel.HeightTwips(), c.height);
        show_report(panel, "Report");
        EXPECT_EQ(panel.Text_edit->geometry(),
                  QRect(px(c.box.x()), px(c.box.y()), px(c.box.width()), px(c.box.height())));
        EXPECT_EQ(panel.Command_save_report->geometry(), QRect(px(240), px(c.button_top), px(1605), px(315)));
        // The report viewer sizes nothing of the panel itself.
        EXPECT_EQ(panel.WidthTwips(), c.width);
        EXPECT_EQ(panel.HeightTwips(), c.height);
    }
}

TEST(EditControlReport, ValidationCutsTheTextAndSaveWritesItWhole) {
    const struct {
        size_t length;
        size_t kept;
    } cases[] = {{10, 10}, {64000, 64000}, {64001, 64000}, {70000, 64000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ScopedScriptedUi ui;
        testsupport::TempDir dir;
        EditControl panel;
        std::string text(c.length, 'r');
        text.front() = 'A';
        text.back() = 'Z';
        show_report(panel, text);
        int32_t kind = -1;
        float value = 0.0f;
        std::string taken;
        EXPECT_TRUE(panel.GetControlValue(1, kind, value, taken));
        EXPECT_EQ(taken, text.substr(0, c.kept));

        platform::FileDialogResult chosen;
        chosen.accepted = true;
        chosen.path = dir.file("report.rtf");
        ui->plan_save_file(chosen);
        QTest::mouseClick(panel.Command_save_report, Qt::LeftButton);
        EXPECT_EQ(testsupport::TempDir::read(chosen.path), text + "\r\n");
    }
}

TEST(EditControlReport, SaveDialogRequestAndTextInTheSingleByteCodePage) {
    ScopedScriptedUi ui;
    testsupport::TempDir dir;
    EditControl panel;
    show_report(panel, "Caf\xC3\xA9 \xE2\x82\xAC 5\r\nSecond line");  // "Café € 5"
    platform::FileDialogResult chosen;
    chosen.accepted = true;
    chosen.path = dir.file("report.rtf");
    ui->plan_save_file(chosen);
    panel.Command_save_report_Click();

    const auto saves = ui->calls_of(Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    const platform::FileDialogRequest& request = saves[0].file;
    EXPECT_EQ(request.title, "Select File in which to save report");
    EXPECT_EQ(request.initial_name, "*.rtf");
    EXPECT_EQ(request.default_extension, "rtf");
    EXPECT_EQ(request.filter_index, 1);
    ASSERT_EQ(request.filter.size(), 2u);
    EXPECT_EQ(request.filter[0], std::make_pair(std::string("RTF Files (*.rtf)"), std::string("*.rtf")));
    EXPECT_EQ(request.filter[1], std::make_pair(std::string("All files (*.*)"), std::string("*.*")));
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(testsupport::TempDir::read(chosen.path), "Caf\xE9 \x80 5\r\nSecond line\r\n");
}

TEST(EditControlReport, SaveAsksBeforeReplacingAndPutsTheFolderBack) {
    const struct {
        const char* name;
        bool existing;
        bool accepted;
        int answer;
        size_t questions;
        const char* content;  // nullptr: no file
    } cases[] = {
        {"new file", false, true, 0, 0, "Report\r\n"},
        {"existing, replaced", true, true, platform::vbYes, 1, "Report\r\n"},
        {"existing, kept", true, true, platform::vbNo, 1, "old"},
        {"cancelled", false, false, 0, 0, nullptr},
        {"cancelled over existing", true, false, 0, 0, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedCurrentFolder folder_guard;
        ScopedScriptedUi ui;
        testsupport::TempDir dir;
        testsupport::TempDir elsewhere;
        const std::string target = dir.file("report.rtf");
        if (c.existing) dir.write("report.rtf", "old");
        EditControl panel;
        show_report(panel, "Report");

        const std::filesystem::path before = std::filesystem::current_path();
        // The dialog moves the current folder, as the system's dialog may.
        ui->while_open = [&](const platform::ScriptedUiServices::Call& call) {
            if (call.kind == Kind::SaveFile) std::filesystem::current_path(elsewhere.path());
        };
        platform::FileDialogResult answer;
        answer.accepted = c.accepted;
        answer.path = c.accepted ? target : "";
        ui->plan_save_file(answer);
        if (c.answer != 0) ui->plan_message_answer(c.answer);

        panel.Command_save_report_Click();
        ASSERT_EQ(ui->messages().size(), c.questions);
        if (c.questions == 1) {
            EXPECT_EQ(ui->messages()[0], "That file already exists. Overwrite it?");
            EXPECT_EQ(ui->calls_of(Kind::MessageBox)[0].style & platform::kMsgBoxButtonsMask, platform::vbYesNo);
        }
        if (c.content == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(target));
        } else {
            EXPECT_EQ(testsupport::TempDir::read(target), c.content);
        }
        EXPECT_EQ(std::filesystem::current_path(), before);
        // Nothing but the report is left in the folder (no temporary file).
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
        EXPECT_EQ(entries, c.content == nullptr ? 0u : 1u);
        // Nor anything where the dialog left the current folder.
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    }
}

TEST(EditControlReport, UnwritableTargetFailsSilentlyAndKeepsTheFolder) {
    testsupport::ScopedCurrentFolder folder_guard;
    ScopedScriptedUi ui;
    testsupport::TempDir dir;
    EditControl panel;
    show_report(panel, "Report");
    platform::FileDialogResult answer;
    answer.accepted = true;
    answer.path = dir.file("missing-folder/report.rtf");
    ui->plan_save_file(answer);
    const std::filesystem::path before = std::filesystem::current_path();
    panel.Command_save_report_Click();
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_FALSE(std::filesystem::exists(answer.path));
    EXPECT_EQ(std::filesystem::current_path(), before);
}

} // namespace
