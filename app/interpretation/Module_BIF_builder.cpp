// Fault bodies from a trace stepped down its dip (see Module_BIF_builder.h).
#include "app/interpretation/Module_BIF_builder.h"

#include <cmath>
#include <stdexcept>

#include "common/foundation/UTIL_numeric.h"

namespace Module_BIF_builder {

namespace {

constexpr double kDegree = 0.017453292;
constexpr double kRadian = 57.29577951308232;

// Bounds-checked access for the functions that report a bad index by throwing.
// BIF_calculate_body_section makes its own range test and returns quietly instead.
InterpretationBodyFeature& element(std::vector<InterpretationBodyFeature>& features, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= features.size())
        throw std::out_of_range("body feature " + std::to_string(index) + " is not in the table");
    return features[static_cast<std::size_t>(index)];
}

// Limits the dip in place, so the caller's stored value changes too. The range 1 to 179 keeps
// sin(dip) above 0, which the cotangent step in BIF_calculate_body_section divides by.
float clamp_dip(float& dip) {
    if (dip < 1.0f)
        dip = 1.0f;
    else if (dip > 179.0f)
        dip = 179.0f;
    return dip;
}

// True when the arrays are long enough for the counts. The highest grid element, at(n, m), is n *
// (m + 1) + m, one less than (n + 1) * (m + 1), so passing here makes all indexes up to point n
// and level m valid.
bool sized(const InterpretationBodyFeature& r) {
    const auto n = static_cast<std::size_t>(r.PointCount), m = static_cast<std::size_t>(r.LevelCount);
    const std::size_t grid = (n + 1) * (m + 1);
    return r.PointCount >= 0 && r.LevelCount >= 0 && r.X.size() > n && r.Y.size() > n && r.Z.size() > n &&
           r.DepthExtent.size() >= grid && r.Thickness.size() >= grid && r.Dip.size() >= grid &&
           r.DipDirection.size() >= grid && r.Section.size() >= grid;
}

} // namespace

std::vector<InterpretationBodyFeature>& body_features() {
    // Starts with one element, so index 0 can be used without growing the table. Growing it may
    // move the elements, so a reference to one should not be kept across a resize.
    static std::vector<InterpretationBodyFeature> table(1);
    return table;
}

void allocate_feature_arrays(std::int32_t index, std::vector<InterpretationBodyFeature>& features,
                             std::int32_t level_count, std::int32_t point_count, const std::vector<double>& xs,
                             const std::vector<double>& ys, float dip, float z, float depth_extent, float thickness) {
    InterpretationBodyFeature& r = element(features, index);
    // Points are read from 1 to point_count, so each vector needs point_count + 1 elements. The
    // test comes before the reset below, so a call that throws here leaves the old feature as it
    // was.
    if (point_count < 0 || level_count < 0 || xs.size() <= static_cast<std::size_t>(point_count) ||
        ys.size() <= static_cast<std::size_t>(point_count))
        throw std::out_of_range("the trace holds fewer points than its count");
    // Drops everything the element held. xs and ys must not be the element's own X and Y, which
    // are emptied here before they are read.
    r = InterpretationBodyFeature{};
    r.PointCount = point_count;
    r.LevelCount = level_count;
    const auto n = static_cast<std::size_t>(point_count);
    const std::size_t grid = (n + 1) * static_cast<std::size_t>(level_count + 1);
    r.X.assign(n + 1, 0.0);
    r.Y.assign(n + 1, 0.0);
    r.Z.assign(n + 1, 0.0f);
    r.DepthExtent.assign(grid, 0.0f);
    r.Thickness.assign(grid, 0.0f);
    r.Dip.assign(grid, 0.0f);
    r.DipDirection.assign(grid, 0.0f);
    r.Section.assign(grid, BodySectionPoint{});
    // Without a level 1 there is no slot for the per-level values: at(i, 1) would fall in the next
    // point's row. The counts are set but the trace stays at zero.
    if (level_count < 1) return;
    float previous = 0.0f, current = 0.0f;
    for (std::int32_t i = 1; i <= point_count; ++i) {
        r.X[static_cast<std::size_t>(i)] = xs[static_cast<std::size_t>(i)];
        r.Y[static_cast<std::size_t>(i)] = ys[static_cast<std::size_t>(i)];
        r.Z[static_cast<std::size_t>(i)] = z;
        r.DepthExtent[r.at(i, 1)] = depth_extent;
        r.Thickness[r.at(i, 1)] = thickness;
        r.Dip[r.at(i, 1)] = dip;
        // Point i looks ahead to the segment i to i + 1, so current is the angle of the segment
        // after the point and previous that of the one before.
        if (i < point_count) {
            const double dx = xs[static_cast<std::size_t>(i + 1)] - xs[static_cast<std::size_t>(i)];
            const double dy = ys[static_cast<std::size_t>(i + 1)] - ys[static_cast<std::size_t>(i)];
            const double length = std::sqrt(dx * dx + dy * dy);
            if (length > 0.0) {
                double q = -dx / length;
                // The arguments are the east and north parts of the segment's right-hand normal,
                // (dy, -dx) / length. A segment due north, dx = 0 and dy = 10, gives (1, 0), a dip
                // to the east.
                current = static_cast<float>(UTIL::vector_angle(dy / length, q) * kRadian);
            } else {
                // Two equal points have no direction, so the last segment's angle is carried on,
                // or 0 when the trace starts with them.
                current = i == 1 ? 0.0f : previous;
            }
        }
        // The end points have one segment each, so both angles are made equal and the mean is that
        // segment's own angle.
        if (i == 1) previous = current;
        if (i == point_count) current = previous;
        // A plain average would fail at the wrap: 170 and -170 would give 0, the opposite of the
        // wanted 180.
        r.DipDirection[r.at(i, 1)] = static_cast<float>(UTIL::mean_angle_degrees(current, previous));
        previous = current;
    }
    // Level 1 is copied down to the other levels. Level 0 of these four arrays stays 0, which is
    // why the section code takes the top's angles and thickness from level 1.
    for (std::int32_t i = 1; i <= point_count; ++i)
        for (std::int32_t j = 2; j <= level_count; ++j) {
            r.DepthExtent[r.at(i, j)] = r.DepthExtent[r.at(i, 1)];
            r.Thickness[r.at(i, j)] = r.Thickness[r.at(i, 1)];
            r.Dip[r.at(i, j)] = r.Dip[r.at(i, 1)];
            r.DipDirection[r.at(i, j)] = r.DipDirection[r.at(i, 1)];
        }
}

// Works in four passes: lay out the columns down the dip, store the direction to the next point at
// each level, turn the directions into mitred normals, then place the two edges. Each pass reads
// what the one before left in Section. Status is 0 on the early returns as well, which leave
// Section untouched.
void BIF_calculate_body_section(std::int32_t index, std::vector<InterpretationBodyFeature>& features,
                                std::int32_t& status) {
    status = 0;
    if (index < 0 || static_cast<std::size_t>(index) >= features.size()) return;
    InterpretationBodyFeature& r = features[static_cast<std::size_t>(index)];
    if (!sized(r)) return;  // counts and arrays disagree: nothing to compute
    const std::int32_t n = r.PointCount, m = r.LevelCount;
    const auto k = static_cast<float>(kDegree);
    for (std::int32_t i = 1; i <= n; ++i) {
        double x = r.X[static_cast<std::size_t>(i)], y = r.Y[static_cast<std::size_t>(i)];
        float z = r.Z[static_cast<std::size_t>(i)];
        // Fills the angles of level j from the feature values of level `from`; the two differ just
        // for the top, which borrows level 1.
        const auto set_angles = [&](std::int32_t j, std::int32_t from) {
            BodySectionPoint& s = r.Section[r.at(i, j)];
            const float azimuth = r.DipDirection[r.at(i, from)] * k;
            s.SinAzimuth = std::sin(azimuth);
            s.CosAzimuth = std::cos(azimuth);
            const float dip = clamp_dip(r.Dip[r.at(i, from)]) * k;
            s.SinDip = std::sin(dip);
            s.CosDip = std::cos(dip);
        };
        if (m >= 1) set_angles(0, 1);
        BodySectionPoint& top = r.Section[r.at(i, 0)];
        top.X = x;
        top.Y = y;
        top.Z = z;
        for (std::int32_t j = 1; j <= m; ++j) {
            set_angles(j, j);
            BodySectionPoint& s = r.Section[r.at(i, j)];
            // Horizontal run for a vertical drop. With extent 100, dip 60 and azimuth 90, step is
            // about 57.7, so x grows by 57.7, y stays and z falls by 100. Above 90 degrees the
            // cosine is negative and the column leans the other way.
            const float step = r.DepthExtent[r.at(i, j)] * s.CosDip / s.SinDip;
            x += step * s.SinAzimuth;
            y += step * s.CosAzimuth;
            z -= r.DepthExtent[r.at(i, j)];
            s.X = x;
            s.Y = y;
            s.Z = z;
        }
    }
    if (n < 1) return;
    // For now OffsetX and OffsetY hold the unit direction to the next point at the same level, not
    // an offset; the next pass replaces them. Point n has no next point and is handled there.
    for (std::int32_t i = 1; i < n; ++i)
        for (std::int32_t j = 0; j <= m; ++j) {
            BodySectionPoint& a = r.Section[r.at(i, j)];
            const BodySectionPoint& b = r.Section[r.at(i + 1, j)];
            const double dx = b.X - a.X, dy = b.Y - a.Y;
            const auto length = static_cast<float>(std::sqrt(dx * dx + dy * dy));
            if (length > 0.0f) {
                a.OffsetX = static_cast<float>(dx / length);
                a.OffsetY = static_cast<float>(dy / length);
            }
        }
    for (std::int32_t j = 0; j <= m; ++j) {
        BodySectionPoint& first = r.Section[r.at(1, j)];
        float tx = first.OffsetX, ty = first.OffsetY;  // the direction of the segment before the next point
        // Turning (tx, ty) a quarter left gives (-ty, tx): a line going north, (0, 1), gets (-1,
        // 0), to the west.
        first.OffsetX = -ty;
        first.OffsetY = tx;
        if (n < 2) continue;
        for (std::int32_t i = 2; i < n; ++i) {
            BodySectionPoint& s = r.Section[r.at(i, j)];
            // Saved before the slot is overwritten with the normal, because the next point needs
            // this direction as its incoming one.
            const float cx = s.OffsetX, cy = s.OffsetY;
            // The mean of the two segments' left normals points along the bisector of the corner.
            float bx = -(ty + cy) / 2.0f, by = (tx + cx) / 2.0f;
            const float big_b = std::sqrt(bx * bx + by * by);
            // The line nearly doubles back, so the bisector is unreliable and the mitre could
            // exceed about 100 times the half thickness. The incoming segment's plain normal is
            // used.
            if (big_b < 0.01f) {
                s.OffsetX = -ty;
                s.OffsetY = tx;
            } else {
                bx /= big_b;
                by /= big_b;
                // Cosine of half the turn. Dividing by it lengthens the offset so that the edge
                // keeps half the thickness from both segments. North then east gives the bisector
                // (-0.707, 0.707), c = 0.707 and the offset (-1, 1).
                const float c = std::fabs(-bx * cy + by * cx);
                if (c > 0.0f) {
                    s.OffsetX = bx / c;
                    s.OffsetY = by / c;
                }
            }
            tx = cx;
            ty = cy;
        }
        BodySectionPoint& last = r.Section[r.at(n, j)];
        last.OffsetX = -ty;
        last.OffsetY = tx;
    }
    for (std::int32_t i = 1; i <= n; ++i) {
        float half = 0.0f;
        for (std::int32_t j = 0; j <= m; ++j) {
            // Level j takes the thickness of level j + 1, and the bottom keeps the last one.
            // Thicknesses 10 and 20 at levels 1 and 2 give halves of 5, 10 and 10 for levels 0 to
            // 2.
            if (j < m) half = r.Thickness[r.at(i, j + 1)] / 2.0f;
            BodySectionPoint& s = r.Section[r.at(i, j)];
            s.X1 = s.X + half * s.OffsetX;
            s.Y1 = s.Y + half * s.OffsetY;
            s.X2 = s.X - half * s.OffsetX;
            s.Y2 = s.Y - half * s.OffsetY;
        }
    }
}

void count_body_facets(std::int32_t index, std::int32_t first_point, std::int32_t last_point, bool omit_bottom,
                       std::int32_t& vertex_count, std::int32_t& facet_count) {
    InterpretationBodyFeature& r = element(body_features(), index);
    const std::int32_t d = last_point - first_point + 1;
    const std::int32_t m = r.LevelCount;
    if (r.Thickness.size() <= r.at(1, 1) && m >= 1) throw std::out_of_range("the body has no thickness table");
    // The first point's level 1 thickness decides for the whole body, even when first_point is
    // greater than 1.
    const bool slab = m >= 1 && r.Thickness[r.at(1, 1)] > 0.0f;
    if (slab) {
        // The terms are top, bottom, two ends and two sides. With d = 3, m = 2 and the bottom
        // kept, that is 6 + 6 + 12 + 18 = 42 vertices and 4 + 4 + 8 + 16 = 32 facets.
        vertex_count = 2 * d + (omit_bottom ? 0 : 2 * d) + 4 * (m + 1) + 2 * d * (m + 1);
        facet_count = 2 * (d - 1) + (omit_bottom ? 0 : 2 * (d - 1)) + 4 * m + 4 * m * (d - 1);
    } else {
        vertex_count = d * (m + 1);
        facet_count = 2 * m * (d - 1);
    }
}

void build_body_from_feature(std::int32_t index, std::int32_t first_point, std::int32_t last_point, bool omit_bottom,
                             std::int32_t& vertex_count, std::int32_t& facet_count, std::vector<std::int32_t>& facets,
                             std::vector<double>& vertices) {
    std::int32_t vertices_wanted = 0, facets_wanted = 0;
    count_body_facets(index, first_point, last_point, omit_bottom, vertices_wanted, facets_wanted);
    const InterpretationBodyFeature& r = element(body_features(), index);
    if (!sized(r) || first_point < 1 || last_point > r.PointCount || last_point < first_point)
        throw std::out_of_range("the body's points do not cover the points asked for");
    // Sized exactly from the counts, and the lambdas below write by index without a check. A
    // change to what a face emits must be matched in count_body_facets.
    vertices.assign(3 * static_cast<std::size_t>(std::max(vertices_wanted, 0)), 0.0);
    facets.assign(3 * static_cast<std::size_t>(std::max(facets_wanted, 0)), 0);
    // From here both counts are running cursors: the next free vertex and facet number, and at the
    // end the totals.
    vertex_count = 0;
    facet_count = 0;
    const std::int32_t d = last_point - first_point + 1, m = r.LevelCount;
    const auto vertex = [&](const BodySectionPoint& s, int edge) {
        const auto at = 3 * static_cast<std::size_t>(vertex_count++);
        vertices[at] = edge == 1 ? s.X1 : s.X2;
        vertices[at + 1] = edge == 1 ? s.Y1 : s.Y2;
        vertices[at + 2] = s.Z;
    };
    const auto facet = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
        const auto at = 3 * static_cast<std::size_t>(facet_count++);
        facets[at] = a;
        facets[at + 1] = b;
        facets[at + 2] = c;
    };
    const auto section = [&](std::int32_t k, std::int32_t j) -> const BodySectionPoint& {
        return r.Section[r.at(first_point + k, j)];
    };
    // Each point adds a pair, edge 1 then edge 2, so v and v + 1 lie at one point and v + 2 and v
    // + 3 at the next. The top winds counter-clockwise seen from above; the bottom is reversed so
    // that it faces down.
    const auto level_face = [&](std::int32_t j, bool bottom) {
        const std::int32_t b = vertex_count;
        for (std::int32_t k = 0; k < d; ++k) {
            vertex(section(k, j), 1);
            vertex(section(k, j), 2);
        }
        for (std::int32_t k = 0; k <= d - 2; ++k) {
            const std::int32_t v = b + 2 * k;
            if (!bottom) {
                facet(v, v + 1, v + 2);
                facet(v + 2, v + 1, v + 3);
            } else {
                facet(v, v + 2, v + 1);
                facet(v + 1, v + 2, v + 3);
            }
        }
    };
    // Pairs run down the column at one point. The winding faces back along the trace at the start
    // and forward at the end, outward from the slab in both cases.
    const auto end_face = [&](std::int32_t k, bool start) {
        const std::int32_t b = vertex_count;
        for (std::int32_t j = 0; j <= m; ++j) {
            vertex(section(k, j), 1);
            vertex(section(k, j), 2);
        }
        for (std::int32_t j = 0; j <= m - 1; ++j) {
            const std::int32_t v = b + 2 * j;
            if (start) {
                facet(v, v + 2, v + 1);
                facet(v + 1, v + 2, v + 3);
            } else {
                facet(v, v + 1, v + 2);
                facet(v + 2, v + 1, v + 3);
            }
        }
    };
    const auto side = [&](int edge) {
        const std::int32_t b = vertex_count;
        for (std::int32_t k = 0; k < d; ++k)
            for (std::int32_t j = 0; j <= m; ++j) vertex(section(k, j), edge);
        for (std::int32_t k = 0; k <= d - 2; ++k)
            for (std::int32_t j = 0; j <= m - 1; ++j) {
                // Vertices are stored column by column, so v + 1 is one level down and v + m + 1
                // is the next point at the same level. The two edges wind oppositely so that each
                // faces away from the slab.
                const std::int32_t v = b + k * (m + 1) + j;
                if (edge == 1) {
                    facet(v, v + m + 1, v + 1);
                    facet(v + 1, v + m + 1, v + m + 2);
                } else {
                    facet(v, v + 1, v + m + 1);
                    facet(v + m + 1, v + 1, v + m + 2);
                }
            }
    };
    // Must stay the same test as in count_body_facets, or the arrays would not fit the faces
    // written.
    const bool slab = m >= 1 && r.Thickness[r.at(1, 1)] > 0.0f;
    if (slab) {
        level_face(0, false);
        if (!omit_bottom) level_face(m, true);
        end_face(0, true);
        end_face(d - 1, false);
        side(1);
    }
    // Closes the slab, or is the whole sheet when the first thickness is not above 0; omit_bottom
    // then has no effect.
    side(2);
}

} // namespace Module_BIF_builder
