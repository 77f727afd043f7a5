/*
 * Formats the 3-D cursor position for the status panels and keeps a crosshair and band drawn on a
 * still picture. All figures go through draw_lines, whose raster operation undoes itself, so
 * erasing means drawing the same figure again with the coordinates kept in the shared
 * CollaborationCursor. Those coordinates must change only after the old figure has been erased, or
 * traces stay in the picture.
 */
#include "app/view3d/CursorReadout.h"

#include <QImage>
#include <QPainter>

#include <cmath>

#include "app/scene/ModelState.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_point_transform.h"

namespace view3d {

namespace {

QPen collaboration_pen() {
    // The low byte is red: 0x808000 splits into red 0, green 128 and blue 128.
    const int c = kCollaborationPenColour;
    QPen pen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    pen.setWidth(kCollaborationPenWidth);
    return pen;
}

// Draws with "not exclusive-or": the figure drawn twice leaves the picture as it was.
void draw_lines(CollaborationPicture& picture, const std::function<void(QPainter&)>& figure) {
    if (picture.image == nullptr) return;
    {
        // The inner block ends the painter before the changed callback runs, since that callback
        // may read the image.
        QPainter painter(picture.image);
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        painter.setPen(collaboration_pen());
        painter.setBrush(Qt::NoBrush);
        figure(painter);
    }
    if (picture.changed) picture.changed();
}

void draw_crosshair(CollaborationPicture& picture, float x, float y) {
    draw_lines(picture, [x, y](QPainter& p) {
        p.drawLine(QPointF(x - kCrosshairArm, y), QPointF(x + kCrosshairArm, y));
        p.drawLine(QPointF(x, y - kCrosshairArm), QPointF(x, y + kCrosshairArm));
    });
}

// Drawing and erasing both ask this question, so a band without length is skipped in both and the
// pairs stay balanced.
bool band_has_length(const CollaborationCursor& c) {
    return std::fabs(c.band_y0 - c.band_y1) + std::fabs(c.band_x0 - c.band_x1) > 0.0f;
}

void draw_band(CollaborationPicture& picture, const CollaborationCursor& c) {
    draw_lines(picture, [&c](QPainter& p) {
        if (c.band_kind == 1)
            p.drawLine(QPointF(c.band_x0, c.band_y0), QPointF(c.band_x1, c.band_y1));
        else
            p.drawRect(QRectF(QPointF(c.band_x0, c.band_y0), QPointF(c.band_x1, c.band_y1)));
    });
}

} // namespace

void display_coords(const ViewActions& actions) {
    ViewInteraction& vi = view_interaction();
    const PointTransform& transform = modelfiles::model_point_transform();
    // The result replaces cursor_world, so each call needs a freshly computed position; a second
    // call on the same one would transform it twice.
    if (transform.active != 0)
        Module_point_transform::apply_transform(transform, Module_point_transform::kForward, vi.cursor_world[0],
                                                vi.cursor_world[1], vi.cursor_world[2]);
    for (int i = 0; i < 3; ++i) {
        const std::string text = base::Format(vi.cursor_world[static_cast<std::size_t>(i)], "0.00");
        std::string& slot = vi.status_text[static_cast<std::size_t>(i)];
        if (text == slot) continue;
        slot = text;
        if (actions.status_changed) actions.status_changed(i + 1);
    }
}

CollaborationCursor& collaboration_cursor() {
    static CollaborationCursor cursor;
    return cursor;
}

void display_slave_cursor(float x, float y, CollaborationPicture& picture) {
    CollaborationCursor& c = collaboration_cursor();
    if (!picture.shown) {
        if (picture.show_picture) picture.show_picture();
        picture.shown = true;
        c.band_x0 = kBandUnset;
        c.cursor_drawn = 0;
        c.band_active = 0;
    } else if (c.cursor_drawn != 0) {
        draw_crosshair(picture, c.cursor_x, c.cursor_y);
        c.cursor_drawn = 0;
        if (c.band_active != 0 && band_has_length(c)) draw_band(picture, c);
    }
    c.cursor_x = x;
    c.cursor_y = y;
    if (c.band_active != 0) {
        // The first move after a press fixes the band's start. A move to (50, 60) sets both ends
        // there and draws no band; the next, to (80, 60), draws from (50, 60) to (80, 60).
        if (c.band_x0 == kBandUnset) {
            c.band_x0 = x;
            c.band_y0 = y;
        }
        c.band_x1 = x;
        c.band_y1 = y;
        if (band_has_length(c)) draw_band(picture, c);
    }
    draw_crosshair(picture, x, y);
    c.cursor_drawn = 1;
}

void set_slave_cursor_line_mode(std::int32_t action, CollaborationPicture& picture) {
    CollaborationCursor& c = collaboration_cursor();
    if (c.cursor_drawn == 0) return;
    // Releasing the button leaves the band on the picture and keeps its ends, so that the next
    // press can erase it.
    if (action == -1) {
        c.band_active = 0;
        return;
    }
    // The previous band is erased before band_kind and the ends are overwritten, as it must be
    // redrawn in exactly its old shape.
    if (c.band_x0 > kBandUnset && band_has_length(c)) draw_band(picture, c);
    c.band_active = 1;
    c.band_kind = action;
    c.band_x0 = c.band_y0 = c.band_x1 = c.band_y1 = kBandUnset;
}

} // namespace view3d
