// The define-section dialog on real widgets: opening defaults and visibility,
// values taken as typed and bad text ignored, "Reverse line direction", and
// Done in both modes.
#include "app/sections/Form_define_section.h"

#include "app/scene/WorldDisplay.h"
#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using sections::Form_define_section;

class DefineSectionDialogTest : public ::testing::Test {
protected:
    platform::ScopedScriptedUi ui;
    sections::SectionLine line;
    void SetUp() override {
        view3d::reset_view_state();
        view3d::world_display().ModelMin = {0, 0, -300};
        view3d::world_display().ModelMax = {1000, 500, 40};
        line.X1 = 0, line.Y1 = 250, line.X2 = 1000, line.Y2 = 250;
        line.Length = 1000, line.LineAzimuth = 90;
    }
    QString text(Form_define_section& d, int field) { return d.Text_value[static_cast<std::size_t>(field)]->text(); }
};

TEST_F(DefineSectionDialogTest, SectionModeOpensWithItsDefaultsAndHidesTheHeights) {
    Form_define_section d(line, 2, 1);
    EXPECT_EQ(d.windowTitle(), "Section line defintions");
    EXPECT_FALSE(d.Text_value[Form_define_section::kZ1]->isVisibleTo(&d));
    EXPECT_FALSE(d.Text_inclination->isVisibleTo(&d));
    EXPECT_TRUE(d.Command_reverse_line->isVisibleTo(&d));
    EXPECT_EQ(text(d, Form_define_section::kLeft), "50.0");
    EXPECT_EQ(text(d, Form_define_section::kRight), "50.0");
    EXPECT_EQ(text(d, Form_define_section::kTop), "40.0");
    EXPECT_EQ(text(d, Form_define_section::kBottom), "-300.0");
    EXPECT_EQ(text(d, Form_define_section::kStep), "50.0");
    EXPECT_EQ(text(d, Form_define_section::kRatio), "1.0");
    EXPECT_EQ(d.line().Z1, 40.0);
    EXPECT_EQ(d.Text_azimuth->text(), "90.0");
}

TEST_F(DefineSectionDialogTest, TypedValuesAreTakenAtOnceAndBadOnesIgnored) {
    Form_define_section d(line, 2, 1);
    d.Text_length->setText("0.1");          // not above 0.1
    d.Text_length->setText("abc");
    EXPECT_EQ(d.line().X2, 1000.0);
    d.Text_length->setText("500");
    EXPECT_DOUBLE_EQ(d.line().X2, 500.0);
    EXPECT_EQ(text(d, Form_define_section::kX2), "500.0");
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
    d.Text_azimuth->setText("0");           // north, same length
    EXPECT_NEAR(d.line().X2, 0.0, 1e-6);
    EXPECT_NEAR(d.line().Y2, 750.0, 1e-6);

    program::state().dialog_result = -1;
    EXPECT_TRUE(d.take_values());
    EXPECT_EQ(program::state().dialog_result, 0);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(DefineSectionDialogTest, ReversingSwapsThePointsAndTurnsTheAzimuth) {
    Form_define_section d(line, 2, 1);
    d.Command_reverse_line->click();
    EXPECT_EQ(d.line().X1, 1000.0);
    EXPECT_EQ(d.line().X2, 0.0);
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
    points.Text_value[Form_define_section::kZ1]->setText("12.5");
    EXPECT_TRUE(points.take_values());
    EXPECT_EQ(points.line().Z1, 12.5);
}

} // namespace
