#pragma once
// Form_3D_interp: the interpretation feature editor ("3D Model Interpretion"), a
// modeless window over the current feature (record 0 of the feature table).
//
// Two panels, one shown at a time by the editor mode (Form_3D_interp::state()):
//   full editor (mode 1)   a two-page tab: "Feature Defintions" (type, label,
//                          position, size and angles with their nudge bars, the
//                          tessellation row, the property grid and its editors) and
//                          "Label Defintions" (label size, colour, rotation, offset)
//   quick definition       "Create Drillhole" (mode 2, a Line of width 0.025) or
//                          "Create Fault Plane" (mode 3, a Plate/Dyke of width 100)
// load_interp / load_interp_quick_def copy the feature into the controls;
// check_validity / check_validity_quick_def check what was typed (first failure
// shown, status -1) and on success unload the controls into the feature. Update,
// Done and "Save as New Interpretation Item" hand the feature to the main window
// through editor_hooks(). Geometry is in twips (15 to a pixel).
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/scene/Form_3D_interp_state.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTableWidget;

namespace Form_3D_interp {

// A rock type as the editor copies it: each physical property's value and four
// further numbers (minimum, maximum and two carried), and the remanence.
struct RockTypeProperties {
    std::string name;
    std::array<std::array<float, 5>, 5> properties{};  // [property 0..4][value, min, max, extra, extra]
    std::array<float, 3> remanence{};
};

// What the editor asks of the main window, installed at start-up.
struct EditorHooks {
    // Adds the current feature as a new item chosen in the add-node dialog; item
    // in/out, status below 0 when the user cancelled.
    std::function<void(std::int32_t& item, std::int32_t& status)> add_interpretation_feature;
    // Rebuilds item `item` from the current feature and repaints.
    std::function<void(std::int32_t item)> update_interpretation_feature;
    // The rock-type table in table order.
    std::function<std::vector<RockTypeProperties>()> rock_types;
    // The main window's busy flag is set.
    std::function<bool()> busy;
};
EditorHooks& editor_hooks();

class Form_3D_interp : public QWidget {
public:
    explicit Form_3D_interp(QWidget* parent = nullptr);
    ~Form_3D_interp() override;

    // ---- the Part's public operations ----
    void check_validity_quick_def(std::int32_t& status);
    void unload_interp();
    void unload_interp_quick_def();
    void check_validity(std::int32_t& status);
    void load_interp();
    void load_interp_quick_def();

    // ---- handlers ----
    void Form_Load();
    void Command_update_Click();
    void Command_done_interp_Click();
    void Command_cancel_interp_Click();
    void menu_save_new_item_Click();
    void Command_update_quick_def_Click();
    void Command_done_quick_def_Click();
    void Check_dip_direction_Click();
    void Check_line_Click();
    void Combo_body_type_Click();
    void Grid_properties_Click(int row, int column);
    void Text_edit_commit();
    void Text_edit_multiline_commit();
    void Text_property_value_Change(int index);
    void Text_label_Change();
    void Text_label_colour_Click();
    void Command_copy_properties_Click();
    // Bar 0..6 the vertical bars, 7 the horizontal one; value -1 or 1.
    void nudge(int bar, int value);

    // ---- controls ----
    QMenuBar* menu_bar = nullptr;
    QAction* menu_save_new_item = nullptr;
    QFrame* Frame_interpretation = nullptr;
    QTabWidget* Tab_feature = nullptr;
    QComboBox* Combo_body_type = nullptr;
    QCheckBox* Check_line = nullptr;
    QComboBox* Combo_line_style = nullptr;
    QLineEdit* Text_label = nullptr;
    QLineEdit* Text_east = nullptr;
    QLineEdit* Text_north = nullptr;
    QLineEdit* Text_top = nullptr;
    QFrame* Frame_properties = nullptr;
    QLabel* Label_Length = nullptr;
    QLabel* Label_Width = nullptr;
    QLabel* Label_Depth = nullptr;
    QLabel* Label_Dip = nullptr;
    QLabel* Label_Strike = nullptr;
    QLabel* Label_Plunge = nullptr;
    QLineEdit* Text_Length = nullptr;
    QLineEdit* Text_Width = nullptr;
    QLineEdit* Text_Depth = nullptr;
    QLineEdit* Text_Dip = nullptr;
    QLineEdit* Text_Strike = nullptr;
    QLineEdit* Text_Plunge = nullptr;
    QLabel* Label_Shell_Thickness = nullptr;
    QLineEdit* Text_Shell_Thickness = nullptr;
    QLabel* Label_maxTriangleSize = nullptr;
    QLineEdit* Text_max_triangle_size = nullptr;
    QLabel* Label_end_thickness = nullptr;
    QLineEdit* Text_end_thickness = nullptr;
    QLabel* Label_num_sectors = nullptr;
    QLineEdit* Text_num_sectors = nullptr;
    QLabel* Label_num_segments = nullptr;
    QLineEdit* Text_num_segments = nullptr;
    std::array<QScrollBar*, 7> VScroll_up_down{};
    QScrollBar* HScroll_left_right = nullptr;
    QTableWidget* Grid_properties = nullptr;
    QLineEdit* Text_edit = nullptr;
    QPlainTextEdit* Text_edit_multiline = nullptr;
    QGroupBox* Frame_rock_properties = nullptr;
    QComboBox* Combo_rock_name = nullptr;
    QPushButton* Command_copy_properties = nullptr;
    QGroupBox* Frame_property_bounds = nullptr;
    QGroupBox* Frame_remanence = nullptr;
    std::array<QLineEdit*, 6> Text_property_value{};
    QLineEdit* Text_label_size = nullptr;
    QLineEdit* Text_label_colour = nullptr;
    QLineEdit* Text_label_x_rot = nullptr;
    QLineEdit* Text_label_Y_rot = nullptr;
    QLineEdit* Text_label_z_rot = nullptr;
    QLineEdit* Text_label_x_offset = nullptr;
    QLineEdit* Text_label_y_offset = nullptr;
    QLineEdit* Text_label_z_offset = nullptr;
    QPushButton* Command_update = nullptr;
    QPushButton* Command_cancel_interp = nullptr;
    QPushButton* Command_done_interp = nullptr;
    QLabel* Label_description = nullptr;
    // quick definition
    QFrame* Frame_quick_def = nullptr;
    QLineEdit* Text_label_quick_def = nullptr;
    QLineEdit* Text_east_quick_def = nullptr;
    QLineEdit* Text_north_quick_def = nullptr;
    QLineEdit* Text_top_quick_def = nullptr;
    QLineEdit* Text_length_quick_def = nullptr;
    QLabel* Label_width_quick_def = nullptr;
    QLineEdit* Text_width_quick_def = nullptr;
    QLabel* Label_thickness_quick_def = nullptr;
    QLineEdit* Text_Depth_quick_def = nullptr;
    QLineEdit* Text_dip_quick_def = nullptr;
    QLabel* Label_strike_quick_def = nullptr;
    QLineEdit* Text_strike_quick_def = nullptr;
    QLabel* Label_plunge_quick_def = nullptr;
    QLineEdit* Text_plunge_quick_def = nullptr;
    QCheckBox* Check_dip_direction = nullptr;
    QPushButton* Command_update_quick_def = nullptr;
    QPushButton* Command_cancel_quick_def = nullptr;
    QPushButton* Command_done_quick_def = nullptr;

    // ---- window state ----
    std::array<float, 3> remanence_values{};
    std::array<std::array<float, 5>, 4> property_bounds{};  // [bound 0..3][property 0..4]
    int selected_row = 0;
    int selected_property = 1;
    std::int32_t label_colour = 0xFFFFFF;  // the swatch's colour (red in the low byte)

    // The grid cell's text (row 0..12, column 0..1).
    std::string cell(int row, int column) const;
    void set_cell(int row, int column, const std::string& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void build_quick_def();
    void place(QWidget* w, int left, int top, int width, int height = 315);
    QLineEdit* box(QWidget* parent, int left, int top, int width);
    QLabel* caption(QWidget* parent, const char* text, int left, int top, int width = 0);
    bool end_point_mode() const;
    void show_swatch();
    void close_editor(std::int16_t dialog_result);
    bool filling_ = false;
};

// The open editor, or nullptr.
Form_3D_interp* open_editor();
// Shows the editor for the current feature in the mode of state(), modeless.
Form_3D_interp* show_editor(QWidget* parent);
// Unloads an open editor (its mode goes back to closed).
void unload_editor();

} // namespace Form_3D_interp
