#pragma once
// Form_utility_define_EPSG_codes, the "EPSG Codes" dialog. The projection side
// browses the projected CRSs of the EPSG registry grouped by datum, finds one
// by EPSG code, PCS code or part of its name, shows its definition (area of
// use, ellipsoid, method and parameters, whether this library's projections
// support it, the matching entry of the user's projection list, a MapInfo
// CoordSys clause on request), adds a supported CRS to the user's projections
// through the projection panel, and imports the registry from its Access
// database ("Load EPS Database"). The datum side lists the transformations
// at the shown CRS's base CRS by target CRS and adds one, as read or
// inverted, to the user's datum shifts.
//
// The one value that leaves the dialog is the EPSG code Done puts in
// viewer_epsg_code; epsg_dialog_result is 0 for Done, -1 for Cancel and left
// as the caller set it by the close box (all in coordsys_state(), with the
// group and CRS shown, kept between openings). Built in code from its control
// table; its height changes with the frames it shows (8930, 12800, 10500 or
// 8170 twips, outer).
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gridview/coordsys/CoordinateSystemRecord.h"
#include "gridview/coordsys/DatumTransformEntry.h"
#include "gridview/coordsys/EPSGDefinitions.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QOR2024_Projection;
class QPlainTextEdit;
class QPushButton;

class Form_utility_define_EPSG_codes : public QDialog {
    Q_OBJECT

public:
    // Shows the dialog modally without an owner and returns when it closed.
    static void show_modal();

    // Builds the controls, connects them and runs the loading steps.
    explicit Form_utility_define_EPSG_codes(QWidget* parent = nullptr);

    // The window's outer height in twips, as the frames set it.
    int32_t height_twips() const;
    void set_height_twips(int32_t twips);

    // ---- datum side ----
    // Checks the seven fields of the selection frame: status 0, or -1 after the
    // first failure's message.
    void check_datum_values(int32_t& status);
    // Reads the seven fields into the entry and defines its datum record.
    void define_datum_from_form(DatumTransformEntry& entry);
    // Shows the entry's seven values in the add frame.
    void display_datum_parameters(const DatumTransformEntry& entry);

    // The definition built from the CRS shown; the datum being prepared.
    const CoordinateSystemRecord& epsg_projection() const { return epsg_projection_; }
    const DatumTransformEntry& current_datum() const { return current_datum_; }
    bool datum_inverted() const { return datum_inverted_; }

    // ---- controls: menu, frames, projection side ----
    QMenuBar* menu_bar = nullptr;
    QAction* menu_load_database = nullptr;  // "Load EPS Database"
    QFrame* Frame_main = nullptr;           // holds every frame below the menu
    QFrame* Frame_projection_selection = nullptr;
    QComboBox* Combo_EPSG_group = nullptr;
    QComboBox* Combo_EPSG_group_list = nullptr;
    QGroupBox* FrameEPSG_group = nullptr;
    QPushButton* Command_View_Datum_Transforms = nullptr;
    QLineEdit* Text_EPSG_code = nullptr;
    QLineEdit* Text_PCS_code = nullptr;
    QLineEdit* Text_EPSG_area_of_use = nullptr;
    QLineEdit* Text_longitude_min = nullptr;
    QLineEdit* Text_longitude_max = nullptr;
    QLineEdit* Text_latitude_min = nullptr;
    QLineEdit* Text_latitude_max = nullptr;
    QLineEdit* Text_Ellipsoid = nullptr;
    QLineEdit* Text_Ellipsoid_code = nullptr;
    QLineEdit* Text_Semi_major_axis = nullptr;
    QLineEdit* Text_Semi_minor_axis = nullptr;
    QLineEdit* Text_inv_flattening = nullptr;
    QLineEdit* Text_MapProjectionMethod = nullptr;
    QLineEdit* Text_MapProjectionMethod_code = nullptr;
    QLineEdit* Text_false_east = nullptr;
    QLineEdit* Text_false_north = nullptr;
    QLineEdit* Text_scale_factor = nullptr;
    QLineEdit* Text_units = nullptr;
    QLineEdit* Text_longitude_origin = nullptr;
    QLineEdit* Text_latitude_origin = nullptr;
    std::array<QLineEdit*, 3> Text_standard_parallel{};  // elements 1 and 2
    QCheckBox* Check_Projection_Supported = nullptr;
    QPushButton* Command_add_projection_to_list = nullptr;
    QLineEdit* Text_Kestrin_Projection = nullptr;
    QPushButton* Command_display_mapinfo = nullptr;
    QLineEdit* Text_MapInfo_coordsys = nullptr;

    QFrame* Frame_add_projection_to_list = nullptr;
    QOR2024_Projection* QOR2024_Projection1 = nullptr;
    QPushButton* Command_modify_projections = nullptr;  // "Add Projection To List"
    QPushButton* Command_done_add_projection_to_list = nullptr;

    // The bottom row.
    QLabel* Label_EPSG_Code = nullptr;
    QLineEdit* Text_lookup_EPSG_code = nullptr;
    QPushButton* Command_lookup_epsg = nullptr;
    QLineEdit* Text_lookup_PCS_code = nullptr;
    QPushButton* Command_lookup_pcs_code = nullptr;
    QLineEdit* Text_EPSG_name = nullptr;
    QPushButton* Command_lookup_epsg_name = nullptr;
    QPushButton* Command_cancel = nullptr;
    QPushButton* Command_done = nullptr;

    // ---- controls: datum side ----
    QFrame* Frame_datum_transforms = nullptr;
    QFrame* Frame_datum_selection = nullptr;
    std::array<QComboBox*, 2> Combo_datum_transform{};  // target CRS, transform code
    QPlainTextEdit* Text_datum_transform_remarks = nullptr;
    QLineEdit* Text_datum_transform_name = nullptr;
    QCheckBox* Check_operation_reversible = nullptr;
    QLineEdit* Text_source_projection = nullptr;
    QLineEdit* Text_source_projection_name = nullptr;
    QLineEdit* Text_target_projection = nullptr;
    QLineEdit* Text_target_projection_name = nullptr;
    QLineEdit* Text_datum_transform_method = nullptr;
    QGroupBox* Frame_translate = nullptr;
    QLineEdit* Text_dx = nullptr;
    QLineEdit* Text_dy = nullptr;
    QLineEdit* Text_dz = nullptr;
    QGroupBox* Frame_rotations = nullptr;
    QLineEdit* Text_rx = nullptr;
    QLineEdit* Text_ry = nullptr;
    QLineEdit* Text_rz = nullptr;
    QLineEdit* Text_sc = nullptr;
    QGroupBox* Frame_ordinates = nullptr;
    QLineEdit* Text_ord_1 = nullptr;
    QLineEdit* Text_ord_2 = nullptr;
    QLineEdit* Text_ord_3 = nullptr;
    QPushButton* Command_create_new_datum = nullptr;  // "Add this Datum to Preferences"
    QPushButton* Command_done_datum_transform = nullptr;
    QFrame* Frame_add_datum_to_list = nullptr;
    QLineEdit* Text_description = nullptr;
    QLineEdit* Text_datum_dx = nullptr;
    QLineEdit* Text_datum_dy = nullptr;
    QLineEdit* Text_datum_dz = nullptr;
    QLineEdit* Text_datum_rx = nullptr;
    QLineEdit* Text_datum_ry = nullptr;
    QLineEdit* Text_datum_rz = nullptr;
    QLineEdit* Text_datum_sc = nullptr;
    QLineEdit* Text_new_datum_name = nullptr;
    QPushButton* Command_add_new_datum = nullptr;
    QPushButton* Command_invert_datum_shift = nullptr;
    QPushButton* Command_done_add_datum_to_list = nullptr;

public slots:
    void Form_Load();
    void Combo_EPSG_group_Click();
    void Combo_EPSG_group_list_Click();
    void Command_lookup_epsg_Click();
    void Command_lookup_pcs_code_Click();
    void Command_lookup_epsg_name_Click();
    void Text_EPSG_name_Change();
    void Command_display_mapinfo_Click();
    void Command_add_projection_to_list_Click();
    void Command_modify_projections_Click();
    void Command_done_add_projection_to_list_Click();
    void Command_done_Click();
    void Command_cancel_Click();
    void menu_load_database_Click();

    void Command_View_Datum_Transforms_Click();
    void Combo_datum_transform_Click(int index);
    void Command_create_new_datum_Click();
    void Command_invert_datum_shift_Click();
    void Command_add_new_datum_Click();
    void Command_done_datum_transform_Click();
    void Command_done_add_datum_to_list_Click();

private:
    // The controls of the projection page the datum side covers while it is shown,
    // hidden meanwhile (so neither a click nor the Tab key reaches them) and shown
    // again by its Done.
    std::vector<QWidget*> covered_by_datum_side_;
    void build_controls();
    void build_projection_page();
    void build_bottom_row();
    void build_datum_side();
    void connect_controls();
    void connect_datum_side();
    // Runs the loading steps, reporting a failure with its stage.
    void load_form();
    // Shows CRS row `index` (with a datum) in its group: refills the group's
    // list, which shows it.
    void select_found_crs(int32_t index);
    // Finds the first CRS whose code (EPSG or PCS) is the box's number and
    // shows it; "That code was not located" when none with a datum is found.
    void find_code(const QLineEdit* box, int32_t EPSGProjectedCRS::*field);
    // The CRS's MapInfo CoordSys clause.
    std::string epsg_mapinfo_clause(const EPSGProjectedCRS& crs) const;

    CoordinateSystemRecord epsg_projection_;
    int32_t name_search_position_ = 0;
    DatumTransformEntry current_datum_;
    bool datum_inverted_ = false;
};
