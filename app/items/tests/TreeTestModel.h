#pragma once
// The model-tree tests' ground: a main tree and a scratch tree, a small model of
// named items, the tree written as an outline, and acting on the add-node dialog
// while its modal show runs.
#include "app/items/Form_utility_add_node.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/tests/ItemsTestSupport.h"
#include "controls/treeview/VBTreeView.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace treemodel {

// The subtree of `node` as "Label(child,child)"; node 0 gives the root level.
inline std::string outline(const VBTreeView& tree, std::int32_t node = 0) {
    std::string text;
    for (std::int32_t c = tree.NodeChild(node); c > 0; c = tree.NodeNextSibling(c)) {
        if (!text.empty()) text += ",";
        text += tree.NodeText(c).toStdString();
        if (tree.NodeChildren(c) > 0) text += "(" + outline(tree, c) + ")";
    }
    return text;
}

class ModelTreeTest : public itemstest::SceneTest {
protected:
    void SetUp() override {
        itemstest::SceneTest::SetUp();
        window = std::make_unique<QWidget>();
        tree = new VBTreeView(window.get());
        scratch = new VBTreeView(window.get());
        tree->resize(300, 400);
    }
    void TearDown() override {
        window.reset();
        itemstest::SceneTest::TearDown();
    }

    // Models(5) [Surface(6) [Patch(7), Edge(8)], Body(9)], Notes(10); items 7, 8
    // and 9 carry geometry.
    void make_sample_model() {
        using itemstest::make_item;
        make_item(5, "Models", 0);
        make_item(6, "Surface", 5);
        make_item(7, "Patch", 6).BinaryDataLength = 40;
        make_item(8, "Edge", 6).BinaryDataLength = 30;
        make_item(9, "Body", 5).BinaryDataLength = 20;
        make_item(10, "Notes", 0);
        for (int i : {7, 8, 9}) {
            auto& item = OpenGL_display_list::item_list()[static_cast<std::size_t>(i)];
            item.BinaryData.assign(static_cast<std::size_t>(item.BinaryDataLength), 0);
        }
        OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    }

    std::int32_t node(std::int32_t item) const { return OpenGL_treeview_list::node_of_item(*tree, item); }
    ThreeD_Graphic_Item& item(std::int32_t i) { return OpenGL_display_list::item_list()[static_cast<std::size_t>(i)]; }

    std::unique_ptr<QWidget> window;
    VBTreeView* tree = nullptr;
    VBTreeView* scratch = nullptr;
};

// Runs `action` on the add-node dialog as soon as its modal show runs its event
// loop; the action is expected to close it. A dialog still open afterwards, or no
// dialog at all, fails the test (and the dialog is closed so that the show returns).
inline void when_add_node_opens(std::function<void(Form_utility_add_node&)> action) {
    QTimer::singleShot(0, [action = std::move(action)] {
        auto* form = qobject_cast<Form_utility_add_node*>(QApplication::activeModalWidget());
        if (!form) {
            ADD_FAILURE() << "no add-node dialog was open";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* other = qobject_cast<Form_utility_add_node*>(w)) other->reject();
            return;
        }
        action(*form);
        if (form->isVisible()) {
            ADD_FAILURE() << "the add-node dialog is still open";
            form->reject();
        }
    });
}

// The dialog node with this label, 0 when it shows none.
inline std::int32_t dialog_node(const Form_utility_add_node& form, const std::string& label) {
    const VBTreeView& t = *form.VBTreeView_parent;
    for (std::int32_t n = 1; n <= t.NodeCount(); ++n)
        if (t.NodeText(n).toStdString() == label) return n;
    return 0;
}

} // namespace treemodel
