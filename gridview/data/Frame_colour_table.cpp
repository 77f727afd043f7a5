/*
 * Builds a strip of controls for choosing or clearing a colour table and paints that table as a
 * bar of coloured bands. Clicks go to the shared GridViewerData, which holds the table, and the
 * panel then redraws from it, keeping no copy of its own. Showing the panel redraws the bar as
 * well, so changes made while it was hidden appear. The control positions are given in twips and
 * converted to pixels.
 */
#include "gridview/data/Frame_colour_table.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <cmath>

#include "common/foundation/Module_QORVBUtils.h"
#include "gridview/data/PanelGeometry.h"

namespace Tessaly {

namespace {

// Clamping keeps out-of-range components valid: 1.2 gives 306 and ends as 255, and a negative one
// ends as 0.
int component(float value) { return std::clamp(static_cast<int>(std::nearbyint(255.0f * value)), 0, 255); }

} // namespace

QImage colour_bar_image(const ColourRampTable& table, int width, int height) {
    // A side of 0 would make a null QImage, which cannot be painted on, so each side is at least 1
    // pixel.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Bounds the loop by the table's capacity, whatever count says, so the indexes below stay
    // between 0 and kMaxEntries - 1.
    const int n = std::clamp(table.count, 0, ColourRampTable::kMaxEntries);
    if (n == 0) return image;
    QPainter painter(&image);
    for (int i = 1; i <= n; ++i) {
        const auto at = static_cast<size_t>(i - 1);
        // Both edges come from the same formula, so neighbouring bands meet without gaps: 3
        // entries over 10 pixels give 0-3, 3-6 and 6-10. The product is taken in 64 bits before
        // the division.
        const int x0 = static_cast<int>(static_cast<int64_t>(i - 1) * image.width() / n);
        const int x1 = static_cast<int>(static_cast<int64_t>(i) * image.width() / n);
        // With more entries than pixels some bands have no width; they are still drawn 1 pixel
        // wide, and a later entry may paint over them.
        painter.fillRect(x0, 0, std::max(x1 - x0, 1), image.height(),
                         QColor(component(table.red[at]), component(table.green[at]), component(table.blue[at])));
    }
    return image;
}

void Frame_colour_table::place_in(int toolbar_width, int status_top, int control_width) {
    // The 610 twips taken off the top match the height set in the constructor, so the panel's
    // lower edge rests on the status bar. That height is kept; only the width follows the control.
    setGeometry(toolbar_width + twips_to_pixels(70), status_top - twips_to_pixels(610),
                std::max(1, control_width - twips_to_pixels(510)), height());
    // Done keeps its distance from the right edge, so it must be moved after setGeometry has given
    // the panel its new width. The other controls stay where the constructor put them.
    Command_colour_table->move(width() - twips_to_pixels(1080), Command_colour_table->y());
}

Frame_colour_table::Frame_colour_table(GridViewerData& data, QWidget* parent) : QWidget(parent), data_(data) {
    setObjectName("Frame_colour_table");
    resize(twips_to_pixels(11670), twips_to_pixels(610));
    Label_image = new QLabel("Colour Table", this);
    Label_image->setObjectName("Label_image");
    Label_image->setGeometry(twips_to_pixels(120), twips_to_pixels(180), twips_to_pixels(1200), twips_to_pixels(255));
    Picture_texture_colour_bar = new QLabel(this);
    Picture_texture_colour_bar->setObjectName("Picture_texture_colour_bar");
    Picture_texture_colour_bar->setGeometry(twips_to_pixels(1380), twips_to_pixels(150), twips_to_pixels(3555),
                                            twips_to_pixels(315));
    const char* tips[2] = {"Select a colour table from the folder containing the grid file",
                           "Select a colour table from the Colour Table Default folder"};
    // Button 1 stands to the left of button 0. Creating it first makes Qt's default tab order run
    // from left to right.
    for (int index : {1, 0}) {
        auto* button = new QPushButton("...", this);
        button->setObjectName(QString("Command_select_colour_table_%1").arg(index));
        button->setToolTip(tips[index]);
        button->setGeometry(twips_to_pixels(index == 1 ? 5040 : 5520), twips_to_pixels(150), twips_to_pixels(420),
                            twips_to_pixels(315));
        Command_select_colour_table[index] = button;
        connect(button, &QPushButton::clicked, this, [this, index] { Command_select_colour_table_Click(index); });
    }
    Command_clear_colour_table = new QPushButton("Clear", this);
    Command_clear_colour_table->setObjectName("Command_clear_colour_table");
    Command_clear_colour_table->setToolTip("Clear the current Colour Table");
    Command_clear_colour_table->setGeometry(twips_to_pixels(6060), twips_to_pixels(150), twips_to_pixels(855),
                                            twips_to_pixels(315));
    Command_colour_table = new QPushButton("Done", this);
    Command_colour_table->setObjectName("Command_colour_table");
    Command_colour_table->setGeometry(twips_to_pixels(7020), twips_to_pixels(150), twips_to_pixels(855),
                                      twips_to_pixels(315));
    connect(Command_clear_colour_table, &QPushButton::clicked, this, &Frame_colour_table::Command_clear_colour_table_Click);
    connect(Command_colour_table, &QPushButton::clicked, this, &Frame_colour_table::Command_colour_table_Click);
    // The panel starts hidden, so it does not appear along with its parent and has to be shown
    // explicitly.
    setVisible(false);
}

void Frame_colour_table::draw_colour_bar() {
    const ColourRampTable& table = data_.colour.ViewerColourTable;
    Picture_texture_colour_bar->setToolTip(
        QString::fromStdString("Colour table: " + Module_QORVBUtils::file_name_of_path(data_.colour.ColourMapFile)));
    // The image is made at the label's present size, so the bands fill it without scaling.
    Picture_texture_colour_bar->setPixmap(QPixmap::fromImage(
        colour_bar_image(table, Picture_texture_colour_bar->width(), Picture_texture_colour_bar->height())));
}

void Frame_colour_table::Command_select_colour_table_Click(int index) {
    // The data object acts first; drawing before it would show the old table.
    data_.Command_select_colour_table_Click(index);
    draw_colour_bar();
}

void Frame_colour_table::Command_clear_colour_table_Click() {
    data_.Command_clear_colour_table_Click();
    draw_colour_bar();
}

// Hiding is left to the host, which is told which panel to close; the widget does not hide itself
// here.
void Frame_colour_table::Command_colour_table_Click() { data_.host.set_panel_visible(ViewerDataHost::Panel::colour_table, false); }

void Frame_colour_table::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    draw_colour_bar();
}

} // namespace Tessaly
