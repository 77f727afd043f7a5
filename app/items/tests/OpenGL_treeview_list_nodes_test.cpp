// The add-node dialog and the two operations that use it: creating a new node item
// and moving a node with its subtree. The dialog is driven as a user would while
// its modal show runs.
#include "app/items/tests/TreeTestModel.h"

#include "common/foundation/ProgramState.h"
#include "platform/ScriptedUiServices.h"

#include <QLineEdit>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using namespace OpenGL_treeview_list;
using itemstest::make_item;
using treemodel::dialog_node;
using treemodel::ModelTreeTest;
using treemodel::outline;
using treemodel::when_add_node_opens;

// Tests the add-node dialog, the creation of a node and the moving of a subtree, on a model held
// both as an item list and as a tree. The operations block while the dialog is open, so each test
// first registers a callback that acts as the user and must end the dialog itself. Items and tree
// nodes are numbered separately; node() turns an item number into the node number the operations
// expect. Results are checked on both sides: outline() writes the tree as Parent(Child,Child), and
// the items show their parent and path. Both operations share a busy flag that keeps a second one
// from starting.
class AddNodeDialogTest : public ModelTreeTest {};

TEST_F(AddNodeDialogTest, OnlyNodesThatCanTakeChildrenAreOffered) {
    // Items 5 to 10 are Models, Surface, Patch, Edge, Body and Notes, below the four fixed items;
    // later tests use these numbers directly.
    make_sample_model();  // Models, Surface and Notes can take children; Patch, Edge and Body are plain items
    item(9).Type = 2001;  // ... unless a modelling node
    std::string tree_outline;
    // The callback runs later, inside select_parent_and_name, so what it captures by reference
    // must still exist then. The outline is copied out because the dialog's tree is read while the
    // form is open.
    when_add_node_opens([&](Form_utility_add_node& form) {
        tree_outline = outline(*form.VBTreeView_parent);
        EXPECT_EQ(form.windowTitle().toStdString(), "Select the Owner and specify the Child node name");
        EXPECT_EQ(form.Text_parent_name->text().toStdString(), "Root");
        EXPECT_FALSE(form.Text_parent_name->isEnabled());
        EXPECT_EQ(form.Text_node_name->text().toStdString(), "New node");
        form.Command_cancel_Click();
    });
    std::string name = "New node";
    std::int32_t owner = 0;
    std::int32_t status = 0;
    select_parent_and_name(1, "", 0, name, owner, *tree, status);
    // The fixed items are not offered as owners; Root stands for the top level. Patch and Edge are
    // missing as plain items, while Body appears through its changed type.
    EXPECT_EQ(tree_outline, "Root(Models(Surface,Body),Notes)");
    // A cancel gives -1 and leaves name and owner as the caller passed them.
    EXPECT_EQ(status, -1);
    EXPECT_EQ(name, "New node");
    EXPECT_EQ(owner, 0);
}

TEST_F(AddNodeDialogTest, TheChosenNodeComesBackAsANodeOfTheMainTreeWithTheNameTrimmed) {
    make_sample_model();
    when_add_node_opens([&](Form_utility_add_node& form) {
        // Opens on the preselected owner.
        EXPECT_EQ(form.Text_parent_name->text().toStdString(), "Surface");
        // The dialog has a tree of its own with its own node numbers, so the node is looked up
        // there by name and not through node().
        const std::int32_t notes = dialog_node(form, "Notes");
        form.VBTreeView_parent->setSelectedNode(notes);
        EXPECT_EQ(form.Text_parent_name->text().toStdString(), "Notes");
        form.Text_node_name->setText("  Layer 2 ");
        form.Command_done_Click();
    });
    std::string name = "x";
    // Goes in as a node of the main tree and has to come back as one, so the choice made in the
    // dialog's tree is translated.
    std::int32_t owner = node(6);
    std::int32_t status = -1;
    select_parent_and_name(1, "", 0, name, owner, *tree, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(owner, node(10));
    EXPECT_EQ(name, "Layer 2");

    // "Root" answers 0; mode 0 hides the name box and never preselects.
    when_add_node_opens([&](Form_utility_add_node& form) {
        // Asks whether the box would show inside its form, which does not depend on the form
        // itself being on screen.
        EXPECT_FALSE(form.Text_node_name->isVisibleTo(&form));
        // The owner passed in still names Notes from the first half, but the dialog opens on node
        // 1, Root.
        EXPECT_EQ(form.VBTreeView_parent->SelectedNode(), 1);
        form.Command_done_Click();
    });
    select_parent_and_name(0, "", node(9), name, owner, *tree, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(owner, 0);
}

TEST_F(AddNodeDialogTest, ClosingByTheCloseBoxIsACancel) {
    make_sample_model();
    // Closing the window clicks neither button, so the result has to be a cancel without help from
    // the button handlers.
    when_add_node_opens([](Form_utility_add_node& form) { form.close(); });
    // The result is kept in shared program state, where the value of an earlier dialog could
    // otherwise be taken for this one's.
    program::state().dialog_result = program::kDialogDone;  // a stale Done must not count
    std::string name = "Name";
    std::int32_t owner = 3;
    std::int32_t status = 0;
    select_parent_and_name(1, "", 0, name, owner, *tree, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(owner, 3);
    EXPECT_EQ(name, "Name");
}

TEST_F(AddNodeDialogTest, AModelOfFixedItemsOnlyOffersRoot) {
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    when_add_node_opens([](Form_utility_add_node& form) {
        EXPECT_EQ(outline(*form.VBTreeView_parent), "Root");
        form.Command_done_Click();
    });
    std::string name;
    // A value that is no valid owner, so the 0 below proves that Root was really written back.
    std::int32_t owner = -7;
    std::int32_t status = -1;
    select_parent_and_name(2, "My title", 0, name, owner, *tree, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(owner, 0);
}

// ---- creating a node ---------------------------------------------------------------

class CreateNodeTest : public ModelTreeTest {};

TEST_F(CreateNodeTest, ANewNodeAtTheRootLevelIsAnEmptyShownItem) {
    make_sample_model();
    when_add_node_opens([](Form_utility_add_node& form) {
        // Node 1 of the dialog is Root, which makes the new item a child of 0.
        form.VBTreeView_parent->setSelectedNode(1);
        form.Text_node_name->setText("Interpretation");
        form.Command_done_Click();
    });
    std::int32_t owner = 0;
    std::string name = "New node";
    std::int32_t status = -1;
    OGL_TreeView_List_create_new_node(*tree, OpenGL_display_list::item_list(), *scratch, owner, name, status);
    EXPECT_EQ(status, 0);
    const std::int32_t created = find_child_by_name(*tree, 0, "Interpretation");
    // Anything up to 4 would be a fixed item or no match at all. The node number then serves as an
    // item number, which works because both run in step in this model.
    ASSERT_GT(created, 4);
    EXPECT_EQ(item(created).Type, 0);
    EXPECT_EQ(item(created).ChildOf, 0);
    EXPECT_EQ(item(created).BinaryDataLength, 0);
    EXPECT_EQ(item(created).Show, -1);
    // A path starts with a backslash even at the root level, where no parent name comes before it.
    EXPECT_EQ(item(created).PathName, "\\Interpretation");
    EXPECT_EQ(program::state().busy_flag, 0);
}

TEST_F(CreateNodeTest, AnExistingChildsNameIsRefusedWithAMessage) {
    make_sample_model();
    platform::ScopedScriptedUi ui;
    when_add_node_opens([&](Form_utility_add_node& form) {
        form.VBTreeView_parent->setSelectedNode(dialog_node(form, "Models"));
        // The existing child is "Body", so this name matches only after trimming and without
        // regard to case.
        form.Text_node_name->setText(" body ");
        form.Command_done_Click();
    });
    std::int32_t owner = 0;
    std::string name;
    std::int32_t status = 0;
    OGL_TreeView_List_create_new_node(*tree, OpenGL_display_list::item_list(), *scratch, owner, name, status);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "The specified item already exists");
    // The refusal comes before anything is added: the tree is unchanged.
    EXPECT_EQ(outline(*tree, node(5)), "Surface(Patch,Edge),Body");
}

TEST_F(CreateNodeTest, NothingHappensWhileAnotherOperationHoldsTheBusyFlag) {
    make_sample_model();
    // Holds the busy flag until the end of the test, as a running operation would.
    program::BusyScope busy;
    std::int32_t owner = 0;
    std::string name = "New";
    // The value 7 has to survive: a call refused for being busy returns without writing status, so
    // the caller cannot learn of it from there.
    std::int32_t status = 7;
    OGL_TreeView_List_create_new_node(*tree, OpenGL_display_list::item_list(), *scratch, owner, name, status);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(tree->NodeCount(), 10);
    // The refused call must not clear a flag that it did not set.
    EXPECT_EQ(program::state().busy_flag, program::kTrue);
}

// ---- moving a node -------------------------------------------------------------------

class MoveNodeTest : public ModelTreeTest {
protected:
    // Moves the item's node under the owner item's node (0: the root level, -1: ask).
    std::int32_t move(std::int32_t moved_item, std::int32_t owner_item, std::int32_t sibling_item = -1) {
        // Node numbers are looked up anew for each move, because an earlier move may have
        // rearranged the tree.
        std::int32_t n = node(moved_item);
        // Positive numbers are items and are translated; 0 and -1 have their own meaning and go
        // through unchanged.
        std::int32_t parent = owner_item > 0 ? node(owner_item) : owner_item;
        std::int32_t sibling = sibling_item > 0 ? node(sibling_item) : sibling_item;
        // Starts at 0, so 0 also comes back from a move that was refused without writing status.
        // That is why the tests compare the outline as well.
        std::int32_t status = 0;
        OGL_TreeView_List_move_node_to_new_parent(*tree, OpenGL_display_list::item_list(), *scratch, n, parent,
                                                  sibling, status);
        return status;
    }
};

TEST_F(MoveNodeTest, LeavesGoLastAndContainersFirstUnderTheirNewOwner) {
    make_sample_model();
    make_item(11, "Old", 10);
    // make_item changes the list alone, so the tree has to be loaded again before the new item has
    // a node.
    load_model_tree_list(*tree, OpenGL_display_list::item_list());
    EXPECT_EQ(move(9, 10), 0);   // a leaf: last child
    EXPECT_EQ(outline(*tree, node(10)), "Old,Body");
    EXPECT_EQ(item(9).ChildOf, 10);
    EXPECT_EQ(item(9).PathName, "\\Notes\\Body");
    EXPECT_EQ(move(6, 10), 0);   // a container: first child, with its subtree
    EXPECT_EQ(outline(*tree, node(10)), "Surface(Patch,Edge),Old,Body");
    // Moving a container also rewrites the paths of the items below it, not just its own.
    EXPECT_EQ(item(7).PathName, "\\Notes\\Surface\\Patch");
    // Body and Surface have both left Models, so its child count has come down to 0.
    EXPECT_EQ(item(5).NumChildren, 0);
    EXPECT_EQ(move(6, 0), 0);    // to the root level: after the fixed items
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Surface(Patch,Edge),Models,Notes(Old,Body)");
    EXPECT_EQ(item(6).ChildOf, 0);
    EXPECT_EQ(move(10, 0), 0);   // already at the root level: stays where it is
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Surface(Patch,Edge),Models,Notes(Old,Body)");
    EXPECT_EQ(program::state().busy_flag, 0);
}

TEST_F(MoveNodeTest, ASiblingAmongTheFixedItemsMeansBeforeTheFirstNodeAfterThem) {
    make_sample_model();
    // Item 2 is Labels, yet Notes lands before Models: the four fixed items keep their places at
    // the top.
    EXPECT_EQ(move(10, 0, 2), 0);
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Notes,Models(Surface(Patch,Edge),Body)");
    EXPECT_EQ(move(9, 5, 6), 0);  // within its parent, before Surface
    EXPECT_EQ(outline(*tree, node(5)), "Body,Surface(Patch,Edge)");
}

TEST_F(MoveNodeTest, AContainerCannotGoUnderItsOwnDescendant) {
    make_sample_model();
    platform::ScopedScriptedUi ui;
    // The refusal shows in the message and the unchanged tree; the status is still 0.
    EXPECT_EQ(move(5, 6), 0);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "You cannot move the item to be a child of itself");
    EXPECT_EQ(outline(*tree, node(5)), "Surface(Patch,Edge),Body");
}

TEST_F(MoveNodeTest, ThePresentParentOrTheNodeItselfChangesNothing) {
    make_sample_model();
    platform::ScopedScriptedUi ui;
    // Body already lies under Models, so this ends quietly, with neither a message nor a dialog.
    EXPECT_EQ(move(9, 5), 0);
    when_add_node_opens([](Form_utility_add_node& form) {
        EXPECT_EQ(form.windowTitle().toStdString(), "Select the new Owner node for this item");
        EXPECT_EQ(form.VBTreeView_parent->SelectedNode(), 1);
        EXPECT_FALSE(form.Text_node_name->isVisibleTo(&form));  // a move asks for no name
        // Models is the present parent of Surface, so choosing it counts as no change and gives 0.
        // The cancel at the end of the test gives -1.
        form.VBTreeView_parent->setSelectedNode(dialog_node(form, "Models"));
        form.Command_done_Click();
    });
    EXPECT_EQ(move(6, -1), 0);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(outline(*tree, node(5)), "Surface(Patch,Edge),Body");
    when_add_node_opens([](Form_utility_add_node& form) { form.Command_cancel_Click(); });
    EXPECT_EQ(move(6, -1), -1);
}

TEST_F(MoveNodeTest, AFixedOwnerChosenInTheDialogMeansTheRootLevel) {
    make_sample_model();
    when_add_node_opens([](Form_utility_add_node& form) {
        form.VBTreeView_parent->setSelectedNode(dialog_node(form, "Notes"));
        form.Command_done_Click();
    });
    EXPECT_EQ(move(9, -1), 0);
    EXPECT_EQ(outline(*tree, node(10)), "Body");
    std::int32_t n = node(9);
    // Here the owner is passed in directly. A fixed item cannot take children, so Body goes to the
    // root level.
    std::int32_t parent = 3;  // the node of "Major Mesh"
    std::int32_t sibling = -1;
    std::int32_t status = 0;
    OGL_TreeView_List_move_node_to_new_parent(*tree, OpenGL_display_list::item_list(), *scratch, n, parent, sibling,
                                              status);
    EXPECT_EQ(item(9).ChildOf, 0);
    // Although it is a leaf, Body stands right after the fixed items and not last, as it would
    // under an ordinary owner.
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Body,Models(Surface(Patch,Edge)),Notes");
}

TEST_F(MoveNodeTest, OverwritingASameNamedChildFreesItsSubtree) {
    make_sample_model();
    make_item(11, "Surface", 10);
    make_item(12, "Under the old surface", 11);
    load_model_tree_list(*tree, OpenGL_display_list::item_list());
    platform::ScopedScriptedUi ui;
    // Answering No leaves both Surface nodes where they are, and the move still reports 0.
    ui->plan_message_answer(platform::vbNo);
    EXPECT_EQ(move(6, 10), 0);
    EXPECT_EQ(outline(*tree, node(10)), "Surface(Under the old surface)");
    ui->plan_message_answer(platform::vbYes);
    EXPECT_EQ(move(6, 10), 0);
    ASSERT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(ui->messages()[1],
              "The specified parent node already has a child with the same name as the item being moved. Overwite?");
    EXPECT_EQ(outline(*tree, node(10)), "Surface(Patch,Edge)");
    // Item 12 is freed along with its parent, as it would otherwise name a slot that is no longer
    // in use. The moved item keeps its slot 6.
    EXPECT_EQ(item(11).ChildOf, -1);
    EXPECT_EQ(item(12).ChildOf, -1);
    EXPECT_EQ(item(6).ChildOf, 10);
}

TEST_F(MoveNodeTest, PlacedBeforeTheChildItOverwritesItTakesThatChildsPlace) {
    make_sample_model();
    make_item(11, "Surface", 10);
    make_item(12, "Last", 10);
    load_model_tree_list(*tree, OpenGL_display_list::item_list());
    platform::ScopedScriptedUi ui;
    ui->plan_message_answer(platform::vbYes);
    // The node that marks the place is the one to be overwritten, so the place has to outlast its
    // deletion. Surface ends up before Last, where item 11 stood.
    EXPECT_EQ(move(6, 10, 11), 0);
    EXPECT_EQ(ui->messages().size(), 1u);  // the question only: no error
    EXPECT_EQ(outline(*tree, node(10)), "Surface(Patch,Edge),Last");
    EXPECT_EQ(outline(*tree, node(5)), "Body");
    EXPECT_EQ(item(11).ChildOf, -1);
    // A leaf overwriting the middle child stands in the middle.
    make_item(13, "Body", 10);
    load_model_tree_list(*tree, OpenGL_display_list::item_list());
    // Loading builds the order from the list and not from the former tree, so Surface now stands
    // behind Last. The check fixes the starting order that the next move relies on.
    ASSERT_EQ(outline(*tree, node(10)), "Last,Body,Surface(Patch,Edge)");
    ui->plan_message_answer(platform::vbYes);
    EXPECT_EQ(move(9, 10, 13), 0);
    EXPECT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(outline(*tree, node(10)), "Last,Body,Surface(Patch,Edge)");
    EXPECT_EQ(item(9).ChildOf, 10);
    EXPECT_EQ(item(13).ChildOf, -1);
    // Surface and Body have both moved away, so Models has no children left.
    EXPECT_EQ(outline(*tree, node(5)), "");
    // Placed before the last child it overwrites: it stays under that parent,
    // placed as a leaf is when no sibling is named.
    make_item(14, "Surface", 5);
    load_model_tree_list(*tree, OpenGL_display_list::item_list());
    ui->plan_message_answer(platform::vbYes);
    EXPECT_EQ(move(14, 10, 6), 0);
    // The messages add up over the test: three moves have asked one question each, and no error
    // message was added.
    EXPECT_EQ(ui->messages().size(), 3u);
    EXPECT_EQ(outline(*tree, node(10)), "Last,Surface,Body");
    EXPECT_EQ(item(14).ChildOf, 10);
    EXPECT_EQ(item(6).ChildOf, -1);
}

TEST_F(MoveNodeTest, AMoveThatFailsAfterTheDeletionPutsTheSubtreeBack) {
    make_sample_model();
    platform::ScopedScriptedUi ui;
    // Before one of its own children: the child goes with the node, so the place is lost.
    std::int32_t n = node(6);
    // Models is already the parent of Surface, but naming a sibling asks for a new place, so the
    // move is carried out and not skipped.
    std::int32_t parent = node(5);
    std::int32_t sibling = node(8);
    std::int32_t status = 0;
    OGL_TreeView_List_move_node_to_new_parent(*tree, OpenGL_display_list::item_list(), *scratch, n, parent, sibling,
                                              status);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    // Just the start of the message and its closing assurance are compared; the reason between
    // them is left open.
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred in Move Node at stage 7 while moving the node to the new "
                                      "location: ",
                                      0),
              0u);
    EXPECT_NE(ui->messages()[0].find("The item was left where it was."), std::string::npos);
    EXPECT_EQ(outline(*tree, node(5)), "Surface(Patch,Edge),Body");
    // Surface belongs to 5 and its two children to 6, so at least 5 means that none of them was
    // left freed with -1.
    for (int i : {6, 7, 8}) EXPECT_GE(item(i).ChildOf, 5) << i;
    // The busy flag has to be released after a failure too, or every later operation would be
    // refused.
    EXPECT_EQ(program::state().busy_flag, 0);
}

TEST_F(MoveNodeTest, AMoveRefusesToStartWhileBusy) {
    make_sample_model();
    program::BusyScope busy;
    // The 0 is the helper's own starting value, so it is the outline that proves nothing was
    // moved.
    EXPECT_EQ(move(9, 10), 0);
    EXPECT_EQ(outline(*tree, node(5)), "Surface(Patch,Edge),Body");
}

} // namespace
