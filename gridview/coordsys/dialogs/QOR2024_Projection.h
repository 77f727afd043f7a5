#pragma once
// QOR2024_Projection: the read-only projection parameter panel (6930 x 3610
// twips). It shows one coordinate-system record: projection, ellipsoid,
// hemisphere, ER Mapper name, EPSG number, zone, origins, standard parallels,
// scale factor and false origin; both of its frames are disabled, so the
// values are seen and not edited. The host exchanges the record through the
// shared coordinate_system_transfer (coordsys_state()): writing the property
// QORCoordinateSystem shows the shared record; reading it completes the
// panel's record through CRDPRM and copies it back there. Built in code from
// its control table.
#include <QWidget>

#include <array>
#include <cstdint>

#include "gridview/coordsys/CoordinateSystemRecord.h"

class QComboBox;
class QFrame;
class QLineEdit;

class QOR2024_Projection : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int QORCoordinateSystem READ QORCoordinateSystem WRITE set_QORCoordinateSystem_value)

public:
    // Builds the controls and shows the reset record.
    explicit QOR2024_Projection(QWidget* parent = nullptr);

    // Write: `value` becomes 0 and coordinate_system_transfer is copied into
    // the panel's record and shown.
    void setQORCoordinateSystem(int32_t& value);
    // Read: the panel's record completed (projection record through CRDPRM, or
    // slot 1 set to 0 for a Local Grid), status -1, copied into
    // coordinate_system_transfer; always 0.
    int32_t QORCoordinateSystem();

    // The record shown.
    const CoordinateSystemRecord& record() const { return record_; }

    // ---- controls ----
    QFrame* Frame_projection_type = nullptr;
    QComboBox* Combo_projection = nullptr;
    QFrame* Frame_projection_display = nullptr;
    QComboBox* Combo_spheroid = nullptr;
    QComboBox* Combo_hemisphere = nullptr;
    QLineEdit* Text_ERMapper_Name = nullptr;
    QLineEdit* Text_EPSG_Number = nullptr;
    QLineEdit* Text_false_east = nullptr;
    QLineEdit* Text_false_north = nullptr;
    QLineEdit* Text_scale_factor = nullptr;
    QLineEdit* Text_longitude_origin = nullptr;
    QLineEdit* Text_latitude_origin = nullptr;
    QLineEdit* Text_zone_number = nullptr;
    std::array<QLineEdit*, 3> Text_standard_parallel{};  // elements 1 and 2
    QLineEdit* Text_zone_width = nullptr;

private:
    void set_QORCoordinateSystem_value(int value);
    void build_controls();
    // Shows a record on the controls, tidying it on the way: the name's "|"
    // piece becomes the ER Mapper name when that is blank; out-of-range
    // projection, ellipsoid and hemisphere codes are repaired.
    void load_projection_on_form(CoordinateSystemRecord& record);

    CoordinateSystemRecord record_;
};
