// Tests of EXPUNCOMPGRID: compressed grids built here (zlib blocks through zlib,
// LZRW1 blocks through the library's compressor, stored blocks) expanded back
// byte for byte, a grid compressed by Python's zlib as an independent oracle,
// the compressed grids written by the maker's own software against their known
// values, and a table of damaged files that must fail and leave no output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/ExpandCompressedGrid.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/Lzrw1.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/tests/CompressedGridTesting.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "quantrel.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using namespace gridfile;

using compressed_grid_test::block_header;
using compressed_grid_test::CompressedGrid;
using compressed_grid_test::i32;
using compressed_grid_test::i64;
using compressed_grid_test::zlib_block;

// Builds compressed Geosoft grids in memory, expands them through the library and compares the
// whole output file with the plain header followed by the original row bytes. Helpers make each
// kind of block from the same rows: zlib, LZRW1 split into sub-blocks, or the bare bytes. The
// failure tests start from a sound file, change one place and expect a status that, for damage
// inside a block, also carries the block number. They check too that an existing output survives
// and that no temporary file remains. Python's zlib and real grids give results that do not rest
// on these helpers.
const std::string& kMagic = compressed_grid_test::kBlockMagic;
// Stands at the start of a sub-block's data to say that the bytes after it are stored, not packed.
const std::string kMarker("\xC3\xD2\xE1\xF0", 4);
// The most unpacked bytes one sub-block may hold; the damage table expects a larger U to be
// refused.
constexpr std::size_t kSubBlock = 16384;

std::string sub_block(int32_t u, const std::string& data) {
    // The first word is the unpacked length U, the second the length C of the whole sub-block with
    // its own two words. Eight stored bytes behind the marker make 12 bytes of data, so U is 8 and
    // C is 20.
    return i32(u) + i32(static_cast<int32_t>(data.size() + 8)) + data;
}

// LZRW1 sub-blocks of at most 16384 bytes; those that do not shrink are stored
// behind the marker.
std::string lzrw1_block(const std::string& rows) {
    std::string out = block_header(kBlockLzrw1);
    // A block of 60000 bytes is cut into three pieces of 16384 and one of 10848. Empty rows leave
    // the block header alone.
    for (std::size_t at = 0; at < rows.size(); at += kSubBlock) {
        const std::string chunk = rows.substr(at, kSubBlock);
        const auto packed = lzrw1_compress(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()));
        const auto u = static_cast<int32_t>(chunk.size());
        // Packed data that merely equals the chunk in length goes to the stored form, so packed
        // data is always shorter than U. That difference in length is what separates the two
        // forms.
        if (packed.size() < chunk.size()) {
            out += sub_block(u, std::string(packed.begin(), packed.end()));
        } else {
            out += sub_block(u, kMarker + chunk);
        }
    }
    return out;
}

// Row bytes of `rows` rows of `line` bytes, varied but compressible.
std::string row_bytes(std::size_t rows, std::size_t line) {
    std::string out(rows * line, '\0');
    // Each byte depends on its position alone, so a lost, repeated or moved row shows up in the
    // comparison. The first values are 0, 7 and 14, and k = 13 gives 91 + 1 = 92.
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<char>((k * 7 + k / 13) % 251);
    return out;
}

int32_t expand_export(const std::string& in, const std::string& out) {
    // Starts at 1 and not undefined, so a call that failed to set it would hand back a known value
    // for the tests to compare. Names are passed with their lengths, without relying on a closing
    // zero.
    int32_t ierr = 1;
    EXPUNCOMPGRID(in.data(), static_cast<int32_t>(in.size()), out.data(), static_cast<int32_t>(out.size()), &ierr);
    return ierr;
}

enum class BlockKind { zlib, lzrw1, raw };

std::string make_block(BlockKind kind, const std::string& rows) {
    switch (kind) {
    case BlockKind::zlib: return zlib_block(rows);
    case BlockKind::lzrw1: return lzrw1_block(rows);
    // A stored block has no block header at all: it is the row bytes themselves.
    default: return rows;
    }
}

TEST(ExpandCompressedGrid, ExpandsEveryBlockKindByteForByte) {
    struct Case {
        const char* name;
        int32_t es, sf, ne, nv, rows_per_block;
        std::vector<BlockKind> kinds;
    };
    // The number of kinds must equal nv divided by rows_per_block, rounded up: 12 rows in blocks
    // of 5 need three kinds, for 5, 5 and 2 rows. With 3000 columns of 4 bytes a full block there
    // is 60000 bytes, enough for several LZRW1 sub-blocks.
    const std::vector<Case> cases = {
        {"zlib 10+6 rows", 4, 2, 7, 16, 10, {BlockKind::zlib, BlockKind::zlib}},
        {"lzrw1 several sub-blocks", 4, 2, 3000, 12, 5, {BlockKind::lzrw1, BlockKind::lzrw1, BlockKind::lzrw1}},
        {"stored blocks", 2, 1, 9, 5, 2, {BlockKind::raw, BlockKind::raw, BlockKind::raw}},
        {"mixed, 1-byte kind 0", 1, 0, 33, 7, 3, {BlockKind::lzrw1, BlockKind::raw, BlockKind::zlib}},
        {"8-byte reals in one block", 8, 2, 4, 4, 4, {BlockKind::zlib}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        CompressedGrid g;
        g.es = c.es;
        g.sf = c.sf;
        g.ne = c.ne;
        g.nv = c.nv;
        g.rows_per_block = c.rows_per_block;
        const std::size_t line = static_cast<std::size_t>(c.es) * c.ne;
        const std::string rows = row_bytes(c.nv, line);
        for (std::size_t b = 0; b < c.kinds.size(); ++b) {
            const std::size_t first = b * c.rows_per_block;
            // The last block takes the rows that are left, 16 - 10 = 6 in the first case. Surplus
            // kinds would make nv - first wrap round, since it is unsigned.
            const std::size_t count = std::min<std::size_t>(c.rows_per_block, c.nv - first);
            g.blocks.push_back(make_block(c.kinds[b], rows.substr(first * line, count * line)));
        }
        const std::string in = dir.write("in.grd", g.bytes());
        const std::string out = dir.file("out.grd");
        ASSERT_EQ(expand_compressed_grid(in, out), kExpandOk);
        EXPECT_EQ(testsupport::TempDir::read(out), g.expanded(rows));
        // Counted while the folder still exists, to show that a successful run also clears away
        // its temporary file.
        EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
    }
}

TEST(ExpandCompressedGrid, HeaderOnlySkippedAndStoredCases) {
    testsupport::TempDir dir;
    const std::string out = dir.file("out.grd");

    // Not compressed: ES word 04 00 00 00.
    geosoft_test::RawHeader plain;
    const std::string uncompressed = geosoft_test::write_grid(dir, "plain.grd", plain, std::string(4, '\0'));
    // This must stay the first use of out: the check that no file appears would fail if an earlier
    // expansion had written it.
    EXPECT_EQ(expand_export(uncompressed, out), kExpandNotCompressed);
    EXPECT_FALSE(geosoft_test::file_exists(out));

    // Blank names.
    EXPECT_EQ(expand_export(uncompressed, "   "), kExpandBlankName);
    EXPECT_EQ(expand_export("", out), kExpandBlankName);

    // No blocks: the header alone.
    CompressedGrid empty;
    const std::string none = dir.write("none.grd", empty.bytes());
    EXPECT_EQ(expand_export(none, out), kExpandOk);
    EXPECT_EQ(testsupport::TempDir::read(out), empty.expanded(""));

    // A block of type 3 is skipped and the next one still expanded.
    CompressedGrid skip;
    skip.ne = 4;
    skip.nv = 2;
    const std::string rows = row_bytes(2, 16);
    // Each row is 16 bytes, and the zlib block holds the second row. The output is expected to be
    // the header and that row alone, so the skipped block is not padded with zeros or dummies.
    skip.blocks = {block_header(3) + "ignored", zlib_block(rows.substr(16))};
    const std::string skipped = dir.write("skip.grd", skip.bytes());
    EXPECT_EQ(expand_export(skipped, out), kExpandOk);
    EXPECT_EQ(testsupport::TempDir::read(out), skip.expanded(rows.substr(16)));

    // A stored block of no bytes writes nothing; the next one is still expanded.
    skip.blocks = {"", zlib_block(rows.substr(16))};
    EXPECT_EQ(expand_export(dir.write("empty-block.grd", skip.bytes()), out), kExpandOk);
    EXPECT_EQ(testsupport::TempDir::read(out), skip.expanded(rows.substr(16)));

    // Stored sub-blocks: U bytes behind the marker, or U bytes from the marker on.
    for (const std::string& data : {kMarker + "abcdefgh", kMarker + "abcd"}) {
        CompressedGrid stored;
        stored.es = 1;
        stored.ne = 8;
        stored.blocks = {block_header(kBlockLzrw1) + sub_block(8, data)};
        const std::string in = dir.write("stored.grd", stored.bytes());
        EXPECT_EQ(expand_export(in, out), kExpandOk);
        const std::string expected = data.size() == 12 ? std::string("abcdefgh") : kMarker + "abcd";
        EXPECT_EQ(testsupport::TempDir::read(out), stored.expanded(expected));
    }

    // An empty stored sub-block (U 0, the marker alone) first in the file adds
    // nothing; the next sub-block's bytes follow.
    CompressedGrid empty_first;
    empty_first.es = 1;
    empty_first.ne = 8;
    // Nothing has been written when the first sub-block is handled, so this covers the empty case
    // at the very start of the rows.
    empty_first.blocks = {block_header(kBlockLzrw1) + sub_block(0, kMarker) + sub_block(8, kMarker + "abcdefgh")};
    EXPECT_EQ(expand_export(dir.write("empty-first.grd", empty_first.bytes()), out), kExpandOk);
    EXPECT_EQ(testsupport::TempDir::read(out), empty_first.expanded("abcdefgh"));
}

// Expands `g` over an existing output and expects `status` with the old output untouched.
void expect_failure(const std::string& bytes, int32_t status, const char* name) {
    SCOPED_TRACE(name);
    testsupport::TempDir dir;
    const std::string in = dir.write("in.grd", bytes);
    // Each damaged file is expanded twice: once to a name that does not exist, which must stay
    // absent, and once over an existing file, which must keep its contents. The first run goes
    // through the exported call and the second through the C++ function, so both must give the
    // same status.
    const std::string fresh = dir.file("fresh.grd");
    EXPECT_EQ(expand_export(in, fresh), status);
    EXPECT_FALSE(geosoft_test::file_exists(fresh));
    const std::string kept = dir.write("kept.grd", "old contents");
    EXPECT_EQ(expand_compressed_grid(in, kept), status);
    EXPECT_EQ(testsupport::TempDir::read(kept), "old contents");
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

// An output that cannot grow past the header and the first block: the second
// block's write fails with its own kind's status and number, and no output is
// left behind.
TEST(ExpandCompressedGrid, WriteFailuresNameTheBlockAndItsKind) {
    // Rows are 5 elements of 4 bytes, 20 bytes each; the first block takes 10 rows or 200 bytes
    // and the second the other 120.
    const std::string rows = row_bytes(16, 20);
    // The block number, counted from 1, is subtracted from the status of its kind, so a failure in
    // block 2 gives the base value minus 2.
    for (const auto& [kind, status] : {std::pair{BlockKind::zlib, kExpandZlibWriteFailed - 2},
                                       std::pair{BlockKind::lzrw1, kExpandLzrw1WriteFailed - 2},
                                       std::pair{BlockKind::raw, kExpandRawWriteFailed - 2}}) {
        CompressedGrid g;
        g.ne = 5;
        g.nv = 16;
        g.rows_per_block = 10;
        // The first block is stored in each case, so the kind reported can come from the second
        // block alone.
        g.blocks = {rows.substr(0, 200), make_block(kind, rows.substr(200))};
        testsupport::TempDir dir;
        // Written before the limit is set: the input is larger than the limit and could not be
        // created under it.
        const std::string in = dir.write("in.grd", g.bytes());
        const std::string out = dir.file("out.grd");
        int32_t got = 1;
        {
            // The header of 512 bytes and the first 200 row bytes fit exactly, so the first write
            // to fail is the second block's. The inner scope lifts the limit before the checks and
            // the second run, which needs the full size.
            testsupport::FileSizeLimit limit(512 + 200);
            if (!limit.active()) FAIL() << "file size limit cannot be set";
            got = expand_export(in, out);
        }
        EXPECT_EQ(got, status) << static_cast<int>(kind);
        EXPECT_FALSE(geosoft_test::file_exists(out)) << static_cast<int>(kind);
        // Expanding the same input whole shows that the failure came from the limit and not from
        // the file.
        EXPECT_EQ(expand_export(in, out), kExpandOk) << "and expands whole without the limit";
    }
}

TEST(ExpandCompressedGrid, DamagedFilesFailAndLeaveNoOutput) {
    CompressedGrid g;
    g.ne = 5;
    g.nv = 16;
    g.rows_per_block = 10;
    const std::string rows = row_bytes(16, 20);
    const std::string first = rows.substr(0, 200);
    const std::string second = rows.substr(200);
    g.blocks = {zlib_block(first), lzrw1_block(second)};
    const std::string good = g.bytes();
    // 512 header bytes and four 4-byte words. The two 8-byte block offsets follow at 528 and 536,
    // the two 4-byte sizes at 544 and 548, and the first block at 552.
    const int64_t tables = 528;

    struct Case {
        const char* name;
        std::string bytes;
        int32_t status;
    };
    std::vector<Case> cases;
    // Overwrites as many bytes as the patch holds in a fresh copy of the good file. The length
    // stays the same, so the offsets in the tables remain right and the patched field is the one
    // thing wrong.
    auto with = [&](int64_t at, const std::string& patch) {
        std::string b = good;
        b.replace(static_cast<std::size_t>(at), patch.size(), patch);
        return b;
    };
    cases.push_back({"empty file", "", kExpandNoSizeByte});
    cases.push_back({"cut in the ES word", good.substr(0, 3), kExpandNoFlagBytes});
    cases.push_back({"cut in the SF word", good.substr(0, 6), kExpandNoKindWord});
    cases.push_back({"cut in NE", good.substr(0, 10), kExpandShortNe});
    // The header opens with five 4-byte integers and seven 8-byte reals, so the last real covers
    // bytes 68 to 75 and a cut at 70 falls inside it.
    cases.push_back({"cut in ZMULT", good.substr(0, 70), -20017});
    cases.push_back({"cut in the header tail", good.substr(0, 300), kExpandShortHeaderTail});
    cases.push_back({"cut in the first word", good.substr(0, 514), kExpandShortFirstWord});
    cases.push_back({"cut in the type word", good.substr(0, 518), kExpandShortTypeWord});
    // The block count lies at 520 to 523 and is complete; the rows per block after it are missing.
    cases.push_back({"cut in the block words", good.substr(0, 524), kExpandBadBlockWords});
    cases.push_back({"negative block count", with(520, i32(-1)), kExpandBadBlockWords});
    cases.push_back({"rows per block 0", with(524, i32(0)), kExpandBadBlockWords});
    // At 12 bytes of tables a block, this count asks for about 25.8 thousand million bytes, more
    // than a 32-bit size can hold. It has to be checked against the file size before it is used.
    cases.push_back({"block count beyond the file", with(520, i32(0x7fffffff)), kExpandBadTables});
    cases.push_back({"cut in the tables", good.substr(0, 540), kExpandBadTables});
    cases.push_back({"block offset beyond the file", with(tables, i64(int64_t{1} << 40)), kExpandBlockUnreadable - 1});
    cases.push_back({"negative block offset", with(tables + 8, i64(-5)), kExpandBlockUnreadable - 2});
    cases.push_back({"negative block size", with(tables + 16, i32(-1)), kExpandBlockUnreadable - 1});
    cases.push_back({"block size beyond the file", with(tables + 20, i32(1 << 30)), kExpandBlockUnreadable - 2});
    // The tables are intact, but block 2 is the last in the file and its listed size now runs past
    // the end.
    cases.push_back({"file cut inside block 2", good.substr(0, good.size() - 3), kExpandBlockUnreadable - 2});
    // Block 1 (zlib) holds 10 rows; a stream of 6 rows expands short.
    {
        // A copy of the good grid in which the first block is swapped for each case, so bytes()
        // works out fitting tables and the damage lies inside the block. The statuses end in - 1
        // for that reason.
        CompressedGrid s = g;
        s.blocks[0] = zlib_block(first.substr(0, 120));
        cases.push_back({"zlib block short of its rows", s.bytes(), kExpandZlibFailed - 1});
        // 204 bytes where the 10 rows need 200. Extra bytes are refused as well as missing ones,
        // since they would push the rows after them out of place.
        s.blocks[0] = zlib_block(first + "more");
        cases.push_back({"zlib block longer than its rows", s.bytes(), kExpandZlibFailed - 1});
        s.blocks[0] = block_header(kBlockZlib) + "this is not a zlib stream at all";
        cases.push_back({"bad zlib stream", s.bytes(), kExpandZlibFailed - 1});
        s.blocks[0] = block_header(kBlockZlib);
        cases.push_back({"empty zlib payload", s.bytes(), kExpandZlibFailed - 1});
        // The start of the block is recognised, but its 16-byte header is incomplete.
        s.blocks[0] = kMagic + "\x02";
        cases.push_back({"block header cut short", s.bytes(), kExpandBadSubBlock - 1});
    }
    {
        // Sub-block damage in block 2 (LZRW1, 6 rows of 20 bytes that compress).
        const std::string payload = lzrw1_block(std::string(second.size(), 'q')).substr(16);
        // A stored sub-block would take 8 + 4 + 120 = 132 bytes. A result under 120 shows that the
        // data is packed, which the cases below depend on.
        ASSERT_LT(payload.size(), second.size());
        CompressedGrid s = g;
        auto lz = [&](const std::string& p) {
            // Replaces block 2 on each call and keeps the first block sound, so the statuses here
            // end in - 2.
            s.blocks[1] = block_header(kBlockLzrw1) + p;
            return s.bytes();
        };
        std::string p = payload;
        // U claims 121 bytes while the stream yields 120.
        p.replace(0, 4, i32(static_cast<int32_t>(second.size() + 1)));
        cases.push_back({"LZRW1 length differs from U", lz(p), kExpandLzrw1Failed - 2});
        p = payload;
        p.replace(0, 4, i32(20000));
        cases.push_back({"U above 16384", lz(p), kExpandBadSubBlock - 2});
        p = payload;
        // C counts its own two words, so 8 is the least it can be; a smaller value would lead back
        // into the sub-block.
        p.replace(4, 4, i32(7));
        cases.push_back({"C below 8", lz(p), kExpandBadSubBlock - 2});
        p = payload;
        p.replace(4, 4, i32(static_cast<int32_t>(payload.size() + 1)));
        cases.push_back({"C beyond the block", lz(p), kExpandBadSubBlock - 2});
        // The first sub-block is complete, and the three bytes left over are too few for another
        // pair of words. They must be reported, not dropped.
        cases.push_back({"sub-block header cut", lz(payload + "abc"), kExpandBadSubBlock - 2});
        // Eight data bytes for a U of 4 are not shorter than U, so they count as stored and have
        // to open with the marker.
        cases.push_back({"stored sub-block without marker", lz(sub_block(4, "abcdefgh")), kExpandNoSubBlockMarker - 2});
        const std::string corrupt = std::string(4, '\0') + std::string(2, '\xff') + std::string(3, 'x');
        // Nine data bytes for a U of 500 count as packed, so they reach the decompressor, which
        // has to refuse them.
        cases.push_back({"bad LZRW1 stream", lz(sub_block(500, corrupt)), kExpandLzrw1Failed - 2});
    }
    for (const Case& c : cases) expect_failure(c.bytes, c.status, c.name);

    testsupport::TempDir dir;
    EXPECT_EQ(expand_export(dir.file("missing.grd"), dir.file("out.grd")), kExpandCannotOpenInput);
    const std::string in = dir.write("in.grd", good);
    // The input is sound here, so the status can come from the output side alone.
    EXPECT_EQ(expand_export(in, dir.file("no-such-folder/out.grd")), kExpandCannotOpenOutput);
}

TEST(ExpandCompressedGrid, MatchesPythonZlibOracle) {
    ASSERT_TRUE(oracle::python_has_module("zlib")) << "no Python zlib";
    testsupport::TempDir dir;
    // Writes both the compressed grid and the expected output, so neither depends on the C++
    // helpers. 23 rows in blocks of 8 give blocks of 8, 8 and 7 rows, as the last slice stops at
    // the end of the data. The first header word is 4 + 4 * 256 = 1028, where the second byte
    // marks the grid as compressed; the expected file has plain 4 there. Three blocks need 36
    // bytes of tables, so the first block starts at 528 + 36 = 564.
    const std::string script = R"PY(
import struct, sys, zlib
ne, nv, rpb = 37, 23, 8
vals = [((r * 31 + c * 17) % 97) * 0.25 - 3.0 for r in range(nv) for c in range(ne)]
rows = struct.pack('<%df' % len(vals), *vals)
header = bytearray(512)
struct.pack_into('<5i7d', header, 0, 4 | (4 << 8), 2, ne, nv, 1, 1.5, 2.5, 10.0, 20.0, 0.0, 0.0, 1.0)
blocks = []
line = 4 * ne
for first in range(0, nv, rpb):
    chunk = rows[first * line:(first + rpb) * line]
    blocks.append(bytes.fromhex('0F0EFFFE12345678') + struct.pack('<ii', 2, 0) + zlib.compress(chunk, 9))
out = bytes(header) + struct.pack('<4i', 0, 2, len(blocks), rpb)
at = len(out) + 12 * len(blocks)
offsets = []
for b in blocks:
    offsets.append(at); at += len(b)
out += struct.pack('<%dq' % len(blocks), *offsets) + struct.pack('<%di' % len(blocks), *[len(b) for b in blocks])
out += b''.join(blocks)
open(sys.argv[1], 'wb').write(out)
expected = bytearray(header)
struct.pack_into('<i', expected, 0, 4)
open(sys.argv[2], 'wb').write(bytes(expected) + rows)
print('done')
)PY";
    const std::string in = dir.file("py.grd");
    const std::string expected = dir.file("py_expected.grd");
    const auto ran = oracle::run_python(dir, script, "'" + in + "' '" + expected + "'");
    ASSERT_TRUE(ran.has_value());
    const std::string out = dir.file("out.grd");
    ASSERT_EQ(expand_export(in, out), kExpandOk);
    EXPECT_EQ(testsupport::TempDir::read(out), testsupport::TempDir::read(expected));
    const WorkingGrid grid = read_working_grid(out);
    // Rows and columns count from 1 here and from 0 in the script, so this is r = 0, c = 0.
    EXPECT_FLOAT_EQ(grid.at(1, 1), -3.0f);
    // Row 2, column 3 is r = 1, c = 2: 65 * 0.25 - 3 = 13.25. With row and column exchanged it
    // would be 16.75, so this also fixes the order of the arguments.
    EXPECT_FLOAT_EQ(grid.at(2, 3), ((1 * 31 + 2 * 17) % 97) * 0.25f - 3.0f);
}

// The values of the 50 x 49 grid from its netCDF file, by rows from the south
// (NaN for dummies, which ncdump prints as the fill mark "_").
std::optional<std::vector<double>> expected_values(const std::filesystem::path& nc) {
    // Nine digits for floats and seventeen for doubles are enough to get the same binary values
    // back from the text.
    const auto text = oracle::run("ncdump -p 9,17 -v __xarray_dataarray_variable__ '" + nc.string() + "'");
    if (!text) return std::nullopt;
    const std::string marker = "__xarray_dataarray_variable__ =";
    // Searches from the end to reach the data section, where the values follow the equals sign up
    // to the next semicolon.
    const std::size_t at = text->rfind(marker);
    if (at == std::string::npos) return std::nullopt;
    std::string body = text->substr(at + marker.size());
    body = body.substr(0, body.find(';'));
    // With the commas turned to blanks the stream splits the values at white space. A fill mark
    // then stands as a word of its own and can be told from a number.
    for (char& ch : body)
        if (ch == ',') ch = ' ';
    std::istringstream in(body);
    std::vector<double> values;
    std::string word;
    while (in >> word) values.push_back(word == "_" || word == "NaN" ? std::nan("") : std::stod(word));
    return values;
}

TEST(ExpandCompressedGrid, RealCompressedGridsExpandToTheirValues) {
    // The real grids are optional and their absence skips the test. Once they are present a
    // missing ncdump is a failure, so the comparison cannot drop out unnoticed.
    const auto folder = geosoft_test::real_grid_folder();
    if (!folder) GTEST_SKIP() << "no real Geosoft grids";
    if (!oracle::program_exists("/usr/bin/ncdump")) FAIL() << "no ncdump";
    testsupport::TempDir dir;

    const std::string big = dir.file("om.grd");
    ASSERT_EQ(expand_export((*folder / "om_compress.grd").string(), big), kExpandOk);
    const WorkingGrid grid = read_working_grid(big);
    ASSERT_EQ(grid.header.ne, 50);
    ASSERT_EQ(grid.header.nv, 49);
    EXPECT_DOUBLE_EQ(grid.header.x0, 1.0);
    EXPECT_DOUBLE_EQ(grid.header.y0, -24.0);
    const auto expected = expected_values(*folder / "om_expected.nc");
    ASSERT_TRUE(expected.has_value());
    // Checked before the loop, which indexes the values without a bounds check.
    ASSERT_EQ(expected->size(), 50u * 49u);
    // Counts the cells compared as numbers, so a reading in which too many became dummies cannot
    // pass by agreeing on NaN.
    int valid = 0;
    for (int32_t row = 1; row <= 49; ++row) {
        for (int32_t col = 1; col <= 50; ++col) {
            // Values run along each row first: row 2, column 1 is index 50.
            const double want = (*expected)[static_cast<std::size_t>((row - 1) * 50 + (col - 1))];
            const float got = grid.at(row, col);
            if (std::isnan(want)) {
                // A dummy is a large negative number in the grid and NaN in the expected values,
                // so the two cannot be compared directly.
                EXPECT_LE(got, -1e30f) << row << "," << col;
            } else {
                ++valid;
                EXPECT_FLOAT_EQ(got, static_cast<float>(want)) << row << "," << col;
            }
        }
    }
    // Of the 2450 cells, the other 655 are dummies.
    EXPECT_EQ(valid, 1795);

    // The 5 x 5 grid against its uncompressed 8-byte copy.
    const std::string small = dir.file("small.grd");
    ASSERT_EQ(expand_export((*folder / "om_small_compress.grd").string(), small), kExpandOk);
    const WorkingGrid got = read_working_grid(small);
    // Its 8-byte elements, stored by rows from the south (KX 1).
    const auto plain = geosoft_test::stored_elements<double>((*folder / "om_small_double.grd").string());
    ASSERT_EQ(got.header.ne, 5);
    ASSERT_EQ(got.header.nv, 5);
    // Confirms that 25 elements were read before the loop below uses them by index.
    ASSERT_EQ(plain.size(), 25u);
    EXPECT_DOUBLE_EQ(got.header.de, 12.5);
    for (int32_t row = 1; row <= 5; ++row) {
        for (int32_t col = 1; col <= 5; ++col) {
            const double want = plain[static_cast<std::size_t>((row - 1) * 5 + (col - 1))];
            // The copy holds 8-byte reals and the working grid returns floats, so the expected
            // value is narrowed before the comparison.
            EXPECT_FLOAT_EQ(got.at(row, col), static_cast<float>(want)) << row << "," << col;
        }
    }
}

} // namespace
