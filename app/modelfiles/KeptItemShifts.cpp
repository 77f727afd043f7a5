/*
 * Copies the first Shift of each list item at construction and writes the copies back by slot
 * number on request.
 */
#include "app/modelfiles/KeptItemShifts.h"

#include "app/items/OpenGL_display_list.h"

namespace modelfiles {

KeptItemShifts::KeptItemShifts() {
    for (const ThreeD_Graphic_Item& item : OpenGL_display_list::item_list()) shifts_.push_back(item.Shift[0]);
}

void KeptItemShifts::put_back() const {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    // Stops at the shorter of the two, as the list may have changed length since.
    for (std::size_t i = 0; i < list.size() && i < shifts_.size(); ++i) list[i].Shift[0] = shifts_[i];
}

} // namespace modelfiles
