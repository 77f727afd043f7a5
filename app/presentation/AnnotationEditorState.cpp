/*
 * Works out, without touching a window, what the annotation editor's controls need to know: which
 * buffer takes or holds an undo state, what the status bar says, and how presses, arrow shafts and
 * picture sizes turn into cells, barbs and logo sizes. The undo ring is the part that keeps state.
 * It deals in buffer numbers alone, so its caller must copy the picture into the buffer store
 * returns, or show the one undo or redo returns. The other functions depend only on their
 * arguments and fixed tables, so they can be called in any order.
 */
#include "app/presentation/AnnotationEditorState.h"

#include <cmath>

#include "base/BasicNumbers.h"

namespace {

// Dot-size cells (twips in the dot panel): two columns, four rows.
constexpr double kDotLeft = 75.0, kDotColumn = 250.0;
// The palette file lays out its dots from its own copies of these measures, so a change here must
// be made there too.
constexpr double kDotTop = 150.0, kDotRow = 250.0;
constexpr int kDotColumns = 2, kDotRows = 4;
// Fill-type bands (twips in the fill panel), top and bottom, both included.
constexpr double kFillBands[3][2] = {{125.0, 425.0}, {450.0, 750.0}, {775.0, 1075.0}};
// The logo's box.
constexpr std::int32_t kLogoWidth = 60, kLogoHeight = 45;

} // namespace

// Only the numbers are reset; the caller still has to put the picture of position 0 into buffer 0.
void AnnotationUndoRing::clear() {
    slot.fill(-1);
    position = 0;
    slot[0] = 0;
}

// A store after some undos replaces the states that followed. With slots 0, 1, 2, 3 and position 1
// it moves to position 2, returns buffer 2 and sets slot 3 to -1.
std::int32_t AnnotationUndoRing::store() {
    ++position;
    if (position > kUndoSlots - 1) {
        // On a ninth state the buffer numbers 0 to 7 move down one place, so the oldest drops out.
        // The last slot then becomes 7 + 1, which wraps to 0, the buffer just given up; no stored
        // picture has to move.
        for (std::size_t k = 1; k < slot.size(); ++k) slot[k - 1] = slot[k];
        position = kUndoSlots - 1;
    }
    const auto p = static_cast<std::size_t>(position);
    if (position == 0) {
        slot[0] = 0;
    } else {
        slot[p] = slot[p - 1] + 1;
        if (slot[p] > kUndoSlots - 1) slot[p] = 0;
    }
    // One -1 is enough to end the chain, because can_redo looks just one slot ahead. Older numbers
    // may remain further on, but the next store moves the end mark along before they could be
    // reached.
    if (position < kUndoSlots - 1 && slot[p + 1] >= 0) slot[p + 1] = -1;
    return slot[p];
}

// The slots after the new position keep their numbers, which is what lets redo come back to them
// until the next store.
std::int32_t AnnotationUndoRing::undo() {
    if (position <= 0) return -1;
    --position;
    return slot[static_cast<std::size_t>(position)];
}

std::int32_t AnnotationUndoRing::redo() {
    if (!can_redo()) return -1;
    ++position;
    return slot[static_cast<std::size_t>(position)];
}

bool shows_drag_size(std::int32_t tool) {
    using namespace PaintTool;
    return tool == kSelectArea || tool == kLine || tool == kRectangle || tool == kEllipse || tool == kArrow ||
           tool == kRoundedRectangle;
}

std::string paint_status_text(std::int32_t info, const PaintStatusContext& c, std::int16_t percentage,
                              const std::string& current) {
    using namespace PaintTool;
    // Only `info` 0 leaves this switch and goes on to the tool's text; the other values return
    // here, whatever the tool is.
    switch (info) {
    case 0: break;
    case 1: return "Click to set the foreground color; Right-click to set the background color";
    case 2: return "Double-click to set the foreground color with custom color";
    case 3: return "Double-click to set the background color with custom color";
    case 4: return "Filtering... (" + base::CStr_integer(percentage) + "% complete)";
    case 5: return "Retrieving color information... (" + base::CStr_integer(percentage) + "% complete)";
    default: return "";
    }
    const bool d = c.dragging;
    switch (c.tool) {
    case kSelectArea:
        return d ? "Press and hold down SHIFT to select a square part"
                 : "Selects a rectangular part of the picture to move or delete";
    case kPickColor:
        return "Picks up a foreground color (click) or background color (right-click) from the picture for drawing";
    case kEraser: return "Erases a partion of the picture using the selected eraser width";
    case kFill: return "Fills an area";
    case kPencil: return "Draws using a pencil with the selected dot size";
    case kLine:
        return d ? "Press and hold down CTRL to draw a horizontal or vertical line; SHIFT to draw a 45-degree line"
                 : "Draws a straight line with the selected line width";
    case kRectangle:
        return d ? "Press and hold down SHIFT to draw a square"
                 : "Draws a rectangle with the selected outline width and fill style";
    case kEllipse:
        return d ? "Press and hold down SHIFT to draw a circle"
                 : "Draws an ellips with the selected outline width and fill style";
    case kText:
        return c.text_box_shown ? "Press ENTER or double-click to finish inserting the text"
                                : "Insert text into the picture";
    case kArrow:
        return d ? "Press and hold down CTRL to draw a horizontal or vertical arrow; SHIFT to draw a 45-degree arrow"
                 : "Draws an arrow with the selected arrow width";
    case kAirBrush: return "Draws using an airbrush with the selected airbrush size";
    case kRoundedRectangle:
        return d ? "Press and hold down SHIFT to draw a rounded-square"
                 : "Draws a rounded rectangle with the selected outline width and fill style";
    case kPolygon:
        if (c.polygon_open) return current;
        return "Draws a polygon with the selected outline width and fill area. Double-click to finish drawing the "
               "polygon";
    case kCurve:
        return c.curve_shown ? "Press ENTER or double-click to finish drawing the curve"
                             : "Draws a bezier curve with the selected curve width";
    case kFilter: return "Apply the selected filter to the image";
    case kZoom: return "Zoom in or zoom out the image 1.25x (press and hold down CTRL to zoom out)";
    case kBrush: return "Draws using a brush with the selected shape";
    case kPan: return "Pan to see other part of the picture";
    default: return current;
    }
}

// Red sits in the lowest byte of a colour number: {255, 128, 0} becomes 255 + 256 * 128 = 33023.
const std::array<std::uint32_t, 26> kPaletteColours = [] {
    constexpr std::uint8_t rgb[26][3] = {
        {0, 0, 0},       {255, 255, 255}, {128, 128, 128}, {192, 192, 192}, {128, 0, 0},     {255, 0, 0},
        {128, 128, 0},   {255, 255, 0},   {0, 128, 0},     {0, 255, 0},     {0, 128, 128},   {0, 255, 255},
        {0, 0, 128},     {0, 0, 255},     {128, 0, 128},   {255, 0, 255},   {64, 64, 0},     {255, 255, 192},
        {0, 64, 0},      {128, 255, 128}, {128, 128, 255}, {192, 255, 255}, {64, 0, 64},     {255, 128, 255},
        {128, 64, 0},    {255, 128, 0}};
    std::array<std::uint32_t, 26> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = rgb[i][0] + 256u * rgb[i][1] + 65536u * rgb[i][2];
    return colours;
}();

std::int32_t paint_tool_cursor_picture(std::int32_t tool) {
    using namespace PaintTool;
    switch (tool) {
    case kSelectArea:
    case kCurve: return 0;
    case kPickColor: return 7;
    case kEraser: return 3;
    case kFill: return 4;
    case kPencil: return 6;
    case kText: return 8;
    case kAirBrush: return 1;
    case kFilter: return 5;
    case kZoom: return 9;
    case kBrush: return 2;
    case kPan: return 10;
    // The line, the arrow, the four outlined shapes and unknown codes share this picture.
    default: return 11;
    }
}

// The flags stand in the order dot size, fill type, brush shape. No tool may get both of the last
// two, because the palette file puts those panels in the same place.
ToolPanels tool_panels(std::int32_t tool) {
    using namespace PaintTool;
    switch (tool) {
    case kRectangle:
    case kEllipse:
    case kRoundedRectangle:
    case kPolygon: return {true, true, false};
    case kBrush: return {true, false, true};
    case kEraser:
    case kPencil:
    case kLine:
    case kArrow:
    case kAirBrush:
    case kCurve:
    case kFilter: return {true, false, false};
    default: return {};
    }
}

std::int32_t dot_cell_at(double x, double y) {
    const double across = (x - kDotLeft) / kDotColumn;
    const double down = (y - kDotTop) / kDotRow;
    // The range is tested before the casts, since truncation would turn -0.4 into 0; the negated
    // form also turns away a NaN. The right and bottom edges lie outside: x = 575 gives exactly
    // 2.0.
    if (!(across >= 0.0 && across < kDotColumns && down >= 0.0 && down < kDotRows)) return -1;
    // A press at (400, 700) is 1.3 across and 2.2 down, so it gives 2 * 2 + 1 = 5.
    return 2 * static_cast<std::int32_t>(down) + static_cast<std::int32_t>(across);
}

std::int32_t fill_band_at(double y) {
    // The bands lie 25 twips apart, so a press at 440 falls between the first two and gives -1.
    for (std::int32_t band = 0; band < 3; ++band)
        if (y >= kFillBands[band][0] && y <= kFillBands[band][1]) return band;
    return -1;
}

BarbEnds arrow_barb_ends(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    constexpr double kBarbLength = 16.0;
    constexpr double kBarbAngle = 45.0;
    constexpr double kPi = 3.14159265358979;
    // The shaft's direction in degrees, and the side of the end the barbs go.
    const double d = x2 == x1 ? 90.0 : std::atan(static_cast<double>(y2 - y1) / (x2 - x1)) * 180.0 / kPi;
    // The arctangent cannot tell a shaft from its reverse, so this sign carries the direction. It
    // stays 0 for a shaft without length, which puts both barbs on the end point.
    double e = 0.0;
    if (x1 < x2)
        e = 1.0;
    else if (x1 > x2)
        e = -1.0;
    else if (y1 < y2)
        e = 1.0;
    else if (y1 > y2)
        e = -1.0;
    const double rad = kPi / 180.0;
    BarbEnds ends;
    // For a shaft from (0, 0) to (100, 0), d is 0 and e is 1; 16 * cos 45 is about 11.3, so the
    // barbs end at (89, -11) and (89, 11).
    ends.x1 = base::CInt(x2 - kBarbLength * e * std::cos((d + kBarbAngle) * rad));
    ends.y1 = base::CInt(y2 - kBarbLength * e * std::sin((d + kBarbAngle) * rad));
    ends.x2 = base::CInt(x2 - kBarbLength * e * std::cos((kBarbAngle - d) * rad));
    ends.y2 = base::CInt(y2 + kBarbLength * e * std::sin((kBarbAngle - d) * rad));
    return ends;
}

LogoSize fit_logo(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1) return {};
    const double w = width, h = height;
    // Pictures wider than 4:3 fill the width, the others the height: 800 x 400 gives 60 x 30, and
    // 300 x 400 gives 34 x 45. The cast matters, as 60 / 45 in whole numbers would be 1.
    if (w / h > static_cast<double>(kLogoWidth) / kLogoHeight)
        return {kLogoWidth, base::CLng(kLogoWidth * h / w)};
    return {base::CLng(kLogoHeight * w / h), kLogoHeight};
}
