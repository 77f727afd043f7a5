#pragma once
// The Image Details panel of a GridViewer: the header and statistics of the
// grid or picture shown, the read increment, the three sun parameters with
// their spin arrows, the georeferencing names and EPSG code the exports use,
// the two coordinate-system buttons and Done. The boxes show the record
// GridViewerData::details and keep the user's edits in it; the decisions are
// GridViewerData's. Built in code from its control table.
#include <QWidget>

#include <map>
#include <string>

#include "gridview/data/GridViewerData.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Tessaly {

// A spin button: an up and a down arrow.
struct SpinButton {
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
};

class Frame_details : public QWidget {
    Q_OBJECT
public:
    Frame_details(GridViewerData& data, QWidget* parent = nullptr);

    QFrame* Frame_details_resize = nullptr;
    std::map<std::string, QLineEdit*> boxes;  // Text_* by name
    SpinButton Spin_sun_illumination;
    SpinButton Spin_sun_azimuth;
    QPushButton* Command_select_EPSG_code = nullptr;
    QPushButton* Command_define_mapinfo = nullptr;
    QPushButton* Command_done_details = nullptr;

    QLineEdit* box(const std::string& name) const { return boxes.at(name); }
    // Shows the record's texts in the boxes.
    void show_boxes();
    // Covers a control of `control` pixels, the inner frame centred when it fits.
    void place_in(const QSize& control);

private:
    GridViewerData& data_;
    bool showing_ = false;  // boxes being filled: their edits are not the user's
};

} // namespace Tessaly
