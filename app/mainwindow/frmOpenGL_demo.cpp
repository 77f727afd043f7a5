// The opening demo: a textured globe with a ring of banner text around it, built
// as two ordinary items of the item list ("Text" and "Globe") so that the tree,
// the paint and the animation treat it as any model.
#include "app/mainwindow/frmOpenGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "app/fonts/FONT.h"
#include "app/foundation/Module_debug.h"
#include "app/graphics/Module_OpenGL_graphics_labels.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/mainwindow/MainGlContext.h"
#include "app/mainwindow/WorldPicture.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/ViewInteraction.h"
#include "common/foundation/Module_API_utilities.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace {

// The banner laid around the globe.
constexpr const char* kBannerText = "Orvelle 3D Model Viewer - Varnholm Geoscience Software";
constexpr float kBannerTextSize = 10.0f;
// The ring lies 10 units outside the globe surface, 55 against 45; a larger globe needs a larger
// ring to stay clear of the text.
constexpr float kBannerRadius = 55.0f;
constexpr float kGlobeRadius = 45.0f;
constexpr int kGlobeSlices = 128;
constexpr double kDegreesPerRadian = 57.29577951;

void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

std::string padded_name(const std::string& name) {
    // The resize pads a short name with blanks and cuts a long one, so the result is exactly
    // kNameLength characters. Code that compares names has to trim them first.
    std::string padded = name;
    padded.resize(ThreeD_Graphic_Item::kNameLength, ' ');
    return padded;
}

// Returns a value below 1 when no list could be made. The user has then been told, and the caller
// goes on with that value.
std::int32_t new_demo_list() {
    std::int32_t name = 0;
    OpenGL_display_list::new_gl_list(name);
    if (name < 1)
        platform::ui().message_box("Unable to create Demo : " + std::to_string(glGetError()), platform::vbOKOnly, "");
    return name;
}

// Must be paired with pop_all_attributes. Between glNewList and glEndList the GL call is recorded
// and repeats at each replay of the list, while the counter changes only once, when the list is
// built.
void push_all_attributes() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    ++OpenGL_display_list::state().attribute_pushes;
    trace("glPushAttrib amAllAttribBits " + std::to_string(OpenGL_display_list::state().attribute_pushes));
}

void pop_all_attributes() {
    glPopAttrib();
    --OpenGL_display_list::state().attribute_pushes;
    trace("glPopAttrib " + std::to_string(OpenGL_display_list::state().attribute_pushes));
}

// The largest texture the driver takes for the globe: its own largest size when a
// 1024 x 512 RGB texture is accepted, else 512 or 256.
std::int32_t probe_texture_size() {
    // A proxy texture asks the driver whether it would accept the size without allocating or
    // loading anything; a refused size reads back as width 0.
    const auto accepted = [](GLsizei width, GLsizei height) {
        glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        GLint got = 0;
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &got);
        return got != 0;
    };
    if (accepted(1024, 512)) {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        return largest;
    }
    // 256 is the last resort and is returned without being probed.
    return accepted(512, 256) ? 512 : 256;
}

} // namespace

void frmOpenGL::generate_world_demo() {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    mainwindow::make_main_context_current();
    // Reported in the error message to show how far the setup got. The numbers do not rise with
    // the order of the code: the sequence is 1, 4, 2, 3.
    int step = 0;
    mainwindow::ShellState& shell = mainwindow::shell_state();
    try {
        ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
        // All existing items are detached first; only items 1 and 2 get parent 0 again below.
        for (ThreeD_Graphic_Item& item : list) item.ChildOf = -1;
        // The list must reach its size before the references to items 1 and 2 are taken, because a
        // later resize could move the items and leave the references dangling.
        if (list.size() < 3) list.resize(3);
        shell.model_changed = 0;
        mainwindow::MainGlObjects& objects = mainwindow::main_gl_objects();

        // The banner ring, item 1.
        step = 1;
        ThreeD_Graphic_Item& text = list[1];
        text.glNumber = new_demo_list();
        ++objects.nesting_depth;
        // The clamp keeps a negative number from turning into a huge unsigned list name in the
        // cast.
        glNewList(static_cast<GLuint>(std::max(text.glNumber, 0)), GL_COMPILE);
        push_all_attributes();
        // Item 1 carries the globe's name for now because it serves as the template for item 2; it
        // is renamed after the copy.
        text.Name = padded_name("Globe");
        text.Show = -1;
        text.ChildOf = 0;
        text.NumChildren = 0;
        text.Transparency = 0.0f;
        text.PolygonMode = 2;
        text.SmoothMode = 0;
        text.UseLighting = 1;
        text.RGB = {0.7577f, 0.61137f, 0.22831f};
        text.Type = 1020;
        text.UseBackColour = 0;
        text.AmbientRGB = {0.24725f, 0.1995f, 0.0745f};
        text.UseOnlyDiffuseColour = -1;
        text.shininess = 83.2f;
        text.EmmissiveIntensity = 1.0f;
        text.SpecularRGB = {1.0f, 1.0f, 1.0f};
        text.ItemTextureIndex = 0;

        glEnable(GL_LIGHTING);
        glColor4f(0.7577f, 0.61137f, 0.22831f, 1.0f);
        // The tracked parameters are named before tracking is enabled, so the current colour feeds
        // ambient and diffuse. Specular, shininess and emission are not tracked and come from the
        // glMaterial calls.
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        const GLfloat ambient[] = {0.24725f, 0.1995f, 0.0745f, 1.0f};
        const GLfloat diffuse[] = {0.75164f, 0.60648f, 0.22648f, 1.0f};
        const GLfloat specular[] = {0.628281f, 0.555802f, 0.366065f, 1.0f};
        const GLfloat emission[] = {0.1f, 0.1f, 0.1f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 83.2f);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_SMOOTH);

        // Runs in degrees around the ring, starting on the positive x axis.
        double angle = 0.0;
        const std::string banner = kBannerText;
        for (std::size_t i = 0; i < banner.size(); ++i) {
            const std::string character = banner.substr(i, 1);
            const float radians = static_cast<float>(angle / kDegreesPerRadian);
            // Each character is a label of its own, placed on the circle and turned 90 degrees
            // past its ring angle so that it follows the tangent. At angle 0 it sits at (55, 0,
            // -2.5) with a turn of 90; at angle 90 it sits at (0, 55, -2.5) with a turn of 180.
            Module_OpenGL_graphics::create_text_label(
                OpenGL::font_list_base(), character,
                {kBannerRadius * std::cos(radians), kBannerRadius * std::sin(radians), -2.5f}, kBannerTextSize,
                Module_OpenGL_graphics::kAxisAngles, {90.0f, static_cast<float>(angle + 90.0), 0.0f});
            // The advance follows the character's width: a width of 0.5 gives 0.5 * 10 * 1.125 =
            // 5.625 degrees. Nothing scales the sum to 360, so how far the text reaches round the
            // ring depends on its wording, the text size and this factor.
            angle += FONT::text_width(character, 1) * kBannerTextSize * 1.125;
        }
        // The pop has to be recorded before glEndList, so that each replay of the list restores
        // the attributes it changed.
        pop_all_attributes();
        glEndList();
        --objects.nesting_depth;

        // Item 2 starts as a copy of item 1; item 1 becomes "Text".
        list[2] = list[1];
        list[1].Name = padded_name("Text");
        list[2].ChildOf = 0;

        // The globe, item 2.
        step = 4;
        ThreeD_Graphic_Item& globe = list[2];
        globe.glNumber = new_demo_list();
        ++objects.nesting_depth;
        glNewList(static_cast<GLuint>(std::max(globe.glNumber, 0)), GL_COMPILE);
        push_all_attributes();
        glEnable(GL_LIGHTING);
        glColor4f(0.9f, 0.9f, 0.9f, 1.0f);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        // The scaling below also changes the length of the sphere's normals; without normalising,
        // the lighting would be computed from wrong lengths.
        glEnable(GL_NORMALIZE);
        glScalef(kGlobeRadius, kGlobeRadius, kGlobeRadius);
        {
            // The smart pointer releases the quadric on every way out of the block, including an
            // exception.
            std::unique_ptr<GLUquadric, void (*)(GLUquadric*)> quadric(gluNewQuadric(), gluDeleteQuadric);
            if (!quadric) throw std::runtime_error("no quadric");
            gluQuadricDrawStyle(quadric.get(), GLU_FILL);
            gluQuadricNormals(quadric.get(), GLU_SMOOTH);
            // Makes gluSphere emit texture coordinates while the list is compiled; without them
            // the picture loaded later could not be laid over the globe.
            gluQuadricTexture(quadric.get(), GL_TRUE);
            gluSphere(quadric.get(), 1.0, kGlobeSlices, kGlobeSlices);
        }
        // The attribute stack does not save the matrix contents, so the scale is undone by its
        // inverse. Otherwise whatever is drawn after this list would be 45 times too large.
        glScalef(1.0f / kGlobeRadius, 1.0f / kGlobeRadius, 1.0f / kGlobeRadius);
        pop_all_attributes();
        glEndList();
        --objects.nesting_depth;

        // The texture: the largest picture the driver takes.
        step = 2;
        // The list is closed by now, so these calls act on the context at once.
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        const std::int32_t texture_size = probe_texture_size();
        shell.image_resolution = texture_size;
        step = 3;
        const mainwindow::WorldPicture picture = mainwindow::world_picture_for_texture_size(texture_size);
        std::vector<std::uint8_t> image = mainwindow::texture_image_of(picture);
        // Without a usable picture the block is skipped and the globe keeps texture index 0,
        // copied from item 1, so the demo still appears, untextured.
        if (picture.width > 0 && picture.height > 0 && !image.empty()) {
            glEnable(GL_TEXTURE_2D);
            globe.ItemTextureIndex = 1;
            OpenGL_display_list::TextureStyleTable& table = OpenGL_display_list::texture_style_table();
            // The globe uses slot 1, so the table needs at least two entries. It is grown before
            // the reference to the slot is taken.
            if (table.size() < 2) table.resize(2);
            TextureStyle& style = table[1];
            style.InUse = 1;
            style.Kind = TextureStyle::kImageTexture;
            style.ImageComponents = 3;
            style.ImageWidth = picture.width;
            style.ImageHeight = picture.height;
            std::int32_t name = 0;
            OpenGL_display_list::new_texture(name);
            style.glTexture = name;
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(std::max(name, 0)));
            // The RGB rows are read as tightly packed. With the default alignment of 4, a width of
            // 250 pixels, or 750 bytes, would be read as rows of 752 bytes and the picture would
            // shear.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, picture.width, picture.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         image.data());
            // Only level 0 is loaded. The default minifying filter expects mipmaps, and with it
            // the texture would be incomplete and not be applied.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glDisable(GL_TEXTURE_2D);
        // glTexImage2D has already copied the pixels, so the buffer is no longer needed.
        image.clear();
        trace("Save the image resolution");
        std::int32_t status = 0;
        // The probed size is saved even when no picture was loaded.
        Module_API_utilities::save_setting(Module_API_utilities::state().settings_tree, Module_API_utilities::kApplication,
                                           kSettingsSection, "ImageResolution", std::to_string(texture_size), status);

        // The demo's view.
        shell.base_distance = 125.0f;
        shell.near_clip = 1.0f;
        shell.far_clip = 250.0f;
        // The focal distance, the view record and the world display all take the same default
        // distance; change them together.
        view3d::stereo_settings().focal_distance = mainwindow::kDefaultViewDistance;
        view3d::stereo_settings().eye_separation = mainwindow::kDefaultEyeSeparation;
        shell.spin = mainwindow::kDefaultSpin;
        view3d::ViewRecord& view = view3d::current_view();
        view.Distance = mainwindow::kDefaultViewDistance;
        view.PanX = mainwindow::kDefaultPan[0];
        view.PanY = mainwindow::kDefaultPan[1];
        view.PanZ = mainwindow::kDefaultPan[2];
        view.Rotation = mainwindow::kDefaultRotation;
        view3d::world_display().ViewDistance = mainwindow::kDefaultViewDistance;

        // The tree is loaded only now, when both items have their final names and parents.
        OpenGL_treeview_list::load_model_tree_list(*TreeView_display_list, list);
        for (std::size_t slot = 3; slot < list.size(); ++slot) list[slot].ChildOf = -1;
        // Set last, so a setup that throws does not mark the demo as running.
        shell.demo_running = -1;
    } catch (const std::exception& e) {
        platform::ui().message_box("An error occurred while setting up the opening screen: " + std::to_string(step) +
                                       " " + e.what(),
                                   platform::vbOKOnly, "");
    }
}
