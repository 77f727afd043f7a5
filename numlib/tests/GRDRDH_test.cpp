// GRDRDH's frame (name and file checks, status codes, presets, the common
// tail), GRDRDHS, and the published format table. Successful reads use the
// Geosoft and ArcInfo readers on grids the tests write, with gdalinfo as the
// oracle for the ArcInfo grid and the shared Oasis montaj grids where present.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/GRDRDH.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using namespace gridfile;
using namespace std::string_literals;

constexpr char kUntouched = 'Q';

// The successful reads below go through the Geosoft and ArcInfo readers; naming
// them here (through a volatile, which the compiler cannot drop) makes the
// linker take them from the static library even where GRDRDH alone would
// leave it the stand-ins.
void link_readers_used() {
    volatile HeaderReader geosoft = read_geosoft_header;
    volatile HeaderReader arcinfo = read_arcinfo_header;
    (void)geosoft;
    (void)arcinfo;
}

// The three records as a caller holds them, with GRID_CHEADER filled with a
// marker so that a test sees whether the reader wrote it.
struct CallerRecords {
    int32_t iheader[kIHeaderSize];
    double rheader[kRHeaderSize];
    char cheader[kCHeaderCount * kCHeaderLength];
    // None of the fill values is a preset: expect_presets looks for 0, or 1 in the two band
    // fields, so a slot still holding 77 or 7.5 shows that GRDRDH never reached it.
    CallerRecords() {
        std::fill(std::begin(iheader), std::end(iheader), 77);
        std::fill(std::begin(rheader), std::end(rheader), 7.5);
        std::memset(cheader, kUntouched, sizeof cheader);
    }
    GridHeaders view() { return GridHeaders(iheader, rheader, cheader); }
    // The name goes over as pointer and length, so trailing blanks and embedded NULs in the string
    // reach GRDRDH as they are. The odd starting status makes a call that never sets it fail the
    // caller's comparison.
    int32_t read(const std::string& name) {
        link_readers_used();
        int32_t status = 12345;
        GRDRDH(name.data(), static_cast<int32_t>(name.size()), iheader, rheader, cheader, kCHeaderLength, &status);
        return status;
    }
    bool cheader_untouched() const {
        return std::all_of(std::begin(cheader), std::end(cheader), [](char c) { return c == kUntouched; });
    }
};

// Checks the state GRDRDH leaves when it stops before any reader has filled the records: integers
// 0 except the two band fields at 1, reals 0, text not written. The field enumerators count from 1
// and the arrays from 0, hence the k - 1 here and the "- 1" in the tests below.
void expect_presets(CallerRecords& r, const std::string& what) {
    for (int k = 1; k <= kIHeaderSize; ++k)
        EXPECT_EQ(r.iheader[k - 1], (k == band_count || k == band_to_read) ? 1 : 0) << what << ", integer " << k;
    for (int k = 1; k <= kRHeaderSize; ++k) EXPECT_EQ(r.rheader[k - 1], 0.0) << what << ", real " << k;
    EXPECT_TRUE(r.cheader_untouched()) << what;
}

// A Geosoft binary grid of 4-byte reals: the 512-byte header, then the rows.
std::string geosoft_grid(int32_t ne, int32_t nv, double x0, double y0, double de, double dv, float stored_min,
                         float stored_max) {
    // The header starts as all zero bytes, so whatever is not put below reads as zero.
    std::string bytes(512, '\0');
    // Positions count from 1 and the argument's type sets the width: a double put at 21 fills
    // bytes 21 to 28, and the next field starts at 29. Passing a double where a float is meant
    // would overwrite the field after it.
    auto put = [&](int pos, auto value) { std::memcpy(bytes.data() + pos - 1, &value, sizeof value); };
    put(1, int32_t{4});
    put(5, int32_t{2});
    put(9, ne);
    put(13, nv);
    put(17, int32_t{1});
    put(21, de);
    put(29, dv);
    put(37, x0);
    put(45, y0);
    put(53, 0.0);
    put(61, 0.0);
    put(69, 1.0);
    // The same range goes into both pairs of floats, at 161 and at 169. It is independent of the
    // cells, so a test can store a range that is missing or differs from the data.
    put(161, stored_min);
    put(165, stored_max);
    put(169, stored_min);
    put(173, stored_max);
    // Cells are numbered from 0 in storage order: a 3 by 2 grid holds 0 to 5 and the file is 512 +
    // 24 = 536 bytes long.
    for (int k = 0; k < ne * nv; ++k) {
        const float v = static_cast<float>(k);
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    return bytes;
}

// Four columns by three rows with one missing cell and no statistics. The origin is given as a
// cell corner, so the first node lies half a cell in, at x = 1000 + 25 = 1025.
const std::string kArcInfoGrid =
    "ncols 4\nnrows 3\nxllcorner 1000\nyllcorner 2000\ncellsize 50\nNODATA_value -9999\n"
    "1 2 3 4\n5 -9999 7 8\n9 10 11 12\n";

struct StatusCase {
    const char* what;
    std::string name;  // as passed, relative to the temporary folder when not empty
    std::string bytes; // written to `file` unless empty and `file` empty
    std::string file;
    int32_t expected;
    // False leaves the integer and real records unchecked; the text records are still required to
    // be untouched.
    bool presets_only; // the records must still hold the presets
};

TEST(GRDRDH, StatusCodesOfTheFrame) {
    testsupport::TempDir dir;
    // A folder whose name looks like a grid: the path exists, yet the expected status is the one
    // for a missing file.
    std::filesystem::create_directories(dir.path() / "folder.grd");
    // Built by count, because a literal would end at its first NUL. At 300 bytes it gets past the
    // probe that the six bytes of short.txt fail, and so ends as an unrecognised format.
    const std::string unknown(300, '\0');
    // Trailing blanks do not count towards the name's length, so "ab" followed by six blanks is
    // still too short. An empty file gives the same status with .ers, .grd or no extension,
    // whichever reader the extension would suggest.
    const std::vector<StatusCase> cases = {
        {"empty name", "", "", "", kStatusNameTooShort, true},
        {"two characters", "ab", "", "", kStatusNameTooShort, true},
        {"two characters and blanks", "ab      ", "", "", kStatusNameTooShort, true},
        {"blanks only", "     ", "", "", kStatusNameTooShort, true},
        {"missing file", "@missing.grd", "", "", kStatusNoSuchFile, true},
        {"folder", "@folder.grd", "", "", kStatusNoSuchFile, true},
        {"empty .ers", "@empty.ers", "", "empty.ers", kStatusEmptyFile, true},
        {"empty .grd", "@empty.grd", "", "empty.grd", kStatusEmptyFile, true},
        {"empty without extension", "@empty", "", "empty", kStatusEmptyFile, true},
        {"unknown format", "@zeros.xyz", unknown, "zeros.xyz", kStatusFormatNotRecognised, false},
        {"short text of unknown extension", "@short.txt", "1 2 3\n", "short.txt", kStatusProbeUnreadable, true},
        {".dat that is not ZMap", "@table.dat", "@" + std::string(299, 'x'), "table.dat", kStatusFormatNotRecognised, false},
        {".hgt of unexpected size", "@tile.hgt", std::string(1000, '\0'), "tile.hgt", kStatusFormatNotRecognised, false},
        {".bil without .hdr", "@image.bil", std::string(64, '\0'), "image.bil", kStatusHeaderFileMissing, false},
        {".flt without .hdr", "@dem.flt", std::string(64, '\0'), "dem.flt", kStatusHeaderFileMissing, false},
    };
    for (const auto& c : cases) {
        // The file name alone decides whether something is written: the empty.* cases need a file
        // of zero bytes, while missing.grd must not be created.
        if (!c.file.empty()) dir.write(c.file, c.bytes);
        // A leading '@' is replaced by the temporary folder's path. Names without it are passed as
        // they stand, since a folder in front would make the short ones long enough.
        const std::string name = !c.name.empty() && c.name[0] == '@' ? dir.file(c.name.substr(1)) : c.name;
        // Fresh records for each case, so presets left by an earlier call cannot satisfy the
        // check.
        CallerRecords r;
        EXPECT_EQ(r.read(name), c.expected) << c.what;
        if (c.presets_only) expect_presets(r, c.what);
        EXPECT_TRUE(r.cheader_untouched()) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.grd"))) << "nothing is created";
}

// A caller's missing record array is refused with the internal-error status
// (each one alone), and a missing name with a length is read as no name.
TEST(GRDRDH, MissingArgumentsGiveAStatus) {
    testsupport::TempDir dir;
    const std::string path = dir.write("grid.asc", kArcInfoGrid);
    link_readers_used();
    CallerRecords r;
    // Takes the three arrays separately so that one at a time can be null while the others stay
    // valid.
    const auto call = [&](const char* name, int32_t length, int32_t* i, double* d, char* c) {
        int32_t status = 12345;
        GRDRDH(name, length, i, d, c, kCHeaderLength, &status);
        return status;
    };
    const auto length = static_cast<int32_t>(path.size());
    EXPECT_EQ(call(path.c_str(), length, nullptr, r.rheader, r.cheader), -9999) << "no integer records";
    EXPECT_EQ(call(path.c_str(), length, r.iheader, nullptr, r.cheader), -9999) << "no real records";
    EXPECT_EQ(call(path.c_str(), length, r.iheader, r.rheader, nullptr), -9999) << "no text records";
    // Has to come before the successful call at the end. The first two refused calls were given
    // this text array, and neither may have written to it.
    EXPECT_TRUE(r.cheader_untouched());
    // The length is still that of the real path, so it is the null pointer that makes the name
    // count as empty.
    EXPECT_EQ(call(nullptr, length, r.iheader, r.rheader, r.cheader), kStatusNameTooShort);
    // The same arguments with nothing missing succeed, which pins the refusals above on the null
    // pointers.
    EXPECT_EQ(call(path.c_str(), length, r.iheader, r.rheader, r.cheader), 0);
}

TEST(GRDRDH, ThreeCharacterNameIsRead) {
    testsupport::TempDir dir;
    dir.write("g.a", geosoft_grid(3, 2, 0, 0, 1, 1, 0.0f, 5.0f));
    // Three characters is the shortest name accepted, so the file must be reached without a folder
    // in front. Declared after dir, this object is destroyed before it.
    testsupport::ScopedCurrentFolder here(dir.path());
    CallerRecords r;
    EXPECT_EQ(r.read("g.a"), 0);
    // No format in the published table uses the extension .a, so the file has to be recognised by
    // its content.
    EXPECT_EQ(r.iheader[format_code - 1], kFormatGeosoft);
}

TEST(GRDRDH, NameEndingInNulOrBlanksReadsTheSameFile) {
    testsupport::TempDir dir;
    const std::string path = dir.write("grid.asc", kArcInfoGrid);
    CallerRecords plain, nul, blanks, nul_and_blanks;
    ASSERT_EQ(plain.read(path), 0);
    EXPECT_EQ(nul.read(path + '\0'), 0);
    EXPECT_EQ(blanks.read(path + "      "), 0);
    // The s suffix matters: as a plain literal, "\0   " would end at its NUL and append nothing,
    // leaving the case equal to the plain one.
    EXPECT_EQ(nul_and_blanks.read(path + "\0   "s), 0);
    // All records start from the same fill values, so equal arrays mean each variant of the name
    // wrote the same results as the plain path.
    for (const CallerRecords* other : {&nul, &blanks, &nul_and_blanks}) {
        EXPECT_TRUE(std::equal(std::begin(plain.iheader), std::end(plain.iheader), std::begin(other->iheader)));
        EXPECT_TRUE(std::equal(std::begin(plain.rheader), std::end(plain.rheader), std::begin(other->rheader)));
    }
}

TEST(GRDRDH, CommonTailCopiesTheWorkFieldsAndReplacesMissingStatisticsByTheDummy) {
    struct TailCase {
        const char* what;
        double dummy;
        double stat_before; // z_min to display_max before the tail
        double stat_after;
    };
    // Two limits are tested. A statistic counts as missing at -1e30 or below, so -1e30 is replaced
    // and -0.99e30 stays. The replacement happens only when the dummy is above -1e32, so with a
    // dummy of -2e32 a statistic of -1e31 is left alone.
    const TailCase cases[] = {
        {"dummy above -1e32 replaces a missing statistic", -9999.0, -1e32, -9999.0},
        {"a value at -1e30 counts as missing", 0.0, -1e30, 0.0},
        {"a value just above -1e30 is kept", 0.0, -0.99e30, -0.99e30},
        {"a real statistic is kept", -9999.0, 12.5, 12.5},
        {"dummy -1e32 replaces nothing", -1e32, -1e32, -1e32},
        {"dummy below -1e32 replaces nothing", -2e32, -1e31, -1e31},
    };
    for (const auto& c : cases) {
        GridHeaderRecords records;
        const GridHeaders h = records.view();
        // Sets the starting values first; the fields assigned afterwards would otherwise be wiped.
        // The rotation check at the end relies on the 0 left here.
        h.preset();
        h[column_count] = 40;
        h[row_count] = 30;
        const RH file_fields[] = {x_min, x_max, y_min, y_max, x_spacing, y_spacing};
        // Six different values, 100 to 105, so that a copy into the wrong work field shows up.
        for (int k = 0; k < 6; ++k) h[file_fields[k]] = 100.0 + k;
        h[dummy_value] = c.dummy;
        for (RH e : {z_min, z_max, z_mean, z_std_dev, display_min, display_max}) h[e] = c.stat_before;
        complete_header_read(h);
        EXPECT_EQ(h[work_column_count], 40) << c.what;
        EXPECT_EQ(h[work_row_count], 30) << c.what;
        // Relies on the six work fields being consecutive and in the order of file_fields: k = 2
        // must find y_min's 102 in the third of them.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(h[static_cast<RH>(work_x_min + k)], 100.0 + k) << c.what;
        for (RH e : {z_min, z_max, z_mean, z_std_dev, display_min, display_max}) EXPECT_EQ(h[e], c.stat_after) << c.what;
        EXPECT_EQ(h[rotation], 0.0) << c.what;
    }
}

TEST(GRDRDH, GeosoftGridWithoutStatisticsKeepsThemAtTheLibraryDummy) {
    testsupport::TempDir dir;
    CallerRecords r;
    ASSERT_EQ(r.read(dir.write("g.grd", geosoft_grid(5, 4, 10, 20, 2, 3, -1e32f, -1e32f))), 0);
    EXPECT_EQ(r.iheader[format_code - 1], kFormatGeosoft);
    EXPECT_EQ(r.iheader[work_column_count - 1], r.iheader[column_count - 1]);
    EXPECT_EQ(r.iheader[work_row_count - 1], r.iheader[row_count - 1]);
    // Here the file's own six fields are walked by offset too, so both blocks must keep the same
    // order.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r.rheader[work_x_min - 1 + k], r.rheader[x_min - 1 + k]);
    EXPECT_EQ(r.rheader[dummy_value - 1], -1e32);
    // The comparison is exact. The float -1e32f widened to double is not the double -1e32, so
    // passing the stored value straight through would fail. The common tail does not help either,
    // as it replaces nothing when the dummy is -1e32.
    for (RH e : {z_min, z_max, z_mean, z_std_dev, display_min, display_max}) EXPECT_EQ(r.rheader[e - 1], -1e32) << e;
    EXPECT_EQ(r.rheader[z_base - 1], 0.0);
    EXPECT_EQ(r.rheader[z_multiplier - 1], 1.0);
    EXPECT_EQ(r.iheader[ih_unused_13 - 1], 0);
}

TEST(GRDRDH, ArcInfoGridAgreesWithGdalAndGetsTheDummyForItsMissingStatistics) {
    testsupport::TempDir dir;
    const std::string path = dir.write("grid.asc", kArcInfoGrid);
    CallerRecords r;
    ASSERT_EQ(r.read(path), 0);
    EXPECT_EQ(r.iheader[format_code - 1], kFormatArcInfo);
    EXPECT_EQ(r.iheader[work_column_count - 1], 4);
    EXPECT_EQ(r.iheader[work_row_count - 1], 3);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r.rheader[work_x_min - 1 + k], r.rheader[x_min - 1 + k]);
    // The text format carries no statistics and its dummy is above -1e32, so the common tail puts
    // -9999 in all six. They are not worked out from the cells, which run from 1 to 12.
    for (RH e : {z_min, z_max, z_mean, z_std_dev, display_min, display_max}) EXPECT_EQ(r.rheader[e - 1], -9999.0) << e;

    // A missing tool fails the test instead of skipping it, and FAIL returns at once, so nothing
    // below runs without the oracle.
    if (!oracle::program_exists("/usr/bin/gdalinfo") || !oracle::program_exists(oracle::kPython))
        FAIL() << "no gdalinfo";
    // gdalinfo gives the cell-edge origin; node positions lie half a cell inside.
    const auto out = oracle::run("/usr/bin/gdalinfo -json '" + path + "' | " + oracle::kPython +
                                 " -c \"import json,sys; j=json.load(sys.stdin); g=j['geoTransform']; b=j['bands'][0];"
                                 " print(j['size'][0], j['size'][1], g[0]+g[1]/2, g[3]+g[5]/2, g[1], -g[5], b['noDataValue'])\"");
    ASSERT_TRUE(out.has_value());
    std::istringstream words(*out);
    double nx, ny, west, north, dx, dy, nodata;
    // The order must match the Python print statement above. The counts are read as doubles too
    // and compared with the integer fields by value.
    words >> nx >> ny >> west >> north >> dx >> dy >> nodata;
    EXPECT_EQ(r.iheader[column_count - 1], nx);
    EXPECT_EQ(r.iheader[row_count - 1], ny);
    // Worked through: the west edge 1000 plus 25 gives 1025, and the north edge 2000 + 3 * 50 =
    // 2150 less 25 gives 2125 for y_max.
    EXPECT_DOUBLE_EQ(r.rheader[x_min - 1], west);
    EXPECT_DOUBLE_EQ(r.rheader[y_max - 1], north);
    EXPECT_DOUBLE_EQ(r.rheader[x_spacing - 1], dx);
    EXPECT_DOUBLE_EQ(r.rheader[y_spacing - 1], dy);
    EXPECT_DOUBLE_EQ(r.rheader[dummy_value - 1], nodata);
}

TEST(GRDRDH, RealOasisMontajGridMatchesItsDescription) {
    const std::filesystem::path path =
        std::filesystem::path(ORVELLE_SOURCE_DIR) / "../shared/data/geosoft-grids/om_byte.grd";
    // The shared data is optional, so its absence skips the test, unlike the missing gdalinfo
    // above.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no shared grid data";
    CallerRecords r;
    ASSERT_EQ(r.read(path.string()), 0);
    EXPECT_EQ(r.iheader[format_code - 1], kFormatGeosoft);
    EXPECT_EQ(r.iheader[column_count - 1], 50);
    EXPECT_EQ(r.iheader[row_count - 1], 49);
    EXPECT_EQ(r.rheader[x_min - 1], 1.0);
    EXPECT_EQ(r.rheader[y_min - 1], -24.0);
    EXPECT_EQ(r.rheader[x_spacing - 1], 1.0);
    EXPECT_EQ(r.iheader[work_column_count - 1], 50);
    EXPECT_EQ(r.rheader[work_y_min - 1], -24.0);
}

TEST(GRDRDH, SinglePrecisionTwinNarrowsEveryRealWhateverTheStatus) {
    testsupport::TempDir dir;
    // Coordinates that a float cannot hold, so that narrowing shows: 500000.3 becomes 500000.3125
    // and 7000000.7 becomes 7000000.5.
    const std::string path = dir.write("g.grd", geosoft_grid(5, 4, 500000.3, 7000000.7, 2.5, 2.5, 1.25f, 9.5f));
    CallerRecords wide;
    ASSERT_EQ(wide.read(path), 0);

    int32_t iheader[kIHeaderSize];
    float rheader[kRHeaderSize];
    // 3.0 matches neither a preset nor a value expected from this grid, so a real that GRDRDHS
    // does not write back is noticed.
    std::fill(std::begin(rheader), std::end(rheader), 3.0f);
    std::vector<char> cheader(kCHeaderCount * kCHeaderLength, kUntouched);
    int32_t status = 1;
    GRDRDHS(path.data(), static_cast<int32_t>(path.size()), iheader, rheader, cheader.data(), 1, &status);
    EXPECT_EQ(status, 0);
    for (int k = 0; k < kIHeaderSize; ++k) EXPECT_EQ(iheader[k], wide.iheader[k]) << k + 1;
    // The expected value is the double result cast to float, so the twin may differ from GRDRDH by
    // that one rounding and nothing else.
    for (int k = 0; k < kRHeaderSize; ++k) EXPECT_EQ(rheader[k], static_cast<float>(wide.rheader[k])) << k + 1;

    const std::string missing = dir.file("missing.grd");
    // Refilled because the first call left real results here; only then do the zeros below prove
    // that the presets are also narrowed and copied back when the read fails.
    std::fill(std::begin(rheader), std::end(rheader), 3.0f);
    GRDRDHS(missing.data(), static_cast<int32_t>(missing.size()), iheader, rheader, cheader.data(), 512, &status);
    EXPECT_EQ(status, kStatusNoSuchFile);
    for (int k = 0; k < kRHeaderSize; ++k) EXPECT_EQ(rheader[k], 0.0f) << "preset " << k + 1;
    EXPECT_EQ(iheader[band_count - 1], 1);
}

TEST(GRDRDH, CompanionHeaderIsFoundInAnyLetterCase) {
    testsupport::TempDir dir;
    dir.write("lower.hdr", "x");
    dir.write("UPPER.HDR", "x");
    EXPECT_EQ(companion_header_path(dir.file("lower.bil")), dir.file("lower.hdr"));
    EXPECT_EQ(companion_header_path(dir.file("UPPER.BIL")), dir.file("UPPER.HDR"));
    // The stem is matched without regard to case as well, not just the extension: upper.flt finds
    // UPPER.HDR.
    EXPECT_EQ(companion_header_path(dir.file("upper.flt")), dir.file("UPPER.HDR"));
    // With no companion on disk the result is the grid's path with .hdr as its extension, so the
    // caller still gets a name to try. None of the grid files named in this test exists either.
    EXPECT_EQ(companion_header_path(dir.file("none.bil")), dir.file("none.hdr"));
}

TEST(GRDRDH, FormatTableIsPublishedByCode) {
    int32_t count = 0;
    GET_NUM_SUPPORTED_GRID_FORMATS(&count);
    EXPECT_EQ(count, 25);

    const std::vector<std::pair<std::string, std::string>> table = {
        {"Ermapper", "*.ers"},       {"Geosoft binary", "*.grd"}, {"GXF", "*.gxf"},
        {"PCI", "*.pix"},            {"BIL", "*.bil"},            {"BIP", "*.bip"},
        {"$$GRID$$", "*.grd"},       {"$$BINARY$$", "*.bgd"},     {"ArcInfo", "*.arc;*.asc"},
        {"Geosolutions", "*.grd"},   {"Encom", "*.grd"},          {"Geopak", "*.grd"},
        {"Surfer V6", "*.grd"},      {"Surfer V7", "*.grd"},      {"Raster", "*.bmp;*.jpg;*.tif"},
        {"SRTM-3", "*.hgt;*.dt1;*.dt2"}, {"SRTM-1", "*.hgt;*.dt1;*.dt2"}, {"FLT", "*.flt"},
        {"Geodass/NST", "*.grd"},    {"Vulcan", "*.grd"},         {"NetCDF-1", "*.cdf"},
        {"GMT", "*.grd"},            {"Newmont", "*.grd"},        {"ZMap", "*.dat"},
        {"Geodysy binary", "*.ga;*.ha;*.dg;*.xi;*.eta"},
    };
    // Guards the indexing below, where code 1 is entry 0 and code 25 is entry 24.
    ASSERT_EQ(table.size(), 25u);
    constexpr int kLength = 40;
    for (int32_t code = 1; code <= 25; ++code) {
        // The '#' fill shows the whole buffer is written: results are padded with blanks to the
        // given length and carry no NUL. The longest text, the last filter, has 25 characters, so
        // the unsigned subtraction from 40 below cannot wrap.
        std::string name(kLength, '#'), filter(kLength, '#');
        EXPECT_EQ(GET_GRID_FORMAT_NAME(&code, name.data(), kLength, filter.data(), kLength), 0);
        const auto& [want_name, want_filter] = table[static_cast<size_t>(code - 1)];
        EXPECT_EQ(name, want_name + std::string(kLength - want_name.size(), ' ')) << code;
        EXPECT_EQ(filter, want_filter + std::string(kLength - want_filter.size(), ' ')) << code;
    }
}

TEST(GRDRDH, FormatNameForCodesOutsideTheTable) {
    const struct {
        int32_t code;
        int32_t name_length;
        int32_t filter_length;
        // The function's return value: 0 for a code in the table and also for code 0, -1 for other
        // codes outside it.
        int32_t value;
        std::string name;
        std::string filter;
    } cases[] = {
        {0, 12, 6, 0, "############", "######"},
        {26, 12, 6, -1, "Unsupported ", "      "},
        {-3, 12, 6, -1, "Unsupported ", "      "},
        {-1, 5, 2, -1, "Unsup", "  "},
        {1, 4, 3, 0, "Erma", "*.e"},
        {25, 7, 10, 0, "Geodysy", "*.ga;*.ha;"},
        {9, 0, 0, 0, "", ""},
    };
    // Code 0 leaves both buffers as they were, while 26 and the negative codes write "Unsupported"
    // and a blank filter. Text longer than its buffer is cut without any error: Ermapper in four
    // characters is "Erma" and still returns 0. Lengths of zero are accepted too.
    for (const auto& c : cases) {
        std::string name(static_cast<size_t>(c.name_length), '#'), filter(static_cast<size_t>(c.filter_length), '#');
        EXPECT_EQ(GET_GRID_FORMAT_NAME(&c.code, name.data(), c.name_length, filter.data(), c.filter_length), c.value)
            << c.code;
        EXPECT_EQ(name, c.name) << c.code;
        EXPECT_EQ(filter, c.filter) << c.code;
    }
}

} // namespace
