// The EPSG definitions file: golden bytes from an independent Python struct
// writer, round trips, and damaged files that leave the registry as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "base/FileBytes.h"
#include "gridview/coordsys/EPSGDefinitionsFile.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using Module_projections::coordsys_state;

// A small registry with one row per table, non-ASCII and long texts, and the
// index of its one projected CRS.
EPSGRegistry small_registry() {
    // Rows are numbered from 1, so each table is sized one more than its count and slot 0 keeps
    // its default values. The index fields such as datum_index refer to these slots, while the
    // code fields hold EPSG codes. Any value changed here has to be changed in the Python writer
    // too.
    EPSGRegistry g;
    EPSGDefinitions& d = g.epsg_definitions;
    d.length_unit_count = 1;
    d.length_units.resize(2);
    d.length_units[1] = {9001, 7, "metre", "", "", 1.0, 1.0, 1.0};
    d.angle_unit_count = 1;
    d.angle_units.resize(2);
    d.angle_units[1] = {9102, "degree", "", 0.0174532925199433, 3.14159265358979, 180};
    d.ellipsoid_count = 1;
    d.ellipsoids.resize(2);
    d.ellipsoids[1] = {7019, "GRS 1980", 6378137, 6356752.314140356, 298.257222101, 9001, 1};
    d.prime_meridian_count = 1;
    d.prime_meridians.resize(2);
    d.prime_meridians[1] = {8901, "Greenwich", 0};
    d.datum_count = 1;
    d.datums.resize(2);
    // The text is 304 bytes long, so its length does not fit in one byte and both bytes of the
    // stored length are put to use. \xE3 is a single Latin-1 byte, which must be written as it is
    // and not as UTF-8.
    d.datums[1] = {6283, "Geocentric Datum of Australia 1994", "S\xE3o " + std::string(300, 'x'), 7019, 1, 8901, 1, 1,
                   1};
    d.transformation_count = 1;
    d.transformations.resize(2);
    EPSGTransformation& t = d.transformations[1];
    t = {};
    t.coord_op_code = 1280;
    t.coord_op_name = "AGD84 to GDA94 (2)";
    t.method_code = 9607;
    t.method_name = "Coordinate Frame rotation";
    // This flag and has_parameters are 16-bit fields in the file, and -1 shows that the sign
    // survives.
    t.reverse_op = -1;
    t.source_crs_code = 4203;
    t.source_crs_name = "AGD84";
    t.target_crs_code = 4283;
    t.target_crs_name = "GDA94";
    t.has_parameters = -1;
    t.dx = -117.763, t.dy = -51.51, t.dz = 139.061, t.rx = -0.292, t.ry = -0.443, t.rz = -0.277, t.sc = -0.191;
    // Like the -99999 and -1e32 values in the projected CRS, these must be stored unchanged and
    // not turned into zero.
    t.ordinate_1 = t.ordinate_2 = t.ordinate_3 = -1e32;
    d.extent_count = 1;
    d.extents.resize(2);
    d.extents[1] = {2283, "Australia - GDA", "", -60.56, -8.47, 93.41, 173.35, "AUS", 36};
    d.usage_count = 1;
    d.usages.resize(2);
    d.usages[1] = {5555, "epsg_coordinatereferencesystem", 28355, 2283, 1024};
    d.projected_crs_count = 1;
    d.projected_crs.resize(2);
    EPSGProjectedCRS& c = d.projected_crs[1];
    c.crs_code = 28355;
    c.crs_name = "GDA94 / MGA zone 55";
    c.crs_kind = "projected";
    c.datum_code = 6283;
    c.datum_index = 1;
    c.base_crs_code = 4283;
    c.projection_conv_code = 17355;
    c.method_code = 9807;
    c.method_name = "Transverse Mercator";
    c.extent_code = 2283;
    c.usage_index = 1;
    c.extent_index = 1;
    c.parameters_complete = -1;
    c.length_unit_code = 9001;
    c.length_unit_index = 1;
    c.scale_factor = 0.9996;
    c.false_easting = 500000;
    c.false_northing = 10000000;
    c.standard_parallel_1 = c.standard_parallel_2 = -99999;
    c.longitude_of_origin = 147;
    c.zone_width = -1e32;
    g.datum_group_count = 1;
    // The table also has a row for slot 0, so two rows of four numbers belong to a count of one,
    // and crs_by_datum has two elements for the same reason.
    g.datum_group_table = {{0, 0, 0, 0}, {1, 1, 1, 1}};
    g.crs_by_datum = {0, 1};
    return g;
}

// The same registry written by Python's struct with the field layouts spelt
// out independently ('<' little-endian, i int32, h int16, d double, T text).
constexpr const char* kPythonWriter = R"(
import struct, sys
out = bytearray()
def put(fmt, *vals):
    vi = 0
    for f in fmt:
        v = vals[vi]; vi += 1
        if f == 'T':
            b = v.encode('latin-1'); out.extend(struct.pack('<H', len(b))); out.extend(b)
        else:
            out.extend(struct.pack('<' + f, v))
LEN = 'iiTTTddd'; ANG = 'iTTddd'; ELL = 'iTdddii'; PM = 'iTd'; DAT = 'iTTiiiiii'
TRF = 'iTTiThiTiTiihdddddddddd'; EXT = 'iTTddddTi'; USE = 'iTiii'
CRS = 'iTTiTTTiiiiiTiiihii' + 'd' * 11
def table(fmt, zero, row):
    out.extend(struct.pack('<i', 1)); put(fmt, *zero); put(fmt, *row)
def zeros(fmt): return [('' if f == 'T' else 0) for f in fmt]
table(LEN, zeros(LEN), [9001, 7, 'metre', '', '', 1.0, 1.0, 1.0])
table(ANG, zeros(ANG), [9102, 'degree', '', 0.0174532925199433, 3.14159265358979, 180.0])
table(ELL, zeros(ELL), [7019, 'GRS 1980', 6378137.0, 6356752.314140356, 298.257222101, 9001, 1])
table(PM, zeros(PM), [8901, 'Greenwich', 0.0])
table(DAT, zeros(DAT), [6283, 'Geocentric Datum of Australia 1994', 'S\xe3o ' + 'x' * 300, 7019, 1, 8901, 1, 1, 1])
table(TRF, zeros(TRF), [1280, 'AGD84 to GDA94 (2)', '', 9607, 'Coordinate Frame rotation', -1, 4203, 'AGD84', 4283,
      'GDA94', 0, 0, -1, -117.763, -51.51, 139.061, -0.292, -0.443, -0.277, -0.191, -1e32, -1e32, -1e32])
table(EXT, zeros(EXT), [2283, 'Australia - GDA', '', -60.56, -8.47, 93.41, 173.35, 'AUS', 36])
table(USE, zeros(USE), [5555, 'epsg_coordinatereferencesystem', 28355, 2283, 1024])
table(CRS, zeros(CRS), [28355, 'GDA94 / MGA zone 55', 'projected', 0, '', '', '', 6283, 1, 4283, 17355, 9807,
      'Transverse Mercator', 2283, 1, 1, -1, 9001, 1, 0.0, 0.0, 0.9996, 500000.0, 10000000.0, -99999.0, -99999.0,
      0.0, 147.0, 0.0, -1e32])
out.extend(struct.pack('<i', 1)); out.extend(struct.pack('<8i', 0, 0, 0, 0, 1, 1, 1, 1))
out.extend(struct.pack('<2i', 0, 1))
# fixed bytes per record, texts excluded
sizes = [struct.calcsize('<' + f.replace('T', '')) for f in (LEN, ANG, ELL, PM, DAT, TRF, EXT, USE, CRS)]
assert sizes == [32, 28, 36, 12, 28, 108, 40, 16, 138], sizes
open(sys.argv[1], 'wb').write(out)
print('ok')
)";

// The registry is global, so it is emptied before each test and again afterwards, which keeps the
// small registry from reaching tests outside this fixture.
class EpsgFile : public ::testing::Test {
protected:
    void SetUp() override { coordsys_state().registry = EPSGRegistry{}; }
    void TearDown() override { coordsys_state().registry = EPSGRegistry{}; }
    testsupport::TempDir dir_;
    platform::ScopedScriptedUi ui_;
};

TEST_F(EpsgFile, GoldenBytesFromPythonStruct) {
    const auto out = oracle::run_python(dir_, kPythonWriter, dir_.file("golden.dat"));
    ASSERT_TRUE(out);
    // The script prints this last, after checking its record sizes and writing the file. The sizes
    // leave out the texts: an ellipsoid has three 4-byte integers and three doubles, 36 bytes.
    ASSERT_EQ(*out, "ok\n");
    coordsys_state().registry = small_registry();
    int32_t status = -1;
    load_coordinate_file::save_epsg_definitions(dir_.file("ours.dat"), status);
    ASSERT_EQ(status, 0);
    // The whole files are compared, so the counts, the rows of slot 0, the width of each field and
    // the order of the tables all have to agree.
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("ours.dat")), testsupport::TempDir::read(dir_.file("golden.dat")));
}

TEST_F(EpsgFile, RoundTripReproducesEveryField) {
    EPSGRegistry original = small_registry();
    // The longest text the file holds: 65535 bytes.
    original.epsg_definitions.extents[1].extent_description = std::string(65535, 'a');
    coordsys_state().registry = original;
    int32_t status = -1;
    load_coordinate_file::save_epsg_definitions(dir_.file("r.dat"), status);
    ASSERT_EQ(status, 0);
    // Emptying the registry first means that what is found afterwards can have come only from the
    // file.
    coordsys_state().registry = EPSGRegistry{};
    Module_projections::read_epsg_definitions(dir_.file("r.dat"), status);
    ASSERT_EQ(status, 0);
    // Comparing the encoded bytes covers each field that encode writes, but a field it left out
    // would go unnoticed, so some values are also checked directly below.
    EXPECT_EQ(EPSGDefinitionsFile::encode(coordsys_state().registry), EPSGDefinitionsFile::encode(original));
    const auto& d = coordsys_state().registry.epsg_definitions;
    EXPECT_EQ(d.datums[1].origin_description, original.epsg_definitions.datums[1].origin_description);
    EXPECT_EQ(d.extents[1].extent_description.size(), 65535u);
    EXPECT_EQ(d.projected_crs[1].zone_width, -1e32);
    EXPECT_EQ(d.transformations[1].reverse_op, -1);
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(EpsgFile, EmptyRegistryIsNotSavedAndTheFileStays) {
    dir_.write("keep.dat", "old");
    // Status starts at 0, the value for success, so the call has to set -1 itself.
    int32_t status = 0;
    load_coordinate_file::save_epsg_definitions(dir_.file("keep.dat"), status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("keep.dat")), "old");
    // Having nothing to save is told by status alone, unlike the overlong text in the next test,
    // which also brings a message.
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(EpsgFile, OverlongTextRefusesTheSaveAndKeepsTheOldFile) {
    coordsys_state().registry = small_registry();
    int32_t status = -1;
    load_coordinate_file::save_epsg_definitions(dir_.file("e.dat"), status);
    ASSERT_EQ(status, 0);
    const std::string before = testsupport::TempDir::read(dir_.file("e.dat"));
    // One byte more than a 16-bit length can hold: 65536 would be stored as 0, and a reader would
    // take the text itself for the fields that follow.
    coordsys_state().registry.epsg_definitions.extents[1].extent_description = std::string(65536, 'a');
    load_coordinate_file::save_epsg_definitions(dir_.file("e.dat"), status);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui_->calls.size(), 1u);
    EXPECT_EQ(ui_->calls[0].prompt.rfind("An error occurred while saving the EPSG definitions : ", 0), 0u);
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("e.dat")), before);
}

TEST_F(EpsgFile, SaveUnderFileSizeLimitLeavesTheOldFileWhole) {
    coordsys_state().registry = small_registry();
    int32_t status = -1;
    load_coordinate_file::save_epsg_definitions(dir_.file("l.dat"), status);
    ASSERT_EQ(status, 0);
    const std::string before = testsupport::TempDir::read(dir_.file("l.dat"));
    // This text alone is five times the limit set below, so the save must fail partway through its
    // writing.
    coordsys_state().registry.epsg_definitions.datums[1].origin_description = std::string(5000, 'y');
    {
        // The limit lasts as long as this object, so the inner block lifts it before the checks.
        testsupport::FileSizeLimit limit(1000);
        load_coordinate_file::save_epsg_definitions(dir_.file("l.dat"), status);
    }
    EXPECT_EQ(status, -1);
    // A save that emptied or overwrote the old file before the new bytes were complete would fail
    // here.
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("l.dat")), before);
}

// Damaged files: the message names the stage, the registry stays as it was.
TEST_F(EpsgFile, DamagedFilesLeaveTheRegistryAsItWas) {
    const std::vector<uint8_t> good = EPSGDefinitionsFile::encode(small_registry());
    const std::string good_text(good.begin(), good.end());
    // Returns a copy of the good bytes with four of them replaced by n. Offset 0 is the row count
    // of the first table, the length units.
    auto with_count = [&](size_t offset, int32_t n) {
        std::string b = good_text;
        std::memcpy(&b[offset], &n, 4);
        return b;
    };
    // Stage 0 means that any stage number is accepted, as for the cuts, where it depends on the
    // table that the cut falls in.
    struct Case {
        const char* what;
        std::string bytes;
        int stage;
    };
    // The foreign text is read as a count too: "%PDF" taken as a little-endian integer is
    // 1178882085, far more rows than the file could hold. Such a count must be refused at stage 1,
    // like the negative one.
    std::vector<Case> cases = {
        {"empty", "", 1},
        {"count 2^31-1", with_count(0, 2147483647), 1},
        {"count -5", with_count(0, -5), 1},
        {"foreign", "%PDF-1.4 this is not a definitions file at all, but it is long enough", 1},
    };
    // Cut inside the early tables, the last table, the group table and the index.
    for (size_t cut : {size_t{4}, good.size() / 4, good.size() / 2, good.size() - 30, good.size() - 6,
                       good.size() - 1}) {
        // The file ends with the group count (4 bytes), eight group numbers (32) and two index
        // numbers (8). Dropping 30 bytes therefore cuts inside the group numbers, and dropping 6
        // or 1 inside the index.
        cases.push_back({"cut", good_text.substr(0, cut), 0});
    }
    std::string long_text = good_text;
    // The count takes 4 bytes and the two integers of slot 0 take 8, so the first text length lies
    // at bytes 12 and 13. Setting both to 0xFF claims 65535 bytes, more than the whole file has.
    long_text[4 + 8] = '\xff';  // first length-unit text length past the end
    long_text[4 + 9] = '\xff';
    cases.push_back({"text length past the end", long_text, 1});
    for (const Case& c : cases) {
        ui_->calls.clear();
        coordsys_state().registry = small_registry();
        // The damaged files hold the same tables as the registry, so without a name of its own a
        // partly replaced registry would look unchanged.
        coordsys_state().registry.epsg_definitions.datums[1].datum_name = "kept";
        const std::string path = dir_.write("bad.dat", c.bytes);
        int32_t status = 0;
        Module_projections::read_epsg_definitions(path, status);
        EXPECT_EQ(status, -1) << c.what;
        ASSERT_EQ(ui_->calls.size(), 1u) << c.what;
        const std::string& prompt = ui_->calls[0].prompt;
        EXPECT_EQ(prompt.rfind("An error occurred while reading the EPSG definitions at stage ", 0), 0u) << prompt;
        // The prefix checked above is 62 characters long, so the four characters after it are a
        // one-digit stage and " : ".
        if (c.stage) EXPECT_EQ(prompt.substr(62, 4), std::to_string(c.stage) + " : ") << prompt;
        EXPECT_EQ(coordsys_state().registry.epsg_definitions.datums[1].datum_name, "kept") << c.what;
        EXPECT_EQ(coordsys_state().registry.epsg_definitions.projected_crs_count, 1) << c.what;
    }
    ui_->calls.clear();
    int32_t status = 0;
    // A path with no file is reported like a damaged one, with status -1 and a single message.
    Module_projections::read_epsg_definitions(dir_.file("missing.dat"), status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui_->calls.size(), 1u);
}

TEST_F(EpsgFile, ALongerOldTailIsIgnored) {
    coordsys_state().registry = small_registry();
    const std::vector<uint8_t> good = EPSGDefinitionsFile::encode(small_registry());
    // Bytes after the index are not looked at, so a file that is too long is accepted, while one
    // that is a single byte short is refused in the test above.
    dir_.write("t.dat", std::string(good.begin(), good.end()) + "old tail bytes");
    int32_t status = -1;
    Module_projections::read_epsg_definitions(dir_.file("t.dat"), status);
    EXPECT_EQ(status, 0);
}

} // namespace
