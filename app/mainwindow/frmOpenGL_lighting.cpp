// The lighting frame of the right-hand panel, which edits the scene lighting live,
// and the "Define material" command that opens the material editor on the
// current item.
#include "app/mainwindow/frmOpenGL.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/items/OpenGL_display_list.h"
#include "app/mainwindow/Form_openGL_colour.h"
#include "app/mainwindow/OpenGLMaterials.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/ViewLighting.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"

namespace {

// The sliders hold whole numbers from 0 up, so a fractional setting has to be scaled by the code
// that fills and reads them. Ticks are only drawn marks: a ticks value of 30 does not stop the
// slider from resting at 35.
QSlider* lighting_slider(int maximum, int small, int large, int ticks, const char* tip, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, maximum);
    slider->setSingleStep(small);
    slider->setPageStep(large);
    slider->setTickInterval(ticks);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setToolTip(tip);
    return slider;
}

// True while code, not the user, is putting values into the controls. Anything other than kFalse
// counts as filling.
bool guarded() { return program::state().node_panel_filling != program::kFalse; }

} // namespace

// Builds the frame hidden and wires its controls. Picture_display_list, Frame_node_display and
// Combo_material must exist beforehand, since they are used here without a test.
void frmOpenGL::build_lighting_frame() {
    Frame_lighting = new QGroupBox(Picture_display_list);
    Frame_lighting->setObjectName("Frame_lighting");
    auto* grid = new QGridLayout(Frame_lighting);
    Check_Two_Sided_Lighting = new QCheckBox("Two Sided Lighting", Frame_lighting);
    Check_Light_Follows_Viewer = new QCheckBox("Light Follows Viewer", Frame_lighting);
    Command_hide_lighting = new QPushButton("x", Frame_lighting);
    Command_hide_lighting->setFixedWidth(24);
    grid->addWidget(Check_Two_Sided_Lighting, 0, 0);
    grid->addWidget(Check_Light_Follows_Viewer, 0, 1);
    grid->addWidget(Command_hide_lighting, 0, 2);
    // The four intensities run from 0 to 200 for settings of 0.0 to 1.0, so an arrow key moves a
    // setting by 0.005 and a page step by 0.05. The 200 must match the factor in
    // display_lighting_options and the divisor in lighting_control_changed.
    Slider_lightmodel_ambient_intensity = lighting_slider(200, 1, 10, 10, "Background ambient intensity", Frame_lighting);
    Slider_light_ambient_intensity = lighting_slider(200, 1, 10, 10, "Light ambient intensity", Frame_lighting);
    Slider_light_diffuse_intensity = lighting_slider(200, 1, 10, 10, "Light diffuse intensity", Frame_lighting);
    Slider_light_specular_intensity = lighting_slider(200, 1, 10, 10, "Light specular intensity", Frame_lighting);
    // The two direction angles are stored unscaled: slider position 45 is a setting of 45.
    Slider_sun_azimuth = lighting_slider(360, 5, 15, 30, "Light direction azimuth", Frame_lighting);
    Slider_sun_inclination = lighting_slider(180, 5, 10, 15, "Light direction inclination", Frame_lighting);
    const std::pair<const char*, QSlider*> rows[] = {
        {"Model ambient", Slider_lightmodel_ambient_intensity}, {"Ambient", Slider_light_ambient_intensity},
        {"Diffuse", Slider_light_diffuse_intensity},           {"Specular", Slider_light_specular_intensity},
        {"Azimuth", Slider_sun_azimuth},                        {"Inclination", Slider_sun_inclination},
    };
    // Row 0 holds the check boxes. The six sliders take rows 1 to 6 and leave row at 7, so the
    // buttons below land in rows 7 and 8.
    int row = 1;
    for (const auto& [label, slider] : rows) {
        grid->addWidget(new QLabel(label, Frame_lighting), row, 0);
        grid->addWidget(slider, row++, 1, 1, 2);
        // valueChanged fires for setValue as well as for a drag, which is why the handler has to
        // test the filling flag.
        connect(slider, &QSlider::valueChanged, this, &frmOpenGL::lighting_control_changed);
    }
    Command_save_defaults = new QPushButton("Set default", Frame_lighting);
    Command_save_defaults->setToolTip(
        "Click on this button to save the current light settings as the default to use when creating new models");
    Command_load_defaults = new QPushButton("Load default", Frame_lighting);
    Command_load_defaults->setToolTip("Click on this button to reload the current default light settings");
    Command_restore_standard_lighting = new QPushButton("Restore standard lighting", Frame_lighting);
    Command_restore_standard_lighting->setToolTip("Click on this button to reload the current default light settings");
    grid->addWidget(Command_save_defaults, row, 0);
    grid->addWidget(Command_load_defaults, row, 1);
    grid->addWidget(Command_restore_standard_lighting, row + 1, 0, 1, 3);
    Frame_lighting->setVisible(false);
    // The frame goes directly below the node frame. If that frame is not in the layout, indexOf
    // gives -1 and the lighting frame goes to position 0, the top.
    if (auto* panel = qobject_cast<QVBoxLayout*>(Picture_display_list->layout()))
        panel->insertWidget(panel->indexOf(Frame_node_display) + 1, Frame_lighting);

    // Unlike toggled, clicked is not emitted by setChecked, so only the user's own clicks reach
    // the handler from the check boxes.
    connect(Check_Two_Sided_Lighting, &QCheckBox::clicked, this, &frmOpenGL::lighting_control_changed);
    connect(Check_Light_Follows_Viewer, &QCheckBox::clicked, this, &frmOpenGL::lighting_control_changed);
    connect(Command_hide_lighting, &QPushButton::clicked, this, [this] {
        Frame_lighting->setVisible(false);
        resize_display_list();
    });
    // The settings are replaced first and the controls then refilled from them. The refill is
    // guarded and does not repaint, so the repaint is asked for here.
    connect(Command_load_defaults, &QPushButton::clicked, this, [this] {
        mainwindow::load_orvelle_lighting_defaults();
        display_lighting_options();
        repaint_view();
    });
    // Same sequence as the load button, but the values come from init_lighting_defaults instead of
    // the saved defaults.
    connect(Command_restore_standard_lighting, &QPushButton::clicked, this, [this] {
        view3d::init_lighting_defaults();
        display_lighting_options();
        repaint_view();
    });
    connect(Command_save_defaults, &QPushButton::clicked, this, [] { mainwindow::save_lighting_defaults(); });

    // This button belongs to the node frame, not the lighting frame, so it disappears whenever the
    // lighting or lookup frame takes the node frame's place.
    Command_define_material = new QPushButton("Define material", Frame_node_display);
    Command_define_material->setToolTip(
        "Click on this box to define a detailed colour for the currently selected object");
    if (auto* form = Frame_node_display->layout()) form->addWidget(Command_define_material);
    connect(Command_define_material, &QPushButton::clicked, this, &frmOpenGL::Command_define_material_Click);
    Combo_material->setToolTip("Use this list to select a pre-defined material for the current object");
}

// Copies the current settings into the controls and brings the lighting frame to the front of the
// panel. It changes no setting, so the buttons above can call it right after loading new values.
void frmOpenGL::display_lighting_options() {
    const view3d::ViewLighting& l = view3d::view_lighting();
    {
        // Without the flag, the first setValue would run lighting_control_changed, which would
        // write the old positions of the sliders not yet filled over the settings still to be
        // shown. The former value is kept so that a call made during another fill does not end
        // that fill early.
        const std::int16_t saved = program::state().node_panel_filling;
        program::state().node_panel_filling = program::kTrue;
        // A setting of 0.35 puts the slider at 70. A result above 200 is held at 200 by the
        // slider's range, while the setting itself stays as it was until the user moves a control.
        Slider_lightmodel_ambient_intensity->setValue(base::CInt(l.LightmodelAmbientIntensity * 200.0));
        Slider_light_ambient_intensity->setValue(base::CInt(l.LightAmbientIntensity * 200.0));
        Slider_light_diffuse_intensity->setValue(base::CInt(l.LightDiffuseIntensity * 200.0));
        Slider_light_specular_intensity->setValue(base::CInt(l.LightSpecularIntensity * 200.0));
        Slider_sun_azimuth->setValue(base::CInt(l.LightDirectionAzimuth));
        Slider_sun_inclination->setValue(base::CInt(l.LightDirectionInclination));
        Check_Two_Sided_Lighting->setChecked(l.TwoSidedLighting != 0);
        Check_Light_Follows_Viewer->setChecked(l.LightFollowsViewer != 0);
        program::state().node_panel_filling = saved;
    }
    // The panel shows even over the opening globe, where it is otherwise hidden.
    show_display_list_panel(true);
    // The lighting, node and lookup frames share the panel one at a time. Frame_lookup is tested
    // because it is built separately and may not exist yet.
    Frame_lighting->setVisible(true);
    Frame_node_display->setVisible(false);
    if (Frame_lookup) Frame_lookup->setVisible(false);
    resize_display_list();
}

// One handler serves all the sliders and check boxes: whichever was moved, every setting is read
// back from its control, so the controls must already show the current settings.
void frmOpenGL::lighting_control_changed() {
    if (guarded()) return;
    view3d::ViewLighting& l = view3d::view_lighting();
    // The float divisor keeps the division from being done in integers: position 50 gives 0.25,
    // where 50 / 200 would give 0.
    l.LightmodelAmbientIntensity = Slider_lightmodel_ambient_intensity->value() / 200.0f;
    l.LightAmbientIntensity = Slider_light_ambient_intensity->value() / 200.0f;
    l.LightDiffuseIntensity = Slider_light_diffuse_intensity->value() / 200.0f;
    l.LightSpecularIntensity = Slider_light_specular_intensity->value() / 200.0f;
    l.LightDirectionAzimuth = static_cast<float>(Slider_sun_azimuth->value());
    l.LightDirectionInclination = static_cast<float>(Slider_sun_inclination->value());
    // True is stored as -1, while display_lighting_options accepts any nonzero value as true.
    l.TwoSidedLighting = Check_Two_Sided_Lighting->isChecked() ? -1 : 0;
    l.LightFollowsViewer = Check_Light_Follows_Viewer->isChecked() ? -1 : 0;
    // Cleared before the repaint, so that the drawing finds the new settings marked as not yet
    // applied.
    l.LightingApplied = 0;
    repaint_view();
}

// Entry 0 of the material table carries the colours to the editor and back: the item's values are
// copied in, the dialog runs modally, and only an accepted result is copied out to the item.
void frmOpenGL::Command_define_material_Click() {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    const std::int32_t index = current_item();
    // Usable items start at 1, so a list of size 5 allows 1 to 4; 0 or a negative index means
    // there is nothing to edit.
    if (index < 1 || index >= static_cast<std::int32_t>(list.size())) return;
    ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(index)];
    mainwindow::OpenGLMaterial& m = mainwindow::material_table()[0];
    for (int k = 0; k < 3; ++k) {
        m.Ambient[k] = item.AmbientRGB[k];
        m.Diffuse[k] = item.RGB[k];
        m.Specular[k] = item.SpecularRGB[k];
        m.Emmissive[k] = item.EmmissiveRGB[k];
    }
    m.EmmissiveIntensity = item.EmmissiveIntensity;
    m.shininess = item.shininess;
    // Preset to cancelled, so a window closed without setting a result leaves the item unchanged.
    program::state().dialog_result = program::kDialogCancelled;
    Form_openGL_colour editor(this);
    editor.exec();
    // After a cancel, entry 0 may still hold edited values; that does no harm to the next call,
    // which fills it again from the item.
    if (program::state().dialog_result != program::kDialogDone) return;
    for (int k = 0; k < 3; ++k) {
        item.AmbientRGB[k] = m.Ambient[k];
        item.RGB[k] = m.Diffuse[k];
        item.SpecularRGB[k] = m.Specular[k];
        item.EmmissiveRGB[k] = m.Emmissive[k];
    }
    item.EmmissiveIntensity = m.EmmissiveIntensity;
    item.shininess = m.shininess;
    // Set only after an accepted edit, so opening and cancelling the editor does not mark the
    // model as changed.
    mainwindow::shell_state().model_changed = -1;
    display_node_information();
    // For these two types the compiled graphics are thrown away and compiled again with the new
    // colours. Other types go straight to the repaint. The compile status is not examined, so the
    // view is repainted either way.
    if (item.Type == 1200 || item.Type == 1201) {
        OpenGL_display_list::delete_item_graphics(item, 0);
        std::int32_t status = 0;
        OpenGL_display_list::compile_item_list(item, 0, &progress_bar(), status);
    }
    repaint_view();
}
