// Every window and dialog of the program, opened at the size it opens with, and
// every control it has on show checked (testsupport/ControlCensus.h): a width and a
// height, inside its window and the frames it sits in, over no sibling it is not
// meant to cover, and its caption not cut. One main window serves each family of
// windows; each family is a table of window states, and a fault names the window,
// the control, its class and its rectangle. The grid viewer's and the coordinate
// systems' own windows are taken in the library's tests (tessaly_tests).
#include "app/view3d/tests/View3dWindowFixture.h"

#include "app/blockmodel/Form_VPMG_model.h"
#include "app/blockmodel/Form_rock_properties.h"
#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/interpretation/Form_3D_interp.h"
#include "app/scene/Module_interpretation.h"
#include "app/items/Form_utility_add_node.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/mainwindow/Form_ChatSynchroniseModel.h"
#include "app/mainwindow/Form_find_file.h"
#include "app/mainwindow/Form_openGL_colour.h"
#include "app/mainwindow/frmAbout.h"
#include "app/mainwindow/frmOpenGL.h"
#include "app/modelling/Form_create_mesh.h"
#include "app/modelling/Form_facet_body_statistics.h"
#include "app/modelling/Form_modelling_node.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/presentation/AnnotationEditor.h"
#include "app/presentation/Form_VRML.h"
#include "app/presentation/Form_movie.h"
#include "app/presentation/Module_movie.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/SectionState.h"
#include "app/sections/Form_define_section.h"
#include "app/sections/Form_drillhole_data_display.h"
#include "app/sections/Form_locator.h"
#include "app/sections/Form_plan.h"
#include "app/sections/Form_section.h"
#include "app/sections/Form_section_digitise.h"
#include "app/sections/Form_slave_section.h"
#include "app/sections/tests/DefineSectionAnswer.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/SectionView.h"
#include "common/foundation/Form_define_point_transform.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "testsupport/ActiveWindow.h"
#include "testsupport/ControlCensus.h"
#include "testsupport/ModalDialogDriver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::CensusOptions;

// ---- the census itself, on small windows with one fault each ---------------------

// A control of a census case: its class, name, place and text.
template <class Control>
Control* add(QWidget& parent, const char* name, QRect rect, const QString& text = {}) {
    // Qt's parent-child ownership deletes the control with its window, so a case may drop the
    // pointer. The control is not shown here: a child made before its window is shown comes on
    // show with it, so controls have to be added before show().
    auto* c = new Control(&parent);
    c->setObjectName(name);
    c->setGeometry(rect);
    // Only labels and buttons take their text here, and group boxes their title below. For another
    // class, such as QLineEdit, the text argument is dropped, so a case that needs text in a box
    // sets it on the returned pointer.
    if constexpr (std::is_same_v<Control, QLabel> || std::is_base_of_v<QAbstractButton, Control>) c->setText(text);
    if constexpr (std::is_same_v<Control, QGroupBox>) c->setTitle(text);
    return c;
}

// Measured from the window's font at run time, so that a case can sit exactly on a limit, or one
// pixel short of it, whichever font the machine supplies.
int text_width(const QWidget& w, const QString& text) { return QFontMetrics(w.font()).horizontalAdvance(text); }
int text_height(const QWidget& w) { return QFontMetrics(w.font()).height(); }

// A null value as a grid header gives it: 41 characters, wider than a box of 90 pixels.
const QString kLongNumber = QStringLiteral("170141000918783000000000000000000000000.00");

// One row of the table. build runs on an empty window before it is shown, and the census of the
// shown window must then give exactly the listed faults, in the listed order.
struct CensusCase {
    const char* what;
    std::function<void(QWidget&)> build;  // on a window of 200 x 120
    // The control's name is compared whole, the fault only by its beginning, because the rest of a
    // message carries measurements. An empty list demands a census without faults.
    std::vector<std::pair<std::string, std::string>> faults;  // control and the start of its fault
    // The default lets a row leave the options out; a row that overlaps on purpose names the pair
    // here.
    CensusOptions options = {};
};

TEST(ControlCensus, FindsEachKindOfFaultAndNothingElse) {
    const QString long_text = QStringLiteral("Standard Parallel 1");
    // Most limits are taken from both sides. In a window 200 wide, a box at 170 that is 31 wide
    // ends at 201 and is a fault, while 30 wide ends at 200 and is none; downwards, 101 + 20 = 121
    // passes the height of 120 by one.
    const std::vector<CensusCase> cases = {
        {"controls in place", [](QWidget& w) {
             // The button ends at x = 90 and the box runs from 100 to 190, so there is a gap
             // between them and one before the window's edge: the row that must stay quiet on
             // every check.
             add<QPushButton>(w, "ok", {10, 10, 80, 24}, "OK");
             add<QLineEdit>(w, "box", {100, 10, 90, 24});
         }, {}},
        {"no width", [](QWidget& w) { add<QLineEdit>(w, "flat", {10, 10, 0, 24}); }, {{"flat", "has no size"}}},
        {"no height", [](QWidget& w) { add<QLineEdit>(w, "flat", {10, 10, 40, 0}); }, {{"flat", "has no size"}}},
        {"past the window's right edge", [](QWidget& w) { add<QLineEdit>(w, "box", {170, 10, 31, 20}); },
         {{"box", "lies partly outside its window"}}},
        {"to the window's right edge", [](QWidget& w) { add<QLineEdit>(w, "box", {170, 10, 30, 20}); }, {}},
        {"past the window's bottom", [](QWidget& w) { add<QLineEdit>(w, "box", {10, 101, 40, 20}); },
         {{"box", "lies partly outside its window"}}},
        {"left of the window", [](QWidget& w) { add<QLineEdit>(w, "box", {-1, 10, 40, 20}); },
         {{"box", "lies partly outside its window"}}},
        {"cut off by its frame",
         [](QWidget& w) {
             // The button's foot is at 45 + 20 = 65, five pixels below the frame's 60 but well
             // inside the window's 120, so comparing it with the window alone would miss it.
             auto* frame = add<QFrame>(w, "frame", {0, 0, 200, 60});
             add<QPushButton>(*frame, "done", {10, 45, 60, 20}, "Done");
         },
         {{"done", "lies partly outside frame"}}},
        {"siblings overlapping",
         [](QWidget& w) {
             // The first box covers x 10 to 59 and y 10 to 29, so the second, starting at 59,29,
             // shares a single pixel with it. One pixel is enough, and the fault is put down to
             // the control made first.
             add<QLineEdit>(w, "one", {10, 10, 50, 20});
             add<QLineEdit>(w, "two", {59, 29, 50, 20});
         },
         {{"one", "overlaps two"}}},
        {"siblings touching",
         [](QWidget& w) {
             // Moved by one pixel each way from the case above: the second box starts at 60,30,
             // the first pixel outside the other, so they meet at a corner and share nothing.
             add<QLineEdit>(w, "one", {10, 10, 50, 20});
             add<QLineEdit>(w, "two", {60, 30, 50, 20});
         },
         {}},
        {"siblings overlapping on purpose",
         [](QWidget& w) {
             // The exempted pair is written as two, one, while the fault of the overlapping case
             // names one before two, so the exemption has to hold whichever of the pair the census
             // reports on.
             add<QLineEdit>(w, "one", {10, 10, 50, 20});
             add<QLineEdit>(w, "two", {20, 10, 50, 20});
         },
         {},
         {{{"two", "one", "the case's own"}}}},
        {"frames shown one at a time",
         [](QWidget& w) {
             // Both frames fill the same rectangle. The explicit hide() before the window is shown
             // matters: Qt shows a window's children with it except those hidden by name, so one
             // frame stays out of sight and must not count as an overlap.
             add<QFrame>(w, "shown", {0, 0, 200, 100});
             add<QFrame>(w, "hidden", {0, 0, 200, 100})->hide();
         },
         {}},
        {"controls in different frames",
         [](QWidget& w) {
             // Both boxes stand at 10,10 of their own frame, which is 10 and 110 across in the
             // window. Comparing the bare positions without regard to the parent would report an
             // overlap that is not there.
             auto* left = add<QFrame>(w, "left", {0, 0, 100, 100});
             auto* right = add<QFrame>(w, "right", {100, 0, 100, 100});
             add<QLineEdit>(*left, "one", {10, 10, 80, 20});
             add<QLineEdit>(*right, "two", {10, 10, 80, 20});
         },
         {}},
        {"a label just wide enough",
         [long_text](QWidget& w) { add<QLabel>(w, "label", {0, 0, text_width(w, long_text), 20}, long_text); }, {}},
        {"a label a pixel short",
         [long_text](QWidget& w) { add<QLabel>(w, "label", {0, 0, text_width(w, long_text) - 1, 20}, long_text); },
         {{"label", "text \"Standard Parallel 1\" needs"}}},
        {"a label too low for its letters",
         [](QWidget& w) { add<QLabel>(w, "label", {0, 0, 150, text_height(w) / 2}, "Name"); },
         {{"label", "text \"Name\" needs"}}},
        {"a framed label, its text indented from the frame",
         [long_text](QWidget& w) {
             // The frame leaves the text's width inside; the indent half an "x" more is missing.
             auto* l = add<QLabel>(w, "label", {0, 0, text_width(w, long_text) + 2, 24}, long_text);
             l->setFrameShape(QFrame::Box);
         },
         {{"label", "text"}}},
        {"a text tool button a pixel too low inside its frame",
         [](QWidget& w) {
             // The height of 20 is only a start. The limit depends on the button's own font and
             // style, which can be asked for once the button exists, so it is resized below.
             auto* b = add<QToolButton>(w, "tool", {0, 0, 100, 20}, "Cut");
             b->setToolButtonStyle(Qt::ToolButtonTextOnly);
             const QFontMetrics fm(b->font());
             const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
             // Text and frame together need ascent + descent + 2 * frame; with 12, 3 and 1 that
             // would be 17, and the button gets 16. The width of 100 leaves the height as the only
             // shortage.
             b->resize(100, fm.ascent() + fm.descent() + 2 * frame - 1);
         },
         {{"tool", "text"}}},
        {"an icon tool button, its text only a tip",
         [](QWidget& w) {
             // The text is far wider than 24 pixels but is not painted in this style. The button
             // needs a real icon for that, since Qt draws the text of an icon-only tool button
             // that has no icon.
             auto* b = add<QToolButton>(w, "tool", {0, 0, 24, 24}, "Zoom to the whole grid");
             QPixmap icon(16, 16);
             icon.fill(Qt::red);
             b->setIcon(QIcon(icon));
             b->setToolButtonStyle(Qt::ToolButtonIconOnly);
         },
         {}},
        {"a text tool button with room",
         [](QWidget& w) {
             auto* b = add<QToolButton>(w, "tool", {0, 0, 100, 30}, "Cut");
             b->setToolButtonStyle(Qt::ToolButtonTextOnly);
         },
         {}},
        {"a label with a mnemonic for its buddy",
         [](QWidget& w) {
             // The width is measured without the ampersand. QLabel hides the ampersand as a
             // mnemonic only when a buddy is set, so without setBuddy the sign would be drawn and
             // the text would be too wide.
             auto* l = add<QLabel>(w, "label", {0, 0, text_width(w, "Name"), 20}, "&Name");
             l->setBuddy(add<QLineEdit>(w, "box", {100, 0, 50, 20}));
         },
         {}},
        {"a word-wrapped label with room for its lines",
         [](QWidget& w) {
             // The caption is wider than 90 pixels on one line, so it passes only if it is
             // measured as wrapped; eight line heights leave room for the lines.
             auto* l = add<QLabel>(w, "label", {0, 0, 90, 8 * text_height(w)}, "Select the item to modify in the tree");
             l->setWordWrap(true);
         },
         {}},
        {"a word-wrapped label one line too low",
         [](QWidget& w) {
             // Same caption and width as the case above, but with the height of one line and two
             // pixels over, so the second line has no room.
             auto* l = add<QLabel>(w, "label", {0, 0, 90, text_height(w) + 2}, "Select the item to modify in the tree");
             l->setWordWrap(true);
         },
         {{"label", "text"}}},
        {"a word-wrapped label cut in a word",
         [](QWidget& w) {
             // Wrapping breaks between words, so a word wider than the label is cut however many
             // lines there are. Four line heights make sure that the width, not the height, is at
             // fault.
             auto* l = add<QLabel>(w, "label", {0, 0, 40, 4 * text_height(w)}, "Unconformity surface");
             l->setWordWrap(true);
         },
         {{"label", "text"}}},
        {"a rich-text label measured as shown",
         [](QWidget& w) {
             // The label is sized for the word in bold without its tags. Measuring the raw string
             // would count the tags and report a fault; the two extra pixels are slack.
             QFont bold = w.font();
             bold.setBold(true);
             add<QLabel>(w, "label", {0, 0, QFontMetrics(bold).horizontalAdvance("Grid") + 2, 20}, "<b>Grid</b>");
         },
         {}},
        {"a rich-text label too narrow",
         [](QWidget& w) { add<QLabel>(w, "label", {0, 0, text_width(w, "Grid viewer") / 2, 20}, "<b>Grid viewer</b>"); },
         {{"label", "text"}}},
        {"an elided label",
         [long_text](QWidget& w) {
             // The text is shortened with the label's own font, so the label has to exist first.
             // What it then holds, ellipsis included, fits in the 60 pixels, and a caption
             // shortened in this way is not a cut one.
             auto* l = add<QLabel>(w, "label", {0, 0, 60, 20});
             l->setText(QFontMetrics(l->font()).elidedText(long_text, Qt::ElideRight, 60));
         },
         {}},
        {"a button's caption cut",
         [long_text](QWidget& w) { add<QPushButton>(w, "button", {0, 0, text_width(w, long_text), 24}, long_text); },
         {{"button", "text"}}},
        {"a check box's caption cut",
         [long_text](QWidget& w) { add<QCheckBox>(w, "check", {0, 0, text_width(w, long_text) + 2, 20}, long_text); },
         {{"check", "text"}}},
        {"a check box with room",
         [long_text](QWidget& w) { add<QCheckBox>(w, "check", {0, 0, 190, 20}, long_text); }, {}},
        {"a group box's title cut",
         [long_text](QWidget& w) { add<QGroupBox>(w, "group", {0, 0, text_width(w, long_text) / 2, 60}, long_text); },
         {{"group", "title"}}},
        {"a combo box's own parts",
         [](QWidget& w) { add<QComboBox>(w, "combo", {0, 0, 120, 24})->addItem("A long entry of the list"); }, {}},
        {"scrolled contents",
         [](QWidget& w) {
             // The box ends at 390,270, far outside the 200 x 120 window but inside its 400 x 300
             // contents. Scrolling can bring it into sight, so the contents are the limit that
             // counts.
             auto* area = add<QScrollArea>(w, "area", {0, 0, 200, 100});
             // Made without a parent because setWidget hands it to the scroll area, which then
             // owns and deletes it.
             auto* contents = new QWidget;
             contents->setObjectName("contents");
             contents->resize(400, 300);
             add<QLineEdit>(*contents, "far", {300, 250, 90, 20});
             area->setWidget(contents);
         },
         {}},
        {"outside scrolled contents",
         [](QWidget& w) {
             auto* area = add<QScrollArea>(w, "area", {0, 0, 200, 100});
             auto* contents = new QWidget;
             contents->setObjectName("contents");
             contents->resize(400, 300);
             // 350 + 90 = 440 passes the contents' width of 400, so no scrolling brings the whole
             // box into sight, and the fault is stated against the contents.
             add<QLineEdit>(*contents, "past", {350, 250, 90, 20});
             area->setWidget(contents);
         },
         {{"past", "lies partly outside contents"}}},
        {"a long number set into a box, the caret left at its end",
         [](QWidget& w) { add<QLineEdit>(w, "box", {10, 10, 90, 24})->setText(kLongNumber); },
         {{"box", "scrolled past the start of its text"}}},
        {"the same number shown from its start",
         [](QWidget& w) {
             // setText leaves the caret at the end, and a box too narrow for its text scrolls to
             // keep the caret in view. Setting the caret to 0 brings the start back, which is the
             // one difference from the case above.
             auto* box = add<QLineEdit>(w, "box", {10, 10, 90, 24});
             box->setText(kLongNumber);
             box->setCursorPosition(0);
         },
         {}},
        {"a number that fits, the caret at its end",
         [](QWidget& w) { add<QLineEdit>(w, "box", {10, 10, 90, 24})->setText("-1.00E+32"); }, {}},
        {"an unnamed control named by its parent and text",
         [](QWidget& w) {
             // The label is made without add(), so its object name stays empty and the census has
             // to build one from the parent's name, the class and the text. Its size is set by the
             // loop below, before the window is shown.
             auto* frame = add<QFrame>(w, "frame", {0, 0, 200, 100});
             new QLabel("Depth", frame);  // at 0, 0, as wide as its text
             add<QLineEdit>(*frame, "box", {10, 5, 50, 20});
         },
         {{"frame/QLabel \"Depth\"", "overlaps box"}}},
    };
    for (const CensusCase& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setObjectName("window");
        // A fixed size keeps the window manager from giving the window another one; the cases at
        // its edges are written for exactly 200 x 120.
        window.setFixedSize(200, 120);
        window.resize(200, 120);
        c.build(window);
        // Labels made by add() have names and keep the rectangle of their case. One without a name
        // has no rectangle yet and takes the size of its text, which the unnamed case needs for
        // its overlap.
        for (QLabel* l : window.findChildren<QLabel*>())
            if (l->objectName().isEmpty()) l->adjustSize();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const testsupport::CensusResult result = testsupport::control_census(window, c.options);
        // The counts must agree before the loop below indexes both lists. A mismatch ends the
        // whole test, not just this case, and prints the faults that were found.
        ASSERT_EQ(result.faults.size(), c.faults.size()) << testsupport::describe_faults(c.what, result);
        for (std::size_t i = 0; i < c.faults.size(); ++i) {
            EXPECT_EQ(result.faults[i].control, c.faults[i].first);
            // rfind with position 0 can only match at the very start, so this is a test for the
            // beginning of the string.
            EXPECT_EQ(result.faults[i].fault.rfind(c.faults[i].second, 0), 0u) << result.faults[i].fault;
        }
    }
}

// A box the user is typing in keeps the caret where it is: the start of its
// text may be scrolled away while it has the focus, and shows again when the
// program fills it and the focus has gone.
TEST(ControlCensus, ABoxWithTheFocusMayShowTheEndOfItsText) {
    QWidget window;
    window.resize(200, 120);
    auto* box = add<QLineEdit>(window, "box", {10, 10, 90, 24});
    add<QPushButton>(window, "ok", {10, 60, 80, 24}, "OK");
    box->setText(kLongNumber);
    window.show();
    window.activateWindow();
    // A widget has the keyboard focus only while its window is the active one, so exposure is not
    // enough here as it is in the other tests.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    // The same number in the same width of box is a fault in the table above, so the focus alone
    // makes the difference here.
    EXPECT_TRUE(testsupport::control_census(window).faults.empty())
        << testsupport::describe_faults("typing", testsupport::control_census(window));
    // Moving the focus to the button leaves the text and caret of the box as they were. The start
    // is still out of sight, and now it counts.
    window.findChild<QPushButton*>("ok")->setFocus();
    const testsupport::CensusResult left = testsupport::control_census(window);
    ASSERT_EQ(left.faults.size(), 1u);
    EXPECT_EQ(left.faults[0].control, "box");
}

// One character out of sight is enough: the box is narrowed until it shows its
// text from the second character on, and the census reports it.
TEST(ControlCensus, ABoxThatHidesOneCharacterIsReported) {
    QWidget window;
    window.resize(200, 120);
    auto* box = add<QLineEdit>(window, "box", {10, 10, 190, 24});
    box->setText("1234567890123");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Index of the character at the box's left edge: 0 while the start of the text is in sight, 1
    // once exactly one character has gone.
    int first = 0;
    // Narrowing by one pixel at a time stops at the first width that hides anything. The lower
    // bound of 20 ends the loop if the text never scrolls, and the assertion after it then fails.
    for (int width = 190; width > 20 && first == 0; --width) {
        box->resize(width, 24);
        box->setCursorPosition(box->text().size());
        // QLineEdit works out its scroll position while painting, and repaint() paints at once,
        // where update() would leave the query below with the position of the width before.
        box->repaint();
        // Given a point, the query returns the text position there rather than the caret's: x = 0
        // is the left edge and y = 12 half of the height of 24.
        first = box->inputMethodQuery(Qt::ImCursorPosition, QPointF(0.0, 12.0)).toInt();
    }
    // Makes sure that the loop ended with one character hidden, not with none or with several,
    // before the census is judged on it.
    ASSERT_EQ(first, 1);
    const testsupport::CensusResult result = testsupport::control_census(window);
    ASSERT_EQ(result.faults.size(), 1u) << testsupport::describe_faults("narrowed", result);
    EXPECT_EQ(result.faults[0].fault.rfind("scrolled past the start of its text \"1234567890123\"", 0), 0u);
}

// The report names the window, the control, its class and its rectangle.
TEST(ControlCensus, ReportsEachFaultByWindowControlClassAndRectangle) {
    QWidget window;
    window.resize(200, 120);
    // The button crosses two edges: 200 - 150 = 50 of its 60 pixels across and 120 - 110 = 10 of
    // its 20 down are in sight. It is still one fault, with 50x10 in the report.
    add<QPushButton>(window, "Command_done", {150, 110, 60, 20}, "Done");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const testsupport::CensusResult result = testsupport::control_census(window);
    EXPECT_EQ(result.checked, 1);
    EXPECT_EQ(testsupport::describe_faults("editor", result),
              "editor: Command_done (QPushButton) at 150,110 60x20: lies partly outside its window: 50x10 of 60x20 "
              "in sight\n");
}

// ---- the program's windows -------------------------------------------------------

// One state of a window: how to bring it about (returning the window to take the
// census of, shown) and the overlaps it has on purpose.
struct WindowState {
    std::string name;
    // Runs only when its turn comes, on whatever the states before it left behind, so the order
    // within a table matters. The state does not own the window it returns.
    std::function<QWidget*()> open;
    CensusOptions options;
};

// Fixture for the program's own windows. A test fills a table of states and hands it to
// take_census; windows without an owner of their own go through keep. The modules hold state
// outside the fixture, so it is cleared on both sides of each test.
class WindowCensus : public view3dtest::View3dWindowFixture {
protected:
    WindowCensus() : View3dWindowFixture({900, 650, true}) {}

    void SetUp() override {
        // These states outlive a test, so they are put back before the base fixture's SetUp runs,
        // and nothing set up there starts from what an earlier test left.
        Module_movie::reset_state();
        view3d::reset_animation_capture();
        sections::reset_section_state();
        Form_3D_interp::reset_state();
        Form_3D_interp::editor_hooks() = Form_3D_interp::EditorHooks{};
        Form_VRML::reset_state();
        reset_edit_data_request();
        View3dWindowFixture::SetUp();
    }
    void TearDown() override {
        // The kept dialogs go first: some were given a reference to the main window's tree, so
        // they must not outlive it. The windows that the modules keep are closed next, still ahead
        // of the base fixture's TearDown.
        owned.clear();
        Form_3D_interp::unload_editor();
        Form_3D_interp::editor_hooks() = Form_3D_interp::EditorHooks{};
        view3d::close_section_view_windows();
        sections::close_locator_window();
        view3d::reset_animation_capture();
        View3dWindowFixture::TearDown();
        sections::reset_section_state();
        Module_movie::reset_state();
        // The tree belongs to the main window of the test just ended, so no pointer to it is
        // carried over to the next one.
        Module_movie::state().model_tree = nullptr;
        Form_VRML::reset_state();
        reset_edit_data_request();
        Module_inversion_modelling::reset_state();
    }

    // Shows `window` as a window of its own and keeps it until the test ends.
    QWidget* keep(std::unique_ptr<QWidget> window) {
        // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
        QWidget* shown = window.get();
        owned.push_back(std::move(window));
        shown->show();
        // An EXPECT, because a gtest ASSERT returns without a value and cannot stand in a function
        // that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shown)) << shown->objectName().toStdString();
        return shown;
    }

    // Opens each state in turn and takes the census of its window.
    void take_census(const std::vector<WindowState>& states) {
        // The ASSERTs return from this function only: the states after a failed one are skipped,
        // but the calling test goes on with its next statement.
        for (const WindowState& s : states) {
            SCOPED_TRACE(s.name);
            QWidget* window = s.open();
            ASSERT_NE(window, nullptr) << s.name << " did not open";
            ASSERT_TRUE(window->isVisible()) << s.name << " is not on show";
            testsupport::expect_controls_in_sight(s.name, *window, s.options);
        }
    }

    // The item of the model tree at `path` (below the root), selected as a click selects it.
    void select_item(std::int32_t item) {
        // Calls the click handler directly with the item and the tree node found for it, so no
        // mouse event or scrolling of the tree is involved. The events it posts are then run, so
        // that the census sees their result.
        form->Treeview_display_list_process_node_click(
            item, OpenGL_treeview_list::node_of_item(*form->TreeView_display_list, item));
        QApplication::processEvents();
    }

    // Filled by keep and emptied in TearDown, so the windows of one test stay open side by side
    // while later ones are measured.
    std::vector<std::unique_ptr<QWidget>> owned;
};

// The annotation editor's deliberate overlaps.
CensusOptions annotation_overlaps() {
    CensusOptions o;
    // Each entry is a pair of controls and the reason. A control without a name goes by parent and
    // class, as in Frame_Color/QLabel. For the dots, 15 twips make a pixel at 96 dots an inch, so
    // rows 250 / 15 = 16.7 pixels apart are closer than a dot of 17 is high.
    o.overlaps = {
        {"QSplitter", "Frame_annotate", "the editor takes the client area over the view and the panels"},
        {"Frame_Color/QLabel", "lblForeColor", "the swatches stand inside their grey box"},
        {"Frame_Color/QLabel", "lblFillColor", "the swatches stand inside their grey box"},
        {"lblForeColor", "lblFillColor", "the foreground swatch overlaps the fill swatch"},
        {"lblDot", "shpDot_0", "the marker surrounds the chosen dot size"},
        {"shpDot_2", "shpDot_4", "dots of 17 pixels in rows of 250 twips (16.7 pixels)"},
        {"shpDot_3", "shpDot_5", "dots of 17 pixels in rows of 250 twips (16.7 pixels)"},
    };
    return o;
}

// The main window as it opens, with each of its right-hand frames, and with the
// annotation editor over it.
TEST_F(WindowCensus, TheMainWindowInEachOfItsStates) {
    // The states follow each other on the same main window, each starting from the one before. The
    // annotation editor comes last because it covers the view and the panels.
    const std::vector<WindowState> states = {
        {"main window", [&] { return form.get(); }, {}},
        {"main window, an item selected", [&] { select_item(6); return form.get(); }, {}},
        {"main window, lighting", [&] { form->menu_display_options[1]->trigger(); return form.get(); }, {}},
        {"annotation editor",
         [&] {
             form->menu_annotate->trigger();
             return form.get();
         },
         annotation_overlaps()},
    };
    take_census(states);
    // Leaves the annotation editor before the fixture is taken down. This runs even when
    // take_census stopped at a failed state.
    form->menu_annotate_file_exit->trigger();
}

// The feature editor's property frame hides its third row by its height for the
// bodies without one; the item frame's foot and the property frame's head overlap
// by 45 twips.
CensusOptions interpretation_options() {
    CensusOptions o;
    // This excuses controls cut off by the named frame's own height, a different matter from the
    // overlap of siblings below; the 45 twips there are 3 pixels at 15 twips to the pixel.
    o.hiding_frames = {{"Frame_properties", "the third row shows only for bodies with a shell"}};
    o.overlaps = {{"Frame_interp_item", "Frame_properties", "the frames' edges overlap as the editor places them"}};
    return o;
}

// The interpretation editor: both pages of the full editor for every body type,
// and the two quick definitions.
TEST_F(WindowCensus, TheInterpretationEditorOnEveryPageAndBodyType) {
    // A reference to the module's current feature, not a copy: it is reset and filled before the
    // editor opens, so that the editor has a body with a name and sizes to work on.
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = InterpretationFeature{};
    f.Description = "A body";
    f.Label = "B1";
    f.Length = 100;
    f.Width = 50;
    f.Depth = 20;
    // Unloads an editor left from before, then sets the mode and item, then shows: the state has
    // to be in place when show_editor runs. A null result is passed on for the caller to check.
    auto open = [&](std::int32_t mode) {
        Form_3D_interp::unload_editor();
        Form_3D_interp::state().mode = mode;
        Form_3D_interp::state().item_index = -1;
        Form_3D_interp::Form_3D_interp* editor = Form_3D_interp::show_editor(form.get());
        if (editor) EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        return editor;
    };
    Form_3D_interp::Form_3D_interp* editor = open(Form_3D_interp::kFullEditor);
    ASSERT_NE(editor, nullptr);
    // One state for each page and body type, so two pages and ten types would make twenty. They
    // hold the editor's pointer, so they must be run before open is called again, which unloads
    // that editor.
    std::vector<WindowState> states;
    // Counted from the list itself, so a body type added to the editor is covered without a change
    // here. The check below keeps an empty list from passing with nothing tested.
    const int types = editor->Combo_body_type->count();
    ASSERT_GT(types, 1);
    for (int page = 0; page < editor->Tab_feature->count(); ++page)
        for (int type = 0; type < types; ++type)
            states.push_back({"interpretation editor, page " + std::to_string(page) + ", body type " +
                                  editor->Combo_body_type->itemText(type).toStdString(),
                              [editor, page, type] {
                                  // Qt sends no change signal when the index is already the
                                  // current one, as can happen with type 0, so the handler is
                                  // called by hand to lay the frames out for the type.
                                  editor->Combo_body_type->setCurrentIndex(type);
                                  editor->Combo_body_type_Click();
                                  // Chosen last, so that the page on show is the one in the
                                  // state's name whatever the handler did.
                                  editor->Tab_feature->setCurrentIndex(page);
                                  return editor;
                              },
                              interpretation_options()});
    take_census(states);
    take_census({
        {"interpretation editor, drillhole", [&] { return open(Form_3D_interp::kQuickDrillhole); }, {}},
        {"interpretation editor, fault plane", [&] { return open(Form_3D_interp::kQuickFault); }, {}},
    });
}

// The dialogs of the sections, digitising, modelling, block models, presentation
// and the main window's own, each as its show opens it.
TEST_F(WindowCensus, TheDialogs) {
    sections::SectionLine line;
    ThreeD_Graphic_Item node_item;
    // The node table is set up before a node is allocated from it, and the current node is set
    // before the modelling node dialog is made, which takes no arguments.
    Module_inversion_modelling::init_modelling_node_table();
    Module_inversion_modelling::state().current_modelling_node =
        Module_inversion_modelling::allocate_modelling_node(node_item);
    // The field panel is also made without arguments and is described through this shared request,
    // so it is filled before the table runs. TearDown resets it.
    EditDataRequest& request = edit_data_request();
    request.caption = "Edit Data";
    request.mode = EditDataRequest::kFieldPanel;
    request.count = 5;
    // The request's fields count from 1, so the empty first label keeps the index of a label equal
    // to that of its field.
    const char* labels[] = {"", "Number of cells", "Body name", "Rock type", "Draw as wire frame", "Colour"};
    for (int i = 1; i <= 5; ++i) {
        // Gives the five fields the kinds 0 to 4, so one panel shows five different kinds: Number
        // of cells gets 0 and Colour gets 4.
        request.kind[static_cast<std::size_t>(i)] = i - 1;
        request.label[static_cast<std::size_t>(i)] = labels[i];
        request.minimum[static_cast<std::size_t>(i)] = EditDataRequest::kNoLimit;
        request.maximum[static_cast<std::size_t>(i)] = EditDataRequest::kNoLimit;
    }
    // Belongs to the third field, Rock type, of kind 2.
    request.text[3] = "Granite&*Schist&Basalt";
    // The dialogs are made one after another, each when its state is opened, and stay open until
    // the test ends. The locator comes from its own function instead of keep, and TearDown closes
    // it by its own call.
    take_census({
        {"define section", [&] { return keep(std::make_unique<sections::Form_define_section>(line, 2, 1)); }, {}},
        {"define section line", [&] { return keep(std::make_unique<sections::Form_define_section>(line, 1, 0)); },
         {}},
        {"digitising", [&] { return keep(std::make_unique<sections::Form_section_digitise>()); }, {}},
        {"locator", [&] { return sections::show_locator_window(); }, {}},
        {"drillhole data", [&] { return keep(std::make_unique<sections::Form_drillhole_data_display>()); }, {}},
        {"modelling node", [&] { return keep(std::make_unique<Form_modelling_node>()); }, {}},
        {"create mesh", [&] { return keep(std::make_unique<Form_create_mesh>()); }, {}},
        {"facet body statistics",
         [&] { return keep(std::make_unique<Form_facet_body_statistics>(*form->TreeView_display_list)); }, {}},
        {"block model", [&] { return keep(std::make_unique<Form_VPMG_model>()); }, {}},
        {"rock properties", [&] { return keep(std::make_unique<Form_rock_properties>()); }, {}},
        {"add node", [&] { return keep(std::make_unique<Form_utility_add_node>(*form->TreeView_display_list)); }, {}},
        {"append selection", [&] { return keep(std::make_unique<Form_ChatSynchroniseModel>()); }, {}},
        {"about", [&] { return keep(std::make_unique<frmAbout>()); }, {}},
        {"find file", [&] { return keep(std::make_unique<Form_find_file>()); }, {}},
        {"edit data, a field panel", [&] { return keep(std::make_unique<Form_utility_edit_control>()); }, {}},
        {"material colour", [&] { return keep(std::make_unique<Form_openGL_colour>(form.get())); }, {}},
        {"world scale",
         [&] {
             // One dialog class serves this state and the two after it. The mode is set inside the
             // lambda, just before the dialog is made; setting all three while building the table
             // would leave the last one in force for each.
             Form_VRML::state().VRMLDialogMode = Form_VRML::kWorldScalePage;
             return keep(std::make_unique<Form_VRML_dialog>());
         },
         {}},
        {"mesh graticule",
         [&] {
             Form_VRML::state().VRMLDialogMode = Form_VRML::kMeshDefinitionPage;
             return keep(std::make_unique<Form_VRML_dialog>());
         },
         {}},
        {"model mesh",
         [&] {
             Form_VRML::state().VRMLDialogMode = Form_VRML::kBlockModelMeshPage;
             return keep(std::make_unique<Form_VRML_dialog>());
         },
         {}},
    });
}

// The section window as View > Define Section Window > New opens it, and the plan
// and slave-section windows its buttons open.
TEST_F(WindowCensus, TheSectionPlanAndSlaveSectionWindows) {
    auto* menu = form->findChild<QMenu*>("menu_view_section_start");
    ASSERT_NE(menu, nullptr);
    // Set up before the action is triggered: trigger() runs the connected slots before it returns,
    // so an answer given afterwards would come too late for the definition that is asked for.
    sectionstest::answer_define_section();
    menu->actions()[0]->trigger();
    sections::Form_section* section = sections::section_window();
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(section));
    // Passes a null pointer through, so that take_census reports the window as not opened instead
    // of the wait failing on it.
    auto shown = [](QWidget* w) {
        if (w) EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        // qWait keeps the event loop running, so timers started on opening can fire. Being exposed
        // is not enough, as the controls may not yet have their final places.
        QTest::qWait(400);  // the windows' deferred layouts
        return w;
    };
    take_census({
        {"section", [&] { return shown(section); }, {}},
        {"plan",
         [&] {
             // The plan is opened from the section window, as is the slave section, so that window
             // has to stay open through the whole table. The new window is asked for only after
             // the trigger.
             section->buttons[sections::Form_section::kButtonShowPlan]->trigger();
             return shown(sections::plan_window());
         },
         {}},
        {"slave section",
         [&] {
             section->buttons[sections::Form_section::kButtonSlaveSection]->trigger();
             return shown(sections::slave_section_window());
         },
         {}},
    });
}

// The point transform dialog on each of its tabs. The boxes and labels of a tab
// stand on the tab control as its tab shows them (the other tab's are hidden), so
// each lies over `Tab_transform_type` on purpose.
TEST_F(WindowCensus, ThePointTransformDialogOnEachTab) {
    // Set before the dialog is made, as the dialog is given no arguments and the state is shared.
    Form_define_point_transform::state().transform_kind = 0;
    auto* dialog = static_cast<Form_define_point_transform*>(keep(std::make_unique<Form_define_point_transform>()));
    // Builds the exemptions from what is visible at the moment of the call, so it has to be called
    // after the tab has been switched. The command buttons are left out, so one of them lying over
    // the tab control is still reported.
    auto on_tab = [dialog] {
        CensusOptions o;
        // Only direct children are siblings of the tab control; a control deeper down is compared
        // within its own parent.
        for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w != dialog->Tab_transform_type && !w->objectName().startsWith("Command_"))
                o.overlaps.push_back({w->objectName(), "Tab_transform_type", "the tab's boxes stand on the tab"});
        return o;
    };
    for (int tab = 0; tab < dialog->Tab_transform_type->count(); ++tab) {
        dialog->Tab_transform_type->setCurrentIndex(tab);
        QApplication::processEvents();
        // A table of one state for each tab, because the exemptions differ from tab to tab and
        // have to be worked out with that tab on show.
        take_census({{"define point transform, tab " + dialog->Tab_transform_type->tabText(tab).toStdString(),
                      [dialog] { return dialog; }, on_tab()}});
    }
}

// The Movie Maker with its event list.
TEST_F(WindowCensus, TheMovieMaker) {
    form->menu_create_movie->trigger();
    // Read after the trigger, which opens the window; the null check covers an action that opened
    // none.
    Form_movie* movie = form->Form_movie_window;
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(movie));
    take_census({{"movie maker", [&] { return movie; }, {}}});
    // An event begun on the first row, with each kind's frame in turn (the Modify
    // Graphic Item frame shows the model's tree to pick the item from).
    movie->Grid_movie_DblClick(1);
    ASSERT_TRUE(movie->Frame_event->isVisible());
    std::vector<WindowState> states;
    for (int kind = 0; kind < movie->Combo_event->count(); ++kind)
        states.push_back({"movie maker, event " + movie->Combo_event->itemText(kind).toStdString(),
                          [movie, kind] {
                              // As with the body types, the handler is called by hand because
                              // choosing the index that is already current sends no signal.
                              movie->Combo_event->setCurrentIndex(kind);
                              movie->Combo_event_Click();
                              return movie;
                          },
                          {}});
    take_census(states);
    // Drops the event begun above, so that no half-made event is left when the fixture closes the
    // windows.
    movie->Command_cancel_event_Click();
}

} // namespace
