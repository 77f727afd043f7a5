#pragma once
// One digitising click in a view (0 the 3-D view, 1 section, 2 plan, 3 slave
// section): a selection pass of that window around the mouse, one hit chosen and
// unprojected, then a general pick, an edge or facet pick, a drill-hole display or
// snap, a point selected, or a point added (with its facet in Surface mode), and
// finally a repaint of every view. The windows and the 3-D view take part
// through the services below, which the main window installs.
#include "app/sections/DigitiseStep.h"
#include "app/scene/SectionState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sections {

struct DigitiseClick {
    std::int32_t window = 0;       // 0 3-D view, 1 section, 2 plan, 3 slave section
    std::int32_t shift = 0;        // 1 Shift alone
    std::int32_t button = 1;       // 1 left, 2 right
    std::int32_t mouse_mode = 1;   // the 3-D view's mouse mode (3 Zoom In, 4 Zoom Out, 8 Identify)
    double mouse_x = 0.0, mouse_y = 0.0;  // pixels, y from the top of the drawing area
    std::int32_t height = 0;       // drawing area height
};

// What the "Drillhole Data" window shows.
struct DrillholeDataDisplay {
    std::string hole, interval, field_name, field_value;
    std::array<double, 3> position{};
};

struct DigitiseServices {
    // Draws one selection pass of `window` (the select buffer filled, the window's
    // matrices kept for the unprojection); returns the hit count.
    std::function<std::int32_t(std::int32_t window, std::vector<std::uint32_t>& buffer)> selection_pass;
    // Window position (x, y from the bottom, depth 0..1) to display coordinates.
    std::function<bool(std::int32_t window, double wx, double wy, double wz, std::array<double, 3>& display)> unproject;
    std::function<std::array<double, 3>(const std::array<double, 3>& display)> model_of_display;
    std::function<std::array<double, 3>(double x, double y, double z)> display_of_model;
    // The cursor's model position as the window's mouse moves last set it.
    std::function<std::array<double, 3>(std::int32_t window)> cursor_model;
    // Records an unprojected hit as the cursor's display and model position.
    std::function<void(const std::array<double, 3>& display, const std::array<double, 3>& model)> set_cursor;
    std::function<std::int32_t()> node_count;
    std::function<std::int32_t(std::int32_t node)> item_of_node;
    std::function<std::string(std::int32_t item)> item_name;
    std::function<void(std::int32_t node)> select_tree_node;
    std::function<void()> reset_toolbar;           // back to the Select mouse mode
    std::function<void(std::int32_t point)> show_point;  // in the digitising window, opening it when closed
    std::function<void(const DrillholeDataDisplay&)> show_drillhole_data;
    std::function<void()> surface_closed;          // "The facet surface is closed ..." and pause
    std::function<void()> repaint;                 // every view
    std::function<void(const std::string&)> trace;
};

// The step itself; returns its status (0 on most paths).
std::int32_t process_digitised_location_paper(const DigitiseClick& click, const DigitiseServices& services);

} // namespace sections
