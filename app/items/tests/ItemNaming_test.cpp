// New geometry items named through the model tree (OpenGL_display_list.new_item_name)
// and the compiling of the checked leaves below a node, on real tree controls.
#include "app/items/tests/TreeTestModel.h"

#include "app/items/OpenGL_display_list.h"
#include "app/items/ProgressBar.h"
#include "app/items/tests/RecordFixtures.h"
#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"

#include <gtest/gtest.h>

namespace {

using namespace OpenGL_treeview_list;
using OpenGL_display_list::new_item_name;
using treemodel::ModelTreeTest;
using treemodel::outline;

// Runs the naming on a real tree and item list, with scripted answers in place of dialogs, so a
// test can also check that no message was shown.
class NewItemNameTest : public ModelTreeTest {
protected:
    struct Named {
        std::int32_t item = 0;
        std::int32_t target = 0;
        std::string part;
        std::int32_t status = 7;
    };
    // The answer is passed as a number: 6 lets an existing item be used, 7 is the refusal. Item,
    // target, part name and status come back through references; status starts at 7 so that a 0
    // shows the call finished.
    Named name_under(std::int32_t parent, const std::string& name, std::int32_t answer = 6, std::int32_t parts = 1,
                     std::int32_t first = 1) {
        Named n;
        new_item_name(*tree, *scratch, answer, parent, name, n.item, parts, first, 1012, n.target, n.part, n.status);
        return n;
    }
    platform::ScopedScriptedUi ui;
};

TEST_F(NewItemNameTest, ANewNameMakesTheItemAndItsFirstPolygon) {
    make_sample_model();
    // In the outline, children stand in brackets after their parent. Item 5 is Models, and one
    // call adds two levels below it: the named item and the polygon that will receive the
    // geometry.
    const Named n = name_under(5, "Digitised");
    EXPECT_EQ(n.status, 0);
    ASSERT_GT(n.item, 4);
    ASSERT_GT(n.target, 4);
    EXPECT_EQ(n.part, "Polygon 1");
    EXPECT_EQ(trimmed_item_name(item(n.item)), "Digitised");
    EXPECT_EQ(item(n.target).Type, 1012);
    EXPECT_EQ(item(n.target).ChildOf, n.item);
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Models(Surface(Patch,Edge),Body,Digitised(Polygon 1)),Notes");
}

TEST_F(NewItemNameTest, AnItemWithChildrenTakesTheFirstFreePartName) {
    make_sample_model();
    Named first = name_under(0, "Section");
    Named second = name_under(0, "Section");
    EXPECT_EQ(second.item, first.item);
    EXPECT_EQ(second.part, "Polygon 2");
    // Several parts start their numbering at the first number.
    Named later = name_under(0, "Section", 6, 2, 7);
    EXPECT_EQ(later.part, "Polygon 7");
    Named again = name_under(0, "Section", 6, 2, 1);
    // Counting starts at 1, finds 1 and 2 taken and stops at 3; the existing 7 does not matter.
    // The new part is appended, so the children stand in order of creation, not of number.
    EXPECT_EQ(again.part, "Polygon 3");
    EXPECT_EQ(outline(*tree, node(first.item)), "Polygon 1,Polygon 2,Polygon 7,Polygon 3");
}

TEST_F(NewItemNameTest, TheAnswerNoLeavesAnExistingItemAlone) {
    make_sample_model();
    const std::string before = outline(*tree);
    const Named n = name_under(5, "Body", 7);
    // Refusing gives -1 as the item, and the outline must match the one taken before the call, so
    // nothing may be made or moved first.
    EXPECT_EQ(n.item, -1);
    EXPECT_EQ(outline(*tree), before);
    // A name not yet used is made whatever the answer.
    EXPECT_GT(name_under(5, "Fresh", 7).item, 0);
}

TEST_F(NewItemNameTest, AnItemWithGeometryGoesUnderANewItemOfItsName) {
    make_sample_model();
    const Named n = name_under(5, "Body");
    EXPECT_EQ(n.status, 0);
    ASSERT_GT(n.item, 0);
    EXPECT_NE(n.item, 9);
    EXPECT_EQ(trimmed_item_name(item(n.item)), "Body");
    // The new Body holds no geometry of its own. It only groups the old item, whose 20 bytes stay
    // with it, and the new polygon beside it.
    EXPECT_EQ(item(n.item).BinaryDataLength, 0);
    EXPECT_EQ(item(9).ChildOf, n.item);      // the old item keeps its geometry below it
    EXPECT_EQ(item(9).BinaryDataLength, 20);
    EXPECT_EQ(outline(*tree, node(5)), "Surface(Patch,Edge),Body(Body,Polygon 1)");
    EXPECT_TRUE(tree->NodeChecked(node(9)));  // the moved item is still shown
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(NewItemNameTest, AnEmptyItemIsMadeAnew) {
    make_sample_model();
    itemstest::make_item(11, "Empty", 10);
    // make_item changes only the list, so the tree must be loaded again before node(10) has the
    // new child beneath it.
    load_model_tree_list(*tree, OpenGL_display_list::item_list());
    const Named n = name_under(10, "Empty");
    EXPECT_EQ(n.status, 0);
    EXPECT_EQ(outline(*tree, node(10)), "Empty(Polygon 1)");
    EXPECT_TRUE(ui->messages().empty());  // an empty leaf is replaced without a word
}

TEST_F(NewItemNameTest, AParentWithoutNodeGivesNoItem) {
    make_sample_model();
    const Named n = name_under(40, "Nowhere");
    EXPECT_LE(n.item, 0);
    EXPECT_EQ(n.part, "");
}

// ---- compiling the checked leaves --------------------------------------------------------

class CheckedCompileTest : public ModelTreeTest {
protected:
    void SetUp() override {
        // Compiling makes display lists, which need a current context, so it is set up before the
        // model. If it isn't ready, the fatal check ends SetUp and the test body does not run.
        gl = std::make_unique<testsupport::OffscreenGl>();
        ASSERT_TRUE(gl->ready()) << gl->why();
        gl->make_current();
        ModelTreeTest::SetUp();
    }
    void TearDown() override {
        // Has to run while the context is still current. The context is released and destroyed
        // only after the model's own clean-up.
        OpenGL_display_list::init_graphics_list(0);
        ModelTreeTest::TearDown();
        gl->done_current();
        gl.reset();
    }
    // Gives the item a real, small stream: one triangle.
    void give_geometry(std::int32_t i) {
        const fixtures::Mesh triangle{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {}, {}};
        itemstest::set_geometry(item(i), fixtures::stream(1012, {fixtures::vertex_array_record(503, triangle)}));
    }
    std::unique_ptr<testsupport::OffscreenGl> gl;
    platform::ScopedScriptedUi ui;
};

TEST_F(CheckedCompileTest, OnlyCheckedLeavesWithoutAListAreCompiled) {
    make_sample_model();
    for (std::int32_t i : {7, 8, 9}) give_geometry(i);
    // Items 7 and 8 are the leaves Patch and Edge below Surface, and 9 is the leaf Body. A
    // glNumber below 1 means that no list has been made.
    tree->setNodeChecked(node(8), false);
    compile_checked_items(*tree, node(5), nullptr);
    EXPECT_GE(item(7).glNumber, 1);
    EXPECT_LT(item(8).glNumber, 1);
    EXPECT_GE(item(9).glNumber, 1);
    EXPECT_EQ(item(7).ReadPosition, 0);
    // A list already made is kept.
    const std::int32_t list = item(7).glNumber;
    compile_checked_items(*tree, node(6), nullptr);
    EXPECT_EQ(item(7).glNumber, list);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(CheckedCompileTest, AnUncheckedAncestorStopsEverything) {
    make_sample_model();
    for (std::int32_t i : {7, 8, 9}) give_geometry(i);
    tree->setNodeChecked(node(5), false);
    // Both calls start below the unchecked node, so the compiling has to look upwards as well as
    // down before it makes a list.
    compile_checked_items(*tree, node(6), nullptr);
    compile_checked_items(*tree, node(9), nullptr);
    for (std::int32_t i : {7, 8, 9}) EXPECT_LT(item(i).glNumber, 1) << i;
    // A leaf node is compiled by itself.
    tree->setNodeChecked(node(5), true);
    compile_checked_items(*tree, node(9), nullptr);
    EXPECT_GE(item(9).glNumber, 1);
    EXPECT_LT(item(7).glNumber, 1);
}

// ---- a click while a walk lets the message loop run --------------------------------------

class ReentrantClickTest : public ModelTreeTest {
protected:
    platform::ScopedScriptedUi ui;
};

TEST_F(ReentrantClickTest, AWalkHoldingTheBusyFlagSeesNoNodeMoveUnderIt) {
    make_sample_model();
    const std::string before = outline(*tree);
    int clicks = 0;
    // Each time the walk lets the message loop run, the user drops Body under Notes
    // and asks for a new node.
    ui->during_process_events = [&] {
        ++clicks;
        // The values are fresh locals on every click, so nothing one call changes carries over to
        // the next. A status still at 7 shows that the handler returned before doing any work.
        std::int32_t n = node(9);
        std::int32_t parent = node(10);
        std::int32_t sibling = -1;
        std::int32_t status = 7;
        OGL_TreeView_List_move_node_to_new_parent(*tree, OpenGL_display_list::item_list(), *scratch, n, parent,
                                                  sibling, status);
        EXPECT_EQ(status, 7);
        std::int32_t owner = 0;
        std::string name = "Clicked";
        OGL_TreeView_List_create_new_node(*tree, OpenGL_display_list::item_list(), *scratch, owner, name, status);
        EXPECT_EQ(status, 7);
    };
    std::vector<std::string> visited;
    {
        // The flag is held just for this block. The walk itself runs the message loop, at least
        // once for each of the three leaves, and both handlers must refuse while the flag is set.
        program::BusyScope busy;  // a model writer's walk
        for (std::int32_t n = first_leaf_node(*tree, node(5)); n > 0; n = next_leaf_node(*tree, node(5), n))
            visited.push_back(tree->NodeText(n).toStdString());
    }
    // The handler refers to locals of this test, while ui belongs to the fixture and lives longer.
    // It is removed here so that it cannot run once those locals are gone.
    ui->during_process_events = nullptr;
    EXPECT_GE(clicks, 3);
    EXPECT_EQ(visited, (std::vector<std::string>{"Patch", "Edge", "Body"}));
    EXPECT_EQ(outline(*tree), before);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
