#pragma once
// The grid files of one fuzz input, for the targets that drive the grid
// readers. Without a fixed extension the input's first byte picks the grid's
// file extension (the readers recognise several formats by extension first);
// the rest is split at "\n--8<--\n" lines: part 0 is the grid file, part 1 a
// companion ".hdr" header (BIL, BIP, FLT), part 2 the data file an ER Mapper
// ".ers" header names (the header's name without its extension).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "numlib/gridfile/GridHeaders.h"
#include "quantrel.h"

namespace fuzz {

inline constexpr const char* kGridExtensions[] = {".grd", ".gxf", ".ers", ".pix", ".bil", ".bip", ".bgd", ".arc",
                                                  ".asc", ".hgt", ".dt1", ".dt2", ".flt", ".ga",  ".dg",  ".cdf",
                                                  ".dat", ".bmp", ".tif"};

struct GridInput {
    std::string path;
    std::string_view file;
};

// Writes the input's grid files into scratch() ("grid" + extension, "grid.hdr",
// "grid"), each removed first, so nothing of an earlier input is seen.
inline GridInput place_grid(const uint8_t* data, size_t size, const char* fixed_extension = nullptr) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string extension;
    if (fixed_extension) {
        extension = fixed_extension;
    } else {
        const size_t count = sizeof kGridExtensions / sizeof kGridExtensions[0];
        extension = input.empty() ? ".grd" : kGridExtensions[(static_cast<uint8_t>(input[0]) & 0x7F) % count];
        if (!input.empty()) input.remove_prefix(1);
    }
    for (const char* e : kGridExtensions) remove_file(std::string("grid") + e);
    remove_file("grid.hdr");
    remove_file("grid");
    GridInput placed;
    placed.file = part(input, 0);
    placed.path = write_file("grid" + extension, placed.file);
    if (const std::string_view header = part(input, 1); !header.empty()) write_file("grid.hdr", header);
    if (const std::string_view data_file = part(input, 2); !data_file.empty()) write_file("grid", data_file);
    return placed;
}

// GRDRDH on the path; the records stay in `rec`.
inline int32_t read_header(const std::string& path, gridfile::GridHeaderRecords& rec) {
    int32_t status = 1;
    GRDRDH(path.data(), static_cast<int32_t>(path.size()), rec.iheader, rec.rheader, rec.cheader,
           gridfile::kCHeaderLength, &status);
    return status;
}

} // namespace fuzz
