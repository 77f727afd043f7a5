#pragma once
// Statuses of the fixed-layout binary header reader (read_fixed_layout_header,
// HeaderReaders.h): $$BINARY$$, Geosolutions, Encom, Geopak, Geodass/NST,
// Vulcan, GMT native and Newmont grids.
#include <cstdint>

namespace gridfile {

// The file is shorter than the header of its format.
constexpr int32_t kFixedLayoutShortHeader = -2028;
// A row or column count is below 1, not a number or beyond 32-bit integers, or
// the format code is not one of the fixed-layout formats.
constexpr int32_t kFixedLayoutBadCount = -2029;
// The file is shorter than its header and the values its counts describe
// (Geodass/NST: the values would leave less than the header's own fields, or a
// header longer than the record can hold).
constexpr int32_t kFixedLayoutShortData = -2030;
// An extent, a spacing or the z multiplier is not a finite number (NaN or an
// infinity stored in the header, or an extent that overflows when worked out).
constexpr int32_t kFixedLayoutNotFinite = -2031;

} // namespace gridfile
