/*
 * Turns clicks on the 3D view's tool buttons into changes of the shared view state, and shows the
 * result as checked buttons. A click runs Toolbar_openGL_ButtonClick, which raises the busy flag,
 * usually resets the previous tool, sets the new mode, pointer and pressed values, and calls the
 * window's work through ToolbarActions. The widget then copies toolbar_state() back onto its
 * actions, so that state, not the check marks, is what counts. Order matters within a click: the
 * reset returns everything to Select, so a tool's own settings must come after it.
 */
#include "app/view3d/ViewToolbar.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QToolBar>

#include "common/foundation/Module_GDI_decalres.h"
#include "app/foundation/Module_debug.h"
#include "app/items/OpenGL_display_list.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/Desaturation.h"
#include "app/scene/Form_3D_interp_state.h"
#include "app/view3d/ClipStereoStrip.h"
#include "app/view3d/CursorReadout.h"
#include "app/view3d/StereoControls.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewPointer.h"
#include "common/foundation/ProgramState.h"
#include "platform/Trace.h"

namespace view3d {

// The position gives the button number, from Select as 1 to Perspective as 17, and the keys are
// compared literally in Toolbar_openGL_ButtonClick. Renaming a key here means changing its branch
// there too.
const std::array<ToolbarButton, kToolbarButtons> kToolbarButtonTable{{
    {"Select", "Standard display mode"},
    {"Scale View", "Zoom in or out using mouse"},
    {"Zoom Out", "Zoom out"},
    {"Zoom In", "Zoom in"},
    {"Pan View", "Pan using mouse"},
    {"Rotate View", "Start animation"},
    {"Get Surface Coordinate", "Determine surface coordinate"},
    {"Light Position", "Change illumination direction"},
    {"Crosshair", "Start/stop 3D crosshair"},
    {"Drillhole", "Click to add a drillhole to the model"},
    {"Fault", "Click to add a fault to the model"},
    {"StereoMode", "Start/Stop Stereo mode"},
    {"Snapshot", "Take a snapshot of the current screen"},
    {"Collaboration cursor", ""},
    {"Annotation", "Annotate image"},
    {"Identify", "Identify an item in the display"},
    {"Perspective", "Toggle perspective mode"},
}};

namespace {

// Any action may be left unset; calling an empty std::function would throw.
void call(const std::function<void()>& f) {
    if (f) f();
}

// A plain switch with no nesting count: lowering it once lowers it for everyone.
void set_busy(bool on) { program::state().busy_flag = on ? program::kTrue : program::kFalse; }

// Repaints with busy lowered for the paint, as a button does in the middle of its work.
void paint_unbusy(const ToolbarActions& actions) {
    set_busy(false);
    call(actions.paint);
    // Raised again because the rest of the click still has to run as busy.
    set_busy(true);
}

// Releases only Select, so it relies on reset_frmopenGL_toolbar having released the other buttons
// beforehand.
void press_only(int index) {
    ToolbarState& t = toolbar_state();
    t.value[1] = 0;
    t.value[static_cast<std::size_t>(index)] = 1;
}

// The common way out of the previous tool. It ends in Select mode with the crosshair pointer, so a
// caller sets its own mode, pointer and button afterwards.
void leave_tool(const ToolbarActions& actions) {
    clear_animation_flags();
    clip_plane_state().active_member = -1;
    ViewInteraction& vi = view_interaction();
    vi.rubber_line_shown = false;
    vi.section_identify = false;
    reset_frmopenGL_toolbar(actions);
}

} // namespace

// One instance for the whole program, created at the first call and shared by the click handler
// and the widget.
ToolbarState& toolbar_state() {
    static ToolbarState state;
    return state;
}

int toolbar_index(const std::string& key) {
    for (int i = 0; i < kToolbarButtons; ++i)
        if (key == kToolbarButtonTable[static_cast<std::size_t>(i)].key) return i + 1;
    // Zero is the spare element of ToolbarState::value, so an unknown key never points at a real
    // button.
    return 0;
}

void reset_frmopenGL_toolbar(const ToolbarActions& actions) {
    ToolbarState& t = toolbar_state();
    for (int i = 2; i <= kToolbarButtons; ++i) t.value[static_cast<std::size_t>(i)] = 0;
    t.value[1] = 1;
    ViewInteraction& vi = view_interaction();
    // The crosshair is cleared before the paint so that the repaint draws the view without it.
    // With no crosshair shown, no paint is spent here.
    if (vi.crosshair_on) {
        vi.crosshair_on = false;
        vi.crosshair_depth = 0.0;
        vi.crosshair_fixed = false;
        paint_unbusy(actions);
    }
    if (vi.section_identify) {
        vi.section_pointer_stale = vi.plan_pointer_stale = true;
        vi.section_identify = false;
    }
    set_view_pointer(ViewPointer::Crosshair);
    vi.mouse_mode = kModeSelect;
    // Called last, when the hook can already see the view back in Select mode.
    if (strip_hooks().toolbar_reset) strip_hooks().toolbar_reset();
}

// Runs one branch per key; an unknown key changes no tool. Busy stays raised through the branches,
// except around paints and the opening of the feature editor, and is lowered before the closing
// animation or paint.
void Toolbar_openGL_ButtonClick(const std::string& key, const ToolbarActions& actions) {
    ViewInteraction& vi = view_interaction();
    StereoSettings& stereo = stereo_settings();
    set_busy(true);
    // A still of the collaboration cursor goes with a repaint of the view.
    if (actions.still_shown && actions.still_shown()) paint_unbusy(actions);
    if (key == "Select") {
        leave_tool(actions);
        vi.panning = false;
    } else if (key == "Scale View" || key == "Pan View" || key == "Rotate View") {
        leave_tool(actions);
        const int index = toolbar_index(key);
        // Set after leave_tool, whose reset would put the crosshair pointer and Select mode back.
        set_view_pointer(key == "Scale View" ? ViewPointer::Dolly
                         : key == "Pan View" ? ViewPointer::Pan
                                             : ViewPointer::Rotate);
        vi.mouse_mode = key == "Scale View" ? kModeScaleView : key == "Pan View" ? kModePanView : kModeRotateView;
        press_only(index);
        if (key == "Rotate View") vi.drag_start_time = -1;
    } else if (key == "Zoom In" || key == "Zoom Out") {
        // Zooming changes only pointer and mode. Without a reset, the pressed buttons and a shown
        // crosshair stay as they were.
        set_view_pointer(key == "Zoom In" ? ViewPointer::ZoomIn : ViewPointer::ZoomOut);
        vi.mouse_mode = key == "Zoom In" ? kModeZoomIn : kModeZoomOut;
    } else if (key == "Get Surface Coordinate") {
        clear_animation_flags();
        clip_plane_state().active_member = -1;
        vi.rubber_line_shown = false;
        vi.section_identify = false;
        // Asked while stereo_on still tells whether stereo was running; the next line clears it.
        if (stereo.stereo_on) call(actions.desaturation_off);
        stereo.stereo_on = false;
        desaturation() = Desaturation{};
        reset_frmopenGL_toolbar(actions);
        set_view_pointer(ViewPointer::Crosshair);
        vi.mouse_mode = kModeSurfaceCoordinate;
        press_only(toolbar_index(key));
        // Clears the marker of an earlier pick, so the tool starts with none shown.
        vi.marker_kind = 0;
        vi.marker_shown = false;
        // A diagnostic for debug runs: the item list is checked and a status of -1 is traced, but
        // the tool stays selected either way.
        if (Module_debug::state().debug_level > 0) {
            platform::trace_line("Button Pressed: Get Surface Coordinate");
            std::int32_t status = 0;
            OpenGL_display_list::check_item_list(OpenGL_display_list::item_list(), 0, status);
            if (status == -1) platform::trace_line("DisplayList corrupted");
        }
    } else if (key == "Drillhole" || key == "Fault") {
        clear_animation_flags();
        clip_plane_state().active_member = -1;
        vi.rubber_line_shown = false;
        vi.section_identify = false;
        call(actions.hide_move_interpretation);
        reset_frmopenGL_toolbar(actions);
        Form_3D_interp::State& editor = Form_3D_interp::state();
        editor.item_index = -1;
        // An editor already open on another feature is closed first; its mode is then set afresh
        // for the new one.
        if (editor.mode > Form_3D_interp::kClosed) {
            call(actions.close_feature_editor);
            editor.mode = Form_3D_interp::kClosed;
        }
        // The editor is opened with busy lowered, unlike the other actions called from these
        // branches.
        set_busy(false);
        // Must precede the call below, which opens the editor in this mode.
        editor.mode = key == "Drillhole" ? Form_3D_interp::kQuickDrillhole : Form_3D_interp::kQuickFault;
        call(actions.create_interpretation_feature);
    } else if (key == "Annotation") {
        // Resets the toolbar without clear_animation_flags, so if the view is animating the click
        // still ends in start_animation.
        reset_frmopenGL_toolbar(actions);
        paint_unbusy(actions);
        call(actions.annotate);
    } else if (key == "Light Position") {
        leave_tool(actions);
        vi.panning = false;
        call(actions.show_lighting);
    } else if (key == "Crosshair") {
        // Read before the reset, which switches the crosshair off. That makes the button a toggle:
        // the first click turns it on, the second leaves it off.
        const bool was_on = vi.crosshair_on;
        reset_frmopenGL_toolbar(actions);
        if (!was_on) vi.crosshair_on = true;
        vi.crosshair_depth = 0.0;
        vi.crosshair_fixed = false;
        paint_unbusy(actions);
    } else if (key == "StereoMode") {
        // Stereo is a display switch, so there is no toolbar reset here and the other buttons keep
        // their values, although the mouse returns to Select mode.
        clear_animation_flags();
        vi.rubber_line_shown = vi.panning = vi.section_identify = false;
        vi.mouse_mode = kModeSelect;
        stereo.stereo_on = !stereo.stereo_on;
        if (stereo.stereo_on) {
            // Only a negative separation counts as unset; zero is kept.
            if (stereo.eye_separation < 0.0f) stereo.eye_separation = kDefaultEyeSeparation;
            // Not positive: the view distance; then within the near and far
            // distances, or half the far distance.
            validate_focal_distance();
        }
        toolbar_state().value[static_cast<std::size_t>(toolbar_index(key))] = stereo.stereo_on ? 1 : 0;
        if (strip_hooks().stereo_switched) strip_hooks().stereo_switched();
        if (stereo.stereo_on) {
            // Stereo is drawn in perspective; the glasses' colours are desaturated.
            view_rendering().perspective = true;
            // Perspective is forced on together with its button, and stays on when stereo is
            // switched off again.
            toolbar_state().value[static_cast<std::size_t>(toolbar_index("Perspective"))] = 1;
            // Red/blue and red/green both pass 1, the swapped pairs both pass 2, and other modes
            // ask for no desaturation. No paint is needed here, as the end of the click paints
            // while stereo is on.
            if (stereo.anaglyph_mode == kAnaglyphRedBlue || stereo.anaglyph_mode == kAnaglyphRedGreen) {
                if (actions.desaturation_on) actions.desaturation_on(1);
            } else if (stereo.anaglyph_mode == kAnaglyphBlueRed || stereo.anaglyph_mode == kAnaglyphGreenRed) {
                if (actions.desaturation_on) actions.desaturation_on(2);
            }
        } else {
            call(actions.desaturation_off);
            // With stereo off the end of the click does not paint, so the plain view is drawn
            // here.
            paint_unbusy(actions);
        }
    } else if (key == "Snapshot") {
        call(actions.snapshot);
    } else if (key == "Perspective") {
        ViewRendering& rs = view_rendering();
        // Changes the projection only; the current tool stays active.
        rs.perspective = !rs.perspective;
        toolbar_state().value[static_cast<std::size_t>(toolbar_index(key))] = rs.perspective ? 1 : 0;
        paint_unbusy(actions);
    } else if (key == "Identify") {
        clear_animation_flags();
        clip_plane_state().active_member = -1;
        vi.rubber_line_shown = vi.panning = false;
        reset_frmopenGL_toolbar(actions);
        press_only(toolbar_index(key));
        vi.mouse_mode = kModeIdentify;
        set_view_pointer(ViewPointer::ArrowQuestion);
        // Set after the reset, which clears this flag.
        vi.section_identify = true;
        vi.section_pointer_stale = vi.plan_pointer_stale = true;
    } else if (key == "Collaboration cursor") {
        // The setup belongs to entering the mode; in a repeated click this branch only presses the
        // button again.
        if (vi.mouse_mode != kModeCollaboration) {
            leave_tool(actions);
            set_view_pointer(ViewPointer::Collaboration);
            vi.mouse_mode = kModeCollaboration;
            // A fresh still of the view, with no cursor on it yet.
            call(actions.collaboration_still);
            // Forgets the band and cursor of an earlier still, which do not exist on the new one.
            CollaborationCursor& c = collaboration_cursor();
            c.band_x0 = kBandUnset;
            c.cursor_drawn = 0;
            c.band_active = 0;
        }
        press_only(toolbar_index(key));
    }
    set_busy(false);
    // Animation comes first; the stereo paint is only for a view that is not animating.
    if (vi.animating)
        call(actions.start_animation);
    else if (stereo.stereo_on)
        call(actions.paint);
}

// Walks right while the next button's left edge lies before x. With edges 0, 30 and 60 at 15 twips
// per pixel, x = 500 passes 450 but not 900 and gives 2. An x exactly on an edge belongs to the
// button before it, and an empty list gives 1. The edges must ascend, since the walk stops at the
// first one not passed.
int toolbar_hint_button(float x_twips, const std::vector<int>& left_pixels, float twips_per_pixel) {
    const int count = static_cast<int>(left_pixels.size());
    int i = 1;
    while (i < count && static_cast<float>(left_pixels[static_cast<std::size_t>(i)]) * twips_per_pixel < x_twips) ++i;
    return i;
}

namespace {

// Shows the key of the button under the pointer while it moves over the toolbar
// (over the buttons themselves too, which take the moves first).
class KeyHintFilter : public QObject {
public:
    // The toolbar is the parent, so it deletes the filter along with itself.
    KeyHintFilter(QToolBar* bar, std::vector<QAction*> buttons, ToolbarActions actions)
        : QObject(bar), bar_(bar), buttons_(std::move(buttons)), actions_(std::move(actions)) {}

protected:
    // Returns false on every path: it only watches, and the buttons still get their mouse moves.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseMove || !actions_.show_key_hint) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) return false;
        // Positions arrive relative to the watched widget, so a move over a button is mapped to
        // the toolbar before it is compared with the edges.
        const QPoint at = widget->mapTo(bar_, static_cast<QMouseEvent*>(event)->position().toPoint());
        std::vector<int> lefts;
        for (QAction* a : buttons_) {
            QWidget* button = bar_->widgetForAction(a);
            // An action without a widget still adds an entry, keeping edge and button numbers in
            // step.
            lefts.push_back(button != nullptr ? button->geometry().left() : 0);
        }
        float twips = Module_GDI_decalres::twips_per_pixel_x();
        // Written as a negated test so that NaN takes the fallback too. The factor scales x and
        // the edges alike, so any positive value picks the same button.
        if (!(twips > 0.0f)) twips = 15.0f;
        const int i = toolbar_hint_button(static_cast<float>(at.x()) * twips, lefts, twips);
        actions_.show_key_hint(kToolbarButtonTable[static_cast<std::size_t>(i - 1)].key);
        return false;
    }

private:
    QToolBar* bar_;
    std::vector<QAction*> buttons_;
    ToolbarActions actions_;
};

} // namespace

// The parent owns the returned toolbar. The actions are copied into the click handlers and the
// hint filter, so the caller's object need not outlive this call.
QToolBar* make_view_toolbar(QWidget* parent, const ToolbarActions& actions) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName("Toolbar_openGL");
    std::vector<QAction*> buttons;
    for (const ToolbarButton& b : kToolbarButtonTable) {
        QAction* a = bar->addAction(QString::fromUtf8(b.key));
        a->setObjectName(QString::fromUtf8(b.key));
        a->setToolTip(QString::fromUtf8(b.tooltip));
        a->setCheckable(true);
        buttons.push_back(a);
    }
    // Captures the button list by value, because the click handlers use it long after this
    // function has returned. setChecked does not emit triggered, so refreshing cannot start
    // another click.
    const auto show_values = [buttons] {
        for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(toolbar_state().value[i + 1] != 0);
    };
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const std::string key = kToolbarButtonTable[i].key;
        QObject::connect(buttons[i], &QAction::triggered, bar, [key, actions, show_values] {
            // Qt has already flipped the check mark when triggered arrives, so even a refused
            // click must restore the marks from the state.
            if (program::state().busy_flag != program::kFalse) {
                show_values();
                return;
            }
            Toolbar_openGL_ButtonClick(key, actions);
            show_values();
        });
    }
    toolbar_state().value[1] = 1;
    // Perspective may already be on before the toolbar exists, so its button starts from the
    // rendering state.
    toolbar_state().value[static_cast<std::size_t>(toolbar_index("Perspective"))] = view_rendering().perspective ? 1 : 0;
    show_values();
    auto* hint = new KeyHintFilter(bar, buttons, actions);
    // Without tracking, Qt sends moves only while a mouse button is held.
    bar->setMouseTracking(true);
    bar->installEventFilter(hint);
    for (QAction* a : buttons)
        if (QWidget* button = bar->widgetForAction(a)) {
            // Tracking is set per widget and not inherited from the toolbar, so each button needs
            // its own.
            button->setMouseTracking(true);
            button->installEventFilter(hint);
        }
    return bar;
}

} // namespace view3d
