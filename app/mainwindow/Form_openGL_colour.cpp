/*
 * Edits the current material and the scene lighting while showing the result on a shaded sphere.
 * Material edits go straight into slot 0 of the shared material table; light edits stay in the
 * member named working until Done copies them to the scene. Each change ends in
 * display_opengl_material, which builds a shading table from both and paints the sphere from it.
 * Setting a slider from code also fires its change signal, so code that fills the controls raises
 * filling_ first and the handlers return at once while it is set.
 */
#include "app/mainwindow/Form_openGL_colour.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/scene/ViewLighting.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_system_util.h"
#include "common/foundation/ProgramState.h"
#include "quantrel.h"

namespace mainwindow {

namespace {

// Last index of the shading table, which therefore has 1025 entries, with both the centre and the
// rim included.
constexpr int kTableLast = 1024;
constexpr int kPreviewSize = 388;  // 5820 twips at 15 twips a pixel

std::uint8_t to_byte(double value) { return static_cast<std::uint8_t>(base::CInt(std::clamp(value, 0.0, 1.0) * 255.0)); }

} // namespace

// Works out the sphere's colour once per distance from the centre, as a light shining from the
// viewer makes it the same all round. Entry i stands for the distance i/1024 of the radius.
ShadingTable shading_table(const OpenGLMaterial& m, const PreviewLighting& l) {
    ShadingTable table{};
    // Background and light ambient both act on the material's ambient colour, so they are simply
    // added.
    const double a = static_cast<double>(l.model_ambient) + l.ambient;
    for (int i = 0; i <= kTableLast; ++i) {
        const double x = static_cast<double>(i) / kTableLast;
        // Depth of the surface normal towards the viewer: 1 at the centre, 0 at the rim. For i =
        // 512, x is 0.5 and n is about 0.866. The max guards the root against a tiny negative.
        const double n = std::sqrt(std::max(0.0, 1.0 - x * x));
        double w = 0.0;
        // The highlight falls off as n to the power of the shininess: n = 0.866 with shininess 10
        // gives about 0.24. Shininess 0 gives a full highlight everywhere but at the rim, where w
        // stays 0 and only the emissive and ambient terms are left.
        if (n > 0) w = m.shininess > 0 ? std::pow(n, static_cast<double>(m.shininess)) : 1.0;
        for (int k = 0; k < 3; ++k) {
            const double value = static_cast<double>(m.EmmissiveIntensity) * m.Emmissive[k] + a * m.Ambient[k] +
                                 n * l.diffuse * m.Diffuse[k] + w * l.specular * m.Specular[k];
            table[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = to_byte(value);
        }
    }
    return table;
}

// Paints the table as a disc on white. The size must be at least 10, because the radius is half of
// it less 4 and is divided by below.
QImage sphere_preview(const ShadingTable& table, int size) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int c = size / 2;
    const double r = c - 4;
    for (int i = 1; i <= size; ++i)
        for (int j = 1; j <= size; ++j) {
            // Distance from the centre as a fraction of the radius. With size 388, c is 194 and r
            // is 190, so i = 289, j = 194 gives 0.5 and table entry 512. Values just under 1 may
            // round to entry 1024, which is why the table includes it.
            const double q = std::sqrt(std::pow((i - c) / r, 2) + std::pow((j - c) / r, 2));
            if (q >= 1.0) continue;
            const auto& entry = table[static_cast<std::size_t>(base::CInt(q * kTableLast))];
            // The loops count from 1 to size while image pixels count from 0.
            image.setPixel(i - 1, j - 1, qRgb(entry[0], entry[1], entry[2]));
        }
    return image;
}

} // namespace mainwindow

namespace {

// The order of these groups is the number passed around as "which"; colour() must map the numbers
// the same way.
constexpr const char* kGroups[] = {"Ambient colour", "Diffuse colour", "Specular colour", "Emissive colour"};
constexpr const char* kComponentTips[] = {"ambient", "diffuse", "specular", "emmissive"};
constexpr const char* kComponents[] = {"red", "green", "blue"};

QSlider* slider(Qt::Orientation orientation, int maximum, int page, QWidget* parent) {
    auto* s = new QSlider(orientation, parent);
    s->setRange(0, maximum);
    s->setSingleStep(1);
    s->setPageStep(page);
    return s;
}

int shown(double value) { return base::CInt(value); }

} // namespace

Form_openGL_colour::Form_openGL_colour(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_openGL_colour");
    setWindowTitle("Select object colour");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    Picture_sphere = new QLabel(this);
    Picture_sphere->setFixedSize(mainwindow::kPreviewSize, mainwindow::kPreviewSize);
    left->addWidget(Picture_sphere);
    auto* lighting = new QGroupBox("Lighting", this);
    auto* light_grid = new QGridLayout(lighting);
    const char* light_labels[] = {"Model ambient", "Ambient light", "Diffuse light", "Specular light"};
    const char* light_tips[] = {"Background ambient intensity", "Light ambient intensity", "Light diffuse intensity",
                                "Light specular intensity"};
    for (int k = 0; k < 4; ++k) {
        light_sliders[static_cast<std::size_t>(k)] = slider(Qt::Horizontal, 200, 10, lighting);
        light_sliders[static_cast<std::size_t>(k)]->setToolTip(light_tips[k]);
        light_grid->addWidget(new QLabel(light_labels[k], lighting), k, 0);
        light_grid->addWidget(light_sliders[static_cast<std::size_t>(k)], k, 1);
        // k is captured by value and picks the field, so the targets must stand in the same order
        // as the labels above. Positions 0 to 200 stand for 0 to 1: 70 gives 0.35.
        connect(light_sliders[static_cast<std::size_t>(k)], &QSlider::valueChanged, this, [this, k](int value) {
            if (filling_) return;
            float* targets[] = {&working.model_ambient, &working.ambient, &working.diffuse, &working.specular};
            *targets[k] = value / 200.0f;
            display_opengl_material();
        });
    }
    Command_save_lighting = new QPushButton("Save as default lighting", lighting);
    Command_load_lighting = new QPushButton("Load saved default lighting", lighting);
    Command_standard_lighting = new QPushButton("Restore Standard Lighting", lighting);
    light_grid->addWidget(Command_save_lighting, 4, 0, 1, 2);
    light_grid->addWidget(Command_load_lighting, 5, 0, 1, 2);
    light_grid->addWidget(Command_standard_lighting, 6, 0, 1, 2);
    left->addWidget(lighting);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    for (int which = 0; which < 4; ++which) {
        auto* group = new QGroupBox(kGroups[which], this);
        auto* grid = new QGridLayout(group);
        for (int k = 0; k < 3; ++k) {
            // A reference to the array element, so that the assignment below stores the new slider
            // in the member.
            QSlider*& s = colour_sliders[static_cast<std::size_t>(which)][static_cast<std::size_t>(k)];
            s = slider(Qt::Horizontal, 255, 10, group);
            s->setToolTip(QString("%1 %2 component").arg(kComponentTips[which], kComponents[k]));
            grid->addWidget(s, k, 0);
            connect(s, &QSlider::valueChanged, this, [this, which] { colour_slider_changed(which); });
        }
        colour_boxes[static_cast<std::size_t>(which)] = new QPushButton(group);
        grid->addWidget(colour_boxes[static_cast<std::size_t>(which)], 0, 1, 3, 1);
        connect(colour_boxes[static_cast<std::size_t>(which)], &QPushButton::clicked, this,
                [this, which] { colour_box_clicked(which); });
        intensity_sliders[static_cast<std::size_t>(which)] = slider(Qt::Vertical, 100, 5, group);
        grid->addWidget(intensity_sliders[static_cast<std::size_t>(which)], 0, 2, 3, 1);
        connect(intensity_sliders[static_cast<std::size_t>(which)], &QSlider::valueChanged, this,
                [this, which] { intensity_slider_changed(which); });
        // Only the emissive group has this extra slider; it sets a factor on the emissive colour
        // and leaves the colour itself alone.
        if (which == 3) {
            Slider_emissive_intensity = slider(Qt::Horizontal, 200, 10, group);
            Slider_emissive_intensity->setToolTip("emmissive intensity");
            grid->addWidget(Slider_emissive_intensity, 3, 0, 1, 3);
            connect(Slider_emissive_intensity, &QSlider::valueChanged, this, [this](int value) {
                if (filling_) return;
                mainwindow::material_table()[0].EmmissiveIntensity = value / 200.0f;
                display_opengl_material();
            });
        }
        right->addWidget(group);
    }
    auto* shininess = new QGroupBox("Shininess", this);
    auto* shininess_row = new QHBoxLayout(shininess);
    Slider_node_shininess = slider(Qt::Horizontal, 127, 10, shininess);
    Slider_node_shininess->setToolTip("shininess");
    shininess_row->addWidget(Slider_node_shininess);
    connect(Slider_node_shininess, &QSlider::valueChanged, this, [this](int value) {
        if (filling_) return;
        mainwindow::material_table()[0].shininess = static_cast<float>(value);
        display_opengl_material();
    });
    right->addWidget(shininess);
    right->addWidget(new QLabel("Predefined materials", this));
    Combo_material = new QComboBox(this);
    Combo_material->setToolTip("Use this list to select a pre-defined material for the current object");
    right->addWidget(Combo_material);
    // The activated signal comes from a user's choice, not from setCurrentIndex. Slot 0 is the
    // material being edited, so list row 0 is slot 1. Three components are copied, which leaves
    // the fourth of each colour as it was, and the emissive intensity is kept too.
    connect(Combo_material, &QComboBox::activated, this, [this](int index) {
        if (filling_ || index < 0 || index >= static_cast<int>(mainwindow::kMaterialCount)) return;
        mainwindow::OpenGLMaterial& current = mainwindow::material_table()[0];
        const mainwindow::OpenGLMaterial& chosen = mainwindow::material_table()[static_cast<std::size_t>(index + 1)];
        for (int k = 0; k < 3; ++k) {
            current.Diffuse[k] = chosen.Diffuse[k];
            current.Ambient[k] = chosen.Ambient[k];
            current.Emmissive[k] = chosen.Emmissive[k];
            current.Specular[k] = chosen.Specular[k];
        }
        current.shininess = chosen.shininess;
        // Filling all the controls would otherwise run a handler and a repaint for each slider
        // that moves; this way the sphere is drawn once.
        filling_ = true;
        display_current_material();
        filling_ = false;
        display_opengl_material();
    });
    auto* buttons = new QHBoxLayout;
    Command_restore = new QPushButton("Restore", this);
    Command_cancel = new QPushButton("Cancel", this);
    Command_done = new QPushButton("Done", this);
    buttons->addWidget(Command_restore);
    buttons->addStretch(1);
    buttons->addWidget(Command_cancel);
    buttons->addWidget(Command_done);
    right->addLayout(buttons);
    layout->addLayout(right);

    // Form_Load copies the scene's lighting into working again, which drops light changes that
    // Done has not yet passed on.
    connect(Command_restore, &QPushButton::clicked, this, &Form_openGL_colour::Form_Load);
    connect(Command_cancel, &QPushButton::clicked, this, [this] {
        program::state().dialog_result = program::kDialogCancelled;
        QDialog::reject();
    });
    connect(Command_done, &QPushButton::clicked, this, [this] {
        view3d::ViewLighting& scene = view3d::view_lighting();
        float* targets[] = {&scene.LightmodelAmbientIntensity, &scene.LightAmbientIntensity,
                            &scene.LightDiffuseIntensity, &scene.LightSpecularIntensity};
        const float values[] = {working.model_ambient, working.ambient, working.diffuse, working.specular};
        // Only values that differ are written, and LightingApplied is cleared only then, so
        // closing with unchanged lighting leaves the flag as it was.
        for (int k = 0; k < 4; ++k)
            if (*targets[k] != values[k]) {
                *targets[k] = values[k];
                scene.LightingApplied = 0;
            }
        program::state().dialog_result = program::kDialogDone;
        QDialog::accept();
    });
    connect(Command_standard_lighting, &QPushButton::clicked, this, [this] {
        working = mainwindow::PreviewLighting{};
        show_light_sliders();
        display_opengl_material();
    });
    connect(Command_load_lighting, &QPushButton::clicked, this, [this] {
        float* targets[] = {&working.model_ambient, &working.ambient, &working.diffuse, &working.specular};
        // A number that was never stored comes back empty and leaves the working value alone. The
        // index k must mean the same light value here as in the save handler below.
        for (int k = 0; k < 4; ++k)
            if (const std::optional<float> value = mainwindow::stored_lighting_number(k)) *targets[k] = *value;
        show_light_sliders();
        display_opengl_material();
    });
    connect(Command_save_lighting, &QPushButton::clicked, this, [this] {
        const float values[] = {working.model_ambient, working.ambient, working.diffuse, working.specular};
        for (int k = 0; k < 4; ++k) mainwindow::store_lighting_number(k, values[k]);
    });
    // Needs all the controls above to exist, since it fills them and draws the first sphere.
    Form_Load();
}

// Sets the result here because the close box does not go through the Cancel button's handler.
void Form_openGL_colour::closeEvent(QCloseEvent* event) {
    // The close box is a cancel.
    program::state().dialog_result = program::kDialogCancelled;
    QDialog::closeEvent(event);
}

// Gives a reference into slot 0 of the material table, so writing through it changes the current
// material at once. Numbers other than 0, 1 and 2 mean the emissive colour.
std::array<float, 4>& Form_openGL_colour::colour(int which) {
    mainwindow::OpenGLMaterial& m = mainwindow::material_table()[0];
    switch (which) {
    case 0: return m.Ambient;
    case 1: return m.Diffuse;
    case 2: return m.Specular;
    default: return m.Emmissive;
    }
}

// Shows working on the sliders without writing it back: a value of 1.5 stops at position 200 but
// stays 1.5. It clears filling_ at the end, so it must not be called in the middle of another
// filling section.
void Form_openGL_colour::show_light_sliders() {
    filling_ = true;
    const float values[] = {working.model_ambient, working.ambient, working.diffuse, working.specular};
    for (int k = 0; k < 4; ++k) light_sliders[static_cast<std::size_t>(k)]->setValue(shown(values[k] * 200.0));
    filling_ = false;
}

void Form_openGL_colour::Form_Load() {
    filling_ = true;
    Combo_material->clear();
    for (std::size_t slot = 1; slot <= mainwindow::kMaterialCount; ++slot)
        Combo_material->addItem(QString::fromStdString(mainwindow::material_table()[slot].Name));
    // No row is selected, since slot 0 need not match a predefined material.
    Combo_material->setCurrentIndex(-1);
    display_current_material();
    const view3d::ViewLighting& scene = view3d::view_lighting();
    working = {scene.LightmodelAmbientIntensity, scene.LightAmbientIntensity, scene.LightDiffuseIntensity,
               scene.LightSpecularIntensity};
    // Lowered here because show_light_sliders raises and lowers the flag itself.
    filling_ = false;
    show_light_sliders();
    display_opengl_material();
}

// Brings one group's box, sliders and stored HSL values into line with its colour. Call it with
// filling_ set, or the sliders it moves would write their rounded positions back into the
// material.
void Form_openGL_colour::show_colour(int which) {
    const std::array<float, 4>& c = colour(which);
    const QColor box(shown(c[0] * 255.0), shown(c[1] * 255.0), shown(c[2] * 255.0));
    colour_boxes[static_cast<std::size_t>(which)]->setStyleSheet(QString("background-color: %1").arg(box.name()));
    // Packs the colour with red in the lowest byte, the form that colour_box_clicked unpacks: red
    // 255, green 128, blue 0 gives 255 + 32768 = 33023.
    colour_boxes[static_cast<std::size_t>(which)]->setProperty("colour", box.red() + 256 * box.green() + 65536 * box.blue());
    for (int k = 0; k < 3; ++k)
        colour_sliders[static_cast<std::size_t>(which)][static_cast<std::size_t>(k)]->setValue(shown(c[k] * 255.0));
    auto& hsl = hsl_[static_cast<std::size_t>(which)];
    RGBHSL(&c[0], &c[1], &c[2], &hsl[0], &hsl[1], &hsl[2]);
    // The slider runs against the lightness: 0.25 stands at 75, and white stands at 0.
    intensity_sliders[static_cast<std::size_t>(which)]->setValue(shown((1.0 - hsl[2]) * 100.0));
}

void Form_openGL_colour::display_current_material() {
    mainwindow::OpenGLMaterialTable& table = mainwindow::material_table();
    // A negative first ambient component marks slot 0 as not yet set, and it then starts as a copy
    // of the first predefined material. Writing the test with "not" catches a NaN as well.
    if (!(table[0].Ambient[0] >= 0.0f)) table[0] = table[1];
    Slider_emissive_intensity->setValue(shown(table[0].EmmissiveIntensity * 200.0));
    for (int which = 0; which < 4; ++which) show_colour(which);
    // The slider ends at 127, while OpenGL allows a shininess up to 128. Such a value shows as 127
    // but stays 128 in the table, because filling_ holds off the handler.
    Slider_node_shininess->setValue(std::min(shown(table[0].shininess), Slider_node_shininess->maximum()));
}

void Form_openGL_colour::colour_slider_changed(int which) {
    if (filling_) return;
    std::array<float, 4>& c = colour(which);
    // All three components are read back, not just the one that moved, as the handler only knows
    // its group.
    for (int k = 0; k < 3; ++k)
        c[static_cast<std::size_t>(k)] =
            colour_sliders[static_cast<std::size_t>(which)][static_cast<std::size_t>(k)]->value() / 255.0f;
    filling_ = true;
    show_colour(which);
    filling_ = false;
    display_opengl_material();
}

void Form_openGL_colour::intensity_slider_changed(int which) {
    if (filling_) return;
    auto& hsl = hsl_[static_cast<std::size_t>(which)];
    // Changes the lightness alone; hue and saturation come from the last show_colour. Position 75
    // gives 0.25.
    hsl[2] = 1.0f - intensity_sliders[static_cast<std::size_t>(which)]->value() / 100.0f;
    std::array<float, 4>& c = colour(which);
    HSLRGB(&hsl[0], &hsl[1], &hsl[2], &c[0], &c[1], &c[2]);
    filling_ = true;
    // Updates the box and sliders directly instead of calling show_colour, which would work out
    // the HSL values again from the RGB colour. Black and white carry no hue, so dragging to
    // either end and back would then lose the original colour.
    const QColor box(shown(c[0] * 255.0), shown(c[1] * 255.0), shown(c[2] * 255.0));
    colour_boxes[static_cast<std::size_t>(which)]->setStyleSheet(QString("background-color: %1").arg(box.name()));
    for (int k = 0; k < 3; ++k)
        colour_sliders[static_cast<std::size_t>(which)][static_cast<std::size_t>(k)]->setValue(shown(c[k] * 255.0));
    filling_ = false;
    display_opengl_material();
}

void Form_openGL_colour::colour_box_clicked(int which) {
    try {
        const std::int32_t current = colour_boxes[static_cast<std::size_t>(which)]->property("colour").toInt();
        const std::int32_t answer = Module_system_util::choose_colour(current);
        // A negative answer means no colour was chosen. Leaving on an equal answer avoids
        // rewriting the material with values rounded to 1/255.
        if (answer < 0 || answer == current) return;
        std::array<float, 4>& c = colour(which);
        c[0] = (answer & 0xFF) / 255.0f;
        c[1] = ((answer >> 8) & 0xFF) / 255.0f;
        c[2] = ((answer >> 16) & 0xFF) / 255.0f;
        filling_ = true;
        show_colour(which);
        filling_ = false;
        display_opengl_material();
    } catch (...) {
        // An exception between setting and clearing the flag would otherwise leave every slider
        // handler switched off.
        filling_ = false;
    }
}

void Form_openGL_colour::display_opengl_material() {
    // Brings the side down to a multiple of 4; the fixed width of 388 already is one and stays as
    // it is.
    int size = Picture_sphere->width();
    while (size > 4 && size % 4 != 0) --size;
    // The whole sphere is worked out again on each call, from slot 0 and the working lighting, so
    // nothing has to track which input changed.
    preview = mainwindow::sphere_preview(mainwindow::shading_table(mainwindow::material_table()[0], working), size);
    Picture_sphere->setPixmap(QPixmap::fromImage(preview));
}
