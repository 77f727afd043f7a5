#pragma once
// Image output of the section, plan and slave-section windows: the window's
// picture as a 24-bit BMP, n times enlarged by painting its view box n x n times,
// one panel at a time at the window's own size, into a framebuffer object (never
// read back from a front buffer). Bands of panels go from the bottom, panels
// within a band from the left. The file is written under a temporary name and
// renamed over the target only once complete.
#include <cstdint>
#include <string>

namespace OpenGL {

// Writes window `iWin` (1 section, 2 plan, 3 slave section) with enlargement n
// (below 2: the window as it is) to `fname`; nx, ny receive the image's size.
// The window's context must be current. False with the reason in `error` when the
// window has no drawing area yet, n passes the largest enlargement the window
// allows, the framebuffer cannot be made or the file cannot be written.
bool save_section_window_bmp(std::int32_t iWin, std::int32_t n, const std::string& fname, std::int32_t& nx,
                             std::int32_t& ny, std::string& error);

} // namespace OpenGL
