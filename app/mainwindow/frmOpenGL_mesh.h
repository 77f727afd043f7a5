#pragma once
// The main window's Edit menu entry "&Mesh definitions": shows the mesh page of
// the world-scale dialog and, when it is accepted, rebuilds the grid meshes of the
// model box (items 3 "Major Mesh" and 4 "Minor Mesh"), then repaints the view.
// Nothing happens while the program is busy; the busy flag is held for the whole
// rebuild. (The main window's menu slot calls this with itself and its paint.)
#include <functional>

class QWidget;

namespace frmOpenGL_mesh {

void menu_edit_mesh_Click(QWidget* window, const std::function<void()>& paint);

} // namespace frmOpenGL_mesh
