/*
 * Prepares an AVI capture by passing a chain of gates, each of which can end the set-up early. The
 * status starts at -1 and becomes 0 only after the last gate, so an early return already reports
 * that nothing was armed. Both modes share the file prompt, the compressor prompt and the final
 * open, and differ in where the frame count and rate come from. Rotation mode also writes its rate
 * and length into the shared movie state and sets the view's rotation axis, so these must come
 * before the capture opens.
 */
#include "app/presentation/mAVIDecs.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/presentation/Module_movie.h"
#include "app/view3d/AnimationCapture.h"
#include "app/scene/ViewRecord.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewScales.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace mAVIDecs {

namespace {

namespace fs = std::filesystem;

// Degrees in one radian, used in both directions here: multiplied for display, divided by to turn
// the user's increment back into radians.
constexpr double kRadianDegrees = 57.29577951;
constexpr double kFullTurn = 6.28318530717958;

// The current folder, put back when the set-up ends.
class CurrentFolderScope {
public:
    // Members are initialised in the order they are declared, so error_ must stay above saved_:
    // current_path writes to it while saved_ is being built. If the folder can't be read, saved_
    // is empty and the destructor changes nothing.
    CurrentFolderScope() : saved_(fs::current_path(error_)) {}
    ~CurrentFolderScope() {
        // The overload with an error code reports failure through error_ instead of throwing,
        // which matters in a destructor.
        if (!saved_.empty()) fs::current_path(saved_, error_);
    }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    std::error_code error_;
    fs::path saved_;
};

// Sets every property of one field, so nothing is left over from an earlier use of the request. No
// limits are given, so the caller has to check the ranges after the dialog closes.
void set_number_field(EditDataRequest& request, int field, const std::string& label, float value) {
    request.kind[field] = EditDataRequest::kNumber;
    request.label[field] = label;
    request.info[field] = label;
    request.value[field] = value;
    request.text[field].clear();
    request.minimum[field] = EditDataRequest::kNoLimit;
    request.maximum[field] = EditDataRequest::kNoLimit;
    request.allowBlank[field] = false;
}

// Radians to degrees, rounded to one decimal: 0.5 becomes 286.479 tenths, rounds to 286 and gives
// 28.6.
double tenths(double radians) { return base::Round(radians * kRadianDegrees * 10.0) / 10.0; }

// The AVI file to write, asked until the user takes a new name, replaces an
// existing file or cancels.
std::optional<std::string> ask_avi_file() {
    platform::FileDialogRequest request;
    request.title = "Select the AVI file to create";
    request.initial_name = "*.avi";
    request.default_extension = "avi";
    request.filter = {{"AVI Files (*.avi)", "*.avi"}, {"All files (*.*)", "*.*"}};
    request.path_must_exist = false;
    for (;;) {
        const platform::FileDialogResult file = platform::ui().save_file(request);
        if (!file.accepted || file.path.empty()) return std::nullopt;
        if (!fs::exists(file.path)) return file.path;
        const int answer = platform::ui().message_box("The specified file already exists. Overwrite it?",
                                                      platform::vbYesNoCancel, "");
        // Yes: the finished recording is renamed over the old file, which stays
        // untouched until then.
        if (answer == platform::vbYes) return file.path;
        // Only No goes round the loop to ask for another name; Cancel, or any other answer, gives
        // up.
        if (answer != platform::vbNo) return std::nullopt;
    }
}

} // namespace

void start_avi_capture(std::int32_t mode, std::int32_t& status, const OpenCapture& open, QWidget* parent) {
    status = -1;
    if (mode != kRotationMode && mode != kMovieMode) return;
    namespace U = Module_OpenGL_utils;
    Module_movie::State& movie = Module_movie::state();

    double axis_azimuth = 0.0, axis_inclination = 0.0, increment = 0.0, rate = 0.0;
    if (mode == kRotationMode) {
        // The axis of the current spin as the user sees it, in the model.
        double angle = 0.0;
        U::Vector axis{};
        U::quaternion_to_axis_angle(view3d::view_interaction().spin_quaternion, angle, axis);
        U::Vector seen{};
        U::rotate_vector_by_quaternion(view3d::current_view().Rotation, axis, seen, 1.0);
        double elevation = 0.0, azimuth = 0.0;
        // The elevation is the first output and the azimuth the second, the reverse of the order
        // of the dialog's fields.
        U::vector_to_azimuth_elevation(seen, elevation, azimuth);

        EditDataRequest& request = edit_data_request();
        request.caption = "Specify the rotation axis for AVI capture";
        request.mode = EditDataRequest::kFourFields;
        set_number_field(request, 1, "Axis azimuth (degrees)", static_cast<float>(tenths(azimuth)));
        set_number_field(request, 2, "Axis inclination (degrees)", static_cast<float>(tenths(elevation)));
        set_number_field(request, 3, "Rotation per frame (degrees)", static_cast<float>(view3d::rotation_increment()));
        set_number_field(request, 4, "Frames per second", static_cast<float>(kDefaultFrameRate));
        if (Form_utility_edit_control::show_edit_data(program::kDialogCancelled, parent) != program::kDialogDone) return;
        // The answers are read back from the same request object that was filled in before the
        // dialog, so nothing may reuse it in between.
        axis_azimuth = request.value[1];
        axis_inclination = request.value[2];
        increment = request.value[3];
        rate = request.value[4];
        // The sign is allowed, since a negative increment turns the other way. A value near zero
        // is refused because the frame count below divides by it.
        if (std::fabs(increment) < kLeastIncrement) {
            platform::ui().message_box("The Frame rotation increment is invalid", platform::vbOKOnly, "");
            return;
        }
        // A rate that rounds below 1 frame per second would make the length infinite.
        if (static_cast<std::int32_t>(base::Round(rate)) < 1) {
            platform::ui().message_box("The frame rate is invalid", platform::vbOKOnly, "");
            return;
        }
    }

    std::optional<std::string> path;
    {
        // The block ends the scope object's life right after the file prompt, so the folder is
        // back before any later step runs.
        CurrentFolderScope folder;
        path = ask_avi_file();
    }
    if (!path) return;

    std::int32_t frames = 0;
    std::int32_t frames_per_second = 0;
    if (mode == kMovieMode) {
        frames_per_second = movie.movie_frame_rate;
        const std::int64_t count = Module_movie::movie_frame_count(movie.movie_length, frames_per_second);
        // A negative count is treated as a length that can't be recorded, and a rate below one
        // frame per second is refused with it.
        if (frames_per_second < 1 || count < 0) {
            platform::ui().message_box("The length of the movie is too long", platform::vbOKOnly, "");
            return;
        }
        frames = static_cast<std::int32_t>(count);
    } else {
        // Frames in a full turn: 2 degrees per frame is 0.0349 radians, and 6.2832 / 0.0349 gives
        // 180 frames, which last 12.0 seconds at 15 per second.
        frames = static_cast<std::int32_t>(base::Round(kFullTurn / std::fabs(increment / kRadianDegrees)));
        const double length = frames / rate;
        const std::optional<std::string> answer = platform::ui().input_box(
            "The number of frames is " + base::Format_integer(frames, "0") + " and the play duration is " +
                base::Format(length, "0.0") + " seconds",
            "Total Frames in AVI", base::Format_integer(frames, "0"));
        if (!answer || answer->empty() || !base::IsNumeric(*answer)) return;
        const double wanted = base::Val(*answer);
        // Written as a negated test so that a NaN is refused too. The upper bound keeps the
        // rounded value inside 32 bits, whose largest value is 2147483647.
        if (!(wanted > 0.0) || wanted > 2.0e9) return;
        frames = static_cast<std::int32_t>(base::Round(wanted));
        // An answer such as 0.4 passes the test above but rounds to no frames.
        if (frames < 1) return;
        frames_per_second = static_cast<std::int32_t>(base::Round(rate));
        // The shared movie state is changed before the compressor is asked for, so cancelling
        // there leaves the new rate and length in place.
        movie.movie_frame_rate = frames_per_second;
        movie.movie_length = static_cast<float>(frames / rate);
        if (!view3d::set_rotation_axis(axis_azimuth, axis_inclination, increment)) return;
    }

    // The compressor: cancelling ends the set-up silently, nothing written.
    platform::VideoCompressionRequest compression;
    compression.title = kCompressionTitle;
    compression.compressors = {kUncompressed};
    // Only whether the dialog was accepted is used; the choice itself isn't passed on to the
    // opener.
    if (!platform::ui().choose_video_compression(compression).accepted) return;

    // An empty std::function tests false, which selects the default opener.
    const bool opened = open ? open(*path, frames, frames_per_second) : open_view_capture(*path, frames, frames_per_second);
    if (!opened) return;
    status = 0;
}

// Reads the view's size at the moment of opening, so the frames match the view as it is then. It
// shows its own message on failure, which is why start_avi_capture returns without one.
bool open_view_capture(const std::string& path, std::int32_t frames, std::int32_t frames_per_second) {
    const view3d::ViewSize& size = view3d::view_size();
    if (!view3d::begin_avi_capture(path, size.view_width, size.view_height, frames, frames_per_second)) {
        platform::ui().message_box("There was an error creating the AVI file.", platform::vbInformation, "");
        return false;
    }
    return true;
}

} // namespace mAVIDecs
