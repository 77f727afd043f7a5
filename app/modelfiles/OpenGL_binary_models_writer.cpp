// The binary model writer: headers and data blocks in model-tree order, written
// through an atomic file.
#include "app/modelfiles/OpenGL_binary_models_writer.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/items/OpenGL_binary_models_points.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_textures.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/modelfiles/OpenGL_binary_models_format.h"
#include "app/modelfiles/OpenGL_binary_models_image_data.h"
#include "app/scene/DrawingState.h"
#include "app/scene/ModelState.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/ViewLighting.h"
#include "app/scene/WorldDisplay.h"
#include "base/ByteWriter.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace OpenGL_binary_models {

namespace {

constexpr const char* kAxisNames[3] = {"x", "y", "z"};

void show(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// A failure of one item or of the walk: its message names the stage.
class WalkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Two stored values of an axis without cells, or the even nodes of one with cells,
// between `low` and `high` (z from the top down).
std::vector<double> even_nodes(std::int32_t cells, double low, double high, int axis) {
    // Gives cells + 1 nodes, or two for an axis without cells. For 4 cells between 0 and 100, x
    // and y get 0, 25, 50, 75, 100 and z gets 100, 75, 50, 25, 0.
    if (cells <= 0) return axis == 2 ? std::vector<double>{high, low} : std::vector<double>{low, high};
    std::vector<double> nodes(static_cast<std::size_t>(cells) + 1);
    const double span = high - low;
    for (std::int32_t i = 0; i <= cells; ++i)
        nodes[static_cast<std::size_t>(i)] = axis == 2 ? high - i * span / cells : low + i * span / cells;
    return nodes;
}

// No node count is written, so a reader has to derive it from the cell count: N + 1 nodes for N
// cells, two for none. check_frame_mesh sets this up before the writer gets here.
void write_mesh(base::ByteWriter& out, const modelfiles::FrameMesh& mesh) {
    for (const modelfiles::FrameMeshAxis& axis : mesh) {
        out.i32(axis.cells);
        out.i32(axis.first_cells);
        out.i32(axis.second_cells);
        for (double node : axis.nodes) out.f64(node);
    }
}

// The frame of the model as it stands.
StoredFrame plain_frame() {
    // Not const, because a missing plot scale is filled in below in the shared display state and
    // stays there after the write.
    view3d::WorldDisplay& w = view3d::world_display();
    // Plot scale and world scale are tied by plot = 100 / world, so a world scale of 0.5 gives
    // 200. The test for a positive world scale keeps the division defined.
    if (w.PlotScale == 0.0f && w.WorldScale > 0.0f) w.PlotScale = 100.0f / w.WorldScale;
    StoredFrame f;
    f.plot_scale = w.PlotScale;
    f.world_scale = w.WorldScale;
    for (std::size_t a = 0; a < 3; ++a) {
        f.origin[a] = static_cast<float>(w.WorldOrigin[a]);
        f.minimum[a] = static_cast<float>(w.ModelMin[a]);
        f.maximum[a] = static_cast<float>(w.ModelMax[a]);
    }
    f.display_minimum = w.ScaledMin;
    f.display_maximum = w.ScaledMax;
    f.centre = w.DisplayOffset;
    f.range = w.ScaledRange;
    f.view_distance = w.ViewDistance;
    return f;
}

// The frame of the model passed through its point transform, with the output
// transform set up to write the records in that frame; `mesh` gets even nodes
// between the transformed limits.
StoredFrame transformed_frame(modelfiles::FrameMesh& mesh) {
    // Order matters: the transform is prepared before it is applied, and the output scale and
    // origin are set before the display limits are computed from them. The output transform stays
    // active after the return, for the item records, until write_binary_model switches it off.
    const view3d::WorldDisplay& w = view3d::world_display();
    PointTransform& t = modelfiles::model_point_transform();
    Module_point_transform::prepare_transform(t);
    OutputTransform& out = output_transform();
    out.uses_point_transform = -1;
    out.active = -1;
    // Only the x scale of the transform enters here, so one scale serves all three axes of the new
    // frame.
    out.scale = w.WorldScale / t.x_scale;
    out.output_origin = w.WorldOrigin;
    // The origin, copied from the world display just above, is transformed in place; the display's
    // own origin is not touched.
    Module_point_transform::apply_transform(t, Module_point_transform::kForward, out.output_origin[0],
                                            out.output_origin[1], out.output_origin[2]);
    // Copies, since transform_limits overwrites its arguments and the model's limits must survive
    // the export.
    std::array<double, 3> low = w.ModelMin, high = w.ModelMax;
    transform_limits(t, low[0], high[0], low[1], high[1], low[2], high[2]);

    StoredFrame f;
    f.world_scale = static_cast<float>(out.scale);
    f.plot_scale = static_cast<float>(100.0 / out.scale);
    for (std::size_t a = 0; a < 3; ++a) {
        f.origin[a] = static_cast<float>(out.output_origin[a]);
        f.minimum[a] = static_cast<float>(low[a]);
        f.maximum[a] = static_cast<float>(high[a]);
        // Display units are the distance from the new origin times the new scale: a limit of 1000
        // with origin 900 and scale 0.5 becomes 50.
        f.display_minimum[a] = static_cast<float>((low[a] - out.output_origin[a]) * out.scale);
        f.display_maximum[a] = static_cast<float>((high[a] - out.output_origin[a]) * out.scale);
        out.output_centre[a] = (f.display_minimum[a] + f.display_maximum[a]) / 2.0f;
        f.centre[a] = out.output_centre[a];
        f.range[a] = f.display_maximum[a] - f.display_minimum[a];
        // The cell count is kept but uneven spacing is not: the nodes are spread evenly between
        // the transformed limits. z again runs from the top down.
        mesh[a].nodes = even_nodes(mesh[a].cells, low[a], high[a], static_cast<int>(a));
    }
    f.view_distance = w.ViewDistance;
    return f;
}

// The walk of the model tree that writes the headers (pass 0) or the data (pass 1).
class TreeWriter {
public:
    // The save mode is read once, so both passes agree on which items are written empty.
    TreeWriter(VBTreeView& tree, std::ostream& file, bool transformed)
        : tree_(tree), file_(file), transformed_(transformed),
          empty_model_(modelfiles::model_file_state().save_mode == modelfiles::kSaveEmptyModel) {}

    // write_item_list: pass 0 brings the list in line with the tree and writes the
    // item count and the headers; pass 1 the data blocks.
    void write_item_list(int pass) {
        // Call with pass 0 and then pass 1 on the same object, because the second pass relies on
        // the lengths recorded by the first. A WalkError already carries its prefix and is passed
        // on unchanged; any other exception gets the tree prefix here.
        try {
            if (pass == 0) {
                // Comes before the count, since bringing list and tree in line can change what is
                // to be counted.
                OpenGL_treeview_list::validate_model_tree_list(tree_, OpenGL_display_list::item_list());
                base::ByteWriter count;
                count.i32(tree_.NodeCount());
                put(count.data());
            }
            write_tree_items(pass);
        } catch (const WalkError&) {
            throw;
        } catch (const std::exception& e) {
            throw WalkError(kTreeWriteErrorPrefix + std::string(e.what()));
        }
    }

private:
    // write_tree_items: every node of the tree, depth first from the root; a node's
    // children have its own position in the file as their parent's.
    void write_tree_items(int pass) {
        // Uses a stack of its own instead of recursion. Positions in the file start at 1 and
        // parent 0 means the root. With top nodes A and B and a child C of A, the order is A, C, B
        // at positions 1, 2, 3, and the header of C names parent 1.
        std::int32_t counter = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> pending;  // node, parent position
        const auto push_children = [&](std::int32_t node, std::int32_t parent) {
            std::vector<std::int32_t> children;
            for (std::int32_t c = tree_.NodeChild(node); c > 0; c = tree_.NodeNextSibling(c)) children.push_back(c);
            // Pushed last to first, so that the first child is popped first and siblings keep
            // their tree order.
            for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, parent);
        };
        push_children(0, 0);
        while (!pending.empty()) {
            const auto [node, parent] = pending.back();
            pending.pop_back();
            const std::int32_t slot = OpenGL_treeview_list::item_of_node(tree_, node);
            // Slot 0 is not a model item. A node without a valid slot ends the write, because
            // skipping it would make the count already written wrong.
            if (slot < 1 || slot >= static_cast<std::int32_t>(OpenGL_display_list::item_list().size()))
                throw WalkError(kItemWriteErrorPrefix + std::string("the tree node \"") +
                                tree_.NodeText(node).toStdString() + "\" names no item");
            write_item(pass, parent, counter, slot);
            // write_item has just raised the counter, so it now equals this node's own position,
            // which its children need as their parent.
            push_children(node, counter);
        }
    }

    // write_item: one header (pass 0) or data block (pass 1).
    void write_item(int pass, std::int32_t parent, std::int32_t& counter, std::int32_t slot) {
        // The counter is the number of items done so far in this pass. It is raised once per item
        // in both passes, even for one without data, which keeps headers, lengths and data blocks
        // in step.
        ThreeD_Graphic_Item& item = OpenGL_display_list::item(slot);
        try {
            if (pass == 0) {
                // One or two bytes hold no geometry. The live item is changed here, not just its
                // header: its length becomes 0 and its graphics are deleted.
                if (item.BinaryDataLength == 1 || item.BinaryDataLength == 2) {
                    item.BinaryDataLength = 0;
                    OpenGL_display_list::delete_item_graphics(item, -1);
                }
                // Done before the length is checked and recorded, so that both see the item as
                // this step leaves it. Styles without a recorded position and length are passed
                // over.
                if (item.BinaryDataLength > 0 &&
                    OpenGL_display_list::item_texture_kind(item) == TextureStyle::kColourTexture) {
                    const TextureStyle* style = OpenGL_display_list::texture_of(item);
                    if (style && style->RecordPosition > 0 && style->RecordLength > 0)
                        write_image_data(true, *style, item);
                }
                // A negative length becomes a huge unsigned value and is refused here as well.
                if (static_cast<std::size_t>(item.BinaryDataLength) > item.BinaryData.size())
                    throw std::length_error("its data are shorter than its length");
                // In an empty model the header is still written, with length 0, so the tree keeps
                // its names and structure while the geometry is dropped.
                const std::int32_t length =
                    empty_model_ && slot >= OpenGL_display_list::kFirstModelItem ? 0 : item.BinaryDataLength;
                lengths_.push_back(length);
                // The shift is stored free of the vertical exaggeration: a shift of 30 at an
                // exaggeration of 2 is written as 15.
                const float shift = item.Shift[0] / view3d::world_display().VerticalExaggeration;
                base::ByteWriter header;
                write_item_header(header, item, parent, length, shift);
                put(header.data());
                counter += 1;
                return;
            }
            // Takes the length announced in the header, not the item's present one, so header and
            // data block cannot disagree. An index beyond the first pass throws and becomes a
            // WalkError.
            const std::int32_t length = lengths_.at(static_cast<std::size_t>(counter));
            counter += 1;
            if (length < 1) return;
            if (!transformed_) {
                file_.write(reinterpret_cast<const char*>(item.BinaryData.data()), length);
                return;
            }
            // A shared buffer, filled with the item's records before the compile and written to
            // the file after it. The item's own bytes are not what is written in this mode.
            std::vector<std::uint8_t>& copy = transform_output_buffer();
            copy.assign(item.BinaryData.begin(), item.BinaryData.begin() + length);
            std::int32_t result = 0;
            OpenGL_display_list::compile_item_list(item, 0, nullptr, result);
            // The compile above was made for the file, not for the view, so the item is left
            // without a texture slot and with -1 as its list number.
            OpenGL_display_list::release_texture_slot(item);
            item.glNumber = -1;
            // The write below takes exactly `length` bytes from the buffer, so a shorter one would
            // be read past its end.
            if (result < 0 || copy.size() < static_cast<std::size_t>(length))
                throw std::runtime_error("its records could not be written through the transform");
            file_.write(reinterpret_cast<const char*>(copy.data()), length);
        } catch (const WalkError&) {
            throw;
        } catch (const std::exception& e) {
            throw WalkError(kItemWriteErrorPrefix + trimmed_item_name(item) + ": " + e.what());
        }
    }

    void put(const std::vector<std::uint8_t>& bytes) {
        file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    VBTreeView& tree_;
    std::ostream& file_;
    bool transformed_;
    bool empty_model_;
    std::vector<std::int32_t> lengths_;  // data bytes of each item, in file order
};

} // namespace

// Works on the model's own mesh, so repairs remain after the save. An axis of 10 cells passes with
// 11 nodes; with any other number it is rebuilt if its limits differ.
bool check_frame_mesh() {
    const view3d::WorldDisplay& w = view3d::world_display();
    for (int a = 0; a < 3; ++a) {
        modelfiles::FrameMeshAxis& axis = modelfiles::frame_mesh()[static_cast<std::size_t>(a)];
        const double low = w.ModelMin[static_cast<std::size_t>(a)];
        const double high = w.ModelMax[static_cast<std::size_t>(a)];
        if (axis.cells <= 0) {
            // The stored form of an axis without cells is two values.
            if (axis.nodes.size() != 2) {
                axis.nodes = even_nodes(0, low, high, a);
                // The widths are derived from the nodes and would be out of date after replacing
                // them.
                modelfiles::derive_cell_widths(axis, a);
            }
            continue;
        }
        // Tested before any rebuilding, so an absurd cell count never leads to an allocation of
        // that size.
        const bool fits = axis.cells <= kMaxAxisCells;
        if (fits && axis.nodes.size() == static_cast<std::size_t>(axis.cells) + 1) continue;
        // A single cell with a wrong node count is not repaired and falls through to the message,
        // as do limits that are equal or reversed.
        if (fits && axis.cells >= 2 && high > low) {
            axis.nodes = even_nodes(axis.cells, low, high, a);
            modelfiles::derive_cell_widths(axis, a);
            continue;
        }
        show(std::string("The current ") + kAxisNames[a] + " node mesh is invalid");
        return false;
    }
    return true;
}

// Writes in file order: version and magic, frame, stored transform, mesh, lighting, reserved
// values, item count and headers, data blocks, documentation. Exceptions inside the try become a
// message and -1, so callers need only test the result.
std::int32_t write_binary_model(std::int32_t silent, const std::string& path, std::int16_t apply_transform,
                                VBTreeView& tree) {
    if (!check_frame_mesh()) return -1;
    std::int32_t status = 0;
    try {
        base::AtomicFile file(path);
        std::ostream& out = file.stream();

        base::ByteWriter head;
        head.raw(kCurrentVersion);
        head.raw(kMagic);
        // A copy, because transformed_frame replaces the nodes and the model in memory has to keep
        // its own.
        modelfiles::FrameMesh mesh = modelfiles::frame_mesh();
        if (apply_transform != 0) {
            // Must come before write_mesh, as this call also puts the transformed nodes into
            // `mesh`.
            write_frame(head, transformed_frame(mesh));
            // The positions are written already transformed; storing the model's transform with
            // them would invite applying it a second time.
            PointTransform identity;
            Module_point_transform::init_transform(identity);
            for (double value : stored_transform_of(identity)) head.f64(value);
        } else {
            write_frame(head, plain_frame());
            for (double value : stored_transform_of(modelfiles::model_point_transform())) head.f64(value);
        }
        write_mesh(head, mesh);
        const view3d::ViewLighting& l = view3d::view_lighting();
        for (float light : {l.LightmodelAmbientIntensity, l.LightAmbientIntensity, l.LightDiffuseIntensity,
                            l.LightSpecularIntensity})
            head.f32(light);
        const std::vector<std::int32_t>& reserved = modelfiles::model_file_state().reserved_values;
        head.i32(static_cast<std::int32_t>(reserved.size()));
        for (std::int32_t value : reserved) head.i32(value);
        out.write(reinterpret_cast<const char*>(head.data().data()), static_cast<std::streamsize>(head.size()));

        {
            // No primitive output may reach the file while items are rewritten.
            graphics::ScopedDisplayListMode no_lists(0);
            TreeWriter items(tree, out, apply_transform != 0);
            items.write_item_list(0);
            items.write_item_list(1);
        }
        // Written last and without a length, so the text runs to the end of the file and nothing
        // can follow it.
        const std::string documentation = base::utf8_to_cp1252(modelfiles::model_file_state().documentation);
        out.write(documentation.data(), static_cast<std::streamsize>(documentation.size()));
        file.commit();
    } catch (const WalkError& e) {
        show(e.what());
        status = -1;
    } catch (const std::exception& e) {
        show(kWriteErrorPrefix + std::string(e.what()));
        status = -1;
    }
    // Reached after success and after a caught failure alike. Left active, the output transform
    // would still be switched on for whatever is written next.
    output_transform().active = 0;
    output_transform().uses_point_transform = 0;
    // The backup name is looked for anywhere in the path, so a folder of that name silences the
    // message too.
    if (status == 0 && silent == 0 && path.find(kBackupFileName) == std::string::npos) show(kModelOutputComplete);
    return status;
}

} // namespace OpenGL_binary_models
