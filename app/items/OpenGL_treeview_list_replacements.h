#pragma once
// A run of item creations that tells its replacements once. update_tree_item
// replaces an existing node of the same name under the same parent and tells the
// user in a message box; an import that makes many items (a version-1 file of 300
// trace blocks of one name) would show a box for each. While a tally exists,
// update_tree_item notes each replacement instead; tell() shows them in one
// message.
#include <cstdint>
#include <string>
#include <vector>

namespace OpenGL_treeview_list {

class ReplacementTally {
public:
    ReplacementTally();
    ~ReplacementTally();
    ReplacementTally(const ReplacementTally&) = delete;
    ReplacementTally& operator=(const ReplacementTally&) = delete;

    // Notes one replacement (update_tree_item's part).
    void note(const std::string& label, std::int32_t items_below);
    std::size_t count() const { return labels_.size(); }
    // Shows one message for the replacements noted, none when there were none: the
    // message of a single replacement, or one that counts them.
    void tell() const;

    // The tally in force, or nullptr.
    static ReplacementTally* active();

private:
    std::vector<std::string> labels_;
    std::int32_t items_below_ = 0;
    ReplacementTally* outer_ = nullptr;
};

// The message of one replacement of `label` with `items_below` items below it.
std::string replacement_message(const std::string& label, std::int32_t items_below);

} // namespace OpenGL_treeview_list
