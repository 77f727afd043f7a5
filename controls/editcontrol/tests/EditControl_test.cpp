// The field panel: the widgets of each field kind and where they stand, the number
// text, pick-list items, colour values, the panel's height, every validation
// message, the order in which rows take over their entries, and the colour
// swatch through the colour dialog.
#include "controls/editcontrol/EditControl.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/ControlCensus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using platform::ScopedScriptedUi;
using Kind = platform::ScriptedUiServices::Kind;

namespace {

constexpr float kNoLimit = EditControl::kNoLimit;
constexpr double kTwipsPerPixel = 15.0;

QRect pixels(int left, int top, int width, int height) {
    auto px = [](int twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); };
    return QRect(px(left), px(top), px(width), px(height));
}

// The colour dialogs asked for so far, oldest first.
std::vector<platform::ColourDialogRequest> colour_requests(const platform::ScriptedUiServices& ui) {
    std::vector<platform::ColourDialogRequest> requests;
    for (const auto& call : ui.calls_of(Kind::ChooseColour)) requests.push_back(call.colour);
    return requests;
}

int32_t add(EditControl& panel, int32_t kind, float value, const std::string& text = "",
            const std::string& label = "Value", float min = kNoLimit, float max = kNoLimit, bool allow_blank = false) {
    return panel.AddControl(kind, value, text, label, label + " tip", min, max, allow_blank);
}

TEST(EditControlLayout, EachKindGetsItsControlAtItsRow) {
    ScopedScriptedUi ui;
    EditControl panel;
    const int32_t kinds[] = {0, 1, 2, 3, 4, 7, 2, 0};
    for (int32_t kind : kinds) add(panel, kind, 0.0f, kind == 2 ? "a&b" : "x", "Row " + std::to_string(kind));
    ASSERT_TRUE(panel.DisplayEditControls());
    EXPECT_GE(ui->process_events_count, 1);

    // Row r, the control expected and its designed place (twips) in row 1.
    struct Expected {
        QWidget* control;
        int left, top, width, height;
    };
    const Expected rows[] = {
        {panel.Text_value.at(0), 4950, 510, 2265, 285},  {panel.Text_value.at(1), 4950, 510, 2265, 285},
        {panel.Combo_value.at(1), 4950, 495, 2385, 315}, {panel.Check_value.at(1), 4950, 495, 255, 315},
        {panel.Text_colour.at(1), 4950, 510, 2265, 285}, {panel.Text_value.at(2), 4950, 510, 2265, 285},
        {panel.Combo_value.at(2), 4950, 495, 2385, 315}, {panel.Text_value.at(3), 4950, 510, 2265, 285},
    };
    for (int r = 1; r <= 8; ++r) {
        SCOPED_TRACE(r);
        const Expected& e = rows[r - 1];
        const int offset = 708 * (r - 1);
        EXPECT_FALSE(e.control->isHidden());
        EXPECT_EQ(e.control->geometry(), pixels(e.left, e.top + offset, e.width, e.height));
        QLabel* label = panel.Label_value.at(r - 1);
        EXPECT_FALSE(label->isHidden());
        EXPECT_EQ(label->geometry(), pixels(600, 540 + offset, 4245, 255));
        EXPECT_EQ(label->text().toStdString(), "Row " + std::to_string(kinds[r - 1]));
        EXPECT_EQ(label->toolTip().toStdString(), "Row " + std::to_string(kinds[r - 1]) + " tip");
    }
    // Element 0 of the sets row 1 does not use stays hidden, as do the report's controls.
    EXPECT_TRUE(panel.Combo_value[0]->isHidden());
    EXPECT_TRUE(panel.Check_value[0]->isHidden());
    EXPECT_TRUE(panel.Text_colour[0]->isHidden());
    EXPECT_TRUE(panel.Text_edit->isHidden());
    EXPECT_EQ(panel.Text_value[1]->text(), "x");
}

TEST(EditControlLayout, FieldCountAndPanelHeight) {
    const struct {
        int32_t mode;
        int fields;
        int32_t height;
        int host_width;  // pixels the host gave the panel's width; 0 for none
    } cases[] = {
        {0, 1, 1740, 0}, {0, 16, 12360, 0}, {0, 3, 1740 + 2 * 708, 0},
        {0, 2, 1740 + 708, 600},        // the width the host gave is kept
        {2, 3, 6140, 0}, {-1, 2, 6140, 0},  // other modes lay out the fields and keep the panel's size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.fields << " fields");
        ScopedScriptedUi ui;
        EditControl panel;
        if (c.host_width > 0) panel.resize(c.host_width, panel.height());
        panel.setEditMode(c.mode);
        for (int i = 1; i <= c.fields; ++i) EXPECT_EQ(add(panel, 0, 1.0f), i);
        ASSERT_TRUE(panel.DisplayEditControls());
        EXPECT_EQ(panel.HeightTwips(), c.height);
        EXPECT_EQ(panel.height(), static_cast<int>(std::lround(c.height / kTwipsPerPixel)));
        EXPECT_EQ(panel.WidthTwips(), c.host_width > 0 ? c.host_width * 15 : 7640);
        // The last row stands as far down as the first row's pitch takes it.
        const int offset = 708 * (c.fields - 1);
        ASSERT_EQ(panel.Label_value.size(), static_cast<size_t>(c.fields));
        ASSERT_EQ(panel.Text_value.size(), static_cast<size_t>(c.fields));
        EXPECT_FALSE(panel.Label_value.back()->isHidden());
        EXPECT_EQ(panel.Label_value.back()->geometry(), pixels(600, 540 + offset, 4245, 255));
        EXPECT_FALSE(panel.Text_value.back()->isHidden());
        EXPECT_EQ(panel.Text_value.back()->geometry(), pixels(4950, 510 + offset, 2265, 285));
        EXPECT_TRUE(panel.Text_edit->isHidden());
        EXPECT_TRUE(panel.Command_save_report->isHidden());
    }
}

// Cleared fields leave their controls in place and on show; the next layout does
// not reuse them but adds further elements, and its rows read their own.
TEST(EditControlLayout, ALaterLayoutAddsControlsBesideTheClearedOnes) {
    ScopedScriptedUi ui;
    EditControl panel;
    add(panel, 0, 1.0f, "", "First 1");
    add(panel, 1, 0.0f, "old", "First 2");
    add(panel, 3, 1.0f, "", "First 3");
    ASSERT_TRUE(panel.DisplayEditControls());
    panel.ClearControls();
    EXPECT_EQ(panel.FieldCount(), 0);
    EXPECT_FALSE(panel.Text_value.at(1)->isHidden());
    EXPECT_FALSE(panel.Check_value.at(1)->isHidden());
    EXPECT_EQ(panel.Label_value.at(2)->text(), "First 3");

    add(panel, 0, 2.0f, "", "Second 1");
    add(panel, 1, 0.0f, "new", "Second 2");
    add(panel, 3, 0.0f, "", "Second 3");
    ASSERT_TRUE(panel.DisplayEditControls());
    ASSERT_EQ(panel.Text_value.size(), 3u);
    ASSERT_EQ(panel.Check_value.size(), 3u);
    ASSERT_EQ(panel.Label_value.size(), 5u);
    // Row 1 uses element 0 again; rows 2 and 3 get new elements at their own rows.
    EXPECT_EQ(panel.Text_value[0]->text(), " 2");
    EXPECT_EQ(panel.Label_value[0]->text(), "Second 1");
    EXPECT_EQ(panel.Text_value[1]->text(), "old");
    EXPECT_EQ(panel.Text_value[2]->text(), "new");
    EXPECT_EQ(panel.Text_value[2]->geometry(), pixels(4950, 510 + 708, 2265, 285));
    EXPECT_EQ(panel.Check_value[2]->geometry(), pixels(4950, 495 + 2 * 708, 255, 315));
    EXPECT_EQ(panel.Label_value[3]->text(), "Second 2");
    EXPECT_EQ(panel.Label_value[4]->geometry(), pixels(600, 540 + 2 * 708, 4245, 255));
    EXPECT_TRUE(panel.Check_value[1]->isChecked());
    EXPECT_FALSE(panel.Check_value[2]->isChecked());

    panel.Text_value[1]->setText("typed in the old box");
    panel.Text_value[2]->setText("typed");
    QTest::mouseClick(panel.Check_value[2], Qt::LeftButton);
    std::string errmsg;
    EXPECT_TRUE(panel.CheckEditValues(errmsg));
    EXPECT_EQ(panel.FieldRow(2).cString, "typed");
    EXPECT_EQ(panel.FieldRow(3).cValue, 1.0f);
}

// A field declared after the last layout has no control of its own when its row
// number points past its kind's set: validation leaves its values alone and lets
// it pass. A row that does point at an element (here row 2, at the text box the
// first layout made for it) reads that element, never row 1's.
TEST(EditControlValidation, FieldsDeclaredAfterTheLayoutKeepTheirValues) {
    ScopedScriptedUi ui;
    EditControl panel;
    add(panel, 0, 1.0f, "", "First 1");
    add(panel, 1, 0.0f, "old row 2", "First 2");
    for (int r = 3; r <= 6; ++r) add(panel, 3, 1.0f, "", "First");
    ASSERT_TRUE(panel.DisplayEditControls());
    ASSERT_EQ(panel.Text_value.size(), 2u);
    ASSERT_EQ(panel.Check_value.size(), 5u);

    panel.ClearControls();
    add(panel, 0, 7.0f, "", "Row 1");
    ASSERT_TRUE(panel.DisplayEditControls());
    EXPECT_EQ(panel.Text_value[0]->text(), " 7");
    panel.Text_value[1]->setText("typed in row 2's box");

    add(panel, 1, 0.0f, "text kept", "Row 2");
    add(panel, 2, 1.0f, "A&B", "Row 3");
    add(panel, 1, 0.0f, "blank kept", "Row 4");
    add(panel, 0, 3.5f, "", "Row 5", 10.0f, 20.0f);
    add(panel, 4, static_cast<float>(0x123456), "", "Row 6");
    std::string errmsg = "stale";
    EXPECT_TRUE(panel.CheckEditValues(errmsg));
    EXPECT_EQ(errmsg, "");
    EXPECT_EQ(panel.FieldRow(1).cValue, 7.0f);
    EXPECT_EQ(panel.FieldRow(2).cString, "typed in row 2's box");
    EXPECT_EQ(panel.FieldRow(3).cString, "A&B");
    EXPECT_EQ(panel.FieldRow(3).cValue, 1.0f);
    EXPECT_EQ(panel.FieldRow(4).cString, "blank kept");
    EXPECT_EQ(panel.FieldRow(5).cValue, 3.5f);
    EXPECT_EQ(panel.FieldRow(6).cValue, static_cast<float>(0x123456));
    // Rows outside 1 to 16 are no field: an empty one.
    for (const int32_t outside : {0, -1, 17, 1000}) {
        EXPECT_EQ(panel.FieldRow(outside).cLabel, "") << outside;
        EXPECT_EQ(panel.FieldRow(outside).cString, "") << outside;
    }

    int32_t kind = -1;
    float value = -1.0f;
    std::string text;
    EXPECT_TRUE(panel.GetControlValue(3, kind, value, text));
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(text, "A&B");
}

TEST(EditControlLayout, SeventeenthFieldAndEmptyPanelAreRefused) {
    ScopedScriptedUi ui;
    EditControl panel;
    EXPECT_FALSE(panel.DisplayEditControls());
    EXPECT_TRUE(panel.Text_value[0]->isHidden());
    for (int i = 1; i <= 16; ++i) add(panel, 1, 0.0f, "keep");
    EXPECT_EQ(add(panel, 1, 0.0f, "extra"), -1);
    EXPECT_EQ(panel.FieldCount(), 16);
    EXPECT_EQ(panel.FieldRow(16).cString, "keep");
    panel.ClearControls();
    EXPECT_EQ(panel.FieldCount(), 0);
    EXPECT_EQ(add(panel, 1, 0.0f), 1);
}

TEST(EditControlLayout, NumberFieldShowsTheBasicNumberText) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {12.5f, " 12.5"}, {-0.25f, "-.25"}, {0.5f, " .5"},   {0.0f, " 0"},
        {1234567.0f, " 1234567"}, {1.0e7f, " 1E+07"}, {1.5e-5f, " 1.5E-05"}, {1.0f / 3.0f, " .3333333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedScriptedUi ui;
        EditControl panel;
        add(panel, 0, c.value);
        panel.DisplayEditControls();
        EXPECT_EQ(panel.Text_value[0]->text().toStdString(), c.text);
    }
}

TEST(EditControlLayout, PickListItemsDefaultAndSelection) {
    const struct {
        const char* list;
        float value;
        std::vector<std::string> items;
        int selected;
    } cases[] = {
        {"Low&*Medium&High", 2.0f, {"Low", "Medium", "High"}, 1},  // the mark wins over the value
        {"Low&Medium&High", 2.0f, {"Low", "Medium", "High"}, 2},
        {"Low&Medium&High", -1.0f, {"Low", "Medium", "High"}, -1},
        {"Low&Medium&High", 3.0f, {"Low", "Medium", "High"}, -1},   // beyond the last item
        {"Low&Medium&High", 1.5f, {"Low", "Medium", "High"}, 2},    // half to even
        {"Low&Medium&High", 0.5f, {"Low", "Medium", "High"}, 0},
        {"Low&Medium&High", 40000.0f, {"Low", "Medium", "High"}, -1},  // beyond 16 bits
        {"*A&*B&C", -1.0f, {"A", "B", "C"}, 1},                     // the last mark wins
        {"A & B & ", 0.0f, {"A ", "B "}, 0},                        // items are not trimmed
        {"A&", 0.0f, {"A"}, 0},                                     // a trailing "&" adds nothing
        {"A& &", 0.0f, {"A"}, 0},                                   // a remainder of "&" ends the list
        {"A&&B", 1.0f, {"A", "", "B"}, 1},                          // two in a row: an empty item
        {"", 0.0f, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.list << "\" value " << c.value);
        ScopedScriptedUi ui;
        EditControl panel;
        add(panel, 2, c.value, c.list);
        panel.DisplayEditControls();
        QComboBox* list = panel.Combo_value[0];
        std::vector<std::string> items;
        for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i).toStdString());
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(list->currentIndex(), c.selected);
        EXPECT_EQ(list->currentText(), c.selected >= 0 ? list->itemText(c.selected) : QString());
        EXPECT_EQ(panel.FieldRow(1).cString, "");  // emptied until the next validation
    }
}

TEST(EditControlLayout, ColourValuesOutsideTheRangeBecomeBlack) {
    const struct {
        float value;
        float stored;
        QColor shown;
    } cases[] = {
        {-1.0f, 0.0f, QColor(0, 0, 0)},
        {16777216.0f, 0.0f, QColor(0, 0, 0)},
        {16777215.0f, 16777215.0f, QColor(255, 255, 255)},
        {255.0f, 255.0f, QColor(255, 0, 0)},           // red in the lowest byte
        {16711680.0f, 16711680.0f, QColor(0, 0, 255)},  // blue in the highest
        {254.5f, 254.5f, QColor(254, 0, 0)},            // shown rounded half to even
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ScopedScriptedUi ui;
        EditControl panel;
        add(panel, 4, c.value);
        panel.DisplayEditControls();
        EXPECT_EQ(panel.FieldRow(1).cValue, c.stored);
        EXPECT_EQ(panel.Text_colour[0]->palette().color(QPalette::Base), c.shown);
        EXPECT_TRUE(panel.Text_value[0]->isHidden());
    }
}

TEST(EditControlLayout, CheckBoxFollowsTheValue) {
    const struct {
        float value;
        bool checked;
        float read_back;
    } cases[] = {{0.0f, false, 0.0f}, {1.0f, true, 1.0f}, {-1.0f, true, 1.0f}, {0.25f, true, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ScopedScriptedUi ui;
        EditControl panel;
        add(panel, 3, c.value);
        panel.DisplayEditControls();
        EXPECT_EQ(panel.Check_value[0]->isChecked(), c.checked);
        int32_t kind = -1;
        float value = -5.0f;
        std::string text;
        EXPECT_TRUE(panel.GetControlValue(1, kind, value, text));
        EXPECT_EQ(kind, 3);
        EXPECT_EQ(value, c.read_back);
    }
}

TEST(EditControlLayout, EachCheckBoxRowReadsItsOwnBox) {
    ScopedScriptedUi ui;
    EditControl panel;
    add(panel, 0, 1.0f, "", "Row 1");
    add(panel, 3, 1.0f, "", "Row 2");
    add(panel, 3, 0.0f, "", "Row 3");
    add(panel, 3, 1.0f, "", "Row 4");
    ASSERT_TRUE(panel.DisplayEditControls());
    // The user turns row 3 on and row 4 off.
    QTest::mouseClick(panel.Check_value.at(2), Qt::LeftButton);
    QTest::mouseClick(panel.Check_value.at(3), Qt::LeftButton);
    const float expected[] = {1.0f, 1.0f, 0.0f};
    for (int32_t row = 2; row <= 4; ++row) {
        int32_t kind = -1;
        float value = -5.0f;
        std::string text;
        EXPECT_TRUE(panel.GetControlValue(row, kind, value, text));
        EXPECT_EQ(value, expected[row - 2]) << "row " << row;
    }
}

// One field labelled "Cell size" with the user's entry, and what the validation makes of it.
struct ValidationCase {
    const char* name;
    int32_t kind;
    const char* entry;  // for a pick list "@n" chooses item n, anything else is typed
    float min;
    float max;
    bool allow_blank;
    const char* message;  // after the label; nullptr when the entry is taken
    float value;
    const char* text;
};

TEST(EditControlValidation, MessagesAndValuesTakenOver) {
    const char* range = " is not within the specified range";
    const char* number = " is not a valid number";
    const char* blank = " cannot be blank";
    const ValidationCase cases[] = {
        {"open minimum", 0, "-500", kNoLimit, 10, false, nullptr, -500, ""},
        {"equal to the maximum", 0, "10", kNoLimit, 10, false, nullptr, 10, ""},
        {"above the maximum", 0, "10.5", kNoLimit, 10, false, range, 0, ""},
        {"equal to the minimum", 0, "5", 5, kNoLimit, false, nullptr, 5, ""},
        {"below the minimum", 0, "4.99", 5, kNoLimit, false, range, 0, ""},
        {"limit compared in single precision", 0, "0.1", 0.1f, kNoLimit, false, nullptr, 0.1f, ""},
        {"blanks around", 0, "  12.5 ", kNoLimit, kNoLimit, false, nullptr, 12.5f, ""},
        {"thousands separator", 0, "1,000", kNoLimit, kNoLimit, false, nullptr, 1000, ""},
        {"exponent", 0, "2.5E3", kNoLimit, kNoLimit, false, nullptr, 2500, ""},
        {"empty, blank allowed", 0, "", kNoLimit, kNoLimit, true, number, 0, ""},
        {"letters", 0, "abc", kNoLimit, kNoLimit, false, number, 0, ""},
        {"trailing letters", 0, "12abc", kNoLimit, kNoLimit, false, number, 0, ""},
        {"beyond single precision", 0, "1E39", kNoLimit, kNoLimit, false, number, 0, ""},
        {"kind 7 is a number", 7, "x", kNoLimit, kNoLimit, false, number, 0, ""},
        {"kind 7 number taken", 7, "-3", kNoLimit, kNoLimit, false, nullptr, -3, ""},
        {"text of blanks", 1, "   ", kNoLimit, kNoLimit, false, blank, 0, ""},
        {"text of blanks allowed", 1, "   ", kNoLimit, kNoLimit, true, nullptr, 0, ""},
        {"text trimmed", 1, "  hi there ", kNoLimit, kNoLimit, false, nullptr, 0, "hi there"},
        {"pick list empty", 2, "", kNoLimit, kNoLimit, false, blank, 0, ""},
        {"pick list empty allowed", 2, "", kNoLimit, kNoLimit, true, nullptr, -1, ""},
        {"pick list first item chosen", 2, "@0", kNoLimit, kNoLimit, false, nullptr, 0, "Low"},
        {"pick list item chosen", 2, "@1", kNoLimit, kNoLimit, false, nullptr, 1, "Medium"},
        {"pick list text typed", 2, "Other", kNoLimit, kNoLimit, false, nullptr, -1, "Other"},
        {"pick list blank typed", 2, " ", kNoLimit, kNoLimit, false, nullptr, -1, " "},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedUi ui;
        EditControl panel;
        panel.AddControl(c.kind, 0.0f, c.kind == 2 ? "Low&Medium&High" : "", "Cell size", "", c.min, c.max,
                         c.allow_blank);
        ASSERT_TRUE(panel.DisplayEditControls());
        if (c.kind == 2) {
            const std::string entry = c.entry;
            if (!entry.empty() && entry[0] == '@') {
                panel.Combo_value[0]->setCurrentIndex(entry[1] - '0');
            } else {
                panel.Combo_value[0]->setEditText(QString::fromStdString(entry));
            }
        } else {
            panel.Text_value[0]->setText(c.entry);
        }
        std::string errmsg = "stale";
        const bool valid = panel.CheckEditValues(errmsg);
        if (c.message == nullptr) {
            EXPECT_TRUE(valid);
            EXPECT_EQ(errmsg, "");
            if (c.kind != 1) {
                EXPECT_EQ(panel.FieldRow(1).cValue, c.value);
            }
            if (c.kind == 1 || c.kind == 2) {
                EXPECT_EQ(panel.FieldRow(1).cString, c.text);
            }
        } else {
            EXPECT_FALSE(valid);
            EXPECT_EQ(errmsg, std::string("Cell size") + c.message);
            EXPECT_EQ(panel.FieldRow(1).cValue, 0.0f);
        }
    }
}

// A number field read "1,5", typed by a user whose decimal mark is a comma, as
// 15 and "12,5" as 125, without a message: a "," counts only as a thousands
// separator that groups the integer digits in threes, any other is refused.
TEST(EditControlValidation, CommaDecimalMarkReadAsThousandsSeparator) {
    struct CommaCase {
        const char* entry;
        bool taken;
        float value;
    };
    const CommaCase cases[] = {
        {"1,5", false, 0},          {"12,5", false, 0},         {"1,00", false, 0},
        {",5", false, 0},           {"1,0000", false, 0},       {"-1,5", false, 0},
        {"1,5E3", false, 0},        {"1,000,00", false, 0},     {"1234,567", false, 0},
        {"1,000", true, 1000},      {"12,345.5", true, 12345.5f}, {"1,234,567", true, 1234567},
        {"-1,000", true, -1000},    {" 100,000 ", true, 100000}, {"1,000E2", true, 100000},
    };
    for (const CommaCase& c : cases) {
        SCOPED_TRACE(c.entry);
        ScopedScriptedUi ui;
        EditControl panel;
        add(panel, 0, 7.0f, "", "Cell size");
        ASSERT_TRUE(panel.DisplayEditControls());
        panel.Text_value[0]->setText(c.entry);
        std::string errmsg;
        EXPECT_EQ(panel.CheckEditValues(errmsg), c.taken);
        EXPECT_EQ(errmsg, c.taken ? "" : "Cell size is not a valid number");
        EXPECT_EQ(panel.FieldRow(1).cValue, c.taken ? c.value : 7.0f);
    }
}

TEST(EditControlValidation, RowsBeforeTheFailureTakeOverAndRowsAfterKeepTheirValues) {
    ScopedScriptedUi ui;
    EditControl panel;
    add(panel, 0, 1.0f, "", "Row 1");
    add(panel, 1, 0.0f, "old", "Row 2");
    add(panel, 0, 2.0f, "", "Row 3");
    add(panel, 1, 0.0f, "keep", "Row 4");
    ASSERT_TRUE(panel.DisplayEditControls());
    panel.Text_value[0]->setText("7");
    panel.Text_value[1]->setText("new");
    panel.Text_value[2]->setText("bad");
    panel.Text_value[3]->setText("changed");

    std::string errmsg;
    EXPECT_FALSE(panel.CheckEditValues(errmsg));
    EXPECT_EQ(errmsg, "Row 3 is not a valid number");
    EXPECT_EQ(panel.FieldRow(1).cValue, 7.0f);
    EXPECT_EQ(panel.FieldRow(2).cString, "new");
    EXPECT_EQ(panel.FieldRow(3).cValue, 2.0f);
    EXPECT_EQ(panel.FieldRow(4).cString, "keep");

    // Field 1 is handed back although another row failed.
    int32_t kind = -1;
    float value = -1.0f;
    std::string text = "untouched";
    EXPECT_FALSE(panel.GetControlValue(1, kind, value, text));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(text, "");

    // A field number beyond the count leaves the outputs as they were.
    kind = 42;
    value = 42.0f;
    text = "untouched";
    EXPECT_FALSE(panel.GetControlValue(5, kind, value, text));
    EXPECT_EQ(kind, 42);
    EXPECT_EQ(value, 42.0f);
    EXPECT_EQ(text, "untouched");

    panel.Text_value[2]->setText("3");
    EXPECT_TRUE(panel.GetControlValue(4, kind, value, text));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(text, "changed");
}

TEST(EditControlColour, SwatchClickRunsTheColourDialog) {
    ScopedScriptedUi ui;
    EditControl panel;
    add(panel, 4, static_cast<float>(0x204080));
    panel.DisplayEditControls();
    QLineEdit* swatch = panel.Text_colour[0];
    const std::vector<uint32_t> unset(16, 0xFFFFFFFFu);
    const std::vector<uint32_t> edited = {0x111111, 0x222222, 0x333333, 0x444444, 0, 0, 0, 0,
                                          0,        0,        0,        0,        0, 0, 0, 0x123456};

    // A click, the user picks green and edits the custom colours.
    platform::ColourDialogResult green;
    green.accepted = true;
    green.colour = 0x00FF00;
    green.custom_colours = edited;
    ui->plan_colour(green);
    QTest::mouseClick(swatch, Qt::LeftButton);
    ASSERT_EQ(colour_requests(*ui).size(), 1u);
    EXPECT_EQ(colour_requests(*ui)[0].initial_colour, 0x204080u);
    EXPECT_TRUE(colour_requests(*ui)[0].full_open);
    EXPECT_EQ(colour_requests(*ui)[0].custom_colours, unset);
    EXPECT_EQ(swatch->palette().color(QPalette::Base), QColor(0, 255, 0));

    // A second click is cancelled: the swatch keeps green; the panel kept its custom colours.
    QTest::mouseClick(swatch, Qt::LeftButton);
    ASSERT_EQ(colour_requests(*ui).size(), 2u);
    EXPECT_EQ(colour_requests(*ui)[1].initial_colour, 0x00FF00u);
    EXPECT_EQ(colour_requests(*ui)[1].custom_colours, edited);
    EXPECT_EQ(swatch->palette().color(QPalette::Base), QColor(0, 255, 0));

    int32_t kind = 0;
    float value = 0.0f;
    std::string text;
    EXPECT_TRUE(panel.GetControlValue(1, kind, value, text));
    EXPECT_EQ(value, static_cast<float>(0x00FF00));

    // Another panel starts with its own, unset custom colours.
    EditControl other;
    EXPECT_EQ(other.ColourSelect(0x0000FF), -1);
    ASSERT_EQ(colour_requests(*ui).size(), 3u);
    EXPECT_EQ(colour_requests(*ui)[2].custom_colours, unset);
}

TEST(EditControlColour, OnlyALeftClickOnASwatchChoosesAndOnlyForThatSwatch) {
    ScopedScriptedUi ui;
    EditControl panel;
    add(panel, 4, static_cast<float>(0x0000FF), "", "First");
    add(panel, 4, static_cast<float>(0xFF0000), "", "Second");
    panel.DisplayEditControls();
    ASSERT_EQ(panel.Text_colour.size(), 2u);
    QLineEdit* first = panel.Text_colour[0];
    QLineEdit* second = panel.Text_colour[1];

    QTest::mouseClick(second, Qt::RightButton);
    EXPECT_TRUE(colour_requests(*ui).empty());

    platform::ColourDialogResult green;
    green.accepted = true;
    green.colour = 0x00FF00;
    ui->plan_colour(green);
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_EQ(colour_requests(*ui).size(), 1u);
    EXPECT_EQ(colour_requests(*ui)[0].initial_colour, 0xFF0000u);
    EXPECT_EQ(second->palette().color(QPalette::Base), QColor(0, 255, 0));
    EXPECT_EQ(first->palette().color(QPalette::Base), QColor(255, 0, 0));
    // What the user sees: the swatch's face in its colour.
    const QImage face = second->grab().toImage();
    EXPECT_EQ(face.pixelColor(face.width() / 2, face.height() / 2), QColor(0, 255, 0));

    // Black is a colour like any other.
    platform::ColourDialogResult black;
    black.accepted = true;
    black.colour = 0;
    ui->plan_colour(black);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(first->palette().color(QPalette::Base), QColor(0, 0, 0));
    int32_t kind = -1;
    float value = -5.0f;
    std::string text;
    EXPECT_TRUE(panel.GetControlValue(1, kind, value, text));
    EXPECT_EQ(value, 0.0f);
}

// ColourSelect copied the program's colour chooser without its mask of the
// starting colour, so ColourSelect(-1) handed 0xFFFFFFFF to the dialog.
TEST(EditControlColour, StartingColourHandedOverUnmasked) {
    const struct {
        int32_t start;
        uint32_t handed;
    } cases[] = {{-1, 0x00FFFFFFu}, {static_cast<int32_t>(0x80102030u), 0x00102030u}, {0x00204080, 0x00204080u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        ScopedScriptedUi ui;
        EditControl panel;
        platform::ColourDialogResult chosen;
        chosen.accepted = true;
        chosen.colour = 0xFF00FF00u;  // a high byte from the dialog does not reach the caller either
        ui->plan_colour(chosen);
        EXPECT_EQ(panel.ColourSelect(c.start), 0x0000FF00);
        ASSERT_EQ(colour_requests(*ui).size(), 1u);
        EXPECT_EQ(colour_requests(*ui)[0].initial_colour, c.handed);
    }
}

TEST(EditControlColour, NoSecondDialogWhileOneIsOpen) {
    ScopedScriptedUi ui;
    EditControl panel;
    add(panel, 4, static_cast<float>(0x0000FF));
    panel.DisplayEditControls();
    QLineEdit* swatch = panel.Text_colour[0];
    int32_t nested_result = -2;
    bool nested = false;
    // While the dialog is open: a direct call and a further click on the swatch.
    ui->while_open = [&](const platform::ScriptedUiServices::Call& call) {
        if (call.kind != Kind::ChooseColour || nested) return;
        nested = true;
        nested_result = panel.ColourSelect(0x00FF00);
        QTest::mouseClick(swatch, Qt::LeftButton);
    };

    QTest::mouseClick(swatch, Qt::LeftButton);  // the dialog is cancelled
    EXPECT_EQ(nested_result, 0);
    EXPECT_EQ(colour_requests(*ui).size(), 1u);
    // The nested click's "no dialog" answer of 0 did not turn the swatch black.
    EXPECT_EQ(swatch->palette().color(QPalette::Base), QColor(255, 0, 0));
    // Once the dialog is closed a new one opens again.
    EXPECT_EQ(panel.ColourSelect(0), -1);
    EXPECT_EQ(colour_requests(*ui).size(), 2u);
}

} // namespace

namespace {

// The panel on its own, as a window, with a field of every kind and with a report:
// every control on show has a size, lies inside the panel, covers no other and
// shows its caption whole.
TEST(EditControlCensus, EveryKindOfFieldAndTheReportShowWhole) {
    struct Case {
        const char* what;
        int32_t mode;
        std::vector<int32_t> kinds;
    };
    const std::vector<Case> cases = {
        {"a field of every kind", 0, {0, 1, 2, 3, 4, 7}},
        {"the report", EditControl::kReportMode, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedScriptedUi ui;
        EditControl panel;
        panel.setObjectName("qrEditControl");
        panel.setEditMode(c.mode);
        for (int32_t kind : c.kinds)
            add(panel, kind, 0.0f, kind == 2 ? "Granite&Schist" : "A line of the report",
                "Draw the body as a wire frame " + std::to_string(kind));
        ASSERT_TRUE(panel.DisplayEditControls());
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        const testsupport::CensusResult result = testsupport::control_census(panel);
        EXPECT_GT(result.checked, 0);
        EXPECT_TRUE(result.faults.empty()) << testsupport::describe_faults(c.what, result);
    }
}

} // namespace
