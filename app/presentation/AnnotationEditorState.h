#pragma once
// The annotation editor's records that need no window: the tool codes, the
// drawing state the canvas handlers share, the undo ring's bookkeeping, the help
// texts of the editor's status bar and the palette and cursor tables.
//
// The undo ring keeps up to eight pictures in eight buffers: the state shown and
// at most seven earlier ones. `slot[p]` is the buffer holding the state at
// position p (-1: none); from slot[0] to slot[position] the buffers rise by one,
// wrapping from 7 to 0, and after every stored step the slot past the position is
// -1, so no Redo reaches beyond the newest state. A ninth state drops the oldest
// and takes its buffer.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace PaintTool {
inline constexpr std::int32_t kSelectArea = 0;
inline constexpr std::int32_t kPickColor = 1;
inline constexpr std::int32_t kEraser = 2;
inline constexpr std::int32_t kFill = 3;
inline constexpr std::int32_t kPencil = 4;
inline constexpr std::int32_t kLine = 5;
inline constexpr std::int32_t kRectangle = 6;
inline constexpr std::int32_t kEllipse = 7;
inline constexpr std::int32_t kText = 8;
inline constexpr std::int32_t kArrow = 9;
inline constexpr std::int32_t kAirBrush = 10;
inline constexpr std::int32_t kRoundedRectangle = 11;
inline constexpr std::int32_t kPolygon = 12;
inline constexpr std::int32_t kCurve = 13;
inline constexpr std::int32_t kFilter = 14;  // help text and cursor, no button
inline constexpr std::int32_t kZoom = 15;    // help text and cursor, no button
inline constexpr std::int32_t kBrush = 16;
inline constexpr std::int32_t kPan = 17;     // help text and cursor, no button
inline constexpr std::int32_t kLastCode = 17;
} // namespace PaintTool

struct AnnotationEditorState {
    struct Vertex {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    std::int16_t handle_dragging = 0;    // a curve handle is being dragged
    std::int16_t drawing = 0;            // the left button is down on the canvas
    std::int16_t polygon_open = 0;       // a polygon is being drawn
    std::int32_t grab_x = 0, grab_y = 0; // the pointer's place within a dragged handle
    std::int32_t x1 = 0, y1 = 0;         // start of the gesture, canvas pixels
    std::int32_t x2 = 0, y2 = 0;         // its end
    std::vector<Vertex> polygon_points;  // the open polygon's vertices
    std::int32_t tool = PaintTool::kPencil;
    std::int32_t brush_shape = 0;        // 0 to 9
    std::int16_t dot_size = 0;           // 0 to 7: pens are dot_size + 1 pixels wide
    std::int16_t draw_style = 0;         // pen style of the drawing tools: solid
    std::int32_t fill_type = 0;          // 0 outline, 1 outline and fill, 2 fill only
    std::int16_t fill_style = 0;         // fill pattern: solid
};

inline constexpr std::int32_t kUndoSlots = 8;

struct AnnotationUndoRing {
    std::int32_t position = 0;
    std::array<std::int32_t, kUndoSlots> slot{0, -1, -1, -1, -1, -1, -1, -1};

    // Empties the ring and keeps one state at position 0, in buffer 0.
    void clear();
    // A new step after the state shown: the buffer that receives it.
    std::int32_t store();
    // The buffer of the state before (or after) the one shown, which becomes the
    // state shown; -1, with nothing changed, when there is none.
    std::int32_t undo();
    std::int32_t redo();
    bool can_undo() const { return position > 0; }
    bool can_redo() const { return position < kUndoSlots - 1 && slot[static_cast<std::size_t>(position) + 1] >= 0; }
};

// Panel 1 of the editor's status bar. `info` 0 gives the text of `tool` (the
// `dragging` text while the left button is down on the canvas); 1 to 5 the
// palette, colour-dialog and progress texts (`percentage` in the last two); any
// other value nothing. Where the tool's text is to stay as it is (an open
// polygon, a code above 17) the result is `current`.
struct PaintStatusContext {
    std::int32_t tool = PaintTool::kPencil;
    bool dragging = false;
    bool text_box_shown = false;
    bool polygon_open = false;
    bool curve_shown = false;
};
std::string paint_status_text(std::int32_t info, const PaintStatusContext& context, std::int16_t percentage,
                              const std::string& current);

// True for the tools whose drag shows the figure's size in panel 3.
bool shows_drag_size(std::int32_t tool);

// The 26 palette colours (colour numbers), index 0 to 25.
extern const std::array<std::uint32_t, 26> kPaletteColours;

// The canvas cursor of a tool: 0 the crosshair, else the cursor picture's number
// (1 to 11).
std::int32_t paint_tool_cursor_picture(std::int32_t tool);

// The option panels a tool shows.
struct ToolPanels {
    bool dot_size = false;
    bool fill_type = false;
    bool brush_shape = false;
};
ToolPanels tool_panels(std::int32_t tool);

// The dot-size cell (0 to 7) of a press at (x, y) twips in the dot panel, -1
// outside every cell; the fill type (0 to 2) of a press at y twips in the fill
// panel, -1 between and outside the bands.
std::int32_t dot_cell_at(double x, double y);
std::int32_t fill_band_at(double y);

// The ends of an arrow's two barbs for a shaft from (x1, y1) to (x2, y2): 16
// pixels long at 45 degrees to the shaft, on the start side of the end, each
// coordinate rounded to a whole pixel (halves to even); both at the end when the
// shaft has no length.
struct BarbEnds {
    std::int32_t x1 = 0, y1 = 0;
    std::int32_t x2 = 0, y2 = 0;
};
BarbEnds arrow_barb_ends(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// The logo's size in pixels: the picture's shape fitted into 60 x 45.
struct LogoSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
LogoSize fit_logo(std::int32_t width, std::int32_t height);
