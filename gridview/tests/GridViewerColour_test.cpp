// The built-in colour tables and the colour members.
#include <cmath>
#include <filesystem>

#include "base/FileBytes.h"
#include "gridview/data/ViewerColourTables.h"
#include "gridview/tests/GridViewerDataFixture.h"

namespace {

using gvtest::DataSideTest;
using Tessaly::ColourTableRows;

// Row numbers in the checks count from 1, while the vector counts from 0, so row 255 of the table
// is rows[254]. The size is asserted first because the later lookups index without a bounds check.
TEST(BuiltInColourTables, ElevationTellingRows) {
    int32_t n = 0;
    ColourTableRows rows;
    Tessaly::DefineElevationTable(n, rows);
    ASSERT_EQ(n, 255);
    ASSERT_EQ(rows.size(), 255u);
    // Each entry pairs a row number with its red, green and blue on a 0 to 255 scale. Entry {64,
    // {0, 198, 255}} is looked up as rows[63] and its second component must equal 198/255.
    const std::pair<int, std::array<int, 3>> telling[] = {
        {1, {0, 75, 255}},   {2, {0, 76, 255}},    {64, {0, 198, 255}},  {65, {0, 200, 255}},  {66, {0, 198, 252}},
        {128, {25, 116, 75}}, {130, {28, 115, 73}}, {192, {201, 126, 75}}, {194, {204, 128, 78}}, {255, {230, 227, 226}},
    };
    // EXPECT_EQ compares floats exactly, so the stored components must equal the single-precision
    // quotient by 255 to the last bit, not merely lie close to it.
    for (const auto& [row, rgb] : telling)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rows[static_cast<size_t>(row - 1)][static_cast<size_t>(c)], static_cast<float>(rgb[c]) / 255.0f)
                << "row " << row << " component " << c;
    // The four components the stored table holds apart from the rule.
    const std::array<int, 3> departures[] = {{127, 0, 24}, {172, 2, 74}, {198, 0, 205}, {250, 0, 227}};
    // The row counts from 1 but the component from 0: {172, 2, 74} means rows[171][2] holds
    // 74/255.
    for (const auto& [row, c, value] : departures)
        EXPECT_EQ(rows[static_cast<size_t>(row - 1)][static_cast<size_t>(c)], static_cast<float>(value) / 255.0f)
            << "row " << row;
}

// One rows vector goes through all three builders, so each must replace what the previous one
// left. The scales differ: the seismic rows lie in 0 to 1, while the grey and rainbow rows use 0
// to 255.
TEST(BuiltInColourTables, GreySeismicAndRainbow) {
    int32_t n = 0;
    ColourTableRows rows;
    Tessaly::DefineGreyTable(n, rows);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(rows, (ColourTableRows{{1, 1, 1}, {254, 254, 254}}));
    Tessaly::DefineSeismicTable(n, rows);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(rows, (ColourTableRows{{0, 0, 1}, {1, 1, 1}, {1, 0, 0}}));
    Tessaly::DefineRainbowTable(n, rows);
    ASSERT_EQ(n, 236);
    // The extremes start at the opposite ends of the scale, so the final 0 and 255 can only come
    // from values really present in the table.
    float low = 255, high = 0;
    for (const auto& row : rows)
        for (float v : row) {
            EXPECT_EQ(v, std::floor(v));
            low = std::min(low, v), high = std::max(high, v);
        }
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 255.0f);
}

// The three probes fit entry i = sin((i - 31.5) / 64 * pi): i = 0 gives -31.5, i = 32 gives 0.5,
// and i = 63 gives +31.5, the exact negative of the first entry.
TEST(BuiltInColourTables, SineTableOfTheSunRender) {
    const auto& t = Tessaly::sun_sine_table();
    EXPECT_FLOAT_EQ(t[0], static_cast<float>(std::sin(-31.5 / 64 * M_PI)));
    EXPECT_FLOAT_EQ(t[63], -t[0]);
    EXPECT_FLOAT_EQ(t[32], static_cast<float>(std::sin(0.5 / 64 * M_PI)));
}

// Adds only a grid loader to the shared fixture. Tests that skip load() run with no grid shown,
// which changes what the colour members render and return.
class ColourMembers : public DataSideTest {
protected:
    // The 12 x 8 surface runs from 86 (column 0, row 7) to 133 (column 11, row 0), so a change of
    // colours has varied values to act on. A failed ASSERT here leaves only this helper; the
    // calling test carries on.
    void load() {
        const std::string path = dir_.file("survey.grd");
        gvtest::write_grid(path, 12, 8, gvtest::smooth_values(12, 8));
        data_.setgridfile(path);
        ASSERT_EQ(data_.LoadGrid(true), 0);
    }
};

TEST_F(ColourMembers, DefineColourMapRefusesCountsOutsideItsRangeAndKeepsTheTable) {
    const ColourTableRows three = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}};
    int32_t ierr = 0;
    // No grid is loaded, so only the stored count is checked here, not ierr.
    data_.DefineColourMap(3, three, ierr);
    EXPECT_EQ(colour_.ViewerColourTable.count, 3);
    // 1 and 4097 sit just outside the accepted range; other tests here show that 2 and 4096 are
    // taken.
    for (int32_t n : {1, 4097, 0, -3}) {
        // 5000 rows are more than any count tried, so the refusal comes from the count itself and
        // not from a shortage of rows.
        data_.DefineColourMap(n, ColourTableRows(5000, {1, 1, 1}), ierr);
        EXPECT_EQ(ierr, -1) << n;
        EXPECT_EQ(colour_.ViewerColourTable.count, 3) << n;
    }
    // A count out of range is reported through ierr alone, whereas the failing copy below also
    // raises one message.
    EXPECT_TRUE(ui_->messages().empty());
    // A count past the host's rows is a failing copy: the table is empty after it.
    data_.DefineColourMap(4, three, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(colour_.ViewerColourTable.count, 0);
    EXPECT_EQ(ui_->messages().size(), 1u);
    ColourTableRows back;
    // Starts at a nonzero value so that the 0 expected below proves GetColourMap wrote it.
    int32_t n = 7;
    data_.GetColourMap(n, back, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(n, 0);
}

TEST_F(ColourMembers, AUserTableRendersOnlyInTheUserDefinedStyle) {
    load();
    // The bitmap file's contents stand for the rendered picture: equal text means nothing visible
    // changed.
    const std::string rainbow = base::read_file_text(grid_.bitmap_file);
    int32_t ierr = -1;
    data_.DefineColourMap(2, {{1, 0, 0}, {0, 0, 1}}, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(base::read_file_text(grid_.bitmap_file), rainbow);  // still Rainbow
    data_.setColourMap(Tessaly::UserDefined);
    EXPECT_EQ(host_.changed_properties, std::vector<std::string>{"ImageColourStyle"});
    // Loads the grid again so that the bitmap is drawn in the new style before it is compared.
    ASSERT_EQ(data_.LoadGrid(false), 0);
    EXPECT_NE(base::read_file_text(grid_.bitmap_file), rainbow);
    ColourTableRows back;
    int32_t n = 0;
    data_.GetColourMap(n, back, ierr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(back, (ColourTableRows{{1, 0, 0}, {0, 0, 1}}));
    data_.setColourMap(Tessaly::UserDefined);  // its own value: nothing
    EXPECT_EQ(host_.changed_properties.size(), 1u);
}

TEST_F(ColourMembers, StyleMenuRendersOrOnlyShowsThePanel) {
    load();
    // load() may itself repaint, so the later checks are relative to this count.
    const int before = host_.count("repaint_view");
    data_.mnuColourMap_Click(Tessaly::Rainbow);  // the current style: the panel is hidden, nothing else
    EXPECT_EQ(host_.count("repaint_view"), before);
    data_.mnuColourMap_Click(Tessaly::Greyscale);
    EXPECT_EQ(colour_.ColourMap, Tessaly::Greyscale);
    EXPECT_EQ(host_.count("repaint_view"), before + 1);
    // Unlike setColourMap, the menu changes the style without marking a property as changed.
    EXPECT_TRUE(host_.changed_properties.empty());
    // Shown beforehand so that the check below proves the click hides it when the colour table
    // panel opens.
    host_.panels[Tessaly::ViewerDataHost::Panel::details] = true;
    data_.mnuColourMap_Click(Tessaly::UserDefined);
    EXPECT_TRUE(host_.panels[Tessaly::ViewerDataHost::Panel::colour_table]);
    EXPECT_FALSE(host_.panels[Tessaly::ViewerDataHost::Panel::details]);
    EXPECT_EQ(host_.count("repaint_view"), before + 1);  // the panel's buttons render
}

TEST_F(ColourMembers, ColourTableFilesAreReadKeptAndClearedBackToRainbow) {
    load();
    const std::string table = dir_.write("ramp.tbl", "0 0 0\n0.5 0.2 0.1\n1 1 1\n");
    data_.setColourMapFile(table);
    EXPECT_EQ(data_.ColourMapFile(), table);
    EXPECT_EQ(colour_.ViewerColourTable.count, 3);
    data_.setColourMapFile("");
    EXPECT_EQ(data_.ColourMapFile(), table);  // the name stays, the table is emptied
    EXPECT_EQ(colour_.ViewerColourTable.count, 0);

    // Queues the answer for the next open dialog, so it has to come before the click that opens
    // it.
    ui_->plan_open_file({true, table, 1});
    data_.Command_select_colour_table_Click(0);
    EXPECT_EQ(colour_.ColourMap, Tessaly::UserDefined);
    EXPECT_EQ(colour_.ViewerColourTable.count, 3);
    // The fixture creates install but not install/tbl, so the folder as well as the copy has to
    // appear during the test.
    const std::string kept = dir_.file("install/tbl/ramp.tbl");
    EXPECT_EQ(testsupport::TempDir::read(kept), testsupport::TempDir::read(table));
    // Clearing resets style, name and table together, whereas setting an empty name above emptied
    // the table only.
    data_.Command_clear_colour_table_Click();
    EXPECT_EQ(colour_.ColourMap, Tessaly::Rainbow);
    EXPECT_EQ(data_.ColourMapFile(), "");
    EXPECT_EQ(colour_.ViewerColourTable.count, 0);
}


TEST_F(ColourMembers, DefineColourMapTakesTheLargestTable) {
    ColourTableRows rows(4096);
    // The first component climbs from 0 to 1 while the third falls from 1 to 0, so every row is
    // distinct and a shifted or truncated copy would fail the comparison at the end.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = {static_cast<float>(i) / 4095, 0.25f, 1.0f - static_cast<float>(i) / 4095};
    int32_t ierr = 0;
    data_.DefineColourMap(4096, rows, ierr);
    EXPECT_EQ(ierr, -1);  // no grid to render
    // The table is kept although ierr is -1: the code also covers the rendering that follows the
    // store, so a failure does not by itself mean the table was refused.
    ASSERT_EQ(colour_.ViewerColourTable.count, 4096);
    ColourTableRows back;
    int32_t n = 0;
    data_.GetColourMap(n, back, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(n, 4096);
    EXPECT_EQ(back, rows);
}

// The three switches: a host's let stores and marks the property without
// rendering; the menu item toggles and renders only while a grid is shown.
TEST_F(ColourMembers, SwitchesStoreThroughLetsAndRenderThroughTheirMenus) {
    using Data = Tessaly::GridViewerData;
    // Member pointers let the same checks run on each switch: value is the stored flag, let the
    // host's setter and click the menu handler.
    struct Switch {
        const char* property;
        bool Tessaly::ViewerColourState::*value;
        void (Data::*let)(bool);
        void (Data::*click)();
    };
    const Switch switches[] = {
        {"HistogramEqualise", &Tessaly::ViewerColourState::HistogramEqualise, &Data::setHistogramEqualise,
         &Data::menu_apply_histogram_Click},
        {"InvertColour", &Tessaly::ViewerColourState::InvertColour, &Data::setInvertColour,
         &Data::menu_invert_colour_Click},
        {"SunIlluminated", &Tessaly::ViewerColourState::SunIlluminated, &Data::setSunIlluminated,
         &Data::menu_sun_illuminated_Click},
    };
    for (const auto& sw : switches) {
        SCOPED_TRACE(sw.property);
        host_.changed_properties.clear();
        host_.calls.clear();
        const bool start = colour_.*sw.value;
        (data_.*sw.let)(start);  // its own value: nothing
        EXPECT_TRUE(host_.changed_properties.empty());
        (data_.*sw.let)(!start);
        EXPECT_EQ(colour_.*sw.value, !start);
        EXPECT_EQ(host_.changed_properties, std::vector<std::string>{sw.property});
        (data_.*sw.click)();  // no grid shown: toggles only
        // The let moved the flag to !start and the click brings it back, so each switch ends as it
        // began and the next one is unaffected.
        EXPECT_EQ(colour_.*sw.value, start);
        EXPECT_EQ(host_.changed_properties.size(), 1u);
        EXPECT_EQ(host_.count("repaint_view"), 0);
    }
    // The second pass repeats the let and click with a grid shown, where the click has to add
    // exactly one repaint.
    load();
    for (const auto& sw : switches) {
        SCOPED_TRACE(sw.property);
        host_.changed_properties.clear();
        const bool start = colour_.*sw.value;
        const int before = host_.count("repaint_view");
        (data_.*sw.let)(!start);
        EXPECT_EQ(host_.count("repaint_view"), before);  // a let never renders
        (data_.*sw.click)();
        EXPECT_EQ(colour_.*sw.value, start);
        EXPECT_EQ(host_.count("repaint_view"), before + 1);
        EXPECT_EQ(host_.changed_properties.size(), 1u);  // the click marks nothing
    }
}

// The name the colour-table dialog starts from: the given folder (trimmed,
// ending in a separator) with the current file's name, or the current file.
TEST_F(ColourMembers, TheColourTableDialogStartsFromTheFolderOrTheCurrentFile) {
    std::filesystem::create_directories(dir_.file("sub"));
    const std::string table = dir_.write("sub/ramp.tbl", "0 0 0\n1 1 1\n");
    const std::string folder = dir_.path().string();
    const std::string install = dir_.file("install/tbl");
    // The first two fields are the inputs, the last two what the dialog must be opened with.
    struct Case {
        std::string folder, current, initial_folder, initial_name;
    };
    const Case cases[] = {
        {folder, "", folder, "*.*"},
        {folder, table, folder, "ramp.tbl"},
        {folder + "/", table, folder, "ramp.tbl"},
        {"  " + folder + "\\ ", table, folder, "ramp.tbl"},
        {"", "", ".", "*.*"},
        {"", table, dir_.file("sub"), "ramp.tbl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("folder '" + c.folder + "', current '" + c.current + "'");
        // Written straight into the state, so no table file is read and the style stays as it was.
        colour_.ColourMapFile = c.current;
        ui_->calls.clear();
        std::string name = "unchanged";
        int32_t status = 0;
        // No answer was planned, so the scripted dialog counts as cancelled and name must keep its
        // marker text.
        data_.select_colour_table_file(c.folder, name, status);  // cancelled
        EXPECT_EQ(status, -1);
        EXPECT_EQ(name, "unchanged");
        const auto opened = ui_->calls_of(platform::ScriptedUiServices::Kind::OpenFile);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].file.initial_folder, c.initial_folder);
        EXPECT_EQ(opened[0].file.initial_name, c.initial_name);
    }
    // The button of the colour-table folder starts there; a cancel changes nothing.
    colour_.ColourMapFile = table;
    ui_->calls.clear();
    data_.Command_select_colour_table_Click(1);
    const auto opened = ui_->calls_of(platform::ScriptedUiServices::Kind::OpenFile);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].file.initial_folder, install);
    EXPECT_EQ(opened[0].file.initial_name, "ramp.tbl");
    EXPECT_EQ(colour_.ColourMap, Tessaly::Rainbow);
    EXPECT_EQ(data_.ColourMapFile(), table);
}

TEST_F(ColourMembers, AFailedPickLeavesTheStyleAndNameAlone) {
    load();
    const std::string good = dir_.write("good.tbl", "0 0 0\n1 1 1\n");
    data_.setColourMapFile(good);
    // An empty file holds no colour rows, which is enough for it to be rejected.
    const std::string bad = dir_.write("bad.tbl", "");
    data_.setColourMapFile(bad);  // rejected: the name stays, the table is emptied
    EXPECT_EQ(data_.ColourMapFile(), good);
    EXPECT_EQ(colour_.ViewerColourTable.count, 0);

    // A rejected file through the dialog.
    ui_->plan_open_file({true, dir_.file("missing.tbl"), 1});
    const int before = host_.count("repaint_view");
    data_.Command_select_colour_table_Click(0);
    EXPECT_EQ(colour_.ColourMap, Tessaly::Rainbow);
    EXPECT_EQ(data_.ColourMapFile(), good);
    EXPECT_EQ(host_.count("repaint_view"), before);

    // A run-time error while the dialog is open gives status -1.
    ui_->while_open = [](const platform::ScriptedUiServices::Call&) { throw std::runtime_error("dialog failed"); };
    std::string name;
    int32_t status = 0;
    data_.select_colour_table_file("", name, status);
    // The hook would throw at any later dialog too, so it is removed as soon as the call returns.
    ui_->while_open = nullptr;
    EXPECT_EQ(status, -1);
    EXPECT_EQ(name, "");
    EXPECT_EQ(colour_.ColourMap, Tessaly::Rainbow);
}

TEST_F(ColourMembers, AChosenTableIsCopiedIntoTheFolderOnlyOnce) {
    const std::string table = dir_.write("ramp.tbl", "0 0 0\n1 1 1\n");
    const std::string kept = dir_.file("install/tbl/ramp.tbl");
    std::filesystem::create_directories(dir_.file("install/tbl"));
    // The contents differ from the chosen table on purpose; with equal files an overwrite would go
    // unnoticed.
    dir_.write("install/tbl/ramp.tbl", "0 0 1\n1 0 0\n");  // already there: not replaced
    ui_->plan_open_file({true, table, 1});
    data_.Command_select_colour_table_Click(0);
    EXPECT_EQ(colour_.ColourMap, Tessaly::UserDefined);
    // The remembered name is the path the user picked, not that of the copy in the install folder.
    EXPECT_EQ(data_.ColourMapFile(), table);
    EXPECT_EQ(testsupport::TempDir::read(kept), "0 0 1\n1 0 0\n");
    EXPECT_EQ(host_.count("repaint_view"), 0);  // no grid shown
}

} // namespace
