/*
 * Grows, closes, re-picks and undoes a surface of triangles held in a DigitisedPointSet. Points
 * and facets count from 1, so 0 can mean no facet. Once two points exist, a click adds a corner
 * through grow_with_new_point or joins the current edge to a ring point through close_onto_point;
 * both append one facet, enter it in its neighbours' cells, repair the boundary links and choose
 * the next current edge. Picks are decoded first and then selected, which moves the current edge
 * only. delete_last_facet reads the last facet's neighbour cells to undo it, so cells and links
 * must stay in step.
 */
#include "app/sections/FacetGrowth.h"

#include "base/BasicNumbers.h"

#include <cmath>

namespace sections {

namespace {

using Links = std::array<std::int32_t, 2>;

// Columns 1 to 3 hold the corner points and 4 to 6 the facets across edges 1 to 3, so edge + 3
// turns an edge number into its neighbour column.
std::int32_t corner(const DigitisedPointSet& set, std::int32_t face, std::int32_t column) {
    return set.faces[static_cast<std::size_t>(face)][static_cast<std::size_t>(column - 1)];
}
std::int32_t& cell(DigitisedPointSet& set, std::int32_t face, std::int32_t column) {
    return set.faces[static_cast<std::size_t>(face)][static_cast<std::size_t>(column - 1)];
}
// A ring point keeps its next point in column 0 and its previous one in column 1, following the
// direction of the facets' own open edges: after facet (1, 2, 3), point 1 holds {2, 3}. A point
// whose columns are equal has left the ring.
Links& links(DigitisedPointSet& set, std::int32_t p) { return set.boundary_links[static_cast<std::size_t>(p)]; }

// Sets the current edge from the current face and edge number.
void current_edge_from_face(DigitisedPointSet& set) {
    // For facet (1, 2, 3), edge 2 gives start 3 and end 2; edge 3 wraps through 3 % 3 + 1 = 1 and
    // gives start 1 and end 3.
    set.edge_start = corner(set, set.selected_face, set.selected_edge % 3 + 1);
    set.edge_end = corner(set, set.selected_face, set.selected_edge);
}

// Records `face` across the current edge of the current face (nothing for face 0).
void link_current_face(DigitisedPointSet& set, std::int32_t face) {
    // Has to run while selected_face still names the facet grown from, before the selection moves
    // to the new one.
    if (set.selected_face >= 1 && set.selected_face <= set.face_count() && set.selected_edge >= 1 &&
        set.selected_edge <= 3)
        cell(set, set.selected_face, set.selected_edge + 3) = face;
}

// In `l`, the first column holding `from` becomes `to`.
void replace_link(Links& l, std::int32_t from, std::int32_t to) {
    if (l[0] == from)
        l[0] = to;
    else if (l[1] == from)
        l[1] = to;
}
// The first column holding `a` or `b` swaps it for the other.
void swap_link(Links& l, std::int32_t a, std::int32_t b) {
    // Stopping after one swap matters. For a point the new facet encloses, {s, p} becomes {p, p},
    // the equal pair that takes it off the ring; going on would turn the second column back into
    // s.
    for (auto& v : l) {
        if (v == a) {
            v = b;
            return;
        }
        if (v == b) {
            v = a;
            return;
        }
    }
}

bool valid_point(const DigitisedPointSet& set, std::int32_t p) { return p >= 1 && p <= set.point_count(); }

} // namespace

std::int32_t snap_point_index(const DigitisedPointSet& set, const std::array<double, 3>& p, double snap_distance) {
    const std::int32_t n = set.point_count();
    for (std::int32_t i = 1; i <= n; ++i) {
        const auto& q = set.points[static_cast<std::size_t>(i)];
        const double d = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                   (q[2] - p[2]) * (q[2] - p[2]));
        // The rounded distance is what counts: with a snap distance of 5, a distance of 4.5 rounds
        // to 4 and matches, while 4.6 rounds to 5 and does not.
        if (base::Round(d) < snap_distance)
            return i;
    }
    return 0;
}

bool facet_normal(const DigitisedPoint& a, const DigitisedPoint& b, const DigitisedPoint& c,
                  std::array<float, 3>& normal) {
    const double u[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
    const double v[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    // The length of n is twice the triangle's area. Corners running anticlockwise seen from above,
    // such as (0,0), (1,0), (0,1), give z = 1 * -1 - -1 * 0 = -1, a normal pointing down.
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The negated >= refuses a NaN length too. `normal` is then left as the caller set it, which
    // close_onto_point relies on.
    if (!(len >= kDegenerateNormal))
        return false;
    normal = {static_cast<float>(n[0] / len), static_cast<float>(n[1] / len), static_cast<float>(n[2] / len)};
    return true;
}

void start_two_point_segment(DigitisedPointSet& set) {
    set.selected_face = 0;
    set.selected_edge = 1;
    set.edge_start = 1;
    set.edge_end = 2;
}

GrowthResult grow_with_new_point(DigitisedPointSet& set, const DigitisedPoint& point, double snap_distance,
                                 std::int32_t& index) {
    const std::int32_t n = set.point_count();
    if (n < 2) {
        index = set.add_point(point);
        return GrowthResult::added;
    }
    if (n == 2) {
        // The first facet (1, 2, 3): a ring of three, growing next from edge 3 -> 2.
        std::array<float, 3> normal{};
        if (!facet_normal(set.points[1], set.points[2], point, normal))
            return GrowthResult::refused;
        // Slot 0 is a placeholder, so cutting both arrays to one entry makes the facet added next
        // number 1, the value selected below.
        set.faces.resize(1);
        set.face_normals.resize(1);
        set.add_face({1, 2, 3, 0, 0, 0}, normal);
        set.surface_closed = 0;
        index = set.add_point(point);
        links(set, 1) = {2, 3};
        links(set, 2) = {3, 1};
        links(set, 3) = {1, 2};
        set.selected_face = 1;
        set.selected_edge = 2;
        set.edge_start = 3;
        set.edge_end = 2;
        return GrowthResult::added;
    }
    if (snap_point_index(set, {point[0], point[1], point[2]}, snap_distance) != 0)
        return GrowthResult::too_close;
    const std::int32_t s = set.edge_start, e = set.edge_end;
    if (!valid_point(set, s) || !valid_point(set, e))
        return GrowthResult::refused;
    std::array<float, 3> normal{};
    if (!facet_normal(set.points[static_cast<std::size_t>(s)], set.points[static_cast<std::size_t>(e)], point, normal))
        return GrowthResult::refused;
    const std::int32_t np = n + 1;
    // Edge 1 of the new facet lies on the current edge, so column 4 names the facet grown from.
    // From facet (1, 2, 3) with current edge 3 -> 2 this builds (3, 2, 4).
    const std::int32_t f = set.add_face({s, e, np, set.selected_face, 0, 0}, normal);
    link_current_face(set, f);
    index = set.add_point(point);
    // The new point goes between s and e: with s = 3, e = 2 and np = 4, the ring 1-2-3 becomes
    // 1-2-4-3.
    replace_link(links(set, s), e, np);
    replace_link(links(set, e), s, np);
    links(set, np) = {s, e};
    // Edge 2 runs e -> np, so edge_end keeps e and successive new points fan out round it.
    set.selected_face = f;
    set.selected_edge = 2;
    set.edge_start = np;
    return GrowthResult::added;
}

GrowthResult close_onto_point(DigitisedPointSet& set, std::int32_t p) {
    const std::int32_t s = set.edge_start, e = set.edge_end;
    if (set.point_count() < 3 || !valid_point(set, p) || !valid_point(set, s) || !valid_point(set, e))
        return GrowthResult::refused;
    if (p == s || p == e)
        return GrowthResult::refused;
    const Links pl = set.boundary_links[static_cast<std::size_t>(p)];
    // Equal links mean that facets already surround p, leaving no open edge there to close onto.
    if (pl[0] == pl[1])
        return GrowthResult::refused;
    // p must be next to an end of the current edge on the ring; joining to a point further along
    // would split the ring in two.
    if (pl[0] != s && pl[0] != e && pl[1] != s && pl[1] != e)
        return GrowthResult::refused;
    // The facets whose edges run P -> edge_end (i) and edge_start -> P (j).
    std::int32_t i = 0, ei = 0, j = 0, ej = 0;
    const std::int32_t faces = set.face_count();
    // The new facet (s, e, p) runs e -> p and p -> s, so neighbours wound the same way hold these
    // edges as p -> e and s -> p.
    for (std::int32_t k = 1; k <= faces && (i == 0 || j == 0); ++k) {
        for (std::int32_t edge = 1; edge <= 3; ++edge) {
            const std::int32_t a = corner(set, k, edge), b = corner(set, k, edge % 3 + 1);
            if (i == 0 && a == p && b == e) {
                i = k;
                ei = edge;
            }
            if (j == 0 && a == s && b == p) {
                j = k;
                ej = edge;
            }
        }
    }
    if (i == 0 && j == 0)
        return GrowthResult::refused;
    // A cell has room for one neighbour, so an edge already shared cannot take another facet.
    // These tests come before add_face, so that a refusal leaves the set unchanged.
    if (i != 0 && corner(set, i, ei + 3) != 0)
        return GrowthResult::refused;
    if (j != 0 && corner(set, j, ej + 3) != 0)
        return GrowthResult::refused;

    // A degenerate triangle is not refused here: facet_normal then leaves this default in place.
    std::array<float, 3> normal{0.0f, 0.0f, 1.0f};
    facet_normal(set.points[static_cast<std::size_t>(s)], set.points[static_cast<std::size_t>(e)],
                 set.points[static_cast<std::size_t>(p)], normal);
    const std::int32_t nf = set.add_face({s, e, p, set.selected_face, i, j}, normal);
    link_current_face(set, nf);
    if (i != 0)
        cell(set, i, ei + 3) = nf;
    if (j != 0)
        cell(set, j, ej + 3) = nf;
    // With only i found, e holds p and s, ends with an equal pair and leaves the ring, while s and
    // p become neighbours. With both i and j found, all three points leave it.
    swap_link(links(set, s), e, p);
    swap_link(links(set, e), s, p);
    swap_link(links(set, p), e, s);

    // The side p -> s is still open, edge 3 of the new facet. Run backwards it starts at s, which
    // edge_start already holds.
    if (i != 0 && j == 0) {
        set.selected_face = nf;
        set.selected_edge = 3;
        set.edge_end = p;
        return GrowthResult::added;
    }
    if (j != 0 && i == 0) {
        set.selected_face = nf;
        set.selected_edge = 2;
        set.edge_start = p;
        return GrowthResult::added;
    }
    // The gap is filled: carry on from the latest facet that still has an open edge.
    for (std::int32_t k = nf - 1; k >= 1; --k) {
        for (std::int32_t edge = 1; edge <= 3; ++edge) {
            if (corner(set, k, edge + 3) == 0) {
                set.selected_face = k;
                set.selected_edge = edge;
                current_edge_from_face(set);
                return GrowthResult::added;
            }
        }
    }
    set.selected_face = 0;
    set.surface_closed = 1;
    return GrowthResult::closed;
}

bool decode_edge_pick(const DigitisedPointSet& set, std::int32_t node_count, std::int32_t name, EdgePick& pick) {
    if (name == node_count + 1001) {
        // The two-point segment, drawn only while the surface has two points.
        if (set.point_count() < 2)
            return false;
        pick = {0, 1};
        return true;
    }
    // Each facet takes three names, v = 3 * k + e - 1. A v of 7 gives e = 7 % 3 + 1 = 2 and k = (7
    // - 2 + 1) / 3 = 2; a v below 3 would mean facet 0.
    const std::int32_t v = name - node_count - 2000;
    if (v < 3)
        return false;
    const std::int32_t e = v % 3 + 1;
    const std::int32_t k = (v - e + 1) / 3;
    if (k < 1 || k > set.face_count())
        return false;
    pick = {k, e};
    return true;
}

void select_edge(DigitisedPointSet& set, const EdgePick& pick) {
    set.selected_edge = pick.edge;
    set.selected_face = pick.face;
    if (pick.face < 1) {
        set.edge_start = 1;
        set.edge_end = 2;
    } else {
        current_edge_from_face(set);
    }
}

std::int32_t decode_facet_pick(const DigitisedPointSet& set, std::int32_t node_count, std::int32_t name) {
    // One name per facet here, against three in decode_edge_pick: node_count + 2004 is facet 4 in
    // this pass but edge 2 of facet 1 in the other, so the caller must know which pass drew the
    // name.
    const std::int32_t k = name - node_count - 2000;
    return k >= 1 && k <= set.face_count() ? k : 0;
}

bool select_facet(DigitisedPointSet& set, std::int32_t face) {
    if (face < 1 || face > set.face_count())
        return false;
    for (std::int32_t edge = 1; edge <= 3; ++edge) {
        if (corner(set, face, edge + 3) == 0) {
            set.selected_face = face;
            set.selected_edge = edge;
            current_edge_from_face(set);
            return true;
        }
    }
    return false;
}

bool delete_last_facet(DigitisedPointSet& set) {
    const std::int32_t f = set.face_count();
    if (f < 2) {
        set.clear();
    } else {
        // Reopens the edges that earlier facets share with f. The break leaves the column loop
        // only, since f can border several facets.
        for (std::int32_t i = 1; i < f; ++i)
            for (std::int32_t c = 4; c <= 6; ++c)
                if (corner(set, i, c) == f) {
                    cell(set, i, c) = 0;
                    break;
                }
        const std::int32_t a = corner(set, f, 1), b = corner(set, f, 2), c = corner(set, f, 3);
        // Columns 5 and 6 tell how f was built: both are 0 when it brought a new point, and one or
        // both are filled when it closed onto an existing one.
        const bool across_bc = corner(set, f, 5) != 0, across_ca = corner(set, f, 6) != 0;
        const bool ok = valid_point(set, a) && valid_point(set, b) && valid_point(set, c);
        if (ok) {
            // Splits the equal pair that swap_link left on an enclosed point, trying column 0
            // first: b's {c, c} goes back to {a, c}.
            auto swap_first = [](Links& l, std::int32_t from1, std::int32_t to1, std::int32_t from2,
                                 std::int32_t to2) {
                if (l[0] == from1)
                    l[0] = to1;
                else if (l[1] == from2)
                    l[1] = to2;
            };
            Links &la = links(set, a), &lb = links(set, b), &lc = links(set, c);
            if (!across_bc && !across_ca) {
                // b becomes the point before a again, and a the point after b. c's links need no
                // repair, because c came in with f.
                la[1] = b;
                lb[0] = a;
            } else if (across_bc && !across_ca) {
                la[1] = b;
                swap_first(lb, c, a, a, c);
                lc[0] = b;
            } else if (!across_bc && across_ca) {
                swap_first(la, b, c, c, b);
                lb[0] = a;
                lc[1] = a;
            } else {
                swap_first(la, b, c, c, b);
                swap_first(lb, c, a, a, c);
                swap_first(lc, a, b, b, a);
            }
        }
        // The facet's own new point goes with it. A facet that closed onto the
        // newest point added none: that point stays while an earlier facet uses it.
        const auto used_by_earlier = [&] {
            for (std::int32_t i = 1; i < f; ++i)
                for (std::int32_t k = 1; k <= 3; ++k)
                    if (corner(set, i, k) == c)
                        return true;
            return false;
        };
        if (set.point_count() == c && !used_by_earlier())
            set.truncate_points(c - 1);
        set.faces.pop_back();
        set.face_normals.pop_back();
        if (set.selected_point > set.point_count())
            set.selected_point = set.point_count();
    }
    // The current facet may be the one just removed, so none stays selected until select_edge or
    // select_facet names one.
    set.selected_face = 0;
    set.selected_edge = 0;
    set.surface_closed = 0;
    return true;
}

} // namespace sections
