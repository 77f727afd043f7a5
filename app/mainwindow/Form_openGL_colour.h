#pragma once
// Form_openGL_colour ("Select object colour"): the modal editor of the material
// being edited (slot 0 of the material table): its ambient, diffuse, specular and
// emissive colours, emissive intensity and shininess, the predefined materials,
// and working copies of the four light intensities. The material is previewed as
// a lit sphere drawn in software; Done gives the changed intensities to the scene
// lighting and sets the dialog result 0, Cancel sets -1 and changes no lighting.
// Closing it by its close box is a cancel.
#include <QDialog>
#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

#include "app/mainwindow/OpenGLMaterials.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace mainwindow {

// Working light intensities of the preview.
struct PreviewLighting {
    float model_ambient = 0.0f;
    float ambient = 0.14f;
    float diffuse = 0.72f;
    float specular = 0.3f;
};

// The shading table of the preview: entry i (0 to 1024) is the colour, red, green,
// blue bytes, at i / 1024 of the radius from the centre of the sphere's disk.
using ShadingTable = std::array<std::array<std::uint8_t, 3>, 1025>;
ShadingTable shading_table(const OpenGLMaterial& material, const PreviewLighting& lighting);

// The preview of an N x N picture (N a multiple of 4): the sphere's disk centred at
// N / 2 with radius N / 2 - 4 from the table, the rest white.
QImage sphere_preview(const ShadingTable& table, int size);

} // namespace mainwindow

class Form_openGL_colour final : public QDialog {
    Q_OBJECT

public:
    explicit Form_openGL_colour(QWidget* parent = nullptr);

    void Form_Load();
    void display_current_material();
    void display_opengl_material();

    // 0 ambient, 1 diffuse, 2 specular, 3 emissive.
    std::array<std::array<QSlider*, 3>, 4> colour_sliders{};
    std::array<QSlider*, 4> intensity_sliders{};
    std::array<QPushButton*, 4> colour_boxes{};
    QSlider* Slider_emissive_intensity = nullptr;
    QSlider* Slider_node_shininess = nullptr;
    std::array<QSlider*, 4> light_sliders{};  // model ambient, ambient, diffuse, specular
    QComboBox* Combo_material = nullptr;
    QLabel* Picture_sphere = nullptr;
    QPushButton* Command_restore = nullptr;
    QPushButton* Command_cancel = nullptr;
    QPushButton* Command_done = nullptr;
    QPushButton* Command_save_lighting = nullptr;
    QPushButton* Command_load_lighting = nullptr;
    QPushButton* Command_standard_lighting = nullptr;

    mainwindow::PreviewLighting working;
    QImage preview;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::array<std::array<float, 4>, 4>* colours();
    std::array<float, 4>& colour(int which);
    void show_colour(int which);
    void colour_slider_changed(int which);
    void intensity_slider_changed(int which);
    void colour_box_clicked(int which);
    void show_light_sliders();
    bool filling_ = false;
    std::array<std::array<float, 3>, 4> hsl_{};
};
