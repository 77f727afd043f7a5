// Recording and proportional scaling of a window's controls: factors, the 0.1 %
// dead band, parked controls and lines, fixed-height lists, shared records, the
// busy flag and the fitting of a new multiple-document child.
#include "controls/resizer/LineControl.h"
#include "controls/resizer/Module_QORControlResizer.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace M = Module_QORControlResizer;

namespace {

constexpr int kTwipsPerPixel = 15;
// Designed inner size of the test window (pixels): 6000 x 3600 twips.
constexpr int kBaseWidth = 400;
constexpr int kBaseHeight = 240;

std::unique_ptr<QWidget> make_form(const char* name, int width = kBaseWidth, int height = kBaseHeight) {
    auto form = std::make_unique<QWidget>();
    form->setObjectName(name);
    form->move(50, 50);
    form->resize(width, height);
    return form;
}

QWidget* add_control(QWidget& parent, const char* name, const QRect& pixels) {
    auto* control = new QWidget(&parent);
    control->setObjectName(name);
    control->setGeometry(pixels);
    return control;
}

class ResizerModule : public ::testing::Test {
protected:
    void SetUp() override { M::reset_state(); }
    void TearDown() override { M::reset_state(); }
};

// A control recorded at (60, 48, 120, 20) px = (900, 720, 1800, 300) twips on a
// 400 x 240 px window, and where it stands after the window is resized.
struct ScaleCase {
    int width;
    int height;
    QRect expected;
};

TEST_F(ResizerModule, ControlsKeepTheirProportionsAndIgnoreChangesUnderOnePercent) {
    const ScaleCase cases[] = {
        {600, 300, {90, 60, 180, 25}},  // 150 %, 125 %: 1350, 900, 2700, 375 twips
        {200, 120, {30, 24, 60, 10}},   // 50 %
        {404, 240, {61, 48, 121, 20}},  // 1 % wider: 909 and 1818 twips
        {396, 240, {59, 48, 119, 20}},  // 1 % narrower: 891 and 1782 twips
        {402, 241, {60, 48, 120, 20}},  // 0.5 % and 0.4 %: both factors stay 100
        {400, 240, {60, 48, 120, 20}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        M::reset_state();
        auto form = make_form("frmScale");
        QWidget* control = add_control(*form, "Text1", {60, 48, 120, 20});
        M::resize_form_controls(*form);  // records the base
        form->resize(c.width, c.height);
        M::resize_form_controls(*form);
        EXPECT_EQ(control->geometry(), c.expected);
    }
}

TEST_F(ResizerModule, FirstResizeOnlyRecordsTheWindowAndItsControls) {
    auto form = make_form("frmFirst");
    add_control(*form, "Text1", {60, 48, 120, 20});
    QWidget* frame = new QGroupBox(form.get());
    frame->setObjectName("Frame1");
    frame->setGeometry(10, 100, 200, 100);
    add_control(*frame, "Inner", {5, 20, 50, 20});
    auto* list = new QPlainTextEdit(form.get());  // its viewport and scroll bars are its own parts
    list->setObjectName("List1");
    list->setGeometry(220, 100, 100, 100);
    new QWidget(form.get());  // a widget without a name is no control
    // Neither a window of its own nor an object that is no widget is one of its controls.
    auto* owned_window = new QWidget(form.get(), Qt::Window);
    owned_window->setObjectName("frmOwned");
    owned_window->setGeometry(300, 300, 80, 60);
    auto* timer = new QTimer(form.get());
    timer->setObjectName("Timer1");
    // Nor is a menu bar: it has no place of its own to scale.
    auto* menu = new QMenuBar(form.get());
    menu->setObjectName("MainMenu");
    menu->setGeometry(0, 0, 400, 20);
    // Nor are a tool bar and a status bar.
    auto* tools = new QToolBar(form.get());
    tools->setObjectName("Toolbar1");
    tools->setGeometry(0, 20, 400, 20);
    auto* status = new QStatusBar(form.get());
    status->setObjectName("StatusBar1");
    status->setGeometry(0, 220, 400, 20);

    M::resize_form_controls(*form);

    const M::State& s = M::state();
    ASSERT_EQ(s.form_records.size(), 1u);
    const M::ResizerRecord& window = s.form_records[0];
    EXPECT_EQ(window.name, "frmFirst");
    EXPECT_EQ(window.scale_width, kBaseWidth * kTwipsPerPixel);
    EXPECT_EQ(window.scale_height, kBaseHeight * kTwipsPerPixel);
    EXPECT_EQ(window.left, 50 * kTwipsPerPixel);
    EXPECT_EQ(window.top, 50 * kTwipsPerPixel);

    ASSERT_EQ(s.control_records.size(), 4u);
    const char* names[] = {"Text1", "Frame1", "Inner", "List1"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.control_records[i].name, names[i]);
        EXPECT_EQ(s.control_records[i].form_name, "frmFirst");
    }
    // The control inside the frame is recorded where it stands in the frame.
    EXPECT_EQ(s.control_records[2].left, 5 * kTwipsPerPixel);
    EXPECT_EQ(s.control_records[2].top, 20 * kTwipsPerPixel);
    EXPECT_EQ(s.control_records[0].width, 120 * kTwipsPerPixel);
    EXPECT_EQ(form->findChild<QWidget*>("Text1")->geometry(), QRect(60, 48, 120, 20));

    // Sizing the window moves its controls and leaves the window it owns alone.
    form->resize(kBaseWidth * 2, kBaseHeight * 2);
    M::resize_form_controls(*form);
    EXPECT_EQ(form->findChild<QWidget*>("Text1")->geometry(), QRect(120, 96, 240, 40));
    EXPECT_EQ(owned_window->geometry(), QRect(300, 300, 80, 60));
    EXPECT_EQ(menu->geometry(), QRect(0, 0, 400, 20));
    EXPECT_EQ(tools->geometry(), QRect(0, 20, 400, 20));
    EXPECT_EQ(status->geometry(), QRect(0, 220, 400, 20));
    EXPECT_EQ(s.control_records.size(), 4u);
}

TEST_F(ResizerModule, ReturningToTheBaseSizeLeavesTheControlsWhereTheyWere) {
    auto form = make_form("frmBack");
    QWidget* control = add_control(*form, "Text1", {60, 48, 120, 20});
    M::resize_form_controls(*form);
    form->resize(600, 360);
    M::resize_form_controls(*form);
    EXPECT_EQ(control->geometry(), QRect(90, 72, 180, 30));
    form->resize(kBaseWidth, kBaseHeight);
    M::resize_form_controls(*form);
    EXPECT_EQ(control->geometry(), QRect(90, 72, 180, 30));
}

TEST_F(ResizerModule, ParkedControlsAndLinesKeepTheirShift) {
    auto form = make_form("frmParked");
    // -72000 twips: recorded at 3000, placed at 4500 - 75000 at 150 %.
    QWidget* parked = add_control(*form, "Parked", {-4800, 20, 60, 20});
    // Exactly -6000 twips: recorded and placed without the shift.
    QWidget* edge = add_control(*form, "Edge", {-400, 20, 60, 20});
    auto* line = new LineControl(form.get());
    line->setObjectName("LineFar");
    line->setLine(-70000, 300, -69000, 600);
    auto* edge_line = new LineControl(form.get());
    edge_line->setObjectName("LineEdge");
    edge_line->setLine(-6000, 300, 1000, 600);
    auto* near_line = new LineControl(form.get());
    near_line->setObjectName("LineNear");
    near_line->setLine(-5985, 300, 2000, 600);

    M::resize_form_controls(*form);
    const auto& records = M::state().control_records;
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].left, 3000);
    EXPECT_EQ(records[1].left, -6000);
    EXPECT_EQ(records[2].left, 5000);
    EXPECT_EQ(records[2].width, 6000);
    EXPECT_EQ(records[2].top, 300);
    EXPECT_EQ(records[2].height, 600);
    EXPECT_EQ(records[3].left, -6000);
    EXPECT_EQ(records[4].left, -5985);
    EXPECT_EQ(records[4].width, 2000);

    form->resize(600, kBaseHeight);  // 150 %, 100 %
    M::resize_form_controls(*form);
    EXPECT_EQ(parked->x() * kTwipsPerPixel, 4500 - 75000);
    EXPECT_EQ(edge->x() * kTwipsPerPixel, -9000);
    EXPECT_DOUBLE_EQ(line->X1(), 7500 - 75000);
    EXPECT_DOUBLE_EQ(line->X2(), 9000 - 75000);
    EXPECT_DOUBLE_EQ(line->Y1(), 300);
    EXPECT_DOUBLE_EQ(line->Y2(), 600);
    // A line at exactly -6000 was recorded unshifted but is not above -6000: placed shifted.
    EXPECT_DOUBLE_EQ(edge_line->X1(), -9000 - 75000);
    EXPECT_DOUBLE_EQ(edge_line->X2(), 1500 - 75000);
    // A line just right of -6000 is recorded and placed where it is, scaled.
    EXPECT_DOUBLE_EQ(near_line->X1(), -8977);  // 150 x -5985 / 100, truncated toward zero
    EXPECT_DOUBLE_EQ(near_line->X2(), 3000);
}

TEST_F(ResizerModule, FixedHeightListStillGetsPlaceAndWidth) {
    auto form = make_form("frmCombo");
    auto* combo = new QComboBox(form.get());
    combo->setObjectName("Combo1");
    combo->setGeometry(60, 48, 120, 22);
    combo->setFixedHeight(22);
    M::resize_form_controls(*form);
    form->resize(600, 480);
    M::resize_form_controls(*form);
    EXPECT_EQ(combo->geometry(), QRect(90, 96, 180, 22));
}

TEST_F(ResizerModule, ControlArraysAreMatchedByElementNumber) {
    auto form = make_form("frmArray");
    QWidget* first = add_control(*form, "Option", {20, 20, 40, 20});
    first->setProperty("Index", 0);
    QWidget* second = add_control(*form, "Option", {20, 60, 40, 20});
    second->setProperty("Index", 3);
    M::resize_form_controls(*form);
    ASSERT_EQ(M::state().control_records.size(), 2u);
    EXPECT_EQ(M::state().control_records[1].index, 3);
    EXPECT_EQ(M::find_control_record(*second, "frmArray"), 1);
    // Another element number, another window's name or another control's name finds nothing.
    QWidget* unrecorded = add_control(*form, "Option", {20, 100, 40, 20});
    unrecorded->setProperty("Index", 1);
    EXPECT_EQ(M::find_control_record(*unrecorded, "frmArray"), -1);
    EXPECT_EQ(M::find_control_record(*first, "frmOther"), -1);
    EXPECT_EQ(M::find_control_record(*add_control(*form, "Text9", {0, 0, 5, 5}), "frmArray"), -1);
    form->resize(800, 480);
    M::resize_form_controls(*form);
    EXPECT_EQ(first->geometry(), QRect(40, 40, 80, 40));
    EXPECT_EQ(second->geometry(), QRect(40, 120, 80, 40));
}

TEST_F(ResizerModule, WindowsOfTheSameNameShareTheirRecords) {
    auto first = make_form("frmTwin");
    add_control(*first, "Text1", {60, 48, 120, 20});
    M::resize_form_controls(*first);

    auto second = make_form("frmTwin", 600, 300);
    QWidget* twin_control = add_control(*second, "Text1", {0, 0, 10, 10});
    M::resize_form_controls(*second);
    EXPECT_EQ(M::state().form_records.size(), 1u);
    EXPECT_EQ(M::state().control_records.size(), 1u);
    // Placed from the first window's base, scaled by the second's size.
    EXPECT_EQ(twin_control->geometry(), QRect(90, 60, 180, 25));
}

TEST_F(ResizerModule, ParkedWindowIsNeitherRecordedNorResized) {
    const struct {
        int top_pixels;
        size_t recorded;
    } cases[] = {{1999, 1}, {2000, 0}, {2500, 0}};  // 29985, 30000 and 37500 twips
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top_pixels);
        M::reset_state();
        auto form = make_form("frmParkedWindow");
        form->move(0, c.top_pixels);
        add_control(*form, "Text1", {60, 48, 120, 20});
        M::resize_form_controls(*form);
        M::rebase_form(*form);
        EXPECT_EQ(M::state().form_records.size(), c.recorded);
        EXPECT_FALSE(M::state().busy);
    }
}

TEST_F(ResizerModule, RebaseTakesThePresentGeometryAndRecordsNewControls) {
    auto form = make_form("frmRebase");
    QWidget* control = add_control(*form, "Text1", {60, 48, 120, 20});
    M::rebase_form(*form);  // unrecorded: records through the resize
    ASSERT_EQ(M::state().form_records.size(), 1u);

    // A control created after the recording has no base and stays where it is.
    QWidget* late = add_control(*form, "Late", {10, 10, 30, 30});
    form->resize(800, 480);
    M::resize_form_controls(*form);
    EXPECT_EQ(control->geometry(), QRect(120, 96, 240, 40));
    EXPECT_EQ(late->geometry(), QRect(10, 10, 30, 30));

    M::rebase_form(*form);  // 800 x 480 is the new base; Late is appended
    EXPECT_EQ(M::state().form_records.size(), 1u);
    ASSERT_EQ(M::state().control_records.size(), 2u);
    EXPECT_EQ(M::state().form_records[0].scale_width, 800 * kTwipsPerPixel);
    form->resize(400, 240);
    M::resize_form_controls(*form);
    EXPECT_EQ(control->geometry(), QRect(60, 48, 120, 20));
    EXPECT_EQ(late->geometry(), QRect(5, 5, 15, 15));
}

// A control whose resize handler asks for a resize of another window, as a handler
// triggered by the moves might: the shared busy flag makes the nested call a no-op.
class NestingControl : public QWidget {
public:
    NestingControl(QWidget* parent, QWidget* other) : QWidget(parent), other_(other) {}
    int nested_calls = 0;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        ++nested_calls;
        M::resize_form_controls(*other_);
    }

private:
    QWidget* other_;
};

TEST_F(ResizerModule, ResizeStartedDuringAnotherIsIgnored) {
    auto other = make_form("frmOther");
    QWidget* other_control = add_control(*other, "Text1", {60, 48, 120, 20});
    M::resize_form_controls(*other);

    auto form = make_form("frmNesting");
    auto* nesting = new NestingControl(form.get(), other.get());
    nesting->setObjectName("Nesting");
    nesting->setGeometry(60, 48, 120, 20);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 30000));
    M::resize_form_controls(*form);

    other->resize(800, 480);
    form->resize(800, 480);
    const int calls_before = nesting->nested_calls;
    M::resize_form_controls(*form);  // moves Nesting, whose handler asks for a resize of frmOther
    EXPECT_EQ(nesting->geometry(), QRect(120, 96, 240, 40));
    EXPECT_GT(nesting->nested_calls, calls_before);
    EXPECT_EQ(other_control->geometry(), QRect(60, 48, 120, 20));
    EXPECT_FALSE(M::state().busy);

    M::resize_form_controls(*other);
    EXPECT_EQ(other_control->geometry(), QRect(120, 96, 240, 40));
}

TEST_F(ResizerModule, NewMultipleDocumentChildStretchesItsRecordsToItsFrame) {
    QMdiArea area;
    area.resize(1000, 800);
    auto* child = new QWidget;
    child->setObjectName("frmChild");
    add_control(*child, "Text1", {20, 20, 100, 20});  // extent 1800 + 100 by 600 + 300 twips
    QMdiSubWindow* frame = area.addSubWindow(child);
    frame->setGeometry(0, 0, 200, 120);               // outer 3000 x 1800 twips

    M::resize_form_controls(*child);
    ASSERT_EQ(M::state().control_records.size(), 1u);
    const M::ResizerRecord& r = M::state().control_records[0];
    const float ratio_x = 3000.0f / 1900.0f;
    const float ratio_y = 1800.0f / 900.0f;
    EXPECT_EQ(r.left, static_cast<int32_t>(std::nearbyint(300 * static_cast<double>(ratio_x))));
    EXPECT_EQ(r.width, static_cast<int32_t>(std::nearbyint(1500 * static_cast<double>(ratio_x))));
    EXPECT_EQ(r.top, static_cast<int32_t>(std::nearbyint(300 * static_cast<double>(ratio_y))));
    EXPECT_EQ(r.height, static_cast<int32_t>(std::nearbyint(300 * static_cast<double>(ratio_y))));
    EXPECT_EQ(r.top, 600);

    // Once recorded, the same child is scaled normally and not stretched again.
    M::resize_form_controls(*child);
    EXPECT_EQ(M::state().control_records[0].top, 600);
}

// The extent of a new multiple-document child: the farthest right and bottom of its
// controls, a line's by whichever end lies farther; a child whose own size or whose
// frame is fixed is not stretched at all.
TEST_F(ResizerModule, TheChildsExtentTakesEitherEndOfALineAndOnlyASizableChildIsStretched) {
    const struct {
        const char* what;
        double x1, y1, x2, y2;  // the line, twips
        bool fixed_child;
        bool fixed_frame;
        int32_t extent_x, extent_y;  // 0: not stretched
    } cases[] = {
        {"first end farther", 3000, 1500, 600, 300, false, false, 3100, 1800},
        {"second end farther", 600, 300, 3000, 1500, false, false, 3100, 1800},
        {"line inside the box's extent", 300, 200, 600, 400, false, false, 1900, 900},
        {"fixed child", 3000, 1500, 600, 300, true, false, 0, 0},
        {"fixed frame", 3000, 1500, 600, 300, false, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M::reset_state();
        QMdiArea area;
        area.resize(1000, 800);
        auto* child = new QWidget;
        child->setObjectName("frmChild");
        add_control(*child, "Text1", {20, 20, 100, 20});  // extent 1900 by 900 twips
        auto* line = new LineControl(child);
        line->setObjectName("Line1");
        line->setLine(c.x1, c.y1, c.x2, c.y2);
        if (c.fixed_child) child->setFixedSize(260, 180);
        QMdiSubWindow* frame = area.addSubWindow(child);
        frame->setGeometry(0, 0, 300, 200);  // outer 4500 x 3000 twips
        if (c.fixed_frame) frame->setFixedSize(300, 200);

        M::resize_form_controls(*child);
        ASSERT_EQ(M::state().control_records.size(), 2u);
        const M::ResizerRecord& box = M::state().control_records[0];
        const M::ResizerRecord& recorded_line = M::state().control_records[1];
        const float ratio_x = c.extent_x > 0 ? 4500.0f / static_cast<float>(c.extent_x) : 1.0f;
        const float ratio_y = c.extent_y > 0 ? 3000.0f / static_cast<float>(c.extent_y) : 1.0f;
        auto stretched = [](double value, float ratio) {
            return static_cast<int32_t>(std::nearbyint(value * static_cast<double>(ratio)));
        };
        EXPECT_EQ(box.left, stretched(300, ratio_x));
        EXPECT_EQ(box.width, stretched(1500, ratio_x));
        EXPECT_EQ(box.top, stretched(300, ratio_y));
        EXPECT_EQ(box.height, stretched(300, ratio_y));
        EXPECT_EQ(recorded_line.left, stretched(c.x1, ratio_x));
        EXPECT_EQ(recorded_line.width, stretched(c.x2, ratio_x));
        EXPECT_EQ(recorded_line.top, stretched(c.y1, ratio_y));
        EXPECT_EQ(recorded_line.height, stretched(c.y2, ratio_y));
    }
}

// A new multiple-document child whose controls all lie left of and above its
// origin has no extent: its records are taken as they are, not stretched.
TEST_F(ResizerModule, AChildWithNoExtentIsNotStretched) {
    QMdiArea area;
    area.resize(1000, 800);
    auto* child = new QWidget;
    child->setObjectName("frmOffside");
    add_control(*child, "Text1", {-200, -200, 50, 20});  // right -2250 + 100, bottom -2700 + 300 twips
    auto* line = new LineControl(child);
    line->setObjectName("Line1");
    line->setLine(-900, -1200, -300, -600);
    QMdiSubWindow* frame = area.addSubWindow(child);
    frame->setGeometry(0, 0, 300, 200);

    M::resize_form_controls(*child);
    ASSERT_EQ(M::state().control_records.size(), 2u);
    const M::ResizerRecord& box = M::state().control_records[0];
    EXPECT_EQ(box.left, -3000);
    EXPECT_EQ(box.width, 750);
    EXPECT_EQ(box.top, -3000);
    EXPECT_EQ(box.height, 300);
    const M::ResizerRecord& recorded_line = M::state().control_records[1];
    EXPECT_EQ(recorded_line.left, -900);
    EXPECT_EQ(recorded_line.width, -300);
    EXPECT_EQ(recorded_line.top, -1200);
    EXPECT_EQ(recorded_line.height, -600);
}

// Recording into a given record number: the count appends, an existing number is
// recorded again in place (a window's controls are added only when it is new), and
// a number beyond the count or below 0 is refused and changes nothing.
TEST_F(ResizerModule, RecordsGoAtTheCountOrInPlaceAndNowhereElse) {
    auto form = make_form("frmNumbers");
    QWidget* control = add_control(*form, "Text1", {60, 48, 120, 20});
    EXPECT_EQ(M::record_form(1, *form), -1);
    EXPECT_EQ(M::record_form(-1, *form), -1);
    EXPECT_EQ(M::record_control(1, *control, "frmNumbers"), -1);
    EXPECT_EQ(M::record_control(-1, *control, "frmNumbers"), -1);
    EXPECT_TRUE(M::state().form_records.empty());
    EXPECT_TRUE(M::state().control_records.empty());

    EXPECT_EQ(M::record_form(0, *form), 0);
    ASSERT_EQ(M::state().form_records.size(), 1u);
    ASSERT_EQ(M::state().control_records.size(), 1u);
    EXPECT_EQ(M::record_form(2, *form), -1);
    EXPECT_EQ(M::record_control(2, *control, "frmNumbers"), -1);

    // In place: the window's new size, and no further control records.
    form->resize(600, 300);
    add_control(*form, "Late", {0, 0, 10, 10});
    EXPECT_EQ(M::record_form(0, *form), 0);
    EXPECT_EQ(M::state().form_records.size(), 1u);
    EXPECT_EQ(M::state().form_records[0].scale_width, 600 * kTwipsPerPixel);
    EXPECT_EQ(M::state().form_records[0].scale_height, 300 * kTwipsPerPixel);
    EXPECT_EQ(M::state().control_records.size(), 1u);

    control->setGeometry(10, 20, 30, 40);
    EXPECT_EQ(M::record_control(0, *control, "frmNumbers"), 0);
    ASSERT_EQ(M::state().control_records.size(), 1u);
    EXPECT_EQ(M::state().control_records[0].left, 10 * kTwipsPerPixel);
    EXPECT_EQ(M::state().control_records[0].height, 40 * kTwipsPerPixel);
    EXPECT_EQ(M::record_control(1, *control, "frmNumbers"), 1);
    EXPECT_EQ(M::state().control_records.size(), 2u);
}

// A window recorded with no inner width gives no horizontal factor: its controls
// are scaled in height alone, and nothing fails.
TEST_F(ResizerModule, ABaseOfNoWidthGivesNoHorizontalFactor) {
    auto form = make_form("frmNarrow", 0, kBaseHeight);
    ASSERT_EQ(form->width(), 0);
    QWidget* control = add_control(*form, "Text1", {60, 48, 120, 20});
    M::resize_form_controls(*form);
    ASSERT_EQ(M::state().form_records.size(), 1u);
    EXPECT_EQ(M::state().form_records[0].scale_width, 0);
    form->resize(kBaseWidth, kBaseHeight * 2);
    float fx = 0.0f;
    float fy = 0.0f;
    M::scale_factors_of_form(*form, fx, fy);
    EXPECT_EQ(fx, 100.0f);
    EXPECT_EQ(fy, 200.0f);
    M::resize_form_controls(*form);
    EXPECT_EQ(control->geometry(), QRect(60, 96, 120, 40));
    EXPECT_FALSE(M::state().busy);
}

} // namespace
