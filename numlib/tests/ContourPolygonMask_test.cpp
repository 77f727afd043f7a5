// CONTMSK: contour files written here record by record, masked by polygons
// and read back: lines kept byte for byte, lines cut into runs of five points
// or more, the older single-precision extent, files without an end record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numlib/tests/ContourMaskTesting.h"
#include "numlib/tests/GridSubsetTesting.h"

namespace {

using namespace contour_test;
using namespace geosoft_test;
using namespace gridproc_test;

struct Table {
    int32_t n;
    std::vector<double> t;
};

Table rectangle(double x1, double x2, double y1, double y2) {
    std::vector<double> x{x1, x2, x2, x1}, y{y1, y1, y2, y2};
    Table p{4, std::vector<double>(25)};
    const float tol = 1e-6f;
    CNVPOL8(&p.n, p.t.data(), x.data(), y.data(), &tol);
    return p;
}

int32_t polygon_mask(const std::string& in, const std::string& out, int32_t mode, const Table& p) {
    int32_t status = 9;
    const float tol = 1e-6f;
    CONTMSK(in.c_str(), static_cast<int32_t>(in.size()), out.c_str(), static_cast<int32_t>(out.size()), &mode, &p.n,
            p.t.data(), &tol, &status);
    return status;
}

TEST(ContourMask, LinesAreCutIntoRunsOfFiveOrMore) {
    testsupport::TempDir dir;
    const double xmin = 5000.0, ymin = 7000.0;
    const Line kept = [] {
        Line l = straight(7);
        for (std::size_t k = 1; k < l.xyg.size(); k += 3) l.xyg[k] = 50.5f; // far from the rectangle
        return l;
    }();
    const std::string in = dir.write("in.cnt", contour_file({straight(13), kept}, xmin, ymin));
    const std::string out = dir.file("out.cnt");

    // Points 6 to 8 inside the rectangle, dropped by mode 2: two lines of 5 points.
    ASSERT_EQ(polygon_mask(in, out, 2, rectangle(xmin + 5.5, xmin + 8.5, ymin, ymin + 1)), 0);
    bool end = false;
    auto lines = lines_of(testsupport::TempDir::read(out), &end);
    EXPECT_TRUE(end);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].xyg.size(), 15u);
    EXPECT_EQ(lines[0].xyg[0], 1.0f);
    EXPECT_EQ(lines[1].xyg.size(), 15u);
    EXPECT_EQ(lines[1].xyg[0], 9.0f);
    EXPECT_EQ(lines[1].label, "100.0     ");
    // The untouched line is copied byte for byte, lengths included.
    const std::string bytes = testsupport::TempDir::read(out);
    EXPECT_NE(bytes.find(line_bytes(kept)), std::string::npos);

    // Points 5 to 7 dropped: runs of 4 and 6, only the second written.
    ASSERT_EQ(polygon_mask(in, out, 2, rectangle(xmin + 4.5, xmin + 7.5, ymin, ymin + 1)), 0);
    lines = lines_of(testsupport::TempDir::read(out));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].xyg.size(), 18u);
    EXPECT_EQ(lines[0].xyg[0], 8.0f);

    // Mode 1 keeps the inside: points 5 to 11 only, one line; the far line goes whole.
    ASSERT_EQ(polygon_mask(in, out, 1, rectangle(xmin + 4.5, xmin + 11.5, ymin, ymin + 1)), 0);
    lines = lines_of(testsupport::TempDir::read(out));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].xyg.size(), 21u);

    // Mode 0 copies the file unchanged.
    ASSERT_EQ(polygon_mask(in, out, 0, rectangle(xmin + 4.5, xmin + 7.5, ymin, ymin + 1)), 0);
    EXPECT_EQ(testsupport::TempDir::read(out), testsupport::TempDir::read(in));
}

TEST(ContourMask, ClosedLinesStayOpenRunsAndOlderExtentsUseStoredCoordinates) {
    testsupport::TempDir dir;
    // A closed square line of 17 points (first = last) around (10, 10).
    Line ring;
    const float xs[] = {6, 8, 10, 12, 14, 14, 14, 14, 14, 12, 10, 8, 6, 6, 6, 6, 6};
    const float ys[] = {6, 6, 6, 6, 6, 8, 10, 12, 14, 14, 14, 14, 14, 12, 10, 8, 6};
    for (int k = 0; k < 17; ++k) ring.xyg.insert(ring.xyg.end(), {xs[k], ys[k], 1.0f});
    // Stored coordinates are absolute with the 16-byte extent: the rectangle is
    // given without any offset although the extent's minimum is far away.
    const std::string in = dir.write("in.cnt", contour_file({ring}, 900.0, 900.0, true));
    const std::string out = dir.file("out.cnt");
    // Drop the points of the southern side but its ends' neighbours: (8..12, 6).
    ASSERT_EQ(polygon_mask(in, out, 2, rectangle(7, 13, 5, 7)), 0);
    const auto lines = lines_of(testsupport::TempDir::read(out));
    // Runs: point 1 alone (dropped as too short), points 5..17: one open line,
    // not joined to point 1 across the line's start.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].xyg.size(), 13u * 3u);
    EXPECT_EQ(lines[0].xyg[0], 14.0f);

    // A file whose first extent is the newer one (offsets from 5000, 7000) and
    // whose second is the older one: the ring after it is again in stored
    // coordinates. The short line before it has no point dropped and is kept
    // whole, though shorter than a run.
    const std::string both = dir.write(
        "both.cnt", contour_file({straight(3)}, 5000.0, 7000.0, false, false) + contour_file({ring}, 900.0, 900.0, true));
    ASSERT_EQ(polygon_mask(both, out, 2, rectangle(7, 13, 5, 7)), 0);
    const auto mixed = lines_of(testsupport::TempDir::read(out));
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].xyg.size(), 3u * 3u);
    EXPECT_EQ(mixed[1].xyg.size(), 13u * 3u);
    EXPECT_EQ(mixed[1].xyg[0], 14.0f);
}

TEST(ContourMask, FilesWithoutEndRecordAndRefusals) {
    testsupport::TempDir dir;
    const std::string in = dir.write("in.cnt", contour_file({straight(8)}, 0, 0, false, false));
    const std::string out = dir.file("out.cnt");
    ASSERT_EQ(polygon_mask(in, out, 0, rectangle(0, 1, 0, 1)), 0);
    bool end = true;
    EXPECT_EQ(lines_of(testsupport::TempDir::read(out), &end).size(), 1u);
    EXPECT_FALSE(end);
    EXPECT_EQ(testsupport::TempDir::read(out), testsupport::TempDir::read(in));

    // An input cut inside a line: the walk stops at the cut.
    const std::string whole = contour_file({straight(8), straight(9)}, 0, 0);
    const std::string cut = dir.write("cut.cnt", whole.substr(0, whole.size() - 40));
    ASSERT_EQ(polygon_mask(cut, out, 0, rectangle(0, 1, 0, 1)), 0);
    EXPECT_EQ(lines_of(testsupport::TempDir::read(out)).size(), 1u);

    // A line header declaring more points than the file holds ends the walk
    // there, as a cut does, without room taken for the points it declares.
    const std::string lying = contour_file({straight(8)}, 0, 0, false, false) +
                              small_record(0, 0x7FFFFFF0, 5, "lying") + std::string(64, '\0');
    ASSERT_EQ(polygon_mask(dir.write("lying.cnt", lying), out, 0, rectangle(0, 1, 0, 1)), 0);
    EXPECT_EQ(lines_of(testsupport::TempDir::read(out)).size(), 1u);

    EXPECT_EQ(polygon_mask("  ", out, 1, rectangle(0, 1, 0, 1)), -1);
    EXPECT_EQ(polygon_mask(in, "  ", 1, rectangle(0, 1, 0, 1)), -1);
    const std::string missing = dir.file("missing.cnt");
    dir.write("keep.cnt", "old");
    EXPECT_EQ(polygon_mask(missing, dir.file("keep.cnt"), 1, rectangle(0, 1, 0, 1)), -2);
    EXPECT_FALSE(file_exists(missing));
    EXPECT_EQ(testsupport::TempDir::read(dir.file("keep.cnt")), "old");
}

} // namespace
