// Items exported to facet files: the conversion of an item into a facet body and
// the export of a node's items (one file, a file per item, or one combined file).
#include "app/interpretation/Module_interpretation_export.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/items/Module_output_Orvelle_VRML_graphics.h"
#include "app/items/OpenGL_display_list.h"
#include "app/modelfiles/OpenGL_binary_models_facets.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MeshBuffer.h"
#include "app/view3d/OpenGL_view_setup.h"
#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

namespace Module_interpretation {

namespace {

// Turns displayed items into vertex and triangle lists and hands them one at a time to a facet
// writer. The export counts the items, asks for a file name, then walks the item list. For each
// item the conversion fills one shared body, which must be written before the next conversion
// overwrites it. The object count and vertex base pass by reference through the writer calls, and
// a combined file needs them in the order open, bodies, close. Going in, a nonzero `world` asks
// for world coordinates; coming back, 0 means there is nothing to write.
constexpr std::int16_t kFeatureType = 1200;
constexpr std::int16_t kFeatureTypeOther = 1201;
constexpr const char* kNothingInNode = "There are no displayed items in the list belonging to the selected node";
constexpr const char* kNothingInModel = "There are no displayed interpretation items in the model";
constexpr const char* kCombineQuestion = "Combine all of the objects into a single output file?";
constexpr const char* kOverwriteQuestion = "That file already exists. Overwrite it?";
constexpr const char* kExportError = "An error occurred while writing the interpretation file : ";
constexpr const char* kNodeExportComplete = "Node export complete";

// Ends an export early without an error.
struct EndOfExport {};

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

bool ask(const std::string& question) {
    return platform::ui().message_box(question, platform::vbYesNo, "") == platform::vbYes;
}

// A path component safe as a folder or file name: no separators, never "." or "..".
std::string safe_component(std::string text) {
    // Dots are replaced as well as separators, so a part ".." becomes "__" and cannot lead out of
    // the chosen folder; "Fault 1.5" becomes "Fault 1_5".
    for (char& c : text)
        if (c == '/' || c == '\\' || c == '.') c = '_';
    // Without this an empty text would leave a file named by its extension alone.
    return text.empty() ? std::string("_") : text;
}

std::string upper_extension(const std::string& path) {
    // "model.dxf" gives ".dxf", then "DXF", so the format test in the export ignores case. A name
    // without an extension gives an empty text.
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return base::UCase(extension);
}

} // namespace

// One body lives as long as the program. A reference to it stays valid, but the contents change
// with the next conversion, so use or copy them first.
FacetBody& facet_body() {
    static FacetBody body;
    return body;
}

// A negative status means the conversion failed. Status 0 with `world` set to 0 means the item
// gave nothing, which the export skips instead of stopping. Otherwise `world` keeps the value
// passed in.
void convert_interpretation_item(std::int32_t index, std::int16_t& world, std::int32_t& vertex_count,
                                 std::int32_t& triangle_count, std::int32_t& status) {
    vertex_count = 0;
    triangle_count = 0;
    FacetBody& body = facet_body();
    // Emptied ahead of the early returns, so a failed or empty conversion does not leave the
    // previous item's geometry behind.
    body = FacetBody{};
    ThreeD_Graphic_Item& item = OpenGL_display_list::item_at(OpenGL_display_list::item_list(), index);
    if (item.Type == kFeatureType || item.Type == kFeatureTypeOther) {
        // The parametric solids of interpretation features are built by the
        // interpretation window, which this program does not have yet.
        tell("The conversion of interpretation features is not available yet");
        status = -1;
        return;
    }
    if (item.BinaryDataLength <= 2) {
        // A container: nothing to gather.
        world = 0;
        status = 0;
        return;
    }
    MeshBuffer& mesh = mesh_buffer();
    // The gathering buffers are shared as well. Their counts are reset so that the numbers read
    // after compiling belong to this item alone.
    mesh.vertex_count = 0;
    mesh.face_count = 0;
    line_collection().point_count = 0;
    line_collection().line_count = 0;
    {
        graphics::ScopedDisplayListMode drawing_off(0);
        OpenGL_display_list::compile_item_list(item, 1, nullptr, status);
    }
    if (status < 0) return;
    vertex_count = mesh.vertex_count;
    // Faces count only when they have three rows, that is, when they are triangles. Any other
    // layout gives 0 and leads to the line points below.
    triangle_count = mesh.face_rows == 3 ? mesh.face_count : 0;
    const LineCollection& lines = line_collection();
    // Vertices without triangles are not used. The item then becomes a body of its gathered line
    // points with no triangles, and if there are no points either, `world` 0 reports that nothing
    // was produced.
    if (vertex_count == 0 || triangle_count == 0) {
        triangle_count = 0;
        if (lines.point_count <= 0) {
            vertex_count = 0;
            world = 0;
            status = 0;
            return;
        }
        vertex_count = lines.point_count;
        body.vertices.assign(lines.points.begin(), lines.points.begin() + 3 * static_cast<std::ptrdiff_t>(vertex_count));
        for (std::int32_t v = 0; v < vertex_count; ++v) body.vertices[3 * static_cast<std::size_t>(v) + 2] += item.Shift[0];
    } else {
        // Lengths follow the counts, not the buffers' own sizes: 4 vertices take 12 coordinates
        // and 2 triangles take 6 vertex numbers.
        body.vertices.resize(3 * static_cast<std::size_t>(vertex_count));
        for (std::size_t i = 0; i < body.vertices.size(); ++i) body.vertices[i] = mesh.vertices[i];
        body.triangles.assign(mesh.faces.begin(), mesh.faces.begin() + 3 * static_cast<std::ptrdiff_t>(triangle_count));
    }
    // All three coordinates of a point are converted before any is written back, so the body can
    // be changed in place.
    if (world != 0)
        for (std::size_t i = 0; i + 2 < body.vertices.size(); i += 3) {
            const std::array<double, 3> p =
                OpenGL::display_to_world({body.vertices[i], body.vertices[i + 1], body.vertices[i + 2]});
            std::copy(p.begin(), p.end(), body.vertices.begin() + static_cast<std::ptrdiff_t>(i));
        }
    body.vertex_count = vertex_count;
    body.triangle_count = triangle_count;
    status = 0;
}

// Status is -1 when nothing is counted, and the dialog's own status when that is not 0; both
// return before any file is written.
void export_interpretation_items(std::int32_t mode, std::int32_t node, std::int32_t& status) {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    const std::int32_t top = mode == kExportNode ? node : 0;
    // How many items there are decides the messages, the combine question and the naming.
    std::int32_t count = 0;
    if (mode == kExportNode) {
        count = OpenGL_display_list::count_descendant_leaves(list, 0, node);
    } else {
        for (std::int32_t i = 5; i < static_cast<std::int32_t>(list.size()); ++i) {
            const ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
            if (item.ChildOf >= 0 && (item.Type == kFeatureType || item.Type == kFeatureTypeOther) &&
                OpenGL_display_list::is_item_visible(list, i) != 0)
                ++count;
        }
    }
    if (count == 0) {
        tell(mode == kExportNode ? kNothingInNode : kNothingInModel);
        status = -1;
        return;
    }
    status = 0;
    // Kept for two uses: it is the destination when the chosen name has no folder, and it becomes
    // the working folder again at the end.
    const std::filesystem::path folder_before = std::filesystem::current_path();
    std::int32_t combined = -1;
    // The writer gets this count and the vertex base by reference on every call, so they must
    // outlive the loop.
    std::int32_t object_count = 0;
    std::int32_t vertex_base = 0;
    std::string chosen;
    std::string error;
    try {
        // The name offered is the node's own when a node above 0 is exported, else that of the
        // first list entry.
        std::string name = base::Trim(top > 0 ? list[static_cast<std::size_t>(top)].Name : list[0].Name);
        Module_output_Orvelle_VRML_graphics::save_facet_model_file(name, "", chosen, status);
        if (status != 0) return;
        const std::string extension = upper_extension(chosen);
        // The tests run left to right, so the question appears only for several items in one of
        // these two formats. Refusing it leaves `combined` at -1 and gives separate files.
        if (count > 1 && (extension == "DXF" || extension == "DTM") && ask(kCombineQuestion)) {
            // Every item goes into one file, opened here and closed at the end.
            OpenGL_binary_models::export_facets(chosen, 0, "", 0, 0, {}, {}, 0, {},
                                                OpenGL_binary_models::kFacetOpenCombined, "", -1.0f, "",
                                                object_count, vertex_base);
            combined = 1;
        }
        if (count == 1 && std::filesystem::exists(chosen)) {
            if (!ask(kOverwriteQuestion)) throw EndOfExport{};  // to the end, nothing written
            std::filesystem::remove(chosen);
        }
        const std::filesystem::path folder = std::filesystem::path(chosen).has_parent_path()
                                                 ? std::filesystem::path(chosen).parent_path()
                                                 : folder_before;
        // For several separate files only the folder and extension of the chosen name count: with
        // "out/model.dxf", an item at "Faults/F1" goes to "out/Faults/F1.dxf".
        const std::string file_extension = std::filesystem::path(chosen).extension().string();
        for (std::int32_t i = 5; i < static_cast<std::int32_t>(list.size()); ++i) {
            ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
            if (item.ChildOf < 0 || OpenGL_display_list::is_item_visible(list, i) == 0) continue;
            // A node export takes the node itself and its direct children, not deeper descendants;
            // the other modes take items whose ChildOf is 0.
            if (mode == kExportNode ? (i != node && item.ChildOf != node) : item.ChildOf != 0) continue;
            graphics::drawing_state().current_colour = {item.RGB[0], item.RGB[1], item.RGB[2], item.Transparency};
            std::int16_t world = -1;
            std::int32_t vertices = 0, triangles = 0, converted = 0;
            convert_interpretation_item(i, world, vertices, triangles, converted);
            if (converted < 0) break;
            if (world == 0 || vertices == 0) continue;
            std::string body_name = base::Trim(item.Name);
            std::string file = chosen;
            if (combined != 1 && count > 1) {
                // One file per item, in sub-folders that follow the item's path.
                std::filesystem::path place = folder;
                std::string path_name = item.PathName;
                for (char& c : path_name)
                    if (c == '/') c = '\\';
                std::vector<std::string> parts;
                std::size_t start = 0;
                // Blank parts are dropped. At the last part find gives npos, min turns that into
                // the text's length, and `start` then passes the length, which ends the loop.
                while (start <= path_name.size()) {
                    const std::size_t end = std::min(path_name.find('\\', start), path_name.size());
                    const std::string part = base::Trim(path_name.substr(start, end - start));
                    if (!part.empty()) parts.push_back(part);
                    start = end + 1;
                }
                // Guarantees one part, since parts.back() below needs an element.
                if (parts.empty()) parts.push_back(body_name);
                // All parts but the last become folders; the last one names both the file and the
                // body in it.
                for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
                    place /= safe_component(parts[p]);
                    std::filesystem::create_directories(place);
                }
                body_name = safe_component(parts.back());
                file = (place / (body_name + file_extension)).string();
                // A separate file starts again at vertex base 0, whereas in a combined file the
                // base carries on from body to body.
                vertex_base = 0;
            } else if (combined != 1) {
                vertex_base = 0;
            }
            if (combined != 1 && std::filesystem::exists(file)) std::filesystem::remove(file);
            const FacetBody& body = facet_body();
            const OpenGL_binary_models::FaceTable faces{body.triangles, 3};
            OpenGL_binary_models::export_facets(file, i, body_name, body.vertex_count, body.triangle_count, faces,
                                                body.vertices, 0, {}, combined == 1 ? 1 : -1, "", -1.0f, "",
                                                object_count, vertex_base);
        }
    } catch (const EndOfExport&) {
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Placed after the handlers, so a combined file that was opened is closed even when an item
    // raised an error; the saved reason is shown afterwards.
    if (combined == 1)
        OpenGL_binary_models::export_facets(chosen, 0, "", 0, 0, {}, {}, 0, {}, OpenGL_binary_models::kFacetCloseCombined,
                                            "", -1.0f, "", object_count, vertex_base);
    tell(error.empty() ? std::string(kNodeExportComplete) : kExportError + error);
    std::error_code ignored;
    // This form reports failure through `ignored` instead of throwing, so a folder that has
    // vanished does not raise an error after the export.
    std::filesystem::current_path(folder_before, ignored);
}

} // namespace Module_interpretation
