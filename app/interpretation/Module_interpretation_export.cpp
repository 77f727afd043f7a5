// Items exported to facet files: the conversion of an item into a facet body and
// the export of a node's items (one file, a file per item, or one combined file).
#include "app/interpretation/Module_interpretation_export.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/scene/DrawingState.h"
#include "app/scene/Module_interpretation.h"
#include "app/interpretation/Module_interpretation_csv.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/OutputTransform.h"
#include "app/modelfiles/FacetWriter.h"
#include "app/modelfiles/Module_DXF_defs.h"
#include "app/modelfiles/OpenGL_binary_models_dxf.h"
#include "app/scene/WorldDisplay.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"
#include "common/foundation/UTIL_numeric.h"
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

constexpr std::int16_t kFeatureType = 1200;
constexpr std::int16_t kFeatureTypeOther = 1201;
constexpr const char* kNothingInNode = "There are no displayed items in the list belonging to the selected node";
constexpr const char* kNothingInModel = "There are no displayed interpretation items in the model";
constexpr const char* kCombineQuestion = "Combine all of the objects into a single output file?";
constexpr const char* kOverwriteQuestion = "That file already exists. Overwrite it?";
constexpr const char* kExportError = "An error occurred while writing the interpretation file : ";
constexpr const char* kNodeExportComplete = "Node export complete";
constexpr const char* kCsvExportComplete = "Interpretation output complete";
constexpr const char* kNothingAtTop =
    "No file was written: the interpretation items lie inside groups. Use Export Node on a group to export the "
    "items it holds";

// Ends an export early without an error.
struct EndOfExport {};

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

bool ask(const std::string& question) {
    return platform::ui().message_box(question, platform::vbYesNo, "") == platform::vbYes;
}

// A path component safe as a folder or file name: no separators, never "." or "..".
std::string safe_component(std::string text) {
    for (char& c : text)
        if (c == '/' || c == '\\' || c == '.') c = '_';
    return text.empty() ? std::string("_") : text;
}

std::string upper_extension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return base::UCase(extension);
}

} // namespace

FacetBody& facet_body() {
    static FacetBody body;
    return body;
}

void convert_interpretation_item(std::int32_t index, std::int16_t& world, std::int32_t& vertex_count,
                                 std::int32_t& triangle_count, std::int32_t& status) {
    vertex_count = 0;
    triangle_count = 0;
    FacetBody& body = facet_body();
    body = FacetBody{};
    ThreeD_Graphic_Item& item = OpenGL_display_list::item_at(OpenGL_display_list::item_list(), index);
    if (item.Type == kFeatureType || item.Type == kFeatureTypeOther) {
        line_collection().point_count = 0;
        line_collection().line_count = 0;
        convert_feature_item(index, world, vertex_count, triangle_count, status);
        return;
    }
    if (item.BinaryDataLength <= 2) {
        // A container: nothing to gather.
        world = 0;
        status = 0;
        return;
    }
    MeshBuffer& mesh = mesh_buffer();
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
    triangle_count = mesh.face_rows == 3 ? mesh.face_count : 0;
    const LineCollection& lines = line_collection();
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
        body.vertices.resize(3 * static_cast<std::size_t>(vertex_count));
        for (std::size_t i = 0; i < body.vertices.size(); ++i) body.vertices[i] = mesh.vertices[i];
        body.triangles.assign(mesh.faces.begin(), mesh.faces.begin() + 3 * static_cast<std::ptrdiff_t>(triangle_count));
    }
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

ExportHooks& export_hooks() {
    static ExportHooks hooks;
    return hooks;
}

std::string dxf_layer_name(const std::string& name) {
    std::string layer = name;
    for (char& c : layer)
        if (std::string_view("<>/\\\":;?*|=`").find(c) != std::string_view::npos) c = '_';
    return layer;
}

void convert_interpretation_node(const VBTreeView& tree, std::int32_t index, std::int32_t& status) {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        status = -1;
        return;
    }
    const ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(index)];
    if ((item.Type != kFeatureType && item.Type != kFeatureTypeOther) ||
        OpenGL_treeview_list::item_is_visible(tree, index) == 0) {
        status = -1;
        return;
    }
    output_transform().active = 0;
    status = 0;
    if (item.ChildOf < 0) return;
    graphics::ScopedDisplayListMode drawing_off(0);
    std::int16_t world = 0;
    std::int32_t vertices = 0, triangles = 0;
    convert_interpretation_item(index, world, vertices, triangles, status);
}

void export_merged_dxf(std::int32_t node, const std::string& path) {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    try {
        graphics::ScopedDisplayListMode drawing_off(0);
        std::vector<std::int32_t> listed;
        for (std::int32_t i = 5; i < static_cast<std::int32_t>(list.size()); ++i) {
            const ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
            if (item.ChildOf < 0 || OpenGL_display_list::is_item_visible(list, i) == 0) continue;
            // The node's direct children, and the node itself when it holds a body.
            if ((i == node && item.BinaryDataLength > 2) || item.ChildOf == node) listed.push_back(i);
        }
        modelfiles::FacetFile file(path);
        modelfiles::FacetWriter& out = file.out();
        const view3d::WorldDisplay& w = view3d::world_display();
        for (const char* text : {"  0", "SECTION", "  2", "HEADER"}) out.line(text);
        const auto extent = [&](const char* name, const std::array<double, 3>& v) {
            out.line("  9");
            out.line(name);
            const char* codes[3] = {" 10", " 20", " 30"};
            for (std::size_t a = 0; a < 3; ++a) {
                out.line(codes[a]);
                out.fixed(v[a], 2).text(" ").end_line();
            }
        };
        extent("$EXTMIN", w.ModelMin);
        extent("$EXTMAX", w.ModelMax);
        for (const char* text : {"  0", "ENDSEC", "  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LAYER"})
            out.line(text);
        out.line(" 70");
        out.text("  ").integer(static_cast<std::int64_t>(listed.size())).end_line();
        for (std::int32_t i : listed) {
            const ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
            graphics::drawing_state().current_colour = {item.RGB[0], item.RGB[1], item.RGB[2], item.Transparency};
            out.line("  0");
            out.line("LAYER");
            out.line("  2");
            out.line(base::utf8_to_cp1252(dxf_layer_name(base::Trim(item.Name))));
            if (item.RGB[0] >= 0.0f) {
                out.line(" 62");
                const std::int32_t packed = UTIL::rgb_from_unit_floats(item.RGB[0], item.RGB[1], item.RGB[2]);
                out.text(" ").integer(Module_DXF_defs::nearest_dxf_colour_index(packed)).text(" ").end_line();
            }
        }
        for (const char* text : {"  0", "ENDTAB", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"}) out.line(text);
        for (std::int32_t i : listed) {
            const ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
            graphics::drawing_state().current_colour = {item.RGB[0], item.RGB[1], item.RGB[2], item.Transparency};
            std::int16_t world = -1;
            std::int32_t vertices = 0, triangles = 0, status = 0;
            convert_interpretation_item(i, world, vertices, triangles, status);
            if (world == 0 || vertices == 0) continue;
            const std::string name = base::Trim(item.Name);
            if (export_hooks().status_text) export_hooks().status_text("Exporting: " + name);
            const FacetBody& body = facet_body();
            for (std::int32_t entry : body.triangles)
                if (entry < 0 || entry >= body.vertex_count)
                    throw std::out_of_range("the body of " + name + " names a vertex it does not have");
            OpenGL_binary_models::FacetExport part;
            part.path = path;
            part.item = i;
            part.name = dxf_layer_name(name);
            part.vertex_count = body.vertex_count;
            part.face_count = body.triangle_count;
            part.faces = {body.triangles, 3};
            part.vertices = body.vertices;
            part.mode = 1;
            part.property_name = body.property_name;
            part.property_value = body.property_value;
            part.property_code = body.property_code;
            OpenGL_binary_models::write_dxf_entities(out, part);
        }
        for (const char* text : {"  0", "ENDSEC", "  0", "EOF"}) out.line(text);
        file.commit();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while exporting the merged dxf file: ") + e.what());
    }
}

namespace {

// The file of one item among several: the item's tree path as sub-folders of the
// chosen folder (made when missing), its last component, with "/" and "." made
// "_", as the name.
std::string item_file(const std::filesystem::path& folder, const ThreeD_Graphic_Item& item,
                      const std::string& extension, std::string& body_name) {
    std::filesystem::path place = folder;
    std::string path_name = item.PathName;
    for (char& c : path_name)
        if (c == '/') c = '\\';
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path_name.size()) {
        const std::size_t end = std::min(path_name.find('\\', start), path_name.size());
        const std::string part = base::Trim(path_name.substr(start, end - start));
        if (!part.empty()) parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty()) parts.push_back(base::Trim(item.Name));
    for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
        place /= safe_component(parts[p]);
        std::filesystem::create_directories(place);
    }
    body_name = safe_component(parts.back());
    return (place / (body_name + extension)).string();
}

// The data type a TS body's values hold, picked by the user; "" when cancelled.
std::string ts_data_type() {
    EditDataRequest& request = edit_data_request();
    request.caption = "Edit Data";
    request.mode = EditDataRequest::kFieldPanel;
    request.count = 1;
    request.kind[1] = EditDataRequest::kPickList;
    request.label[1] = "What type of data does this object contain";
    request.info[1] = "";
    request.text[1] = "*Sus&Den&Res&Con&Chg&None";
    request.value[1] = 0.0f;
    request.allowBlank[1] = false;
    if (Form_utility_edit_control::show_edit_data(0) != 0) return "";
    return request.text[1];
}

void export_csv(const std::string& path) {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    base::AtomicFile file(path);
    std::string text;
    text.reserve(1 << 20);
    text += kCsvHeader;
    text += "\r\n";
    std::ostream& out = file.stream();
    for (std::int32_t i = 5; i < static_cast<std::int32_t>(list.size()); ++i) {
        const ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
        if (item.ChildOf < 0 || (item.Type != kFeatureType && item.Type != kFeatureTypeOther) ||
            OpenGL_display_list::is_item_visible(list, i) == 0)
            continue;
        graphics::drawing_state().current_colour = {item.RGB[0], item.RGB[1], item.RGB[2], item.Transparency};
        std::int32_t position = 3;
        unpack_interpretation_feature(item.Type, item, position);
        append_csv_row(text, item, current_feature());
        text += "\r\n";
        if (text.size() >= (1u << 20)) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.commit();
}

} // namespace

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
    output_transform().active = 0;
    status = 0;
    const std::filesystem::path folder_before = std::filesystem::current_path();
    std::int32_t combined = -1;
    std::int32_t object_count = 0;
    std::int32_t vertex_base = 0;
    std::int32_t written = 0;
    std::string chosen;
    std::string error;
    graphics::ScopedDisplayListMode drawing_off(0);
    try {
        if (mode == kExportCsv) {
            platform::FileDialogRequest request;
            request.title = "Select the 3D Interpretation file to create";
            request.initial_name = "*.csv";
            request.filter = {{"3D Interpretation Files (*.csv)", "*.csv"}, {"All files (*.*)", "*.*"}};
            request.default_extension = "csv";
            request.path_must_exist = false;
            const platform::FileDialogResult result = platform::ui().save_file(request);
            if (!result.accepted || result.path.empty()) {
                status = -1;
                return;
            }
            chosen = result.path;
            if (std::filesystem::exists(chosen) && !ask(kOverwriteQuestion)) throw EndOfExport{};
            export_csv(chosen);
            throw EndOfExport{};
        }
        std::string name = base::Trim(top > 0 ? list[static_cast<std::size_t>(top)].Name : list[0].Name);
        Module_output_Orvelle_VRML_graphics::save_facet_model_file(name, "", chosen, status);
        if (status != 0) return;
        const std::string extension = upper_extension(chosen);
        if (count > 1 && (extension == "DXF" || extension == "DTM") && ask(kCombineQuestion)) {
            if (extension == "DXF") {
                export_merged_dxf(top, chosen);
                written = 1;
                throw EndOfExport{};
            }
            // Every item goes into one file pair, opened here and closed at the end.
            OpenGL_binary_models::export_facets(chosen, 0, "", 0, 0, {}, {}, 0, {},
                                                OpenGL_binary_models::kFacetOpenCombined, "", -1.0f, "",
                                                object_count, vertex_base);
            combined = 1;
        }
        // A single item replaces an existing file only once its own is complete.
        if (count == 1 && std::filesystem::exists(chosen) && !ask(kOverwriteQuestion)) throw EndOfExport{};
        const std::filesystem::path folder = std::filesystem::path(chosen).has_parent_path()
                                                 ? std::filesystem::path(chosen).parent_path()
                                                 : folder_before;
        const std::string file_extension = std::filesystem::path(chosen).extension().string();
        for (std::int32_t i = 5; i < static_cast<std::int32_t>(list.size()); ++i) {
            ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
            if (item.ChildOf < 0 || OpenGL_display_list::is_item_visible(list, i) == 0) continue;
            if (mode == kExportNode ? (i != node && item.ChildOf != node) : item.ChildOf != 0) continue;
            graphics::drawing_state().current_colour = {item.RGB[0], item.RGB[1], item.RGB[2], item.Transparency};
            std::int16_t world = -1;
            std::int32_t vertices = 0, triangles = 0, converted = 0;
            convert_interpretation_item(i, world, vertices, triangles, converted);
            if (converted < 0) break;
            if (world == 0 || vertices == 0) continue;
            std::string body_name = base::Trim(item.Name);
            if (export_hooks().status_text) export_hooks().status_text("Exporting: " + body_name);
            std::string file = chosen;
            if (combined != 1 && count > 1) {
                file = item_file(folder, item, file_extension, body_name);
                vertex_base = 0;
            } else if (combined != 1) {
                vertex_base = 0;
            }
            if (upper_extension(file) == "DXF") body_name = dxf_layer_name(body_name);
            const FacetBody& body = facet_body();
            std::string data_type = body.property_code;
            if (upper_extension(file) == "TS" && body.property_value != -1.0f) data_type = ts_data_type();
            const OpenGL_binary_models::FaceTable faces{body.triangles, 3};
            // A TS writer adds to what its file holds: an existing file is replaced
            // by a complete new one written beside it.
            const std::string target = file;
            const bool by_rename = combined != 1 && upper_extension(file) == "TS" && std::filesystem::exists(file);
            if (by_rename) {
                const std::filesystem::path t(target);
                file = (t.parent_path() / ("~" + t.stem().string() + ".export.ts")).string();
                std::filesystem::remove(file);
            }
            OpenGL_binary_models::export_facets(file, i, body_name, body.vertex_count, body.triangle_count, faces,
                                                body.vertices, 0, {}, combined == 1 ? 1 : -1, body.property_name,
                                                body.property_value, data_type, object_count, vertex_base);
            if (by_rename && std::filesystem::exists(file)) std::filesystem::rename(file, target);
            ++written;
        }
    } catch (const EndOfExport&) {
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (combined == 1)
        OpenGL_binary_models::export_facets(chosen, 0, "", 0, 0, {}, {}, 0, {}, OpenGL_binary_models::kFacetCloseCombined,
                                            "", -1.0f, "", object_count, vertex_base);
    if (!error.empty())
        tell(kExportError + error);
    else if (mode == kExportCsv)
        tell(kCsvExportComplete);
    else if (mode == kExportGraphicFiles && written == 0)
        tell(kNothingAtTop);
    else
        tell(kNodeExportComplete);
    std::error_code ignored;
    std::filesystem::current_path(folder_before, ignored);
}

} // namespace Module_interpretation
