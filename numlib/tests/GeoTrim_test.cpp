// GEOTRIM: trimming to the valid area against numpy on grids with empty
// borders of every element type, the origin rule for both storage senses, and
// the cases that write nothing.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/GeoTrim.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "quantrel.h"

namespace {

using namespace geosoft_test;
using namespace gridfile;

// The status starts at 33, so a 0 or -1 that a test sees must have been stored by GEOTRIM itself.
int32_t trim(const std::string& in, const std::string& out) {
    int32_t ierr = 33;
    GEOTRIM(in.c_str(), static_cast<int32_t>(in.size()), out.c_str(), static_cast<int32_t>(out.size()), &ierr);
    return ierr;
}

// numpy finds the block of valid nodes by the element type's dummy and gives
// the expected trimmed header and data; the script compares them with ours.
constexpr const char* kTrimOracle = R"(import numpy as np, struct, sys
def check(inp, out):
  b = open(inp, 'rb').read()
  es, sf, ne, nv, kx = struct.unpack('<5i', b[:20])
  de, dv, x0, y0 = struct.unpack('<4d', b[20:52])
  t = {(4, 2): '<f4', (4, 1): '<i4', (4, 0): '<u4', (2, 1): '<i2', (2, 0): '<u2', (1, 1): 'i1', (1, 0): 'u1'}[(es, sf)]
  a = np.frombuffer(b[512:512 + es * ne * nv], t).reshape(nv, ne)
  if sf == 2: valid = a > np.float32(-1e32)
  elif sf == 0: valid = a != np.iinfo(t).max
  else: valid = a > np.iinfo(t).min + 1
  rows = np.where(valid.any(axis=1))[0]
  cols = np.where(valid.any(axis=0))[0]
  k0, k1, m0, m1 = rows[0], rows[-1], cols[0], cols[-1]
  block = a[k0:k1 + 1, m0:m1 + 1]
  ex0 = x0 + m0 * de
  ey0 = y0 + k0 * dv if kx == 1 else y0 + (nv - 1 - k1) * dv
  o = open(out, 'rb').read()
  oes, osf, one, onv, okx = struct.unpack('<5i', o[:20])
  ode, odv, ox0, oy0 = struct.unpack('<4d', o[20:52])
  zmed, zmea = struct.unpack('<2f', o[168:176])
  od = np.frombuffer(o[512:], t).reshape(onv, one)
  return ((oes, osf, one, onv, okx) == (es, sf, block.shape[1], block.shape[0], 1 if kx == 1 else -2),
        ox0 == ex0, oy0 == ey0, (ode, odv) == (de, dv), np.array_equal(od, block),
        zmed == np.float32(-1e32) and zmea == np.float32(-1e32), o[160:168] == b[160:168])
for k in range(1, len(sys.argv), 2):
    print(*check(sys.argv[k], sys.argv[k + 1]))
)";

// Rows are counted in stored order, so the compass side of the last two numbers depends on KX:
// with KX 1 the first stored row is the southern one, with -2 the northern one. The border 4, 2
// thus moves the origin by four rows under KX 1 but by two under -2.
struct Border {
    int west, east, south_or_first, north_or_last; // empty stored columns and lines on each side
};

TEST(GeoTrim, AgreesWithNumpyOnGridsWithEmptyBorders) {
    if (!have_python()) FAIL() << "no python3";
    testsupport::TempDir dir;
    struct Type {
        int32_t es, sf;
    };
    // Each pair is ES, SF, and the script's type table must hold the same seven. For the signed
    // types the test's dummy is the smallest value plus one, such as -32767 for two bytes: the
    // highest value that the script's rule a > min + 1 still counts as empty.
    const std::vector<Type> types = {{4, 2}, {4, 1}, {4, 0}, {2, 1}, {2, 0}, {1, 1}, {1, 0}};
    // The largest borders still leave a block of 6 by 8 nodes (13 - 5 - 2 columns, 11 - 0 - 3
    // rows), so the single empty node set inside the block can never empty a whole row or column
    // and shrink the expected result.
    const std::vector<Border> borders = {{0, 0, 0, 0}, {2, 0, 0, 0}, {0, 3, 1, 0}, {1, 1, 4, 2}, {5, 2, 0, 3}};
    std::mt19937 random(11);
    std::vector<std::string> labels;
    std::string arguments;
    for (int32_t kx : {1, -2}) {
        for (const auto& type : types) {
            for (const auto& border : borders) {
                const std::string label = "KX " + std::to_string(kx) + " ES " + std::to_string(type.es) + " SF " +
                                          std::to_string(type.sf) + " border " + std::to_string(border.west) + "," +
                                          std::to_string(border.east) + "," + std::to_string(border.south_or_first) +
                                          "," + std::to_string(border.north_or_last);
                SCOPED_TRACE(label);
                constexpr int32_t ne = 13, nv = 11;
                // Empty nodes are the type's dummy; one node inside the block is empty too.
                const std::string dummy = type.sf == 2  ? float_bytes({-1e32f})
                                          : type.sf == 0 ? std::string(static_cast<size_t>(type.es), '\xFF')
                                          : type.es == 4 ? float_bytes({std::bit_cast<float>(-2147483647)})
                                          : type.es == 2 ? short_bytes({-32767})
                                                         : std::string(1, static_cast<char>(-127));
                std::string data;
                for (int32_t k = 0; k < nv; ++k) {
                    for (int32_t m = 0; m < ne; ++m) {
                        const bool outside = m < border.west || m >= ne - border.east || k < border.south_or_first ||
                                             k >= nv - border.north_or_last;
                        // This node has to come back as a dummy in the trimmed data. It lies one
                        // row and one column inside the block, so it checks that empty nodes are
                        // copied and not taken for border.
                        const bool hole = k == border.south_or_first + 1 && m == border.west + 1;
                        if (outside || hole) {
                            data += dummy;
                        } else {
                            std::string value(static_cast<size_t>(type.es), '\0');
                            // Only the lowest byte is set, to 1..100. For the integer types that
                            // is the value itself; for four-byte reals it is a tiny positive
                            // number, far above -1e32. Either way the node counts as valid and
                            // cannot collide with a dummy.
                            value[0] = static_cast<char>(1 + random() % 100);
                            data += value;
                        }
                    }
                }
                RawHeader h;
                h.es = type.es;
                h.sf = type.sf;
                h.ne = ne;
                h.nv = nv;
                h.kx = kx;
                // Origin and steps are exact binary fractions, so the moved origin is exact too
                // and the script may compare with == instead of a tolerance. Two western columns
                // cut give 1000.5 + 2 * 2.5 = 1005.5.
                h.x0 = 1000.5;
                h.y0 = -250.25;
                h.de = 2.5;
                h.dv = 0.75;
                // The last two statistics are given real values so that the script can see them
                // replaced by -1e32, while the first two must come back byte for byte.
                h.real_stats(1, 100, 50, 50);
                // The number of labels so far serves as the case number. The files need distinct
                // names because the script reads them only after the loops have ended.
                const std::string case_name = "case" + std::to_string(labels.size());
                const std::string in = write_grid(dir, case_name + ".grd", h, data);
                const std::string out = dir.file(case_name + "_trimmed.grd");
                ASSERT_EQ(trim(in, out), 0);
                labels.push_back(label);
                arguments += " '" + in + "' '" + out + "'";
            }
        }
    }
    // One script run takes all 2 * 7 * 5 = 70 pairs and prints a line for each in argument order,
    // so line k belongs to labels[k]. That holds because label and argument are appended together
    // in the loop.
    const auto answer = python(dir, kTrimOracle, arguments);
    ASSERT_TRUE(answer.has_value());
    const std::vector<std::string> lines = oracle::lines_of(*answer);
    ASSERT_EQ(lines.size(), labels.size());
    for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(lines[k], "True True True True True True True") << labels[k];
}

TEST(GeoTrim, OriginMovesOnlyWithTheRowsCutOnTheSouthernSide) {
    testsupport::TempDir dir;
    // Storage sense -2: empty rows at the end of the file are southern rows.
    std::vector<float> v(4 * 5, -1e32f);
    // The two values span columns 2..3 and rows 1..2, so the result is the 2 by 2 block 1, empty,
    // empty, 2. One western column is cut, which gives X0 = 100 + 1 * 10 = 110.
    v[0 * 4 + 1] = 1; // stored rows 1..2 valid, rows 3..5 empty
    v[1 * 4 + 2] = 2;
    std::string in = write_real_grid(dir, "n.grd", 4, 5, -2, v, 100, 200, 10, 20);
    const std::string out = dir.file("out.grd");
    ASSERT_EQ(trim(in, out), 0);
    EXPECT_EQ(field<int32_t>(out, 8), 2);
    EXPECT_EQ(field<int32_t>(out, 12), 2);
    EXPECT_EQ(field<double>(out, 36), 110.0);
    EXPECT_EQ(field<double>(out, 44), 200.0 + 3 * 20.0) << "three southern rows cut: moved north";
    EXPECT_EQ(stored_elements<float>(out), (std::vector<float>{1, -1e32f, -1e32f, 2}));

    // Empty rows at the start of the file are northern rows: the origin stays.
    std::vector<float> w(4 * 5, -1e32f);
    // These values sit in the first and last columns of stored rows 5 and 4, so the full width
    // stays and only the three rows at the start of the file go. The kept rows hold their stored
    // order: the one with 4 still precedes the one with 3.
    w[4 * 4 + 0] = 3;
    w[3 * 4 + 3] = 4;
    in = write_real_grid(dir, "s.grd", 4, 5, -2, w, 100, 200, 10, 20);
    ASSERT_EQ(trim(in, out), 0);
    EXPECT_EQ(field<double>(out, 36), 100.0);
    EXPECT_EQ(field<double>(out, 44), 200.0);
    EXPECT_EQ(stored_elements<float>(out), (std::vector<float>{-1e32f, -1e32f, -1e32f, 4, 3, -1e32f, -1e32f, -1e32f}));
}

TEST(GeoTrim, MinusOneE30IsAValueInARealGrid) {
    testsupport::TempDir dir;
    // Only -1e32 and below count as empty among reals, so -1e30 survives and the three columns
    // shrink to one.
    const std::string in = write_real_grid(dir, "r.grd", 3, 1, 1, {-1e30f, -1e32f, -1e32f});
    const std::string out = dir.file("out.grd");
    ASSERT_EQ(trim(in, out), 0);
    EXPECT_EQ(stored_elements<float>(out), std::vector<float>{-1e30f});
}

TEST(GeoTrim, NothingIsWrittenWhenThereIsNothingToTrimTo) {
    testsupport::TempDir dir;
    // The output exists beforehand with known text, so creating, truncating or replacing it would
    // show in the comparison below.
    const std::string out = dir.write("out.grd", "kept");
    RawHeader columns;
    columns.ne = 2;
    columns.nv = 2;
    columns.kx = 4;
    RawHeader half;
    half.es = 2;
    half.sf = 2;
    // The short grid holds 19 of its 5 * 4 = 20 values, and -3e38 checks that emptiness is a
    // threshold and not equality with -1e32. The same status is expected whether the grid is
    // unreadable, of a refused kind or without a single value.
    const std::vector<std::pair<const char*, std::string>> inputs = {
        {"all empty", write_real_grid(dir, "e.grd", 5, 4, 1, std::vector<float>(20, -1e32f))},
        {"all empty below -1e32", write_real_grid(dir, "b.grd", 2, 1, -2, {-3e38f, -1e32f})},
        {"missing", dir.file("missing.grd")},
        {"cut short", write_real_grid(dir, "c.grd", 5, 4, 1, std::vector<float>(19, 1.0f))},
        {"stored by columns", write_grid(dir, "k.grd", columns, float_bytes({1, 2, 3, 4}))},
        {"2-byte reals", write_grid(dir, "h.grd", half, short_bytes({1}))},
    };
    for (const auto& [what, in] : inputs) {
        SCOPED_TRACE(what);
        EXPECT_EQ(trim(in, out), -1);
        EXPECT_EQ(testsupport::TempDir::read(out), "kept");
    }
    // A failed call must not leave a half-made temporary file beside the output either.
    EXPECT_EQ(temporary_files_in(dir.path()), 0);
}

TEST(GeoTrim, AOneCharacterOutputNameWritesOutfile) {
    testsupport::TempDir dir;
    const std::string in = write_real_grid(dir, "in.grd", 2, 2, 1, {1, 2, 3, 4});
    // The replacement name has no folder, so it lands in the current one; the test moves into its
    // own folder first to find the file there.
    testsupport::ScopedCurrentFolder here(dir.path());
    EXPECT_EQ(trim(in, " "), 0);
    EXPECT_TRUE(file_exists(dir.file("outfile.grd")));
}

} // namespace
