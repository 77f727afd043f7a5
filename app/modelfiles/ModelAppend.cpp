// The merge of an appended model into the model in memory, by tree path.
#include "app/modelfiles/ModelAppend.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "base/BasicNumbers.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace modelfiles {

namespace {

using OpenGL_display_list::ItemList;

// None means the overwrite question was never asked; merge() then leaves existing items alone, as
// for No.
enum class Answer { None, Yes, No };

void show(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

std::string node_path(const VBTreeView& tree, std::int32_t node) {
    return tree.NodeFullPath(node).toString().toStdString();
}

// Splits at each backslash; the one added at the end closes the last name. "Site\Walls" gives
// "Site" and "Walls", while a leading backslash gives an empty first name, which merge() skips.
std::vector<std::string> path_names(const std::string& path) {
    std::vector<std::string> names;
    std::string name;
    for (char c : path + "\\") {
        if (c != '\\') {
            name += c;
        } else {
            names.push_back(name);
            name.clear();
        }
    }
    return names;
}

// Plain nodes, which only group other items, are told from graphic objects by their data length of
// 0.
bool has_geometry(const ThreeD_Graphic_Item& item) { return item.BinaryDataLength > 0; }

// Keeps an item chosen only while every ancestor is chosen; gives each chosen item
// its path within the appended model. Returns how many stay chosen.
std::int32_t settle_selection(ItemList& buffer) {
    std::int32_t count = 0;
    // Slot 0 is passed over; a ChildOf of 0 stands for the top of the tree, not for an item.
    for (std::size_t i = 1; i < buffer.size(); ++i) {
        ThreeD_Graphic_Item& item = buffer[i];
        // A negative ChildOf marks a slot that cannot be appended, so its flag is cleared and
        // later loops need to test Selected alone.
        if (item.Selected == 0 || item.ChildOf < 0) {
            item.Selected = 0;
            continue;
        }
        std::string path = "\\" + base::Trim(trimmed_item_name(item));
        std::size_t steps = 0;
        // Climbs the whole chain, so an unchosen grandparent drops the item even when its parent
        // is chosen. The step limit ends the walk if the ChildOf links form a ring.
        for (std::int32_t p = item.ChildOf; p >= 1 && static_cast<std::size_t>(p) < buffer.size() &&
                                            steps < buffer.size();
             p = buffer[static_cast<std::size_t>(p)].ChildOf, ++steps) {
            if (buffer[static_cast<std::size_t>(p)].Selected == 0) {
                item.Selected = 0;
                break;
            }
            // Names are put in front while climbing: for North under Walls under Site the path
            // grows from "\North" to "\Walls\North" to "\Site\Walls\North".
            path = "\\" + trimmed_item_name(buffer[static_cast<std::size_t>(p)]) + path;
        }
        if (item.Selected == 0) continue;
        item.PathName = path;
        ++count;
    }
    return count;
}

// The appended record copied into a slot of the model; it is compiled when drawn.
void copy_record(const ThreeD_Graphic_Item& from, ThreeD_Graphic_Item& to) {
    to = from;
    // The copied number belongs to the appended record, not to this slot; -1 leaves the slot
    // without one until it is compiled. ChildOf and PathName also still refer to the append
    // buffer, so the caller must set both after this call.
    to.glNumber = -1;
    to.ItemTextureIndex = 0;
    to.Selected = 0;
    to.ReadPosition = 0;
}

// Carries one append through owner choice, check and merge. The owner's slot and path are settled
// first, and target_path() builds on them to place each chosen buffer item in the main tree; the
// check and the merge both look up counterparts by that path. It relies on settle_selection()
// having cleared the flags of items that must not be merged.
class Merge {
public:
    Merge(VBTreeView& main_tree, VBTreeView& append_tree)
        : main_(main_tree), append_(append_tree), buffer_(OpenGL_display_list::state().append_buffer) {}

    // Steps 5 to 13: the owner, the check and the merge; repeats the owner choice
    // after a refusal or a Cancel at the overwrite question.
    void run(std::int32_t& status) {
        for (;;) {
            // Each round starts without an owner, or a refused choice would still be part of the
            // paths built by target_path().
            owner_item_ = 0;
            owner_path_.clear();
            std::string name;
            std::int32_t chosen = 0;
            OpenGL_treeview_list::select_parent_and_name(1, kOwnerDialogTitle, 0, name, chosen, main_, status);
            if (status < 0) return;
            // An existing node picked without a child name is itself the owner. It is rewritten as
            // its parent plus its own text, so both ways of choosing go through the same lookup:
            // picking "Plant\Hall" gives name "Hall" under "Plant".
            if (name.empty() && chosen != 0) {
                name = main_.NodeText(chosen).toStdString();
                chosen = main_.NodeParent(chosen);
            }
            std::int32_t parent_item = 0;
            if (chosen != 0) {
                owner_path_ = node_path(main_, chosen) + "\\" + name;
                parent_item = OpenGL_treeview_list::item_of_node(main_, chosen);
            } else {
                // No node chosen: the name stands at the top level, and an empty name leaves the
                // owner path empty, so items are merged at the top of the tree.
                owner_path_ = name;
            }
            Answer answer = Answer::None;
            bool check = true;
            if (!owner_path_.empty()) {
                const std::int32_t found = OpenGL_treeview_list::item_of_path(main_, "\\" + owner_path_);
                if (found < 0) {
                    // Made before the merge, since the items placed directly under the owner need
                    // its slot as their ChildOf.
                    owner_item_ = new_node(parent_item, name);
                    answer = Answer::Yes;
                    check = false;  // nothing can exist under a new owner
                } else if (has_geometry(model(found))) {
                    show(kOwnerHasGeometry);
                    continue;
                } else {
                    owner_item_ = found;
                }
            }
            if (check) {
                std::int32_t conflicts = 0;
                // The result is tested before the count, because consistent() stops at the first
                // mismatch and the count is then incomplete.
                if (!consistent(conflicts)) {
                    show(kInconsistentItems);
                    continue;
                }
                if (conflicts > 0) {
                    const int reply = platform::ui().message_box(kOverwriteQuestion, platform::vbYesNoCancel, kOverwriteTitle);
                    // Cancel returns to the owner dialog rather than ending the append; only a
                    // negative status from that dialog leaves the loop without a merge.
                    if (reply == platform::vbCancel) continue;
                    answer = reply == platform::vbYes ? Answer::Yes : Answer::No;
                }
            }
            merge(answer);
            status = 0;
            return;
        }
    }

private:
    ThreeD_Graphic_Item& model(std::int32_t slot) { return OpenGL_display_list::item(slot); }

    // Where buffer item i belongs in the main tree, with a leading backslash: "Site\Walls" under
    // owner "Plant" gives "\Plant\Site\Walls", and without an owner "\Site\Walls".
    std::string target_path(std::size_t i) {
        const std::int32_t node = OpenGL_treeview_list::node_of_item(append_, static_cast<std::int32_t>(i));
        // Ends up in the handler of append_binary_model(), which shows the text and sets status
        // -1.
        if (node < 1) throw std::runtime_error("the appended item " + trimmed_item_name(buffer_[i]) + " has no node");
        const std::string path = node_path(append_, node);
        return owner_path_.empty() ? "\\" + path : "\\" + owner_path_ + "\\" + path;
    }

    std::int32_t new_node(std::int32_t parent, const std::string& name) {
        // Starts at -1 so that a call that hands back no slot is caught by the test below.
        std::int32_t slot = -1;
        std::int32_t status = 0;
        OpenGL_treeview_list::update_tree_item(main_, OpenGL_display_list::item_list(), 0, parent, name, slot, status);
        if (status < 0 || slot < 1) throw std::runtime_error("the node " + name + " could not be made");
        return slot;
    }

    bool consistent(std::int32_t& conflicts) {
        for (std::size_t i = 1; i < buffer_.size(); ++i) {
            if (buffer_[i].Selected == 0) continue;
            const std::int32_t counterpart = OpenGL_treeview_list::item_of_path(main_, target_path(i));
            if (counterpart < 0) continue;
            const bool appended = has_geometry(buffer_[i]);
            const bool existing = has_geometry(model(counterpart));
            if (appended && existing) ++conflicts;
            // One side is a graphic object and the other a plain node, so neither can stand in for
            // the other. Two plain nodes agree and are not counted as a conflict.
            if (appended != existing) return false;
        }
        return true;
    }

    // A copied record brings its own Show value, so the node's check mark has to be set to match.
    void show_node_state(std::int32_t slot) {
        const std::int32_t node = OpenGL_treeview_list::node_of_item(main_, slot);
        if (node > 0) main_.setNodeChecked(node, model(slot).Show != 0);
    }

    // Goes through the buffer in slot order and looks each path up afresh, so nodes made for an
    // earlier item are found and shared by later ones.
    void merge(Answer answer) {
        for (std::size_t i = 1; i < buffer_.size(); ++i) {
            if (buffer_[i].Selected == 0) continue;
            const std::string target = target_path(i);
            const std::int32_t counterpart = OpenGL_treeview_list::item_of_path(main_, target);
            if (counterpart >= 0) {
                // Existing plain nodes stay as they are whatever the answer; only geometry is
                // replaced, and only after a Yes.
                if (answer != Answer::Yes || !has_geometry(model(counterpart))) continue;
                // Read before the copy, which overwrites ChildOf with a slot number of the append
                // buffer.
                const std::int32_t parent = model(counterpart).ChildOf;
                // Has to precede copy_record(), which replaces the record's glNumber with -1.
                OpenGL_display_list::delete_item_graphics(model(counterpart), -1);
                copy_record(buffer_[i], model(counterpart));
                model(counterpart).ChildOf = parent;
                model(counterpart).PathName = target;
                show_node_state(counterpart);
                continue;
            }
            std::int32_t parent = owner_item_;
            std::string prefix = owner_path_.empty() ? "" : "\\" + owner_path_;
            const std::int32_t node = OpenGL_treeview_list::node_of_item(append_, static_cast<std::int32_t>(i));
            const std::vector<std::string> names = path_names(node_path(append_, node));
            std::int32_t slot = -1;
            // Walks the path from the owner down, making what is missing. For "Site\Walls" with
            // Site present, the first step finds Site and makes it the parent, and the second
            // makes Walls under it.
            for (std::size_t k = 0; k < names.size(); ++k) {
                const std::string name = base::Trim(names[k]);
                if (name.empty()) continue;
                const std::string probe = prefix + "\\" + name;
                slot = OpenGL_treeview_list::item_of_path(main_, probe);
                if (slot < 0) slot = new_node(parent, name);
                prefix = probe;
                // Not advanced at the last name, so after the loop `parent` is the direct owner of
                // `slot` and can be stored as its ChildOf.
                if (k + 1 < names.size()) parent = slot;
            }
            // No usable name in the path leaves the slot at -1, and there is nowhere to copy the
            // record.
            if (slot < 1) continue;
            copy_record(buffer_[i], model(slot));
            model(slot).ChildOf = parent;
            // Set after the copy, so a top-level item is named by the record just copied; deeper
            // items take the path walked above.
            model(slot).PathName = parent == 0 ? "\\" + trimmed_item_name(model(slot)) : prefix;
            show_node_state(slot);
        }
        OpenGL_treeview_list::validate_model_tree_list(main_, OpenGL_display_list::item_list());
    }

    VBTreeView& main_;
    VBTreeView& append_;
    ItemList& buffer_;
    std::int32_t owner_item_ = 0;
    std::string owner_path_;
};

} // namespace

void append_binary_model(VBTreeView& main_tree, VBTreeView& append_tree, const AppendSelection& select_items,
                         std::int32_t& status) {
    try {
        // The dialog sets the Selected flags that settle_selection() then reduces, so it has to
        // run first.
        if (select_items() != 0) {
            show(kAppendCancelled);
            status = -1;
            return;
        }
        if (settle_selection(OpenGL_display_list::state().append_buffer) == 0) {
            show(kNothingSelected);
            status = -1;
            return;
        }
        // From here the status comes from run(): negative if the owner dialog is left, 0 after a
        // merge.
        Merge(main_tree, append_tree).run(status);
    } catch (const std::exception& e) {
        show(std::string(kAppendErrorPrefix) + e.what());
        status = -1;
    }
}

} // namespace modelfiles
