// The annotation editor's controls around the canvas: the tool buttons and the
// option panels each tool shows (dot size, fill type, brush shape), the colour bar
// with its 26-colour palette and the foreground and fill swatches, the colour
// dialogs behind the swatches, and the canvas cursor of each tool. Choosing a
// colour or a pen width while a polygon or a curve is in progress redraws it in
// the new pen. Option panels are laid out and hit in twips.
#include "app/presentation/AnnotationEditor.h"

#include <QButtonGroup>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include <exception>

#include "common/foundation/Module_GDI_decalres.h"
#include "common/foundation/Module_system_util.h"
#include "platform/UiServices.h"

namespace {

// The handlers below catch their exceptions and report them here, because an exception must not
// pass out through Qt's event loop.
void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// The tool buttons' places: (row, column) by tool code; none for 14, 15 and 17.
struct ButtonPlace {
    // The code doubles as the index into `optTools` and as the argument of the click handler.
    std::int32_t tool;
    int row;
    int column;
    const char* tip;
};
// Rows 0 to 6 hold the visible buttons in two columns. The Eraser stands alone in row 7 because
// build_tools hides it and lets the option panels use that space.
constexpr ButtonPlace kButtons[] = {
    {PaintTool::kSelectArea, 0, 0, "Select Area"},     {PaintTool::kPickColor, 0, 1, "Pick Color"},
    {PaintTool::kPencil, 1, 0, "Pencil"},              {PaintTool::kBrush, 1, 1, "Brush"},
    {PaintTool::kAirBrush, 2, 0, "Air Brush"},         {PaintTool::kFill, 2, 1, "Fill"},
    {PaintTool::kLine, 3, 0, "Line"},                  {PaintTool::kArrow, 3, 1, "Arrow"},
    {PaintTool::kRectangle, 4, 0, "Rectangle"},        {PaintTool::kRoundedRectangle, 4, 1, "Rounded Rectangle"},
    {PaintTool::kEllipse, 5, 0, "Ellipse"},            {PaintTool::kPolygon, 5, 1, "Polygon"},
    {PaintTool::kText, 6, 0, "Text"},                  {PaintTool::kCurve, 6, 1, "Curve"},
    {PaintTool::kEraser, 7, 0, "Eraser"},
};
// Buttons and gaps are measured in pixels, unlike the panels below; a step of 27 leaves one pixel
// between buttons of 26.
constexpr int kButtonSize = 26;
constexpr int kButtonStep = 27;
constexpr int kPanelGap = 4;

// Twips of the option panels.
constexpr double kDotPanelWidth = 650.0, kDotPanelHeight = 1225.0;
// dot_cell_at decides which cell a press hits from its own copies of these numbers, so the two
// sets must be changed together.
constexpr double kDotCell = 250.0, kDotLeft = 75.0, kDotTop = 150.0;
constexpr double kFillPanelHeight = 1150.0;
// These tops place the samples and the marker only; the band a press falls in comes from
// fill_band_at, which has its own limits.
constexpr double kFillMarkerTops[3] = {150.0, 465.0, 780.0};
constexpr double kFillBandHeight = 300.0;
constexpr double kFillSampleLeft = 120.0, kFillSampleWidth = 410.0;

// Adding 0.5 before the cast rounds to the nearest pixel, which holds for the non-negative
// measures used here. At 15 twips per pixel, 250 twips are 16.67 and become 17.
int px_x(double twips) { return static_cast<int>(twips / Module_GDI_decalres::twips_per_pixel_x() + 0.5); }
int px_y(double twips) { return static_cast<int>(twips / Module_GDI_decalres::twips_per_pixel_y() + 0.5); }

// The tool buttons' pictures, drawn small in black.
QPixmap tool_picture(std::int32_t tool) {
    using namespace PaintTool;
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // This pen serves each picture that does not set its own; the brush starts empty, so shapes
    // are outlines until a case sets one.
    p.setPen(QPen(Qt::black, 1.5));
    switch (tool) {
    case kSelectArea:
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(3, 4, 14, 11);
        break;
    case kPickColor:
        p.drawLine(4, 16, 12, 8);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(14, 6), 3, 3);
        break;
    case kEraser:
        p.setBrush(Qt::white);
        p.drawRect(4, 7, 12, 7);
        break;
    case kFill: {
        QPainterPath bucket;
        bucket.moveTo(4, 8);
        bucket.lineTo(11, 3);
        bucket.lineTo(17, 10);
        bucket.lineTo(10, 16);
        bucket.closeSubpath();
        p.drawPath(bucket);
        // The brush is set only after the bucket is drawn, so the bucket stays an outline and just
        // the drop is filled.
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(16, 15), 2, 2);
        break;
    }
    case kPencil: p.drawLine(4, 16, 16, 4); break;
    case kBrush:
        p.drawLine(12, 8, 17, 3);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(8, 12), 4, 4);
        break;
    case kAirBrush:
        p.setBrush(Qt::black);
        for (const QPointF& dot : {QPointF(5, 5), QPointF(9, 8), QPointF(13, 5), QPointF(6, 12), QPointF(12, 13),
                                   QPointF(15, 9), QPointF(9, 16)})
            p.drawEllipse(dot, 1, 1);
        break;
    case kLine: p.drawLine(3, 16, 17, 4); break;
    case kArrow:
        p.drawLine(3, 16, 16, 4);
        p.drawLine(16, 4, 10, 5);
        p.drawLine(16, 4, 15, 10);
        break;
    case kRectangle: p.drawRect(3, 5, 14, 10); break;
    case kRoundedRectangle: p.drawRoundedRect(3, 5, 14, 10, 4, 4); break;
    case kEllipse: p.drawEllipse(3, 5, 14, 10); break;
    case kPolygon: p.drawPolygon(QPolygonF({QPointF(3, 15), QPointF(6, 4), QPointF(16, 7), QPointF(13, 16)})); break;
    case kText: {
        QFont font("Arial", 12, QFont::Bold);
        p.setFont(font);
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, "A");
        break;
    }
    case kCurve: {
        QPainterPath curve(QPointF(3, 15));
        curve.cubicTo(QPointF(6, 0), QPointF(13, 20), QPointF(17, 4));
        p.drawPath(curve);
        break;
    }
    default: break;
    }
    return pixmap;
}

// The ten brush shapes of the brush panel, as the stamps draw them.
QPixmap brush_picture(std::int32_t shape) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    // The shapes share a box from pixel 3 to pixel 12 in both directions, with 8 as its middle
    // line.
    const int l = 3, t = 3, r = 12, b = 12, c = 8;
    switch (shape) {
    // fillRect covers exactly the given size, while an outline with a one-pixel pen reaches one
    // pixel further. That is why the filled square needs 10 pixels here and the outlined shapes
    // below pass 9 for the same extent.
    case 0: p.fillRect(QRect(l, t, r - l + 1, b - t + 1), Qt::black); break;
    case 1:
        p.setBrush(Qt::black);
        p.drawEllipse(QRect(l, t, r - l, b - t));
        break;
    case 2: p.drawRect(QRect(l, t, r - l, b - t)); break;
    case 3: p.drawEllipse(QRect(l, t, r - l, b - t)); break;
    case 4:
        p.drawLine(l, c, r, c);
        p.drawLine(c, t, c, b);
        break;
    case 5:
        p.drawLine(l, b, r, t);
        p.drawLine(l, t, r, b);
        break;
    case 6: p.drawLine(l, b, r, t); break;
    case 7: p.drawLine(l, t, r, b); break;
    case 8: p.drawLine(l, c, r, c); break;
    default: p.drawLine(c, t, c, b); break;
    }
    return pixmap;
}

// The canvas cursors, by picture number. The Pick Color cursor (7) draws its
// dropper's tip 15 pixels right of and 16 below its hot spot: the pixel taken.
QCursor cursor_of_picture(std::int32_t picture) {
    // These three pictures use the system's cursors; the others are drawn into a 32 x 32 pixmap.
    if (picture == 0) return QCursor(Qt::CrossCursor);
    if (picture == 8) return QCursor(Qt::IBeamCursor);
    if (picture == 10) return QCursor(Qt::OpenHandCursor);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    // The hot spot is the middle of the picture unless a case moves it to the tip of what it
    // draws.
    QPoint hot(15, 15);
    switch (picture) {
    case 7:
        hot = QPoint(0, 0);
        // A wider white line under the black one gives the dropper's stem an edge, so it can still
        // be seen over dark parts of the picture.
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(15, 16, 23, 8);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(15, 16, 23, 8);
        p.setBrush(Qt::black);
        p.drawEllipse(QPoint(25, 6), 3, 3);
        break;
    case 6:
        // The hot spot is the lower left end of the stroke, so the pencil draws at its tip.
        hot = QPoint(1, 30);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(1, 30, 14, 17);
        break;
    case 3:
        p.setBrush(Qt::white);
        p.drawRect(12, 12, 7, 7);
        break;
    case 4:
        hot = QPoint(2, 28);
        p.drawLine(2, 28, 6, 24);
        p.drawRect(8, 10, 12, 12);
        break;
    case 1:
        // A fixed scatter made by remainders, not random numbers: k = 1 gives (17, 15) and k = 2
        // gives (13, 20). The points stay between 10 and 20 both ways, around the hot spot at 15.
        for (int k = 0; k < 12; ++k) p.drawPoint(10 + (k * 7) % 11, 10 + (k * 5) % 11);
        break;
    case 2:
        p.setBrush(Qt::black);
        p.drawEllipse(QPoint(15, 15), 3, 3);
        break;
    case 5:
    case 9: p.drawEllipse(QPoint(15, 15), 6, 6); break;
    // Picture 11 and unknown numbers get a cross with arms of 10 pixels around the hot spot.
    default:
        p.drawLine(15, 5, 15, 25);
        p.drawLine(5, 15, 25, 15);
        break;
    }
    // The painter has to let go of the pixmap before the cursor is made from it.
    p.end();
    return QCursor(pixmap, hot.x(), hot.y());
}

// Dots run from 2 to 9 pixels across. The ellipse is given one pixel less because the pen adds it
// back, and the pixmap leaves a one-pixel margin so the edge is not cut. The chosen dot is white,
// the others black.
QPixmap dot_picture(int index, bool chosen) {
    const int diameter = 2 + index;
    QPixmap pixmap(diameter + 2, diameter + 2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(chosen ? Qt::white : Qt::black);
    p.setBrush(chosen ? Qt::white : Qt::black);
    p.drawEllipse(QRect(1, 1, diameter - 1, diameter - 1));
    return pixmap;
}

void set_swatch(QLabel* label, std::uint32_t colour) {
    // Without this the label would not paint its own background, and the palette colour set below
    // would not show.
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(AnnotationCanvas::rgb_of(colour)));
    label->setPalette(p);
}

// Makes the frame that marks a chosen option. It lies over the samples, so it lets mouse events
// through; otherwise a press on the chosen cell would stop at the marker. Callers create it after
// the samples, which puts it on top of them.
QLabel* marker(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Box);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// Creates the tool buttons and the three option panels, then sets markers and visibility from
// `paint`. The show functions at the end use the panels, samples and markers without checking for
// null, so they must stay after the last of these is made.
void AnnotationEditor::build_tools() {
    Frame_Tools = new QFrame(this);
    Frame_Tools->setObjectName("Frame_Tools");
    Frame_Tools->setFrameShape(QFrame::StyledPanel);
    auto* group = new QButtonGroup(Frame_Tools);
    // The group releases the previous button when another is pressed, so optTools_Click has no
    // need to do it.
    group->setExclusive(true);
    for (const ButtonPlace& place : kButtons) {
        auto* button = new QToolButton(Frame_Tools);
        button->setObjectName(QString("optTools_%1").arg(place.tool));
        button->setCheckable(true);
        button->setIcon(QIcon(tool_picture(place.tool)));
        button->setToolTip(place.tip);
        // A click on a tool button leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(2 + kButtonStep * place.column, 2 + kButtonStep * place.row, kButtonSize, kButtonSize);
        button->installEventFilter(this);
        group->addButton(button);
        // The lambda takes this copy by value, so each button keeps its own code after the loop
        // has ended.
        const std::int32_t tool = place.tool;
        connect(button, &QToolButton::clicked, this, [this, tool] { optTools_Click(tool); });
        optTools[static_cast<std::size_t>(tool)] = button;
    }
    // The Eraser is reached through the action codes only.
    optTools[PaintTool::kEraser]->hide();
    // Setting the check does not emit `clicked`, so optTools_Click does not run here. The checked
    // button has to agree by itself with the starting value of `paint.tool`, which is also the
    // pencil.
    optTools[PaintTool::kPencil]->setChecked(true);

    // Seven rows are counted, not eight, so the panels begin at 2 + 189 + 4 = 195, over the place
    // of the hidden Eraser.
    const int panels_top = 2 + kButtonStep * 7 + kPanelGap;
    fraOptDot = new QFrame(Frame_Tools);
    fraOptDot->setObjectName("fraOptDot");
    fraOptDot->setFrameShape(QFrame::StyledPanel);
    fraOptDot->setGeometry(2, panels_top, px_x(kDotPanelWidth), px_y(kDotPanelHeight));
    fraOptDot->installEventFilter(this);
    for (std::size_t i = 0; i < shpDot.size(); ++i) {
        auto* dot = new QLabel(fraOptDot);
        dot->setObjectName(QString("shpDot_%1").arg(i));
        // The dots let presses through to the panel, whose handler works out the cell from panel
        // coordinates.
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        dot->setAlignment(Qt::AlignCenter);
        // Index 5 goes to row 2, column 1, the same numbering dot_cell_at returns.
        const int row = static_cast<int>(i) / 2, column = static_cast<int>(i) % 2;
        dot->setGeometry(px_x(kDotLeft + kDotCell * column), px_y(kDotTop + kDotCell * row), px_x(kDotCell),
                         px_y(kDotCell));
        shpDot[i] = dot;
    }
    lblDot = marker(fraOptDot, "lblDot");

    // The fill and brush panels both start here; they can share the place because tool_panels does
    // not ask for both at once.
    const int lower_top = panels_top + px_y(kDotPanelHeight) + kPanelGap;
    fraOptFill = new QFrame(Frame_Tools);
    fraOptFill->setObjectName("fraOptFill");
    fraOptFill->setFrameShape(QFrame::StyledPanel);
    fraOptFill->setGeometry(2, lower_top, px_x(kDotPanelWidth), px_y(kFillPanelHeight));
    fraOptFill->installEventFilter(this);
    for (std::size_t i = 0; i < shpRect.size(); ++i) {
        auto* sample = new QLabel(fraOptFill);
        sample->setObjectName(QString("shpRect_%1").arg(i));
        sample->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Three pixels are left free above and below the sample so that the marker's frame fits
        // around it.
        sample->setGeometry(px_x(kFillSampleLeft), px_y(kFillMarkerTops[i]) + 3, px_x(kFillSampleWidth),
                            px_y(kFillBandHeight) - 6);
        shpRect[i] = sample;
    }
    lblFill = marker(fraOptFill, "lblFill");

    fraBrush = new QFrame(Frame_Tools);
    fraBrush->setObjectName("fraBrush");
    fraBrush->setFrameShape(QFrame::StyledPanel);
    // The height is in pixels: five rows of 20 and 8 for the borders.
    fraBrush->setGeometry(2, lower_top, px_x(kDotPanelWidth), 5 * 20 + 8);
    for (std::size_t i = 0; i < imgBrush.size(); ++i) {
        auto* image = new QLabel(fraBrush);
        image->setObjectName(QString("imgBrush_%1").arg(i));
        image->setPixmap(brush_picture(static_cast<std::int32_t>(i)));
        // Two columns 22 pixels apart and five rows of 20: shape 5 is placed at (28, 46).
        image->setGeometry(6 + 22 * static_cast<int>(i % 2), 6 + 20 * static_cast<int>(i / 2), 16, 16);
        // Unlike the dots and fill samples, the images themselves are watched, so a click arrives
        // with the index of a shape instead of a position to be worked out.
        image->installEventFilter(this);
        imgBrush[i] = image;
    }
    lblBrush = marker(fraBrush, "lblBrush");
    show_dot_marker();
    show_fill_marker();
    show_brush_marker();
    show_option_panels();
}

// Builds the colour bar and finally paints the swatches. The setters for the two colours repaint
// both swatch labels, so they can be called only after this has run.
void AnnotationEditor::build_colours() {
    Frame_Color = new QFrame(this);
    Frame_Color->setObjectName("Frame_Color");
    Frame_Color->setFrameShape(QFrame::StyledPanel);
    auto* box = new QLabel(Frame_Color);
    box->setGeometry(4, 4, 44, 44);
    set_swatch(box, 0xC0C0C0);
    // The fill swatch is created before the foreground swatch, because of two overlapping siblings
    // the later one lies on top; they overlap from pixel 22 to 29 both ways.
    lblFillColor = new QLabel(Frame_Color);
    lblFillColor->setObjectName("lblFillColor");
    lblFillColor->setFrameShape(QFrame::Box);
    lblFillColor->setGeometry(22, 22, 20, 20);
    lblFillColor->setToolTip("Fill colour");
    lblFillColor->installEventFilter(this);
    lblForeColor = new QLabel(Frame_Color);
    lblForeColor->setObjectName("lblForeColor");
    lblForeColor->setFrameShape(QFrame::Box);
    lblForeColor->setGeometry(10, 10, 20, 20);
    lblForeColor->setToolTip("Foreground colour");
    lblForeColor->installEventFilter(this);
    for (std::size_t i = 0; i < lblColor.size(); ++i) {
        auto* label = new QLabel(Frame_Color);
        label->setObjectName(QString("lblColor_%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // With tracking on, the label gets move events while no button is down, which the help
        // text on hovering depends on.
        label->setMouseTracking(true);
        // Colours fill 13 columns of two, downwards first: index 5 is in column 2, row 1, at (96,
        // 26).
        label->setGeometry(56 + 20 * static_cast<int>(i / 2), 6 + 20 * static_cast<int>(i % 2), 18, 18);
        set_swatch(label, kPaletteColours[i]);
        label->installEventFilter(this);
        lblColor[i] = label;
    }
    show_swatches();
}

void AnnotationEditor::show_swatches() {
    set_swatch(lblForeColor, fore_colour_);
    set_swatch(lblFillColor, fill_colour_);
}

void AnnotationEditor::set_fore_colour(std::uint32_t colour) {
    // The mask keeps the 24 colour bits. The canvas's pen is not changed here; a caller that wants
    // the new colour in the preview also calls set_xor_foreground_pen.
    fore_colour_ = colour & 0xFFFFFFu;
    show_swatches();
}

void AnnotationEditor::set_fill_colour(std::uint32_t colour) {
    fill_colour_ = colour & 0xFFFFFFu;
    show_swatches();
}

// Over a background pixel the exclusive-or gives the foreground colour, and a second drawing gives
// the background back. Red (255) on white makes the pen 0xFFFF00, and 0xFFFFFF ^ 0xFFFF00 is 255
// again. Over other colours the preview looks different but is still undone by repeating it. The
// canvas stays in this mode afterwards.
void AnnotationEditor::set_xor_foreground_pen() {
    canvas.mode = AnnotationCanvas::Mode::Xor;
    canvas.pen_colour = fore_colour_ ^ canvas_background;
}

void AnnotationEditor::show_option_panels() {
    const ToolPanels panels = tool_panels(paint.tool);
    fraOptDot->setVisible(panels.dot_size);
    fraOptFill->setVisible(panels.fill_type);
    fraBrush->setVisible(panels.brush_shape);
}

void AnnotationEditor::show_dot_marker() {
    // All eight pictures are made again, since the dot chosen before has to turn black as the new
    // one turns white.
    for (std::size_t i = 0; i < shpDot.size(); ++i)
        shpDot[i]->setPixmap(dot_picture(static_cast<int>(i), static_cast<int>(i) == paint.dot_size));
    // This reverses dot_cell_at: size 7 is row 3, column 1.
    const int row = paint.dot_size / 2, column = paint.dot_size % 2;
    lblDot->setGeometry(px_x(kDotLeft + kDotCell * column), px_y(kDotTop + kDotCell * row), px_x(kDotCell),
                        px_y(kDotCell));
}

void AnnotationEditor::show_fill_marker() {
    for (std::size_t i = 0; i < shpRect.size(); ++i) {
        const bool chosen = static_cast<std::int32_t>(i) == paint.fill_type;
        QPixmap sample(shpRect[i]->size());
        sample.fill(Qt::transparent);
        QPainter p(&sample);
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's size, so it is made
        // smaller to keep the right and bottom edges inside the pixmap.
        const QRect r = sample.rect().adjusted(0, 0, -1, -1);
        // Sample 0 is an outline, 1 an outline with a grey fill and 2 the fill alone, matching the
        // values of `fill_type`. The third gets an outline only while it is chosen, in white.
        if (i > 0) p.fillRect(r, Qt::gray);
        if (i < 2) {
            p.setPen(chosen ? Qt::white : Qt::black);
            p.drawRect(r);
        } else if (chosen) {
            p.setPen(Qt::white);
            p.drawRect(r);
        }
        p.end();
        shpRect[i]->setPixmap(sample);
    }
    // The clamp keeps the index within the three marker tops whatever `fill_type` holds.
    const int band = std::max(0, std::min(paint.fill_type, 2));
    lblFill->setGeometry(px_x(kFillSampleLeft) - 3, px_y(kFillMarkerTops[band]), px_x(kFillSampleWidth) + 6,
                         px_y(kFillBandHeight));
}

void AnnotationEditor::show_brush_marker() {
    // The marker is placed from the image's own geometry, so it follows if the layout in
    // build_tools changes; the clamp keeps the index within the ten images.
    const QLabel* image = imgBrush[static_cast<std::size_t>(std::max(0, std::min(paint.brush_shape, 9)))];
    lblBrush->setGeometry(image->x() - 4, image->y() - 4, image->width() + 8, image->height() + 8);
}

void AnnotationEditor::optTools_Click(std::int32_t Index) {
    try {
        // A polygon, curve or text in progress is ended as by a double-click, and this has to
        // happen while `paint.tool` still names the old tool. The panels, status text and cursor
        // below depend on the new one, so they come after the change.
        Picture_save_DblClick();
        paint.tool = Index;
        show_option_panels();
        UpdateStatusBar(0, 0, 0, 0, false);
        set_paint_tool_cursor();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred in paint: ") + e.what());
    }
}

void AnnotationEditor::fraOptDot_MouseDown(std::int16_t Button, std::int16_t, double X, double Y) {
    if (Button != 1) return;
    try {
        const std::int32_t cell = dot_cell_at(X, Y);
        // A press outside the cells keeps the present size; the steps below then run with the same
        // width and leave the preview as it was.
        if (cell >= 0) paint.dot_size = static_cast<std::int16_t>(cell);
        show_dot_marker();
        // The preview is in exclusive-or mode, so drawing it again removes it. That must happen
        // while `canvas.pen_width` still has the old width, although `dot_size` has already
        // changed; the second call draws the figure with the new width.
        redraw_pending_shape();
        canvas.pen_width = pen_width();
        redraw_pending_shape();
    } catch (const std::exception& e) {
        tell(std::string("There was an error selecting the point size : ") + e.what());
    }
}

void AnnotationEditor::fraOptFill_MouseDown(std::int16_t Button, std::int16_t, double, double Y) {
    if (Button != 1) return;
    try {
        const std::int32_t band = fill_band_at(Y);
        // A press between the bands changes nothing, and only the height counts, so the whole
        // width of the panel can be used.
        if (band < 0) return;
        paint.fill_type = band;
        show_fill_marker();
    } catch (const std::exception& e) {
        tell(std::string("There was an error selecting the fill style : ") + e.what());
    }
}

void AnnotationEditor::imgBrush_Click(std::int32_t Index) {
    try {
        paint.brush_shape = Index;
        show_brush_marker();
    } catch (const std::exception& e) {
        tell(std::string("There was an error selecting the brush shape : ") + e.what());
    }
}

void AnnotationEditor::lblColor_MouseDown(std::int32_t Index, std::int16_t Button, std::int16_t, double, double) {
    // An index outside the palette is ignored without a message.
    if (Index < 0 || Index >= static_cast<std::int32_t>(kPaletteColours.size())) return;
    try {
        const std::uint32_t colour = kPaletteColours[static_cast<std::size_t>(Index)];
        if (Button == 1) {
            // The pending figure is removed with the old pen, then drawn again after the pen has
            // changed. Changing the colour first would leave traces of the old figure on the
            // canvas.
            redraw_pending_shape();
            set_fore_colour(colour);
            set_xor_foreground_pen();
            redraw_pending_shape();
        } else if (Button == 2) {
            // The right button sets the fill colour, which is not part of the preview pen, so the
            // pending figure is not redrawn.
            set_fill_colour(colour);
        }
    } catch (const std::exception& e) {
        tell(std::string("There was an error selecting the colour : ") + e.what());
    }
}

// The same help text is shown for every colour, so the index is not used.
void AnnotationEditor::lblColor_MouseMove(std::int32_t) { UpdateStatusBar(1, 0, 0, 0, false); }

void AnnotationEditor::lblForeColor_DblClick() {
    try {
        const std::int32_t colour = Module_system_util::choose_colour(static_cast<std::int32_t>(fore_colour_));
        // A negative result is taken as no choice, and an unchanged colour needs no work. The
        // dialog has closed before the pending figure is removed and redrawn, so the figure stays
        // visible while the user chooses.
        if (colour >= 0 && static_cast<std::uint32_t>(colour) != fore_colour_) {
            redraw_pending_shape();
            set_fore_colour(static_cast<std::uint32_t>(colour));
            set_xor_foreground_pen();
            redraw_pending_shape();
        }
    } catch (const std::exception& e) {
        tell(std::string("There was an error selecting the foreground colour : ") + e.what());
    }
}

void AnnotationEditor::lblFillColor_Click() {
    try {
        // The cast cannot give a negative number, because set_fill_colour keeps only 24 bits.
        const std::int32_t colour = Module_system_util::choose_colour(static_cast<std::int32_t>(fill_colour_));
        if (colour >= 0 && static_cast<std::uint32_t>(colour) != fill_colour_)
            set_fill_colour(static_cast<std::uint32_t>(colour));
    } catch (const std::exception& e) {
        tell(std::string("There was an error selecting the fill colour : ") + e.what());
    }
}

void AnnotationEditor::set_paint_tool_cursor() {
    try {
        // The number is kept beside the cursor itself, so the picture in use can be read back from
        // `cursor_picture`.
        cursor_picture = paint_tool_cursor_picture(paint.tool);
        Picture_save->setCursor(cursor_of_picture(cursor_picture));
    } catch (const std::exception&) {
    }
}
