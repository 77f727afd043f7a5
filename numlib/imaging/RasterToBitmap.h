#pragma once
// Raster files to bitmap (RAS2BMP, RAS2BMPS): a window of an 8-bit raster image
// (ER Mapper, BIL, BIP, PCI; see RasterBands.h for the layouts), thinned by
// whole column and row steps, as a picture:
//  - OUTKIND 0: a BMP, 8-bit when one band is shown (its bytes are the palette
//    indexes, the palette taken from LUT) or when BITS is 8 (red, green and
//    blue reduced to an index 1 + 36 r + 6 g + b into a 6 x 6 x 6 colour cube,
//    0 for black, the palette taken from COLOURS), else 24-bit; southern row
//    first, rows padded to 4 bytes;
//  - any other OUTKIND: a headerless file of planar rows, the northern row
//    first, each row NC red, NC green and NC blue bytes (and NC intensity bytes
//    when an ER Mapper raster's intensity band is kept as a fourth plane), or
//    NC palette or cube indexes when the pixels are indexes; no padding.
// Three bands may pass through look-up tables, be darkened by a fourth
// (intensity) band and be reversed. One raster row and one output row are held
// at a time; the output is written beside the target and renamed over it only
// when complete.
#include <cstdint>
#include <string>

#include "numlib/gridfile/GridHeaders.h"

namespace imaging {

// Statuses (IERR) of RAS2BMP.
constexpr int32_t kRasterPictureDone = 0;
// Refused before anything is written: a blank or one-character name; a window
// that misses the raster or selects no column or row; a header that describes
// no 8-bit raster (sizes or spacings not above 0, samples of other than one
// byte, an unknown PCI interleave) or a band to show outside 1..IHDR(2);
// NBANDS below 1; NCOL outside 1..256 for an 8-bit BMP; a blank or unusable
// PCI band file name; a picture too large for a BMP.
constexpr int32_t kRasterPictureRefused = -1;
// A raster or band file is missing or cannot be read, or holds fewer rows than
// the header describes.
constexpr int32_t kRasterPictureUnreadable = -2;
// The output cannot be created, written or renamed into place.
constexpr int32_t kRasterPictureWriteFailed = -3;

// Rows of the look-up and palette tables: LUT(0:256, 0:4), COLOURS(0:256, 0:3).
constexpr int32_t kRasterTableRows = 257;

// One call, with the caller's names already taken from their texts.
struct RasterPictureRequest {
    int32_t outkind = 0;             // 0 BMP, else planar rows
    bool raster_blank = false;       // RASTER blank or beginning with NUL: refused before the steps are clamped
    std::string raster;              // raster (or ER Mapper header) name
    std::string picture;             // output name
    gridfile::GridHeaders h{nullptr, nullptr, nullptr};  // the raster's records; IHDR(10..13) the bands shown
    double x1 = 0.0, x2 = 0.0;       // window, west and east edges
    double y1 = 0.0, y2 = 0.0;       // south and north edges
    int32_t xinc = 1, yinc = 1;      // steps; returned clamped to 1..IHDR(8) div 5 (IHDR(9) div 5)
    int32_t nbands = 3;              // 1 one band through the palette, 2 or 3 three bands, 4+ with intensity
    int32_t lutmode = 0;             // 2: samples through LUT
    const int32_t* lut = nullptr;    // LUT(0:256, 0:4): red, green, blue, intensity of byte v
    int32_t bits = 24;               // 8 cube indexes, else 24-bit colour
    int32_t rev = 0;                 // 2: colours reversed
    int32_t ncol = 256;              // palette entries of an 8-bit BMP
    const int32_t* colours = nullptr;  // COLOURS(0:256, 0:3): palette of 8-bit multi-band output
};

// The file name in a caller's text as RAS2BMP reads it: the text before its
// first NUL (empty when it starts with one), else the whole text, which must be
// more than one character; trailing blanks are dropped. Empty: no name.
std::string raster_picture_name(const char* text, int32_t length);

// RAS2BMP on a prepared request: a status above. Unless the raster name is
// blank, `request.xinc` and `.yinc` come back clamped, whatever the status.
int32_t raster_to_bitmap(RasterPictureRequest& request);

} // namespace imaging
