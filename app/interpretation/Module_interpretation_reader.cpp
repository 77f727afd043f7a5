// The interpretation file reader: the frame (file, header, format, reading loop,
// first passes) and the common tail that makes each feature an item of the tree.
#include "app/interpretation/Module_interpretation_reader.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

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

// The components of an item path ("\"-separated), trimmed, empty ones skipped,
// taken one at a time.
class PathComponents {
public:
    explicit PathComponents(std::string_view path) : rest_(path) { advance(); }
    bool empty() const { return next_.empty(); }
    // Takes the next component; `last` tells whether it ends the path.
    std::string_view take(bool& last) {
        const std::string_view part = next_;
        advance();
        last = next_.empty();
        return part;
    }

private:
    void advance() {
        next_ = {};
        while (next_.empty() && !rest_.empty()) {
            const std::size_t end = std::min(rest_.find('\\'), rest_.size());
            std::string_view part = rest_.substr(0, end);
            rest_.remove_prefix(std::min(end + 1, rest_.size()));
            while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
            while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
            next_ = part;
        }
    }

    std::string_view rest_;
    std::string_view next_;
};

// A component as the name comparisons see it (already trimmed): upper case.
std::string upper_key(std::string_view name) { return base::UCase(name); }

// The reader's table of children by name hashes with child_name_hash.
struct NameHash {
    std::size_t operator()(const std::string& name) const noexcept { return child_name_hash(name); }
};

// Whether the item is in use and its name, as the list tests it (item_name_key),
// upper-cased, is `key`; nothing is copied.
bool item_has_key(const ThreeD_Graphic_Item& item, std::string_view key) {
    if (item.ChildOf < 0) return false;
    std::string_view name = item.Name;
    const auto trim = [](std::string_view& text) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    };
    trim(name);
    name = name.substr(0, name.find('\0'));
    trim(name);
    if (name.size() != key.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
        if (c != key[i]) return false;
    }
    return true;
}

// The children a reading makes under one parent, by name: an open-addressed table
// of item slots and the hashes of their names, the names themselves read from the
// items. Ten bytes or so a child where a table of strings takes some seventy in
// separate blocks, which 10^5 new children would each fetch from memory the
// process has not used before; and the table goes with one block, not 10^5.
class MadeChildren {
public:
    // The slot of the child whose name key is `key` (hashed `hash`); 0 when none
    // (or the child has been freed since).
    std::int32_t find(const OpenGL_display_list::ItemList& items, std::string_view key, std::size_t hash) const {
        if (slots_.empty()) return 0;
        const auto short_hash = static_cast<std::uint32_t>(hash);
        for (std::size_t at = short_hash & mask(); slots_[at].item != 0; at = (at + 1) & mask()) {
            const Slot& slot = slots_[at];
            if (slot.hash == short_hash && static_cast<std::size_t>(slot.item) < items.size() &&
                item_has_key(items[static_cast<std::size_t>(slot.item)], key))
                return slot.item;
        }
        return 0;
    }

    // Notes the child `item` (> 0) under its name's hash.
    void add(std::int32_t item, std::size_t hash) {
        if (2 * (count_ + 1) > slots_.size()) grow();
        place(Slot{item, static_cast<std::uint32_t>(hash)});
        ++count_;
    }

private:
    struct Slot {
        std::int32_t item = 0;  // 0: empty
        std::uint32_t hash = 0;
    };
    static constexpr std::size_t kLeast = 16;

    std::size_t mask() const { return slots_.size() - 1; }
    void place(Slot slot) {
        std::size_t at = slot.hash & mask();
        while (slots_[at].item != 0) at = (at + 1) & mask();
        slots_[at] = slot;
    }
    void grow() { rehash(slots_.empty() ? kLeast : 2 * slots_.size()); }
    void rehash(std::size_t size) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        for (const Slot& slot : old)
            if (slot.item != 0) place(slot);
    }

    std::vector<Slot> slots_;  // a power of two in size, at most half full
    std::size_t count_ = 0;
};

// The parents the reading puts items under, each gathered once for the whole
// reading: its node, its path in the tree and its children by their upper-cased
// trimmed names. 10^5 features under one node are then found and added without
// walking the node's children or its ancestors for each one.
class ChildIndex {
public:
    ChildIndex(VBTreeView& tree, const ReaderFile& file) : tree_(tree), file_(file) {}

    // The child of `parent` named `name` (compared trimmed and without letter
    // case). When it has none, a new shown, expanded item of `type` is made with
    // its tree node and `made` is set. 0 when the tree refused that node (the tree
    // code has said why).
    std::int32_t child(OpenGL_display_list::ItemList& items, std::int32_t parent, std::string_view name,
                       std::int16_t type, bool& made) {
        made = false;
        Parent& p = parent_of(parent);
        const std::string key = upper_key(name);
        const std::size_t hash = child_name_hash(key);
        // The children the tree held when the parent was first used, and those
        // whose names their items do not hold whole, are kept by name.
        if (const auto entry = p.names.find(key); entry != p.names.end()) {
            const std::int32_t found = entry->second;
            // An item freed since it was indexed is made again.
            if (!(found > 0 && static_cast<std::size_t>(found) < items.size() &&
                  items[static_cast<std::size_t>(found)].ChildOf < 0))
                return found;
            const std::int32_t index = make_child(items, type, parent, p, name);
            if (index <= 0) return 0;
            entry->second = index;
            made = true;
            return index;
        }
        if (const std::int32_t found = p.made.find(items, key, hash); found > 0) return found;
        const std::int32_t index = make_child(items, type, parent, p, name);
        if (index <= 0) return 0;
        // A name the item holds whole is read back from the item; a longer one is kept.
        if (name.size() <= ThreeD_Graphic_Item::kNameLength && name.find('\0') == std::string_view::npos)
            p.made.add(index, hash);
        else
            p.names.emplace(key, index);
        made = true;
        return index;
    }

    // Puts the nodes made and not yet in the tree into it, checked, and brings
    // their parent's child count in line.
    void flush() {
        if (pending_keys_.isEmpty()) return;
        const QStringList keys = std::exchange(pending_keys_, {});
        const QStringList labels = std::exchange(pending_labels_, {});
        const std::int32_t first = tree_.AddNodes(pending_node_, keys, labels, true);
        if (first > 0) {
            last_node_ = first + static_cast<std::int32_t>(keys.size()) - 1;
        } else {
            // Not met: each key was free when its item was made and nothing has
            // changed the tree since. Should the tree still refuse them, the items
            // go rather than stay without nodes.
            auto& items = OpenGL_display_list::item_list();
            for (const QString& key : keys) {
                const std::int32_t item = key.toInt();
                tell("The interpretation item " + OpenGL_display_list::item_at(items, item).PathName +
                     " cannot be added because its node could not be made in the model tree");
                OpenGL_display_list::free_item(items, OpenGL_display_list::texture_style_table(), item);
            }
        }
        if (pending_parent_ > 0)
            OpenGL_display_list::item_at(OpenGL_display_list::item_list(), pending_parent_).NumChildren =
                tree_.NodeChildren(pending_node_);
    }

    // Forgets every parent gathered (the tree has been rebuilt), after putting the
    // waiting nodes in.
    void clear() {
        flush();
        parents_.clear();
        last_parent_ = nullptr;
        last_parent_id_ = -1;
        cursor_ = 5;
    }

    // Shows the last node made.
    void show_last_node() {
        flush();
        if (last_node_ > 0) tree_.EnsureVisible(last_node_);
    }

private:
    struct Parent {
        std::int32_t node = -1;  // its tree node; 0 the top level, -1 none
        std::string path;        // the node's full path
        std::unordered_map<std::string, std::int32_t, NameHash> names;
        MadeChildren made;  // the children this reading made, but those in `names`
    };

    // A new item of `type` named `name` under `parent` (known to have no child of
    // that name), with its tree node: the item list's first free slot from where
    // the last search ended, the list grown when it has none. 0 when the tree
    // refused the node.
    std::int32_t make_child(OpenGL_display_list::ItemList& items, std::int16_t type, std::int32_t parent, Parent& p,
                            std::string_view name) {
        if (p.node < 0) return 0;
        std::size_t slot = std::max<std::size_t>(static_cast<std::size_t>(cursor_), 5);
        while (slot < items.size() && !(items[slot].ChildOf < 0 || item_name_key(items[slot]).empty())) ++slot;
        if (slot == items.size()) {
            if (items.size() == items.capacity()) {
                const std::size_t room = room_to_grow(items.size());
                items.reserve(room);
                // The tree's tables take the nodes of that many items without growing.
                const std::size_t more = std::min<std::size_t>(room - items.size(), std::numeric_limits<std::int32_t>::max());
                tree_.ReserveNodes(static_cast<std::int32_t>(more));
            }
            items.emplace_back();
        } else {
            items[slot] = ThreeD_Graphic_Item{};
        }
        cursor_ = static_cast<std::int32_t>(slot) + 1;
        ++made_;
        ThreeD_Graphic_Item& item = items[slot];
        item.set_name(name);
        item.Type = type;
        item.NumChildren = 0;
        item.ChildOf = parent < 0 ? 0 : parent;
        item.Expanded = -1;
        item.Show = -1;
        OpenGL_display_list::init_item_graphics(item);
        OpenGL_display_list::init_item_lighting(item);
        // The node waits with the others made under the same parent, and they go
        // into the tree together (flush): the tree then takes them in one
        // insertion instead of one each, and nothing is scrolled to until the
        // reading ends (scrolling lays the whole tree out, which for 10^5 nodes
        // under one parent costs more than all the rest of the reading).
        const auto index = static_cast<std::int32_t>(slot);
        QString key = OpenGL_treeview_list::item_key(index);
        if (!tree_.IsValidKey(key)) {
            OpenGL_display_list::free_item(items, OpenGL_display_list::texture_style_table(), index);
            return 0;
        }
        if (!pending_keys_.isEmpty() && (pending_node_ != p.node || pending_keys_.size() >= kFlushEvery)) flush();
        pending_node_ = p.node;
        pending_parent_ = parent;
        std::string label = trimmed_item_name(item);
        pending_keys_.append(std::move(key));
        pending_labels_.append(QString::fromStdString(label));
        // The node's full path: the parent's and the label as the tree reads it back.
        if (const auto nul = label.find('\0'); nul != std::string::npos) label.resize(nul);
        item.PathName = p.node == 0 ? std::move(label) : p.path + "\\" + label;
        return index;
    }

    // The item list's room when it is full: enough for the items the rest of the
    // file will make at the rate the part read so far made them, at least twice
    // the items made, and no more than one item per four bytes left. Only the
    // slots in use are made; the room is taken once or twice in a reading rather
    // than at every doubling, which for 10^5 items would copy the list (300
    // bytes an item) over and over into fresh memory.
    std::size_t room_to_grow(std::size_t size) const {
        const double made = std::max<double>(static_cast<double>(made_), 1.0);
        const double read = std::max<double>(static_cast<double>(file_.tell()), 1.0);
        const double left = std::max<double>(static_cast<double>(file_.size() - file_.tell()), 0.0);
        const double expected = std::min(made / read * left * 1.05, left / 4.0);
        return size + static_cast<std::size_t>(std::max({expected, made, 256.0}));
    }

    // The parent's entry, gathered at its first use. The last one used is kept at
    // hand: features come in runs under one parent.
    Parent& parent_of(std::int32_t parent) {
        if (parent == last_parent_id_ && last_parent_ != nullptr) return *last_parent_;
        auto found = parents_.find(parent);
        last_parent_id_ = parent;
        if (found != parents_.end()) return *(last_parent_ = &found->second);
        flush();  // the new parent's node may be waiting
        Parent& p = parents_[parent];
        last_parent_ = &p;
        p.node = parent < 1 ? 0 : OpenGL_treeview_list::node_of_item(tree_, parent);
        if (p.node > 0) p.path = tree_.NodeFullPath(p.node).toString().toStdString();
        if (p.node >= 0)
            for (std::int32_t child = tree_.NodeChild(p.node); child > 0; child = tree_.NodeNextSibling(child)) {
                const std::int32_t item = OpenGL_treeview_list::item_of_node(tree_, child);
                // The first of two equal names is the one a lookup finds.
                if (item >= 0) p.names.emplace(base::UCase(base::Trim(tree_.NodeText(child).toStdString())), item);
            }
        return p;
    }

    VBTreeView& tree_;
    const ReaderFile& file_;
    std::int32_t cursor_ = 5;
    std::size_t made_ = 0;  // items made by this reading
    std::int32_t last_node_ = 0;
    std::unordered_map<std::int32_t, Parent> parents_;  // entries stay in place as the map grows
    std::int32_t last_parent_id_ = -1;
    Parent* last_parent_ = nullptr;
    // Nodes made and not yet in the tree: their keys and labels, all under one
    // parent item and its node; at most kFlushEvery of them, so that the lists'
    // memory is used again from one insertion to the next.
    static constexpr qsizetype kFlushEvery = 8192;
    QStringList pending_keys_;
    QStringList pending_labels_;
    std::int32_t pending_node_ = 0;
    std::int32_t pending_parent_ = 0;
};

// Makes or finds the item of the feature's path and packs the current feature
// into it. False when the feature was refused (the user has been told why).
bool common_tail(ReaderState& st, ChildIndex& index) {
    using namespace OpenGL_display_list;
    ItemList& items = item_list();
    PathComponents parts(st.item_path);
    const auto refuse = [&](const char* why) {
        index.flush();
        tell("The interpretation item " + st.item_path + " cannot be added because " + why);
        return false;
    };
    if (parts.empty()) return refuse("its path names no item");
    std::int32_t parent = 0;
    std::int32_t target = -1;
    for (bool last = false; !last;) {
        const std::string_view part = parts.take(last);
        bool made = false;
        const std::int32_t found = index.child(items, parent, part, last ? kFeatureItemType : kGroupItemType, made);
        if (found <= 0) return refuse("its node could not be made in the model tree");
        if (!made && !last && item_at(items, found).BinaryDataLength > 0) {
            return refuse("the parent node contains a 3D object");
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
    // The record code; the packed feature that follows it sizes the bytes once.
    item.BinaryData = ItemBytes{static_cast<std::uint8_t>(kFeatureItemType & 0xFF),
                                static_cast<std::uint8_t>(kFeatureItemType >> 8)};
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
    st.file.seek(st.data_start);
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
    if (read_csv_feature(line, st.csv, row, st.before_message) != 0) return StepResult::kSkip;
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
    const std::int64_t at = st.file.tell();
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

bool ReaderFile::open(const std::string& path) {
    in_.open(Module_QORVBUtils::native_path(path), std::ios::binary);
    if (!in_) return false;
    in_.seekg(0, std::ios::end);
    size_ = std::max<std::int64_t>(static_cast<std::int64_t>(in_.tellg()), 0);
    seek(0);
    return true;
}

void ReaderFile::seek(std::int64_t position) {
    block_.clear();
    at_ = 0;
    block_start_ = std::clamp<std::int64_t>(position, 0, size_);
    file_ended_ = false;
    in_.clear();
    in_.seekg(block_start_);
}

bool ReaderFile::fill() {
    if (file_ended_) return false;
    constexpr std::int64_t kBlock = 1 << 20;
    constexpr std::int64_t kLeast = 4096;  // what is asked for beyond the size the file had when opened
    block_.erase(0, at_);
    block_start_ += static_cast<std::int64_t>(at_);
    at_ = 0;
    const std::size_t kept = block_.size();
    // A block, or what is left of a smaller file: a file of a few lines costs no
    // megabyte of buffer.
    const auto wanted = static_cast<std::size_t>(
        std::clamp<std::int64_t>(size_ - block_start_ - static_cast<std::int64_t>(kept), kLeast, kBlock));
    block_.resize(kept + wanted);
    in_.read(block_.data() + kept, static_cast<std::streamsize>(wanted));
    const auto got = static_cast<std::size_t>(std::max<std::streamsize>(in_.gcount(), 0));
    block_.resize(kept + got);
    if (got < wanted) file_ended_ = true;  // the end, or a device error: nothing more comes
    return got > 0;
}

bool ReaderFile::at_end() { return at_ >= block_.size() && !fill(); }

std::string ReaderFile::next_line() {
    for (;;) {
        std::string_view rest(block_);
        rest.remove_prefix(at_);
        if (tell() == 0) {
            // A byte-order mark is only looked for at the very start, whole.
            if (rest.size() < 3 && !file_ended_ && fill()) continue;
            UTIL::skip_byte_order_mark(rest);
            at_ = block_.size() - rest.size();
        }
        if (std::optional<std::string> line = UTIL::take_text_line(rest, file_ended_)) {
            at_ = block_.size() - rest.size();
            return std::move(*line);
        }
        // Nothing more to read: what is left (a last line without its end, or
        // ended by a CR that no LF follows) is taken as the file's last line.
        if (!fill() && at_ >= block_.size()) return std::string();
    }
}

std::string next_line(ReaderState& st) { return st.file.next_line(); }

std::size_t child_name_hash(std::string_view name) {
    constexpr std::size_t kMostDigits = 9;
    std::size_t first_digit = name.size();
    while (first_digit > 0 && name.size() - first_digit < kMostDigits && name[first_digit - 1] >= '0' &&
           name[first_digit - 1] <= '9')
        --first_digit;
    const std::size_t head_hash = std::hash<std::string_view>{}(name.substr(0, first_digit));
    std::size_t number = 0;
    for (std::size_t i = first_digit; i < name.size(); ++i) number = number * 10 + static_cast<std::size_t>(name[i] - '0');
    return head_hash + number;
}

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
    std::optional<ChildIndex> index;
    try {
        if (!st.file.open(path)) throw std::runtime_error("the file " + path + " cannot be opened");
        st.file_size = st.file.size();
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
        index.emplace(tree, st.file);
        st.before_message = [&index] { index->flush(); };
        std::int32_t shown = -1;
        st.line.clear();
        st.body_number = 0;
        bool test_line = true;
        for (;;) {
            if (test_line && !st.line.empty()) {
                // The end of the data (or of a first pass).
                if (!first_pass_running(st)) break;
                end_first_pass(st);
                index->clear();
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
                index->clear();
                test_line = false;
                continue;
            }
            if (st.format != FileFormat::kSimpleFault) ++st.feature_count;
            if (first_pass_running(st)) {
                if (st.declared_count > 0 && st.feature_count == st.declared_count) {
                    end_first_pass(st);
                    index->clear();
                    test_line = false;
                }
                continue;
            }
            if (!common_tail(st, *index)) {
                test_line = false;  // a refused feature skips the count test
                continue;
            }
            st.line.clear();
            if (st.declared_count > 0 && st.feature_count == st.declared_count) break;
        }
        index->show_last_node();
        status = 0;
        tell(kReadComplete);
    } catch (const std::exception& e) {
        if (index) index->flush();  // the items made so far keep their nodes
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
