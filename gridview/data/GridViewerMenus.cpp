/*
 * Builds the popup's submenus and routes each triggered entry to a click handler of
 * GridViewerData. Every entry comes from add_item, but the handlers get their index from a lambda
 * capture, not from the action's data. The lambdas hold the data object by reference, so it must
 * still exist whenever an entry is triggered or a menu opens. Ticks are not kept up to date while
 * a menu is closed; they are read from the data object just before the menu shows.
 */
#include "gridview/data/GridViewerMenus.h"

#include <QAction>

#include "gridview/data/GridOutputFormats.h"

namespace Tessaly {

namespace {

// An entry named `name`; an entry of an indexed group ("mnuColourMap_2")
// also carries its index as its data.
QAction* add_item(QMenu* menu, const QString& name, const QString& caption, int index = 0) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setData(index);
    return action;
}

} // namespace

QMenu* build_save_grid_menu(GridViewerData& data, QWidget* parent) {
    auto* menu = new QMenu("Save Grid", parent);
    menu->setObjectName("mnuPopupSave");
    const auto& entries = save_grid_entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        // The position in save_grid_entries() becomes the name suffix, the action's data and the
        // click index alike: the entry at 3 is mnuSaveGrid_3 and calls mnuSaveGrid_Click(3).
        // Reordering that table therefore changes what the handler receives.
        QAction* action = add_item(menu, QString("mnuSaveGrid_%1").arg(i), entries[i].caption, static_cast<int>(i));
        // A hidden entry is still created, so the entries after it keep their indices.
        action->setVisible(entries[i].visible);
        const int index = static_cast<int>(i);
        QObject::connect(action, &QAction::triggered, menu, [&data, index] { data.mnuSaveGrid_Click(index); });
    }
    return menu;
}

QMenu* build_histogram_menu(GridViewerData& data, QWidget* parent) {
    auto* menu = new QMenu("Histogram", parent);
    menu->setObjectName("mnuPopupHistogram");
    QAction* apply = add_item(menu, "menu_apply_histogram", "Apply Histogram");
    apply->setCheckable(true);
    QObject::connect(apply, &QAction::triggered, menu, [&data] { data.menu_apply_histogram_Click(); });
    menu->addSeparator()->setObjectName("menu_histogram_sep");
    const char* captions[3] = {"Read Histogram", "Save Histogram", "Define Histogram"};
    for (int i = 0; i < 3; ++i)
        QObject::connect(add_item(menu, QString("mnuHistogram_%1").arg(i), captions[i], i), &QAction::triggered, menu,
                         [&data, i] { data.mnuHistogram_Click(i); });
    // Qt toggles a checkable action on each click, whatever the handler then does. Reading the
    // state again at each opening keeps the tick true to it.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&data, apply] { apply->setChecked(data.HistogramEqualise()); });
    return menu;
}

QMenu* build_display_style_menu(GridViewerData& data, QWidget* parent) {
    auto* menu = new QMenu("Display Style", parent);
    menu->setObjectName("mnuPopupColourMap");
    QAction* sun = add_item(menu, "menu_sun_illuminated", "Sun Illuminated");
    QAction* invert = add_item(menu, "menu_invert_colour", "Invert Colour");
    sun->setCheckable(true);
    invert->setCheckable(true);
    QObject::connect(sun, &QAction::triggered, menu, [&data] { data.menu_sun_illuminated_Click(); });
    QObject::connect(invert, &QAction::triggered, menu, [&data] { data.menu_invert_colour_Click(); });
    menu->addSeparator()->setObjectName("menu_colour_sep");
    const char* styles[5] = {"Greyscale", "Rainbow", "Seismic", "Elevation", "User defined"};
    std::vector<QAction*> items;
    for (int i = 0; i < 5; ++i) {
        QAction* item = add_item(menu, QString("mnuColourMap_%1").arg(i), styles[i], i);
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, menu, [&data, i] { data.mnuColourMap_Click(i); });
        items.push_back(item);
    }
    // The vector is captured by value because the local one ends with this function, while the
    // connection lives as long as the menu.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&data, sun, invert, items] {
        sun->setChecked(data.SunIlluminated());
        invert->setChecked(data.InvertColour());
        // The styles are in no exclusive group; this comparison ticks at most one, and none when
        // ColourMap() lies outside 0 to 4.
        for (int i = 0; i < 5; ++i) items[static_cast<size_t>(i)]->setChecked(data.ColourMap() == i);
    });
    return menu;
}

void add_data_menus(QMenu& popup, GridViewerData& data) {
    popup.addMenu(build_save_grid_menu(data, &popup));
    popup.addMenu(build_histogram_menu(data, &popup));
    popup.addMenu(build_display_style_menu(data, &popup));
    QAction* details = add_item(&popup, "menu_display_image_details", "Image Details");
    QObject::connect(details, &QAction::triggered, &popup, [&data] { data.menu_display_image_details_Click(); });
}

} // namespace Tessaly
