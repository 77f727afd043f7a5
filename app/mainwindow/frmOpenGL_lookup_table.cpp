// The colour lookup-table frame of the right-hand panel: Display > "&Colour Lookup
// Table" reads a code/colour lookup file into the program's current table and
// lists its codes, each on its own colour. The child-node colouring reads the same
// table.
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "app/blockmodel/Module_UBC_model_defs_lookup.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"

namespace {

// Descriptions and patterns alternate between the bars, and a semicolon joins several patterns
// under one description.
constexpr const char* kLookupFilter = "Lookup Table Files(*.lkp;*.csv)|*.lkp;*.csv|All files (*.*)|*.*";
constexpr const char* kLookupTitle = "Select the Assay field lookup file";
// A table of more entries than this needs room for the grid's scroll bar.
constexpr int kRowsWithoutScrollBar = 6;

} // namespace

// Builds the frame hidden and adds its menu entry. The grid stays without rows until
// menu_view_lookup_table_Click has read a table.
void frmOpenGL::build_lookup_frame() {
    Frame_lookup = new QGroupBox(Picture_display_list);
    Frame_lookup->setObjectName("Frame_lookup");
    auto* column = new QVBoxLayout(Frame_lookup);
    column->setContentsMargins(2, 2, 2, 2);
    Command_hide_lookup = new QPushButton("x", Frame_lookup);
    Command_hide_lookup->setFixedWidth(24);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Lookup Table", Frame_lookup), 1);
    top->addWidget(Command_hide_lookup);
    column->addLayout(top);
    Grid_lookup_table = new QTableWidget(Frame_lookup);
    Grid_lookup_table->setObjectName("Grid_lookup_table");
    Grid_lookup_table->horizontalHeader()->hide();
    Grid_lookup_table->verticalHeader()->hide();
    Grid_lookup_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_lookup_table->setColumnCount(1);
    column->addWidget(Grid_lookup_table);
    Frame_lookup->setVisible(false);
    if (auto* panel = qobject_cast<QVBoxLayout*>(Picture_display_list->layout())) {
        // Above the item buttons, like the other frames.
        const int at = Frame_item_operations ? panel->indexOf(Frame_item_operations) : -1;
        // Without the item buttons in this layout the position is -1 and the frame goes to the end
        // of the panel.
        if (at >= 0)
            panel->insertWidget(at, Frame_lookup);
        else
            panel->addWidget(Frame_lookup);
    }
    // Without a Display menu the frame is still built, but no menu entry leads to it from here.
    if (menu_display != nullptr) {
        menu_view_lookup_table = menu_display->addAction("&Colour Lookup Table");
        connect(menu_view_lookup_table, &QAction::triggered, this, &frmOpenGL::menu_view_lookup_table_Click);
    }
    connect(Command_hide_lookup, &QPushButton::clicked, this, &frmOpenGL::Command_hide_lookup_Click);
}

// Asks for a file and reads it into the current table. The status handed back is the dialog's if
// that is not 0, otherwise the reader's.
void frmOpenGL::get_lookup_table(std::int32_t& status) {
    // A file dialog can move the program's current folder, and relative paths depend on it, so it
    // is noted here and put back before the status is looked at, after a cancel as well.
    const std::filesystem::path folder = std::filesystem::current_path();
    status = 0;
    std::string path;
    Module_API_utilities::open_file_dialog(path, kLookupFilter, kLookupTitle, false, status);
    Module_QORVBUtils::set_current_folder(folder.string());
    if (status == 0)
        Module_UBC_model_defs::read_lookup_table(path, Module_UBC_model_defs::current_lookup_table(), status);
}

// A negative status leaves the panel and grid as they were. Otherwise the grid is sized, the frame
// shown and laid out, the column width measured, and the cells filled last.
void frmOpenGL::menu_view_lookup_table_Click() {
    std::int32_t status = 0;
    get_lookup_table(status);
    if (status < 0) return;
    const Module_UBC_model_defs::LookupTable& table = Module_UBC_model_defs::current_lookup_table();
    const int rows = table.lookup_entry_count;
    // Deletes the cells of the table shown before but keeps the grid's dimensions, which are set
    // next.
    Grid_lookup_table->clearContents();
    Grid_lookup_table->setColumnCount(1);
    Grid_lookup_table->setRowCount(rows);
    // The grid's width as the panel lays it out, inside its border.
    Frame_lookup->setVisible(true);
    if (Frame_lighting) Frame_lighting->setVisible(false);
    Frame_node_display->setVisible(false);
    resize_display_list();
    // Qt normally puts layout work off until the event loop runs. Activating the outer layout and
    // then the inner one gives the grid its real width now, before it is measured.
    if (Picture_display_list->layout()) Picture_display_list->layout()->activate();
    Frame_lookup->layout()->activate();
    int width = Grid_lookup_table->width() - 2 * Grid_lookup_table->frameWidth();
    if (rows > kRowsWithoutScrollBar) {
        // The scroll bar metrics are in twips, 1440 to the inch, and 15 per pixel fits a 96 dpi
        // screen, hence the fallback. With a bar of 255 twips and a frame of 30, (255 + 60) / 15
        // takes 21 pixels off the column.
        const Module_GDI_decalres::State& metrics = Module_GDI_decalres::state();
        const float per_pixel = Module_GDI_decalres::twips_per_pixel_x() > 0.0f ? Module_GDI_decalres::twips_per_pixel_x() : 15.0f;
        width -= base::CInt((metrics.vscroll_width_twips + 2.0 * metrics.frame_width_twips) / per_pixel);
    }
    // A very narrow panel could bring the width to zero or below, so at least one pixel is kept.
    Grid_lookup_table->setColumnWidth(0, std::max(1, width));
    // Table entries count from 1 and grid rows from 0, so entry 1 goes to row 0. The entry list
    // must therefore hold at least rows + 1 elements.
    for (int k = 1; k <= rows; ++k) {
        const Module_UBC_model_defs::LookupEntry& entry = table.lookup_entries[static_cast<std::size_t>(k)];
        auto* cell = new QTableWidgetItem(QString::fromStdString(base::Trim(entry.code)));
        const int colour = entry.colour;
        // Red sits in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128 and
        // blue 255.
        const QColor back(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        cell->setBackground(back);
        // The code stays readable on dark and light colours alike.
        cell->setForeground(back.lightness() < 128 ? Qt::white : Qt::black);
        // The grid takes ownership of the cell, so it is not deleted here.
        Grid_lookup_table->setItem(k - 1, 0, cell);
    }
}

// Hides the frame only; the table that was read stays current.
void frmOpenGL::Command_hide_lookup_Click() {
    Frame_lookup->setVisible(false);
    resize_display_list();
}
