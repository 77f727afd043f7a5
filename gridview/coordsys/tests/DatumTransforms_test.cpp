// The user's datum shifts: adding, replacing and refusing, settings and
// datum.csv, the datum transform file, and the inverse shift against PROJ's
// Helmert transformation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>

#include "common/foundation/Module_API_utilities_folders.h"
#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "gridview/viewer/Module_API_utilities_settings.h"
#include "numlib/include/quantrel.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using Module_projections::coordsys_state;

// The parameters left out are zero, so entry("A", 1) is a plain shift of 1 along x. The
// description is passed empty.
DatumTransformEntry entry(const std::string& name, double dx, double dy = 0, double dz = 0, double rx = 0,
                          double ry = 0, double rz = 0, double sc = 0) {
    DatumTransformEntry e;
    Module_projections::set_datum_parameters(e, name, "", dx, dy, dz, rx, ry, rz, sc);
    return e;
}

// The call fills rows and returns how many it found, and the resize then cuts the vector to that
// number. In each row, element 0 is the setting's name and element 1 its text.
std::vector<Module_API_utilities::SettingRow> stored() {
    std::vector<Module_API_utilities::SettingRow> rows;
    rows.resize(Module_API_utilities::enumerate_setting_values("Varnholm\\DatumTransform", rows));
    return rows;
}

// The tests work on the one global coordsys state, while the temporary folders and the scripted
// user interface are members and so are built anew for each test. A message shown to the user ends
// up in ui_->calls, which lets a test tell a silent refusal from a reported one.
class DatumTransforms : public ::testing::Test {
protected:
    // The global list outlives a test, so it is emptied here. With the list cleared even slot 0,
    // the "None" entry, is gone until an add or a load creates it again.
    void SetUp() override {
        auto& s = coordsys_state();
        s.datum_transform_count = 0;
        s.datum_transforms.clear();
        s.datum_transform_file.clear();
        // The default datum.csv is looked for, and written, in the install folder, so pointing
        // that at a temporary directory keeps the tests off any real file.
        Module_API_utilities::startup_folders().install_folder = install_.path().string();
        Module_API_utilities::startup_folders().data_folder = install_.file("data");
    }
    void TearDown() override { Module_API_utilities::reset_startup_folders(); }
    // Runs add_datum_transform on the global count and list. Status 0 means added or replaced, -1
    // refused. The slot is handed back only when the caller passes a pointer, and it is -1 after a
    // refusal.
    int32_t add(const DatumTransformEntry& e, int32_t* index = nullptr) {
        auto& s = coordsys_state();
        int32_t i = 0, status = 0;
        Module_projections::add_datum_transform(e, s.datum_transform_count, s.datum_transforms, i, status);
        if (index) *index = i;
        return status;
    }
    // The count leaves out the "None" entry in slot 0, so it is also the index of the last entry
    // and the loop runs up to and including it. Call this only after an add or a load, since a
    // cleared list has no slot 0 to read.
    std::vector<std::string> names() {
        std::vector<std::string> n;
        for (int32_t i = 0; i <= coordsys_state().datum_transform_count; ++i)
            n.push_back(coordsys_state().datum_transforms[i].name);
        return n;
    }
    testsupport::TempConfigHome home_;
    testsupport::TempDir install_;
    platform::ScopedScriptedUi ui_;
};

TEST_F(DatumTransforms, AddKeepsUpperCaseOrderAndRefusesDuplicates) {
    // The first add to an empty list also creates slot 0, so "C" lands in slot 1.
    ASSERT_EQ(add(entry("C", 3)), 0);
    // This refers to an element inside the list, so it is used up before the next add, which may
    // move the storage.
    const auto& none = coordsys_state().datum_transforms[0];
    EXPECT_EQ(none.name, "None");
    for (double v : {none.dx, none.dy, none.dz, none.rx, none.ry, none.rz, none.sc}) EXPECT_EQ(v, 0.0);
    // Its record is the unit shift: no translation, scale 1, the unit matrix.
    for (int i = 1; i <= 17; ++i)
        EXPECT_EQ(none.datum[i], i == 8 || i == 9 || i == 13 || i == 17 ? 1.0 : 0.0) << "element " << i;
    ASSERT_EQ(add(entry("A", 1)), 0);
    int32_t index = 0;
    // Compared in upper case, "b" falls between "A" and "C", which gives slot 2 and moves "C" to
    // slot 3. By raw bytes it would come last.
    ASSERT_EQ(add(entry("b", 2), &index), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"None", "A", "b", "C"}));
    // 2.001 differs from the stored 2 by less than the 0.01 tolerance, so nothing would change and
    // the add is refused.
    EXPECT_EQ(add(entry("B", 2.001), &index), -1);  // same name any case, equal values
    EXPECT_EQ(index, -1);
    // An empty name is refused, and so is "None" in any case, since that name belongs to slot 0.
    EXPECT_EQ(add(entry("", 9)), -1);
    EXPECT_EQ(add(entry("none", 9)), -1);
    ASSERT_EQ(add(entry("B", 5), &index), 0);  // same name, new values: replaced in its slot
    EXPECT_EQ(index, 2);
    EXPECT_EQ(coordsys_state().datum_transforms[2].dx, 5.0);
    // 1.009 is within 0.01 of A's 1, so the match is made by values and the entry takes the new
    // name. It stays in its slot and the list is not sorted again, which is why "Z" stands before
    // "B" below.
    ASSERT_EQ(add(entry("Z", 1.009), &index), 0);  // A's values under another name: A's slot
    EXPECT_EQ(index, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"None", "Z", "B", "C"}));
    // The last entry is found like any other: refused with its values, replaced with new ones.
    EXPECT_EQ(add(entry("c", 3.001), &index), -1);
    // The match ignores case and the values differ, so slot 3 takes both the new values and the
    // new spelling.
    ASSERT_EQ(add(entry("c", 7), &index), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(names(), (std::vector<std::string>{"None", "Z", "B", "c"}));
    std::vector<std::string> keys;
    for (const auto& row : stored()) keys.push_back(row[0]);
    // The sort makes the check independent of the order in which settings are listed. It compares
    // bytes, so "b" comes after "C" and "Z".
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"C", "Z", "b"}));  // the store keeps a name's first spelling
    // Renaming A's slot to "Z" must also remove the setting stored under "A", or the next load
    // would bring the old entry back.
    EXPECT_FALSE(CoordsysSettings::read("DatumTransform", "A"));
    // The refusals above are told by status alone, with no message.
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(DatumTransforms, StorageGrowsBySixteen) {
    // The names D101 to D133 are equally long, so their text order is their number order. The dx
    // values are whole units apart, so no entry matches another by its values and replaces it.
    for (int i = 1; i <= 33; ++i) ASSERT_EQ(add(entry("D" + std::to_string(100 + i), i)), 0);
    // 33 entries and slot 0 need 34 slots, and 50 is sixteen more than that.
    EXPECT_EQ(coordsys_state().datum_transforms.size(), 50u);
}

TEST_F(DatumTransforms, ParametersEqualTolerances) {
    // The names differ in each pair, so only the values decide. Shifts are equal below a
    // difference of 0.01, with 0.01 itself already different. Rotation and scale have a finer
    // limit: 0.00009 in rx still counts as equal, 0.0001 in sc does not.
    EXPECT_TRUE(Module_projections::datum_parameters_equal(entry("a", 0), entry("b", 0.009)));
    EXPECT_FALSE(Module_projections::datum_parameters_equal(entry("a", 0), entry("b", 0.01)));
    EXPECT_TRUE(Module_projections::datum_parameters_equal(entry("a", 0, 0, 0, 0.00009), entry("b", 0)));
    EXPECT_FALSE(Module_projections::datum_parameters_equal(entry("a", 0, 0, 0, 0, 0, 0, 0.0001), entry("b", 0)));
}

TEST_F(DatumTransforms, LoadDeletesBadValuesAndReadsDescriptions) {
    // A setting needs seven numbers and a description that is not empty. "Good" has both, and what
    // follows the seventh semicolon is kept whole, so its description is "a;b". "Seven" has no
    // description field, "Open" an empty one, "Blank" no values at all, and "None" is a reserved
    // name, which leaves "Good" and "Neg".
    const std::pair<const char*, const char*> values[] = {
        {"Good", "1;2;3;4;5;6;7;a;b"}, {"None", "1;2;3;4;5;6;7;x"},  {"Seven", "1;2;3;4;5;6;7"},
        {"Open", "1;2;3;4;5;6;7;"},   {"Blank", "   "},              {"Neg", "-.292;2;3;4;5;6;7;Neg"}};
    for (const auto& [name, data] : values) ASSERT_TRUE(CoordsysSettings::save("DatumTransform", name, data));
    load_coordinate_file::load_datum_transforms();
    const auto& s = coordsys_state();
    ASSERT_EQ(s.datum_transform_count, 2);
    EXPECT_EQ(s.datum_transforms[1].name, "Good");
    EXPECT_EQ(s.datum_transforms[1].description, "a;b");
    EXPECT_EQ(s.datum_transforms[2].dx, -0.292);
    // Loading also tidies the store: the four bad settings are gone and the two good ones are
    // written back in the standard form. There a positive number has a space where the minus sign
    // would stand, and a fraction has no zero before its point, so "1" becomes " 1" and -0.292
    // stays "-.292".
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], " 1; 2; 3; 4; 5; 6; 7;a;b");
    EXPECT_EQ(rows[1][1], "-.292; 2; 3; 4; 5; 6; 7;Neg");
}

TEST_F(DatumTransforms, NoSettingsNoFileGivesTheBuiltInsAndTheirFile) {
    load_coordinate_file::load_datum_transforms();
    auto& s = coordsys_state();
    ASSERT_EQ(s.datum_transform_count, 2);
    EXPECT_EQ(s.datum_transforms[1].name, "AGD84 to GDA 94");
    EXPECT_EQ(s.datum_transforms[1].datum[8], 0.0);  // built-ins carry no datum record
    EXPECT_EQ(s.datum_transform_file, install_.file("datum.csv"));
    EXPECT_EQ(testsupport::TempDir::read(install_.file("datum.csv")),
              "Name,Dx,Dy,Dz,Rx,Ry,Rz,Sc,Description\r\n"
              "AGD84 to GDA 94,-117.7630,-51.5100,139.0610,-2.9200e-01,-4.4300e-01,-2.7700e-01,-0.1910,AGD84 to GDA 94\r\n"
              "AGD66 to GDA 94,-117.8080,-51.5360,137.7840,-3.0300e-01,-4.4600e-01,-2.3400e-01,-0.2900,AGD66 to GDA 94\r\n");
    // The built-ins go into the settings as well as into the file.
    EXPECT_EQ(stored().size(), 2u);
    // The written file reads back as the same two shifts.
    s.datum_transform_count = 0;
    // With the settings removed the load has to turn to datum.csv. The changed order and the
    // filled record below show that the entries came from the file and not from the built-ins
    // again.
    for (const auto& row : stored()) CoordsysSettings::remove("DatumTransform", row[0]);
    load_coordinate_file::load_datum_transforms();
    ASSERT_EQ(s.datum_transform_count, 2);
    EXPECT_EQ(s.datum_transforms[1].name, "AGD66 to GDA 94");  // in name order now
    // The file holds this rotation as -2.3400e-01, and it must read back as the same double as
    // -0.234.
    EXPECT_EQ(s.datum_transforms[1].rz, -0.234);
    EXPECT_NE(s.datum_transforms[1].datum[8], 0.0);
}

TEST_F(DatumTransforms, DatumCsvLayoutsAndBadFiles) {
    // first_description is read only in the branch for files that yield entries, so it may be null
    // where the built-ins are expected.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;  // after "None"; empty: the built-ins
        const char* first_description;
        bool message;
    };
    // The leading star is dropped from "*Test datum", and the Nonesuch line adds no entry. Without
    // a description column the name serves as the description. A last description column keeps its
    // commas ("x, y"), and the DATUM_TRF layout takes the description from the fourth field. The
    // NUL case passes its length, 26 bytes of header and 18 of data, because a plain C string
    // would end at the NUL.
    const std::vector<Case> cases = {
        {"name layout", "NAME,DX,DY,DZ,RX,RY,RZ,SC\n*Test datum,1,2,3,4,5,6,7\nNonesuch,9,9,9,0,0,0,0\n",
         {"Test datum"}, "Test datum", false},
        {"description column", "Name,Dx,Dy,Dz,Rx,Ry,Rz,Sc,Description\nT,1,2,3,4,5,6,7,x, y\n", {"T"}, "x, y", false},
        {"datum_trf layout", "DATUM_TRF,A,B,C,D,E,DX,DY,DZ,RX,RY,RZ,SC\nQ,a,b,desc,d,e,1,2,3,4,5,6,7\n", {"Q"},
         "desc", false},
        {"header only", "NAME,DX,DY,DZ,RX,RY,RZ,SC\n", {}, nullptr, false},
        {"unknown header", "A,B,C\nT,1,2,3,4,5,6,7\n", {}, nullptr, false},
        {"short line", "NAME,DX,DY,DZ,RX,RY,RZ,SC\nT,1,2,3\n", {}, nullptr, true},
        {"NUL bytes", std::string("NAME,DX,DY,DZ,RX,RY,RZ,SC\nT\0x,1,2,3,4,5,6,7\n", 44), {"Tx"}, "Tx", false},
    };
    for (const Case& c : cases) {
        ui_->calls.clear();
        // Each load saves what it read, so the settings of the case before must go or they would
        // be used instead of the file.
        for (const auto& row : stored()) CoordsysSettings::remove("DatumTransform", row[0]);
        std::filesystem::remove(install_.file("datum.csv"));
        install_.write("datum.csv", c.text);
        // With no path set, the load goes back to datum.csv in the install folder. The count is
        // not reset here: the header-only case expects exactly two entries although the case
        // before left one, so the load has to start its own list.
        coordsys_state().datum_transform_file.clear();
        load_coordinate_file::load_datum_transforms();
        const auto& s = coordsys_state();
        if (c.names.empty()) {
            ASSERT_EQ(s.datum_transform_count, 2) << c.what;
            EXPECT_EQ(s.datum_transforms[1].name, "AGD84 to GDA 94") << c.what;
        } else {
            ASSERT_EQ(s.datum_transform_count, static_cast<int32_t>(c.names.size())) << c.what;
            EXPECT_EQ(s.datum_transforms[1].name, c.names[0]) << c.what;
            EXPECT_EQ(s.datum_transforms[1].description, c.first_description) << c.what;
            // Each accepted first line ends its numbers with 7, so this shows that the columns
            // were not shifted in any of the layouts.
            EXPECT_EQ(s.datum_transforms[1].sc, 7.0) << c.what;
        }
        // Only a line with too few fields brings a message. A file without data lines or with an
        // unknown header falls back to the built-ins silently.
        EXPECT_EQ(!ui_->calls.empty(), c.message) << c.what;
    }
}

// The status says whether the file was read (0) or not (-1); a save of a slot
// past the list's end is refused with a message and status -1.
TEST_F(DatumTransforms, ReadAndSaveReportTheirStatus) {
    install_.write("good.csv", "NAME,DX,DY,DZ,RX,RY,RZ,SC\nT,1,2,3,4,5,6,7\n");
    install_.write("short.csv", "NAME,DX,DY,DZ,RX,RY,RZ,SC\nT,1,2,3\n");
    // 7 is neither result, so the check passes only if the call sets the status itself.
    int32_t status = 7;
    load_coordinate_file::read_datum_csv(install_.file("good.csv"), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(coordsys_state().datum_transform_count, 1);
    EXPECT_TRUE(ui_->calls.empty());
    // Reading adds to the entries already listed, so the count goes back to 0 before the second
    // file.
    coordsys_state().datum_transform_count = 0;
    status = 7;
    load_coordinate_file::read_datum_csv(install_.file("short.csv"), status);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui_->calls.size(), 1u);
    ui_->calls.clear();
    status = 0;
    Module_projections::save_datum_transforms_with_status(99, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui_->calls.size(), 1u);
}

// A data line needs a slot: reading makes room for every line of the file
// after the entries already listed, sixteen more besides, even when every
// line is skipped.
TEST_F(DatumTransforms, ReadingMakesRoomForEveryLineOfTheFile) {
    std::string skipped_only = "NAME,DX,DY,DZ,RX,RY,RZ,SC\n";
    for (int i = 0; i < 3; ++i) skipped_only += "None,0,0,0,0,0,0,0\n";
    install_.write("skipped.csv", skipped_only);
    int32_t status = -1;
    load_coordinate_file::read_datum_csv(install_.file("skipped.csv"), status);
    EXPECT_EQ(status, 0);
    const auto& s = coordsys_state();
    EXPECT_EQ(s.datum_transform_count, 0);
    // Three data lines, slot 0 and sixteen spare slots make 20.
    EXPECT_EQ(s.datum_transforms.size(), 3u + 17u);
    const auto& none = s.datum_transforms[0];
    EXPECT_EQ(none.name, "None");
    for (double v : {none.dx, none.dy, none.dz, none.rx, none.ry, none.rz, none.sc}) EXPECT_EQ(v, 0.0);

    // This entry is listed before the second file is read, so the room needed is counted from one
    // entry and not from an empty list.
    ASSERT_EQ(add(entry("First", 1)), 0);
    std::string forty = "NAME,DX,DY,DZ,RX,RY,RZ,SC\n";
    // The dx values run from 10 to 400 in steps of 10, so no line matches another, or First's 1,
    // by its values, and all forty are added.
    for (int i = 1; i <= 40; ++i) forty += "D" + std::to_string(100 + i) + "," + std::to_string(10 * i) + ",0,0,0,0,0,0\n";
    install_.write("forty.csv", forty);
    load_coordinate_file::read_datum_csv(install_.file("forty.csv"), status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(s.datum_transform_count, 41);
    // One entry, forty lines, slot 0 and sixteen spare slots make 58.
    EXPECT_EQ(s.datum_transforms.size(), 1u + 40u + 17u);
    // "First" sorts after every name that begins with D, so inserting the forty lines pushes it
    // from slot 1 to slot 41.
    EXPECT_EQ(s.datum_transforms[41].name, "First");
}

// The record filled in double precision matches DEFINE_DATUM's for a datum
// with every value set: the same layout, the matrix R = Rz Ry Rx by columns.
TEST_F(DatumTransforms, FilledRecordMatchesTheLibrarysRecord) {
    // Rotations of thousands of arc seconds make products of two angles count: 3000" and 4500" are
    // about 0.0145 and 0.0218 radians, with a product near 3e-4. A linearised matrix or another
    // order of the rotations would therefore miss the 1e-12 limit by far.
    double dx = -117.763, dy = -51.51, dz = 139.061, rx = 3000, ry = -4500, rz = 6000, sc = 12.5;
    std::array<double, 33> filled{}, defined{};
    Module_projections::fill_datum_record(dx, dy, dz, rx, ry, rz, sc, filled);
    // Elements are numbered from 1, so the library gets the address of element 1 and element 0
    // stays unused in both arrays. The seven parameters come first, the scale factor is element 8,
    // and the matrix takes 9 to 17.
    DEFINE_DATUM(&dx, &dy, &dz, &rx, &ry, &rz, &sc, &defined[1]);
    for (int i = 1; i <= 17; ++i) EXPECT_NEAR(filled[i], defined[i], 1e-12) << "element " << i;
    EXPECT_EQ(filled[1], dx);
    EXPECT_EQ(filled[7], sc);
    // The scale is given in parts per million, so 12.5 becomes the factor 1.0000125.
    EXPECT_DOUBLE_EQ(filled[8], 1 + 12.5e-6);
}

TEST_F(DatumTransforms, InverseCases) {
    DatumTransformEntry none = entry("None", 0);
    Module_projections::invert_datum_transform(none);
    EXPECT_EQ(none.dx, 0.0);
    EXPECT_EQ(none.sc, 0.0);
    // With no rotation or scale the inverse is just the shift with its signs turned.
    DatumTransformEntry shift = entry("S", 100, -50, 10);
    Module_projections::invert_datum_transform(shift);
    EXPECT_NEAR(shift.dx, -100, 1e-12);
    EXPECT_NEAR(shift.dy, 50, 1e-12);
    EXPECT_NEAR(shift.dz, -10, 1e-12);
    DatumTransformEntry scaled = entry("K", 100, 0, 0, 0, 0, 0, 1);
    Module_projections::invert_datum_transform(scaled);
    // The shift has to be divided by the scale factor as well as negated: -100 / 1.000001 is about
    // -99.9999, which a plain -100 would miss by 0.0001.
    EXPECT_NEAR(scaled.dx, -100 / (1 + 1 * 9.999999974752427e-7), 1e-9);
    // The inverse factor is 1 / 1.000001, about 0.999999000001, or -0.999999 parts per million and
    // not quite -1.
    EXPECT_NEAR(scaled.sc, -0.999999, 1e-6);
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(DatumTransforms, InvertingMinusOneMillionPpmIsRefusedUnchanged) {
    // -1e6 parts per million stands for a factor of 1 - 1 = 0, which has no inverse.
    DatumTransformEntry e = entry("Bad", 1, 2, 3, 4, 5, 6, -1e6);
    Module_projections::invert_datum_transform(e);
    ASSERT_EQ(ui_->calls.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // error text after it open.
    EXPECT_EQ(ui_->calls[0].prompt.rfind("An error occurred while calculating the inverse datum transform for Bad: ", 0),
              0u);
    EXPECT_EQ(e.dx, 1.0);
    EXPECT_EQ(e.rx, 4.0);
    EXPECT_EQ(e.sc, -1e6);
}

// The inverse shift moves a point where PROJ's inverse Helmert puts it
// (position-vector convention, the matrix DEFINE_DATUM builds) within 1 mm for
// rotations up to 2". Beyond, PROJ's own rotation matrices (linearised or
// exact) differ from DEFINE_DATUM's by millimetres in the forward direction
// already. The round trip guards the shift's R^T t, which R t misses by 4 mm.
TEST_F(DatumTransforms, InverseAgreesWithCctInverseHelmert) {
    testsupport::TempDir dir;
    // Geocentric metres, about 6375 km from the Earth's centre, where a rotation of one arc second
    // moves a point by up to some 31 m. A wrong sign or a swapped axis would thus show far above
    // the 1 mm limit.
    const double x = -4052051.7643, y = 4212836.2017, z = -2545106.0245;
    for (double rot : {0.3, 1.0, 2.0}) {
        DatumTransformEntry e = entry("H", -117.763, -51.51, 139.061, -rot, 0.5 * rot, -0.7 * rot, -0.191);
        // std::to_string writes six decimals, which hold each of these rotations in full, such as
        // 0.21 for 0.7 * 0.3, so PROJ gets the same parameters as the entry.
        const std::string helmert = "+proj=helmert +x=-117.763 +y=-51.51 +z=139.061 +rx=" + std::to_string(-rot) +
                                    " +ry=" + std::to_string(0.5 * rot) + " +rz=" + std::to_string(-0.7 * rot) +
                                    " +s=-0.191 +convention=position_vector";
        std::ostringstream point;
        // Seventeen digits let cct read back exactly the same doubles.
        point.precision(17);
        point << x << ' ' << y << ' ' << z;
        // -I runs the transformation backwards, and -d 6 prints micrometres, well below the limit
        // of the comparison.
        const auto out = oracle::run("echo '" + point.str() + "' | cct -d 6 -I " + helmert);
        ASSERT_TRUE(out);
        std::istringstream in(*out);
        double px = 0, py = 0, pz = 0;
        in >> px >> py >> pz;
        // Inverting must also refill the entry's record, since the lines below take their numbers
        // from e.datum and not from dx to sc.
        Module_projections::invert_datum_transform(e);
        // Apply the inverse as the datum record applies a shift: X' = t + k R X.
        const auto& d = e.datum;
        // The matrix is stored by columns, so a row takes every third element: 9, 12 and 15 for x.
        // Reading 9, 10 and 11 instead would apply the transposed matrix, which turns the other
        // way.
        const double ox = d[1] + d[8] * (d[9] * x + d[12] * y + d[15] * z);
        const double oy = d[2] + d[8] * (d[10] * x + d[13] * y + d[16] * z);
        const double oz = d[3] + d[8] * (d[11] * x + d[14] * y + d[17] * z);
        EXPECT_NEAR(ox, px, 0.001) << rot;
        EXPECT_NEAR(oy, py, 0.001) << rot;
        EXPECT_NEAR(oz, pz, 0.001) << rot;
    }
}

} // namespace
