#pragma once
// AnnotationCanvas: the annotation editor's drawing surface, a picture with the
// drawing state of a device context: a pen (colour, width, solid or dotted), a fill
// (colour, or none), a raster mode (copy, or exclusive-or) and a font.
//
// Colours are colour numbers, red + 256 green + 65536 blue. In copy mode a drawn
// pixel takes the pen or fill colour; in exclusive-or mode it becomes the old
// pixel XOR that colour (channel by channel), so a figure drawn twice leaves the
// pixels as they were. Every figure touches each pixel once: its outline takes the
// pen, the inside it encloses (when filled) the fill, and nothing is drawn twice,
// whether the pieces meet at corners or overlap in a thick stroke.
//
// Geometry, in canvas pixels (x right, y down from the top left):
//   line        from one point to the other, both ends included (nothing when
//               they are one point); a wider pen is a stroke of that width with
//               round ends
//   rectangle   the outline of the rectangle with both corners included, the pen
//               centred on its edges (a zero-size rectangle is one dot of the
//               pen's width); the fill covers what lies inside the outline
//   ellipse     inscribed in the rectangle of the two corners
//   round_rect  the rectangle with rounded corners of the given corner ellipse
//   polygon     its edges as lines, closed from the last point to the first
//               (so an edge covers the pixels of the same line), the inside by
//               the odd-even rule
//   bezier      one cubic segment from p0 to p3 with control points p1 and p2
//   text        the text's top left at the point, in the canvas font, the
//               background left as it is (always copy mode, in the text colour)
//   fill        the 4-connected region of pixels of the colour found at the seed
//               takes the fill colour (a scanline fill: a whole canvas is one
//               region and costs no recursion)
// Parts outside the canvas are not drawn.
#include <QFont>
#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;
class QPainterPath;

class AnnotationCanvas {
public:
    enum class Mode { Copy, Xor };
    enum class PenStyle { Solid, Dotted };

    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const Point&) const = default;
    };

    // The picture drawn on (QImage::Format_RGB32, opaque).
    QImage image;

    std::uint32_t pen_colour = 0;
    std::int32_t pen_width = 1;
    PenStyle pen_style = PenStyle::Solid;
    // No fill: figures are outlines only.
    bool fill_transparent = true;
    std::uint32_t fill_colour = 0;
    Mode mode = Mode::Copy;
    // Text: the canvas font (drawn without smoothing) and colour.
    QFont font;
    std::uint32_t text_colour = 0;

    // The canvas becomes `picture` (converted to the canvas format).
    void set_picture(const QImage& picture);
    // A canvas of width x height in one colour.
    void clear(std::int32_t width, std::int32_t height, std::uint32_t colour);
    std::int32_t width() const { return image.width(); }
    std::int32_t height() const { return image.height(); }

    // The colour number of a pixel; none outside the canvas.
    std::optional<std::uint32_t> pixel(std::int32_t x, std::int32_t y) const;
    // One pixel in the pen colour (whatever the pen width).
    void set_pixel(std::int32_t x, std::int32_t y);

    void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void round_rect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t corner_width,
                    std::int32_t corner_height);
    void polygon(const std::vector<Point>& points);
    void bezier(Point p0, Point p1, Point p2, Point p3);
    void text(std::int32_t x, std::int32_t y, const QString& text);
    // Fills from (x, y) in the fill colour; nothing when the seed is off the canvas
    // or already has the fill colour.
    void flood_fill(std::int32_t x, std::int32_t y);

    // The pixel value of a colour number (opaque), and back.
    static std::uint32_t rgb_of(std::uint32_t colour);
    static std::uint32_t colour_of(std::uint32_t rgb);

private:
    // Draws a figure whose outline and inside come from QPainter drawings into
    // two coverage masks over `box` (canvas pixels, the figure with its pen), then
    // applies them with each pixel touched once.
    void draw_covered(QRect box, const QPainterPath* outline, const QPainterPath* inside);
    void draw_path(const QPainterPath& path, bool closed);
    // Applies the pen (or fill) colour in the present mode to a run of pixels.
    void apply_run(std::int32_t y, std::int32_t x_first, std::int32_t x_last, std::uint32_t colour);
    QRect bounds() const { return image.rect(); }
    bool outline_as_lines_ = false;
};
