// GEOFLIP, GEOVALID and GEOLIMITS: the quarter turn against numpy's rot90, the
// storage-sense rewrite in place through a temporary file, the valid extent,
// and failures that leave every existing file as it was.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/GeoWholeGrid.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "quantrel.h"
#include "testsupport/FileSizeLimit.h"

namespace {

using namespace geosoft_test;
using namespace gridfile;

// GEOFLIP reports no status, so through this helper a failure can be seen only in what happened to
// the output file. Tests that need the code call geoflip.
void flip(const std::string& in, const std::string& out) {
    GEOFLIP(in.c_str(), static_cast<int32_t>(in.size()), out.c_str(), static_cast<int32_t>(out.size()));
}

// As with GEOFLIP there is no status to return; callers compare the file's bytes before and after.
void make_valid(const std::string& name) { GEOVALID(name.c_str(), static_cast<int32_t>(name.size())); }

TEST(GeoFlip, TurnsAQuarterCounterClockwiseWhateverTheStorageSense) {
    testsupport::TempDir dir;
    // The same ground grid, northern row (1, 2, 3) over southern row (4, 5, 6), stored both ways.
    const std::vector<std::pair<int32_t, std::vector<float>>> stored = {{-2, {1, 2, 3, 4, 5, 6}},
                                                                        {1, {4, 5, 6, 1, 2, 3}}};
    // Both entries describe the same ground, so every expectation below must hold for either one.
    // A flip that turned the stored rows without looking at KX would pass for one and fail for the
    // other.
    for (const auto& [kx, values] : stored) {
        SCOPED_TRACE("KX " + std::to_string(kx));
        RawHeader h;
        h.ne = 3;
        h.nv = 2;
        h.kx = kx;
        h.x0 = 100;
        h.y0 = 200;
        // The two steps differ, as do the two sizes, so a pair that was not exchanged shows up in
        // the output header.
        h.de = 10;
        h.dv = 5;
        h.zbase = 1.5;
        h.zmult = 2.5;
        h.prcs = 3;
        h.real_stats(1, 6, 3.5f, 3.25f);
        const std::string in = write_grid(dir, "in.grd", h, float_bytes(values));
        const std::string out = dir.file("out.grd");
        flip(in, out);
        // Turned counter-clockwise, the eastern column (3, 6) becomes the northern row, followed
        // by (2, 5) and (1, 4). The output is stored from the north, KX -2, so the rows appear in
        // just that order.
        EXPECT_EQ(stored_elements<float>(out), (std::vector<float>{3, 6, 2, 5, 1, 4}));
        EXPECT_EQ(field<int32_t>(out, 8), 2);
        EXPECT_EQ(field<int32_t>(out, 12), 3);
        EXPECT_EQ(field<int32_t>(out, 16), -2);
        EXPECT_EQ(field<double>(out, 20), 5.0) << "DE' = DV";
        EXPECT_EQ(field<double>(out, 28), 10.0) << "DV' = DE";
        // The northern row lies at Y0 + (NV - 1) * DV = 200 + 1 * 5 = 205. West in the turned grid
        // is north on the ground, which is why this becomes the new X origin.
        EXPECT_EQ(field<double>(out, 36), 205.0) << "X0' = y of the northern row";
        EXPECT_EQ(field<double>(out, 44), 100.0) << "Y0' = X0";
        EXPECT_EQ(field<double>(out, 60), 1.5);
        EXPECT_EQ(field<double>(out, 68), 2.5);
        EXPECT_EQ(field<int32_t>(out, 184), 3);
        // A turn changes no value, so these two statistics are carried over here, whereas
        // GEOVALID's rewrite sets the same two fields to -1e32.
        EXPECT_EQ(field<float>(out, 168), 3.5f);
        EXPECT_EQ(field<float>(out, 172), 3.25f);
    }
}

// numpy's rot90 of the ground grid (rows from the north) is the flipped grid's stored rows.
TEST(GeoFlip, AgreesWithNumpyRot90ForEveryElementSize) {
    if (!have_python()) FAIL() << "no python3";
    testsupport::TempDir dir;
    struct Case {
        int32_t es, sf, ne, nv, kx;
    };
    // The last case spans several blocks of rows on the way in and on the way out.
    const std::vector<Case> cases = {{4, 2, 7, 5, 1}, {4, 2, 5, 7, -2}, {2, 1, 131, 67, 1},
                                     {1, 0, 64, 129, -2}, {4, 1, 3, 1048577, 1}};
    std::mt19937 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE("ES " + std::to_string(c.es) + " " + std::to_string(c.ne) + "x" + std::to_string(c.nv));
        std::string data(static_cast<size_t>(c.es) * c.ne * c.nv, '\0');
        // Elements are filled with arbitrary bytes because a turn must move them untouched,
        // whatever number they form. The script loads them as unsigned integers for the same
        // reason: real NaN patterns would never compare equal to themselves.
        for (char& b : data) b = static_cast<char>(random());
        RawHeader h;
        h.es = c.es;
        h.sf = c.sf;
        h.ne = c.ne;
        h.nv = c.nv;
        h.kx = c.kx;
        const std::string in = write_grid(dir, "in.grd", h, data);
        // The name is the same for each case, so from the second case on the flip also has to
        // replace an existing output.
        const std::string out = dir.file("out.grd");
        flip(in, out);
        // The script first brings the input to rows from the north, reversing them when KX is 1.
        // np.rot90 then turns counter-clockwise, and its rows match the output's stored rows only
        // if that is written with KX -2, which is printed as well.
        const auto answer = python(dir, R"(import numpy as np, sys
t = {1: '<u1', 2: '<u2', 4: '<u4'}
def load(p):
    b = open(p, 'rb').read()
    es, sf, ne, nv, kx = np.frombuffer(b[:20], '<i4')
    return kx, np.frombuffer(b[512:], t[es]).reshape(nv, ne)
kx, a = load(sys.argv[1])
okx, o = load(sys.argv[2])
print(okx, np.array_equal(o, np.rot90(a[::-1] if kx == 1 else a)))
)", "'" + in + "' '" + out + "'");
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, "-2 True\n");
    }
}

TEST(GeoFlip, AOneCharacterOutputNameWritesOutfile) {
    testsupport::TempDir dir;
    const std::string in = write_real_grid(dir, "in.grd", 2, 2, 1, {1, 2, 3, 4});
    testsupport::ScopedCurrentFolder here(dir.path());
    // The letter given is not used as a name: the grid goes to outfile.grd in the current folder,
    // and the checks below also make sure no file called o appears.
    flip(in, "o");
    EXPECT_TRUE(file_exists(dir.file("outfile.grd")));
    EXPECT_FALSE(file_exists(dir.file("o")));
}

TEST(GeoFlip, AnInputItCannotTurnLeavesTheOutputAsItWas) {
    testsupport::TempDir dir;
    const std::string out = dir.write("out.grd", "kept");
    RawHeader columns;
    columns.ne = 2;
    columns.nv = 2;
    columns.kx = -1;
    // The copy keeps the 2 by 2 size but has a row storage sense. With 4 * 8 = 32 data bytes
    // supplied the file is complete, so the element size is the one thing left to refuse.
    RawHeader refused = columns;
    refused.kx = 1;
    refused.es = 8;
    const std::vector<std::pair<const char*, std::string>> inputs = {
        {"missing", dir.file("missing.grd")},
        {"stored by columns", write_grid(dir, "c.grd", columns, float_bytes({1, 2, 3, 4}))},
        {"8-byte elements", write_grid(dir, "e.grd", refused, std::string(32, '\0'))},
        {"cut short", write_real_grid(dir, "s.grd", 2, 2, 1, {1, 2, 3})},
    };
    for (const auto& [what, in] : inputs) {
        SCOPED_TRACE(what);
        // geoflip gives the negative code, then GEOFLIP runs on the same pair, so the output has
        // to survive both entry points.
        EXPECT_LT(geoflip(in, out), 0);
        flip(in, out);
        EXPECT_EQ(testsupport::TempDir::read(out), "kept");
    }
    EXPECT_EQ(temporary_files_in(dir.path()), 0);
}

TEST(GeoValid, AGridStoredFromTheSouthIsLeftByteForByte) {
    testsupport::TempDir dir;
    RawHeader h;
    h.ne = 3;
    h.nv = 2;
    h.kx = 1;
    h.real_stats(1, 2, 3, 4);
    // The extra bytes and the statistics 3 and 4 would expose a needless rewrite: GEOVALID's
    // rewrite sets those two fields to -1e32. Only a file that is not touched at all passes.
    const std::string path = write_grid(dir, "g.grd", h, float_bytes({1, 2, 3, 4, 5, 6}) + "trailing");
    const std::string before = testsupport::TempDir::read(path);
    make_valid(path);
    EXPECT_EQ(testsupport::TempDir::read(path), before);
}

TEST(GeoValid, RowsStoredFromTheNorthAreReversedInPlace) {
    testsupport::TempDir dir;
    // KX 0 is handled like -2: its rows are taken as stored from the north and the header ends
    // with KX 1.
    for (int32_t kx : {-2, 0}) {
        for (int32_t es : {1, 2, 4}) {
            SCOPED_TRACE("KX " + std::to_string(kx) + " ES " + std::to_string(es));
            RawHeader h;
            h.es = es;
            h.sf = es == 4 ? 2 : 1;
            h.ne = 2;
            h.nv = 3;
            h.kx = kx;
            h.x0 = 7;
            h.y0 = 8;
            h.de = 0.5;
            h.dv = 0.25;
            h.zbase = 3;
            h.zmult = 4;
            h.prcs = 6;
            h.real_stats(-1, 9, 2, 3);
            // Stored rows A, B, C of distinct bytes.
            std::string a(static_cast<size_t>(2 * es), 'A'), b(static_cast<size_t>(2 * es), 'B'),
                c(static_cast<size_t>(2 * es), 'C');
            // One odd byte at the start of the row shows that whole rows change places while the
            // bytes within a row keep their order.
            a[0] = 'a';
            const std::string path = write_grid(dir, "g.grd", h, a + b + c);
            make_valid(path);
            const std::string after = testsupport::TempDir::read(path);
            // Data starts at byte 512, after the header. Rows A, B, C must come back as C, B, A,
            // with the middle row of the odd count staying in place.
            EXPECT_EQ(after.substr(512), c + b + a);
            EXPECT_EQ(field<int32_t>(path, 16), 1);
            EXPECT_EQ(field<int32_t>(path, 0), es);
            EXPECT_EQ(field<float>(path, 160), -1.0f);
            EXPECT_EQ(field<float>(path, 164), 9.0f);
            // The rewrite replaces the last two statistics, 2 and 3, by -1e32 but keeps the
            // minimum and maximum checked above.
            EXPECT_EQ(field<float>(path, 168), -1e32f);
            EXPECT_EQ(field<float>(path, 172), -1e32f);
            EXPECT_EQ(field<double>(path, 44), 8.0) << "the origin does not move";
            EXPECT_EQ(field<double>(path, 68), 4.0);
            EXPECT_EQ(field<int32_t>(path, 184), 6);
        }
    }
    EXPECT_EQ(temporary_files_in(dir.path()), 0);

    // Rows beyond one 8 MiB block, the last block a single row: 8192 one-byte
    // columns give 1024 rows a block, and 1025 rows leave one over.
    RawHeader big;
    big.es = 1;
    big.sf = 1;
    big.ne = 8192;
    big.nv = 1025;
    big.kx = -2;
    std::string rows;
    // The remainder by 251 makes rows recognisable across the block boundary: rows 0 and 1024 hold
    // 0 and 20, so a row fetched from the wrong block does not match.
    for (int r = 0; r < big.nv; ++r) rows += std::string(8192, static_cast<char>(r % 251));
    const std::string path = write_grid(dir, "big.grd", big, rows);
    make_valid(path);
    const std::string after = testsupport::TempDir::read(path);
    ASSERT_EQ(after.size(), 512u + rows.size());
    // These are the first and last rows and their neighbours. Output row 0 must hold input row
    // 1024, the one left over after the full block, and output row 1024 must hold input row 0.
    for (int r : {0, 1, 1023, 1024})
        for (int c : {0, 8191})
            EXPECT_EQ(after[512u + static_cast<size_t>(r) * 8192 + c], static_cast<char>((1024 - r) % 251)) << r << "," << c;
}

TEST(GeoValid, ARewriteThatCannotFinishLeavesTheOriginalIntact) {
    testsupport::TempDir dir;
    const std::vector<float> values(4096, 1.5f);
    // KX -2 forces a rewrite. The file needs 512 + 64 * 64 * 4 = 16896 bytes, far more than the
    // limit set below allows.
    const std::string path = write_real_grid(dir, "big.grd", 64, 64, -2, values);
    const std::string before = testsupport::TempDir::read(path);
    {
        // Room for the header and a little data only: the temporary file's writes fail.
        testsupport::FileSizeLimit limit(2048);
        // Without a working limit the rewrite would succeed and the test would prove nothing, so
        // this counts as a failure and not as a pass.
        if (!limit.active()) FAIL() << "cannot lower the file size limit";
        EXPECT_EQ(geovalid(path), kWholeGridCannotWrite);
    }
    EXPECT_EQ(testsupport::TempDir::read(path), before);
    EXPECT_EQ(temporary_files_in(dir.path()), 0);

    RawHeader columns;
    columns.ne = 2;
    columns.nv = 2;
    columns.kx = -1;
    const std::string column_grid = write_grid(dir, "c.grd", columns, float_bytes({1, 2, 3, 4}));
    // The header promises 16 values and the file holds 3, so a reversal could not find its last
    // rows and the file must stay as it is.
    const std::string cut = write_real_grid(dir, "cut.grd", 4, 4, -2, {1, 2, 3});
    for (const std::string& p : {column_grid, cut}) {
        const std::string unchanged = testsupport::TempDir::read(p);
        make_valid(p);
        EXPECT_EQ(testsupport::TempDir::read(p), unchanged);
    }
}

int32_t limits_of(const std::string& name, GridLimits& l, int32_t ierr = 55) {
    // The limits start at -9, which is no valid column or row, so a test can tell limits that were
    // set from limits that were left alone. IERR goes in as 55 and keeps that value on success.
    l = GridLimits{-9, -9, -9, -9};
    GEOLIMITS(name.c_str(), static_cast<int32_t>(name.size()), &l.c1, &l.c2, &l.r1, &l.r2, &ierr);
    return ierr;
}

TEST(GeoLimits, FindsTheStoredBlockOfValues) {
    testsupport::TempDir dir;
    std::vector<float> values(5 * 4, -1e32f);
    values[1 * 5 + 2] = 7; // stored row 2, column 3
    GridLimits l;
    std::string path = write_real_grid(dir, "one.grd", 5, 4, -2, values);
    EXPECT_EQ(limits_of(path, l), 55) << "IERR left as it was";
    EXPECT_EQ(l.c1, 3);
    EXPECT_EQ(l.c2, 3);
    // Rows are numbered in stored order from 1, whatever KX says. This grid is stored from the
    // north, so counted from the south the same row would be row 3 of 4.
    EXPECT_EQ(l.r1, 2);
    EXPECT_EQ(l.r2, 2);

    values[3 * 5 + 0] = -9e31f; // a value: only -1e32 and below are empty
    // The two new values lie in opposite corners, stored row 4 column 1 and stored row 1 column 5,
    // so together they stretch the limits over the whole grid.
    values[0 * 5 + 4] = -1e30f;
    path = write_real_grid(dir, "two.grd", 5, 4, 1, values);
    EXPECT_EQ(limits_of(path, l), 55);
    EXPECT_EQ(l.c1, 1);
    EXPECT_EQ(l.c2, 5);
    EXPECT_EQ(l.r1, 1);
    EXPECT_EQ(l.r2, 4);

    RawHeader shorts;
    shorts.es = 2;
    shorts.sf = 1;
    shorts.ne = 3;
    shorts.nv = 3;
    // The dummy -32767 is empty, but -32766 right above it is a value. The middle row therefore
    // gives columns 2..3 and row 2 alone.
    path = write_grid(dir, "s.grd", shorts, short_bytes({-32767, -32767, -32767, -32767, -32766, 4, -32767, -32767, -32767}));
    EXPECT_EQ(limits_of(path, l), 55);
    EXPECT_EQ(l.c1, 2);
    EXPECT_EQ(l.c2, 3);
    EXPECT_EQ(l.r1, 2);
    EXPECT_EQ(l.r2, 2);
}

TEST(GeoLimits, AGridWithoutValuesGivesMinusOneAndTheEmptyLimits) {
    testsupport::TempDir dir;
    GridLimits l;
    const std::string path = write_real_grid(dir, "none.grd", 6, 3, 1, std::vector<float>(18, -1e32f));
    EXPECT_EQ(limits_of(path, l), kLimitsNoValue);
    // The limits come back crossed, first column 6 and last column 1, so a loop from c1 to c2 runs
    // zero times. They are written here, unlike in the unusable case below.
    EXPECT_EQ(l.c1, 6);
    EXPECT_EQ(l.c2, 1);
    EXPECT_EQ(l.r1, 3);
    EXPECT_EQ(l.r2, 1);
}

TEST(GeoLimits, UnusableGridsGiveMinusTwoAndLeaveTheLimits) {
    testsupport::TempDir dir;
    RawHeader half;
    half.es = 2;
    half.sf = 2;
    RawHeader columns;
    columns.kx = 2;
    // In turn: no file, one value of nine, two-byte reals, and a grid stored by columns. None of
    // them can be searched, so the -9 set by limits_of has to remain.
    for (const std::string& path : {dir.file("missing.grd"), write_real_grid(dir, "cut.grd", 3, 3, 1, {1}),
                                    write_grid(dir, "h.grd", half, std::string(2, '\0')),
                                    write_grid(dir, "c.grd", columns, float_bytes({1}))}) {
        SCOPED_TRACE(path);
        GridLimits l;
        EXPECT_EQ(limits_of(path, l), kLimitsUnusable);
        EXPECT_EQ(l.c1, -9);
    }
}

} // namespace
