#pragma once
// The painting of the section (window kind 1), plan (2) and slave-section (3)
// windows, and of the main view (0) panel by panel for enlarged images. Each
// paint draws into the current context an orthographic box worked out from the
// current section: the section windows look across the section line from its
// right-hand side (the line runs from left to right, first point to second), the
// plan looks straight down with the left side of the line at the top. The scene
// (or only the snapping drill holes), the section windows' overlays and the
// scale bar follow; the viewport and matrices are handed back for the windows'
// pointer handling.
//
// The windows are QOpenGLWidgets whose contexts share display lists, textures and
// the outline font with the main view; the caller makes the window's context
// current (paintGL does) and Qt presents the picture after the paint.
#include <array>
#include <cstdint>

namespace OpenGL {

enum SectionWindowKind : std::int32_t {
    kMainViewWindow = 0,
    kSectionWindow = 1,
    kPlanWindow = 2,
    kSlaveSectionWindow = 3,
};

// The view box of a window kind, display units: centre, width W, height H, and
// the near and far distances N and F from the eye at the view distance.
struct SectionViewBox {
    std::array<double, 3> centre{};
    double width = 0.0;
    double height = 0.0;
    double near_distance = 0.0;
    double far_distance = 0.0;
};
SectionViewBox section_view_box(std::int32_t kind);

// The sides of the box: the whole box, or one panel of nx by ny (column ix from 1
// at the left, row iy from 1 at the bottom) when the panel numbers are valid.
struct SectionBoxSides {
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
    bool panelled = false;  // the scissor test is on while the panel is drawn
};
SectionBoxSides section_box_sides(const SectionViewBox& box, std::int32_t nxPan, std::int32_t nyPan,
                                  std::int32_t ixPan, std::int32_t iyPan);

// The camera of a window kind: eye, target and up of the look-at transform.
struct SectionCamera {
    std::array<double, 3> eye{}, target{}, up{};
};
SectionCamera section_camera(std::int32_t kind, const SectionViewBox& box);

// Paints window `iWin` into the current context. `win_hDC` identifies the window
// (it becomes the drawing handle the item drawing compares with the section
// windows'); `viewport`, `mview` and `pview` receive the drawing area and the
// matrices; `m_hits` the hit count of a selection pass (pick_pass set). Nothing
// is done before OpenGL is ready.
void PaintSection(std::int32_t iWin, std::intptr_t win_hDC, std::array<std::int32_t, 4>& viewport,
                  std::int16_t winwid, std::int16_t winhgt, std::int16_t winHgtOffset, std::array<double, 16>& mview,
                  std::array<double, 16>& pview, std::int32_t ImageScale, std::int32_t nxPan, std::int32_t nyPan,
                  std::int32_t ixPan, std::int32_t iyPan, std::int32_t& m_hits);

// Paints section window `kind` (1, 2 or 3) with its own handle, drawing area,
// viewport and matrices from the section windows' state (the slave section with
// the section's), no panels and image scale 1. Returns the hit count of a
// selection pass.
std::int32_t paint_section_window(std::int32_t kind);

} // namespace OpenGL
