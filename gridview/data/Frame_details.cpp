/*
 * Lays out a form of labelled text boxes from one table and ties each box to a string member of
 * GridViewerData::details. Typing in a box writes straight to that record, while show_boxes copies
 * the record back into the boxes, with showing_ set so that its own changes are not taken for
 * typing. The arrows and buttons pass their clicks to GridViewerData. The constructor makes the
 * boxes before the arrows, because the arrows are placed from the finished boxes.
 */
#include "gridview/data/Frame_details.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

#include "gridview/data/PanelGeometry.h"
#include "common/foundation/UTIL_fonts.h"

namespace Tessaly {

namespace {

// These sizes are in twips and go through twips_to_pixels before use. The last row used, 13, has
// its button level at 90 + 420 * 13 + 200 = 5750, which still fits in the inner height of 6120.
constexpr int kInnerWidth = 5592, kInnerHeight = 6120;
constexpr int kRowStep = 420, kFirstRow = 90;
constexpr int kLabelHeight = 200, kBoxHeight = 240;

using Field = std::string ImageDetailsBoxes::*;

// Describes one box. The pointer to member lets the constructor and show_boxes reach the same
// string of the record without a branch for each box. Column plus span must not pass 4, or the box
// would run out of the frame; a null tip means no tooltip.
struct BoxSpec {
    const char* name;
    Field field;
    const char* label;
    int row;
    int column;  // 0..3 quarters of the frame
    int span;    // quarters the box takes
    const char* tip;
};

// A new box needs just an entry here, as creation, editing and showing all loop over this table.
// Names must differ, since they are the keys of the boxes map. Text_EPSG_code has an empty label
// and starts at column 1 because the button that sets it stands in column 0 of the same row.
const BoxSpec kBoxes[] = {
    {"Text_grid_file_name", &ImageDetailsBoxes::Text_grid_file_name, "Name", 0, 0, 4, nullptr},
    {"Text_grid_format", &ImageDetailsBoxes::Text_grid_format, "Format", 1, 0, 4, nullptr},
    {"Text_min_east", &ImageDetailsBoxes::Text_min_east, "Minimum easting", 2, 0, 2, nullptr},
    {"Text_max_east", &ImageDetailsBoxes::Text_max_east, "Maximum easting", 2, 2, 2, nullptr},
    {"Text_min_north", &ImageDetailsBoxes::Text_min_north, "Minimum northing", 3, 0, 2, nullptr},
    {"Text_max_north", &ImageDetailsBoxes::Text_max_north, "Maximum northing", 3, 2, 2, nullptr},
    {"Text_x_cell", &ImageDetailsBoxes::Text_x_cell, "X cell size", 4, 0, 2, nullptr},
    {"Text_y_cell", &ImageDetailsBoxes::Text_y_cell, "Y cell size", 4, 2, 2, nullptr},
    {"Text_num_x", &ImageDetailsBoxes::Text_num_x, "Cells per line", 5, 0, 2, nullptr},
    {"Text_num_y", &ImageDetailsBoxes::Text_num_y, "Number of lines", 5, 2, 2, nullptr},
    {"Text_grid_read_increment", &ImageDetailsBoxes::Text_grid_read_increment, "Read increment", 6, 0, 2,
     "The increment used for reading the grid file. You can change this to a larger or smaller value to decrease or "
     "increase the displayed image resolution."},
    {"Text_grid_rot", &ImageDetailsBoxes::Text_grid_rot, "Rotation", 7, 0, 2, nullptr},
    {"Text_grid_null", &ImageDetailsBoxes::Text_grid_null, "Null value", 7, 2, 2, nullptr},
    {"Text_grid_zmin", &ImageDetailsBoxes::Text_grid_zmin, "Minimum", 8, 0, 2, nullptr},
    {"Text_grid_zmax", &ImageDetailsBoxes::Text_grid_zmax, "Maximum", 8, 2, 2, nullptr},
    {"Text_grid_zmean", &ImageDetailsBoxes::Text_grid_zmean, "Average", 9, 0, 2, nullptr},
    {"Text_grid_zvar", &ImageDetailsBoxes::Text_grid_zvar, "Variance", 9, 2, 2, nullptr},
    {"Text_sun_inclin", &ImageDetailsBoxes::Text_sun_inclin, "Sun inclination", 10, 0, 1, nullptr},
    {"Text_sun_azimuth", &ImageDetailsBoxes::Text_sun_azimuth, "Azimuth", 10, 1, 1, nullptr},
    {"Text_sun_contrast", &ImageDetailsBoxes::Text_sun_contrast, "Contrast", 10, 2, 1,
     "Increase this value to make the image lighter"},
    {"Text_datum", &ImageDetailsBoxes::Text_datum, "Datum", 11, 0, 2, "Datum to be written into the ERMapper header file"},
    {"Text_projection", &ImageDetailsBoxes::Text_projection, "Projection", 11, 2, 2,
     "The zone number to be written into the ERMapper header file"},
    {"Text_EPSG_code", &ImageDetailsBoxes::Text_EPSG_code, "", 12, 1, 1,
     "PCS code to be written into the GeoTIFF header file (0 for none)"},
};

} // namespace

Frame_details::Frame_details(GridViewerData& data, QWidget* parent) : QWidget(parent), data_(data) {
    setObjectName("Frame_details");
    // Without a filled background the picture under the panel would show between the controls.
    setAutoFillBackground(true);
    Frame_details_resize = new QFrame(this);
    Frame_details_resize->setObjectName("Frame_details_resize");
    Frame_details_resize->resize(twips_to_pixels(kInnerWidth), twips_to_pixels(kInnerHeight));
    // The quarter columns are sized for Arial.
    Frame_details_resize->setFont(UTIL::bold_arial(8.5));
    // Takes 120 twips off each side, then splits the rest in four: (5592 - 240) / 4 is 1338 twips.
    // The division is done in whole pixels, so up to 3 pixels may be left over at the right.
    const int quarter = twips_to_pixels(kInnerWidth - 240) / 4;
    const int left = twips_to_pixels(120);
    const auto row_top = [](int row) { return twips_to_pixels(kFirstRow + kRowStep * row); };
    for (const BoxSpec& spec : kBoxes) {
        const int x = left + spec.column * quarter;
        // An empty label text makes no label at all, but the box still goes at the usual depth
        // below the row's top.
        if (*spec.label) {
            auto* label = new QLabel(spec.label, Frame_details_resize);
            label->setGeometry(x, row_top(spec.row), spec.span * quarter, twips_to_pixels(kLabelHeight));
        }
        auto* edit = new QLineEdit(Frame_details_resize);
        edit->setObjectName(spec.name);
        if (spec.tip) edit->setToolTip(spec.tip);
        // Leaves 4 pixels between neighbours. The first two boxes of row 10 give up 18 more for
        // the arrows beside them, so a change to the arrow width has to be matched here.
        const int width = spec.span * quarter - 4 - (spec.row == 10 && spec.column < 2 ? 18 : 0);
        // The box ends where the next row's label begins.
        const int box_top = row_top(spec.row) + twips_to_pixels(kLabelHeight);
        // A row is 420 twips and its label takes 200, which leaves about 220, so the minimum
        // normally cuts the 240-twip box height down to that.
        edit->setGeometry(x, box_top, width, std::min(twips_to_pixels(kBoxHeight), row_top(spec.row + 1) - box_top));
        const Field field = spec.field;
        // Captures the member pointer by value, since spec is gone once the loop ends. The signal
        // also fires when show_boxes sets a text, hence the test of showing_.
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            if (!showing_) data_.details.*field = text.toStdString();
        });
        boxes[spec.name] = edit;
    }
    // Puts two arrows just right of a finished box and ties both to one GridViewerData method,
    // called with true for up and false for down.
    const auto make_spin = [&](const char* name, QLineEdit* beside, auto on_click) {
        SpinButton spin;
        const QRect r = beside->geometry();
        spin.up = new QToolButton(Frame_details_resize);
        spin.up->setObjectName(QString(name) + "_up");
        spin.up->setArrowType(Qt::UpArrow);
        spin.up->setGeometry(r.right() + 2, r.top(), 16, r.height() / 2);
        spin.down = new QToolButton(Frame_details_resize);
        spin.down->setObjectName(QString(name) + "_down");
        spin.down->setArrowType(Qt::DownArrow);
        // The lower arrow takes what the halving leaves, so the pair covers the box exactly: a
        // height of 15 splits into 7 and 8.
        spin.down->setGeometry(r.right() + 2, r.top() + r.height() / 2, 16, r.height() - r.height() / 2);
        connect(spin.up, &QToolButton::clicked, this, [this, on_click] { (data_.*on_click)(true); });
        connect(spin.down, &QToolButton::clicked, this, [this, on_click] { (data_.*on_click)(false); });
        return spin;
    };
    // box() looks the name up with at(), which throws for a missing key, so this must come after
    // the loop that fills the map.
    Spin_sun_illumination =
        make_spin("Spin_sun_illumination", box("Text_sun_inclin"), &GridViewerData::Spin_sun_illumination_Click);
    Spin_sun_azimuth = make_spin("Spin_sun_azimuth", box("Text_sun_azimuth"), &GridViewerData::Spin_sun_azimuth_Click);
    const auto make_button = [&](const char* name, const char* caption, int x, int row, int width) {
        auto* button = new QPushButton(caption, Frame_details_resize);
        button->setObjectName(name);
        // Sets the button level with the row's box rather than its label, 2 pixels higher and 4
        // pixels taller than the nominal box height.
        button->setGeometry(x, row_top(row) + twips_to_pixels(kLabelHeight) - 2, width, twips_to_pixels(kBoxHeight) + 4);
        return button;
    };
    Command_select_EPSG_code = make_button("Command_select_EPSG_code", "Set EPSG Code", left, 12, quarter - 4);
    Command_define_mapinfo =
        make_button("Command_define_mapinfo", "Define MapInfo Projection", left + 2 * quarter, 12, 2 * quarter - 4);
    Command_done_details = make_button("Command_done_details", "Done", left + 3 * quarter, 13, quarter - 4);
    connect(Command_select_EPSG_code, &QPushButton::clicked, this, [this] { data_.Command_select_EPSG_code_Click(); });
    connect(Command_define_mapinfo, &QPushButton::clicked, this, [this] { data_.Command_define_mapinfo_Click(); });
    connect(Command_done_details, &QPushButton::clicked, this, [this] {
        // GridViewerData decides whether the panel may close; on false it stays open with the
        // user's texts in place.
        if (data_.Command_done_details_Click()) setVisible(false);
    });
    setVisible(false);
}

// Call this after the record has changed by other means than typing, as the boxes do not follow it
// by themselves.
void Frame_details::show_boxes() {
    showing_ = true;
    for (const BoxSpec& spec : kBoxes) {
        QLineEdit* edit = boxes.at(spec.name);
        const QString text = QString::fromStdString(data_.details.*(spec.field));
        // Skipping equal texts leaves the cursor alone in boxes whose value has not changed;
        // setText would move it.
        if (edit->text() == text) continue;
        // A box filled here shows the start of its text, as one read from the
        // left: a number longer than its box shows its leading digits.
        edit->setText(text);
        edit->setCursorPosition(0);
    }
    // textChanged runs its handler inside setText, so by now no signal from the loop is pending
    // and later edits count as the user's again.
    showing_ = false;
}

// Needs calling again when the control changes size, since the panel does not track it here.
void Frame_details::place_in(const QSize& control) {
    setGeometry(0, 0, control.width(), control.height());
    const int w = Frame_details_resize->width(), h = Frame_details_resize->height();
    // Centres both ways only when the frame fits both ways. A 400 by 430 frame goes to (200, 85)
    // in an 800 by 600 control, but to (200, 0) in one of 800 by 300, so that its top rows stay in
    // view; a control too narrow for it puts the left edge at 0.
    if (control.width() > w && control.height() > h)
        Frame_details_resize->move((control.width() - w) / 2, (control.height() - h) / 2);
    else
        Frame_details_resize->move(control.width() > w ? (control.width() - w) / 2 : 0, 0);
}

} // namespace Tessaly
