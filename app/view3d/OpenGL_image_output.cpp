/*
 * Writes the main 3D view to BMP files, at its own size or enlarged, and ties such an image to
 * world coordinates. An enlargement within the framebuffer limits is painted once at n times the
 * view size; a larger one is painted panel by panel at the view's own size and joined one band at
 * a time. Both ways draw through PaintDisplay and read the bound framebuffer back into the shared
 * frame capture, which supplies headers and pixels. View size, output panel and the
 * image_output_running flag are shared state, changed for the paint and put back afterwards.
 */
#include "app/view3d/OpenGL_image_output.h"

#include <QImage>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <vector>

#include "app/graphics/Module_OpenGL_graphics_capture.h"
#include "app/scene/DrawingState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/MapInfoRasterTab.h"
#include "app/view3d/OpenGL_paint.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"

namespace OpenGL {

namespace {

namespace G = Module_OpenGL_graphics;

// Near-zero sine or cosine of a view that looks along an axis.
constexpr double kAxisTolerance = 0.001;

} // namespace

// nx and ny go straight to the read-back, before the file is opened, so they can change even when
// the result is false. The caller binds the framebuffer to be read.
bool save_view_bmp(const std::array<std::int32_t, 4>& viewport, const std::string& fname, std::int32_t& nx,
                   std::int32_t& ny, std::string& error) {
    if (graphics::drawing_state().gl_view_dc == 0) {
        error = "OpenGL is not ready";
        return false;
    }
    G::read_frame_buffer(viewport, nx, ny, 1);
    G::FrameCapture& capture = G::frame_capture();
    bool ok = true;
    try {
        // The headers are asked for without a size, so they rely on the read-back above having
        // filled the shared capture first.
        const std::vector<std::uint8_t> head = G::frame_bitmap_headers();
        base::AtomicFile file(fname);
        file.stream().write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        file.stream().write(reinterpret_cast<const char*>(capture.frame_pixels.data()),
                            static_cast<std::streamsize>(capture.frame_pixels.size()));
        // Without the commit the target keeps its former content; an exception on the way here
        // therefore leaves an existing picture as it was.
        file.commit();
    } catch (const std::exception& e) {
        error = e.what();
        ok = false;
    }
    // Reached after success and failure alike: the shared capture must not go on holding a whole
    // picture.
    capture.frame_pixels.assign(2, 0);
    return ok;
}

// Starts from the largest n whose sides fit the renderbuffer and viewport limits, then steps down
// until the memory estimate fits kMaxImageBytes. With limits of 16384, a 1000 x 800 view starts at
// min(16, 20) = 16. There n = 8 needs 563.2 million bytes, over the 536.9 million allowed, and n =
// 7 needs 431.2 million, so the result is 7. An empty view gives 0, which makes the callers refuse
// every n.
std::int32_t largest_enlargement(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    const std::int64_t side = std::min<std::int64_t>({renderbuffer, dims[0], dims[1]});
    std::int64_t n = std::min(side / width, side / height);
    while (n > 1) {
        // BMP rows are padded to a multiple of 4 bytes: 1001 pixels take 3003 bytes and occupy
        // 3004.
        const std::uint64_t row = (static_cast<std::uint64_t>(n * width) * 3 + 3) / 4 * 4;
        // The framebuffer (4 bytes a pixel, plus depth) and the read-back rows.
        const std::uint64_t bytes = row * static_cast<std::uint64_t>(n * height) +
                                    8ull * static_cast<std::uint64_t>(n * width) * static_cast<std::uint64_t>(n * height);
        if (bytes <= kMaxImageBytes) break;
        --n;
    }
    return static_cast<std::int32_t>(std::max<std::int64_t>(n, 1));
}

// Makes the view pretend to be n times its size, so the normal paint fills the larger framebuffer
// object. The size is restored only after the pixels are read, because the viewport passed to
// save_view_bmp is taken from the changed size.
bool save_enlarged_view_bmp(std::int32_t n, const std::string& fname, std::int32_t& nx, std::int32_t& ny,
                            std::string& error) {
    view3d::ViewSize& size = view3d::view_size();
    // A copy, not a reference: it has to survive the changes made to size below.
    const view3d::ViewSize saved = size;
    const std::int32_t largest = largest_enlargement(saved.view_width, saved.view_height);
    if (n < 1 || n > largest) {
        error = "The image enlargement can be at most " + std::to_string(largest) + " for this view";
        return false;
    }
    // The format keeps Qt's default of no multisampling, so the pixels can be read directly from
    // this framebuffer. The depth attachment is needed for hidden surfaces.
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(n * saved.view_width, n * saved.view_height, format);
    if (!fbo->isValid() || !fbo->bind()) {
        error = "The enlarged image could not be rendered";
        return false;
    }
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.image_output_running = true;
    size.view_width = static_cast<std::int16_t>(n * saved.view_width);
    size.view_height = static_cast<std::int16_t>(n * saved.view_height);
    std::int32_t hits = 0;
    PaintDisplay(hits);
    const bool ok = save_view_bmp({0, 0, size.view_width, size.view_height}, fname, nx, ny, error);
    fbo->release();
    size = saved;
    vi.image_output_running = false;
    return ok;
}

OutputPanel& output_panel() {
    static OutputPanel panel;
    return panel;
}

// Has to run on the projection matrix before the projection itself is multiplied in; the
// enlargement then applies to already projected coordinates and works for perspective and
// orthographic views alike.
void apply_output_panel() {
    const OutputPanel& p = output_panel();
    if (p.n <= 1) return;
    // Normalised device x in [-1 + 2(ix-1)/n, -1 + 2 ix/n] onto [-1, 1], and y the same.
    const double n = p.n;
    // OpenGL stores matrices by column, so the last four numbers are the translation. For n = 4
    // and ix = 1 the x offset is 4 + 1 - 2 = 3: x = -1 goes to -4 + 3 = -1 and x = -0.5 to -2 + 3
    // = 1, so the leftmost quarter fills the viewport.
    const GLdouble m[16] = {n, 0, 0, 0, 0, n, 0, 0, 0, 0, 1, 0, n + 1 - 2.0 * p.ix, n + 1 - 2.0 * p.iy, 0, 1};
    glMultMatrixd(m);
}

// Tries n + 1 until a limit breaks and returns the last n that passed; 1 is taken without a test.
// For a 1000 x 800 view, n = 42 gives an image of 4233.6 million bytes, which fits the 32-bit
// size, and 43 gives 4437.6 million, which does not. Only one band is held in memory, so
// kMaxImageBytes is compared with the band and not the whole image.
std::int32_t largest_panelled_enlargement(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    constexpr std::uint64_t kLargestImage = 0xFFFFFFFFull - 54;  // the BMP's 32-bit file size
    constexpr std::uint64_t kLargestSide = 0x7FFFFFFFull;
    std::uint64_t n = 1;
    for (;;) {
        const std::uint64_t next = n + 1;
        const std::uint64_t row = (next * static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
        const std::uint64_t band = row * static_cast<std::uint64_t>(height);
        if (next * width > kLargestSide || next * height > kLargestSide || band * next > kLargestImage ||
            band > kMaxImageBytes)
            break;
        n = next;
    }
    return static_cast<std::int32_t>(n);
}

// n is not checked here: the caller must have kept it within largest_panelled_enlargement.
// Failures inside the try block, including exceptions from paint_panel, still pass through the
// clean-up at the end.
bool write_panelled_bmp(std::int32_t n, std::int32_t w, std::int32_t h, const std::string& fname,
                        const std::string& what, const PanelPainter& paint_panel, std::string& error) {
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(w, h, format);
    if (!fbo->isValid() || !fbo->bind()) {
        error = "The " + what + " could not be rendered";
        return false;
    }
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.image_output_running = true;
    bool ok = true;
    try {
        const std::uint64_t panel_row = (3ull * static_cast<std::uint64_t>(w) + 3) / 4 * 4;
        // The padding belongs to the full row and is not n times the panel's. With w = 1001 and n
        // = 2 a panel row occupies 3004 bytes, while the big row holds 6006 and occupies 6008.
        const std::uint64_t big_row = (3ull * static_cast<std::uint64_t>(n) * w + 3) / 4 * 4;
        const std::uint64_t image_size = big_row * static_cast<std::uint64_t>(h) * n;
        const std::array<std::int32_t, 4> whole{0, 0, w, h};
        // Zero-filled once and reused for each band; the copies below never touch the padding at
        // the row ends, so it stays zero.
        std::vector<std::uint8_t> band(static_cast<std::size_t>(big_row * h), 0);
        std::vector<std::uint8_t> head;
        base::AtomicFile file(fname);
        for (std::int32_t iy = 1; iy <= n && ok; ++iy) {
            for (std::int32_t ix = 1; ix <= n && ok; ++ix) {
                paint_panel(ix, iy);
                std::int32_t pw = 0, ph = 0;
                G::read_frame_buffer(whole, pw, ph, 1);
                const std::vector<std::uint8_t>& pixels = G::frame_capture().frame_pixels;
                // A short or differently sized read-back would make the row copies below run past
                // the pixels, so it ends the whole image without a commit.
                if (pw != w || ph != h || pixels.size() < panel_row * static_cast<std::uint64_t>(h)) {
                    error = "A panel of the " + what + " could not be read";
                    ok = false;
                    break;
                }
                if (head.empty()) {
                    // The headers of the whole image, from those of one panel.
                    head = G::frame_bitmap_headers();
                    // BMP numbers are little-endian: a width of 4000 is stored as A0 0F 00 00.
                    const auto put32 = [&head](std::size_t at, std::uint64_t v) {
                        for (std::size_t i = 0; i < 4; ++i) head[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
                    };
                    // Only the fields that depend on the image size are replaced: file size at
                    // byte 2, width at 18, height at 22 and pixel data size at 34. The headers
                    // must reach the file before the first band, which is why this happens at the
                    // first panel.
                    put32(2, image_size + head.size());
                    put32(18, static_cast<std::uint64_t>(n) * w);
                    put32(22, static_cast<std::uint64_t>(n) * h);
                    put32(34, image_size);
                    file.stream().write(reinterpret_cast<const char*>(head.data()),
                                        static_cast<std::streamsize>(head.size()));
                }
                // Copies 3 * w bytes and leaves out the panel's own padding, which would otherwise
                // show up as a seam. For w = 1001 the second panel starts at byte 3003 of the big
                // row, directly after the first one's last pixel.
                for (std::int32_t k = 0; k < h; ++k)
                    std::memcpy(band.data() + k * big_row + static_cast<std::uint64_t>(ix - 1) * 3 * w,
                                pixels.data() + k * panel_row, static_cast<std::size_t>(3 * w));
            }
            if (ok)
                file.stream().write(reinterpret_cast<const char*>(band.data()), static_cast<std::streamsize>(band.size()));
        }
        if (ok) file.commit();
    } catch (const std::exception& e) {
        error = e.what();
        ok = false;
    }
    G::frame_capture().frame_pixels.assign(2, 0);
    fbo->release();
    vi.image_output_running = false;
    return ok;
}

// The view keeps its own size; only the shared output panel changes from paint to paint, and the
// view set-up picks it up through apply_output_panel. nx and ny are set on success only.
bool save_panelled_view_bmp(std::int32_t n, const std::string& fname, std::int32_t& nx, std::int32_t& ny,
                            std::string& error) {
    const view3d::ViewSize& size = view3d::view_size();
    const std::int32_t w = size.view_width, h = size.view_height;
    const std::int32_t largest = largest_panelled_enlargement(w, h);
    if (n < 1 || n > largest) {
        error = "The image enlargement can be at most " + std::to_string(largest) + " for this view";
        return false;
    }
    OutputPanel& panel = output_panel();
    const OutputPanel saved_panel = panel;
    const bool ok = write_panelled_bmp(n, w, h, fname, "enlarged image", [n, &panel](std::int32_t ix, std::int32_t iy) {
        panel = {n, ix, iy};
        std::int32_t hits = 0;
        PaintDisplay(hits);
    }, error);
    // Left as it was, the last panel would keep later paints of the view zoomed into its top right
    // part.
    panel = saved_panel;
    if (ok) {
        nx = n * w;
        ny = n * h;
    }
    return ok;
}

// The single-framebuffer way paints the scene once instead of n x n times, so it goes first. In a
// 1000 x 800 view with limits of 16384, n = 7 is painted at once, 8 to 42 go by panels, and 43
// fails with 42 in the message.
bool save_opengl_as_panelled_bmp(std::int32_t n, const std::string& fname, std::int32_t& nx, std::int32_t& ny,
                                 std::string& error) {
    const view3d::ViewSize& size = view3d::view_size();
    if (n <= largest_enlargement(size.view_width, size.view_height)) return save_enlarged_view_bmp(n, fname, nx, ny, error);
    return save_panelled_view_bmp(n, fname, nx, ny, error);
}

bool georeference_view_image(const std::string& fname, std::int32_t nx, std::int32_t ny) {
    const view3d::ViewRecord& view = view3d::current_view();
    const view3d::ViewRendering& rs = view3d::view_rendering();
    if (rs.perspective || nx <= 0 || ny <= 0) return false;
    const double sa = std::sin(view.Azimuth), ca = std::cos(view.Azimuth);
    const double si = std::sin(view.Inclination), ci = std::cos(view.Inclination);
    // Both angles must lie on an axis: the azimuth at a multiple of a quarter turn, and the
    // inclination level or vertical.
    const bool along_axis = (std::fabs(sa) < kAxisTolerance || std::fabs(ca) < kAxisTolerance) &&
                            (std::fabs(ci) < kAxisTolerance || std::fabs(si) < kAxisTolerance);
    if (!along_axis) return false;
    const double scale = view3d::world_display().WorldScale;
    // Half extents are in scaled view units. A HalfWidth of 50 at a WorldScale of 0.1 is 1000
    // world units across; at nx = 2000 a pixel is 0.5 wide.
    const double w = 2.0 * view.HalfWidth / scale;
    const double h = 2.0 * view.HalfHeight / scale;
    const double px = w / nx;
    const double py = h / ny;
    double cx = 0.0, cy = 0.0;
    // Picks the two world axes that span the picture: x and y for a vertical view, y and z when
    // the sine of the azimuth is not near zero, otherwise x and z.
    if (std::fabs(si) >= kAxisTolerance) {
        cx = rs.viewer_world[0];
        cy = rs.viewer_world[1];
    } else if (std::fabs(sa) >= kAxisTolerance) {
        cx = rs.viewer_world[1];
        cy = rs.viewer_world[2];
    } else {
        cx = rs.viewer_world[0];
        cy = rs.viewer_world[2];
    }
    // A world file places the centre of the top-left pixel, half a pixel inside the
    // image's corner (the table below ties the corners themselves).
    std::ofstream world(fname + "w", std::ios::binary | std::ios::trunc);
    // The order of lines is fixed by the world file format: pixel width, two rotation terms, pixel
    // height, then x and y of the first pixel. The height is negative because image rows run
    // downwards while the world's vertical axis runs up.
    world << base::Format(px, "0.00000") << "\r\n0\r\n0\r\n" << base::Format(-py, "0.00000") << "\r\n"
          << base::Format(cx - w / 2.0 + px / 2.0, "0.00000") << "\r\n"
          << base::Format(cy + h / 2.0 - py / 2.0, "0.00000") << "\r\n";
    world.close();
    // Checked after close, since buffered text may fail to reach the disk only then; the image and
    // table are left alone in that case.
    if (!world) return false;
    const double incl = view.Inclination;
    // The world file gives a positive pixel width, so the horizontal world axis must grow to the
    // right. Seen from below (inclination -1.57), or level with an azimuth of 1.57 or 3.14, it
    // grows to the left and the image is flipped.
    const bool mirror = incl < -1.0 || (incl >= -1.0 && incl <= 1.0 &&
                                        ((std::fabs(sa) >= kAxisTolerance && sa >= 0.0) ||
                                         (std::fabs(sa) < kAxisTolerance && ca <= 0.0)));
    if (mirror) {
        QImage image(QString::fromStdString(fname));
        if (!image.isNull()) image.mirrored(true, false).save(QString::fromStdString(fname), "BMP");
    }
    return Module_projections::write_mapinfo_raster_tab(fname, 0, cx - w / 2.0, cx + w / 2.0, nx, cy - h / 2.0,
                                                        cy + h / 2.0, ny, "", true);
}

} // namespace OpenGL
