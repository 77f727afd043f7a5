// The item buttons under the model tree as the controls of a movie frame capture:
// while a capture runs, "Delete" pauses it, "Move" resumes it (optionally for a
// number of extra frames, after which it pauses again), "Up" extends the number of
// frames and "Down" stops it. The capture's frame counters belong to the view's
// animation capture; this file only changes them and restarts the animation loop.
#include "app/mainwindow/frmOpenGL.h"

#include <QPushButton>

#include <cmath>
#include <optional>

#include "app/view3d/AnimationCapture.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

namespace {

struct ButtonRole {
    const char* caption;
    const char* tip;
};
// Delete, Move, Up, Down in their own role and in the capture's.
constexpr ButtonRole kItemRoles[] = {
    {"Delete", "Delete the currently selected item"},
    {"Move", "Move the currently selected item to a new parent node"},
    {"Up", "Move the currently selected item up one place in the current list"},
    {"Down", "Move the currently selected item down one place in the current list"},
};
constexpr ButtonRole kCaptureRoles[] = {
    {"Pause", "Pause current movie frame capture"},
    {"Resume", "Resume capturing movie frames"},
    {"Extend", "Extend the number of frames in the movie"},
    {"Stop", "Stop movie frame capture"},
};

// An input box answer as a number; empty or not numeric: none.
std::optional<double> number_answer(const std::optional<std::string>& answer) {
    if (!answer || base::Trim(*answer).empty() || !base::IsNumeric(*answer)) return std::nullopt;
    return base::CDbl(*answer);
}

} // namespace

bool frmOpenGL::movie_capture_running() const { return view3d::animation_capture().avi_recording; }

void frmOpenGL::set_capture_button_roles(bool capturing) {
    const ButtonRole* roles = capturing ? kCaptureRoles : kItemRoles;
    const std::array<QPushButton*, 4> buttons{Command_delete_item, Command_move_item[0], Command_move_item[1],
                                              Command_move_item[2]};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setText(roles[i].caption);
        buttons[i]->setToolTip(roles[i].tip);
        buttons[i]->setEnabled(true);
    }
    // A running capture starts unpaused: only "Pause" acts.
    if (capturing)
        for (QPushButton* button : Command_move_item) button->setEnabled(false);
}

// The capture goes on: "Pause" enabled, the others not, the animation restarted.
void frmOpenGL::resume_movie_capture() {
    Command_delete_item->setEnabled(true);
    for (QPushButton* button : Command_move_item) button->setEnabled(false);
    view3d::animation_capture().capture_paused = false;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.animating = true;
    vi.animation_paused = false;
    if (OpenGL_view != nullptr) OpenGL_view->start_animation();
}

bool frmOpenGL::capture_button_Click(int button) {
    if (!movie_capture_running()) return false;
    view3d::AnimationCapture& capture = view3d::animation_capture();
    if (button == 0) {
        // Pause.
        capture.capture_paused = true;
        Command_delete_item->setEnabled(false);
        for (QPushButton* move : Command_move_item) move->setEnabled(true);
    } else if (button == 3) {
        // Stop: the loop ends the capture at its next frame.
        if (platform::ui().message_box("Terminate the AVI capture?", platform::vbYesNo, "") != platform::vbYes) return true;
        capture.frame_index = capture.frame_count;
        resume_movie_capture();
    } else if (button == 1) {
        // Resume, for a number of extra frames (negative: to the end).
        const auto answer = number_answer(platform::ui().input_box(
            "Enter the required number of extra frames to capture", "Resume AVI captue",
            base::Format(static_cast<double>(capture.extra_frames), "0")));
        if (!answer) return true;
        const std::int32_t n = base::CLng(*answer);
        if (n < 0) {
            capture.extra_frames = 0;
            capture.pause_frame = capture.frame_count;
        } else {
            capture.extra_frames = n;
            capture.pause_frame = capture.frame_index + n;
        }
        resume_movie_capture();
    } else if (button == 2) {
        // Extend: a new frame count; the capture stays paused.
        const auto answer = number_answer(platform::ui().input_box(
            "Enter the required number of frames", "Extend AVI captue",
            base::Format(static_cast<double>(capture.frame_count), "0")));
        if (answer && *answer > 0.0) capture.frame_count = base::CLng(*answer);
    }
    return true;
}
