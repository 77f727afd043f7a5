#pragma once
// Form_drillhole_data_display: the small modeless "Drillhole Data" window that
// shows one drill-hole interval picked in Identify mode: the hole, the interval
// number, the snapping field's name and value, and the picked position.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace sections {

struct DrillholeDataDisplay;

class Form_drillhole_data_display : public QDialog {
    Q_OBJECT

public:
    explicit Form_drillhole_data_display(QWidget* parent = nullptr);
    void show_interval(const DrillholeDataDisplay& data);

    QLineEdit* Text_label = nullptr;
    QLineEdit* Text_interval = nullptr;
    QLabel* Label_field = nullptr;
    QLineEdit* Text_field_value = nullptr;
    QLineEdit* Text_x = nullptr;
    QLineEdit* Text_y = nullptr;
    QLineEdit* Text_z = nullptr;
};

// Shows the interval in the one window, making it when closed.
Form_drillhole_data_display* show_drillhole_data(const DrillholeDataDisplay& data);
// Closes the window when it is open.
void close_drillhole_data();

} // namespace sections
