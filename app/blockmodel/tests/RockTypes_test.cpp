// The rock-type table: its settings keys, its list files and the mapping from a
// model file's property code to a property group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/blockmodel/Module_UBC_model_defs_rock_types.h"
#include "common/foundation/Module_API_utilities.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Module_UBC_model_defs;

// Checks the table of rock types in the global state, filled either from stored settings or from
// list texts, and the step from a property code to its group. For settings, a test stores a count
// and numbered keys per entry, then calls load_rock_types, which rebuilds the table as far as the
// entries are well formed. For lists, parse_rock_type_list fills a separate vector,
// merge_rock_types brings such entries into the table, and rock_type_list_text writes the table
// out. Entries start at index 1. The table outlives a test, so those that fill it reset the state.
class RockSettings : public ::testing::Test {
protected:
    void SetUp() override { clear_rock_types(); }
    void TearDown() override { state() = State{}; }
    void set(const std::string& key, const std::string& value) {
        std::int32_t status = 0;
        Module_API_utilities::save_setting(Module_API_utilities::state().settings_tree, "Varnholm", "Orvelle", key,
                                           value, status);
        // ASSERT_EQ leaves only this helper, so after a failed save the calling test is marked as
        // failed but runs on.
        ASSERT_EQ(status, 0);
    }
    // Stores a complete entry: the property text, five numbers for each of the five groups and
    // three for the remanence. Tests that want one bad value overwrite its key afterwards, since a
    // later call for the same entry would restore it.
    void set_entry(int n, const std::string& property) {
        const std::string k = std::to_string(n);
        set("RockTypesProperty_" + k, property);
        for (const char* g : {"Susceptibility_", "Density_", "Conductivity_", "Resistivity_", "Chargeability_"})
            set(std::string("RockTypes") + g + k, "1 2 3 4 5");
        set("RockTypesRemanence_" + k, "7 8 9");
    }
    testsupport::TempConfigHome home;
};

TEST_F(RockSettings, CountsThatLeaveTheTableAsItIs) {
    load_rock_types();
    EXPECT_EQ(state().rock_type_count, 0) << "no count key";
    // Covers zero, negative, non-numeric and empty counts, numbers too large for a table or even
    // for a double, and 1025, one more than the 1024 entries a list may hold.
    for (const char* count : {"0", "-1", "abc", "1e12", "1025", "", "1e999"}) {
        set("RockTypesNumber", count);
        load_rock_types();
        EXPECT_EQ(state().rock_type_count, 0) << count;
        // An empty table has 17 places: index 0 and 16 spare ones.
        EXPECT_EQ(state().rock_types.size(), 17u) << count;
    }
}

TEST_F(RockSettings, CountsRoundHalfToEven) {
    // Four entries are stored, more than the first count needs, so rounding alone decides how many
    // are loaded. 2.5 lies between 2 and 3 and goes to the even 2; rounding halves up would give
    // 3.
    for (int n = 1; n <= 4; ++n) set_entry(n, "Rock " + std::to_string(n) + "|d|255|0|x");
    set("RockTypesNumber", "2.5");
    load_rock_types();
    EXPECT_EQ(state().rock_type_count, 2);
    set("RockTypesNumber", "3.6");
    load_rock_types();
    EXPECT_EQ(state().rock_type_count, 4);
    EXPECT_EQ(state().rock_types.size(), 4u + 16 + 1) << "room for entries 0 to N + 16";
    const RockType& rock = state().rock_types[2];
    EXPECT_EQ(rock.name, "Rock 2");
    EXPECT_EQ(rock.colour, 255);
    EXPECT_EQ(rock.density[4], 5.0f);
    EXPECT_EQ(rock.remanence[2], 9.0f);
}

TEST_F(RockSettings, MalformedValuesEndTheTableBeforeTheirEntry) {
    set("RockTypesNumber", "3");
    set_entry(1, " Granite | pink |255|7|");
    // Four parts where five are needed. Entry 3 is well formed, but loading stops at the first bad
    // entry, so it is not reached and the count is 1.
    set_entry(2, "a|b|c|d");
    set_entry(3, "x|y|1|2|3");
    load_rock_types();
    EXPECT_EQ(state().rock_type_count, 1);
    EXPECT_EQ(state().rock_types[1].name, "Granite ") << "texts as they stand (the store trims the whole value)";
    EXPECT_EQ(state().rock_types[1].description, " pink ");
    EXPECT_EQ(state().rock_types[1].spare_number, 7);

    // The property text now has its five parts, so the density alone stops the load. The c and d
    // in the number places do no harm, as the last load below accepts this entry.
    set_entry(2, "a|b|c|d|e");
    set("RockTypesDensity_2", "1  2 3 4 5");
    load_rock_types();
    EXPECT_EQ(state().rock_type_count, 1) << "two blanks make six parts";

    set("RockTypesDensity_2", "1 2 3 4 5");
    set("RockTypesRemanence_2", "1 2");
    set("RockTypesProperty_3", "");
    load_rock_types();
    // Not every fault ends the table: a remanence of the wrong length and an empty property text
    // both keep their entry.
    EXPECT_EQ(state().rock_type_count, 3);
    EXPECT_EQ(state().rock_types[2].remanence[0], 0.0f) << "two remanence parts are ignored";
    EXPECT_EQ(state().rock_types[3].name, "") << "a missing property key leaves the name empty";
    EXPECT_EQ(state().rock_types[3].density[0], 1.0f);
}

TEST_F(RockSettings, WholeNumbersBeyondThe32BitRangeCountAs0) {
    set("RockTypesNumber", "2");
    // The limits are the same on both sides. 2147483647.4 still gives 2147483647, while
    // 2147483647.5 gives 0 with either sign, although -2147483648 would fit in 32 bits.
    set_entry(1, "Edge|d|2147483647.4|-2147483647.5|x");
    set_entry(2, "Over|d|2147483647.5|1e10|x");
    load_rock_types();
    ASSERT_EQ(state().rock_type_count, 2);
    EXPECT_EQ(state().rock_types[1].colour, 2147483647);
    EXPECT_EQ(state().rock_types[1].spare_number, 0) << "-2147483648 rounded from beyond the range";
    EXPECT_EQ(state().rock_types[2].colour, 0);
    EXPECT_EQ(state().rock_types[2].spare_number, 0);
}

TEST(RockGroups, PropertyCodeToGroup) {
    // Several codes may share a group, as 1 to 3 do; a code without a group, such as 6 or 0, gives
    // 0.
    const std::pair<int, int> cases[] = {{1, kSusceptibility}, {2, kSusceptibility}, {3, kSusceptibility},
                                         {4, kDensity},        {5, kResistivity},    {7, kConductivity},
                                         {9, kChargeability},  {6, 0},               {0, 0}};
    for (auto [code, group] : cases) EXPECT_EQ(property_group_of_code(code), group) << code;
}

// The values are picked for the written list: the comma in the description must survive the
// reading, and the numbers have different counts of decimals to show how many each group keeps.
RockType sample_rock(const std::string& name) {
    RockType rock;
    rock.name = name;
    rock.description = "fine, grained";
    rock.colour = 0x123456;
    rock.spare_number = -3;
    rock.susceptibility = {12.34f, 1, 2, 3, 4};
    rock.density = {2.675f, 2.5f, 2.8f, 0, 0};
    rock.conductivity = {0.0123f, 0, 1, 0, 0};
    rock.resistivity = {1000, 10, 10000, 0, 0};
    rock.chargeability = {12.5f, 0, 50, 0, 0};
    rock.remanence = {1.5f, -60, 12.25f};
    return rock;
}

TEST(RockList, WrittenListReadsBack) {
    state() = State{};
    merge_rock_types({sample_rock("Granite"), sample_rock("\"Quoted\" rock"), sample_rock("a, b")});
    const std::string text = rock_type_list_text();
    // The 31 characters are the 24 of the header, the count with a blank on each side, and two
    // line ends of two characters each.
    EXPECT_EQ(text.substr(0, 31), "Rocktype defintions V1.0\r\n 3 \r\n");
    EXPECT_NE(text.find("\r\n12.3 1.0 2.0 3.0 4.0\r\n2.675 2.500 2.800 0.000 0.000\r\n"), std::string::npos);
    std::vector<RockType> read;
    std::string error;
    ASSERT_TRUE(parse_rock_type_list(text, read, error)) << error;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].description, "fine, grained");
    EXPECT_EQ(read[1].name, "\"Quoted\" rock");
    EXPECT_EQ(read[2].name, "a, b");
    EXPECT_EQ(read[0].density[0], 2.675f);
    // Susceptibility is written with one decimal, so 12.34 comes back as 12.3, while density has
    // three and keeps 2.675. Writing and reading a list can therefore lose digits.
    EXPECT_EQ(read[0].susceptibility[0], 12.3f);
    EXPECT_EQ(read[0].remanence[2], 12.25f);
    EXPECT_EQ(read[0].colour, 0x123456);
    EXPECT_EQ(read[0].spare_number, -3);
    state() = State{};
}

TEST(RockList, RefusedFilesChangeNothing) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::string head = "Rocktype defintions V1.0\r\n";
    // A wrong header or a count outside 1 to 1024 gives the plain format error; a fault after the
    // count gives the read error with its reason. In the last case the doubled quote stands for a
    // quote inside the text, so the text is still open when the line ends.
    const Case cases[] = {
        {"Rocks V1\r\n1\r\n", kRockListFormatError},
        {head + "0\r\n", kRockListFormatError},
        {head + "1025\r\n", kRockListFormatError},
        {head + "x\r\n", kRockListFormatError},
        {head + "2\r\nA\r\nB\r\n 1 \r\n 0 \r\n", std::string(kRockListReadError) + "the file ends before all its rock types"},
        {head + "1\r\nA\r\nB\r\n red \r\n", std::string(kRockListReadError) + "\"red\" is not a number"},
        {head + "1\r\n\"A\"\"\r\n", std::string(kRockListReadError) + "a quoted text has no closing quote"},
    };
    for (const Case& c : cases) {
        // One entry is there beforehand, so the size check shows that a refused list neither
        // clears the caller's vector nor adds to it.
        std::vector<RockType> entries{RockType{}};
        std::string error;
        EXPECT_FALSE(parse_rock_type_list(c.text, entries, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(entries.size(), 1u);
    }
}

TEST(RockList, CountOf1024AndShortCounts) {
    state() = State{};
    for (int i = 0; i < 3; ++i) merge_rock_types({sample_rock("R" + std::to_string(i))});
    std::string text = rock_type_list_text();
    // The first " 3 " in the text is the count line, so only the declared count changes and all
    // three entries stay in the text.
    text.replace(text.find(" 3 "), 3, " 2 ");
    std::vector<RockType> read;
    std::string error;
    ASSERT_TRUE(parse_rock_type_list(text, read, error));
    EXPECT_EQ(read.size(), 2u) << "a count below the entries reads only the count";

    state() = State{};
    std::vector<RockType> many;
    for (int i = 0; i < 1024; ++i) many.push_back(sample_rock("R" + std::to_string(i)));
    merge_rock_types(many);
    // read still holds the two entries from above; a size of 1024 shows that parsing replaces the
    // contents instead of appending.
    ASSERT_TRUE(parse_rock_type_list(rock_type_list_text(), read, error)) << error;
    EXPECT_EQ(read.size(), 1024u);
    state() = State{};
}

TEST(RockList, MergingMoreNewNamesThanTheFreeRoomGrowsTheTable) {
    state() = State{};
    merge_rock_types({sample_rock("A0"), sample_rock("A1"), sample_rock("A2")});
    ASSERT_EQ(state().rock_types.size(), 3u + 16 + 1) << "an empty table gets the file's count plus 16";
    std::vector<RockType> more;
    for (int i = 0; i < 20; ++i) more.push_back(sample_rock("B" + std::to_string(i)));
    merge_rock_types(more);  // 20 new names in the room of 19 with 3 in use
    ASSERT_EQ(state().rock_type_count, 23);
    // Index 0 and the 3 entries leave 16 of the 20 places free, too few for 20 new names. The new
    // size is 20 + 3 + 16 + 1 = 40.
    EXPECT_EQ(state().rock_types.size(), 20u + 3 + 16 + 1) << "the room becomes both counts plus 16";
    // Growing keeps the old entries at 1 to 3, and the new ones follow in their order at 4 to 23.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(state().rock_types[static_cast<std::size_t>(i + 1)].name, "A" + std::to_string(i));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(state().rock_types[static_cast<std::size_t>(i + 4)].name, "B" + std::to_string(i));
    state() = State{};
}

TEST(RockList, MergeReplacesByNameIgnoringCase) {
    state() = State{};
    merge_rock_types({sample_rock("granite"), sample_rock("Basalt")});
    RockType upper = sample_rock("GRANITE");
    upper.colour = 7;
    // GRANITE matches granite and takes over its place, name included. Shale is new and goes to
    // index 3, where the second spelling then replaces it, so the count is 3 and not 4.
    merge_rock_types({upper, sample_rock("Shale"), sample_rock("shale")});
    EXPECT_EQ(state().rock_type_count, 3);
    EXPECT_EQ(state().rock_types[1].name, "GRANITE");
    EXPECT_EQ(state().rock_types[1].colour, 7);
    EXPECT_EQ(state().rock_types[3].name, "shale") << "a name twice in one file keeps the later entry";
    EXPECT_GE(state().rock_types.size(), 3u + 1);
    state() = State{};
}

} // namespace
