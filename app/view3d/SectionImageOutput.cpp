#include "app/view3d/SectionImageOutput.h"

#include <QOpenGLFramebufferObject>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "app/graphics/DrawingState.h"
#include "app/graphics/Module_OpenGL_graphics_capture.h"
#include "app/sections/SectionState.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/ViewInteraction.h"
#include "base/FileBytes.h"

namespace OpenGL {

namespace {

namespace G = Module_OpenGL_graphics;

void put32(std::vector<std::uint8_t>& head, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 4; ++i) head[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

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
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(w, h, format);
    if (!fbo->isValid() || !fbo->bind()) {
        error = "The image could not be rendered";
        return false;
    }
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.image_output_running = true;
    bool ok = true;
    try {
        // The window's own viewport and matrices are left to its pointer handling:
        // the panels are painted with copies.
        std::array<std::int32_t, 4> viewport{};
        std::array<double, 16> mview{}, pview{};
        const std::array<std::int32_t, 4> whole{0, 0, w, h};
        const std::uint64_t panel_row = (3ull * static_cast<std::uint64_t>(w) + 3) / 4 * 4;
        const std::uint64_t big_row = (3ull * static_cast<std::uint64_t>(n) * w + 3) / 4 * 4;
        const std::uint64_t image_size = big_row * static_cast<std::uint64_t>(h) * n;
        std::vector<std::uint8_t> band(static_cast<std::size_t>(big_row * h), 0);
        std::vector<std::uint8_t> head;
        base::AtomicFile file(fname);
        for (std::int32_t iy = 1; iy <= n && ok; ++iy) {
            for (std::int32_t ix = 1; ix <= n && ok; ++ix) {
                std::int32_t hits = 0;
                if (n == 1)
                    PaintSection(iWin, dc, viewport, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), 0,
                                 mview, pview, 1, 0, 0, 0, 0, hits);
                else
                    PaintSection(iWin, dc, viewport, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), 0,
                                 mview, pview, n, n, n, ix, iy, hits);
                std::int32_t pw = 0, ph = 0;
                G::read_frame_buffer(whole, pw, ph, 1);
                const std::vector<std::uint8_t>& pixels = G::frame_capture().frame_pixels;
                if (pw != w || ph != h || pixels.size() < panel_row * static_cast<std::uint64_t>(h)) {
                    error = "A panel of the image could not be read";
                    ok = false;
                    break;
                }
                if (head.empty()) {
                    // The headers of the whole image, from those of one panel.
                    head = G::frame_bitmap_headers();
                    put32(head, 2, image_size + head.size());
                    put32(head, 18, static_cast<std::uint64_t>(n) * w);
                    put32(head, 22, static_cast<std::uint64_t>(n) * h);
                    put32(head, 34, image_size);
                    file.stream().write(reinterpret_cast<const char*>(head.data()),
                                        static_cast<std::streamsize>(head.size()));
                }
                for (std::int32_t k = 0; k < h; ++k)
                    std::memcpy(band.data() + k * big_row + static_cast<std::uint64_t>(ix - 1) * 3 * w,
                                pixels.data() + k * panel_row, static_cast<std::size_t>(3 * w));
            }
            if (ok)
                file.stream().write(reinterpret_cast<const char*>(band.data()), static_cast<std::streamsize>(band.size()));
        }
        if (ok) {
            file.commit();
            nx = n * w;
            ny = n * h;
        }
    } catch (const std::exception& e) {
        error = e.what();
        ok = false;
    }
    G::frame_capture().frame_pixels.assign(2, 0);
    fbo->release();
    vi.image_output_running = false;
    return ok;
}

} // namespace OpenGL
