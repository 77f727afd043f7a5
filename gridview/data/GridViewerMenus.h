#pragma once
// The data side's entries of the GridViewer's popup menu: "Save Grid" (its
// fourteen entries mnuSaveGrid, "Newmont" hidden), "Histogram" ("Apply
// Histogram", then Read, Save and Define Histogram), "Display Style" ("Sun
// Illuminated", "Invert Colour", then the five styles mnuColourMap) and "Image
// Details". Ticks follow the colour state each time a menu opens.
#include <QMenu>

#include "gridview/data/GridViewerData.h"

namespace Tessaly {

QMenu* build_save_grid_menu(GridViewerData& data, QWidget* parent);
QMenu* build_histogram_menu(GridViewerData& data, QWidget* parent);
QMenu* build_display_style_menu(GridViewerData& data, QWidget* parent);

// Appends the three submenus and "Image Details" to the popup.
void add_data_menus(QMenu& popup, GridViewerData& data);

} // namespace Tessaly
