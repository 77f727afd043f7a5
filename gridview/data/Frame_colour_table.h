#pragma once
// The colour-table panel of a GridViewer: the colour bar of the user table,
// the two "..." buttons that pick a colour-table file (from the colour-table
// folder, or from the folder of the current file), "Clear" and "Done". Built
// in code from its control table; its decisions are GridViewerData's.
#include <QImage>
#include <QWidget>

#include "gridview/data/GridViewerData.h"

class QLabel;
class QPushButton;

namespace Tessaly {

// The colour bar of a table: entry i of n fills the band from x = (i - 1) W / n
// to i W / n over the whole height, its components x 255 to the nearest whole
// number (halves to even); white when the table is empty.
QImage colour_bar_image(const ColourRampTable& table, int width, int height);

class Frame_colour_table : public QWidget {
    Q_OBJECT
public:
    Frame_colour_table(GridViewerData& data, QWidget* parent = nullptr);

    QLabel* Label_image = nullptr;
    QLabel* Picture_texture_colour_bar = nullptr;
    QPushButton* Command_select_colour_table[2] = {nullptr, nullptr};
    QPushButton* Command_clear_colour_table = nullptr;
    QPushButton* Command_colour_table = nullptr;

    // The panel's place: along the bottom of the picture, right of the
    // toolbar, above the status bar whose top is `status_top`, across a
    // control `control_width` pixels wide.
    void place_in(int toolbar_width, int status_top, int control_width);
    // Paints the current user table into the colour bar with its tooltip.
    void draw_colour_bar();

    void Command_select_colour_table_Click(int index);
    void Command_clear_colour_table_Click();
    void Command_colour_table_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    GridViewerData& data_;
};

} // namespace Tessaly
