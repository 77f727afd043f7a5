#pragma once
// The texts of the model tree's mapping: node keys made from item indexes, node
// labels made from item names, and the form in which labels are compared (trimmed
// of blanks, upper case).
#include "app/scene/ThreeD_Graphic_Item.h"
#include "base/BasicNumbers.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

class VBTreeView;

namespace OpenGL_treeview_list {

// The node key of an item: its index in format "0".
inline QString item_key(std::int32_t item) { return QString::number(item); }

// The node label of an item: its name trimmed of blanks.
inline QString item_label(const ThreeD_Graphic_Item& item) { return QString::fromStdString(trimmed_item_name(item)); }

// A label as the name comparisons see it: trimmed of blanks and in upper case.
inline QString comparable_label(const QString& label) {
    return QString::fromStdString(base::Trim(label.toStdString())).toUpper();
}

// next_node_depth_first without letting the message loop run, for walks inside one
// operation: the next node in pre-order within top's subtree, 0 at its end.
std::int32_t next_node_in_subtree(const VBTreeView& tree, std::int32_t top, std::int32_t node);

// Tells the user of a failure: `text` followed by the fault's own words.
void show_failure(const std::string& text, const std::exception& e);

} // namespace OpenGL_treeview_list
