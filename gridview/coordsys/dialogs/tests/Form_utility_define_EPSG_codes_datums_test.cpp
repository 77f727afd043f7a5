// The datum side of the "EPSG Codes" dialog over the fixture registry: the
// transformations at a CRS's base CRS grouped by target, one shown, the
// checks, the add frame's places and heights, storing, inverting and the
// refusals.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

#include "DialogPictures.h"
#include "EpsgDialogFixture.h"
#include "base/BasicNumbers.h"
#include "gridview/coordsys/CoordsysSettings.h"

namespace {

using Module_projections::coordsys_state;
using Dialog = Form_utility_define_EPSG_codes;
using epsg_dialog_test::EpsgDialog;

// Adds to the base fixture a starting CRS that has datum operations, and helpers to list a combo
// box and to reach an operation by its code.
class DatumSide : public EpsgDialog {
protected:
    void SetUp() override {
        EpsgDialog::SetUp();
        coordsys_state().viewer_epsg_code = 28355;  // GDA94 / MGA zone 55, base CRS 4283
    }
    // Joins the entries with commas, so a single comparison checks both the contents and the order
    // of a combo box.
    static std::string items(const QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        return l.join(",").toStdString();
    }
    // Shows operation `code` of the datum side.
    static void show_operation(Dialog& d, const QString& code) {
        // The code box lists only the chosen target's operations, so each target is selected in
        // turn before its codes are searched. For 1150 the first target, GDA94, gives -1 and the
        // second, WGS 84, gives index 2. An unknown code is reported as a failure, and the last
        // target stays selected.
        for (int t = 0; t < d.Combo_datum_transform[0]->count(); ++t) {
            d.Combo_datum_transform[0]->setCurrentIndex(t);
            const int i = d.Combo_datum_transform[1]->findText(code);
            if (i >= 0) return d.Combo_datum_transform[1]->setCurrentIndex(i);
        }
        ADD_FAILURE() << "no operation " << code.toStdString();
    }
};

TEST_F(DatumSide, OperationsAtTheBaseCrsGroupedByTarget) {
    Dialog d;
    d.show();
    QTest::mouseClick(d.Command_View_Datum_Transforms, Qt::LeftButton);
    EXPECT_TRUE(d.Frame_datum_transforms->isVisible());
    // Targets in order of first appearance in the registry; codes in registry
    // order; the first operation of the first target shown.
    EXPECT_EQ(items(d.Combo_datum_transform[0]), "GDA94,WGS 84");
    EXPECT_EQ(items(d.Combo_datum_transform[1]), "1458,1459,1460,1594,1595,5827,15979,1278,1280,1279");
    EXPECT_EQ(d.Text_datum_transform_name->text().toStdString(), "1458: AGD66 to GDA94 (2)");
    EXPECT_EQ(d.Text_source_projection->text().toStdString(), "4202");
    EXPECT_EQ(d.Text_source_projection_name->text().toStdString(), "AGD66");
    EXPECT_EQ(d.Text_target_projection->text().toStdString(), "4283");
    // isHidden() tells whether the frame itself was hidden, whatever its parents do, so it also
    // works in tests that never show the dialog; isVisible() needs the dialog to be shown.
    EXPECT_FALSE(d.Frame_rotations->isHidden());
    EXPECT_TRUE(d.Frame_ordinates->isHidden());

    // Choosing another target refills the code list and shows that target's first operation, 9688,
    // without a further selection.
    d.Combo_datum_transform[0]->setCurrentIndex(1);
    EXPECT_EQ(items(d.Combo_datum_transform[1]), "9688,990505,1150,990503,990504,990506");
    EXPECT_EQ(d.Text_datum_transform_name->text().toStdString(), "9688: GDA94 to WGS 84 (2)");
    show_operation(d, "1150");
    EXPECT_EQ(d.Text_datum_transform_name->text().toStdString(), "1150: GDA94 to WGS 84 (1)");
    EXPECT_EQ(d.Text_dx->text().toStdString(), "0.0000");
    // A rotation the operation does not have is left blank, unlike a translation that is present
    // and zero, which shows as 0.0000.
    EXPECT_EQ(d.Text_rx->text().toStdString(), "");
    EXPECT_TRUE(d.Frame_rotations->isHidden());  // translations only
    // 990505's milliarc-seconds and parts per billion are shown converted.
    show_operation(d, "990505");
    // The boxes use arc-seconds and parts per million, so each value is divided by 1000: about
    // -39.5 milliarc-seconds shows as -0.0395, and about -10 parts per billion as -0.0100.
    EXPECT_EQ(d.Text_rx->text().toStdString(), "-0.0395");
    EXPECT_EQ(d.Text_sc->text().toStdString(), "-0.0100");
    show_operation(d, "1280");
    EXPECT_EQ(d.Text_datum_transform_name->text().toStdString(), "1280: AGD84 to GDA94 (2)");
    EXPECT_EQ(d.Text_source_projection_name->text().toStdString(), "AGD84");
    EXPECT_EQ(d.Text_dx->text().toStdString(), "-117.7630");
    EXPECT_EQ(d.Text_rx->text().toStdString(), "-0.2920");
    EXPECT_EQ(d.Text_sc->text().toStdString(), "-0.1910");
    EXPECT_FALSE(d.Frame_rotations->isHidden());
    EXPECT_FALSE(d.Text_datum_transform_remarks->toPlainText().isEmpty());
    const QImage picture = dialog_pictures::grab(d, "epsg_codes_datum_side");
    EXPECT_GT(dialog_pictures::colour_count(picture), 8);
    EXPECT_EQ(dialog_pictures::misplaced_controls(*d.Frame_datum_transforms), std::vector<std::string>{});
    QTest::mouseClick(d.Command_done_datum_transform, Qt::LeftButton);
    EXPECT_FALSE(d.Frame_datum_transforms->isVisible());
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(DatumSide, ABaseCrsWithoutOperationsSaysSo) {
    // A CRS whose base CRS has no operations: the view button gives a message and the datum frame
    // stays closed.
    coordsys_state().viewer_epsg_code = 990007;
    Dialog d;
    QTest::mouseClick(d.Command_View_Datum_Transforms, Qt::LeftButton);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"There are no datum transforms defined for this projection"});
    EXPECT_TRUE(d.Frame_datum_transforms->isHidden());
}

TEST_F(DatumSide, ChecksTheSelectionFramesValuesInOrder) {
    struct Case {
        // A pointer to member, so that the table can name a box before it is applied to the dialog
        // as d.*c.box.
        QLineEdit* Dialog::*box;
        const char* text;
        const char* message;  // nullptr: passes
    };
    // Blank is refused for the translations (dx) but passes for the rotations (rx), which may be
    // absent. A decimal comma fails, while an exponent such as 1e-3 is accepted.
    const Case cases[] = {
        {&Dialog::Text_dx, "", "The dx value is invalid"},  {&Dialog::Text_dy, "x", "The dy value is invalid"},
        {&Dialog::Text_dz, "1,5", "The dz value is invalid"}, {&Dialog::Text_rx, "", nullptr},
        {&Dialog::Text_ry, "r", "The ry value is invalid"},  {&Dialog::Text_rz, "-", "The rz value is invalid"},
        {&Dialog::Text_sc, "ppm", "The SC value is invalid"}, {&Dialog::Text_rx, "1e-3", nullptr},
    };
    Dialog d;
    QTest::mouseClick(d.Command_View_Datum_Transforms, Qt::LeftButton);
    show_operation(d, "1280");
    for (const Case& c : cases) {
        ui_->calls.clear();
        // Every case starts from valid translations and blank rotations and scale, so a message
        // can come only from the box changed next.
        for (QLineEdit* b : {d.Text_dx, d.Text_dy, d.Text_dz}) b->setText("1.5");
        for (QLineEdit* b : {d.Text_rx, d.Text_ry, d.Text_rz, d.Text_sc}) b->setText("");
        (d.*c.box)->setText(c.text);
        // 9 is neither outcome, so the check must write the status on success as well as on
        // failure.
        int32_t status = 9;
        d.check_datum_values(status);
        EXPECT_EQ(status, c.message ? -1 : 0) << c.text;
        EXPECT_EQ(ui_->messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

// A seven-value operation opens the add frame below the rotations (10500
// twips high); its values may equal a stored shift; an inverted one is new.
TEST_F(DatumSide, AddingASevenValueShiftAndItsInverse) {
    Dialog d;
    d.show();
    QTest::mouseClick(d.Command_View_Datum_Transforms, Qt::LeftButton);
    show_operation(d, "1280");
    QTest::mouseClick(d.Command_create_new_datum, Qt::LeftButton);
    // The tolerance of 15 twips is one pixel at 96 pixels per inch (1440 / 96), which allows for
    // rounding to whole pixels.
    EXPECT_NEAR(d.height_twips(), 10500, 15);
    EXPECT_TRUE(d.Frame_add_datum_to_list->isVisible());
    EXPECT_EQ(d.Frame_add_datum_to_list->pos(), d.Frame_ordinates->pos());
    // While a shift is being added the selection is locked, so the operation being copied cannot
    // be changed underneath; the button that opened the add frame stays enabled.
    EXPECT_FALSE(d.Frame_datum_selection->isEnabled());
    EXPECT_TRUE(d.Command_create_new_datum->isEnabled());
    EXPECT_EQ(d.Text_new_datum_name->text().toStdString(), "AGD84 to GDA94");
    EXPECT_EQ(d.Text_description->text(), d.Text_datum_transform_method->text());
    EXPECT_EQ(d.Text_datum_dx->text().toStdString(), "-117.7630");
    EXPECT_EQ(d.Text_datum_sc->text().toStdString(), "-0.1910");
    EXPECT_FALSE(d.datum_inverted());
    const QImage picture = dialog_pictures::grab(d, "epsg_codes_add_datum");
    EXPECT_GT(dialog_pictures::colour_count(picture), 8);
    EXPECT_EQ(dialog_pictures::misplaced_controls(*d.Frame_add_datum_to_list), std::vector<std::string>{});

    // The built-in "AGD84 to GDA 94" holds these very values.
    QTest::mouseClick(d.Command_add_new_datum, Qt::LeftButton);
    ASSERT_EQ(ui_->messages().size(), 1u);
    // rfind(prefix, 0) returning 0 means the message starts with this text; the name of the
    // matching datum follows it.
    EXPECT_EQ(ui_->messages()[0].rfind("The specified parameters are the same as the datum: ", 0), 0u);

    // Inverted, it is new; the add frame's own boxes are never read.
    ui_->calls.clear();
    QTest::mouseClick(d.Command_invert_datum_shift, Qt::LeftButton);
    EXPECT_TRUE(d.datum_inverted());
    EXPECT_EQ(d.Text_new_datum_name->text().toStdString(), "GDA94 to AGD84");
    DatumTransformEntry inverse;
    // The expected inverse is worked out separately from the values of operation 1280. The names
    // "x" play no part, since only the numbers are compared.
    Module_projections::set_datum_parameters(inverse, "x", "x", -117.763, -51.51, 139.061, -0.292, -0.443, -0.277,
                                             -0.191);
    Module_projections::invert_datum_transform(inverse);
    // Exact equality is intended: the dialog must invert the full values read, not the four
    // decimals shown in its boxes.
    EXPECT_EQ(d.current_datum().dx, inverse.dx);
    EXPECT_EQ(d.current_datum().rz, inverse.rz);
    EXPECT_EQ(d.Text_datum_dx->text().toStdString(), base::Format(inverse.dx, "0.0000"));
    EXPECT_NEAR(inverse.dx, 117.763, 1e-3);  // the rotation's second-order part
    // A decoy: if the add frame's boxes were read on saving, 999 would be stored instead of the
    // inverse's dx.
    d.Text_datum_dx->setText("999");
    QTest::mouseClick(d.Command_add_new_datum, Qt::LeftButton);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"The datum transform has been saved"});
    const auto stored = CoordsysSettings::read("DatumTransform", "GDA94 to AGD84");
    ASSERT_TRUE(stored);
    // The setting is stored under the shift's name, and its text begins with dx at full precision
    // followed by a semicolon.
    EXPECT_EQ(stored->rfind(base::Str(inverse.dx) + ";", 0), 0u) << *stored;
    // The same again is refused by the stored name.
    ui_->calls.clear();
    // The values now match the entry stored just before, so the duplicate check has to include
    // shifts saved while the dialog is open.
    QTest::mouseClick(d.Command_add_new_datum, Qt::LeftButton);
    EXPECT_EQ(ui_->messages(),
              std::vector<std::string>{"The specified parameters are the same as the datum: GDA94 to AGD84"});

    // Twice inverted gives back the name and, to rounding, the values read.
    QTest::mouseClick(d.Command_invert_datum_shift, Qt::LeftButton);
    EXPECT_EQ(d.Text_new_datum_name->text().toStdString(), "AGD84 to GDA94");
    EXPECT_NEAR(d.current_datum().dx, -117.763, 1e-6);
    EXPECT_NEAR(d.current_datum().rx, -0.292, 1e-9);
    EXPECT_NEAR(d.current_datum().sc, -0.191, 1e-9);
    // The ninth element holds the scale as a factor, 1 + sc / 10^6, so -0.191 ppm gives
    // 0.999999809.
    EXPECT_NEAR(d.current_datum().datum[8], 1 - 0.191e-6, 1e-12);  // defined through DEFINE_DATUM

    // Done reverses the opening: the window shrinks from 10500 to 8930 twips, the selection is
    // unlocked and the add frame disappears.
    QTest::mouseClick(d.Command_done_add_datum_to_list, Qt::LeftButton);
    EXPECT_NEAR(d.height_twips(), 8930, 15);
    EXPECT_TRUE(d.Frame_datum_selection->isEnabled());
    EXPECT_FALSE(d.Frame_add_datum_to_list->isVisible());
}

// Translations only: the add frame covers them (8170 twips high); blank and
// "none" names store nothing; Done of the datum side while adding keeps the
// add frame for the next view.
TEST_F(DatumSide, AddingAThreeValueShiftAndTheRefusals) {
    Dialog d;
    d.show();
    QTest::mouseClick(d.Command_View_Datum_Transforms, Qt::LeftButton);
    show_operation(d, "1278");
    EXPECT_TRUE(d.Frame_rotations->isHidden());
    QTest::mouseClick(d.Command_create_new_datum, Qt::LeftButton);
    EXPECT_NEAR(d.height_twips(), 8170, 15);
    // pos() is relative to a widget's own parent, so the translation frame's corner is mapped into
    // the datum frame before the two positions are compared.
    EXPECT_EQ(d.Frame_add_datum_to_list->pos(), d.Frame_translate->mapTo(d.Frame_datum_transforms, QPoint(0, 0)));
    EXPECT_EQ(d.Text_datum_rx->text().toStdString(), "0.0000");  // absent rotations are 0

    struct Case {
        const char* name;
        const char* description;
        const char* message;  // nullptr: none
    };
    // Text made only of spaces counts as missing, for the name and the description alike. "None"
    // is reserved in any letter case and is turned down without a message.
    const Case cases[] = {
        {"  ", "x", "No datum name has been specified"},
        {"AGD66 to GDA94", " ", "No datum description has been specified"},
        {"nOnE", "x", nullptr},
    };
    for (const Case& c : cases) {
        ui_->calls.clear();
        d.Text_new_datum_name->setText(c.name);
        d.Text_description->setText(c.description);
        QTest::mouseClick(d.Command_add_new_datum, Qt::LeftButton);
        EXPECT_EQ(ui_->messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    // With no message to go by, the settings are read to confirm that the refused name was not
    // stored.
    EXPECT_FALSE(CoordsysSettings::read("DatumTransform", "nOnE"));

    // The datum side is closed here without Done in the add frame, so adding is still under way.
    // On the next view the add frame is back and the selection is still locked.
    QTest::mouseClick(d.Command_done_datum_transform, Qt::LeftButton);
    EXPECT_FALSE(d.Frame_datum_transforms->isVisible());
    QTest::mouseClick(d.Command_View_Datum_Transforms, Qt::LeftButton);
    EXPECT_TRUE(d.Frame_add_datum_to_list->isVisible());
    EXPECT_FALSE(d.Frame_datum_selection->isEnabled());
}

// A scale difference of -10^6 ppm (a zero scale) has no inverse: refused with
// its message, the values as they were.
TEST_F(DatumSide, AZeroScaleIsNotInverted) {
    Dialog d;
    QTest::mouseClick(d.Command_View_Datum_Transforms, Qt::LeftButton);
    show_operation(d, "1280");
    // The scale factor becomes 1 + (-1000000) / 10^6 = 0. It is typed before the add frame opens,
    // because the shift is taken from the selection's boxes at that point, as the stored sc of
    // -1e6 below shows.
    d.Text_sc->setText("-1000000");
    QTest::mouseClick(d.Command_create_new_datum, Qt::LeftButton);
    ui_->calls.clear();
    QTest::mouseClick(d.Command_invert_datum_shift, Qt::LeftButton);
    ASSERT_EQ(ui_->messages().size(), 1u);
    // Only part of the message is matched, so the words around it may change.
    EXPECT_NE(ui_->messages()[0].find("Division by zero"), std::string::npos) << ui_->messages()[0];
    // A failed inversion must be all or nothing: the values, the boxes, the inverted flag and the
    // name all stay as they were before the click.
    EXPECT_EQ(d.current_datum().dx, -117.763);
    EXPECT_EQ(d.current_datum().sc, -1e6);
    EXPECT_EQ(d.Text_datum_dx->text().toStdString(), "-117.7630");
    EXPECT_FALSE(d.datum_inverted());
    EXPECT_EQ(d.Text_new_datum_name->text().toStdString(), "AGD84 to GDA94");
}

// Zero shifts equal the "None" entry.
TEST_F(DatumSide, ZeroShiftIsTheNoneEntry) {
    Dialog d;
    QTest::mouseClick(d.Command_View_Datum_Transforms, Qt::LeftButton);
    // Operation 1150 has zero translations and no rotations or scale. Absent values are taken as
    // 0, so all seven numbers equal those of the "None" entry and the shift is refused as a
    // duplicate.
    show_operation(d, "1150");
    QTest::mouseClick(d.Command_create_new_datum, Qt::LeftButton);
    QTest::mouseClick(d.Command_add_new_datum, Qt::LeftButton);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"The specified parameters are the same as the datum: None"});
}

} // namespace
