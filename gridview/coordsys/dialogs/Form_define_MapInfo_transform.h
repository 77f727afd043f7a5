#pragma once
// Form_define_MapInfo_transform, the "Define MapInfo Projection" dialog (its
// caption "Projection Definitions" once loaded). The Planar page offers the
// systems of the MapInfo projection list in two cascading lists, shows the
// chosen system's projection, datum, units and parameters from the built-in
// catalogue, lets the user change them, checks them and turns them into the
// MapInfo CoordSys clause the viewer writes beside an exported raster, with
// the transparency choice. The Vertical page ties a vertical section to map
// coordinates through two scale points, saved to and loaded from .crd files.
//
// Results travel in coordsys_state(): Continue on the Planar page sets
// mapinfo_dialog_result 0 and mapinfo_coordsys; Continue on the Vertical page
// only the result; Cancel sets -1; the close box sets nothing, so the caller's
// 0 stands. The chosen group and system are kept there between openings.
// Built in code from its control table (Arial 8.5 bold, 7060 x 7550 twips).
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Form_define_MapInfo_transform : public QDialog {
    Q_OBJECT

public:
    // Shows the dialog modally without an owner and returns when it closed.
    static void show_modal();

    // Builds the controls, connects them and runs the opening steps.
    explicit Form_define_MapInfo_transform(QWidget* parent = nullptr);

    // ---- the Planar page ----
    // Validates the page: status 0 valid, -1 after the first failure's message
    // (or silently when there are no projection types).
    void check_coordinate_projection_definitions(int32_t& status);
    // Builds the CoordSys clause into `text` and takes the transparency choice.
    void set_mapinfo_projection_string(std::string& text);
    // Shows the chosen system's list entry on the page.
    void load_coordinate_system();

    // ---- the Vertical page ----
    // The scale points back to their defaults (the top edge of the last
    // exported grid), shown.
    void reset_coordinate_transform();
    // Shows the stored scale points, the defaults when they are not valid.
    void load_coordinate_transform_onto_form();
    // Validates the page's boxes and stores them: status -1 after a refused
    // value's message, or silently when the points of a pair lie closer than 1
    // (nothing stored); else 0.
    void unload_coordinate_transform_from_form(int32_t& status);
    // Asks for a .crd file name and writes the two point pairs and the
    // elevation line; status 0 when a file was chosen and written, -1 when the
    // dialog was cancelled or the file could not be written.
    void save_coordinate_file(double& grid_east_1, double& grid_north_1, double& map_east_1, double& map_north_1,
                              double& grid_east_2, double& grid_north_2, double& map_east_2, double& map_north_2,
                              double& elevation_shift, double& elevation_scale, int32_t& status);

    // ---- controls ----
    std::array<QRadioButton*, 2> Option_display_style{};  // "Planar", "Vertical"
    QPushButton* Command_save = nullptr;                   // "Continue"
    QPushButton* Command_cancel = nullptr;

    QFrame* Frame_MapInfo_projection = nullptr;
    QComboBox* Combo_group = nullptr;
    QComboBox* Combo_system = nullptr;
    QLabel* Label_MapInfoString = nullptr;
    QComboBox* Combo_projection = nullptr;
    QComboBox* Combo_datum = nullptr;
    QLineEdit* Text_name = nullptr;
    QLineEdit* Text_region = nullptr;
    QComboBox* Combo_ellipsoid = nullptr;
    std::array<QLineEdit*, 10> Text_datum{};  // hidden: explicit datum values
    QLineEdit* Text_longitude_origin = nullptr;
    QLineEdit* Text_latitude_origin = nullptr;
    QLineEdit* Text_parallel_1 = nullptr;
    QLineEdit* Text_parallel_2 = nullptr;
    QLineEdit* Text_azimuth = nullptr;
    QLineEdit* Text_scale = nullptr;
    QLineEdit* Text_false_east = nullptr;
    QLineEdit* Text_false_north = nullptr;
    QComboBox* Combo_units = nullptr;
    QLineEdit* Text_range = nullptr;
    QPushButton* Command_display_string = nullptr;
    QLineEdit* Text_coordsys = nullptr;
    QCheckBox* Check_Enable_transparency = nullptr;

    QFrame* Frame_coord_transform = nullptr;
    QLineEdit* Text_depth_scale = nullptr;
    std::array<QGroupBox*, 2> Frame_scale_point{};
    std::array<QLineEdit*, 2> Text_grid_east{};
    std::array<QLineEdit*, 2> Text_grid_north{};
    std::array<QLineEdit*, 2> Text_map_east{};
    std::array<QLineEdit*, 2> Text_map_north{};
    QPushButton* Command_use_oblique_baseline = nullptr;
    QPushButton* Command_load_coordinate_file = nullptr;
    QPushButton* Command_save_coordinate_file = nullptr;

public slots:
    void Form_Load();
    void Combo_group_Click();
    void Combo_system_Click();
    void Combo_projection_Click();
    void Combo_datum_Click();
    void Option_display_style_Click();
    void Command_display_string_Click();
    void Command_save_Click();
    void Command_cancel_Click();
    void Command_use_oblique_baseline_Click();
    void Command_load_coordinate_file_Click();
    void Command_save_coordinate_file_Click();

private:
    void build_controls();
    void build_planar_page();
    void build_vertical_page();
    void connect_controls();
    // Selects `index` in a list and runs its Click even when that item was
    // selected already, as the Basic runtime does on an assignment.
    void select_and_click(QComboBox* combo, int index, void (Form_define_MapInfo_transform::*click)());
    // The parameter boxes of a MapInfo projection number, in the clause's order.
    std::vector<QLineEdit*> parameter_boxes(int32_t projection_number) const;
    // The MapInfo projection number of the chosen projection entry; 0 for none.
    int32_t chosen_projection_number() const;
};
