// Buffered block files through the exported routines: round trips across block
// boundaries, the bytes CLOSBUFF writes, end of file, failed writes, positions
// beyond 2 GB, and the byte-buffer helpers BUF2VAL, VAL2BUF and RDPLTVEC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "numlib/gridfile/BlockFile.h"
#include "numlib/gridfile/FileServices.h"
#include "quantrel.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace {

using gridfile::kBlockBytes;
namespace status = gridfile::block_status;

// The caller's four variables.
struct BlockState {
    // Values OPENBUFF must not leave in place: a fresh open sets pos and block to 0, so -7
    // surviving in either one shows up at once.
    int32_t handle = 0;
    int32_t pos = -7;
    int32_t block = -7;
    // Two blocks long, because some tests place kBlockBytes + 10 bytes here themselves before
    // calling PUTBUF or CLOSBUFF.
    std::vector<unsigned char> buf = std::vector<unsigned char>(2 * kBlockBytes, 0);
};

// Wraps the exported routines so that a test passes one BlockState instead of four pointers. Each
// test gets a new fixture object, and with it its own directory.
class BlockFile : public testing::Test {
protected:
    // Several tests return with handles still open. Closing them here lets the next test count on
    // kFirstOpenHandle being the lowest free handle, and it happens before dir is destroyed.
    void TearDown() override { gridfile::close_all_byte_streams(); }

    // The status starts at 1, which no test expects, so a routine that returned without storing a
    // status could not pass for a success. put and get do the same.
    int32_t open(BlockState& s, const std::string& path) {
        int32_t ierr = 1;
        OPENBUFF(path.c_str(), static_cast<int32_t>(path.size()), &s.handle, &s.pos, &s.block, &ierr);
        return ierr;
    }
    // The byte count comes from the vector's size and is passed by address, as are the state
    // variables. PUTBUF gets the caller's own pos, block and buffer, so its changes are visible in
    // s afterwards.
    static int32_t put(BlockState& s, const std::vector<unsigned char>& bytes) {
        const auto n = static_cast<int32_t>(bytes.size());
        int32_t ierr = 1;
        PUTBUF(&n, bytes.data(), &s.handle, &s.pos, &s.block, s.buf.data(), &ierr);
        return ierr;
    }
    // Asks for exactly bytes.size() bytes, so the caller sizes the vector first. At the end of the
    // file the vector keeps its size and only its front part may have been filled.
    static int32_t get(BlockState& s, std::vector<unsigned char>& bytes) {
        const auto n = static_cast<int32_t>(bytes.size());
        int32_t ierr = 1;
        GETBUF(&n, bytes.data(), &s.handle, &s.pos, &s.block, s.buf.data(), &ierr);
        return ierr;
    }
    static int32_t close(BlockState& s) { return CLOSBUFF(&s.handle, &s.pos, &s.block, s.buf.data()); }

    // Neighbouring bytes differ, and the sequence repeats only after 251 bytes: seed 7 gives 7,
    // 138, 18 and so on. As 4096 is 16 * 251 + 80, consecutive blocks start at different points of
    // the sequence, so a block written or read at the wrong place does not compare equal.
    static std::vector<unsigned char> pattern(size_t n, unsigned seed = 7) {
        std::vector<unsigned char> out(n);
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>((i * 131 + seed) % 251);
        return out;
    }
    static std::vector<unsigned char> contents(const std::string& path) {
        const std::string s = testsupport::TempDir::read(path);
        return std::vector<unsigned char>(s.begin(), s.end());
    }

    testsupport::TempDir dir;
};

TEST_F(BlockFile, OpenStartsTheStateOnTheLowestFreeHandleAndCreatesTheFile) {
    BlockState s;
    const std::string path = dir.file("new.bin");
    ASSERT_EQ(open(s, path), 0);
    EXPECT_EQ(s.handle, gridfile::kFirstOpenHandle);
    EXPECT_EQ(s.pos, 0);
    EXPECT_EQ(s.block, 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    // Opened while the first state still holds its handle, so the next number is due. The file
    // exists already, and its contents must survive the open.
    BlockState second;
    ASSERT_EQ(open(second, dir.write("old.bin", "keep")), 0);
    EXPECT_EQ(second.handle, gridfile::kFirstOpenHandle + 1);
    EXPECT_EQ(testsupport::TempDir::read(dir.file("old.bin")), "keep");
}

TEST_F(BlockFile, OpenFailuresGiveTheNegatedOpenStatus) {
    BlockState s;
    // A marker: a failed open must leave the caller's handle variable alone, which is checked
    // after the two failures below.
    s.handle = 55;
    EXPECT_EQ(open(s, dir.file("no/such/folder/f.bin")), -ENOENT);
    EXPECT_EQ(open(s, dir.path().string()), -EISDIR);
    EXPECT_EQ(s.handle, 55);
    EXPECT_EQ(open(s, ""), -ENOENT);
    // Any of the state's three variables missing: refused, and no file made.
    const std::string path = dir.file("never.bin");
    for (int k = 0; k < 3; ++k) {
        // Passes null for argument k and the real pointer for the other two, so each round lacks
        // just one variable.
        const auto p = [k](int32_t* v, int i) { return i == k ? nullptr : v; };
        int32_t ierr = 1;
        OPENBUFF(path.c_str(), static_cast<int32_t>(path.size()), p(&s.handle, 0), p(&s.pos, 1), p(&s.block, 2), &ierr);
        EXPECT_EQ(ierr, status::kBadState) << "argument " << k;
        EXPECT_FALSE(std::filesystem::exists(path)) << "argument " << k;
    }
}

TEST_F(BlockFile, OpenWithEveryHandleInUseIsRefused) {
    const std::string path = dir.write("any.bin", "x");
    // Takes the whole handle range directly through the stream layer. The assertion also fixes the
    // order: handles are given out upwards from the first, and one file may be open on many of
    // them.
    for (int32_t h = gridfile::kFirstOpenHandle; h <= gridfile::kLastOpenHandle; ++h)
        ASSERT_EQ(gridfile::open_byte_stream(path), h);
    BlockState s;
    EXPECT_EQ(open(s, path), -EMFILE);
}

// 5000 bytes: one full block and the 904 bytes of the second. What the buffer
// holds after those 904 bytes (here the first block's tail) is not written.
TEST_F(BlockFile, CloseWritesOnlyTheBytesPut) {
    BlockState s;
    const std::string path = dir.file("five.bin");
    ASSERT_EQ(open(s, path), 0);
    const auto data = pattern(5000);
    // The put fills block 0 with 4096 bytes, writes it out and moves on to block 1, where the
    // remaining 904 bytes wait in the buffer for the close.
    ASSERT_EQ(put(s, data), 0);
    EXPECT_EQ(s.block, 1);
    EXPECT_EQ(s.pos, 904);
    EXPECT_EQ(std::filesystem::file_size(path), 4096u); // the first block went out when it filled
    EXPECT_EQ(close(s), 0);
    EXPECT_EQ(s.pos, 0);
    EXPECT_EQ(s.block, 0);
    EXPECT_EQ(contents(path), data);
    // No stream is left on the handle, so the close released it as well as writing the tail.
    EXPECT_EQ(gridfile::byte_stream(gridfile::kFirstOpenHandle), nullptr);
}

// Files of whole blocks and files whose last block is short, written and read
// back in chunks of every size; a byte beyond the end is refused.
TEST_F(BlockFile, RoundTripsFilesOfAnyLengthInChunksOfEverySize) {
    // Lengths on both sides of a block boundary, with a last block that is full, nearly full, or a
    // single byte.
    for (const int32_t length : {3 * kBlockBytes, 5000, 1, kBlockBytes - 1, kBlockBytes + 1, 2 * kBlockBytes + 2047,
                                 3 * kBlockBytes + kBlockBytes - 1}) {
        for (const int32_t chunk_size : {1, 3, 100, 4095, 4096, 4097, 10000}) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", chunks of " << chunk_size);
            const std::string path = dir.file("trip" + std::to_string(length) + "_" + std::to_string(chunk_size));
            // The chunk size serves as the seed, and the seven sizes differ modulo 251, so files
            // of equal length still have different contents.
            const auto data = pattern(static_cast<size_t>(length), static_cast<unsigned>(chunk_size));
            BlockState w;
            ASSERT_EQ(open(w, path), 0);
            for (size_t at = 0; at < data.size(); at += chunk_size) {
                // The last chunk is whatever remains: 5000 bytes in chunks of 4096 go out as 4096
                // and then 904.
                const size_t n = std::min<size_t>(chunk_size, data.size() - at);
                ASSERT_EQ(put(w, std::vector<unsigned char>(data.begin() + at, data.begin() + at + n)), 0);
            }
            ASSERT_EQ(close(w), 0);
            EXPECT_EQ(std::filesystem::file_size(path), data.size());

            BlockState r;
            ASSERT_EQ(open(r, path), 0);
            std::vector<unsigned char> back;
            for (size_t at = 0; at < data.size(); at += chunk_size) {
                // Requests stop exactly at the end of the file, so each one must succeed in full.
                // The refusal beyond the end is tested separately below.
                std::vector<unsigned char> chunk(std::min<size_t>(chunk_size, data.size() - at));
                ASSERT_EQ(get(r, chunk), 0) << "at byte " << at;
                back.insert(back.end(), chunk.begin(), chunk.end());
            }
            EXPECT_EQ(back, data);
            // Rounded up: 5000 bytes give (5000 + 4095) / 4096 = 2 blocks. While reading, block
            // counts the blocks fetched, one more than the index of the block in the buffer; while
            // writing, it is the index of the block being filled.
            const int32_t blocks = (length + kBlockBytes - 1) / kBlockBytes;
            EXPECT_EQ(r.block, blocks);
            // For 5000 bytes this is 5000 - 4096 = 904. For three whole blocks it is 4096, not 0:
            // a block read to its end stays current until another one is fetched.
            EXPECT_EQ(r.pos, length - (blocks - 1) * kBlockBytes);
            std::vector<unsigned char> beyond(1);
            EXPECT_EQ(get(r, beyond), status::kEndOfFile);
            EXPECT_EQ(r.block, blocks);
            EXPECT_EQ(r.pos, length - (blocks - 1) * kBlockBytes);
            ASSERT_EQ(close(r), 0);
            EXPECT_EQ(contents(path), data) << "reading leaves the file as it was";
        }
    }
}

TEST_F(BlockFile, ReadingByteByByteEndsAtTheEndOfTheFile) {
    const auto data = pattern(2 * kBlockBytes);
    BlockState s;
    ASSERT_EQ(open(s, dir.write("two.bin", std::string(data.begin(), data.end()))), 0);
    std::vector<unsigned char> one(1);
    // Single-byte requests cross the block boundary between two calls, at i = 4096, where the
    // used-up block has to be replaced by the next.
    for (int i = 0; i < 2 * kBlockBytes; ++i) {
        ASSERT_EQ(get(s, one), 0) << i;
        ASSERT_EQ(one[0], data[i]) << i;
    }
    EXPECT_EQ(get(s, one), status::kEndOfFile);
    EXPECT_EQ(s.block, 2); // unchanged by the failed read
    EXPECT_EQ(s.pos, kBlockBytes);

    // A short last block is delivered up to its last byte; a request beyond it
    // gives the bytes up to the end and -1, the state standing after them.
    BlockState p;
    ASSERT_EQ(open(p, dir.write("part.bin", std::string(data.begin(), data.begin() + 5000))), 0);
    // One byte more than the file holds, so the request spans the full first block, the 904 bytes
    // of the second and the end of the file.
    std::vector<unsigned char> many(5001, 0);
    EXPECT_EQ(get(p, many), status::kEndOfFile);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 5000, many.begin()));
    EXPECT_EQ(p.block, 2);
    EXPECT_EQ(p.pos, 904);
    // Asking again at the end must give the same answer, without moving the state or delivering
    // stale bytes that follow the 904 in the buffer.
    EXPECT_EQ(get(p, one), status::kEndOfFile);
    EXPECT_EQ(p.block, 2);
    EXPECT_EQ(p.pos, 904);

    BlockState empty;
    ASSERT_EQ(open(empty, dir.write("empty.bin", "")), 0);
    EXPECT_EQ(get(empty, one), status::kEndOfFile);
    // No block was fetched, so the state still looks freshly opened.
    EXPECT_EQ(empty.block, 0);

    // A whole block put, then the file cut short under the state: the buffer
    // still holds the block's bytes, but the file none, so nothing is delivered.
    BlockState cut;
    const std::string cut_path = dir.file("cut.bin");
    ASSERT_EQ(open(cut, cut_path), 0);
    ASSERT_EQ(put(cut, data), 0);
    // Both blocks have been written and the state stands at the start of an empty one.
    ASSERT_EQ(cut.pos, 0);
    std::filesystem::resize_file(cut_path, 0);
    // A marker that shows whether a refused read stored anything in the caller's byte.
    one[0] = 0x11;
    EXPECT_EQ(get(cut, one), status::kEndOfFile);
    EXPECT_EQ(one[0], 0x11);
}

// CLOSBUFF after reads: BLOCK has moved past the block the buffer holds, and
// those bytes are in the file already, so nothing is written back.
TEST_F(BlockFile, CloseAfterReadsLeavesTheFileAsItWas) {
    // The blocks have different letters, so writing the buffered first block back at the advanced
    // block number would turn B bytes into A bytes and be noticed.
    const std::string two_blocks = std::string(kBlockBytes, 'A') + std::string(kBlockBytes, 'B');
    const std::string short_tail = std::string(kBlockBytes, 'A') + std::string(100, 'B');
    struct Case {
        const char* what;
        // Refers to one of the two strings above rather than copying it, so those strings must
        // outlive the cases.
        const std::string& file;
        std::vector<int32_t> reads;
    };
    const std::vector<Case> cases = {
        {"10 bytes", two_blocks, {10}},
        {"the first block exactly", two_blocks, {kBlockBytes}},
        {"into the second block", two_blocks, {kBlockBytes + 10}},
        {"the whole file, then beyond it", two_blocks, {2 * kBlockBytes, 1}},
        {"into a short last block", short_tail, {kBlockBytes + 50}},
        {"beyond a short last block", short_tail, {kBlockBytes + 101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("read.bin", c.file);
        BlockState s;
        ASSERT_EQ(open(s, path), 0);
        for (const int32_t n : c.reads) {
            // The status is not checked, because some cases read beyond the end on purpose. What
            // counts here is the state those reads leave for the close.
            std::vector<unsigned char> bytes(static_cast<size_t>(n));
            get(s, bytes);
        }
        EXPECT_EQ(close(s), 0);
        EXPECT_EQ(s.pos, 0);
        EXPECT_EQ(s.block, 0);
        // The handle must be free again in each round, since the next open is expected to land on
        // it too.
        EXPECT_EQ(gridfile::byte_stream(gridfile::kFirstOpenHandle), nullptr);
        EXPECT_EQ(testsupport::TempDir::read(path), c.file);
    }
}

// Bytes put after reads are written back, at their own block; a handle read
// and closed without CLOSBUFF does not keep the next file on it from being written.
TEST_F(BlockFile, BytesPutAfterReadsAreWrittenAndReadsMarkOnlyTheirOwnOpening) {
    const std::string path = dir.write("mixed.bin", std::string(kBlockBytes, 'A') + std::string(kBlockBytes, 'B'));
    BlockState s;
    ASSERT_EQ(open(s, path), 0);
    std::vector<unsigned char> whole_block(kBlockBytes);
    // Leaves block at 1 and pos at 4096. With pos set back to 0, the state describes an empty
    // block with index 1, the second block of the file.
    ASSERT_EQ(get(s, whole_block), 0);
    s.pos = 0; // the caller starts a block of its own at block 1
    ASSERT_EQ(put(s, std::vector<unsigned char>(5, 'c')), 0);
    ASSERT_EQ(close(s), 0);
    // The five bytes land at byte 4096, the start of the second block. The first block and the
    // other 4091 bytes of the second keep their values, so the close writes only the bytes put and
    // does not shorten the file.
    EXPECT_EQ(testsupport::TempDir::read(path),
              std::string(kBlockBytes, 'A') + "ccccc" + std::string(kBlockBytes - 5, 'B'));

    BlockState r;
    ASSERT_EQ(open(r, path), 0);
    std::vector<unsigned char> some(10);
    ASSERT_EQ(get(r, some), 0);
    // Closes the stream by its handle alone. CLOSBUFF is not involved, so whatever was noted about
    // reads on this handle can only be cleared when it is opened again.
    FCLOSE(&r.handle);
    // The same handle, opened again; the caller fills the buffer itself.
    BlockState w;
    ASSERT_EQ(open(w, path), 0);
    ASSERT_EQ(w.handle, r.handle);
    std::memset(w.buf.data(), 'z', 3);
    // With block still 0, this tells CLOSBUFF that three bytes are waiting for the start of the
    // file. If the earlier reads still counted for the handle, they would be taken as already in
    // the file and lost.
    w.pos = 3;
    ASSERT_EQ(close(w), 0);
    EXPECT_EQ(testsupport::TempDir::read(path).substr(0, 4), "zzzA");
}

TEST_F(BlockFile, GetRightAfterOpenReadsBlockZero) {
    const auto data = pattern(kBlockBytes);
    BlockState s;
    ASSERT_EQ(open(s, dir.write("zero.bin", std::string(data.begin(), data.end()))), 0);
    s.pos = 100; // ignored while no block has been read
    std::vector<unsigned char> first(10);
    ASSERT_EQ(get(s, first), 0);
    EXPECT_EQ(first, std::vector<unsigned char>(data.begin(), data.begin() + 10));
    // Block 0 has been fetched, so the count of fetched blocks is now 1.
    EXPECT_EQ(s.block, 1);
    EXPECT_EQ(s.pos, 10);
}

TEST_F(BlockFile, PutOfNothingChangesNothing) {
    BlockState s;
    ASSERT_EQ(open(s, dir.file("none.bin")), 0);
    // Arbitrary values that differ from a fresh state, so that a reset would be seen as well as an
    // advance.
    s.pos = 17;
    s.block = 3;
    for (const int32_t n : {0, -5}) {
        int32_t ierr = 1;
        // The data pointer is valid, which leaves the count as the only ground for refusal. Zero
        // and a negative count both give kEndOfFile.
        PUTBUF(&n, s.buf.data(), &s.handle, &s.pos, &s.block, s.buf.data(), &ierr);
        EXPECT_EQ(ierr, status::kEndOfFile);
        EXPECT_EQ(s.pos, 17);
        EXPECT_EQ(s.block, 3);
    }
}

TEST_F(BlockFile, BytesBufferedBeyondOneBlockAreWrittenFirst) {
    const std::string path = dir.file("over.bin");
    BlockState s;
    ASSERT_EQ(open(s, path), 0);
    const auto data = pattern(kBlockBytes + 10);
    // The buffer now holds 4106 bytes, which belong to block 0 and the first 10 bytes of block 1.
    std::memcpy(s.buf.data(), data.data(), data.size());
    s.pos = static_cast<int32_t>(data.size()); // the caller filled its buffer itself
    // The full block goes out first and the 10 bytes beyond it move to the front of the buffer.
    // The new byte follows them, which gives block 1 and pos 11.
    ASSERT_EQ(put(s, {0xAB}), 0);
    EXPECT_EQ(s.block, 1);
    EXPECT_EQ(s.pos, 11);
    ASSERT_EQ(close(s), 0);
    auto expected = data;
    expected.push_back(0xAB);
    EXPECT_EQ(contents(path), expected);
}

TEST_F(BlockFile, FailedWritesAreReported) {
    const std::string path = dir.file("full.bin");
    BlockState s;
    ASSERT_EQ(open(s, path), 0);
    // Results are collected while the limit is in force and compared after its scope has ended, so
    // failure messages are not produced under the limit.
    int32_t first = 1, second = 1, closed = 1, block_after_failure = -1, pos_after_failure = -1;
    {
        // Files may not grow beyond one block while the writes run.
        testsupport::FileSizeLimit limit(kBlockBytes);
        if (!limit.active()) FAIL() << "file size limit cannot be set";
        first = put(s, pattern(kBlockBytes));
        // The first block used up the permitted size, so this one would have to go to bytes 4096
        // to 8191 and cannot be written.
        second = put(s, pattern(kBlockBytes));
        block_after_failure = s.block;
        pos_after_failure = s.pos;
        closed = close(s);
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, status::kWriteFailed);
    EXPECT_EQ(block_after_failure, 1); // the unwritten block stays in the buffer
    EXPECT_EQ(pos_after_failure, kBlockBytes);
    EXPECT_EQ(closed, status::kWriteFailed);
    EXPECT_EQ(s.pos, 0);
    // A failed close still resets pos and gives up the handle, so the caller cannot try the same
    // close again.
    EXPECT_EQ(gridfile::byte_stream(s.handle), nullptr);
}

// A device that takes no bytes: the few bytes of a last, partial block sit in
// the stream's buffer until they are pushed out, and that push must fail the
// close rather than the bytes being lost without a word.
TEST_F(BlockFile, ALastPartialBlockThatCannotBeWrittenFailsTheClose) {
    // On Linux, writes to this device fail with a "no space" error. A system without it fails the
    // test instead of passing it untested.
    if (!std::filesystem::exists("/dev/full")) FAIL() << "no /dev/full";
    BlockState s;
    ASSERT_EQ(open(s, "/dev/full"), 0);
    // Succeeds because ten bytes do not fill a block: they only go into the caller's buffer, and
    // the device is first needed at the close.
    ASSERT_EQ(put(s, pattern(10)), 0);
    EXPECT_EQ(close(s), status::kWriteFailed);
}

TEST_F(BlockFile, CloseWritesEveryBlockTheCallerBuffered) {
    // The caller filled more than a block into its buffer itself and closes:
    // the whole block, then the bytes in use of the next.
    const std::string path = dir.file("closed.bin");
    BlockState s;
    ASSERT_EQ(open(s, path), 0);
    const auto data = pattern(kBlockBytes + 10, 3);
    std::memcpy(s.buf.data(), data.data(), data.size());
    // 4106 bytes in use, so the close has 4096 to write at block 0 and 10 at block 1.
    s.pos = static_cast<int32_t>(data.size());
    EXPECT_EQ(close(s), 0);
    EXPECT_EQ(contents(path), data);
}

TEST_F(BlockFile, MissingArraysAreABadStateNotACrash) {
    BlockState s;
    const std::string path = dir.file("null.bin");
    ASSERT_EQ(open(s, path), 0);
    const auto data = pattern(10);
    std::vector<unsigned char> out(10);
    const int32_t n = 10;
    int32_t ierr = 1;
    // Each call leaves out one pointer and keeps the others valid: first the data, then the block
    // buffer, then the handle.
    PUTBUF(&n, nullptr, &s.handle, &s.pos, &s.block, s.buf.data(), &ierr);
    EXPECT_EQ(ierr, status::kBadState);
    PUTBUF(&n, data.data(), &s.handle, &s.pos, &s.block, nullptr, &ierr);
    EXPECT_EQ(ierr, status::kBadState);
    PUTBUF(&n, data.data(), nullptr, &s.pos, &s.block, s.buf.data(), &ierr);
    EXPECT_EQ(ierr, status::kBadState);
    EXPECT_EQ(s.pos, 0);
    // The status still holds kBadState from the last PUTBUF, so it is set back; otherwise a GETBUF
    // that stored nothing would seem to pass.
    ierr = 1;
    GETBUF(&n, nullptr, &s.handle, &s.pos, &s.block, s.buf.data(), &ierr);
    EXPECT_EQ(ierr, status::kBadState);
    GETBUF(&n, out.data(), &s.handle, &s.pos, &s.block, nullptr, &ierr);
    EXPECT_EQ(ierr, status::kBadState);
    EXPECT_EQ(CLOSBUFF(&s.handle, &s.pos, &s.block, nullptr), status::kBadState);
    // The refused calls have not spoiled the state: a close with the buffer supplied succeeds, and
    // the file is still empty.
    EXPECT_EQ(close(s), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(BlockFile, CloseOfACorruptStateWritesNothingAndReleasesTheHandle) {
    // One variable is negative at a time, so each must be detected without help from the other.
    for (const auto& [pos, block] : {std::pair{-1, 0}, std::pair{0, -1}}) {
        SCOPED_TRACE(testing::Message() << pos << ' ' << block);
        BlockState s;
        const std::string path = dir.file("bad.bin");
        ASSERT_EQ(open(s, path), 0);
        const int32_t unused = 0;
        // Shows that the handle has a position while open, which gives kNoPosition after the close
        // its meaning: the handle was released even though the state was refused.
        ASSERT_EQ(GETBUFFPOS(&s.handle, &unused), 0);
        s.pos = pos, s.block = block;
        EXPECT_EQ(close(s), status::kBadState);
        EXPECT_EQ(s.pos, 0);
        EXPECT_EQ(s.block, 0);
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
        EXPECT_EQ(GETBUFFPOS(&s.handle, &unused), status::kNoPosition);
    }
}

TEST_F(BlockFile, GetOnAClosedHandleIsAReadFailure) {
    BlockState s;
    // No file was opened on this handle. pos and block are valid, so the missing stream is the
    // only thing wrong in the first read.
    s.handle = 999;
    s.pos = 0;
    s.block = 0;
    std::vector<unsigned char> one(1);
    EXPECT_EQ(get(s, one), status::kReadFailed);
    // With both faults present the bad state is reported, so pos is judged before the stream is
    // used.
    s.pos = -1;
    EXPECT_EQ(get(s, one), status::kBadState);
}

// Block 600000 lies beyond 2 GB: its position needs 64 bits.
TEST_F(BlockFile, BlocksBeyondTwoGigabytes) {
    const std::string path = dir.file("sparse.bin");
    BlockState s;
    ASSERT_EQ(open(s, path), 0);
    // The block starts at byte 600000 * 4096 = 2457600000, above the 32-bit signed limit of
    // 2147483647. Nothing is written before it, so the file system can leave that stretch as a
    // hole.
    s.block = 600000;
    const auto data = pattern(kBlockBytes);
    ASSERT_EQ(put(s, data), 0);
    // A whole block is written as soon as it is full, so the position is already at its end, byte
    // 2457604096. The second argument has no bearing on the result; the handle merely fills the
    // place.
    EXPECT_EQ(GETBUFFPOS(&s.handle, &s.handle), int64_t{600001} * kBlockBytes);
    ASSERT_EQ(close(s), 0);
    EXPECT_EQ(std::filesystem::file_size(path), uint64_t{600001} * kBlockBytes);

    BlockState r;
    ASSERT_EQ(open(r, path), 0);
    r.block = 600000;
    // Marks the current block as used up, so the read fetches the block with index 600000 instead
    // of taking bytes from the empty buffer.
    r.pos = kBlockBytes;
    std::vector<unsigned char> back(kBlockBytes);
    ASSERT_EQ(get(r, back), 0);
    EXPECT_EQ(back, data);
}

TEST_F(BlockFile, FilePositionsAreTheFilesOwn) {
    BlockState s;
    ASSERT_EQ(open(s, dir.file("pos.bin")), 0);
    const int32_t unused = 0;
    EXPECT_EQ(GETBUFFPOS(&s.handle, &unused), 0);
    ASSERT_EQ(put(s, pattern(100)), 0);
    EXPECT_EQ(GETBUFFPOS(&s.handle, &unused), 0); // nothing written yet
    ASSERT_EQ(put(s, pattern(kBlockBytes)), 0);
    // 4196 bytes have been put, but only the first full block is in the file. The position ignores
    // the 100 bytes still buffered.
    EXPECT_EQ(GETBUFFPOS(&s.handle, &unused), kBlockBytes);

    int32_t ierr = 1;
    const int32_t offset = 10;
    // Moves the position of the file itself, and gives the status twice: as the return value and
    // in ierr.
    EXPECT_EQ(SETBUFFPOS(&s.handle, &offset, &ierr), 0);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(GETBUFFPOS(&s.handle, &unused), 10);
    const int32_t start = 0;
    EXPECT_EQ(SETBUFFPOS(&s.handle, &start, &ierr), 0);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(GETBUFFPOS(&s.handle, &unused), 0);
    const int32_t negative = -1;
    EXPECT_EQ(SETBUFFPOS(&s.handle, &negative, &ierr), status::kSeekFailed);
    EXPECT_EQ(ierr, status::kSeekFailed);
    const int32_t closed = 998;
    EXPECT_EQ(SETBUFFPOS(&closed, &offset, &ierr), status::kSeekFailed);
    EXPECT_EQ(GETBUFFPOS(&closed, &unused), status::kNoPosition);
}

// ---- byte-buffer helpers ----

TEST(BufferValues, Buf2ValCopiesOutInEitherOrder) {
    // The sign of len chooses the order and its absolute value the count: -4 at offset 1 takes the
    // same four bytes as 4 does, last one first.
    struct Case {
        int32_t offset, len;
        std::vector<unsigned char> expected;
    };
    const std::vector<unsigned char> buffer = {0xFF, 0x00, 0x00, 0x80, 0x3F, 0xEE};
    const std::vector<Case> cases = {
        {1, 4, {0x00, 0x00, 0x80, 0x3F}},
        {1, -4, {0x3F, 0x80, 0x00, 0x00}},
        {0, -2, {0x00, 0xFF}},
        {5, 1, {0xEE}},
        {2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        // Longer than the largest copy and filled with a marker, so bytes written past the
        // requested count are caught below.
        std::vector<unsigned char> val(8, 0x55);
        int32_t offset = c.offset;
        BUF2VAL(&offset, buffer.data(), &c.len, val.data());
        // BUF2VAL leaves the offset where it was, unlike VAL2BUF, so a caller reading several
        // values must advance it.
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(std::vector<unsigned char>(val.begin(), val.begin() + c.expected.size()), c.expected);
        EXPECT_TRUE(std::all_of(val.begin() + c.expected.size(), val.end(), [](unsigned char b) { return b == 0x55; }));
    }
    // The reversed bytes of 00 00 80 3F are the big-endian form of 1.0.
    float one = 0;
    int32_t offset = 1, len = 4;
    BUF2VAL(&offset, buffer.data(), &len, &one);
    EXPECT_EQ(one, 1.0f);
}

TEST(BufferValues, Val2BufCopiesInAndAdvances) {
    struct Case {
        int32_t offset, len;
        std::vector<unsigned char> expected; // the buffer afterwards
        // The offset plus the absolute value of len: 1 with a len of -2 gives 3. A reversed copy
        // therefore still moves forward, and a zero length does not move.
        int32_t next;
    };
    const std::vector<unsigned char> val = {1, 2, 3, 4};
    const std::vector<Case> cases = {
        {0, 4, {1, 2, 3, 4, 0, 0}, 4},
        {1, -2, {0, 2, 1, 0, 0, 0}, 3},
        {2, -4, {0, 0, 4, 3, 2, 1}, 6},
        {3, 0, {0, 0, 0, 0, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        std::vector<unsigned char> buffer(6, 0);
        int32_t offset = c.offset;
        VAL2BUF(&offset, buffer.data(), &c.len, val.data());
        EXPECT_EQ(buffer, c.expected);
        EXPECT_EQ(offset, c.next);
    }
}

TEST(BufferValues, NegativeOffsetsOrMissingArgumentsCopyNothing) {
    const std::vector<unsigned char> val = {1, 2, 3, 4};
    // Both copy orders must refuse the negative offset, as neither may reach in front of the
    // buffer.
    for (const int32_t len : {4, -4}) {
        SCOPED_TRACE(len);
        std::vector<unsigned char> buffer(6, 9), out(4, 0x55);
        int32_t offset = -1;
        BUF2VAL(&offset, buffer.data(), &len, out.data());
        EXPECT_EQ(out, std::vector<unsigned char>(4, 0x55));
        VAL2BUF(&offset, buffer.data(), &len, val.data());
        EXPECT_EQ(offset, -1);
        EXPECT_EQ(buffer, std::vector<unsigned char>(6, 9));
    }
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "argument " << k);
        // Generic, because the arguments have different pointer types, some of them const. Only
        // argument k becomes null.
        const auto a = [k](auto* v, int i) { return i == k ? nullptr : v; };
        std::vector<unsigned char> buffer(6, 9), out(4, 0x55);
        int32_t offset = 1, len = 4;
        BUF2VAL(a(&offset, 0), a(buffer.data(), 1), a(&len, 2), a(out.data(), 3));
        EXPECT_EQ(out, std::vector<unsigned char>(4, 0x55));
        VAL2BUF(a(&offset, 0), a(buffer.data(), 1), a(&len, 2), a(val.data(), 3));
        EXPECT_EQ(offset, 1);
        EXPECT_EQ(buffer, std::vector<unsigned char>(6, 9));
    }
}

// ---- plot vectors ----

std::vector<unsigned char> plot_buffer(const std::vector<std::tuple<float, float, int32_t>>& vectors, bool big_endian) {
    std::vector<unsigned char> out;
    for (const auto& [x, y, code] : vectors) {
        // One vector takes 12 bytes: x, y and the code, four bytes each. Copying the bits into
        // integers lets the three be treated alike without converting the floats.
        uint32_t words[3];
        std::memcpy(&words[0], &x, 4);
        std::memcpy(&words[1], &y, 4);
        std::memcpy(&words[2], &code, 4);
        for (uint32_t w : words) {
            unsigned char b[4];
            std::memcpy(b, &w, 4);
            // Each word is reversed by itself, so the order of x, y and code stays the same. On a
            // little-endian machine this gives big-endian values.
            if (big_endian) std::reverse(b, b + 4);
            out.insert(out.end(), b, b + 4);
        }
    }
    return out;
}

// The arrays have 5000 places, more than the 4100 points stored in the largest test, and the -1
// fill shows which places were not written.
struct Points {
    std::vector<float> x = std::vector<float>(5000, -1), y = std::vector<float>(5000, -1);
    std::vector<int32_t> code = std::vector<int32_t>(5000, -1);
    int32_t count = 0;
};

// A move (code 3) to the same point as the vector before it is dropped, unless it is the first or
// last of its batch. Draws (code 2) are kept even when they go nowhere.
TEST(PlotVectors, RepeatedMovesInsideABatchAreDropped) {
    using V = std::vector<std::tuple<float, float, int32_t>>;
    struct Case {
        const char* name;
        V vectors;
        int32_t order;
        // Points already in the arrays before the call. New ones are appended after them, and the
        // repeat test does not look back at them.
        int32_t initial_count;
        V stored;
    };
    const std::vector<Case> cases = {
        {"repeated move dropped", {{0, 0, 3}, {0, 0, 3}, {1, 1, 2}}, 1, 0, {{0, 0, 3}, {1, 1, 2}}},
        {"last of a batch always kept", {{0, 0, 3}, {0, 0, 3}}, 1, 0, {{0, 0, 3}, {0, 0, 3}}},
        {"draw to the same point kept", {{0, 0, 3}, {0, 0, 2}, {1, 1, 2}}, 0, 0, {{0, 0, 3}, {0, 0, 2}, {1, 1, 2}}},
        {"move elsewhere kept", {{0, 0, 3}, {0, 1, 3}, {2, 2, 2}}, 1, 0, {{0, 0, 3}, {0, 1, 3}, {2, 2, 2}}},
        {"byte-reversed values", {{1.5f, -2, 3}, {1.5f, -2, 3}, {4, 5, 2}}, -1, 0, {{1.5f, -2, 3}, {4, 5, 2}}},
        {"first of a batch kept after earlier points", {{7, 7, 3}, {8, 8, 2}}, 1, 1, {{7, 7, 3}, {8, 8, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A negative order tells RDPLTVEC to reverse each value, so the input is built reversed
        // for those cases only.
        const std::vector<unsigned char> buffer = plot_buffer(c.vectors, c.order < 0);
        Points p;
        p.count = c.initial_count;
        // The same point and code as the first vector of that case, so dropping it against an
        // earlier batch would show as a missing entry.
        if (c.initial_count > 0) { p.x[0] = 7; p.y[0] = 7; p.code[0] = 3; }
        int32_t offset = 0;
        const auto n = static_cast<int32_t>(c.vectors.size());
        RDPLTVEC(&offset, buffer.data(), &c.order, &n, p.x.data(), p.y.data(), p.code.data(), &p.count);
        // The offset moves past every vector read, including those dropped: three vectors with one
        // dropped advance it by 36 while the count grows by 2.
        EXPECT_EQ(offset, 12 * n);
        ASSERT_EQ(p.count, c.initial_count + static_cast<int32_t>(c.stored.size()));
        for (size_t i = 0; i < c.stored.size(); ++i) {
            const size_t at = static_cast<size_t>(c.initial_count) + i;
            EXPECT_EQ(std::make_tuple(p.x[at], p.y[at], p.code[at]), c.stored[i]) << i;
        }
    }
}

TEST(PlotVectors, NoVectorsOrANegativeOffsetOrCountOrAMissingArgumentReadNothing) {
    const auto buffer = plot_buffer({{1, 2, 3}, {4, 5, 2}}, false);
    struct Case {
        int32_t offset, n, count;
    };
    // Each case has one reason to read nothing: no vectors, a negative number of them, a negative
    // offset, or a negative count of stored points.
    for (const Case& c : {Case{0, 0, 0}, Case{0, -1, 0}, Case{-12, 2, 0}, Case{0, 2, -1}}) {
        SCOPED_TRACE(testing::Message() << c.offset << ' ' << c.n << ' ' << c.count);
        Points p;
        p.count = c.count;
        int32_t offset = c.offset, order = 1;
        RDPLTVEC(&offset, buffer.data(), &order, &c.n, p.x.data(), p.y.data(), p.code.data(), &p.count);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(p.count, c.count);
        // The first place still has its fill values, so no point was stored before the call gave
        // up.
        EXPECT_EQ(std::make_tuple(p.x[0], p.y[0], p.code[0]), std::make_tuple(-1.0f, -1.0f, -1));
    }
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(testing::Message() << "argument " << k);
        const auto a = [k](auto* v, int i) { return i == k ? nullptr : v; };
        Points p;
        int32_t offset = 0, order = 1, n = 2;
        RDPLTVEC(a(&offset, 0), a(buffer.data(), 1), a(&order, 2), a(&n, 3), a(p.x.data(), 4), a(p.y.data(), 5),
                 a(p.code.data(), 6), a(&p.count, 7));
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(p.count, 0);
        EXPECT_EQ(std::make_tuple(p.x[0], p.y[0], p.code[0]), std::make_tuple(-1.0f, -1.0f, -1));
    }
}

TEST(PlotVectors, AtMost4096PerCallFromTheGivenOffset) {
    std::vector<std::tuple<float, float, int32_t>> vectors;
    // x carries the vector's index, so a stored value tells which vector it came from. As draws,
    // none of them can be dropped as a repeated move.
    for (int i = 0; i < 4100; ++i) vectors.emplace_back(static_cast<float>(i), 0.0f, 2);
    std::vector<unsigned char> buffer(24, 0xCC); // two vectors' worth before the data
    const auto data = plot_buffer(vectors, false);
    buffer.insert(buffer.end(), data.begin(), data.end());
    Points p;
    int32_t offset = 24, order = 1, n = 4100;
    RDPLTVEC(&offset, buffer.data(), &order, &n, p.x.data(), p.y.data(), p.code.data(), &p.count);
    EXPECT_EQ(p.count, 4096);
    // Only the 4096 vectors taken are counted: 24 + 49152 = 49176. The caller can go on from there
    // with another call.
    EXPECT_EQ(offset, 24 + 12 * 4096);
    EXPECT_EQ(p.x[4095], 4095.0f);
    EXPECT_EQ(p.x[4096], -1.0f);
    // The remaining four. The offset and count left by the first call make this one continue at
    // vector 4096 and store it in place 4096, so the batches join without a gap.
    n = 4;
    RDPLTVEC(&offset, buffer.data(), &order, &n, p.x.data(), p.y.data(), p.code.data(), &p.count);
    EXPECT_EQ(p.count, 4100);
    EXPECT_EQ(p.x[4099], 4099.0f);
}

} // namespace
