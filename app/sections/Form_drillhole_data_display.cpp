/*
 * Shows one picked drill-hole interval in a single small window that is reused from pick to pick.
 * show_drillhole_data makes the window on first use, fills it through show_interval and brings it
 * up, while close_drillhole_data closes it if there is one. Both reach it through one guarded
 * static pointer, which returns to null once the closed window is deleted.
 */
#include "app/sections/Form_drillhole_data_display.h"

#include "app/sections/DigitisingStep.h"
#include "base/BasicNumbers.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace sections {

Form_drillhole_data_display::Form_drillhole_data_display(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_drillhole_data_display");
    setWindowTitle("Drillhole Data");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto box = [this](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(name);
        // The boxes only display; read-only still lets the user select and copy the text.
        b->setReadOnly(true);
        return b;
    };
    Text_label = box("Text_label");
    Text_interval = box("Text_interval");
    Label_field = new QLabel(this);
    Label_field->setObjectName("Label_field");
    Text_field_value = box("Text_field_value");
    Text_x = box("Text_x"), Text_y = box("Text_y"), Text_z = box("Text_z");
    auto* grid = new QGridLayout(this);
    grid->addWidget(Text_label, 0, 0, 1, 2);
    grid->addWidget(new QLabel("Interval"), 1, 0), grid->addWidget(Text_interval, 1, 1);
    grid->addWidget(Label_field, 2, 0), grid->addWidget(Text_field_value, 2, 1);
    grid->addWidget(new QLabel("X"), 3, 0), grid->addWidget(Text_x, 3, 1);
    grid->addWidget(new QLabel("Y"), 4, 0), grid->addWidget(Text_y, 4, 1);
    grid->addWidget(new QLabel("Z"), 5, 0), grid->addWidget(Text_z, 5, 1);
    // 2670 x 3210 twips at 15 twips a pixel.
    setFixedSize(178, 214);
}

void Form_drillhole_data_display::show_interval(const DrillholeDataDisplay& d) {
    Text_label->setText(QString::fromStdString(d.hole));
    Text_interval->setText(QString::fromStdString(d.interval));
    Label_field->setText(QString::fromStdString(d.field_name));
    Text_field_value->setText(QString::fromStdString(d.field_value));
    Text_x->setText(QString::fromStdString(base::Format(d.position[0], "0.00")));
    Text_y->setText(QString::fromStdString(base::Format(d.position[1], "0.00")));
    Text_z->setText(QString::fromStdString(base::Format(d.position[2], "0.00")));
}

namespace {

// A QPointer is cleared by Qt when its window is destroyed, so testing it tells whether a new
// window is needed. A plain pointer would dangle after the user closed the window.
QPointer<Form_drillhole_data_display>& open_window() {
    static QPointer<Form_drillhole_data_display> window;
    return window;
}

} // namespace

void close_drillhole_data() {
    if (open_window()) open_window()->close();
}

Form_drillhole_data_display* show_drillhole_data(const DrillholeDataDisplay& data) {
    QPointer<Form_drillhole_data_display>& window = open_window();
    if (!window) {
        window = new Form_drillhole_data_display;
        // The window has no parent to delete it, so closing it must free it; that deletion is also
        // what empties the guarded pointer.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Filled before being shown, so a new window never appears with empty boxes.
    window->show_interval(data);
    window->show();
    return window.data();
}

} // namespace sections
