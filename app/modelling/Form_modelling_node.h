#pragma once
// Form_modelling_node ("3D Modelling"): the modal editor of a UBC modelling node
// (the slot current_modelling_node). Every accepted entry goes into the node record
// at once; closing keeps everything. Its pages:
//   "&General definitions"  the mesh file (choose, create), the topography,
//                           magnetic and gravity grids with their offsets and
//                           regional fields, and the model and bounds files
//   "Model Layers"          up to 32 layers: name, active, thickness, edge
//                           softness and rock type, edited in place
//   "Survey Lines"          the survey-line tree: line lists, point-data and IP
//                           lines, station sampling
// Menus "Save definitions" (the node folders of every node) and "Define Rock Types".
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/modelling/Module_inversion_modelling_model.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QAction;
class VBTreeView;
class GridViewer;

class Form_modelling_node : public QDialog {
    Q_OBJECT

public:
    explicit Form_modelling_node(QWidget* parent = nullptr);
    ~Form_modelling_node() override;

    // Shows the editor of the current node modally.
    static void show_modelling_node(QWidget* parent = nullptr);

    // Loads grid g of the node into the window's grid sampler; status 0 when loaded.
    void load_grid_onto_form(std::int16_t grid, std::int32_t& status);
    // Fills the rock-type list and works out each layer's rock index.
    void load_rock_properties();
    // Rebuilds the survey-line tree from the node's table.
    void load_survey_lines();
    // Samples the node's grids at the stations of survey item `item`.
    void evaluate_dtm_and_data(std::int32_t item);

    // The grid sampler (tests put their own in).
    void set_grid_sampler(std::unique_ptr<Module_inversion_modelling::ModelGridSampler> sampler);

    // Controls.
    QTabWidget* Tab_modelling_node = nullptr;
    QGroupBox* Frame_mesh_file = nullptr;
    QLineEdit* Text_UBC_mesh_file = nullptr;
    QPushButton* Command_select_mesh_file = nullptr;
    QPushButton* Command_create_mesh_file = nullptr;
    std::array<QGroupBox*, 3> Frame_grid_file{};
    std::array<QLineEdit*, 3> Text_model_grid_file{};
    std::array<QPushButton*, 3> Command_select_model_grid{};
    std::array<QPushButton*, 3> Command_view_grid_file{};
    // The grid viewer's frame: hidden, it covers the whole window between "View
    // Grid File" and its "Done"; the window samples its grids through the viewer.
    QWidget* Frame_image_display = nullptr;
    GridViewer* GridView_model_grid = nullptr;
    QPushButton* Command_done_image = nullptr;
    std::array<QLineEdit*, 3> Text_sensor_height{};
    std::array<QLineEdit*, 3> Text_regional_field{};
    std::array<QLineEdit*, 5> Text_regional_background{};
    QCheckBox* Check_layers_under_topo = nullptr;
    QGroupBox* Frame_model = nullptr;
    QComboBox* Combo_model_type = nullptr;
    QCheckBox* Check_use_topo = nullptr;
    QCheckBox* Check_use_default_limits = nullptr;
    QComboBox* Combo_overlap_warning = nullptr;
    QComboBox* Combo_overlap_priority = nullptr;
    std::array<QPushButton*, 2> Command_create_model_file{};
    QTableWidget* Grid_layers = nullptr;
    QLineEdit* Text_edit = nullptr;
    QComboBox* Combo_rock_name = nullptr;
    QPushButton* Command_insert_layer = nullptr;
    QPushButton* Command_delete_layer = nullptr;
    VBTreeView* TreeView_display_list = nullptr;
    std::array<QPushButton*, 4> Command_add_item{};
    QGroupBox* Frame_line_item = nullptr;
    QLineEdit* Text_line_name = nullptr;
    QLineEdit* Text_line_type = nullptr;
    QLineEdit* Text_line_data_type = nullptr;
    QLineEdit* Text_lines_num = nullptr;
    QLineEdit* Text_lines_points = nullptr;
    QPushButton* Command_calculate_dtm_and_data = nullptr;
    QPushButton* Command_done = nullptr;
    QProgressBar* ProgressBar_load_ubc_model = nullptr;
    QAction* menu_file_save = nullptr;
    QAction* menu_define_rock_types = nullptr;

    // The layer grid's current row (layer) and column, and the new-layer flag.
    std::int32_t current_layer_row = 0;
    std::int32_t current_layer_column = 0;
    bool new_layer_entry = false;
    // The selected survey-tree node (-1 none), its text and key, and the item.
    std::int32_t selected_survey_node = -1;
    std::string selected_survey_text;
    std::string selected_survey_key;
    std::int32_t current_survey_item = 0;
    std::int32_t current_item_kind = 0;
    std::int32_t current_data_type = 0;

public slots:
    void Command_done_Click();
    void Command_select_mesh_file_Click();
    void Command_select_model_grid_Click(int grid);
    void Command_view_grid_file_Click(int grid);
    void Command_done_image_Click();
    void Text_sensor_height_Change(int index);
    void Text_regional_field_Change(int index);
    void Text_regional_background_Change(int index);
    void Check_layers_under_topo_Click();
    // Row: the layer (1..32); column 1..5 (0 the number column).
    void Grid_layers_Click(int row, int column);
    void Text_edit_Change();
    void Text_edit_LostFocus();
    void Combo_rock_name_Click();
    void Command_insert_layer_Click();
    void Command_delete_layer_Click();
    void TreeView_display_list_NodeClick(std::int32_t node);
    void TreeView_display_list_NodeCheck(std::int32_t node);
    void Command_add_item_Click(int index);
    void Command_calculate_dtm_and_data_Click();
    void Command_create_mesh_file_Click();
    void Command_create_model_file_Click(int index);
    void menu_file_save_Click();
    void menu_define_rock_types_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_general_page(QWidget* page);
    void build_image_display();
    void build_layer_page(QWidget* page);
    void build_survey_page(QWidget* page);
    void Form_Load();
    void read_grid_header(int grid);
    void write_layer_row(std::int32_t row);
    void open_text_editor();
    void place_over_cell(QWidget* editor);
    void add_line_list();
    void add_survey_lines(int index);
    void set_value_text(QLineEdit* box, const std::string& text);

    std::unique_ptr<Module_inversion_modelling::ModelGridSampler> sampler_;
    bool loading_ = false;
    bool creating_model_ = false;
};
