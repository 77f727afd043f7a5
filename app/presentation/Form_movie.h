#pragma once
// Form_movie, the "Movie Maker": the editor of the movie (Module_movie). The
// events stand in a grid; one event at a time is edited in a panel laid over the
// grid, whose part for the event's mode takes a viewpoint or a rotation from the
// 3D view or from another event, an item from the tree of graphic items, or a
// clip plane. The window opens and saves movie definition files and plays or
// records the movie. It is modeless: the 3D view stays live while it is open.
//
// The panel edits movie_events(0), the buffer; storing the edit copies the buffer
// onto its event. Tree nodes carry their item's index in their keys ("Item_" &
// index), so an event names the right item whatever free slots lie before it.
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;
class VBTreeView;

class Form_movie : public QMainWindow {
    Q_OBJECT

public:
    explicit Form_movie(QWidget* parent = nullptr);
    ~Form_movie() override;

    // The main window's part: refresh (and focus) the 3D view, and what its
    // focus handler clears (the animation and mouse-drag flags).
    std::function<void()> refresh_main_view;
    std::function<void()> clear_main_window_flags;

    // ---- public operations ------------------------------------------------------
    void display_current_event();
    void load_current_viewpoint();
    void load_movie_defintions();
    void validate_movie_event(std::int32_t& ierr);

    // ---- handlers (called by the controls; tests call them too) ------------------
    void Grid_movie_DblClick(int row);
    void Grid_movie_RightClick(int row);
    void Command_edit_event_Click();
    void Command_done_event_Click();
    void Command_cancel_event_Click();
    void Command_Done_Click();
    void Command_Play_Movie_Click(int index);
    void Command_define_viewpoint_Click(int index);
    void Command_restore_view_Click(int index);
    void Command_define_rotation_Click(int index);
    void Combo_event_Click();
    void Combo_clipping_type_Click();
    void Combo_movie_event_Click();
    void Text_ScaleFactor_Change();
    void Text_ViewerX_Change(int index);
    void Text_ViewQuat_Change(int index);
    void Text_RotQuat_Change(int index);
    void Menu_file_open_Click();
    void menu_file_save_Click();
    void menu_exit_Click();
    void menu_initial_viewpoint_Click();
    void menu_clear_list_Click();
    void menu_sort_list_Click();
    void menu_remove_overlaps_Click();
    void mnuEdit_Click(int index);

    // ---- controls -------------------------------------------------------------
    QTableWidget* Grid_movie = nullptr;
    std::array<QPushButton*, 2> Command_Play_Movie{};
    std::array<QPushButton*, 5> Command_define_viewpoint{};
    QPushButton* Command_edit_event = nullptr;
    QLineEdit* Text_FramesPerSecond = nullptr;
    QPushButton* Command_Done = nullptr;

    QFrame* Frame_event = nullptr;
    QLineEdit* Text_description = nullptr;
    QComboBox* Combo_event = nullptr;
    QLineEdit* Text_start_time = nullptr;
    QLineEdit* Text_duration = nullptr;
    QComboBox* Combo_movie_event = nullptr;
    QPushButton* Command_cancel_event = nullptr;
    QPushButton* Command_done_event = nullptr;

    QFrame* Frame_viewpoint = nullptr;
    QLineEdit* Text_ScaleFactor = nullptr;
    std::array<QLineEdit*, 3> Text_ViewerX{};
    QComboBox* Combo_display_viewpoint = nullptr;
    std::array<QLineEdit*, 4> Text_ViewQuat{};
    std::array<QLabel*, 8> Label_quat{};
    std::array<QPushButton*, 2> Command_restore_view{};

    QFrame* Frame_rotation = nullptr;
    std::array<QPushButton*, 3> Command_define_rotation{};
    QComboBox* Combo_display_rotation = nullptr;
    std::array<QLineEdit*, 4> Text_RotQuat{};

    QFrame* Frame_item = nullptr;
    VBTreeView* Tree_movie_display_list = nullptr;
    std::array<QRadioButton*, 2> Option_modify_item{};
    QComboBox* Combo_offset_method = nullptr;
    QLineEdit* Text_offset = nullptr;
    QCheckBox* Check_turn_item_off = nullptr;

    QFrame* Frame_clipping = nullptr;
    QComboBox* Combo_clipping_type = nullptr;
    QLineEdit* Text_clip_offset = nullptr;
    QLineEdit* Text_clip_slice = nullptr;
    QCheckBox* Check_reset_clipping = nullptr;
    QLineEdit* Text_clip_min = nullptr;
    QLineEdit* Text_clip_max = nullptr;
    QLineEdit* Text_clip_range = nullptr;

    QMenu* menu_file = nullptr;
    QMenu* menu_edit = nullptr;
    QAction* Menu_file_open = nullptr;
    QAction* menu_file_save = nullptr;
    QAction* menu_exit = nullptr;
    QAction* menu_initial_viewpoint = nullptr;
    QAction* menu_clear_list = nullptr;
    QAction* menu_sort_list = nullptr;
    QAction* menu_remove_overlaps = nullptr;
    QMenu* mnuPopup = nullptr;
    std::array<QAction*, 5> mnuEdit{};

    // Window state.
    bool initial_view_mode = false;
    std::int32_t current_event_index = 0;
    bool loading = false;

    // The item of a tree node (its key's index); -1 for none.
    std::int32_t item_of_node(std::int32_t node) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void build_tree();
    void show_panel(bool shown);
    // Initial-view mode shows the viewpoint panel alone, at the top of the
    // editing panel over the event fields; otherwise it lies below them.
    void place_viewpoint_panel(bool over_event_fields);
    // The grid's Description column at half the grid's width.
    void size_grid_columns();
    void refresh_main();
    void fill_quaternion_fields(const std::array<double, 4>& q, int view_as, const std::array<QLineEdit*, 4>& fields,
                                int first_label);
    void edit_quaternion(std::array<double, 4>& q, int view_as, const std::array<QLineEdit*, 4>& fields, int index);
    std::int32_t ask_event_index();
    void read_viewpoint();
    void sort_events();
    void set_caption_from_file();
};
