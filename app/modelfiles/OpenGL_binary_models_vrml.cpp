// The VRML scene file around the shapes of the model's items.
#include "app/modelfiles/OpenGL_binary_models_vrml.h"

#include <stdexcept>

#include "app/graphics/VrmlText.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/ProgressBar.h"
#include "app/scene/DrawingState.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

namespace OpenGL_binary_models {

namespace {

using graphics::vrml::line;

// A viewing direction as a unit vector, with its text lines kept ready to print. The strings go to
// the file as they stand, so their leading blanks are part of the layout.
struct Viewpoint {
    double x, y, z;  // in units of the view distance
    const char* orientation;
    const char* field_of_view;
    const char* description;
};

// The order here fixes the numbering VP1 to VP6, and the loop in write_vrml_scene counts on six
// entries. With a view distance of 250 the second entry is placed at 0 0 -250.
constexpr Viewpoint kViewpoints[6] = {
    {0, 0, 1, "  orientation 0 0 1 0", "  fieldOfView 0.7853982", " From Above"},
    {0, 0, -1, "  orientation 1 0 0 3.1415926", "  fieldOfView 0.7853982", " From Below"},
    {0, -1, 0, "  orientation 1 0 0 1.5707", "  fieldOfView 0.785398", " Looking North"},
    {0, 1, 0, "  orientation 0 0.707107 0.707107 3.1415926", "  fieldOfView 0.7853982", " Looking South"},
    {1, 0, 0, "  orientation .577350 .577350 .577350 2.094395", "  fieldOfView 0.7853982", " Looking West"},
    {-1, 0, 0, "  orientation -.577350 .577350 .577350 -2.094395", "  fieldOfView 0.7853982", " Looking East"},
};

// A number written with a pattern; a negative zero is written as zero.
std::string pattern(double value, const char* mask) { return base::Format(value == 0.0 ? 0.0 : value, mask); }

// Clears the output file of the drawing state when the export ends, however it ends.
struct OpenOutput {
    // Stream and number are set together: close_vrml_node tests only the number, while the text
    // goes through the stream.
    explicit OpenOutput(std::ostream& stream) {
        graphics::drawing_state().output_file = &stream;
        graphics::drawing_state().output_file_number = 1;
    }
    // Runs during an exception too. The stream belongs to the AtomicFile declared before this
    // object, so the pointer is cleared while that stream still exists.
    ~OpenOutput() {
        graphics::drawing_state().output_file_number = 0;
        graphics::drawing_state().output_file = nullptr;
    }
    // A copy's destructor would clear the drawing state while the export is still printing.
    OpenOutput(const OpenOutput&) = delete;
    OpenOutput& operator=(const OpenOutput&) = delete;
};

} // namespace

// Needs an open output file. The title is escaped once here because it is printed inside quotes,
// in the title and in all six descriptions.
void write_vrml_scene(const std::string& title) {
    const view3d::WorldDisplay& w = view3d::world_display();
    const std::string q = "\"";
    const std::string name = graphics::vrml::escape_string(title);
    line("#VRML V2.0 utf8");
    line(" ");
    line("WorldInfo {");
    line("  title " + q + name + q);
    // The quote opened here is closed only after the Z origin, so the lines between, the blank one
    // included, are part of one string.
    line("  info  [ " + q + "File created by Kestrin ");
    line(" ");
    line("            Plot scale : " + pattern(w.PlotScale, "0"));
    line("            World X origin : " + pattern(w.WorldOrigin[0], "0.0"));
    line("            World Y origin : " + pattern(w.WorldOrigin[1], "0.0"));
    line("            World Z origin : " + pattern(w.WorldOrigin[2], "0.0") + q + " ]");
    line(" ");
    line("}");
    line(" ");
    line("NavigationInfo {");
    line("  type " + q + "EXAMINE" + q);
    line("  speed 50");
    line("  headlight FALSE");
    line("}");
    line(" ");
    const double d = w.ViewDistance;
    for (int n = 1; n <= 6; ++n) {
        const Viewpoint& v = kViewpoints[n - 1];
        line("DEF VP" + std::to_string(n) + " Viewpoint {");
        line("  position " + pattern(v.x * d, "0.0 ") + pattern(v.y * d, "0.0 ") + pattern(v.z * d, "0.0 "));
        line(v.orientation);
        line(v.field_of_view);
        line("  description " + q + name + v.description + q + " ");
        line("}");
        if (n < 6) line(" ");
    }
    line(" ");
    line("Transform {");
    // This list and its Transform stay open on purpose: the shapes printed next become further
    // children, and close_vrml_node ends both.
    line("  children [");
    line("    DirectionalLight {");
    line("      direction 0 0 -1");
    line("    } ");
    line("    DirectionalLight {");
    line("      direction 0 -1 0");
    line("    } ");
}

void close_vrml_node() {
    if (graphics::drawing_state().output_file_number < 1) return;
    line("  ]");
    line("}");
}

void export_vrml_scene(const std::string& path, VBTreeView& tree, items::ProgressBar* progress_bar) {
    // Tested before the file is created, so this failure leaves nothing to undo.
    if (graphics::drawing_state().gl_view_dc == 0) throw std::runtime_error("the 3D view has no OpenGL context");
    base::AtomicFile file(path);
    {
        OpenOutput output(file.stream());
        graphics::ScopedDisplayListMode vrml(0);
        write_vrml_scene(base::Trim(Module_QORVBUtils::file_name_of_path(path)));
        ThreeD_Graphic_Item_List& items = OpenGL_display_list::item_list();
        for (std::int32_t i = 1; i < static_cast<std::int32_t>(items.size()); ++i) {
            ThreeD_Graphic_Item& item = items[static_cast<std::size_t>(i)];
            // Data of one or two bytes count as no geometry, as in the binary writer, which resets
            // such lengths to 0.
            if (item.ChildOf < 0 || item.BinaryDataLength <= 2) continue;
            if (OpenGL_treeview_list::item_is_visible(tree, i) == 0) continue;
            std::int32_t result = 0;
            OpenGL_display_list::compile_item_list(item, 0, progress_bar, result);
            if (result < 0) throw std::runtime_error("the item " + trimmed_item_name(item) + " could not be written");
            // Tested after each item, so that a full disk stops the export at once instead of
            // after the whole model.
            if (!file.stream().good()) throw std::runtime_error("Disk write failed");
            platform::ui().process_events();
        }
        // Must run inside this block: once OpenOutput is destroyed the number is 0 and the closing
        // lines would be left out.
        close_vrml_node();
        if (!file.stream().good()) throw std::runtime_error("Disk write failed");
    }
    // Reached only when nothing has thrown and the drawing state has let go of the stream.
    file.commit();
}

} // namespace OpenGL_binary_models
