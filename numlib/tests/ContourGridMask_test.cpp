// CONTMSKOP, CONTMSKG and CONTMSKGS: a contour file written here record by
// record, masked by a grid's values with every operation code, and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numlib/tests/ContourMaskTesting.h"
#include "numlib/tests/GridSubsetTesting.h"

namespace {

using namespace contour_test;
using namespace geosoft_test;
using namespace gridproc_test;

TEST(ContourMask, GridMaskOperationCodes) {
    testsupport::TempDir dir;
    // Grid 30 x 20 at (1000, 2000), spacing 1, value = x offset; its western
    // third blank.
    const int nx = 30, ny = 20;
    std::vector<float> map(static_cast<std::size_t>(nx) * ny);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) map[r * nx + c] = c < 10 ? -1e32f : static_cast<float>(c);
    const std::string grid = write_map_grid(dir, "g.grd", nx, ny, 1, map, 1000, 2000, 1, 1);
    Headers h = read_headers(grid);
    ASSERT_EQ(h.status, 0);
    h.rhdr[13] = 15.0;
    h.rhdr[14] = 24.0;
    // One line across the grid at y offset 10.3, x offsets 0.2 .. 29.2 (30 points).
    Line l;
    for (int k = 0; k < 30; ++k) l.xyg.insert(l.xyg.end(), {0.2f + k, 10.3f, 1.0f});
    const std::string in = dir.write("in.cnt", contour_file({l}, 1000, 2000));
    const std::string out = dir.file("out.cnt");
    const auto run = [&](int32_t op) {
        int32_t status = 9;
        CONTMSKOP(&op, in.c_str(), static_cast<int32_t>(in.size()), out.c_str(), static_cast<int32_t>(out.size()),
                  grid.c_str(), static_cast<int32_t>(grid.size()), h.ihdr, h.rhdr, &status);
        EXPECT_EQ(status, 0) << "op " << op;
        std::vector<float> kept;
        for (const Line& line : lines_of(testsupport::TempDir::read(out)))
            for (std::size_t k = 0; k < line.xyg.size(); k += 3) kept.push_back(line.xyg[k]);
        return kept;
    };
    const auto op0 = run(0);
    const auto op1 = run(1);
    ASSERT_FALSE(op0.empty());
    ASSERT_FALSE(op1.empty());
    // OP 0 keeps the points with a value, OP 1 those without: no point in both,
    // and every point of the line in one of them but for runs too short to keep.
    EXPECT_GE(op0.front(), 9.2f);
    EXPECT_LE(op1.back(), 10.2f);
    for (float x : op0) EXPECT_GT(x, op1.back());
    EXPECT_EQ(run(7), op0); // any other code is code 0
    // OP 2 drops values below 15 as well, OP 3 values above 24.
    const auto op2 = run(2);
    ASSERT_FALSE(op2.empty());
    EXPECT_GE(op2.front(), 14.2f);
    const auto op3 = run(3);
    ASSERT_FALSE(op3.empty());
    EXPECT_LE(op3.back(), 24.2f);
    EXPECT_GE(op3.front(), op0.front());

    // A line whose first point only lies in the blank third: OP 0 drops that
    // point and keeps the run of the six others.
    Line first_blank;
    for (float x : {8.2f, 10.2f, 11.2f, 12.2f, 13.2f, 14.2f, 15.2f}) first_blank.xyg.insert(first_blank.xyg.end(), {x, 10.3f, 1.0f});
    const std::string in_first = dir.write("first.cnt", contour_file({first_blank}, 1000, 2000));
    int32_t first_op = 0, first_status = 9;
    CONTMSKOP(&first_op, in_first.c_str(), static_cast<int32_t>(in_first.size()), out.c_str(),
              static_cast<int32_t>(out.size()), grid.c_str(), static_cast<int32_t>(grid.size()), h.ihdr, h.rhdr,
              &first_status);
    EXPECT_EQ(first_status, 0);
    const auto first_lines = lines_of(testsupport::TempDir::read(out));
    ASSERT_EQ(first_lines.size(), 1u);
    ASSERT_EQ(first_lines[0].xyg.size(), 6u * 3u);
    EXPECT_EQ(first_lines[0].xyg[0], 10.2f);

    // CONTMSKG is OP 0; CONTMSKGS on single-precision headers gives the same file.
    int32_t status = 9;
    CONTMSKG(in.c_str(), static_cast<int32_t>(in.size()), out.c_str(), static_cast<int32_t>(out.size()), grid.c_str(),
             static_cast<int32_t>(grid.size()), h.ihdr, h.rhdr, &status);
    EXPECT_EQ(status, 0);
    const std::string g = testsupport::TempDir::read(out);
    float rs[22];
    for (int i = 0; i < 22; ++i) rs[i] = static_cast<float>(h.rhdr[i]);
    CONTMSKGS(in.c_str(), static_cast<int32_t>(in.size()), out.c_str(), static_cast<int32_t>(out.size()),
              grid.c_str(), static_cast<int32_t>(grid.size()), h.ihdr, rs, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testsupport::TempDir::read(out), g);

    // A grid shorter than its header: -2 and no output.
    const std::string full = testsupport::TempDir::read(grid);
    const std::string shorter = dir.write("short.grd", full.substr(0, full.size() - 4));
    const std::string none = dir.file("none.cnt");
    int32_t op = 0;
    CONTMSKOP(&op, in.c_str(), static_cast<int32_t>(in.size()), none.c_str(), static_cast<int32_t>(none.size()),
              shorter.c_str(), static_cast<int32_t>(shorter.size()), h.ihdr, h.rhdr, &status);
    EXPECT_EQ(status, -2);
    EXPECT_FALSE(file_exists(none));
}

} // namespace
