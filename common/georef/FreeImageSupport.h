#pragma once
// The image library (FreeImage) as the georeferenced-image routines use it: an
// owning bitmap handle, the library's last message, a load that refuses a picture
// whose pixels could not be held, a size read from the header alone, and the
// conversion into a QImage.
#include <FreeImage.h>

#include <cstdint>
#include <memory>
#include <string>

#include <QImage>

namespace freeimage {

struct Unload {
    void operator()(FIBITMAP* dib) const {
        if (dib) FreeImage_Unload(dib);
    }
};
using Bitmap = std::unique_ptr<FIBITMAP, Unload>;

// The text of the library's last error message ("" when none).
std::string last_message();

// Width and height from the file's header (no pixels decoded); false when the
// library does not know or cannot read the file.
bool header_size(const std::string& path, int32_t& width, int32_t& height);

// Loads the file (its format from its content). Throws std::runtime_error with
// the reason when the library refuses it, and before decoding anything when the
// pixels the header declares could not be held in memory or are not in the file
// (an uncompressed BMP shorter than its rows, a PNG too short to inflate to them,
// a TGA whose ID, colour map or pixels run past its end).
Bitmap load_checked(const std::string& path);
// The same for a file whose format is known (content_format, or the caller's
// own reading of its header); FIF_UNKNOWN is refused as above.
Bitmap load_checked(const std::string& path, FREE_IMAGE_FORMAT format);

// The file's format from its content (FIF_UNKNOWN when the library knows none).
FREE_IMAGE_FORMAT content_format(const std::string& path);

// The bitmap as a 32-bit QImage; a null image for a bitmap without pixels or of
// a kind the library cannot convert.
QImage to_qimage(FIBITMAP* dib);

} // namespace freeimage
