#pragma once
// The VRML 2.0 scene file of Export VRML Model (text, CR LF line ends, "." as the
// decimal mark): a header with the world information (the file's title, the plot
// scale and the world origin), navigation information, six viewpoints at the view
// distance (from above, from below, looking north, south, west and east) and a
// Transform holding two directional lights; then the shapes the graphics primitives
// print while the file is open (every item shown in the model tree, compiled with
// the output going to the file); then the two closing lines.
#include <cstdint>
#include <string>

class VBTreeView;

namespace items {
class ProgressBar;
}

namespace OpenGL_binary_models {

inline constexpr const char* kVrmlOutputComplete = "VRML output complete";

// Lines 1 to 69 of the scene file to the open output file (the drawing state's
// output_file); `title` is the file name shown in the world information.
void write_vrml_scene(const std::string& title);
// The two closing lines "  ]" and "}", while an output file is open.
void close_vrml_node();

// Writes the whole scene file to `path` through a temporary file: header, the shapes
// of the items shown in `tree`, closing lines. Throws std::exception when anything
// cannot be written or an item cannot be compiled; the file at `path` is then as it
// was. The output file number and stream are cleared again on every path.
void export_vrml_scene(const std::string& path, VBTreeView& tree, items::ProgressBar* progress_bar);

} // namespace OpenGL_binary_models
