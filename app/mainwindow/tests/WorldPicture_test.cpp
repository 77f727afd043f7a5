// The globe's pictures into texture images: 24-bit pixels have their blue and red
// exchanged, 16-bit 5-5-5 pixels are scaled to bytes; each size is drawn whole.
#include "app/mainwindow/WorldPicture.h"

#include <gtest/gtest.h>

namespace {

TEST(WorldPicture, SixteenBitPixelsScaleToBytes) {
    struct Case {
        std::uint16_t pixel;
        std::array<std::uint8_t, 3> rgb;
    };
    const Case cases[] = {{0x7FFF, {255, 255, 255}}, {0x001F, {0, 0, 255}}, {0x7C00, {255, 0, 0}},
                          {0x03E0, {0, 255, 0}},     {0x0000, {0, 0, 0}},     {0x0001, {0, 0, 8}}};
    for (const Case& c : cases) {
        mainwindow::WorldPicture picture;
        picture.width = 1;
        picture.height = 1;
        picture.bits_per_pixel = 16;
        picture.bits = {static_cast<std::uint8_t>(c.pixel & 0xFF), static_cast<std::uint8_t>(c.pixel >> 8)};
        const auto image = mainwindow::texture_image_of(picture);
        ASSERT_EQ(image.size(), 3u);
        EXPECT_EQ((std::array<std::uint8_t, 3>{image[0], image[1], image[2]}), c.rgb) << std::hex << c.pixel;
    }
}

TEST(WorldPicture, TwentyFourBitPixelsExchangeBlueAndRed) {
    mainwindow::WorldPicture picture{2, 1, 24, {1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(mainwindow::texture_image_of(picture), (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
    picture.bits.pop_back();  // short data gives no image
    EXPECT_TRUE(mainwindow::texture_image_of(picture).empty());
}

TEST(WorldPicture, TheTextureSizeChoosesThePicture) {
    for (const auto& [size, width] : {std::pair{16384, 1024}, {1024, 1024}, {1023, 512}, {512, 512}, {256, 256}}) {
        const mainwindow::WorldPicture picture = mainwindow::world_picture_for_texture_size(size);
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, width / 2);
        EXPECT_EQ(picture.bits.size(), static_cast<std::size_t>(width * width / 2 * 3));
    }
}

// The globe's own picture, stored blue first: the top row is polar ice, and
// below it lie both sea (bluer than red) and land (redder than blue).
TEST(WorldPicture, TheDrawnGlobeHasIceSeaAndLand) {
    const mainwindow::WorldPicture picture = mainwindow::draw_world_picture(64, 32);
    ASSERT_EQ(picture.bits.size(), 64u * 32u * 3u);
    for (int column = 0; column < 64; ++column) {
        const std::size_t at = static_cast<std::size_t>(column) * 3;
        EXPECT_EQ((std::array<std::uint8_t, 3>{picture.bits[at], picture.bits[at + 1], picture.bits[at + 2]}),
                  (std::array<std::uint8_t, 3>{250, 245, 240}))
            << column;
    }
    int sea = 0, land = 0;
    for (std::size_t at = 64 * 3 * 8; at < 64 * 3 * 24; at += 3) {
        const std::uint8_t blue = picture.bits[at], red = picture.bits[at + 2];
        if (blue > red) ++sea;
        if (red > blue) ++land;
    }
    EXPECT_GT(sea, 64 * 16 / 5);
    EXPECT_GT(land, 64 * 16 / 5);
}

} // namespace
