// $$GRID$$ header reader on fixed-column files built here from the layout:
// cell-edge extents, coded value levels, extra header lines, broken records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "HeaderReaderTesting.h"
#include "numlib/gridfile/GRDRDH.h"

namespace {

using namespace gridfile;
using header_test::PresetRecords;
using header_test::Read;

// A text placed right-aligned in columns first to last (1-based).
struct Placed {
    // Columns count from 1 and both ends belong to the field, so {13, 16} is four characters wide.
    std::size_t first;
    std::size_t last;
    std::string text;
};

// Builds one fixed-column line from its fields. "50" in columns 13 to 16 ends up in columns 15 and
// 16, with blanks before it; columns no field covers stay blank.
std::string record(const std::vector<Placed>& fields) {
    std::string line;
    for (const Placed& f : fields) {
        // The line only grows, so fields may come in any order without cutting off one placed
        // further right.
        if (line.size() < f.last) line.resize(f.last, ' ');
        const std::size_t width = f.last - f.first + 1;
        // Text too long for its field keeps its leading characters. This also keeps the
        // subtraction below from wrapping, as the text is then never longer than the column number
        // it ends at.
        const std::string text = f.text.size() > width ? f.text.substr(0, width) : f.text;
        line.replace(f.last - text.size(), text.size(), text);
    }
    return line + "\n";
}

// Header values are kept as text so that a test can put malformed numbers into a field. The
// defaults agree with each other: 1000 / 10 = 100 columns and 500 / 10 = 50 rows, which makes the
// extents cell edges.
struct Layout {
    std::string columns = "100";
    std::string rows = "50";
    std::string width = "2";
    std::string extra = "0";
    std::string west = "0";
    std::string north = "500";
    std::string east = "1000";
    std::string south = "0";
    std::string x_step = "10";
    std::string y_step = "10";
    std::string turn = "0";
    std::string lowest = "0";
    std::string highest = "400";
    // Nothing ties these lines to the count in extra; a test that wants a valid file must set
    // both.
    std::vector<std::string> extra_lines;
};

std::string record1(const Layout& l) {
    return record({{1, 8, "$$GRID$$"}, {9, 12, l.columns}, {13, 16, l.rows}, {17, 20, "1"}, {21, 24, "0"},
                   {25, 28, "0"}, {29, 32, "0"}});
}
// Columns 61 to 70 hold text that is not a number, so a reader that tried to parse them would fail
// on every otherwise good file.
std::string record2(const Layout& l) {
    return record({{1, 14, "coded grid"}, {15, 18, l.width}, {19, 22, l.extra}, {41, 50, l.west},
                   {51, 60, l.north}, {61, 70, "ignored"}, {71, 80, l.east}, {81, 90, l.south}});
}
std::string record3(const Layout& l) {
    return record({{1, 10, l.x_step}, {11, 20, l.y_step}, {31, 35, l.turn}, {41, 50, l.lowest},
                   {51, 60, l.highest}, {81, 90, "0"}});
}

// Extra lines go between records 2 and 3. The closing line of letters stands where the coded
// values begin, so cases that need a missing record join the records themselves instead of calling
// this.
std::string dollar_grid(const Layout& l) {
    std::string text = record1(l) + record2(l);
    for (const std::string& line : l.extra_lines) text += line + "\n";
    return text + record3(l) + "AAAAAAAAAA\n";
}

// Calls the $$GRID$$ reader directly, without going through read_grid_header. Each call uses the
// same file name, so one directory serves a whole table of cases.
Read read_text(const testsupport::TempDir& dir, const std::string& text) {
    const std::string path = dir.write("coded.grd", text);
    return header_test::run_reader(read_dollar_grid_header, kFormatDollarGrid, header_test::source_for(path));
}

TEST(DollarGridHeader, EdgeExtentsBecomeNodes) {
    struct Case {
        std::string columns;
        double x_min, x_max, y_min, y_max;
    };
    // Rows stay at 50 in both cases. 500 / 10 = 50 would by itself make the y extents cell edges,
    // yet with 101 columns y is expected to run from 0 to 500: the column count decides for both
    // axes.
    const std::vector<Case> cases = {
        {"100", 5.0, 995.0, 5.0, 495.0},   // 1000 / 10 = 100 columns: the extents are cell edges
        {"101", 0.0, 1000.0, 0.0, 500.0},  // 101 nodes span the extents: they are node positions
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        Layout l;
        l.columns = c.columns;
        const Read r = read_text(dir, dollar_grid(l));
        ASSERT_EQ(r.status, 0);
        const GridHeaders& h = r.records.h;
        EXPECT_EQ(h[x_min], c.x_min);
        EXPECT_EQ(h[x_max], c.x_max);
        EXPECT_EQ(h[y_min], c.y_min);
        EXPECT_EQ(h[y_max], c.y_max);
        EXPECT_EQ(h[column_count], std::stoi(c.columns));
        EXPECT_EQ(h[row_count], 50);
        EXPECT_EQ(h[storage_sense], 1);
        EXPECT_EQ(h[element_kind], kind_real);
        EXPECT_EQ(h[dummy_value], kDummy);
        EXPECT_EQ(h[z_mean], kDummy);
        EXPECT_EQ(h[z_std_dev], kDummy);
    }
    // A grid of a single cell: one node at its centre.
    Layout one;
    // 10 / 10 = 1 column, so the extents 0 and 10 are edges; moving each inwards by half a step
    // gives 5 for both minimum and maximum.
    one.columns = one.rows = "1";
    one.east = one.north = "10";
    const Read r = read_text(dir, dollar_grid(one));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.records.h[column_count], 1);
    EXPECT_EQ(r.records.h[row_count], 1);
    EXPECT_EQ(r.records.h[x_min], 5.0);
    EXPECT_EQ(r.records.h[x_max], 5.0);
    EXPECT_EQ(r.records.h[y_min], 5.0);
    EXPECT_EQ(r.records.h[y_max], 5.0);
}

TEST(DollarGridHeader, CodedLevels) {
    struct Case {
        std::string width;
        std::string lowest;
        std::string highest;
        double base;
        double multiplier;
    };
    // The multiplier is levels per unit of value: 63 / (53 + 10) = 1, 4000 / 400 = 10 and 250000 /
    // (350 - 100) = 1000 for widths 1, 2 and 3. A value is decoded as level / multiplier + base.
    const std::vector<Case> cases = {
        {"1", "-10", "53", -10.0, 1.0},
        {"2", "0", "400", 0.0, 10.0},
        {"3", "100", "350", 100.0, 1000.0},
        // Fields without a decimal point are whole numbers; exponents are read.
        {"2", "1.5E2", "5.5D2", 150.0, 10.0},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width + " " + c.lowest + " " + c.highest);
        Layout l;
        l.width = c.width;
        l.lowest = c.lowest;
        l.highest = c.highest;
        const Read r = read_text(dir, dollar_grid(l));
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.records.h[element_size], std::stoi(c.width));
        EXPECT_EQ(r.records.h[z_base], c.base);
        EXPECT_DOUBLE_EQ(r.records.h[z_multiplier], c.multiplier);
        // Level 0 decodes to the base, so the minimum must equal it.
        EXPECT_EQ(r.records.h[z_min], c.base);
    }

    // A flat grid: every level stands for the lowest value, through a finite
    // multiplier (the largest there is) rather than an infinite one.
    Layout flat;
    flat.lowest = "7";
    flat.highest = "7";
    const Read r = read_text(dir, dollar_grid(flat));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.records.h[z_multiplier], std::numeric_limits<double>::max());
    // Even 249999 divided by the largest double is about 1.4e-303, far too small to change 7 when
    // added to it.
    for (const double level : {0.0, 123.0, 249999.0})
        EXPECT_EQ(static_cast<float>(level / r.records.h[z_multiplier] + r.records.h[z_base]), 7.0f);
}

TEST(DollarGridHeader, FieldsAndExtraLines) {
    testsupport::TempDir dir;
    Layout l;
    // The count must match the two lines below; the empty one counts as a line too.
    l.extra = "2";
    l.extra_lines = {"first note", ""};
    l.turn = "12.5";
    l.columns = " 1 0";   // blanks inside a field are ignored: reads 10
    // Eight characters in a ten-column field land in columns 3 to 10, which leaves blanks before,
    // between and after the digits; they still read as 100.
    l.x_step = "  1 0 0 ";
    const Read r = read_text(dir, dollar_grid(l));
    ASSERT_EQ(r.status, 0);
    // Three records plus two extra lines.
    EXPECT_EQ(r.records.h[header_size], 5);
    EXPECT_EQ(r.records.h[rotation], 12.5);
    EXPECT_EQ(r.records.h[column_count], 10);
    EXPECT_EQ(r.records.h[x_spacing], 100.0);
    // 1000 / 100 = 10 columns: edges.
    EXPECT_EQ(r.records.h[x_min], 50.0);
    // Each axis moves in by half its own spacing: y_step is still 10, so y starts at 5 while x
    // starts at 50.
    EXPECT_EQ(r.records.h[y_min], 5.0);

    Layout none;
    EXPECT_EQ(read_text(dir, dollar_grid(none)).records.h[header_size], 3);
}

TEST(DollarGridHeader, BrokenRecordsAreRefused) {
    struct Case {
        const char* what;
        std::string text;
        int32_t status;
    };
    // Every case starts from fresh defaults, so a refusal can come only from the one field
    // changed. The change must take its Layout by reference to have an effect.
    const auto with = [](auto change) {
        Layout l;
        change(l);
        return dollar_grid(l);
    };
    Layout plain;
    // The status tells how far reading got: -2023 for record 1, -2024 for record 2, -2025 for the
    // extra lines, -2026 for record 3 and -2027 for the width.
    const std::vector<Case> cases = {
        {"empty file", "", -2023},
        {"columns not a number", with([](Layout& l) { l.columns = "ab"; }), -2023},
        {"zero columns", with([](Layout& l) { l.columns = "0"; }), -2023},
        {"negative rows", with([](Layout& l) { l.rows = "-5"; }), -2023},
        {"only record 1", record1(plain), -2024},
        {"west not a number", with([](Layout& l) { l.west = "west"; }), -2024},
        {"negative extra lines", with([](Layout& l) { l.extra = "-1"; }), -2024},
        {"extra lines missing", record1(plain) + record2([] {
                                    // Five lines are announced but the file ends after two, so
                                    // reading fails before record 3 is looked for.
                                    Layout l;
                                    l.extra = "5";
                                    return l;
                                }()) + "one\ntwo\n",
         -2025},
        {"no record 3", record1(plain) + record2(plain), -2026},
        {"spacing not a number", with([](Layout& l) { l.y_step = "1,5"; }), -2026},
        {"zero spacing", with([](Layout& l) { l.x_step = "0"; }), -2026},
        {"lowest value infinite", with([](Layout& l) { l.lowest = "1E999"; }), -2026},
        {"four characters per value", with([](Layout& l) { l.width = "4"; }), -2027},
        {"no width", with([](Layout& l) { l.width = ""; }), -2027},
        // The width is judged only after all three records are read.
        {"four characters and no record 3", record1(plain) + record2([] {
                                                Layout l;
                                                l.width = "4";
                                                return l;
                                            }()),
         -2026},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_text(dir, c.text).status, c.status);
    }
    // A file that cannot be opened has its own status, distinct from the -2023 of an empty file.
    PresetRecords records(kFormatDollarGrid);
    EXPECT_EQ(read_dollar_grid_header(header_test::source_for(dir.file("absent.grd")), records.h), -2001);
}

TEST(DollarGridHeader, ReadThroughGrdrdh) {
    testsupport::TempDir dir;
    Layout l;
    std::string text = dollar_grid(l);
    // The data lines end in CR LF while the header lines end in LF alone, so the file mixes both
    // endings.
    for (int k = 0; k < 10; ++k) text += std::string(100, 'A') + "\r\n";
    GridHeaderRecords records;
    const GridHeaders h = records.view();
    // No format is passed in; the reader has to recognise the file and report the format in
    // format_code.
    ASSERT_EQ(read_grid_header(dir.write("coded.grd", text), h), 0);
    EXPECT_EQ(h[format_code], kFormatDollarGrid);
    EXPECT_EQ(h[work_x_min], 5.0);
    EXPECT_EQ(h[work_column_count], 100);
    EXPECT_EQ(h[z_multiplier], 10.0);
    EXPECT_EQ(h[z_min], 0.0);
    // The top level decodes to the highest value: 4000 / 10 + 0 = 400.
    EXPECT_EQ(h[z_max], 400.0);
    EXPECT_EQ(h[display_min], kDummy);

    Layout wide;
    wide.width = "4";
    GridHeaderRecords broken;
    // The refusal of the width must come through the general reader with its status unchanged.
    EXPECT_EQ(read_grid_header(dir.write("wide.grd", dollar_grid(wide) + std::string(300, 'A')), broken.view()),
              -2027);
}

} // namespace
