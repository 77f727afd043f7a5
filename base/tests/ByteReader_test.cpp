// Byte reader and writer: little-endian decoding, short reads, fixed texts,
// patching, float images against Python's struct module, and the whole-file
// and atomic-write helpers.
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/FileBytes.h"

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include <sys/stat.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// One value decoded from its stored bytes: the reader must give `expected`
// and the writer must give back the same bytes.
struct DecodeCase {
    const char* name;
    Bytes bytes;
    // It returns the value as text, so one table can hold cases of every width. A case that reads
    // several values joins them with "|".
    std::function<std::string(base::ByteReader&)> read;      // reads and prints
    std::function<void(base::ByteWriter&)> write;            // writes the same value
    std::string expected;
};

// Floats are written with max_digits10 digits (9 for float, 17 for double), enough to tell any two
// neighbouring values apart, so -1e32f prints as -1.00000003e+32. The precision has no effect on
// integers.
template <class T>
std::string print(T v)
{
    std::ostringstream out;
    out.precision(std::numeric_limits<T>::max_digits10);
    // A stream writes one-byte types as characters. The cast makes 0xFF of a u8 print as 255 and
    // 0x80 of an i8 as -128.
    if constexpr (sizeof(T) == 1)
        out << static_cast<int>(v);
    else
        out << v;
    return out.str();
}

TEST(ByteReaderTest, DecodesAndEncodesLittleEndianValues)
{
    // The bytes stand lowest first: 34 12 is 0x1234, which is 4660. Signed values are two's
    // complement, so FE FF is 0xFFFE and reads as -2.
    const std::vector<DecodeCase> cases = {
        {"u8 max", {0xFF}, [](auto& r) { return print(r.u8()); }, [](auto& w) { w.u8(255); }, "255"},
        {"i8 min", {0x80}, [](auto& r) { return print(r.i8()); }, [](auto& w) { w.i8(-128); }, "-128"},
        {"i16 -2", {0xFE, 0xFF}, [](auto& r) { return print(r.i16()); }, [](auto& w) { w.i16(-2); }, "-2"},
        {"i16 min", {0x00, 0x80}, [](auto& r) { return print(r.i16()); }, [](auto& w) { w.i16(-32768); }, "-32768"},
        {"u16 0x1234", {0x34, 0x12}, [](auto& r) { return print(r.u16()); }, [](auto& w) { w.u16(0x1234); }, "4660"},
        {"i32 -32767", {0x01, 0x80, 0xFF, 0xFF}, [](auto& r) { return print(r.i32()); },
         [](auto& w) { w.i32(-32767); }, "-32767"},
        {"u32 max", {0xFF, 0xFF, 0xFF, 0xFF}, [](auto& r) { return print(r.u32()); },
         [](auto& w) { w.u32(0xFFFFFFFFu); }, "4294967295"},
        {"i64 min", {0, 0, 0, 0, 0, 0, 0, 0x80}, [](auto& r) { return print(r.i64()); },
         [](auto& w) { w.i64(std::numeric_limits<std::int64_t>::min()); }, "-9223372036854775808"},
        {"u64", {1, 2, 3, 4, 5, 6, 7, 8}, [](auto& r) { return print(r.u64()); },
         [](auto& w) { w.u64(0x0807060504030201ull); }, "578437695752307201"},
        // -1e32, the missing-value marker of 4-byte reals.
        {"f32 -1e32", {0xAE, 0xC5, 0x9D, 0xF4}, [](auto& r) { return print(r.f32()); },
         [](auto& w) { w.f32(-1e32f); }, "-1.00000003e+32"},
        {"f32 1.5", {0x00, 0x00, 0xC0, 0x3F}, [](auto& r) { return print(r.f32()); }, [](auto& w) { w.f32(1.5f); }, "1.5"},
        {"f64 -1e32", {0x17, 0x6E, 0x05, 0xB5, 0xB5, 0xB8, 0x93, 0xC6}, [](auto& r) { return print(r.f64()); },
         [](auto& w) { w.f64(-1e32); }, "-1.0000000000000001e+32"},
        {"f64 0.1", {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, [](auto& r) { return print(r.f64()); },
         [](auto& w) { w.f64(0.1); }, "0.10000000000000001"},
        {"f64 -0.0", {0, 0, 0, 0, 0, 0, 0, 0x80}, [](auto& r) { return print(r.f64()); },
         [](auto& w) { w.f64(-0.0); }, "-0"},
        // Runs of bytes taken after a value, from where that value ended.
        {"raw after u8", {0x07, 'a', 'b', 'c'},
         [](auto& r) {
             // The first value is read in a statement of its own because C++ leaves open which
             // operand of + is evaluated first. In one expression, raw(3) could run before u8()
             // and take the wrong bytes.
             const std::string first = print(r.u8());
             return first + "|" + r.raw(3);
         },
         [](auto& w) { w.u8(7); w.raw("abc"); }, "7|abc"},
        {"text after i16", {0x05, 0x00, 'x', 'y', ' ', ' '},
         [](auto& r) {
             // Read separately for the same reason as above. text(4) then consumes all four bytes
             // "xy  " and returns them without the padding, so the reader still ends at the end of
             // the data.
             const std::string first = print(r.i16());
             return first + "|" + r.text(4);
         },
         [](auto& w) { w.i16(5); w.text("xy", 4); }, "5|xy"},
        {"bytes after u16", {0x01, 0x00, 0x09, 0x08},
         [](auto& r) {
             std::string out = print(r.u16());
             for (std::uint8_t b : r.bytes(2)) out += "|" + print(b);
             return out;
         },
         [](auto& w) { w.u16(1); w.bytes(Bytes{9, 8}); }, "1|9|8"},
        {"read_into after u8", {0x03, 0x0A, 0x0B},
         [](auto& r) {
             std::string out = print(r.u8());
             std::array<std::uint8_t, 2> rest{};
             // The number of bytes to read comes from the size of the array, here the two that
             // remain after the u8.
             r.read_into(rest);
             for (std::uint8_t b : rest) out += "|" + print(b);
             return out;
         },
         [](auto& w) { w.u8(3); w.bytes(Bytes{10, 11}); }, "3|10|11"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        base::ByteReader reader(c.bytes);
        EXPECT_EQ(c.read(reader), c.expected);
        // A read that returned the right value but consumed too few bytes would pass the
        // comparison above and fail here.
        EXPECT_TRUE(reader.at_end());
        base::ByteWriter writer;
        c.write(writer);
        EXPECT_EQ(writer.data(), c.bytes);
    }
}

// Each read that needs more bytes than remain throws ShortRead naming the
// offset and size, and leaves the position where it was.
TEST(ByteReaderTest, ShortReadsThrowAndKeepThePosition)
{
    // A read of `wanted` bytes is tried at offset `start` of `data_size` bytes, and fewer than
    // that remain. For "text of 20 from 12", 16 - 4 leaves 12 bytes.
    struct ShortCase {
        const char* name;
        std::size_t data_size;
        std::size_t start;
        std::function<void(base::ByteReader&)> read;
        // For a seek this is the distance from the present position, not the target offset: from 2
        // to 9 is 7.
        std::size_t wanted;
    };
    const std::vector<ShortCase> cases = {
        {"i32 from 3 bytes", 3, 0, [](auto& r) { r.i32(); }, 4},
        {"f64 at offset 4 of 10", 10, 4, [](auto& r) { r.f64(); }, 8},
        {"u8 at the end", 5, 5, [](auto& r) { r.u8(); }, 1},
        {"i16 from empty data", 0, 0, [](auto& r) { r.i16(); }, 2},
        {"text of 20 from 12", 16, 4, [](auto& r) { r.text(20); }, 20},
        {"raw beyond the end", 8, 7, [](auto& r) { r.raw(2); }, 2},
        {"bytes beyond the end", 8, 0, [](auto& r) { r.bytes(9); }, 9},
        {"skip beyond the end", 8, 6, [](auto& r) { r.skip(3); }, 3},
        {"seek beyond the end", 8, 2, [](auto& r) { r.seek(9); }, 7},
        {"read_into beyond the end", 4, 1, [](auto& r) {
             std::array<std::uint8_t, 4> out{};
             r.read_into(out);
         }, 4},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Parentheses make data_size copies of 0x41; braces would make a list of two bytes. The
        // content does not matter, only the length.
        const Bytes data(c.data_size, 0x41);
        base::ByteReader reader(data, "grid.grd");
        // This stands outside the try block, so going to the start must itself succeed, even where
        // the start equals the size (5 of 5, and 0 of 0): the end is a valid position.
        reader.seek(c.start);
        try {
            c.read(reader);
            // Reached only if the read did not throw. The failure is not fatal, so the position is
            // still checked and the remaining cases still run.
            ADD_FAILURE() << "no ShortRead";
        } catch (const base::ShortRead& e) {
            // The offset is where the read started, not where the data ran out. The message has to
            // carry the same offset along with the name given to the reader.
            EXPECT_EQ(e.offset(), c.start);
            EXPECT_EQ(e.wanted(), c.wanted);
            EXPECT_EQ(e.size(), c.data_size);
            const std::string what = e.what();
            EXPECT_NE(what.find("grid.grd"), std::string::npos) << what;
            EXPECT_NE(what.find("offset " + std::to_string(c.start)), std::string::npos) << what;
        }
        EXPECT_EQ(reader.position(), c.start);
    }

    // The non-throwing form reports the same condition without moving.
    const Bytes three = {1, 2, 3};
    base::ByteReader reader(three);
    // The 99 is a marker: a failed try_read must leave its output as it was, not set it to zero or
    // to the bytes that were there.
    std::int32_t big = 99;
    EXPECT_FALSE(reader.try_read(big));
    EXPECT_EQ(big, 99);
    std::int16_t small = 0;
    EXPECT_TRUE(reader.try_read(small));
    // The bytes 1 and 2 give 0x0201, so the failed four-byte read before did not move the
    // position. One byte is left after this, which the last two checks rely on.
    EXPECT_EQ(small, 0x0201);
    EXPECT_EQ(reader.position(), 2u);
    EXPECT_FALSE(reader.can_read(2));
    EXPECT_TRUE(reader.can_read(1));
}

TEST(ByteReaderTest, FixedTextsAreBlankPaddedAndCutAtNul)
{
    struct TextCase {
        std::string stored;
        std::string text;
    };
    // Cutting at the NUL comes before trimming. "x \0" and three blanks is first cut to "x " and
    // then trimmed to "x"; the other order would keep the blank before the NUL. Leading blanks and
    // a trailing TAB stay.
    const std::vector<TextCase> cases = {
        {"Frame     ", "Frame"},
        {"  lead    ", "  lead"},
        {"ab\0cd     ", "ab"},
        {std::string("x \0   ", 6), "x"},
        {"          ", ""},
        {"full", "full"},
        {"tab\t  ", "tab\t"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.stored);
        base::ByteReader reader(std::string_view(c.stored));
        // The whole stored width is read as one field. The free function must then give the same
        // result for the same bytes.
        EXPECT_EQ(reader.text(c.stored.size()), c.text);
        EXPECT_EQ(base::trim_fixed_text(c.stored), c.text);
    }

    base::ByteWriter writer;
    writer.text("Major Mesh", 6);   // cut
    writer.text("Lab", 6);          // padded
    writer.raw("|");
    // Each text takes exactly 6 bytes: "Major Mesh" is cut to "Major " with its blank, and "Lab"
    // is padded to "Lab   ". The "|" makes the trailing blanks visible in the comparison.
    EXPECT_EQ(writer.str(), "Major Lab   |");

    std::array<char, 5> field{};
    base::fill_fixed_text(field, "ab");
    // The field is filled to its full size with blanks and has no terminating NUL, so the string
    // must be built with an explicit length.
    EXPECT_EQ(std::string(field.data(), field.size()), "ab   ");
}

TEST(ByteWriterTest, PatchesEarlierValuesWithinWhatWasWritten)
{
    base::ByteWriter writer;
    writer.i32(0);  // record length, known at the end
    writer.i16(1200);
    writer.f32(2.5f);
    // At this point 4 + 2 + 4 = 10 bytes are written, so the length stored is 6, the bytes after
    // the length field itself. The patch comes before the fill, which is therefore not counted.
    writer.patch<std::int32_t>(0, static_cast<std::int32_t>(writer.size() - 4));
    writer.fill(2, 0xAA);

    base::ByteReader reader(writer.data());
    EXPECT_EQ(reader.i32(), 6);
    EXPECT_EQ(reader.i16(), 1200);
    EXPECT_EQ(reader.f32(), 2.5f);
    EXPECT_EQ(reader.u16(), 0xAAAA);

    // With 12 bytes written, a four-byte patch at offset 9 would end at 13. A patch must lie
    // wholly within the written bytes and never extends them; the last single byte, at offset 11,
    // can still be patched.
    EXPECT_THROW(writer.patch<std::int32_t>(writer.size() - 3, 1), std::out_of_range);
    EXPECT_THROW(writer.patch<std::uint8_t>(writer.size(), 1), std::out_of_range);
    EXPECT_NO_THROW(writer.patch<std::uint8_t>(writer.size() - 1, 1));

    // take hands over the 12 bytes and leaves the writer empty.
    const Bytes taken = writer.take();
    EXPECT_EQ(taken.size(), 12u);
    EXPECT_EQ(writer.size(), 0u);
}

// Python's struct module gives the independent little-endian images of the
// same numbers.
TEST(ByteWriterTest, ImagesMatchPythonStruct)
{
    // Without Python the test fails here; it is not skipped.
    ASSERT_TRUE(oracle::python_has_module("struct")) << "/usr/bin/python3 is not available";
    testsupport::TempDir dir;
    const std::string out = dir.file("struct.bin");
    // The "<" in each format selects little-endian order without padding, so the file is 48 bytes
    // of doubles, 24 of floats and 29 of integers. The writer calls below must keep the same
    // values in the same order.
    const std::string script =
        "import struct,sys\n"
        "v=[0.1,-1e32,1.7976931348623157e308,5e-324,-0.0,123456.789]\n"
        "data=b''.join(struct.pack('<d',x) for x in v)\n"
        "data+=b''.join(struct.pack('<f',x) for x in v[:2]+[3.4028234663852886e38,1.401298464324817e-45,-0.0,123456.789])\n"
        "data+=struct.pack('<hHiIqQb',-32767,65535,-2147483648,4294967295,-2,2**64-1,-128)\n"
        "open(sys.argv[1],'wb').write(data)\n";
    ASSERT_TRUE(oracle::run_python(dir, script, out).has_value());

    const std::vector<double> values = {0.1, -1e32, 1.7976931348623157e308, 5e-324, -0.0, 123456.789};
    base::ByteWriter writer;
    for (double v : values)
        writer.f64(v);
    // The first two are values of the double list again; then come the largest float and the
    // smallest subnormal one, in place of the double limits, which a float cannot hold.
    for (float v : {0.1f, -1e32f, 3.4028234663852886e38f, 1.401298464324817e-45f, -0.0f, 123456.789f})
        writer.f32(v);
    writer.i16(-32767);
    writer.u16(65535);
    writer.i32(std::numeric_limits<std::int32_t>::min());
    writer.u32(4294967295u);
    writer.i64(-2);
    writer.u64(std::numeric_limits<std::uint64_t>::max());
    writer.i8(-128);
    EXPECT_EQ(writer.data(), base::read_file_bytes(out));

    const Bytes image = base::read_file_bytes(out);
    base::ByteReader reader(image);
    // The doubles are at the start of the image, so they can be read back without first passing
    // over anything.
    for (double v : values) {
        const double got = reader.f64();
        EXPECT_EQ(got, v);
        // -0.0 == 0.0 is true, so the comparison above would not notice a lost sign.
        EXPECT_EQ(std::signbit(got), std::signbit(v));
    }
}

TEST(FileBytesTest, ReadingReportsMissingFilesAndFolders)
{
    testsupport::TempDir dir;
    // The explicit length keeps the NUL and the "b" after it; both read functions must return all
    // three bytes.
    const std::string path = dir.write("data.bin", std::string("a\0b", 3));
    EXPECT_EQ(base::read_file_text(path), std::string("a\0b", 3));
    EXPECT_EQ(base::read_file_bytes(path), (Bytes{'a', 0, 'b'}));
    // An empty file is a valid result with no bytes, not an error.
    EXPECT_TRUE(base::read_file_bytes(dir.write("empty.bin", "")).empty());

    struct Failure {
        std::string path;
        std::string reason;
    };
    const std::vector<Failure> failures = {
        {dir.file("missing.bin"), "No such file or directory"},
        {dir.path().string(), "it is a folder"},
        // Opens, but its first read fails (address 0 of the process is unmapped).
        {"/proc/self/mem", "Cannot read the file"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.path);
        try {
            base::read_file_bytes(f.path);
            ADD_FAILURE() << "no FileError";
        } catch (const base::FileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(f.path), std::string::npos) << what;
            EXPECT_NE(what.find(f.reason), std::string::npos) << what;
            EXPECT_EQ(e.path(), f.path);
        }
    }
}

// Counts the direct entries of a folder, hidden ones included, without going into subfolders; a
// symbolic link counts as one. The `{}` is the end iterator. The tests use it to see that no
// temporary file was left behind.
std::size_t entries_in(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(FileBytesTest, AtomicWriteReplacesAndKeepsPermissions)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("model.txt", "old content");
    // The mode is set on the old file, so the check after the write shows whether the new content
    // took it over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    base::write_file_atomic(path, std::string_view("new"));
    EXPECT_EQ(base::read_file_text(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries_in(dir.path()), 1u);  // no temporary file left

    const Bytes bytes = {0, 1, 2, 255};
    const std::string fresh = dir.file("fresh.bin");
    base::write_file_atomic(fresh, bytes);
    EXPECT_EQ(base::read_file_bytes(fresh), bytes);

    // Writing through a symbolic link replaces the file it points to.
    const std::filesystem::path link = dir.path() / "link.txt";
    // The link's target is relative and is resolved from the folder of the link, not from the
    // current directory.
    std::filesystem::create_symlink("model.txt", link);
    base::write_file_atomic(link, std::string_view("through the link"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(base::read_file_text(path), "through the link");

    // A target that cannot be replaced (a folder) fails cleanly.
    std::filesystem::create_directory(dir.path() / "sub");
    EXPECT_THROW(base::write_file_atomic(dir.path() / "sub", std::string_view("x")), base::FileError);
    // Missing parent folders are not created; the entry count below would include "no" if they
    // were.
    EXPECT_THROW(base::write_file_atomic(dir.path() / "no" / "such" / "folder.txt", std::string_view("x")),
                 base::FileError);
    EXPECT_EQ(entries_in(dir.path()), 4u);  // model.txt, fresh.bin, link.txt, sub
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
}

TEST(FileBytesTest, AtomicFileLeavesTheTargetUntilCommit)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("grid.asc", "good grid");
    {
        base::AtomicFile file(path);
        file.stream() << "half written";
        // The text written so far goes to another file, so a reader of the path still sees the
        // complete old content.
        EXPECT_EQ(base::read_file_text(path), "good grid");
    }  // destroyed without commit
    EXPECT_EQ(base::read_file_text(path), "good grid");
    EXPECT_EQ(entries_in(dir.path()), 1u);

    {
        base::AtomicFile file(path);
        // The numbers 0 to 19999 with their line ends make 108890 bytes.
        for (int i = 0; i < 20000; ++i)  // more than one buffer
            file.stream() << i << '\n';
        file.commit();
    }
    const std::string text = base::read_file_text(path);
    // Checking both the first and the last lines shows a lost beginning as well as a tail that was
    // not flushed before the commit.
    EXPECT_EQ(text.substr(0, 4), "0\n1\n");
    EXPECT_EQ(text.substr(text.size() - 6), "19999\n");
    EXPECT_EQ(entries_in(dir.path()), 1u);

    // The error comes from the constructor already, before anything is written.
    EXPECT_THROW(base::AtomicFile(dir.path() / "missing" / "x.txt"), base::FileError);
}

// Direct writes: only whole pages whose memory lies at the same place within
// a page as in the file go past the file cache; everything else, and every
// mix of the two over the same pages, must read back as plain writes would.
TEST(FileBytesTest, DirectWritesReadBackAsPlainWrites)
{
    constexpr std::size_t page = base::PositionedAtomicFile::kDirectWriteAlignment;
    struct Case {
        const char* what;
        std::int64_t offset;
        std::size_t count;
        // When this equals the file offset modulo the page size, whole pages in the range can be
        // written directly. In the case with offset 512 and shift 1024 they differ, so no page
        // qualifies.
        std::size_t memory_shift;  // place of the data within a page of memory
    };
    const std::vector<Case> cases = {
        {"whole pages only", 2 * page, 3 * page, 0},
        {"partial pages at both ends", 512, 3 * page + 100, 512},
        {"inside one page", 700, 2000, 700},
        {"memory at another place in its page", 512, 3 * page, 1024},
        {"over pages written before", page + 300, 4 * page, 300},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("out.bin", "older");
        // Memory holding the bytes at the asked place within a page.
        std::vector<char> memory(c.count + 2 * page);
        const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(memory.data()) % page;
        // Moves on to the next page border and then by the shift. The outer modulo gives 0 instead
        // of a whole page when the memory is already aligned. The two extra pages allocated cover
        // both moves.
        char* data = memory.data() + (page - misalignment) % page + c.memory_shift;
        Bytes expected(8 * page, 0);
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = static_cast<std::uint8_t>(i * 7 + 1);
        for (std::size_t i = 0; i < c.count; ++i) {
            data[i] = static_cast<char>(i * 13 + 5);
            // The expected content is the background pattern with the written range laid over it,
            // so bytes just outside the range are checked too.
            expected[static_cast<std::size_t>(c.offset) + i] = static_cast<std::uint8_t>(data[i]);
        }
        {
            base::PositionedAtomicFile file(path);
            // The file first holds a pattern over all of it, cached and not yet on disk.
            Bytes before(8 * page);
            // This must stay the same formula as the background in `expected`.
            for (std::size_t i = 0; i < before.size(); ++i)
                before[i] = static_cast<std::uint8_t>(i * 7 + 1);
            file.write_at(0, before.data(), before.size());
            file.write_direct(c.offset, data, c.count);
            // Direct writes too must go to the temporary file: the target keeps its old content
            // until the commit.
            EXPECT_EQ(base::read_file_text(path), "older");
            file.commit();
        }
        EXPECT_EQ(base::read_file_bytes(path), expected);
        EXPECT_EQ(entries_in(dir.path()), 1u);
    }

    // A file made by direct writes alone, growing past its end, the pages written backwards.
    const std::string path = dir.file("grown.bin");
    std::vector<char> memory(6 * page);
    // Same alignment step as above. Up to a page is lost to it, and 512 bytes and two pages of
    // data follow, which fit in the six pages.
    char* data = memory.data() + (page - reinterpret_cast<std::uintptr_t>(memory.data()) % page) % page;
    Bytes expected(4 * page + 512);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<std::uint8_t>(i * 3 + 2);
    {
        base::PositionedAtomicFile file(path);
        // Piece 1 is written first, at 512 + 2 pages, while the file is still empty; piece 0 then
        // fills the two pages before it.
        for (int piece = 1; piece >= 0; --piece) {
            const std::size_t at = 512 + static_cast<std::size_t>(piece) * 2 * page;
            // The data starts 512 bytes into a page, as each piece does in the file. The second
            // piece overwrites this same memory, so write_direct must no longer need it once it
            // has returned.
            std::copy_n(expected.begin() + static_cast<std::ptrdiff_t>(at), 2 * page, data + 512);
            file.write_direct(static_cast<std::int64_t>(at), data + 512, 2 * page);
        }
        // The first 512 bytes are written last; with them the pieces cover the file without a gap.
        file.write_at(0, expected.data(), 512);
        file.commit();
    }
    EXPECT_EQ(base::read_file_bytes(path), expected);
}

} // namespace
