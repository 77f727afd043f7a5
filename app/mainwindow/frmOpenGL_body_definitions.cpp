// File > "Read Body file": layer bodies and bodies of an extended model definition
// file built as coloured items on the current block-model mesh, under one group
// item named after the file. The file reading, the shells and the colours are in
// app/blockmodel/UBC_body_definitions; this handler makes the items.
#include "app/blockmodel/Module_UBC_model_defs.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "app/blockmodel/UBC_body_definitions.h"
#include "app/items/Module_output_Orvelle_VRML_graphics.h"
#include "app/items/OpenGL_binary_models_records.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_display_list_records.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/mainwindow/frmOpenGL.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/ProgramState.h"
#include "common/georef/Module_colour_utils.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace {

using namespace Module_UBC_model_defs;

constexpr const char* kTitle = "Select the Extended model defintion File";
constexpr const char* kFilter = "Extended model defintion files (*.lst)|*.lst|All files (*.*)|*.*";
constexpr const char* kNoMesh = "You need to load the mesh file in order to display the layers";
constexpr const char* kFailure = "An error occurred while displaying the body defintions: ";
// Bodies are also made with this type and get kBodyType once their item exists.
constexpr std::int16_t kGroupType = 0;
constexpr std::int16_t kLayerBodyType = 1012;
constexpr std::int16_t kBodyType = 1020;
constexpr std::int16_t kEllipsoidRecord = 206;
constexpr std::int32_t kRainbowScheme = 2;
constexpr float kLayerTransparency = 0.3f;
// Layer bodies are kept this far (display units) inside their layers, so that the
// bodies of neighbouring runs share no face.
constexpr double kLayerInset = 0.0075;
constexpr std::int32_t kFilled = 2;
constexpr std::int32_t kObjectSides = 12;

// Gives an empty string instead of throwing when the folder cannot be read.
std::string current_folder() {
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

// The colour of a value as the item's colours.
void colour_item(ThreeD_Graphic_Item& item, double value, double least, double greatest) {
    float r = 0, g = 0, b = 0;
    Module_colour_utils::colour_value_to_rgb(body_colour_position(value, least, greatest), r, g, b);
    item.RGB = {r, g, b};
    item.AmbientRGB = item.RGB;
    item.SpecularRGB = item.RGB;
    item.EmmissiveRGB = item.RGB;
}

} // namespace

// The facet buffer capacities are shared and describe the latest shell built, so the caller
// records each shell before it builds the next.
void frmOpenGL::build_UBC_layer_body(double x_start, double x_end, double y_start, double y_end, LayerShell& shell) {
    build_layer_shell(x_start, x_end, y_start, y_end, shell);
    Module_output_Orvelle_VRML_graphics::facet_buffers().FacetVertexCapacity = shell.vertex_count;
    Module_output_Orvelle_VRML_graphics::facet_buffers().FacetFaceCapacity = shell.face_count;
}

// The index is the menu entry: 0 for all definitions, 1 for layers only, 2 for bodies only. The
// file is read, a group item found or made, then one item is filled for each layer run and each
// body that passes its tests.
void frmOpenGL::menu_read_body_defintions_Click(int index) {
    if (program::state().busy_flag != program::kFalse) return;
    program::BusyScope busy;
    // A failed reset of the mouse mode does not stop the load.
    try {
        OpenGL::reset_mouse_mode();
    } catch (const std::exception&) {
    }
    const State& block_model = state();
    if ((index == 0 || index == 1) && block_model.mesh_loaded == 0) {
        platform::ui().message_box(kNoMesh, platform::vbOKOnly, "");
        return;
    }
    // Remembered because the file dialog may change the current folder; the returns below and the
    // end of the method put it back.
    const std::string folder = current_folder();
    try {
        std::string path;
        std::int32_t flag = 0;
        Module_API_utilities::open_file_dialog(path, kFilter, kTitle, false, flag);
        if (flag != 0) {
            Module_QORVBUtils::set_current_folder(folder);
            return;
        }
        // Without a mesh only "Bodies only" gets this far, as the other entries stopped before the
        // dialog. Bodies need the mesh too, for the core limits they are tested against.
        if (block_model.mesh_loaded == 0) throw std::runtime_error("no block-model mesh is loaded");
        BodyFile file;
        std::string error;
        if (!read_body_file(base::read_file_text(path), index != 1, file, error)) throw std::runtime_error(error);

        const UBCMeshDefinition& mesh = block_model.UBCMesh;
        std::vector<double> layers;
        if (index != 2) {
            // Values beyond the mesh's earth layers are dropped: 12 values on a mesh with 10 earth
            // layers keep the first 10.
            const std::size_t used = std::min(file.layer_values.size(), static_cast<std::size_t>(earth_layer_count()));
            layers.assign(file.layer_values.begin(), file.layer_values.begin() + static_cast<std::ptrdiff_t>(used));
        }
        // Leaves before the group is made, so a file with nothing to show adds no empty item to
        // the tree.
        if (layers.empty() && file.bodies.empty()) {
            Module_QORVBUtils::set_current_folder(folder);
            return;
        }

        VBTreeView& tree = *TreeView_display_list;
        auto& items = OpenGL_display_list::item_list();
        const std::string group_name = Module_QORVBUtils::file_base_name(path);
        std::int32_t group = OpenGL_treeview_list::find_child_by_name(tree, 0, group_name);
        // An item of that name directly under the root is reused as the group, unless it holds
        // graphics of its own; then the user has to rename it first.
        if (group > 0 && OpenGL_display_list::item(group).BinaryDataLength > 0) {
            platform::ui().message_box("You need to rename the object " + group_name +
                                           " before you can load the bodies from this file",
                                       platform::vbOKOnly, "");
            Module_QORVBUtils::set_current_folder(folder);
            return;
        }
        std::int32_t status = 0;
        if (group < 1) {
            OpenGL_treeview_list::update_tree_item(tree, items, kGroupType, 0, group_name, group, status);
            if (status < 0 || group < 1) throw std::runtime_error("the group item could not be made");
        }
        std::int32_t palette_status = 0;
        Module_colour_utils::build_colour_palette(Module_colour_utils::colour_palette(), kRainbowScheme, palette_status);

        // The value range of the colours: the block model's, else the file's own.
        double least = block_model.BodyColourRange[0], greatest = block_model.BodyColourRange[1];
        // Written as a negation so that equal ends and NaN also fall back to the file's values.
        // Layers of 2 and 5 with a body of 3 then give the range 2 to 5.
        if (!(least < greatest)) {
            least = std::numeric_limits<double>::max();
            // lowest() is the most negative double; min() is the smallest positive one and would
            // win over negative values.
            greatest = std::numeric_limits<double>::lowest();
            for (double v : layers) least = std::min(least, v), greatest = std::max(greatest, v);
            for (const BodyDefinition& b : file.bodies)
                least = std::min<double>(least, b.value), greatest = std::max<double>(greatest, b.value);
        }

        const view3d::WorldDisplay& world = view3d::world_display();
        // The item of a name under the group: made when missing, emptied when present.
        auto item_named = [&](const std::string& name, std::int16_t new_type) {
            std::int32_t slot = OpenGL_treeview_list::find_child_by_name(tree, group, name);
            if (slot < 1) {
                std::int32_t made_status = 0;
                OpenGL_treeview_list::update_tree_item(tree, items, new_type, group, name, slot, made_status);
                if (made_status < 0 || slot < 1) throw std::runtime_error("the item " + name + " could not be made");
            } else {
                // Loading the same file again therefore refills its items instead of adding second
                // ones. Two bodies of one name in a file also share an item, and the later one
                // replaces the graphics of the earlier.
                ThreeD_Graphic_Item& existing = OpenGL_display_list::item(slot);
                OpenGL_display_list::delete_item_graphics(existing, program::kTrue);
                OpenGL_display_list::init_item_graphics(existing);
            }
            return slot;
        };
        // Records are started, filled, closed and compiled in this order. Bodies of kind 0 come
        // through here as well, so their records are started with the layer body type although the
        // item's own type is kBodyType.
        auto shell_records = [&](std::int32_t slot, LayerShell& shell) {
            std::vector<float> normals;
            OpenGL_display_list::start_item_records(kLayerBodyType);
            Module_output_Orvelle_VRML_graphics::generate_vrml_vertex_array(
                slot, 4, shell.vertex_count, shell.face_count, 0, program::kFalse, program::kFalse, shell.faces,
                shell.vertices, normals);
            OpenGL_display_list::finish_item_records(slot, 2);
            std::int32_t result = 0;
            OpenGL_display_list::compile_item_list(OpenGL_display_list::item(slot), 0, &progress_bar(), result);
        };

        const auto& pad = mesh.clip_cells;
        // Nodes count from 1, so n cells have n + 1 nodes and the core leaves out the padding
        // cells. With nx = 20 and 3 padding cells on either side it runs from node 4 to node 18,
        // which is 14 cells.
        const double core_x0 = mesh.nodes_x(pad[kPadXLow] + 1), core_x1 = mesh.nodes_x(mesh.nx - pad[kPadXHigh] + 1);
        const double core_y0 = mesh.nodes_y(pad[kPadYLow] + 1), core_y1 = mesh.nodes_y(mesh.ny - pad[kPadYHigh] + 1);
        // Z nodes count downwards, so the top padding is taken from the low numbers and the bottom
        // padding from the high ones.
        const double core_top = mesh.nodes_z(pad[kPadZTop] + 1), core_bottom = mesh.nodes_z(mesh.nz - pad[kPadZBottom] + 1);
        // Layer numbers start below the air and sea cells, so this offset turns a layer number
        // into a mesh cell number.
        const std::int32_t above_earth = mesh.air_cells + mesh.sea_cells;

        std::int32_t number = 0;
        for (const LayerRun& run : layer_runs(layers)) {
            LayerShell shell;
            build_UBC_layer_body(core_x0, core_x1, core_y0, core_y1, shell);
            // A shell with fewer than two nodes in either direction has no face to draw. The skip
            // comes before the item is made and the number raised, so it leaves neither an empty
            // item nor a gap in the "Layer" numbers.
            if (shell.a < 2 || shell.b < 2) continue;
            const std::int32_t slot = item_named("Layer " + base::Format(++number, "0"), kLayerBodyType);
            ThreeD_Graphic_Item& item = OpenGL_display_list::item(slot);
            item.Type = kLayerBodyType;
            OpenGL_display_list::init_item_lighting(item);
            item.SmoothMode = 0;
            item.Transparency = kLayerTransparency;
            item.PolygonMode = kFilled;
            colour_item(item, run.value, least, greatest);
            // The inset is in display units, and dividing by WorldScale brings it to mesh units:
            // at a scale of 0.5 the top goes down and the bottom up by 0.015. With 7 cells above
            // the earth, a run of layers 1 to 3 lies between nodes 8 and 11.
            set_shell_heights(shell, mesh.nodes_z(above_earth + run.first) - kLayerInset / world.WorldScale,
                              mesh.nodes_z(above_earth + run.last + 1) + kLayerInset / world.WorldScale);
            shell_records(slot, shell);
        }

        for (const BodyDefinition& body : file.bodies) {
            // The negated test also drops NaN sizes, and it keeps the dy / dx further down from
            // dividing by zero.
            if (!(body.dx > 0 && body.dy > 0 && body.dz > 0)) continue;
            LayerShell shell;
            // Kind 0 is a block, built from the same shell as a layer. Other kinds need their
            // centre inside the core, limits included; the extent is not tested, so such a body
            // may reach past the core.
            if (body.kind == 0) {
                build_UBC_layer_body(body.x - body.dx / 2, body.x + body.dx / 2, body.y - body.dy / 2,
                                     body.y + body.dy / 2, shell);
                if (shell.a < 2 || shell.b < 2) continue;
            } else if (!(body.x >= core_x0 && body.x <= core_x1 && body.y >= core_y0 && body.y <= core_y1 &&
                         body.z >= core_bottom && body.z <= core_top)) {
                continue;
            }
            const std::int32_t slot = item_named(body.name, kGroupType);
            ThreeD_Graphic_Item& item = OpenGL_display_list::item(slot);
            item.Type = kBodyType;
            OpenGL_display_list::init_item_lighting(item);
            item.SmoothMode = 0;
            item.PolygonMode = kFilled;
            colour_item(item, body.value, least, greatest);
            if (body.kind == 0) {
                // The position is the centre: z = -100 with dz = 40 gives a top of -80 and a
                // bottom of -120. No inset is applied here.
                set_shell_heights(shell, body.z + body.dz / 2, body.z - body.dz / 2);
                shell_records(slot, shell);
                continue;
            }
            // Item 0 is the scratch item for records being built. Its length and read position go
            // back to zero so that the previous body's data does not stand before this one's.
            ThreeD_Graphic_Item& scratch = OpenGL_display_list::item(0);
            scratch.BinaryDataLength = 0;
            scratch.ReadPosition = 0;
            scratch.BinaryData.assign(40, 0);
            const std::array<float, 3> centre = {static_cast<float>(view3d::display_coordinate(world, 0, body.x)),
                                                 static_cast<float>(view3d::display_coordinate(world, 1, body.y)),
                                                 static_cast<float>(view3d::display_coordinate(world, 2, body.z))};
            // Sizes are lengths and take the scale alone, while the centre goes through
            // display_coordinate axis by axis.
            const float scale = world.WorldScale;
            // Kind 1 is an ellipsoid given by its half axes: dx = 200 at a scale of 0.01 becomes
            // 1.
            if (body.kind == 1) {
                OpenGL_binary_models::append_points(
                    kEllipsoidRecord, centre,
                    {static_cast<float>(body.dx / 2 * scale), static_cast<float>(body.dy / 2 * scale),
                     static_cast<float>(body.dz / 2 * scale)},
                    0, 0.0f, body.angle_b, body.angle_a, 0.0f);
            } else {
                // The full height comes first, then half of dx twice, and dy enters as a ratio to
                // dx. With dx = 100, dy = 50, dz = 40 and a scale of 0.01 the four numbers are
                // 0.4, 0.5, 0.5 and 0.5.
                OpenGL_binary_models::append_graphic_object_record(
                    scratch, centre,
                    {static_cast<float>(body.dz * scale), static_cast<float>(body.dx / 2 * scale),
                     static_cast<float>(body.dx / 2 * scale), static_cast<float>(body.dy / body.dx)},
                    {0.0f, 0.0f, 0.0f}, 0, kObjectSides);
            }
            OpenGL_display_list::finish_item_records(slot, 2);
            std::int32_t result = 0;
            OpenGL_display_list::compile_item_list(item, 0, &progress_bar(), result);
        }
        OpenGL_treeview_list::load_model_tree_list(tree, items);
        // The busy scope lives until the method returns, so the flag is lowered by hand for the
        // repaint.
        program::state().busy_flag = program::kFalse;
        Form_Paint();
    } catch (const std::exception& e) {
        // Items made before the failure stay in the list; the tree reload and the repaint above
        // are skipped.
        platform::ui().message_box(std::string(kFailure) + e.what(), platform::vbOKOnly, "");
    }
    Module_QORVBUtils::set_current_folder(folder);
}
