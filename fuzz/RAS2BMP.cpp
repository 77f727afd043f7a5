// RAS2BMP, the 8-bit raster reader of the imaging routines, after GRDRDH as
// its callers do: the raster (BIL, BIP, ER Mapper or PCI, the extension picked
// by the input's first byte, companion files as fuzz/GridInput.h splits them)
// is drawn whole into a BMP, bands and tables from the input's second byte.
// The output holds a sentinel first: a refused raster must leave it as it was.
#include <vector>

#include "fuzz/GridInput.h"

namespace {

constexpr const char* kRasterExtensions[] = {".bil", ".bip", ".ers", ".pix"};
constexpr std::string_view kSentinel = "an older picture that a refused raster keeps";
constexpr int kTableRows = 257;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t pick = data[0], call = data[1];
    const fuzz::GridInput grid = fuzz::place_grid(data + 2, size - 2, kRasterExtensions[pick % 4]);
    const std::string out = fuzz::write_file("picture.bmp", kSentinel);
    gridfile::GridHeaderRecords rec;
    int32_t ierr = 1;
    {
        fuzz::MemoryBound bound(size);
        if (fuzz::read_header(grid.path, rec) != 0) return 0;
        const gridfile::GridHeaders h = rec.view();
        const double x1 = h[gridfile::x_min], x2 = h[gridfile::x_max], y1 = h[gridfile::y_min], y2 = h[gridfile::y_max];
        std::vector<int32_t> lut(kTableRows * 5), colours(kTableRows * 4);
        for (int v = 0; v < 256; ++v)
            for (int c = 1; c <= 4; ++c) lut[static_cast<size_t>(v + kTableRows * c)] = (v * c) % 256;
        for (int v = 0; v < 256; ++v)
            for (int c = 1; c <= 3; ++c) colours[static_cast<size_t>(v + kTableRows * c)] = (v * (c + 2)) % 256;
        const int32_t outkind = call & 1, nbands = 1 + (call >> 1) % 4, lutmode = (call >> 3) % 3;
        const int32_t bits = (call & 0x20) ? 8 : 24, rev = (call >> 6) & 1, ncol = 256;
        int32_t xinc = 1, yinc = 1;
        RAS2BMP(&outkind, grid.path.data(), static_cast<int32_t>(grid.path.size()), out.data(),
                static_cast<int32_t>(out.size()), rec.iheader, rec.rheader, rec.cheader, gridfile::kCHeaderLength,
                &x1, &x2, &xinc, &y1, &y2, &yinc, &nbands, &lutmode, lut.data(), &bits, &rev, &ncol, colours.data(),
                &ierr);
    }
    fuzz::note("RAS2BMP", ierr);
    if (ierr != 0) {
        bool exists = false;
        fuzz::check(fuzz::read_file(out, &exists) == kSentinel && exists,
                    "a refused raster (status " + std::to_string(ierr) + ") changed the output picture");
    }
    return 0;
}
