// Code and colour lookup tables: both file layouts, the colour letters, and the
// files the reader refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs_lookup.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

namespace {

using Module_UBC_model_defs::LookupTable;
using Module_UBC_model_defs::lookup_colour_of_letters;
using Module_UBC_model_defs::read_lookup_table;

constexpr std::int32_t kRed = 255;
constexpr std::int32_t kGreen = 256 * 255;
constexpr std::int32_t kBlue = 65536 * 255;

class LookupTableFile : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder.path() / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::int32_t read(std::string path) {
        std::int32_t status = 99;
        read_lookup_table(path, table, status);
        return status;
    }
    std::string code(int k) const { return table.lookup_entries.at(static_cast<std::size_t>(k)).code; }
    std::int32_t colour(int k) const { return table.lookup_entries.at(static_cast<std::size_t>(k)).colour; }

    testsupport::TempDir folder;
    platform::ScopedScriptedUi ui;
    LookupTable table;
};

TEST(LookupColourLetters, TheLetterNotation) {
    struct Case {
        const char* field;
        std::int32_t colour;
    };
    const Case cases[] = {
        {"R255G128B0", 255 + 256 * 128}, {"RGB", kRed + kGreen + kBlue}, {"RB", kRed + kBlue},
        {"B200", 65536 * 200},           {"", 0},                        {"CMY", 0},
        {"R128", 128},                   {"G", kGreen},                  {"rgb", 0},
        {"G100R50", 0},                  {"R300", kRed},                 {"X9G", kGreen},
    };
    for (const Case& c : cases) EXPECT_EQ(lookup_colour_of_letters(c.field), c.colour) << c.field;
}

TEST_F(LookupTableFile, TheHeaderLayoutTakesField1AsCodeAndField8AsColour) {
    const std::string path = write("rocks.csv",
                                   "\xEF\xBB\xBF" "CODE,DESCRIPTION,A,B,C,D,E,COLOUR\r\n"
                                   "GRANITE,,,,,,,R255G0B0\r\n"
                                   "\"SHALE STONE\",x,,,,,,B255\r\n"
                                   "SHALE STONE,,,,,,RGB,G\r\n"
                                   "   \r\n"
                                   "\r\n"
                                   "Sand\r\n");
    ASSERT_EQ(read(path), 0);
    ASSERT_EQ(table.lookup_entry_count, 5);
    EXPECT_EQ(code(1), "GRANITE");
    EXPECT_EQ(colour(1), kRed);
    EXPECT_EQ(code(2), "SHALE STONE");
    EXPECT_EQ(colour(2), kBlue);
    // Unquoted, a blank ends the code and the colour comes from the seventh field.
    EXPECT_EQ(code(3), "SHALE");
    EXPECT_EQ(colour(3), kRed + kGreen + kBlue);
    // A line of blanks is an entry with an empty code; an empty line is none.
    EXPECT_EQ(code(4), "");
    EXPECT_EQ(colour(4), 0);
    EXPECT_EQ(code(5), "Sand");
    EXPECT_EQ(colour(5), 0);
    EXPECT_EQ(table.lookup_groups.at(0).name, "Ungrouped");
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(LookupTableFile, TheCountedLayoutsWithExtraFieldsAndGroups) {
    ASSERT_EQ(read(write("plain.lkp", "3\n255 SAND\n65280 CLAY\n16711680 SHALE STONE\n")), 0);
    ASSERT_EQ(table.lookup_entry_count, 3);
    EXPECT_EQ(code(1), "SAND");
    EXPECT_EQ(colour(1), kRed);
    EXPECT_EQ(colour(2), kGreen);
    EXPECT_EQ(code(3), "SHALE STONE");
    EXPECT_EQ(colour(3), kBlue);
    EXPECT_FLOAT_EQ(table.lookup_entries[1].extra_value_1, 1.0f);

    ASSERT_EQ(read(write("grouped.lkp", "2 3 1\n255 7 0.5 2.5 3.5 1 Red rock\n65280 2 1 1 1 0 Clay\n"
                                       "0 1 ignored\n4 0 Sediments\n")),
              0);
    EXPECT_EQ(table.lookup_group_count, 1);
    EXPECT_EQ(code(1), "Red rock");
    EXPECT_EQ(table.lookup_entries[1].extra_number, 7);
    EXPECT_FLOAT_EQ(table.lookup_entries[1].extra_value_3, 3.5f);
    EXPECT_EQ(table.lookup_entries[1].group, 1);
    EXPECT_EQ(table.lookup_groups[0].name, "Ungrouped");
    EXPECT_EQ(table.lookup_groups[1].name, "Sediments");
    EXPECT_EQ(table.lookup_groups[1].number, 4);
    EXPECT_EQ(table.lookup_groups[1].flag, 0);
    EXPECT_EQ(table.lookup_groups.size(), 33u);

    // A comma outside quotes ends a line's item: the rest of the line is the next
    // entry. The last line needs no line end.
    ASSERT_EQ(read(write("commas.lkp", "3\n255 SAND,65280 CLAY\n16711680 SHALE STONE")), 0);
    ASSERT_EQ(table.lookup_entry_count, 3);
    EXPECT_EQ(code(1), "SAND");
    EXPECT_EQ(code(2), "CLAY");
    EXPECT_EQ(colour(2), kGreen);
    EXPECT_EQ(code(3), "SHALE STONE");
    EXPECT_EQ(colour(3), kBlue);

    // More than 32 groups: room for the declared count and 32 more; the groups
    // past those read stay empty with flag 0.
    // A layout-3 file of one entry in its last group and the group lines 0 to n.
    const auto grouped = [](int n) {
        std::string text = "1 3 " + std::to_string(n) + "\n255 7 0.5 2.5 3.5 " + std::to_string(n) + " Deep rock\n";
        for (int g = 0; g <= n; ++g) text += std::to_string(100 + g) + " 1 Group " + std::to_string(g) + "\n";
        return text;
    };
    ASSERT_EQ(read(write("many.lkp", grouped(40))), 0);
    EXPECT_EQ(table.lookup_group_count, 40);
    ASSERT_EQ(table.lookup_groups.size(), 73u);
    EXPECT_EQ(table.lookup_groups[0].name, "Ungrouped");
    EXPECT_EQ(table.lookup_groups[40].name, "Group 40");
    EXPECT_EQ(table.lookup_groups[40].number, 140);
    EXPECT_EQ(table.lookup_groups[40].flag, 1);
    for (std::size_t g : {std::size_t{41}, std::size_t{72}}) {
        EXPECT_EQ(table.lookup_groups[g].flag, 0) << g;
        EXPECT_EQ(table.lookup_groups[g].name, "") << g;
    }
    EXPECT_EQ(table.lookup_entries[1].group, 40);

    // Exactly 32 groups fit the first room.
    ASSERT_EQ(read(write("fit.lkp", grouped(32))), 0);
    EXPECT_EQ(table.lookup_group_count, 32);
    EXPECT_EQ(table.lookup_groups.size(), 33u);
    EXPECT_EQ(table.lookup_groups[32].name, "Group 32");

    // Layout 3 without a group count has none; a third field after layout 2 is
    // not a group count.
    ASSERT_EQ(read(write("nogroups.lkp", "1 3\n255 7 0.5 2.5 3.5 0 A\n0 1 Nothing\n")), 0);
    EXPECT_EQ(table.lookup_group_count, 0);
    EXPECT_EQ(code(1), "A");
    ASSERT_EQ(read(write("layout2.lkp", "1 2 5\n255 7 0.5 2.5 3.5 B\n")), 0);
    EXPECT_EQ(table.lookup_group_count, 0);
    EXPECT_EQ(code(1), "B");
    EXPECT_FLOAT_EQ(table.lookup_entries[1].extra_value_3, 3.5f);
}

TEST_F(LookupTableFile, RefusedFilesLeaveNoTable) {
    // An invalid first line of a counted file: no message.
    for (const char* first : {"3 0\n1 A\n2 B\n3 C\n", "x\n", "0\n", "2 3 -1\n1 A\n2 B\n", "3 x\n1 A\n2 B\n3 C\n",
                              "2 3 x\n1 A\n2 B\n",
                              // a header needs both words: counted, these first lines are no count
                              "CODE\nX\n", "1 COLOUR\n255 A\n"}) {
        EXPECT_EQ(read(write("bad.lkp", first)), -1) << first;
        EXPECT_EQ(table.lookup_entry_count, 0);
        EXPECT_EQ(table.lookup_group_count, 0);
    }
    // No path: nothing is read, the path stays as it was.
    std::string blank = "  ";
    std::int32_t blank_status = 0;
    read_lookup_table(blank, table, blank_status);
    EXPECT_EQ(blank_status, -1);
    EXPECT_EQ(blank, "  ");
    EXPECT_TRUE(ui->messages().empty());
    // Fewer entry lines than declared: the read error, the lines read kept.
    EXPECT_EQ(read(write("short.lkp", "3\n255 SAND\n")), -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind(Module_UBC_model_defs::kLookupReadError, 0), 0u) << ui->messages()[0];
    EXPECT_EQ(code(1), "SAND");
    // A header without entries is a read error too.
    EXPECT_EQ(read(write("empty.csv", "CODE,COLOR\n\n")), -1);
    EXPECT_EQ(ui->messages().size(), 2u);
    // A missing file clears the caller's path.
    std::string missing = (folder.path() / "none.lkp").string();
    std::int32_t status = 0;
    read_lookup_table(missing, table, status);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(missing.empty());
}

TEST_F(LookupTableFile, HugeDeclaredCountsInATinyFileAllocateNothing) {
    // 10^9 entries, or 2^31 - 1 groups, declared in about 20 bytes.
    for (const char* text : {"1000000000\n255 SAND\n", "1 3 2147483647\n255 SAND\n", "1e12\n255 SAND\n"}) {
        const std::size_t before = ui->messages().size();
        EXPECT_EQ(read(write("huge.lkp", text)), -1) << text;
        ASSERT_EQ(ui->messages().size(), before + 1) << text;
        EXPECT_EQ(ui->messages().back().rfind(Module_UBC_model_defs::kLookupReadError, 0), 0u) << ui->messages().back();
        EXPECT_LE(table.lookup_entries.size(), 2u);
        EXPECT_LE(table.lookup_groups.size(), 33u);
    }
}

} // namespace
