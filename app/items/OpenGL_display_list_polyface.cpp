// Polyface items of OpenGL_display_list: a filled polygon appended to the shared
// MeshBuffer, triangulated by the numeric library as a constrained Delaunay
// triangulation whose constraint curve is the polygon itself, so that a concave
// outline is filled without spilling over its edges.
#include "app/items/OpenGL_display_list_patches.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "app/scene/MeshBuffer.h"
#include "app/scene/WorldDisplay.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace OpenGL_display_list {

namespace {

// Cleans the outline of near-duplicate points, triangulates it and drops triangles with a missing
// height, or lays a fan from the points as given. TRMESH8, ADDCST8 and TRLIST run in that order on
// shared lists, and a non-zero status from one of them ends the call. Triangle corners stay
// 1-based point numbers on this path until they are stored as 0-based faces. Throughout, the
// buffer's vertex_count and face_count are the base of the new columns, so they may be raised only
// after all writes.
constexpr double kMissingHeightLimit = -1e30;
// Points closer than this to the start of their run are dropped.
constexpr float kNearDuplicate = 0.0001f;
// Values TRLIST writes per triangle; the corners are the first three.
constexpr int32_t kListRows = 6;

struct PlaneAxes {
    int first, second, companion;
    bool triangulate;
    // Lets the companion axis count in the duplicate test. Without it, two points of a horizontal
    // polygon that differ only in height count as duplicates.
    bool three_dimensional_distance;
};

PlaneAxes axes_of(int32_t plane, double direction) {
    if (plane == kVerticalPlane)
        return std::fabs(direction) > 0.5 ? PlaneAxes{0, 2, 1, true, false} : PlaneAxes{1, 2, 0, true, false};
    // With this plane more than three points end after the duplicate removal; exactly three still
    // make a triangle.
    if (plane == kNoPlane) return PlaneAxes{0, 1, 2, false, true};
    return PlaneAxes{0, 1, 2, true, false};
}

// `point` counts from 1 and `axis` from 0, so point 2, axis 1 reads index 4.
double coordinate(const std::vector<double>& points, int32_t point, int axis) {
    return points[static_cast<size_t>(3 * (point - 1) + axis)];
}

// Grows the vertex tables to hold `columns` columns, keeping their contents.
void vertex_room(MeshBuffer& m, int32_t columns) {
    // `columns` is the total wanted, used columns included, and the two tables are checked
    // separately because their sizes may differ.
    const size_t size = 3 * static_cast<size_t>(columns);
    if (m.vertices.size() < size) m.vertices.resize(size, 0.0f);
    if (m.vertices_double.size() < size) m.vertices_double.resize(size, 0.0);
    m.vertex_capacity = std::max(m.vertex_capacity, columns);
}

void face_room(MeshBuffer& m, int32_t columns) {
    m.face_rows = 3;
    const size_t size = 3 * static_cast<size_t>(columns);
    if (m.faces.size() < size) m.faces.resize(size, 0);
    m.face_capacity = std::max(m.face_capacity, columns);
}

// Writes point i of `points` as vertex column c of both tables.
void put_vertex(MeshBuffer& m, int32_t c, const std::vector<double>& points, int32_t i, bool convert) {
    const view3d::WorldDisplay& w = view3d::world_display();
    for (int a = 0; a < 3; ++a) {
        const double value = coordinate(points, i, a);
        const size_t at = static_cast<size_t>(3 * (c - 1) + a);
        // The double table keeps the model value whatever `convert` says; only the
        // single-precision table takes display coordinates.
        m.vertices_double[at] = value;
        m.vertices[at] = static_cast<float>(value);
        // A missing height stays missing in display coordinates too.
        if (convert && (a < 2 || m.vertices[at] > static_cast<float>(kMissingHeightLimit)))
            m.vertices[at] = static_cast<float>(view3d::display_coordinate(w, a, value));
    }
}

// Needs n of at least 3. With vertex_count 10 and n = 5 the faces are (10, 11, 12), (10, 12, 13)
// and (10, 13, 14).
void fan(MeshBuffer& m, int32_t n, const std::vector<double>& points, bool convert) {
    vertex_room(m, m.vertex_count + n);
    for (int32_t i = 1; i <= n; ++i) put_vertex(m, m.vertex_count + i, points, i, convert);
    face_room(m, m.face_count + n - 2);
    for (int32_t k = 3; k <= n; ++k) {
        const size_t at = static_cast<size_t>(3 * (m.face_count + k - 3));
        m.faces[at] = m.vertex_count;
        m.faces[at + 1] = m.vertex_count + k - 2;
        m.faces[at + 2] = m.vertex_count + k - 1;
    }
    m.vertex_count += n;
    m.face_count += n - 2;
}

} // namespace

void build_polyface_item(int32_t mode, int32_t plane, double direction, int16_t convert, int32_t& leading,
                         int32_t& count, std::vector<double>& points, int32_t& status) {
    try {
        int32_t n = count;
        if (n < 3) return;
        if (points.size() < 3 * static_cast<size_t>(n)) throw std::out_of_range("Subscript out of range");
        MeshBuffer& m = mesh_buffer();
        if (mode != kTriangulatePolygon) {
            fan(m, n, points, convert != 0);
            return;
        }
        const PlaneAxes axes = axes_of(plane, direction);

        // Near-duplicate points: each is compared with the start of its run; the
        // last point of the polygon is never removed.
        std::vector<char> keep(static_cast<size_t>(n) + 1, 1);
        int32_t removed = 0;
        // Measures in the chosen plane, or in space when the axes ask for it, and returns a single
        // to match the limit it is compared with.
        const auto distance = [&](int32_t a, int32_t b) {
            double sum = 0;
            for (int axis : {axes.first, axes.second, axes.companion}) {
                if (axis == axes.companion && !axes.three_dimensional_distance) continue;
                const double d = coordinate(points, a, axis) - coordinate(points, b, axis);
                sum += d * d;
            }
            return static_cast<float>(std::sqrt(sum));
        };
        // Point i starts a run and j moves on until it is far enough away or is the last point;
        // what lies between is dropped and j starts the next run. For x = 0, 0.00005 and 1 on a
        // line, j stops at 3 and point 2 goes. Setting d to 0 makes the inner loop step at least
        // once, so the outer loop always advances.
        for (int32_t i = 1; i < n;) {
            int32_t j = i;
            float d = 0;
            while (j < n && d < kNearDuplicate) {
                ++j;
                d = distance(j, i);
            }
            for (int32_t r = i + 1; r <= j - 1; ++r) keep[static_cast<size_t>(r)] = 0, ++removed;
            i = j;
        }
        if (removed > 0) {
            // Leaves before the compaction below, so the caller's points and count are still
            // untouched.
            if (n - removed < 3) return;
            // The original `leading` must be kept for the comparison, as `leading` itself shrinks
            // in the loop. With leading 3 and points 2 and 3 removed it ends at 1; compared with
            // the shrunken 2, point 3 would be missed.
            int32_t m_index = 0, first_leading = leading;
            for (int32_t i = 1; i <= n; ++i) {
                if (!keep[static_cast<size_t>(i)]) {
                    if (i <= first_leading) --leading;
                    continue;
                }
                ++m_index;
                // Moving in place works because m_index never exceeds i, so no point is
                // overwritten before it is read. The vector keeps its size; only `count` tells
                // where the valid points end.
                for (int a = 0; a < 3; ++a)
                    points[static_cast<size_t>(3 * (m_index - 1) + a)] = coordinate(points, i, a);
            }
            n = count = m_index;
        }

        // The triangles inside the outline, counter-clockwise in the plane.
        std::vector<int32_t> triangles;  // three 1-based points each
        // Three points skip the library and keep the order they came in.
        if (n == 3) {
            triangles = {1, 2, 3};
        } else {
            if (!axes.triangulate) return;
            std::vector<double> a(static_cast<size_t>(n)), b(static_cast<size_t>(n)), c(static_cast<size_t>(n));
            for (int32_t i = 1; i <= n; ++i) {
                a[static_cast<size_t>(i - 1)] = coordinate(points, i, axes.first);
                b[static_cast<size_t>(i - 1)] = coordinate(points, i, axes.second);
                c[static_cast<size_t>(i - 1)] = coordinate(points, i, axes.companion);
            }
            const size_t entries = 6 * static_cast<size_t>(n + 8);
            std::vector<int32_t> list(entries), lptr(entries), lend(static_cast<size_t>(n + 8));
            // At most 2n - 5 triangles can arise, so there is room to spare: n = 4 gives 25
            // columns for at most 3 triangles.
            std::vector<int32_t> ltri(static_cast<size_t>(kListRows) * static_cast<size_t>(3 * (n + 4) + 1));
            // `leading` points come before the constraint curve, whose first point is therefore
            // leading + 1, counted from 1.
            int32_t lnew = 0, lcc = leading + 1, lct = 0, nt = 0;
            const int32_t ncc = 1, nrow = kListRows;
            TRMESH8(&n, a.data(), b.data(), c.data(), list.data(), lptr.data(), lend.data(), &lnew, &status);
            if (status != 0) return;
            ADDCST8(&ncc, &lcc, &n, a.data(), b.data(), list.data(), lptr.data(), lend.data(), &status);
            if (status != 0) return;
            TRLIST(&ncc, &lcc, &n, list.data(), lptr.data(), lend.data(), &nrow, &nt, ltri.data(), &lct, &status);
            if (status != 0) return;
            // The triangles outside the constraint region come first: inside the polygon.
            nt = lct - 1;
            for (int32_t j = 0; j < nt; ++j)
                for (int r = 0; r < 3; ++r) triangles.push_back(ltri[static_cast<size_t>(kListRows * j + r)]);
        }
        // With three points `status` still holds the caller's value, so the triangle is appended
        // only if that was 0.
        if (status != 0 || triangles.empty()) return;

        vertex_room(m, m.vertex_count + n);
        for (int32_t i = 1; i <= n; ++i) put_vertex(m, m.vertex_count + i, points, i, convert != 0);
        int32_t appended = 0;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            // A corner of 0 or less names no point and would make the lookup below index before
            // the table.
            if (triangles[t] <= 0) continue;
            bool heights = true;
            // The test reads the model heights, as the limit applies to them and not to display
            // coordinates. Axis 2 is the height in vertical planes too.
            for (size_t r = 0; r < 3; ++r) heights = heights && coordinate(points, triangles[t + r], 2) > kMissingHeightLimit;
            if (!heights) continue;
            // Counting only the kept triangles packs the faces without gaps where one was dropped.
            face_room(m, m.face_count + appended + 1);
            for (size_t r = 0; r < 3; ++r)
                m.faces[static_cast<size_t>(3 * (m.face_count + appended)) + r] = triangles[t + r] + m.vertex_count - 1;
            ++appended;
        }
        // Without a face the new vertices are not counted either, and the next polygon writes over
        // them.
        if (appended == 0) return;
        m.vertex_count += n;
        m.face_count += appended;
    } catch (const std::exception& fault) {
        // The counts are raised after the last step that can throw, so a fault leaves them as they
        // were, though `points` and `count` may already have shrunk.
        platform::ui().message_box(std::string("An error occurred while creating the polyface item: ") + fault.what(),
                                   platform::vbOKOnly, "");
        status = -1;
    }
}

} // namespace OpenGL_display_list
