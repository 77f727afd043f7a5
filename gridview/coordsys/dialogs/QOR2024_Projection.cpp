/*
 * Displays one coordinate system record in a read-only panel and passes records to and from the
 * rest of the program. Records travel through coordinate_system_transfer in coordsys_state(): a
 * caller fills it and calls a setter, which copies it into record_ and loads the controls, and
 * QORCoordinateSystem completes record_ and puts it back. Loading also corrects out-of-range codes
 * and splits the name, so the record returned can differ from the one received. The constructor
 * builds the controls before it loads a cleared record into them.
 */
#include "gridview/coordsys/dialogs/QOR2024_Projection.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/TwipsControls.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "gridview/viewer/Module_QORVBUtils_support.h"

namespace {

using namespace TwipsControls;

constexpr int kWidth = 6930, kHeight = 3610;
constexpr double kFontPoints = 9;
// The labels above the boxes stand 240 twips above them.
constexpr int kLabelHeight = 225;

// Precision codes of the angle texts: E/W, N/S, and a signed angle.
constexpr int32_t kLongitude = 1;
constexpr int32_t kLatitude = -1;
constexpr int32_t kSigned = 0;

// The ellipsoid list: its order, each entry's ellipsoid code.
constexpr int32_t kEllipsoidOrder[] = {1, 2, 3, 4, 5, 6, 7, 21, 22, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23};
// Catches an ellipsoid code added without a place in the order; the build stops instead of the
// list missing an entry.
static_assert(std::size(kEllipsoidOrder) == kEllipsoidCodeCount);

QString dms(double angle, int32_t code) {
    std::string text;
    Module_QORVBUtils::format_angle_dms(angle, text, code);
    return QString::fromStdString(text);
}

QString formatted(double value, const char* pattern) { return QString::fromStdString(base::Format(value, pattern)); }

} // namespace

QOR2024_Projection::QOR2024_Projection(QWidget* parent) : QWidget(parent) {
    build_controls();
    load_coordinate_file::clear_QOR_projection(record_);
    load_projection_on_form(record_);
}

// Creates the two frames as siblings, the parameters first, so that the projection frame is
// stacked above them and can stay visible alone.
void QOR2024_Projection::build_controls() {
    setObjectName(QStringLiteral("QOR2024_Projection"));
    setFont(bold_arial(kFontPoints));
    // Labels run to the next control: the table gives their places only.
    resize(pixels(kWidth), pixels(kHeight));

    // The parameter frame lies under the projection frame, which stays shown
    // when the parameters are hidden.
    Frame_projection_display = frame(this, "Frame_projection_display", 30, 0, 6885, 3590);
    QFrame* d = Frame_projection_display;
    label(d, "Ellipsoid", 60, 690, 1080);
    Combo_spheroid = combo(d, "Combo_spheroid", 1170, 660, 3090, 290);
    // A row number is not the ellipsoid code, as row 7 holds code 21. The code is stored as the
    // item's data and the row is found by searching for it.
    for (int32_t code : kEllipsoidOrder) Combo_spheroid->addItem(QString::fromLatin1(kEllipsoidCodeNames[code]), code);
    label(d, "Hemisphere", 60, 1170, 1110);  // to its list, for the caption's width
    Combo_hemisphere = combo(d, "Combo_hemisphere", 1170, 1140, 3090, 290);
    // Row 0 is hemisphere 1 and row 1 is hemisphere 2, so loading subtracts one.
    Combo_hemisphere->addItems({QStringLiteral("Northern"), QStringLiteral("Southern")});
    label(d, "ERM Name", 4380, 210, 1260);
    Text_ERMapper_Name = box(d, "Text_ERMapper_Name", 5670, 183, 1080, 310);
    label(d, "EPSG Number", 4350, 690, 1300);
    Text_EPSG_Number = box(d, "Text_EPSG_Number", 5670, 663, 1080, 310);

    label(d, "False Easting", 1170, 1620, 2000, kLabelHeight);
    Text_false_east = box(d, "Text_false_east", 1170, 1860, 1650);
    Text_false_east->setToolTip(QStringLiteral("False Easting for the currently selected Projection"));
    label(d, "False Northing", 3210, 1620, 2000, kLabelHeight);
    Text_false_north = box(d, "Text_false_north", 3210, 1860, 1650);
    Text_false_north->setToolTip(QStringLiteral("False Northing for the currently selected Projection"));
    label(d, "Scale Factor", 5300, 1620, 1580, kLabelHeight);
    Text_scale_factor = box(d, "Text_scale_factor", 5300, 1860, 1452);
    Text_scale_factor->setToolTip(QStringLiteral("Scale Factor for the currently selected Projection"));

    label(d, "Longitude Origin", 1170, 2270, 2000, kLabelHeight);
    Text_longitude_origin = box(d, "Text_longitude_origin", 1170, 2490, 1650);
    Text_longitude_origin->setToolTip(QStringLiteral("Longitude Origin for the currently selected Projection"));
    label(d, "Latitude Origin", 3210, 2270, 2000, kLabelHeight);
    Text_latitude_origin = box(d, "Text_latitude_origin", 3210, 2490, 1650);
    Text_latitude_origin->setToolTip(QStringLiteral("Latitude Origin for the currently selected Projection"));
    label(d, "Zone Number", 5300, 2270, 1580, kLabelHeight);
    Text_zone_number = box(d, "Text_zone_number", 5300, 2490, 1452, 315);

    label(d, "Standard Parallel 1", 1170, 2990, 2000, kLabelHeight);
    // Elements 1 and 2 follow the parallels' own numbers; element 0 is not assigned here.
    Text_standard_parallel[1] = box(d, "Text_standard_parallel", 1170, 3210, 1650, 285, true, 1);
    Text_standard_parallel[1]->setToolTip(
        QStringLiteral("Standard Parallel 1 for the currently selected Projection"));
    label(d, "Standard Parallel 2", 3210, 2990, 2000, kLabelHeight);
    Text_standard_parallel[2] = box(d, "Text_standard_parallel", 3210, 3210, 1650, 285, true, 2);
    label(d, "Zone Width", 5300, 2990, 1580, kLabelHeight);
    Text_zone_width = box(d, "Text_zone_width", 5300, 3210, 1452, 315);
    Text_zone_width->setToolTip(QStringLiteral("Zone Width for the currently selected Projection"));

    // Design-time texts, replaced at start-up.
    for (QLineEdit* angle : {Text_longitude_origin, Text_latitude_origin, Text_standard_parallel[1],
                             Text_standard_parallel[2]})
        angle->setText(QStringLiteral("000 0 0.00"));
    Text_zone_width->setText(QStringLiteral("6 0 0.00"));
    Text_scale_factor->setText(QStringLiteral("0.9996"));
    for (QLineEdit* other : {Text_ERMapper_Name, Text_EPSG_Number, Text_false_east, Text_false_north, Text_zone_number})
        other->setText(QStringLiteral("0"));

    Frame_projection_type = frame(this, "Frame_projection_type", 60, 30, 4250, 555);
    label(Frame_projection_type, "Projection", 60, 170, 1060);
    Combo_projection = combo(Frame_projection_type, "Combo_projection", 1140, 150, 3090, 290);
    // Here the row is the projection code itself, so the names must stay in code order, starting
    // with code 0.
    for (const char* name : kProjectionCodeNames) Combo_projection->addItem(QString::fromLatin1(name));

    // Read-only: the user sees the values and cannot change them.
    Frame_projection_type->setEnabled(false);
    // Disabling a frame disables everything in it, so the values change only when a record is
    // loaded.
    Frame_projection_display->setEnabled(false);
}

// Shows the record and also tidies it in place: the changes made here stay in the caller's record,
// which is why it is not passed as const.
void QOR2024_Projection::load_projection_on_form(CoordinateSystemRecord& c) {
    program::FillingScope filling;
    // The name may carry the ER Mapper name after a "|".
    const QStringList pieces = QString::fromStdString(c.name).split(QLatin1Char('|'));
    if (!pieces.isEmpty()) {
        const std::string first = pieces[0].toStdString();
        // The part after the "|" is used only when the record has no ER Mapper name yet. "Zone
        // 50|X50" becomes name "Zone 50" and ER Mapper name "X50"; the name loses its tail in
        // either case, and further parts are dropped.
        if (pieces.size() >= 2 && base::Trim(c.erm_name).empty()) c.erm_name = base::Trim(pieces[1].toStdString());
        c.name = base::Trim(first);
    }
    Text_ERMapper_Name->setText(QString::fromStdString(c.erm_name));
    Text_EPSG_Number->setText(formatted(c.epsg_code, "0"));

    // Codes below the range fall back to projection 0 and ellipsoid 1, and a hemisphere other than
    // 1 or 2 becomes 2, Southern. This must come before the lists are set, since hemisphere 0
    // would otherwise select row -1.
    if (c.projection < 0) c.projection = 0;
    if (c.ellipsoid <= 0) c.ellipsoid = 1;
    if (c.hemisphere < 1 || c.hemisphere > 2) c.hemisphere = 2;

    // A code beyond the list (a projection above 6) leaves no selection.
    Combo_projection->setCurrentIndex(c.projection < Combo_projection->count() ? c.projection : -1);
    const int ellipsoid = Combo_spheroid->findData(c.ellipsoid);
    if (ellipsoid >= 0) Combo_spheroid->setCurrentIndex(ellipsoid);
    Combo_hemisphere->setCurrentIndex(c.hemisphere - 1);
    Text_zone_number->setText(formatted(c.zone_number, "0"));

    Text_longitude_origin->setText(dms(c.longitude_origin.value, kLongitude));
    Text_latitude_origin->setText(dms(c.latitude_origin.value, kLatitude));
    Text_standard_parallel[1]->setText(dms(c.standard_parallel_1.value, kLatitude));
    Text_standard_parallel[2]->setText(dms(c.standard_parallel_2.value, kLatitude));
    Text_false_east->setText(formatted(c.false_easting.value, "0"));
    Text_false_north->setText(formatted(c.false_northing.value, "0"));
    Text_scale_factor->setText(formatted(c.scale_factor.value, "0.0000"));
    Text_zone_width->setText(dms(c.zone_width, kSigned));

    // Both row 0 and no selection (-1) hide the parameters, so they appear only for a projection
    // from the list other than the first.
    Frame_projection_display->setVisible(Combo_projection->currentIndex() > 0);
}

// The argument carries nothing in; it only returns 0. The caller must have filled the transfer
// record first. Loading works on the copy in record_, so its corrections do not reach the shared
// record.
void QOR2024_Projection::setQORCoordinateSystem(int32_t& value) {
    value = 0;
    record_ = Module_projections::coordsys_state().coordinate_system_transfer;
    load_projection_on_form(record_);
}

// Lets a caller pass a plain number where the other setter needs a variable to write to; the 0
// written back is dropped.
void QOR2024_Projection::set_QORCoordinateSystem_value(int value) {
    int32_t v = value;
    setQORCoordinateSystem(v);
}

// The way out: the record is completed and its status set to -1 before the copy, so the transfer
// record receives both. The result is always 0; the data is in the transfer record.
int32_t QOR2024_Projection::QORCoordinateSystem() {
    Module_projections::complete_projection_record(record_);
    record_.status = -1;
    Module_projections::coordsys_state().coordinate_system_transfer = record_;
    return 0;
}
