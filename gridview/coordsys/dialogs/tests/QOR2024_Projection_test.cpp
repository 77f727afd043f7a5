// The projection parameter panel: what it shows of a record (angles as degrees,
// minutes and seconds, codes repaired, the ER Mapper name taken from the name),
// and what a read-out hands back (the record completed through CRDPRM).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>

#include "DialogPictures.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/QOR2024_Projection.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "numlib/include/quantrel.h"

namespace {

using Module_projections::coordsys_state;

// The name carries padding and three pieces split by bars. The read-out test expects the first
// piece, trimmed, as the name and the second, trimmed, as the ER Mapper name, while the third
// vanishes. The erm_name field is not set here, so the panel has to take it from the name.
CoordinateSystemRecord mga55() {
    CoordinateSystemRecord c;
    // Clearing comes first because the lines below override only some fields. The false origin,
    // scale factor and zone width keep their reset values.
    load_coordinate_file::clear_QOR_projection(c);
    c.name = "  MGA Zone 55 | MGA55 | extra";
    c.projection = 2;
    c.ellipsoid = 12;
    c.hemisphere = 2;
    c.longitude_origin.value = 147;
    c.latitude_origin.value = -33.5;
    // This value stands for a parallel that is not given, so the panel must show a blank instead
    // of converting it to degrees.
    c.standard_parallel_1.value = -99999;
    c.zone_number = 55;
    c.epsg_code = 28355;
    return c;
}

// Shows a record through the property, as the EPSG dialog does.
void show(QOR2024_Projection& panel, const CoordinateSystemRecord& record) {
    // The record travels through the shared state and not as an argument, so it has to be in place
    // before the property is set.
    coordsys_state().coordinate_system_transfer = record;
    // Starting from 1 makes the check for 0 meaningful: the setter itself must have written the
    // value back.
    int32_t value = 1;
    panel.setQORCoordinateSystem(value);
    EXPECT_EQ(value, 0);
}

TEST(ProjectionPanel, StartsOnTheResetRecordWithTheParametersHidden) {
    QOR2024_Projection panel;
    // A child widget reports itself visible only once its window is shown. Without this call the
    // hidden-frame check below would pass whatever the panel did.
    panel.show();
    EXPECT_EQ(panel.Combo_projection->currentText(), "Local Grid");
    EXPECT_FALSE(panel.Frame_projection_display->isVisible());
    EXPECT_FALSE(panel.Frame_projection_type->isEnabled());
    EXPECT_FALSE(panel.Frame_projection_display->isEnabled());
    EXPECT_EQ(panel.Combo_spheroid->currentText(), "Australian National Spheroid");
    EXPECT_EQ(panel.Combo_hemisphere->currentText(), "Southern");
    EXPECT_EQ(panel.Text_ERMapper_Name->text(), "");
    EXPECT_EQ(panel.Text_EPSG_Number->text(), "0");
    EXPECT_EQ(panel.Text_zone_number->text(), "0");
    EXPECT_EQ(panel.Text_false_east->text(), "500000");
    EXPECT_EQ(panel.Text_false_north->text(), "10000000");
    EXPECT_EQ(panel.Text_scale_factor->text(), "0.9996");
    // Angles have fixed columns: four for degrees, three for minutes and seven for seconds with
    // three decimals, then the letter. Zero counts as east and north.
    EXPECT_EQ(panel.Text_longitude_origin->text(), "   0  0  0.000E");
    EXPECT_EQ(panel.Text_latitude_origin->text(), "   0  0  0.000N");
    EXPECT_EQ(panel.Text_standard_parallel[1]->text(), "   0  0  0.000N");
    EXPECT_EQ(panel.Text_standard_parallel[2]->text(), "   0  0  0.000N");
    // The zone width uses the same columns but has no hemisphere letter.
    EXPECT_EQ(panel.Text_zone_width->text(), "   6  0  0.000");
    EXPECT_EQ(panel.Text_false_east->alignment() & Qt::AlignRight, Qt::AlignRight);
}

TEST(ProjectionPanel, ShowsARecordAndHandsItBackCompleted) {
    QOR2024_Projection panel;
    panel.resize(panel.size());
    show(panel, mga55());
    panel.show();
    EXPECT_TRUE(panel.Frame_projection_display->isVisible());
    EXPECT_EQ(panel.Combo_projection->currentText(), "Universal Transverse Mercator");
    EXPECT_EQ(panel.Combo_spheroid->currentText(), "GRS80/GDA94/MGA94");
    EXPECT_EQ(panel.Combo_hemisphere->currentText(), "Southern");
    EXPECT_EQ(panel.Text_ERMapper_Name->text(), "MGA55");
    EXPECT_EQ(panel.Text_EPSG_Number->text(), "28355");
    EXPECT_EQ(panel.Text_zone_number->text(), "55");
    EXPECT_EQ(panel.Text_longitude_origin->text(), " 147  0  0.000E");
    // The sign moves into the letter: -33.5 becomes 33 degrees, 0.5 * 60 = 30 minutes, and S.
    EXPECT_EQ(panel.Text_latitude_origin->text(), "  33 30  0.000S");
    EXPECT_EQ(panel.Text_standard_parallel[1]->text(), " ");  // an absent parallel has no angle
    const QImage picture = dialog_pictures::grab(panel, "qor2024_projection_panel");
    // A blank or barely painted panel would have too few colours to pass.
    EXPECT_GT(dialog_pictures::colour_count(picture), 8);
    EXPECT_EQ(dialog_pictures::misplaced_controls(panel), std::vector<std::string>{});

    // Emptying the transfer record ensures that the values checked next come from the read-out and
    // are not left over from show().
    coordsys_state().coordinate_system_transfer = CoordinateSystemRecord{};
    EXPECT_EQ(panel.QORCoordinateSystem(), 0);
    const CoordinateSystemRecord& out = coordsys_state().coordinate_system_transfer;
    EXPECT_EQ(out.status, -1);
    EXPECT_EQ(out.name, "MGA Zone 55");
    EXPECT_EQ(out.erm_name, "MGA55");
    // The record is CRDPRM's for the same definition, slot for slot.
    CoordinateSystemRecord expected = mga55();
    // Slots are counted from 1, so the array has 21 elements and CRDPRM is handed the address of
    // element 1. Element 0 stays unused.
    std::array<double, 21> record{};
    CRDPRM(&expected.ellipsoid, &expected.projection, &expected.hemisphere, &expected.longitude_origin.value,
           &expected.latitude_origin.value, &expected.standard_parallel_1.value, &expected.standard_parallel_2.value,
           &expected.false_easting.value, &expected.false_northing.value, &expected.scale_factor.value,
           &expected.zone_width, &record[1]);
    // The comparison is exact, with no tolerance, so showing the record and reading it back must
    // not disturb a single parameter.
    for (int slot = 1; slot <= 20; ++slot) EXPECT_EQ(out.projection_record[slot], record[slot]) << slot;
    EXPECT_EQ(out.projection_record[1], 2.0);
}

TEST(ProjectionPanel, RepairsCodesAndKeepsAGivenErMapperName) {
    // Each row holds the record's inputs, then the texts expected on the panel, then the values
    // expected from the read-out.
    struct Case {
        const char* what;
        int32_t projection, ellipsoid, hemisphere;
        const char* name;
        const char* erm;
        double longitude, scale, zone_width;
        // shown
        const char* projection_text;
        const char* ellipsoid_text;
        const char* hemisphere_text;
        const char* erm_text;
        const char* longitude_text;
        const char* scale_text;
        const char* width_text;
        bool parameters_shown;
        // read back
        int32_t ellipsoid_out, hemisphere_out;
        const char* name_out;
        const char* erm_out;
    };
    // Ellipsoid 0 is repaired to 1, hemispheres 3 and 0 to 2, and projection -4 shows as Local
    // Grid. Longitude -177 reads as 177 W, 134.25 as 134 degrees 15 minutes, and scale 0.99960001
    // rounds to 0.9996. A zone width of -3 keeps its minus sign, having no letter to carry it. In
    // the second row the name is still cut at the bar, but the given ER Mapper name wins over the
    // second piece.
    const Case cases[] = {
        {"ellipsoid 0, hemisphere 3", 1, 0, 3, "AMG 55", "", -177, 0.99960001, 6, "Australian Map Grid",
         "Australian National Spheroid", "Southern", "", " 177  0  0.000W", "0.9996", "   6  0  0.000", true, 1, 2,
         "AMG 55", ""},
        {"ER Mapper name kept", 3, 21, 1, "LCC | dropped", "KEPT", 134.25, 1, -3, "Lambert Conformal",
         "Everest 1830 (1967 Adjustment)", "Northern", "KEPT", " 134 15  0.000E", "1.0000", "  -3  0  0.000", true, 21,
         1, "LCC", "KEPT"},
        {"two pieces", 2, 12, 2, "MGA 55|MGA55", "", 147, 0.9996, 6, "Universal Transverse Mercator",
         "GRS80/GDA94/MGA94", "Southern", "MGA55", " 147  0  0.000E", "0.9996", "   6  0  0.000", true, 12, 2, "MGA 55",
         "MGA55"},
        {"negative projection, empty name", -4, 23, 0, "", "", 0.5, 1, 6, "Local Grid", "Mercator (Spherical)",
         "Southern", "", "   0 30  0.000E", "1.0000", "   6  0  0.000", false, 23, 2, "", ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        QOR2024_Projection panel;
        CoordinateSystemRecord c;
        load_coordinate_file::clear_QOR_projection(c);
        c.projection = t.projection;
        c.ellipsoid = t.ellipsoid;
        c.hemisphere = t.hemisphere;
        c.name = t.name;
        c.erm_name = t.erm;
        c.longitude_origin.value = t.longitude;
        c.scale_factor.value = t.scale;
        c.zone_width = t.zone_width;
        c.standard_parallel_1.value = 10;
        c.standard_parallel_2.value = 20;
        show(panel, c);
        EXPECT_EQ(panel.Combo_projection->currentText(), t.projection_text);
        EXPECT_EQ(panel.Combo_spheroid->currentText(), t.ellipsoid_text);
        EXPECT_EQ(panel.Combo_hemisphere->currentText(), t.hemisphere_text);
        EXPECT_EQ(panel.Text_ERMapper_Name->text(), t.erm_text);
        EXPECT_EQ(panel.Text_longitude_origin->text(), t.longitude_text);
        EXPECT_EQ(panel.Text_scale_factor->text(), t.scale_text);
        EXPECT_EQ(panel.Text_zone_width->text(), t.width_text);
        // The panel is never shown in this test, so isVisible() would be false for every row.
        // isVisibleTo() tells whether the frame would appear if the panel did.
        EXPECT_EQ(panel.Frame_projection_display->isVisibleTo(&panel), t.parameters_shown);
        panel.QORCoordinateSystem();
        // This refers to the shared record itself, which the next row's show() overwrites, so it
        // is valid only within this pass.
        const CoordinateSystemRecord& out = coordsys_state().coordinate_system_transfer;
        EXPECT_EQ(out.ellipsoid, t.ellipsoid_out);
        EXPECT_EQ(out.hemisphere, t.hemisphere_out);
        EXPECT_EQ(out.name, t.name_out);
        EXPECT_EQ(out.erm_name, t.erm_out);
        EXPECT_EQ(out.status, -1);
        // Slot 1 carries the projection code, as the 2.0 for projection 2 above shows, so a Local
        // Grid must give 0.0.
        if (out.projection == 0) EXPECT_EQ(out.projection_record[1], 0.0);
    }
}

// Each write replaces what the panel showed: the first ellipsoid after
// another, the parameters hidden again for a Local Grid.
TEST(ProjectionPanel, EachWriteReplacesTheShownRecord) {
    QOR2024_Projection panel;
    CoordinateSystemRecord c = mga55();
    show(panel, c);
    EXPECT_EQ(panel.Combo_spheroid->currentText(), "GRS80/GDA94/MGA94");
    // Code 1 sits in row 0 while the earlier code 12 sits in row 13, so a selection left unchanged
    // would be caught.
    c.ellipsoid = 1;
    c.projection = 0;
    show(panel, c);
    EXPECT_EQ(panel.Combo_spheroid->currentIndex(), 0);
    EXPECT_FALSE(panel.Frame_projection_display->isVisibleTo(&panel));
}

// The ellipsoid list in its order with each entry's code, as a host selects by
// code.
TEST(ProjectionPanel, EllipsoidListCarriesTheCodes) {
    QOR2024_Projection panel;
    // An assertion stops the test here if the count is wrong, since the loop below reads rows 0 to
    // 22.
    ASSERT_EQ(panel.Combo_spheroid->count(), 23);
    // The numbers are rows, not codes: row 7 has code 21, and row 21 has code 20.
    const std::vector<std::pair<int, const char*>> spots = {
        {0, "Australian National Spheroid"}, {6, "Everest 1830 (1937 Adjustment)"},
        {7, "Everest 1830 (1967 Adjustment)"}, {8, "Everest 1830 (Modified)"}, {9, "Fischer 1960"},
        {21, "WGS84"},                        {22, "Mercator (Spherical)"}};
    // Codes 21 and 22 are slotted in after 7, so codes 1 to 7 sit at row code - 1 and codes 8 to
    // 20 at row code + 1. A row number therefore cannot stand in for a code.
    const int codes[] = {1, 2, 3, 4, 5, 6, 7, 21, 22, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23};
    // An entry without data would convert to 0, which matches no code in the list.
    for (int i = 0; i < 23; ++i) EXPECT_EQ(panel.Combo_spheroid->itemData(i).toInt(), codes[i]) << i;
    for (const auto& [i, name] : spots) EXPECT_EQ(panel.Combo_spheroid->itemText(i), name);
}

} // namespace
