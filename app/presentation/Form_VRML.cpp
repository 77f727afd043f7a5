#include "app/presentation/Form_VRML.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/scene/Form_VRML_state.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

namespace {

constexpr const char* kValidationTitle = "3D Model Viewer";
constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};
// The view distance the world-scale page leaves is never below this.
constexpr float kLeastViewDistance = 10.0f;

QString text_of(double value) { return QString::fromStdString(base::CStr(value)); }

// A number in `box`, or a message naming it (the dialog stays open).
bool read_number(QLineEdit* box, const std::string& name, double& value) {
    const std::string text = box->text().toStdString();
    if (base::IsNumeric(text)) {
        if (const std::optional<double> v = base::try_CDbl(text); v && std::isfinite(*v)) {
            value = *v;
            return true;
        }
    }
    platform::ui().message_box(name + " is not valid", platform::vbOKOnly, kValidationTitle);
    box->setFocus();
    return false;
}

} // namespace

Form_VRML_dialog::Form_VRML_dialog(QWidget* parent) : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    pages = new QStackedWidget(this);
    pages->addWidget(build_world_scale_page());
    pages->addWidget(build_mesh_page());
    pages->addWidget(build_block_mesh_page());
    layout->addWidget(pages);
    auto* buttons = new QHBoxLayout;
    Command_done = new QPushButton("Done", this);
    Command_cancel = new QPushButton("Cancel", this);
    // Enter in a box takes that box; it does not close the dialog.
    Command_done->setAutoDefault(false);
    Command_cancel->setAutoDefault(false);
    buttons->addWidget(Command_done);
    buttons->addWidget(Command_cancel);
    layout->addLayout(buttons);
    connect(Command_done, &QPushButton::clicked, this, &Form_VRML_dialog::Command_done_Click);
    connect(Command_cancel, &QPushButton::clicked, this, &Form_VRML_dialog::Command_cancel_Click);

    const std::int32_t mode = Form_VRML::state().VRMLDialogMode;
    const int page = mode >= 0 && mode <= Form_VRML::kBlockModelMeshPage ? mode : Form_VRML::kWorldScalePage;
    pages->setCurrentIndex(page);
    static constexpr const char* kCaptions[] = {kWorldScaleCaption, kMeshCaption, kBlockMeshCaption};
    setWindowTitle(kCaptions[page]);
    show_stored_values();
}

QWidget* Form_VRML_dialog::build_mesh_page() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("Major Mesh Interval", page), 0, 1);
    grid->addWidget(new QLabel("Number of intermediate lines", page), 0, 2);
    for (int a = 0; a < 3; ++a) {
        grid->addWidget(new QLabel(kAxisNames[a], page), a + 1, 0);
        Text_major_interval[static_cast<size_t>(a)] = new QLineEdit(page);
        Text_intermediate_lines[static_cast<size_t>(a)] = new QLineEdit(page);
        grid->addWidget(Text_major_interval[static_cast<size_t>(a)], a + 1, 1);
        grid->addWidget(Text_intermediate_lines[static_cast<size_t>(a)], a + 1, 2);
    }
    return page;
}

QWidget* Form_VRML_dialog::build_world_scale_page() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("World plot Scale", page), 0, 0);
    Text_plot_scale = new QLineEdit(page);
    Text_plot_scale->setObjectName("Text_plot_scale");
    grid->addWidget(Text_plot_scale, 0, 1, 1, 3);
    grid->addWidget(new QLabel("Coordinate Origin", page), 1, 0);
    for (int a = 0; a < 3; ++a) {
        QLineEdit*& box = Text_origin[static_cast<size_t>(a)];
        box = new QLineEdit(page);
        box->setObjectName(QString("Text_origin_%1").arg(kAxisNames[a]));
        box->setToolTip(QString("World %1 origin").arg(kAxisNames[a]));
        box->installEventFilter(this);
        grid->addWidget(box, 1, a + 1);
        connect(box, &QLineEdit::editingFinished, this, [this, a] { origin_box_done(a); });
    }
    grid->addWidget(new QLabel("Label text size", page), 2, 0);
    Text_text_size = new QLineEdit(page);
    Text_text_size->setObjectName("Text_text_size");
    grid->addWidget(Text_text_size, 2, 1, 1, 3);
    return page;
}

QWidget* Form_VRML_dialog::build_block_mesh_page() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    const char* headings[] = {"Minimum", "Maximum", "Cell size", "Number of cells"};
    for (int c = 0; c < 4; ++c) grid->addWidget(new QLabel(headings[c], page), 0, c + 1);
    for (int a = 0; a < 3; ++a) {
        const auto s = static_cast<size_t>(a);
        grid->addWidget(new QLabel(kAxisNames[a], page), a + 1, 0);
        for (auto* boxes : {&Text_mesh_min, &Text_mesh_max, &Text_cell_size, &Text_cell_count})
            (*boxes)[s] = new QLineEdit(page);
        grid->addWidget(Text_mesh_min[s], a + 1, 1);
        grid->addWidget(Text_mesh_max[s], a + 1, 2);
        grid->addWidget(Text_cell_size[s], a + 1, 3);
        grid->addWidget(Text_cell_count[s], a + 1, 4);
    }
    return page;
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
    const view3d::WorldDisplay& w = view3d::world_display();
    Text_plot_scale->setText(text_of(w.PlotScale));
    for (size_t a = 0; a < 3; ++a) Text_origin[a]->setText(text_of(w.WorldOrigin[a]));
    Text_text_size->setText(text_of(w.TextSize));
    const Form_VRML::State& request = Form_VRML::state();
    for (size_t a = 0; a < 3; ++a) {
        Text_mesh_min[a]->setText(text_of(request.MeshMinValues[a]));
        Text_mesh_max[a]->setText(text_of(request.MeshMaxValues[a]));
        Text_cell_size[a]->setText(text_of(request.MeshCellSizes[a]));
        Text_cell_count[a]->setText(QString::number(request.MeshCellCounts[a]));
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

void Form_VRML_dialog::origin_box_done(int axis) {
    const auto a = static_cast<size_t>(axis);
    view3d::WorldDisplay& w = view3d::world_display();
    QLineEdit* box = Text_origin[a];
    const std::string text = box->text().toStdString();
    const std::optional<double> value = base::IsNumeric(text) ? base::try_CDbl(text) : std::nullopt;
    if (!value || !std::isfinite(*value)) {
        QApplication::beep();
        box->setText(text_of(w.WorldOrigin[a]));
        return;
    }
    w.WorldOrigin[a] = *value;
    view3d::rescale_axis(w, static_cast<std::size_t>(a));
}

bool Form_VRML_dialog::world_scale_page_done() {
    // Origin boxes still being edited are taken as if they had been left.
    for (int a = 0; a < 3; ++a) origin_box_done(a);
    double plot_scale = 0, text_size = 0;
    if (!read_number(Text_plot_scale, "The world plot scale", plot_scale)) return false;
    if (!(plot_scale > 0.0) || !std::isfinite(100.0 / plot_scale) || plot_scale > 3.0e38) {
        platform::ui().message_box("The world plot scale must be greater than 0", platform::vbOKOnly,
                                   kValidationTitle);
        Text_plot_scale->setFocus();
        return false;
    }
    if (!read_number(Text_text_size, "The label text size", text_size)) return false;
    if (text_size < 0.0 || text_size > 3.0e38) {
        platform::ui().message_box("The label text size cannot be negative", platform::vbOKOnly, kValidationTitle);
        Text_text_size->setFocus();
        return false;
    }
    view3d::WorldDisplay& w = view3d::world_display();
    w.PlotScale = static_cast<float>(plot_scale);
    w.WorldScale = static_cast<float>(100.0 / plot_scale);
    w.TextSize = static_cast<float>(text_size);
    w.VerticalExaggeration = 1.0f;
    view3d::rescale_limits(w);
    w.LargestRange = std::max({w.ScaledRange[0], w.ScaledRange[1], w.ScaledRange[2]});
    // The distance frames the model's plan in a view of the usual proportions.
    w.ViewDistance = view3d::framing_distance(w, kLeastViewDistance);
    Form_VRML::state().VRMLDialogResult = 0;
    return true;
}

bool Form_VRML_dialog::block_mesh_page_done() {
    Form_VRML::State edited = Form_VRML::state();
    for (size_t a = 0; a < 3; ++a) {
        const std::string axis = kAxisNames[a];
        double low = 0, high = 0, size = 0, count = 0;
        if (!read_number(Text_mesh_min[a], "Minimum " + axis, low) ||
            !read_number(Text_mesh_max[a], "Maximum " + axis, high) ||
            !read_number(Text_cell_size[a], axis + " cell size", size) ||
            !read_number(Text_cell_count[a], "Number of " + axis + " cells", count))
            return false;
        std::int32_t cells = 0;
        try {
            cells = base::CLng(count);
        } catch (const base::BasicOverflow&) {
            cells = -1;
        }
        // A lattice larger than this is no block model (and would not fit in memory).
        constexpr std::int32_t kMostCells = 10000000;
        if (cells < 0 || cells > kMostCells) {
            platform::ui().message_box("Number of " + axis + " cells is not valid", platform::vbOKOnly,
                                       kValidationTitle);
            Text_cell_count[a]->setFocus();
            return false;
        }
        if (cells > 0 && !(size > 0.0)) {
            platform::ui().message_box(axis + " cell size must be greater than 0", platform::vbOKOnly,
                                       kValidationTitle);
            Text_cell_size[a]->setFocus();
            return false;
        }
        edited.MeshMinValues[a] = low;
        edited.MeshMaxValues[a] = high;
        edited.MeshCellSizes[a] = size;
        edited.MeshCellCounts[a] = cells;
    }
    edited.VRMLDialogResult = 0;
    Form_VRML::state() = edited;
    return true;
}

bool Form_VRML_dialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        for (size_t a = 0; a < 3; ++a) {
            if (watched == Text_origin[a]) {
                Text_origin[a]->setText(text_of(view3d::world_display().WorldOrigin[a]));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Form_VRML_dialog::Command_done_Click() {
    bool done = false;
    switch (Form_VRML::state().VRMLDialogMode) {
    case Form_VRML::kMeshDefinitionPage: done = mesh_page_done(); break;
    case Form_VRML::kBlockModelMeshPage: done = block_mesh_page_done(); break;
    default: done = world_scale_page_done(); break;
    }
    if (done) accept();
}

void Form_VRML_dialog::Command_cancel_Click() { reject(); }

void Form_VRML_dialog::reject() {
    Form_VRML::state().VRMLDialogResult = -1;
    QDialog::reject();
}
