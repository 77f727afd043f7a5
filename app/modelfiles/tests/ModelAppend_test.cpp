// Appending a model: the selection, the owner dialog (driven while it is shown),
// the check of paths against the model and the merge.
#include "app/modelfiles/ModelAppend.h"

#include <GL/gl.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <deque>
#include <functional>

#include "app/items/Form_utility_add_node.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/scene/DrawingState.h"
#include "testsupport/OffscreenGl.h"

namespace {

using namespace modelfixture;
using OpenGL_display_list::item_list;

// Acts on each add-node dialog as it is shown, one planned action per dialog; a
// dialog without a planned action is cancelled and counted.
class AddNodeScript {
public:
    using Action = std::function<void(Form_utility_add_node&)>;
    // A modal dialog runs its own event loop and holds up the test body, so the answers have to
    // come from a timer that keeps firing inside that loop. The lambda holds `this`, and the
    // connection ends with timer_, a member of the same object.
    AddNodeScript() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    // Actions are used in the order planned, so a test has to plan every dialog before the call
    // that opens the first one.
    void plan(Action action) { actions_.push_back(std::move(action)); }
    // Owner `label` ("" for none) and child name `name`, then Done.
    void owner(const std::string& label, const std::string& name) {
        // Label and name are captured by value because the action runs later, after owner() has
        // returned and its arguments may be gone.
        plan([label, name](Form_utility_add_node& form) {
            VBTreeView& t = *form.VBTreeView_parent;
            // Node 1 stays selected when the label is empty or matches no node. With several nodes
            // of the same text the last one wins, as the loop does not stop at a match.
            std::int32_t node = 1;  // "Root"
            for (std::int32_t n = 1; n <= t.NodeCount(); ++n)
                if (!label.empty() && t.NodeText(n).toStdString() == label) node = n;
            t.setSelectedNode(node);
            form.Text_node_name->setText(QString::fromStdString(name));
            form.Command_done_Click();
        });
    }
    // A planned cancel adds to shown but not to unplanned, which is how a test tells it from a
    // dialog it did not expect.
    void cancel() { plan([](Form_utility_add_node& form) { form.Command_cancel_Click(); }); }
    int shown = 0;
    int unplanned = 0;

private:
    void poll() {
        auto* form = qobject_cast<Form_utility_add_node*>(QApplication::activeModalWidget());
        // The timer can fire several times while one dialog is open. The "scripted" property marks
        // a form already answered, so each form uses up one action and is counted once.
        if (!form || !form->isVisible() || form->property("scripted").toBool()) return;
        form->setProperty("scripted", true);
        ++shown;
        if (actions_.empty()) {
            // Cancelling keeps an unexpected dialog from blocking the test for good; the count
            // lets the test report it afterwards.
            ++unplanned;
            form->Command_cancel_Click();
            return;
        }
        // The action leaves the queue before it runs, so a dialog it opens in turn would meet the
        // next action, not the same one.
        Action action = std::move(actions_.front());
        actions_.pop_front();
        action(*form);
    }

    QTimer timer_;
    std::deque<Action> actions_;
};

// The model appended: Model [Markers, Extra], Notes, Group [Deep].
Model appended_model() {
    Model m = sample_model();
    // Only the four fixed items are kept, so the new ones take positions 5 to 10: Model 5, Markers
    // 6, Extra 7, Notes 8, Group 9, Deep 10. The parent values below and the slots the tests pass
    // to append() rely on this order.
    m.items.resize(4);
    Item model;
    model.name = "Model";
    model.type = 0;
    model.children = 2;
    Item markers;
    markers.name = "Markers";
    markers.parent = 5;
    markers.data = marker_records(7.0f);
    // The copy brings along parent 5, so Extra becomes a sibling of Markers under Model.
    Item extra = markers;
    extra.name = "Extra";
    extra.data = marker_records(8.0f);
    Item notes;
    notes.name = "Notes";
    notes.data = marker_records(9.0f);
    Item group = model;
    group.name = "Group";
    group.children = 1;
    Item deep = markers;
    deep.name = "Deep";
    // Position 9 is Group; the copied parent 5 would have put Deep under Model.
    deep.parent = 9;
    deep.data = marker_records(10.0f);
    m.items.insert(m.items.end(), {model, markers, extra, notes, group, deep});
    return m;
}

class ModelAppendTest : public ModelFileTest {
protected:
    void SetUp() override {
        ModelFileTest::SetUp();
        // The window owns this tree as it does the main one, so the base TearDown deletes both.
        append_tree = new VBTreeView(window.get());
        std::int32_t status = 0;
        OpenGL_binary_models::read_binary_model(folder.write("model.bin", write(sample_model())), 0, item_list(), *tree,
                                                nullptr, status);
        ASSERT_EQ(status, 0);
    }
    // The argument 1, where SetUp passes 0, goes with the append buffer and its own tree; the main
    // item list is not handed over.
    void read_appended(const Model& m) {
        std::int32_t status = 0;
        OpenGL_binary_models::read_binary_model(folder.write("appended.bin", write(m)), 1,
                                                OpenGL_display_list::state().append_buffer, *append_tree, nullptr,
                                                status);
        ASSERT_EQ(status, 0) << testing::PrintToString(ui->messages());
    }
    // Appends with the buffer items of these slots chosen.
    std::int32_t append(std::initializer_list<std::int32_t> chosen) {
        // The start value 99 is neither of the results the tests expect, 0 and -1, so a call that
        // never sets the status shows up.
        std::int32_t status = 99;
        // The callback takes the place of the selection dialog: it marks the slots as chosen and
        // returns 0 for accepted. The cancel case in the last test returns -1 instead.
        modelfiles::append_binary_model(*tree, *append_tree, [chosen] {
            for (std::int32_t i : chosen) OpenGL_display_list::state().append_buffer.at(static_cast<std::size_t>(i)).Selected = -1;
            return std::int16_t{0};
        }, status);
        return status;
    }
    const ThreeD_Graphic_Item& at_path(const std::string& path) {
        const std::int32_t slot = OpenGL_treeview_list::item_of_path(*tree, path);
        // Throwing gives the test a failure that names the path, where a slot below 1 would
        // otherwise be used as an index.
        if (slot < 1) throw std::runtime_error("no item at " + path);
        return item_list().at(static_cast<std::size_t>(slot));
    }
    std::vector<std::uint8_t> data(const ThreeD_Graphic_Item& item) {
        // Only the first BinaryDataLength bytes count as the item's data, so spare room behind
        // them does not upset a comparison.
        return {item.BinaryData.begin(), item.BinaryData.begin() + item.BinaryDataLength};
    }

    VBTreeView* append_tree = nullptr;
    AddNodeScript dialogs;
};

TEST_F(ModelAppendTest, ItemsMergeByPathAndOverwriteWhenAsked) {
    for (const int answer : {platform::vbYes, platform::vbNo}) {
        SCOPED_TRACE(answer == platform::vbYes ? "Yes" : "No");
        // The second pass needs a model without the first pass's merged items. SetUp rebuilds the
        // scene, the window and both trees, then reads the sample model again.
        SetUp();
        read_appended(appended_model());
        ui->calls.clear();
        ui->plan_message_answer(answer);
        // An empty label selects the root and an empty name asks for no new node, so the appended
        // paths are compared with the model's own from the top.
        dialogs.owner("", "");
        EXPECT_EQ(append({5, 6, 7, 8, 9, 10}), 0) << testing::PrintToString(ui->messages());
        EXPECT_EQ(ui->messages(), (std::vector<std::string>{modelfiles::kOverwriteQuestion}));
        EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::MessageBox).at(0).title, modelfiles::kOverwriteTitle);
        EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Model(Surface \xc3\xa9t\xc3\xa9(Patch),Markers,Extra),"
                                  "Notes,Group(Deep)");
        // New items carry the appended bytes exactly; overwritten ones keep their slot and parent.
        EXPECT_EQ(data(at_path("\\Model\\Extra")), marker_records(8.0f));
        EXPECT_EQ(data(at_path("\\Group\\Deep")), marker_records(10.0f));
        EXPECT_EQ(at_path("\\Group").PathName, "\\Group");
        // Slot 8 is where sample_model() puts Markers, after the four fixed items, Model, Surface
        // and Patch; its parent Model is slot 5. In the appended file Markers was at 6, so this
        // shows that the model's slot is kept.
        EXPECT_EQ(OpenGL_treeview_list::item_of_path(*tree, "\\Model\\Markers"), 8);
        EXPECT_EQ(at_path("\\Model\\Markers").ChildOf, 5);
        // The marker value tells the sources apart: 7 comes from the appended file, 1 from the
        // model. For Notes below the values are 9 and 4.
        EXPECT_EQ(data(at_path("\\Model\\Markers")), answer == platform::vbYes ? marker_records(7.0f) : marker_records(1.0f));
        EXPECT_EQ(data(at_path("\\Notes")), answer == platform::vbYes ? marker_records(9.0f) : marker_records(4.0f));
        EXPECT_EQ(at_path("\\Model\\Markers").glNumber, -1);
        EXPECT_EQ(dialogs.unplanned, 0);
        dialogs.shown = 0;
    }
}

TEST_F(ModelAppendTest, ANewOwnerTakesTheItemsWithoutAQuestion) {
    read_appended(appended_model());
    dialogs.owner("Model", "Imported");
    EXPECT_EQ(append({5, 6, 7, 8, 9, 10}), 0);
    // Every appended path now starts with \Model\Imported, which the model does not hold yet, so
    // nothing collides and there is nothing to ask.
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Model(Surface \xc3\xa9t\xc3\xa9(Patch),Markers,"
                              "Imported(Model(Markers,Extra),Notes,Group(Deep))),Notes");
    EXPECT_EQ(at_path("\\Model\\Imported\\Model\\Markers").PathName, "\\Model\\Imported\\Model\\Markers");
    EXPECT_EQ(data(at_path("\\Model\\Imported\\Notes")), marker_records(9.0f));
    // The model's own Notes at the top keeps its bytes; the appended one lives under the new
    // owner.
    EXPECT_EQ(data(at_path("\\Notes")), marker_records(4.0f));
}

// The append buffer's Major and Minor Mesh slots own no grid meshes: reading a
// second file into the buffer leaves the main view's grid-mesh lists alone.
TEST_F(ModelAppendTest, ASecondAppendedFileKeepsTheModelsGridMeshes) {
    testsupport::OffscreenGl gl;
    ASSERT_TRUE(gl.ready()) << gl.why();
    gl.make_current();
    // The view counts as ready only within this test; the scoped value puts the old handle back at
    // the end.
    testsupport::ScopedValue<std::intptr_t> view_ready{graphics::drawing_state().gl_view_dc, 1};
    // glGenLists returns the first of six consecutive names, or 0 on failure, so first + i names
    // each list.
    const GLuint first = glGenLists(6);
    ASSERT_GT(first, 0u);
    for (GLuint i = 0; i < 6; ++i) {
        glNewList(first + i, GL_COMPILE);
        glBegin(GL_LINES);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3f(1.0f, static_cast<float>(i), 0.0f);
        glEnd();
        glEndList();
    }
    OpenGL_display_list::GridMeshLists& meshes = OpenGL_display_list::state().meshes;
    const auto name = [first](GLuint i) { return static_cast<std::int32_t>(first + i); };
    meshes = {name(0), name(1), name(2), name(3), name(4), name(5)};
    read_appended(appended_model());
    read_appended(appended_model());
    // The names are copied before the checks, in the order they were assigned, so index i stands
    // for the same list in both.
    const std::int32_t kept[6] = {meshes.Major_XYMesh, meshes.Major_YZMesh, meshes.Major_XZMesh,
                                  meshes.Minor_XYMesh, meshes.Minor_YZMesh, meshes.Minor_XZMesh};
    for (GLuint i = 0; i < 6; ++i) {
        EXPECT_EQ(kept[i], name(i)) << i;
        // An unchanged name is not enough: the list behind it could have been deleted, which
        // glIsList would reveal.
        EXPECT_EQ(glIsList(first + i), GL_TRUE) << i;
    }
    // The shared state gives up the names before the lists are deleted, so later code finds no
    // names of deleted lists there.
    meshes = {};
    glDeleteLists(first, 6);
    gl.done_current();
}

TEST_F(ModelAppendTest, RefusalsAndCancelsLeaveTheModelUnchanged) {
    const Snapshot before = snapshot(*tree);
    // An owner that is a graphic object; then a Cancel at the overwrite question;
    // then the owner dialog cancelled.
    read_appended(appended_model());
    // Markers holds geometry and cannot be an owner, so the dialog comes back. The second answer
    // leads to the overwrite question, whose Cancel brings it back once more, and the third answer
    // cancels. That makes three dialogs, two messages and status -1.
    dialogs.owner("Model", "Markers");
    dialogs.owner("", "");
    ui->plan_message_answer(platform::vbOK);  // the refusal's box, then the question's
    ui->plan_message_answer(platform::vbCancel);
    dialogs.cancel();
    EXPECT_EQ(append({5, 6, 7, 8, 9, 10}), -1);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{modelfiles::kOwnerHasGeometry, modelfiles::kOverwriteQuestion}));
    EXPECT_EQ(dialogs.shown, 3);
    EXPECT_TRUE(snapshot(*tree) == before);

    // An appended plain node where the model holds a graphic item.
    Model plain = appended_model();
    // Index 7 counts from 0 and is position 8, Notes, the last slot in the choice below.
    plain.items[7].data.clear();  // "Notes" without geometry
    read_appended(plain);
    ui->calls.clear();
    dialogs.owner("", "");
    dialogs.cancel();
    EXPECT_EQ(append({5, 6, 7, 8}), -1);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{modelfiles::kInconsistentItems}));
    EXPECT_TRUE(snapshot(*tree) == before);

    // An item whose parent is not chosen is dropped; nothing chosen is said.
    read_appended(appended_model());
    ui->calls.clear();
    // Extra (7) needs Model (5) and Deep (10) needs Group (9). Neither parent is chosen, so both
    // items fall away and the choice ends up empty.
    EXPECT_EQ(append({7, 10}), -1);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{modelfiles::kNothingSelected}));
    // A cancelled selection.
    ui->calls.clear();
    std::int32_t status = 0;
    modelfiles::append_binary_model(*tree, *append_tree, [] { return std::int16_t{-1}; }, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{modelfiles::kAppendCancelled}));
    EXPECT_TRUE(snapshot(*tree) == before);

    // The plain node left out of the choice holds back none of the items chosen.
    read_appended(plain);
    ui->calls.clear();
    ui->plan_message_answer(platform::vbNo);  // the model's Markers are kept
    dialogs.owner("", "");
    // Slot 8, the plain Notes that caused the refusal above, is not chosen this time. Markers
    // still collides and brings the question; Extra is new and is added whatever the answer.
    EXPECT_EQ(append({5, 6, 7}), 0);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{modelfiles::kOverwriteQuestion}));
    EXPECT_EQ(data(at_path("\\Model\\Extra")), marker_records(8.0f));
    const std::int32_t extra = OpenGL_treeview_list::item_of_path(*tree, "\\Model\\Extra");
    EXPECT_TRUE(tree->NodeChecked(OpenGL_treeview_list::node_of_item(*tree, extra))) << "a shown item's node is ticked";
    EXPECT_EQ(data(at_path("\\Notes")), marker_records(4.0f));
    // The count is never reset in this test, so it covers all the rounds above, including those
    // that should show no dialog.
    EXPECT_EQ(dialogs.unplanned, 0);
}

} // namespace
