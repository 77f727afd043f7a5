/*
 * Builds the two frames of the strip and connects each control's signal to a free handler
 * function, which gets the strip itself or the new value and, where it needs one, a window
 * callback. The clip handlers work back through the ClipStripControls overrides, so a value they
 * write can raise further signals. The stereo handlers keep their data in the shared stereo
 * settings, from which show_stereo_frame loads the controls. Showing or hiding a frame ends in
 * announce, which tells the window whether the row still has anything to show.
 */
#include "app/view3d/ClipStereoStrip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>

#include <cmath>

#include "common/foundation/Module_GDI_decalres.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/StereoControls.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "common/foundation/ProgramState.h"

namespace view3d {

namespace {

constexpr float kStandardTwipsPerPixel = 15.0f;

// Layout sizes are given in twips and turned into pixels at the current screen scale, rounded to
// nearest. At 15 twips per pixel a width of 1395 gives 93 pixels. The negated test also sends a
// NaN scale to the standard value, so the division never meets zero.
int pixels(int twips) {
    float tpp = Module_GDI_decalres::twips_per_pixel_x();
    if (!(tpp > 0.0f)) tpp = kStandardTwipsPerPixel;
    return static_cast<int>(std::lround(twips / tpp));
}

QSlider* make_slider(QWidget* parent, const char* name, int width_twips, int height_twips, int maximum,
                     const char* tooltip) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(0, maximum);
    s->setSingleStep(1);
    s->setPageStep(1);
    // The width is fixed by the layout, but the height gives way to the style's own hint: 255
    // twips is 17 pixels at the standard scale, and a style that asks for 22 gets 22, so the
    // handle is not cut off.
    s->setFixedSize(pixels(width_twips), std::max(pixels(height_twips), s->sizeHint().height()));
    s->setToolTip(tooltip);
    return s;
}

QLineEdit* make_text(QWidget* parent, const char* name, int width_twips, const char* tooltip) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setFixedWidth(pixels(width_twips));
    t->setToolTip(tooltip);
    return t;
}

} // namespace

// One set of hooks serves the whole process, created on first use. The reference lets the window
// assign the callbacks and the toolbar read them later, whichever comes first.
StripHooks& strip_hooks() {
    static StripHooks hooks;
    return hooks;
}

ClipStereoStrip::ClipStereoStrip(QWidget* parent) : QWidget(parent) {
    setObjectName("ClipStereoStrip");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(pixels(150));
    build_clip_controls();
    build_stereo_frame();
    row->addWidget(Frame_clip);
    row->addWidget(Frame_stereo);
    row->addStretch(1);
    // Both frames are hidden explicitly because clip_controls_shown and stereo_frame_shown read
    // that mark. No visibilityChanged is emitted here, as nobody can be connected before the
    // constructor returns.
    Frame_clip->hide();
    Frame_stereo->hide();
}

// Both sliders start with the range 0 to 0, so they cannot move until configure_slider gives them
// a real one.
void ClipStereoStrip::build_clip_controls() {
    static constexpr const char* kLocation = "Clip plane location";
    Frame_clip = new QWidget(this);
    Frame_clip->setObjectName("Frame_clip");
    auto* row = new QHBoxLayout(Frame_clip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(pixels(45));
    Slider_clip_min = make_slider(Frame_clip, "Slider_clip_min", 1395, 255, 0, kLocation);
    Slider_clip_max = make_slider(Frame_clip, "Slider_clip_max", 1395, 255, 0, kLocation);
    Text_clip_min = make_text(Frame_clip, "Text_clip_min", 795, kLocation);
    Text_clip_max = make_text(Frame_clip, "Text_clip_max", 825, kLocation);
    Check_tie_clip = new QCheckBox("Tie", Frame_clip);
    Check_tie_clip->setObjectName("Check_tie_clip");
    Check_tie_clip->setToolTip("Use this check box to tie the min and max clipping planes together");
    Text_tie_clip = make_text(Frame_clip, "Text_tie_clip", 435,
                              "Use this value to specify the number of steps between the min and max clipping planes");
    // The step count has no change signal connected: it is read through tie_text when a handler
    // wants it, so editing it does nothing by itself.
    Text_tie_clip->setText(kDefaultTieText);
    for (QWidget* w : {static_cast<QWidget*>(Slider_clip_min), static_cast<QWidget*>(Slider_clip_max),
                       static_cast<QWidget*>(Text_clip_min), static_cast<QWidget*>(Text_clip_max),
                       static_cast<QWidget*>(Check_tie_clip), static_cast<QWidget*>(Text_tie_clip)})
        row->addWidget(w);

    // A slider's scroll and change notifications both arrive as a value change.
    connect(Slider_clip_max, &QSlider::valueChanged, this, [this] { Slider_clip_max_Change(*this, paint); });
    // The lambdas read the paint member when the signal fires, not now, so the window may assign
    // it after the strip has been constructed.
    connect(Slider_clip_min, &QSlider::valueChanged, this, [this] { Slider_clip_min_Change(*this, paint); });
    // textChanged also fires for text set by the program, so set_bound_text runs the same handler
    // as typing does.
    connect(Text_clip_max, &QLineEdit::textChanged, this, [this] { Text_clip_max_Change(*this, paint); });
    connect(Text_clip_min, &QLineEdit::textChanged, this, [this] { Text_clip_min_Change(*this, paint); });
    // Keys pressed on these controls go to the window's key handler first.
    for (QObject* o : {static_cast<QObject*>(Slider_clip_min), static_cast<QObject*>(Slider_clip_max),
                       static_cast<QObject*>(Check_tie_clip), static_cast<QObject*>(Text_tie_clip)})
        o->installEventFilter(this);
}

void ClipStereoStrip::build_stereo_frame() {
    Frame_stereo = new QFrame(this);
    Frame_stereo->setObjectName("Frame_stereo");
    Frame_stereo->setFrameShape(QFrame::NoFrame);
    auto* row = new QHBoxLayout(Frame_stereo);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(pixels(45));
    Slider_eye_separation = make_slider(Frame_stereo, "Slider_eye_separation", 1725, 285, kStereoSliderMax,
                                        "Eye separation angle in degrees*10");
    Slider_focal_plane =
        make_slider(Frame_stereo, "Slider_focal_plane", 1725, 285, kStereoSliderMax, "Focal Plane Distance");
    QFont bold("Arial");
    bold.setPointSizeF(8.5);
    bold.setBold(true);
    Combo_stereo_view = new QComboBox(Frame_stereo);
    Combo_stereo_view->setObjectName("Combo_stereo_view");
    // The entries go in array order, and show_stereo_frame selects them by using the stored
    // stereo_view and anaglyph_mode as indexes. Reordering either text array would therefore
    // change which setting an entry stands for.
    for (const char* text : kStereoViewTexts) Combo_stereo_view->addItem(text);
    Combo_stereo_view->setFixedWidth(pixels(1245));
    Combo_anaglyptic = new QComboBox(Frame_stereo);
    Combo_anaglyptic->setObjectName("Combo_anaglyptic");
    for (const char* text : kAnaglyphTexts) Combo_anaglyptic->addItem(text);
    Combo_anaglyptic->setFixedWidth(pixels(1635));
    for (QComboBox* c : {Combo_stereo_view, Combo_anaglyptic}) {
        c->setFont(bold);
        c->setToolTip("Anaglyptic glass colours");
    }
    row->addWidget(Slider_eye_separation);
    row->addWidget(Slider_focal_plane);
    row->addWidget(Combo_stereo_view);
    row->addWidget(Combo_anaglyptic);

    connect(Slider_eye_separation, &QSlider::valueChanged, this,
            [this](int value) { Slider_eye_separation_Change(value, paint); });
    connect(Slider_focal_plane, &QSlider::valueChanged, this,
            [this](int value) { Slider_focal_plane_Change(value, paint); });
    // A choice from the list (not a change of index made by the program).
    connect(Combo_anaglyptic, &QComboBox::activated, this, [this](int index) { Combo_anaglyptic_Click(index, desaturate); });
    connect(Combo_stereo_view, &QComboBox::activated, this, [](int index) { Combo_stereo_view_Click(index); });
    Slider_eye_separation->installEventFilter(this);
    Slider_focal_plane->installEventFilter(this);
}

// Two unrelated jobs share this filter. When a stereo slider loses focus, it is moved to the
// position its LostFocus handler returns. Key presses on the filtered clip controls are offered to
// the window, while those on the stereo sliders are left alone so that the arrow keys still move
// them. The two bound text boxes have no filter, so typing there stays in the box.
bool ClipStereoStrip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == Slider_eye_separation) set_slider_quietly(Slider_eye_separation, Slider_eye_separation_LostFocus());
        if (watched == Slider_focal_plane) set_slider_quietly(Slider_focal_plane, Slider_focal_plane_LostFocus());
    } else if (event->type() == QEvent::KeyPress && watched != Slider_eye_separation && watched != Slider_focal_plane) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key the view does not use gives 0 and goes straight to the control, so digits can
        // still be typed in the step count, while Left or minus is offered to the window first.
        int code = view_key_code(key->key());
        if (code != 0 && key_down) {
            // The handler takes the code by reference and sets it to 0 when it has used the key;
            // returning true then keeps the key from the control as well.
            key_down(code, view_shift_state(key->modifiers()));
            if (code == 0) return true;  // consumed by the window
        }
    }
    return QWidget::eventFilter(watched, event);
}

// setValue still emits valueChanged when the position differs. The signal is delivered before
// setValue returns, hence inside the busy scope, so the slider's handler runs while the program is
// marked busy.
void ClipStereoStrip::set_slider_quietly(QSlider* slider, int value) {
    program::BusyScope scope;
    slider->setValue(value);
}

// ---- ClipStripControls ----------------------------------------------------------------

int ClipStereoStrip::slider_value(ClipSlider which) const {
    return (which == kClipSliderMin ? Slider_clip_min : Slider_clip_max)->value();
}

void ClipStereoStrip::set_slider_value(ClipSlider which, int value) {
    (which == kClipSliderMin ? Slider_clip_min : Slider_clip_max)->setValue(value);
}

void ClipStereoStrip::configure_slider(ClipSlider which, int maximum, int value, const std::string& tooltip) {
    QSlider* s = which == kClipSliderMin ? Slider_clip_min : Slider_clip_max;
    // The range must come before the value, because setValue clamps to the current range: with the
    // initial 0 to 0, a value of 40 would end up as 0. Shrinking the range can itself move the
    // slider, so going from 80 to a maximum of 50 and a value of 40 notifies twice, with 50 and
    // then 40.
    s->setRange(0, maximum);
    s->setValue(value);
    s->setToolTip(QString::fromStdString(tooltip));
}

std::string ClipStereoStrip::bound_text(ClipSlider which) const {
    return (which == kClipSliderMin ? Text_clip_min : Text_clip_max)->text().toStdString();
}

void ClipStereoStrip::set_bound_text(ClipSlider which, const std::string& text) {
    (which == kClipSliderMin ? Text_clip_min : Text_clip_max)->setText(QString::fromStdString(text));
}

bool ClipStereoStrip::tie_checked() const { return Check_tie_clip->isChecked(); }

void ClipStereoStrip::set_tie_checked(bool checked) { Check_tie_clip->setChecked(checked); }

std::string ClipStereoStrip::tie_text() const { return Text_tie_clip->text().toStdString(); }

void ClipStereoStrip::set_tie_text(const std::string& text) { Text_tie_clip->setText(QString::fromStdString(text)); }

void ClipStereoStrip::show_clip_controls(bool shown) {
    Frame_clip->setVisible(shown);
    announce();
}

// ---- the stereo frame and the reset ------------------------------------------------

void ClipStereoStrip::show_stereo_frame(bool shown) {
    if (shown) {
        // The scope covers the loading of the controls and ends with this block, so the frame is
        // shown and announced after it. The sliders still emit valueChanged, but the combo boxes'
        // activated signal answers only to the user, so their Click handlers do not run.
        program::BusyScope scope;
        StereoSettings& stereo = stereo_settings();
        Slider_eye_separation->setValue(Slider_eye_separation_LostFocus());
        // The distance is checked first because the slider position on the next line is computed
        // from it.
        validate_focal_distance();
        Slider_focal_plane->setValue(focal_plane_position(stereo.focal_distance));
        Combo_stereo_view->setCurrentIndex(stereo.stereo_view);
        Combo_anaglyptic->setCurrentIndex(stereo.anaglyph_mode);
    }
    Frame_stereo->setVisible(shown);
    announce();
}

// The bound texts, slider ranges and step count are left as they are. The stereo controls are not
// reloaded either; only their frame's visibility follows stereo_on. One announcement follows once
// both frames have settled.
void ClipStereoStrip::reset_strip() {
    Frame_clip->hide();
    Check_tie_clip->setChecked(false);
    Frame_stereo->setVisible(stereo_settings().stereo_on);
    announce();
}

// isHidden looks at the frame's own mark, whereas isVisible is also false while a parent is
// hidden. With isVisible, a frame shown inside a hidden row would count as not shown, and the
// window would never learn that the row has to come back.
bool ClipStereoStrip::clip_controls_shown() const { return !Frame_clip->isHidden(); }

bool ClipStereoStrip::stereo_frame_shown() const { return !Frame_stereo->isHidden(); }

void ClipStereoStrip::announce() { emit visibilityChanged(clip_controls_shown() || stereo_frame_shown()); }

} // namespace view3d
