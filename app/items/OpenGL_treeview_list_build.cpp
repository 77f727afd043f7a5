// Building the model tree from the item list, validating the item list against
// the tree, and adding single items.
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/OpenGL_treeview_list_replacements.h"

#include "app/items/OpenGL_treeview_list_text.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace OpenGL_treeview_list {

namespace {

// Restores the tree's redrawing when a build ends, also after a failure.
class RedrawOff {
public:
    explicit RedrawOff(VBTreeView& tree) : tree_(tree) { tree_.SetRedrawMode(false); }
    ~RedrawOff() { tree_.SetRedrawMode(true); }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    VBTreeView& tree_;
};

constexpr std::int32_t kUnknown = -1;
constexpr std::int32_t kOnCurrentChain = -2;
constexpr std::int32_t kNoNode = 0;

// The order in which the nodes of a build are added. An item that takes part has a
// name and is in use; it is placed in "round" 1 when it stands at the root level,
// in its parent's round when the parent comes earlier in the list, and in the round
// after its parent's when the parent comes later (the parent is then placed only
// after the item has been passed over). Items are added by round, and within a
// round in list order, so that every parent's node exists before its children's
// and siblings stand in that order. An item whose parent takes no part, lies
// outside the list or belongs to a cycle of parents is never placed.
std::vector<std::int32_t> placing_order(const ItemList& items) {
    const std::size_t n = items.size();
    std::vector<std::int32_t> round(n, kUnknown);
    const auto takes_part = [&items](std::size_t i) {
        return items[i].ChildOf >= 0 && !item_name_key(items[i]).empty();
    };
    std::vector<std::size_t> chain;
    std::int32_t last_round = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (round[i] != kUnknown) continue;
        chain.clear();
        std::size_t current = i;
        for (;;) {
            if (round[current] >= 0 || round[current] == kOnCurrentChain) break;
            if (!takes_part(current)) {
                round[current] = kNoNode;
                break;
            }
            const std::int32_t parent = items[current].ChildOf;
            if (parent == 0) {
                round[current] = 1;
                break;
            }
            if (static_cast<std::size_t>(parent) >= n) {
                round[current] = kNoNode;
                break;
            }
            round[current] = kOnCurrentChain;
            chain.push_back(current);
            current = static_cast<std::size_t>(parent);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const std::size_t child = *it;
            const auto parent = static_cast<std::size_t>(items[child].ChildOf);
            const std::int32_t parent_round = round[parent] > 0 ? round[parent] : kNoNode;
            round[child] = parent_round == kNoNode ? kNoNode : (parent < child ? parent_round : parent_round + 1);
            if (round[child] > last_round) last_round = round[child];
        }
        if (round[current] > last_round) last_round = round[current];
    }
    // Counting sort by round; within a round the list order.
    std::vector<std::size_t> start(static_cast<std::size_t>(last_round) + 2, 0);
    for (std::size_t i = 1; i < n; ++i)
        if (round[i] > 0) ++start[static_cast<std::size_t>(round[i]) + 1];
    for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    std::vector<std::int32_t> order(start.back());
    for (std::size_t i = 1; i < n; ++i)
        if (round[i] > 0) order[start[static_cast<std::size_t>(round[i])]++] = static_cast<std::int32_t>(i);
    return order;
}

} // namespace

void load_model_tree_list(VBTreeView& tree, ItemList& items) {
    try {
        RedrawOff redraw(tree);
        tree.Clear();
        tree.setCheckBoxes(true);
        std::vector<std::int32_t> node_of(items.size(), 0);
        std::vector<std::int32_t> refused;
        for (const std::int32_t i : placing_order(items)) {
            const ThreeD_Graphic_Item& item = items[static_cast<std::size_t>(i)];
            const std::int32_t relative = item.ChildOf > 0 ? node_of[static_cast<std::size_t>(item.ChildOf)] : 0;
            const std::int32_t node = tree.AddNode(relative, VBTreeView::rLast, item_key(i), item_label(item));
            node_of[static_cast<std::size_t>(i)] = node;
            if (node <= 0) {
                refused.push_back(i);
                continue;
            }
            tree.setNodeChecked(node, item.Show != 0);
        }
        // Expanded in a second pass, once every node exists: the tree control
        // ignores expanding a node that has no children yet. New nodes stand
        // collapsed.
        for (std::size_t i = 0; i < node_of.size(); ++i)
            if (node_of[i] > 0 && items[i].Expanded != 0) tree.Expand(node_of[i]);
        // Their items are freed by the validation: say so rather than lose them unseen.
        const std::string first_refused =
            refused.empty() ? std::string() : trimmed_item_name(items[static_cast<std::size_t>(refused.front())]);
        validate_model_tree_list(tree, items);
        tree.EnsureVisible(1);
        if (!refused.empty())
            platform::ui().message_box("The tree did not take the nodes of " + std::to_string(refused.size()) +
                                           " items, among them \"" + first_refused + "\"; their graphics were released",
                                       platform::vbOKOnly, "");
    } catch (const std::exception& e) {
        show_failure("An error occurred while loading the model tree list: ", e);
        program::state().node_panel_filling = program::kFalse;
    }
}

void validate_model_tree_list(VBTreeView& tree, ItemList& items) {
    try {
        // Each node's item is read from its key once; the items that have a node are
        // marked on the way, so that no item is looked up by its key afterwards.
        const std::int32_t count = tree.NodeCount();
        std::vector<std::int32_t> item_by_node(static_cast<std::size_t>(count) + 1, -1);
        for (std::int32_t n = 1; n <= count; ++n) item_by_node[static_cast<std::size_t>(n)] = item_of_node(tree, n);
        std::vector<char> has_node(items.size(), 0);
        // Each node's full path is its parent's and its own text: one append per
        // node, where asking the tree for every path would rebuild each from the root.
        // The paths stand one after another in one text (a node's is a stretch of
        // it), so that a large tree's paths are neither allocated nor freed one by one.
        struct Stretch {
            std::size_t start = 0;
            std::size_t length = 0;
            bool known = false;
        };
        std::string paths;
        std::vector<Stretch> path_of(static_cast<std::size_t>(count) + 1);
        std::vector<std::int32_t> chain;
        const auto full_path = [&](std::int32_t node) -> const Stretch& {
            chain.clear();
            for (std::int32_t up = node; up > 0 && up <= count && !path_of[static_cast<std::size_t>(up)].known;
                 up = tree.NodeParent(up))
                chain.push_back(up);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                const std::int32_t parent = tree.NodeParent(*it);
                const bool under = parent > 0 && parent <= count && path_of[static_cast<std::size_t>(parent)].known;
                Stretch& path = path_of[static_cast<std::size_t>(*it)];
                path.start = paths.size();
                if (under) {
                    const Stretch& above = path_of[static_cast<std::size_t>(parent)];
                    paths.append(paths, above.start, above.length);
                    paths += '\\';
                }
                paths += tree.NodeText(*it).toStdString();
                path.length = paths.size() - path.start;
                path.known = true;
            }
            return path_of[static_cast<std::size_t>(node)];
        };
        for (std::int32_t n = 1; n <= count; ++n) {
            const std::int32_t index = item_by_node[static_cast<std::size_t>(n)];
            ThreeD_Graphic_Item& item = OpenGL_display_list::item_at(items, index);
            has_node[static_cast<std::size_t>(index)] = 1;
            item.NumChildren = tree.NodeChildren(n);
            const Stretch& path = full_path(n);
            item.PathName.assign(1, '\\').append(paths, path.start, path.length);
            const std::int32_t parent = tree.NodeParent(n);
            item.ChildOf = parent > 0 && parent <= count ? item_by_node[static_cast<std::size_t>(parent)] : 0;
        }
        for (std::size_t i = OpenGL_display_list::kFirstModelItem; i < items.size(); ++i) {
            if (items[i].ChildOf < 0) continue;
            if (has_node[i] == 0)
                OpenGL_display_list::free_item(items, OpenGL_display_list::texture_style_table(),
                                               static_cast<std::int32_t>(i));
        }
    } catch (const std::exception& e) {
        show_failure("An error occurred while validating the model tree list: ", e);
    }
}

namespace {
ReplacementTally*& active_tally() {
    static ReplacementTally* tally = nullptr;
    return tally;
}
} // namespace

ReplacementTally::ReplacementTally() : outer_(active_tally()) { active_tally() = this; }
ReplacementTally::~ReplacementTally() { active_tally() = outer_; }
ReplacementTally* ReplacementTally::active() { return active_tally(); }

void ReplacementTally::note(const std::string& label, std::int32_t items_below) {
    labels_.push_back(label);
    items_below_ += items_below;
}

void ReplacementTally::tell() const {
    if (labels_.empty()) return;
    std::string text;
    if (labels_.size() == 1) {
        text = replacement_message(labels_.front(), items_below_);
    } else {
        const bool one_name = std::all_of(labels_.begin(), labels_.end(),
                                          [&](const std::string& l) { return l == labels_.front(); });
        text = one_name ? "The existing item \"" + labels_.front() + "\" was replaced by a new item of the same name " +
                              std::to_string(labels_.size()) + " times"
                        : std::to_string(labels_.size()) + " existing items were replaced by new items of the same names";
        if (items_below_ > 0) text += " (with the " + std::to_string(items_below_) + " items below them)";
    }
    platform::ui().message_box(text, platform::vbOKOnly, "");
}

std::string replacement_message(const std::string& label, std::int32_t items_below) {
    return "The existing item \"" + label + "\" was replaced by the new item" +
           (items_below > 0 ? " (with the " + std::to_string(items_below) + " items below it)" : std::string());
}

void update_tree_item(VBTreeView& tree, ItemList& items, std::int16_t type, std::int32_t parent_item,
                      const std::string& name, std::int32_t& slot, std::int32_t& status) {
    slot = -1;
    try {
        const std::int32_t parent_node = parent_item < 1 ? 0 : node_of_item(tree, parent_item);
        const std::int32_t existing = find_child_by_text(tree, parent_node, name);
        if (existing > 0) {
            // What goes with the replaced node: the items below it, and whether any of
            // them holds geometry. Replacing an empty leaf loses nothing; anything
            // more is told to the user.
            std::int32_t below = 0;
            bool geometry = node_has_graphics(tree, items, existing) != 0;
            for (std::int32_t n = first_child_node(tree, existing); n > 0; n = next_node_in_subtree(tree, existing, n)) {
                ++below;
                geometry = geometry || node_has_graphics(tree, items, n) != 0;
            }
            const std::string label = tree.NodeText(existing).toStdString();
            tree.DeleteNode(existing);
            validate_model_tree_list(tree, items);
            if (below > 0 || geometry) {
                if (ReplacementTally* tally = ReplacementTally::active())
                    tally->note(label, below);
                else
                    platform::ui().message_box(replacement_message(label, below), platform::vbOKOnly, "");
            }
        }
        slot = OpenGL_display_list::allocate_item_slot(items);
        if (slot == 0) {
            status = -1;
            return;
        }
        ThreeD_Graphic_Item& item = OpenGL_display_list::item_at(items, slot);
        item.set_name(name);
        item.Type = type;
        item.NumChildren = 0;
        item.ChildOf = parent_item < 0 ? 0 : parent_item;
        item.Expanded = program::kTrue;
        item.Show = program::kTrue;
        OpenGL_display_list::init_item_graphics(item);
        OpenGL_display_list::init_item_lighting(item);
        add_item_to_tree(tree, items, parent_item, slot, status);
        if (status != 0) {
            // An item without a node would be freed by the next validation: free it now.
            OpenGL_display_list::free_item(items, OpenGL_display_list::texture_style_table(), slot);
            slot = -1;
        }
    } catch (const std::exception& e) {
        show_failure("An error occurred while updating the item name: ", e);
        status = -1;
    }
}

void add_item_to_tree(VBTreeView& tree, ItemList& items, std::int32_t parent_item, std::int32_t item,
                      std::int32_t& status) {
    try {
        ThreeD_Graphic_Item& record = OpenGL_display_list::item_at(items, item);
        if (record.ChildOf < 0) record.ChildOf = 0;
        if (parent_item < 0) parent_item = 0;
        const std::int32_t relative = node_of_item(tree, record.ChildOf);
        const std::int32_t node =
            relative < 0 ? 0 : tree.AddNode(relative, VBTreeView::rLast, item_key(item), item_label(record));
        if (node <= 0)
            throw std::runtime_error("the tree did not take the node of \"" + trimmed_item_name(record) + "\"");
        tree.setNodeChecked(node, true);
        tree.EnsureVisible(node);
        OpenGL_display_list::item_at(items, parent_item).NumChildren = item_child_count(tree, parent_item);
        record.PathName = tree.NodeFullPath(node).toString().toStdString();
        status = 0;
    } catch (const std::exception& e) {
        show_failure("An error occurred while adding the item to the tree: ", e);
        status = -1;
    }
}

void regenerate_path_names(VBTreeView& tree, std::int32_t item) {
    try {
        const std::int32_t node = node_of_item(tree, item);
        if (node <= 0 || tree.NodeChildren(node) <= 0) return;
        ItemList& items = OpenGL_display_list::item_list();
        // A node whose item cannot take its path is told and passed over; the walk
        // goes on with the rest of the subtree.
        for (std::int32_t n = first_child_node(tree, node); n > 0; n = next_node_in_subtree(tree, node, n)) {
            try {
                OpenGL_display_list::item_at(items, item_of_node(tree, n)).PathName =
                    "\\" + tree.NodeFullPath(n).toString().toStdString();
            } catch (const std::exception& e) {
                show_failure("An error occurred while regenerating the path names: ", e);
            }
        }
    } catch (const std::exception& e) {
        show_failure("An error occurred while regenerating the path names: ", e);
    }
}

} // namespace OpenGL_treeview_list
