// ISFILEUNIX, FOPEN / FCREAT / FCLOSE and RDLINE on files the tests write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

using namespace std::string_literals;

// Runs the file calls on small files in a temporary folder and checks their return values, the
// bytes read or written and the contents left on disk. The wrappers pass a std::string as pointer
// and length, so a test can add blanks to a name or pass an odd one as it stands. Open handles
// outlive the test that opened them, and several tests expect the numbers to start at 101. Each
// test that opens a file therefore ends by closing its handles, singly with FCLOSE or together
// with close_all_byte_streams.
int32_t isfileunix(const std::string& path) { return ISFILEUNIX(path.data(), static_cast<int32_t>(path.size())); }

int32_t fopen_handle(const std::string& path) {
    // FOPEN takes its third argument by address, so a named object is needed; a literal 0 would be
    // passed as a null pointer.
    const int32_t unused = 0;
    return FOPEN(path.data(), static_cast<int32_t>(path.size()), &unused);
}

struct LineEndingCase {
    const char* what;
    // A std::string, so that a case may hold NUL bytes. Those literals carry the s suffix, as a
    // plain literal starting with \0 would give an empty file.
    std::string bytes;
    // 0 for CR LF, 1 for LF, 2 for CR, and -1 when the first CR and the first LF stand apart or
    // neither is found in the first 1024 bytes.
    int32_t expected;
};

TEST(FileServices, IsFileUnixTellsTheLineEndingFromTheFirstCrAndLf) {
    // In "abc\na\r\n" the first LF is byte 4 and the first CR byte 6, so they form no pair and the
    // answer is -1. With 1023 x's before CR LF, the CR is byte 1024 and the LF byte 1025, outside
    // the part looked at, which gives 2 and not 0.
    const std::vector<LineEndingCase> cases = {
        {"CR LF", "abc\r\nabc", 0},
        {"LF", "abc\n", 1},
        {"CR", "abc\rabc", 2},
        {"LF before the first CR", "abc\na\r\n", -1},
        {"CR LF first, LF later", "a\r\nb\nc\n", 0},
        {"CR and LF apart", "a\rb\nc", -1},
        {"LF CR", "ab\n\rcd", -1},
        {"no line ending", "abcdef", -1},
        {"binary with NULs", "\0\1\2\3\xff\xfe"s, -1},
        {"binary with a LF", "\0\1\n\xff"s, 1},
        {"line ending beyond byte 1024", std::string(1500, 'x') + "\n" + std::string(499, 'y'), -1},
        {"line ending at byte 1024", std::string(1023, 'x') + "\n" + std::string(10, 'y'), 1},
        {"CR at byte 1024, LF after it", std::string(1023, 'x') + "\r\n", 2},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("probe.txt", c.bytes);
        EXPECT_EQ(isfileunix(path), c.expected) << c.what;
        EXPECT_EQ(testsupport::TempDir::read(path), c.bytes) << "the file is left as it was";
    }
}

TEST(FileServices, IsFileUnixGivesMinusOneForMissingEmptyAndFolderNames) {
    testsupport::TempDir dir;
    const std::string missing = dir.file("missing.txt");
    EXPECT_EQ(isfileunix(missing), -1);
    EXPECT_FALSE(std::filesystem::exists(missing)) << "nothing is created";
    EXPECT_EQ(isfileunix(dir.write("empty.txt", "")), -1);
    EXPECT_EQ(isfileunix(dir.path().string()), -1);
    // The blanks are added after the file is written: the name on disk has none, while the length
    // passed to ISFILEUNIX counts them.
    const std::string padded = dir.write("unix.txt", "a\nb\n") + "    ";
    EXPECT_EQ(isfileunix(padded), 1) << "trailing blanks are not part of the name";
}

TEST(FileServices, FopenHandsOutTheLowestFreeHandleFrom101) {
    testsupport::TempDir dir;
    const std::string path = dir.write("data.bin", "0123456789");
    const int32_t first = fopen_handle(path);
    const int32_t second = fopen_handle(path);
    EXPECT_EQ(first, 101);
    EXPECT_EQ(second, 102);
    // Closing 101 while 102 stays open leaves a gap, so the next FOPEN shows that the lowest free
    // number is taken and not the next one up, 103.
    EXPECT_EQ(FCLOSE(&first), 0);
    EXPECT_EQ(fopen_handle(path), 101) << "a closed handle is handed out again";
    EXPECT_EQ(fopen_handle(dir.file("missing.bin")), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.bin")));
    EXPECT_EQ(fopen_handle(dir.path().string()), -1) << "a folder is not a file";
    // Nothing here opened 555, yet FCLOSE gives 0, so a result of 0 does not prove that a file was
    // open.
    const int32_t never_opened = 555;
    EXPECT_EQ(FCLOSE(&never_opened), 0);
    // 101 and 102 are still open at this point. Left so, the next test would be given 103 where it
    // expects 101.
    gridfile::close_all_byte_streams();
}

TEST(FileServices, FopenRefusesOnceEveryHandleIsInUse) {
    testsupport::TempDir dir;
    const std::string path = dir.write("data.bin", "x");
    // The loop variable is also the handle expected, which holds only if nothing is open at the
    // start. ASSERT stops at the first wrong number, since the refusal tested next means nothing
    // unless the range is full.
    for (int32_t handle = gridfile::kFirstOpenHandle; handle <= gridfile::kLastOpenHandle; ++handle)
        ASSERT_EQ(fopen_handle(path), handle);
    EXPECT_EQ(fopen_handle(path), -1);
    gridfile::close_all_byte_streams();
    EXPECT_EQ(fopen_handle(path), 101);
    gridfile::close_all_byte_streams();
}

int32_t fcreat_handle(const std::string& path) {
    const int32_t unused = 0;
    return FCREAT(path.data(), static_cast<int32_t>(path.size()), &unused);
}

TEST(FileServices, FcreatTakesAFreeHandleCreatesMissingFilesAndKeepsExistingOnes) {
    testsupport::TempDir dir;
    // FOPEN takes 101 first, so that FCREAT has to pass over a handle held by the other call: both
    // draw on one range of numbers.
    const int32_t opened = fopen_handle(dir.write("open.bin", "x"));
    ASSERT_EQ(opened, 101);

    const std::string fresh = dir.file("new.bin");
    const int32_t created = fcreat_handle(fresh);
    EXPECT_EQ(created, 102) << "the lowest handle FOPEN has not taken";
    EXPECT_TRUE(std::filesystem::exists(fresh)) << "created empty at once";
    // Positions count from 1. A and B go to bytes 3 and 4 of an empty file and C later to byte 5;
    // bytes 1 and 2 were never written and read back as NUL, which gives the five bytes compared
    // below.
    EXPECT_TRUE(gridfile::write_bytes_at(created, 3, "AB", 2));

    const std::string kept = dir.write("kept.bin", "abcdef");
    const int32_t second = fcreat_handle(kept);
    EXPECT_EQ(second, 103) << "two created files are open at once on their own handles";
    char read[3] = {};
    EXPECT_TRUE(gridfile::read_bytes_at(second, 4, read, 3));
    EXPECT_EQ(std::string(read, 3), "def");
    // Byte 7 is one past the end of the six bytes, so this write lengthens the file instead of
    // replacing anything.
    EXPECT_TRUE(gridfile::write_bytes_at(second, 7, "g", 1));
    EXPECT_TRUE(gridfile::write_bytes_at(created, 5, "C", 1)) << "the first file is still open";
    // The handles are closed before the contents are compared, so that the result does not hang on
    // bytes still waiting in a buffer.
    FCLOSE(&created);
    FCLOSE(&second);
    FCLOSE(&opened);
    EXPECT_EQ(testsupport::TempDir::read(fresh), "\0\0ABC"s);
    EXPECT_EQ(testsupport::TempDir::read(kept), "abcdefg") << "an existing file keeps its contents";
    EXPECT_EQ(fcreat_handle(fresh + "   "), 101) << "trailing blanks are not part of the name; freed handles return";
    gridfile::close_all_byte_streams();
    EXPECT_EQ(testsupport::TempDir::read(fresh), "\0\0ABC"s);
}

TEST(FileServices, FcreatReportsAFileItCannotOpenOrCreate) {
    testsupport::TempDir dir;
    const std::string in_missing_folder = dir.file("no/such/folder.bin");
    EXPECT_EQ(fcreat_handle(in_missing_folder), -1);
    // Checks the first folder of the path: FCREAT makes a missing file but not the folders that
    // lead to it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
    EXPECT_EQ(fcreat_handle(dir.path().string()), -1) << "a folder is not a file";
    EXPECT_EQ(fcreat_handle("   "), -1) << "a blank name";

    const std::string path = dir.write("data.bin", "x");
    for (int32_t handle = gridfile::kFirstOpenHandle; handle <= gridfile::kLastOpenHandle; ++handle)
        ASSERT_EQ(fopen_handle(path), handle);
    // A name not yet on disk, so that a file found there afterwards could only come from the
    // refused call. The same name succeeds once the handles are free.
    const std::string unmade = dir.file("unmade.bin");
    EXPECT_EQ(fcreat_handle(unmade), -1) << "every handle in use";
    EXPECT_FALSE(std::filesystem::exists(unmade)) << "no file is created without a handle for it";
    gridfile::close_all_byte_streams();
    EXPECT_EQ(fcreat_handle(unmade), 101);
    gridfile::close_all_byte_streams();
    EXPECT_TRUE(std::filesystem::exists(unmade));
}

TEST(FileServices, PositionedReadsRefuseShortAndClosedFiles) {
    testsupport::TempDir dir;
    const int32_t handle = fopen_handle(dir.write("short.bin", "abc"));
    char buffer[4];
    // The file has 3 bytes. Reading 3 from position 1 ends exactly on the last one, reading 3 from
    // position 2 would need a fourth and is refused, and position 0 lies before the first byte.
    EXPECT_TRUE(gridfile::read_bytes_at(handle, 1, buffer, 3));
    EXPECT_FALSE(gridfile::read_bytes_at(handle, 2, buffer, 3));
    EXPECT_FALSE(gridfile::read_bytes_at(handle, 0, buffer, 1));
    FCLOSE(&handle);
    EXPECT_FALSE(gridfile::read_bytes_at(handle, 1, buffer, 1));
}

// RDLINE calls on one file: each the line's text (blank-padded to the buffer) and count.
struct RdlineCase {
    const char* what;
    std::string bytes;
    int32_t buffer_length;
    // Each pair is the whole buffer after one call and the count without the padding. An empty
    // line and the end of the file both give blanks and 0, so the count cannot tell them apart.
    std::vector<std::pair<std::string, int32_t>> lines;
};

TEST(FileServices, RdlineEndsLinesAtLfCrLfAndLoneCr) {
    // In the split line a buffer of 3 takes "abc", then "def". The third call finds just the LF
    // and gives an empty line, and the fourth is at the end of the file.
    const std::vector<RdlineCase> cases = {
        {"a line split by a short buffer", "abcdef\n", 3, {{"abc", 3}, {"def", 3}, {"   ", 0}, {"   ", 0}}},
        {"lone CR", "ab\rcd", 4, {{"ab  ", 2}, {"cd  ", 2}, {"    ", 0}}},
        {"CR LF", "ab\r\ncd", 4, {{"ab  ", 2}, {"cd  ", 2}, {"    ", 0}}},
        {"empty line", "\nxy\n", 4, {{"    ", 0}, {"xy  ", 2}, {"    ", 0}}},
        {"last line without ending", "one\ntwo", 5, {{"one  ", 3}, {"two  ", 3}, {"     ", 0}}},
        {"CR at the end", "ab\r", 4, {{"ab  ", 2}, {"    ", 0}}},
        {"two lone CRs", "a\r\rb", 2, {{"a ", 1}, {"  ", 0}, {"b ", 1}}},
        {"empty file", "", 4, {{"    ", 0}}},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        const int32_t handle = fopen_handle(dir.write("lines.txt", c.bytes));
        ASSERT_GT(handle, 0);
        for (const auto& [text, count] : c.lines) {
            // Filled with # so that a byte RDLINE neither writes nor pads shows up in the
            // comparison; nchars starts at -1, a count that no case expects.
            std::string line(static_cast<size_t>(c.buffer_length), '#');
            int32_t nchars = -1;
            RDLINE(&handle, line.data(), c.buffer_length, &nchars);
            EXPECT_EQ(line, text) << c.what;
            EXPECT_EQ(nchars, count) << c.what;
        }
        FCLOSE(&handle);
    }
}

TEST(FileServices, RdlineOnAClosedHandleOrEmptyBufferReadsNothing) {
    const int32_t closed = 777;
    std::string line = "xxxx";
    int32_t nchars = -1;
    RDLINE(&closed, line.data(), 4, &nchars);
    EXPECT_EQ(line, "    ");
    EXPECT_EQ(nchars, 0);

    testsupport::TempDir dir;
    const int32_t handle = fopen_handle(dir.write("lines.txt", "ab\ncd\n"));
    RDLINE(&handle, line.data(), 0, &nchars);
    EXPECT_EQ(nchars, 0);
    RDLINE(&handle, line.data(), 4, &nchars);
    EXPECT_EQ(line, "ab  ") << "a call with no buffer consumes nothing";
    FCLOSE(&handle);
}

} // namespace
