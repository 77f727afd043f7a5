// Grid headers that declare more nodes than their file can hold. Each fixture
// is a valid small grid with one header field edited to an absurd size (the
// inputs a mutation fuzz of the readers found): the header is accepted, and the
// conversion refuses the grid before it takes any buffer or reads any line, in
// work bounded by the file and not by the declared size, leaving no output.
// The unedited grids convert, and their conversions show the work counters
// counting.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "numlib/gridfile/GRDRDG.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/include/quantrel.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "numlib/tests/GridConversionTesting.h"
#include "numlib/tests/HeaderReaderTesting.h"
#include "testsupport/TempDir.h"

namespace {

using gridfile::ConversionWork;
using gridfile::GridHeaderRecords;

// Replaces the one occurrence of `from` in `text` with `to`.
std::string edited(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string value_lines(int32_t nx, int32_t ny) {
    std::string text;
    for (int32_t j = 0; j < ny; ++j) {
        for (int32_t i = 0; i < nx; ++i) text += std::to_string(100 + 10 * j + i) + (i + 1 < nx ? " " : "\n");
    }
    return text;
}

std::string gxf_plain() {
    return "#POINTS\n3\n#ROWS\n2\n#PTSEPARATION\n10\n#RWSEPARATION\n10\n#XORIGIN\n0\n#YORIGIN\n0\n#GRID\n" +
           value_lines(3, 2);
}

// GTYPE 1: one character per value from "%" (0); a repeat group is three characters.
std::string gxf_compressed() {
    return "#POINTS\n3\n#ROWS\n2\n#PTSEPARATION\n10\n#RWSEPARATION\n10\n#GTYPE\n1\n#GRID\n%&'\n()*\n";
}

std::string surfer_text(int32_t nx, int32_t ny) {
    return "DSAA\n" + std::to_string(nx) + " " + std::to_string(ny) + "\n0 " + std::to_string(10 * (nx - 1)) +
           "\n0 " + std::to_string(10 * (ny - 1)) + "\n100 500\n" + value_lines(nx, ny);
}

std::string arcinfo() {
    return "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n" + value_lines(3, 2);
}

// A Geosoft grid of 4-byte reals, 3 x 2.
std::string geosoft_bytes(const testsupport::TempDir& dir) {
    geosoft_test::RawHeader h;
    h.ne = 3;
    h.nv = 2;
    const std::string path =
        geosoft_test::write_grid(dir, "valid.grd", h, geosoft_test::float_bytes({1, 2, 3, 4, 5, 6}));
    return testsupport::TempDir::read(path);
}

struct Outcome {
    int32_t header_status = 0;
    int32_t status = 0;
    ConversionWork work;
    GridHeaderRecords records;
};

// Changes the description GRDRDH gave before it is handed to the conversion.
using DescriptionEdit = std::function<void(gridfile::GridHeaders&)>;

// GRDRDH, then GRDRDGD over the whole grid (or `window` when its steps are 1
// or more), the work counted from zero.
Outcome convert(const std::string& source, const std::string& output, const gridfile::ConversionWindow& window = {},
                const DescriptionEdit& edit = {}) {
    Outcome o;
    const int32_t name_length = static_cast<int32_t>(source.size());
    GRDRDH(source.c_str(), name_length, o.records.iheader, o.records.rheader, o.records.cheader,
           gridfile::kCHeaderLength, &o.header_status);
    if (o.header_status != 0) return o;
    if (edit) {
        gridfile::GridHeaders h = o.records.view();
        edit(h);
    }
    double x1 = window.x1, x2 = window.x2, y1 = window.y1, y2 = window.y2;
    int32_t xinc = window.xinc, yinc = window.yinc;
    gridfile::reset_conversion_work();
    GRDRDGD(source.c_str(), name_length, output.c_str(), static_cast<int32_t>(output.size()), o.records.iheader,
            o.records.rheader, &x1, &x2, &xinc, &y1, &y2, &yinc, &o.status);
    o.work = gridfile::conversion_work();
    return o;
}

struct SizeCase {
    const char* name;
    const char* file_name;
    std::string valid;  // converts as it stands
    std::string absurd; // the same file with one header field edited
    gridfile::ConversionWindow window;
    DescriptionEdit edit; // or the description edited between the header read and the conversion
};

TEST(DeclaredGridSizes, AbsurdDeclaredSizesAreRefusedBeforeAnyBufferAndLeaveNoOutput) {
    testsupport::TempDir dir;
    const std::string big_surfer = surfer_text(24, 12); // 1.2 KB
    ASSERT_GT(big_surfer.size(), 1150u);
    const std::string geosoft = geosoft_bytes(dir);
    const std::vector<SizeCase> cases = {
        {"GXF #POINTS 2147483647", "points.gxf", gxf_plain(), edited(gxf_plain(), "#POINTS\n3\n", "#POINTS\n2147483647\n"),
         {}},
        {"compressed GXF #POINTS 2147483647 (repeat codes included)", "packed.gxf", gxf_compressed(),
         edited(gxf_compressed(), "#POINTS\n3\n", "#POINTS\n2147483647\n"), {}},
        {"Surfer text with 2147483647 columns", "columns.grd", surfer_text(10, 8),
         edited(surfer_text(10, 8), "\n10 8\n", "\n2147483647 8\n"), {}},
        {"ArcInfo ncols 2147483647", "ncols.asc", arcinfo(), edited(arcinfo(), "ncols 3", "ncols 2147483647"), {}},
        {"$$GRID$$ of 9999 x 9999 nodes, whole values in each line", "packed.grd",
         conversion_test::dollar_grid(false, "ABC\nDEF\n"),
         edited(conversion_test::dollar_grid(false, "ABC\nDEF\n"), "$$GRID$$   3   2", "$$GRID$$99999999"), {}},
        {"$$GRID$$ of 9999 x 9999 nodes with repeats (224 values in two characters)", "repeats.grd",
         conversion_test::dollar_grid(true, "A~#\nDEF\n"),
         edited(conversion_test::dollar_grid(true, "A~#\nDEF\n"), "$$GRID$$   3   2", "$$GRID$$99999999"), {}},
        {"ArcInfo ncols 2147483647 through a small window", "window.asc", arcinfo(),
         edited(arcinfo(), "ncols 3", "ncols 2147483647"), {0.0, 20.0, 1, 0.0, 10.0, 1}},
        {"1.2 KB Surfer text declaring 24 500 000 x 506 000 nodes", "huge.grd", big_surfer,
         edited(big_surfer, "\n24 12\n", "\n24500000 506000\n"), {}},
        // The Geosoft header reader checks NE against the file itself: here the
        // description the conversion is handed declares 2147483647 columns.
        {"Geosoft grid of 4-byte reals described with 2147483647 columns", "ne.grd", geosoft, geosoft, {},
         [](gridfile::GridHeaders& h) { h[gridfile::column_count] = 2147483647; }},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = dir.file(std::string("out_") + c.file_name);

        const std::string valid = dir.write(c.file_name, c.valid);
        const Outcome good = convert(valid, output, c.window);
        ASSERT_EQ(good.header_status, 0);
        ASSERT_EQ(good.status, 0);
        EXPECT_GT(good.work.value_bytes, 0);
        EXPECT_GT(good.work.lines_read, 0);
        ASSERT_TRUE(geosoft_test::file_exists(output));
        std::filesystem::remove(output);

        const std::string absurd = dir.write(c.file_name, c.absurd);
        const Outcome bad = convert(absurd, output, c.window, c.edit);
        ASSERT_EQ(bad.header_status, 0) << "the header reader accepts the declared size";
        EXPECT_EQ(bad.status, gridfile::grdrdg_status::kGridLargerThanFile);
        // Refused before any buffer for values was taken or any line read.
        EXPECT_EQ(bad.work.value_bytes, 0);
        EXPECT_EQ(bad.work.lines_read, 0);
        EXPECT_FALSE(geosoft_test::file_exists(output));
        EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
    }
}

// A text row of N values needs N bytes of the file after its header: a file
// one byte short of the declared grid is refused, one that holds it is read
// (and fails where its values are malformed, not for its size).
TEST(DeclaredGridSizes, TextGridsAreMeasuredAgainstTheBytesAfterTheirHeader) {
    testsupport::TempDir dir;
    const std::string header = "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    const std::string output = dir.file("out.grd");
    // 12 values need 12 bytes: eleven single digits and no line end are one short.
    const Outcome short_by_one = convert(dir.write("short.asc", header + "12345678901"), output);
    ASSERT_EQ(short_by_one.header_status, 0);
    EXPECT_EQ(short_by_one.status, gridfile::grdrdg_status::kGridLargerThanFile);
    EXPECT_EQ(short_by_one.work.lines_read, 0);
    // Twelve bytes fit the size and fail at the first stored line, which they cannot fill.
    const Outcome enough = convert(dir.write("enough.asc", header + "123456789012"), output);
    ASSERT_EQ(enough.header_status, 0);
    EXPECT_EQ(enough.status, -1001);
    EXPECT_FALSE(geosoft_test::file_exists(output));
}

} // namespace
