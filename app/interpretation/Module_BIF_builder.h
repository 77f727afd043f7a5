#pragma once
// Module_BIF_builder: fault bodies from a trace line stepped down its dip.
//
// A body is a trace of n points (X east, Y north, Z up) carrying per point and per
// level j = 1..m a vertical depth extent, a thickness, a dip (degrees below the
// horizontal) and a dip direction (azimuth, clockwise from north). Below each trace
// point a column of section points is laid out, level j reached from level j - 1 by
// dropping DepthExtent and stepping DepthExtent cot(Dip) along the dip direction;
// each section point is then offset half the thickness to the left (edge 1) and
// right (edge 2) of the line, mitred at inner points. The grid makes a closed slab
// (top, bottom, two ends, two sides) when the first thickness is above 0, else a
// single sheet. Degrees become radians through 0.017453292.
//
// Arrays are indexed as the algorithm numbers them: points 1..n and levels 0..m,
// element 0 of the point dimension unused. Per point and level (i, j) the element is
// i * (m + 1) + j.
#include <cstdint>
#include <vector>

namespace Module_BIF_builder {

struct BodySectionPoint {
    double X = 0, Y = 0;
    float Z = 0;
    double X1 = 0, Y1 = 0;  // edge 1: left of the direction of the points
    double X2 = 0, Y2 = 0;  // edge 2: right of it
    float SinAzimuth = 0, CosAzimuth = 0;
    float SinDip = 0, CosDip = 0;
    float OffsetX = 0, OffsetY = 0;
};

struct InterpretationBodyFeature {
    std::int32_t PointCount = 0;
    std::int32_t LevelCount = 0;
    std::vector<double> X, Y;                 // 0..n
    std::vector<float> Z;                     // 0..n
    std::vector<float> DepthExtent, Thickness, Dip, DipDirection;  // (0..n, 0..m)
    std::vector<BodySectionPoint> Section;    // (0..n, 0..m)

    std::size_t at(std::int32_t i, std::int32_t j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(LevelCount + 1) + static_cast<std::size_t>(j);
    }
};

// The module's shared table (element 0 is the polyline caller's).
std::vector<InterpretationBodyFeature>& body_features();

// Fills element `index`: the trace from xs, ys (1..point_count), every point's z, and
// every level's dip, depth extent and thickness; the dip direction of each point is
// the right-hand normal of its segments (averaged across the +-180 wrap at inner
// points). std::out_of_range for an index outside the table or short traces.
void allocate_feature_arrays(std::int32_t index, std::vector<InterpretationBodyFeature>& features,
                             std::int32_t level_count, std::int32_t point_count, const std::vector<double>& xs,
                             const std::vector<double>& ys, float dip, float z, float depth_extent, float thickness);
// Computes the section grid of element `index`; dips are clamped to 1..179 and written
// back. Status 0.
void BIF_calculate_body_section(std::int32_t index, std::vector<InterpretationBodyFeature>& features,
                                std::int32_t& status);
// The vertices and facets build_body_from_feature emits for points first..last.
void count_body_facets(std::int32_t index, std::int32_t first_point, std::int32_t last_point, bool omit_bottom,
                       std::int32_t& vertex_count, std::int32_t& facet_count);
// The body of points first..last of element `index` of body_features(): vertices x,
// y, z each, facets of three 0-based vertex numbers each; no vertex is shared between
// faces.
void build_body_from_feature(std::int32_t index, std::int32_t first_point, std::int32_t last_point, bool omit_bottom,
                             std::int32_t& vertex_count, std::int32_t& facet_count, std::vector<std::int32_t>& facets,
                             std::vector<double>& vertices);

} // namespace Module_BIF_builder
