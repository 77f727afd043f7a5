// The binary model reader: a whole file read apart from the model, then handed over.
#include "app/modelfiles/OpenGL_binary_models_reader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include "app/foundation/Module_debug.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_textures.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/ProgressBar.h"
#include "app/modelfiles/ModelCompanions.h"
#include "app/modelfiles/OpenGL_binary_models_v1.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/Desaturation.h"
#include "app/scene/DrawingState.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/ViewLighting.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "base/StaleTemporaries.h"
#include "common/foundation/Module_point_transform.h"
#include "platform/MemoryMap.h"
#include "platform/UiServices.h"

namespace OpenGL_binary_models {

namespace {

// The light intensities that files before "2.005" stored on another scale.
constexpr float kOlderLightAmbient = 0.7f;
constexpr float kOlderLightDiffuse = 0.9f;
constexpr float kOlderLightSpecular = 0.3f;
// Thresholds of the frame change of an append or re-read.
constexpr double kTransformSwitchTolerance = 0.01;
constexpr double kRewriteScaleTolerance = 0.0001;
constexpr double kRewriteOffsetTolerance = 0.001;
// A file whose world scale and plot scale are both 0 counts as this world scale.
constexpr double kDefaultFileWorldScale = 0.01;
// An item's data is copied this many bytes at a time, each block reported read.
constexpr std::size_t kCopyBlock = std::size_t{16} << 20;

void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

void show(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// Where a short read happened, for its message.
struct Section {
    const char* name = "header";
};

[[noreturn]] void corrupt_item_list() { throw ModelFileError(kCorruptItemList); }

// Asks for transparent huge pages over the whole pages of a large buffer not yet
// written: far fewer page faults when hundreds of MB are copied into it.
void advise_large_pages(void* data, std::size_t size) {
    constexpr std::size_t kWorthIt = std::size_t{8} << 20;
    if (size < kWorthIt) return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// One axis of the current frame-mesh layout.
modelfiles::FrameMeshAxis read_mesh_axis(base::ByteReader& in, int axis_index) {
    modelfiles::FrameMeshAxis axis;
    axis.cells = in.i32();
    if (axis.cells < 0 || axis.cells > kMaxAxisCells) throw ModelFileError(kCorruptFile);
    axis.first_cells = in.i32();
    axis.second_cells = in.i32();
    const std::size_t count = axis.cells > 0 ? static_cast<std::size_t>(axis.cells) + 1 : 2;
    axis.nodes.resize(count);
    for (double& node : axis.nodes) node = in.f64();
    modelfiles::derive_cell_widths(axis, axis_index);
    return axis;
}

// One axis of the earlier frame-mesh block: the counts and four unused singles; the
// nodes rebuilt evenly between the model limits.
modelfiles::FrameMeshAxis read_earlier_mesh_axis(base::ByteReader& in, int axis_index, const StoredFrame& frame) {
    modelfiles::FrameMeshAxis axis;
    axis.cells = in.i32();
    if (axis.cells < 0 || axis.cells > kMaxAxisCells) throw ModelFileError(kCorruptFile);
    axis.first_cells = in.i32();
    axis.second_cells = in.i32();
    in.skip(4 * sizeof(float));
    const std::size_t a = static_cast<std::size_t>(axis_index);
    const double low = frame.minimum[a];
    const double high = frame.maximum[a];
    const double spacing = axis.cells > 0 ? static_cast<float>((high - low) / axis.cells) : 0.0f;
    axis.nodes.assign(axis.cells > 0 ? static_cast<std::size_t>(axis.cells) + 1 : 2, 0.0);
    for (std::int32_t i = 0; i <= axis.cells; ++i)
        axis.nodes[static_cast<std::size_t>(i)] = axis_index == 2 ? high - i * spacing : low + i * spacing;
    modelfiles::derive_cell_widths(axis, axis_index);
    return axis;
}

// The frame mesh in one of the two layouts; `y_count_zero` tells whether the other
// layout is worth a try.
modelfiles::FrameMesh read_mesh(base::ByteReader& in, bool earlier, const StoredFrame& frame, bool& y_count_zero) {
    modelfiles::FrameMesh mesh;
    for (int axis = 0; axis < 3; ++axis) {
        mesh[static_cast<std::size_t>(axis)] = earlier ? read_earlier_mesh_axis(in, axis, frame) : read_mesh_axis(in, axis);
        if (axis == 1) y_count_zero = mesh[1].cells == 0;
    }
    return mesh;
}

// A frame that would become the view's: every value a number, the scale and the
// view distance not negative.
void check_frame_values(const StoredFrame& f) {
    bool sound = std::isfinite(f.plot_scale) && std::isfinite(f.world_scale) && std::isfinite(f.view_distance) &&
                 f.world_scale >= 0.0f && f.view_distance >= 0.0f;
    for (const std::array<float, 3>* values : {&f.origin, &f.minimum, &f.maximum, &f.display_minimum,
                                               &f.display_maximum, &f.centre, &f.range})
        for (float v : *values) sound = sound && std::isfinite(v);
    if (!sound) throw ModelFileError(kCorruptFile);
}

// Everything after the frame mesh's start, in one layout of the mesh.
void read_after_frame(std::span<const std::uint8_t> bytes, base::ByteReader& in, ModelFileContents& c,
                      bool earlier_mesh, bool& y_count_zero, Section& section, const ReadProgress& progress) {
    section.name = "frame mesh";
    c.mesh = read_mesh(in, earlier_mesh, c.frame, y_count_zero);
    for (const modelfiles::FrameMeshAxis& axis : c.mesh)
        for (const std::vector<double>* values : {&axis.nodes, &axis.widths})
            for (double v : *values)
                if (!std::isfinite(v)) throw ModelFileError(kCorruptFile);
    c.earlier_mesh_block = earlier_mesh;
    if (has_lighting(c.version)) {
        section.name = "light intensities";
        c.has_lights = true;
        for (float& light : c.lights) light = in.f32();
    }
    if (is_version1(c.version)) {
        c.version1_stream = in.position();
        trace("process version 1 model files");
        return;
    }
    section.name = "reserved values";
    const std::int32_t reserved = in.i32();
    if (reserved < 0 || static_cast<std::size_t>(reserved) > in.remaining() / 4) throw ModelFileError(kCorruptFile);
    c.reserved.resize(static_cast<std::size_t>(reserved));
    for (std::int32_t& value : c.reserved) value = in.i32();

    section.name = "item list";
    const std::int32_t count = in.i32();
    trace("get the item list " + std::to_string(count));
    if (count < 0 || static_cast<std::size_t>(count) > in.remaining() / item_header_bytes(c.version)) corrupt_item_list();
    std::int32_t status = 0;
    read_item_headers(in, c.version, static_cast<std::int64_t>(in.size()), count, c.items, status);
    if (status < 0) corrupt_item_list();

    trace("process version 2 model files");
    section.name = "item data";
    for (std::size_t i = 1; i < c.items.size(); ++i) {
        ThreeD_Graphic_Item& item = c.items[i];
        const std::int32_t length = item.BinaryDataLength;
        if (static_cast<std::size_t>(std::max(length, 0)) > in.remaining())
            throw ModelFileError(std::string(kReadErrorPrefix) + kFileIsCorrupted);
        if (length > 0) {
            // One copy from the mapped file into the item's own buffer, which is
            // given large pages where the system has them. Block by block, each
            // reported read: the caller may let the file's pages behind it go.
            const std::uint8_t* data = bytes.data() + in.position();
            const std::size_t size = static_cast<std::size_t>(length);
            item.BinaryData = ItemBytes();
            item.BinaryData.reserve(size);
            advise_large_pages(item.BinaryData.data(), size);
            for (std::size_t done = 0; done < size;) {
                const std::size_t block = std::min(kCopyBlock, size - done);
                item.BinaryData.insert(item.BinaryData.end(), data + done, data + done + block);
                done += block;
                if (progress && done < size) progress(in.position() + done);
            }
            in.skip(size);
            if (length == 2) item.BinaryDataLength = 0;
        } else {
            item.BinaryData.assign(1, 0);
        }
        item.ReadPosition = 0;
        if (progress) progress(in.position());
    }
    section.name = "documentation";
    c.documentation = base::cp1252_to_utf8(in.raw(in.remaining()));
    trace("validate the new list");
}

std::string unknown_version_message(const std::string& text) {
    return "The specified binary file has the version \"" + base::cp1252_to_utf8(text) +
           "\", which this program cannot read";
}

// Shows the progress of the read: the share of the file read so far, whenever it rises.
class ReadProgressBar {
public:
    ReadProgressBar(items::ProgressBar* bar, std::size_t file_length) : bar_(bar), length_(file_length) {}
    void operator()(std::size_t offset) {
        const float read = static_cast<float>(offset);
        const std::int32_t percent = base::CLng(static_cast<double>(read) / static_cast<double>(length_) * 100.0);
        if (percent > last_ && bar_) {
            bar_->set_visible(true);
            bar_->set_value(std::min(percent, 100));
        }
        last_ = std::max(last_, percent);
        platform::ui().process_events();
    }

private:
    items::ProgressBar* bar_;
    std::size_t length_;
    std::int32_t last_ = 0;
};

// The output transform that brings a file of another display frame into the current
// one; the vertical offset between the model origins is asked for. True when the
// items must be rewritten.
bool set_frame_change(const StoredFrame& file) {
    const view3d::WorldDisplay& w = view3d::world_display();
    double file_scale = file.world_scale;
    if (!(file_scale > 0.0)) file_scale = file.plot_scale > 0.0f ? 100.0 / file.plot_scale : kDefaultFileWorldScale;
    const double ratio = w.WorldScale / file_scale;
    std::array<double, 3> offsets{};
    for (std::size_t axis = 0; axis < 3; ++axis)
        offsets[axis] = file.centre[axis] * ratio - w.DisplayOffset[axis] +
                        (static_cast<double>(file.origin[axis]) - w.WorldOrigin[axis]) * w.WorldScale;
    const std::optional<std::string> answer =
        platform::ui().input_box(kVerticalOffsetPrompt, kVerticalOffsetTitle, "0");
    if (answer) {
        if (const std::optional<double> shift = base::try_CDbl(*answer)) offsets[2] += *shift * w.WorldScale;
    }
    OutputTransform& out = output_transform();
    out.scale = ratio;
    out.offset = offsets;
    out.uses_point_transform = 0;
    const auto beyond = [&](double tolerance) {
        return std::any_of(offsets.begin(), offsets.end(), [&](double o) { return std::fabs(o) > tolerance; });
    };
    out.active = (std::fabs(ratio - 1.0) > kTransformSwitchTolerance || beyond(kTransformSwitchTolerance)) ? -1 : 0;
    return out.active != 0 && (std::fabs(ratio - 1.0) > kRewriteScaleTolerance || beyond(kRewriteOffsetTolerance));
}

} // namespace

// Rewrites every item's records through the output transform into the current frame.
void rewrite_items(ThreeD_Graphic_Item_List& items) {
    view3d::world_display().VerticalExaggeration = 1.0f;
    graphics::ScopedDisplayListMode no_lists(0);
    for (std::size_t i = 1; i < items.size(); ++i) {
        ThreeD_Graphic_Item& item = items[i];
        if (item.ChildOf < 0 || item.BinaryDataLength <= 2) continue;
        std::vector<std::uint8_t>& copy = transform_output_buffer();
        copy.assign(item.BinaryData.begin(), item.BinaryData.begin() + item.BinaryDataLength);
        std::int32_t result = 0;
        OpenGL_display_list::compile_item_list(item, 0, nullptr, result);
        OpenGL_display_list::release_texture_slot(item);
        if (result < 0) throw ModelFileError(std::string(kReadErrorPrefix) + kFileIsCorrupted);
        std::copy(copy.begin(), copy.begin() + item.BinaryDataLength, item.BinaryData.begin());
        item.glNumber = -1;
    }
}

namespace {

// Takes over the frame, frame mesh, transform and light intensities of a new model.
void take_model_frame(const ModelFileContents& c) {
    view3d::WorldDisplay& w = view3d::world_display();
    const StoredFrame& f = c.frame;
    w.PlotScale = f.plot_scale;
    w.WorldScale = f.world_scale;
    if (w.PlotScale == 0.0f && w.WorldScale > 0.0f) w.PlotScale = 100.0f / w.WorldScale;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        w.WorldOrigin[axis] = f.origin[axis];
        w.ModelMin[axis] = f.minimum[axis];
        w.ModelMax[axis] = f.maximum[axis];
    }
    w.ScaledMin = f.display_minimum;
    w.ScaledMax = f.display_maximum;
    w.DisplayOffset = f.centre;
    w.ScaledRange = f.range;
    w.ViewDistance = f.view_distance;
    w.LargestRange = std::max({f.range[0], f.range[1], f.range[2]});
    w.ViewLimits = {w.ModelMin[0], w.ModelMax[0], w.ModelMin[1], w.ModelMax[1]};
    w.VerticalExaggeration = 1.0f;

    PointTransform& transform = modelfiles::model_point_transform();
    if (c.has_transform) {
        transform = transform_of_stored(c.transform);
        Module_point_transform::prepare_transform(transform);
    } else {
        Module_point_transform::init_transform(transform);
    }
    modelfiles::frame_mesh() = c.mesh;

    if (c.has_lights) {
        view3d::ViewLighting& l = view3d::view_lighting();
        l.LightmodelAmbientIntensity = c.lights[0];
        l.LightAmbientIntensity = c.lights[1];
        l.LightDiffuseIntensity = c.lights[2];
        l.LightSpecularIntensity = c.lights[3];
        if (has_older_light_scale(c.version)) {
            l.LightAmbientIntensity *= kOlderLightAmbient;
            l.LightDiffuseIntensity *= kOlderLightDiffuse;
            l.LightSpecularIntensity *= kOlderLightSpecular;
        }
        l.LightingApplied = 0;
    }
    modelfiles::ModelFileState& state = modelfiles::model_file_state();
    state.reserved_values = c.reserved;
    state.documentation = c.documentation;
    view3d::desaturation().DesaturationPercent = 0.0f;
}

} // namespace

void read_item_headers(base::ByteReader& in, std::string_view version, std::int64_t file_length, std::int32_t count,
                       ThreeD_Graphic_Item_List& items, std::int32_t& status) {
    status = -1;
    try {
        items.assign(static_cast<std::size_t>(std::max(count, 0)) + 1, ThreeD_Graphic_Item{});
        for (ThreeD_Graphic_Item& item : items) item.ChildOf = -1;
        trace("read header");
        for (std::int32_t i = 1; i <= count; ++i) read_item_header(in, version, items[static_cast<std::size_t>(i)]);
        status = 0;
        const std::int64_t limit = std::min<std::int64_t>(file_length, std::numeric_limits<std::int32_t>::max());
        OpenGL_display_list::check_item_list(items, static_cast<std::int32_t>(limit), status);
    } catch (const std::exception& e) {
        show(std::string(kHeaderErrorPrefix) + e.what());
        status = -1;
    }
}

ModelFileContents parse_binary_model(std::span<const std::uint8_t> bytes, const std::string& source,
                                     const ReadProgress& progress) {
    ModelFileContents c;
    base::ByteReader in(bytes, source);
    Section section;
    try {
        if (bytes.size() < kMagic.size()) throw ModelFileError(kNotAModelFile);
        const std::string first = in.raw(kVersionLength);
        if (first == kMagic) {
            c.version = kVersion1;
        } else {
            if (in.remaining() < kMagic.size() || in.raw(kMagic.size()) != kMagic) throw ModelFileError(kNotAModelFile);
            if (!is_known_version(first)) throw ModelFileError(unknown_version_message(first));
            c.version = first;
        }
        trace("version: " + base::cp1252_to_utf8(first) + " " + c.version);
        section.name = "frame";
        c.frame = read_frame(in);
        check_frame_values(c.frame);
        if (has_transform(c.version)) {
            section.name = "point transform";
            c.has_transform = true;
            for (double& value : c.transform) value = in.f64();
        }
        const std::size_t mesh_start = in.position();
        bool y_count_zero = false;
        try {
            read_after_frame(bytes, in, c, false, y_count_zero, section, progress);
        } catch (const std::exception&) {
            // A y count of 0 marks the earlier frame-mesh block in the files that have
            // one; a file of the current layout with no y cells read in it above.
            if (!y_count_zero) throw;
            in.seek(mesh_start);
            c.items.clear();
            c.reserved.clear();
            bool unused = false;
            read_after_frame(bytes, in, c, true, unused, section, progress);
        }
    } catch (const base::ShortRead& e) {
        throw ModelFileError(std::string(kReadErrorPrefix) + kFileIsCorrupted + ": the file ends inside its " +
                             section.name + " (" + std::to_string(bytes.size()) + " bytes)");
    }
    if (!is_version1(c.version)) {
        // Slot 0 is the new list's scratch item; a list keeps at least the fixed slots.
        if (c.items.size() < static_cast<std::size_t>(OpenGL_display_list::kFirstModelItem))
            c.items.resize(static_cast<std::size_t>(OpenGL_display_list::kFirstModelItem));
        c.items[0].BinaryData.assign(OpenGL_display_list::kScratchBlock, 0);
        c.items[0].BinaryDataLength = 0;
    }
    return c;
}

void replace_item_list(ThreeD_Graphic_Item_List& target, ThreeD_Graphic_Item_List&& fresh) {
    if (&target == &OpenGL_display_list::item_list()) {
        OpenGL_display_list::init_graphics_list(0);
    } else {
        for (std::size_t i = 0; i < target.size(); ++i)
            if (target[i].ChildOf >= 0)
                OpenGL_display_list::free_item(target, OpenGL_display_list::texture_style_table(),
                                               static_cast<std::int32_t>(i));
    }
    target = std::move(fresh);
}

void read_binary_model(const std::string& path, std::int32_t mode, ThreeD_Graphic_Item_List& items, VBTreeView& tree,
                       items::ProgressBar* progress_bar, std::int32_t& status) {
    status = 0;
    graphics::drawing_state().display_list_mode = -1;
    try {
        platform::clear_last_system_error();
        platform::MemoryMapping mapping = platform::MemoryMapping::open_file_read_only(path);
        if (!mapping.valid()) {
            const int error = platform::last_system_error();
            if (error == EINVAL) throw ModelFileError(kNotAModelFile);  // an empty file
            throw ModelFileError(std::string(kReadErrorPrefix) + platform::system_error_text(error));
        }
        platform::MemoryView view = mapping.map_view(0, mapping.size());
        if (!view.mapped())
            throw ModelFileError(std::string(kReadErrorPrefix) + platform::system_error_text(platform::last_system_error()));
        const std::span<const std::uint8_t> bytes(view.data(), static_cast<std::size_t>(view.size()));

        // The file is read once, front to back: the pages read are given back as the
        // read goes on, so the file is not held in memory beside the items' copy of it.
        ReadProgressBar shown(progress_bar, bytes.size());
        std::size_t released = 0;
        const ReadProgress read_to = [&](std::size_t offset) {
            if (offset > released && view.release_pages(static_cast<std::int64_t>(released),
                                                        static_cast<std::int64_t>(offset - released)))
                released = offset / static_cast<std::size_t>(platform::allocation_granularity()) *
                           static_cast<std::size_t>(platform::allocation_granularity());
            shown(offset);
        };
        ModelFileContents contents = parse_binary_model(bytes, path, read_to);
        if (is_version1(contents.version)) import_version1_model(contents, bytes, std::ref(shown));

        if (mode != kReadNewModel) {
            if (set_frame_change(contents.frame)) rewrite_items(contents.items);
            output_transform().active = 0;
        }

        // The whole file is read: it becomes the model.
        if (mode == kReadNewModel) take_model_frame(contents);
        if (mode != kReadAppend) modelfiles::ModelVersion() = contents.version;
        replace_item_list(items, std::move(contents.items));
        OpenGL_treeview_list::load_model_tree_list(tree, items);
        if (mode == kReadNewModel) OpenGL::reset_clip_planes(0);
        modelfiles::read_modelling_nodes(path, items);
        // Saves of this model that died before their rename left temporary
        // files beside it: the opened model is the one they were saving.
        if (mode != kReadAppend) base::remove_stale_temporaries(path);
        shown(bytes.size());
    } catch (const ModelFileError& e) {
        show(e.what());
        status = -1;
    } catch (const std::exception& e) {
        const std::string description = e.what();
        if (!description.empty()) show(kReadErrorPrefix + description);
        status = -1;
    }
    output_transform().active = 0;
    output_transform().uses_point_transform = 0;
    if (progress_bar) progress_bar->set_visible(false);
}

} // namespace OpenGL_binary_models
