/*
 * Turns picks in the 3D view into model data: resolve_hits chooses a name from an OpenGL selection
 * buffer by depth, decode_hole_pick splits a drillhole name into hole and point row, and
 * model_of_display takes display coordinates back to model ones. None of them keeps state between
 * calls.
 */
#include "app/sections/DigitiseStep.h"

#include "app/view3d/OpenGL_snap_drillholes.h"

namespace sections {

double hit_depth(std::uint32_t zmin) {
    // Depths from 0x80000000 up turn negative as signed numbers, and adding 1 brings them back:
    // 0xFFFFFFFF gives -1, then just under 1.
    const double d = static_cast<double>(static_cast<std::int32_t>(zmin)) / 4294967295.0;
    return d < 0.0 ? d + 1.0 : d;
}

ChosenHit resolve_hits(std::span<const std::uint32_t> buffer, std::int32_t hits, const HitRules& rules) {
    ChosenHit out;
    std::size_t at = 0;
    for (std::int32_t h = 0; h < hits; ++h) {
        // A hit record is a name count, least depth, greatest depth, then the names.
        if (at + 3 > buffer.size())
            break;
        const std::uint32_t count = buffer[at];
        // Subtracting from the size, which the test above keeps from wrapping, avoids an
        // overflowing sum with a huge count.
        if (count > buffer.size() - at - 3)
            break;
        const double depth = hit_depth(buffer[at + 1]);
        const std::span<const std::uint32_t> names = buffer.subspan(at + 3, count);
        at += 3 + count;
        // Strictly nearer, so the first of equally deep hits stays.
        if (!(depth < out.depth))
            continue;
        bool chosen = false;
        if (rules.every_name) {
            // There is no early exit, so the last name that qualifies wins.
            for (std::uint32_t n : names) {
                if (static_cast<std::int32_t>(n) >= 0) {
                    out.name = static_cast<std::int32_t>(n);
                    out.depth = depth;
                    chosen = true;
                }
            }
        } else if (rules.surface_names) {
            for (std::uint32_t n : names) {
                // Compared in 64 bits so the sum cannot overflow; with 50 nodes, names from 2050
                // up qualify.
                if (static_cast<std::int64_t>(n) >= static_cast<std::int64_t>(rules.node_count) + 2000 &&
                    static_cast<std::int32_t>(n) >= 0) {
                    out.name = static_cast<std::int32_t>(n);
                    out.depth = depth;
                    chosen = true;
                }
            }
        }
        if (rules.last_name) {
            if (!chosen && !names.empty())
                out.name = static_cast<std::int32_t>(names.back());
            out.depth = depth;
        }
        if (chosen || rules.last_name)
            out.hit = true;
    }
    return out;
}

std::array<double, 3> model_of_display(const std::array<double, 3>& display, const std::array<double, 3>& origin,
                                       double scale, const std::array<double, 3>& offset, double exaggeration) {
    if (scale == 0.0)
        return origin;
    const double e = exaggeration == 0.0 ? 1.0 : exaggeration;
    // Exaggeration comes off before the offset is added: height 30, exaggeration 2, offset 5,
    // scale 0.5 and origin 100 give 140.
    return {(display[0] + offset[0]) / scale + origin[0], (display[1] + offset[1]) / scale + origin[1],
            (display[2] / e + offset[2]) / scale + origin[2]};
}

bool decode_hole_pick(const OpenGL::DrillholeSnapSet& set, std::int32_t name, HolePick& pick) {
    const std::int32_t m = set.PickStride;
    if (m < 1 || name < 0)
        return false;
    // A name is hole x stride + j: with stride 100, 305 is hole 3, j 5.
    const std::int32_t j = name % m;
    const std::int32_t hole = (name - j) / m;
    if (hole < 1 || hole > set.HoleCount || static_cast<std::size_t>(hole) >= set.HolePointRange.size() ||
        static_cast<std::size_t>(hole) >= set.HoleCollars.size())
        return false;
    if (set.HoleCollars[static_cast<std::size_t>(hole)][5] == 0.0)
        return false;
    const auto range = set.HolePointRange[static_cast<std::size_t>(hole)];
    const std::int64_t row = static_cast<std::int64_t>(range[0]) + j;
    // The row must lie before the range's last one, so row + 1 is also a point of the hole.
    if (range[0] < 1 || range[1] > set.PointCount || row >= range[1])
        return false;
    pick = {hole, j, static_cast<std::int32_t>(row)};
    return true;
}

} // namespace sections
