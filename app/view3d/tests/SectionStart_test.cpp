// Starting the section view: the refusals, where the line comes from in each
// start mode, the dialog's checks and Cancel, and the fields derived from an
// accepted section.
#include "app/sections/OpenGL_section_start.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/scene/SectionState.h"
#include "app/scene/WorldDisplay.h"
#include "app/sections/Form_define_section.h"
#include "app/view3d/SectionView.h"
#include "app/view3d/ViewInteraction.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/ModalDialogDriver.h"

#include <gtest/gtest.h>

namespace {

// Runs OpenGL::start_section_view with callbacks in place of the dialog and the section window, so
// each test can choose the dialog's edit and answer and count what was opened. The section and
// view states are reached through global accessors, so they are reset before and after each test.
class SectionStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        sections::reset_section_state();
        view3d::reset_view_interaction();
        view3d::reset_view_state();
        // The box is 2000 east, 400 north and 1000 high, three different sizes, so an expected
        // value shows which axis it came from.
        view3d::world_display().ModelMin = {1000, 500, -800};
        view3d::world_display().ModelMax = {3000, 900, 200};
        // The line is recorded before the edit is applied, so shown holds what the start offered
        // and not what the test made of it. The edit works on the caller's line by reference, as a
        // user's typing would.
        windows.define_section = [this](sections::SectionLine& line) {
            ++dialogs;
            shown = line;
            if (edit) edit(line);
            return answer;
        };
        windows.show_section_window = [this] { ++windows_shown; };
    }
    void TearDown() override {
        view3d::close_section_view_windows();
        sections::reset_section_state();
        view3d::reset_view_interaction();
        view3d::reset_view_state();
    }
    void start(std::int16_t mode) { OpenGL::start_section_view(mode, windows); }
    // A section from (0, 0) to (100, 0), defined earlier.
    static void define_existing() {
        // Ends that are not set keep their defaults. The line is accepted directly, without the
        // dialog callback, so the dialogs and windows_shown counts do not move.
        sections::SectionLine line;
        line.X2 = 100;
        line.Length = 100;
        line.LineAzimuth = 90;
        line.LeftThickness = 10;
        line.RightThickness = 20;
        line.Top = 50;
        line.Bottom = -50;
        line.SectionStep = 25;
        line.VerticalRatio = 2;
        OpenGL::accept_section_line(line);
    }

    OpenGL::SectionStartWindows windows;
    // Optional. While it is empty the dialog callback hands the line back as offered.
    std::function<void(sections::SectionLine&)> edit;
    // What the dialog callback returns: 0 accepts the line, -1 is Cancel.
    std::int16_t answer = 0;
    int dialogs = 0;
    int windows_shown = 0;
    sections::SectionLine shown;
    // Captures the messages the start shows, so a refusal can be read back from ui->messages().
    platform::ScopedScriptedUi ui;
};

TEST_F(SectionStartTest, RefusalsShowTheirMessageAndChangeNothing) {
    struct Case {
        std::int16_t mode;
        std::int32_t marker_kind;
        const char* message;
    };
    const Case cases[] = {
        {1, 0, "There is no digitised data"},
        {2, 2, "There is no currently defined oblique baseline"},
        {3, 2, "There is no currently defined section data"},
        {9, 2, "There is no currently defined section data"},  // any other mode acts as 3
    };
    // No section is defined yet. Modes 3 and 9 are refused although marker kind 2 stands for a
    // measured line, so a measured line does not replace the missing section there.
    for (const Case& c : cases) {
        // Without this the messages of earlier cases would add up and the count of one would fail
        // from the second case on.
        ui->calls.clear();
        view3d::view_interaction().marker_kind = c.marker_kind;
        start(c.mode);
        ASSERT_EQ(ui->messages().size(), 1u) << c.mode;
        EXPECT_EQ(ui->messages()[0], c.message);
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(windows_shown, 0);
    EXPECT_FALSE(sections::section_windows().section_defined);
    EXPECT_EQ(sections::section_definition().Length, 0.0);
    // The oblique baseline refuses even with a section defined.
    define_existing();
    ui->calls.clear();
    start(2);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(dialogs, 0);
}

TEST_F(SectionStartTest, ANewSectionRunsWestToEastThroughTheMiddleOfTheModelAtItsBottom) {
    start(0);
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(shown.X1, 1000.0);
    // Halfway between the model's northings: (500 + 900) / 2 = 700.
    EXPECT_EQ(shown.Y1, 700.0);
    EXPECT_EQ(shown.Z1, -800.0);
    EXPECT_EQ(shown.X2, 3000.0);
    EXPECT_EQ(shown.Y2, 700.0);
    EXPECT_EQ(shown.Z2, -800.0);
    EXPECT_EQ(shown.Length, 2000.0);
    EXPECT_EQ(shown.LineAzimuth, 90.0);
    EXPECT_EQ(shown.LineInclination, 0.0);
    EXPECT_EQ(shown.Top, 200.0);
    EXPECT_EQ(shown.Bottom, -800.0);
    EXPECT_EQ(shown.SectionStep, 100.0);
    EXPECT_EQ(shown.VerticalRatio, 1.0);
    EXPECT_EQ(windows_shown, 1);
    EXPECT_TRUE(sections::section_windows().section_defined);
    // The windows show the whole section.
    const sections::SectionDefinition& sd = sections::section_definition();
    EXPECT_EQ(sd.DirX, 1.0);
    // The comparison is exact. A cosine of 90 degrees left at its rounded value of about 6e-17
    // would fail here.
    EXPECT_EQ(sd.DirY, 0.0);
    EXPECT_EQ(sd.CentreX, 2000.0);
    EXPECT_EQ(sd.CentreY, 700.0);
    // Midway between Top and Bottom: (200 - 800) / 2 = -300, while the line itself lies at the
    // bottom, -800.
    EXPECT_EQ(sd.CentreZ, -300.0);
    EXPECT_EQ(sd.SectionHeight, 1000.0);
    EXPECT_EQ(sd.VisibleLength, 2000.0f);
    EXPECT_EQ(sd.VisibleHeight, 1000.0f);
    EXPECT_EQ(sd.PlanLevel, 200.0);
    EXPECT_EQ(sd.PlanWidth, 1000.0);
    EXPECT_EQ(sd.PlanStep, 100.0);
}

TEST_F(SectionStartTest, TheLineComesFromTheSectionTheMeasuredLineOrANewLine) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    // The measured line runs from measure_start to pick_world, here from x 10 to x 110, which
    // agrees with the length of 100 and azimuth of 90 set below.
    vi.measure_start = {10, 20, 30};
    vi.pick_world = {110, 20, 30};
    vi.measure_length = 100;
    vi.measure_azimuth = 90;
    vi.measure_inclination = 0;

    // No section, a measured line: "New" starts from the line.
    vi.marker_kind = 2;
    sections::SectionLine c = OpenGL::section_start_copy(0);
    EXPECT_EQ(c.X1, 10.0);
    EXPECT_EQ(c.X2, 110.0);
    EXPECT_EQ(c.Length, 100.0);
    // No section and one picked point: a new line across the model.
    vi.marker_kind = 1;
    c = OpenGL::section_start_copy(0);
    EXPECT_EQ(c.X1, 1000.0);
    EXPECT_EQ(c.X2, 3000.0);
    // "From digitised line" with one picked point: both ends are that point, with
    // the last measurement's length.
    c = OpenGL::section_start_copy(1);
    EXPECT_EQ(c.X1, 110.0);
    EXPECT_EQ(c.X2, 110.0);
    EXPECT_EQ(c.Y1, c.Y2);
    EXPECT_EQ(c.Length, 100.0);
    // A section defined: "New" edits it.
    define_existing();
    vi.marker_kind = 2;
    // A defined section comes before a measured line in mode 0: X2 is the section's 100, not the
    // measured 110.
    c = OpenGL::section_start_copy(0);
    EXPECT_EQ(c.X2, 100.0);
    EXPECT_EQ(c.LeftThickness, 10.0);
    EXPECT_EQ(c.SectionStep, 25.0);
    EXPECT_EQ(c.VerticalRatio, 2.0);
    // The measured line keeps the section's box.
    c = OpenGL::section_start_copy(1);
    // Only the line is replaced: X1 is the measured 10, while the thickness and top are still
    // those of define_existing.
    EXPECT_EQ(c.X1, 10.0);
    EXPECT_EQ(c.RightThickness, 20.0);
    EXPECT_EQ(c.Top, 50.0);
}

TEST_F(SectionStartTest, AnAcceptedStartMendsTheStepAndRatioAndResetsTheWindowsView) {
    define_existing();
    sections::SectionDefinition& sd = sections::section_definition();
    sd.Zoom = 3;
    sd.AlongOffset = 12;
    sd.UpOffset = -4;
    struct Case {
        double step, ratio;
        double step_after, ratio_after;
    };
    // A step of 0 or less becomes 50, and a ratio of 0.005 becomes 1, while 0.01 is the least
    // ratio shown to be kept. The real dialog's check would refuse such values, but the callback
    // skips it, so the start's own correction is what is seen.
    const Case cases[] = {{0, 1, 50, 1}, {-5, 1, 50, 1}, {30, 0.005, 30, 1}, {30, 0.01, 30, 0.01}, {30, 3, 30, 3}};
    for (const Case& c : cases) {
        // The lambda refers to this iteration's case, so the start has to run before the loop
        // moves on.
        edit = [&c](sections::SectionLine& line) {
            line.SectionStep = c.step;
            line.VerticalRatio = c.ratio;
        };
        start(3);
        EXPECT_EQ(sd.SectionStep, c.step_after);
        EXPECT_EQ(sd.VerticalRatio, c.ratio_after);
        EXPECT_EQ(sd.PlanStep, c.step_after);
    }
    EXPECT_EQ(sd.Zoom, 1.0f);
    EXPECT_EQ(sd.AlongOffset, 0.0f);
    EXPECT_EQ(sd.UpOffset, 0.0f);
    // The plan's slice takes its reach up and down from the left and right thicknesses, 10 and 20,
    // and its level from the section's top, 50.
    EXPECT_EQ(sd.PlanUp, 10.0);
    EXPECT_EQ(sd.PlanDown, 20.0);
    EXPECT_EQ(sd.PlanLevel, 50.0);
}

TEST_F(SectionStartTest, CancelInTheDialogLeavesTheSectionAndTheWindowsAlone) {
    define_existing();
    // A copy by value, since the accessor's reference would follow any change and the comparison
    // would prove nothing.
    const sections::SectionDefinition before = sections::section_definition();
    answer = -1;
    // The edit is made and then cancelled, so 999 must stay in the dialog's copy and X2 must still
    // be 100.
    edit = [](sections::SectionLine& line) { line.X2 = 999; };
    start(0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(windows_shown, 0);
    EXPECT_EQ(sections::section_definition().X2, before.X2);
    EXPECT_EQ(sections::section_definition().Zoom, before.Zoom);
}

TEST(DefineSection, DoneAcceptsOnlyASoundLineAndBox) {
    struct Case {
        const char* what;
        double length, left, right, top, bottom, step, ratio;
        const char* message;
    };
    // Each refused case breaks one rule, and an empty message means accepted. Length 10 and ratio
    // 0.01 are the accepted limits. Widths of -2 and 2 add up to 0 and are refused although one is
    // positive.
    const Case cases[] = {
        {"sound", 10, 1, 0, 5, 0, 0.5, 1, ""},
        {"9.9 long", 9.9, 1, 1, 5, 0, 50, 1, "The section length must be >= 10"},
        {"no width", 10, 0, 0, 5, 0, 50, 1, "At least one of the section widths must be >0"},
        {"bottom at the top", 10, 0, 2, 5, 5, 50, 1, "The bottom of the section must be below the top"},
        {"no step", 10, 0, 2, 5, 0, 0, 1, "The section spacing step must be >0"},
        {"flat ratio", 10, 0, 2, 5, 0, 50, 0.005, "The section aspect ratio must be >0"},
        {"least ratio", 10, 0, 2, 5, 0, 50, 0.01, ""},
        {"widths cancelling", 10, -2, 2, 5, 0, 50, 1, "At least one of the section widths must be >0"},
    };
    for (const Case& c : cases) {
        sections::SectionLine l;
        // The ends stay coincident, so the check must go by the stored Length and not measure the
        // line again.
        l.Length = c.length;
        l.LeftThickness = c.left;
        l.RightThickness = c.right;
        l.Top = c.top;
        l.Bottom = c.bottom;
        l.SectionStep = c.step;
        l.VerticalRatio = c.ratio;
        EXPECT_EQ(sections::check_section_line(l), c.message) << c.what;
    }
    // Three across and four up: length 5 and inclination arctan 4/3.
    sections::SectionLine l;
    l.X2 = 3;
    l.Z2 = 4;
    sections::derive_line_angles(l);
    EXPECT_DOUBLE_EQ(l.Length, 5.0);
    EXPECT_NEAR(l.LineAzimuth, 90.0, 1e-6);
    EXPECT_NEAR(l.LineInclination, 53.1301024, 1e-6);
    // Azimuths run above -180 up to 180, clockwise from north.
    l = {};
    // 6 west and 8 south: arctan 6/8 is 36.87 degrees past south, so the azimuth is -(180 - 36.87)
    // = -143.13.
    l.X2 = -6;
    l.Y2 = -8;
    sections::derive_line_angles(l);
    EXPECT_NEAR(l.LineAzimuth, -143.1301024, 1e-6);
    l = {};
    // Due south sits on the seam of the range and must come out as 180, not -180.
    l.Y2 = -8;
    sections::derive_line_angles(l);
    EXPECT_NEAR(l.LineAzimuth, 180.0, 1e-6);
    // Coincident points keep the angles they had.
    l = {};
    l.X1 = l.X2 = 5;
    l.LineAzimuth = 30;
    l.LineInclination = 10;
    sections::derive_line_angles(l);
    // The length is still written when the angles are kept.
    EXPECT_EQ(l.Length, 0.0);
    EXPECT_EQ(l.LineAzimuth, 30.0);
    EXPECT_EQ(l.LineInclination, 10.0);
    // A vertical line, also pointing down: azimuth 0, inclination 90.
    l = {};
    // A run of 0.0001 counts as no run at all; taken as a direction it would give azimuth 90.
    l.X2 = 0.0001;
    l.Z2 = -10;
    sections::derive_line_angles(l);
    EXPECT_EQ(l.LineAzimuth, 0.0);
    EXPECT_EQ(l.LineInclination, 90.0);
}

// The real dialog: a line made too short is refused with its message and the
// dialog stays; Cancel then leaves the copy as it was.
TEST(DefineSection, TheDialogKeepsAShortLineOpenAndCancelChangesNothing) {
    platform::ScopedScriptedUi ui;
    sections::SectionLine line;
    line.X2 = 100;
    line.LeftThickness = 5;
    line.Top = 10;
    bool stayed_open = false;
    // Set up before the dialog is shown, because show_define_section does not return until the
    // dialog closes.
    testsupport::when_modal_opens<sections::Form_define_section>([&](sections::Form_define_section& d) {
        EXPECT_EQ(d.windowTitle(), "Section line defintions");
        d.Text_value[sections::Form_define_section::kX2]->setText("5");
        d.Command_done->click();
        // Read between the two clicks, since Cancel closes the dialog.
        stayed_open = d.isVisible();
        d.Command_cancel->click();
    }, "the define-section dialog");
    EXPECT_EQ(sections::Form_define_section::show_define_section(line, 2, 1), -1);
    EXPECT_TRUE(stayed_open);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "The section length must be >= 10");
    // The typed 5 never reaches the caller's line.
    EXPECT_EQ(line.X2, 100.0);
}

} // namespace
