// CursorReadout: one value of the working grid under the pointer.
#include "gridview/viewer/CursorReadout.h"

#include "base/BasicNumbers.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace Tessaly {
namespace {
// Finds the grid cell under a map point and turns the result into panel text. read_cursor_value
// takes the grid's geometry from the state, works out row and column, and reads that cell's four
// bytes from the working file. Its early returns leave a kind that readout_text maps to the
// wording; a failed read gives empty text.
constexpr int64_t kHeaderBytes = 512;
constexpr int32_t kNorthFirst = -2;  // storage sense: the first stored row is the northernmost
} // namespace

Readout read_cursor_value(const ViewerGridState& state, double x, double y) {
    Readout r;
    const int32_t format = state.I(1);
    if (format == 4 || format == 5 || format == 6 || (format == 1 && state.I(5) == 3 && state.I(2) >= 3)) return r;
    const double xmin = state.R(1), ymin = state.R(3), ymax = state.R(4), dx = state.R(5), dy = state.R(6);
    const int64_t nx = state.I(8), ny = state.I(9);
    if (!(dx > 0) || !(dy > 0) || !std::isfinite(dx) || !std::isfinite(dy)) return r;
    // Nodes sit at cell centres, so the grid's edge lies half a cell before xmin: with xmin 10 and
    // dx 2, x = 12.5 gives 3.5 / 2 = 1.75, column 1.
    const double column = std::trunc((x - (xmin - dx / 2)) / dx);
    const double row = state.I(6) == kNorthFirst ? std::trunc((ymax + dy / 2 - y) / dy)
                                                 : std::trunc((y - (ymin - dy / 2)) / dy);
    // The negated comparisons also turn away NaN, before the casts to integer below.
    if (!(column >= 0) || !(column < static_cast<double>(nx)) || !(row >= 0) || !(row < static_cast<double>(ny)) ||
        state.temp_grid_file.empty())
        return r;
    // Row 2, column 5 of a grid 100 wide: 512 + 4 * 205 = 1332.
    const int64_t offset = kHeaderBytes + 4 * (static_cast<int64_t>(row) * nx + static_cast<int64_t>(column));
    std::ifstream file(state.temp_grid_file, std::ios::binary);
    char bytes[4] = {};
    if (!file || !file.seekg(offset) || !file.read(bytes, 4)) {
        r.kind = ReadoutKind::Failed;
        return r;
    }
    // Built by shifts, so the host's byte order does not matter.
    uint32_t bits = static_cast<uint8_t>(bytes[0]) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[1])) << 8 |
                    static_cast<uint32_t>(static_cast<uint8_t>(bytes[2])) << 16 |
                    static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24;
    std::memcpy(&r.value, &bits, 4);
    r.kind = r.value <= -1e30f ? ReadoutKind::Null : ReadoutKind::Value;
    return r;
}

std::string readout_text(const Readout& readout) {
    switch (readout.kind) {
    case ReadoutKind::NotAvailable: return "N/A";
    case ReadoutKind::Null: return "null";
    case ReadoutKind::Value: return base::Format(readout.value, "0.00");
    case ReadoutKind::Failed: break;
    }
    return {};
}

} // namespace Tessaly
