// The lighting frame (live changes to the scene lighting, standard values), the
// material editor's software preview (its shading table checked against the
// reference pixels and recomputed independently with numpy), and the editor's
// Done and Cancel on the current item.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>

#include <sstream>

#include "app/graphics/tests/TestPictures.h"
#include "app/items/tests/RecordFixtures.h"
#include "app/mainwindow/Form_openGL_colour.h"
#include "app/mainwindow/OpenGLMaterials.h"
#include "app/mainwindow/tests/MainWindowTestSupport.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/OracleCommand.h"

namespace {

using namespace mainwindow_test;

// The table has to be filled before entry 1 is read. The entry is returned by value, so a test can
// change its material without altering the shared table.
mainwindow::OpenGLMaterial emerald() {
    mainwindow::init_openGL_materials();
    return mainwindow::material_table()[1];
}

TEST(MaterialPreview, ShadingTableMatchesTheReferencePixels) {
    const mainwindow::ShadingTable table = mainwindow::shading_table(emerald(), mainwindow::PreviewLighting{});
    // The table has 1025 entries, and entry i belongs to the distance i/1024 from the centre of
    // the ball. The three samples are therefore the centre, half way out (where the normal's depth
    // is sqrt(1 - 0.25), about 0.866) and the rim, where that depth is 0 and the diffuse term
    // vanishes.
    EXPECT_EQ(table[0], (std::array<std::uint8_t, 3>{65, 187, 65}));
    EXPECT_EQ(table[512], (std::array<std::uint8_t, 3>{14, 116, 14}));
    EXPECT_EQ(table[1024], (std::array<std::uint8_t, 3>{2, 19, 2}));
}

TEST(MaterialPreview, ShadingTableAgreesWithAnIndependentComputation) {
    ASSERT_TRUE(oracle::program_exists(oracle::kPython));
    // A dull material (shininess 0: full specular inside the rim) and a shiny one.
    mainwindow::OpenGLMaterial ruby = emerald();
    // The call to emerald() above has already filled the table, so entry 5 can be read here; the
    // emerald value itself is dropped.
    ruby = mainwindow::material_table()[5];
    // With the intensity of 0.5 the emission adds 0.1 to red, 0.05 to green and nothing to blue,
    // so leaving it out or mixing up its channels shifts the expected bytes.
    ruby.Emmissive = {0.2f, 0.1f, 0.0f, 1.0f};
    ruby.EmmissiveIntensity = 0.5f;
    mainwindow::OpenGLMaterial dull = mainwindow::material_table()[13];
    // A shininess of zero takes the script's other branch: the specular factor is 1 wherever n > 0
    // and drops to 0 only at the last entry, the rim.
    dull.shininess = 0.0f;
    const mainwindow::PreviewLighting lighting{0.1f, 0.2f, 0.6f, 0.4f};
    for (const mainwindow::OpenGLMaterial& m : {ruby, dull}) {
        std::ostringstream script;
        // Nine significant digits identify a float exactly; the stream's default of six could hand
        // numpy slightly different inputs and move a rounded byte.
        script.precision(9);
        // The script works from the formula alone. x is the distance from the centre, n the depth
        // of the unit sphere's normal there, w the specular factor n to the power of the
        // shininess, and a the sum of the two ambient lights, which both act on the material's
        // ambient colour.
        script << "import numpy as np\n"
               << "x=np.arange(1025)/1024.0; n=np.sqrt(np.maximum(0.0,1-x*x))\n"
               << "sh=" << m.shininess << "\n"
               << "w=np.where(n>0, np.power(n, sh) if sh>0 else 1.0, 0.0)\n"
               << "a=" << double(lighting.model_ambient) << "+" << double(lighting.ambient) << "\n";
        // Each channel prints one line of 1025 integers. The sum of emission, ambient, diffuse and
        // specular is clipped to 0..1 before it is scaled, so 1.2 gives 255 and does not wrap.
        for (int k = 0; k < 3; ++k)
            script << "v=" << double(m.EmmissiveIntensity) << "*" << double(m.Emmissive[k]) << "+a*" << double(m.Ambient[k])
                   << "+n*" << double(lighting.diffuse) << "*" << double(m.Diffuse[k]) << "+w*" << double(lighting.specular)
                   << "*" << double(m.Specular[k]) << "\n"
                   << "print(' '.join(str(int(c)) for c in np.round(np.clip(v,0,1)*255)))\n";
        // The script travels inside double quotes on the command line, so its own strings must use
        // single quotes only.
        const auto out = oracle::run(std::string(oracle::kPython) + " -c \"" + script.str() + "\"");
        ASSERT_TRUE(out);
        const auto lines = oracle::lines_of(*out);
        // The loop below indexes the lines by channel, so a wrong count has to stop the test here.
        ASSERT_EQ(lines.size(), 3u);
        const mainwindow::ShadingTable table = mainwindow::shading_table(m, lighting);
        for (int k = 0; k < 3; ++k) {
            std::istringstream values(lines[static_cast<std::size_t>(k)]);
            // Differences are counted and reported once per channel, which avoids up to 1025
            // separate failures.
            int mismatches = 0;
            for (int i = 0; i <= 1024; ++i) {
                // If the line ends early the value stays -1, which no table byte can equal, so
                // missing numbers count as mismatches.
                int expected = -1;
                values >> expected;
                // The match must be exact, with no tolerance for rounding. The bytes are promoted
                // to int, so the difference can be negative without wrapping.
                if (std::abs(expected - table[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]) > 0) ++mismatches;
            }
            EXPECT_EQ(mismatches, 0) << m.Name << " component " << k;
        }
    }
}

class Lighting : public StartedProgramTest {};

TEST_F(Lighting, TheFrameChangesTheSceneLightingAndRestoresTheStandardValues) {
    frmOpenGL& form = start("");
    form.menu_display_options[1]->trigger();
    EXPECT_TRUE(form.Frame_lighting->isVisible());
    // Every control of the frame has a place of its own.
    QApplication::processEvents();
    // Only direct children are compared, because geometry() is relative to the parent and
    // rectangles of different parents have no common origin.
    const auto controls = form.Frame_lighting->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (std::size_t i = 0; i < static_cast<std::size_t>(controls.size()); ++i)
        for (std::size_t j = i + 1; j < static_cast<std::size_t>(controls.size()); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->metaObject()->className() << " " << controls[i]->objectName().toStdString() << " / "
                << controls[j]->metaObject()->className() << " " << controls[j]->objectName().toStdString();
    // This is a reference to the live lighting state, so the checks below see each change as soon
    // as a control makes it.
    view3d::ViewLighting& l = view3d::view_lighting();
    // The marker differs from 0, so finding 0 after the slider has moved proves that the change
    // itself reset the flag.
    l.LightingApplied = -1;
    form.Slider_light_diffuse_intensity->setValue(100);
    // The slider counts in steps of 1/200: 100 gives 0.5, and the standard 144 gives 0.72. The
    // azimuth slider further down is taken over unscaled.
    EXPECT_EQ(l.LightDiffuseIntensity, 0.5f);
    EXPECT_EQ(l.LightingApplied, 0);
    form.Slider_sun_azimuth->setValue(45);
    EXPECT_EQ(l.LightDirectionAzimuth, 45.0f);
    form.Check_Two_Sided_Lighting->click();
    EXPECT_EQ(l.TwoSidedLighting, 0);
    // Diffuse light, azimuth and the two-sided box have all been moved by now, so the checks on
    // the diffuse slider and the box show a real return. The lighting state must follow the
    // controls as well.
    form.Command_restore_standard_lighting->click();
    EXPECT_EQ(form.Slider_lightmodel_ambient_intensity->value(), 0);
    EXPECT_EQ(form.Slider_light_ambient_intensity->value(), 28);
    EXPECT_EQ(form.Slider_light_diffuse_intensity->value(), 144);
    EXPECT_EQ(form.Slider_light_specular_intensity->value(), 60);
    EXPECT_EQ(form.Slider_sun_inclination->value(), 90);
    EXPECT_TRUE(form.Check_Two_Sided_Lighting->isChecked());
    EXPECT_EQ(l.LightDiffuseIntensity, 0.72f);
    // Saving comes after the restore, so the stored text is the standard 0.72 and not the 0.5 set
    // earlier.
    form.Command_save_defaults->click();
    EXPECT_EQ(stored("openGLLightDiffuseIntensity"), "0.72");
}

TEST_F(Lighting, TheEditorAppliesAMaterialOnDoneAndNothingOnCancel) {
    testsupport::TempDir data;
    frmOpenGL& form = start("");
    // The globe is the current item.
    auto& list = OpenGL_display_list::item_list();
    form.Treeview_display_list_process_node_click(2, OpenGL_treeview_list::node_of_item(*form.TreeView_display_list, 2));
    const auto before = list[2].RGB;
    // The handler must be registered before the click that opens the dialog, since that click does
    // not return until the dialog closes. For the same reason each handler has to end with Cancel
    // or Done.
    testsupport::when_modal_opens<Form_openGL_colour>(
        [](Form_openGL_colour& editor) {
            editor.Combo_material->setCurrentIndex(4);
            // Qt does not emit activated() when the index is set from code, so the signal that
            // stands for the user's choice is sent by hand.
            emit editor.Combo_material->activated(4);  // RUBY
            editor.Command_cancel->click();
        },
        "the material editor");
    form.Command_define_material->click();
    EXPECT_EQ(list[2].RGB, before);
    testsupport::when_modal_opens<Form_openGL_colour>(
        [](Form_openGL_colour& editor) {
            emit editor.Combo_material->activated(4);  // RUBY
            // The light sliders of the editor use the same 1/200 step, so 100 must arrive in the
            // scene lighting as 0.5 after Done.
            editor.light_sliders[2]->setValue(100);
            graphics_test::save_picture(editor.preview, "material_editor_ruby.png");
            editor.Command_done->click();
        },
        "the material editor");
    form.Command_define_material->click();
    EXPECT_FLOAT_EQ(list[2].RGB[0], 0.61424f);
    // The item holds the material's ambient red of 0.1745 tripled, as 0.5235.
    EXPECT_FLOAT_EQ(list[2].AmbientRGB[0], 0.1745f * 3);
    EXPECT_FLOAT_EQ(view3d::view_lighting().LightDiffuseIntensity, 0.5f);
    EXPECT_EQ(program::state().dialog_result, program::kDialogDone);
    // The first item of the list takes a material as well; an interpretation
    // feature's list is compiled again with it.
    const std::int32_t first = OpenGL_treeview_list::node_of_item(*form.TreeView_display_list, 1);
    ASSERT_GT(first, 0);
    form.Treeview_display_list_process_node_click(1, first);
    // Starting from pure blue makes the change unmistakable: ruby must raise red above 0.5 and
    // bring blue below 0.1.
    list[1].RGB = {0.0f, 0.0f, 1.0f};
    list[1].Type = 1201;
    // The geometry is a single triangle, three vertices with the indices 0, 1, 2, which is why a
    // face count of 1 is expected at the end.
    itemstest::set_geometry(list[1], fixtures::stream(1012, {fixtures::vertex_array_record(
                                                                 503, {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {}, {}})}));
    // With -1 here, a positive number after Done can only come from a newly compiled list.
    list[1].glNumber = -1;
    bool opened = false;
    testsupport::when_modal_opens<Form_openGL_colour>(
        [&opened](Form_openGL_colour& editor) {
            opened = true;
            editor.Combo_material->setCurrentIndex(4);
            emit editor.Combo_material->activated(4);  // RUBY
            editor.Command_done->click();
        },
        "the material editor");
    form.Command_define_material->click();
    EXPECT_TRUE(opened);
    EXPECT_GT(list[1].RGB[0], 0.5f);
    EXPECT_LT(list[1].RGB[2], 0.1f);
    EXPECT_GT(list[1].glNumber, 0);
    EXPECT_EQ(list[1].FaceCount, 1);
}

// Done with nothing changed gives the item back its own material, every
// component and intensity, whatever the editor's slot held before.
TEST_F(Lighting, TheEditorsDoneWithoutEditsKeepsTheItemsMaterial) {
    frmOpenGL& form = start("");
    auto& list = OpenGL_display_list::item_list();
    form.Treeview_display_list_process_node_click(2, OpenGL_treeview_list::node_of_item(*form.TreeView_display_list, 2));
    ThreeD_Graphic_Item& item = list[2];
    // These fractions are exact in binary, so they can be compared with EXPECT_EQ. They also fall
    // between the steps of a 0..255 slider (0.25 * 255 is 63.75), so a value read back from such a
    // slider would differ from the original.
    item.RGB = {0.25f, 0.5f, 0.75f};
    item.AmbientRGB = {0.5f, 0.25f, 0.125f};
    item.SpecularRGB = {0.75f, 0.5f, 0.25f};
    item.EmmissiveRGB = {0.125f, 0.25f, 0.5f};
    item.AmbientIntensity = 0.5f;
    item.SpecularIntensity = 0.25f;
    item.EmmissiveIntensity = 0.75f;
    item.shininess = 32.0f;
    mainwindow::OpenGLMaterial& slot = mainwindow::material_table()[0];
    // 0.875 occurs nowhere in the item, so anything left over from the slot would show up in the
    // comparison.
    slot.Ambient = {0.875f, 0.875f, 0.875f, 1.0f};
    slot.Diffuse = slot.Specular = slot.Emmissive = slot.Ambient;
    // This is a full copy, needed because item refers to the list entry that Done writes to.
    const ThreeD_Graphic_Item before = item;
    testsupport::when_modal_opens<Form_openGL_colour>([](Form_openGL_colour& editor) { editor.Command_done->click(); },
                                                      "the material editor");
    form.Command_define_material->click();
    EXPECT_EQ(item.RGB, before.RGB);
    EXPECT_EQ(item.AmbientRGB, before.AmbientRGB);
    EXPECT_EQ(item.SpecularRGB, before.SpecularRGB);
    EXPECT_EQ(item.EmmissiveRGB, before.EmmissiveRGB);
    EXPECT_EQ(item.AmbientIntensity, 0.5f);
    EXPECT_EQ(item.SpecularIntensity, 0.25f);
    EXPECT_EQ(item.EmmissiveIntensity, 0.75f);
    EXPECT_EQ(item.shininess, 32.0f);
}

// A colour's intensity slider changes its lightness only: pure red (lightness
// one half) taken to lightness 0.75 is (255, 128, 128), of the same hue and
// saturation.
TEST_F(Lighting, TheIntensitySliderChangesOnlyTheLightnessOfAColour) {
    frmOpenGL& form = start("");
    form.Treeview_display_list_process_node_click(2, OpenGL_treeview_list::node_of_item(*form.TreeView_display_list, 2));
    bool opened = false;
    testsupport::when_modal_opens<Form_openGL_colour>(
        [&opened](Form_openGL_colour& editor) {
            opened = true;
            // In each colour's group every control has a place of its own.
            for (const QGroupBox* group : editor.findChildren<QGroupBox*>()) {
                const auto controls = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
                for (int i = 0; i < controls.size(); ++i)
                    for (int j = i + 1; j < controls.size(); ++j)
                        EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                            << group->title().toStdString() << ": " << i << " / " << j;
            }
            const auto& rgb = editor.colour_sliders[1];
            rgb[0]->setValue(255);
            rgb[1]->setValue(0);
            rgb[2]->setValue(0);
            // Lightness is the mean of the largest and smallest component: (255 + 0) / 2 is half
            // of 255, shown as 50.
            EXPECT_EQ(editor.intensity_sliders[1]->value(), 50);
            // The slider runs against the lightness: 25 stands for 0.75. At full saturation the
            // largest component stays at 1 and the smallest becomes 2 * 0.75 - 1 = 0.5, or 127.5
            // of 255, hence the tolerance of one step below.
            editor.intensity_sliders[1]->setValue(25);
            EXPECT_EQ(rgb[0]->value(), 255);
            EXPECT_NEAR(rgb[1]->value(), 128, 1);
            EXPECT_NEAR(rgb[2]->value(), 128, 1);
            editor.Command_cancel->click();
        },
        "the material editor");
    form.Command_define_material->click();
    // The checks above run only inside the handler; without this flag the test would pass even if
    // the editor never opened.
    EXPECT_TRUE(opened);
}

} // namespace
