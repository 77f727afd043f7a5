// The interpretation file reader: the frame (file, header, format, reading loop,
// first passes) and the common tail that makes each feature an item of the tree.
#include "app/interpretation/Module_interpretation_reader.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "app/interpretation/Module_interpretation_export.h"
#include "app/scene/DrawingState.h"
#include "app/scene/Module_interpretation.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_features.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/OpenGL_treeview_list_text.h"
#include "app/scene/OutputTransform.h"
#include "app/items/ProgressBar.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace Module_interpretation {

namespace {

constexpr std::int16_t kFeatureItemType = 1201;
// A model framed on its features is never seen from nearer than this.
constexpr float kLeastViewDistance = 10.0f;
constexpr std::int16_t kGroupItemType = 0;
constexpr const char* kReadFilter =
    "Interpretation Files (*.csv;*.pmf;*.pte;*.dat;*.ans;*.vpm)|*.csv;*.pmf;*.pte;*.dat;*.ans;*.vpm|"
    "3D Interpretation Files(*.csv)|*.csv|Profile modeller Files(*.pmf)|*.pmf|Maxwell Plate Files(*.pte)|*.pte|"
    "VPem3D model Files(*.vpm)|*.vpm|All files (*.*)|*.*";

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

std::string upper_key(const std::string& name) { return base::UCase(base::Trim(name)); }

// The file dialog's filter pairs from a "|"-separated filter text.
std::vector<std::pair<std::string, std::string>> filter_pairs(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('|', start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

// Children of a parent item by their upper-cased trimmed names, gathered once per
// parent for the whole reading so that 10^5 features under one node are found
// without walking the node's children each time.
class ChildIndex {
public:
    explicit ChildIndex(VBTreeView& tree) : tree_(tree) {}

    std::int32_t find(std::int32_t parent, const std::string& key) {
        auto& names = children_of(parent);
        const auto it = names.find(key);
        return it == names.end() ? -1 : it->second;
    }
    // A new shown, expanded item of `type` named `name` under `parent` (known to
    // have no child of that name), with its tree node: the item list's first free
    // slot from where the last search ended, the list grown when it has none. 0 when
    // the tree refused the node (the tree code has said why).
    std::int32_t make_child(OpenGL_display_list::ItemList& items, std::int16_t type, std::int32_t parent,
                            const std::string& name) {
        std::size_t slot = std::max<std::size_t>(static_cast<std::size_t>(cursor_), 5);
        while (slot < items.size() && !(item_name_key(items[slot]).empty() || items[slot].ChildOf < 0)) ++slot;
        if (slot >= items.size()) items.resize(std::max(items.size() * 2, items.size() + 256));
        cursor_ = static_cast<std::int32_t>(slot) + 1;
        ThreeD_Graphic_Item& item = items[slot];
        item = ThreeD_Graphic_Item{};
        item.set_name(name);
        item.Type = type;
        item.NumChildren = 0;
        item.ChildOf = parent < 0 ? 0 : parent;
        item.Expanded = -1;
        item.Show = -1;
        OpenGL_display_list::init_item_graphics(item);
        OpenGL_display_list::init_item_lighting(item);
        // The node goes in as the tree's own adding does, without scrolling to it:
        // scrolling lays the whole tree out, which for 10^5 nodes under one parent
        // costs more than all the rest of the reading. The last node made is
        // scrolled to once the reading ends.
        const auto index = static_cast<std::int32_t>(slot);
        const std::int32_t relative = OpenGL_treeview_list::node_of_item(tree_, item.ChildOf);
        const std::int32_t node =
            relative < 0 ? 0
                         : tree_.AddNode(relative, VBTreeView::rLast, OpenGL_treeview_list::item_key(index),
                                         OpenGL_treeview_list::item_label(item));
        if (node <= 0) {
            OpenGL_display_list::free_item(items, OpenGL_display_list::texture_style_table(), index);
            return 0;
        }
        tree_.setNodeChecked(node, true);
        last_node_ = node;
        if (parent > 0) OpenGL_display_list::item_at(items, parent).NumChildren = tree_.NodeChildren(relative);
        item.PathName = tree_.NodeFullPath(node).toString().toStdString();
        children_of(parent)[upper_key(name)] = index;
        return index;
    }

    // Shows the last node made.
    void show_last_node() {
        if (last_node_ > 0) tree_.EnsureVisible(last_node_);
    }

private:
    std::int32_t cursor_ = 5;
    std::int32_t last_node_ = 0;
    std::unordered_map<std::string, std::int32_t>& children_of(std::int32_t parent) {
        auto found = index_.find(parent);
        if (found != index_.end()) return found->second;
        auto& names = index_[parent];
        const std::int32_t node = parent < 1 ? 0 : OpenGL_treeview_list::node_of_item(tree_, parent);
        if (node >= 0)
            for (std::int32_t child = tree_.NodeChild(node); child > 0; child = tree_.NodeNextSibling(child)) {
                const std::int32_t item = OpenGL_treeview_list::item_of_node(tree_, child);
                // The first of two equal names is the one a lookup finds.
                if (item >= 0) names.emplace(upper_key(tree_.NodeText(child).toStdString()), item);
            }
        return names;
    }

    VBTreeView& tree_;
    std::unordered_map<std::int32_t, std::unordered_map<std::string, std::int32_t>> index_;
};

std::vector<std::string> path_components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        std::string part = base::Trim(path.substr(start, end - start));
        if (!part.empty()) parts.push_back(std::move(part));  // empty components are skipped
        start = end + 1;
    }
    return parts;
}

// Makes or finds the item of the feature's path and packs the current feature
// into it. False when the feature was refused (the user has been told why).
bool common_tail(ReaderState& st, ChildIndex& index) {
    using namespace OpenGL_display_list;
    ItemList& items = item_list();
    const std::string whole_path = st.item_path;
    const std::vector<std::string> parts = path_components(whole_path);
    const std::string refused = "The interpretation item " + whole_path + " cannot be added because ";
    if (parts.empty()) {
        tell(refused + "its path names no item");
        return false;
    }
    std::int32_t parent = 0;
    std::int32_t target = -1;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const bool last = p + 1 == parts.size();
        const std::string key = upper_key(parts[p]);
        std::int32_t found = index.find(parent, key);
        if (found > 0 && static_cast<std::size_t>(found) < items.size() && items[static_cast<std::size_t>(found)].ChildOf < 0)
            found = -1;  // freed since it was indexed
        if (found < 0) {
            const std::int32_t slot = index.make_child(items, last ? kFeatureItemType : kGroupItemType, parent, parts[p]);
            if (slot <= 0) {
                tell(refused + "its node could not be made in the model tree");
                return false;
            }
            found = slot;
        } else if (!last && item_at(items, found).BinaryDataLength > 0) {
            tell(refused + "the parent node contains a 3D object");
            return false;
        }
        if (last) target = found;
        parent = found;
    }
    ThreeD_Graphic_Item& item = item_at(items, target);
    const InterpretationFeature& f = current_feature();
    delete_item_graphics(item, 1);
    init_item_graphics(item);
    item.Type = kFeatureItemType;
    init_item_lighting(item);
    const bool polygons = f.FeatureType == 100 || f.FeatureType == 101;
    item.SmoothMode = f.FeatureType < 3 ? 1 : 0;
    item.PolygonMode = polygons ? 2 : st.fill_style;
    const std::int32_t colour = polygons ? f.LabelColour : st.colour;
    const std::array<float, 3> rgb{static_cast<float>(colour & 255) / 255.0f,
                                   static_cast<float>((colour >> 8) & 255) / 255.0f,
                                   static_cast<float>((colour >> 16) & 255) / 255.0f};
    item.RGB = rgb;
    item.AmbientRGB = rgb;
    item.SpecularRGB = rgb;
    item.EmmissiveRGB = rgb;
    item.BinaryData.assign(2, 0);
    item.BinaryData[0] = static_cast<std::uint8_t>(kFeatureItemType & 0xFF);
    item.BinaryData[1] = static_cast<std::uint8_t>(kFeatureItemType >> 8);
    item.BinaryDataLength = 2;
    item.ReadPosition = 0;
    store_interpretation_feature(target);
    return true;
}

// The model limits of a frame around the extents, and its world origin: over their
// centre, a fifth of their height above their top.
void set_limits_and_origin(view3d::WorldDisplay& w, const std::array<double, 3>& minimum,
                           const std::array<double, 3>& maximum) {
    w.ModelMin = minimum;
    w.ModelMax = maximum;
    w.WorldOrigin = {(minimum[0] + maximum[0]) / 2.0, (minimum[1] + maximum[1]) / 2.0,
                     maximum[2] + (maximum[2] - minimum[2]) / 5.0};
}

void set_frame_from_extents(ReaderState& st) {
    view3d::WorldDisplay& w = view3d::world_display();
    set_limits_and_origin(w, st.minimum, st.maximum);
    ReaderHooks& hooks = reader_hooks();
    if (hooks.demo_showing && hooks.demo_showing()) {
        w.PlotScale = 10000.0f;
        w.WorldScale = 100.0f / w.PlotScale;
        w.VerticalExaggeration = 1.0f;
        w.ViewLimits = {st.minimum[0], st.maximum[0], st.minimum[1], st.maximum[1]};
        for (std::size_t a = 0; a < 3; ++a) view3d::rescale_axis(w, a);
        OpenGL_display_list::init_graphics_list(1);
        if (st.tree != nullptr) OpenGL_treeview_list::load_model_tree_list(*st.tree, OpenGL_display_list::item_list());
    }
    if (hooks.edit_world_scale_and_mesh) hooks.edit_world_scale_and_mesh();
}

// The end of a first pass: what it found is taken and the file rewound for the
// final pass.
void end_first_pass(ReaderState& st) {
    if (st.colour_pass) {
        st.colour_pass = false;
        PolygonModelState& p = st.polygons;
        if (p.red > p.blue) {
            p.groups = whole_number(p.groups_entered);
            if (p.groups > 1) p.group_step = (p.red - p.blue) / p.groups;
        } else {
            p.colour_field = -1;
        }
    }
    if (st.frame_pass) {
        st.frame_pass = false;
        set_frame_from_extents(st);
    }
    if (st.polygons.count_pass) {
        st.polygons.count_pass = false;
        st.polygons.bodies_counted = st.feature_count;
    }
    st.feature_count = 0;
    st.line.clear();
    st.body_number = 0;
    st.file.clear();
    st.file.seekg(st.data_start);
}

bool first_pass_running(const ReaderState& st) { return st.colour_pass || st.frame_pass || st.polygons.count_pass; }

std::string header_line(ReaderState& st) {
    for (;;) {
        std::string line = next_line(st);
        if (line.empty()) return line;
        if (line[0] != '!' && line[0] != '#') return line;
    }
}

std::int32_t recognise(ReaderState& st, const std::string& header) {
    st.declared_count = 0;
    if (header.compare(0, 4, "Name") == 0) {
        st.format = FileFormat::kCsv;
        st.csv.has_feature_type = header.find("FeatureType") != std::string::npos;
        std::string copy = header;
        std::vector<std::string> fields;
        std::int32_t count = 0;
        UTIL::split_fields(count, copy, ",", fields);
        st.csv.field_count = count;
        return 0;
    }
    if (header.find("Nbod") != std::string::npos) {
        st.format = FileFormat::kPolygonModel;
        return polygon_model_header(st, header);
    }
    if (header.find("DipExtent") != std::string::npos) {
        st.format = FileFormat::kSimpleFault;
        return simple_fault_header(st);
    }
    if (base::UCase(header.substr(0, 13)) == "MAXWELL PLATE") {
        st.format = FileFormat::kMaxwell;
        return maxwell_header(st);
    }
    if (base::UCase(header.substr(0, 6)) == "VPEM3D") {
        st.format = FileFormat::kVpem3d;
        return vpem3d_header(st);
    }
    st.format = FileFormat::kPlateList;
    return plate_list_header(st, header);
}

StepResult csv_body(ReaderState& st) {
    const std::string line = next_line(st);
    if (line.empty()) return StepResult::kEndOfData;
    if (line[0] == '!' || line[0] == '#') return StepResult::kSkip;
    CsvFeatureLine row;
    if (read_csv_feature(line, st.csv, row) != 0) return StepResult::kSkip;
    st.item_path = row.path;
    st.colour = row.colour;
    st.fill_style = row.fill_style;
    return StepResult::kFeature;
}

StepResult body_step(ReaderState& st) {
    switch (st.format) {
    case FileFormat::kPlateList: return plate_list_body(st);
    case FileFormat::kMaxwell: return maxwell_body(st);
    case FileFormat::kPolygonModel: return polygon_model_body(st);
    case FileFormat::kSimpleFault: return simple_fault_body(st);
    case FileFormat::kVpem3d: return vpem3d_body(st);
    default: return csv_body(st);
    }
}

void report_progress(ReaderState& st, items::ProgressBar* progress, std::int32_t& shown) {
    if (progress == nullptr || st.file_size <= 0) return;
    const std::streamoff at = st.file.tellg();
    if (at < 0) return;
    const auto percent = static_cast<std::int32_t>(100.0 * static_cast<double>(at) / static_cast<double>(st.file_size));
    if (percent != shown) {
        shown = percent;
        progress->set_value(std::clamp(percent, 0, 100));
    }
}

} // namespace

ReaderHooks& reader_hooks() {
    static ReaderHooks hooks;
    return hooks;
}

std::string& user_name() {
    static std::string name = [] {
        if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_name != nullptr) return std::string(pw->pw_name);
        if (const char* login = getlogin(); login != nullptr) return std::string(login);
        return std::string();
    }();
    return name;
}

std::string file_group_name(const std::string& path) {
    return std::filesystem::path(Module_QORVBUtils::native_path(path)).stem().string();
}

std::string next_line(ReaderState& st) { return UTIL::read_text_line(st.file); }

std::int32_t whole_number(double value) {
    if (!(value > -2147483648.5 && value < 2147483647.5)) throw std::overflow_error("Overflow");
    return base::CLng(value);
}

void read_interpretation_file(VBTreeView& tree, std::int32_t& status, items::ProgressBar* progress) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    platform::FileDialogRequest request;
    request.title = kReadDialogTitle;
    request.filter = filter_pairs(kReadFilter);
    request.path_must_exist = true;
    const platform::FileDialogResult chosen = platform::ui().open_file(request);
    if (!chosen.accepted || chosen.path.empty()) {
        status = -1;
        return;
    }
    read_interpretation_path(tree, chosen.path, status, progress);
}

void read_interpretation_path(VBTreeView& tree, const std::string& path, std::int32_t& status,
                              items::ProgressBar* progress) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    output_transform().active = 0;
    status = 0;
    ReaderState st;
    st.tree = &tree;
    st.path = path;
    if (progress != nullptr) progress->set_wait_pointer(true);
    const auto finish = [&] {
        release_simple_fault_rows(st);
        if (progress != nullptr) {
            progress->set_value(0);
            progress->set_wait_pointer(false);
        }
    };
    try {
        st.file.open(Module_QORVBUtils::native_path(path), std::ios::binary);
        if (!st.file) throw std::runtime_error("the file " + path + " cannot be opened");
        st.file.seekg(0, std::ios::end);
        st.file_size = static_cast<std::int64_t>(st.file.tellg());
        st.file.seekg(0);
        const std::string header = header_line(st);
        if (header.empty()) {
            tell(kNoHeaderLine);
            status = -1;
            finish();
            return;
        }
        if (recognise(st, header) != 0) {
            status = -1;
            finish();
            return;
        }
        ChildIndex index(tree);
        std::int32_t shown = -1;
        st.line.clear();
        st.body_number = 0;
        bool test_line = true;
        for (;;) {
            if (test_line && !st.line.empty()) {
                // The end of the data (or of a first pass).
                if (!first_pass_running(st)) break;
                end_first_pass(st);
                test_line = false;
                continue;
            }
            test_line = true;
            report_progress(st, progress, shown);
            const StepResult step = body_step(st);
            if (step == StepResult::kComplete) break;
            if (step == StepResult::kSkip) {
                test_line = false;
                continue;
            }
            if (step == StepResult::kEndOfData) {
                if (!first_pass_running(st)) break;
                end_first_pass(st);
                test_line = false;
                continue;
            }
            if (st.format != FileFormat::kSimpleFault) ++st.feature_count;
            if (first_pass_running(st)) {
                if (st.declared_count > 0 && st.feature_count == st.declared_count) {
                    end_first_pass(st);
                    test_line = false;
                }
                continue;
            }
            if (!common_tail(st, index)) {
                test_line = false;  // a refused feature skips the count test
                continue;
            }
            st.line.clear();
            if (st.declared_count > 0 && st.feature_count == st.declared_count) break;
        }
        index.show_last_node();
        status = 0;
        tell(kReadComplete);
    } catch (const std::exception& e) {
        tell(std::string(kReadError) + e.what());
    }
    finish();
}

bool frame_model_on_features() {
    std::array<double, 3> minimum{}, maximum{};
    OpenGL_display_list::ItemList& items = OpenGL_display_list::item_list();
    if (!feature_items_extent(items, minimum, maximum)) return false;
    view3d::WorldDisplay& w = view3d::world_display();
    set_limits_and_origin(w, minimum, maximum);
    w.DisplayOffset = {0.0f, 0.0f, 0.0f};
    w.ViewLimits = {minimum[0], maximum[0], minimum[1], maximum[1]};
    view3d::rescale_limits(w);
    w.LargestRange = std::max({w.ScaledRange[0], w.ScaledRange[1], w.ScaledRange[2]});
    w.ViewDistance = OpenGL::fitting_view_distance(w, kLeastViewDistance);
    // Lists made in the frame before are made again in this one when next drawn.
    for (ThreeD_Graphic_Item& item : items)
        if (item.ChildOf >= 0) OpenGL_display_list::delete_item_graphics(item, 0);
    return true;
}

} // namespace Module_interpretation
