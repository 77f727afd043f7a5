// The point-in-body tester (see PointInBodyTester.h): vertical crossings through a
// plan index of the triangles.
#include "app/modelling/PointInBodyTester.h"

#include <algorithm>
#include <cmath>

namespace modelling {

namespace {

bool registered = false;

struct PlanPoint {
    double x, y, z;
};

// The side of (px, py) from the directed edge u -> v, positive to its left. The
// product is formed with the ends in one fixed order (the lower x first, then the
// lower y), so both triangles beside an edge get the same magnitude.
double edge_side(const PlanPoint& u, const PlanPoint& v, double px, double py) {
    const bool swapped = v.x < u.x || (v.x == u.x && v.y < u.y);
    const PlanPoint& s = swapped ? v : u;
    const PlanPoint& t = swapped ? u : v;
    const double value = (t.x - s.x) * (py - s.y) - (t.y - s.y) * (px - s.x);
    return swapped ? -value : value;
}

// Whether an edge of an anticlockwise triangle is a top or left edge, the edges
// whose points the triangle owns.
bool top_left(const PlanPoint& u, const PlanPoint& v) { return v.y < u.y || (v.y == u.y && v.x < u.x); }

bool owns(double side, const PlanPoint& u, const PlanPoint& v) { return side > 0.0 || (side == 0.0 && top_left(u, v)); }

class Tester final : public PointInBodyTester {
public:
    std::int32_t set_body(std::int32_t vertex_count, std::span<const double> vertices, std::int32_t face_count,
                          std::span<const std::int32_t> faces) override {
        points_.clear();
        triangles_.clear();
        bucket_start_.clear();
        bucket_items_.clear();
        columns_ = rows_ = 0;
        if (vertex_count < 1 || face_count < 1) return -1;
        const std::size_t n = static_cast<std::size_t>(vertex_count);
        const std::size_t m = static_cast<std::size_t>(face_count);
        if (vertices.size() < 3 * n || faces.size() < 3 * m) return -1;
        for (std::size_t i = 0; i < 3 * n; ++i)
            if (!std::isfinite(vertices[i])) return -1;
        for (std::size_t i = 0; i < 3 * m; ++i)
            if (faces[i] < 0 || faces[i] >= vertex_count) return -1;

        // Plan coordinates from the centre of the vertices' box, so that
        // coordinates in the millions keep their precision.
        double xlo = vertices[0], xhi = xlo, ylo = vertices[1], yhi = ylo;
        for (std::size_t i = 0; i < n; ++i) {
            xlo = std::min(xlo, vertices[3 * i]);
            xhi = std::max(xhi, vertices[3 * i]);
            ylo = std::min(ylo, vertices[3 * i + 1]);
            yhi = std::max(yhi, vertices[3 * i + 1]);
        }
        origin_x_ = (xlo + xhi) / 2;
        origin_y_ = (ylo + yhi) / 2;
        points_.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            points_[i] = {vertices[3 * i] - origin_x_, vertices[3 * i + 1] - origin_y_, vertices[3 * i + 2]};

        // Triangles turned anticlockwise in plan; vertical ones have no crossing.
        triangles_.reserve(m);
        for (std::size_t f = 0; f < m; ++f) {
            std::int32_t a = faces[3 * f], b = faces[3 * f + 1], c = faces[3 * f + 2];
            const PlanPoint &pa = points_[static_cast<std::size_t>(a)], &pb = points_[static_cast<std::size_t>(b)],
                            &pc = points_[static_cast<std::size_t>(c)];
            const double area = (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
            if (area == 0.0 || !std::isfinite(area)) continue;
            if (area < 0.0) std::swap(b, c);
            triangles_.push_back({a, b, c});
        }

        // The plan index: about one triangle per bucket.
        low_x_ = xlo - origin_x_;
        low_y_ = ylo - origin_y_;
        const double width = xhi - xlo, height = yhi - ylo;
        const double count = std::max<double>(1.0, static_cast<double>(triangles_.size()));
        const double area = width * height;
        const double side = area > 0.0 ? std::sqrt(area / count) : std::max(width, height) / count;
        constexpr double kMostBuckets = 4096.0;
        columns_ = side > 0.0 ? static_cast<std::int32_t>(std::clamp(std::ceil(width / side), 1.0, kMostBuckets)) : 1;
        rows_ = side > 0.0 ? static_cast<std::int32_t>(std::clamp(std::ceil(height / side), 1.0, kMostBuckets)) : 1;
        step_x_ = width > 0.0 ? width / columns_ : 1.0;
        step_y_ = height > 0.0 ? height / rows_ : 1.0;
        high_x_ = xhi - origin_x_;
        high_y_ = yhi - origin_y_;

        const std::size_t buckets = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
        // Each triangle's span of buckets, then the buckets' lists by a counting
        // sort (triangles in order within a bucket). The tables keep their room
        // from one body to the next.
        spans_.resize(triangles_.size());
        bucket_start_.assign(buckets + 1, 0);
        for (std::size_t k = 0; k < triangles_.size(); ++k) {
            const Triangle& t = triangles_[k];
            const PlanPoint &pa = points_[static_cast<std::size_t>(t.a)], &pb = points_[static_cast<std::size_t>(t.b)],
                            &pc = points_[static_cast<std::size_t>(t.c)];
            Span& span = spans_[k];
            span.i0 = column_of(std::min({pa.x, pb.x, pc.x}));
            span.i1 = column_of(std::max({pa.x, pb.x, pc.x}));
            span.j0 = row_of(std::min({pa.y, pb.y, pc.y}));
            span.j1 = row_of(std::max({pa.y, pb.y, pc.y}));
            for (std::int32_t j = span.j0; j <= span.j1; ++j)
                for (std::int32_t i = span.i0; i <= span.i1; ++i) ++bucket_start_[bucket(i, j) + 1];
        }
        for (std::size_t k = 0; k < buckets; ++k) bucket_start_[k + 1] += bucket_start_[k];
        bucket_items_.resize(static_cast<std::size_t>(bucket_start_[buckets]));
        fill_.assign(bucket_start_.begin(), bucket_start_.end() - 1);
        for (std::size_t k = 0; k < triangles_.size(); ++k) {
            const Span& span = spans_[k];
            for (std::int32_t j = span.j0; j <= span.j1; ++j)
                for (std::int32_t i = span.i0; i <= span.i1; ++i)
                    bucket_items_[static_cast<std::size_t>(fill_[bucket(i, j)]++)] = static_cast<std::int32_t>(k);
        }
        return 0;
    }

    std::int32_t point_inside(double x, double y, double z) override {
        column_crossings(x, y, scratch_);
        return inside_by_crossings(scratch_, z) ? 0 : -1;
    }

    std::int32_t column_crossings(double x, double y, std::vector<double>& crossings) override {
        crossings.clear();
        if (triangles_.empty()) return 0;
        const double px = x - origin_x_, py = y - origin_y_;
        if (!(px >= low_x_ && px <= high_x_ && py >= low_y_ && py <= high_y_)) return 0;
        const std::size_t k = bucket(column_of(px), row_of(py));
        for (std::int64_t s = bucket_start_[k]; s < bucket_start_[k + 1]; ++s) {
            const Triangle& t = triangles_[static_cast<std::size_t>(bucket_items_[static_cast<std::size_t>(s)])];
            const PlanPoint &pa = points_[static_cast<std::size_t>(t.a)], &pb = points_[static_cast<std::size_t>(t.b)],
                            &pc = points_[static_cast<std::size_t>(t.c)];
            const double wc = edge_side(pa, pb, px, py);
            if (!owns(wc, pa, pb)) continue;
            const double wa = edge_side(pb, pc, px, py);
            if (!owns(wa, pb, pc)) continue;
            const double wb = edge_side(pc, pa, px, py);
            if (!owns(wb, pc, pa)) continue;
            const double total = wa + wb + wc;
            if (!(total > 0.0)) continue;
            // A level triangle crosses at its own height exactly (cell centres on
            // horizontal faces are common); others within their corners' range.
            if (pa.z == pb.z && pb.z == pc.z) {
                crossings.push_back(pa.z);
            } else {
                const double z = (wa * pa.z + wb * pb.z + wc * pc.z) / total;
                crossings.push_back(std::clamp(z, std::min({pa.z, pb.z, pc.z}), std::max({pa.z, pb.z, pc.z})));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        return static_cast<std::int32_t>(crossings.size());
    }

private:
    struct Triangle {
        std::int32_t a, b, c;
    };
    // The buckets a triangle's plan box covers: columns i0..i1, rows j0..j1.
    struct Span {
        std::int32_t i0, i1, j0, j1;
    };

    std::int32_t column_of(double px) const {
        const double cell = std::floor((px - low_x_) / step_x_);
        return static_cast<std::int32_t>(std::clamp(cell, 0.0, static_cast<double>(columns_ - 1)));
    }
    std::int32_t row_of(double py) const {
        const double cell = std::floor((py - low_y_) / step_y_);
        return static_cast<std::int32_t>(std::clamp(cell, 0.0, static_cast<double>(rows_ - 1)));
    }
    std::size_t bucket(std::int32_t i, std::int32_t j) const {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(i);
    }

    std::vector<PlanPoint> points_;
    std::vector<Triangle> triangles_;
    double origin_x_ = 0, origin_y_ = 0;
    double low_x_ = 0, low_y_ = 0, high_x_ = 0, high_y_ = 0, step_x_ = 1, step_y_ = 1;
    std::int32_t columns_ = 0, rows_ = 0;
    std::vector<Span> spans_;
    std::vector<std::int64_t> bucket_start_, fill_;
    std::vector<std::int32_t> bucket_items_;
    std::vector<double> scratch_;
};

} // namespace

bool inside_by_crossings(std::span<const double> crossings, double z) {
    // Crossings ascending: those above z are the tail after the last one <= z.
    const auto above = crossings.end() - std::upper_bound(crossings.begin(), crossings.end(), z);
    return above % 2 == 1;
}

std::unique_ptr<PointInBodyTester> make_point_in_body_tester() { return std::make_unique<Tester>(); }

void register_point_in_body_tester() {
    platform::ComponentRegistry::instance().register_factory(kPointInBodyTesterName,
                                                             [] { return make_point_in_body_tester(); });
    registered = true;
}

PointInBodyTester* point_in_body_tester() {
    if (!registered) register_point_in_body_tester();
    return platform::ComponentRegistry::instance().get_as<PointInBodyTester>(kPointInBodyTesterName);
}

} // namespace modelling
