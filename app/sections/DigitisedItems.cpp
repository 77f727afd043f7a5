/*
 * Turns the digitised points or their facets into one graphic item of the scene.
 * digitised_item_refusal tests the data and the name, section_digitising_item supplies the node to
 * build under, and make_digitised_item walks the parent chain, replaces an item of the same name
 * and writes the geometry. The item list, the display-list records and the facet buffers are
 * shared with other code, so the records have to be started before geometry is added and finished
 * after it.
 */
#include "app/sections/DigitisedItems.h"

#include "app/items/Module_output_Orvelle_VRML_graphics.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_display_list_records.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"

namespace sections {

namespace {

std::vector<std::string> parent_elements(const std::string& parent) {
    std::vector<std::string> out;
    std::string path = base::Trim(parent);
    if (path.empty() || path == "\\")
        return out;
    if (path.front() == '\\')
        path.erase(0, 1);
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    while (!path.empty()) {
        const std::size_t at = path.find('\\');
        if (at == std::string::npos) {
            out.push_back(base::Trim(path));
            path.clear();
        } else {
            out.push_back(path.substr(0, at));
            path = base::Trim(path.substr(at + 1));
        }
    }
    return out;
}

std::array<double, 3> display_of(double x, double y, double z) {
    const view3d::WorldDisplay& w = view3d::world_display();
    return {view3d::display_coordinate(w, 0, x), view3d::display_coordinate(w, 1, y),
            view3d::display_coordinate(w, 2, z)};
}

} // namespace

std::string digitised_item_refusal(std::int32_t index, const DigitisedPointSet& set, float mode,
                                   const std::string& item_name) {
    // Facets need three points and markers one; in Surface mode a set without faces is refused for
    // either kind of item. The data is tested before the name, so an empty set without a name
    // reports the missing data.
    if ((index == 1 && set.point_count() < 3) || set.point_count() < 1 ||
        (mode == static_cast<float>(kDigitiseSurface) && set.face_count() == 0))
        return "There is no data to save";
    if (base::Trim(item_name).empty())
        return "No name has been specified for displaying the data";
    return {};
}

std::int32_t section_digitising_item(VBTreeView& tree) {
    auto& items = OpenGL_display_list::item_list();
    std::int32_t found = -1, status = 0;
    OpenGL_display_list::find_item_to_overwrite(items, 0, 0, kSessionItemName, found, 0, status);
    // Usable item indexes start at 1 here, so both -1 and 0 lead to creating the node.
    if (found > 0)
        return found;
    std::int32_t slot = -1;
    OpenGL_treeview_list::update_tree_item(tree, items, 0, 0, kSessionItemName, slot, status);
    return slot;
}

DigitisedItemResult make_digitised_item(VBTreeView& tree, VBTreeView& scratch, std::int32_t base,
                                        const DigitisedPointSet& set, const DigitisedItemRequest& request) {
    DigitisedItemResult out;
    auto& items = OpenGL_display_list::item_list();
    const std::int16_t type = request.index == 0 ? kDigitisedPointsItem : kDigitisedFacetsItem;
    std::int32_t parent = base;
    // Each level becomes the parent of the next one, and a missing level is created with the same
    // type as the item itself.
    for (const std::string& element : parent_elements(request.parent)) {
        if (element.empty() || element == "." || element == "..") {
            out.message = "The parent name you have specified contains an element that cannot be used as a name";
            return out;
        }
        std::int32_t found = -1, status = 0;
        OpenGL_display_list::find_item_to_overwrite(items, 0, parent, element, found, 0, status);
        if (found < 1) {
            std::int32_t slot = -1;
            OpenGL_treeview_list::update_tree_item(tree, items, type, parent, element, slot, status);
            found = slot;
        } else if (items[static_cast<std::size_t>(found)].BinaryDataLength > 0) {
            out.message = "The parent name you have specified contains an element: " + element +
                          " which already has graphic data defined";
            return out;
        }
        parent = found;
    }
    const std::string name = base::Trim(request.item_name);
    std::int32_t existing = -1, status = 0;
    OpenGL_display_list::find_item_to_overwrite(items, 0, parent, name, existing, 0, status);
    // The old item goes with its whole subtree before the new one is made, so the name does not
    // stand twice under the same parent.
    if (existing > 0)
        OpenGL_treeview_list::delete_item_subtree(tree, items, scratch, existing, status);
    std::int32_t item = -1;
    OpenGL_treeview_list::update_tree_item(tree, items, type, parent, name, item, status);
    if (item < 1) {
        out.message = "An error occurred while generating the graphics: no item could be made";
        return out;
    }
    out.item = item;
    // Taken after the last update_tree_item call, since adding an item may move the list's storage
    // and invalidate an earlier reference.
    ThreeD_Graphic_Item& it = items[static_cast<std::size_t>(item)];
    const std::int32_t c = request.colour;
    // The default 0xFF0000 gives red 0, green 0 and blue 1.0.
    const std::array<float, 3> rgb{static_cast<float>(c & 255) / 255.0f, static_cast<float>((c >> 8) & 255) / 255.0f,
                                   static_cast<float>((c >> 16) & 255) / 255.0f};
    it.RGB = it.AmbientRGB = it.SpecularRGB = it.EmmissiveRGB = rgb;
    it.Transparency = request.transparency;

    OpenGL_display_list::start_item_records(type);
    if (type == kDigitisedFacetsItem) {
        // The mesh gets its display coordinates through display_of, while the markers below use
        // those stored with each point.
        out.mesh = build_facet_mesh(set, request.mesh, display_of);
        const auto m = static_cast<std::int32_t>(out.mesh.facets.size());
        const auto n = static_cast<std::int32_t>(out.mesh.vertices.size());
        if (m > 0) {
            std::vector<std::int32_t> faces;
            faces.reserve(static_cast<std::size_t>(m) * 3);
            for (const auto& f : out.mesh.facets)
                faces.insert(faces.end(), f.begin(), f.end());
            std::vector<float> vertices;
            vertices.reserve(static_cast<std::size_t>(n) * 3);
            for (const auto& v : out.mesh.vertices)
                vertices.insert(vertices.end(), v.begin(), v.end());
            auto& buffers = Module_output_Orvelle_VRML_graphics::facet_buffers();
            // This buffer outlives the call; without the clear, colours of an earlier mesh would
            // stay in front of the new ones.
            buffers.VertexColours.clear();
            if (out.mesh.use_colours)
                for (const auto& col : out.mesh.colours)
                    buffers.VertexColours.insert(buffers.VertexColours.end(), col.begin(), col.end());
            std::vector<float> normals;
            Module_output_Orvelle_VRML_graphics::generate_vrml_vertex_array(
                item, 3, n, m, out.mesh.use_colours ? 1 : 0, 0, -1, faces, vertices, normals);
        }
    } else {
        // Points are numbered from 1, so the loop includes point_count() itself.
        for (std::int32_t i = 1; i <= set.point_count(); ++i) {
            const auto& p = set.points[static_cast<std::size_t>(i)];
            OpenGL_display_list::append_point_record(
                105, request.point_size,
                std::array<float, 3>{static_cast<float>(p[3]), static_cast<float>(p[4]), static_cast<float>(p[5])});
        }
    }
    // Runs for both kinds of item, even when the mesh came out with no facets.
    OpenGL_display_list::finish_item_records(item, 2);
    return out;
}

} // namespace sections
