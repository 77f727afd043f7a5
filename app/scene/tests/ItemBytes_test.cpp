// Item byte blocks and their pins: a block given back by its vector while pinned
// stays readable, with its bytes, until its last pin goes; blocks never pinned
// are freed at once, and taking off a pin nobody put on changes nothing.
#include "app/scene/ItemBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace {

ItemBytes counting(std::size_t n) {
    ItemBytes bytes(n);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

bool counts_up(const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (data[i] != static_cast<std::uint8_t>(i + 1)) return false;
    return true;
}

// Counts relative to what other tests of the program left pinned.
class ItemBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        pinned_before = item_bytes::pinned_blocks();
        released_before = item_bytes::released_pinned_blocks();
    }
    void TearDown() override {
        EXPECT_EQ(pinned(), 0u);
        EXPECT_EQ(released(), 0u);
        // Only pinned blocks can have been given back while pinned.
        EXPECT_LE(item_bytes::released_pinned_blocks(), item_bytes::pinned_blocks());
    }
    std::size_t pinned() const { return item_bytes::pinned_blocks() - pinned_before; }
    std::size_t released() const { return item_bytes::released_pinned_blocks() - released_before; }

    std::size_t pinned_before = 0;
    std::size_t released_before = 0;
};

TEST_F(ItemBytesTest, APinnedBlockOutlivesItsVectorUntilItsLastPinGoes) {
    // Given back in each way a vector gives its block back: destroyed, assigned
    // another vector, grown past its capacity.
    const struct {
        const char* how;
        void (*give_back)(std::unique_ptr<ItemBytes>& bytes);
    } cases[] = {
        {"destroyed", [](std::unique_ptr<ItemBytes>& b) { b.reset(); }},
        {"replaced", [](std::unique_ptr<ItemBytes>& b) { *b = counting(16); }},
        {"grown", [](std::unique_ptr<ItemBytes>& b) { b->resize(b->capacity() * 4 + 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        constexpr std::size_t kSize = 3000;
        auto bytes = std::make_unique<ItemBytes>(counting(kSize));
        const std::uint8_t* block = bytes->data();
        item_bytes::pin(block);
        item_bytes::pin(block);
        EXPECT_EQ(pinned(), 1u);
        EXPECT_EQ(released(), 0u);
        c.give_back(bytes);
        if (bytes) EXPECT_NE(bytes->data(), block);
        EXPECT_EQ(released(), 1u);
        item_bytes::unpin(block);
        // One pin left: the block and its bytes are still there.
        EXPECT_EQ(pinned(), 1u);
        EXPECT_TRUE(counts_up(block, kSize));
        item_bytes::unpin(block);
        EXPECT_EQ(pinned(), 0u);
        EXPECT_EQ(released(), 0u);
    }
}

TEST_F(ItemBytesTest, APinnedBlockStillHeldByItsVectorIsLeftToItWhenUnpinned) {
    ItemBytes bytes = counting(100);
    item_bytes::pin(bytes.data());
    EXPECT_EQ(released(), 0u);
    item_bytes::unpin(bytes.data());
    EXPECT_EQ(pinned(), 0u);
    // The vector still owns it and reads and frees it as usual.
    EXPECT_TRUE(counts_up(bytes.data(), bytes.size()));
    bytes.push_back(0);
    bytes = ItemBytes{};
}

TEST_F(ItemBytesTest, PinsOfOtherBlocksAndUnknownUnpinsChangeNothing) {
    ItemBytes kept = counting(64);
    ItemBytes other = counting(64);
    item_bytes::pin(kept.data());
    // An unpin of a block that is not pinned, and of none, is ignored.
    item_bytes::unpin(other.data());
    item_bytes::unpin(nullptr);
    item_bytes::pin(nullptr);
    EXPECT_EQ(pinned(), 1u);
    // Vectors whose blocks are not pinned free them while another block is pinned.
    std::vector<ItemBytes> many;
    for (int i = 0; i < 50; ++i) many.push_back(counting(200));
    many.clear();
    other = ItemBytes{};
    EXPECT_EQ(released(), 0u);
    const std::uint8_t* block = kept.data();
    kept = ItemBytes{};
    EXPECT_EQ(released(), 1u);
    EXPECT_TRUE(counts_up(block, 64));
    item_bytes::unpin(block);
}

TEST_F(ItemBytesTest, MovingAVectorKeepsItsBlockAndItsPins) {
    ItemBytes first = counting(500);
    const std::uint8_t* block = first.data();
    item_bytes::pin(block);
    ItemBytes second = std::move(first);
    EXPECT_EQ(second.data(), block);
    EXPECT_EQ(released(), 0u);
    item_bytes::unpin(block);
    EXPECT_TRUE(counts_up(second.data(), second.size()));
}

} // namespace
