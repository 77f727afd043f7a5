#pragma once
// OpenGL_display_list, the item list dump: a plain text file, for inspection, with
// one block of labelled lines per item (the main window's "Print Tree List").
//
// Layout (Windows-1252 text, lines ended by CR LF):
//   Number of items: <n>
//   then per item i = 1..n: an empty line, "Item: <i>", an empty line, and
//   "Name: " (trimmed), "Type: ", "Show: " (-1 true, 0 false), "ChildOf: ",
//   "NumChildren: ", "glNumber: ", "BinaryDataLength: ", "ItemTextureIndex: ",
//   "Transparency: " (four decimals), "RGB: " (three numbers), "PolygonMode: ",
//   "SmoothMode: ", "UseLighting: " (one number).
// Integers are plain digits. The numbers of the RGB and UseLighting lines are in
// the print form: a blank or "-", up to seven significant digits with no zero before
// the point (".3"), one trailing blank. n is the highest slot from 5 up in use, or
// the last slot when none is.
#include "app/items/OpenGL_display_list_items.h"

#include <string>

namespace OpenGL_display_list {

// Writes the dump to `path`, replacing it. A file that cannot be written is
// reported once ("An error occurred while writing the item list: " and the reason)
// and an existing file is left as it was. Does nothing while OpenGL is not ready.
void dump_item_list(const std::string& path, const ItemList& list);

// The dump's text, lines ended by CR LF (UTF-8; the file holds it in Windows-1252).
std::string item_list_dump_text(const ItemList& list);

} // namespace OpenGL_display_list
