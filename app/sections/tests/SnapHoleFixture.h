#pragma once
// A drill-hole snapping dataset built in memory for the snapping and point-move
// tests: vertical holes whose samples run down from a collar, with one field.
#include "app/view3d/OpenGL_snap_drillholes.h"

#include <string>
#include <vector>

namespace snaptest {

struct Hole {
    std::string name;
    double x = 0.0, y = 0.0, top = 100.0;
    std::vector<double> depths;   // sample depths down the hole
    std::vector<double> values;   // field 1 of each sample (the interval starting there)
    bool used = true;
};

inline OpenGL::DrillholeSnapSet make_set(const std::vector<Hole>& holes, std::int32_t codes = 0) {
    OpenGL::DrillholeSnapSet s;
    s.FieldCount = 1;
    s.PickStride = 1000;
    s.HoleCount = static_cast<std::int32_t>(holes.size());
    s.HoleTableSize = s.HoleCount;
    s.HoleNames.assign(holes.size() + 1, "");
    s.HolePointRange.assign(holes.size() + 1, {0, 0});
    s.HoleCollars.assign(holes.size() + 1, {});
    s.HoleDirections.assign(holes.size() + 1, {});
    std::int32_t rows = 0;
    for (const Hole& h : holes)
        rows += static_cast<std::int32_t>(h.depths.size());
    s.PointCount = rows;
    s.Points.assign(static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(s.columns()), 0.0);
    std::int32_t row = 1;
    for (std::size_t i = 0; i < holes.size(); ++i) {
        const Hole& h = holes[i];
        s.HoleNames[i + 1] = h.name + "  ";
        s.HolePointRange[i + 1] = {row, row + static_cast<std::int32_t>(h.depths.size()) - 1};
        s.HoleCollars[i + 1] = {0, h.x, h.y, h.top, 0, h.used ? 1.0 : 0.0};
        for (std::size_t k = 0; k < h.depths.size(); ++k, ++row) {
            double* r = &s.Points[static_cast<std::size_t>(row) * static_cast<std::size_t>(s.columns())];
            r[1] = h.x;
            r[2] = h.y;
            r[3] = h.top - h.depths[k];
            r[4] = h.depths[k];
            r[5] = k < h.values.size() ? h.values[k] : 0.0;
        }
    }
    s.FieldNames[1] = "Grade";
    s.FieldCategoryCounts[1] = codes;
    s.CategoryCount = codes;
    return s;
}

} // namespace snaptest
