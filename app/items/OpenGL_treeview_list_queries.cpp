// The model tree's mapping between nodes and items, and its walks.
#include "app/items/OpenGL_treeview_list.h"

#include "app/items/OpenGL_treeview_list_text.h"
#include "base/BasicNumbers.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace OpenGL_treeview_list {

// Two results mean no ordinary node: 0 for an item of 0 or below, which callers use as the root
// level, and -1 for an item whose key the tree does not hold.
std::int32_t node_of_item(const VBTreeView& tree, std::int32_t item) {
    if (item <= 0) return 0;
    std::int32_t status = 0;
    const std::int32_t node = tree.GetKeyNode(item_key(item), &status);
    return status == 0 && node > 0 ? node : -1;
}

// Reads the item index back from the node's key. Node 0, a node past the end and a key that is no
// number in the 32-bit range all give -1, so the root level does not map back to item 0.
std::int32_t item_of_node(const VBTreeView& tree, std::int32_t node) {
    if (node <= 0 || node > tree.NodeCount()) return -1;
    const QString key = tree.GetNodeKey(node);
    // The keys the program makes are plain decimal numbers: read those at once,
    // and any other text as a number of the language.
    if (!key.isEmpty() && key.size() <= 9) {
        std::int32_t digits = 0;
        bool plain = true;
        for (const QChar c : key) {
            if (c < u'0' || c > u'9') {
                plain = false;
                break;
            }
            // The key "120" builds up as 1, 12, 120.
            digits = digits * 10 + (c.unicode() - u'0');
        }
        if (plain) return digits;
    }
    const std::optional<double> value = base::try_CDbl(key.toStdString());
    // The range is tested before the conversion, so CLng never receives a value beyond 32 bits.
    if (!value || *value < -2147483648.0 || *value > 2147483647.0) return -1;
    return base::CLng(*value);
}

// An item the tree does not hold has no children to count, so it gives 0 rather than -1.
std::int32_t item_child_count(const VBTreeView& tree, std::int32_t item) {
    const std::int32_t node = node_of_item(tree, item);
    return node < 0 ? 0 : tree.NodeChildren(node);
}

std::int32_t first_child_node(const VBTreeView& tree, std::int32_t node) {
    return tree.NodeChildren(node) > 0 ? tree.NodeChild(node) : 0;
}

namespace {

// The first leaf at or below the node, without letting the message loop run.
std::int32_t leaf_at_or_below(const VBTreeView& tree, std::int32_t node) {
    // Follows first children only; a node without children is its own first leaf.
    for (std::int32_t child = first_child_node(tree, node); child > 0; child = first_child_node(tree, node))
        node = child;
    return node;
}

// Climbs from `node` to the first ancestor below `top` with a next sibling; that
// sibling, or 0 when the climb reaches top or the root level first.
std::int32_t next_sibling_upwards(const VBTreeView& tree, std::int32_t top, std::int32_t node) {
    for (;;) {
        const std::int32_t parent = tree.NodeParent(node);
        // Tested before the parent's sibling is read, otherwise the walk would leave top's
        // subtree. If top holds A and B, and A holds a1 and a2, the climb from a2 finds B, and the
        // climb from B gives 0.
        if (parent == top) return 0;
        if (parent <= 0) return 0;
        const std::int32_t sibling = tree.NodeNextSibling(parent);
        if (sibling > 0) return sibling;
        node = parent;
    }
}

// Visits the node's subtree in pre-order, the node itself first.
template <class Visit>
void for_each_in_subtree(const VBTreeView& tree, std::int32_t node, Visit visit) {
    // An explicit stack takes the place of recursion, so a deep tree does not use up the call
    // stack.
    std::vector<std::int32_t> pending{node};
    while (!pending.empty()) {
        const std::int32_t n = pending.back();
        pending.pop_back();
        const std::int32_t children = tree.NodeChildren(n);
        visit(n, children);
        if (children <= 0) continue;
        // Only the children just pushed are reversed, which leaves the nodes waiting below them in
        // order. Children 4, 7, 9 become 9, 7, 4, so 4 is popped first.
        const std::size_t first = pending.size();
        for (std::int32_t c = tree.NodeChild(n); c > 0; c = tree.NodeNextSibling(c)) pending.push_back(c);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
}

} // namespace

std::int32_t first_leaf_node(const VBTreeView& tree, std::int32_t node) {
    // Pending events run before the tree is read, so their handlers can change the tree between
    // two steps of a walk.
    platform::ui().process_events();
    return leaf_at_or_below(tree, node);
}

std::int32_t next_leaf_node(const VBTreeView& tree, std::int32_t top, std::int32_t node) {
    platform::ui().process_events();
    // node is not compared with top here, so it must lie below top for the walk to stay inside the
    // subtree.
    std::int32_t sibling = tree.NodeNextSibling(node);
    if (sibling <= 0) sibling = next_sibling_upwards(tree, top, node);
    return sibling > 0 ? leaf_at_or_below(tree, sibling) : 0;
}

void show_failure(const std::string& text, const std::exception& e) {
    platform::ui().message_box(text + e.what(), platform::vbOKOnly, "");
}

// Tries the first child, then the next sibling, then the climb. Passing top itself gives 0, so a
// walk has to start at top's first child.
std::int32_t next_node_in_subtree(const VBTreeView& tree, std::int32_t top, std::int32_t node) {
    if (node == top) return 0;
    const std::int32_t child = first_child_node(tree, node);
    if (child != 0) return child;
    const std::int32_t sibling = tree.NodeNextSibling(node);
    if (sibling > 0) return sibling;
    return next_sibling_upwards(tree, top, node);
}

std::int32_t next_node_depth_first(const VBTreeView& tree, std::int32_t top, std::int32_t node) {
    platform::ui().process_events();
    return next_node_in_subtree(tree, top, node);
}

// Returns a Basic boolean, -1 or 0. The climb stops at the first unchecked node, so one unchecked
// ancestor hides everything below it.
std::int16_t node_checked_through_ancestors(const VBTreeView& tree, std::int32_t node) {
    bool state = node > 0 ? tree.NodeChecked(node) : true;
    for (std::int32_t n = node; state;) {
        n = tree.NodeParent(n);
        if (n <= 0) break;
        state = tree.NodeChecked(n);
    }
    return state ? -1 : 0;
}

std::int16_t node_visible(const VBTreeView& tree, std::int32_t node) { return node_checked_through_ancestors(tree, node); }

std::int16_t item_is_visible(const VBTreeView& tree, std::int32_t item) {
    // An item of 0 or below counts as visible without a look at the tree.
    if (item <= 0) return -1;
    return node_checked_through_ancestors(tree, node_of_item(tree, item));
}

// A node without children counts as one leaf itself. With only_checked set, the ancestors above
// the starting node matter too, so an unchecked one there gives 0.
std::int32_t count_leaf_items(const VBTreeView& tree, std::int16_t only_checked, std::int32_t node) {
    platform::ui().process_events();
    std::int32_t count = 0;
    for_each_in_subtree(tree, node, [&](std::int32_t n, std::int32_t children) {
        if (children >= 1) return;
        if (only_checked == 0 || node_visible(tree, n) != 0) ++count;
    });
    return count;
}

double visible_data_size(const VBTreeView& tree, const ItemList& items, std::int32_t node) {
    platform::ui().process_events();
    // Summed as a double because lengths are 32-bit: two items of 1500000000 bytes make
    // 3000000000, beyond that range.
    double total = 0.0;
    for_each_in_subtree(tree, node, [&](std::int32_t n, std::int32_t children) {
        if (children >= 1) return;
        const std::int32_t item = item_of_node(tree, n);
        // Leaves whose key gives no item, item 0 or an index past the list are left out, so items
        // is not read out of bounds.
        if (item > 0 && static_cast<std::size_t>(item) < items.size() && item_is_visible(tree, item) != 0)
            total += items[static_cast<std::size_t>(item)].BinaryDataLength;
    });
    return total;
}

std::int16_t node_is_ancestor(const VBTreeView& tree, std::int32_t a, std::int32_t b) {
    // The root level counts as an ancestor of every node, whereas a node is not its own ancestor.
    if (a == 0) return -1;
    if (a == b || b <= 0) return 0;
    for (std::int32_t parent = tree.NodeParent(b); parent > 0; parent = tree.NodeParent(parent))
        if (parent == a) return -1;
    return 0;
}

// Looks at direct children only and returns the first match in sibling order. No match gives -1,
// not 0, so callers test for a result above 0.
std::int32_t find_child_by_text(const VBTreeView& tree, std::int32_t node, const std::string& text) {
    if (node < 0) return -1;
    const QString wanted = comparable_label(QString::fromStdString(text));
    for (std::int32_t child = tree.NodeChild(node); child > 0; child = tree.NodeNextSibling(child))
        if (comparable_label(tree.NodeText(child)) == wanted) return child;
    return -1;
}

// Takes and returns items rather than nodes; an unknown parent and a missing child both give -1.
std::int32_t find_child_by_name(const VBTreeView& tree, std::int32_t parent_item, const std::string& name) {
    if (parent_item < 0) return -1;
    const std::int32_t parent_node = node_of_item(tree, parent_item);
    if (parent_node < 0) return -1;
    const std::int32_t child = find_child_by_text(tree, parent_node, name);
    return child > 0 ? item_of_node(tree, child) : -1;
}

std::int32_t item_of_path(const VBTreeView& tree, const std::string& path) {
    const QString wanted = comparable_label(QString::fromStdString(path));
    // Tree paths come without the leading backslash that stored paths have, so one is added before
    // comparing: "\model\fault" finds the node with the path "Model\Fault". Each call may read
    // every node, and the lowest-numbered match wins.
    const std::int32_t count = tree.NodeCount();
    for (std::int32_t n = 1; n <= count; ++n)
        if (comparable_label(QStringLiteral("\\") + tree.NodeFullPath(n).toString()) == wanted)
            return item_of_node(tree, n);
    return -1;
}

std::int16_t node_has_graphics(const VBTreeView& tree, const ItemList& items, std::int32_t node) {
    const std::int32_t item = item_of_node(tree, node);
    if (item < 0 || static_cast<std::size_t>(item) >= items.size()) return 0;
    // A length of 2 bytes or less counts as no graphics.
    return items[static_cast<std::size_t>(item)].BinaryDataLength > 2 ? -1 : 0;
}

} // namespace OpenGL_treeview_list
