// The node actions on real items and the model tree: the fixed items refused,
// the statistics of a two-body item, splitting by minimum body size, clipping at
// the model limits and lines turned into facets, each result placed through the
// add-node dialog; the statistics window's table and its hole patching.
#include "app/modelling/NodeActions.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>
#include <QTest>
#include <QClipboard>
#include <QPushButton>
#include <QTableWidget>

#include "app/items/Module_output_Orvelle_VRML_graphics.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/ProgressBar.h"
#include "app/items/tests/TreeTestModel.h"
#include "app/modelling/Form_facet_body_statistics.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/tests/BodyFixtures.h"
#include "app/scene/WorldDisplay.h"
#include "platform/ComponentRegistry.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/ModalDialogDriver.h"

namespace {

namespace M = Module_inversion_modelling;
using bodytest::Body;
using treemodel::when_add_node_opens;

constexpr std::int32_t kBodiesItem = 11, kWiresItem = 12, kOpenItem = 13, kInwardItem = 14,
                         kTriangleItem = 15;

class NodeActionsTest : public treemodel::ModelTreeTest {
protected:
    void SetUp() override {
        treemodel::ModelTreeTest::SetUp();
        platform::ComponentRegistry::instance().release_all();
        M::reset_state();
        view3d::reset_view_state();
        // A cube (12 faces) and a sphere (8 x 10: 140 faces) in one facet item;
        // a grid of 3 x 2 squares as line work; a cube without its top.
        Body two = bodytest::box({0, 0, 0}, {10, 10, 10});
        two.append(bodytest::sphere({40, 0, 5}, 8.0, 8, 10));
        facet_item(kBodiesItem, "Bodies", two);
        itemstest::make_item(kWiresItem, "Wires", 0, 1050);
        OpenGL_display_list::start_item_records(1050);
        for (int j = 0; j <= 2; ++j) line({{0, float(j), 0}, {1, float(j), 0}, {2, float(j), 0}, {3, float(j), 0}});
        for (int i = 0; i <= 3; ++i) line({{float(i), 0, 0}, {float(i), 1, 0}, {float(i), 2, 0}});
        OpenGL_display_list::finish_item_records(kWiresItem, 2);
        Body open = bodytest::box({100, 0, 0}, {110, 10, 10});
        open.drop_face(3);
        open.drop_face(2);
        facet_item(kOpenItem, "Open", open);
        OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
        host.show_statistics = [this] { ++statistics_shown; };
        host.repaint = [this] { ++repaints; };
    }
    void TearDown() override {
        platform::ComponentRegistry::instance().release_all();
        M::reset_state();
        view3d::reset_view_state();
        treemodel::ModelTreeTest::TearDown();
    }

    static void facet_item(std::int32_t slot, const std::string& name, const Body& b, std::int32_t parent = 0) {
        itemstest::make_item(slot, name, parent, 1012);
        std::vector<std::int32_t> faces = b.faces;
        std::vector<float> vertices(b.vertices.begin(), b.vertices.end());
        std::vector<float> normals;
        OpenGL_display_list::start_item_records(1012);
        Module_output_Orvelle_VRML_graphics::generate_vrml_vertex_array(slot, 3, b.vertex_count(), b.face_count(), 0, 0,
                                                                        0, faces, vertices, normals);
        OpenGL_display_list::finish_item_records(slot, 2);
    }
    static void line(std::initializer_list<std::array<float, 3>> points) {
        std::vector<float> xyz;
        for (const auto& p : points) xyz.insert(xyz.end(), p.begin(), p.end());
        OpenGL_display_list::build_surface_item(0, -1.0f, 0, 0, static_cast<std::int32_t>(points.size()), xyz, "");
    }
    void run(std::int32_t item_index, std::int32_t action) {
        tree->setSelectedNode(node(item_index));
        modelling::run_node_action(*tree, action, host);
    }
    // Done on the add-node dialog, its owner left at the root.
    static void place_at_root() {
        when_add_node_opens([](Form_utility_add_node& form) { form.Command_done_Click(); });
    }

    platform::ScopedScriptedUi ui;
    modelling::NodeActionHost host;
    int statistics_shown = 0;
    int repaints = 0;
};

TEST_F(NodeActionsTest, FixedItemsAreRefused) {
    for (std::int32_t fixed = 1; fixed <= 4; ++fixed)
        for (std::int32_t action = 0; action < 4; ++action) {
            run(fixed, action);
            EXPECT_EQ(ui->messages().back(), "The currently selected object does not contain a faceted body");
        }
    EXPECT_EQ(statistics_shown, 0);
}

// The menu has four entries: any other index does nothing at all, not even the
// refusal a fixed item would get.
TEST_F(NodeActionsTest, IndicesOutsideTheMenuDoNothing) {
    for (const std::int32_t action : {-1, 4}) run(1, action);
    EXPECT_TRUE(ui->calls.empty());
    EXPECT_EQ(repaints, 0);
}

TEST_F(NodeActionsTest, StatisticsOfAnItemWithTwoBodies) {
    run(kBodiesItem, 0);
    EXPECT_EQ(statistics_shown, 1);
    const auto& r = M::state().FacetBodyResults;
    ASSERT_EQ(r.NumBodies, 2);
    EXPECT_EQ(r.SourceItem, kBodiesItem);
    EXPECT_GT(r.EdgeListStatus, 0);
    EXPECT_EQ(r.Closed[0], 1);
    EXPECT_EQ(r.Closed[1], 1);
    EXPECT_EQ(r.NumFacets[0], 12);
    EXPECT_EQ(r.NumFacets[1], 140);
    EXPECT_NEAR(r.Volume[0], 1000.0, 1e-2);
    EXPECT_GT(r.Volume[1], 0.0);

    // The window's table, and its copy without the ID column.
    Form_facet_body_statistics form(*tree);
    EXPECT_EQ(Form_facet_body_statistics::statistics_text().substr(0, 48), "ID\tClosed\tNum Verts\tNum Facets\tArea\tVolume\r1\tYes");
    EXPECT_FALSE(form.Command_fill_holes->isHidden()) << "one analysed item: Patch Holes offered";
    EXPECT_FALSE(form.Command_fill_holes->isEnabled()) << "no open body";
    EXPECT_EQ(form.Grid_body_statistics->rowCount(), 3);
    form.Command_copy_to_clipboard_Click();
    // Test programs share one X server, and another one's copy can take the
    // selection between this copy and its read: copy again until it holds.
    for (int i = 0; i < 20 && !QApplication::clipboard()->text().startsWith("Closed"); ++i) {
        QTest::qWait(100);
        form.Command_copy_to_clipboard_Click();
    }
    EXPECT_EQ(QApplication::clipboard()->text().toStdString().substr(0, 31), "Closed\tNum Verts\tNum Facets\tAre");
    EXPECT_EQ(form.selection_text().substr(form.selection_text().find('\r') + 1, 16), "Yes\t8\t12\t600.0\t1");
}

TEST_F(NodeActionsTest, SplitKeepsBodiesOfTheMinimumSize) {
    // "3" and "abc" end the action without a message.
    for (const char* answer : {"3", "abc", ""}) {
        ui->plan_input(std::string(answer));
        const std::size_t before = ui->messages().size();
        run(kBodiesItem, 1);
        EXPECT_EQ(ui->messages().size(), before) << answer;
    }
    ui->plan_input(std::string("12.5"));  // rounds to 12: both bodies
    place_at_root();
    run(kBodiesItem, 1);
    EXPECT_EQ(ui->messages().back(), "Object split into 2 bodies");
    EXPECT_NE(treemodel::outline(*tree).find("Bodies Split(Body 1,Body 2)"), std::string::npos) << treemodel::outline(*tree);
    {
        // Body 1, the cube: one vertex-array record of its 8 vertices, 12
        // triangles and 8 normals, then the closing record, and nothing beyond.
        const std::int32_t body = OpenGL_treeview_list::item_of_path(*tree, "\\Bodies Split\\Body 1");
        ASSERT_GT(body, 4) << treemodel::outline(*tree);
        const ThreeD_Graphic_Item& b = item(body);
        ASSERT_GE(b.BinaryDataLength, 18);
        const auto i16 = [&](std::size_t at) {
            std::int16_t v;
            std::memcpy(&v, b.BinaryData.data() + at, 2);
            return v;
        };
        const auto i32 = [&](std::size_t at) {
            std::int32_t v;
            std::memcpy(&v, b.BinaryData.data() + at, 4);
            return v;
        };
        EXPECT_EQ(i16(2), 503);  // a vertex array of triangles
        EXPECT_EQ(i16(4), 0);    // with normals
        EXPECT_EQ(i32(10), 8);
        EXPECT_EQ(i32(14), 12);
        const std::size_t record = 16 + 8 * 12 + 12 * 12 + 8 * 12 + 2;
        EXPECT_EQ(b.BinaryDataLength, static_cast<std::int32_t>(2 + record + 2));
        EXPECT_EQ(i16(static_cast<std::size_t>(b.BinaryDataLength) - 2), 0);
    }

    ui->plan_input(std::string("13"));
    place_at_root();
    run(kBodiesItem, 1);
    EXPECT_EQ(ui->messages().back(), "Object split into 1 bodies");
    EXPECT_NE(treemodel::outline(*tree).find("Bodies Split(Body 1)"), std::string::npos) << treemodel::outline(*tree);
    EXPECT_EQ(item(OpenGL_treeview_list::item_of_path(*tree, "\\Bodies Split\\Body 1")).Type, 1012);
    EXPECT_GT(repaints, 0);

    // The bodies take the type of the item they come from.
    item(kOpenItem).Type = 1100;
    ui->plan_input(std::string("4"));
    place_at_root();
    run(kOpenItem, 1);
    EXPECT_EQ(ui->messages().back(), "Object split into 1 bodies");
    const std::int32_t open_body = OpenGL_treeview_list::item_of_path(*tree, "\\Open Split\\Body 1");
    ASSERT_GT(open_body, 4) << treemodel::outline(*tree);
    EXPECT_EQ(item(open_body).Type, 1100);
}

// A body whose faces face inwards (negative volume) is stored with every face
// turned over: the made item is the same cube facing outwards.
TEST_F(NodeActionsTest, AnInwardBodyIsStoredFacingOutwards) {
    Body inward = bodytest::box({0, 0, 0}, {10, 10, 10});
    inward.reverse_faces();
    facet_item(kInwardItem, "Inward", inward);
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    run(kInwardItem, 0);
    ASSERT_EQ(M::state().FacetBodyResults.NumBodies, 1);
    EXPECT_NEAR(M::state().FacetBodyResults.Volume[0], -1000.0, 1e-2);

    ui->plan_input(std::string("4"));
    place_at_root();
    run(kInwardItem, 1);
    EXPECT_EQ(ui->messages().back(), "Object split into 1 bodies");
    const std::int32_t body = OpenGL_treeview_list::item_of_path(*tree, "\\Inward Split\\Body 1");
    ASSERT_GT(body, 4) << treemodel::outline(*tree);
    run(body, 0);
    const auto& r = M::state().FacetBodyResults;
    ASSERT_EQ(r.NumBodies, 1);
    EXPECT_EQ(r.Closed[0], 1);
    EXPECT_EQ(r.NumFacets[0], 12);
    EXPECT_NEAR(r.Volume[0], 1000.0, 1e-2);
}

// "Facet Body Statistics" on a node with children analyses its shown facet-body
// children together, in item order: the bodies of all of them, no single source
// item (so nothing is rebuilt after the window); a hidden child and a child of
// line work are left out.
TEST_F(NodeActionsTest, StatisticsOfANodeGatherItsShownFacetChildren) {
    constexpr std::int32_t kGroup = 16;
    itemstest::make_item(kGroup, "Group", 0, 0);
    facet_item(17, "Cube", bodytest::box({0, 0, 0}, {10, 10, 10}), kGroup);
    facet_item(18, "Ball", bodytest::sphere({40, 0, 5}, 8.0, 8, 10), kGroup);
    facet_item(19, "Hidden cube", bodytest::box({0, 0, 0}, {20, 20, 20}), kGroup);
    item(19).Show = 0;
    itemstest::make_item(20, "Lines", kGroup, 1050);
    OpenGL_display_list::start_item_records(1050);
    line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    OpenGL_display_list::finish_item_records(20, 2);
    facet_item(21, "Elsewhere", bodytest::box({0, 0, 0}, {5, 5, 5}));
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    const std::int32_t records = item(17).BinaryDataLength;

    run(kGroup, 0);
    EXPECT_EQ(statistics_shown, 1);
    EXPECT_TRUE(ui->messages().empty()) << ui->messages()[0];
    const auto& r = M::state().FacetBodyResults;
    ASSERT_EQ(r.NumBodies, 2);
    EXPECT_EQ(r.SourceItem, 0);
    EXPECT_EQ(r.NumFacets[0], 12);
    EXPECT_EQ(r.NumFacets[1], 140);
    EXPECT_NEAR(r.Volume[0], 1000.0, 1e-2);
    EXPECT_EQ(r.Closed[1], 1);
    EXPECT_EQ(item(17).BinaryDataLength, records);
    // Split works on the item's own records only: a container has nothing to split.
    run(kGroup, 1);
    EXPECT_EQ(ui->messages().back(), "The currently selected object does not contain anything to split");
    run(kGroup, 2);
    EXPECT_EQ(ui->messages().back(), "The currently selected object does not contain anything to split");
    EXPECT_LT(OpenGL_treeview_list::item_of_path(*tree, "\\Group Split"), 1);
}

// An owner chosen in the add-node dialog that is itself a graphic item (it holds
// records; the dialog lists it because it has a child) is refused and nothing is
// added.
TEST_F(NodeActionsTest, AGraphicItemCannotOwnTheResult) {
    itemstest::make_item(16, "Note", kOpenItem, 0);
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    ASSERT_GT(item(kOpenItem).BinaryDataLength, 0);
    const std::size_t items = OpenGL_display_list::item_list().size();
    const std::string before = treemodel::outline(*tree);
    ui->plan_input(std::string("12"));
    when_add_node_opens([](Form_utility_add_node& form) {
        const std::int32_t open = treemodel::dialog_node(form, "Open");
        ASSERT_GT(open, 0);
        form.VBTreeView_parent->setSelectedNode(open);
        form.Command_done_Click();
    });
    run(kBodiesItem, 1);
    EXPECT_EQ(ui->messages().back(), "You cannot add a child node to an existing Graphic Object");
    EXPECT_EQ(OpenGL_display_list::item_list().size(), items);
    EXPECT_EQ(treemodel::outline(*tree), before);
    // A cancelled dialog ends the action without a message.
    const std::size_t messages = ui->messages().size();
    ui->plan_input(std::string("12"));
    when_add_node_opens([](Form_utility_add_node& form) { form.close(); });
    run(kBodiesItem, 1);
    EXPECT_EQ(ui->messages().size(), messages);
    EXPECT_EQ(treemodel::outline(*tree), before);
    // Placed beside it instead the split goes through.
    ui->plan_input(std::string("12"));
    place_at_root();
    run(kBodiesItem, 1);
    EXPECT_EQ(ui->messages().back(), "Object split into 2 bodies");
}

// The hourglass from the start of an action to its end, the cross after it.
TEST_F(NodeActionsTest, ThePointerWaitsWhileAnActionRuns) {
    struct Bar : items::ProgressBar {
        void set_value(std::int32_t) override {}
        void set_maximum(std::int32_t) override {}
        void set_visible(bool) override {}
        void set_wait_pointer(bool w) override { waiting = w; }
        bool waiting = false;
    } bar;
    host.progress = &bar;
    bool waited = false;
    host.show_statistics = [&] { waited = bar.waiting; };
    run(kBodiesItem, 0);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(bar.waiting);
    // A split, and an action that ends at a refusal.
    ui->plan_input(std::string("12"));
    place_at_root();
    run(kBodiesItem, 1);
    EXPECT_EQ(ui->messages().back(), "Object split into 2 bodies");
    EXPECT_FALSE(bar.waiting);
    run(kWiresItem, 0);
    EXPECT_EQ(ui->messages().back(), "The currently selected object does not contain a faceted body");
    EXPECT_FALSE(bar.waiting);
}

TEST_F(NodeActionsTest, ClipAtTheModelLimits) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.ModelMin = {-5, -20, -20};
    w.ModelMax = {40, 20, 20};  // the sphere's eastern half lies outside
    place_at_root();
    run(kBodiesItem, 2);
    const std::string tree_text = treemodel::outline(*tree);
    ASSERT_NE(tree_text.find("Bodies Split"), std::string::npos) << tree_text;
    const std::int32_t clipped = OpenGL_treeview_list::item_of_path(*tree, "\\Bodies Split");
    ASSERT_GT(clipped, 4);
    EXPECT_GT(item(clipped).BinaryDataLength, 4) << "the clipped body was written";

    w.ModelMax = {100, 20, 20};
    place_at_root();
    run(kBodiesItem, 2);
    EXPECT_EQ(ui->messages().back(), "There are no nodes outside the model limits");
}

// A compiled item's clipped copy keeps the display coordinates of its inside
// vertices as they were, not as a trip to model coordinates and back gives them:
// with a display offset, the corners at display 0 stay exactly 0.
TEST_F(NodeActionsTest, AClippedCopyKeepsTheDisplayCoordinatesItWasDrawnWith) {
    view3d::WorldDisplay& w = view3d::world_display();
    const view3d::WorldDisplay kept = w;
    w.WorldScale = 0.1f;
    w.DisplayOffset = {0.3f, 0.3f, 0.3f};
    w.WorldOrigin = {1000, 1000, 1000};
    w.VerticalExaggeration = 1.0f;
    // Display x 0..10 is model x 1003..1103: the limits keep the western face.
    w.ModelMin = {900, 900, 900};
    w.ModelMax = {1050, 1200, 1200};
    facet_item(kTriangleItem, "Block", bodytest::box({0, 0, 0}, {10, 10, 10}));
    item(kTriangleItem).Type = 1100;  // drawn from its records, not converted
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    place_at_root();
    run(kTriangleItem, 2);
    const std::int32_t clipped = OpenGL_treeview_list::item_of_path(*tree, "\\Block Split");
    w = kept;
    ASSERT_GT(clipped, 4) << treemodel::outline(*tree);
    const ThreeD_Graphic_Item& b = item(clipped);
    ASSERT_GE(b.BinaryDataLength, 18);
    std::int32_t vertices = 0;
    std::memcpy(&vertices, b.BinaryData.data() + 10, 4);
    ASSERT_EQ(vertices, 4) << "the corners of the western face";
    ASSERT_GE(b.BinaryDataLength, 18 + 12 * vertices);
    for (std::int32_t k = 0; k < 3 * vertices; ++k) {
        float v = 0;
        std::memcpy(&v, b.BinaryData.data() + 18 + 4 * k, 4);
        if (k % 3 == 0)
            EXPECT_EQ(v, 0.0f) << k;
        else
            EXPECT_TRUE(v == 0.0f || v == 10.0f) << k << ": " << v;
    }
}

TEST_F(NodeActionsTest, LinesToFacets) {
    ui->plan_input(std::string("8"));
    place_at_root();
    run(kWiresItem, 3);
    const std::int32_t made = OpenGL_treeview_list::item_of_path(*tree, "\\Wires Split");
    ASSERT_GT(made, 4) << treemodel::outline(*tree);
    EXPECT_GT(item(made).BinaryDataLength, 4);
    // The maximum facet size of an item without faces is 3 edges at least: a
    // triangle of lines makes one facet with 3, nothing is asked further below.
    itemstest::make_item(kTriangleItem, "Triangle", 0, 1050);
    OpenGL_display_list::start_item_records(1050);
    line({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0, 0, 0}});
    OpenGL_display_list::finish_item_records(kTriangleItem, 2);
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    for (const char* refused : {"2", "abc"}) {
        const std::size_t messages = ui->messages().size(), calls = ui->calls.size();
        ui->plan_input(std::string(refused));
        run(kTriangleItem, 3);
        EXPECT_EQ(ui->messages().size(), messages) << refused;
        EXPECT_EQ(ui->calls.size(), calls + 1) << refused << ": the input box alone";
        EXPECT_LT(OpenGL_treeview_list::item_of_path(*tree, "\\Triangle Split"), 1) << refused;
    }
    ui->plan_input(std::string("3"));
    place_at_root();
    run(kTriangleItem, 3);
    const std::int32_t triangle = OpenGL_treeview_list::item_of_path(*tree, "\\Triangle Split");
    ASSERT_GT(triangle, 4) << treemodel::outline(*tree);
    EXPECT_GT(item(triangle).BinaryDataLength, 4);
    // Facets asked of an item without lines.
    run(kBodiesItem, 3);
    EXPECT_EQ(ui->messages().back(), "The currently selected object does not contain any polylines");
}

// A facet item of one triangle is a body of one face: analysed (one open body of
// area 50) and split like any other; a minimum size above 1 passes it over. The
// same for a body built from an interpretation item (1012) and one read back from
// the item's own records (1100).
TEST_F(NodeActionsTest, AnItemOfOneFaceIsABodyOfOneFace) {
    constexpr std::int32_t kSingle = 16;
    Body single;
    single.vertices = {0, 0, 0, 10, 0, 0, 0, 10, 0};
    single.faces = {0, 1, 2};
    facet_item(kSingle, "Single", single);
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    for (const std::int16_t type : {1012, 1100}) {
        SCOPED_TRACE(type);
        item(kSingle).Type = type;
        statistics_shown = 0;
        ui->calls.clear();
        run(kSingle, 0);
        EXPECT_EQ(statistics_shown, 1);
        EXPECT_TRUE(ui->messages().empty()) << ui->messages()[0];
        const auto& r = M::state().FacetBodyResults;
        ASSERT_EQ(r.NumBodies, 1);
        EXPECT_EQ(r.SourceItem, kSingle);
        EXPECT_EQ(r.Closed[0], 0);
        EXPECT_EQ(r.NumVerts[0], 3);
        EXPECT_EQ(r.NumFacets[0], 1);
        EXPECT_NEAR(r.Area[0], 50.0, 1e-3);
        EXPECT_EQ(modelling::analysed_body().face_count, 1);
        EXPECT_EQ(modelling::analysed_body().faces, (std::vector<std::int32_t>{0, 1, 2}));

        ui->plan_input(std::string("4"));
        place_at_root();
        run(kSingle, 1);
        EXPECT_EQ(ui->messages().back(), "Object split into 0 bodies");
        EXPECT_NE(treemodel::outline(*tree).find("Single Split"), std::string::npos) << treemodel::outline(*tree);
        EXPECT_EQ(treemodel::outline(*tree).find("Single Split(Body 1"), std::string::npos) << treemodel::outline(*tree);
    }
}

// Splitting line work asks for no minimum size and hands the lines to the
// polyline split, under the node placed with the add-node dialog.
TEST_F(NodeActionsTest, SplittingLineWorkAsksNothing) {
    place_at_root();
    run(kWiresItem, 1);
    EXPECT_TRUE(ui->calls_of(platform::ScriptedUiServices::Kind::InputBox).empty());
    const std::int32_t split = OpenGL_treeview_list::item_of_path(*tree, "\\Wires Split");
    ASSERT_GT(split, 4) << treemodel::outline(*tree);
    // The grid's seven lines all touch: one connected piece.
    EXPECT_NE(treemodel::outline(*tree).find("Wires Split(Poly 1)"), std::string::npos) << treemodel::outline(*tree);
    EXPECT_EQ(M::state().FacetBodyResults.NumBodies, 0) << "no facet analysis for line work";
}

TEST_F(NodeActionsTest, PatchingTheHoleOfAnOpenBody) {
    run(kOpenItem, 0);
    const auto& r = M::state().FacetBodyResults;
    ASSERT_EQ(r.NumBodies, 1);
    EXPECT_EQ(r.Closed[0], 0);
    Form_facet_body_statistics form(*tree);
    EXPECT_TRUE(form.Command_fill_holes->isEnabled()) << "an open body enables Patch Holes";
    // Five faces of 100 m2; the volume is that of the five pyramids from the
    // box's centre (5 x 100 x 5 / 3).
    EXPECT_EQ(Form_facet_body_statistics::statistics_text(),
              "ID\tClosed\tNum Verts\tNum Facets\tArea\tVolume\r1\tNo\t8\t10\t500.0\t833.3\r");
    EXPECT_EQ(form.selection_text(), "Closed\tNum Verts\tNum Facets\tArea\tVolume\rNo\t8\t10\t500.0\t833.3");
    form.Command_fill_holes_Click();
    const auto messages = ui->messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "Number of holes located: 1");
    EXPECT_EQ(messages.back(), "The Patched body has been generated");
    const std::int32_t patched = OpenGL_treeview_list::item_of_path(*tree, "\\Open Patch");
    ASSERT_GT(patched, 4) << treemodel::outline(*tree);
    EXPECT_EQ(M::state().FacetBodyResults.SourceItem, patched);

    // The patched item is closed.
    tree->setSelectedNode(node(patched));
    modelling::run_node_action(*tree, 0, host);
    ASSERT_EQ(M::state().FacetBodyResults.NumBodies, 1);
    EXPECT_EQ(M::state().FacetBodyResults.Closed[0], 1);
    EXPECT_NEAR(M::state().FacetBodyResults.Volume[0], 1000.0, 1e-2);
}

TEST_F(NodeActionsTest, PatchHolesThatCannotBeMadeClearTheSource) {
    // Two triangles running the same way along their shared edge: their open
    // edges do not chain into a loop.
    Body twisted;
    twisted.vertices = {0, 0, 0, 10, 0, 0, 5, 10, 0, 5, -10, 0};
    twisted.faces = {0, 1, 2, 0, 1, 3};
    facet_item(14, "Twisted", twisted);
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    struct Case {
        std::int32_t item;
        bool no_edge_list;
        const char* last_message;
        const char* what;
    };
    const Case cases[] = {
        {kOpenItem, true, "The facet edge list construction failed", "no edge list"},
        {kBodiesItem, false, "Number of holes located: 0", "closed bodies"},
        {14, false, "The hole patching has failed!", "loops that do not close"},
    };
    for (const Case& c : cases) {
        run(c.item, 0);
        auto& r = M::state().FacetBodyResults;
        ASSERT_EQ(r.SourceItem, c.item) << c.what;
        if (c.no_edge_list) r.EdgeListStatus = 0;
        const std::size_t items = OpenGL_display_list::item_list().size();
        Form_facet_body_statistics form(*tree);
        form.Command_fill_holes_Click();
        EXPECT_EQ(ui->messages().back(), c.last_message) << c.what;
        EXPECT_EQ(r.SourceItem, 0) << c.what;
        EXPECT_FALSE(form.Command_fill_holes->isEnabled()) << c.what;
        EXPECT_EQ(OpenGL_display_list::item_list().size(), items) << c.what << ": no new item";
    }
}

} // namespace
