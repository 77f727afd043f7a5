#pragma once
// Form_section_digitise: the modeless "Digitised Data" window beside digitising.
// It lists the digitised points one at a time, deletes points and facets,
// pauses, resumes and stops digitising, holds the display, snapping and move
// options, reads and writes digitised data files and sessions, and turns the
// points into a graphic item. Its decisions are plain methods; the handlers only
// gather the controls' values.
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;

namespace sections {

class Form_section_digitise : public QWidget {
    Q_OBJECT

public:
    explicit Form_section_digitise(QWidget* parent = nullptr);
    ~Form_section_digitise() override;

    // Makes point n current and shows it (nothing but the caption for n out of range).
    void update_selected_digitised_location_paper(std::int32_t n);
    // The sessions under "Section Digitising" and the "Digitising sessions" menu.
    void load_digitising_list();
    // force 1: the whole session under its item and parent names (path receives the
    // ".3dp" path); otherwise only the ".3dp" at path. False after a failure (shown).
    bool save_digitised_data(std::int32_t force, std::string& path);
    // Reads a ".3dp" and the ".def" beside it. With `discard_current` the points
    // held are dropped first, but only once both files were read whole: a
    // refused read leaves the points (and the window's count) as they were.
    void read_digitised_data_file(const std::string& path, bool discard_current = false);
    // Refills every control from the state (the window's load routine).
    void load_form();

    // ---- controls -------------------------------------------------------------------
    QGroupBox* Frame_coords = nullptr;
    QScrollBar* VScroll_section_digitise = nullptr;
    QLineEdit* Text_x = nullptr;
    QLineEdit* Text_y = nullptr;
    QLineEdit* Text_z = nullptr;
    QLineEdit* Text_label = nullptr;
    std::array<QPushButton*, 2> Command_pause_digitising{};
    QPushButton* Command_delete_all_points = nullptr;
    QFrame* Frame_point_mode = nullptr;
    QPushButton* Command_section_delete_point = nullptr;
    QPushButton* Command_delete_last_polygon = nullptr;
    QLineEdit* Text_point_size = nullptr;
    QPushButton* Text_point_colour = nullptr;
    QLineEdit* Text_snap_distance = nullptr;
    QLineEdit* Text_section_parent = nullptr;
    QLineEdit* Text_section_name = nullptr;
    QLineEdit* Text_Orvelle_point_size = nullptr;
    QPushButton* Text_Orvelle_point_colour = nullptr;
    QLineEdit* Text_Orvelle_transparency = nullptr;
    QCheckBox* Check_colour_by_elevation = nullptr;
    QLineEdit* Text_min_elevation = nullptr;
    QLineEdit* Text_max_elevation = nullptr;
    QLabel* Label_max_side_length = nullptr;
    QLineEdit* Text_max_side_length = nullptr;
    QCheckBox* Check_close_at_edge = nullptr;
    QLineEdit* Text_edge_padding = nullptr;
    std::array<QPushButton*, 2> Command_display_facets{};
    QCheckBox* Check_show_only_selected_intervals = nullptr;
    QCheckBox* Check_show_only_selected_intervals_Orvelle = nullptr;
    QScrollBar* HScroll_x = nullptr;
    QScrollBar* HScroll_y = nullptr;
    QScrollBar* VScroll_z = nullptr;
    QLineEdit* Text_step_distance = nullptr;
    QCheckBox* Check_move_to_break = nullptr;
    QGroupBox* Frame_drillhole_snap_options = nullptr;
    QCheckBox* Check_do_drillhole_snap = nullptr;
    QCheckBox* Check_do_drillhole_snap_field = nullptr;
    QComboBox* Combo_drillhole_snap_field = nullptr;
    QComboBox* Combo_drillhole_snap_value = nullptr;
    QLineEdit* Text_snap_value_colour = nullptr;
    QFrame* Frame_snap_value = nullptr;
    QComboBox* Combo_snap_value_operator = nullptr;
    QLineEdit* Text_snap_value = nullptr;
    QComboBox* Combo_drillhole_snap_action = nullptr;
    QLineEdit* Text_default_separation = nullptr;
    QPushButton* Command_drillhole_generate_surface = nullptr;
    QMenuBar* menu_bar = nullptr;
    QAction* menu_save_digitised_data = nullptr;
    QAction* menu_read_digitised_data = nullptr;
    QAction* menu_read_drillhole_digitised_data = nullptr;
    QMenu* menu_digitising_sessions = nullptr;
    std::vector<QAction*> menu_digitising_file;

    // The "Section Digitising" item the graphic items go under.
    std::int32_t base_index() const { return base_index_; }

public slots:
    void Command_pause_digitising_Click(int index);
    void Command_delete_all_points_Click();
    void Command_section_delete_point_Click();
    void Command_delete_last_polygon_Click();
    void VScroll_section_digitise_Change();
    void Text_option_Change(QLineEdit* box);
    void Text_colour_Click(QPushButton* box);
    void Check_do_drillhole_snap_Click();
    void Check_do_drillhole_snap_field_Click();
    void Check_show_only_selected_intervals_Click();
    void Check_show_only_selected_intervals_Orvelle_Click();
    void Combo_drillhole_snap_field_Click();
    void Combo_drillhole_snap_value_Click();
    void Combo_snap_value_operator_Click();
    void Combo_drillhole_snap_action_Click();
    void Command_drillhole_generate_surface_Click();
    void HScroll_Change(int axis);
    void VScroll_z_Change();
    void menu_save_digitised_data_Click();
    void menu_read_digitised_data_Click();
    void menu_read_drillhole_digitised_data_Click();
    void menu_digitising_file_Click(int index);
    void Command_display_facets_Click(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_controls();
    void clear_point_boxes();
    void set_colour_box(QPushButton* box, std::int32_t colour);
    void request_repaint_if_points();
    void apply_session(const struct DigitisingSession& session);
    void fill_snapping_frame();
    void repaint_now();

    std::int32_t base_index_ = -1;
};

// The open window, nullptr when closed.
Form_section_digitise* digitise_window();
// Shows the window, making it when closed.
Form_section_digitise* show_digitise_window();

} // namespace sections
