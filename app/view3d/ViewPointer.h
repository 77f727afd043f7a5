#pragma once
// The pointer shape of the main 3D view. The tools set it (crosshair in Select
// mode, the custom tool pictures for rotate, pan, dolly, zoom in and out and the
// collaboration cursor, the question-mark arrow for Identify), and the handlers
// read it back: the divider drag of the mouse navigation starts only while the
// pointer shows the west-east sizing arrow. The shape is kept here, so it can be
// asked for without a window; the view shows it through the installed applier.
//
// The custom pictures are our own, drawn in code: 32 x 32, a black outline round a
// white figure, transparent elsewhere.
#include <functional>

class QCursor;
class QImage;

namespace view3d {

enum class ViewPointer {
    Default,
    Crosshair,
    Hourglass,
    SizeWestEast,
    ArrowQuestion,
    Rotate,         // CursorRotate
    Pan,            // CursorPan
    Dolly,          // CursorDolly
    ZoomIn,         // CursorZoomIn
    ZoomOut,        // CursorZoomOut
    Collaboration,  // Cursor_collaboration
};

inline constexpr int kCursorImageSize = 32;

// The shape the view shows now.
ViewPointer current_view_pointer();
// True for the custom tool pictures.
bool is_custom_pointer(ViewPointer pointer);
// Makes `pointer` the view's shape and shows it through the applier.
void set_view_pointer(ViewPointer pointer);
// The view's way of showing a shape; empty: the shape is only kept.
void set_view_pointer_applier(std::function<void(ViewPointer)> applier);

// The picture of a custom pointer (a null image for the standard ones) and its
// hot spot.
QImage view_pointer_image(ViewPointer pointer);
void view_pointer_hot_spot(ViewPointer pointer, int& x, int& y);
// The Qt cursor that shows `pointer`.
QCursor view_cursor(ViewPointer pointer);

} // namespace view3d
