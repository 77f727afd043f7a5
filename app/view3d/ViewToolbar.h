#pragma once
// The tool buttons of the main 3D view (Toolbar_openGL) and what pressing each
// does to the view's tool state. The decisions are plain functions over the view
// state, so tests press buttons without a window; the toolbar widget only shows
// the buttons' values.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QToolBar;
class QWidget;

namespace view3d {

inline constexpr int kToolbarButtons = 17;

// Keys and tooltips of the buttons 1..17, in their order.
struct ToolbarButton {
    const char* key;
    const char* tooltip;
};
extern const std::array<ToolbarButton, kToolbarButtons> kToolbarButtonTable;

struct ToolbarState {
    std::array<int, kToolbarButtons + 1> value{};  // 1 pressed, 0 released; element 0 unused
};

ToolbarState& toolbar_state();

// What the buttons ask of the window.
struct ToolbarActions {
    std::function<void()> paint;            // Form.Paint
    std::function<void()> snapshot;         // screen_snapshot with the Snapshot menu's choices
    std::function<void()> start_animation;
    std::function<void()> show_lighting;    // the lighting frame of the right-hand panel
    // The collaboration cursor's still picture: whether it is shown, and taking a
    // new still of the view and showing it over the view.
    std::function<bool()> still_shown;
    std::function<void()> collaboration_still;
    // The interpretation feature editor: close it, and open it on a new feature
    // (create_interpretation_feature) in the mode the button set.
    std::function<void()> close_feature_editor;
    std::function<void()> create_interpretation_feature;
    std::function<void()> hide_move_interpretation;  // the move-interpretation frame
    std::function<void()> annotate;                  // the annotation editor
    std::function<void(const std::string&)> show_key_hint;  // panel 4 of the bottom status bar
    // Colour desaturation for anaglyph glasses switched on (mode 1 red/blue,
    // 2 red/green) or off: the items are compiled again with the view current.
    std::function<void(std::int32_t mode)> desaturation_on;
    std::function<void()> desaturation_off;
};

// The index (1-based) of the button with `key`, 0 when none has it.
int toolbar_index(const std::string& key);

// Releases every button but Select, switches the crosshair off and puts the view
// back in Select mode.
void reset_frmopenGL_toolbar(const ToolbarActions& actions);

// The button with `key` clicked.
void Toolbar_openGL_ButtonClick(const std::string& key, const ToolbarActions& actions);

// The key hint: the button under x (twips from the toolbar's left edge) given the
// buttons' left edges in pixels, in their order; moving past the last button
// gives the last one. 1-based.
int toolbar_hint_button(float x_twips, const std::vector<int>& left_pixels, float twips_per_pixel);

// The toolbar widget: one checkable action per button, named by its key, whose
// check state follows toolbar_state() after every click.
QToolBar* make_view_toolbar(QWidget* parent, const ToolbarActions& actions);

} // namespace view3d
