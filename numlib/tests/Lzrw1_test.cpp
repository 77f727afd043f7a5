// QOR_LZRW1_COMPRESS and QOR_LZRW1_DECOMPRESS: a hand-worked stream in both
// directions, round trips over random, repetitive, empty and incompressible
// inputs, the room limits, and corrupt streams refused without a read or write
// outside the buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "numlib/gridfile/Lzrw1.h"
#include "numlib/tests/ByteSamples.h"
#include "quantrel.h"

namespace {

// The room check compares each guard byte with this value, so a stray write that happens to store
// 0xA5 goes unnoticed, as does one landing more than kGuardBytes past the room.
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

using numlib_tests::bytes_of;
using numlib_tests::random_bytes;

// Text-like data: words from a small vocabulary.
std::vector<uint8_t> wordy_bytes(size_t n, uint32_t seed) {
    // The draw below is taken modulo 8, so its divisor must change together with the number of
    // words here.
    static const char* words[] = {"grid ", "node ", "value ", "dummy ", "row ", "column ", "-1e32 ", "\r\n"};
    // A std::mt19937 with a given seed yields the same sequence with every standard library, so a
    // failing input can be reproduced.
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < n) text += words[random() % 8];
    // The last word can overshoot n by up to 6 bytes ("column " has 7), so the text is cut to
    // exactly n.
    text.resize(n);
    return bytes_of(text);
}

// After a failed call `bytes` stays empty, so a test comparing it with a non-empty expectation
// fails even without looking at `status`.
struct Outcome {
    int32_t status = 0;
    std::vector<uint8_t> bytes; // the bytes written
    bool guard_intact = true;   // nothing written past the room
};

// Runs one of the two entry points with `room` bytes of room followed by guard bytes.
template <typename Entry>
Outcome call(Entry entry, const std::vector<uint8_t>& source, size_t room) {
    std::vector<uint8_t> dest(room + kGuardBytes, kGuard);
    // In and out: the room on entry, the number of bytes written on return. A failed call must set
    // it to 0, which is checked below.
    int32_t destlen = static_cast<int32_t>(room);
    const int32_t sourcelen = static_cast<int32_t>(source.size());
    Outcome o;
    o.status = entry(source.data(), &sourcelen, dest.data(), &destlen);
    for (size_t i = room; i < dest.size(); ++i) o.guard_intact = o.guard_intact && dest[i] == kGuard;
    if (o.status == gridfile::kLzrw1Ok)
        o.bytes.assign(dest.begin(), dest.begin() + destlen);
    else
        EXPECT_EQ(destlen, 0);
    return o;
}

Outcome compress(const std::vector<uint8_t>& source, size_t room) { return call(QOR_LZRW1_COMPRESS, source, room); }
Outcome compress(const std::vector<uint8_t>& source) {
    // The stored form needs exactly this much, the flag plus the source unchanged, so no input
    // should be refused for lack of room.
    return compress(source, source.size() + gridfile::kLzrw1FlagBytes);
}
Outcome decompress(const std::vector<uint8_t>& stream, size_t room) { return call(QOR_LZRW1_DECOMPRESS, stream, room); }

// Twenty a's: a literal, a copy of 16 bytes from 1 back, three literals (copies
// are only tried while 16 bytes remain). Control word 0x0002: item 2 is the copy.
const std::vector<uint8_t> kTwentyAs(20, 'a');
// The copy's low nibble is its length less 1 and the other 12 bits are its offset: 0x0F, 0x01
// means 16 bytes from 1 back. With the literals that makes 1 + 16 + 3 = 20 bytes.
const std::vector<uint8_t> kTwentyAsStream = {0, 0, 0, 0, 0x02, 0x00, 'a', 0x0F, 0x01, 'a', 'a', 'a'};

TEST(Lzrw1, AHandWorkedStreamIsWrittenAndReadAsLaidOut) {
    EXPECT_EQ(compress(kTwentyAs).bytes, kTwentyAsStream);
    EXPECT_EQ(decompress(kTwentyAsStream, 20).bytes, kTwentyAs);
    // A copy may overlap what it produces; a copy of 5 from offset 2 repeats "xy".
    const std::vector<uint8_t> overlapping = {0, 0, 0, 0, 0x04, 0x00, 'x', 'y', 0x04, 0x02};
    EXPECT_EQ(decompress(overlapping, 7).bytes, bytes_of("xyxyxyx"));
}

TEST(Lzrw1, RoundTripsKeepEveryByte) {
    struct Case {
        std::string what;
        std::vector<uint8_t> data;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {7}},
        {"16 bytes", bytes_of("abcdefghijklmnop")},
        {"17 repeated bytes", std::vector<uint8_t>(17, 'z')},
        {"random", random_bytes(50000, 1)},
        {"zeros", std::vector<uint8_t>(100000, 0)},
        {"text", wordy_bytes(70000, 2)},
        {"repeats farther apart than 4095 bytes",
         [] {
             // The second block repeats the first at a distance of 5000, more than the 4095 that a
             // 12-bit offset can express.
             auto block = random_bytes(5000, 3);
             auto twice = block;
             twice.insert(twice.end(), block.begin(), block.end());
             return twice;
         }()},
        {"every length near a group of 16 items", wordy_bytes(16 * 16 + 5, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome packed = compress(c.data);
        ASSERT_EQ(packed.status, gridfile::kLzrw1Ok);
        EXPECT_TRUE(packed.guard_intact);
        EXPECT_LE(packed.bytes.size(), c.data.size() + gridfile::kLzrw1FlagBytes);
        // The room is exactly the original size, so a decoder that needs slack beyond its output
        // fails here.
        const Outcome back = decompress(packed.bytes, c.data.size());
        ASSERT_EQ(back.status, gridfile::kLzrw1Ok);
        EXPECT_EQ(back.bytes, c.data);
        EXPECT_TRUE(back.guard_intact);
    }
}

TEST(Lzrw1, CompressesRepetitiveDataAndStoresIncompressibleData) {
    const auto text = wordy_bytes(100000, 5);
    EXPECT_LT(compress(text).bytes.size(), text.size() / 2);
    // At best 16 items cover 256 zeros in 2 + 16 * 2 = 34 bytes, about 13300 bytes for the whole
    // input, which leaves some margin under the limit of 16666.
    EXPECT_LT(compress(std::vector<uint8_t>(100000, 0)).bytes.size(), 100000u / 6);

    const auto noise = random_bytes(10000, 6);
    const Outcome stored = compress(noise);
    ASSERT_EQ(stored.status, gridfile::kLzrw1Ok);
    ASSERT_EQ(stored.bytes.size(), noise.size() + 4);
    EXPECT_EQ(stored.bytes[0], 1); // the stored form's flag
    EXPECT_TRUE(std::equal(noise.begin(), noise.end(), stored.bytes.begin() + 4));
    // Empty input gives the stored form's flag alone. The source pointer may be null here, since
    // an empty vector's data() can be, and the call must still succeed.
    EXPECT_EQ(compress({}).bytes, (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST(Lzrw1, OutputThatDoesNotFitTheRoomIsRefused) {
    const auto text = wordy_bytes(5000, 7);
    const Outcome packed = compress(text);
    ASSERT_EQ(packed.status, gridfile::kLzrw1Ok);
    // One byte less than the packed size must be refused, while the exact size, tried below, must
    // be enough.
    const Outcome small = compress(text, packed.bytes.size() - 1);
    EXPECT_EQ(small.status, gridfile::kLzrw1NoRoom);
    EXPECT_TRUE(small.guard_intact);
    EXPECT_EQ(compress(text, packed.bytes.size()).status, gridfile::kLzrw1Ok);

    for (const size_t room : {size_t{0}, size_t{1}, text.size() - 1}) {
        const Outcome back = decompress(packed.bytes, room);
        EXPECT_EQ(back.status, gridfile::kLzrw1NoRoom) << room;
        EXPECT_TRUE(back.guard_intact) << room;
    }
    // Random bytes take the stored form, so this checks the room limit on the plain copy, one byte
    // short, rather than on literals and copy items.
    const Outcome stored_back = decompress(compress(random_bytes(300, 8)).bytes, 299);
    EXPECT_EQ(stored_back.status, gridfile::kLzrw1NoRoom);
    EXPECT_TRUE(stored_back.guard_intact);
}

TEST(Lzrw1, CorruptStreamsAreRefused) {
    struct Case {
        std::string what;
        std::vector<uint8_t> stream;
    };
    // Both "before the output" copies ask for more than has been produced: offset 2 after one
    // literal, and offset 4095 with nothing written yet.
    const std::vector<Case> cases = {
        {"shorter than its flag", {0, 0, 0}},
        {"unknown flag", {2, 0, 0, 0, 0, 0, 'a'}},
        {"copy from offset 0", {0, 0, 0, 0, 0x02, 0x00, 'a', 0x02, 0x00}},
        {"copy from before the output", {0, 0, 0, 0, 0x02, 0x00, 'a', 0x02, 0x02}},
        {"copy from far before the output", {0, 0, 0, 0, 0x01, 0x00, 0xF2, 0xFF}},
        {"copy cut after its first byte", {0, 0, 0, 0, 0x02, 0x00, 'a', 0x02}},
        {"control word without an item", {0, 0, 0, 0, 0x00, 0x00}},
        {"half a control word", {0, 0, 0, 0, 0x00}},
    };
    for (const auto& c : cases) {
        // The room of 1000 is far more than these streams could fill, so a refusal can only come
        // from the stream itself.
        const Outcome o = decompress(c.stream, 1000);
        EXPECT_EQ(o.status, gridfile::kLzrw1Corrupt) << c.what;
        EXPECT_TRUE(o.guard_intact) << c.what;
    }
}

TEST(Lzrw1, DamagedStreamsNeverReadOrWriteOutsideTheBuffers) {
    const auto text = wordy_bytes(4000, 9);
    const auto stream = compress(text).bytes;
    // Flag 0 marks the packed form; a stored stream would have no control words or copies for the
    // cuts and the damage to hit.
    ASSERT_EQ(stream[0], 0);
    // Every cut of the stream: a failure, or a shorter output within the room.
    for (size_t cut = 0; cut < stream.size(); ++cut) {
        // A separate vector per cut makes a read past the cut leave the vector instead of finding
        // the rest of the stream.
        const std::vector<uint8_t> part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        const Outcome o = decompress(part, text.size());
        ASSERT_TRUE(o.guard_intact) << cut;
        if (o.status == gridfile::kLzrw1Ok) {
            // Every cut loses at least part of the last item, so a success must give strictly
            // fewer bytes, and those must be the beginning of the text.
            ASSERT_LT(o.bytes.size(), text.size()) << cut;
            ASSERT_TRUE(std::equal(o.bytes.begin(), o.bytes.end(), text.begin())) << cut;
        }
    }
    // Random damage: whatever comes out stays inside the room.
    std::mt19937 random(10);
    for (int trial = 0; trial < 3000; ++trial) {
        auto damaged = stream;
        // Indexes start at 4 to keep the flag, so that each trial reaches the packed decoder
        // instead of being refused for an unknown flag.
        for (int k = 0; k < 4; ++k) damaged[4 + random() % (damaged.size() - 4)] = static_cast<uint8_t>(random());
        // Rooms run from 0 to 99 bytes more than the text, so damaged streams meet both tight and
        // ample buffers.
        const size_t room = random() % (text.size() + 100);
        const Outcome o = decompress(damaged, room);
        ASSERT_TRUE(o.guard_intact) << trial;
        ASSERT_LE(o.bytes.size(), room) << trial;
    }
}

TEST(Lzrw1, UnusableArgumentsAreRefused) {
    const auto data = bytes_of("abc");
    std::vector<uint8_t> dest(16);
    const int32_t three = 3, negative = -1;
    // A refused call sets this to 0, so it is assigned again before each call; otherwise the later
    // calls would have a second reason to fail besides the argument under test.
    int32_t room = 16;
    EXPECT_EQ(QOR_LZRW1_COMPRESS(data.data(), &negative, dest.data(), &room), gridfile::kLzrw1BadArguments);
    EXPECT_EQ(room, 0);
    room = -1;
    EXPECT_EQ(QOR_LZRW1_DECOMPRESS(data.data(), &three, dest.data(), &room), gridfile::kLzrw1BadArguments);
    room = 16;
    EXPECT_EQ(QOR_LZRW1_COMPRESS(nullptr, &three, dest.data(), &room), gridfile::kLzrw1BadArguments);
    room = 16;
    EXPECT_EQ(QOR_LZRW1_DECOMPRESS(data.data(), &three, nullptr, &room), gridfile::kLzrw1BadArguments);
}

} // namespace
