#pragma once
// The questions of the BMP output of the main view and of the section windows: the
// file to create, and the image enlargement (which a section window's Copy asks
// too).
#include <cstdint>
#include <string>

namespace view3d {

// The BMP file the user chooses to create (an existing one only once the
// overwrite is confirmed); empty when the dialog is cancelled.
std::string ask_bmp_file_to_create();

// The image enlargement the user types, rounded, from 1 up to 1000000; 0 when the
// answer ends the command (cancelled, empty or not a number, or not positive, which
// the user is told).
std::int32_t ask_image_enlargement();

} // namespace view3d
