#include "app/graphics/Module_triangulate.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

#include "platform/UiServices.h"
#include "quantrel.h"

namespace Module_triangulate {

namespace {

constexpr const char* kTriangulationFault = "An error occurred while creating the triangulation: ";
constexpr const char* kPolygonFault = "An error occurred while checking the validity of the polygon: ";
constexpr const char* kSubscript = "Subscript out of range";

// Tolerance of the circumcircle test: a single-precision constant, widened.
constexpr double kCircleTolerance = static_cast<double>(1e-6f);
// Dead band of the turn test, in squared coordinate units.
constexpr double kTurnDeadBand = 1e-6;
// A last vertex closer than this to the first closes the outline.
constexpr double kClosingDistance = 0.00001;

void show_fault(const char* prefix, const std::exception& fault) {
    platform::ui().message_box(std::string(prefix) + fault.what(), platform::vbOKOnly, "");
}

// The numeric library's collinearity rule for its first three nodes: point 0 lies
// on the line through points 1 and 2 when it is "left of or on" the line taken in
// both directions, with the products formed exactly as the library forms them.
bool left_of_or_on(double x1, double y1, double x2, double y2, double x0, double y0) {
    return (x2 - x1) * (y0 - y1) >= (x0 - x1) * (y2 - y1);
}
bool collinear(double x1, double y1, double x2, double y2, double x0, double y0) {
    return left_of_or_on(x1, y1, x2, y2, x0, y0) && left_of_or_on(x2, y2, x1, y1, x0, y0);
}

// Nodes handed to the numeric library: their coordinates and, for each, the
// caller's 1-based point number.
struct Nodes {
    std::vector<double> x, y;
    std::vector<int32_t> point;
};

// Points first..last of (x, y), each place once (a point that coincides exactly
// with an earlier one is left out), ordered so that the first three do not lie on
// one line. Empty when fewer than three distinct points exist or all lie on a line.
Nodes distinct_nodes(int32_t first, int32_t last, const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<int32_t> order(static_cast<size_t>(last - first + 1));
    std::iota(order.begin(), order.end(), first);
    const auto X = [&](int32_t p) { return x[static_cast<size_t>(p - 1)]; };
    const auto Y = [&](int32_t p) { return y[static_cast<size_t>(p - 1)]; };
    // Sort by place, the earlier point first among equals, and keep the first of each place.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return X(a) < X(b) || (X(a) == X(b) && Y(a) < Y(b));
    });
    std::vector<int32_t> kept;
    for (size_t i = 0; i < order.size(); ++i)
        if (i == 0 || X(order[i]) != X(order[i - 1]) || Y(order[i]) != Y(order[i - 1])) kept.push_back(order[i]);
    // Back to input order, so that the result does not depend on the sort.
    std::sort(kept.begin(), kept.end());

    Nodes nodes;
    if (kept.size() < 3) return nodes;
    size_t third = 2;
    while (third < kept.size() &&
           collinear(X(kept[0]), Y(kept[0]), X(kept[1]), Y(kept[1]), X(kept[third]), Y(kept[third])))
        ++third;
    if (third == kept.size()) return nodes;
    std::rotate(kept.begin() + 2, kept.begin() + static_cast<std::ptrdiff_t>(third),
                kept.begin() + static_cast<std::ptrdiff_t>(third) + 1);
    for (const int32_t p : kept) {
        nodes.x.push_back(X(p));
        nodes.y.push_back(Y(p));
        nodes.point.push_back(p);
    }
    return nodes;
}

// The Delaunay triangles of the nodes as triples of the callers' point numbers,
// clockwise. Throws with the library's status on a failure.
std::vector<int32_t> delaunay_clockwise(const Nodes& nodes) {
    const int32_t n = static_cast<int32_t>(nodes.point.size());
    const size_t entries = static_cast<size_t>(6 * n - 12 > 6 ? 6 * n - 12 : 6);
    std::vector<int32_t> list(entries), lptr(entries), lend(static_cast<size_t>(n));
    std::vector<double> w(static_cast<size_t>(n), 0.0);
    int32_t lnew = 0, ier = 0;
    TRMESH8(&n, nodes.x.data(), nodes.y.data(), w.data(), list.data(), lptr.data(), lend.data(), &lnew, &ier);
    if (ier != 0) throw std::runtime_error("the point set could not be triangulated (status " + std::to_string(ier) + ")");

    const int32_t ncc = 0, nrow = 3;
    int32_t lcc = 0, lct = 0, nt = 0;
    std::vector<int32_t> ltri(static_cast<size_t>(3 * std::max(1, 2 * n - 5)));
    TRLIST(&ncc, &lcc, &n, list.data(), lptr.data(), lend.data(), &nrow, &nt, ltri.data(), &lct, &ier);
    if (ier != 0) throw std::runtime_error("the triangles could not be listed (status " + std::to_string(ier) + ")");

    std::vector<int32_t> faces;
    faces.reserve(static_cast<size_t>(3 * nt));
    for (int32_t t = 0; t < nt; ++t) {
        const auto corner = [&](int r) { return nodes.point[static_cast<size_t>(ltri[static_cast<size_t>(3 * t + r)] - 1)]; };
        // The library lists counter-clockwise; the callers take faces clockwise.
        faces.push_back(corner(0));
        faces.push_back(corner(2));
        faces.push_back(corner(1));
    }
    return faces;
}

} // namespace

void triangulate_points(int32_t n, std::vector<double>& x, std::vector<double>& y, int16_t keep_corners,
                        int32_t& face_count, std::vector<int32_t>& faces, int32_t& status) {
    try {
        if (n < 1) {
            face_count = 0;
            return;
        }
        if (x.size() < static_cast<size_t>(n) || y.size() < static_cast<size_t>(n)) throw std::out_of_range(kSubscript);

        // Bounding box of the points, and the margin of the corner points.
        double xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
        for (int32_t i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(i);
            if (!std::isfinite(x[k]) || !std::isfinite(y[k]))
                throw std::domain_error("point " + std::to_string(i + 1) + " has no valid coordinates");
            xmin = std::min(xmin, x[k]);
            xmax = std::max(xmax, x[k]);
            ymin = std::min(ymin, y[k]);
            ymax = std::max(ymax, y[k]);
        }
        const double m = std::max(xmax - xmin, ymax - ymin) / 4;

        // The corner points stay in the caller's arrays at n + 1 .. n + 4.
        const size_t with_corners = static_cast<size_t>(n) + 4;
        if (x.size() < with_corners) x.resize(with_corners, 0.0);
        if (y.size() < with_corners) y.resize(with_corners, 0.0);
        const size_t c = static_cast<size_t>(n);
        x[c] = xmin - m, y[c] = ymin - m;
        x[c + 1] = xmin - m, y[c + 1] = ymax + m;
        x[c + 2] = xmax + m, y[c + 2] = ymin - m;
        x[c + 3] = xmax + m, y[c + 3] = ymax + m;

        std::vector<int32_t> result;
        if (keep_corners != 0 && m == 0) {
            // No extent: the corners sit on the points, and the enclosing box is its
            // two (flat) starting faces.
            result = {n + 1, n + 2, n + 3, n + 3, n + 2, n + 4};
        } else {
            const Nodes nodes = distinct_nodes(1, keep_corners != 0 ? n + 4 : n, x, y);
            if (!nodes.point.empty()) result = delaunay_clockwise(nodes);
        }

        const int32_t count = static_cast<int32_t>(result.size() / 3);
        if (result.size() > faces.size()) {
            // Fill what the table holds, then fail as an index beyond it would.
            std::copy(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(faces.size() / 3 * 3), faces.begin());
            face_count = static_cast<int32_t>(faces.size() / 3);
            throw std::out_of_range(kSubscript);
        }
        std::copy(result.begin(), result.end(), faces.begin());
        face_count = count;
    } catch (const std::exception& fault) {
        show_fault(kTriangulationFault, fault);
        status = -1;
    }
}

bool in_circumcircle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3,
                     double& centre_x, double& centre_y, double& squared_radius) {
    const double e = kCircleTolerance;
    if (!(squared_radius > 0)) {
        if (std::fabs(y1 - y2) < e && std::fabs(y2 - y3) < e) return false; // flat: never holds a point
        const double mx12 = (x1 + x2) / 2, my12 = (y1 + y2) / 2;
        const double mx23 = (x2 + x3) / 2, my23 = (y2 + y3) / 2;
        double cx = 0, cy = 0;
        if (std::fabs(y2 - y1) < e) {
            // Edge 1-2 horizontal: its bisector is vertical.
            cx = mx12;
            const double s23 = -(x3 - x2) / (y3 - y2);
            cy = my23 + s23 * (cx - mx23);
        } else {
            const double s12 = -(x2 - x1) / (y2 - y1);
            if (std::fabs(y3 - y2) < e) {
                cx = mx23;
                cy = my12 + s12 * (cx - mx12);
            } else {
                const double s23 = -(x3 - x2) / (y3 - y2);
                if (std::fabs(s12 - s23) > e) {
                    cx = (my23 - my12 + s12 * mx12 - s23 * mx23) / (s12 - s23);
                    cy = my12 + s12 * (cx - mx12);
                } else {
                    // Bisectors parallel within the tolerance: the centroid stands in.
                    cx = (x1 + x2 + x3) / 3;
                    cy = (y1 + y2 + y3) / 3;
                }
            }
        }
        centre_x = cx;
        centre_y = cy;
        squared_radius = (x2 - cx) * (x2 - cx) + (y2 - cy) * (y2 - cy);
    }
    const double dx = px - centre_x, dy = py - centre_y;
    return dx * dx + dy * dy <= squared_radius;
}

// ---- polygon checks ----------------------------------------------------------------

namespace {

// Throws unless the three arrays hold vertices 1..n.
void require_vertices(int32_t n, const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<float>* z) {
    const size_t need = n > 0 ? static_cast<size_t>(n) : 0;
    if (x.size() < need || y.size() < need || (z != nullptr && z->size() < need)) throw std::out_of_range(kSubscript);
}

} // namespace

void check_polygon_validity(int32_t& n, std::vector<double>& x, std::vector<double>& y, std::vector<float>& z,
                            int32_t& status) {
    try {
        status = 0;
        check_polygon_orientation(n, x, y, z, status);
        if (status < 0) {
            status = -1;
            return;
        }
        remove_collinear_first_corner(n, x, y, z, status);
    } catch (const std::exception& fault) {
        show_fault(kPolygonFault, fault);
    }
}

void check_polygon_orientation(int32_t& n, std::vector<double>& x, std::vector<double>& y, std::vector<float>& z,
                               int32_t& status) {
    try {
        if (n >= 1) {
            require_vertices(n, x, y, &z);
            const size_t last = static_cast<size_t>(n - 1);
            const double dx = x[last] - x[0], dy = y[last] - y[0];
            if (std::sqrt(dx * dx + dy * dy) < kClosingDistance) --n;
        }
        if (n < 3) {
            status = -1;
            return;
        }
        const int32_t turn = polygon_orientation(n, x, y);
        if (turn == kStraight) {
            status = -1;
            return;
        }
        if (turn == kCounterClockwise) {
            for (int32_t i = 1; i <= n / 2; ++i) {
                const size_t a = static_cast<size_t>(i - 1), b = static_cast<size_t>(n - i);
                std::swap(x[a], x[b]);
                std::swap(y[a], y[b]);
                std::swap(z[a], z[b]);
            }
        }
        status = 0;
    } catch (const std::exception& fault) {
        show_fault(kPolygonFault, fault);
    }
}

int32_t polygon_orientation(int32_t n, const std::vector<double>& x, const std::vector<double>& y) {
    if (n < 3) return kStraight;
    require_vertices(n, x, y, nullptr);
    // Bounding box and its centre, held in single precision.
    float xmin = static_cast<float>(x[0]), xmax = xmin;
    float ymin = static_cast<float>(y[0]), ymax = ymin;
    for (int32_t i = 1; i < n; ++i) {
        const float xi = static_cast<float>(x[static_cast<size_t>(i)]);
        const float yi = static_cast<float>(y[static_cast<size_t>(i)]);
        xmin = std::min(xmin, xi);
        xmax = std::max(xmax, xi);
        ymin = std::min(ymin, yi);
        ymax = std::max(ymax, yi);
    }
    const double xc = static_cast<float>((xmin + xmax) / 2.0f);
    const double yc = static_cast<float>((ymin + ymax) / 2.0f);
    // Twice the signed area about the centre, in double precision.
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        const size_t a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % n);
        sum += (x[a] - xc) * (y[b] - yc) - (x[b] - xc) * (y[a] - yc);
    }
    if (sum > 0) return kCounterClockwise;
    if (sum < 0) return kClockwise;
    return kStraight;
}

void remove_collinear_first_corner(int32_t& n, std::vector<double>& x, std::vector<double>& y,
                                   std::vector<float>& z, int32_t& status) {
    try {
        for (;;) {
            if (n < 3) throw std::out_of_range(kSubscript);
            require_vertices(n, x, y, &z);
            if (orientation(x[2], y[2], x[0], y[0], x[1], y[1]) == kClockwise ||
                orientation(x[2], y[2], x[1], y[1], x[0], y[0]) == kClockwise) {
                status = 0;
                return;
            }
            if (n <= 3) {
                status = -1;
                return;
            }
            // Vertex 2 lies on the line: remove it, the rest moving down one place.
            for (size_t i = 1; i + 1 < static_cast<size_t>(n); ++i) {
                x[i] = x[i + 1];
                y[i] = y[i + 1];
                z[i] = z[i + 1];
            }
            --n;
        }
    } catch (const std::exception& fault) {
        show_fault(kPolygonFault, fault);
    }
}

int32_t orientation(double ax, double ay, double bx, double by, double cx, double cy) {
    const double v = (ay - by) * (cx - bx) - (cy - by) * (ax - bx);
    if (v > kTurnDeadBand) return kCounterClockwise;
    if (v < -kTurnDeadBand) return kClockwise;
    return kStraight;
}

} // namespace Module_triangulate
