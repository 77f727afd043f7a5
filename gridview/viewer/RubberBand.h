#pragma once
// RubberBand: the temporary marks a GridViewer draws straight onto its window
// surface with the not-XOR pen (pen width 3, colour 0), so that drawing a mark
// a second time restores the pixels under it: the cross, line or box that
// follows the pointer (`rubber_shape`) and the finished measure or profile line
// (`line_pixels`). Points are picture pixels; kNoPoint in an x element means
// "no point". Headless: the surface is a QImage.
#include "gridview/viewer/ViewGeometry.h"

#include <QImage>

#include <array>
#include <cstdint>

namespace Tessaly {

using PixelQuad = std::array<double, 4>;  // x, y, x2, y2

enum RubberKind : int32_t { kRubberCross = 0, kRubberLine = 1, kRubberBox = 2 };

// The window surface of Picture_grid and its pen width (Picture_grid's
// DrawWidth), which the mouse code changes and the box and segment marks use.
struct WindowSurface {
    QImage image;          // RGB32, the picture's size
    int32_t draw_width = 1;
};

// Draws one figure on the surface with the not-XOR pen of `width` pixels:
// a cross of 20 pixels about (x, y), the line (x, y)-(x2, y2), or the outline
// of the box with those two corners (either order draws the same pixels).
void draw_not_xor_figure(QImage& surface, int32_t kind, double x, double y, double x2, double y2, int32_t width);
// The segment (x1, y1)-(x2, y2) with the surface's own pen (the digitise mark).
void draw_not_xor_segment(QImage& surface, double x1, double y1, double x2, double y2, int32_t width);

class RubberBand {
public:
    int32_t rubber_kind = kRubberCross;
    PixelQuad rubber_shape{kNoPoint, 0, kNoPoint, 0};
    PixelQuad line_pixels{kNoPoint, 0, kNoPoint, 0};

    void set_surface(WindowSurface* surface) { surface_ = surface; }

    // The empty rubber band: kind 0 and no shape and no line.
    void clear();
    // Takes the shape of `kind` from source(index), source(index + 1) (and, for
    // a line or box, its anchor from source(2), source(3)) and draws it, which
    // removes it when it was on the surface; then holds no shape.
    void erase_rubber_shape(int32_t kind, const PixelQuad& source, int index);
    // The same, but the figure stays the current rubber shape.
    void draw_rubber_shape(int32_t kind, const PixelQuad& source, int index);
    // Removes the current shape and draws it again with its free point at
    // (x, y); x = kNoPoint only removes it.
    void move_rubber_shape(int32_t x, int32_t y);

private:
    void take_and_draw(int32_t kind, const PixelQuad& source, int index);
    void draw_current();

    WindowSurface* surface_ = nullptr;
};

} // namespace Tessaly
