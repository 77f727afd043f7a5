// The "EPSG Codes" dialog over the fixture registry (imported from the test
// database once): opening on the viewer's code, a CRS shown in full, the three
// searches and their mends, the MapInfo clause (read by GDAL against GDAL's
// own reading of the EPSG code), the add-projection frame and the user's
// projections, Done, Cancel, the close box, and "Load EPS Database".
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <map>
#include <sstream>

#include "DialogPictures.h"
#include "base/BasicNumbers.h"
#include "EpsgDialogFixture.h"
#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/dialogs/QOR2024_Projection.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/OracleCommand.h"

namespace {

using Module_projections::coordsys_state;
using Dialog = Form_utility_define_EPSG_codes;
using epsg_dialog_test::EpsgDialog;
using Kind = platform::ScriptedUiServices::Kind;

TEST_F(EpsgDialog, OpensOnTheViewersCodeAndShowsTheCrs) {
    coordsys_state().viewer_epsg_code = 28355;
    Dialog d;
    d.show();
    EXPECT_EQ(d.windowTitle(), "EPSG Codes");
    EXPECT_NEAR(d.height_twips(), 8930, 15);
    EXPECT_EQ(d.Combo_EPSG_group->count(), 14);
    EXPECT_EQ(d.Combo_EPSG_group->currentText(), "Geocentric Datum of Australia 1994");
    EXPECT_EQ(d.Combo_EPSG_group_list->currentText(), "GDA94 / MGA zone 55");
    EXPECT_EQ(d.Text_EPSG_code->text(), "28355");
    EXPECT_EQ(d.Text_PCS_code->text(), "0");
    EXPECT_EQ(d.Text_Ellipsoid->text(), "GRS 1980");
    EXPECT_EQ(d.Text_Ellipsoid_code->text(), "7019");
    EXPECT_EQ(d.Text_Semi_major_axis->text(), "6378137.00");
    EXPECT_EQ(d.Text_Semi_minor_axis->text(), "6356752.31");
    EXPECT_EQ(d.Text_inv_flattening->text(), "298.257222101");
    EXPECT_EQ(d.Text_MapProjectionMethod->text(), "Transverse Mercator");
    EXPECT_EQ(d.Text_MapProjectionMethod_code->text(), "9807");  // the method's code, not the datum's
    EXPECT_EQ(d.Text_false_east->text(), "500000.00");
    EXPECT_EQ(d.Text_false_north->text(), "10000000.00");
    EXPECT_EQ(d.Text_scale_factor->text(), "0.9996");
    EXPECT_EQ(d.Text_units->text(), "metre");
    EXPECT_EQ(d.Text_longitude_origin->text(), " 147  0  0.000E");
    EXPECT_EQ(d.Text_latitude_origin->text(), "   0  0  0.000N");
    EXPECT_EQ(d.Text_standard_parallel[1]->text(), "");
    EXPECT_EQ(d.Text_longitude_min->text(), " 144  0  0.000E");
    EXPECT_EQ(d.Text_latitude_max->text(), "   9 13 48.000S");
    EXPECT_FALSE(d.Text_EPSG_area_of_use->text().isEmpty());
    EXPECT_TRUE(d.Check_Projection_Supported->isChecked());
    EXPECT_TRUE(d.Command_add_projection_to_list->isEnabled());
    EXPECT_FALSE(d.Frame_datum_transforms->isVisible());
    EXPECT_EQ(d.epsg_projection().epsg_code, 28355);
    // The CRS's fields are for display only.
    for (QLineEdit* b : {d.Text_EPSG_code, d.Text_EPSG_area_of_use, d.Text_Ellipsoid, d.Text_false_east,
                         d.Text_standard_parallel[1], d.Text_Kestrin_Projection, d.Text_MapInfo_coordsys})
        EXPECT_TRUE(b->isReadOnly()) << b->objectName().toStdString();
    EXPECT_EQ(d.epsg_projection().projection, 2);
    const QImage picture = dialog_pictures::grab(d, "epsg_codes_projection_side");
    EXPECT_GT(dialog_pictures::colour_count(picture), 8);
    EXPECT_EQ(dialog_pictures::misplaced_controls(d), std::vector<std::string>{});
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(EpsgDialog, OpeningWithoutARegistryOrWithAnUnknownCode) {
    auto& s = coordsys_state();
    s.viewer_epsg_code = 32755;
    {
        Dialog d;  // the last group and CRS come back, then the viewer's code wins
        EXPECT_EQ(d.Text_EPSG_code->text(), "32755");
    }
    s.viewer_epsg_code = 4326;
    {
        Dialog d;
        EXPECT_EQ(ui_->messages(), std::vector<std::string>{"That code was not located"});
        EXPECT_EQ(d.Text_EPSG_code->text(), "32755");  // the restored choice stays shown
    }
    ui_->calls.clear();
    s.registry = EPSGRegistry{};
    s.epsg_dialog_result = 0;
    testsupport::when_modal_opens<Dialog>([](Dialog& d) {
        EXPECT_EQ(d.Combo_EPSG_group->count(), 0);
        EXPECT_EQ(d.Combo_EPSG_group_list->count(), 0);
        d.Text_lookup_EPSG_code->setText("28355");
        QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
        QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
        EXPECT_EQ(d.Text_MapInfo_coordsys->text(), "");
        QTest::mouseClick(d.Command_done, Qt::LeftButton);
    });
    Dialog::show_modal();
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"There are no EPSG definitions defined. Use the Load EPS "
                                                        "Database menu item to import the definitions from the EPSG "
                                                        "database file."});
    EXPECT_EQ(s.epsg_dialog_result, 0);
    EXPECT_EQ(s.viewer_epsg_code, 4326);
}

// Without a viewer code (0) nothing is looked up: the dialog opens on the datum
// group chosen last, with that group's CRSs listed and its first one shown.
TEST_F(EpsgDialog, OpensOnTheLastGroupWithoutACode) {
    auto& s = coordsys_state();
    const int32_t groups = s.registry.datum_group_count;
    // A remembered group beyond the registry's last opens on the first.
    for (const auto& [group, opened] : {std::pair{2, 2}, std::pair{14, 14}, std::pair{groups, groups},
                                        std::pair{groups + 1, 1}}) {
        SCOPED_TRACE(group);
        s.viewer_epsg_code = 0;
        s.current_epsg_group = group;
        Dialog d;
        EXPECT_EQ(d.Combo_EPSG_group->currentIndex(), opened - 1);
        ASSERT_GT(d.Combo_EPSG_group_list->count(), 0);
        EXPECT_EQ(d.Combo_EPSG_group_list->currentIndex(), 0);
        EXPECT_FALSE(d.Text_EPSG_code->text().isEmpty());
        EXPECT_EQ(d.Text_lookup_EPSG_code->text(), "");
        EXPECT_EQ(s.current_epsg_group, opened);
        EXPECT_TRUE(ui_->calls.empty());
    }
}

TEST_F(EpsgDialog, GroupNamesStopAtASlash) {
    Dialog d;
    QStringList names;
    for (int i = 0; i < d.Combo_EPSG_group->count(); ++i) names << d.Combo_EPSG_group->itemText(i);
    EXPECT_TRUE(names.contains("Fixture datum A")) << names.join("|").toStdString();
    for (const QString& n : names) EXPECT_FALSE(n.contains('/')) << n.toStdString();
}

TEST_F(EpsgDialog, FindCodeTakesTheNearestWholeNumberAndIgnoresOtherInput) {
    struct Case {
        const char* text;
        const char* shown;     // EPSG code box afterwards
        const char* message;   // or nullptr
    };
    const Case cases[] = {
        {"", "32631", nullptr},         {"  ", "32631", nullptr},   {"abc", "32631", nullptr},
        {"-28355", "32631", nullptr},   {"0", "32631", nullptr},    {"28355.4", "28355", nullptr},
        {"2.0255E4", "20255", nullptr}, {"3112.5", "3112", nullptr},  // a half goes to the even neighbour
        {"20255.5", "3112", "That code was not located"},
        {"1e20", "3112", "An error occurred while loading the EPSG code: Overflow"},
    };
    coordsys_state().viewer_epsg_code = 32631;
    Dialog d;
    for (const Case& c : cases) {
        ui_->calls.clear();
        d.Text_lookup_EPSG_code->setText(c.text);
        QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
        EXPECT_EQ(d.Text_EPSG_code->text(), c.shown) << c.text;
        EXPECT_EQ(ui_->messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.text;
    }
    // A PCS code is 0 in an imported registry: every search fails.
    ui_->calls.clear();
    d.Text_lookup_PCS_code->setText("28355");
    QTest::mouseClick(d.Command_lookup_pcs_code, Qt::LeftButton);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"That code was not located"});
}

// A CRS without a datum is never shown, so it never becomes the dialog's CRS:
// Done returns the code of the CRS on the screen.
TEST_F(EpsgDialog, SearchesThatMatchACrsWithoutADatumLeaveTheShownOne) {
    coordsys_state().viewer_epsg_code = 28355;
    coordsys_state().epsg_dialog_result = 0;
    testsupport::when_modal_opens<Dialog>([this](Dialog& d) {
        d.Text_lookup_EPSG_code->setText("990002");
        QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
        d.Text_EPSG_name->setText("Fixture / missing base");
        QTest::mouseClick(d.Command_lookup_epsg_name, Qt::LeftButton);
        EXPECT_EQ(ui_->messages(),
                  (std::vector<std::string>{"That code was not located", "That name was not located"}));
        EXPECT_EQ(d.Text_EPSG_code->text(), "28355");
        QTest::mouseClick(d.Command_done, Qt::LeftButton);
    });
    Dialog::show_modal();
    EXPECT_EQ(coordsys_state().viewer_epsg_code, 28355);
}

TEST_F(EpsgDialog, FindNameStepsThroughTheMatchesInRegistryOrder) {
    Dialog d;
    d.Text_EPSG_name->setText("  mga ZONE ");
    std::vector<std::string> found;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(d.Command_lookup_epsg_name, Qt::LeftButton);
        found.push_back(d.Text_EPSG_code->text().toStdString());
    }
    EXPECT_EQ(found, (std::vector<std::string>{"28355", "28355", "28355", "28355"}));
    EXPECT_EQ(ui_->messages(), (std::vector<std::string>{"That name was not located", "That name was not located",
                                                         "That name was not located"}));
    // A blank text searches for nothing.
    ui_->calls.clear();
    d.Text_EPSG_name->setText("   ");
    QTest::mouseClick(d.Command_lookup_epsg_name, Qt::LeftButton);
    EXPECT_EQ(d.Text_EPSG_code->text(), "28355");
    EXPECT_TRUE(ui_->calls.empty());
    d.Text_EPSG_name->setText("UTM zone");  // a new text starts from the first row again
    QTest::mouseClick(d.Command_lookup_epsg_name, Qt::LeftButton);
    const std::string first = d.Text_EPSG_code->text().toStdString();
    QTest::mouseClick(d.Command_lookup_epsg_name, Qt::LeftButton);
    EXPECT_NE(d.Text_EPSG_code->text().toStdString(), first);
    EXPECT_TRUE(ui_->calls.empty());
}

// A CRS on the registry's first datum (its rows are in name order) is found
// by name and shows its ellipsoid, as does one on the first ellipsoid.
TEST_F(EpsgDialog, CrssOnTheFirstDatumAndEllipsoidAreShown) {
    const EPSGDefinitions& defs = coordsys_state().registry.epsg_definitions;
    const EPSGProjectedCRS* on_first_datum = nullptr;
    const EPSGProjectedCRS* on_first_ellipsoid = nullptr;
    for (int32_t i = 1; i <= defs.projected_crs_count; ++i) {
        const EPSGProjectedCRS& c = defs.projected_crs[i];
        if (c.datum_index == 1 && !on_first_datum) on_first_datum = &c;
        if (c.datum_index > 0 && defs.datums[c.datum_index].ellipsoid_index == 1 && !on_first_ellipsoid)
            on_first_ellipsoid = &c;
    }
    ASSERT_TRUE(on_first_datum && on_first_ellipsoid);
    Dialog d;
    d.Text_EPSG_name->setText(QString::fromStdString(on_first_datum->crs_name));
    QTest::mouseClick(d.Command_lookup_epsg_name, Qt::LeftButton);
    ASSERT_EQ(d.Text_EPSG_code->text(), QString::number(on_first_datum->crs_code));
    const EPSGEllipsoid& e = defs.ellipsoids[defs.datums[1].ellipsoid_index];
    EXPECT_EQ(d.Text_Ellipsoid->text().toStdString(), e.ellipsoid_name);
    EXPECT_EQ(d.Text_Ellipsoid_code->text(), QString::number(e.ellipsoid_code));
    d.Text_lookup_EPSG_code->setText(QString::number(on_first_ellipsoid->crs_code));
    QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
    EXPECT_EQ(d.Text_Ellipsoid->text().toStdString(), defs.ellipsoids[1].ellipsoid_name);
    EXPECT_TRUE(ui_->calls.empty());
}

// A registry of one datum group still gives the MapInfo clause.
TEST_F(EpsgDialog, ARegistryOfOneGroupGivesItsClauses) {
    auto& g = coordsys_state().registry;
    g.datum_group_count = 1;
    Dialog d;
    ASSERT_EQ(d.Combo_EPSG_group->count(), 1);
    QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
    EXPECT_NE(d.Text_MapInfo_coordsys->text(), "");
    EXPECT_NE(d.Text_MapInfo_coordsys->text(), "N/A");
}

TEST_F(EpsgDialog, ShownFieldsOfUnusualCrss) {
    struct Case {
        int32_t code;
        bool supported;
        const char* parallel_1;
        const char* area_empty;  // "yes" when the CRS has no extent
        const char* latitude_max;
    };
    // A CRS with only one parallel shows neither.
    const EPSGDefinitions& defs = coordsys_state().registry.epsg_definitions;
    int32_t one_parallel = 0;
    for (int32_t i = 1; i <= defs.projected_crs_count && one_parallel == 0; ++i) {
        const EPSGProjectedCRS& c = defs.projected_crs[i];
        if (c.datum_index > 0 && (c.standard_parallel_1 > -99999) != (c.standard_parallel_2 > -99999))
            one_parallel = c.crs_code;
    }
    ASSERT_NE(one_parallel, 0);
    const Case cases[] = {
        {3112, true, "  18  0  0.000S", nullptr, nullptr},    // Lambert with both parallels
        {990006, false, "  28  0  0.000S", nullptr, nullptr},  // both parallels -28: refused by the conversion
        {22275, false, "", nullptr, nullptr},                  // south-orientated TM: not supported
        {990007, true, "", "yes", nullptr},                    // no usage, so no extent
        {990008, true, "", nullptr, ""},                       // a Null north bound
    };
    Dialog d;
    for (const Case& c : cases) {
        ui_->calls.clear();
        d.Text_lookup_EPSG_code->setText(QString::number(c.code));
        QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
        ASSERT_EQ(d.Text_EPSG_code->text(), QString::number(c.code));
        EXPECT_EQ(d.Check_Projection_Supported->isChecked(), c.supported) << c.code;
        EXPECT_EQ(d.Command_add_projection_to_list->isEnabled(), c.supported) << c.code;
        EXPECT_EQ(d.Text_standard_parallel[1]->text(), c.parallel_1) << c.code;
        if (c.area_empty) {
            EXPECT_EQ(d.Text_EPSG_area_of_use->text(), "") << c.code;
            EXPECT_EQ(d.Text_longitude_min->text(), "") << c.code;
        }
        if (c.latitude_max) EXPECT_EQ(d.Text_latitude_max->text(), c.latitude_max) << c.code;
    }
    d.Text_lookup_EPSG_code->setText(QString::number(one_parallel));
    QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
    ASSERT_EQ(d.Text_EPSG_code->text(), QString::number(one_parallel));
    EXPECT_EQ(d.Text_standard_parallel[1]->text(), "") << one_parallel;
    EXPECT_EQ(d.Text_standard_parallel[2]->text(), "") << one_parallel;
}

// The clause of every fixture CRS shown, read by GDAL, gives the projection
// GDAL reads from the EPSG code (false origin in metres), and the MapInfo
// datum number GDAL gives the code where both know the datum.
TEST_F(EpsgDialog, MapInfoClausesReadByGdalAsTheEpsgCodes) {
    Dialog d;
    const EPSGDefinitions& defs = coordsys_state().registry.epsg_definitions;
    std::string lines;
    for (int32_t i = 1; i <= defs.projected_crs_count; ++i) {
        const EPSGProjectedCRS& c = defs.projected_crs[i];
        if (c.datum_index <= 0 || c.crs_code >= 990000) continue;
        d.Text_lookup_EPSG_code->setText(QString::number(c.crs_code));
        QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
        QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
        lines += std::to_string(c.crs_code) + "\t" + d.Text_MapInfo_coordsys->text().toStdString() + "\n";
    }
    dir_.write("clauses.txt", lines);
    const auto out = oracle::run_python(dir_, R"(
import sys
from osgeo import gdal, osr
osr.UseExceptions()
gdal.SetConfigOption('OSR_USE_NON_DEPRECATED', 'NO')  # the registry's own definition, deprecated or not
names = ['central_meridian', 'latitude_of_origin', 'standard_parallel_1', 'standard_parallel_2', 'scale_factor',
         'false_easting', 'false_northing']
for line in open(sys.argv[1]):
    code, clause = line.rstrip('\n').split('\t')
    epsg = osr.SpatialReference(); epsg.ImportFromEPSG(int(code))
    if 'NonEarth' in clause:
        print(code, 'nonearth'); continue
    ours = osr.SpatialReference(); ours.ImportFromMICoordSys(clause)
    bad = [n for n in names if abs(ours.GetNormProjParm(n, -1e9) - epsg.GetNormProjParm(n, -1e9)) > 1e-6]
    try:
        gdal_datum = int(epsg.ExportToMICoordSys().split(',')[1])
    except Exception:
        gdal_datum = -1
    our_datum = int(clause.split(',')[1])
    datum = 'same' if our_datum == 0 or gdal_datum in (-1, 104) and our_datum != 104 or our_datum == gdal_datum else \
        'datum %d against %d' % (our_datum, gdal_datum)
    print(code, 'parameters ' + ','.join(bad) if bad else 'ok', datum)
)", dir_.file("clauses.txt"));
    ASSERT_TRUE(out);
    int earth = 0;
    for (const std::string& line : oracle::lines_of(*out)) {
        if (line.find("nonearth") != std::string::npos) continue;
        ++earth;
        // Lambert azimuthal (29) carries the zone width where MapInfo has its
        // range, and no false origin.
        if (line.rfind("3035 ", 0) == 0)
            EXPECT_EQ(line, "3035 parameters false_easting,false_northing same");
        else
            EXPECT_NE(line.find(" ok same"), std::string::npos) << line;
    }
    EXPECT_GE(earth, 10) << *out;
    // Methods without a MapInfo projection (Lambert 2SP here) give the
    // NonEarth form in the CRS's units (US survey feet have no MapInfo code).
    d.Text_lookup_EPSG_code->setText("2263");
    QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
    QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
    EXPECT_EQ(d.Text_MapInfo_coordsys->text(), " CoordSys NonEarth Units \"m\", 0, 7");
    d.Text_lookup_EPSG_code->setText("28355");
    QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
    QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
    EXPECT_EQ(d.Text_MapInfo_coordsys->text(), "  CoordSys Earth Projection  8,116, 7, 147, 0, 0.9996, 500000, 10000000");
}

// Each MapInfo projection type carries its own values after the unit code, in
// its own order; a CRS without a datum code gives that code as the datum
// number, and one whose metre unit has no registry row keeps unit 7, "m".
TEST_F(EpsgDialog, MapInfoClauseValuesFollowTheProjectionType) {
    auto& defs = coordsys_state().registry.epsg_definitions;
    Dialog d;
    d.Text_lookup_EPSG_code->setText("28355");
    QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
    ASSERT_EQ(d.Text_EPSG_code->text(), "28355");
    EPSGProjectedCRS& r = defs.projected_crs[static_cast<size_t>(coordsys_state().current_epsg_crs)];
    // Every value told apart from the others.
    r.longitude_of_origin = 147;
    r.latitude_of_origin = -12;
    r.standard_parallel_1 = -21;
    r.standard_parallel_2 = -33;
    r.azimuth = 44;
    r.scale_factor = 0.75;
    r.zone_width = 6;
    r.false_easting = 500000;
    r.false_northing = 9000000;
    const struct {
        int32_t method, type;
        const char* after_unit;  // "" for none
    } cases[] = {
        {9834, 2, ", 147, -21"},
        {9817, 3, ", 147, -12, -21, -33, 500000, 9000000"},
        {9822, 9, ", 147, -12, -21, -33, 500000, 9000000"},
        {9812, 7, ", 147, -12, 44, 0.75, 500000, 9000000"},
        {9807, 8, ", 147, -12, 0.75, 500000, 9000000"},
        {9804, 10, ", 147"},
        {9811, 18, ", 147, -12, 500000, 9000000"},
        {9814, 25, ", 147, -12, 500000, 9000000"},
        {9818, 27, ", 147, -12, 500000, 9000000"},
        {9806, 30, ", 147, -12, 500000, 9000000"},
        {9832, 28, ", 147, -12, 6"},
        {9820, 29, ", 147, -12, 6"},
        {9819, 32, ""},
        {9823, 33, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        r.method_code = c.method;
        QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
        EXPECT_EQ(d.Text_MapInfo_coordsys->text().toStdString(),
                  "  CoordSys Earth Projection  " + std::to_string(c.type) + ",116, 7" + c.after_unit);
    }
    r.method_code = 9807;
    r.datum_code = -3;
    QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
    EXPECT_EQ(d.Text_MapInfo_coordsys->text(), "  CoordSys Earth Projection  8,-3, 7, 147, -12, 0.75, 500000, 9000000");
    r.datum_code = 0;
    QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
    EXPECT_EQ(d.Text_MapInfo_coordsys->text(), "  CoordSys Earth Projection  8,0, 7, 147, -12, 0.75, 500000, 9000000");
    // A code of 1 is looked up (MapInfo knows no such datum: 0), not given as it stands.
    r.datum_code = 1;
    QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
    EXPECT_EQ(d.Text_MapInfo_coordsys->text(), "  CoordSys Earth Projection  8,0, 7, 147, -12, 0.75, 500000, 9000000");
    r.length_unit_index = 0;
    r.false_easting = 1000;
    QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
    EXPECT_EQ(d.Text_MapInfo_coordsys->text(), "  CoordSys Earth Projection  8,0, 7, 147, -12, 0.75, 1000, 9000000");
    EXPECT_TRUE(ui_->calls.empty());
}

// A bound of no value (the registry's Null) leaves its box empty; the bounds
// beside it are still shown.
TEST_F(EpsgDialog, ABoundOfNoValueLeavesItsBoxEmpty) {
    auto& defs = coordsys_state().registry.epsg_definitions;
    Dialog d;
    d.Text_lookup_EPSG_code->setText("28355");
    QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
    ASSERT_EQ(d.Text_EPSG_code->text(), "28355");
    const EPSGProjectedCRS& r = defs.projected_crs[static_cast<size_t>(coordsys_state().current_epsg_crs)];
    ASSERT_GT(r.extent_index, 0);
    EPSGExtent& e = defs.extents[static_cast<size_t>(r.extent_index)];
    const EPSGExtent kept = e;
    QLineEdit* const boxes[] = {d.Text_longitude_min, d.Text_longitude_max, d.Text_latitude_min, d.Text_latitude_max};
    double* const bounds[] = {&e.west_bound_lon, &e.east_bound_lon, &e.south_bound_lat, &e.north_bound_lat};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        e = kept;
        *bounds[k] = -1e32;
        // Shown again through its group's list.
        d.Combo_EPSG_group_list->setCurrentIndex(-1);
        d.Text_lookup_EPSG_code->setText("28355");
        QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
        for (int b = 0; b < 4; ++b) EXPECT_EQ(boxes[b]->text().isEmpty(), b == k) << b;
        EXPECT_FALSE(d.Text_EPSG_area_of_use->text().isEmpty());
    }
}

// A CRS of the registry without a method shows its code and datum side but no
// projection: the projection boxes stay empty and it is not supported.
TEST_F(EpsgDialog, ACrsWithoutAMethodShowsNoProjection) {
    auto& defs = coordsys_state().registry.epsg_definitions;
    for (int32_t i = 1; i <= defs.projected_crs_count; ++i)
        if (defs.projected_crs[i].crs_code == 28355) defs.projected_crs[i].method_code = 0;
    Dialog d;
    d.Text_lookup_EPSG_code->setText("28355");
    QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
    ASSERT_EQ(d.Text_EPSG_code->text(), "28355");
    EXPECT_FALSE(d.Text_Ellipsoid->text().isEmpty());
    for (QLineEdit* b : {d.Text_MapProjectionMethod, d.Text_MapProjectionMethod_code, d.Text_false_east,
                         d.Text_scale_factor, d.Text_units, d.Text_longitude_origin})
        EXPECT_EQ(b->text(), "") << b->objectName().toStdString();
    EXPECT_FALSE(d.Check_Projection_Supported->isChecked());
    EXPECT_FALSE(d.Command_add_projection_to_list->isEnabled());
}

// The false easting and northing are shown in the unit named beside them:
// the registry's unit of the CRS (the values are held in metres). A CRS whose
// false origin is in a unit the registry lacks shows the numbers as given with
// no unit, is not supported and has no MapInfo clause.
TEST_F(EpsgDialog, FalseOriginIsShownInTheUnitNamedBesideIt) {
    struct Case {
        int32_t code;
        const char* east;
        const char* north;
        const char* units;
        bool supported;
    };
    const Case cases[] = {
        {2263, "984250.00", "0.00", "US survey foot", true},             // Lambert, US survey feet
        {28355, "500000.00", "10000000.00", "metre", true},
        {990004, "1640416.67", "32808333.33", "US survey foot", true},  // northing given in millimetres
        {990005, "500000.00", "10000000.00", "", false},                // easting in unit 999999
    };
    Dialog d;
    for (const Case& c : cases) {
        d.Text_lookup_EPSG_code->setText(QString::number(c.code));
        QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
        ASSERT_EQ(d.Text_EPSG_code->text(), QString::number(c.code));
        EXPECT_EQ(d.Text_false_east->text(), c.east) << c.code;
        EXPECT_EQ(d.Text_false_north->text(), c.north) << c.code;
        EXPECT_EQ(d.Text_units->text(), c.units) << c.code;
        EXPECT_EQ(d.Check_Projection_Supported->isChecked(), c.supported) << c.code;
        QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
        if (!c.supported) EXPECT_EQ(d.Text_MapInfo_coordsys->text(), "N/A") << c.code;
    }
    EXPECT_TRUE(ui_->calls.empty());

    // A unit of MapInfo number 0 (the mile) is the clause's unit too.
    auto& defs = coordsys_state().registry.epsg_definitions;
    int32_t metre = 0;
    for (int32_t i = 1; i <= defs.length_unit_count; ++i)
        if (defs.length_units[i].uom_code == 9001) metre = i;
    ASSERT_GT(metre, 0);
    const EPSGLengthUnit kept = defs.length_units[metre];
    defs.length_units[metre].mapinfo_unit = 0;
    defs.length_units[metre].factor = 1609.344;
    d.Text_lookup_EPSG_code->setText("28355");
    QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
    QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
    EXPECT_EQ(d.Text_MapInfo_coordsys->text().toStdString().rfind(
                  "  CoordSys Earth Projection  8,116, 0, 147, 0, 0.9996, 310.685596", 0),
              0u)
        << d.Text_MapInfo_coordsys->text().toStdString();
    defs.length_units[metre] = kept;

    // A definitions file whose CRS names the metre row as its unit (the
    // values are in metres either way) shows metres, through the same file
    // layout as before.
    for (int32_t i = 1; i <= defs.projected_crs_count; ++i)
        if (defs.projected_crs[i].crs_code == 2263) defs.projected_crs[i].length_unit_index = metre;
    int32_t status = -1;
    load_coordinate_file::save_epsg_definitions(Module_projections::epsg_definitions_file(), status);
    ASSERT_EQ(status, 0);
    coordsys_state().registry = EPSGRegistry{};
    Module_projections::read_epsg_definitions(Module_projections::epsg_definitions_file(), status);
    ASSERT_EQ(status, 0);
    auto show_2263 = [this](const char* east, const char* units) {
        Dialog again;
        again.Text_lookup_EPSG_code->setText("2263");
        QTest::mouseClick(again.Command_lookup_epsg, Qt::LeftButton);
        ASSERT_EQ(again.Text_EPSG_code->text(), "2263");
        EXPECT_EQ(again.Text_false_east->text().toStdString(), east);
        EXPECT_EQ(again.Text_units->text().toStdString(), units);
    };
    show_2263("300000.00", "metre");
    // Any row of the unit table names the unit, the first one too; a unit
    // without a factor names none and the metres are shown as they are.
    auto& read = coordsys_state().registry.epsg_definitions;
    for (int32_t i = 1; i <= read.projected_crs_count; ++i)
        if (read.projected_crs[i].crs_code == 2263) read.projected_crs[i].length_unit_index = 1;
    const EPSGLengthUnit first = read.length_units[1];
    ASSERT_GT(first.factor, 0.0);
    show_2263(base::Format(300000.0 / first.factor, "0.00").c_str(), first.unit_name.c_str());
    read.length_units[1].factor = 0.0;
    show_2263("300000.00", "");
    EXPECT_TRUE(ui_->calls.empty());
}

// A registry that lacks the unit of the false northing (millimetres) while
// it has that of the easting (US survey feet): the numbers stand as held (the
// easting in metres, the northing as given) with no unit named; the CRS is
// not supported and has no MapInfo clause.
TEST_F(EpsgDialog, FalseOriginWithOneOfItsUnitsMissing) {
    ASSERT_NO_FATAL_FAILURE(import_made_registry("--crs 28355,32755 --edge-cases --drop-unit 1025", "no_mm.mdb", false));
    Dialog d;
    d.Text_lookup_EPSG_code->setText("990004");
    QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
    ASSERT_EQ(d.Text_EPSG_code->text(), "990004");
    EXPECT_EQ(d.Text_false_east->text(), "500000.00");
    EXPECT_EQ(d.Text_false_north->text(), "10000000000.00");
    EXPECT_EQ(d.Text_units->text(), "");
    EXPECT_FALSE(d.Check_Projection_Supported->isChecked());
    QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
    EXPECT_EQ(d.Text_MapInfo_coordsys->text(), "N/A");
    EXPECT_TRUE(ui_->calls.empty());
}

// Registries made from PROJ's proj.db (with a GDA94 and a WGS 84 CRS, whose
// transformation the import needs), one whole and one whose unit table
// lacks the US survey foot, imported, saved to the definitions file and read
// back: the dialog shows each CRS's false origin as GDAL gives it for the
// EPSG code, beside GDAL's name of its unit; the MapInfo clause, read by GDAL,
// has the EPSG code's projection and the unit of its own number (the clause
// of a Lambert 2SP CRS is the NonEarth form, US survey feet have no MapInfo
// unit in the registry's mapping, so those two are in metres).
TEST_F(EpsgDialog, FalseOriginUnitsOfRegistriesFromProj) {
    const auto gdal = oracle::run_python(dir_, R"(
from osgeo import osr
osr.UseExceptions()
for code in (2263, 2229, 2222, 27700):
    s = osr.SpatialReference(); s.ImportFromEPSG(code)
    print(code, '%.2f' % s.GetProjParm('false_easting'), '%.2f' % s.GetProjParm('false_northing'),
          s.GetLinearUnitsName(), sep='|')
)");
    ASSERT_TRUE(gdal);
    std::map<int32_t, std::vector<std::string>> expected;
    for (const std::string& line : oracle::lines_of(*gdal)) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string f; std::getline(in, f, '|');) fields.push_back(f);
        ASSERT_EQ(fields.size(), 4u) << line;
        expected[std::stoi(fields[0])] = fields;
    }
    ASSERT_EQ(expected.size(), 4u);
    for (const bool lacks_us_feet : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(import_made_registry(
            std::string("--crs 2263,2229,2222,27700,28355,32755") + (lacks_us_feet ? " --drop-unit 9003" : ""),
            lacks_us_feet ? "no_us_feet.mdb" : "proj.mdb", true));
        Dialog d;
        std::string clauses;
        for (const auto& [code, gdal_fields] : expected) {
            d.Text_lookup_EPSG_code->setText(QString::number(code));
            QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
            ASSERT_EQ(d.Text_EPSG_code->text(), QString::number(code));
            const bool unknown = lacks_us_feet && gdal_fields[3] == "US survey foot";
            EXPECT_EQ(d.Text_false_east->text().toStdString(), gdal_fields[1]) << code;
            EXPECT_EQ(d.Text_false_north->text().toStdString(), gdal_fields[2]) << code;
            EXPECT_EQ(d.Text_units->text().toStdString(), unknown ? "" : gdal_fields[3]) << code;
            EXPECT_EQ(d.Check_Projection_Supported->isChecked(), !unknown) << code << " " << lacks_us_feet;
            QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
            const std::string clause = d.Text_MapInfo_coordsys->text().toStdString();
            if (unknown)
                EXPECT_EQ(clause, "N/A") << code;
            else
                clauses += std::to_string(code) + "\t" + clause + "\n";
        }
        EXPECT_TRUE(ui_->calls.empty());
        dir_.write("clauses.txt", clauses);
        const auto read = oracle::run_python(dir_, R"(
import sys
from osgeo import osr
osr.UseExceptions()
names = ['central_meridian', 'latitude_of_origin', 'scale_factor', 'false_easting', 'false_northing']
for line in open(sys.argv[1]):
    code, clause = line.rstrip('\n').split('\t')
    epsg = osr.SpatialReference(); epsg.ImportFromEPSG(int(code))
    ours = osr.SpatialReference(); ours.ImportFromMICoordSys(clause)
    if 'NonEarth' in clause:
        print(code, 'nonearth, metres per unit', ours.GetLinearUnits()); continue
    same = ours.IsSame(epsg, ['IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES', 'CRITERION=EQUIVALENT'])
    bad = [n for n in names if abs(ours.GetNormProjParm(n, -1e9) - epsg.GetNormProjParm(n, -1e9)) > 1e-6]
    units = 'same units' if abs(ours.GetLinearUnits() - epsg.GetLinearUnits()) < 1e-12 else 'other units'
    print(code, 'same' if same else 'differs', ','.join(bad) or 'parameters', units)
)", dir_.file("clauses.txt"));
        ASSERT_TRUE(read);
        std::vector<std::string> want = {"2222 same parameters same units", "2229 nonearth, metres per unit 1.0",
                                         "2263 nonearth, metres per unit 1.0", "27700 same parameters same units"};
        if (lacks_us_feet) want = {want[0], want[3]};
        EXPECT_EQ(oracle::lines_of(*read), want) << clauses;
    }
}

// The MapInfo clause of a CRS in international feet is the same whether the
// dialog is opened before the catalogue start-up has filled the built-in
// tables (from Set EPSG Code or a GeoTIFF export) or after it (from Define
// MapInfo Projection): the Earth form of a Transverse Mercator CRS and the
// NonEarth form of a Lambert 2SP CRS both in feet; GDAL reads the Earth form
// as the EPSG code and the NonEarth one in feet.
TEST_F(EpsgDialog, TheMapInfoClauseIsTheSameBeforeAndAfterTheCatalogueStartUp) {
    ASSERT_NO_FATAL_FAILURE(import_made_registry("--crs 2222,2256,28355,32755", "feet.mdb", true));
    auto& s = coordsys_state();
    const EPSGRegistry registry = s.registry;
    s = Module_projections::CoordsysState{};
    s.registry = registry;
    ASSERT_EQ(s.units_count, 0);
    const auto clauses = [] {
        Dialog d;
        std::vector<std::string> out;
        for (const char* code : {"2222", "2256"}) {
            d.Text_lookup_EPSG_code->setText(code);
            QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
            EXPECT_EQ(d.Text_EPSG_code->text().toStdString(), code);
            QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
            out.push_back(d.Text_MapInfo_coordsys->text().toStdString());
        }
        return out;
    };
    const std::vector<std::string> before = clauses();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].rfind("  CoordSys Earth Projection  8,74, 3, ", 0), 0u) << before[0];
    EXPECT_TRUE(QString::fromStdString(before[0]).endsWith(", 700000, 0")) << before[0];
    EXPECT_EQ(before[1], " CoordSys NonEarth Units \"ft\", 0, 3");
    Module_projections::init_coordinate_systems();
    ASSERT_GT(s.units_count, 0);
    EXPECT_EQ(clauses(), before);

    dir_.write("clauses.txt", "2222\t" + before[0] + "\n2256\t" + before[1] + "\n");
    const auto read = oracle::run_python(dir_, R"(
import sys
from osgeo import osr
osr.UseExceptions()
for line in open(sys.argv[1]):
    code, clause = line.rstrip('\n').split('\t')
    ours = osr.SpatialReference(); ours.ImportFromMICoordSys(clause)
    if 'NonEarth' in clause:
        print(code, 'metres per unit', ours.GetLinearUnits()); continue
    epsg = osr.SpatialReference(); epsg.ImportFromEPSG(int(code))
    same = ours.IsSame(epsg, ['IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES', 'CRITERION=EQUIVALENT'])
    print(code, 'same' if same else 'differs')
)", dir_.file("clauses.txt"));
    ASSERT_TRUE(read);
    EXPECT_EQ(oracle::lines_of(*read), (std::vector<std::string>{"2222 same", "2256 metres per unit 0.3048"}));
}

TEST_F(EpsgDialog, DoneCancelAndTheCloseBox) {
    auto& s = coordsys_state();
    s.viewer_epsg_code = 28355;
    struct Case {
        const char* action;
        int16_t result;
        int32_t code;
    };
    const Case cases[] = {{"done", 0, 32755}, {"cancel", -1, 28355}, {"close", 0, 28355}};
    for (const Case& c : cases) {
        s.viewer_epsg_code = 28355;
        s.epsg_dialog_result = 0;
        testsupport::when_modal_opens<Dialog>([&c](Dialog& d) {
            d.Text_lookup_EPSG_code->setText("32755");
            QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
            if (std::string(c.action) == "done") QTest::mouseClick(d.Command_done, Qt::LeftButton);
            if (std::string(c.action) == "cancel") QTest::mouseClick(d.Command_cancel, Qt::LeftButton);
            if (std::string(c.action) == "close") d.close();
        });
        Dialog::show_modal();
        EXPECT_EQ(s.epsg_dialog_result, c.result) << c.action;
        EXPECT_EQ(s.viewer_epsg_code, c.code) << c.action;
    }
    EXPECT_GT(s.current_epsg_crs, 0);
    // The registry's last CRS is as much a choice as any other.
    const EPSGDefinitions& defs = s.registry.epsg_definitions;
    const EPSGProjectedCRS& last = defs.projected_crs[static_cast<size_t>(defs.projected_crs_count)];
    ASSERT_GT(last.datum_index, 0);
    s.viewer_epsg_code = 28355;
    testsupport::when_modal_opens<Dialog>([&last](Dialog& d) {
        d.Text_lookup_EPSG_code->setText(QString::number(last.crs_code));
        QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
        QTest::mouseClick(d.Command_done, Qt::LeftButton);
    });
    Dialog::show_modal();
    EXPECT_EQ(s.current_epsg_crs, defs.projected_crs_count);
    EXPECT_EQ(s.viewer_epsg_code, last.crs_code);
}

// "Add this Projection to Preferences" shows the CRS's definition in the
// panel; "Add Projection To List" stores it under the name asked for, asking
// about every entry of that name before anything is deleted.
TEST_F(EpsgDialog, AddingAProjectionToThePreferences) {
    coordsys_state().viewer_epsg_code = 28355;
    Dialog d;
    d.show();
    QTest::mouseClick(d.Command_add_projection_to_list, Qt::LeftButton);
    EXPECT_NEAR(d.height_twips(), 12800, 15);
    EXPECT_TRUE(d.Frame_add_projection_to_list->isVisible());
    EXPECT_FALSE(d.Frame_projection_selection->isEnabled());
    EXPECT_TRUE(d.Command_done->isVisible());
    EXPECT_EQ(d.QOR2024_Projection1->Combo_projection->currentText(), "Universal Transverse Mercator");
    EXPECT_EQ(d.QOR2024_Projection1->Text_EPSG_Number->text(), "28355");
    EXPECT_EQ(d.QOR2024_Projection1->Text_longitude_origin->text(), " 147  0  0.000E");
    const QImage picture = dialog_pictures::grab(d, "epsg_codes_add_projection");
    EXPECT_GT(dialog_pictures::colour_count(picture), 8);

    // Cancelled and blank answers, and one whose name before "|" is blank,
    // store nothing.
    for (std::optional<std::string> answer : {std::optional<std::string>(), std::optional<std::string>("   "),
                                              std::optional<std::string>("| only ER Mapper")}) {
        ui_->plan_input(answer);
        QTest::mouseClick(d.Command_modify_projections, Qt::LeftButton);
    }
    EXPECT_EQ(coordsys_state().projection_preference_count, 0);
    const auto asked = ui_->calls_of(Kind::InputBox);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].prompt, "Enter the name to use for the new projection");
    EXPECT_EQ(asked[0].title, "Projection Name");
    EXPECT_EQ(asked[0].default_text, "GDA94 / MGA zone 55");

    ui_->plan_input(std::string(" Mine | MGA55 "));
    QTest::mouseClick(d.Command_modify_projections, Qt::LeftButton);
    EXPECT_EQ(CoordsysSettings::read("Projection", "Mine").value_or(""),
              Module_projections::projection_setting_text([&] {
                  CoordinateSystemRecord r = d.epsg_projection();
                  r.name = "Mine";
                  return r;
              }()));
    ASSERT_EQ(coordsys_state().projection_preference_count, 1);

    // Now in the list: the CRS names it, and adding it again names the entry.
    ui_->calls.clear();
    d.Text_lookup_EPSG_code->setText("28355");
    QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
    EXPECT_EQ(d.Text_Kestrin_Projection->text(), "Mine");
    QTest::mouseClick(d.Command_modify_projections, Qt::LeftButton);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"That projection is already defined as Mine"});
    QTest::mouseClick(d.Command_done_add_projection_to_list, Qt::LeftButton);
    EXPECT_NEAR(d.height_twips(), 8930, 15);
    EXPECT_TRUE(d.Frame_projection_selection->isEnabled());
    EXPECT_FALSE(d.Frame_add_projection_to_list->isVisible());
}

// The list in memory may hold several entries whose names before a "|" are
// the new name in another case: each is asked about before any is deleted.
TEST_F(EpsgDialog, ReplacingEntriesOfTheSameNameAsksAboutEachFirst) {
    auto& s = coordsys_state();
    // An entry of another name comes first: it is neither offered nor removed.
    const char* const names[] = {"other", "mine", "MINE|erm"};
    std::vector<std::string> stored;
    for (int k = 0; k < 3; ++k) {
        CoordinateSystemRecord c;
        load_coordinate_file::clear_QOR_projection(c);
        c.name = names[k];
        c.projection = 1;
        c.ellipsoid = 12;
        c.longitude_origin.value = 141 + 6 * k;
        s.projection_preferences.push_back(c);
        ++s.projection_preference_count;
        stored.push_back(Module_projections::projection_setting_text(c));
        ASSERT_TRUE(CoordsysSettings::save("Projection", names[k], stored.back()));
    }
    s.viewer_epsg_code = 28355;
    Dialog d;
    QTest::mouseClick(d.Command_add_projection_to_list, Qt::LeftButton);

    // Yes to the first, No to the second: both stay, nothing new.
    ui_->plan_input(std::string("Mine"));
    ui_->plan_message_answer(platform::vbYes);
    ui_->plan_message_answer(platform::vbNo);
    QTest::mouseClick(d.Command_modify_projections, Qt::LeftButton);
    EXPECT_EQ(ui_->messages(), (std::vector<std::string>{"That name is already in use. Replace the existing definition?",
                                                         "That name is already in use. Replace the existing definition?"}));
    // (the store's names are matched without regard to case)
    EXPECT_EQ(CoordsysSettings::read("Projection", "mine"), stored[1]);
    EXPECT_EQ(CoordsysSettings::read("Projection", "MINE|erm"), stored[2]);
    EXPECT_EQ(s.projection_preference_count, 3);

    // Yes to both: they go, the new one is stored and the list read again.
    ui_->calls.clear();
    ui_->plan_input(std::string("Mine"));
    ui_->plan_message_answer(platform::vbYes);
    ui_->plan_message_answer(platform::vbYes);
    QTest::mouseClick(d.Command_modify_projections, Qt::LeftButton);
    EXPECT_EQ(ui_->calls_of(Kind::MessageBox).size(), 2u);
    EXPECT_FALSE(CoordsysSettings::read("Projection", "MINE|erm"));
    EXPECT_EQ(CoordsysSettings::read("Projection", "other"), stored[0]);
    EXPECT_EQ(CoordsysSettings::read("Projection", "Mine").value_or(""),
              Module_projections::projection_setting_text(d.epsg_projection()));
    ASSERT_EQ(s.projection_preference_count, 2);
    std::map<std::string, int32_t> listed;
    for (int32_t i = 1; i <= 2; ++i) listed[s.projection_preferences[i].name] = s.projection_preferences[i].epsg_code;
    ASSERT_EQ(listed.count("Mine"), 1u);
    EXPECT_EQ(listed["Mine"], 28355);
    EXPECT_EQ(listed.count("other"), 1u);
}

// "Load EPS Database": the import (the dialog disabled while it runs), the
// definitions file, the dialog loaded afresh, and the message only once the
// file was written.
TEST_F(EpsgDialog, LoadingTheDatabaseWritesTheDefinitionsFile) {
    coordsys_state().registry = EPSGRegistry{};
    Dialog d;
    ui_->calls.clear();
    EXPECT_EQ(d.Combo_EPSG_group->count(), 0);
    ui_->plan_open_file({true, epsg_dialog_test::fixture_mdb(), 1});
    bool enabled_during_import = true;
    ui_->during_process_events = [&] { enabled_during_import = enabled_during_import && d.isEnabled(); };
    d.menu_load_database->trigger();
    ui_->during_process_events = nullptr;
    EXPECT_FALSE(enabled_during_import);
    EXPECT_TRUE(d.isEnabled());
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"The EPSG database has been loaded"});
    EXPECT_EQ(ui_->calls_of(Kind::OpenFile).at(0).title, "Select the EPSG definition file");
    EXPECT_EQ(d.Combo_EPSG_group->count(), 14);
    ASSERT_TRUE(std::filesystem::exists(Module_projections::epsg_definitions_file()));
    coordsys_state().registry = EPSGRegistry{};
    int32_t status = -1;
    Module_projections::read_epsg_definitions(Module_projections::epsg_definitions_file(), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(coordsys_state().registry.epsg_definitions.projected_crs_count, 31);

    // A definitions file that cannot be written: its error, no "loaded", the
    // old file whole; the dialog shows the imported registry.
    const std::string before = testsupport::TempDir::read(Module_projections::epsg_definitions_file());
    ui_->calls.clear();
    ui_->plan_open_file({true, epsg_dialog_test::fixture_mdb(), 1});
    {
        testsupport::FileSizeLimit full_disk(4096);
        ASSERT_TRUE(full_disk.active());
        d.menu_load_database->trigger();
    }
    const auto messages = ui_->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("An error occurred while saving the EPSG definitions : ", 0), 0u) << messages[0];
    EXPECT_EQ(testsupport::TempDir::read(Module_projections::epsg_definitions_file()), before);
    EXPECT_EQ(d.Combo_EPSG_group->count(), 14);

    // A cancelled file dialog imports nothing and says nothing.
    ui_->calls.clear();
    d.menu_load_database->trigger();
    EXPECT_TRUE(ui_->messages().empty());
}

} // namespace
