// Texture records read into texture-style slots, and a slot shown in the texture panel.
#include "app/items/OpenGL_display_list.h"
#include "app/items/tests/RecordFixtures.h"
#include "app/scene/GraphicRecord.h"

#include "app/scene/ModelState.h"
#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace OpenGL_display_list;
using fixtures::Bytes;

class TextureStyleTest : public itemstest::SceneTest {
protected:
    void TearDown() override {
        // The version is global state that one test changes, so it is put back here or later tests
        // would draw their colour bars by the older rule.
        modelfiles::ModelVersion() = modelfiles::kCurrentModelVersion;
        itemstest::SceneTest::TearDown();
    }

    // Reads the texture record that follows the item's kind code into a slot.
    TextureStyle& read(const Bytes& record, std::int32_t& end) {
        ThreeD_Graphic_Item& it = itemstest::make_item(5, "Textured", 0, 1060);
        itemstest::set_geometry(it, fixtures::code(1060).append(record));
        // Positions count from 1: bytes 1 and 2 are the kind code, 3 and 4 the record's code, so
        // the fields start at 5.
        std::int32_t position = 5;  // after the kind code and the record's code
        std::int32_t status = -1;
        process_texture_data(it, position, status);
        // An ASSERT cannot be used here because it returns without a value, and this method
        // returns a reference.
        EXPECT_EQ(status, 0);
        end = position;
        return *texture_of(it);
    }
};

TEST_F(TextureStyleTest, TheShortFormWithoutReservedValuesGivesTheSameSlot) {
    std::vector<std::uint8_t> colours;
    // Each entry's red is its own index, so a table read from a shifted position would not compare
    // equal.
    for (int i = 0; i < 256; ++i) colours.insert(colours.end(), {static_cast<std::uint8_t>(i), 0, 0, 255});
    const Bytes full = fixtures::colour_texture(colours);
    const Bytes shorter = fixtures::colour_texture(colours, true);
    EXPECT_EQ(full.size() - shorter.size(), 256u);
    // After the 2-byte code come 4 for the kind, 256 reserved, 4 for the count, 48 for range and
    // settings and 16384 for the table, 16696 in all, plus 4 bytes per colour.
    EXPECT_EQ(full.size(), 2u + 16696u + 4u * 256u);
    std::int32_t end = 0;
    // The result is copied, not held by reference, because the second read builds item 5 anew and
    // the two slots are compared afterwards.
    const TextureStyle a = read(full, end);
    // The position ends one past the record's last byte: 2 + 17720 + 2 bytes are used, so the next
    // one is 17725.
    EXPECT_EQ(end, static_cast<std::int32_t>(2 + full.size() + 1));
    const TextureStyle b = read(shorter, end);
    EXPECT_EQ(a.NumColours, 256);
    EXPECT_EQ(a.Colours, b.Colours);
    EXPECT_EQ(a.ValueMax, b.ValueMax);
    EXPECT_EQ(a.ClipMin, 0.25);
    EXPECT_EQ(a.ClipAboveMax, 1);
    EXPECT_EQ(a.EqualisationTable, b.EqualisationTable);
    EXPECT_EQ(a.ReservedValues[0], 7);
    // In the short form there is nothing to read for the reserved values, so they stay 0.
    EXPECT_EQ(b.ReservedValues[0], 0);
    // The length leaves out the record's own 2-byte code, which is why it is 16696 and not 16698
    // plus the colours.
    EXPECT_EQ(a.RecordLength, 16696 + 4 * 256);
    EXPECT_EQ(b.RecordLength, 16696 + 4 * 256 - 256);
    EXPECT_EQ(a.RecordPosition, 5);
}

TEST_F(TextureStyleTest, AColourTableWithoutColoursAndImagesOfBothForms) {
    std::int32_t end = 0;
    const Bytes none = fixtures::colour_texture({});
    EXPECT_EQ(none.size(), 16698u);
    EXPECT_EQ(read(none, end).NumColours, 0);

    std::vector<std::uint8_t> pixels(256 * 2 * 3, 9);
    for (const bool short_form : {false, true}) {
        // 12345 is the position stored in the record. The slot must not take it over but work out
        // where the pixels lie in this item's bytes.
        const Bytes image = fixtures::image_texture(256, 2, pixels, 12345, short_form);
        const TextureStyle& slot = read(image, end);
        EXPECT_EQ(slot.Kind, 2);
        EXPECT_EQ(slot.ImageWidth, 256) << short_form;
        EXPECT_EQ(slot.ImageHeight, 2);
        EXPECT_EQ(slot.ImageDataLength, 256 * 2 * 3);
        EXPECT_EQ(slot.ImageGeometryB[1], 12);
        // The fixed part after the code is 4 + 256 + 12 + 40 + 8 + 40 + 4 + 4 = 368 bytes, or 112
        // without the reserved block.
        EXPECT_EQ(slot.RecordLength, short_form ? 368 - 256 : 368);
        // The pixels follow the record's fixed part in the item's bytes.
        EXPECT_EQ(slot.ImageDataPosition, short_form ? 5 + 368 - 256 : 5 + 368) << short_form;
        // For the full form the pixels start at 5 + 368 = 373 and take 1536 bytes, so reading ends
        // at 1909.
        EXPECT_EQ(end, slot.ImageDataPosition + slot.ImageDataLength);
    }
}

// A colour table is as long as its count says, however long, when its bytes are
// there; a count its bytes cannot hold is refused before anything is read.
TEST_F(TextureStyleTest, AColourTableIsReadWholeOnlyWhenItsBytesAreThere) {
    std::vector<std::uint8_t> colours(4 * 20000, 0);
    // Marks the last entry, so a table cut short would be noticed. The clip value checked below is
    // stored behind the table and is right only if all 80000 bytes were passed over.
    colours[4 * 19999] = 200;
    std::int32_t end = 0;
    const TextureStyle& slot = read(fixtures::colour_texture(colours), end);
    EXPECT_EQ(slot.NumColours, 20000);
    EXPECT_EQ(slot.Colours[4 * 19999], 200);
    EXPECT_EQ(slot.ClipMin, 0.25);

    // The data ends 4 bytes after the count, far short of the 400000 that 100000 colours need. A
    // negative count has to be refused by the same check.
    for (const std::int32_t count : {100000, -1}) {
        ThreeD_Graphic_Item& it = itemstest::make_item(5, "Textured", 0, 1060);
        itemstest::set_geometry(
            it, fixtures::code(1060).append(Bytes().i16(1301).i32(1).raw(std::string(256, '\0')).i32(count).i32(1)));
        std::int32_t position = 5;
        std::int32_t status = 0;
        try {
            process_texture_data(it, position, status);
            // Reached only when nothing was thrown. The try block is used in place of EXPECT_THROW
            // because the message text is checked too.
            ADD_FAILURE() << count << " colours read";
        } catch (const RecordError& e) {
            EXPECT_EQ(std::string(e.what()), "a colour table of " + std::to_string(count) +
                                                 " colours does not fit the item's data");
        }
    }
}

TEST_F(TextureStyleTest, AnImageLargerThanItsBytesIsRefused) {
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Textured", 0, 1060);
    // 100 x 100 pixels of 3 bytes need 30000 bytes, but only 3 follow the record.
    itemstest::set_geometry(it, fixtures::code(1060).append(fixtures::image_texture(100, 100, {1, 2, 3}, 0)));
    std::int32_t position = 5;
    std::int32_t status = 0;
    EXPECT_THROW(process_texture_data(it, position, status), RecordError);
}

// The texture panel as the texture styles fill it, recorded.
class RecordingPanel : public TexturePanel {
public:
    bool invert = false, clip_min = false, clip_max = false, cleared = false;
    std::int32_t stretch = -1;
    std::vector<std::string> texts;
    // The braces give three empty entries, since a number is no pair, so set_splitter can write
    // indexes 0 to 2 directly.
    std::vector<std::pair<double, std::string>> splitters{3};
    struct Box {
        double x1, x2;
        int red;
    };
    std::vector<Box> boxes;

    void set_invert_checked(bool checked) override { invert = checked; }
    void set_clip_min_checked(bool checked) override { clip_min = checked; }
    void set_clip_max_checked(bool checked) override { clip_max = checked; }
    void set_stretch_index(std::int32_t index) override { stretch = index; }
    double colour_bar_width() override { return 286.0; }
    double colour_bar_height() override { return 20.0; }
    void clear_colour_bar() override { cleared = true; }
    // Only the horizontal extent and red are kept, as the test colours differ in red alone. Boxes
    // add up over calls, so each showing needs its own panel.
    void fill_colour_bar_box(double x1, double, double x2, double, int red, int, int) override {
        boxes.push_back({x1, x2, red});
    }
    void set_splitter(std::int32_t index, double left, const std::string& tip) override {
        splitters[static_cast<std::size_t>(index)] = {left, tip};
    }
    void set_min_text(const std::string& text) override { texts.push_back("min " + text); }
    void set_max_text(const std::string& text) override { texts.push_back("max " + text); }
};

TextureStyle ramp_slot(int colours) {
    TextureStyle slot;
    slot.Kind = 1;
    slot.NumColours = colours;
    for (int i = 0; i < colours; ++i) slot.TextureColours.insert(slot.TextureColours.end(), {static_cast<std::uint8_t>(i), 0, 0, 255});
    slot.ValueMin = 0.0;
    slot.ValueMax = 100.0;
    slot.ClipMin = 25.0;
    slot.ClipMax = 75.0;
    // A value other than 0 or 1 on purpose: it still has to tick the invert box.
    slot.InvertColours = 2;
    slot.ClipAboveMax = 1;
    slot.StretchMode = 7;
    return slot;
}

TEST_F(TextureStyleTest, ThePanelShowsTheSlotsSettingsSplittersAndColourBar) {
    TextureStyle slot = ramp_slot(256);
    RecordingPanel panel;
    // The call also writes to the slot, since it corrects a stretch mode out of range. The slot is
    // therefore not const and keeps the change for the later showings.
    show_texture_style(panel, slot);
    EXPECT_TRUE(panel.invert);
    EXPECT_FALSE(panel.clip_min);
    EXPECT_TRUE(panel.clip_max);
    EXPECT_EQ(panel.stretch, 0);   // "Linear" for a mode outside 1 to 3 ...
    EXPECT_EQ(slot.StretchMode, 1);  // ... which the slot then holds
    // 25 lies a quarter of the way from 0 to 100, so 64 of 256 units, and less the offset of 75
    // the splitter stands at -11.
    EXPECT_DOUBLE_EQ(panel.splitters[0].first, 0.25 * 256 - 75);
    EXPECT_EQ(panel.splitters[0].second, "25.00");
    // Splitter 2 stands midway between the other two: (64 + 192) / 2 - 75 = 53.
    EXPECT_DOUBLE_EQ(panel.splitters[2].first, (0.25 * 256 + 0.75 * 256) / 2 - 75);
    EXPECT_EQ(panel.texts, (std::vector<std::string>{"min 25.00", "max 75.00"}));
    // Version 2.006: entries 1 to 255, each 1/255 of the width.
    ASSERT_EQ(panel.boxes.size(), 255u);
    // The bar starts at entry 1 because entry 0 is left out, so 255 boxes share the 256 units and
    // each is slightly wider than 1.
    EXPECT_EQ(panel.boxes[0].red, 1);
    EXPECT_NEAR(panel.boxes[0].x2, 256.0 / 255.0, 1e-9);
    // The flag must be down again once the panel is filled, or the program would go on treating
    // the controls as being filled.
    EXPECT_EQ(program::state().controls_filling, program::kFalse);

    // Version 2.005: entries 0 to 255, each 1/256 wide.
    modelfiles::ModelVersion() = "2.005";
    RecordingPanel older;
    show_texture_style(older, slot);
    ASSERT_EQ(older.boxes.size(), 256u);
    EXPECT_EQ(older.boxes[0].red, 0);
    EXPECT_NEAR(older.boxes[0].x2, 1.0, 1e-9);

    // A range that does not start at 0: each splitter stands at its clip value's
    // share of the range.
    slot.ValueMin = -100.0;
    // In the range -100 to 100 the clip values -50 and 50 lie at 50 / 200 = 0.25 and 150 / 200 =
    // 0.75, which gives the same places as before. Dividing by the maximum alone would not.
    slot.ClipMin = -50.0;
    slot.ClipMax = 50.0;
    RecordingPanel shifted;
    show_texture_style(shifted, slot);
    EXPECT_DOUBLE_EQ(shifted.splitters[0].first, 0.25 * 256 - 75);
    EXPECT_DOUBLE_EQ(shifted.splitters[1].first, 0.75 * 256 - 75);
    EXPECT_EQ(shifted.splitters[1].second, "50.00");
}

TEST_F(TextureStyleTest, AnEmptyValueRangeShowsOnlyTheCheckBoxesAndTheStretch) {
    TextureStyle slot = ramp_slot(4);
    // With equal ends there is no range to take a share of, and placing a splitter would divide by
    // zero. The panel's texts, boxes and bar are therefore left as they were, not even cleared.
    slot.ValueMax = slot.ValueMin;
    RecordingPanel panel;
    show_texture_style(panel, slot);
    EXPECT_TRUE(panel.invert);
    EXPECT_EQ(panel.stretch, 0);
    EXPECT_TRUE(panel.texts.empty());
    EXPECT_TRUE(panel.boxes.empty());
    EXPECT_FALSE(panel.cleared);
}

} // namespace
