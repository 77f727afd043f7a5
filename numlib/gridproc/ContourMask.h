#pragma once
// The record walk shared by the contour masks: a contour file copied into a
// new one line by line, each line's points tested by the caller, lines without
// dropped points copied byte for byte, lines with some cut into runs of at
// least five kept points, lines without any left out. The output appears only
// when complete; an input is never created.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gridproc {

// One point of a contour line as stored: offsets (or, with the older
// single-precision extent, absolute coordinates) and the steepness g.
struct ContourPoint {
    float x, y, g;
};
static_assert(sizeof(ContourPoint) == 12);

// g of a dropped point.
constexpr float kDroppedPoint = -1.0e32f;

// Marks the dropped points of a line (g := kDroppedPoint) and returns how many
// it dropped. `offsets` tells whether the coordinates are offsets from
// (xmin, ymin) (the float64 extent) or absolute (the float32 one).
using ContourPointTest =
    std::function<int32_t(std::vector<ContourPoint>& points, bool offsets, double xmin, double ymin)>;

// Copies INNAME to OUTNAME through `test`: the mask routines' status.
int32_t mask_contours(const std::string& inname, const std::string& outname, const ContourPointTest& test);

// Whether `path` names an existing regular file.
bool is_existing_file(const std::string& path);

} // namespace gridproc
