// The define-section dialog on real widgets: opening defaults and visibility,
// values taken as typed and bad text ignored, "Reverse line direction", and
// Done in both modes.
#include "app/sections/Form_define_section.h"

#include "app/scene/WorldDisplay.h"
#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using sections::Form_define_section;

// Drives the define-section dialog on one known line and compares two things: the text its boxes
// show and the values held in d.line(). Tests construct a dialog on the fixture's line, change
// boxes with setText or click buttons, then read both sides back. Mode 1 with two points is the
// section layout, and mode 0 with one or two points is the digitised-points layout. The shared
// view state supplies the model's top and bottom, so it must be set before a dialog is
// constructed. Several tests open dialogs in turn on the same line and rely on earlier ones
// leaving it unchanged.
class DefineSectionDialogTest : public ::testing::Test {
protected:
    platform::ScopedScriptedUi ui;
    sections::SectionLine line;
    void SetUp() override {
        // The view state outlives a test, so it is reset before the model limits are set. The
        // heights 40 and -300 are what the section layout later offers as top and bottom.
        view3d::reset_view_state();
        view3d::world_display().ModelMin = {0, 0, -300};
        view3d::world_display().ModelMax = {1000, 500, 40};
        // Length and azimuth are stored beside the points, so they have to agree with them: (0,
        // 250) to (1000, 250) is 1000 long and runs along +x, azimuth 90.
        line.X1 = 0, line.Y1 = 250, line.X2 = 1000, line.Y2 = 250;
        line.Length = 1000, line.LineAzimuth = 90;
    }
    // Gives the text on show, which is rounded to one decimal; the exact value has to be read from
    // d.line().
    QString text(Form_define_section& d, int field) { return d.Text_value[static_cast<std::size_t>(field)]->text(); }
};

TEST_F(DefineSectionDialogTest, SectionModeOpensWithItsDefaultsAndHidesTheHeights) {
    Form_define_section d(line, 2, 1);
    EXPECT_EQ(d.windowTitle(), "Section line defintions");
    // The dialog is never shown here, so isVisible() would be false for every child; isVisibleTo()
    // tells whether the box would appear with its dialog.
    EXPECT_FALSE(d.Text_value[Form_define_section::kZ1]->isVisibleTo(&d));
    EXPECT_FALSE(d.Text_inclination->isVisibleTo(&d));
    EXPECT_TRUE(d.Command_reverse_line->isVisibleTo(&d));
    EXPECT_EQ(text(d, Form_define_section::kLeft), "50.0");
    EXPECT_EQ(text(d, Form_define_section::kRight), "50.0");
    EXPECT_EQ(text(d, Form_define_section::kTop), "40.0");
    EXPECT_EQ(text(d, Form_define_section::kBottom), "-300.0");
    EXPECT_EQ(text(d, Form_define_section::kStep), "50.0");
    EXPECT_EQ(text(d, Form_define_section::kRatio), "1.0");
    // The height boxes are hidden in this layout, yet the point still gets a height, the model's
    // top.
    EXPECT_EQ(d.line().Z1, 40.0);
    EXPECT_EQ(d.Text_azimuth->text(), "90.0");
}

TEST_F(DefineSectionDialogTest, TypedValuesAreTakenAtOnceAndBadOnesIgnored) {
    Form_define_section d(line, 2, 1);
    d.Text_length->setText("0.1");          // not above 0.1
    d.Text_length->setText("abc");
    EXPECT_EQ(d.line().X2, 1000.0);
    d.Text_length->setText("500");
    // The first point stays put and the second moves along the line: 0 + 500 on x, with y
    // unchanged.
    EXPECT_DOUBLE_EQ(d.line().X2, 500.0);
    EXPECT_EQ(text(d, Form_define_section::kX2), "500.0");
    // A refused entry leaves the stored value alone, here the 50 that the dialog filled in on
    // opening.
    d.Text_value[Form_define_section::kLeft]->setText("-5");
    EXPECT_EQ(d.line().LeftThickness, 50.0);
    d.Text_value[Form_define_section::kBottom]->setText("40");  // at the top
    EXPECT_EQ(d.line().Bottom, -300.0);
    d.Text_value[Form_define_section::kStep]->setText("0");
    EXPECT_EQ(d.line().SectionStep, 50.0);
    d.Text_value[Form_define_section::kStep]->setText("0.5");
    EXPECT_EQ(d.line().SectionStep, 0.5);
    d.Text_value[Form_define_section::kRatio]->setText("2.5");
    EXPECT_EQ(d.line().VerticalRatio, 2.5);
    // Azimuth 0 points along +y, so the length of 500 typed above takes the second point from (0,
    // 250) to (0, 750).
    d.Text_azimuth->setText("0");           // north, same length
    EXPECT_NEAR(d.line().X2, 0.0, 1e-6);
    EXPECT_NEAR(d.line().Y2, 750.0, 1e-6);

    // Starting from -1 shows that take_values() itself sets the result to 0.
    program::state().dialog_result = -1;
    EXPECT_TRUE(d.take_values());
    EXPECT_EQ(program::state().dialog_result, 0);
    // The bad entries above were dropped silently, without a message.
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(DefineSectionDialogTest, ReversingSwapsThePointsAndTurnsTheAzimuth) {
    Form_define_section d(line, 2, 1);
    d.Command_reverse_line->click();
    EXPECT_EQ(d.line().X1, 1000.0);
    EXPECT_EQ(d.line().X2, 0.0);
    // The turned azimuth is 90 - 180 = -90; it is kept as a negative angle, not as 270.
    EXPECT_NEAR(d.line().LineAzimuth, -90.0, 1e-6);
    EXPECT_DOUBLE_EQ(d.line().Length, 1000.0);
    EXPECT_EQ(d.Text_azimuth->text(), "-90.0");
}

TEST_F(DefineSectionDialogTest, DoneRefusesAShortLineAndDigitisedPointsModeClosesAtOnce) {
    Form_define_section d(line, 2, 1);
    d.Text_value[Form_define_section::kX2]->setText("9.9");
    EXPECT_FALSE(d.take_values());
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"The section length must be >= 10"}));

    Form_define_section points(line, 1, 0);
    EXPECT_EQ(points.windowTitle(), "Digitised data points");
    EXPECT_FALSE(points.Command_cancel->isVisibleTo(&points));
    EXPECT_FALSE(points.Frame_point2->isVisibleTo(&points));
    // A lone point has no length, so the minimum of 10 must not stop it from being taken.
    points.Text_value[Form_define_section::kZ1]->setText("12.5");
    EXPECT_TRUE(points.take_values());
    EXPECT_EQ(points.line().Z1, 12.5);
}

// Every box on show has its label on show on its row, to its left; every box of a
// group stands in one column; the box values carry their tips.
TEST_F(DefineSectionDialogTest, EachBoxHasItsLabelBesideItInEveryLayout) {
    const struct {
        const char* what;
        std::int32_t points, mode;
    } cases[] = {{"section", 2, 1}, {"two digitised points", 2, 0}, {"one digitised point", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form_define_section d(line, c.points, c.mode);
        d.show();
        // Visibility and box positions mean something only once the window is on screen and laid
        // out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        auto label = [&d](const char* caption) -> QLabel* {
            for (QLabel* l : d.findChildren<QLabel*>())
                if (l->text() == caption) return l;
            return nullptr;
        };
        auto box = [&d](int field) { return d.Text_value[static_cast<std::size_t>(field)]; };
        const std::vector<std::vector<std::pair<const char*, QLineEdit*>>> groups = {
            {{"X 1", box(Form_define_section::kX1)}, {"Y 1", box(Form_define_section::kY1)},
             {"Z 1", box(Form_define_section::kZ1)}},
            {{"X 2", box(Form_define_section::kX2)}, {"Y 2", box(Form_define_section::kY2)},
             {"Z 2", box(Form_define_section::kZ2)}, {"Length", d.Text_length}, {"Azimuth", d.Text_azimuth},
             {"Inclination", d.Text_inclination}},
            {{"Left", box(Form_define_section::kLeft)}, {"Right", box(Form_define_section::kRight)},
             {"Top", box(Form_define_section::kTop)}, {"Bottom", box(Form_define_section::kBottom)},
             {"Step", box(Form_define_section::kStep)}, {"V:H", box(Form_define_section::kRatio)}},
        };
        int shown = 0;
        for (const auto& group : groups) {
            // -1 stands for no column yet; the first visible box of the group sets it and the
            // others must match.
            int column = -1;
            for (const auto& [caption, field_box] : group) {
                SCOPED_TRACE(caption);
                QLabel* l = label(caption);
                // A missing caption has to end the test here, because the label is dereferenced
                // next.
                ASSERT_NE(l, nullptr);
                EXPECT_EQ(l->isVisible(), field_box->isVisible());
                // A hidden box has no meaningful place in the layout, so only its agreement with
                // its label is checked.
                if (!field_box->isVisible()) continue;
                ++shown;
                // Positions are mapped to the dialog because a widget's own geometry is relative
                // to its parent, which may differ between widgets.
                const QRect b(field_box->mapTo(&d, QPoint(0, 0)), field_box->size());
                const QRect t(l->mapTo(&d, QPoint(0, 0)), l->size());
                EXPECT_LE(t.right(), b.left());
                EXPECT_GE(t.center().y(), b.top());
                EXPECT_LE(t.center().y(), b.bottom());
                if (column < 0) column = b.left();
                EXPECT_EQ(b.left(), column);
            }
        }
        // The section shows 2 + 4 + 6 boxes and two digitised points 3 + 6. Without these counts a
        // layout that hid everything would still pass.
        const int expected[] = {12, 9, 3};  // section: no z or inclination; one point: its three boxes
        // The index comes from the address of c, so the loop variable must stay a reference into
        // cases.
        EXPECT_EQ(shown, expected[&c - cases]);
    }
    Form_define_section d(line, 2, 1);
    const char* tips[] = {
        "Section thickness to the left of the section line",
        "Section thickness to the right of the section line",
        "Depth of the top of the section (measured negative down from the top of the model)",
        "Depth of the bottom of the section (measured negative down from the top of the model)",
        "Distance between consecutive sections",
        "Distance between consecutive sections",
    };
    // The six field constants from kLeft to kRatio must stay consecutive and in the order of the
    // tips.
    for (int i = Form_define_section::kLeft; i <= Form_define_section::kRatio; ++i)
        EXPECT_EQ(d.Text_value[static_cast<std::size_t>(i)]->toolTip().toStdString(), tips[i - Form_define_section::kLeft]);
}

// The section defaults replace only the box values that cannot be used; the
// digitised-points layout takes the values as they come.
TEST_F(DefineSectionDialogTest, OpeningMendsOnlyTheBoxValuesThatCannotBeUsed) {
    // The rows sit on the edges of what is usable: a width of 0 is kept, a ratio of 0.02 is kept
    // though it shows as "0.0", and 0.01 becomes 1. Top and bottom are judged together, so 10 and
    // 10, or -10 and 10, are both replaced by 40 and -300.
    const struct {
        const char* what;
        std::int32_t mode;
        double left, right, top, bottom, step, ratio;
        const char* shown[6];
    } cases[] = {
        {"one width above 0", 1, 0, 5, 10, -10, 0.5, 0.02, {"0.0", "5.0", "10.0", "-10.0", "0.5", "0.0"}},
        {"negative widths", 1, -1, -1, 10, 10, -1, 0.01, {"50.0", "50.0", "40.0", "-300.0", "50.0", "1.0"}},
        {"top below the bottom", 1, 0, 5, -10, 10, 100, 2, {"0.0", "5.0", "40.0", "-300.0", "100.0", "2.0"}},
        {"digitised points", 0, 0, 0, 0, 0, 0, 0, {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sections::SectionLine l = line;
        // Two different marks, so that a replaced or swapped height is noticed.
        l.Z1 = 7, l.Z2 = 8;
        l.LeftThickness = c.left, l.RightThickness = c.right, l.Top = c.top, l.Bottom = c.bottom;
        l.SectionStep = c.step, l.VerticalRatio = c.ratio;
        Form_define_section d(l, 2, c.mode);
        for (int i = Form_define_section::kLeft; i <= Form_define_section::kRatio; ++i)
            EXPECT_EQ(text(d, i).toStdString(), c.shown[i - Form_define_section::kLeft]) << i;
        // In the first row Top stays 10 while both heights become 40, so they follow the model's
        // top and not the Top box.
        EXPECT_EQ(d.line().Z1, c.mode == 1 ? 40.0 : 7.0);
        EXPECT_EQ(d.line().Z2, c.mode == 1 ? 40.0 : 8.0);
        // Both points are shown whole, the last coordinate as well as the first.
        const std::string z1 = c.mode == 1 ? "40.0" : "7.0", z2 = c.mode == 1 ? "40.0" : "8.0";
        const std::string coordinates[] = {"0.0", "250.0", z1, "1000.0", "250.0", z2};
        // The field number indexes the array directly, so kX1 must be 0 and the six coordinates
        // must follow one another.
        for (int i = Form_define_section::kX1; i <= Form_define_section::kZ2; ++i)
            EXPECT_EQ(text(d, i).toStdString(), coordinates[i]) << i;
    }
}

// Each box of the section takes only the values it accepts; the inclination and a
// length typed for a line of no length place the second point by the angles.
TEST_F(DefineSectionDialogTest, EachBoxTakesWhatItAcceptsAndPlacesTheSecondPoint) {
    using F = Form_define_section;
    const struct {
        const char* what;
        int field;
        const char* entry;
        double left, right, top, bottom;
    } cases[] = {
        {"no right width", F::kRight, "0", 50, 0, 40, -300},
        {"negative right width", F::kRight, "-0.5", 50, 50, 40, -300},
        {"no left width", F::kLeft, "0", 0, 50, 40, -300},
        {"any top", F::kTop, "-500", 50, 50, -500, -300},
        {"bottom just below the top", F::kBottom, "39.9", 50, 50, 40, 39.9},
        {"bottom not a number", F::kBottom, "deep", 50, 50, 40, -300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a new dialog, so it starts from 50, 50, 40 and -300 whatever the row
        // before it entered.
        Form_define_section d(line, 2, 1);
        d.Text_value[static_cast<std::size_t>(c.field)]->setText(c.entry);
        EXPECT_EQ(d.line().LeftThickness, c.left);
        EXPECT_EQ(d.line().RightThickness, c.right);
        EXPECT_EQ(d.line().Top, c.top);
        EXPECT_EQ(d.line().Bottom, c.bottom);
    }

    // Upward by 30 degrees along the same azimuth, the same length.
    Form_define_section d(line, 2, 1);
    // The length of 1000 splits into 1000 * cos 30 = 866.0 along the azimuth and 1000 * sin 30 =
    // 500 upward, from 40 to 540.
    d.Text_inclination->setText("30");
    EXPECT_NEAR(d.line().X2, 1000.0 * std::cos(30 * 0.017453292), 1e-6);
    EXPECT_NEAR(d.line().Y2, 250.0, 1e-3);  // the degree factor leaves cos 90 at 5e-8
    EXPECT_NEAR(d.line().Z2, 40.0 + 500.0, 1e-4);
    EXPECT_EQ(text(d, F::kZ2), "540.0");
    EXPECT_EQ(text(d, F::kX2), "866.0");

    // A line of no length: the length places the second point along azimuth and inclination.
    sections::SectionLine point = line;
    // With both points at (0, 250) the coordinates give no direction, so the stored azimuth has
    // to. Azimuth 180 points along -y, and a length of 200 ends at y 50.
    point.X2 = 0, point.Y2 = 250, point.Length = 0, point.LineAzimuth = 180, point.LineInclination = 0;
    Form_define_section from_point(point, 2, 1);
    from_point.Text_length->setText("200");
    EXPECT_NEAR(from_point.line().X2, 0.0, 1e-4);
    EXPECT_NEAR(from_point.line().Y2, 50.0, 1e-4);
    EXPECT_EQ(from_point.line().Length, 200.0);
    EXPECT_EQ(text(from_point, F::kY2), "50.0");
}

// Digitised points: the coordinates give length, azimuth and inclination, while
// the length, angle and box handlers are the section's alone.
TEST_F(DefineSectionDialogTest, DigitisedPointsDeriveTheLineValuesAndTakeNoLineOrBoxValues) {
    using F = Form_define_section;
    sections::SectionLine l;
    // These values do not fit the points, so the test fails if they survive the first coordinate
    // entry.
    l.Length = 1, l.LineAzimuth = 45;
    Form_define_section d(l, 2, 0);
    d.Text_value[F::kX2]->setText("3");
    d.Text_value[F::kZ2]->setText("4");
    // A 3-4-5 triangle: 3 along x and 4 up give length 5, azimuth 90 and an inclination of atan(4
    // / 3) = 53.1 degrees.
    EXPECT_EQ(d.Text_length->text(), "5.0");
    EXPECT_EQ(d.Text_azimuth->text(), "90.0");
    EXPECT_EQ(d.Text_inclination->text(), "53.1");

    d.Text_length->setText("50");
    d.Text_azimuth->setText("0");
    d.Text_inclination->setText("0");
    d.Text_value[F::kLeft]->setText("10");
    d.Text_value[F::kStep]->setText("10");
    EXPECT_EQ(d.line().X2, 3.0);
    EXPECT_EQ(d.line().Y2, 0.0);
    EXPECT_EQ(d.line().Z2, 4.0);
    EXPECT_EQ(d.line().Length, 5.0);
    // Still the 0 it opened with, since this layout neither fills in section defaults nor takes
    // the typed 10.
    EXPECT_EQ(d.line().LeftThickness, 0.0);
    EXPECT_EQ(d.line().SectionStep, 0.0);
}

// Reversing a line that climbs swaps all three coordinates and shows them.
TEST_F(DefineSectionDialogTest, ReversingAClimbingLineShowsEveryCoordinateSwapped) {
    using F = Form_define_section;
    // Opening puts both points at height 40 whatever the inclination; the stored 30 takes effect
    // only when an angle or length places the second point again.
    line.LineInclination = 30;
    Form_define_section d(line, 2, 1);
    // The box already shows "90.0"; the text "90" differs from it, so the change is still
    // signalled.
    d.Text_azimuth->setText("90");  // places the second point 500 above the first
    d.Command_reverse_line->click();
    EXPECT_NEAR(d.line().Z1, 540.0, 1e-4);
    EXPECT_EQ(d.line().Z2, 40.0);
    const char* shown[] = {"866.0", "250.0", "540.0", "0.0", "250.0", "40.0"};
    for (int i = F::kX1; i <= F::kZ2; ++i) EXPECT_EQ(text(d, i).toStdString(), shown[i]) << i;
    // Seen from the other end the climb is a descent, so the inclination changes sign.
    EXPECT_EQ(d.Text_inclination->text(), "-30.0");
}

} // namespace
