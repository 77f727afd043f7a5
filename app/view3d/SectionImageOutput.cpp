/*
 * Saves one section window as an enlarged bitmap by painting it panel by panel. The window number
 * selects the device context and drawing area, the enlargement is checked against the largest the
 * view allows, and write_panelled_bmp is given a callback that has PaintSection draw the panel
 * asked for. Each refusal here fills error and returns false before any painting.
 */
#include "app/view3d/SectionImageOutput.h"

#include <algorithm>
#include <array>

#include "app/scene/DrawingState.h"
#include "app/scene/SectionState.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/view3d/OpenGL_section_paint.h"

namespace OpenGL {

bool save_section_window_bmp(std::int32_t iWin, std::int32_t n, const std::string& fname, std::int32_t& nx,
                             std::int32_t& ny, std::string& error) {
    if (iWin != kSectionWindow && iWin != kPlanWindow && iWin != kSlaveSectionWindow) {
        error = "There is no section window " + std::to_string(iWin);
        return false;
    }
    if (graphics::drawing_state().gl_view_dc == 0) {
        error = "OpenGL is not ready";
        return false;
    }
    const sections::SectionWindowsState& windows = sections::section_windows();
    const bool plan = iWin == kPlanWindow;
    const std::intptr_t dc = iWin == kSectionWindow ? windows.section_dc : plan ? windows.plan_dc : windows.slave_dc;
    // The slave section window has a context of its own but takes its size from the section
    // window's area.
    const sections::SectionWindowsState::DrawingArea area = plan ? windows.plan_area : windows.section_area;
    const std::int32_t w = area.width, h = area.height;
    if (dc == 0 || w <= 0 || h <= 0) {
        error = "The window has not been drawn yet";
        return false;
    }
    n = std::max<std::int32_t>(n, 1);
    const std::int32_t largest = largest_panelled_enlargement(w, h);
    if (n > largest) {
        error = "The image enlargement can be at most " + std::to_string(largest) + " for this view";
        return false;
    }
    // The window's own viewport and matrices are left to its pointer handling:
    // the panels are painted with copies.
    std::array<std::int32_t, 4> viewport{};
    std::array<double, 16> mview{}, pview{};
    const bool ok = write_panelled_bmp(n, w, h, fname, "image", [&](std::int32_t ix, std::int32_t iy) {
        std::int32_t hits = 0;
        // An enlargement of 1 is painted as a plain window, with no panel counts or position.
        if (n == 1)
            PaintSection(iWin, dc, viewport, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), 0, mview,
                         pview, 1, 0, 0, 0, 0, hits);
        else
            PaintSection(iWin, dc, viewport, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), 0, mview,
                         pview, n, n, n, ix, iy, hits);
    }, error);
    // nx and ny are written only on success: an 800 by 600 window with n = 3 gives 2400 by 1800.
    if (ok) {
        nx = n * w;
        ny = n * h;
    }
    return ok;
}

} // namespace OpenGL
