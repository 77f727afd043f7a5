#pragma once
// The colour state of one GridViewer: display style, the three rendering
// switches, the user colour table, and the sun parameters the sun-shaded
// render uses (the Shift-press in select mode and the Image Details panel set
// them), and the render colour table and palette each render fills. Headless.
#include <array>
#include <cstdint>
#include <string>

#include "common/georef/Module_colour_utils.h"

namespace Tessaly {

enum ImageColourStyles : int32_t {
    Greyscale = 0,
    Rainbow = 1,
    Seismic = 2,
    elevation = 3,
    UserDefined = 4,
};

// A colour-ramp table: a count and up to 4096 entries of red, green, blue on 0..1.
struct ColourRampTable {
    static constexpr int kMaxEntries = 4096;
    int32_t count = 0;
    std::array<float, kMaxEntries> red{};
    std::array<float, kMaxEntries> green{};
    std::array<float, kMaxEntries> blue{};
};

struct ViewerColourState {
    int32_t ColourMap = Rainbow;       // any Long is stored; outside 0..4 renders as Rainbow
    std::string ColourMapFile;         // file ViewerColourTable came from; not persisted
    bool HistogramEqualise = true;
    bool InvertColour = false;
    bool SunIlluminated = false;
    ColourRampTable ViewerColourTable; // the user's table
    float sun_azimuth = 90.0f;         // degrees clockwise from north
    float sun_inclination = 45.0f;     // degrees above the horizon
    float sun_contrast = 1.0f;

    // Filled anew at every render from the style (never shared with another
    // viewer or with the program's own palette): the colour-ramp table the
    // table and sun renderers read, and the palette of the Greyscale and
    // Rainbow styles with its entry count.
    ColourRampTable render_colour_table;
    Module_colour_utils::ColourPalette render_palette;
};

} // namespace Tessaly
