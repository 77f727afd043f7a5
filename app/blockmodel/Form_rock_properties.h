#pragma once
// Form_rock_properties ("Rock Properties"): the editor of the rock-type table. A
// name list picks the rock type on show; a two-column grid shows its description
// and its five property values; clicking a value row opens the row's value,
// minimum and maximum boxes (and the remanence boxes for susceptibility); the
// colour swatch opens the colour chooser. Edits of the rock type on show are
// stored into the table when another is picked, one is added, a list is read or
// saved, and on Done. File > "Read List" and "Save List" read (merging or
// replacing) and write the table as rock-type list files.
#include <QDialog>

#include <array>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QAction;

class Form_rock_properties : public QDialog {
    Q_OBJECT

public:
    explicit Form_rock_properties(QWidget* parent = nullptr);

    // Shows the editor modally.
    static void show_rock_properties(QWidget* parent = nullptr);

    // Refills the name list and selects entry k (limited to the count; negative:
    // entry 1; 0: none), forgetting the rock type on show without storing it.
    void load_rock_types(std::int32_t& k);
    // Stores the rock type on show into its table entry.
    void unload_current_rock_properties();

    QComboBox* Combo_rock_name = nullptr;
    QTableWidget* Grid_properties = nullptr;
    QLineEdit* Text_colour = nullptr;
    QLineEdit* Text_edit = nullptr;
    QGroupBox* Frame_property_bounds = nullptr;
    QGroupBox* Frame_remanence = nullptr;
    std::array<QLineEdit*, 6> Text_property_value{};
    QPushButton* Command_add = nullptr;
    QPushButton* Command_delete = nullptr;
    QPushButton* Command_done = nullptr;
    QAction* menu_read_list = nullptr;
    QAction* menu_save_list = nullptr;

    std::int32_t current_rock = 0;
    std::int32_t current_property = 1;
    std::array<std::array<float, 5>, 6> edit_values{};  // properties 1..5
    std::array<float, 3> edit_remanence{};
    std::int32_t swatch_colour = 0;

public slots:
    void Combo_rock_name_Click();
    void Grid_properties_Click(int row, int column);
    void Text_edit_Change();
    void Text_edit_Hide();
    void Text_property_value_Change(int index);
    void Text_colour_Click();
    void Command_add_Click();
    void Command_delete_Click();
    void Command_done_Click();
    void menu_read_list_Click();
    void menu_save_list_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hide_frames();
    void show_swatch(std::int32_t colour);
    bool filling_ = false;
};
