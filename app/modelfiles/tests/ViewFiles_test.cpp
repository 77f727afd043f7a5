// Display-list (.3dl) and viewpoint (.vpt) files: their text, round trips, the
// reader's line rules and the values brought into range after a read.
#include "app/modelfiles/DisplayListFile.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/ViewpointFile.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/scene/ViewRecord.h"

#include <cstring>

namespace {

using namespace modelfixture;
using OpenGL_display_list::item_list;

// Every test here runs on a real list and tree: the sample model is written to bytes, saved in the
// test's folder and read through the binary model reader. The tests then change slots or view
// state in memory, pass text or a file through the code under test, and check the shared state,
// the status and the messages. In this model slot 7 is Patch, 8 is Markers and 9 is Notes.
class ViewFilesTest : public ModelFileTest {
protected:
    void SetUp() override {
        ModelFileTest::SetUp();
        std::int32_t status = 0;
        OpenGL_binary_models::read_binary_model(folder.write("model.bin", write(sample_model())), 0, item_list(), *tree,
                                                nullptr, status);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // index a list that was not loaded.
        ASSERT_EQ(status, 0);
    }
    ThreeD_Graphic_Item& slot(std::size_t i) { return item_list().at(i); }
    // The status starts at 99, which no case expects, so a reader that returns without setting it
    // is caught. Callers start their changed count at -1 for the same reason.
    std::int32_t read_list(const std::string& text, std::int32_t& changed) {
        std::int32_t status = 99;
        modelfiles::read_display_list_file(folder.write("in.3dl", text), item_list(), *tree, changed, status);
        return status;
    }
};

TEST_F(ViewFilesTest, TheDisplayListHasOneEntryPerSlot) {
    // Gives Patch a transparency that shows up in its value line below.
    slot(7).Transparency = 0.5f;
    std::int32_t status = 0;
    const std::string text = modelfiles::display_list_text(item_list(), *tree, status);
    EXPECT_EQ(status, 0);
    // The path runs from the root with a backslash before each level. The six values are expanded,
    // shown, transparency, shift, polygon mode and smooth mode, so Patch is collapsed, shown, half
    // transparent and shifted by 2.5.
    const std::string patch = "Name: \\Model\\Surface \xc3\xa9t\xc3\xa9\\Patch\r\n0 -1 0.5000 2.5000 1 0\r\n";
    EXPECT_NE(text.find(patch), std::string::npos) << text;
    // Searching backwards from position 0 can match only at the start, so this pins the head of
    // the text, including the blank after the marker.
    EXPECT_EQ(text.rfind("[3D Display List Definitions] \r\nNumber of items: 9\r\nName: \\Frame\r\n", 0), 0u);
    // The file holds the path in Windows-1252.
    modelfiles::write_display_list_file(folder.file("out.3dl"), item_list(), *tree, status);
    // The accented letter is two bytes (C3 A9) in the text in memory and the single byte E9 in the
    // file.
    EXPECT_NE(testsupport::TempDir::read(folder.file("out.3dl")).find("Surface \xe9t\xe9"), std::string::npos);
    EXPECT_TRUE(ui->messages().empty());

    // A model of the fixed items only: said, and written all the same.
    itemstest::fresh_scene();
    OpenGL_treeview_list::load_model_tree_list(*tree, item_list());
    // Cleared so that the -1 below can come only from this write.
    status = 0;
    modelfiles::write_display_list_file(folder.file("fixed.3dl"), item_list(), *tree, status);
    // Here -1 goes with the notice and does not mean that no file was made; the checks below read
    // the file.
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"The model doesn't contain any graohic items"}));
    // The count covers slots, free ones included, which is why it is 32 although the model has
    // only its fixed items.
    EXPECT_NE(testsupport::TempDir::read(folder.file("fixed.3dl")).find("Number of items: 32"), std::string::npos);
    // A free slot has no tree node: it is written expanded.
    EXPECT_NE(testsupport::TempDir::read(folder.file("fixed.3dl")).find("Name: \r\n-1 "), std::string::npos);
}

TEST_F(ViewFilesTest, EntriesApplyByPathAlsoAfterAFreeSlot) {
    // The whole list written and read back changes nothing.
    std::int32_t status = 0;
    modelfiles::write_display_list_file(folder.file("same.3dl"), item_list(), *tree, status);
    // Starts at -1 so that the zero below must have been set by the reader.
    std::int32_t unchanged = -1;
    modelfiles::read_display_list_file(folder.file("same.3dl"), item_list(), *tree, unchanged, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unchanged, 0);
    // One field of Notes (9) changed in memory: the file puts it back, one item changed.
    const ThreeD_Graphic_Item kept = slot(9);
    // Each edit has to move its field away from the value in same.3dl, or the count would stay 0.
    // Expanded is flipped because either value may be the stored one, and the transparency step of
    // 0.5 is well beyond the 0.01 tolerance.
    const struct {
        const char* field;
        void (*edit)(ThreeD_Graphic_Item&);
    } edits[] = {
        {"shown", [](ThreeD_Graphic_Item& i) { i.Show = 0; }},
        {"expanded", [](ThreeD_Graphic_Item& i) { i.Expanded = static_cast<std::int16_t>(i.Expanded == 0 ? -1 : 0); }},
        {"transparency", [](ThreeD_Graphic_Item& i) { i.Transparency = 0.5f; }},
        {"shift", [](ThreeD_Graphic_Item& i) { i.Shift[0] = 3.0f; }},
        {"polygon mode", [](ThreeD_Graphic_Item& i) { i.PolygonMode += 1; }},
        {"smooth mode", [](ThreeD_Graphic_Item& i) { i.SmoothMode += 1; }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.field);
        e.edit(slot(9));
        std::int32_t one = -1;
        modelfiles::read_display_list_file(folder.file("same.3dl"), item_list(), *tree, one, status);
        // The count is of items, not fields. It would be 1 even if another field were wrongly
        // altered, so all six fields are compared with the kept copy.
        EXPECT_EQ(one, 1);
        EXPECT_EQ(slot(9).Show, kept.Show);
        EXPECT_EQ(slot(9).Expanded, kept.Expanded);
        EXPECT_EQ(slot(9).Transparency, kept.Transparency);
        EXPECT_EQ(slot(9).Shift[0], kept.Shift[0]);
        EXPECT_EQ(slot(9).PolygonMode, kept.PolygonMode);
        EXPECT_EQ(slot(9).SmoothMode, kept.SmoothMode);
    }

    // Markers (8) is hidden and collapsed; Notes (9) shown.
    const std::string text =
        "[3D Display List Definitions] \r\nNumber of items: 4\r\n"
        "Name: \r\n0 0 0.0000 0.0000 0 0\r\n"                         // a free slot
        "Name: \\MODEL\\markers \r\n1 -1 0.2500 0.0000 1 1\r\n"       // case and blanks do not matter
        "Name: \\Elsewhere\\Body\r\n-1 -1 0.9000 0.0000 1 1\r\n"      // another model's item
        "Name: \\Notes\r\n0 -1 0.0050 0.0000 2 1\r\n";               // within 0.01: no change
    // Of the four entries only Markers counts: the free slot has no path, the second model's path
    // matches nothing here, and Notes differs by less than the tolerance.
    std::int32_t changed = -1;
    EXPECT_EQ(read_list(text, changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(slot(8).Show, -1);
    // The file says 1 and the item holds -1: a value other than zero is stored as the program's
    // true.
    EXPECT_EQ(slot(8).Expanded, -1);
    EXPECT_FLOAT_EQ(slot(8).Transparency, 0.25f);
    EXPECT_EQ(slot(8).PolygonMode, 1);
    // A difference within the tolerance is not stored at all, so the value stays exactly 0 and
    // does not become 0.005.
    EXPECT_EQ(slot(9).Transparency, 0.0f);

}

TEST_F(ViewFilesTest, DisplayListsWithoutMarkerOrEntriesAreRefused) {
    const std::string wrong = modelfiles::kWrongTextFormat;
    const struct {
        const char* name;
        std::string text;
        std::int32_t status;
    } cases[] = {
        {"no marker", "Number of items: 3\r\nName: \\Notes\r\n0 0 0 0 0 0\r\n", -1},
        {"marker on the last line", "junk\r\n[3D Display List Definitions] ", -1},
        {"no entries", "[3D Display List Definitions] \r\nNumber of items: 0\r\n", -1},
        {"a count line that ends within its prefix", "[3D Display List Definitions] \r\nNumber of\r\nName: \\Notes\r\n0 0 0 0 0 0\r\n", -1},
        {"a count line of the prefix alone", "[3D Display List Definitions] \r\nNumber of items: \r\n", -1},
        {"a short count line ends the reading", "[3D Display List Definitions] \r\nNo.\r\nName: \\Notes\r\n0 0 0 0 0 0\r\n", 0},
        {"a name without values", "[3D Display List Definitions] \r\nNumber of items: 1\r\nName: \\Notes", 0},
    };
    // Status and message go together, but a status of 0 does not mean that anything was applied:
    // the short count line and the name without values both end quietly with no change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->calls.clear();
        std::int32_t changed = -1;
        EXPECT_EQ(read_list(c.text, changed), c.status);
        EXPECT_EQ(changed, 0);
        // The Notes entries in these texts carry 0 as their shown value, so an entry applied by
        // mistake would hide the item.
        EXPECT_EQ(slot(9).Show, -1);
        EXPECT_EQ(ui->messages(), c.status < 0 ? std::vector<std::string>{wrong} : std::vector<std::string>{});
    }
}

// ---- viewpoints ------------------------------------------------------------------------

class ViewpointTest : public ViewFilesTest {
protected:
    // The scale, distance and pans are exact in four decimals, so they can be compared for
    // equality after a round trip. The clip limits are chosen to be the opposite.
    void set_view() {
        view3d::ViewRecord& v = view3d::current_view();
        v.scale = 2.0f;
        v.Distance = 125.0f;
        v.PanX = 1.5f;
        v.PanY = -2.25f;
        v.PanZ = 0.125f;
        v.Rotation = {0.5, -0.5, 0.5, 0.5};
        view3d::view_size() = {800, 600};
        view3d::ClipPlaneState& c = view3d::clip_plane_state();
        c.left_right.clip_min = 1000.0 / 3.0;
        // The nearest double below 1500. Printed with four decimals it would come back as 1500, so
        // it shows whether the file keeps full precision.
        c.left_right.clip_max = 1499.9999999999998;
        c.front_back.clip_min = 1500.1;
        c.front_back.clip_max = 2600.0;
        c.top_bottom.clip_min = -299.99999;
        c.top_bottom.clip_max = 0.1;
        view3d::view_lighting().LightDirectionInclination = 45.0f;
        view3d::view_lighting().LightDirectionAzimuth = -30.5f;
    }
};

TEST_F(ViewpointTest, TheViewReadsBackWithTheClipLimitsToTheirLastBit) {
    set_view();
    const std::string text = modelfiles::viewpoint_text();
    // The third line holds the reciprocal of the scale: 2.0 is written as 0.5000. The distance and
    // the three pans share the fourth line, and the rotation has the fifth.
    EXPECT_EQ(text.rfind("[3D Model Definitions] \r\n800 600\r\n0.5000\r\n125.0000 1.5000 -2.2500 0.1250\r\n"
                         "0.5000 -0.5000 0.5000 0.5000\r\n",
                         0),
              0u)
        << text;
    const std::string path = folder.file("view.vpt");
    modelfiles::write_viewpoint_file(path);
    // This must be a copy, since the state itself is reset two lines further down.
    const view3d::ClipPlaneState saved = view3d::clip_plane_state();
    // View, clip planes and lighting go back to their defaults, so a value the reader skipped
    // cannot pass as one it read.
    view3d::current_view() = view3d::ViewRecord{};
    view3d::clip_plane_state() = view3d::ClipPlaneState{};
    view3d::view_lighting() = view3d::ViewLighting{};
    std::int32_t status = 99;
    modelfiles::read_viewpoint_file(path, status);
    EXPECT_EQ(status, 0);
    const view3d::ViewRecord& v = view3d::current_view();
    EXPECT_EQ(v.scale, 2.0f);
    EXPECT_EQ(v.Distance, 125.0f);
    EXPECT_EQ(v.PanX, 1.5f);
    EXPECT_EQ(v.PanY, -2.25f);
    EXPECT_EQ(v.PanZ, 0.125f);
    EXPECT_EQ(v.Rotation, (std::array<double, 4>{0.5, -0.5, 0.5, 0.5}));
    const view3d::ClipPlaneState& c = view3d::clip_plane_state();
    for (const auto& [a, b] : {std::pair{c.left_right, saved.left_right}, std::pair{c.front_back, saved.front_back},
                               std::pair{c.top_bottom, saved.top_bottom}}) {
        // Comparing the bytes demands the identical double. It also shows that reading alone does
        // not move the limits onto the step grid; settle_viewpoint does that.
        EXPECT_EQ(std::memcmp(&a.clip_min, &b.clip_min, sizeof(double)), 0) << a.clip_min;
        EXPECT_EQ(std::memcmp(&a.clip_max, &b.clip_max, sizeof(double)), 0) << a.clip_max;
    }
    EXPECT_EQ(view3d::view_lighting().LightDirectionAzimuth, -30.5f);
}

TEST_F(ViewpointTest, AFileEndingEarlyIsTakenUpToTheLineBeforeItsLast) {
    set_view();
    // Five lines, the last of them the rotation. The clip limits and the light direction are
    // absent, so they must keep what set_view gave them.
    const std::string text = "[3D Model Definitions] \r\n1 1\r\n0.2500\r\n50 1 2 3\r\n0 0 0 1\r\n";
    std::int32_t status = 99;
    modelfiles::read_viewpoint_file(folder.write("short.vpt", text), status);
    EXPECT_EQ(status, 0);
    // The file's 0.2500 is inverted on reading: 1 / 0.25 = 4.
    EXPECT_EQ(view3d::current_view().scale, 4.0f);
    EXPECT_EQ(view3d::current_view().Distance, 50.0f);
    EXPECT_EQ(view3d::current_view().Rotation, (std::array<double, 4>{0.5, -0.5, 0.5, 0.5}));  // line 5 not taken
    EXPECT_EQ(view3d::clip_plane_state().left_right.clip_min, 1000.0 / 3.0);
    EXPECT_EQ(view3d::view_size().view_width, 800);  // the view keeps its size

    ui->calls.clear();
    // Without the marker the file is refused before any value is taken, so the scale of 4 from the
    // previous read must survive.
    modelfiles::read_viewpoint_file(folder.write("none.vpt", "1 1\r\n2\r\n"), status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{modelfiles::kWrongTextFormat}));
    EXPECT_EQ(view3d::current_view().scale, 4.0f);
}

TEST_F(ViewpointTest, ValuesReadAreBroughtIntoRange) {
    struct Case {
        float inclination, azimuth, scale;
        float expected_inclination, expected_azimuth, expected_scale;
    };
    // Angles are rounded to whole degrees, then reduced with their sign kept, the inclination by
    // 180 and the azimuth by 360: 200.4 gives 200 and then 20, -370 gives -10, -181 gives -1. A
    // negative or tiny scale becomes 1.
    const Case cases[] = {{200.4f, -370.0f, 2.0f, 20.0f, -10.0f, 2.0f},
                          {90.5f, 359.5f, 0.00005f, 90.0f, 0.0f, 1.0f},  // halves to even; 360 is 0
                          {-181.0f, 720.0f, -3.0f, -1.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        view3d::view_lighting().LightDirectionInclination = c.inclination;
        view3d::view_lighting().LightDirectionAzimuth = c.azimuth;
        view3d::current_view().scale = c.scale;
        modelfiles::settle_viewpoint();
        EXPECT_EQ(view3d::view_lighting().LightDirectionInclination, c.expected_inclination);
        EXPECT_EQ(view3d::view_lighting().LightDirectionAzimuth, c.expected_azimuth);
        EXPECT_EQ(view3d::current_view().scale, c.expected_scale);
    }
    // A clip value between two steps moves onto the step grid: x spans 500 .. 1500
    // in 20 steps of 50 (the mesh has 4 cells).
    view3d::ClipPair& x = view3d::clip_plane_state().left_right;
    // 620 lies 2.4 steps above 500 and goes to step 2, which is 600; 1490 lies 19.8 steps up and
    // goes to step 20, the upper limit of 1500.
    x.clip_min = 620.0;
    x.clip_max = 1490.0;
    modelfiles::settle_viewpoint();
    EXPECT_EQ(x.step_count, 20);
    EXPECT_EQ(x.clip_min, 600.0);
    EXPECT_EQ(x.clip_max, 1500.0);
    EXPECT_EQ(view3d::clip_plane_state().active_member, -1);
}

} // namespace
