#pragma once
// The tool buttons of the main 3D view (Toolbar_openGL) and what pressing each
// does to the view's tool state. The decisions are plain functions over the view
// state, so tests press buttons without a window; the toolbar widget only shows
// the buttons' values.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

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
};

// The index (1-based) of the button with `key`, 0 when none has it.
int toolbar_index(const std::string& key);

// Releases every button but Select, switches the crosshair off and puts the view
// back in Select mode.
void reset_frmopenGL_toolbar(const ToolbarActions& actions);

// The button with `key` clicked.
void Toolbar_openGL_ButtonClick(const std::string& key, const ToolbarActions& actions);

// The toolbar widget: one checkable action per button, named by its key, whose
// check state follows toolbar_state() after every click.
QToolBar* make_view_toolbar(QWidget* parent, const ToolbarActions& actions);

} // namespace view3d
