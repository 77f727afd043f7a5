// Display-list files: the display state of every item, by tree path.
#include "app/modelfiles/DisplayListFile.h"

#include <array>
#include <cmath>
#include <vector>

#include "app/items/OpenGL_treeview_list.h"
#include "app/modelfiles/TextLines.h"
#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace modelfiles {

namespace {

constexpr std::size_t kCountPrefixLength = 17;  // "Number of items: "
constexpr std::size_t kNamePrefixLength = 6;     // "Name: "
// A line this short counts as holding no name: an item with an empty path is written as the bare
// six-character prefix.
constexpr std::size_t kShortestEntryLine = 7;
// Transparency and shift are stored with four decimals, so a value read back may differ slightly
// from the one in memory; 0.33333 returns as 0.3333, which must not count as a change.
constexpr double kDisplayTolerance = 0.01;
constexpr std::int32_t kFirstModelItem = 5;

// A whole number of a field, halves to even, held to the 32-bit range.
std::int32_t whole(double value) {
    // NaN would pass both range checks below and reach a cast that is undefined for it.
    if (!std::isfinite(value)) return 0;
    const double r = std::nearbyint(value);
    // The limits are tested before the cast because converting an out-of-range double is
    // undefined.
    if (r <= -2147483648.0) return -2147483647 - 1;
    if (r >= 2147483647.0) return 2147483647;
    return static_cast<std::int32_t>(r);
}

struct Entry {
    std::string path;
    bool expanded = false;
    bool shown = false;
    double transparency = 0;
    double shift = 0;
    std::int32_t polygon_mode = 0;
    std::int32_t smooth_mode = 0;
};

void show(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

} // namespace

// Sets status to -1 when no slot from kFirstModelItem up is in use, and otherwise leaves it alone,
// so the caller must pass in a non-negative value. The text is built in full either way.
std::string display_list_text(const ThreeD_Graphic_Item_List& items, const VBTreeView& tree, std::int32_t& status) {
    const std::int32_t last = static_cast<std::int32_t>(items.size()) - 1;
    bool any = false;
    for (std::int32_t i = last; i >= kFirstModelItem && !any; --i) any = items[static_cast<std::size_t>(i)].ChildOf >= 0;
    if (!any) status = -1;
    std::string text = std::string(kDisplayListMarker) + " \r\n";
    text += "Number of items: " + std::to_string(last) + "\r\n";
    for (std::int32_t i = 1; i <= last; ++i) {
        const ThreeD_Graphic_Item& item = items[static_cast<std::size_t>(i)];
        const std::int32_t node = OpenGL_treeview_list::node_of_item(tree, i);
        // Flags are written as -1 for true and 0 for false; an item without a tree node is written
        // as expanded.
        const int expanded = node > 0 ? (tree.NodeExpanded(node) ? -1 : 0) : -1;
        text += "Name: " + base::Trim(item.PathName) + "\r\n";
        // The reader takes these six fields by position, so their order must match the v[0] to
        // v[5] assignments in read_display_list_file.
        text += std::to_string(expanded) + " " + std::to_string(item.Show) + " " +
                base::Format(item.Transparency, "0.0000") + " " + base::Format(item.Shift[0], "0.0000") + " " +
                std::to_string(item.PolygonMode) + " " + std::to_string(item.SmoothMode) + "\r\n";
    }
    return text;
}

// With no model items the user gets a message, but the file is still written.
void write_display_list_file(const std::string& path, const ThreeD_Graphic_Item_List& items, const VBTreeView& tree,
                             std::int32_t& status) {
    const std::string text = display_list_text(items, tree, status);
    if (status < 0) show(kNoGraphicItems);
    base::write_file_atomic(path, base::utf8_to_cp1252(text));
}

// Applies a file to the items whose tree paths match. The tree is only searched: expansion goes
// into item.Expanded, whereas the writer takes it from the tree's nodes.
void read_display_list_file(const std::string& path, ThreeD_Graphic_Item_List& items, const VBTreeView& tree,
                            std::int32_t& changed, std::int32_t& status) {
    changed = 0;
    TextLines lines(path);
    std::string marker;
    bool found = false;
    // Lines ahead of the marker are skipped, and the marker may stand anywhere in its line.
    while (!lines.ended() && !found) {
        marker = lines.read();
        found = marker.find(kDisplayListMarker) != std::string::npos;
    }
    if (!found || lines.ended()) {
        show(kWrongTextFormat);
        status = -1;
        return;
    }
    status = 0;
    const std::string count_line = lines.read();
    // A count line this short ends the read quietly, with status 0 and nothing changed.
    if (count_line.size() <= kShortestEntryLine) return;
    // The count follows the prefix; a line that ends within the prefix has no count.
    const std::string count_text = count_line.size() > kCountPrefixLength ? count_line.substr(kCountPrefixLength) : "";
    const std::int32_t count = whole(leading_number(count_text));
    if (count <= 0) {
        show(kWrongTextFormat);
        status = -1;
        return;
    }
    // The whole file is read before anything is applied.
    std::vector<Entry> entries;
    // The count is only an upper limit; a file that ends sooner still has its complete entries
    // applied.
    for (std::int32_t k = 0; k < count && !lines.ended(); ++k) {
        const std::string name_line = lines.read();
        if (lines.ended()) break;  // a name without its values
        // Read before the free-slot test, so that a skipped entry uses up both its lines and the
        // next pass starts on a name.
        std::string values = lines.read();
        if (name_line.size() <= kShortestEntryLine) continue;  // a free slot
        Entry e;
        e.path = base::Trim(name_line.substr(kNamePrefixLength));
        std::array<double, 6> v{};
        for (double& value : v) value = leading_number(Module_QORVBUtils::next_token(values));
        e.expanded = v[0] != 0.0;
        e.shown = v[1] != 0.0;
        e.transparency = v[2];
        e.shift = v[3];
        e.polygon_mode = whole(v[4]);
        e.smooth_mode = whole(v[5]);
        entries.push_back(e);
    }
    for (const Entry& e : entries) {
        // Entries are matched by path, not by their place in the file, so items may have moved to
        // other slots since it was written; unmatched paths are ignored.
        const std::int32_t slot = OpenGL_treeview_list::item_of_path(tree, e.path);
        if (slot < 1 || static_cast<std::size_t>(slot) >= items.size()) continue;
        ThreeD_Graphic_Item& item = items[static_cast<std::size_t>(slot)];
        const std::int16_t expanded = e.expanded ? -1 : 0;
        const std::int16_t shown = e.shown ? -1 : 0;
        bool set = false;
        if (item.Expanded != expanded) {
            item.Expanded = expanded;
            set = true;
        }
        if (item.Show != shown) {
            item.Show = shown;
            set = true;
        }
        if (std::fabs(item.Transparency - e.transparency) > kDisplayTolerance) {
            item.Transparency = static_cast<float>(e.transparency);
            set = true;
        }
        if (std::fabs(item.Shift[0] - e.shift) > kDisplayTolerance) {
            item.Shift[0] = static_cast<float>(e.shift);
            set = true;
        }
        if (item.PolygonMode != e.polygon_mode) {
            item.PolygonMode = e.polygon_mode;
            set = true;
        }
        if (item.SmoothMode != e.smooth_mode) {
            item.SmoothMode = e.smooth_mode;
            set = true;
        }
        // An item counts once, however many of its fields differ.
        if (set) ++changed;
    }
}

} // namespace modelfiles
