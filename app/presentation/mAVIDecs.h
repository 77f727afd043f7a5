#pragma once
// The set-up of an AVI recording of the main 3D view. Rotation mode: the user
// gives the rotation axis (azimuth and inclination in degrees, in the model),
// the turn per frame and the frame rate in the Edit Data dialog, picks the file
// (an existing one only replaced when the finished recording is renamed over
// it), and confirms the frame count a whole turn takes. Movie mode: the file is
// picked and the frame count is the movie's length times its frame rate. Both
// then ask for the compressor ("Video Compression"; cancelling ends the set-up
// silently) and open the AVI file for frames of the view's size, arming the
// capture counters; the animation loop writes the frames.
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace mAVIDecs {

inline constexpr std::int32_t kRotationMode = 0;
inline constexpr std::int32_t kMovieMode = 1;
inline constexpr std::int32_t kDefaultFrameRate = 15;
inline constexpr double kLeastIncrement = 0.001;  // degrees per frame
inline constexpr const char* kCompressionTitle = "Video Compression";
inline constexpr const char* kUncompressed = "Full Frames (Uncompressed)";

// Opens the AVI file of the capture (path, frames, frames per second): true when
// the capture is armed. The main view gives begin_avi_capture with its size.
using OpenCapture = std::function<bool(const std::string&, std::int32_t, std::int32_t)>;

// status 0: the capture is armed (avi_recording set, frame_index 0); -1 after a
// cancel or a failure (its message shown). An empty `open` opens the capture
// with open_view_capture.
void start_avi_capture(std::int32_t mode, std::int32_t& status, const OpenCapture& open, QWidget* parent);

// Opens the capture for frames of the main view's size; a file that cannot be
// made says "There was an error creating the AVI file.".
bool open_view_capture(const std::string& path, std::int32_t frames, std::int32_t frames_per_second);

} // namespace mAVIDecs
