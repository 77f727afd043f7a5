#pragma once
// Form_VPMG_model ("VPMG Model"): chooses a VPmg model file, shows its first 256
// lines, reads it as a model of a chosen data type, shows its header and layer
// table, and writes it again as a VPmg model or as a UBC mesh and model. The model
// read is kept by vpmg::vpmg_model() for the whole run, so that the window shows it
// again when reopened. Modeless.
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

#include "app/blockmodel/VPmgModel.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class Form_VPMG_model : public QDialog {
    Q_OBJECT

public:
    explicit Form_VPMG_model(QWidget* parent = nullptr);

    // Opens the window without waiting for it (the node editor of kind-1 nodes).
    static Form_VPMG_model* show_vpmg_model(QWidget* parent = nullptr);

    void Form_Load();
    void load_vpmg_header_onto_form();
    void load_vpmg_layer_parameters(std::int32_t invmeth, const vpmg::VPmgModel& model, QTableWidget* grdLayer);

    // Limit boxes, in order: minimum and maximum easting, minimum and maximum
    // northing, x and y cell size, cells per row, number of rows.
    enum Limit : int { kXMin, kXMax, kYMin, kYMax, kDx, kDy, kCells, kRows, kLimitCount };

    QLineEdit* Text_model_file = nullptr;
    QPushButton* Command_select_model_file = nullptr;
    QComboBox* Combo_inversion_method = nullptr;
    QPushButton* Command_toggle_view = nullptr;
    QPushButton* Command_load_model_data = nullptr;
    QStackedWidget* View_stack = nullptr;
    QPlainTextEdit* Text_data_file = nullptr;
    std::array<QLineEdit*, kLimitCount> Text_limit{};
    QLineEdit* Text_title = nullptr;
    QLineEdit* Text_zsurf = nullptr;
    QLabel* Label_backden = nullptr;
    QLineEdit* Text_backden = nullptr;
    QComboBox* Combo_ibackg = nullptr;
    QLabel* Label_fix = nullptr;
    QComboBox* Combo_fix = nullptr;
    QComboBox* Combo_minel = nullptr;
    QLineEdit* Text_elmin = nullptr;
    QComboBox* Combo_imask = nullptr;
    QLineEdit* Text_distmask = nullptr;
    QTableWidget* Grid_layers = nullptr;
    std::array<QPushButton*, 2> Command_save_model{};
    QPushButton* Command_done = nullptr;

    // The ELMIN value the box shows; nothing sets it.
    float elmin = 0.0f;

public slots:
    void Command_select_model_file_Click();
    void Command_toggle_view_Click();
    void Combo_inversion_method_Click();
    void Command_load_model_data_Click();
    void Command_save_model_Click(int index);
    void Command_done_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
