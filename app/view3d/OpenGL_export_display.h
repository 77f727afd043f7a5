#pragma once
// Pictures of the main window for the numbered snapshots: the model area or the
// whole window as the widgets render themselves (the 3D view from its own
// framebuffer), saved as JPEG or as a 24-bit BMP, and the check of the folder
// the snapshots go to. The member functions export_display and screen_snapshot
// of OpenGLView are defined beside these helpers.
#include <cstdint>
#include <string>
#include <vector>

class QImage;

namespace view3d {

// JPEG quality of a snapshot: the best the writer offers.
inline constexpr int kSnapshotJpegQuality = 100;

// True when no file can be made in `folder`: its permission bits give the
// program's user no write access (the read-only attribute, whoever runs the
// program), or a file cannot actually be created there (a read-only mount).
// False for a folder that does not exist (the write then fails with its reason).
bool folder_is_read_only(const std::string& folder);

// The image as a 24-bit BMP file: the 14- and 40-byte headers (2952 pixels per
// metre), then the rows bottom-up, blue, green, red, each padded to 4 bytes.
std::vector<std::uint8_t> bmp24_of(const QImage& image);

} // namespace view3d
