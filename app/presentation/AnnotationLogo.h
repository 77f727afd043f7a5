#pragma once
// The logo over the main 3D view (mainwindow::LogoOverlay): loading the picture
// and drawing it.
//
//   load_logo       reads a picture file (its format from its content) into the
//                   logo, fitted into 60 x 45 pixels with its shape kept, and
//                   shows it. A file that is no picture changes nothing, silently;
//                   a picture that cannot be read gives the reason, the logo left
//                   as it was.
//   draw_logo_gl    draws the shown logo at the top left corner of the current
//                   viewport with the rendering context current: the inverted
//                   picture copied on a black background, else the picture ANDed
//                   with the view (so white is clear).
#include <string>

namespace AnnotationLogo {

// True when the logo was taken; `error` is set when the file could not be read
// as the picture it claims to be ("" for a file that is no picture).
bool load_logo(const std::string& path, std::string& error);

void draw_logo_gl(bool black_background);

} // namespace AnnotationLogo
