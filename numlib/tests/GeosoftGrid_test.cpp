// The Geosoft grid header writer and reader on library handles, the element
// position rule and the element fetch of the working grid.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "quantrel.h"

namespace {

using namespace geosoft_test;

// Tests the Geosoft header writer and reader, the byte position of a grid element, the fetch of
// one element and the helpers for whole working grids. Headers travel through handles from FCREAT
// and FOPEN, and output_header and read_header close theirs before returning, so a test can then
// inspect the file by name. Where the library's writer would correct a bad value, files are built
// from a RawHeader instead. Outputs are preset to marker values such as 5 or 99, which shows
// whether a routine wrote to them.
constexpr double kWidenedDummy = -1.0000000331813535e32;

// All 19 arguments of the header routines.
struct HeaderArgs {
    // The defaults make a header the reader accepts, so a test sets just the fields it is about.
    // Every field is passed by address, and the reader overwrites them.
    int32_t es = 4, sf = 2, ne = 10, nv = 5, kx = 1;
    double x0 = 0, y0 = 0, de = 1, dv = 1, zbase = 0, zmult = 1;
    int32_t prcs = 0;
    float zmin = 0, zmax = 0, zmed = 0, zmean = 0;
    double zvar = 0;
    int32_t ierr = 0;
};

// Writes `a` as a header on a new file through FCREAT's handle.
void output_header(const std::string& path, HeaderArgs& a) {
    const std::string name = path;
    const int32_t unit = FCREAT(name.c_str(), static_cast<int32_t>(name.size()), nullptr);
    OUTPUT_GEOSOFT_HEADER(&unit, &a.es, &a.sf, &a.ne, &a.nv, &a.kx, &a.x0, &a.y0, &a.de, &a.dv, &a.zbase, &a.zmult,
                          &a.prcs, &a.zmin, &a.zmax, &a.zmed, &a.zmean, &a.zvar, &a.ierr);
    FCLOSE(&unit);
}

// Reads the header of `path` through FOPEN's handle into `a` (IERR as preset there).
void read_header(const std::string& path, HeaderArgs& a) {
    const int32_t unit = FOPEN(path.c_str(), static_cast<int32_t>(path.size()), nullptr);
    // A fatal assertion leaves this helper only, and the calling test goes on with its preset
    // values. It also requires the helper to return void.
    ASSERT_GE(unit, gridfile::kFirstOpenHandle);
    READ_GEOSOFT_HEADER(&unit, &a.es, &a.sf, &a.ne, &a.nv, &a.kx, &a.x0, &a.y0, &a.de, &a.dv, &a.zbase, &a.zmult,
                        &a.prcs, &a.zmin, &a.zmax, &a.zmed, &a.zmean, &a.zvar, &a.ierr);
    FCLOSE(&unit);
}

struct RoundTripCase {
    int32_t es, sf, kx;            // given to the writer
    int32_t stored_es, stored_kx;  // what the header then holds
};

TEST(GeosoftHeaderRoutines, WriteThenReadKeepsEveryFieldUnderTheWritersRules) {
    testsupport::TempDir dir;
    // The writer keeps element sizes 1, 2 and 4 and stores others, here 8 and 3, as 4. A KX of 1
    // stays 1, and 0, -1, 2 and -2 all become -2. SF is stored as given, even where it does not
    // suit the size.
    const std::vector<RoundTripCase> cases = {
        {4, 2, 1, 4, 1},   {4, 2, -2, 4, -2}, {2, 1, 1, 2, 1},  {2, 0, -2, 2, -2}, {1, 1, 1, 1, 1},
        {1, 0, -2, 1, -2}, {4, 1, 0, 4, -2},  {8, 2, 1, 4, 1},  {3, 2, -1, 4, -2}, {4, 2, 2, 4, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("ES " + std::to_string(c.es) + " SF " + std::to_string(c.sf) + " KX " + std::to_string(c.kx));
        HeaderArgs w;
        w.es = c.es;
        w.sf = c.sf;
        w.kx = c.kx;
        // The values differ from one another, so two fields swapped between the writer and the
        // reader would be noticed.
        w.ne = 300;
        w.nv = 200;
        w.x0 = 500000.25;
        w.y0 = -6700000.125;
        w.de = 12.5;
        w.dv = 25.0;
        w.zbase = 100.0;
        w.zmult = 10.0;
        w.prcs = 7;
        w.zmin = -3.5f;
        w.zmax = 1234.5f;
        w.zmed = 10.25f;
        w.zmean = 11.75f;
        // Given to the writer but not stored: the read below must find the dummy in its place.
        w.zvar = 99.0;
        const std::string path = dir.file("h.grd");
        w.ierr = 5;
        output_header(path, w);
        ASSERT_EQ(std::filesystem::file_size(path), 512u);
        EXPECT_EQ(w.ierr, 5) << "a written header leaves IERR as the caller set it";

        HeaderArgs r;
        // Success is reported by leaving IERR alone, not by setting it to 0, so a caller has to
        // clear it before the call.
        r.ierr = 5;
        read_header(path, r);
        EXPECT_EQ(r.ierr, 5) << "a valid header leaves IERR as the caller set it";
        EXPECT_EQ(r.es, c.stored_es);
        EXPECT_EQ(r.sf, c.sf);
        EXPECT_EQ(r.ne, 300);
        EXPECT_EQ(r.nv, 200);
        EXPECT_EQ(r.kx, c.stored_kx);
        EXPECT_EQ(r.x0, 500000.25);
        EXPECT_EQ(r.y0, -6700000.125);
        EXPECT_EQ(r.de, 12.5);
        EXPECT_EQ(r.dv, 25.0);
        EXPECT_EQ(r.zbase, 100.0);
        EXPECT_EQ(r.zmult, 10.0);
        EXPECT_EQ(r.prcs, 7);
        EXPECT_EQ(r.zmin, -3.5f);
        EXPECT_EQ(r.zmax, 1234.5f);
        EXPECT_EQ(r.zmed, 10.25f);
        EXPECT_EQ(r.zmean, 11.75f);
        // Single precision cannot hold -1e32 exactly, and the nearest float widened to double is
        // -1.0000000331813535e32. Comparing with the double literal -1e32 would fail.
        EXPECT_EQ(r.zvar, kWidenedDummy) << "the variance is always the widened single-precision -1e32";
    }
}

TEST(GeosoftHeaderRoutines, PythonStructReadsTheFieldsAtTheirPublishedPositions) {
    // Fails instead of skipping, so a machine without Python does not pass with the layout
    // unchecked.
    if (!have_python()) FAIL() << "no python3";
    testsupport::TempDir dir;
    HeaderArgs w;
    w.es = 2;
    w.sf = 1;
    w.ne = 7;
    w.nv = 3;
    w.kx = -2;
    w.x0 = 1.5;
    w.y0 = -2.5;
    w.de = 0.25;
    w.dv = 0.5;
    w.zbase = 3.0;
    w.zmult = 4.0;
    w.prcs = 9;
    w.zmin = 1.0f;
    w.zmax = 2.0f;
    w.zmed = 3.0f;
    w.zmean = 4.0f;
    const std::string path = dir.file("p.grd");
    output_header(path, w);
    // The leading "<" means little-endian without padding, and the format adds up to 20 + 56 + 48
    // + 16 + 20 + 16 + 8 + 4 + 324 = 512 bytes. In the file the spacings come before the origin,
    // unlike the order of the call's arguments. The three text areas must hold blanks, not zeros.
    const auto out = python(dir, R"(import struct, sys
b = open(sys.argv[1], 'rb').read()
f = struct.unpack('<5i7d48s16s5i4fdi324s', b)
print(*f[0:12], f[12] == b" " * 48, f[13] == b" " * 16, *f[14:25], f[25] == b" " * 324, len(b))
)", "'" + path + "'");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "2 1 7 3 -2 0.25 0.5 1.5 -2.5 0.0 3.0 4.0 True True 0 0 0 0 0 1.0 2.0 3.0 4.0 "
                    "-1.0000000331813535e+32 9 True 512\n");
}

TEST(GeosoftHeaderRoutines, SinglePrecisionTwinsWidenAndNarrowTheGeometry) {
    testsupport::TempDir dir;
    const std::string path = dir.file("s.grd");
    const std::string name = path;
    int32_t unit = FCREAT(name.c_str(), static_cast<int32_t>(name.size()), nullptr);
    int32_t es = 4, sf = 2, ne = 3, nv = 4, kx = 1, prcs = 0, ierr = 0;
    // None of these four decimals is exact in binary, so the widened 0.1f differs from the double
    // 0.1 and the checks can tell which one was stored. ZBASE, ZMULT and the variance stay double
    // in this form too.
    float x0 = 0.1f, y0 = 0.2f, de = 0.3f, dv = 0.4f, zmin = 0, zmax = 0, zmed = 0, zmean = 0;
    double zbase = 0.5, zmult = 2.0, zvar = 0;
    OUTPUT_GEOSOFT_HEADERS(&unit, &es, &sf, &ne, &nv, &kx, &x0, &y0, &de, &dv, &zbase, &zmult, &prcs, &zmin, &zmax,
                           &zmed, &zmean, &zvar, &ierr);
    FCLOSE(&unit);
    EXPECT_EQ(field<double>(path, gridfile::geosoft_field::X0), static_cast<double>(0.1f));
    EXPECT_EQ(field<double>(path, gridfile::geosoft_field::DV), static_cast<double>(0.4f));

    HeaderArgs wide;
    read_header(path, wide);
    EXPECT_EQ(wide.de, static_cast<double>(0.3f));
    unit = FOPEN(path.c_str(), static_cast<int32_t>(path.size()), nullptr);
    // Separate variables starting at 0, so the values checked below come from the file. Widening a
    // float to double loses nothing, so narrowing it again must give exactly the float that was
    // written.
    float rx0 = 0, ry0 = 0, rde = 0, rdv = 0;
    READ_GEOSOFT_HEADERS(&unit, &es, &sf, &ne, &nv, &kx, &rx0, &ry0, &rde, &rdv, &zbase, &zmult, &prcs, &zmin, &zmax,
                         &zmed, &zmean, &zvar, &ierr);
    FCLOSE(&unit);
    EXPECT_EQ(rx0, 0.1f);
    EXPECT_EQ(ry0, 0.2f);
    EXPECT_EQ(rde, 0.3f);
    EXPECT_EQ(rdv, 0.4f);
    EXPECT_EQ(zbase, 0.5);
}

TEST(GeosoftHeaderRoutines, ReaderRefusesHeadersThatNoGridCanHave) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        RawHeader h;
    };
    // Each case spoils one field of an otherwise valid RawHeader, so the refusal has a single
    // cause.
    std::vector<Case> cases;
    RawHeader compressed;
    // 1028 is 1024 + 4: its lowest byte alone looks like an ordinary 4-byte element, so the whole
    // word has to be tested.
    compressed.es = 1028; // 04 04 00 00
    cases.push_back({"compressed", compressed});
    RawHeader eight;
    eight.es = 8;
    cases.push_back({"8-byte elements", eight});
    RawHeader no_rows;
    no_rows.nv = 0;
    cases.push_back({"no rows", no_rows});
    RawHeader no_columns;
    no_columns.ne = -3;
    cases.push_back({"negative columns", no_columns});
    RawHeader flat;
    flat.dv = 0.0;
    cases.push_back({"row spacing 0", flat});
    RawHeader nan_spacing;
    // NaN compares false with everything, so a test such as "spacing equals 0" would let it
    // through.
    nan_spacing.de = std::nan("");
    cases.push_back({"column spacing NaN", nan_spacing});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The header is complete and data follows it, so the -1 comes from the field and not from
        // a file that ends too soon.
        const std::string path = write_grid(dir, "bad.grd", c.h, std::string(64, '\0'));
        HeaderArgs r;
        r.ierr = 5;
        read_header(path, r);
        EXPECT_EQ(r.ierr, -1);
        EXPECT_EQ(r.es, c.h.es) << "the fields are returned even when refused";
        EXPECT_EQ(r.nv, c.h.nv);
    }
}

TEST(GeosoftHeaderRoutines, ShortFilesAndClosedHandlesGiveMinusOneAndLeaveTheOutputs) {
    testsupport::TempDir dir;
    // Cut inside the header, at 300 of its 512 bytes. The fields in the first part could be read,
    // yet none is to be handed out, unlike a complete header that is refused, whose fields are
    // returned.
    const std::string path = dir.write("short.grd", header_bytes(RawHeader{}).substr(0, 300));
    HeaderArgs r;
    r.es = 99;
    r.ierr = 0;
    read_header(path, r);
    EXPECT_EQ(r.ierr, -1);
    EXPECT_EQ(r.es, 99);

    // A number that this test did not get from FOPEN or FCREAT.
    const int32_t closed = 987;
    HeaderArgs w;
    OUTPUT_GEOSOFT_HEADER(&closed, &w.es, &w.sf, &w.ne, &w.nv, &w.kx, &w.x0, &w.y0, &w.de, &w.dv, &w.zbase, &w.zmult,
                          &w.prcs, &w.zmin, &w.zmax, &w.zmed, &w.zmean, &w.zvar, &w.ierr);
    EXPECT_EQ(w.ierr, -1);
    READ_GEOSOFT_HEADER(&closed, &r.es, &r.sf, &r.ne, &r.nv, &r.kx, &r.x0, &r.y0, &r.de, &r.dv, &r.zbase, &r.zmult,
                        &r.prcs, &r.zmin, &r.zmax, &r.zmed, &r.zmean, &r.zvar, &r.ierr);
    EXPECT_EQ(r.es, 99);
}

// Each argument left null in turn: the writer writes nothing, the reader fills
// nothing, and both report -1; with IERR itself null a failure is silent.
TEST(GeosoftHeaderRoutines, NullArgumentsAreRefused) {
    testsupport::TempDir dir;
    HeaderArgs good;
    const std::string valid = dir.file("valid.grd");
    output_header(valid, good);
    for (int k = 0; k < 18; ++k) {
        SCOPED_TRACE("argument " + std::to_string(k));
        // Gives null for argument k and the given pointer for the others, so a single call covers
        // a different missing argument on each pass.
        const auto p = [k](auto* pointer, int i) { return i == k ? nullptr : pointer; };
        HeaderArgs w;
        w.ierr = 5;
        const std::string name = dir.file("w.grd");
        const int32_t out = FCREAT(name.c_str(), static_cast<int32_t>(name.size()), nullptr);
        // The writer is tried with its first 17 arguments missing in turn; its variance is passed
        // directly. The reader below also gets a null variance, at k = 17.
        if (k < 17) {
            OUTPUT_GEOSOFT_HEADER(p(&out, 0), p(&w.es, 1), p(&w.sf, 2), p(&w.ne, 3), p(&w.nv, 4), p(&w.kx, 5),
                                  p(&w.x0, 6), p(&w.y0, 7), p(&w.de, 8), p(&w.dv, 9), p(&w.zbase, 10),
                                  p(&w.zmult, 11), p(&w.prcs, 12), p(&w.zmin, 13), p(&w.zmax, 14), p(&w.zmed, 15),
                                  p(&w.zmean, 16), &w.zvar, &w.ierr);
            EXPECT_EQ(w.ierr, -1);
        }
        FCLOSE(&out);
        // A size of 0 shows that the arguments are checked before the first byte is written. The
        // handle is closed first, so nothing can still wait in a buffer.
        if (k < 17) EXPECT_EQ(std::filesystem::file_size(name), 0u);

        HeaderArgs r;
        r.es = 99;
        r.ierr = 5;
        const int32_t in = FOPEN(valid.c_str(), static_cast<int32_t>(valid.size()), nullptr);
        READ_GEOSOFT_HEADER(p(&in, 0), p(&r.es, 1), p(&r.sf, 2), p(&r.ne, 3), p(&r.nv, 4), p(&r.kx, 5), p(&r.x0, 6),
                            p(&r.y0, 7), p(&r.de, 8), p(&r.dv, 9), p(&r.zbase, 10), p(&r.zmult, 11), p(&r.prcs, 12),
                            p(&r.zmin, 13), p(&r.zmax, 14), p(&r.zmed, 15), p(&r.zmean, 16), p(&r.zvar, 17),
                            &r.ierr);
        EXPECT_EQ(r.ierr, -1);
        // With k = 1 the address of r.es is not passed at all, so that pass says nothing about
        // this output.
        if (k != 1) EXPECT_EQ(r.es, 99);
        FCLOSE(&in);
    }
    // A refused call with no IERR to report in.
    const int32_t closed = 987;
    HeaderArgs w;
    OUTPUT_GEOSOFT_HEADER(&closed, &w.es, &w.sf, &w.ne, &w.nv, &w.kx, &w.x0, &w.y0, &w.de, &w.dv, &w.zbase, &w.zmult,
                          &w.prcs, &w.zmin, &w.zmax, &w.zmed, &w.zmean, &w.zvar, nullptr);
    READ_GEOSOFT_HEADER(&closed, &w.es, &w.sf, &w.ne, &w.nv, &w.kx, &w.x0, &w.y0, &w.de, &w.dv, &w.zbase, &w.zmult,
                        &w.prcs, &w.zmin, &w.zmax, &w.zmed, &w.zmean, &w.zvar, nullptr);
    // Reaching this line shows that neither call wrote through the null IERR, and the value 4 that
    // the reader did not fill in the fields.
    EXPECT_EQ(w.es, 4);
}

struct PositionCase {
    int32_t kx, header, es, nx, ny, row, col;
    int64_t position;
};

TEST(GridElementPosition, NumbersRowsFromTheSouthWhateverTheStorageSense) {
    // Positions are bytes counted from 1: header + stored row * NX * ES + (column - 1) * ES + 1.
    // Row 1 of 5 with KX -2 is stored last, so 512 + 4 * 40 + 0 + 1 = 673, and row 5, column 10 is
    // in the first stored row, at 512 + 36 + 1 = 549. The middle row of three lies at the same
    // place in both senses.
    const std::vector<PositionCase> cases = {
        {1, 512, 4, 10, 5, 1, 1, 513},
        {-2, 512, 4, 10, 5, 1, 1, 673},
        {-2, 512, 4, 10, 5, 5, 10, 549},
        {1, 512, 4, 10, 5, 5, 10, 512 + 4 * 10 * 4 + 4 * 9 + 1},
        {0, 512, 4, 10, 5, 1, 1, 673},  // 0 (not set) is taken as -2
        {-1, 512, 4, 10, 5, 1, 1, 673}, // every KX other than 1 is taken as -2
        {1, 512, 2, 7, 3, 2, 3, 512 + 14 + 4 + 1},
        {-2, 512, 2, 7, 3, 2, 3, 512 + 14 + 4 + 1},
        {1, 0, 1, 4, 4, 4, 4, 16},
        {1, 36, 4, 3, 2, 2, 1, 36 + 12 + 1},
        // Beyond 32 bits: the row length and every product are 64-bit.
        {1, 512, 4, 60000, 60000, 60000, 60000, 512 + int64_t{4} * 60000 * 59999 + int64_t{4} * 59999 + 1},
        {-2, 512, 4, 600000000, 3, 1, 1, 512 + int64_t{4} * 600000000 * 2 + 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gridfile::GRID_ELEMENT_POSITION(c.kx, c.header, c.es, c.nx, c.ny, c.row, c.col), c.position)
            << "KX " << c.kx << " ES " << c.es << " " << c.nx << "x" << c.ny << " row " << c.row << " col " << c.col;
    }
}

TEST(GridElementValue, FileAndMemoryFormsAgreeOnEveryElementOfBothSizesAndSenses) {
    testsupport::TempDir dir;
    constexpr int32_t nx = 6, ny = 4;
    for (int32_t kx : {1, -2}) {
        std::vector<float> reals(nx * ny);
        std::vector<int16_t> shorts(nx * ny);
        // Each element gets its own value, so a wrong row or column cannot pass by chance. The
        // reals are multiples of one half, exact in single precision, and can be compared with
        // equality.
        for (int k = 0; k < nx * ny; ++k) {
            reals[k] = 0.5f * k - 3.0f;
            shorts[k] = static_cast<int16_t>(100 * k - 700);
        }
        // One dummy of each kind. The real dummy comes back as it is, while the short -32767 has
        // to be turned into -1e32.
        reals[5] = -1e32f;
        shorts[7] = -32767;
        RawHeader h;
        h.ne = nx;
        h.nv = ny;
        h.kx = kx;
        const std::string real_path = write_grid(dir, "r.grd", h, float_bytes(reals));
        // The header is reused for the second file: two-byte elements with SF 1 and the same size
        // and storage sense.
        h.es = 2;
        h.sf = 1;
        const std::string short_path = write_grid(dir, "s.grd", h, short_bytes(shorts));
        const gridfile::GridFileReader real_file(real_path);
        const int32_t short_unit = FOPEN(short_path.c_str(), static_cast<int32_t>(short_path.size()), nullptr);
        const int32_t real_unit = FOPEN(real_path.c_str(), static_cast<int32_t>(real_path.size()), nullptr);
        for (int32_t row0 = 0; row0 < ny; ++row0) {
            for (int32_t col0 = 0; col0 < nx; ++col0) {
                SCOPED_TRACE("KX " + std::to_string(kx) + " row " + std::to_string(row0) + " col " + std::to_string(col0));
                // Rows count from 0 in the south here, unlike the position rule, which counts from
                // 1. With KX -2 and four rows, southern row 0 is stored row 3.
                const int stored_row = kx == 1 ? row0 : ny - 1 - row0;
                const float real = reals[stored_row * nx + col0];
                const int16_t s = shorts[stored_row * nx + col0];
                const float expected_short = s == -32767 ? -1e32f : static_cast<float>(s);
                // The same element is fetched from memory, through a handle and through a reader.
                // An IN_MEMORY of -1 has its lowest bit set and so means memory; the file forms
                // get null arrays, which shows that they do not touch them.
                EXPECT_EQ(gridfile::GRID_ELEMENT_VALUE(col0, row0, 4, kx, -1, 0, nx, ny, reals.data(), nullptr), real);
                EXPECT_EQ(gridfile::GRID_ELEMENT_VALUE(col0, row0, 4, kx, 0, real_unit, nx, ny, nullptr, nullptr), real);
                EXPECT_EQ(gridfile::GRID_ELEMENT_VALUE(col0, row0, 4, kx, 0, &real_file, nx, ny, nullptr, nullptr), real);
                EXPECT_EQ(gridfile::GRID_ELEMENT_VALUE(col0, row0, 2, kx, 1, 0, nx, ny, nullptr, shorts.data()),
                          expected_short);
                // Only the lowest bit of IN_MEMORY counts: 2 reads the file.
                EXPECT_EQ(gridfile::GRID_ELEMENT_VALUE(col0, row0, 2, kx, 2, short_unit, nx, ny, nullptr, nullptr),
                          expected_short);
            }
        }
        FCLOSE(&short_unit);
        FCLOSE(&real_unit);
    }
}

// One failure rule for both forms: the reader form once threw base::ShortRead
// where the handle form gave the dummy.
TEST(GridElementValue, AnElementBeyondTheFileIsTheDummyThroughAHandleAndThroughAReader) {
    testsupport::TempDir dir;
    // The header promises 16 values but only the first stored row exists, so the file ends after
    // 512 + 16 = 528 bytes. Row 3 would begin at byte offset 512 + 48 = 560.
    const std::string path = write_real_grid(dir, "cut.grd", 4, 4, 1, {1, 2, 3, 4});
    const int32_t unit = FOPEN(path.c_str(), static_cast<int32_t>(path.size()), nullptr);
    EXPECT_EQ(gridfile::GRID_ELEMENT_VALUE(0, 0, 4, 1, 0, unit, 4, 4, nullptr, nullptr), 1.0f);
    EXPECT_EQ(gridfile::GRID_ELEMENT_VALUE(0, 3, 4, 1, 0, unit, 4, 4, nullptr, nullptr), -1e32f);
    FCLOSE(&unit);
    const gridfile::GridFileReader file(path);
    EXPECT_EQ(gridfile::GRID_ELEMENT_VALUE(0, 0, 4, 1, 0, &file, 4, 4, nullptr, nullptr), 1.0f);
    float value = 0.0f;
    EXPECT_NO_THROW(value = gridfile::GRID_ELEMENT_VALUE(0, 3, 4, 1, 0, &file, 4, 4, nullptr, nullptr));
    EXPECT_EQ(value, -1e32f);
    // Read as shorts, row 3 begins at offset 512 + 24 = 536, still past the end. The answer is the
    // real dummy, not the short one.
    EXPECT_EQ(gridfile::GRID_ELEMENT_VALUE(0, 3, 2, 1, 0, &file, 4, 4, nullptr, nullptr), -1e32f);
    // A null reader follows the same rule and gives the dummy; the cast selects the form that
    // takes a reader.
    EXPECT_EQ(gridfile::GRID_ELEMENT_VALUE(0, 0, 4, 1, 0, static_cast<const gridfile::GridFileReader*>(nullptr), 4, 4,
                                           nullptr, nullptr),
              -1e32f);
}

TEST(WorkingGridHelpers, WrittenGridsReadBackByGroundRowWhateverTheStorageSense) {
    testsupport::TempDir dir;
    for (int32_t kx : {1, -2}) {
        gridfile::GeosoftHeader h;
        h.ne = 3;
        h.nv = 2;
        h.kx = kx;
        h.x0 = 10;
        h.y0 = 20;
        const std::vector<float> stored = {1, 2, 3, 4, 5, 6};
        const std::string path = dir.file("w.grd");
        gridfile::write_working_grid(path, h, stored);
        // The values go to disk in the order given, whatever KX says. KX affects how rows are
        // interpreted, which is left to at().
        EXPECT_EQ(stored_elements<float>(path), stored);
        const gridfile::WorkingGrid grid = gridfile::read_working_grid(path);
        EXPECT_EQ(grid.values, stored);
        EXPECT_EQ(grid.header.kx, kx);
        // Ground row 1 is the southern row: the first stored with KX 1, the last otherwise.
        EXPECT_EQ(grid.at(1, 1), kx == 1 ? 1.0f : 4.0f);
        // Row 2 is the northern one. With KX -2 it is stored first, so its third column is stored
        // value 3; with KX 1 it is stored last and gives 6.
        EXPECT_EQ(grid.at(2, 3), kx == 1 ? 6.0f : 3.0f);
    }
    // Nine values declared and four supplied. The mismatch must be found before the file is
    // created, so that no broken grid is left behind.
    gridfile::GeosoftHeader bad;
    bad.ne = 3;
    bad.nv = 3;
    EXPECT_THROW(gridfile::write_working_grid(dir.file("x.grd"), bad, std::vector<float>(4)), gridfile::GridFileProblem);
    EXPECT_FALSE(file_exists(dir.file("x.grd")));
}

TEST(WorkingGridHelpers, OpeningReportsShortAndRefusedGridsByKind) {
    testsupport::TempDir dir;
    using Kind = gridfile::GridFileProblem::Kind;
    // The kind of problem opening `path` meets; nothing when it opens.
    const auto kind_of = [](const std::string& path) -> std::optional<Kind> {
        // Catches the library's own exception type alone; an exception of another type escapes and
        // fails the test.
        try {
            gridfile::open_geosoft_row_grid(path);
        } catch (const gridfile::GridFileProblem& p) {
            return p.kind();
        }
        return std::nullopt;
    };
    // Four by three 4-byte values need 48 data bytes. The short cases below are each one byte too
    // small, 511 of 512 for the header and 47 of 48 for the data, which tests the exact limits.
    RawHeader h;
    h.ne = 4;
    h.nv = 3;
    EXPECT_EQ(kind_of(dir.file("missing.grd")), Kind::cannot_open);
    EXPECT_EQ(kind_of(dir.write("h.grd", header_bytes(h).substr(0, 511))), Kind::header_short);
    EXPECT_EQ(kind_of(write_grid(dir, "d.grd", h, std::string(4 * 12 - 1, '\0'))), Kind::data_short);
    RawHeader columns = h;
    // The element position rule takes -1 as -2, but opening a row grid refuses it as unsupported,
    // with all the data present.
    columns.kx = -1;
    EXPECT_EQ(kind_of(write_grid(dir, "c.grd", columns, std::string(4 * 12, '\0'))), Kind::unsupported);
    RawHeader zero = h;
    zero.de = 0;
    EXPECT_EQ(kind_of(write_grid(dir, "z.grd", zero, std::string(4 * 12, '\0'))), Kind::header_refused);
    // The unspoiled header with exactly enough data opens, which shows that the refusals above
    // come from the one thing changed in each.
    EXPECT_EQ(kind_of(write_grid(dir, "ok.grd", h, std::string(4 * 12, '\0'))), std::nullopt);
}

TEST(WorkingGridHelpers, OutputNamesOfOneCharacterOrLessBecomeOutfile) {
    // Names of zero or one character are replaced by a complete default name. From two characters
    // on a name is kept as it is, and no extension is added.
    EXPECT_EQ(gridfile::output_grid_name(""), "outfile.grd");
    EXPECT_EQ(gridfile::output_grid_name("a"), "outfile.grd");
    EXPECT_EQ(gridfile::output_grid_name("ab"), "ab");
}

} // namespace
