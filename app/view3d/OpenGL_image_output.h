#pragma once
// Image output of the main 3D view: the view as a 24-bit BMP (read back from the
// framebuffer the view draws into, never from a front buffer), an enlarged BMP
// rendered into a framebuffer object n times the view's size, and the world file
// (.bmpw) and MapInfo table (.tab) of a view that looks along an axis in
// orthographic projection.
//
// A BMP is written under a temporary name and renamed over the target only when
// every byte was written, so a failure never leaves a short file in place of a
// good one; the functions return false with the reason in `error`.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace OpenGL {

// The largest image the enlarged output allocates, bytes.
inline constexpr std::uint64_t kMaxImageBytes = 512ull * 1024 * 1024;

// Writes the pixels of `viewport` of the framebuffer bound for reading as a BMP.
bool save_view_bmp(const std::array<std::int32_t, 4>& viewport, const std::string& fname, std::int32_t& nx,
                   std::int32_t& ny, std::string& error);

// The largest enlargement of a view of width x height that the framebuffer
// limits and kMaxImageBytes allow (at least 1 while OpenGL is ready).
std::int32_t largest_enlargement(std::int32_t width, std::int32_t height);

// Paints the main view n times larger into a framebuffer object (context current)
// and writes it as a BMP. n above largest_enlargement fails with a message text.
bool save_enlarged_view_bmp(std::int32_t n, const std::string& fname, std::int32_t& nx, std::int32_t& ny,
                            std::string& error);

// The panel of the view volume that paints project onto the whole viewport:
// the view's width and height are each cut into n equal parts and part (ix, iy),
// counted from 1 at the left and the bottom, fills the viewport. n = 1 (the
// default) is the whole view.
struct OutputPanel {
    std::int32_t n = 1;
    std::int32_t ix = 1;
    std::int32_t iy = 1;
};
OutputPanel& output_panel();
// Multiplies the current (projection) matrix by the panel's enlargement; nothing
// for the whole view. The view set-up calls it after loading the identity.
void apply_output_panel();

// The largest enlargement the panelled writer takes for a view of width x
// height: the BMP's sizes must fit its 32-bit fields and one band of n panels
// must fit kMaxImageBytes.
std::int32_t largest_panelled_enlargement(std::int32_t width, std::int32_t height);

// Paints panel (ix, iy) of an n x n image, counted from 1 at the left and the
// bottom, into the framebuffer bound for drawing.
using PanelPainter = std::function<void(std::int32_t ix, std::int32_t iy)>;

// Paints the n x n panels of a w x h picture with `paint_panel` into a framebuffer
// object of w x h (context current) and streams the image n times as wide and
// high into a BMP one band of panels at a time, bands from the bottom and panels
// within a band from the left; the file is kept only when every panel was read
// and written. `what` names the image in the error texts ("The <what> could not
// be rendered", "A panel of the <what> could not be read").
bool write_panelled_bmp(std::int32_t n, std::int32_t w, std::int32_t h, const std::string& fname,
                        const std::string& what, const PanelPainter& paint_panel, std::string& error);

// Paints the main view n x n times, one panel of its view volume at a time at
// the view's own size, into a framebuffer object (context current), and streams
// the image n times as wide and high into a BMP one band of panels at a time.
// Bands go from the bottom, panels within a band from the left.
bool save_panelled_view_bmp(std::int32_t n, const std::string& fname, std::int32_t& nx, std::int32_t& ny,
                            std::string& error);

// The view n times enlarged: in one framebuffer object while the limits allow
// (largest_enlargement), else panel by panel (largest_panelled_enlargement);
// past both, false with the largest enlargement in the message.
bool save_opengl_as_panelled_bmp(std::int32_t n, const std::string& fname, std::int32_t& nx, std::int32_t& ny,
                                 std::string& error);

// The georeference of an image of the current view, nx x ny pixels: when the view
// is orthographic and looks along an axis, writes the world file (fname + "w"),
// mirrors the image where the view looks from behind, and writes the MapInfo
// table; returns false without writing anything for any other view.
bool georeference_view_image(const std::string& fname, std::int32_t nx, std::int32_t ny);

} // namespace OpenGL
