// The resizer control's interface: two resizers share the tables, a resizer that
// does not sit on a window fails its calls, and the about message.
#include "controls/resizer/ControlResizer.h"
#include "controls/resizer/Module_QORControlResizer.h"
#include "platform/ScriptedUiServices.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace M = Module_QORControlResizer;

namespace {

std::unique_ptr<QWidget> make_form(const char* name) {
    auto form = std::make_unique<QWidget>();
    form->setObjectName(name);
    form->resize(400, 240);
    auto* control = new QWidget(form.get());
    control->setObjectName("Text1");
    control->setGeometry(60, 48, 120, 20);
    return form;
}

class ControlResizerTest : public ::testing::Test {
protected:
    void SetUp() override { M::reset_state(); }
    void TearDown() override { M::reset_state(); }
};

TEST_F(ControlResizerTest, TwoResizersShareOneSetOfTables) {
    auto form_a = make_form("frmA");
    auto form_b = make_form("frmB");
    auto* resizer_a = new ControlResizer(form_a.get());
    resizer_a->setObjectName("ControlResizer1");
    auto* resizer_b = new ControlResizer(form_b.get());
    resizer_b->setObjectName("ControlResizer1");

    EXPECT_EQ(resizer_a->ResetControls(), 0);
    EXPECT_EQ(resizer_b->ResetControls(), 0);
    ASSERT_EQ(M::state().form_records.size(), 2u);
    EXPECT_EQ(M::state().form_records[0].name, "frmA");
    EXPECT_EQ(M::state().form_records[1].name, "frmB");
    // Each window's text box and resizer, under their own window's name.
    ASSERT_EQ(M::state().control_records.size(), 4u);
    EXPECT_EQ(M::state().control_records[2].form_name, "frmB");

    // A third window named frmA, sized 150 %, is placed from frmA's records.
    auto form_c = make_form("frmA");
    form_c->resize(600, 360);
    auto* resizer_c = new ControlResizer(form_c.get());
    resizer_c->setObjectName("ControlResizer1");
    EXPECT_EQ(resizer_c->ResizeControls(), 0);
    EXPECT_EQ(M::state().form_records.size(), 2u);
    EXPECT_EQ(form_c->findChild<QWidget*>("Text1")->geometry(), QRect(90, 72, 180, 30));
    EXPECT_EQ(form_b->findChild<QWidget*>("Text1")->geometry(), QRect(60, 48, 120, 20));
}

TEST_F(ControlResizerTest, ResizerNotOnAWindowFailsItsCalls) {
    auto form = make_form("frmHost");
    auto* frame = new QWidget(form.get());
    ControlResizer inside_frame(frame);
    ControlResizer alone;
    for (ControlResizer* resizer : {&inside_frame, &alone}) {
        EXPECT_EQ(resizer->ResizeControls(), -1);
        EXPECT_EQ(resizer->ResetControls(), -1);
    }
    EXPECT_TRUE(M::state().form_records.empty());
    EXPECT_FALSE(M::state().busy);
}

TEST_F(ControlResizerTest, PictureSitsAtTheCornerAndGivesTheSize) {
    auto form = make_form("frmPicture");
    auto* resizer = new ControlResizer(form.get());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 30000));
    resizer->setGeometry(10, 10, 200, 100);
    EXPECT_EQ(resizer->pos(), QPoint(10, 10));
    EXPECT_EQ(resizer->Image1->pos(), QPoint(0, 0));
    EXPECT_EQ(resizer->size(), resizer->Image1->size());
    EXPECT_FALSE(resizer->Image1->pixmap().isNull());
    // The picture as it shows: a window outline closed on every side, the small
    // window of the base size in its upper left corner, and an arrow from that
    // window's corner whose head points into the lower right corner.
    const QImage shown = resizer->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(32, 32));
    const QColor ink(Qt::black);
    for (const QPoint at : {QPoint(2, 16), QPoint(29, 16), QPoint(16, 2), QPoint(24, 29)})
        EXPECT_EQ(shown.pixelColor(at), ink) << "outline at " << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(18, 8), QPoint(8, 18), QPoint(18, 17)})
        EXPECT_EQ(shown.pixelColor(at), ink) << "small window at " << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(10, 10), QPoint(19, 8), QPoint(8, 19)})
        EXPECT_NE(shown.pixelColor(at), ink) << "off the small window at " << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(23, 26), QPoint(26, 23), QPoint(21, 21)})
        EXPECT_EQ(shown.pixelColor(at), ink) << "arrow at " << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(26, 28), QPoint(28, 26), QPoint(27, 27)})
        EXPECT_NE(shown.pixelColor(at), ink) << "beyond the arrow's tip at " << at.x() << "," << at.y();
}

TEST_F(ControlResizerTest, AboutShowsTheControlsName) {
    platform::ScopedScriptedUi ui;
    ControlResizer resizer;
    resizer.About();
    const auto messages = ui->calls_of(platform::ScriptedUiServices::Kind::MessageBox);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].prompt.rfind("Control Re-Sizer\n", 0), 0u);
    EXPECT_EQ(messages[0].style & platform::kMsgBoxIconMask, platform::vbInformation);
    EXPECT_NE(messages[0].title.find("ControlResizer"), std::string::npos);
}

} // namespace
