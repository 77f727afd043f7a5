#include "app/presentation/Form_VRML.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "app/presentation/Form_VRML_state.h"
#include "app/view3d/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

namespace {

constexpr const char* kValidationTitle = "3D Model Viewer";
constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};

} // namespace

Form_VRML_dialog::Form_VRML_dialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Mesh definitions");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Major Mesh Interval", this), 0, 1);
    grid->addWidget(new QLabel("Number of intermediate lines", this), 0, 2);
    for (int a = 0; a < 3; ++a) {
        grid->addWidget(new QLabel(kAxisNames[a], this), a + 1, 0);
        Text_major_interval[static_cast<size_t>(a)] = new QLineEdit(this);
        Text_intermediate_lines[static_cast<size_t>(a)] = new QLineEdit(this);
        grid->addWidget(Text_major_interval[static_cast<size_t>(a)], a + 1, 1);
        grid->addWidget(Text_intermediate_lines[static_cast<size_t>(a)], a + 1, 2);
    }
    Command_done = new QPushButton("Done", this);
    Command_cancel = new QPushButton("Cancel", this);
    grid->addWidget(Command_done, 4, 1);
    grid->addWidget(Command_cancel, 4, 2);
    connect(Command_done, &QPushButton::clicked, this, &Form_VRML_dialog::Command_done_Click);
    connect(Command_cancel, &QPushButton::clicked, this, &Form_VRML_dialog::Command_cancel_Click);
    show_stored_values();
}

void Form_VRML_dialog::show_modal(QWidget* parent) {
    Form_VRML_dialog dialog(parent);
    dialog.exec();
}

void Form_VRML_dialog::show_stored_values() {
    const view3d::MeshDefinitions& mesh = view3d::mesh_definitions();
    for (size_t a = 0; a < 3; ++a) {
        Text_major_interval[a]->setText(QString::fromStdString(base::CStr(mesh[a].MajorInterval)));
        Text_intermediate_lines[a]->setText(QString::fromStdString(base::CStr(mesh[a].IntermediateLines)));
    }
}

bool Form_VRML_dialog::mesh_page_done() {
    view3d::MeshDefinitions edited = view3d::mesh_definitions();
    const view3d::MeshDefinitions& stored = view3d::mesh_definitions();
    for (size_t a = 0; a < 3; ++a) {
        const std::string axis = kAxisNames[a];
        struct Box {
            QLineEdit* edit;
            const char* word;
            std::string stored_text;
        };
        const Box boxes[2] = {
            {Text_major_interval[a], "Major ", base::CStr(stored[a].MajorInterval)},
            {Text_intermediate_lines[a], "Minor ", base::CStr(stored[a].IntermediateLines)},
        };
        for (int k = 0; k < 2; ++k) {
            const std::string text = boxes[k].edit->text().toStdString();
            const char* fault = nullptr;
            double value = 0;
            if (!base::IsNumeric(text)) {
                fault = " interval is not valid";
            } else {
                value = base::CDbl(text);
                if (value < 0) fault = " interval cannot be negative";
            }
            if (fault != nullptr) {
                platform::ui().message_box(boxes[k].word + axis + fault, platform::vbOKOnly, kValidationTitle);
                boxes[k].edit->setText(QString::fromStdString(boxes[k].stored_text));
                return false;
            }
            try {
                if (k == 0)
                    edited[a].MajorInterval = static_cast<float>(value);
                else
                    edited[a].IntermediateLines = base::CLng(value);
            } catch (const base::BasicOverflow&) {
                platform::ui().message_box(boxes[k].word + axis + " interval is not valid", platform::vbOKOnly,
                                           kValidationTitle);
                boxes[k].edit->setText(QString::fromStdString(boxes[k].stored_text));
                return false;
            }
        }
    }
    view3d::mesh_definitions() = edited;
    Form_VRML::state().VRMLDialogResult = 0;
    return true;
}

void Form_VRML_dialog::Command_done_Click() {
    if (mesh_page_done()) accept();
}

void Form_VRML_dialog::Command_cancel_Click() {
    Form_VRML::state().VRMLDialogResult = -1;
    reject();
}
