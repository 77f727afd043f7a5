// "Colour child nodes": every leaf below the current item gets a colour by one of
// the styles: a blue-to-red or red-to-blue ramp over the leaves in tree order, the
// colour of the lookup-table entry named as the item, or the current item's own
// colour.
#include "app/mainwindow/frmOpenGL.h"

#include <QApplication>

#include <algorithm>
#include <exception>

#include "app/blockmodel/Module_UBC_model_defs_lookup.h"
#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/MainWindowState.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace {

// The position in this list is the style number tested in apply_cyclic_styles: 0 and 1 are the
// ramps, 2 the lookup table and 3 the parent colour. A reordered or inserted entry needs the same
// change in those tests.
constexpr const char* kStyles = "Blue to red&Red to Blue&Lookup Table using Name&Parent colour";
// Darkens the ramp colours only; lookup and parent colours are used unscaled.
constexpr float kRampShade = 0.6f;

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

} // namespace

void frmOpenGL::apply_cyclic_styles() {
    if (program::state().busy_flag != program::kFalse) return;
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    const std::int32_t current = current_item();
    // Slot 0 of the list is not accepted as an item, so valid indexes run from 1 to size - 1.
    if (current < 1 || current >= static_cast<std::int32_t>(list.size())) {
        QApplication::beep();
        return;
    }
    program::BusyScope busy;
    VBTreeView& tree = *TreeView_display_list;
    const std::int32_t top = OpenGL_treeview_list::node_of_item(tree, current);
    // A current item without a tree node counts as having no leaves and ends in the message below.
    const std::int32_t leaves = top > 0 ? OpenGL_treeview_list::count_leaf_items(tree, 0, top) : 0;
    if (leaves == 0) {
        tell("This node has no children");
        return;
    }
    // The ramp step divides by leaves - 1, so one leaf would divide by zero. The refusal comes
    // before the style is asked and so holds for every style.
    if (leaves == 1) {
        tell("There are not enough child nodes to apply cyclic operation");
        return;
    }
    EditDataRequest& request = edit_data_request();
    request.caption = "Select the Child Node Colour Style";
    request.mode = EditDataRequest::kFieldPanel;
    request.count = 1;
    request.kind[1] = EditDataRequest::kPickList;
    request.label[1] = "Colour Style";
    request.text[1] = kStyles;
    request.info[1].clear();
    request.value[1] = 0.0f;
    if (Form_utility_edit_control::show_edit_data(program::kDialogDone, this) != program::kDialogDone) return;
    const int style = static_cast<int>(request.value[1]);
    Module_UBC_model_defs::LookupTable& lookup = Module_UBC_model_defs::current_lookup_table();
    if (style == 2) {
        // Declining the loaded table sets its count to zero, which sends it down the same loading
        // path as an empty one. A negative status from the load ends the command before an item is
        // recoloured.
        if (lookup.lookup_entry_count > 0 &&
            platform::ui().message_box("Use currently loaded lookup?", platform::vbYesNo, "") != platform::vbYes)
            lookup.lookup_entry_count = 0;
        if (lookup.lookup_entry_count == 0) {
            std::int32_t status = 0;
            get_lookup_table(status);
            if (status < 0) return;
        }
    }
    // With 5 leaves, style 0 starts at 0 and steps by 0.25 through 0.25, 0.5 and 0.75 to 1; style
    // 1 starts at 1 and steps by -0.25 down to 0.
    float t = style == 1 ? 1.0f : 0.0f;
    const float step = style == 0 ? 1.0f / static_cast<float>(leaves - 1)
                                  : style == 1 ? -1.0f / static_cast<float>(leaves - 1) : 0.0f;
    // This is a copy, so the colours written to items in the loop cannot change it.
    const std::array<float, 3> parent_colour = list[static_cast<std::size_t>(current)].RGB;
    for (std::int32_t node = OpenGL_treeview_list::first_leaf_node(tree, top); node > 0;
         node = OpenGL_treeview_list::next_leaf_node(tree, top, node)) {
        // An exception skips only the leaf that raised it, and the ramp still advances. The
        // continue for a node without a valid item bypasses the advance, so such a node takes up
        // no ramp position.
        try {
            const std::int32_t index = OpenGL_treeview_list::item_of_node(tree, node);
            if (index < 1 || index >= static_cast<std::int32_t>(list.size())) continue;
            ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(index)];
            std::array<float, 3> colour = parent_colour;
            if (style == 2) {
                // A leaf whose name matches no entry keeps its own RGB, which is then also copied
                // to its other colours.
                colour = item.RGB;
                const std::string name = base::UCase(base::Trim(item.Name));
                for (std::int32_t k = 1; k <= lookup.lookup_entry_count; ++k) {
                    const Module_UBC_model_defs::LookupEntry& entry = lookup.lookup_entries[static_cast<std::size_t>(k)];
                    if (base::UCase(entry.code) != name) continue;
                    // The entry colour is packed with red in the lowest byte: 0x0080FF gives red
                    // 255/255 = 1, green 128/255 = 0.502 and blue 0.
                    colour = {static_cast<float>(entry.colour & 0xFF) / 255.0f,
                              static_cast<float>((entry.colour >> 8) & 0xFF) / 255.0f,
                              static_cast<float>((entry.colour >> 16) & 0xFF) / 255.0f};
                    break;
                }
            } else if (step != 0.0f) {
                const float shade = 0.0f, contrast = 1.0f;
                const std::int32_t code = 2, table_size = 0;
                const float table = 0.0f;
                CLCRGB(&t, &shade, &contrast, &code, &table_size, &table, &colour[0], &colour[1], &colour[2]);
                for (float& c : colour) c *= kRampShade;
            }
            item.RGB = colour;
            item.AmbientRGB = colour;
            item.SpecularRGB = colour;
            item.EmmissiveRGB = colour;
            item.BackRGB = colour;
        } catch (const std::exception&) {
        }
        // Repeated float additions can drift slightly past the end of the ramp; the clamp keeps t
        // within 0 to 1.
        t = std::clamp(t + step, 0.0f, 1.0f);
    }
    mainwindow::shell_state().model_changed = -1;
}
