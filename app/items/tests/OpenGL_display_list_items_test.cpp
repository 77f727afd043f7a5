// The item list: fixed items, slot allocation and release, lighting defaults,
// visibility and leaf counts, the list check, overwrite checks, texture slots, the
// record stream of a new item and the item list dump.
#include "app/items/OpenGL_display_list_dump.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_display_list_records.h"
#include "app/items/tests/ItemsTestSupport.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace OpenGL_display_list;
using itemstest::Bytes;
using itemstest::make_item;

// Exercises the free functions that work on the flat item list, its texture table and the record
// stream built in slot 0. Items name their parent by slot number in ChildOf, where 0 is the root
// and -1 marks a free slot, so many checks read that one field. A typical test puts items into
// chosen slots with make_item, calls one function, and reads the result back from the same shared
// list. The stream tests follow a fixed order: start, write bytes into slot 0, then finish into a
// target item. The dump tests compare the text written from the list.
class ItemListTest : public itemstest::SceneTest {};

TEST_F(ItemListTest, FixedItemsAreMadeWithTheirTypesAndPolygonModes) {
    const ItemList& list = item_list();
    // The 33 slots are slot 0 plus 32 usable ones: 1 to 4 hold the fixed items and 5 to 32 start
    // free. An ASSERT is needed because the loops below index into the list.
    ASSERT_EQ(list.size(), 33u);
    const struct {
        const char* name;
        std::int16_t type;
        std::int32_t polygon_mode;
        std::int32_t use_lighting;
    } fixed[] = {{"Frame", 1000, 1, 0}, {"Labels", 1001, 2, 0}, {"Major Mesh", 1002, 1, 1}, {"Minor Mesh", 1003, 2, 1}};
    for (int i = 1; i <= 4; ++i) {
        // Slots count from 1 and the table from 0, so slot 3 is compared with fixed[2], "Major
        // Mesh".
        const auto& item = list[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(trimmed_item_name(item), fixed[i - 1].name);
        // The name is stored 64 characters wide whatever its text, which is why names are compared
        // through trimmed_item_name.
        EXPECT_EQ(item.Name.size(), 64u);
        EXPECT_EQ(item.Type, fixed[i - 1].type);
        EXPECT_EQ(item.PolygonMode, fixed[i - 1].polygon_mode);
        EXPECT_EQ(item.UseLighting, fixed[i - 1].use_lighting);
        EXPECT_EQ(item.ChildOf, 0);
        // Show uses -1 for true, as item_list_ready does below, while UseLighting uses 1. Mixing
        // the two conventions up would break these checks.
        EXPECT_EQ(item.Show, -1);
        EXPECT_EQ(item.glNumber, -1);
    }
    for (std::size_t i = 5; i < list.size(); ++i) EXPECT_EQ(list[i].ChildOf, -1);
    EXPECT_EQ(state().item_list_ready, -1);
    EXPECT_EQ(state().selected_item, -1);
}

TEST_F(ItemListTest, InitialisingWithoutTheCreateFlagLeavesEverySlotFree) {
    // An ordinary item is put in first so that the test also covers a slot that was in use, not
    // just the fixed ones.
    make_item(5, "Body", 0);
    init_graphics_list(0);
    for (const auto& item : item_list()) EXPECT_EQ(item.ChildOf, -1);
    EXPECT_EQ(state().item_list_ready, 0);
    // The fixed items lost their graphics but keep their names.
    EXPECT_EQ(trimmed_item_name(item_list()[1]), "Frame");
    EXPECT_EQ(item_list()[5].BinaryDataLength, 0);
}

TEST_F(ItemListTest, AllocationTakesTheFirstFreeSlotAndGrowsByTwoHundredAndFiftySix) {
    // Fills every slot from 5 to 32, so that the next request finds nothing free and has to
    // enlarge the list.
    for (std::int32_t i = 5; i <= 32; ++i) make_item(i, "Item " + std::to_string(i), 0);
    EXPECT_EQ(allocate_item_slot(item_list()), 33);
    // 33 slots plus 256 make 289. The number handed out, 33, is the old size and so the first slot
    // of the new block.
    ASSERT_EQ(item_list().size(), 289u);
    // New slots must carry -1, because 0 would read as an item in use at the root level.
    for (std::size_t i = 33; i < 289; ++i) EXPECT_EQ(item_list()[i].ChildOf, -1);
    // A freed slot is found again; so is a slot whose name is blank even though it is in use.
    item_list()[12].ChildOf = -1;
    EXPECT_EQ(allocate_item_slot(item_list()), 12);
    item_list()[12].ChildOf = 0;
    item_list()[9].set_name("   ");
    // Slot 12 is in use again and slots from 33 on are free, yet 9 is the answer: the lowest slot
    // that qualifies wins.
    EXPECT_EQ(allocate_item_slot(item_list()), 9);
}

TEST_F(ItemListTest, FreeingAChildLeavesTheParentsSharedTextureSlotInUseWithoutItsName) {
    ThreeD_Graphic_Item& parent = make_item(5, "Grid", 0);
    ThreeD_Graphic_Item& child = make_item(6, "Part", 5);
    TextureStyleTable& textures = texture_style_table();
    parent.ItemTextureIndex = 3;
    child.ItemTextureIndex = 4;
    textures[3] = TextureStyle{};
    textures[3].InUse = 1;
    // Both slots carry texture 17, which is what makes the texture shared. Freeing the child gives
    // up its own slot 4 altogether, while the parent's slot 3 stays reserved and has its texture
    // number set to 0.
    textures[3].glTexture = 17;
    textures[4].InUse = 1;
    textures[4].glTexture = 17;
    child.BinaryData.assign(40, 1);
    child.BinaryDataLength = 40;

    free_item(item_list(), textures, 6);

    EXPECT_EQ(textures[3].InUse, 1);
    EXPECT_EQ(textures[3].glTexture, 0);
    EXPECT_EQ(textures[4].InUse, 0);
    EXPECT_EQ(child.ChildOf, -1);
    EXPECT_EQ(child.ItemTextureIndex, 0);
    EXPECT_EQ(child.BinaryDataLength, 0);
    // A freed item keeps a buffer of one byte although its length is 0, so the amount of data has
    // to be read from BinaryDataLength and not from the size of the buffer.
    EXPECT_EQ(child.BinaryData.size(), 1u);
    EXPECT_TRUE(child.PathName.empty());
    // A fixed item keeps its slot.
    free_item(item_list(), textures, 2);
    EXPECT_EQ(item_list()[2].ChildOf, 0);
}

TEST_F(ItemListTest, LightingDefaultsFollowTheItemType) {
    // The rows cover four outcomes: lit with shininess 64 and some emission, lit with 128 and
    // emission, unlit without emission, and lit without emission, as for 1013 and 2001.
    const struct {
        std::int16_t type;
        float shininess;
        float emissive;
        std::int32_t lighting;
    } cases[] = {{1012, 64, 0.2f, 1}, {1020, 64, 0.2f, 1}, {1080, 128, 0.2f, 1}, {1130, 128, 0.2f, 1},
                 {1000, 64, 0, 0},    {1060, 64, 0, 0},    {1120, 64, 0, 0},     {1013, 64, 0, 1},
                 {2001, 64, 0, 1}};
    for (const auto& c : cases) {
        ThreeD_Graphic_Item item;
        item.Type = c.type;
        // Starts away from 1 so that the last check proves the function sets the value itself.
        item.SpecularIntensity = 0.25f;
        init_item_lighting(item);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(item.shininess, c.shininess);
        EXPECT_EQ(item.EmmissiveIntensity, c.emissive);
        EXPECT_EQ(item.UseLighting, c.lighting);
        EXPECT_EQ(item.SpecularIntensity, 1.0f);
    }
}

TEST_F(ItemListTest, VisibilityFollowsEveryAncestorButNotForTheFixedItems) {
    make_item(5, "Models", 0);
    make_item(6, "Surface", 5);
    make_item(7, "Patch", 6);
    // The walk goes 7, 6, 5 and ends at the root. The answer is -1 for visible and 0 for hidden.
    EXPECT_EQ(is_item_visible(item_list(), 7), -1);
    item_list()[5].Show = 0;
    // Item 7 still has its own Show flag set; hiding its grandparent is enough to hide it.
    EXPECT_EQ(is_item_visible(item_list(), 7), 0);
    // Slot 0 stands for the root and counts as visible, so a walk that reaches it has found
    // nothing hidden.
    EXPECT_EQ(is_item_visible(item_list(), 0), -1);
    // Item 5 is still hidden here, so a walk through the ancestors would have answered 0.
    item_list()[2].ChildOf = 5;  // a fixed item answers with its own flag
    EXPECT_EQ(is_item_visible(item_list(), 2), -1);
    // Two items naming each other as parent cannot make the walk loop.
    make_item(8, "A", 9);
    make_item(9, "B", 8);
    EXPECT_EQ(is_item_visible(item_list(), 8), -1);
    // A number beyond the list is answered with hidden instead of being used as an index.
    EXPECT_EQ(is_item_visible(item_list(), 500), 0);
}

TEST_F(ItemListTest, DescendantLeavesAreCountedOnceEach) {
    make_item(5, "Models", 0);
    make_item(6, "Surface", 5);
    make_item(7, "Patch 1", 6);
    make_item(8, "Patch 2", 6);
    make_item(9, "Body", 5);
    item_list()[8].Show = 0;
    // With 0 as the second argument hidden leaves count too: items 7, 8 and 9 make 3. Surface has
    // children and is not counted itself.
    EXPECT_EQ(count_descendant_leaves(item_list(), 0, 5), 3);
    // With -1 hidden leaves are left out, so Patch 2 drops away and items 7 and 9 remain.
    EXPECT_EQ(count_descendant_leaves(item_list(), -1, 5), 2);
    // An item without children counts as its own single leaf, or as none when it is hidden and
    // hidden leaves are left out.
    EXPECT_EQ(count_descendant_leaves(item_list(), 0, 9), 1);
    EXPECT_EQ(count_descendant_leaves(item_list(), -1, 8), 0);
    // A parent cycle in corrupt data ends.
    make_item(10, "A", 11);
    make_item(11, "B", 10);
    // Items 10 and 11 each have the other as a child, so neither is a leaf and the count is 0.
    EXPECT_EQ(count_descendant_leaves(item_list(), 0, 10), 0);
}

TEST_F(ItemListTest, TheListCheckFailsOnTheFirstFieldOutOfRangeAndRepairsMaterials) {
    // Each row spoils one field of a good item. Transparency may exceed 1 slightly: 1.0005 passes
    // and 1.002 fails. Parent 33 fails because the last slot is 32. A length of 101 fails against
    // a limit of 100, but a limit of 0 switches that check off.
    const struct {
        const char* what;
        void (*change)(ThreeD_Graphic_Item&);
        std::int32_t limit;
        std::int32_t status;
    } cases[] = {
        {"transparency within tolerance", [](ThreeD_Graphic_Item& i) { i.Transparency = 1.0005f; }, 0, 0},
        {"transparency beyond it", [](ThreeD_Graphic_Item& i) { i.Transparency = 1.002f; }, 0, -1},
        {"transparency not a number",
         [](ThreeD_Graphic_Item& i) { i.Transparency = std::numeric_limits<float>::quiet_NaN(); }, 0, -1},
        {"parent beyond the list", [](ThreeD_Graphic_Item& i) { i.ChildOf = 33; }, 0, -1},
        {"negative child count", [](ThreeD_Graphic_Item& i) { i.NumChildren = -1; }, 0, -1},
        {"length over the limit", [](ThreeD_Graphic_Item& i) { i.BinaryDataLength = 101; }, 100, -1},
        {"length without a limit", [](ThreeD_Graphic_Item& i) { i.BinaryDataLength = 101; }, 0, 0},
        {"lighting flag 2", [](ThreeD_Graphic_Item& i) { i.UseLighting = 2; }, 0, -1},
        {"specular above 1", [](ThreeD_Graphic_Item& i) { i.SpecularIntensity = 1.5f; }, 0, -1},
    };
    for (const auto& c : cases) {
        // Every case needs a new scene, since a bad field left from the case before would fail the
        // check again. The item is made afterwards, in the new list.
        itemstest::fresh_scene();
        ThreeD_Graphic_Item& item = make_item(6, "Body", 0);
        c.change(item);
        std::int32_t status = 0;
        check_item_list(item_list(), c.limit, status);
        EXPECT_EQ(status, c.status) << c.what;
    }
    itemstest::fresh_scene();
    ThreeD_Graphic_Item& item = make_item(6, "Body", 0);
    item.shininess = 200.0f;
    item.EmmissiveIntensity = std::numeric_limits<float>::quiet_NaN();
    // The odd starting value shows that a passing check leaves status alone, so a caller has to
    // set it to 0 first, as the loop above does. Shininess and emission out of range are put back
    // to 64 and 0 without counting as a failure.
    std::int32_t status = 7;
    check_item_list(item_list(), 0, status);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(item.shininess, 64.0f);
    EXPECT_EQ(item.EmmissiveIntensity, 0.0f);
}

TEST_F(ItemListTest, AnnotationNodesCannotBeOverwrittenAndAReplacementIsConfirmed) {
    // Message boxes are recorded here and answered from planned replies, so no real box holds up
    // the test.
    platform::ScopedScriptedUi ui;
    std::int32_t found = 99;
    std::int32_t status = 0;
    find_item_to_overwrite(item_list(), 0, 0, "Frame", found, 0, status);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "You cannot overwrite annotation nodes");

    make_item(5, "frame", 0);
    // Case and the trailing blank do not matter for the match. Slot 1 is also named "Frame" under
    // the root, yet slot 5 is found and no refusal is shown.
    find_item_to_overwrite(item_list(), 0, 0, "FRAME ", found, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(found, 5);

    make_item(6, "Child", 5);
    // The reply has to be planned before the call that asks the question. Answering No comes back
    // as status -1, like a refusal.
    ui->plan_message_answer(platform::vbNo);
    find_item_to_overwrite(item_list(), -1, 0, "frame", found, 0, status);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(ui->messages()[1],
              "You are replacing an existing parent node. Do you wish to overwrite it with the new 3D Object: frame?");
    EXPECT_EQ(ui->calls.back().title, "The specified 3D Object already exists");

    // Under another parent nothing matches.
    find_item_to_overwrite(item_list(), -1, 6, "frame", found, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(found, -1);
}

TEST_F(ItemListTest, TextureSlotsAreReusedAndTheTableGrowsByThirtyTwo) {
    // This refers to the table itself and not to one of its entries, so it stays valid when the
    // table grows.
    TextureStyleTable& table = texture_style_table();
    for (std::int32_t i = 1; i <= 32; ++i) {
        EXPECT_EQ(allocate_texture_slot(), i);
        // Marking the slot in use makes the next call move on. The first number given is 1, so
        // slot 0 is not handed out.
        table[static_cast<std::size_t>(i)].InUse = 1;
    }
    EXPECT_EQ(allocate_texture_slot(), 33);
    // The 33 entries, slot 0 and 32 usable ones, grow by 32 to 65.
    EXPECT_EQ(table.size(), 65u);
    table[5].InUse = 0;
    EXPECT_EQ(allocate_texture_slot(), 5);
}

TEST_F(ItemListTest, TextureKindIsThatOfTheItemsSlotForANamedItemInUse) {
    ThreeD_Graphic_Item& item = make_item(5, "Image", 0);
    // The kind belongs to the texture slot and the item holds just the index. That index stays 2
    // below, yet a free or nameless item answers 0.
    texture_style_table()[2].Kind = 2;
    item.ItemTextureIndex = 2;
    EXPECT_EQ(item_texture_kind(item), 2);
    item.ChildOf = -1;
    EXPECT_EQ(item_texture_kind(item), 0);
    item.ChildOf = 0;
    item.set_name("");
    EXPECT_EQ(item_texture_kind(item), 0);
}

TEST_F(ItemListTest, CopyingTheHeaderCopiesDisplayAttributesOnly) {
    ThreeD_Graphic_Item& from = make_item(5, "From", 0);
    // Type 1060 differs from the source item's type, so the check on Type further down can tell
    // whether it was copied.
    ThreeD_Graphic_Item& to = make_item(6, "To", 0, 1060);
    from.RGB = {0.1f, 0.2f, 0.3f};
    from.Transparency = 0.4f;
    from.Shift = {5, 6, 7};
    from.UseBackColour = 1;
    from.BackRGB = {0, 0, 1};
    from.shininess = 12;
    from.BinaryDataLength = 99;
    copy_item_header(5, 6);
    EXPECT_EQ(to.RGB, from.RGB);
    EXPECT_EQ(to.Transparency, 0.4f);
    EXPECT_EQ(to.Shift, from.Shift);
    EXPECT_EQ(to.UseBackColour, 1);
    EXPECT_EQ(to.BackRGB, from.BackRGB);
    EXPECT_EQ(to.shininess, 12.0f);
    EXPECT_EQ(to.Type, 1060);
    EXPECT_EQ(trimmed_item_name(to), "To");
    EXPECT_EQ(to.BinaryDataLength, 0);
}

TEST_F(ItemListTest, TheAppendTreeChecksTheVisibleModelItemsAndSumsTheirBytes) {
    // A local list of slots 0 to 8, so the shared list plays no part in this test.
    ItemList items(9);
    const auto named = [&items](int i, const char* name, int parent, std::int16_t show, int bytes) {
        items[static_cast<std::size_t>(i)].set_name(name);
        items[static_cast<std::size_t>(i)].ChildOf = parent;
        items[static_cast<std::size_t>(i)].Show = show;
        items[static_cast<std::size_t>(i)].BinaryDataLength = bytes;
    };
    named(1, "Frame", 0, -1, 10);
    named(2, "Labels", 0, -1, 10);
    named(3, "Major Mesh", 0, -1, 0);
    named(4, "Minor Mesh", 0, -1, 0);
    named(5, "Models", 0, -1, 0);
    named(6, "Surface", 5, -1, 100);
    named(7, "Hidden parent", 5, 0, 0);
    named(8, "Under it", 7, -1, 1000);
    VBTreeView tree;
    tree.setCheckBoxes(true);
    double total = 0;
    fill_tree_from_items(1, 8, items, total, tree);
    // Item 6 alone adds its 100 bytes. The 10 bytes each of Frame and Labels are left out as fixed
    // items, and the 1000 of item 8 because its parent is hidden although it is shown itself.
    EXPECT_EQ(total, 100.0);
    ASSERT_EQ(tree.NodeCount(), 8);
    // Eight items went in, in order, into an empty tree, so node numbers equal item numbers here.
    // The key holds the item number as text.
    EXPECT_EQ(tree.NodeParent(6), 5);
    EXPECT_EQ(tree.NodeParent(8), 7);
    EXPECT_EQ(tree.GetNodeKey(8), "8");
    EXPECT_FALSE(tree.NodeChecked(1));  // fixed items stay unchecked
    EXPECT_TRUE(tree.NodeChecked(6));
    EXPECT_TRUE(tree.NodeBold(6));
    EXPECT_FALSE(tree.NodeChecked(8));
    // The Selected flag of the item follows the check mark of its node.
    EXPECT_EQ(items[6].Selected, -1);
    EXPECT_EQ(items[8].Selected, 0);
}

// ---- the record stream of a new item ---------------------------------------------

class RecordStreamTest : public itemstest::SceneTest {};

TEST_F(RecordStreamTest, StartingKeepsALargerScratchBufferAndWritesTheCode) {
    ThreeD_Graphic_Item& scratch = item_list()[0];
    // Twice the 65536 bytes that a start provides, so this buffer must survive. The buffer of 10
    // bytes further down is too small and is brought up to 65536.
    scratch.BinaryData.assign(131072, 0xAA);
    start_item_records(1012);
    EXPECT_EQ(scratch.BinaryData.size(), 131072u);
    EXPECT_EQ(scratch.BinaryDataLength, 2);
    EXPECT_EQ(scratch.BinaryData[0], 0xF4);  // 1012 little-endian
    EXPECT_EQ(scratch.BinaryData[1], 0x03);
    scratch.BinaryData.assign(10, 0);
    start_item_records(1012);
    EXPECT_EQ(scratch.BinaryData.size(), 65536u);
}

TEST_F(RecordStreamTest, FinishingMovesTheStreamAndClosesItWithCodeZero) {
    ThreeD_Graphic_Item& target = make_item(5, "Points", 0);
    start_item_records(1012);
    // The stream holds nothing but its two code bytes, so there is no content to move and the
    // target is left empty.
    finish_item_records(5, 2);
    EXPECT_EQ(target.BinaryDataLength, 0);
    EXPECT_EQ(target.BinaryData.size(), 1u);

    ThreeD_Graphic_Item& scratch = item_list()[0];
    start_item_records(1012);
    // Bytes 2 to 27 take the values 1 to 26, after the code in bytes 0 and 1, which gives a stream
    // of 28 bytes.
    for (int i = 0; i < 26; ++i) scratch.BinaryData[static_cast<std::size_t>(2 + i)] = static_cast<std::uint8_t>(i + 1);
    scratch.BinaryDataLength = 28;
    scratch.BinaryData[28] = 0x77;  // beyond the stream: overwritten by the end code
    scratch.BinaryData[29] = 0x77;
    finish_item_records(5, 2);
    // The 28 bytes plus two for the end code make 30, and the buffer is cut to exactly that size.
    // Byte 27 still holds 26, so the end code did not overwrite data.
    ASSERT_EQ(target.BinaryDataLength, 30);
    ASSERT_EQ(target.BinaryData.size(), 30u);
    EXPECT_EQ(target.BinaryData[27], 26);
    EXPECT_EQ(target.BinaryData[28], 0);
    EXPECT_EQ(target.BinaryData[29], 0);
    EXPECT_EQ(scratch.BinaryDataLength, 0);
    EXPECT_EQ(target.ReadPosition, 0);
}

TEST_F(RecordStreamTest, FinishingDoesNothingBeforeOpenGLIsReady) {
    ThreeD_Graphic_Item& target = make_item(5, "Points", 0);
    // A zero here stands for OpenGL not being ready. The stream must then stay in slot 0 with its
    // length, and the target stays untouched.
    graphics::drawing_state().gl_view_dc = 0;
    start_item_records(1012);
    item_list()[0].BinaryDataLength = 30;
    finish_item_records(5, 2);
    EXPECT_EQ(target.BinaryDataLength, 0);
    EXPECT_EQ(item_list()[0].BinaryDataLength, 30);
}

// ---- the dump ------------------------------------------------------------------------

class DumpTest : public itemstest::SceneTest {};

TEST_F(DumpTest, AListOfFixedItemsOnlyDumpsEveryBlockOfTheList) {
    const std::string text = item_list_dump_text(item_list());
    // Searching backwards from position 0 can match nowhere but at the very start, so this tests
    // how the text begins.
    EXPECT_EQ(text.rfind("Number of items: 32\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\nItem: 32\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nName: Frame\r\nType: 1000\r\nShow: -1\r\nChildOf: 0\r\n"), std::string::npos);
}

TEST_F(DumpTest, NumbersTakeTheirPrintedForms) {
    ThreeD_Graphic_Item& item = make_item(7, "Body", 0);
    item.Transparency = 0.5f;
    item.RGB = {1.0f, 0.3f, 0.0f};
    item.UseLighting = 1;
    const std::string text = item_list_dump_text(item_list());
    // With an ordinary item in slot 7 the count is 7, where a list of fixed items alone gave 32.
    EXPECT_EQ(text.rfind("Number of items: 7\r\n", 0), 0u);
    // Takes everything from item 7 to the end, so the comparison also proves that no further item
    // follows.
    const std::string block = text.substr(text.find("Item: 7\r\n"));
    // Transparency has four decimals. The RGB and UseLighting numbers have a blank on each side,
    // and 0.3 loses its leading zero, so two numbers in a row are two blanks apart.
    EXPECT_EQ(block,
              "Item: 7\r\n\r\nName: Body\r\nType: 1012\r\nShow: -1\r\nChildOf: 0\r\nNumChildren: 0\r\nglNumber: -1\r\n"
              "BinaryDataLength: 0\r\nItemTextureIndex: 0\r\nTransparency: 0.5000\r\nRGB:  1  .3  0 \r\n"
              "PolygonMode: 2\r\nSmoothMode: 1\r\nUseLighting:  1 \r\n");
}

TEST_F(DumpTest, AFileThatCannotBeWrittenIsReportedOnceAndTheOldFileStays) {
    testsupport::TempDir dir;
    const std::string good = dir.write("tree.txt", "old contents");
    dump_item_list(good, item_list());
    EXPECT_NE(testsupport::TempDir::read(good).find("Number of items: 32"), std::string::npos);

    platform::ScopedScriptedUi ui;
    // The folders in this path were never made, so the file cannot be opened. The text after the
    // colon of the message is not compared.
    dump_item_list(dir.file("missing/folder/tree.txt"), item_list());
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while writing the item list: ", 0), 0u);
}

} // namespace
