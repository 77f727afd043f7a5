// The whole EPSG registry (made from PROJ's proj.db by our Access writer),
// imported, saved to the definitions file and read back, drives the EPSG
// Codes dialog; the MapInfo clauses of a sample of its complete CRSs (all
// those in international feet among them) read by GDAL give GDAL's projection
// of the same EPSG codes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "EpsgDialogFixture.h"
#include "testsupport/OracleCommand.h"

namespace {

using Module_projections::coordsys_state;
using Dialog = Form_utility_define_EPSG_codes;
using epsg_dialog_test::EpsgDialog;

// Drives one dialog through lookup and display for each sampled system, collects the clauses in a
// file, and has a single Python run compare them all, so GDAL starts once and not per code.
TEST_F(EpsgDialog, WholeRegistryThroughItsDefinitionsFileDrivesTheDialog) {
    // A fatal assertion inside the helper only leaves the helper; this wrapper stops the test as
    // well, before it works on a half-loaded registry.
    ASSERT_NO_FATAL_FAILURE(import_made_registry("--all", "all.mdb", true));
    auto& s = coordsys_state();
    const EPSGDefinitions& defs = s.registry.epsg_definitions;
    ASSERT_EQ(defs.projected_crs_count, 5500);

    // Must be set before the dialog is constructed: the group and code checked below are its
    // opening state, with nothing clicked yet.
    s.viewer_epsg_code = 28355;
    Dialog d;
    EXPECT_EQ(d.Combo_EPSG_group->count(), 406);
    EXPECT_EQ(d.Combo_EPSG_group->itemText(0), "Abidjan 1987");
    EXPECT_EQ(d.Combo_EPSG_group->currentText(), "Geocentric Datum of Australia 1994");
    EXPECT_EQ(d.Text_EPSG_code->text(), "28355");
    EXPECT_TRUE(ui_->calls.empty());

    std::string lines;
    int feet = 0;
    // The registry's records are counted from 1, so the last index equals the count.
    for (int32_t i = 1; i <= defs.projected_crs_count; ++i) {
        const EPSGProjectedCRS& c = defs.projected_crs[i];
        // Leaves out systems that can't give a comparable clause: no datum, incomplete parameters,
        // or a method without a MapInfo projection number.
        if (c.datum_index <= 0 || !c.parameters_complete ||
            load_coordinate_file::epsg_method_to_mapinfo_projection(c.method_code) == 0)
            continue;
        // The index is tested first because a system may have no length unit; 9002 is EPSG's code
        // for the international foot.
        const bool in_feet = c.length_unit_index > 0 && defs.length_units[c.length_unit_index].uom_code == 9002;
        // Systems in feet are all kept; of the others only those at indexes 25, 50, 75 and so on,
        // which keeps the run short.
        if (!in_feet && i % 25 != 0) continue;
        feet += in_feet;
        d.Text_lookup_EPSG_code->setText(QString::number(c.crs_code));
        // The lookup has to come first, since it loads the system whose clause the second click
        // displays.
        QTest::mouseClick(d.Command_lookup_epsg, Qt::LeftButton);
        QTest::mouseClick(d.Command_display_mapinfo, Qt::LeftButton);
        // Code and clause are parted by a tab because the clause itself holds commas and spaces;
        // the script splits on it.
        lines += std::to_string(c.crs_code) + "\t" + d.Text_MapInfo_coordsys->text().toStdString() + "\n";
    }
    EXPECT_GT(feet, 10);
    dir_.write("clauses.txt", lines);
    // A parameter absent on both sides reads as -1e9 twice and agrees; absent on one side only, it
    // counts as a difference. Unreadable clauses print "unread", so they fail the " ok" check
    // below.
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
    ours = osr.SpatialReference()
    try:
        ours.ImportFromMICoordSys(clause)
    except Exception as e:
        print(code, 'unread', clause); continue
    number = int(clause.split('Projection')[1].split(',')[0])
    checked = names if number not in (28, 29) else names[:2]  # those carry no false origin
    bad = [n for n in checked if abs(ours.GetNormProjParm(n, -1e9) - epsg.GetNormProjParm(n, -1e9)) > 1e-4]
    print(code, number, 'ok' if not bad else 'differs ' + ','.join(bad) + ' ' + clause)
)", dir_.file("clauses.txt"));
    ASSERT_TRUE(out);
    int compared = 0;
    for (const std::string& line : oracle::lines_of(*out)) {
        ++compared;
        EXPECT_NE(line.find(" ok"), std::string::npos) << line;
    }
    // Without a minimum, an empty output would pass the loop above with nothing compared.
    EXPECT_GT(compared, 150);
}

} // namespace
