#pragma once
// The viewpoint file (".vpt"): the state of the 3D view apart from the model. Text,
// nine lines ended by CR LF, values separated by blanks, "." as decimal mark:
//
//   1  "[3D Model Definitions] "
//   2  view width, view height (pixels)
//   3  1 / scale                                   "0.0000"
//   4  view distance, pan x, pan y, pan z          "0.0000"
//   5  the rotation quaternion x, y, z, w          "0.0000"
//   6  clip minimum and maximum along x            doubles that read back to the same bits
//   7  the same along y
//   8  the same along z
//   9  light inclination, light azimuth (degrees)  "0.0000"
//
// A reader takes the values of lines 2 to 8 only while the file has not ended after
// that line; line 9 whenever line 8 was taken. Line 2 is read and not used: the view
// keeps its own size.
#include <cstdint>
#include <string>

namespace modelfiles {

inline constexpr const char* kViewpointMarker = "[3D Model Definitions]";

// The file's text from the current view, clip planes and light direction.
std::string viewpoint_text();
// Writes it through a temporary file; throws base::FileError.
void write_viewpoint_file(const std::string& path);
// Reads a file into the view state; status -1 with "The specified file did not have
// the correct format" (nothing changed) when the marker line is missing or is the
// file's last line. Throws base::FileError.
void read_viewpoint_file(const std::string& path, std::int32_t& status);
// Brings values just read into range: the light inclination rounded to whole
// degrees modulo 180 and the azimuth modulo 360 (keeping their signs), the x, y and
// z clip values moved onto their slider steps, a scale not above 0.0001 made 1, and
// no clip member active.
void settle_viewpoint();

} // namespace modelfiles
