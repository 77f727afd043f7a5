#pragma once
// The main window's half of the main view's shared GL resources: building the
// symbol mesh from the graphic-object primitive. The resources themselves and
// the sphere list are scene state (app/scene/MainViewGl.h).
#include "app/scene/MainViewGl.h"

namespace mainwindow {

// Builds symbol_mesh (build only: nothing is drawn or written).
void make_symbol_mesh();

} // namespace mainwindow
