#pragma once
// The set-up of an AVI recording of the main 3D view (rotation mode): the user
// gives the rotation axis (azimuth and inclination in degrees, in the model),
// the turn per frame and the frame rate in the Edit Data dialog, picks the file
// (an existing one only replaced when the finished recording is renamed over
// it), and confirms the frame count a whole turn takes. The AVI file is then
// opened for frames of the view's size and the capture counters are armed; the
// animation loop writes the frames.
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace mAVIDecs {

inline constexpr std::int32_t kRotationMode = 0;
inline constexpr std::int32_t kMovieMode = 1;
inline constexpr std::int32_t kDefaultFrameRate = 15;
inline constexpr double kLeastIncrement = 0.001;  // degrees per frame

// Opens the AVI file of the capture (path, frames, frames per second): true when
// the capture is armed. The main view gives begin_avi_capture with its size.
using OpenCapture = std::function<bool(const std::string&, std::int32_t, std::int32_t)>;

// status 0: the capture is armed (avi_recording set, frame_index 0); -1 after a
// cancel or a failure (its message shown). Only the rotation mode is built; the
// movie mode belongs to the movie maker and answers -1 here.
void start_avi_capture(std::int32_t mode, std::int32_t& status, const OpenCapture& open, QWidget* parent);

} // namespace mAVIDecs
