// The item list dump.
#include "app/items/OpenGL_display_list_dump.h"

#include "app/scene/DrawingState.h"
#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"
#include "platform/UiServices.h"

#include <exception>

namespace OpenGL_display_list {

namespace {

// Turns the item list into a readable text, one block of labelled lines per item, and writes it to
// a file in the Windows-1252 code page. The text is built completely in memory before the file is
// touched, and a failure is shown to the user instead of being passed on.
constexpr const char* kLineEnd = "\r\n";

// The print form of an integer: its Str form and one blank.
std::string print_form_integer(std::int32_t value) { return base::Str(value) + " "; }

} // namespace

std::string item_list_dump_text(const ItemList& list) {
    // Looks backwards for the last item with a parent index of 0 or more and leaves out the unused
    // tail: if items 9 and 10 have ChildOf -1 and item 8 has 0, n becomes 8. Unused items before
    // that one are still printed.
    std::int32_t n = static_cast<std::int32_t>(list.size()) - 1;
    for (std::int32_t i = n; i >= kFirstModelItem; --i) {
        if (list[static_cast<std::size_t>(i)].ChildOf >= 0) {
            n = i;
            break;
        }
        if (i == kFirstModelItem) n = static_cast<std::int32_t>(list.size()) - 1;
    }
    std::string text;
    const auto line = [&text](const std::string& s) {
        text += s;
        text += kLineEnd;
    };
    line("Number of items: " + std::to_string(n));
    for (std::int32_t i = 1; i <= n; ++i) {
        const ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
        line("");
        line("Item: " + std::to_string(i));
        line("");
        line("Name: " + trimmed_item_name(item));
        line("Type: " + std::to_string(item.Type));
        line("Show: " + std::to_string(item.Show));
        line("ChildOf: " + std::to_string(item.ChildOf));
        line("NumChildren: " + std::to_string(item.NumChildren));
        line("glNumber: " + std::to_string(item.glNumber));
        line("BinaryDataLength: " + std::to_string(item.BinaryDataLength));
        line("ItemTextureIndex: " + std::to_string(item.ItemTextureIndex));
        line("Transparency: " + base::Format(item.Transparency, "0.0000"));
        line("RGB: " + base::print_form(item.RGB[0]) + base::print_form(item.RGB[1]) + base::print_form(item.RGB[2]));
        line("PolygonMode: " + std::to_string(item.PolygonMode));
        line("SmoothMode: " + std::to_string(item.SmoothMode));
        line("UseLighting: " + print_form_integer(item.UseLighting));
    }
    return text;
}

// Does nothing until the main view's context exists. Exceptions from building, converting or
// writing the text end in the message box, so the caller gets no sign of a failure.
void dump_item_list(const std::string& path, const ItemList& list) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    try {
        base::write_file_atomic(path, base::utf8_to_cp1252(item_list_dump_text(list)));
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while writing the item list: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

} // namespace OpenGL_display_list
