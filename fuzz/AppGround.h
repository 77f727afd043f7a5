#pragma once
// The program's ground for the fuzz targets of its readers: a QApplication on
// Qt's offscreen platform (no display and no OpenGL context), the silent
// user-interface services (every message box answered with its first button,
// every dialog cancelled), the main item list with its fixed items, OpenGL
// "ready" with no OpenGL call made (display_list_mode 0, the mode of a model
// being saved), and the main model tree in a hidden window.
#include <cstdint>
#include <string>

class VBTreeView;

namespace fuzz {

// Makes the application and the tree once.
VBTreeView& main_tree();

// How many dialogs have been shown (and accepted at once) so far.
int dialogs_shown();

// Runs what Qt has left for its event loop (objects to delete, posted events):
// fresh_scene() does, so that no input leaves more behind than it found.
void settle_qt();

// Puts the item list, the drawing state, the model file's state and the view
// state back to their start, and the main tree in line with the item list.
void fresh_scene();

// Every item in use walked record by record, as a redraw walks them, with no
// OpenGL call; the items' records come back as they were.
void walk_items();

// fresh_scene(), then the base model (fuzz/ModelFileBytes.h) read as File >
// Open reads it. Returns the base model's snapshot (model_snapshot), taken at
// the first load only: every load is the same, and a snapshot (a model file
// written, the tree walked) is then paid for by refused inputs alone.
const std::string& load_base_model();

// Checks that the open model is the freshly loaded base model (after a refused
// input): fails with `what` when it is not. When the model differs, the base
// model is loaded again and its snapshot taken anew, so that state an earlier
// input left behind (which would make the base load differ) is told apart from
// a change this input made.
void check_base_model(const std::string& what);

// The model as the program saves it (write_binary_model to a scratch file),
// with the main tree's outline and the append buffer's items after it: two
// equal snapshots are the same model byte for byte.
std::string model_snapshot();

} // namespace fuzz
