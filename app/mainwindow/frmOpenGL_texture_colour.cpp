// The texture colour-style frame of the node property frame: for an item drawn with
// a colour-table texture the user reverses the colours, makes values outside the
// display limits transparent, picks the stretch, and drags the two display limits
// (or both together) with three splitters under the colour bar. Every change
// rebuilds the item's texture; splitter drags do so kSplitterRebuildMs after the
// last movement.
//
// Geometry in twips of the colour bar, W its inner width: a value v of the range
// [min, max] puts a splitter's Left at (v - min) / (max - min) x (W - 30) - 75, so
// that the splitter's centre (Left + 75) runs from 0 to W - 30.
#include "app/mainwindow/frmOpenGL.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#include "common/foundation/Module_GDI_decalres.h"
#include "app/graphics/OpenGL_binary_models_textures.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_textures.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MainWindowState.h"
#include "app/view3d/OpenGLView.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"

namespace {

// The splitters' Left runs from -kSplitterHalf to W - kBarMargin - kSplitterHalf.
constexpr double kSplitterHalf = 75.0;
// Taken off the bar's width to give the splitters' travel. For a bar of 1920 twips the travel is
// 1890, so Left runs from -75 to 1815.
constexpr double kBarMargin = 30.0;
// Splitters 0 and 1 keep at least this much beyond the other's edge.
constexpr double kSplitterGap = 60.0;
// The bar's size as the frame gives it, twips.
constexpr double kBarWidthTwips = 1920.0;
constexpr double kBarHeightTwips = 315.0;
constexpr const char* kParentTextureTip = "Texture defined by parent node";

// Falls back to 15 when no positive screen value is available, which also keeps the divisions by
// it valid. The horizontal figure serves for heights as well.
double twips_per_pixel() {
    const float t = Module_GDI_decalres::twips_per_pixel_x();
    return t > 0.0f ? t : 15.0;
}

// Rounds to the nearest pixel. At 15 twips to the pixel the bar's 1920 x 315 becomes 128 x 21, and
// a splitter half of 75 becomes 5.
int pixels(double twips) { return static_cast<int>(std::lround(twips / twips_per_pixel())); }

// Looks up an item by its list index. Index 0 counts as no item, so 0, negative and too large
// values all give null. The result points into the list itself and should not be kept across
// changes to the list.
ThreeD_Graphic_Item* item_at(std::int32_t index) {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    if (index < 1 || index >= static_cast<std::int32_t>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

// Gives the style the item refers to, or null when its index is below 1 or beyond the table.
// Changes made through the pointer reach the shared table entry, and so every item with the same
// index.
TextureStyle* style_of(const ThreeD_Graphic_Item& item) {
    OpenGL_display_list::TextureStyleTable& table = OpenGL_display_list::texture_style_table();
    if (item.ItemTextureIndex < 1 || item.ItemTextureIndex >= static_cast<std::int32_t>(table.size())) return nullptr;
    return &table[static_cast<std::size_t>(item.ItemTextureIndex)];
}

// True when the item's parent carries a colour texture too: the parent's style
// then rules the item.
bool texture_from_parent(const ThreeD_Graphic_Item& item) {
    // Only the direct parent is looked at, not its ancestors. A ChildOf of 0 or less means there
    // is no parent to ask.
    if (item.ChildOf <= 0) return false;
    const ThreeD_Graphic_Item* parent = item_at(item.ChildOf);
    return parent && OpenGL_display_list::item_texture_kind(*parent) == TextureStyle::kColourTexture;
}

// True while the program itself is filling the node panel or other controls. The handlers then
// stand back, so that values being loaded are not taken for the user's edits.
bool filling() {
    return program::state().node_panel_filling != program::kFalse ||
           program::state().controls_filling != program::kFalse;
}

// The colour bar: the picture the texture style draws, in the bar's twips.
class ColourBar final : public QWidget {
public:
    // Mouse tracking makes move events arrive with no button pressed, which the value tip needs.
    // The height is fixed while the width may grow with the frame.
    explicit ColourBar(QWidget* parent) : QWidget(parent) {
        setObjectName("Picture_texture_colour_bar");
        setMouseTracking(true);
        setMinimumSize(pixels(kBarWidthTwips), pixels(kBarHeightTwips));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Receives the mouse's x in twips from the bar's left edge.
    std::function<void(double)> on_move;
    QImage picture;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        // The picture is stretched to the widget, so after a resize the old colours still cover
        // the bar until it is drawn again.
        if (!picture.isNull()) painter.drawImage(rect(), picture);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (on_move) on_move(event->position().x() * twips_per_pixel());
    }
};

// One splitter under the bar: a small upward arrow the user drags.
class SplitterGrip final : public QWidget {
public:
    SplitterGrip(int index, QWidget* parent) : QWidget(parent), index_(index) {
        setObjectName(QString("Image_splitter_grav_%1").arg(index));
        setFixedSize(pixels(frmOpenGL::kSplitterSizeTwips), pixels(frmOpenGL::kSplitterSizeTwips));
        setCursor(Qt::SizeHorCursor);
    }
    // The three callbacks pass the splitter's index, and the first two also x in twips measured
    // from the grip's own left edge. That origin moves with the grip, which the drag arithmetic in
    // Image_splitter_grav_MouseMove relies on.
    std::function<void(int, double)> on_down;
    std::function<void(int, double)> on_move;
    std::function<void(int)> on_up;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int w = width(), h = height();
        const QPolygon arrow({QPoint(w / 2, 0), QPoint(w - 1, h - 1), QPoint(0, h - 1)});
        // Splitter 2, which moves both limits together, is drawn in a lighter grey than the two
        // single ones.
        painter.setBrush(index_ == 2 ? QColor(90, 90, 90) : QColor(20, 20, 20));
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(arrow);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && on_down) on_down(index_, event->position().x() * twips_per_pixel());
    }
    // Without mouse tracking Qt sends these only while a button is held. It may be a button other
    // than the left, so the window's handler checks for itself that a drag was begun.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (on_move) on_move(index_, event->position().x() * twips_per_pixel());
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (on_up) on_up(index_);
    }

private:
    int index_;
};

} // namespace

// The frame as the texture style fills it.
class TextureColourPanel final : public OpenGL_display_list::TexturePanel {
public:
    // Keeps a reference to the window, so the window must outlive the panel.
    explicit TextureColourPanel(frmOpenGL& window) : window_(window) {}
    // setChecked does not emit clicked, the signal the window listens to, so filling the check
    // boxes from a style does not set off a rebuild.
    void set_invert_checked(bool checked) override { window_.Check_invert_texture_colour->setChecked(checked); }
    void set_clip_min_checked(bool checked) override { window_.Check_texture_clip_min->setChecked(checked); }
    void set_clip_max_checked(bool checked) override { window_.Check_texture_clip_max->setChecked(checked); }
    // The index is the combo box entry, counted from 0, whereas StretchMode is counted from 1.
    void set_stretch_index(std::int32_t index) override { window_.Combo_grid_image_style->setCurrentIndex(index); }
    double colour_bar_width() override { return window_.colour_bar_scale_width(); }
    double colour_bar_height() override { return window_.Picture_texture_colour_bar->height() * twips_per_pixel(); }
    // Replaces the picture with a blank one of the bar's present size, so that boxes drawn
    // afterwards fit the current width and not an earlier one.
    void clear_colour_bar() override {
        auto* bar = static_cast<ColourBar*>(window_.Picture_texture_colour_bar);
        bar->picture = QImage(bar->size(), QImage::Format_RGB32);
        bar->picture.fill(bar->palette().color(QPalette::Base));
        bar->update();
    }
    void fill_colour_bar_box(double x1, double y1, double x2, double y2, int red, int green, int blue) override {
        auto* bar = static_cast<ColourBar*>(window_.Picture_texture_colour_bar);
        // A null image cannot be painted on, so the first box creates the picture if nothing has
        // cleared the bar yet.
        if (bar->picture.isNull()) clear_colour_bar();
        QPainter painter(&bar->picture);
        const double t = twips_per_pixel();
        // The corners come in twips and are divided down to pixels as fractions, without rounding,
        // so neighbouring boxes share the same edge.
        const QRectF box(QPointF(x1 / t, y1 / t), QPointF(x2 / t, y2 / t));
        painter.fillRect(box, QColor(red, green, blue));
        bar->update();
    }
    void set_splitter(std::int32_t index, double left, const std::string& tip) override {
        window_.Image_splitter_grav[static_cast<std::size_t>(index)]->setToolTip(QString::fromStdString(tip));
        place(index, left);
    }
    void set_min_text(const std::string& text) override { window_.Text_texture_min->setText(QString::fromStdString(text)); }
    void set_max_text(const std::string& text) override { window_.Text_texture_max->setText(QString::fromStdString(text)); }
    // Set by build_texture_colour_frame to the window's place_splitter. It must be set before
    // set_splitter is called, as calling an empty std::function throws.
    std::function<void(int, double)> place;

private:
    frmOpenGL& window_;
};

// Builds the frame hidden, then the panel through which a style fills it, the delay timer and the
// signals. Frame_node_display must exist already, because the frame becomes its child and is added
// to its layout.
void frmOpenGL::build_texture_colour_frame() {
    Frame_texture_colour = new QGroupBox(Frame_node_display);
    Frame_texture_colour->setObjectName("Frame_texture_colour");
    auto* grid = new QGridLayout(Frame_texture_colour);
    grid->setContentsMargins(4, 4, 4, 4);
    Combo_grid_image_style = new QComboBox(Frame_texture_colour);
    Combo_grid_image_style->setObjectName("Combo_grid_image_style");
    // The order is significant: the entry's position plus 1 is stored as StretchMode, so Linear is
    // 1, Histogram 2 and Log 3.
    Combo_grid_image_style->addItems({"Linear", "Histogram", "Log"});
    Check_invert_texture_colour = new QCheckBox("Reverse", Frame_texture_colour);
    Check_invert_texture_colour->setToolTip("Turn this checkbox on to reverse the colours");
    Check_texture_clip_min = new QCheckBox("Clip min", Frame_texture_colour);
    Check_texture_clip_min->setToolTip("Turn on this checkbox to make values below the minimum transparent ");
    Check_texture_clip_max = new QCheckBox("Clip max", Frame_texture_colour);
    Check_texture_clip_max->setToolTip("Turn on this checkbox to make values above the maximum transparent ");
    grid->addWidget(new QLabel("Colour style", Frame_texture_colour), 0, 0);
    grid->addWidget(Combo_grid_image_style, 0, 1);
    grid->addWidget(Check_invert_texture_colour, 0, 2);
    grid->addWidget(Check_texture_clip_min, 1, 0);
    grid->addWidget(Check_texture_clip_max, 1, 2);

    // The bar, with room beside it for the splitters' halves at either end and
    // below it for the splitters themselves.
    auto* strip = new QWidget(Frame_texture_colour);
    const int half = pixels(kSplitterHalf);
    const int splitter = pixels(kSplitterSizeTwips);
    auto* bar = new ColourBar(strip);
    Picture_texture_colour_bar = bar;
    strip->setMinimumHeight(bar->minimumHeight() + splitter + 2);
    strip->setMinimumWidth(bar->minimumWidth() + 2 * half);
    // Leaves half a splitter free at either end, so a grip at the lowest Left of -75 still lies
    // inside the strip. The width is held to at least 1 pixel for a strip that has not been laid
    // out yet. The captures are copies because the resize filter below keeps this function after
    // the build has returned.
    auto place_bar = [strip, bar, half] { bar->setGeometry(half, 0, std::max(1, strip->width() - 2 * half), bar->minimumHeight()); };
    place_bar();
    for (int i = 0; i < 3; ++i) {
        // The grips are children of the strip, not of the bar, since they stand below the bar and
        // reach past its ends.
        auto* grip = new SplitterGrip(i, strip);
        grip->on_down = [this](int index, double x) { Image_splitter_grav_MouseDown(index, x); };
        grip->on_move = [this](int index, double x) { Image_splitter_grav_MouseMove(index, x); };
        grip->on_up = [this](int index) { Image_splitter_grav_MouseUp(index); };
        Image_splitter_grav[static_cast<std::size_t>(i)] = grip;
    }
    grid->addWidget(strip, 2, 0, 1, 3);
    Text_texture_min = new QLineEdit(Frame_texture_colour);
    Text_texture_min->setObjectName("Text_texture_min");
    Text_texture_min->setReadOnly(true);
    Text_texture_max = new QLineEdit(Frame_texture_colour);
    Text_texture_max->setObjectName("Text_texture_max");
    Text_texture_max->setReadOnly(true);
    Text_texture_max->setAlignment(Qt::AlignRight);
    grid->addWidget(Text_texture_min, 3, 0);
    grid->addWidget(Text_texture_max, 3, 2);
    Frame_texture_colour->setVisible(false);
    // The row is added only if the node frame uses a form layout; with another kind of layout the
    // frame would remain a child that is not laid out.
    if (auto* form = qobject_cast<QFormLayout*>(Frame_node_display->layout())) form->addRow(Frame_texture_colour);

    auto panel = std::make_shared<TextureColourPanel>(*this);
    panel->place = [this](int index, double left) { place_splitter(index, left); };
    texture_panel_ = panel;

    Timer_image_splitter = new QTimer(this);
    // A single-shot timer that is started again begins its interval anew, so a run of quick
    // movements ends in one rebuild.
    Timer_image_splitter->setSingleShot(true);
    Timer_image_splitter->setInterval(kSplitterRebuildMs);
    connect(Timer_image_splitter, &QTimer::timeout, this, &frmOpenGL::Timer_image_splitter_Timer);
    // clicked and activated are emitted for the user's actions only, unlike toggled or
    // currentIndexChanged, so showing a style in the frame does not come back here as an edit.
    connect(Check_invert_texture_colour, &QCheckBox::clicked, this, &frmOpenGL::Check_invert_texture_colour_Click);
    connect(Check_texture_clip_min, &QCheckBox::clicked, this, &frmOpenGL::Check_texture_clip_min_Click);
    connect(Check_texture_clip_max, &QCheckBox::clicked, this, &frmOpenGL::Check_texture_clip_max_Click);
    connect(Combo_grid_image_style, &QComboBox::activated, this, &frmOpenGL::Combo_grid_image_style_Click);
    bar->on_move = [this](double x) { Picture_texture_colour_bar_MouseMove(x); };

    // The splitters follow the bar's width: the strip lays them out again on resize.
    class StripResize final : public QObject {
    public:
        // The filter is a child of the strip and is deleted with it, which is why the pointer from
        // new is not kept.
        StripResize(QWidget* strip, std::function<void()> relayout) : QObject(strip), relayout_(std::move(relayout)) {
            strip->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Resize) relayout_();
            // Returning false lets the strip handle its own events as usual; the filter only looks
            // on.
            return false;
        }

    private:
        std::function<void()> relayout_;
    };
    // After the bar has its new width, a visible frame with a style is shown afresh, so that bar
    // and splitters are worked out for that width. Otherwise the grips are just put back at their
    // stored positions. Neither path resizes the strip, so the filter does not set itself off.
    new StripResize(strip, [this, place_bar] {
        place_bar();
        const ThreeD_Graphic_Item* item = item_at(current_item());
        TextureStyle* style = item ? style_of(*item) : nullptr;
        if (style && Frame_texture_colour->isVisible()) {
            show_texture_style_in_frame(*style);
        } else {
            for (int i = 0; i < 3; ++i) place_splitter(i, splitter_left_[static_cast<std::size_t>(i)]);
        }
    });
}

double frmOpenGL::colour_bar_scale_width() const { return Picture_texture_colour_bar->width() * twips_per_pixel(); }

double frmOpenGL::splitter_left(int index) const { return splitter_left_.at(static_cast<std::size_t>(index)); }

// Records Left in twips before moving the grip. The drag reads this stored value rather than the
// widget's position, which is rounded to whole pixels. With 15 twips to the pixel, Left -75 lands
// at pixel 0 of the strip and Left 1815 at pixel 126. An index outside the array throws.
void frmOpenGL::place_splitter(int index, double left) {
    splitter_left_.at(static_cast<std::size_t>(index)) = left;
    QWidget* grip = Image_splitter_grav.at(static_cast<std::size_t>(index));
    // The bar stands kSplitterHalf right of the strip's edge.
    grip->move(pixels(kSplitterHalf + left), Picture_texture_colour_bar->geometry().bottom() + 1);
    grip->raise();
}

void frmOpenGL::show_texture_style_in_frame(TextureStyle& style) {
    OpenGL_display_list::show_texture_style(*texture_panel_, style);
}

// Brings the frame and the two parent entries into line with the current item. Without a valid
// item it leaves everything as it was; for an item without a colour texture it hides the frame and
// disables both entries.
void frmOpenGL::fill_texture_colour_frame() {
    const ThreeD_Graphic_Item* item = item_at(current_item());
    if (!item || Frame_texture_colour == nullptr) return;
    if (OpenGL_display_list::item_texture_kind(*item) != TextureStyle::kColourTexture) {
        Frame_texture_colour->setVisible(false);
        for (QAction* entry : mnuTextureParent) entry->setEnabled(false);
        return;
    }
    // A fill ends any splitter drag.
    splitter_dragging = false;
    Frame_texture_colour->setVisible(true);
    mnuTextureParent[0]->setEnabled(true);
    // When the parent's style rules, the controls are locked but stay visible with a tip that says
    // why, and entry 1 becomes available. Otherwise the frame is open for editing, entry 1 is off,
    // and entry 0 stays on only for an item without children.
    if (texture_from_parent(*item)) {
        Frame_texture_colour->setEnabled(false);
        Frame_texture_colour->setToolTip(kParentTextureTip);
        mnuTextureParent[1]->setEnabled(true);
    } else {
        Frame_texture_colour->setEnabled(true);
        Frame_texture_colour->setToolTip(QString());
        mnuTextureParent[1]->setEnabled(false);
        if (item->NumChildren > 0) mnuTextureParent[0]->setEnabled(false);
    }
    // Done for a locked frame as well, so the user still sees the item's colours and limits.
    if (TextureStyle* style = style_of(*item)) show_texture_style_in_frame(*style);
}

// The common gate of the edit handlers and the timer. It returns null, meaning no change is
// allowed, during a fill, without a current item, for an item without a colour texture, or when
// the parent's texture rules.
TextureStyle* frmOpenGL::guarded_texture_style() {
    if (filling()) return nullptr;
    const ThreeD_Graphic_Item* item = item_at(current_item());
    if (!item || OpenGL_display_list::item_texture_kind(*item) != TextureStyle::kColourTexture) return nullptr;
    if (texture_from_parent(*item)) return nullptr;
    return style_of(*item);
}

// Applies a changed style: the old texture goes first, then the new one is made from the style,
// the model is marked as changed, the scene is repainted and the frame refreshed. A standard
// exception ends the sequence quietly, with the steps after it left undone.
void frmOpenGL::rebuild_texture(TextureStyle& style) {
    try {
        if (style.glTexture > 0) {
            if (OpenGL_view != nullptr && OpenGL_view->opengl_ready()) {
                // Deleting a texture needs its OpenGL context to be current, so the view's context
                // is held for this block. When no view is ready, only the stored texture number is
                // reset.
                view3d::OpenGLView::CurrentScope scope(*OpenGL_view);
                OpenGL_display_list::delete_texture(style.glTexture);
            } else {
                style.glTexture = 0;
            }
        }
        OpenGL_binary_models::update_vertex1d(style);
        mainwindow::shell_state().model_changed = -1;
        // The repaint is left out while there is no drawing context or other work is busy; the
        // frame below is refreshed either way.
        if (graphics::drawing_state().gl_view_dc != 0 && program::state().busy_flag == program::kFalse) Form_Paint();
        show_texture_style_in_frame(style);
    } catch (const std::exception&) {
    }
}

void frmOpenGL::Check_invert_texture_colour_Click() {
    TextureStyle* style = guarded_texture_style();
    if (!style) return;
    const bool checked = Check_invert_texture_colour->isChecked();
    // A click that leaves the style as it is returns early, which avoids a needless rebuild and
    // does not mark the model as changed. The other handlers make the same test.
    if (checked == (style->InvertColours == TextureStyle::kInvertedColours)) return;
    // The reversed state has its own constant and the normal state is 1, not 0, so this field
    // cannot be tested as a plain flag.
    style->InvertColours = checked ? TextureStyle::kInvertedColours : 1;
    rebuild_texture(*style);
}

void frmOpenGL::Check_texture_clip_min_Click() {
    TextureStyle* style = guarded_texture_style();
    if (!style) return;
    // The clip flags are stored as 1 and 0, and the comparison below relies on exactly these
    // values.
    const std::int32_t flag = Check_texture_clip_min->isChecked() ? 1 : 0;
    if (flag == style->ClipBelowMin) return;
    style->ClipBelowMin = flag;
    rebuild_texture(*style);
}

void frmOpenGL::Check_texture_clip_max_Click() {
    TextureStyle* style = guarded_texture_style();
    if (!style) return;
    const std::int32_t flag = Check_texture_clip_max->isChecked() ? 1 : 0;
    if (flag == style->ClipAboveMax) return;
    style->ClipAboveMax = flag;
    rebuild_texture(*style);
}

void frmOpenGL::Combo_grid_image_style_Click() {
    TextureStyle* style = guarded_texture_style();
    if (!style) return;
    // Combo box entries count from 0 and StretchMode from 1.
    const std::int32_t stretch = Combo_grid_image_style->currentIndex() + 1;
    if (stretch == style->StretchMode) return;
    style->StretchMode = stretch;
    rebuild_texture(*style);
}

// Turns the mouse's place on the bar into a data value and shows it as the tip, changing nothing
// in the style.
void frmOpenGL::Picture_texture_colour_bar_MouseMove(double x) {
    const ThreeD_Graphic_Item* item = item_at(current_item());
    const TextureStyle* style = item ? style_of(*item) : nullptr;
    if (!style) return;
    const double span = colour_bar_scale_width() - kBarMargin;
    if (span <= 0.0) return;
    // Half the margin lies at each end, so x = 15 gives ValueMin and x = W - 15 gives ValueMax.
    // With W = 1920 and a range of 0 to 10, x = 960 gives 945 / 1890 x 10, shown as 5.00. The
    // value is not clamped, so the outermost 15 twips read slightly outside the range.
    const double value = style->ValueMin + (x - kBarMargin / 2.0) / span * (style->ValueMax - style->ValueMin);
    Picture_texture_colour_bar->setToolTip(QString::fromStdString(base::Format(value, "0.00")));
}

// Remembers where inside the grip the button went down, so that the grip does not jump to the
// pointer when the drag starts.
void frmOpenGL::Image_splitter_grav_MouseDown(int index, double x) {
    if (filling()) return;
    splitter_dragging = true;
    splitter_start_x = x;
    splitter_dragged = index;
}

// Changes the style's display limits during a drag but moves no grip itself; the grips are placed
// when the rebuild shows the style again.
void frmOpenGL::Image_splitter_grav_MouseMove(int index, double x) {
    // Stopped first, so that a rebuild already due does not run in the middle of this movement.
    Timer_image_splitter->stop();
    if (filling() || current_item() < 1) return;
    if (!splitter_dragging || index != splitter_dragged) return;
    const ThreeD_Graphic_Item* item = item_at(current_item());
    TextureStyle* style = item ? style_of(*item) : nullptr;
    if (!style || index < 0 || index > 2) return;
    program::FillingScope guard;
    const double W = colour_bar_scale_width();
    const double left = splitter_left_[static_cast<std::size_t>(index)];
    double dx = x - splitter_start_x;
    // x is measured from the grip, so this sum holds whether or not the grip has followed. Left
    // 500 with a start of 40 and x = 190 gives 650; once the grip stands at 650 the same pointer
    // reads x = 40 and gives 650 again.
    double L = left + dx;
    if (L < -kSplitterHalf) {
        L = -kSplitterHalf;
        // dx is cut back together with L because splitter 2 applies it to the other two below.
        // From Left 0 a movement of -100 becomes L = -75 and dx = -75.
        dx = -(left + kSplitterHalf);
    } else if (L > W - kBarMargin - kSplitterHalf) {
        L = W - kBarMargin - kSplitterHalf;
        dx = L - left;
    }
    const double left0 = splitter_left_[0];
    const double left1 = splitter_left_[1];
    if (index == 0) {
        // Keeps the minimum splitter left of the maximum one by a grip's width plus the gap, so
        // the two cannot cross or cover each other. The next branch does the same from the other
        // side.
        L = std::min(L, left1 - kSplitterSizeTwips - kSplitterGap);
    } else if (index == 1) {
        L = std::max(L, left0 + kSplitterSizeTwips + kSplitterGap);
    } else {
        // Splitter 2 carries the other two along, so its movement is reduced by whatever would
        // push either of them past its end. With left0 = -50 and dx = -60, splitter 0 would reach
        // -110, 35 too far, and L is moved 35 back to the right.
        if (left0 + dx < -kSplitterHalf) L -= left0 + dx + kSplitterHalf;
        if (left1 + dx > W - kBarMargin - kSplitterHalf) L -= left1 + dx - (W - kBarMargin - kSplitterHalf);
    }
    const double minimum = style->ValueMin;
    const double maximum = style->ValueMax;
    const double span = W - kBarMargin;
    // A bar no wider than its margin has no travel to divide by, so the limits stay as they are.
    if (span <= 0.0) return;
    // The reverse of the placing formula: with W = 1920 and a range of 0 to 10, L = 870 gives 945
    // / 1890 x 10 = 5. The clamp is needed because the gap rule above can push L beyond the ends
    // of the travel.
    const double m = std::clamp((L + kSplitterHalf) / span * (maximum - minimum) + minimum, minimum, maximum);
    if (index == 0) {
        style->ClipMin = m;
    } else if (index == 1) {
        style->ClipMax = m;
    } else {
        // Moves both limits so that their middle is m and their distance stays the same.
        const double half = (style->ClipMax - style->ClipMin) / 2.0;
        double lo = m - half;
        double hi = m + half;
        // A window that runs over one end is shifted back rather than cut. In a range of 0 to 10
        // with limits 2 and 6, m = 1 gives -1 and 3, which becomes 0 and 4. The inner min and max
        // matter only if the limits lie further apart than the range itself.
        if (lo < minimum) {
            hi = std::min(hi + (minimum - lo), maximum);
            lo = minimum;
        } else if (hi > maximum) {
            lo = std::max(lo - (hi - maximum), minimum);
            hi = maximum;
        }
        style->ClipMin = lo;
        style->ClipMax = hi;
    }
    // Reached only when the limits were set; the texture is rebuilt once the pointer has rested
    // for the timer's interval.
    Timer_image_splitter->start();
}

// Ends the drag and starts the timer even if nothing moved, so the final limits are applied after
// the release.
void frmOpenGL::Image_splitter_grav_MouseUp(int) {
    splitter_dragging = false;
    Timer_image_splitter->start();
}

void frmOpenGL::Timer_image_splitter_Timer() {
    Timer_image_splitter->stop();
    // The style is looked up again when the timer fires instead of being kept from the drag, since
    // the current item may have changed or a fill may have begun in between. In that case the gate
    // decides whether anything is rebuilt.
    if (TextureStyle* style = guarded_texture_style()) rebuild_texture(*style);
}
