// Tests of GEOOUTI2 and GEOOUTI2S: stored 2-byte values and range against numpy,
// the transforms' table of values, the four source orders from memory and from
// a file (whole or row by row) giving the same file, the header fields, the
// file read back by GDAL through an EHdr description, and the refused calls.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/ByteWriter.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeoOutI2.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using namespace gridfile;

// Size in bytes of the header ahead of the elements. The size checks add two bytes per element to
// it, so a 7 by 4 grid must give 512 + 56 = 568 bytes.
constexpr std::size_t kHeader = 512;

// A grid given by output row r and column j (both from 1, row 1 the southern one).
struct Grid {
    // NE columns by NV rows. by_output_rows must hold NE x NV elements, since at() indexes it
    // without a bounds check.
    int32_t ne = 0;
    int32_t nv = 0;
    std::vector<int16_t> by_output_rows; // (r - 1) x NE + (j - 1)

    // The 64-bit r and j keep the product from overflowing 32 bits. With NE 7, row 2 and column 3
    // give index 1 x 7 + 2 = 9.
    int16_t at(int64_t r, int64_t j) const { return by_output_rows[static_cast<std::size_t>((r - 1) * ne + (j - 1))]; }

    // The source elements in `order` (0-based source index as the writer defines it).
    std::vector<int16_t> in_order(int32_t order) const {
        // Sized up front because the loops below fill it out of sequence. Each order maps the NE x
        // NV elements one to one, so no slot stays at zero.
        std::vector<int16_t> out(by_output_rows.size());
        for (int64_t r = 1; r <= nv; ++r) {
            for (int64_t j = 1; j <= ne; ++j) {
                int64_t n = 0;
                // For a grid of NE 7 and NV 4, the element at r 1, j 2 goes to index 1 in rows
                // from the south, 22 in rows from the north, 4 in columns from the south and 7 in
                // columns from the north.
                switch (order) {
                case kI2RowsFromSouth: n = (r - 1) * ne + (j - 1); break;
                case kI2RowsFromNorth: n = (nv - r) * ne + (j - 1); break;
                case kI2ColumnsFromSouth: n = (j - 1) * nv + (r - 1); break;
                // Stands for kI2ColumnsFromNorth, and any unknown order lands here too, so a
                // caller must pass one of the four.
                default: n = (j - 1) * nv + (nv - r); break;
                }
                out[static_cast<std::size_t>(n)] = at(r, j);
            }
        }
        return out;
    }
};

// Builds a patterned grid whose values run from -11 to 10, stepping by 3 along a row and by 7
// between rows before wrapping, so a misplaced row or column shows. The range avoids the dummy 77
// and stays small enough for the signed exponential to fit 2 bytes: -11 gives -22026.
Grid sample_grid(int32_t ne, int32_t nv) {
    Grid g{ne, nv, {}};
    for (int32_t r = 0; r < nv; ++r)
        for (int32_t j = 0; j < ne; ++j) g.by_output_rows.push_back(static_cast<int16_t>((r * 7 + j * 3) % 22 - 11));
    return g;
}

// Holds the arguments of one GEOOUTI2 call by value, because the export takes their addresses. A
// copy of a Call shares the source array through its pointer, so that array must outlive every
// copy that is run.
struct Call {
    std::string name;
    int32_t unit = kI2FromMemory;
    int32_t order = kI2RowsFromSouth;
    int32_t ne = 0, nv = 0;
    // Row orders take their elements from rows and column orders from columns. The tests leave the
    // other pointer null.
    const int16_t* rows = nullptr;
    const int16_t* columns = nullptr;
    int32_t offset = 0;
    double x0 = 10.0, y0 = -20.0, de = 2.0, dv = 4.0;
    // Lies outside the values of sample_grid, so a test that wants dummies has to put 77 into the
    // source itself.
    int16_t dummy = 77;
    int32_t transform = 0;
    float zmin = 0, zmax = 0;

    int32_t run() {
        // Preset to a value no test expects, so a call that returned without storing a status
        // would fail its check.
        int32_t ierr = 99;
        GEOOUTI2(name.data(), static_cast<int32_t>(name.size()), &unit, &order, &ne, &nv, rows, columns, &offset, &x0,
                 &y0, &de, &dv, &dummy, &transform, &zmin, &zmax, &ierr);
        return ierr;
    }
};

// A call writing grid `g` from memory, rows from the south, into `name`.
Call call_for(const Grid& g, const std::string& name) {
    // The call points into the grid's own vector, so g must stay alive and unresized until the
    // call has run.
    Call c;
    c.name = name;
    c.ne = g.ne;
    c.nv = g.nv;
    c.rows = g.by_output_rows.data();
    return c;
}

// Recomputes the stored elements and the range in numpy and compares them with the file, the
// returned range and the header, for three transforms.
TEST(GeoOutI2, StoredValuesAndRangeMatchNumpy) {
    // A missing numpy fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    ASSERT_TRUE(oracle::python_has_module("numpy")) << "no numpy";
    const Grid g = sample_grid(6, 5);
    std::vector<int16_t> source = g.by_output_rows;
    source[3] = 77;      // the caller's dummy
    // This is also the number dummies are stored as, so the range must be decided from the source
    // value, not from the stored one. With transform 0 it makes the minimum -32767; with transform
    // 3 it overflows and is held at -32768.
    source[8] = -32767;  // not the dummy: written unchanged and counted
    std::ostringstream values;
    for (int16_t v : source) values << v << ' ';
    for (int32_t transform : {0, 2, 3}) {
        SCOPED_TRACE(transform);
        testsupport::TempDir dir;
        Call c;
        c.name = dir.file("out.grd");
        c.ne = g.ne;
        c.nv = g.nv;
        c.rows = source.data();
        c.transform = transform;
        ASSERT_EQ(c.run(), kI2Written);
        // Takes the transform, the dummy and then the elements as arguments, and prints the stored
        // elements on one line and their minimum and maximum on the next. It works in float32 and
        // clips before the int16 cast, which would not hold large values at the ends by itself.
        // Dummies are found in the untransformed values and overwritten last, so they stay out of
        // the range.
        const std::string script = R"PY(
import sys
import numpy as np
t = int(sys.argv[1]); dummy = int(sys.argv[2])
v = np.array([int(x) for x in sys.argv[3:]], dtype=np.int16)
e = np.float32(2.7182817)
z = v.astype(np.float32)
if t == 2:
    out = np.trunc(np.power(e, z))
elif t == 3:
    out = np.where(v > 1, np.trunc(np.power(e, z - np.float32(1))),
          np.where(v < -1, np.trunc(-np.power(e, -z - np.float32(1))), z))
else:
    out = z
out = np.clip(out, -32768, 32767).astype(np.int16)
valid = v != dummy
out[~valid] = -32767
print(' '.join(str(x) for x in out))
print(float(out[valid].astype(np.float32).min()), float(out[valid].astype(np.float32).max()))
)PY";
        // The 77 repeats the default dummy of Call; the two must be changed together.
        const auto printed = oracle::run_python(dir, script, std::to_string(transform) + " 77 " + values.str());
        ASSERT_TRUE(printed.has_value());
        std::istringstream in(*printed);
        std::vector<int16_t> expected(source.size());
        for (auto& v : expected) in >> v;
        float zmin = 0, zmax = 0;
        in >> zmin >> zmax;
        EXPECT_EQ(geosoft_test::stored_elements<int16_t>(c.name), expected);
        // Exact comparison is sound here, because every 16-bit whole number is represented exactly
        // in a float.
        EXPECT_EQ(c.zmin, zmin);
        EXPECT_EQ(c.zmax, zmax);
        EXPECT_EQ(geosoft_test::field<float>(c.name, geosoft_field::IZMIN), zmin);
        EXPECT_EQ(geosoft_test::field<float>(c.name, geosoft_field::IZMAX), zmax);
    }
}

TEST(GeoOutI2, TransformsGiveTheirTableOfValues) {
    const std::vector<int16_t> exponential = {1, 2, 7, 20, 54, 148, 403, 1096, 2980, 8103, 22026};
    // Negative powers lie between 0 and 1, so truncation leaves 0; e to the -1 is 0.37.
    for (int16_t v = -5; v <= -1; ++v) EXPECT_EQ(i2_transformed(v, kI2Exponential), 0) << v;
    for (int16_t v = 0; v <= 10; ++v) EXPECT_EQ(i2_transformed(v, kI2Exponential), exponential[v]) << v;
    // The signed form raises e to the magnitude less one and restores the sign, hence the index v
    // - 1: 2 gives 2, 3 gives 7, and -3 gives -7.
    for (int16_t v = 2; v <= 11; ++v) {
        EXPECT_EQ(i2_transformed(v, kI2SignedExponential), exponential[v - 1]) << v;
        EXPECT_EQ(i2_transformed(static_cast<int16_t>(-v), kI2SignedExponential), -exponential[v - 1]) << v;
    }
    // Magnitudes up to 1 pass through unchanged, which joins the exponential part without a jump,
    // as e to the 0 is 1.
    for (int16_t v : {-1, 0, 1}) EXPECT_EQ(i2_transformed(v, kI2SignedExponential), v);
    for (int16_t v : {-300, 5, 12345}) EXPECT_EQ(i2_transformed(v, 0), v);
    // Beyond the 2-byte range the value is held at its end.
    EXPECT_EQ(i2_transformed(11, kI2Exponential), 32767);
    // Here the exponent is 11 and e to the 11th is about 59874, past both ends of the range. A
    // magnitude of 11 is therefore the largest that the signed form still stores unclipped.
    EXPECT_EQ(i2_transformed(12, kI2SignedExponential), 32767);
    EXPECT_EQ(i2_transformed(-12, kI2SignedExponential), -32768);
}

// Writes one reference file from memory, then requires byte-for-byte the same file from each
// order, through the export and through geoouti2 directly.
TEST(GeoOutI2, EveryOrderAndSourceWritesTheSameFile) {
    testsupport::TempDir dir;
    const Grid g = sample_grid(7, 4);
    Call reference = call_for(g, dir.file("reference.grd"));
    reference.transform = kI2SignedExponential;
    // The run also fills zmin and zmax of the reference, which the range checks further down rely
    // on.
    ASSERT_EQ(reference.run(), kI2Written);
    const std::string expected = testsupport::TempDir::read(reference.name);
    ASSERT_EQ(expected.size(), kHeader + 2u * 7 * 4);

    // Counted in bytes. The source file starts with ten filler bytes, so a read that ignored the
    // offset would pick up 'x' characters as elements.
    constexpr int32_t kOffset = 10;
    for (int32_t order : {kI2RowsFromSouth, kI2RowsFromNorth, kI2ColumnsFromSouth, kI2ColumnsFromNorth}) {
        SCOPED_TRACE(order);
        const std::vector<int16_t> source = g.in_order(order);
        // Copying the reference keeps its origin, spacing, dummy and transform, so the order and
        // the source are the only things that can make the files differ.
        Call memory = reference;
        memory.name = dir.file("memory.grd");
        memory.order = order;
        // The array that does not belong to the order is passed as null, so the writer must choose
        // the pointer by the order.
        memory.rows = order == kI2RowsFromSouth || order == kI2RowsFromNorth ? source.data() : nullptr;
        memory.columns = memory.rows ? nullptr : source.data();
        EXPECT_EQ(memory.run(), kI2Written);
        EXPECT_EQ(testsupport::TempDir::read(memory.name), expected);

        const std::string file = dir.write("source.bin", std::string(kOffset, 'x') + geosoft_test::short_bytes(source));
        // One handle serves both direct calls and the export call below, so each of them must find
        // its data from the offset, wherever the one before left the stream.
        const int32_t unit = open_byte_stream(file);
        ASSERT_GT(unit, kNoHandle);
        for (bool whole : {true, false}) {
            GeoOutI2Request r;
            r.name = dir.file(whole ? "whole.grd" : "rows.grd");
            r.source_unit = unit;
            r.source_order = order;
            r.ne = g.ne;
            r.nv = g.nv;
            r.source_offset = kOffset;
            r.x0 = reference.x0;
            r.y0 = reference.y0;
            r.de = reference.de;
            r.dv = reference.dv;
            r.dummy = reference.dummy;
            r.transform = reference.transform;
            r.whole_grid = whole;
            GeoOutI2Range range;
            // The files are required to be equal, so the status is what tells reading the whole
            // grid apart from reading it row by row.
            EXPECT_EQ(geoouti2(r, range), whole ? kI2Written : kI2WrittenFromRowReads);
            EXPECT_EQ(testsupport::TempDir::read(r.name), expected);
            EXPECT_EQ(range.zmin, reference.zmin);
            EXPECT_EQ(range.zmax, reference.zmax);
        }
        // Through the export with the file on its unit.
        Call from_file = reference;
        from_file.name = dir.file("export.grd");
        from_file.unit = unit;
        from_file.order = order;
        // With no array to fall back on, the elements have to come from the unit.
        from_file.rows = nullptr;
        from_file.offset = kOffset;
        EXPECT_EQ(from_file.run(), kI2Written);
        EXPECT_EQ(testsupport::TempDir::read(from_file.name), expected);
        // The next order writes source.bin again, so this handle is released first.
        close_byte_stream(unit);
    }
    // Values from the very start of a file (offset 0).
    const std::string at_start = dir.write("start.bin", geosoft_test::short_bytes(g.in_order(kI2RowsFromSouth)));
    const int32_t unit = open_byte_stream(at_start);
    ASSERT_GT(unit, kNoHandle);
    Call from_start = reference;
    from_start.name = dir.file("start.grd");
    from_start.unit = unit;
    from_start.rows = nullptr;
    from_start.offset = 0;
    EXPECT_EQ(from_start.run(), kI2Written);
    EXPECT_EQ(testsupport::TempDir::read(from_start.name), expected);
    close_byte_stream(unit);
}

// A grid of more rows than one 8 MiB block holds is written block after block,
// each at its own place: 4096 columns of 2 bytes give 1024 rows a block.
TEST(GeoOutI2, RowsBeyondOneBlockLandInTheirPlace) {
    testsupport::TempDir dir;
    // 1024 rows fill the first block and the other 6 go into a second, so rows 1024 and 1025
    // checked below lie on either side of the seam.
    const Grid g = sample_grid(4096, 1030);
    Call c = call_for(g, dir.file("big.grd"));
    ASSERT_EQ(c.run(), kI2Written);
    const auto stored = geosoft_test::stored_elements<int16_t>(c.name);
    // Must stop the test on a mismatch, because the loop below indexes up to element 4218879
    // without a bounds check.
    ASSERT_EQ(stored.size(), g.by_output_rows.size());
    // Rows are stored south first here; the element 77 given as the dummy is
    // never among these values (they lie in -11 .. 10).
    for (int64_t r : {int64_t{1}, int64_t{1024}, int64_t{1025}, int64_t{1030}})
        for (int64_t j : {int64_t{1}, int64_t{2}, int64_t{4096}})
            EXPECT_EQ(stored[static_cast<std::size_t>((r - 1) * g.ne + j - 1)], g.at(r, j)) << r << "," << j;
}

// Any argument left null, one at a time, is refused and writes nothing.
TEST(GeoOutI2, NullArgumentsAreRefused) {
    testsupport::TempDir dir;
    const Grid g = sample_grid(4, 3);
    Call c = call_for(g, dir.file("out.grd"));
    // Rounds 0 to 10 each drop one argument and round 11 drops none. The complete call has to come
    // last, or its file would make the existence check of a later refused round fail.
    for (int k = 0; k < 12; ++k) {
        // Returns null for the argument whose number matches the round and the pointer itself
        // otherwise. It is generic because the arguments are of several types.
        const auto p = [k](auto* pointer, int i) { return i == k ? nullptr : pointer; };
        int32_t ierr = 99;
        GEOOUTI2(c.name.data(), static_cast<int32_t>(c.name.size()), p(&c.unit, 0), p(&c.order, 1), p(&c.ne, 2),
                 p(&c.nv, 3), c.rows, c.columns, p(&c.offset, 4), p(&c.x0, 5), p(&c.y0, 6), p(&c.de, 7),
                 p(&c.dv, 8), p(&c.dummy, 9), p(&c.transform, 10), &c.zmin, &c.zmax, &ierr);
        // The last round passes every argument: the call goes through.
        EXPECT_EQ(ierr, k < 11 ? kI2NoSource : kI2Written) << "argument " << k;
        EXPECT_EQ(geosoft_test::file_exists(c.name), k == 11) << "argument " << k;
    }
}

TEST(GeoOutI2, HeaderFieldsAndSingleSpacingEntry) {
    testsupport::TempDir dir;
    const Grid g = sample_grid(3, 2);
    Call c = call_for(g, dir.file("double.grd"));
    // Float literals widened to double, so the values are exactly those the 4-byte entry gets
    // below: 0.1f becomes 0.100000001..., not the double 0.1.
    c.x0 = 0.1f;
    c.y0 = -7.3f;
    c.de = 12.5f;
    c.dv = 0.3f;
    ASSERT_EQ(c.run(), kI2Written);
    // Reads all 512 header bytes from offset 0 as one array, for the decoder to take apart.
    const auto h = geosoft_test::field<std::array<uint8_t, kHeader>>(c.name, 0);
    const GeosoftHeader d = decode_geosoft_header(h);
    EXPECT_EQ(d.es, 2);
    EXPECT_EQ(d.sf, kGeosoftSigned);
    EXPECT_EQ(d.ne, 3);
    EXPECT_EQ(d.nv, 2);
    // Sense 1 goes with storing the southern row first, whichever order the source came in.
    EXPECT_EQ(d.kx, 1);
    EXPECT_EQ(d.x0, static_cast<double>(0.1f));
    EXPECT_EQ(d.dv, static_cast<double>(0.3f));
    EXPECT_EQ(d.zbase, 0.0);
    EXPECT_EQ(d.zmult, 1.0);
    EXPECT_EQ(d.prcs, 0);
    EXPECT_EQ(d.zmed, -32767.0f);
    EXPECT_EQ(d.zmean, -32767.0f);

    // GEOOUTI2S widens its 4-byte origin and spacing to the same header.
    const std::string single_name = dir.file("single.grd");
    const float x0 = 0.1f, y0 = -7.3f, de = 12.5f, dv = 0.3f;
    int32_t ierr = 99;
    float zmin = 0, zmax = 0;
    GEOOUTI2S(single_name.data(), static_cast<int32_t>(single_name.size()), &c.unit, &c.order, &c.ne, &c.nv, c.rows,
              nullptr, &c.offset, &x0, &y0, &de, &dv, &c.dummy, &c.transform, &zmin, &zmax, &ierr);
    EXPECT_EQ(ierr, kI2Written);
    // A comparison of whole files covers every header field and element, including those not named
    // above.
    EXPECT_EQ(testsupport::TempDir::read(single_name), testsupport::TempDir::read(c.name));
}

TEST(GeoOutI2, EmptyGridsDummiesAndDefaultName) {
    testsupport::TempDir dir;
    // No rows: a header alone with the untouched range.
    Call none;
    none.name = dir.file("none.grd");
    // NV stays 0 and both arrays stay null: with no rows to read, a missing array is not a reason
    // to refuse.
    none.ne = 4;
    ASSERT_EQ(none.run(), kI2Written);
    EXPECT_EQ(testsupport::TempDir::read(none.name).size(), kHeader);
    EXPECT_EQ(geosoft_test::field<float>(none.name, geosoft_field::IZMIN), 1e30f);
    EXPECT_EQ(geosoft_test::field<float>(none.name, geosoft_field::IZMAX), -1e30f);

    // Every element the dummy.
    const std::vector<int16_t> dummies(6, 77);
    Call all;
    all.name = dir.file("dummies.grd");
    all.ne = 3;
    all.nv = 2;
    all.rows = dummies.data();
    // Shows that dummies are recognised before the transform: e to the 77th would otherwise be
    // held at 32767 and counted in the range.
    all.transform = kI2Exponential;
    ASSERT_EQ(all.run(), kI2Written);
    EXPECT_EQ(geosoft_test::stored_elements<int16_t>(all.name), std::vector<int16_t>(6, -32767));
    // A minimum above the maximum marks a range that no element has entered.
    EXPECT_EQ(all.zmin, 1e30f);
    EXPECT_EQ(all.zmax, -1e30f);

    // Blank and one-character names write outfile.grd in the current folder.
    for (const std::string name : {"    ", "a  "}) {
        testsupport::ScopedCurrentFolder here(dir.path());
        // Clears the file of the previous name, so the second pass cannot succeed on what the
        // first one wrote.
        std::filesystem::remove(dir.file("outfile.grd"));
        Call c = all;
        // The blanks count in the length passed but not as a name: "a  " is three characters long
        // and is still treated as one.
        c.name = name;
        ASSERT_EQ(c.run(), kI2Written);
        EXPECT_EQ(testsupport::TempDir::read(dir.file("outfile.grd")), testsupport::TempDir::read(all.name));
    }
}

TEST(GeoOutI2, RefusedCallsLeaveNoFile) {
    testsupport::TempDir dir;
    const Grid g = sample_grid(4, 3);
    Call base_call = call_for(g, dir.file("out.grd"));

    // Eleven elements are 22 bytes, one element short of the 24 that a 4 by 3 grid needs.
    const std::string short_file = dir.write("short.bin", geosoft_test::short_bytes(std::vector<int16_t>(11, 5)));
    const int32_t short_unit = open_byte_stream(short_file);
    ASSERT_GT(short_unit, kNoHandle);
    struct Case {
        const char* name;
        int32_t unit, order, nv;
        bool rows;
        int32_t offset;
        int32_t status;
    };
    // The first two cases supply a valid array and are still refused, so memory is no fallback for
    // a bad unit. The negative offset asks for one row of 8 bytes, which the 22-byte file could
    // supply, so the offset alone causes the refusal.
    const std::vector<Case> cases = {
        {"no file on the unit", 57, kI2RowsFromSouth, 3, true, 0, kI2NoSource},
        {"unit -1 names no data", -1, kI2RowsFromSouth, 3, true, 0, kI2NoSource},
        {"unknown order", kI2FromMemory, 5, 3, true, 0, kI2NoSource},
        {"negative size", kI2FromMemory, kI2RowsFromSouth, -1, true, 0, kI2NoSource},
        {"missing array", kI2FromMemory, kI2RowsFromSouth, 3, false, 0, kI2NoSource},
        {"source file too short", short_unit, kI2RowsFromSouth, 3, false, 0, kI2SourceShort},
        {"columns from a short file", short_unit, kI2ColumnsFromNorth, 3, false, 0, kI2SourceShort},
        {"negative offset", short_unit, kI2RowsFromSouth, 1, false, -2, kI2SourceShort},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c = base_call;
        c.unit = k.unit;
        c.order = k.order;
        c.nv = k.nv;
        c.rows = k.rows ? g.by_output_rows.data() : nullptr;
        c.offset = k.offset;
        EXPECT_EQ(c.run(), k.status);
        EXPECT_FALSE(geosoft_test::file_exists(c.name));
        // A refused call must not leave a temporary file behind either.
        EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
    }
    close_byte_stream(short_unit);
    Call bad_folder = base_call;
    // Every other argument is valid, so the status can come only from failing to create the file.
    bad_folder.name = dir.file("missing/out.grd");
    EXPECT_EQ(bad_folder.run(), kI2CannotWrite);
}

TEST(GeoOutI2, GdalReadsTheValuesThroughAnEhdrDescription) {
    if (!oracle::program_exists("/usr/bin/gdal_translate")) FAIL() << "no GDAL";
    testsupport::TempDir dir;
    const Grid g = sample_grid(5, 3);
    std::vector<int16_t> source = g.by_output_rows;
    source[4] = 77;
    Call c;
    // The EHdr driver looks for a .hdr file with the same base name, so this name and grid.hdr
    // below belong together.
    c.name = dir.file("grid.bil");
    c.ne = g.ne;
    c.nv = g.nv;
    c.rows = source.data();
    c.transform = kI2SignedExponential;
    ASSERT_EQ(c.run(), kI2Written);
    dir.write("grid.hdr",
              "BYTEORDER I\nLAYOUT BIL\nNROWS 3\nNCOLS 5\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\nSKIPBYTES 512\n"
              "NODATA -32767\n");
    // Sends the listing to standard output and discards messages, so the stream holds nothing but
    // x, y and value triples.
    const auto xyz = oracle::run("gdal_translate -q -of XYZ '" + c.name + "' /vsistdout/ 2>/dev/null");
    ASSERT_TRUE(xyz.has_value());
    std::istringstream in(*xyz);
    std::vector<int16_t> read;
    double x = 0, y = 0, z = 0;
    while (in >> x >> y >> z) read.push_back(static_cast<int16_t>(z));
    // GDAL's first line is the first stored line: the southern row.
    EXPECT_EQ(read, geosoft_test::stored_elements<int16_t>(c.name));
    ASSERT_EQ(read.size(), 15u);
    EXPECT_EQ(read[4], -32767);
    // The south-west element is -11 in the sample grid, so both sides should be -22026.
    EXPECT_EQ(read[0], i2_transformed(source[0], kI2SignedExponential));
}

} // namespace
