// The grid viewer's picture loader: a bitmap file mapped read-only and seen in
// place (uncompressed pictures), or decoded once (compressed ones). Whatever
// the bytes, the loader gives a surface; a surface that holds a picture has
// the sizes its header gave and every one of its rows can be read.
#include <QImage>

#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"
#include "gridview/data/LoadGraphicDC.h"

namespace {

// Qt's own decoder may make a picture up to its allocation limit (128 MB)
// from a few bytes of run-length codes; the bound allows it.
constexpr size_t kDecodedPictureBound = size_t{160} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::main_tree();
    const std::string path = fuzz::write_file("picture.bmp", data, size);
    fuzz::MemoryBound bound(size, kDecodedPictureBound);
    const auto surface = Tessaly::LoadGraphicDC(path);
    fuzz::check(surface != nullptr, "no surface for a picture that did not load");
    if (!surface->valid()) return 0;
    const QImage& rows = surface->rows_image();
    fuzz::check(!rows.isNull() && rows.width() == surface->width() && rows.height() == surface->height(),
                "the picture's rows do not have the surface's sizes");
    unsigned long long sum = 0;
    for (int y = 0; y < rows.height(); ++y) sum += rows.pixel(0, y) + rows.pixel(rows.width() - 1, y);
    fuzz::note("LoadGraphicDC", static_cast<long long>(sum & 0xffff));
    return 0;
}
