// Controls placed from twips: their names, the control-array index they carry,
// and the behaviour each kind is made with (lists without typing, buttons that
// Enter in a text box does not press).
#include "gridview/coordsys/dialogs/TwipsControls.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace TwipsControls;

// An index of -1 makes a single control, while 0 is already a real array index. The test asks
// isValid() because an absent property also converts to 0 and would pass for element 0.
TEST(TwipsControls, ArrayElementsCarryTheirIndexFromZeroAndSingleControlsNone) {
    QDialog parent;
    struct Case {
        int index;
        bool has_index;
    };
    for (const Case c : {Case{-1, false}, Case{0, true}, Case{1, true}, Case{5, true}}) {
        QGroupBox* g = group(&parent, "Frame_scale_point", "Point", 120, 900, 6740, 1400, c.index);
        EXPECT_EQ(g->objectName().toStdString(), "Frame_scale_point");
        EXPECT_EQ(g->property("Index").isValid(), c.has_index) << c.index;
        if (c.has_index) EXPECT_EQ(g->property("Index").toInt(), c.index);
        QLineEdit* b = box(&parent, "Text_grid_east", 1560, 390, 1650, 300, true, c.index);
        EXPECT_EQ(b->property("Index").isValid(), c.has_index) << c.index;
    }
}

TEST(TwipsControls, ListsTakeNoTypingAndEnterInATextBoxPressesNoButton) {
    QDialog dialog;
    QComboBox* list = combo(&dialog, "Combo_datum", 120, 120, 3000);
    EXPECT_FALSE(list->isEditable());
    QLineEdit* text = box(&dialog, "Text_value", 120, 600, 1500);
    QPushButton* first = button(&dialog, "Command_first", "First", 120, 1200, 1200);
    QPushButton* second = button(&dialog, "Command_second", "Second", 1500, 1200, 1200);
    EXPECT_FALSE(first->autoDefault());
    EXPECT_FALSE(second->autoDefault());
    dialog.resize(400, 200);
    dialog.show();
    // The key click below needs a shown window, so the test stops here if the dialog never
    // appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy first_pressed(first, &QPushButton::clicked);
    QSignalSpy second_pressed(second, &QPushButton::clicked);
    // Focus passes through a button first, because an auto-default button can become the dialog's
    // default on getting focus, and Enter in the text box would then press it.
    second->setFocus();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(first_pressed.count(), 0);
    EXPECT_EQ(second_pressed.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(TwipsControls, FifteenTwipsAPixelAtTheTestScreensDensity) {
    QDialog parent;
    QPushButton* b = button(&parent, "Command_done", "Done", 1500, 300, 1200);
    // Each side is the twips divided by 15: 1500 gives 100, 300 gives 20, 1200 gives 80 and the
    // default height 375 gives 25.
    EXPECT_EQ(b->geometry(), QRect(100, 20, 80, 25));  // 375 twips high by default
    // These two values sit on either side of the half pixel: 22 / 15 is 1.47 and gives 1, 23 / 15
    // is 1.53 and gives 2, so truncation would fail the second.
    EXPECT_EQ(pixels(22.0), 1);
    EXPECT_EQ(pixels(23.0), 2);
    EXPECT_EQ(twips(7), 105);
}

} // namespace
