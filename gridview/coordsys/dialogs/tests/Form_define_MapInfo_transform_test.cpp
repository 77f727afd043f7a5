// The "Define MapInfo Projection" dialog driven as a user drives it: the two
// lists, the page a system loads, the check's messages, the CoordSys clause
// (read back by GDAL against GDAL's own reading of the system's line), the
// results of Continue, Cancel and the close box, and the restored choice.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <map>
#include <set>

#include "DialogPictures.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/Form_define_MapInfo_transform.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using Module_projections::coordsys_state;
using Dialog = Form_define_MapInfo_transform;

class MapInfoDialog : public ::testing::Test {
protected:
    void SetUp() override {
        coordsys_state() = Module_projections::CoordsysState{};
        Module_projections::build_reference_tables();
        read_list("");
    }
    // The MapInfo projection list from a file ("" the built-in list).
    static void read_list(const std::string& path) {
        int32_t status = -1;
        load_coordinate_file::read_mapinfo_projection_file(path, 0, status);
        ASSERT_EQ(status, 0);
        load_coordinate_file::read_mapinfo_projection_file(path, 1, status);
        ASSERT_EQ(status, 0);
    }
    // Chooses a group and a system (1-based) as a user picks them.
    static void choose(Dialog& d, int group, int system) {
        d.Combo_group->setCurrentIndex(group - 1);
        d.Combo_system->setCurrentIndex(system - 1);
    }
    static std::string clause(Dialog& d) {
        d.Text_coordsys->clear();
        QTest::mouseClick(d.Command_display_string, Qt::LeftButton);
        return d.Text_coordsys->text().toStdString();
    }
    static std::vector<QLineEdit*> parameters(Dialog& d) {
        return {d.Text_longitude_origin, d.Text_latitude_origin, d.Text_parallel_1, d.Text_parallel_2, d.Text_azimuth,
                d.Text_scale,            d.Text_false_east,      d.Text_false_north, d.Text_range};
    }
    platform::ScopedScriptedUi ui_;
    testsupport::TempDir dir_;
};

TEST_F(MapInfoDialog, OpensOnTheFirstGroupWithItsFirstSystemLoaded) {
    Dialog d;
    EXPECT_EQ(d.windowTitle(), "Projection Definitions");
    ASSERT_EQ(d.Combo_group->count(), 4);
    EXPECT_EQ(d.Combo_group->currentText(), "--- Non-Earth ---");
    ASSERT_EQ(d.Combo_system->count(), 8);
    EXPECT_EQ(d.Combo_system->currentText(), "Non-Earth (inches)");
    EXPECT_EQ(d.Combo_projection->currentText(), "Non-Earth");
    EXPECT_EQ(d.Combo_units->currentText(), "Inches");
    EXPECT_EQ(d.Label_MapInfoString->text(), "\"Non-Earth (inches)\", 0, 2");
    for (QLineEdit* b : parameters(d)) {
        EXPECT_EQ(b->text(), "NA");
        EXPECT_FALSE(b->isEnabled());
    }
    EXPECT_EQ(d.Combo_ellipsoid->count(), 58);
    EXPECT_EQ(d.Combo_datum->count(), 191);
    EXPECT_EQ(d.Combo_units->count(), 13);
    EXPECT_TRUE(d.Option_display_style[0]->isChecked());
    EXPECT_EQ(clause(d), " CoordSys NonEarth Units \"in\", 0, 2");
    EXPECT_EQ(coordsys_state().mapinfo_group_index, 1);
    EXPECT_EQ(coordsys_state().mapinfo_system_index, 1);
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(MapInfoDialog, TransverseMercatorSystemFillsThePageAndItsClause) {
    Dialog d;
    choose(d, 4, 55);
    EXPECT_EQ(d.Combo_system->currentText(), "UTM Zone 55, Southern Hemisphere (WGS 84)");
    EXPECT_EQ(d.Combo_projection->currentText(), "Transverse Mercator (also known as Gauss-Kruger)");
    EXPECT_EQ(d.Combo_datum->currentText(), "World Geodetic System 1984 (WGS 84)");
    EXPECT_EQ(d.Text_name->text(), "World Geodetic System 1984 (WGS 84)");
    EXPECT_EQ(d.Text_region->text(), "Worldwide");
    EXPECT_TRUE(d.Text_name->isReadOnly());  // shown only
    EXPECT_TRUE(d.Text_region->isReadOnly());
    EXPECT_EQ(d.Combo_ellipsoid->currentText(), "WGS 84");
    EXPECT_EQ(d.Combo_units->currentText(), "Meters");
    const std::vector<QString> shown = {"147", "0", "NA", "NA", "NA", "0.9996", "500000", "10000000", "NA"};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(parameters(d)[i]->text(), shown[i]) << i;
        EXPECT_EQ(parameters(d)[i]->isEnabled(), shown[i] != "NA") << i;
    }
    EXPECT_EQ(clause(d), "  CoordSys Earth Projection  8,104, 7, 147, 0, 0.9996, 500000, 10000000");
    // Typed texts reach the clause as typed.
    d.Text_scale->setText(" 9.996E-1 ");
    EXPECT_EQ(clause(d), "  CoordSys Earth Projection  8,104, 7, 147, 0,  9.996E-1 , 500000, 10000000");
    const QImage picture = dialog_pictures::grab(d, "define_mapinfo_projection_planar");
    EXPECT_GT(dialog_pictures::colour_count(picture), 8);
    EXPECT_EQ(dialog_pictures::misplaced_controls(d), std::vector<std::string>{});
    d.Option_display_style[1]->click();
    EXPECT_EQ(dialog_pictures::misplaced_controls(d), std::vector<std::string>{});
}

TEST_F(MapInfoDialog, CheckNamesTheFirstBadBoxInTheProjectionsOrder) {
    struct Case {
        int projection_row;  // 0-based row of the projection list; -2 keeps the system's
        const char* box;
        const char* text;
        bool clear_units;
        const char* message;
    };
    const Case cases[] = {
        {-2, "Text_longitude_origin", "abc", false, "The specified longitude origin is invalid"},
        {-2, "Text_latitude_origin", "", false, "The specified latitude origin is invalid"},
        {-2, "Text_scale", "1,0", false, "The specified scale is invalid"},
        {-2, "Text_false_east", "5e", false, "The specified false easting is invalid"},
        {-2, "Text_false_north", "NA", false, "The specified false northing is invalid"},
        {-2, "Text_azimuth", "x", false, nullptr},  // not a parameter of projection 8
        {-2, nullptr, nullptr, true, "The specified units are invalid"},
        {0, nullptr, nullptr, true, "The specified units are invalid"},  // Non-Earth, the list's first
        {16, "Text_parallel_2", "south", false, "The specified standard parallel 2 is invalid"},  // Lambert 3
        {12, "Text_azimuth", "-", false, "The specified azimuth is invalid"},                     // Hotine 7
        {14, "Text_range", "", false, "The specified range is invalid"},                         // LAEA polar 4
    };
    for (const Case& c : cases) {
        ui_->calls.clear();
        Dialog d;
        choose(d, 4, 55);
        if (c.projection_row >= 0) d.Combo_projection->setCurrentIndex(c.projection_row);
        if (c.box) d.findChild<QLineEdit*>(c.box)->setText(c.text);
        if (c.clear_units) d.Combo_units->setCurrentIndex(-1);
        int32_t status = 9;
        d.check_coordinate_projection_definitions(status);
        if (c.message) {
            EXPECT_EQ(status, -1) << c.message;
            EXPECT_EQ(ui_->messages(), std::vector<std::string>{c.message});
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(ui_->calls.empty());
        }
    }
}

// A check that fails leaves the shown clause as it was; with no projection
// types at all the check fails without a message and Continue keeps the
// dialog open.
TEST_F(MapInfoDialog, AFailedCheckShowsNoClauseAndAnEmptyProjectionListFailsSilently) {
    {
        Dialog d;
        choose(d, 4, 55);
        const std::string shown = clause(d);
        ASSERT_FALSE(shown.empty());
        d.Text_scale->setText("x");
        QTest::mouseClick(d.Command_display_string, Qt::LeftButton);
        EXPECT_EQ(d.Text_coordsys->text().toStdString(), shown);
        EXPECT_EQ(ui_->messages(), std::vector<std::string>{"The specified scale is invalid"});
    }
    ui_->calls.clear();
    coordsys_state().projection_type_count = 0;
    coordsys_state().mapinfo_coordsys = "kept";
    Dialog d;
    ASSERT_EQ(d.Combo_projection->count(), 0);
    int32_t status = 9;
    d.check_coordinate_projection_definitions(status);
    EXPECT_EQ(status, -1);
    d.show();
    QTest::mouseClick(d.Command_save, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(coordsys_state().mapinfo_coordsys, "kept");
    EXPECT_TRUE(ui_->calls.empty());
}

// Members of a group that name no entry of the list (0, or past its end) are
// left out of the system list.
TEST_F(MapInfoDialog, SystemsTheListLacksAreLeftOut) {
    auto& s = coordsys_state();
    ASSERT_GE(s.mapinfo_group_sizes[1], 3);
    const std::string third = s.mapinfo_systems[static_cast<size_t>(s.mapinfo_group_members[1][3])].name;
    const int32_t listed = s.mapinfo_group_sizes[1];
    s.mapinfo_group_members[1][1] = 0;
    s.mapinfo_group_members[1][2] = static_cast<int32_t>(s.mapinfo_systems.size());
    Dialog d;
    EXPECT_EQ(d.Combo_system->count(), listed - 2);
    EXPECT_EQ(d.Combo_system->itemText(0).toStdString(), third);
    EXPECT_TRUE(ui_->calls.empty());
}

// One list per projection number drives the boxes its choice enables, the
// order the check tests them in and the texts its clause carries: every entry
// of the projection list, against that list.
TEST_F(MapInfoDialog, EveryProjectionEnablesChecksAndWritesItsOwnParameters) {
    // Positions in parameters(): lon, lat, sp1, sp2, az, k, fe, fn, rng.
    const auto boxes_of = [](int32_t n) -> std::vector<int> {
        switch (n) {
        case 2: case 26: return {0, 2};
        case 3: case 6: case 9: case 19: return {0, 1, 2, 3, 6, 7};
        case 4: case 5: case 28: case 29: return {0, 1, 8};
        case 7: return {0, 1, 4, 5, 6, 7};
        case 8: case 20: case 21: case 22: case 23: case 24: return {0, 1, 5, 6, 7};
        case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: return {0};
        case 18: case 25: case 27: case 30: return {0, 1, 6, 7};
        case 31: return {0, 5, 6, 7};
        default: return {};
        }
    };
    const char* const messages[] = {
        "The specified longitude origin is invalid", "The specified latitude origin is invalid",
        "The specified standard parallel 1 is invalid", "The specified standard parallel 2 is invalid",
        "The specified azimuth is invalid", "The specified scale is invalid",
        "The specified false easting is invalid", "The specified false northing is invalid",
        "The specified range is invalid"};
    Dialog d;
    choose(d, 4, 55);
    std::set<int32_t> seen;
    for (int row = 0; row < d.Combo_projection->count(); ++row) {
        const int32_t n = coordsys_state().projection_type_table[row + 1].mapinfo_number;
        SCOPED_TRACE(n);
        seen.insert(n);
        d.Combo_projection->setCurrentIndex(row);
        const std::vector<int> expected = boxes_of(n);
        std::vector<int> enabled;
        for (int i = 0; i < 9; ++i) {
            QLineEdit* box = parameters(d)[static_cast<size_t>(i)];
            if (box->isEnabled()) {
                enabled.push_back(i);
                EXPECT_EQ(box->text(), "0");
            } else {
                EXPECT_EQ(box->text(), "NA");
            }
        }
        EXPECT_EQ(enabled, expected);
        EXPECT_EQ(d.Combo_units->isEnabled(), n != 1);
        if (n <= 1) continue;
        if (d.Combo_units->currentIndex() < 0) d.Combo_units->setCurrentIndex(7);
        // Each box numbered by its place in the list: the clause ends with them in that order.
        std::string tail;
        for (size_t k = 0; k < expected.size(); ++k) {
            parameters(d)[static_cast<size_t>(expected[k])]->setText(QString::number(k + 11));
            tail += ", " + std::to_string(k + 11);
        }
        const std::string text = clause(d);
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
        EXPECT_EQ(text.rfind("  CoordSys Earth Projection  " + std::to_string(n) + ",", 0), 0u) << text;
        // A bad text in the last box and in the first: the first is named.
        if (expected.empty()) continue;
        for (const int bad : {expected.back(), expected.front()}) {
            ui_->calls.clear();
            parameters(d)[static_cast<size_t>(bad)]->setText("x");
            int32_t status = 9;
            d.check_coordinate_projection_definitions(status);
            EXPECT_EQ(status, -1);
            EXPECT_EQ(ui_->messages(), std::vector<std::string>{messages[bad]});
        }
    }
    EXPECT_GE(seen.size(), 20u);
    ui_->calls.clear();
}

TEST_F(MapInfoDialog, ClausesOfUserDatumsLongitudeLatitudeAndNoProjection) {
    read_list(dir_.write("p.prj", "\"--- Mine ---\"\n"
                                  "\"Three\", 8, 999, 4, -133, -48, 148, 7, 147, 0, 0.9996, 500000, 10000000\n"
                                  "\"Seven\", 8, 9999, 0, -117.763, -51.51, 139.061, 0.292, 0.443, 0.277, -0.191, "
                                  "0, 7, 133, 0, 0.9996, 500000, 10000000\n"
                                  "\"Geographic\", 1, 104\n"
                                  "\"First datum\", 8, 1, 7, 33, 0, 0.9996, 500000, 0\n"
                                  "\"Decimal origin\", 8, 104, 7, -86, 0, 0.9996, 2546731.496, -4354009.816\n"));
    Dialog d;
    choose(d, 1, 1);
    EXPECT_FALSE(d.Combo_datum->isEnabled());
    EXPECT_EQ(d.Combo_datum->currentIndex(), -1);
    EXPECT_EQ(d.Text_name->text(), "");
    EXPECT_EQ(clause(d), "  CoordSys Earth Projection  8, 999, 4, -133, -48,  148, 7, 147, 0, 0.9996, 500000, 10000000");
    choose(d, 1, 2);
    EXPECT_EQ(clause(d), "  CoordSys Earth Projection  8, 9999, 0, -117.763, -51.51,  139.061,  .292,  .443,  .277, "
                         "-.191,  0, 7, 133, 0, 0.9996, 500000, 10000000");
    choose(d, 1, 3);
    EXPECT_TRUE(d.Combo_datum->isEnabled());
    EXPECT_FALSE(d.Combo_units->isEnabled());
    EXPECT_EQ(clause(d), "  CoordSys Earth Projection  1,104");
    // The catalogue's first datum.
    choose(d, 1, 4);
    EXPECT_EQ(d.Combo_datum->currentText(), "Adindan");
    EXPECT_EQ(d.Text_name->text(), "Adindan");
    EXPECT_EQ(d.Text_region->text(), "Ethiopia, Mali, Senegal, Sudan");
    EXPECT_EQ(clause(d), "  CoordSys Earth Projection  8,1, 7, 33, 0, 0.9996, 500000, 0");
    // A false origin keeps its decimals.
    choose(d, 1, 5);
    EXPECT_EQ(d.Text_false_east->text(), "2546731.496");
    EXPECT_EQ(clause(d), "  CoordSys Earth Projection  8,104, 7, -86, 0, 0.9996, 2546731.496, -4354009.816");
    // A datum list without a selection gives datum 0.
    d.Combo_datum->setCurrentIndex(-1);
    EXPECT_EQ(d.Text_region->text(), "");
    EXPECT_EQ(clause(d), "  CoordSys Earth Projection  8,0, 7, -86, 0, 0.9996, 2546731.496, -4354009.816");
    // No projection: NonEarth with units, else the Earth form of projection 0.
    d.Combo_projection->setCurrentIndex(-1);
    EXPECT_EQ(clause(d), " CoordSys NonEarth Units \"m\", 0, 7");
    d.Combo_units->setCurrentIndex(0);  // the list's first unit, whose code is 0
    EXPECT_EQ(clause(d), " CoordSys NonEarth Units \"mi\", 0, 0");
    d.Combo_units->setCurrentIndex(-1);
    EXPECT_EQ(clause(d), "  CoordSys Earth Projection  0,0, 0");
    EXPECT_TRUE(ui_->calls.empty());
}

// What a loaded system leaves in the lists: a datum number the catalogue lacks
// leaves the datum unselected (datum 0 in the clause); a system without units,
// or with a unit code beyond the table, keeps the units chosen before;
// longitude and latitude (projection 1) clear the units. Clicking the group
// already chosen keeps its system.
TEST_F(MapInfoDialog, LoadedSystemsKeepOrClearTheListsSelections) {
    const std::string tm = ", 8, 104, 7, 147, 0, 0.9996, 500000, 10000000\n";
    read_list(dir_.write("p.prj", "\"--- Mine ---\"\n"
                                  "\"Feet\", 8, 104, 3, 147, 0, 0.9996, 500000, 10000000\n"
                                  "\"Unknown datum\"" + tm + "\"No units\"" + tm + "\"Units beyond the table\"" + tm +
                                  "\"Geographic\", 1, 104\n"
                                  "\"--- Other ---\"\n"
                                  "\"Only\"" + tm));
    // Entries the list file cannot hold, made in the list itself.
    auto& s = coordsys_state();
    auto entry = [&s](int n) -> MapInfoSystemEntry& { return s.mapinfo_systems[s.mapinfo_group_members[1][n]]; };
    ASSERT_EQ(s.mapinfo_group_sizes[1], 5);
    ASSERT_LT(s.datum_number_map[500], 1);
    entry(2).datum = 500;
    entry(3).has_units = false;
    entry(4).units = Module_projections::kUnitsMapSize;

    Dialog d;
    choose(d, 1, 1);
    EXPECT_EQ(d.Combo_units->currentText(), "Feet");
    choose(d, 1, 2);
    EXPECT_EQ(d.Combo_datum->currentIndex(), -1);
    EXPECT_EQ(d.Text_name->text(), "");
    EXPECT_TRUE(d.Combo_datum->isEnabled());
    EXPECT_EQ(clause(d), "  CoordSys Earth Projection  8,0, 7, 147, 0, 0.9996, 500000, 10000000");
    choose(d, 1, 1);
    choose(d, 1, 3);
    EXPECT_EQ(d.Combo_units->currentText(), "Feet");
    EXPECT_EQ(clause(d), "  CoordSys Earth Projection  8,104, 3, 147, 0, 0.9996, 500000, 10000000");
    choose(d, 1, 4);
    EXPECT_EQ(d.Combo_units->currentText(), "Feet");
    choose(d, 1, 5);
    EXPECT_EQ(d.Combo_units->currentIndex(), -1);
    EXPECT_FALSE(d.Combo_units->isEnabled());

    choose(d, 1, 3);
    d.Combo_group_Click();
    EXPECT_EQ(d.Combo_system->currentIndex(), 2);
    EXPECT_EQ(s.mapinfo_system_index, 3);
    EXPECT_TRUE(ui_->calls.empty());
}

// Continue keeps the clause and the transparency; the next opening restores
// the group and system (reloaded from the list, edits gone); Cancel and the
// close box leave the clause.
TEST_F(MapInfoDialog, ContinueCancelAndTheCloseBox) {
    auto& s = coordsys_state();
    s.mapinfo_dialog_result = 0;
    testsupport::when_modal_opens<Dialog>([](Dialog& d) {
        choose(d, 3, 4);
        d.Text_false_east->setText("400000");
        d.Check_Enable_transparency->setChecked(true);
        QTest::mouseClick(d.Command_save, Qt::LeftButton);
    });
    Dialog::show_modal();
    EXPECT_EQ(s.mapinfo_dialog_result, 0);
    EXPECT_EQ(s.mapinfo_coordsys, "  CoordSys Earth Projection  8,13, 7, 117, 0, 0.9996, 400000, 10000000");
    EXPECT_TRUE(s.mapinfo_transparency);

    testsupport::when_modal_opens<Dialog>([](Dialog& d) {
        EXPECT_EQ(d.Combo_group->currentIndex(), 2);
        EXPECT_EQ(d.Combo_system->currentText(), "AMG Zone 50 (AGD 84)");
        EXPECT_EQ(d.Text_false_east->text(), "500000");
        EXPECT_TRUE(d.Check_Enable_transparency->isChecked());
        d.Check_Enable_transparency->setChecked(false);
        QTest::mouseClick(d.Command_display_string, Qt::LeftButton);
        QTest::mouseClick(d.Command_cancel, Qt::LeftButton);
    });
    Dialog::show_modal();
    EXPECT_EQ(s.mapinfo_dialog_result, -1);
    EXPECT_EQ(s.mapinfo_coordsys, "  CoordSys Earth Projection  8,13, 7, 117, 0, 0.9996, 400000, 10000000");
    EXPECT_FALSE(s.mapinfo_transparency);  // Display coordsys took it

    s.mapinfo_dialog_result = 0;
    testsupport::when_modal_opens<Dialog>([](Dialog& d) {
        choose(d, 4, 1);
        d.Check_Enable_transparency->setChecked(true);
        d.close();
    });
    Dialog::show_modal();
    EXPECT_EQ(s.mapinfo_dialog_result, 0);
    EXPECT_EQ(s.mapinfo_coordsys, "  CoordSys Earth Projection  8,13, 7, 117, 0, 0.9996, 400000, 10000000");
    EXPECT_FALSE(s.mapinfo_transparency);
    // The first system of a group is restored too.
    testsupport::when_modal_opens<Dialog>([](Dialog& d) {
        choose(d, 2, 1);
        QTest::mouseClick(d.Command_save, Qt::LeftButton);
    });
    Dialog::show_modal();
    {
        Dialog again;
        EXPECT_EQ(again.Combo_group->currentIndex(), 1);
        EXPECT_EQ(again.Combo_system->currentIndex(), 0);
        EXPECT_EQ(s.mapinfo_system_index, 1);
    }
    // A rebuilt list (indexes -1), or a group without a system, opens on the
    // first group and system.
    for (const int32_t system : {-1, 0}) {
        s.mapinfo_group_index = system == 0 ? 3 : -1;
        s.mapinfo_system_index = system;
        Dialog d;
        EXPECT_EQ(d.Combo_group->currentIndex(), 0) << system;
        EXPECT_EQ(d.Combo_system->currentIndex(), 0) << system;
        EXPECT_EQ(s.mapinfo_group_index, 1) << system;
    }
    // The last system of the last group is restored; a remembered system past
    // its group's list opens on the group's first system, a remembered group
    // past the list on the first group.
    const int32_t groups = s.mapinfo_group_count, last = s.mapinfo_group_sizes[groups];
    const struct {
        int32_t group, system, shown_group, shown_system;
    } remembered[] = {{groups, last, groups - 1, last}, {2, 999, 1, 1}, {99, 1, 0, 1}};
    for (const auto& r : remembered) {
        s.mapinfo_group_index = r.group;
        s.mapinfo_system_index = r.system;
        Dialog d;
        EXPECT_EQ(d.Combo_group->currentIndex(), r.shown_group) << r.group;
        EXPECT_EQ(d.Combo_system->currentIndex(), r.shown_system - 1) << r.group;
        EXPECT_EQ(s.mapinfo_group_index, r.shown_group + 1) << r.group;
        EXPECT_EQ(s.mapinfo_system_index, r.shown_system) << r.group;
    }
    // A group of one system: that system is chosen again.
    read_list(dir_.write("one.prj", "\"--- One ---\"\n\"Only\", 8, 104, 7, 147, 0, 0.9996, 500000, 10000000\n"));
    s.mapinfo_group_index = 1;
    s.mapinfo_system_index = 1;
    {
        Dialog d;
        EXPECT_EQ(d.Combo_system->currentText(), "Only");
        EXPECT_EQ(s.mapinfo_system_index, 1);
    }
    EXPECT_TRUE(ui_->calls.empty());
}

// A group without systems (the list reader drops such a group, so its count
// is emptied here) leaves the system list empty and loads nothing; the next
// group fills it again.
TEST_F(MapInfoDialog, AGroupWithoutSystemsLeavesTheSystemListEmpty) {
    coordsys_state().mapinfo_group_sizes[1] = 0;
    Dialog d;
    EXPECT_EQ(d.Combo_group->currentIndex(), 0);
    EXPECT_EQ(d.Combo_system->count(), 0);
    EXPECT_EQ(d.Combo_system->currentIndex(), -1);
    EXPECT_EQ(coordsys_state().mapinfo_system_index, 0);
    EXPECT_EQ(d.Label_MapInfoString->text(), "");
    d.Combo_group->setCurrentIndex(3);
    EXPECT_GT(d.Combo_system->count(), 50);
    EXPECT_EQ(d.Combo_system->currentIndex(), 0);
    EXPECT_EQ(coordsys_state().mapinfo_system_index, 1);
    EXPECT_FALSE(d.Label_MapInfoString->text().isEmpty());
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(MapInfoDialog, RefusedPageStaysOpenAndStoresNothing) {
    auto& s = coordsys_state();
    s.mapinfo_coordsys = "before";
    s.mapinfo_dialog_result = 0;
    testsupport::when_modal_opens<Dialog>([this](Dialog& d) {
        choose(d, 4, 1);
        d.Text_longitude_origin->setText("east");
        QTest::mouseClick(d.Command_save, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(ui_->messages(), std::vector<std::string>{"The specified longitude origin is invalid"});
        QTest::mouseClick(d.Command_cancel, Qt::LeftButton);
    });
    Dialog::show_modal();
    EXPECT_EQ(s.mapinfo_coordsys, "before");
    EXPECT_EQ(s.mapinfo_dialog_result, -1);
}

// Every clause the dialog builds from the built-in list and from a projection
// file GDAL wrote for a sample of EPSG systems (one or two of each MapInfo
// projection GDAL exports), read by GDAL, gives the projection GDAL reads from
// the system's own line.
TEST_F(MapInfoDialog, ClausesReadByGdalAsTheSystemsOwnLines) {
    const auto made = oracle::run_python(dir_, R"(
import sqlite3, sys
from osgeo import osr
osr.UseExceptions()
db = sqlite3.connect('/usr/share/proj/proj.db')
codes = [r[0] for r in db.execute("select code from projected_crs where auth_name='EPSG' and deprecated=0 order by code")]
seen = {}
lines = []
for code in codes:
    s = osr.SpatialReference()
    try:
        s.ImportFromEPSG(int(code)); t = s.ExportToMICoordSys()
    except Exception:
        continue
    if not t.startswith('Earth Projection '): continue
    rest = t[len('Earth Projection '):]
    number = rest.split(',')[0].strip()
    if seen.get(number, 0) >= 2: continue
    seen[number] = seen.get(number, 0) + 1
    lines.append('"EPSG %d", %s' % (int(code), rest))
with open(sys.argv[1], 'w') as f:
    f.write('"--- Sample ---"\n')
    for l in lines: f.write(l + '\n')
print(len(lines))
)", dir_.file("sample.prj"));
    ASSERT_TRUE(made);
    std::string pairs;
    auto collect = [&pairs]() {
        Dialog d;
        const auto& s = coordsys_state();
        for (int g = 1; g <= s.mapinfo_group_count; ++g)
            for (int n = 1; n <= s.mapinfo_group_sizes[g]; ++n) {
                choose(d, g, n);
                const MapInfoSystemEntry& e = s.mapinfo_systems[s.mapinfo_group_members[g][n]];
                pairs += e.definition + "\t" + clause(d) + "\n";
            }
    };
    collect();
    const size_t built_in = oracle::lines_of(pairs).size();
    EXPECT_EQ(built_in, 152u);
    read_list(dir_.file("sample.prj"));
    collect();
    EXPECT_GT(oracle::lines_of(pairs).size(), built_in + 20);
    dir_.write("pairs.txt", pairs);
    // Krovak (32) has no parameter list here and 31 no catalogue entry (the
    // reader keeps their units only): their clauses are told apart, not read.
    const auto compared = oracle::run_python(dir_, R"(
import sys
from osgeo import osr
osr.UseExceptions()
def read(text):
    s = osr.SpatialReference()
    s.ImportFromMICoordSys(text)
    return s.ExportToWkt()
units = {0:'mi', 1:'km', 2:'in', 3:'ft', 4:'yd', 5:'mm', 6:'cm', 7:'m'}
checked = 0
for line in open(sys.argv[1]):
    definition, clause = line.rstrip('\n').split('\t')
    body = definition.split('", ', 1)[1]
    number = int(body.split(',')[0])
    if number in (31, 32):
        print('without parameters', number, clause)
        continue
    own = ('CoordSys NonEarth Units "%s"' % units[int(body.split(',')[1])] if number == 0
           else 'CoordSys Earth Projection ' + body)
    try:
        a, b = read(own), read(clause)
    except Exception as e:
        a, b = 'unread: %s' % e, ''
    if a != b: print('DIFFERENT', definition, '|', clause, '|', a, '|', b)
    checked += 1
print('checked', checked)
)", dir_.file("pairs.txt"));
    ASSERT_TRUE(compared);
    const std::vector<std::string> lines = oracle::lines_of(*compared);
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> told_apart(lines.begin(), lines.end() - 1);
    for (const std::string& l : told_apart)
        EXPECT_TRUE(l == "without parameters 31  CoordSys NonEarth Units \"m\", 0, 7" ||
                    l == "without parameters 32   CoordSys Earth Projection  32,1020, 7")
            << l;
    EXPECT_EQ(lines.back(), "checked " + std::to_string(oracle::lines_of(pairs).size() - told_apart.size()));
}

// MapInfo's unit names in the NonEarth form: GDAL gives each its own length.
TEST_F(MapInfoDialog, NonEarthUnitsReadByGdalWithTheirFactors) {
    Dialog d;
    d.Combo_projection->setCurrentIndex(-1);
    std::string clauses;
    for (int u = 0; u < d.Combo_units->count(); ++u) {
        d.Combo_units->setCurrentIndex(u);
        clauses += clause(d) + "\n";
    }
    dir_.write("clauses.txt", clauses);
    const auto out = oracle::run_python(dir_, R"(
import sys
from osgeo import osr
osr.UseExceptions()
for line in open(sys.argv[1]):
    s = osr.SpatialReference()
    s.ImportFromMICoordSys(line.strip())
    print('%.12g' % s.GetLinearUnits())
)", dir_.file("clauses.txt"));
    ASSERT_TRUE(out);
    const std::vector<std::string> factors = {"1609.344", "1000", "0.0254", "0.3048", "0.9144", "0.001", "0.01",
                                              "1", "0.304800609601", "1852", "0.201166840234", "20.1166840234",
                                              "5.02921005842"};
    EXPECT_EQ(oracle::lines_of(*out), factors) << clauses;
}

} // namespace
