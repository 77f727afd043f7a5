// GridViewer: the overlay members (drawing, deleting, moving and selecting
// stored items) and the rebuild of the overlay from the item store.
#include "gridview/viewer/GridViewer.h"

#include "gridview/viewer/ItemSelection.h"
#include "gridview/viewer/PictureBox.h"

#include <QTimer>

#include <cstring>

#include <vector>

using namespace Tessaly;

namespace {

// The first np floats become doubles, so that the float members can share the double versions. The
// range is not checked here: np must not exceed values.size(), which the callers test with fits
// first.
std::vector<double> widened(int32_t np, std::span<const float> values) {
    return std::vector<double>(values.begin(), values.begin() + np);
}

// np may be smaller than the spans but not larger than either: np = 3 with 5 x and 4 y values
// passes, with 2 y values it fails. The sign is tested before the cast, which would turn a
// negative count into a huge one.
bool fits(int32_t np, size_t x, size_t y) {
    return np >= 0 && static_cast<size_t>(np) <= x && static_cast<size_t>(np) <= y;
}

} // namespace

bool GridViewer::overlay_drawing_on() const {
    return do_updates_;
}

// After each primitive: a mark on the window surface shows at once; the back
// buffer is copied onto the picture 20 ms after the last drawing unless the
// presentation is held.
void GridViewer::after_primitive() {
    // batch_drawing keeps a run of drawings from restarting the timer for each primitive;
    // redraw_graphics_items copies the buffer to the window itself once its items are drawn.
    if (!batch_drawing) Timer_repaint->start();
    if (overlay_.target() == &window_surface_.image) present_window_surface();
}

// ---------------------------------------------------------------- drawing members

int32_t GridViewer::DrawLineD(double x1, double y1, double x2, double y2, int32_t lineColour, int32_t lineWidth,
                              int32_t canSelect) {
    // item stays 0 when nothing is recorded, so a caller gets an item number only for a stored
    // line. Recording and drawing are independent: with updates off the line is still stored and
    // appears at a later redraw, and during a replay it is drawn without being stored again.
    int32_t item = 0;
    if (store_.recording) {
        int32_t slot = 0;
        store_.add_graphics_item(kItemLine, canSelect, item, slot);
        store_.line(slot) = gObjLine{item, x1, y1, x2, y2, lineColour, lineWidth, 0};
    }
    if (overlay_drawing_on()) {
        overlay_.draw_clipped_line(x1, y1, x2, y2, lineColour, lineWidth);
        after_primitive();
    }
    return item;
}

int32_t GridViewer::DrawLine(float x1s, float y1s, float x2s, float y2s, int32_t lineColour, int32_t lineWidth,
                             int32_t canSelect) {
    return DrawLineD(x1s, y1s, x2s, y2s, lineColour, lineWidth, canSelect);
}

int32_t GridViewer::DrawMarkerD(double X, double Y, int32_t marker_ind, int32_t lineColour, int32_t canSelect) {
    int32_t item = 0;
    if (store_.recording) {
        int32_t slot = 0;
        store_.add_graphics_item(kItemMarker, canSelect, item, slot);
        store_.marker(slot) = gObjMarker{item, X, Y, lineColour, marker_ind};
    }
    if (overlay_drawing_on()) {
        // The marker call takes neither width nor size, so both are set before it. A replayed
        // marker therefore takes the present draw_width_ and marker_size_, not the ones in force
        // when it was stored.
        overlay_.set_draw_width(draw_width_);
        overlay_.set_marker_size(marker_size_);
        overlay_.draw_marker_symbol(X, Y, marker_ind, lineColour);
        after_primitive();
    }
    return item;
}

int32_t GridViewer::DrawMarker(float xs, float ys, int32_t marker_ind, int32_t lineColour, int32_t canSelect) {
    return DrawMarkerD(xs, ys, marker_ind, lineColour, canSelect);
}

int32_t GridViewer::DrawPolyMarkerD(int32_t np, std::span<const double> xdpl, std::span<const double> ydpl,
                                    int32_t lineColour, int32_t marker_ind, int32_t canSelect) {
    // One point is enough for markers, while the polyline and polygon need two. A refused call
    // returns 0 and neither stores nor draws.
    if (np < 1 || !fits(np, xdpl.size(), ydpl.size())) return 0;
    int32_t item = 0;
    if (store_.recording) {
        int32_t slot = 0;
        store_.add_graphics_item(kItemPolyMarker, canSelect, item, slot);
        // Just the first np values are copied, so X and Y of the record have np elements even when
        // the spans are longer. The two -1 stand in the places where a polygon keeps its fill
        // colour and line width.
        store_.poly(slot) = gObjPoly{item, kItemPolyMarker, np, {xdpl.begin(), xdpl.begin() + np},
                                     {ydpl.begin(), ydpl.begin() + np}, lineColour, -1, -1, marker_ind};
    }
    if (overlay_drawing_on()) {
        overlay_.set_draw_width(draw_width_);
        overlay_.set_marker_size(marker_size_);
        overlay_.draw_marker_symbols(np, xdpl, ydpl, marker_ind, lineColour);
        after_primitive();
    }
    return item;
}

int32_t GridViewer::DrawPolyMarker(int32_t np, std::span<const float> xdpls, std::span<const float> ydpls,
                                   int32_t lineColour, int32_t marker_ind, int32_t canSelect) {
    // The check has to come before widened, which reads np values from each span without looking
    // at its length.
    if (np < 1 || !fits(np, xdpls.size(), ydpls.size())) return 0;
    const std::vector<double> x = widened(np, xdpls), y = widened(np, ydpls);
    return DrawPolyMarkerD(np, x, y, lineColour, marker_ind, canSelect);
}

int32_t GridViewer::DrawPolygonD(int32_t np, std::span<const double> xdpl, std::span<const double> ydpl,
                                 int32_t borderColour, int32_t fillColour, int32_t lineWidth, int32_t canSelect) {
    if (np < 2 || !fits(np, xdpl.size(), ydpl.size())) return 0;
    int32_t item = 0;
    if (store_.recording) {
        int32_t slot = 0;
        store_.add_graphics_item(kItemPolygon, canSelect, item, slot);
        store_.poly(slot) = gObjPoly{item, kItemPolygon, np, {xdpl.begin(), xdpl.begin() + np},
                                     {ydpl.begin(), ydpl.begin() + np}, borderColour, fillColour, lineWidth, 0};
    }
    if (overlay_drawing_on()) {
        overlay_.draw_polygon_shape(np, xdpl, ydpl, borderColour, fillColour, lineWidth);
        after_primitive();
    }
    return item;
}

int32_t GridViewer::DrawPolygon(int32_t np, std::span<const float> xdpls, std::span<const float> ydpls,
                                int32_t borderColour, int32_t fillColour, int32_t lineWidth, int32_t canSelect) {
    if (np < 2 || !fits(np, xdpls.size(), ydpls.size())) return 0;
    const std::vector<double> x = widened(np, xdpls), y = widened(np, ydpls);
    return DrawPolygonD(np, x, y, borderColour, fillColour, lineWidth, canSelect);
}

int32_t GridViewer::DrawPolyLineD(int32_t np, std::span<const double> xdpl, std::span<const double> ydpl,
                                  int32_t lineColour, int32_t lineWidth, int32_t canSelect) {
    if (np < 2 || !fits(np, xdpl.size(), ydpl.size())) return 0;
    int32_t item = 0;
    if (store_.recording) {
        int32_t slot = 0;
        store_.add_graphics_item(kItemPolyLine, canSelect, item, slot);
        store_.poly(slot) = gObjPoly{item, kItemPolyLine, np, {xdpl.begin(), xdpl.begin() + np},
                                     {ydpl.begin(), ydpl.begin() + np}, lineColour, -1, lineWidth, 0};
    }
    if (overlay_drawing_on()) {
        overlay_.draw_clipped_polyline(np, xdpl, ydpl, lineColour, lineWidth);
        after_primitive();
    }
    return item;
}

int32_t GridViewer::DrawPolyLine(int32_t np, std::span<const float> xdpls, std::span<const float> ydpls,
                                 int32_t lineColour, int32_t lineWidth, int32_t canSelect) {
    if (np < 2 || !fits(np, xdpls.size(), ydpls.size())) return 0;
    const std::vector<double> x = widened(np, xdpls), y = widened(np, ydpls);
    return DrawPolyLineD(np, x, y, lineColour, lineWidth, canSelect);
}

int32_t GridViewer::DrawRectangleD(double xdp1, double ydp1, double xdp2, double ydp2, int32_t borderColour,
                                   int32_t fillColour, int32_t lineWidth, int32_t canSelect) {
    int32_t item = 0;
    if (store_.recording) {
        int32_t slot = 0;
        store_.add_graphics_item(kItemRectangle, canSelect, item, slot);
        store_.rectangle(slot) = gObjRectangle{item, xdp1, ydp1, xdp2, ydp2, borderColour, fillColour, lineWidth};
    }
    if (overlay_drawing_on()) {
        overlay_.draw_rectangle_shape(xdp1, ydp1, xdp2, ydp2, borderColour, fillColour, lineWidth);
        after_primitive();
    }
    return item;
}

int32_t GridViewer::DrawRectangle(float xdp1s, float ydp1s, float xdp2s, float ydp2s, int32_t borderColour,
                                  int32_t fillColour, int32_t lineWidth, int32_t canSelect) {
    return DrawRectangleD(xdp1s, ydp1s, xdp2s, ydp2s, borderColour, fillColour, lineWidth, canSelect);
}

int32_t GridViewer::DrawTextD(double X, double Y, float text_angle, float text_size, int32_t text_colour,
                              const std::string& chstr, int32_t canSelect) {
    int32_t item = 0;
    if (store_.recording) {
        int32_t slot = 0;
        store_.add_graphics_item(kItemText, canSelect, item, slot);
        store_.text(slot) = gObjText{item, X, Y, text_angle, text_size, text_colour, chstr};
    }
    if (overlay_drawing_on()) {
        // Texts show in the colour they were given.
        overlay_.draw_text_string(X, Y, text_angle, text_size, chstr, text_colour);
        after_primitive();
    }
    return item;
}

int32_t GridViewer::DrawText(float xs, float ys, float text_angle, float text_size, int32_t text_colour,
                             const std::string& chstr, int32_t canSelect) {
    return DrawTextD(xs, ys, text_angle, text_size, text_colour, chstr, canSelect);
}

void GridViewer::draw_box(double xp, double yp, int32_t bWid) {
    overlay_.draw_box(xp, yp, bWid);
    after_primitive();
}

// ---------------------------------------------------------------- store members

void GridViewer::DeleteGraphics() {
    // The store is emptied first, so that the repaint finds no items. Recording is on afterwards
    // whatever it was before, and the selection goes too, since its box would otherwise be drawn
    // again.
    store_.clear();
    store_.recording = true;
    store_.selection.shown = false;
    prepare_draw_buffer();
    // During ClearAll the repaint is left out, as that member blanks the picture itself
    // afterwards.
    if (!clearing_all) repaint_view();
}

void GridViewer::DeleteGraphicsItem(int32_t nItem) {
    if (store_.item_count() == 0 || !store_.is_stored(nItem)) return;
    prepare_draw_buffer();
    batch_drawing = true;
    // A selection on the deleted item has to go before the redraw, which would otherwise draw its
    // box at the old point. A selection on another item stays.
    if (store_.selection.shown && store_.selection.item == nItem) store_.selection.shown = false;
    store_.free_item(nItem);
    batch_drawing = false;
    redraw_graphics_items();
}

void GridViewer::MoveGraphicsItem(int32_t nItem, int32_t nIndex, float xNews, float yNews) {
    MoveGraphicsItemD(nItem, nIndex, xNews, yNews);
}

void GridViewer::MoveGraphicsItemD(int32_t nItem, int32_t nIndex, double xNew, double yNew) {
    if (store_.item_count() == 0) return;
    const ItemIndexEntry e = store_.entry(nItem);
    // Type 0 or slot 0 leaves nothing to move. Slots count from 1 up to the capacity of their
    // type, so the capacity itself is a valid slot.
    if (e.type == 0 || e.slot == 0 || e.slot > store_.capacity(e.type)) return;
    // Item kinds from kItemPolyLine up are read as poly records here and in the default case
    // below, so a new kind has to be numbered with that in mind. Index 0 means the whole item and
    // 1 to np a vertex; with np = 4, index 5 is refused.
    if (e.type >= kItemPolyLine && (nIndex < 0 || nIndex > store_.poly(e.slot).np)) return;
    prepare_draw_buffer();
    batch_drawing = true;
    // Index 0 shifts both ends by the move of the first: a line from (10, 20) to (30, 50) moved to
    // (15, 18) has dx = 5 and dy = -2 and ends at (35, 48). Index 1 or 2 moves that end alone.
    // Another index changes nothing, though the items are still redrawn.
    const auto move_two = [&](double& x1, double& y1, double& x2, double& y2) {
        if (nIndex == 0) {
            const double dx = xNew - x1, dy = yNew - y1;
            x1 = xNew;
            y1 = yNew;
            x2 += dx;
            y2 += dy;
        } else if (nIndex == 1) {
            x1 = xNew;
            y1 = yNew;
        } else if (nIndex == 2) {
            x2 = xNew;
            y2 = yNew;
        }
    };
    switch (e.type) {
    case kItemLine: {
        gObjLine& l = store_.line(e.slot);
        move_two(l.x1, l.y1, l.x2, l.y2);
        break;
    }
    case kItemRectangle: {
        gObjRectangle& r = store_.rectangle(e.slot);
        move_two(r.x1, r.y1, r.x2, r.y2);
        break;
    }
    case kItemMarker:
        store_.marker(e.slot).X = xNew;
        store_.marker(e.slot).Y = yNew;
        break;
    case kItemText:
        store_.text(e.slot).X = xNew;
        store_.text(e.slot).Y = yNew;
        break;
    default: {
        gObjPoly& p = store_.poly(e.slot);
        if (nIndex == 0 && !p.X.empty()) {
            // The shift is fixed before the loop, because the first pass changes p.X[0] itself.
            // With X = 1, 4, 6 and xNew = 3, dx is 2 and X becomes 3, 6, 8.
            const double dx = xNew - p.X[0], dy = yNew - p.Y[0];
            for (size_t k = 0; k < p.X.size(); ++k) {
                p.X[k] += dx;
                p.Y[k] += dy;
            }
        } else if (nIndex >= 1 && static_cast<size_t>(nIndex) <= p.X.size()) {
            // Vertices count from 1 for the caller and from 0 in the vectors: index 2 sets X[1]
            // and Y[1].
            p.X[static_cast<size_t>(nIndex) - 1] = xNew;
            p.Y[static_cast<size_t>(nIndex) - 1] = yNew;
        }
        break;
    }
    }
    batch_drawing = false;
    redraw_graphics_items();
}

bool GridViewer::SelectPoint(int32_t& nItem, int32_t& nIndex) const {
    if (!store_.selection.shown) return false;
    nItem = store_.selection.item;
    nIndex = store_.selection.vertex;
    return true;
}

void GridViewer::setSelectPoint(int32_t nItem, int32_t nIndex, bool iset) {
    if (store_.item_count() == 0) return;
    // An item or vertex without an anchor leaves the present selection as it is. This holds for
    // clearing too: with iset false the arguments must still name a point that selection_anchor
    // can find.
    const auto anchor = selection_anchor(store_, nItem, nIndex);
    if (!anchor) return;
    ItemSelection& s = store_.selection;
    // The box is drawn a second time at the old point with the same size, so this has to run while
    // point_x and point_y still hold the old position.
    if (s.shown) draw_box(s.point_x, s.point_y, 8);
    if (!iset) {
        s.shown = false;
        return;
    }
    s.shown = true;
    s.point_x = anchor->first;
    s.point_y = anchor->second;
    s.item = nItem;
    s.vertex = nIndex;
    draw_box(s.point_x, s.point_y, 8);
}

// ---------------------------------------------------------------- rebuild

void GridViewer::redraw_graphics_items() {
    if (!do_updates_) return;
    prepare_draw_buffer();
    batch_drawing = true;
    overlay_.set_draw_width(draw_width_);
    overlay_.set_marker_size(marker_size_);
    // Item numbers start at 1 and upper_bound is included. Rising order puts a later number over
    // an earlier one where they overlap.
    for (int32_t e = 1; e <= store_.upper_bound(); ++e)
        if (store_.entry(e).type > 0) replay_graphics_items(e);
    overlay_.end();
    if (buffer_dc) {
        QImage& window = window_surface_.image;
        if (window.size() == buffer_dc->size()) {
            // copy() gives the window pixels of its own, so later marks on the window leave the
            // buffer as it is.
            window = buffer_dc->copy();
        } else {
            window.fill(Qt::white);
            // Only the shared part is copied, at 4 bytes a pixel: a buffer 800 wide against a
            // window 1000 wide gives 3200 bytes a row, and the other 200 columns stay white.
            for (int y = 0; y < std::min(window.height(), buffer_dc->height()); ++y)
                std::memcpy(window.scanLine(y), buffer_dc->constScanLine(y),
                            static_cast<size_t>(std::min(window.width(), buffer_dc->width())) * 4);
        }
    }
    // From here drawings go straight to the window. The selection box follows the copy, so that it
    // is on the window alone and the buffer keeps the picture without it.
    overlay_.set_target(&window_surface_.image, true);
    if (store_.selection.shown) draw_box(store_.selection.point_x, store_.selection.point_y, 8);
    present_window_surface();
}

void GridViewer::replay_graphics_items(int32_t item) {
    const ItemIndexEntry e = store_.entry(item);
    if (e.type <= 0) return;
    // With recording on, each replayed item would be stored again as a new one, and the loop in
    // redraw_graphics_items, which reads upper_bound on each pass, could meet its own additions.
    store_.recording = false;
    switch (e.type) {
    case kItemLine: {
        const gObjLine& l = store_.line(e.slot);
        DrawLineD(l.x1, l.y1, l.x2, l.y2, l.lcol, l.lwid, e.selectable);
        break;
    }
    case kItemMarker: {
        const gObjMarker& m = store_.marker(e.slot);
        DrawMarkerD(m.X, m.Y, m.mInd, m.lcol, e.selectable);
        break;
    }
    case kItemRectangle: {
        const gObjRectangle& r = store_.rectangle(e.slot);
        DrawRectangleD(r.x1, r.y1, r.x2, r.y2, r.lcol, r.fCol, r.lwid, e.selectable);
        break;
    }
    case kItemText: {
        const gObjText& t = store_.text(e.slot);
        DrawTextD(t.X, t.Y, t.angle, t.Size, t.lcol, t.Text, e.selectable);
        break;
    }
    case kItemPolyLine: {
        const gObjPoly& p = store_.poly(e.slot);
        DrawPolyLineD(p.np, p.X, p.Y, p.lcol, p.lwid, e.selectable);
        break;
    }
    case kItemPolyMarker: {
        const gObjPoly& p = store_.poly(e.slot);
        // Colour comes before marker index here but after it in DrawMarkerD; both are int32_t, so
        // a swap would compile unnoticed.
        DrawPolyMarkerD(p.np, p.X, p.Y, p.lcol, p.mInd, e.selectable);
        break;
    }
    case kItemPolygon: {
        const gObjPoly& p = store_.poly(e.slot);
        DrawPolygonD(p.np, p.X, p.Y, p.lcol, p.fCol, p.lwid, e.selectable);
        break;
    }
    default: break;
    }
    // Recording is switched on, not put back to its former state.
    store_.recording = true;
}
