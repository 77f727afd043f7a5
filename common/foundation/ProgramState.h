#pragma once
// The main program's shared flags: the busy flag of long operations, the result
// of the modal dialogs, the form-filling flag and the placement request of the
// next dialog. Each deliverable that links this holds its own set, as each held
// its own globals.
#include <cstdint>

namespace program {

// Basic booleans as stored and compared: True is -1.
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

// Values of the shared dialog result.
constexpr int16_t kDialogDone = 0;
constexpr int16_t kDialogCancelled = -1;

struct DialogPlacement {
    int16_t requested = kFalse;  // True: the next dialog opens at (left, top)
    float left_twips = 0.0f;
    float top_twips = 0.0f;
};

struct State {
    // True while a long operation runs: paint, resize, mouse and timer handlers
    // and everything that would change the model return at once.
    int16_t busy_flag = kFalse;
    // Result of the last modal dialog: 0 Done, -1 Cancel; the opener sets it first.
    int16_t dialog_result = kDialogDone;
    // True while a window fills its own controls from code; their change, click
    // and tab handlers return at once.
    int16_t controls_filling = kFalse;
    // True while the main window fills its node-property panel; the panel's control
    // handlers ignore their events meanwhile. The model-tree builder clears it after
    // reporting a failure.
    int16_t node_panel_filling = kFalse;
    DialogPlacement next_dialog_placement;
};

State& state();
void reset_state();

// Sets the busy flag for the life of a scope and puts back the caller's value, so
// that a nested operation never clears its caller's flag.
class BusyScope {
public:
    BusyScope() : saved_(state().busy_flag) { state().busy_flag = kTrue; }
    ~BusyScope() { state().busy_flag = saved_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int16_t saved_;
};

// Sets the form-filling flag for the life of a scope, restoring the caller's value.
class FillingScope {
public:
    FillingScope() : saved_(state().controls_filling) { state().controls_filling = kTrue; }
    ~FillingScope() { state().controls_filling = saved_; }
    FillingScope(const FillingScope&) = delete;
    FillingScope& operator=(const FillingScope&) = delete;

private:
    int16_t saved_;
};

} // namespace program
