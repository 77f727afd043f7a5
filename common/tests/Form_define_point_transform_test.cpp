// Tests of the "Define Coordinate Transform" dialog with real widgets: the two tabs
// showing one transform in both forms, every validation message, Done, Cancel and the
// opener, loading and saving .crd files through the scripted file dialogs, inversion
// and reset, the settings of window size and folder, and the resizer.
#include "common/foundation/Form_define_point_transform.h"

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace mpt = Module_point_transform;
using Form = Form_define_point_transform;
using Kind = platform::ScriptedUiServices::Kind;

// These values double as positions in the elevation box arrays in the reset test, so they must
// stay valid indexes there.
constexpr int32_t kParameters = Form::kKindParameters;
constexpr int32_t kPairs = Form::kKindPointPairs;
// Title expected on the validation messages. The rejection test exempts prompts starting with "An
// error occurred" from this check.
constexpr const char* kTitle = "3D Model Viewer";

// The default "<no value>" lets a test tell a key that was not written from one stored as an empty
// string, two cases the folder tests treat differently.
std::string setting(const std::string& key) {
    return Module_API_utilities::get_setting(Module_API_utilities::kMakerTree, "Varnholm", "QOR2024", key,
                                             "<no value>");
}

void store_setting(const std::string& key, const std::string& value) {
    int32_t status = 0;
    // An ASSERT in a helper leaves only the helper: a failed save is recorded, but the calling
    // test carries on.
    ASSERT_EQ(Module_API_utilities::save_setting(Module_API_utilities::kMakerTree, "Varnholm", "QOR2024", key,
                                                 value, status),
              0);
}

PointTransform identity() {
    PointTransform t;
    mpt::init_transform(t);
    return t;
}

// Each original point is followed by its new position. With (0,0) to (100,200) and (10,0) to
// (100,180), a length of 10 along x becomes 20 pointing down y, which gives scale 2 and angle 90,
// so positive angles turn clockwise.
PointTransform from_pairs(double x1, double y1, double nx1, double ny1, double x2, double y2, double nx2,
                          double ny2, double shift = 0, double scale = 1) {
    PointTransform t = identity();
    // Preset to failure, so a call that leaves the status untouched is caught as well.
    int32_t result = -1;
    mpt::compute_transform_from_points(x1, y1, nx1, ny1, x2, y2, nx2, ny2, shift, scale, t, result);
    EXPECT_EQ(result, 0);
    return t;
}

// Replaces a box's text by typing, as the user would.
void type_into(QLineEdit* box, const std::string& text) {
    // The old text must go first, since key clicks insert at the cursor. For an empty value the
    // typing adds nothing and the box stays empty, which several validation cases rely on.
    box->selectAll();
    box->del();
    QTest::keyClicks(box, QString::fromStdString(text));
    // Stops here if the box altered or dropped a character; otherwise a later check would judge a
    // value the test did not mean to enter.
    ASSERT_EQ(box->text().toStdString(), text);
}

// A mouse event rather than a direct handler call, so the button's own wiring is tested along with
// what it triggers.
void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Clicks the tab itself instead of setting the index, so the dialog handles the change as it does
// for a user and can refuse it when a box is rejected.
void click_tab(Form& form, int tab) {
    QTabBar* bar = form.Tab_transform_type->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::KeyboardModifiers(), bar->tabRect(tab).center());
}

std::string text(const QLineEdit* box) { return box->text().toStdString(); }

// Picks one box of a form.
using BoxOf = std::function<QLineEdit*(Form&)>;
// The case tables are built before a form exists and each case opens a new one, so an entry stores
// how to find its box and not a pointer to it.
BoxOf box(QLineEdit* Form::*member) {
    return [member](Form& f) { return f.*member; };
}
// A pointer to member cannot name one element of an array member, so the index is captured
// instead; the same holds for the scale boxes.
BoxOf shift_box(int kind) {
    return [kind](Form& f) { return f.Text_elevation_shift[kind]; };
}
BoxOf scale_box(int kind) {
    return [kind](Form& f) { return f.Text_elevation_scale[kind]; };
}

// Gives each test its own folder tree, settings store and scripted message and file dialogs, and
// opens the form without a modal loop. Tests can then drive the widgets directly and read the
// outcome from the form's static state.
class FormDefinePointTransform : public ::testing::Test {
protected:
    // The root is made canonical so that it compares equal to the current path even if the
    // temporary folder is reached through a link. The settings location is redirected into it, and
    // the start folder is created within its own initializer because the next member makes it
    // current.
    FormDefinePointTransform()
        : root_(fs::canonical(dir_.path())),
          config_("XDG_CONFIG_HOME", (root_ / "config").string()),
          start_((fs::create_directory(root_ / "start"), root_ / "start")),
          cwd_(start_) {
        // Form and program state are static and outlive a test, so they are put back before each
        // one; otherwise the last tab or result would carry over.
        Form::reset_state();
        program::reset_state();
        // The same tree that the two setting helpers use, so the dialog and the tests read and
        // write the same keys.
        Module_API_utilities::state().settings_tree = Module_API_utilities::kMakerTree;
    }

    // Opens the dialog as the opener would, without the modal loop, and shows it.
    std::unique_ptr<Form> open(const PointTransform& transform, int32_t kind) {
        // The form receives its input through the static state, so all three values are set before
        // it is built and shown. The result starts at -1, so a later 0 can only have been written
        // since the opening.
        Form::state().dialog_result = -1;
        Form::state().exchange_transform = transform;
        Form::state().transform_kind = kind;
        auto form = std::make_unique<Form>();
        form->show();
        // The tests check visibility and geometry and send mouse clicks, so they wait until the
        // window is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get(), 30000));
        return form;
    }

    // Folder text as the path routines give it: absolute, ending with '/'.
    static std::string folder_text(const fs::path& folder) { return folder.string() + "/"; }

    // Declaration order matters: the root is built from this folder, the settings location and
    // start folder from the root, and the current folder from the start folder. Destruction runs
    // in reverse, so the folder outlives what was built on it.
    testsupport::TempDir dir_;
    fs::path root_;
    testsupport::ScopedEnv config_;
    fs::path start_;
    testsupport::ScopedCurrentFolder cwd_;
    platform::ScopedScriptedUi ui_;
};

// ---- the two tabs ------------------------------------------------------------------------

TEST_F(FormDefinePointTransform, ParametersShownAsTwoPointsAfterTabChange) {
    auto form = open(identity(), kParameters);
    ASSERT_EQ(form->Tab_transform_type->currentIndex(), 0);
    EXPECT_EQ(text(form->Text_rotang), "0.000000");
    EXPECT_EQ(text(form->Text_xscale), "1.00000000");
    EXPECT_EQ(text(form->Text_xorigin), "0.0000");

    // Scale 1 and origin 0 leave only a turn of 30 degrees and an offset, which keeps the expected
    // point easy to work out by hand.
    type_into(form->Text_rotang, "30");
    type_into(form->Text_xscale, "1");
    type_into(form->Text_yscale, "1");
    type_into(form->Text_xorigin, "0");
    type_into(form->Text_yorigin, "0");
    type_into(form->Text_xoffset, "1000");
    type_into(form->Text_yoffset, "2000");
    click_tab(*form, 1);

    EXPECT_TRUE(ui_->messages().empty());
    EXPECT_EQ(form->Tab_transform_type->currentIndex(), 1);
    EXPECT_EQ(Form::state().transform_kind, kPairs);
    EXPECT_EQ(text(form->Text_original_x1), "0.0000");
    EXPECT_EQ(text(form->Text_original_y1), "0.0000");
    EXPECT_EQ(text(form->Text_new_x1), "1000.0000");
    EXPECT_EQ(text(form->Text_new_y1), "2000.0000");
    EXPECT_EQ(text(form->Text_original_x2), "100.0000");
    EXPECT_EQ(text(form->Text_original_y2), "0.0000");
    // The second point is 100 along the original x axis. A clockwise turn of 30 puts it at x =
    // 1000 + 100 cos 30 = 1086.6025 and y = 2000 - 100 sin 30 = 1950.
    EXPECT_EQ(text(form->Text_new_x2), "1086.6025");
    EXPECT_EQ(text(form->Text_new_y2), "1950.0000");
    EXPECT_EQ(text(form->Text_elevation_shift[1]), "0.0000");
    EXPECT_EQ(text(form->Text_elevation_scale[1]), "1.00000000");
    // Only the controls of the selected tab are shown.
    EXPECT_TRUE(form->Text_new_x2->isVisible());
    EXPECT_TRUE(form->Text_elevation_shift[1]->isVisible());
    EXPECT_FALSE(form->Text_rotang->isVisible());
    EXPECT_FALSE(form->Label_rotang->isVisible());
    EXPECT_FALSE(form->Text_elevation_shift[0]->isVisible());

    click(form->Command_done);
    EXPECT_EQ(Form::state().dialog_result, 0);
    EXPECT_FALSE(form->isVisible());
    const PointTransform& t = Form::state().exchange_transform;
    // The pairs come from the boxes, rounded to four decimals.
    EXPECT_NEAR(t.angle, 30, 1e-4);
    // The box holds 86.6025 for 86.60254..., so the new length is 99.999965 instead of 100 and the
    // scale about 0.99999965. Angle and scale need a tolerance, whereas coordinates read straight
    // from a box compare exactly.
    EXPECT_NEAR(t.x_scale, 1, 1e-6);
    EXPECT_EQ(t.new_x_origin, 1000);
    EXPECT_EQ(t.new_y2, 1950);
    // Leaving from the two-point tab marks the second pair as given, with -1 as the set value.
    EXPECT_EQ(t.second_pair_defined, -1);
}

TEST_F(FormDefinePointTransform, TwoPointsShownAsParametersAfterTabChange) {
    auto form = open(identity(), kPairs);
    ASSERT_EQ(form->Tab_transform_type->currentIndex(), 1);
    const std::vector<std::pair<QLineEdit*, std::string>> entries = {
        {form->Text_original_x1, "0"}, {form->Text_original_y1, "0"},  {form->Text_new_x1, "100"},
        {form->Text_new_y1, "200"},    {form->Text_original_x2, "10"}, {form->Text_original_y2, "0"},
        {form->Text_new_x2, "100"},    {form->Text_new_y2, "180"},     {form->Text_elevation_shift[1], "5"},
        {form->Text_elevation_scale[1], "2"}};
    // Half-entered pairs pass through states that would be refused, but boxes are checked only on
    // an action such as a tab change, so the typing itself raises no message.
    for (const auto& [b, value] : entries) type_into(b, value);
    click_tab(*form, 0);

    EXPECT_TRUE(ui_->messages().empty());
    EXPECT_EQ(Form::state().transform_kind, kParameters);
    // The original step (10,0) becomes (0,-20): twice as long and turned from the x axis to
    // straight down, hence scale 2 on both axes and angle 90.
    EXPECT_EQ(text(form->Text_rotang), "90.000000");
    EXPECT_EQ(text(form->Text_xscale), "2.00000000");
    EXPECT_EQ(text(form->Text_yscale), "2.00000000");
    EXPECT_EQ(text(form->Text_xorigin), "0.0000");
    EXPECT_EQ(text(form->Text_yorigin), "0.0000");
    EXPECT_EQ(text(form->Text_xoffset), "100.0000");
    EXPECT_EQ(text(form->Text_yoffset), "200.0000");
    EXPECT_EQ(text(form->Text_elevation_shift[0]), "5.0000");
    EXPECT_EQ(text(form->Text_elevation_scale[0]), "2.00000000");

    // Back on the two-point tab the pairs come back from the parameters.
    click_tab(*form, 1);
    // The second point returns as the entered 10, not as the 100 shown in the previous test, so
    // the pair survives the trip through the parameters.
    EXPECT_EQ(text(form->Text_original_x2), "10.0000");
    EXPECT_EQ(text(form->Text_new_x2), "100.0000");
    EXPECT_EQ(text(form->Text_new_y2), "180.0000");
}

TEST_F(FormDefinePointTransform, TabChangeWithABadBoxStaysOnTheTab) {
    auto form = open(identity(), kParameters);
    type_into(form->Text_rotang, "thirty");
    click_tab(*form, 1);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"Rotation angle must be numeric"});
    EXPECT_EQ(form->Tab_transform_type->currentIndex(), 0);
    EXPECT_EQ(Form::state().transform_kind, kParameters);
    EXPECT_TRUE(form->Text_rotang->isVisible());
    EXPECT_FALSE(form->Text_original_x1->isVisible());
    // The rejected text must stay in the box for the user to correct, so a refused change may not
    // refill the controls.
    EXPECT_EQ(text(form->Text_rotang), "thirty");
    // This value is shared by the whole program and must be back at 0 on the refusal path too, not
    // only after a completed tab change.
    EXPECT_EQ(program::state().controls_filling, 0);

    // Corrected, the change goes through, and the dialog reopens on the tab last used.
    type_into(form->Text_rotang, "0");
    click_tab(*form, 1);
    EXPECT_EQ(form->Tab_transform_type->currentIndex(), 1);
    click(form->Command_cancel);
    form.reset();
    // The kind is held in static state, which outlasts the destroyed form; passing it back in is
    // what selects the tab again.
    auto reopened = open(identity(), Form::state().transform_kind);
    EXPECT_EQ(reopened->Tab_transform_type->currentIndex(), 1);
}

TEST_F(FormDefinePointTransform, UnknownKindOpensOnTheParametersTab) {
    // 7 is neither kind. The form falls back to the parameters tab and also corrects the stored
    // kind, so later code does not meet the unknown value.
    auto form = open(identity(), 7);
    EXPECT_EQ(form->Tab_transform_type->currentIndex(), 0);
    EXPECT_EQ(Form::state().transform_kind, kParameters);
}

// ---- validation ------------------------------------------------------------------------------

struct ValidationCase {
    const char* name;
    int32_t kind;
    // Typed in this order on top of the start transform; boxes not listed keep valid values, so
    // only the listed ones can be the cause of a refusal.
    std::vector<std::pair<BoxOf, std::string>> entries;
    // The complete expected list in order, so an extra message fails the case just as a missing
    // one does.
    std::vector<std::string> messages;
};

TEST_F(FormDefinePointTransform, EachRejectedBoxShowsItsMessage) {
    // Scales below 0.0001 in size count as zero, whatever their sign. Points must be at least 0.1
    // apart: offsets 0.03 and 0.04 give sqrt(0.0009 + 0.0016) = 0.05 and are refused. In the last
    // case the x difference is 2E+200, whose square exceeds the largest double of about 1.8E+308,
    // so the run-time error is reported before the refusal.
    const std::vector<ValidationCase> cases = {
        {"angle", kParameters, {{box(&Form::Text_rotang), "abc"}}, {"Rotation angle must be numeric"}},
        {"x origin", kParameters, {{box(&Form::Text_xorigin), ""}}, {"Grid x origin must be numeric"}},
        {"y origin", kParameters, {{box(&Form::Text_yorigin), "1.2.3"}}, {"Grid y origin must be numeric"}},
        {"new x", kParameters, {{box(&Form::Text_xoffset), "12abc"}}, {"New x origin must be numeric"}},
        {"new y", kParameters, {{box(&Form::Text_yoffset), " "}}, {"New y origin must be numeric"}},
        {"x scale", kParameters, {{box(&Form::Text_xscale), "x"}}, {"Scale for current x axis must be numeric"}},
        {"x scale tiny", kParameters, {{box(&Form::Text_xscale), "0.00005"}},
         {"Scale for current x axis must be non-zero"}},
        {"x scale tiny negative", kParameters, {{box(&Form::Text_xscale), "-0.00009"}},
         {"Scale for current x axis must be non-zero"}},
        {"y scale", kParameters, {{box(&Form::Text_yscale), "y"}}, {"Scale for current y axis must be numeric"}},
        {"y scale zero", kParameters, {{box(&Form::Text_yscale), "0"}}, {"Scale for current y axis must be non-zero"}},
        {"shift", kParameters, {{shift_box(0), "e"}}, {"Elevation shift must be numeric"}},
        {"elevation scale", kParameters, {{scale_box(0), "s"}}, {"Elevation scale must be numeric"}},
        {"elevation scale zero", kParameters, {{scale_box(0), "0"}}, {"Elevation scale must be non-zero"}},
        {"first failure wins", kParameters, {{box(&Form::Text_rotang), "a"}, {box(&Form::Text_xorigin), "b"}},
         {"Rotation angle must be numeric"}},
        {"row order", kParameters, {{box(&Form::Text_xscale), "0"}, {box(&Form::Text_yscale), "q"}},
         {"Scale for current x axis must be non-zero"}},
        {"original x1", kPairs, {{box(&Form::Text_original_x1), "a"}}, {"Original X1 must be numeric"}},
        {"original y1", kPairs, {{box(&Form::Text_original_y1), "a"}}, {"Original Y1 must be numeric"}},
        {"new x1", kPairs, {{box(&Form::Text_new_x1), "a"}}, {"New X1 must be numeric"}},
        {"new y1", kPairs, {{box(&Form::Text_new_y1), "a"}}, {"New Y1 must be numeric"}},
        {"original x2", kPairs, {{box(&Form::Text_original_x2), "a"}}, {"Original X2 must be numeric"}},
        {"original y2", kPairs, {{box(&Form::Text_original_y2), "a"}}, {"Original Y2 must be numeric"}},
        {"new x2", kPairs, {{box(&Form::Text_new_x2), "a"}}, {"New X2 must be numeric"}},
        {"new y2", kPairs, {{box(&Form::Text_new_y2), "a"}}, {"New Y2 must be numeric"}},
        {"pair shift", kPairs, {{shift_box(1), "a"}}, {"Elevation shift must be numeric"}},
        {"pair scale", kPairs, {{scale_box(1), "a"}}, {"Elevation scale must be numeric"}},
        {"original points 0.05 apart", kPairs,
         {{box(&Form::Text_original_x2), "0.03"}, {box(&Form::Text_original_y2), "0.04"}},
         {"First and second original points must be distinct"}},
        {"new points 0.05 apart", kPairs, {{box(&Form::Text_new_x2), "100.05"}, {box(&Form::Text_new_y2), "200"}},
         {"First and second new points must be distinct"}},
        {"original points checked first", kPairs,
         {{box(&Form::Text_original_x2), "0"}, {box(&Form::Text_new_x2), "100"}, {box(&Form::Text_new_y2), "200"}},
         {"First and second original points must be distinct"}},
        {"points beyond the range of the maths", kPairs,
         {{box(&Form::Text_original_x1), "-1E+200"}, {box(&Form::Text_original_x2), "1E+200"}},
         {"An error occurred while calculating the transform parameters: Overflow",
          "The specified points cannot be used to define a meaningful transform"}},
    };
    // Distinct points and an elevation shift and scale away from 0 and 1, so a working transform
    // reset by mistake would show up in the comparison below.
    const PointTransform start = from_pairs(0, 0, 100, 200, 10, 0, 100, 180, 5, 2);
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = open(start, c.kind);
        // Taken from the form after opening, since that is the value a failed check has to
        // preserve.
        const PointTransform before = form->working_transform();
        // One scripted service serves all the cases, so the calls of earlier ones are dropped
        // before the messages are compared.
        ui_->calls.clear();
        for (const auto& [which, value] : c.entries) type_into(which(*form), value);
        // Preset to success, so the check must actively report the failure.
        int32_t result = 0;
        form->unload_transform_parameters(result);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(ui_->messages(), c.messages);
        for (const auto& call : ui_->calls_of(Kind::MessageBox)) {
            // The prompt built from a run-time error is left out of the title check; the plain
            // validation messages must carry the program title.
            if (call.prompt.rfind("An error occurred", 0) != 0) {
                EXPECT_EQ(call.title, kTitle);
            }
        }
        // Validation is all or nothing: values accepted before the failing box must not reach the
        // working transform.
        EXPECT_EQ(form->working_transform(), before);
        click(form->Command_cancel);
    }
}

TEST_F(FormDefinePointTransform, BoundaryValuesAreAccepted) {
    struct Case {
        const char* name;
        int32_t kind;
        std::vector<std::pair<BoxOf, std::string>> entries;
    };
    // The new-point case starts from 0 because 100.1 - 100 gives slightly less than 0.1 in double
    // arithmetic and would be refused, while 0.1 - 0 is exactly the limit. An elevation scale of 0
    // passes on the two-point tab although the parameters tab refuses it.
    const std::vector<Case> cases = {
        {"scales at the limit", kParameters,
         {{box(&Form::Text_xscale), "0.0001"}, {box(&Form::Text_yscale), "-0.0001"}, {scale_box(0), "1E-4"}}},
        {"blanks around numbers", kParameters, {{box(&Form::Text_rotang), "  45 "}}},
        {"elevation scale 0 by pairs", kPairs, {{scale_box(1), "0"}}},
        {"original points exactly 0.1 apart", kPairs,
         {{box(&Form::Text_original_x2), "0.1"}, {box(&Form::Text_original_y2), "0"}}},
        {"new points exactly 0.1 apart", kPairs,
         {{box(&Form::Text_new_x1), "0"},
          {box(&Form::Text_new_y1), "0"},
          {box(&Form::Text_new_x2), "0.1"},
          {box(&Form::Text_new_y2), "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = open(from_pairs(0, 0, 100, 200, 10, 0, 100, 180), c.kind);
        ui_->calls.clear();
        for (const auto& [which, value] : c.entries) type_into(which(*form), value);
        // The reverse of the rejection test: preset to failure, so acceptance has to be reported
        // explicitly.
        int32_t result = -1;
        form->unload_transform_parameters(result);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(ui_->messages().empty());
        click(form->Command_cancel);
    }
}

// A coordinate typed with thousands separators was read up to its first comma, so
// an easting of "500,000" became 500 without a word; a comma typed as decimal mark
// ("1,5") was taken as 1.
TEST_F(FormDefinePointTransform, TypedCommaReadUpToTheFirstComma) {
    auto form = open(from_pairs(0, 0, 100, 200, 10, 0, 100, 180), kParameters);
    ui_->calls.clear();
    // Commas that divide the whole part into groups of three are taken as separators, also several
    // of them and with a decimal part: "7,012,345.5" gives 7012345.5.
    type_into(form->Text_xorigin, "500,000");
    type_into(form->Text_yorigin, "7,012,345.5");
    int32_t result = -1;
    form->unload_transform_parameters(result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ui_->messages().empty());
    EXPECT_EQ(form->working_transform().original_x_origin, 500000.0);
    EXPECT_EQ(form->working_transform().original_y_origin, 7012345.5);
    click(form->Command_cancel);

    // Here one or two digits follow the comma, so it cannot be a thousands separator. Such text is
    // refused instead of guessed at, since "1,5" may mean 1.5 or 15.
    for (const char* typed : {"1,5", "12,5", "1,00", "500,00"}) {
        SCOPED_TRACE(typed);
        auto refused = open(from_pairs(0, 0, 100, 200, 10, 0, 100, 180), kParameters);
        ui_->calls.clear();
        type_into(refused->Text_rotang, typed);
        int32_t status = 0;
        refused->unload_transform_parameters(status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(ui_->messages(), std::vector<std::string>{"Rotation angle must be numeric"});
        click(refused->Command_cancel);
    }
}

// Once an overflow inside the validation was reported as success, and Done closed the
// dialog on a transform that had not been stored.
TEST_F(FormDefinePointTransform, RunTimeErrorInValidationIsReportedAsFailure) {
    const PointTransform start = identity();
    auto form = open(start, kParameters);
    // The value is numeric and not zero, so it passes the box checks and fails only in the
    // arithmetic after them: a point 100 along the axis would land at 1E+309, beyond the double
    // range.
    type_into(form->Text_xscale, "1E+307");
    int32_t result = 0;
    form->unload_transform_parameters(result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"An error orrurred while calculating the transform: Overflow"});
    EXPECT_EQ(ui_->calls[0].title, kTitle);
    // The exchange transform still holds what the form was opened with, so equality shows that
    // nothing of the failed calculation was kept.
    EXPECT_EQ(form->working_transform(), Form::state().exchange_transform);

    // Done runs the same check again, so a second message appears, the window stays open and the
    // result keeps its opening value of -1.
    click(form->Command_done);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Form::state().dialog_result, -1);
    EXPECT_EQ(ui_->messages().size(), 2u);
    // Nor does the tab change go through.
    click_tab(*form, 1);
    EXPECT_EQ(form->Tab_transform_type->currentIndex(), 0);
}

// ---- Done, Cancel and the opener ------------------------------------------------------------

TEST_F(FormDefinePointTransform, DoneAndCancelSetTheResult) {
    struct Case {
        const char* name;
        // The window's own close box is tested beside the buttons, because it reaches the form by
        // a different route and must count as Cancel.
        std::function<void(Form&)> close;
        int16_t result;
        bool exchanged;
    };
    const std::vector<Case> cases = {
        {"Done", [](Form& f) { click(f.Command_done); }, 0, true},
        {"Cancel", [](Form& f) { click(f.Command_cancel); }, -1, false},
        {"close box", [](Form& f) { f.close(); }, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = open(identity(), kParameters);
        type_into(form->Text_xoffset, "250");
        c.close(*form);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(Form::state().dialog_result, c.result);
        // The edit of 250 gets into the exchange transform only through Done; after the other two
        // ways out it still holds the identity's 0.
        EXPECT_EQ(Form::state().exchange_transform.new_x_origin, c.exchanged ? 250 : 0);
    }
}

TEST_F(FormDefinePointTransform, DoneWithABadBoxKeepsTheDialogOpen) {
    auto form = open(identity(), kPairs);
    type_into(form->Text_new_y2, "north");
    click(form->Command_done);
    EXPECT_TRUE(form->isVisible());
    // Still the value set on opening: a refused Done must not leave a success behind that a later
    // close would hand to the caller.
    EXPECT_EQ(Form::state().dialog_result, -1);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"New Y2 must be numeric"});
}

// Runs the opener; `act` drives the modal dialog once it is up.
int16_t run_opener(PointTransform& transform, std::function<void(Form&)> act) {
    bool acted = false;
    // The opener blocks in its modal loop, so the action is queued beforehand; a timer of 0 fires
    // once that loop handles events, when the dialog is up.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
        if (form == nullptr) {
            ADD_FAILURE() << "the dialog is not the active modal window";
            // Cancels any form that is open before giving up, since otherwise the modal loop would
            // not end and the test would hang instead of failing.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* f = qobject_cast<Form*>(w)) f->Command_cancel_Click();
            }
            return;
        }
        acted = true;
        act(*form);
    });
    const int16_t result = edit_point_transform(transform);
    // Catches an opener that returned without the action having run, which the result alone would
    // not reveal.
    EXPECT_TRUE(acted);
    return result;
}

TEST_F(FormDefinePointTransform, OpenerCopiesBackAndPreparesOnDoneOnly) {
    // The opener has no argument for the tab, so the kind is chosen through the static state.
    Form::state().transform_kind = kParameters;
    PointTransform transform = identity();
    EXPECT_EQ(run_opener(transform,
                         [](Form& f) {
                             EXPECT_EQ(Form::state().dialog_result, -1);
                             type_into(f.Text_rotang, "30");
                             type_into(f.Text_xoffset, "1000");
                             click(f.Command_done);
                         }),
              0);
    EXPECT_EQ(transform.angle, 30);
    EXPECT_EQ(transform.new_x_origin, 1000);
    EXPECT_EQ(transform.active, -1);
    // The expected factor is pi/180 cut to nine decimals. Full precision would move cos 30 by
    // about 8E-9, far outside the tolerance of 1E-15, so the test and the program must use the
    // same constant.
    EXPECT_NEAR(transform.cosine, std::cos(30 * 0.017453292), 1e-15);

    // A full copy, so the cancelled run is checked on every compared field and not just on the
    // edited angle.
    const PointTransform kept = transform;
    EXPECT_EQ(run_opener(transform,
                         [](Form& f) {
                             type_into(f.Text_rotang, "45");
                             click(f.Command_cancel);
                         }),
              -1);
    EXPECT_EQ(transform, kept);

    // An elevation scale of 0 is accepted by pairs and becomes 1 when prepared.
    Form::state().transform_kind = kPairs;
    EXPECT_EQ(run_opener(transform,
                         [](Form& f) {
                             type_into(f.Text_elevation_scale[1], "0");
                             click(f.Command_done);
                         }),
              0);
    EXPECT_EQ(transform.elevation_scale, 1);
    // The angle now comes back from point boxes rounded to four decimals, so the exact 30 of the
    // first run is only approximated.
    EXPECT_NEAR(transform.angle, 30, 1e-4);
}

// ---- transformation files ----------------------------------------------------------------------

TEST_F(FormDefinePointTransform, LoadAndSaveThroughTheFileDialogs) {
    // Loading and saving use different folders, so each step visibly changes the remembered one.
    fs::create_directory(root_ / "files");
    fs::create_directory(root_ / "out");
    // A heading line, then the two point pairs, each with original before new coordinates, then
    // elevation shift and scale.
    const std::string site = dir_.write("files/site.crd", "h\r\n0 0 100 200\r\n10 0 100 180\r\n5 2\r\n");

    auto form = open(identity(), kParameters);
    // The answer has to be planned before the click, because the file dialog is requested while
    // the click is being handled.
    ui_->plan_open_file({true, site, 1});
    click(form->Command_load_transform_file);
    EXPECT_TRUE(ui_->messages().empty());
    EXPECT_EQ(text(form->Text_rotang), "90.000000");
    EXPECT_EQ(text(form->Text_xscale), "2.00000000");
    EXPECT_EQ(text(form->Text_xoffset), "100.0000");
    EXPECT_EQ(text(form->Text_yoffset), "200.0000");
    EXPECT_EQ(text(form->Text_elevation_shift[0]), "5.0000");
    EXPECT_EQ(text(form->Text_elevation_scale[0]), "2.00000000");
    EXPECT_EQ(form->last_file_folder(), folder_text(root_ / "files"));
    // The form remembers the file's folder for itself; the process's current folder must not move
    // with it.
    EXPECT_EQ(fs::current_path(), start_);

    // Saved after an edit: the file holds the pairs the parameters define.
    type_into(form->Text_xoffset, "300");
    const std::string saved = (root_ / "out" / "saved.crd").string();
    ui_->plan_save_file({true, saved, 1});
    click(form->Command_save_transform_file);
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(form->last_file_folder(), folder_text(root_ / "out"));
    // Read back with the transform file reader instead of comparing text, so the test does not
    // depend on how the numbers are written.
    PointTransform read_back = identity();
    int32_t result = -1;
    mpt::read_transform_file(saved, read_back, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(read_back.original_x2, 10);
    EXPECT_EQ(read_back.new_x_origin, 300);
    // Raising the x offset from 100 to 300 moves both new points by 200, so the second goes from
    // (100,180) to (300,180) while its original stays at x = 10.
    EXPECT_NEAR(read_back.new_x2, 300, 1e-6);
    EXPECT_NEAR(read_back.new_y2, 180, 1e-6);
    EXPECT_EQ(read_back.elevation_shift, 5);
    EXPECT_EQ(read_back.elevation_scale, 2);

    // The same file loaded on the two-point tab shows its pairs.
    click_tab(*form, 1);
    // Shows the identity first, so the values checked after loading can only come from the file.
    click(form->Command_reset);
    ui_->plan_open_file({true, saved, 1});
    click(form->Command_load_transform_file);
    EXPECT_EQ(text(form->Text_new_x1), "300.0000");
    EXPECT_EQ(text(form->Text_new_y2), "180.0000");

    click(form->Command_done);
    EXPECT_EQ(setting("DefinePointTransformCWD"), folder_text(root_ / "out"));
    EXPECT_EQ(fs::current_path(), start_);
}

TEST_F(FormDefinePointTransform, CancelledOrFailedFileDialogs) {
    fs::create_directory(root_ / "files");
    // The second original point lies 0.5 from the first. The boxes accept 0.1, but the file reader
    // refuses this distance, so a file can be rejected with points that could be typed.
    const std::string bad = dir_.write("files/bad.crd", "h\r\n0 0 100 200\r\n0.5 0 100 180\r\n0 1\r\n");
    auto form = open(from_pairs(0, 0, 100, 200, 10, 0, 100, 180), kPairs);
    const std::string shown = text(form->Text_new_y2);

    // A file the reader refuses leaves the boxes and the folder as they were.
    ui_->plan_open_file({true, bad, 1});
    click(form->Command_load_transform_file);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"The start and end grid coordinates cannot be identical"});
    EXPECT_EQ(text(form->Text_new_y2), shown);
    // The folder is remembered only after a successful read, so a refused file leaves it empty.
    EXPECT_EQ(form->last_file_folder(), "");

    // A cancelled load changes nothing; a cancelled save leaves the name "*.crd", whose
    // folder is the current one.
    click(form->Command_load_transform_file);
    EXPECT_EQ(form->last_file_folder(), "");
    click(form->Command_save_transform_file);
    EXPECT_EQ(ui_->calls_of(Kind::SaveFile).size(), 1u);
    EXPECT_EQ(form->last_file_folder(), folder_text(start_));
    // A cancelled save must not create a file under the placeholder name in the current folder.
    EXPECT_TRUE(fs::is_empty(start_));

    // A save is not offered while a box is rejected.
    type_into(form->Text_original_x1, "?");
    click(form->Command_save_transform_file);
    // The count is still 1: the boxes are checked before the dialog is requested, so the user is
    // not asked for a name that cannot be used.
    EXPECT_EQ(ui_->calls_of(Kind::SaveFile).size(), 1u);
    EXPECT_EQ(ui_->messages().back(), "Original X1 must be numeric");
}

// ---- invert and reset ----------------------------------------------------------------------------

TEST_F(FormDefinePointTransform, InvertByParametersUndoesTheTransform) {
    auto form = open(identity(), kParameters);
    const std::vector<std::pair<QLineEdit*, std::string>> entries = {
        {form->Text_rotang, "30"},   {form->Text_xscale, "2"},         {form->Text_yscale, "2"},
        {form->Text_xorigin, "10"},  {form->Text_yorigin, "20"},       {form->Text_xoffset, "1000"},
        {form->Text_yoffset, "2000"}, {form->Text_elevation_shift[0], "5"}, {form->Text_elevation_scale[0], "2"}};
    for (const auto& [b, value] : entries) type_into(b, value);
    int32_t result = -1;
    form->unload_transform_parameters(result);
    ASSERT_EQ(result, 0);
    PointTransform forward = form->working_transform();
    // Preparing fills derived values such as the cosine, so it has to come before the transform is
    // applied.
    mpt::prepare_transform(forward);

    click(form->Command_invert_transform);
    EXPECT_EQ(text(form->Text_rotang), "-30.000000");
    EXPECT_EQ(text(form->Text_xscale), "0.50000000");
    EXPECT_EQ(text(form->Text_yscale), "0.50000000");
    EXPECT_EQ(text(form->Text_xorigin), "1000.0000");
    EXPECT_EQ(text(form->Text_yorigin), "2000.0000");
    EXPECT_EQ(text(form->Text_xoffset), "10.0000");
    EXPECT_EQ(text(form->Text_yoffset), "20.0000");
    // The inverse negates the angle, swaps the origins and takes reciprocal scales, but the
    // elevation shift becomes -(5 x 2) = -10 and not -5, because shift and scale change their
    // order.
    EXPECT_EQ(text(form->Text_elevation_shift[0]), "-10.0000");
    EXPECT_EQ(text(form->Text_elevation_scale[0]), "0.50000000");

    // The inverted transform maps a forward-mapped point back.
    PointTransform inverse = form->working_transform();
    mpt::prepare_transform(inverse);
    double x = 123.5, y = -45.25, z = 17;
    // The point is changed in place, so the second call starts from the first one's output. Both
    // run forward: it is the inverted parameters that undo the mapping, not the reverse direction.
    mpt::apply_transform(forward, mpt::kForward, x, y, z);
    mpt::apply_transform(inverse, mpt::kForward, x, y, z);
    EXPECT_NEAR(x, 123.5, 1e-9);
    EXPECT_NEAR(y, -45.25, 1e-9);
    EXPECT_NEAR(z, 17, 1e-9);

    click(form->Command_invert_transform);
    // Inverting twice must restore the start. Values are compared as numbers because the boxes now
    // hold formatted text such as "30.000000" where "30" was typed.
    for (const auto& [b, value] : entries) EXPECT_EQ(base::Val(text(b)), base::Val(value));
}

TEST_F(FormDefinePointTransform, InvertByPairsSwapsThePairs) {
    auto form = open(from_pairs(0, 0, 100, 200, 10, 0, 100, 180), kPairs);
    // Each original point trades places with its new one, so the first pair (0,0) to (100,200)
    // becomes (100,200) to (0,0).
    click(form->Command_invert_transform);
    EXPECT_EQ(text(form->Text_original_x1), "100.0000");
    EXPECT_EQ(text(form->Text_original_y1), "200.0000");
    EXPECT_EQ(text(form->Text_new_x1), "0.0000");
    EXPECT_EQ(text(form->Text_original_y2), "180.0000");
    EXPECT_EQ(text(form->Text_new_x2), "10.0000");

    // With a rejected box nothing is inverted.
    type_into(form->Text_new_x1, "");
    click(form->Command_invert_transform);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"New X1 must be numeric"});
    // Still 100: a swap made despite the rejected box would have brought the original 0 back here.
    EXPECT_EQ(text(form->Text_original_x1), "100.0000");
}

TEST_F(FormDefinePointTransform, ResetShowsTheIdentityWithoutValidating) {
    for (int32_t kind : {kParameters, kPairs}) {
        SCOPED_TRACE(kind);
        auto form = open(from_pairs(0, 0, 100, 200, 10, 0, 100, 180, 5, 2), kind);
        // The bad box is on the visible tab, so a reset that validated first would show a message
        // and stop.
        type_into(form->Text_elevation_shift[kind], "not a number");
        click(form->Command_reset);
        EXPECT_TRUE(ui_->messages().empty());
        EXPECT_EQ(form->working_transform(), identity());
        EXPECT_EQ(text(form->Text_elevation_shift[kind]), "0.0000");
        EXPECT_EQ(text(form->Text_elevation_scale[kind]), "1.00000000");
        if (kind == kParameters) {
            EXPECT_EQ(text(form->Text_rotang), "0.000000");
            EXPECT_EQ(text(form->Text_xscale), "1.00000000");
            EXPECT_EQ(text(form->Text_xoffset), "0.0000");
        } else {
            EXPECT_EQ(text(form->Text_new_x1), "0.0000");
            // The identity's second point has coordinates of 1, because with zeros it would fall
            // on the first point and fail the distinctness check.
            EXPECT_EQ(text(form->Text_original_x2), "1.0000");
            EXPECT_EQ(text(form->Text_new_y2), "1.0000");
        }
        click(form->Command_cancel);
    }
}

// ---- settings ------------------------------------------------------------------------------------

TEST_F(FormDefinePointTransform, StoredWindowSizeReopensTheWindow) {
    struct Case {
        const char* name;
        // An absent value means the key is not written at all, which is a different case from an
        // empty string.
        std::optional<std::string> stored;
        int width;
        int height;
    };
    // Sizes are in twips. A stored size counts only if both sides exceed the minimum of 6280 by
    // 7080; otherwise both are dropped, so "5000;9000" does not keep its valid height. Semicolon
    // and comma both separate the sides.
    const std::vector<Case> cases = {
        {"larger", "7000;8000", 7000, 8000},
        {"comma separated", "7000,8000", 7000, 8000},
        {"too narrow", "5000;9000", 6280, 7080},
        {"too low", "9000;5000", 6280, 7080},
        {"missing", std::nullopt, 6280, 7080},
        {"empty", "", 6280, 7080},
        // One side exactly at its minimum: the stored size is not taken.
        {"width at its minimum", "6280;8000", 6280, 7080},
        {"height at its minimum", "9000;7080", 6280, 7080},
        {"not numeric", "wide;8000", 6280, 7080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing the dialog stores its size, so without this the result of one case would become
        // the input of the next.
        fs::remove_all(root_ / "config");
        if (c.stored) store_setting("DefinePointTransformFormSize", *c.stored);
        auto form = open(identity(), kParameters);
        // A window is a whole number of pixels, so its size in twips can differ from the stored
        // one by up to a pixel.
        const double pixel = form->twips_per_pixel();
        EXPECT_NEAR(form->window_width_twips(), c.width, pixel);
        EXPECT_NEAR(form->window_height_twips(), c.height, pixel);
        // Built from the actual size before closing: what gets stored is the size the window had,
        // not the text it was opened with.
        const std::string expected =
            base::CStr(form->window_width_twips()) + ";" + base::CStr(form->window_height_twips());
        click(form->Command_cancel);
        EXPECT_EQ(setting("DefinePointTransformFormSize"), expected);
    }
}

TEST_F(FormDefinePointTransform, CancelWritesTheSizeButNotTheFolderDoneWritesBoth) {
    fs::create_directory(root_ / "files");
    const std::string site = dir_.write("files/site.crd", "h\r\n0 0 100 200\r\n10 0 100 180\r\n0 1\r\n");
    for (const bool done : {false, true}) {
        SCOPED_TRACE(done ? "Done" : "Cancel");
        // Clears what the Cancel pass stored, so the Done pass is judged on its own writes.
        fs::remove_all(root_ / "config");
        auto form = open(identity(), kParameters);
        ui_->plan_open_file({true, site, 1});
        click(form->Command_load_transform_file);
        click(done ? form->Command_done : form->Command_cancel);
        EXPECT_NE(setting("DefinePointTransformFormSize"), "<no value>");
        // The size is saved on either way out, but the folder of the loaded file is kept only when
        // the work is accepted.
        EXPECT_EQ(setting("DefinePointTransformCWD"), done ? folder_text(root_ / "files") : "<no value>");
    }
}

TEST_F(FormDefinePointTransform, StoredFolderIsCurrentWhileOpenAndTheOpeningFolderAfter) {
    fs::create_directory(root_ / "stored");
    // Stored without a final slash on purpose; the form must still report the folder with one.
    store_setting("DefinePointTransformCWD", (root_ / "stored").string());
    {
        auto form = open(identity(), kParameters);
        EXPECT_EQ(fs::current_path(), root_ / "stored");
        EXPECT_EQ(form->last_file_folder(), folder_text(root_ / "stored"));
        click(form->Command_done);
        // The opening folder is back as soon as Done closes the window, while the form object
        // still exists.
        EXPECT_EQ(fs::current_path(), start_);
        // Done keeps the folder the dialog started from.
        EXPECT_EQ(setting("DefinePointTransformCWD"), folder_text(root_ / "stored"));
    }
    // An empty stored folder is ignored: nothing is made current and Done keeps it empty.
    store_setting("DefinePointTransformCWD", "");
    {
        auto form = open(identity(), kParameters);
        EXPECT_EQ(fs::current_path(), start_);
        EXPECT_EQ(form->last_file_folder(), "");
        click(form->Command_done);
        EXPECT_EQ(setting("DefinePointTransformCWD"), "");
    }
    // A stored folder that no longer exists changes nothing; a window destroyed
    // without being closed still gives the opening folder back.
    store_setting("DefinePointTransformCWD", (root_ / "gone").string());
    fs::create_directory(root_ / "elsewhere");
    {
        auto form = open(identity(), kParameters);
        EXPECT_EQ(fs::current_path(), start_);
        // Moves away from the opening folder, so the check after the block proves that destroying
        // the form restores it and that it had not simply stayed there.
        fs::current_path(root_ / "elsewhere");
    }
    EXPECT_EQ(fs::current_path(), start_);
}

// ---- resizing -------------------------------------------------------------------------------------

TEST_F(FormDefinePointTransform, ResizerKeepsTheProportions) {
    auto form = open(identity(), kParameters);
    // The sample includes a box from the two-point tab, which is hidden here, because hidden
    // controls must be scaled too. The order matters: position 1 is the Done button, used again at
    // the end.
    QWidget* controls[] = {form->Tab_transform_type, form->Command_done, form->Command_reset,
                           form->Text_yscale,        form->Label_rotang, form->Text_elevation_scale[1]};
    // Recorded before any resize; the comparisons below all refer to this layout.
    std::vector<QRect> design;
    for (QWidget* c : controls) design.push_back(c->geometry());
    const QSize inner = form->size();

    // Different factors for width and height show that each axis is scaled on its own.
    form->resize(inner.width() * 2, inner.height() * 3 / 2);
    QApplication::processEvents();
    // If the window did not take the requested size, the factors below would be meaningless, so
    // the test stops here.
    ASSERT_EQ(form->size(), QSize(inner.width() * 2, inner.height() * 3 / 2));
    for (size_t i = 0; i < design.size(); ++i) {
        SCOPED_TRACE(controls[i]->objectName().toStdString());
        const QRect now = controls[i]->geometry();
        // Two pixels of tolerance allow for rounding positions and sizes to whole pixels.
        EXPECT_NEAR(now.x(), design[i].x() * 2.0, 2);
        EXPECT_NEAR(now.width(), design[i].width() * 2.0, 2);
        EXPECT_NEAR(now.y(), design[i].y() * 1.5, 2);
        EXPECT_NEAR(now.height(), design[i].height() * 1.5, 2);
    }

    // Every resize scales from the recorded base, by whole percents, not from the last layout.
    form->resize(inner.width() * 5 / 4, inner.height() * 5 / 4);
    QApplication::processEvents();
    // Repeats the rounding down to whole percents. An inner width of 418, for example, becomes 522
    // by integer division; 522 / 418 is 1.2488, so controls are scaled by 1.24 and not 1.25.
    const double fx = std::floor(100.0 * form->width() / inner.width()) / 100;
    const double fy = std::floor(100.0 * form->height() / inner.height()) / 100;
    for (size_t i = 0; i < design.size(); ++i) {
        SCOPED_TRACE(controls[i]->objectName().toStdString());
        const QRect now = controls[i]->geometry();
        EXPECT_NEAR(now.x(), design[i].x() * fx, 2);
        EXPECT_NEAR(now.y(), design[i].y() * fy, 2);
        EXPECT_NEAR(now.width(), design[i].width() * fx, 2);
        EXPECT_NEAR(now.height(), design[i].height() * fy, 2);
    }

    // Below the smallest size the handler leaves the controls alone.
    const QRect before = form->Command_done->geometry();
    form->resize(inner.width() / 2, inner.height() / 2);
    QApplication::processEvents();
    EXPECT_EQ(form->Command_done->geometry(), before);

    // A window reopened at a stored larger size opens with its controls scaled.
    form->resize(inner.width() * 2, inner.height() * 2);
    QApplication::processEvents();
    // Cancel stores the doubled size, which is what the reopened form starts from.
    click(form->Command_cancel);
    form.reset();
    auto reopened = open(identity(), kParameters);
    // Compared with the first form's design layout, so a reopened form that took its enlarged size
    // as the new base would fail here.
    EXPECT_NEAR(reopened->Command_done->x(), design[1].x() * 2.0, 2);
    EXPECT_NEAR(reopened->Command_done->y(), design[1].y() * 2.0, 2);
}

} // namespace
