#pragma once
// The progress display that long item operations drive: the main window's progress
// bar (value 0 to its maximum, shown or hidden). The main window implements it over
// its QProgressBar, so that the item code includes no widget header; tests record
// what it is told. The hooks below it default to doing nothing.
#include <cstdint>

namespace items {

class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual void set_value(std::int32_t value) = 0;
    virtual void set_maximum(std::int32_t maximum) = 0;
    virtual void set_visible(bool visible) = 0;

    // Lays the bar over the window's status bar before a walk over all items.
    virtual void place_over_status_bar() {}
    // The hourglass (true) or the crosshair (false) mouse pointer of the window.
    virtual void set_wait_pointer(bool /*wait*/) {}
    // Repaints the window once a walk over all items has ended.
    virtual void refresh_window() {}
};

} // namespace items
