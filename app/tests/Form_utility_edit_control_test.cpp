// The "Edit Data" dialog: the fields each mode shows and reads back, the report and
// folder modes, Done, Cancel and the close box, validation messages, the placement
// request, the size and layout around the panel (with a few grabbed pixels), and the
// whole calling protocol through a modal show.
#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "app/tests/EditDataDialogDriver.h"
#include "common/foundation/ProgramState.h"
#include "controls/editcontrol/EditControl.h"
#include "platform/ScriptedUiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "testsupport/ActiveWindow.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace gdi = Module_GDI_decalres;
using edit_data_test::row_control;
using edit_data_test::when_edit_data_opens;

constexpr float kNoLimit = EditDataRequest::kNoLimit;
constexpr const char* kPickItems = "x&*y";

int px_x(double twips) { return static_cast<int>(std::lround(twips / gdi::twips_per_pixel_x())); }
int px_y(double twips) { return static_cast<int>(std::lround(twips / gdi::twips_per_pixel_y())); }

class FormUtilityEditControl : public testing::Test {
protected:
    void SetUp() override {
        reset_edit_data_request();
        program::reset_state();
        // The standard metrics: a caption of 345 twips and frames of 60.
        gdi::apply_screen_metrics(gdi::default_screen_pixel_metrics());
    }
    void TearDown() override {
        reset_edit_data_request();
        program::reset_state();
        gdi::reset_state();
    }

    static void set_field(int i, int32_t kind, float value, const std::string& text, const std::string& label,
                          float minimum = kNoLimit, float maximum = kNoLimit, bool allow_blank = false) {
        EditDataRequest& request = edit_data_request();
        request.kind[i] = kind;
        request.value[i] = value;
        request.text[i] = text;
        request.label[i] = label;
        request.info[i] = label + " tip";
        request.minimum[i] = minimum;
        request.maximum[i] = maximum;
        request.allowBlank[i] = allow_blank;
    }

    static QLineEdit* number_box(Form_utility_edit_control& form, int row) {
        return row_control(*form.qrEditControl, form.qrEditControl->Text_value, row);
    }

    platform::ScopedScriptedUi ui;
};

// ---- modes -------------------------------------------------------------------------

TEST_F(FormUtilityEditControl, EachModeShowsAndReadsBackItsNumberOfFields) {
    struct Case {
        int32_t mode;
        int32_t count;
        int32_t fields;  // shown and read back
    } cases[] = {
        {0, 3, 3},  {0, 0, 0},  {0, 16, 16}, {0, 20, 16}, {0, -2, 0},
        {3, 9, 4},  {3, 0, 4},  {4, 2, 5},   {4, 16, 5},  {5, 3, 0}, {-1, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " count " << c.count);
        reset_edit_data_request();
        program::state().dialog_result = program::kDialogCancelled;
        EditDataRequest& request = edit_data_request();
        request.caption = "Mode test";
        request.mode = c.mode;
        request.count = c.count;
        // Every field a pick list whose default item is "y": a field read back holds
        // "y" and index 1, one not read back keeps the list.
        for (int i = 1; i <= EditDataRequest::kMaxFields; ++i) set_field(i, 2, 0.0f, kPickItems, "F" + std::to_string(i));

        Form_utility_edit_control form;
        form.show();
        EXPECT_EQ(form.qrEditControl->FieldCount(), c.fields);
        EXPECT_EQ(form.qrEditControl->EditMode(), c.mode);
        EXPECT_EQ(form.windowTitle().toStdString(), "Mode test");
        EXPECT_FALSE(form.Frame_set_path->isVisibleTo(&form));

        ASSERT_TRUE(form.take_edited_values());
        EXPECT_EQ(program::state().dialog_result, 0);
        EXPECT_TRUE(ui->messages().empty());
        for (int i = 1; i <= EditDataRequest::kMaxFields; ++i) {
            SCOPED_TRACE(i);
            const bool read_back = i <= c.fields;
            EXPECT_EQ(request.text[i], read_back ? "y" : kPickItems);
            EXPECT_EQ(request.value[i], read_back ? 1.0f : 0.0f);
            EXPECT_EQ(request.kind[i], 2);
        }
    }
}

TEST_F(FormUtilityEditControl, ReportModeShowsTextOneAndReturnsTheEditedReport) {
    EditDataRequest& request = edit_data_request();
    request.mode = EditDataRequest::kReportText;
    request.count = 7;
    set_field(1, 2, 5.0f, "first line\r\nsecond line", "unused");
    set_field(2, 2, 3.0f, "not shown", "unused");

    Form_utility_edit_control form;
    form.show();
    EditControl& panel = *form.qrEditControl;
    EXPECT_EQ(panel.EditMode(), 1);
    EXPECT_EQ(panel.FieldCount(), 1);
    EXPECT_TRUE(panel.Text_edit->isVisibleTo(&form));
    EXPECT_EQ(panel.Text_edit->toPlainText().toStdString(), "first line\nsecond line");
    // The report keeps the size the dialog gave the panel.
    EXPECT_EQ(panel.WidthTwips(), 7425);
    EXPECT_EQ(panel.HeightTwips(), 5595);

    panel.Text_edit->setPlainText(QStringLiteral("edited\nreport"));
    ASSERT_TRUE(form.take_edited_values());
    EXPECT_EQ(request.text[1], "edited\r\nreport");
    EXPECT_EQ(request.kind[1], 0);
    EXPECT_EQ(request.value[1], 0.0f);
    // Only the one field is read back.
    EXPECT_EQ(request.text[2], "not shown");
    EXPECT_EQ(request.value[2], 3.0f);
    EXPECT_EQ(request.kind[2], 2);
}

TEST_F(FormUtilityEditControl, FolderModeReturnsTheFolderAsTypedAndItsNumberFieldAcceptsOnlyZero) {
    EditDataRequest& request = edit_data_request();
    request.mode = EditDataRequest::kFolderText;
    set_field(1, 1, 9.0f, "/data/old", "unused");
    program::state().dialog_result = program::kDialogCancelled;

    Form_utility_edit_control form;
    form.show();
    EXPECT_TRUE(form.Frame_set_path->isVisibleTo(&form));
    EXPECT_EQ(form.Text_directory->text().toStdString(), "/data/old");
    const EditField& field = form.qrEditControl->FieldRow(1);
    EXPECT_EQ(form.qrEditControl->FieldCount(), 1);
    EXPECT_EQ(field.cType, 0);
    EXPECT_EQ(field.cMinValue, 0.0f);
    EXPECT_EQ(field.cMaxValue, 0.0f);
    EXPECT_EQ(field.cLabel, "");

    // The number field shown with the folder refuses anything but 0 (its limits are
    // real limits, not "no limit"); the message is the control's text alone.
    QLineEdit* number = number_box(form, 1);
    ASSERT_NE(number, nullptr);
    form.Text_directory->setText(QStringLiteral(" /data/new folder "));
    // Nor may it be left blank.
    number->setText(QString());
    EXPECT_FALSE(form.take_edited_values());
    EXPECT_EQ(ui->messages(), std::vector<std::string>{" is not a valid number"});
    number->setText(QStringLiteral("1"));
    EXPECT_FALSE(form.take_edited_values());
    EXPECT_EQ(ui->messages(),
              (std::vector<std::string>{" is not a valid number", " is not within the specified range"}));
    EXPECT_EQ(request.text[1], "/data/old");
    EXPECT_EQ(program::state().dialog_result, program::kDialogCancelled);

    number->setText(QStringLiteral("0"));
    ASSERT_TRUE(form.take_edited_values());
    EXPECT_EQ(request.text[1], " /data/new folder ");
    EXPECT_EQ(request.kind[1], 0);
    EXPECT_EQ(request.value[1], 0.0f);
    EXPECT_EQ(program::state().dialog_result, 0);
}

// ---- Done, Cancel and the close box ----------------------------------------------------

TEST_F(FormUtilityEditControl, DoneReturnsEveryKindEditedAndResultZero) {
    EditDataRequest& request = edit_data_request();
    request.mode = 0;
    request.count = 5;
    set_field(1, 0, 3.0f, "kept", "Size", 1.0f, 10.0f);
    set_field(2, 1, 0.0f, "old name", "Name");
    set_field(3, 2, 0.0f, "Fault&*Horizon&Well", "Kind");
    set_field(4, 3, 0.0f, "", "Flag");
    set_field(5, 4, 255.0f, "", "Colour");
    program::state().dialog_result = program::kDialogCancelled;

    Form_utility_edit_control form;
    form.show();
    EditControl& panel = *form.qrEditControl;
    number_box(form, 1)->setText(QStringLiteral("7.5"));
    row_control(panel, panel.Text_value, 2)->setText(QStringLiteral("  new name  "));
    row_control(panel, panel.Combo_value, 3)->setCurrentIndex(2);
    row_control(panel, panel.Check_value, 4)->setChecked(true);
    QTest::mouseClick(form.Command_done, Qt::LeftButton);

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(program::state().dialog_result, 0);
    EXPECT_EQ(request.value[1], 7.5f);
    EXPECT_EQ(request.text[1], "kept");  // a number field leaves its text
    EXPECT_EQ(request.text[2], "new name");
    EXPECT_EQ(request.text[3], "Well");
    EXPECT_EQ(request.value[3], 2.0f);
    EXPECT_EQ(request.value[4], 1.0f);
    EXPECT_EQ(request.value[5], 255.0f);
    const std::vector<int32_t> kinds{request.kind[1], request.kind[2], request.kind[3], request.kind[4], request.kind[5]};
    EXPECT_EQ(kinds, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(FormUtilityEditControl, CancelGivesMinusOneAndLeavesTheRequest) {
    EditDataRequest& request = edit_data_request();
    request.count = 1;
    set_field(1, 0, 3.0f, "", "Size");
    program::state().dialog_result = program::kDialogDone;

    Form_utility_edit_control form;
    form.show();
    EXPECT_TRUE(form.Command_cancel->isVisible());
    number_box(form, 1)->setText(QStringLiteral("8"));
    QTest::mouseClick(form.Command_cancel, Qt::LeftButton);

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(program::state().dialog_result, program::kDialogCancelled);
    EXPECT_EQ(request.value[1], 3.0f);
}

TEST_F(FormUtilityEditControl, CloseBoxLeavesTheCallersResultAndTheRequest) {
    for (const int16_t preset : {program::kDialogDone, program::kDialogCancelled}) {
        SCOPED_TRACE(preset);
        reset_edit_data_request();
        EditDataRequest& request = edit_data_request();
        request.count = 1;
        set_field(1, 1, 0.0f, "before", "Name");
        program::state().dialog_result = preset;

        Form_utility_edit_control form;
        form.show();
        row_control(*form.qrEditControl, form.qrEditControl->Text_value, 1)->setText(QStringLiteral("after"));
        form.close();

        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(program::state().dialog_result, preset);
        EXPECT_EQ(request.text[1], "before");
    }
}

TEST_F(FormUtilityEditControl, InvalidEntryShowsTheControlsMessageAndKeepsTheDialogOpen) {
    struct Case {
        int32_t kind;
        float minimum;
        float maximum;
        bool allow_blank;
        const char* typed;
        const char* message;  // "" when Done is accepted
    } cases[] = {
        {0, 1.0f, 10.0f, false, "abc", "Size is not a valid number"},
        {0, 1.0f, 10.0f, false, "", "Size is not a valid number"},
        {0, 1.0f, 10.0f, false, "20", "Size is not within the specified range"},
        {0, 1.0f, 10.0f, false, "0.5", "Size is not within the specified range"},
        {0, 1.0f, 10.0f, false, "10", ""},
        // -99999 is no limit on its side; a minimum of 0 is a real limit.
        {0, kNoLimit, kNoLimit, false, "-5000", ""},
        {0, 0.0f, kNoLimit, false, "-1", "Size is not within the specified range"},
        {0, 0.0f, kNoLimit, false, "1000000", ""},
        {0, kNoLimit, 0.0f, false, "0.01", "Size is not within the specified range"},
        {1, kNoLimit, kNoLimit, false, "   ", "Size cannot be blank"},
        {1, kNoLimit, kNoLimit, true, "   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " typed '" << c.typed << "'");
        reset_edit_data_request();
        ui->calls.clear();
        EditDataRequest& request = edit_data_request();
        request.count = 1;
        set_field(1, c.kind, 5.0f, "start", "Size", c.minimum, c.maximum, c.allow_blank);
        program::state().dialog_result = program::kDialogCancelled;

        Form_utility_edit_control form;
        form.show();
        row_control(*form.qrEditControl, form.qrEditControl->Text_value, 1)->setText(QString::fromLatin1(c.typed));
        QTest::mouseClick(form.Command_done, Qt::LeftButton);

        if (std::string(c.message).empty()) {
            EXPECT_TRUE(ui->messages().empty());
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(program::state().dialog_result, 0);
            continue;
        }
        ASSERT_EQ(ui->messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(ui->calls.front().style, platform::vbOKOnly);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(program::state().dialog_result, program::kDialogCancelled);
        EXPECT_EQ(request.value[1], 5.0f);
        EXPECT_EQ(request.text[1], "start");
        // The user's entry stays in the box.
        EXPECT_EQ(row_control(*form.qrEditControl, form.qrEditControl->Text_value, 1)->text().toStdString(), c.typed);
    }
}

// ---- placement and layout ------------------------------------------------------------

TEST_F(FormUtilityEditControl, PlacementRequestIsUsedByOneDialogOnly) {
    edit_data_request().count = 0;
    program::DialogPlacement& placement = program::state().next_dialog_placement;
    placement.requested = program::kTrue;
    placement.left_twips = 3000.0f;
    placement.top_twips = 1500.0f;
    const QPoint requested(px_x(3000.0), px_y(1500.0));

    Form_utility_edit_control first;
    first.show();
    EXPECT_EQ(first.pos(), requested);
    EXPECT_EQ(placement.requested, program::kFalse);
    first.close();

    Form_utility_edit_control second;
    second.show();
    EXPECT_EQ(placement.requested, program::kFalse);
    EXPECT_NE(second.pos(), requested);
}

TEST_F(FormUtilityEditControl, FourFieldPanelIsLaidOutAndSizedAroundThePanel) {
    EditDataRequest& request = edit_data_request();
    request.caption = "Layout of four fields";
    request.mode = 0;
    request.count = 4;
    set_field(1, 0, 12.5f, "", "Width");
    set_field(2, 1, 0.0f, "Alpha", "Name");
    set_field(3, 2, 0.0f, "Fault&*Horizon&Well", "Kind");
    set_field(4, 4, 255.0f, "", "Colour");  // 0xBBGGRR: pure red

    Form_utility_edit_control form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 30000));
    EditControl& panel = *form.qrEditControl;

    // Panel: first row top 540 + 3 rows of 708 + 1200 = 3864 high, 7425 wide as placed.
    EXPECT_EQ(panel.HeightTwips(), 3864);
    EXPECT_EQ(panel.WidthTwips(), 7425);
    // Frame: panel + 270 by panel + 90; window: frame + 1200 high, outer size, and
    // wide enough for the frame inside its two frames of 60 (more than the 30 the
    // frame is given), so the frame's right edge shows.
    EXPECT_EQ(form.Frame_edit_control->geometry(), QRect(0, 0, px_x(7695), px_y(3954)));
    EXPECT_TRUE(form.Frame_edit_control->isVisible());
    EXPECT_EQ(form.WidthTwips(), 7815);
    EXPECT_EQ(form.HeightTwips(), 5154);
    // The inner size leaves out the caption (345) and two frames (60 each way).
    EXPECT_EQ(form.size(), QSize(px_x(7815 - 120), px_y(5154 - 345 - 120)));
    EXPECT_TRUE(form.rect().contains(form.Frame_edit_control->geometry()));
    // Buttons 1000 above the window's bottom; Done 1440 from its right, Cancel 1460 left of Done.
    EXPECT_EQ(form.Command_done->geometry(), QRect(px_x(6375), px_y(4154), px_x(975), px_y(345)));
    EXPECT_EQ(form.Command_cancel->geometry().topLeft(), QPoint(px_x(4915), px_y(4154)));
    EXPECT_TRUE(form.Command_cancel->isVisible());
    // Done has the focus first; once the focus moves on, it is no default button.
    EXPECT_EQ(form.focusWidget(), form.Command_done);
    ASSERT_TRUE(testsupport::activate_window(&form));
    row_control(panel, panel.Text_value, 2)->setFocus();
    EXPECT_FALSE(form.Command_done->isDefault());
    EXPECT_EQ(form.windowTitle().toStdString(), "Layout of four fields");
    EXPECT_EQ(row_control(panel, panel.Combo_value, 3)->currentText().toStdString(), "Horizon");

    const QImage image = form.grab().toImage();
    auto pixel_at = [&](QWidget* widget, QPoint local) { return image.pixelColor(widget->mapTo(&form, local)); };

    // The colour swatch of row 4 shows its colour.
    QLineEdit* swatch = row_control(panel, panel.Text_colour, 4);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(pixel_at(swatch, swatch->rect().center()), QColor(255, 0, 0));
    // The text box of row 2 is painted in its base colour beyond its short text.
    QLineEdit* text = row_control(panel, panel.Text_value, 2);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(pixel_at(text, QPoint(text->width() - 8, text->height() / 2)), text->palette().color(QPalette::Base));
    // Below the frame, left of the buttons, is the window's own background.
    EXPECT_EQ(image.pixelColor(px_x(300), px_y(4300)), form.palette().color(QPalette::Window));
    // Row 1's label is drawn: its box holds dark text pixels.
    QLabel* label = row_control(panel, panel.Label_value, 1);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "Width");
    int dark = 0;
    const QRect label_box(label->mapTo(&form, QPoint(0, 0)), label->size());
    for (int y = label_box.top(); y <= label_box.bottom(); ++y) {
        for (int x = label_box.left(); x <= label_box.right(); ++x) {
            if (image.pixelColor(x, y).lightness() < 100) ++dark;
        }
    }
    EXPECT_GT(dark, 5);
}

// ---- the calling protocol through a modal show ----------------------------------------

TEST_F(FormUtilityEditControl, ModalShowReturnsDoneWithTheEditedValues) {
    EditDataRequest& request = edit_data_request();
    request.caption = "Modal";
    request.count = 2;
    set_field(1, 0, 3.0f, "", "Size", 1.0f, 10.0f);
    set_field(2, 3, 0.0f, "", "Flag");

    when_edit_data_opens([](Form_utility_edit_control& form) {
        EditControl& panel = *form.qrEditControl;
        // First an entry out of range: the dialog stays; then a good one.
        row_control(panel, panel.Text_value, 1)->setText(QStringLiteral("11"));
        form.Command_done->click();
        EXPECT_TRUE(form.isVisible());
        row_control(panel, panel.Text_value, 1)->setText(QStringLiteral("8"));
        row_control(panel, panel.Check_value, 2)->setChecked(true);
        form.Command_done->click();
    });
    EXPECT_EQ(Form_utility_edit_control::show_edit_data(program::kDialogCancelled), 0);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Size is not within the specified range"});
    EXPECT_EQ(request.value[1], 8.0f);
    EXPECT_EQ(request.value[2], 1.0f);
}

TEST_F(FormUtilityEditControl, ModalShowClosedByTheCloseBoxReturnsTheCallersResult) {
    EditDataRequest& request = edit_data_request();
    request.count = 1;
    set_field(1, 0, 3.0f, "", "Size");
    for (const int16_t preset : {program::kDialogCancelled, program::kDialogDone}) {
        SCOPED_TRACE(preset);
        when_edit_data_opens([](Form_utility_edit_control& form) {
            row_control(*form.qrEditControl, form.qrEditControl->Text_value, 1)->setText(QStringLiteral("9"));
            form.close();
        });
        EXPECT_EQ(Form_utility_edit_control::show_edit_data(preset), preset);
        EXPECT_EQ(request.value[1], 3.0f);
    }
}

} // namespace
