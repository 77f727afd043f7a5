// CMapFile: view sizes and moves, file growth, the typed accessors in both modes,
// the paged mapping, caller-held descriptors and the error texts. Files written
// through the class are read back with Python's mmap and struct, and files Python
// writes are read through the class.
#include "app/foundation/CMapFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

using oracle::kPython;
// The mode is the first argument of MapFile and MapFileNew. In file mode the class reads and
// writes through the descriptor and BaseAddress gives a file position; in mapped mode BaseAddress
// is the address of the current view, or 0 when there is none.
constexpr int32_t kFileMode = 0;
constexpr int32_t kMappedMode = 1;
constexpr int64_t kMiB = 1048576;

// Prints, for each "fmt@offset" argument, the values struct.unpack_from finds
// there in the file reached through mmap (bytes as hex), then the file's size.
constexpr const char* kReaderScript = R"(import mmap, struct, sys
with open(sys.argv[1], 'rb') as f:
    m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    for spec in sys.argv[2:]:
        fmt, off = spec.split('@')
        print(' '.join(v.hex() if isinstance(v, bytes) else repr(v) for v in struct.unpack_from(fmt, m, int(off))))
    print(len(m))
)";

// Makes a zero file of argv[2] bytes and packs each "fmt@offset=v1,v2" into it
// through mmap.
constexpr const char* kWriterScript = R"(import mmap, struct, sys
size = int(sys.argv[2])
with open(sys.argv[1], 'wb') as f:
    f.truncate(size)
with open(sys.argv[1], 'r+b') as f:
    m = mmap.mmap(f.fileno(), size)
    for spec in sys.argv[3:]:
        left, values = spec.split('=')
        fmt, off = left.split('@')
        kind = fmt[-1]
        convert = bytes.fromhex if kind == 's' else (float if kind in 'fd' else int)
        vals = [convert(v) for v in values.split(',')]
        struct.pack_into(fmt, m, int(off), *vals)
    m.flush()
    m.close()
)";

// The lines a command printed; none when it could not run or failed.
std::vector<std::string> run_lines(const std::string& command) {
    // A command that fails yields an empty list, so the callers' ASSERT_EQ on read.size() ends the
    // test before a missing line is indexed.
    const auto output = oracle::run(command);
    return output ? oracle::lines_of(*output) : std::vector<std::string>{};
}

// GoogleTest builds a new fixture object for each test, so a test works with its own dir object.
// Offsets and sizes are written in terms of g wherever the expected result depends on the
// granularity at which views start.
class CMapFileTest : public testing::Test {
protected:
    bool have_python() const { return oracle::program_exists(kPython); }

    // The values Python reads at each "fmt@offset"; the file's size last.
    std::vector<std::string> python_read(const std::string& path, const std::vector<std::string>& specs) {
        // The script is written again on each call. The specs begin with "<", which a shell would
        // take as a redirection, so each is put in single quotes. The result holds one line per
        // spec and then the size: callers expect the number of specs plus one.
        const std::string script = dir.write("reader.py", kReaderScript);
        std::string command = std::string(kPython) + " " + script + " '" + path + "'";
        for (const auto& spec : specs) command += " '" + spec + "'";
        return run_lines(command);
    }

    // The script prints nothing, so its output is dropped. If it failed, the caller would see it
    // later, when the values it reads through CMapFile do not match.
    void python_write(const std::string& path, int64_t size, const std::vector<std::string>& specs) {
        const std::string script = dir.write("writer.py", kWriterScript);
        std::string command = std::string(kPython) + " " + script + " '" + path + "' " + std::to_string(size);
        for (const auto& spec : specs) command += " '" + spec + "'";
        run_lines(command);
    }

    // The file is created empty and then extended, and the bytes that resize_file adds read as
    // zero. File systems that support sparse files store no blocks for them, which keeps the test
    // with a file above two gigabytes cheap.
    std::string sparse_file(const std::string& name, int64_t size) {
        const std::string path = dir.write(name, "");
        fs::resize_file(path, static_cast<std::uintmax_t>(size));
        return path;
    }

    testsupport::TempDir dir;
    // Views start at multiples of this value, and ExpandMapFile grows a file in steps of it. It is
    // a member so that the tests can form offsets on, just before and just after such a boundary.
    const int64_t g = platform::allocation_granularity();
};

// Cuts a 64-bit offset into the two 32-bit halves the class takes. The low half keeps its bit
// pattern, so it turns negative from 2^31 on: 2147483652 gives high 0 and low -2147483644.
void split(int64_t offset, int32_t& high, int32_t& low) {
    high = static_cast<int32_t>(offset >> 32);
    low = static_cast<int32_t>(static_cast<uint32_t>(offset));
}

// The inverse of split. The low half must pass through uint32_t: extended with its sign, a
// negative low would set the upper 32 bits and wipe out the high half. High 0 and low -2147483644
// give 2147483652 again.
int64_t join(int32_t high, int32_t low) {
    return (static_cast<int64_t>(high) << 32) | static_cast<uint32_t>(low);
}

// ---- view sizes and view moves -------------------------------------------------

TEST_F(CMapFileTest, ViewSizeIsTheLargestMultipleOfTheBufferWithin64MB) {
    // 64 MB here is 67108864 bytes, which holds 67 whole buffers of 1000000, hence 67000000. In
    // the last row, with g = 4096, the file has 4097 bytes and the first view ends at 4096, so
    // byte 4096 can be read only after the view has moved.
    struct Case {
        int64_t file_size;
        int32_t buffer;
        int64_t view_size;
    } cases[] = {
        {70000000, 1000000, 67000000},        // 67 buffers of a million bytes
        {80 * kMiB, 70 * kMiB, 70 * kMiB},    // a buffer above 64 MB is the view
        {10 * kMiB, 0, 10 * kMiB},            // 64 MB div 10 MB = 60 MB, shrunk to the file
        {1000, 0, 1000},                      // no granularity step reaches 1000 bytes
        {g + 1, 1, g},                        // one page; the last byte gets a view of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file_size << " / " << c.buffer);
        const std::string path = sparse_file("view.bin", c.file_size);
        // The object lives for one pass of the loop, so its destructor has detached view.bin
        // before sparse_file makes the next file under the same name.
        CMapFile map;
        // Starts as true so that the check below proves MapFile sets it, and does not just leave
        // it as it was. Other tests preset their output arguments for the same reason.
        bool paged = true;
        ASSERT_TRUE(map.MapFile(kMappedMode, path, c.buffer, paged));
        EXPECT_FALSE(paged);
        EXPECT_NE(map.BaseAddress(), 0);
        EXPECT_EQ(map.view_size(), c.view_size);
        EXPECT_EQ(map.view_start(), 0);
        EXPECT_EQ(map.view_end(), c.view_size);
        EXPECT_EQ(map.MappedFile(), path);
        int32_t high = 0, low = 0;
        EXPECT_EQ(map.MappedSize(high, low), 1);
        EXPECT_EQ(join(high, low), c.file_size);
        // The file's last byte, then its last four, are within reach.
        std::string last = "x";
        int32_t oh = 0, ol = 0;
        split(c.file_size - 1, oh, ol);
        EXPECT_EQ(map.GetString(1, last, oh, ol), 1);
        EXPECT_EQ(last, std::string(1, '\0'));
        EXPECT_EQ(join(oh, ol), c.file_size);
        int32_t value = 0;
        // In the row with g + 1 bytes these four bytes lie on both sides of the page boundary, and
        // the view left by the read before starts at that boundary. The lookup has to move back
        // and get a view that covers both sides.
        split(c.file_size - 4, oh, ol);
        EXPECT_EQ(map.GetLng(value, oh, ol), 4);
    }
}

TEST_F(CMapFileTest, AccessOutsideTheViewMovesItToTheRoundedOffset) {
    const int64_t file_size = 80 * kMiB;
    const std::string path = sparse_file("moves.bin", file_size);
    CMapFile map;
    bool paged = false;
    ASSERT_TRUE(map.MapFile(kMappedMode, path, 1000000, paged));
    const int64_t view = 67000000;
    // The rows depend on their order, since each starts from the view the row before it left. A
    // move rounds the start down to a page but counts the length from the offset asked for: offset
    // 5 gives start 0 and end 67000005. Offset 70000001 rounds down to 17089 * 4096 = 69996544,
    // and its end is cut at the file size. The last row starts inside the view, but its four bytes
    // end at 67000007, past 67000005.
    struct Case {
        int64_t offset;
        int64_t start;
        int64_t end;
    } cases[] = {
        {66999996, 0, view},                                            // inside: no move
        {70000001, 69996544, file_size},                                // past the end: cut at the size
        {69996544 + 10, 69996544, file_size},                           // inside the new view
        {5, 0, view + 5},                                               // below the start
        {66999999, 0, view + 5},                                         // still inside
        {67000003, 67000003 / 4096 * 4096, file_size},                  // ends past the view end
    };
    ASSERT_EQ(g, 4096) << "the table assumes 4096-byte pages";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        int32_t high = 0, low = 0;
        split(c.offset, high, low);
        int32_t value = -1;
        EXPECT_EQ(map.GetLng(value, high, low), 4);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(join(high, low), c.offset + 4);
        EXPECT_EQ(map.view_start(), c.start);
        EXPECT_EQ(map.view_end(), c.end);
        // view_size is the length to ask for, not the length now mapped. It stays at 67000000 even
        // where the view is cut to the 13889536 bytes between 69996544 and the end of the file.
        EXPECT_EQ(map.view_size(), view);
    }
    // A view asked for at the mapped size or past it has no length: refused, and
    // no view is left mapped until one is asked for again.
    for (const int64_t offset : {file_size, file_size + 5 * g}) {
        SCOPED_TRACE(offset);
        int32_t high = 0, low = 0;
        split(offset, high, low);
        EXPECT_FALSE(map.MapFileView(high, low, 1000000));
        EXPECT_EQ(map.BaseAddress(), 0);
        int32_t value = -1;
        // With no view mapped, the accessor does not map one by itself, although the file is still
        // attached. It fails and leaves the offset alone; the explicit MapFileView after the loop
        // is what makes reading possible again.
        EXPECT_EQ(map.GetLng(value, high, low), -1);
        EXPECT_EQ(join(high, low), offset);
    }
    EXPECT_TRUE(map.MapFileView(0, 4096, 1000000));
    EXPECT_EQ(map.view_start(), 4096);
    EXPECT_EQ(map.view_end(), 4096 + 1000000);
}

TEST_F(CMapFileTest, WritingPastTheEndGrowsTheFileInGranularityBlocksOfZeros) {
    const std::string path = dir.file("grow.bin");
    CMapFile map;
    bool paged = false;
    // MapFileNew takes a record count and a record length: two records of g bytes make a file of 2
    // * g.
    ASSERT_TRUE(map.MapFileNew(kMappedMode, path, 2, static_cast<int32_t>(g), paged));
    EXPECT_EQ(map.view_size(), 2 * g);
    // From g, a length of 2 * g would reach 3 * g, but the file has only 2 * g bytes, so the view
    // ends there. The shortened view is what the growth below has to extend.
    ASSERT_TRUE(map.MapFileView(0, static_cast<int32_t>(g), static_cast<int32_t>(2 * g)));
    EXPECT_EQ(map.view_start(), g);
    EXPECT_EQ(map.view_end(), 2 * g);

    int32_t high = 0, low = 0;
    // This offset is both the end of the view and the end of the file, so moving the view cannot
    // reach it and the write has to enlarge the file first.
    split(2 * g, high, low);
    EXPECT_EQ(map.PutLng(0x01020304, high, low), 4);
    // At least the range's end, and a whole view at the view start: g + 2g; in
    // blocks from the old size 2g, that is 4g.
    int32_t size_high = 0, size_low = 0;
    map.MappedSize(size_high, size_low);
    EXPECT_EQ(join(size_high, size_low), 4 * g);
    EXPECT_EQ(map.view_start(), g);
    EXPECT_EQ(map.view_end(), 3 * g);
    // The size on disk is read after detaching, which shows that UnMapFile keeps the added blocks
    // and does not trim the file back to the last byte written.
    ASSERT_TRUE(map.UnMapFile());
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(path)), 4 * g);

    if (!have_python()) FAIL() << "no python3";
    // The first spec finds the value written. The second looks at bytes in the added space that no
    // call wrote, which must read as zero.
    const auto read = python_read(path, {"<i@" + std::to_string(2 * g), "<q@" + std::to_string(3 * g + 8)});
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], std::to_string(0x01020304));
    EXPECT_EQ(read[1], "0");
    EXPECT_EQ(read[2], std::to_string(4 * g));
}

TEST_F(CMapFileTest, ExpandingToNoMoreThanTheMappedSizeChangesNothing) {
    const std::string path = sparse_file("same.bin", 8 * g);
    CMapFile map;
    bool paged = false;
    ASSERT_TRUE(map.MapFile(kMappedMode, path, static_cast<int32_t>(g), paged));
    // The address is kept so that a refused expansion can be shown not to have mapped the view
    // anew. False from ExpandMapFile covers this case too: the file was already large enough and
    // nothing was done.
    const std::intptr_t base = map.BaseAddress();
    EXPECT_FALSE(map.ExpandMapFile(0, static_cast<int32_t>(8 * g)));
    EXPECT_FALSE(map.ExpandMapFile(0, 5));
    EXPECT_EQ(map.BaseAddress(), base);
    EXPECT_EQ(map.view_end(), 8 * g);
    // One byte more than the mapped size costs a whole block: 8 * g + 1 is rounded up to 9 * g.
    EXPECT_TRUE(map.ExpandMapFile(0, static_cast<int32_t>(8 * g + 1)));
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(path)), 9 * g);
    // A size of whole blocks is met exactly, with no block beyond it.
    EXPECT_TRUE(map.ExpandMapFile(0, static_cast<int32_t>(11 * g)));
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(path)), 11 * g);
}

// ---- the typed accessors -------------------------------------------------------

TEST_F(CMapFileTest, TypedReadsAdvanceTheOffsetInBothModes) {
    const std::string path = dir.file("typed.bin");
    {
        // The writer has a scope of its own, so its destructor has detached the file before the
        // loop below opens it in the two modes.
        CMapFile writer;
        bool paged = false;
        // A record count of 0 is accepted, and the three values can be written to the new file
        // straight away.
        ASSERT_TRUE(writer.MapFileNew(kMappedMode, path, 0, 64, paged));
        // The third value's upper half, bytes 10 and 11, is -1234 as a 16-bit integer.
        const int32_t third = static_cast<int32_t>(0xFB2E0021u);
        BasicArray<int32_t> longs{{1, 3}};
        longs(1) = 11;
        longs(2) = -22;
        longs(3) = third;
        int32_t high = 0, low = 0;
        EXPECT_EQ(writer.PutLngArray(3, 1, longs, high, low), 12);
        EXPECT_EQ(low, 12);
    }
    for (int32_t mode : {kFileMode, kMappedMode}) {
        SCOPED_TRACE(mode);
        CMapFile map;
        bool paged = false;
        ASSERT_TRUE(map.MapFile(mode, path, 64, paged));
        int16_t value = 0;
        // Offset 10 is the upper half of the third value, because the low bytes come first in the
        // file: 0xFB2E read as a signed 16-bit integer is 64302 - 65536 = -1234.
        int32_t high = 0, low = 10;
        EXPECT_EQ(map.GetInt(value, high, low), 2);
        EXPECT_EQ(value, -1234);
        EXPECT_EQ(join(high, low), 12);
        BasicArray<int32_t> longs{{0, 5}};
        high = 0;
        low = 0;
        // The arguments are the count and the first index, so elements 2 to 4 are filled. Element
        // 5 must keep its zero, which shows that the copy stops after three values.
        EXPECT_EQ(map.GetLngArray(3, 2, longs, high, low), 12);
        EXPECT_EQ(join(high, low), 12);
        EXPECT_EQ(longs(2), 11);
        EXPECT_EQ(longs(3), -22);
        EXPECT_EQ(longs(4), static_cast<int32_t>(0xFB2E0021u));
        EXPECT_EQ(longs(5), 0);
    }
}

// Both kinds of failure return -1, but they treat the offset differently. With a view mapped, a
// lookup that fails still moves the offset on by the size of the value, from -8 to -4; with
// nothing mapped it stays. A caller that tries again after -1 must therefore set the offset
// itself.
TEST_F(CMapFileTest, WithoutAViewReadsFailAndLeaveTheOffsetWhileAFailedLookupAdvancesIt) {
    const std::string path = sparse_file("noview.bin", 4 * g);
    CMapFile map;
    bool paged = false;
    ASSERT_TRUE(map.MapFile(kMappedMode, path, 0, paged));

    float value = 0;
    int32_t high = -1, low = -8;  // offset -8: no lookup can succeed
    EXPECT_EQ(map.GetSng(value, high, low), -1);
    EXPECT_EQ(join(high, low), -4);

    ASSERT_TRUE(map.UnMapFile());
    EXPECT_EQ(map.BaseAddress(), 0);
    high = 0;
    low = 16;
    EXPECT_EQ(map.GetSng(value, high, low), -1);
    EXPECT_EQ(join(high, low), 16);
    // Without a view PutStr reports 0, while the numeric accessors report -1. Testing for a
    // negative result alone would miss this failure.
    EXPECT_EQ(map.PutStr(2, "ab", high, low), 0);
    EXPECT_EQ(map.PutDbl(1.0, high, low), -1);
    EXPECT_EQ(join(high, low), 16);
    EXPECT_FALSE(map.UnMapFile());
}

TEST_F(CMapFileTest, FileModeUsesTheLowWordAndReadsOnFromTheRecordedPosition) {
    if (!have_python()) FAIL() << "no python3";
    const std::string path = dir.file("filemode.bin");
    // Three integers fill bytes 0 to 11 and the double fills bytes 16 to 23. The gap between them
    // makes the jump to offset 16 a real change of position, not a read that simply goes on.
    python_write(path, 32, {"<iii@0=7,8,9", "<d@16=2.5"});
    CMapFile map;
    bool paged = true;
    ASSERT_TRUE(map.MapFile(kFileMode, path, 0, paged));
    EXPECT_FALSE(paged);
    EXPECT_EQ(map.BaseAddress(), 0);

    int32_t value = 0;
    // High is 5 on purpose: taken into account, it would put the offset far past the 32 bytes of
    // the file. File mode ignores it and hands it back unchanged.
    int32_t high = 5, low = 0;
    EXPECT_EQ(map.GetLng(value, high, low), 4);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(high, 5);
    EXPECT_EQ(low, 4);
    EXPECT_EQ(map.BaseAddress(), 4);
    EXPECT_EQ(map.GetLng(value, high, low), 4);
    EXPECT_EQ(value, 8);
    low = 16;
    double real = 0;
    EXPECT_EQ(map.GetDbl(real, high, low), 8);
    EXPECT_EQ(real, 2.5);
    EXPECT_EQ(low, 24);
    // In file mode there is no view to map, so MapFileView sets the recorded position that
    // BaseAddress returns, here back to 0.
    EXPECT_TRUE(map.MapFileView(0, 0, 1));
    EXPECT_EQ(map.BaseAddress(), 0);
}

TEST_F(CMapFileTest, FileModeReadPastTheEndFailsInsteadOfInventingData) {
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // The file has six bytes, so only two are left at offset 4 and a four-byte read must fail
    // without touching value.
    const std::string path = dir.write("short.bin", std::string("\x01\x00\x00\x00\x02\x00", 6));
    CMapFile map;
    bool paged = false;
    ASSERT_TRUE(map.MapFile(kFileMode, path, 0, paged));
    int32_t value = -5;
    int32_t high = 0, low = 4;
    EXPECT_EQ(map.GetLng(value, high, low), -1);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(low, 4);
    // A failed read does not spoil the object: with the offset set back to the start, the next
    // read succeeds.
    low = 0;
    EXPECT_EQ(map.GetLng(value, high, low), 4);
    EXPECT_EQ(value, 1);
}

TEST_F(CMapFileTest, TextsGoAsEightBitCharacters) {
    for (int32_t mode : {kFileMode, kMappedMode}) {
        SCOPED_TRACE(mode);
        const std::string path = dir.file("text" + std::to_string(mode) + ".bin");
        CMapFile map;
        bool paged = false;
        ASSERT_TRUE(map.MapFileNew(mode, path, 0, 64, paged));
        int32_t high = 0, low = 3;
        // The count decides how much is written: five of the eleven characters go out and the
        // offset moves from 3 to 8. A count longer than the text is refused, as the call with
        // "abc" shows, and not padded.
        EXPECT_EQ(map.PutStr(5, "hello world", high, low), 5);
        EXPECT_EQ(low, 8);
        EXPECT_EQ(map.PutStr(0, "", high, low), 0);
        EXPECT_EQ(map.PutStr(4, "abc", high, low), -1);
        EXPECT_EQ(low, 8);
        std::string text;
        low = 3;
        EXPECT_EQ(map.GetString(5, text, high, low), 5);
        EXPECT_EQ(text, "hello");
        EXPECT_EQ(low, 8);
    }
}

TEST_F(CMapFileTest, ArrayRangesOutsideTheArrayFailAndChangeNothing) {
    const std::string path = sparse_file("bounds.bin", 4 * g);
    CMapFile map;
    bool paged = false;
    ASSERT_TRUE(map.MapFile(kMappedMode, path, 0, paged));
    BasicArray<double> doubles{{1, 4}};
    BasicArray<float> floats{{1, 4}, {1, 2}};
    BasicArray<int32_t> longs{{1, 4}, {1, 2}};
    int32_t high = 0, low = 8;
    // The arguments are count, then first index: four values from index 2 would need elements 2 to
    // 5 of an array that ends at 4.
    EXPECT_EQ(map.GetDblArray(4, 2, doubles, high, low), -1);   // element 5 does not exist
    EXPECT_EQ(map.GetDblArray(1, 0, doubles, high, low), -1);   // element 0 does not exist
    EXPECT_EQ(map.PutDblArray(-1, 1, doubles, high, low), -1);
    EXPECT_EQ(map.GetSngMatrix(4, 3, 1, 1, floats, high, low), -1);
    EXPECT_EQ(map.PutSngMatrix(5, 1, 1, 1, floats, high, low), -1);
    EXPECT_EQ(map.GetLngMatrix(2, 2, 3, longs, high, low), -1);
    BasicArray<float> one_dimension{{1, 8}};
    EXPECT_EQ(map.GetSngMatrix(2, 2, 1, 1, one_dimension, high, low), -1);
    // A negative count of columns or rows names no elements, even where the range
    // it would give ends inside the array.
    EXPECT_EQ(map.GetSngMatrix(-1, 2, 3, 1, floats, high, low), -1);
    EXPECT_EQ(map.PutSngMatrix(-1, 2, 4, 1, floats, high, low), -1);
    // The offset is still 8, so the refused calls above moved nothing. A count of zero is
    // different: it names no elements, returns 0 and is no failure.
    EXPECT_EQ(join(high, low), 8);
    EXPECT_EQ(map.GetDblArray(0, 1, doubles, high, low), 0);
    EXPECT_EQ(join(high, low), 8);
}

TEST_F(CMapFileTest, MatricesRoundTripRowByRowAndInChunksOfWholeRows) {
    const std::string path = dir.file("matrix.bin");
    CMapFile map;
    bool paged = false;
    ASSERT_TRUE(map.MapFileNew(kMappedMode, path, 0, static_cast<int32_t>(3 * g), paged));
    ASSERT_EQ(map.view_size(), 3 * g);

    const int32_t nx = static_cast<int32_t>(g / 4);  // one row is one granularity
    const int32_t ny = 8;
    BasicArray<float> out{{1, nx}, {1, ny}};
    // The value tells its own place: column 7 of row 3 holds 30007.25. A row or column that lands
    // in the wrong place therefore shows up as a wrong number, and the quarter is exact in a
    // float.
    for (int32_t row = 1; row <= ny; ++row)
        for (int32_t col = 1; col <= nx; ++col) out(col, row) = static_cast<float>(row * 10000 + col) + 0.25f;
    int32_t high = 0, low = 0;
    // One access longer than the view: the file grows and the access is served whole.
    EXPECT_EQ(map.PutSngMatrix(nx, ny, 1, 1, out, high, low), 4 * nx * ny);
    EXPECT_EQ(join(high, low), 4 * int64_t{nx} * ny);

    // Read back into a wider array at column 5: 3, 3 and 2 rows per lookup.
    BasicArray<float> in{{0, nx + 10}, {0, ny}};
    high = 0;
    low = 0;
    EXPECT_EQ(map.GetSngMatrix(nx, ny, 5, 1, in, high, low), 4 * nx * ny);
    EXPECT_EQ(join(high, low), 4 * int64_t{nx} * ny);
    for (int32_t row = 1; row <= ny; ++row) {
        EXPECT_EQ(in(4, row), 0.0f);
        EXPECT_EQ(in(5, row), out(1, row));
        EXPECT_EQ(in(nx + 4, row), out(nx, row));
        EXPECT_EQ(in(nx + 5, row), 0.0f);
    }
    EXPECT_EQ(in(5, 0), 0.0f);

    BasicArray<int32_t> ints{{1, 2}, {1, 3}};
    high = 0;
    low = 4;
    // Three by two values of four bytes make 24, so the offset goes from 4 to 28. Offset 4 holds
    // the second float of the first row, out(2, 1). The accessor copies bytes without converting
    // them, so the integer must equal that float's bit pattern, which memcpy extracts.
    EXPECT_EQ(map.GetLngMatrix(3, 2, 1, ints, high, low), 24);
    EXPECT_EQ(join(high, low), 28);
    float expected = out(2, 1);
    int32_t bits = 0;
    std::memcpy(&bits, &expected, 4);
    EXPECT_EQ(ints(1, 1), bits);
    ASSERT_TRUE(map.UnMapFile());

    if (!have_python()) FAIL() << "no python3";
    // The first index runs fastest in the file, so row 3, column 7 comes after two full rows and
    // six values. With g = 4096, nx is 1024 and the offset is (2048 + 6) * 4 = 8216.
    const int64_t row3col7 = (int64_t{2} * nx + 6) * 4;
    const auto read = python_read(path, {"<f@" + std::to_string(row3col7)});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(std::stod(read[0]), static_cast<double>(out(7, 3)));
}

TEST_F(CMapFileTest, GetSngMatrixWithRowsLongerThanTwiceTheViewReadsOneRowAtATime) {
    const std::string path = dir.file("longrows.bin");
    CMapFile map;
    bool paged = false;
    ASSERT_TRUE(map.MapFileNew(kMappedMode, path, 0, static_cast<int32_t>(g), paged));
    // A row takes 7 * g bytes while the buffer asked for is g, so the number of whole rows that
    // fit in a view is zero. The read must still take one row at a time, or it would never
    // advance. The first and the last element are set, to check both ends of the transfer.
    const int32_t nx = static_cast<int32_t>(7 * g / 4);
    BasicArray<float> out{{1, nx}, {1, 2}};
    out(1, 1) = 1.5f;
    out(nx, 2) = -2.5f;
    int32_t high = 0, low = 0;
    ASSERT_EQ(map.PutSngMatrix(nx, 2, 1, 1, out, high, low), 8 * nx);
    BasicArray<float> in{{1, nx}, {1, 2}};
    high = 0;
    low = 0;
    EXPECT_EQ(map.GetSngMatrix(nx, 2, 1, 1, in, high, low), 8 * nx);
    EXPECT_EQ(in(1, 1), 1.5f);
    EXPECT_EQ(in(nx, 2), -2.5f);
}

// ---- against Python's mmap and struct -------------------------------------------

TEST_F(CMapFileTest, ValuesWrittenThroughViewsAreWhatPythonReads) {
    if (!have_python()) FAIL() << "no python3";
    const std::string path = dir.file("oracle.bin");
    const int64_t far = 70000001;  // beyond the first view: the file grows
    {
        CMapFile map;
        bool paged = false;
        ASSERT_TRUE(map.MapFileNew(kMappedMode, path, 0, static_cast<int32_t>(kMiB), paged));
        int32_t high = 0, low = 0;
        EXPECT_EQ(map.PutDbl(-1.0e300, high, low), 8);
        split(10, high, low);
        EXPECT_EQ(map.PutSngl(0.1f, high, low), 4);
        split(g - 2, high, low);  // across a page boundary
        EXPECT_EQ(map.PutLng(-123456789, high, low), 4);
        split(3 * g + 1, high, low);
        EXPECT_EQ(map.PutInt(-2, high, low), 2);
        // PutInt left the offset at 3 * g + 3 and the text goes on from there without a new split.
        // The reader takes both with one "<h3s", in which "<" means little-endian and no padding
        // between the fields.
        EXPECT_EQ(map.PutStr(3, "xyz", high, low), 3);
        split(far, high, low);
        BasicArray<float> floats{{1, 3}};
        floats(1) = 3.0f;
        floats(2) = -0.5f;
        floats(3) = 1.0e-20f;
        EXPECT_EQ(map.PutSnglArray(3, 1, floats, high, low), 12);
        BasicArray<double> doubles{{0, 1}};
        // The doubles follow the three floats directly, at far + 12, and end at far + 28. That is
        // the least size the file must have grown to.
        doubles(0) = 6.02214076e23;
        doubles(1) = -0.0;
        EXPECT_EQ(map.PutDblArray(2, 0, doubles, high, low), 16);
    }
    const auto read = python_read(path, {"<d@0", "<f@10", "<i@" + std::to_string(g - 2),
                                         "<h3s@" + std::to_string(3 * g + 1), "<3f@" + std::to_string(far),
                                         "<2d@" + std::to_string(far + 12)});
    ASSERT_EQ(read.size(), 7u);
    EXPECT_EQ(std::stod(read[0]), -1.0e300);
    // Python widens the stored float to a double and prints that, about 0.10000000149. The
    // expected value is therefore the float 0.1f converted to double, not the double 0.1.
    EXPECT_EQ(std::stod(read[1]), static_cast<double>(0.1f));
    EXPECT_EQ(read[2], "-123456789");
    EXPECT_EQ(read[3], "-2 78797a");
    std::istringstream floats(read[4]);
    std::string word;
    for (float expected : {3.0f, -0.5f, 1.0e-20f}) {
        floats >> word;
        EXPECT_EQ(std::stod(word), static_cast<double>(expected));
    }
    // Compared as text because -0.0 == 0.0 is true for numbers, so a lost sign would go unnoticed.
    EXPECT_EQ(read[5], "6.02214076e+23 -0.0");
    EXPECT_GE(std::stoll(read[6]), far + 28);
}

TEST_F(CMapFileTest, ValuesPythonWritesAreReadInBothModes) {
    if (!have_python()) FAIL() << "no python3";
    const std::string path = dir.file("fromPython.bin");
    // The offsets are chosen to be awkward: the double is unaligned at 3, the 16-bit value lies
    // across a page boundary, and the text ends on the file's last byte. The text holds 0xff and a
    // zero byte, so it must come back by length and not stop at the zero.
    python_write(path, 3 * g, {"<d@3=1.25e-7", "<h@" + std::to_string(g - 1) + "=-32768",
                               "<4f@" + std::to_string(2 * g + 4) + "=1.5,-2.25,1e30,7",
                               "<5s@" + std::to_string(3 * g - 5) + "=414243ff00"});
    for (int32_t mode : {kFileMode, kMappedMode}) {
        SCOPED_TRACE(mode);
        CMapFile map;
        bool paged = false;
        ASSERT_TRUE(map.MapFile(mode, path, static_cast<int32_t>(g), paged));
        double real = 0;
        int32_t high = 0, low = 3;
        EXPECT_EQ(map.GetDbl(real, high, low), 8);
        EXPECT_EQ(real, 1.25e-7);
        int16_t small = 0;
        split(g - 1, high, low);
        EXPECT_EQ(map.GetInt(small, high, low), 2);
        EXPECT_EQ(small, -32768);
        BasicArray<float> floats{{1, 4}};
        split(2 * g + 4, high, low);
        EXPECT_EQ(map.GetSngArray(4, 1, floats, high, low), 16);
        EXPECT_EQ(floats(1), 1.5f);
        EXPECT_EQ(floats(2), -2.25f);
        EXPECT_EQ(floats(3), 1e30f);
        EXPECT_EQ(floats(4), 7.0f);
        std::string text;
        split(3 * g - 5, high, low);
        EXPECT_EQ(map.GetString(5, text, high, low), 5);
        EXPECT_EQ(text, std::string("ABC\xff\x00", 5));
        EXPECT_EQ(join(high, low), 3 * g);
    }
}

TEST_F(CMapFileTest, DestroyingTheObjectDetachesAndKeepsTheData) {
    if (!have_python()) FAIL() << "no python3";
    const std::string path = dir.file("destroy.bin");
    {
        CMapFile map;
        bool paged = false;
        // Four records of 16 bytes make 64, and the write at 60 fills the last four bytes, so the
        // size must stay 64. UnMapFile is not called; the destructor has to release the file and
        // keep what was written.
        ASSERT_TRUE(map.MapFileNew(kMappedMode, path, 4, 16, paged));
        int32_t high = 0, low = 60;
        EXPECT_EQ(map.PutLng(424242, high, low), 4);
    }
    const auto read = python_read(path, {"<i@60"});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], "424242");
    EXPECT_EQ(read[1], "64");
}

// ---- attaching ---------------------------------------------------------------------

TEST_F(CMapFileTest, AttachingFailsWithoutANameOrAFileToOpen) {
    CMapFile map;
    bool paged = true;
    EXPECT_FALSE(map.MapFile(kMappedMode, "", 0, paged));
    EXPECT_FALSE(paged);
    EXPECT_FALSE(map.MapFile(kFileMode, "", 0, paged));
    EXPECT_FALSE(map.MapFile(kMappedMode, dir.file("missing.bin"), 0, paged));
    // An empty file is refused in mapped mode because a mapping needs at least one byte. A missing
    // file is refused there too, whereas file mode, below, creates it.
    EXPECT_FALSE(map.MapFile(kMappedMode, dir.write("empty.bin", ""), 0, paged));
    EXPECT_EQ(map.hFile(), 0);

    EXPECT_TRUE(map.MapFile(kFileMode, dir.file("created.bin"), 0, paged));
    EXPECT_TRUE(fs::exists(dir.file("created.bin")));
    EXPECT_NE(map.hFile(), 0);
    EXPECT_TRUE(map.UnMapFile());
    EXPECT_EQ(map.hFile(), 0);
    EXPECT_EQ(map.MappedFile(), "");
}

TEST_F(CMapFileTest, MapFileNewEmptiesAndSizesTheFile) {
    const std::string path = dir.write("renew.bin", std::string(100, 'x'));
    CMapFile map;
    bool paged = false;
    // The 100 old bytes are dropped and the size becomes 3 * 1000 exactly, not rounded up to a
    // granularity block. The zero read below shows that none of the old text is left.
    ASSERT_TRUE(map.MapFileNew(kMappedMode, path, 3, 1000, paged));
    int32_t high = 0, low = 0;
    EXPECT_EQ(map.MappedSize(high, low), 1);
    EXPECT_EQ(low, 3000);
    int32_t value = -1;
    // MappedSize has just put the file size into high and low, so they are set to 0 again inside
    // the call. An assignment yields the variable itself, so GetLng can still advance it.
    EXPECT_EQ(map.GetLng(value, high = 0, low = 0), 4);
    EXPECT_EQ(value, 0);
    map.UnMapFile();
    EXPECT_EQ(fs::file_size(path), 3000u);
}

TEST_F(CMapFileTest, MappedSizeOfNothingIsZeroAndAboveTwoGigabytesStillCounts) {
    CMapFile map;
    int32_t high = 9, low = 9;
    EXPECT_EQ(map.MappedSize(high, low), 0);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(low, 0);

    // The size 2147483652 has bit 31 set, so its low half is negative while the high half is 0.
    // The value read below starts at 2^31 exactly, where a low half extended with its sign would
    // give a negative offset.
    const int64_t big = (int64_t{1} << 31) + 4;
    const std::string path = sparse_file("big.bin", big);
    bool paged = false;
    ASSERT_TRUE(map.MapFile(kMappedMode, path, 0, paged));
    EXPECT_EQ(map.MappedSize(high, low), 1);
    EXPECT_EQ(join(high, low), big);
    EXPECT_LT(low, 0);
    float value = 1;
    int32_t oh = 0, ol = 0;
    split(big - 4, oh, ol);
    EXPECT_EQ(map.GetSng(value, oh, ol), 4);
    EXPECT_EQ(value, 0.0f);
}

// A program started without standard input gets descriptor 0 for the first file
// it opens: a file attached on it is attached like any other, and detaching it
// closes it.
TEST_F(CMapFileTest, AFileOnDescriptorZeroIsAttachedAndDetachedLikeAnyOther) {
    const std::string path = dir.write("stdin.bin", std::string("\x05\x00\x00\x00", 4));
    // Standard input (when there is one) is set aside for the test and put back
    // whatever happens.
    struct SetAside {
        // This initializer runs before the constructor's body, so the copy exists before
        // descriptor 0 is closed. When there is no standard input, dup returns -1, and neither the
        // constructor nor the destructor does anything.
        int saved = ::dup(0);
        SetAside() {
            if (saved >= 0) ::close(0);
        }
        ~SetAside() {
            if (saved < 0) return;
            ::dup2(saved, 0);
            ::close(saved);
        }
    } standard_input;
    // Declared after standard_input and so destroyed before it: the map lets go of descriptor 0
    // before dup2 puts standard input back. In the other order the map's destructor could close
    // the restored one. The file takes number 0 because open returns the lowest free descriptor.
    CMapFile map;
    bool paged = true;
    ASSERT_TRUE(map.MapFile(kFileMode, path, 0, paged));
    struct stat on_zero {}, file {};
    ASSERT_EQ(::fstat(0, &on_zero), 0) << "the file did not take descriptor 0";
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    ASSERT_EQ(on_zero.st_ino, file.st_ino) << "another file took descriptor 0";
    int32_t value = 0, high = 0, low = 0;
    EXPECT_EQ(map.GetLng(value, high, low), 4);
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(map.UnMapFile());
    EXPECT_EQ(::fcntl(0, F_GETFD), -1) << "detaching leaves the file open";
    EXPECT_FALSE(map.UnMapFile());
}

// ---- the paged mapping ---------------------------------------------------------

TEST_F(CMapFileTest, PagedMappingIsOneViewAddressedByOffsets) {
    CMapFile map;
    bool paged = false;
    ASSERT_TRUE(map.MapFileTemp(10000, paged));
    EXPECT_TRUE(paged);
    EXPECT_TRUE(map.Paged());
    EXPECT_EQ(map.MappedFile(), "[Paged]");
    EXPECT_NE(map.BaseAddress(), 0);
    EXPECT_NE(map.hFile(), 0);

    const char source[] = "paged bytes";
    // The result is the offset after the range, 9980 + 12 = 9992, and 0 means that nothing was
    // copied. The twelve bytes are the eleven characters and the closing zero.
    EXPECT_EQ(map.PutRng(source, 9980, 12), 9992);
    char back[12] = {};
    map.GetRng(back, 9980, 12);
    EXPECT_STREQ(back, source);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(map.BaseAddress()) + 9980, source, 12), 0);
    // A range that ends on the mapping's last byte fits.
    EXPECT_EQ(map.PutRng(source, 9988, 12), 10000);
    char end[12] = {};
    map.GetRng(end, 9988, 12);
    EXPECT_STREQ(end, source);

    // Ranges outside the mapping copy nothing.
    EXPECT_EQ(map.PutRng(source, 9990, 12), 0);
    EXPECT_EQ(map.PutRng(source, -1, 4), 0);
    char untouched[4] = {'u', 'u', 'u', 'u'};
    map.GetRng(untouched, 9998, 4);
    EXPECT_EQ(std::string(untouched, 4), "uuuu");

    int32_t high = 0, low = 9996;
    EXPECT_EQ(map.PutLng(77, high, low), 4);
    int32_t value = 0;
    low = 9996;
    EXPECT_EQ(map.GetLng(value, high, low), 4);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(map.GetLng(value, high, low), -1);  // past the mapping: it never grows
    EXPECT_FALSE(map.MapFileView(0, 0, 100));
    EXPECT_FALSE(map.ExpandMapFile(0, 20000));

    EXPECT_TRUE(map.UnMapFile());
    EXPECT_FALSE(map.Paged());
    EXPECT_EQ(map.BaseAddress(), 0);
    map.GetRng(untouched, 0, 4);
    EXPECT_EQ(map.PutRng(source, 0, 4), 0);
    // An empty mapping is refused. paged is still true from the first MapFileTemp, so the check
    // below shows that a failed call clears it.
    EXPECT_FALSE(map.MapFileTemp(0, paged));
    EXPECT_FALSE(paged);
}

// ---- caller-held descriptors ----------------------------------------------------

TEST_F(CMapFileTest, OpenFileFailuresRaiseTheirNumbersAndTexts) {
    CMapFile map;
    const std::string existing = dir.write("exists.bin", "x");
    struct Case {
        std::string path;
        int32_t access, creation, buffer;
        int32_t number;
        std::string description;
    } cases[] = {
        {dir.file("never.bin"), 2, 0, 0, 45614, "OpenFile BufferSize must be > 0."},
        {dir.file("missing.bin"), 1, 0, 32768, 45604, "File not found."},
        {existing, 2, 1, 32768, 45603, "File already exists."},
        {dir.path().string(), 2, 0, 32768, 45602,
         "Error opening file.\r\nError " + std::to_string(EISDIR) + "\r\n" + std::strerror(EISDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        try {
            map.OpenFile(c.path, c.access, c.creation, 0, c.buffer);
            ADD_FAILURE() << "no error raised";
        } catch (const CMapFile::Error& error) {
            EXPECT_EQ(error.number(), c.number);
            EXPECT_EQ(std::string(error.what()), c.description);
        }
    }
    EXPECT_FALSE(fs::exists(dir.file("never.bin")));
}

TEST_F(CMapFileTest, DescriptorWritesAndReadsRoundTrip) {
    CMapFile map;
    const std::string path = dir.file("records.bin");
    int32_t out = map.OpenFile(path, 2);
    BasicArray<float> values{{1, 3}};
    values(1) = 1.0f;
    values(2) = 2.0f;
    values(3) = 3.0f;
    BasicArray<float> matrix{{1, 2}, {1, 3}};
    matrix(1, 2) = 21.0f;
    matrix(2, 2) = 22.0f;
    matrix(1, 3) = 31.0f;
    BasicArray<uint8_t> bytes{{0, 3}};
    bytes(0) = 'E';
    bytes(1) = 'N';
    bytes(2) = 'D';
    EXPECT_EQ(map.WriteSingleArray(out, 3, values), 12);
    // The arguments are a row and a count of values, not two dimensions. Writing starts at the
    // first element of row 2 and runs on into row 3: 21, 22, 31. From row 3 only two elements
    // remain, so a count of 3 is refused below.
    EXPECT_EQ(map.WriteSingleMatrix(out, 2, 3, matrix), 12);
    EXPECT_EQ(map.WriteBufferArray(out, 3, bytes), 3);
    EXPECT_EQ(map.WriteSingleArray(out, 4, values), -1);       // element 4 does not exist
    EXPECT_EQ(map.WriteSingleMatrix(out, 3, 3, matrix), -1);   // runs past the matrix
    EXPECT_EQ(map.WriteBufferArray(out, 5, bytes), -1);
    EXPECT_EQ(map.WriteBufferArray(out, 0, bytes), 0);  // nothing to write is no failure
    EXPECT_EQ(map.WriteSingleArray(out, 0, values), 0);
    EXPECT_EQ(map.WriteSingleArray(-1, 1, values), -1);  // the system refuses a closed descriptor
    // In file mode CloseFile returns no value. In mapped mode it returns 1 when the descriptor was
    // closed and 0 when it was not.
    EXPECT_FALSE(map.CloseFile(out).has_value());

    int32_t in = map.OpenFile(path, 1);
    EXPECT_EQ(map.SeekRecord(in, 2, 3), 0);  // record 2 of 3 values starts at byte 12
    BasicArray<float> back{{1, 3}};
    EXPECT_EQ(map.ReadSingleArray(in, 3, back), 12);
    EXPECT_EQ(back(1), 21.0f);
    EXPECT_EQ(back(2), 22.0f);
    EXPECT_EQ(back(3), 31.0f);
    BasicArray<float> rows{{1, 2}, {1, 2}};
    EXPECT_EQ(map.SeekRecord(in, 1, 1), 0);
    EXPECT_EQ(map.ReadSingleMatrix(in, 2, 2, rows), 8);
    EXPECT_EQ(rows(1, 2), 1.0f);
    EXPECT_EQ(rows(2, 2), 2.0f);
    EXPECT_EQ(map.ReadSingleMatrix(in, 3, 2, rows), -1);  // a row past the matrix
    EXPECT_EQ(map.ReadSingleMatrix(in, 2, 3, rows), -1);  // runs past the matrix
    EXPECT_EQ(rows(2, 2), 2.0f);
    // Record 7 of one value starts at 6 * 4 = 24 and the file has 27 bytes. The array read returns
    // the three bytes it got, where GetLng in file mode fails on a short read, so a caller must
    // compare the result with the size it asked for.
    EXPECT_EQ(map.SeekRecord(in, 7, 1), 0);
    EXPECT_EQ(map.ReadSingleArray(in, 3, back), 3);  // only "END" is left
    EXPECT_EQ(map.ReadSingleArray(in, 3, back), 0);  // at the end: no bytes, and no failure
    EXPECT_EQ(map.SeekRecord(in, 0, 1), -1);
    EXPECT_EQ(map.ReadSingleArray(-1, 1, back), -1);
    map.CloseFile(in);

    if (!have_python()) FAIL() << "no python3";
    const auto read = python_read(path, {"<6f3s@0"});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], "1.0 2.0 3.0 21.0 22.0 31.0 454e44");
}

TEST_F(CMapFileTest, OpenFileForAppendingWritesAtTheEnd) {
    CMapFile map;
    const std::string path = dir.write("append.bin", "abc");
    int32_t handle = map.OpenFile(path, 3);
    BasicArray<uint8_t> bytes{{0, 1}};
    bytes(0) = 'd';
    bytes(1) = 'e';
    EXPECT_EQ(map.WriteBufferArray(handle, 2, bytes), 2);
    map.CloseFile(handle);
    EXPECT_EQ(testsupport::TempDir::read(path), "abcde");
}

TEST_F(CMapFileTest, RecordOffsets) {
    CMapFile map;
    const std::string path = sparse_file("seek.bin", 100);
    const int32_t handle = map.OpenFile(path, 1);
    struct Case {
        int32_t record, length;
        int64_t byte;
    } seeks[] = {{1, 5, 0}, {2, 5, 20}, {3, 1, 8}};
    for (const auto& c : seeks) {
        EXPECT_EQ(map.SeekRecord(handle, c.record, c.length), 0);
        EXPECT_EQ(::lseek(handle, 0, SEEK_CUR), c.byte) << c.record;
    }
    int32_t dummy = handle;
    map.CloseFile(dummy);

    struct MapCase {
        int32_t record, length, bytes_per_value;
        int64_t offset;
    } offsets[] = {{1, 100, 4, 0}, {2, 100, 4, 400}, {100000, 10000, 8, int64_t{99999} * 80000}};
    for (const auto& c : offsets) {
        int32_t high = -7, low = -7;
        map.MMap_seek(c.record, c.length, c.bytes_per_value, high, low);
        EXPECT_EQ(join(high, low), c.offset);
    }
}

TEST_F(CMapFileTest, SeekEndMovesOnlyInMappedFileMode) {
    const std::string path = dir.write("end.bin", "0123456789");
    CMapFile map;
    int32_t handle = map.OpenFile(path, 1);
    // What SeekEnd does depends on the mode of the object, not on the handle passed in. The handle
    // belongs to end.bin all along; mapping the unrelated any.bin is what makes the second call
    // move it to byte 10.
    map.SeekEnd(handle);  // file mode: nothing
    EXPECT_EQ(::lseek(handle, 0, SEEK_CUR), 0);

    bool paged = false;
    ASSERT_TRUE(map.MapFile(kMappedMode, sparse_file("any.bin", g), 0, paged));
    map.SeekEnd(handle);
    EXPECT_EQ(::lseek(handle, 0, SEEK_CUR), 10);
    EXPECT_EQ(map.CloseFile(handle), 1);
    EXPECT_EQ(map.CloseFile(handle), 0);
    try {
        map.SeekEnd(handle);
        ADD_FAILURE() << "no error raised";
    } catch (const CMapFile::Error& error) {
        EXPECT_EQ(error.number(), 45605);
        EXPECT_EQ(std::string(error.what()),
                  "Seek Error.\r\nError " + std::to_string(EBADF) + "\r\n" + std::strerror(EBADF));
    }
}

TEST_F(CMapFileTest, CloseFileNeverClosesTheObjectsOwnMappingAndDetachesItsOwnFile) {
    CMapFile map;
    bool paged = false;
    ASSERT_TRUE(map.MapFile(kMappedMode, sparse_file("own.bin", g), 0, paged));
    int32_t own = map.hFile();
    // In mapped mode the object's own descriptor is refused with 0. The expansion that follows
    // shows that it is still open, since the file has to be resized through the attachment.
    EXPECT_EQ(map.CloseFile(own), 0);
    int32_t value = 0, high = 0, low = 0;
    EXPECT_TRUE(map.ExpandMapFile(0, static_cast<int32_t>(2 * g)));
    EXPECT_EQ(map.GetLng(value, high, low), 4);

    // Attaching another file needs no UnMapFile first, although a mapping is still held. In file
    // mode CloseFile on the object's own descriptor detaches it too, so hFile is 0, reads fail and
    // UnMapFile finds nothing to release.
    ASSERT_TRUE(map.MapFile(kFileMode, dir.write("mine.bin", "abcd"), 0, paged));
    int32_t stream = map.hFile();
    EXPECT_FALSE(map.CloseFile(stream).has_value());
    EXPECT_EQ(map.hFile(), 0);
    low = 0;
    EXPECT_EQ(map.GetLng(value, high, low), -1);
    EXPECT_FALSE(map.UnMapFile());
}

} // namespace
