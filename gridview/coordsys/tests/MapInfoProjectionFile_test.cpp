// The MapInfo projection list: the default list, the two passes' group rules,
// the system-line parser's cases, bad files, the catalogue start-up, and a
// GDAL-made projection file read back against GDAL's own reading of each line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using Module_projections::coordsys_state;
using Kind = platform::ScriptedUiServices::Kind;

// Both passes over a path ("" = the default list); the filling pass's status.
int32_t read_list(const std::string& path) {
    int32_t status = 0;
    load_coordinate_file::read_mapinfo_projection_file(path, 0, status);
    // A failed counting pass ends the read here, so a negative result can come from either pass.
    // The filling pass relies on the sizes the counting pass leaves in the shared state, which is
    // why the two run in this order over the same path.
    if (status < 0) return status;
    load_coordinate_file::read_mapinfo_projection_file(path, 1, status);
    return status;
}

// Fixture for tests that read lists into the process-wide coordinate-system state. Reads report
// through the scripted UI, so a test can assert which messages and dialogs appeared, or that none
// did.
class MapInfoList : public ::testing::Test {
protected:
    void SetUp() override {
        Module_projections::build_reference_tables();
        auto& s = coordsys_state();
        // The state outlives each test, so the group count and the remembered file name are put
        // back by hand. The system and member tables are not cleared; a test that needs them empty
        // has to do it itself.
        s.mapinfo_group_count = 0;
        s.mapinfo_projection_file.clear();
    }
    // The file name is the same on each call, so a second text replaces the first. Loops over
    // cases therefore read only their own text.
    std::string file(const std::string& text) { return dir_.write("p.prj", text); }
    // Two-step lookup: the member table gives an entry number for a group and position, and that
    // number indexes the systems table. Group, position and entry number all count from 1. Nothing
    // is range-checked, so assert the group count or size before calling.
    const MapInfoSystemEntry& member(int32_t group, int32_t position) {
        const auto& s = coordsys_state();
        return s.mapinfo_systems[s.mapinfo_group_members[group][position]];
    }
    testsupport::TempDir dir_;
    platform::ScopedScriptedUi ui_;
};

TEST_F(MapInfoList, DefaultListHasFourGroups) {
    EXPECT_EQ(Module_projections::default_mapinfo_projection_line(11),
              "\"AMG Zone 47 (AGD 66)\", 8, 12, 7, 99, 0, 0.9996, 500000, 10000000");
    EXPECT_EQ(Module_projections::default_mapinfo_projection_line(0), "");
    EXPECT_EQ(Module_projections::default_mapinfo_projection_line(157), "");
    ASSERT_EQ(read_list(""), 0);
    const auto& s = coordsys_state();
    ASSERT_EQ(s.mapinfo_group_count, 4);
    // The maximum is the size of the largest single group, here the 120 UTM systems; the total is
    // 8 + 12 + 12 + 120 = 152.
    EXPECT_EQ(s.mapinfo_group_max, 120);
    EXPECT_EQ(s.mapinfo_system_total, 152);
    const std::vector<std::pair<std::string, int>> groups = {{"--- Non-Earth ---", 8},
                                                             {"--- Australian Map Grid (AGD 66) ---", 12},
                                                             {"--- Australian Map Grid (AGD 84) ---", 12},
                                                             {"--- Universal Transverse Mercator (WGS 84) ---", 120}};
    for (int g = 1; g <= 4; ++g) {
        EXPECT_EQ(s.mapinfo_group_names[g], groups[g - 1].first);
        EXPECT_EQ(s.mapinfo_group_sizes[g], groups[g - 1].second);
    }
    // Entries are numbered from 1 in source order.
    EXPECT_EQ(s.mapinfo_group_members[1][1], 1);
    // The numbering runs on across groups, so the last member of the last group carries the total,
    // 152.
    EXPECT_EQ(s.mapinfo_group_members[4][120], 152);
    const MapInfoSystemEntry& utm1 = member(4, 1);
    EXPECT_EQ(utm1.name, "UTM Zone 1, Southern Hemisphere (WGS 84)");
    EXPECT_EQ(utm1.projection, 8);
    EXPECT_EQ(utm1.datum, 104);
    EXPECT_EQ(utm1.units, 7);
    // The central meridian of UTM zone n is 6n - 183, so zone 1 gives -177.
    EXPECT_EQ(utm1.origin_longitude, -177.0);
    EXPECT_EQ(utm1.origin_latitude, 0.0);
    EXPECT_EQ(utm1.scale_factor, 0.9996);
    EXPECT_EQ(utm1.false_easting, 500000.0);
    EXPECT_EQ(utm1.false_northing, 10000000.0);
    // Flags are -1 for true.
    EXPECT_EQ(utm1.has_units, -1);
    EXPECT_EQ(utm1.has_origin_longitude, -1);
    EXPECT_EQ(utm1.has_scale_factor, -1);
    EXPECT_EQ(utm1.has_false_northing, -1);
    // A transverse Mercator line has no standard parallels. The flag tells a field that was absent
    // from one that was given as 0, such as the origin latitude above.
    EXPECT_EQ(utm1.has_parallel_1, 0);
    EXPECT_EQ(member(4, 120).false_northing, 0.0);
    // A non-earth line holds only the projection number 0 and the units, so the units stand
    // directly after the projection and the datum stays 0.
    const MapInfoSystemEntry& inches = member(1, 1);
    EXPECT_EQ(inches.projection, 0);
    EXPECT_EQ(inches.datum, 0);
    EXPECT_EQ(inches.units, 2);
    EXPECT_EQ(inches.has_origin_longitude, 0);
    EXPECT_EQ(inches.has_scale_factor, 0);
    EXPECT_TRUE(ui_->calls.empty());
}

// The number test and reader of the fields: a plain decimal number, blanks
// around it allowed; its value is Val's (0 beyond the double range).
TEST(MapInfoFields, NumbersAreReadAsValReadsThem) {
    struct Case {
        const char* text;
        bool decimal;
        double value;
    };
    // The two columns are independent: a text can fail the decimal test and still have a value,
    // because Val skips blanks ("1 2" is 12), takes D as an exponent letter, reads &H as
    // hexadecimal and stops at the first character it cannot use ("1e" is 1). In the other
    // direction 1e400 passes the test although its value is 0.
    const Case cases[] = {
        {"147", true, 147},           {" -33.5 ", true, -33.5},      {"+1.5", true, 1.5},
        {"5.", true, 5},              {".25", true, 0.25},           {"00012.3400e+02", true, 1234},
        {"9.996E-1", true, 0.9996},   {"1e400", true, 0},            {"-1e-400", true, -0.0},
        {"1 2", false, 12},           {"1.5D3", false, 1500},        {"&H10", false, 16},
        {"e5", false, 0},             {"1e", false, 1},              {"", false, 0},
        {"-", false, 0},              {"0.1", true, 0.1},            {"6378137.0000000001", true, 6378137.0000000001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_coordinate_file::is_decimal_number(c.text), c.decimal) << c.text;
        const double v = load_coordinate_file::number_value(c.text);
        EXPECT_EQ(v, c.value) << c.text;
        // -0.0 and 0.0 compare equal, so the sign bit is checked separately. Without this the row
        // -1e-400, which underflows to minus zero, could lose its sign unnoticed.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
        // Rows with the value 0 are left out, so the out-of-range texts 1e400 and -1e-400 are held
        // only to the table and not to base::Val.
        if (c.decimal && c.value != 0) EXPECT_EQ(v, base::Val(c.text)) << c.text;
    }
    // A field is read within its own bounds, whatever follows it in the line
    // or in memory.
    const std::string line = "12e5";
    // The view covers just "12". A reader that ran on into the rest of the string would see 12e5
    // and return 1200000.
    EXPECT_TRUE(load_coordinate_file::is_decimal_number(std::string_view(line).substr(0, 2)));
    EXPECT_EQ(load_coordinate_file::number_value(std::string_view(line).substr(0, 2)), 12.0);
    // The two characters have no terminating null after them, so a reader looking for exponent
    // digits past the view's end would leave the vector's memory.
    const std::vector<char> exact = {'1', 'e'};
    EXPECT_FALSE(load_coordinate_file::is_decimal_number(std::string_view(exact.data(), exact.size())));
}

// One system line and what the parser should do with it. Acceptance and message are separate,
// because some lines are rejected silently: a number outside the known range gives no message,
// while a field that cannot be read as a number does.
struct LineCase {
    const char* what;
    const char* line;
    bool accepted;
    const char* message;  // first words of the message, or nullptr for none
};

TEST_F(MapInfoList, SystemLineCases) {
    // Fields run name, projection, datum, units, then the projection's own parameters. Datum 999
    // puts an ellipsoid and three shifts before the units: in "999, 4, 1, 2, 3, 7" the ellipsoid
    // is 4, the shifts 1 to 3 and the units 7. Datum 9999 puts an ellipsoid and eight values
    // there. Offsets of 2000 and 3000 on the projection announce extra numbers at the end; 1008 is
    // not such a form and is refused.
    const std::vector<LineCase> cases = {
        {"plain TM", "\"A\", 8, 104, 7, 147, 0, 0.9996, 500000, 10000000", true, nullptr},
        {"bounds offset", "\"A\", 2008, 104, 7, 147, 0, 0.9996, 500000, 0, 1, 2, 3, 4", true, nullptr},
        {"affine offset", "\"A\", 3008, 104, 7, 147, 0, 0.9996, 500000, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10", true,
         nullptr},
        {"projection 1008", "\"A\", 1008, 104, 7, 147, 0, 0.9996, 500000, 0", false, nullptr},
        {"projection text", "\"A\", x8, 104, 7", false, "The Projection number is invalid : "},
        {"datum 500", "\"A\", 8, 500, 7, 147, 0, 0.9996, 500000, 0", false, nullptr},
        {"datum text", "\"A\", 8, GDA, 7, 147, 0, 0.9996, 500000, 0", false, "The Datum number is invalid : "},
        {"units 40", "\"A\", 8, 104, 40, 147, 0, 0.9996, 500000, 0", false, nullptr},
        {"units km", "\"A\", 8, 104, km, 147, 0, 0.9996, 500000, 0", true, nullptr},
        {"units quoted", "\"A\", 8, 104, \"m\", 147, 0, 0.9996, 500000, 0", true, nullptr},
        {"units text", "\"A\", 8, 104, feet, 147, 0, 0.9996, 500000, 0", false, "The Units index number is invalid"},
        {"empty scale", "\"A\", 8, 104, 7, 147, 0, , 500000, 0", false, "The Scale Factor is invalid : "},
        {"missing northing", "\"A\", 8, 104, 7, 147, 0, 0.9996, 500000", false, "The False Northing is invalid"},
        {"name only", "\"Only a name\"", false, "The Projection number is invalid : "},
        {"bounds in the name", "\"Boundsville grid\", 8, 104, 7, 147, 0, 0.9996, 500000, 0", true, nullptr},
        {"bounds clause", "\"A\", 8, 104, 7, 147, 0, 0.9996, 500000, 0 Bounds (0, 0) (1, 1)", true, nullptr},
        {"user datum 999", "\"A\", 8, 999, 4, 1, 2, 3, 7, 147, 0, 0.9996, 500000, 0", true, nullptr},
        {"user datum 9999", "\"A\", 8, 9999, 4, 1, 2, 3, 4, 5, 6, 7, 8, 7, 147, 0, 0.9996, 500000, 0", true,
         nullptr},
        {"longitude/latitude", "\"A\", 1, 104", true, nullptr},
        {"projection 31", "\"A\", 31, 104, 7", true, nullptr},
        {"lambert", "\"A\", 3, 104, 7, 134, 0, -18, -36, 0, 0", true, nullptr},
        {"unquoted name", "\"Zone (x), 8, 104, 7, 147, 0, 0.9996, 500000, 0", true, nullptr},
        // The parameters begin two characters after the ")": no blank needed.
        {"unquoted name, no blank", "\"Zone (x),8, 104, 7, 147, 0, 0.9996, 500000, 0", true, nullptr},
    };
    for (const LineCase& t : cases) {
        ui_->calls.clear();
        // The line under test is followed by a valid one, so the group keeps at least one system
        // and the read succeeds even when the tested line is rejected. The group size then tells
        // the outcome: 2 for accepted, 1 for rejected.
        const std::string path = file("\"--- G ---\"\n" + std::string(t.line) + "\n\"A2\", 0, 7\n");
        ASSERT_EQ(read_list(path), 0) << t.what;
        const auto& s = coordsys_state();
        EXPECT_EQ(s.mapinfo_group_sizes[1], t.accepted ? 2 : 1) << t.what;
        if (t.message) {
            // Exactly one message is expected although the file is read twice, so the counting
            // pass must stay silent about lines that only the filling pass rejects.
            ASSERT_EQ(ui_->calls.size(), 1u) << t.what;
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The rest of the prompt is free to vary.
            EXPECT_EQ(ui_->calls[0].prompt.rfind(t.message, 0), 0u) << t.what << ": " << ui_->calls[0].prompt;
        } else {
            // The streamed text is evaluated only when the expectation fails, that is when there
            // is a call, so indexing the first element is valid there.
            EXPECT_TRUE(ui_->calls.empty()) << t.what << ": " << ui_->calls[0].prompt;
        }
        // The last member is A2 in both outcomes: a rejected line leaves no gap in the member
        // numbering and does not stop the lines after it from being read.
        EXPECT_EQ(member(1, s.mapinfo_group_sizes[1]).name, "A2") << t.what;
    }
}

TEST_F(MapInfoList, ParsedFieldsOfTheSpecialForms) {
    const std::string path = file(
        "\"--- G ---\"\n"
        "\"B\", 3008, 104, 7, 147, 0, 0.9996, 500000, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
        "\"U\", 8, 9999, 4, 1, 2, 3, 4, 5, 6, 7, 8, 7, 147, 0, 0.9996, 500000, 0\n"
        "\"Boundsville grid\", 8, 104, 7, 147, 0, 0.9996, 500000, 0 Bounds (0, 0) (1, 1)\n"
        "\"Q\", 8, 104, \"km\", 147, 0, 0.9996, 500000, 0\n"
        "\"Zone (x), 8, 104, 7, 147, 0, 0.9996, 500000, 0\n"
        "\"C\", 2008, 104, 7, 147, 0, 0.9996, 500000, 0, 11, 12, 13, 14\n");
    ASSERT_EQ(read_list(path), 0);
    // 3008 is 3000 + 8: the projection is stored as 8, and the ten numbers after the false
    // northing split into six affine coefficients (1 to 6) followed by four bounds (7 to 10).
    const MapInfoSystemEntry& b = member(1, 1);
    EXPECT_EQ(b.projection, 8);
    EXPECT_EQ(b.has_affine, -1);
    EXPECT_EQ(b.has_bounds, -1);
    EXPECT_EQ(b.affine[0], 1.0);
    EXPECT_EQ(b.affine[5], 6.0);
    EXPECT_EQ(b.bounds[0], 7.0);
    EXPECT_EQ(b.bounds[3], 10.0);
    const MapInfoSystemEntry& u = member(1, 2);
    // Datum 9999 takes the 4 as ellipsoid and the next eight numbers as shifts. The origin
    // longitude of 147 shows that the fields after them were still found in the right place.
    EXPECT_EQ(u.ellipsoid, 4);
    EXPECT_EQ(u.datum_shift[0], 1.0);
    EXPECT_EQ(u.datum_shift[7], 8.0);
    EXPECT_EQ(u.origin_longitude, 147.0);
    EXPECT_EQ(member(1, 3).name, "Boundsville grid");
    // Neither the word inside the quoted name nor the trailing Bounds clause sets the flag. Only
    // the 2000 and 3000 forms fill in bounds.
    EXPECT_EQ(member(1, 3).has_bounds, 0);
    EXPECT_EQ(member(1, 4).units, 1);
    // This name has an opening quote but no closing one, so it ends at the closing bracket, and
    // the parameters are taken from behind that.
    EXPECT_EQ(member(1, 5).name, "Zone (x)");
    EXPECT_EQ(member(1, 5).origin_longitude, 147.0);
    // 2000 + p: bounds after the false northing, no affine coefficients.
    const MapInfoSystemEntry& c = member(1, 6);
    EXPECT_EQ(c.projection, 8);
    EXPECT_EQ(c.has_bounds, -1);
    EXPECT_EQ(c.has_affine, 0);
    EXPECT_EQ(c.bounds[0], 11.0);
    EXPECT_EQ(c.bounds[3], 14.0);
    EXPECT_EQ(c.affine[0], 0.0);
}

// The system-line parser on its own, before any pass has sized the tables:
// the entry and the group's member table grow to take it.
TEST_F(MapInfoList, ParserAloneGrowsTheTablesItWrites) {
    auto& s = coordsys_state();
    s.mapinfo_systems.clear();
    s.mapinfo_group_members.clear();
    int32_t size = 1, entries = 0;
    // The third argument goes in as the position the system is to take in group 2 and comes back
    // unchanged when the line is accepted. The fourth is the running entry number and goes from 0
    // to 1.
    Module_projections::parse_mapinfo_system_line("\"A\", 8, 104, 7, 147, 0, 0.9996, 500000, 0", 2, size, entries);
    EXPECT_EQ(size, 1);
    ASSERT_EQ(entries, 1);
    // Groups and positions count from 1, so writing group 2, position 1 needs at least three rows
    // and at least two columns.
    ASSERT_GE(s.mapinfo_group_members.size(), 3u);
    ASSERT_GE(s.mapinfo_group_members[2].size(), 2u);
    EXPECT_EQ(s.mapinfo_group_members[2][1], 1);
    EXPECT_EQ(s.mapinfo_systems.at(1).name, "A");
    EXPECT_EQ(s.mapinfo_systems.at(1).false_easting, 500000.0);
}

TEST_F(MapInfoList, GroupRules) {
    const std::string sys = "\"S\", 0, 7\n";
    // Units 40 are rejected without a message, so the test can still expect no UI calls at the
    // end.
    const std::string bad = "\"R\", 0, 40\n";
    // Two group lines in a row make one group titled by the second; a group
    // whose every line was rejected takes the next title; a last empty group
    // goes; systems before the first group line are ignored; a title's quote
    // within its first five characters stays, from the sixth on it ends the
    // title; a line of a quote and "-" alone is a group line, and so is one
    // whose title begins with "<".
    const std::string path = file(sys + "\"--- A ---\"\n\"--- B ---\"\n" + sys + sys + "\"--- C ---\"\n" + bad +
                                  "\"-\"x\"\n" + sys + "\"-1234\" old\n" + sys + "\"-\n" + sys +
                                  "\"<Custom>\"\n" + sys + "\"--- E ---\"\n");
    // The counting pass counts C (its line is rejected only later) and not
    // the second of two group lines in a row nor the last, empty, group.
    const auto& s = coordsys_state();
    // Started at -1 so that the 0 asserted below must have been set by the pass itself.
    int32_t status = -1;
    load_coordinate_file::read_mapinfo_projection_file(path, 0, status);
    ASSERT_EQ(status, 0);
    // A and B count once, then C, the quote title, -1234, the lone "-" and Custom make six groups;
    // E has no system. The systems are 2 + 1 + 1 + 1 + 1 + 1 = 7, without the one before the first
    // title.
    EXPECT_EQ(s.mapinfo_group_count, 6);
    EXPECT_EQ(s.mapinfo_system_total, 7);
    EXPECT_EQ(s.mapinfo_group_max, 2);
    ASSERT_EQ(read_list(path), 0);
    // One group fewer than was counted: C lost its only line, so its slot went to the next title
    // and the later groups moved up by one.
    ASSERT_EQ(s.mapinfo_group_count, 5);
    EXPECT_EQ(s.mapinfo_group_names[1], "--- B ---");
    EXPECT_EQ(s.mapinfo_group_sizes[1], 2);
    // Both quotes fall within the title's first five characters, so both stay. In the next group
    // the quote after -1234 is the sixth character, so it ends the title and " old" is dropped.
    EXPECT_EQ(s.mapinfo_group_names[2], "-\"x\"");
    EXPECT_EQ(s.mapinfo_group_sizes[2], 1);
    EXPECT_EQ(s.mapinfo_group_names[3], "-1234");
    EXPECT_EQ(s.mapinfo_group_sizes[3], 1);
    EXPECT_EQ(s.mapinfo_group_names[4], "-");
    EXPECT_EQ(s.mapinfo_group_sizes[4], 1);
    EXPECT_EQ(s.mapinfo_group_names[5], "<Custom>");
    EXPECT_EQ(s.mapinfo_group_sizes[5], 1);
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(MapInfoList, BadFilesGiveNoListAndNoCrash) {
    struct Bad {
        const char* what;
        std::string bytes;
        bool message;
    };
    // The binary case gives its length explicitly because its first byte is a null, at which a
    // plain C string would end. The last two cases are readable lists in an unusual shape, and the
    // loop expects them to succeed.
    const std::vector<Bad> cases = {
        {"empty", "", false},
        {"no group line", "\"S\", 0, 7\n\"T\", 0, 7\n", false},
        {"only groups", "\"--- A ---\"\n\"--- B ---\"\n", false},
        {"binary", std::string("\x00\x01\xff\xfe\x80\"\x02-", 8) + std::string(5000, '\x07'), false},
        {"long line", "\"--- A ---\"\n\"" + std::string(10241, 'x') + "\", 0, 7\n", false},
        {"CR-only lines", "\"--- A ---\"\r\"S\", 0, 7\r\"T\", 0, 40\r", false},
    };
    for (const Bad& t : cases) {
        ui_->calls.clear();
        const int32_t status = read_list(file(t.bytes));
        if (std::string(t.what) == "CR-only lines") {
            EXPECT_EQ(status, 0);
            // Lone CRs separate the lines, so both systems are seen; the one with units 40 is then
            // rejected, which leaves one.
            EXPECT_EQ(coordsys_state().mapinfo_group_sizes[1], 1);
        } else if (std::string(t.what) == "long line") {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(member(1, 1).name.size(), 10241u);
        } else {
            EXPECT_EQ(status, -1) << t.what;
        }
        EXPECT_EQ(ui_->calls.empty(), !t.message) << t.what;
    }
    // A counting pass that finds no system counts none.
    int32_t status = 0;
    for (const char* text : {"", "\"S\", 0, 7\n"}) {
        load_coordinate_file::read_mapinfo_projection_file(file(text), 0, status);
        EXPECT_EQ(status, -1);
        // The cases above did count systems, so zeros here show that a failed count resets the
        // totals and does not leave the previous file's sizes for a later filling pass.
        EXPECT_EQ(coordsys_state().mapinfo_system_total, 0) << text;
        EXPECT_EQ(coordsys_state().mapinfo_group_max, 0) << text;
    }
    load_coordinate_file::read_mapinfo_projection_file(dir_.file("missing.prj"), 0, status);
    EXPECT_EQ(status, -1);
    // No loop case left a call behind, so this single one belongs to the missing file.
    ASSERT_EQ(ui_->calls.size(), 1u);
    EXPECT_EQ(ui_->calls[0].prompt.rfind("An error occurred while reading the projection definitions: ", 0), 0u);
    EXPECT_EQ(coordsys_state().mapinfo_group_count, 0);
}

// A file of several megabytes is read in blocks: lines that straddle a block's
// end, a CR LF split between two blocks, lone CRs, upper bytes and a leading
// byte-order mark read as in a small file.
TEST_F(MapInfoList, LargeFileReadsTheSameAcrossItsBlocks) {
    std::string text = "\xEF\xBB\xBF\"--- Big ---\"\r\n";
    int32_t lines = 0, padded = 0;
    // The padding below aims at multiples of 1 MiB. If the reader's block size changes, this value
    // has to follow, or the line ends no longer fall on the block ends the test is about.
    const size_t block = size_t{1} << 20;
    while (text.size() < 3 * block) {
        ++lines;
        // The byte FC is u-umlaut in the Windows code page and not valid UTF-8. The file starts
        // with a UTF-8 byte-order mark all the same, and the check at the end expects the name
        // converted to UTF-8.
        const std::string name = "\"Z\xFCrich " + std::to_string(lines) + "\"";
        const std::string line = name + ", 8, 104, 7, " + std::to_string(lines % 360 - 180) + ", 0, 0.9996, 500000, 0";
        // Pad the line before each block's end so that its CR LF is split
        // after the CR, or its lone CR ends the block.
        const size_t next_end = (text.size() / block + 1) * block;
        // Pads when the room left exceeds the line and one line-end byte but is less than two
        // lines. With a line of 60 and 100 bytes left, 39 spaces bring the text to 99, so the CR
        // is the block's last byte and any LF opens the next block.
        if (next_end - text.size() < 2 * line.size() && next_end - text.size() > line.size() + 1) {
            text += line + std::string(next_end - text.size() - line.size() - 1, ' ') + (++padded == 1 ? "\r\n" : "\r");
            continue;
        }
        text += line + (lines % 3 == 0 ? "\r" : lines % 3 == 1 ? "\n" : "\r\n");
    }
    // The window above can be stepped over, so this makes sure it was hit at least twice: once for
    // the split CR LF and once for the lone CR.
    ASSERT_GE(padded, 2);
    ASSERT_EQ(read_list(file(text)), 0);
    const auto& s = coordsys_state();
    ASSERT_EQ(s.mapinfo_group_count, 1);
    EXPECT_EQ(s.mapinfo_group_names[1], "--- Big ---");
    // A line lost, joined or cut in two at a block's end would change this count or one of the
    // names below.
    ASSERT_EQ(s.mapinfo_group_sizes[1], lines);
    for (int32_t n = 1; n <= lines; ++n) {
        ASSERT_EQ(member(1, n).name, "Z\u00FCrich " + std::to_string(n));
        ASSERT_EQ(member(1, n).origin_longitude, n % 360 - 180) << n;
    }
    EXPECT_TRUE(ui_->calls.empty());
}

// Adds start-up folders to the list fixture: the catalogue looks for its projection file in a
// temporary install folder, so a test decides what is found there by writing a file or leaving it
// empty.
class CatalogueStartup : public MapInfoList {
protected:
    void SetUp() override {
        MapInfoList::SetUp();
        Module_API_utilities::startup_folders().install_folder = install_.path().string();
        Module_API_utilities::startup_folders().data_folder = install_.file("data");
    }
    // The start-up folders are global, so they are reset before the temporary folder goes away;
    // later tests would otherwise inherit a path that no longer exists.
    void TearDown() override { Module_API_utilities::reset_startup_folders(); }
    testsupport::TempDir install_;
};

TEST_F(CatalogueStartup, ReadsMapinfowPrjWithoutAsking) {
    install_.write("mapinfow.prj", "\"--- Mine ---\"\n\"S\", 0, 7\n");
    Module_projections::init_coordinate_systems();
    const auto& s = coordsys_state();
    EXPECT_TRUE(ui_->calls.empty());
    ASSERT_EQ(s.mapinfo_group_count, 1);
    EXPECT_EQ(s.mapinfo_group_names[1], "--- Mine ---");
    EXPECT_EQ(s.mapinfo_projection_file, install_.file("mapinfow.prj"));
    EXPECT_EQ(s.mapinfo_group_index, -1);
    EXPECT_EQ(s.datum_table_count, 191);
}

TEST_F(CatalogueStartup, CancelGivesTheDefaultListWithoutMessage) {
    // An empty answer stands for Cancel. The install folder holds no projection file here, so
    // start-up has to ask.
    ui_->plan_open_file({});
    Module_projections::init_coordinate_systems();
    // The file dialog is the only call, which proves that falling back after Cancel shows no
    // message.
    ASSERT_EQ(ui_->calls.size(), 1u);
    EXPECT_EQ(ui_->calls[0].kind, Kind::OpenFile);
    EXPECT_EQ(ui_->calls[0].title, "Select a MapInfo Projection file (Press Cancel to skip)");
    EXPECT_EQ(coordsys_state().mapinfo_group_count, 4);
    EXPECT_EQ(coordsys_state().mapinfo_projection_file, "");
}

// A file without a usable system, whether the counting pass sees it (no
// group line, only group lines) or only the filling pass (every system line
// rejected without a message of its own), gives the message once and the
// built-in list of 152 systems; the file is not remembered.
TEST_F(CatalogueStartup, UselessFileGivesOneMessageAndTheDefaultList) {
    struct Case {
        const char* what;
        const char* name;
        const char* text;
    };
    // The rejected lines use projection 1008, datum 500 and units 33 and 40, which the parser
    // refuses silently, so the one call counted below is the start-up's own message. The first
    // case also shows that the .csv name is picked up.
    const Case cases[] = {
        {"no group line", "mapinfow.csv", "\"S\", 0, 7\n"},
        {"only group lines", "mapinfow.prj", "\"--- A ---\"\n\"--- B ---\"\n"},
        {"units 40 rejected", "mapinfow.prj", "\"--- G ---\"\n\"R\", 0, 40\n"},
        {"every line rejected", "mapinfow.prj",
         "\"--- A ---\"\n\"R\", 0, 40\n\"P\", 1008, 104, 7, 147, 0, 0.9996, 500000, 0\n"
         "\"--- B ---\"\n\"D\", 8, 500, 7, 147, 0, 0.9996, 500000, 0\n\"U\", 8, 104, 33, 147, 0, 1, 0, 0\n"},
    };
    for (const Case& c : cases) {
        // Both names are removed, since the cases use either one and a file left from the case
        // before could be read in place of the new one.
        std::filesystem::remove(install_.file("mapinfow.prj"));
        std::filesystem::remove(install_.file("mapinfow.csv"));
        install_.write(c.name, c.text);
        auto& s = coordsys_state();
        s.mapinfo_group_count = 0;
        s.mapinfo_projection_file.clear();
        ui_->calls.clear();
        Module_projections::init_coordinate_systems();
        ASSERT_EQ(ui_->calls.size(), 1u) << c.what;
        EXPECT_EQ(ui_->calls[0].prompt, "No defintions were read from the file. Default projections will be used.")
            << c.what;
        ASSERT_EQ(s.mapinfo_group_count, 4) << c.what;
        // The rejected file had already been counted, with its own groups and sizes. These checks
        // show that the default list replaced those figures as well as the names.
        EXPECT_EQ(s.mapinfo_system_total, 152) << c.what;
        EXPECT_EQ(s.mapinfo_group_sizes[4], 120) << c.what;
        EXPECT_EQ(s.mapinfo_group_names[1], "--- Non-Earth ---") << c.what;
        EXPECT_EQ(s.mapinfo_systems[s.mapinfo_group_members[4][1]].name, "UTM Zone 1, Southern Hemisphere (WGS 84)")
            << c.what;
        EXPECT_EQ(s.mapinfo_projection_file, "") << c.what;
        EXPECT_EQ(s.mapinfo_group_index, -1) << c.what;
    }
}

// A projection file written by GDAL's MapInfo export for every projected CRS of
// PROJ's registry, grouped by datum; each system we accept has the parameters
// GDAL reads from the same line.
TEST_F(MapInfoList, GdalMadeProjectionFileAgreesWithGdal) {
    // The script writes the projection file to the path in its first argument, then reads it back
    // line by line and prints each system line, a tab and nine parameter values. -1e99 marks a
    // parameter that GDAL does not have for that projection; lines GDAL cannot read are left out.
    const auto out = oracle::run_python(dir_, R"(
import sqlite3, sys
from osgeo import osr
osr.UseExceptions()
db = sqlite3.connect('/usr/share/proj/proj.db')
rows = db.execute("select p.code, p.name, d.name from projected_crs p join geodetic_crs g on "
    "g.auth_name=p.geodetic_crs_auth_name and g.code=p.geodetic_crs_code join geodetic_datum d on "
    "d.auth_name=g.datum_auth_name and d.code=g.datum_code where p.auth_name='EPSG' and p.deprecated=0 "
    "order by d.name, p.code").fetchall()
groups = {}
for code, name, datum in rows:
    s = osr.SpatialReference()
    try:
        s.ImportFromEPSG(int(code))
        t = s.ExportToMICoordSys()
    except Exception:
        continue
    if not t.startswith('Earth Projection '): continue
    groups.setdefault(datum, []).append('"%s", %s' % (name.replace('"', ''), t[len('Earth Projection '):]))
with open(sys.argv[1], 'w', encoding='cp1252', errors='replace') as f:
    for datum, lines in groups.items():
        f.write('"--- %s ---"\n' % datum)
        for l in lines: f.write(l + '\n')
names = ['central_meridian', 'longitude_of_center', 'latitude_of_origin', 'latitude_of_center',
         'standard_parallel_1', 'standard_parallel_2', 'scale_factor', 'false_easting', 'false_northing']
with open(sys.argv[1], encoding='cp1252') as f:
    for line in f:
        if line.startswith('"-'): continue
        s = osr.SpatialReference()
        try:
            s.ImportFromMICoordSys('CoordSys Earth Projection ' + line.split('", ', 1)[1])
        except Exception:
            continue
        vals = [s.GetProjParm(n, -1e99) for n in names]
        print(line.strip(), '\t', ' '.join(repr(v) for v in vals))
)", dir_.file("gdal.prj"));
    ASSERT_TRUE(out);
    std::map<std::string, std::vector<double>> gdal;
    for (const std::string& line : oracle::lines_of(*out)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::istringstream in(line.substr(tab + 1));
        std::vector<double> v(9);
        for (double& x : v) in >> x;
        // Python's print puts a blank before the tab, so the key stops one character short of it.
        // The key must equal the entry's definition text exactly, or the system is skipped in the
        // comparison.
        gdal[line.substr(0, tab - 1)] = v;
    }
    // Together with the count of compared systems at the end, this keeps the test from passing on
    // an empty or mostly unmatched list.
    ASSERT_GT(gdal.size(), 4000u);
    ASSERT_EQ(read_list(dir_.file("gdal.prj")), 0);
    const auto& s = coordsys_state();
    EXPECT_GT(s.mapinfo_group_count, 300);
    int compared = 0;
    // GDAL files the same quantity under different names depending on the projection, for example
    // central_meridian or longitude_of_center. The first is used unless it is marked absent.
    auto either = [](double a, double b) { return a != -1e99 ? a : b; };
    for (int32_t g = 1; g <= s.mapinfo_group_count; ++g)
        for (int32_t i = 1; i <= s.mapinfo_group_sizes[g]; ++i) {
            const MapInfoSystemEntry& e = member(g, i);
            const auto it = gdal.find(e.definition);
            if (it == gdal.end()) continue;
            const std::vector<double>& v = it->second;
            auto check = [&](int16_t flag, double ours, double theirs, const char* what) {
                // Compared only where both sides have the field. The tolerance is relative with a
                // floor: a northing of 10000000 may differ by 0.01, a value below 1 by 1e-9.
                if (flag && theirs != -1e99) EXPECT_NEAR(ours, theirs, 1e-9 * std::max(1.0, std::abs(theirs)))
                    << what << " of " << e.definition;
            };
            check(e.has_origin_longitude, e.origin_longitude, either(v[0], v[1]), "longitude");
            check(e.has_origin_latitude, e.origin_latitude, either(v[2], v[3]), "latitude");
            // GDAL may give a cone's two parallels in either order.
            const bool swapped = std::abs(e.parallel_1 - v[4]) > std::abs(e.parallel_1 - v[5]);
            // With our first parallel -18 and GDAL's pair -36, -18, the distances are 18 and 0, so
            // the pair is swapped. An absent second parallel, -1e99, is always the farther one and
            // causes no swap.
            check(e.has_parallel_1, e.parallel_1, swapped ? v[5] : v[4], "parallel 1");
            check(e.has_parallel_2, e.parallel_2, swapped ? v[4] : v[5], "parallel 2");
            check(e.has_scale_factor, e.scale_factor, v[6], "scale");
            check(e.has_false_easting, e.false_easting, v[7], "false easting");
            check(e.has_false_northing, e.false_northing, v[8], "false northing");
            ++compared;
        }
    EXPECT_GT(compared, 3000);
}

} // namespace
