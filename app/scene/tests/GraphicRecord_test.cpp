// Reading an item's records through RecordCursor: the data end at the item's
// recorded length (or its buffer's end, should that come first), and the
// transformed copy takes each byte passed at its own position and nothing past
// its buffer.
#include "app/scene/GraphicRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/scene/OutputTransform.h"

namespace {

ThreeD_Graphic_Item item_of(const std::vector<std::uint8_t>& bytes, std::int32_t length) {
    ThreeD_Graphic_Item item;
    item.BinaryData.assign(bytes.begin(), bytes.end());
    item.BinaryDataLength = length;
    return item;
}

std::vector<std::uint8_t> counting(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    return bytes;
}

class RecordCursorTest : public ::testing::Test {
protected:
    void TearDown() override {
        output_transform() = OutputTransform{};
        transform_output_buffer() = std::vector<std::uint8_t>{};
    }
};

TEST_F(RecordCursorTest, TheDataEndAtTheRecordedLengthOrAtTheBuffersEnd) {
    const struct {
        const char* what;
        std::size_t buffer;
        std::int32_t length;
        std::size_t data;
    } cases[] = {
        {"no length", 8, 0, 0},
        {"a negative length", 8, -5, 0},
        {"one byte", 8, 1, 1},
        {"a length inside the buffer", 8, 3, 3},
        {"a length past the buffer", 4, 9, 4},
    };
    for (const auto& c : cases) {
        const ThreeD_Graphic_Item item = item_of(counting(c.buffer), c.length);
        std::int32_t position = 1;
        RecordCursor cur(item, position, 102);
        EXPECT_EQ(cur.remaining(), c.data) << c.what;
        // Every byte of the data reads; the next one is refused and leaves the position.
        for (std::size_t k = 1; k <= c.data; ++k) EXPECT_EQ(cur.read<std::uint8_t>(), k) << c.what;
        const std::int32_t end = position;
        try {
            cur.read<std::uint8_t>();
            ADD_FAILURE() << c.what << ": a byte past the data was read";
        } catch (const RecordError& e) {
            EXPECT_EQ(std::string(e.what()), "record 102 needs 1 more bytes at byte " + std::to_string(c.data + 1) +
                                                 ", past the end of the item's " + std::to_string(c.data) + " bytes");
        }
        EXPECT_EQ(position, end) << c.what;
    }
}

TEST_F(RecordCursorTest, TheCopyTakesPassedBytesAtTheirOwnPlaceAndNothingPastItsBuffer) {
    const ThreeD_Graphic_Item item = item_of(counting(10), 10);
    output_transform().active = -1;
    transform_output_buffer() = std::vector<std::uint8_t>(10, 0);
    std::int32_t position = 3;
    {
        RecordCursor cur(item, position, 1201);
        ASSERT_TRUE(cur.copying());
        cur.pass_unchanged(4);
    }
    EXPECT_EQ(position, 7);
    EXPECT_EQ(transform_output_buffer(), (std::vector<std::uint8_t>{0, 0, 3, 4, 5, 6, 0, 0, 0, 0}));

    // A copy one byte shorter than the data: the last byte has no place in it
    // and nothing is written; the three before it fit.
    transform_output_buffer() = std::vector<std::uint8_t>(9, 0);
    {
        RecordCursor cur(item, position, 1201);
        EXPECT_THROW(cur.pass_unchanged(4), RecordError);
        EXPECT_THROW(cur.put<std::int32_t>(7, 1), RecordError);
    }
    EXPECT_EQ(transform_output_buffer(), std::vector<std::uint8_t>(9, 0));
    {
        RecordCursor cur(item, position, 1201);
        cur.pass_unchanged(3);
    }
    EXPECT_EQ(position, 10);
    EXPECT_EQ(transform_output_buffer(), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 7, 8, 9}));
}

} // namespace
