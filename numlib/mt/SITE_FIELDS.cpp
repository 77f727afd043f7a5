// Fields at the sites: the derivatives of the solved field at a site's surface
// node give the second horizontal component of the impedance (TE: the
// horizontal magnetic field, and the vertical one for the tipper; TM: the
// horizontal electric field). One-sided or centred differences are chosen from
// the region codes around the node, the derivatives of the layered reference
// field are added, and in TM the result is turned to the local ground slope.
#include <cmath>

#include "numlib/mt/MT2DKernel.h"

namespace mt {

namespace {

const cfloat kI(0.0f, 1.0f);

// Code of triangle t of block (r, c); blocks outside the mesh read as air.
int32_t block_code(const MT2D_STATE& s, const MeshGeometry& g, int32_t r, int32_t c, int32_t t) {
    if (r < 1 || r > g.nz - 1 || c < 1 || c > g.ny - 1) return 0;
    return s.code(r, c, t);
}

} // namespace

cfloat THREE_POINT_SLOPE(cfloat fl, cfloat f0, cfloat fr, float hl, float hr, int32_t flag) {
    const float den = (hl + hr) * hl * hr;
    const cfloat d = (hl * hl * (fr - f0) - hr * hr * (fl - f0)) / den;
    const cfloat c = (hl * (fr - f0) + hr * (fl - f0)) / den;
    if (flag < 0) return d - 2.0f * hl * c;
    if (flag > 0) return d + 2.0f * hr * c;
    return d;
}

float SURFACE_SLOPE(const MT2D_STATE& s, const MeshGeometry& g, int32_t c, int32_t rs) {
    const int32_t special = g.n_codes + 1;
    const auto solid = [&](int32_t r, int32_t col, int32_t t) {
        if (r < 1) return false;  // above the mesh: open
        const int32_t code = block_code(s, g, r, col, t);
        return code != 0 && code != special;
    };
    const bool alr = solid(rs - 1, c - 1, kTriangleRight), alb = solid(rs - 1, c - 1, kTriangleBottom);
    const bool arl = solid(rs - 1, c, kTriangleLeft), arb = solid(rs - 1, c, kTriangleBottom);
    const bool blt = solid(rs, c - 1, kTriangleTop), blr = solid(rs, c - 1, kTriangleRight);
    const bool brt = solid(rs, c, kTriangleTop), brl = solid(rs, c, kTriangleLeft);
    const float ta = rs > 1 ? s.NODE_SPACING_Z[static_cast<std::size_t>(rs - 2)] : 0.0f;
    const float tb = s.NODE_SPACING_Z[static_cast<std::size_t>(rs - 1)];
    const float wl = s.NODE_SPACING_Y[static_cast<std::size_t>(c - 2)];
    const float wr = s.NODE_SPACING_Y[static_cast<std::size_t>(c - 1)];

    float lu = ta, lv = -1e-5f * ta, ru = ta, rv = 1e-5f * ta;
    if (rs == 1) {
        lu = 100.0f; lv = -0.001f;
        ru = 100.0f; rv = 0.001f;
    }
    if (!alr && alb) { lu = ta; lv = -wl; }
    if (!alb && blt) { lu = 1e-5f * wl; lv = -wl; }
    if (!blt && blr) { lu = -tb; lv = -wl; }
    if (!blr && brl) { lu = -tb; lv = -1e-5f * tb; }
    if (!arl && arb) { ru = ta; rv = wr; }
    if (!arb && brt) { ru = 1e-5f * wr; rv = wr; }
    if (!brt && brl) { ru = -tb; rv = wr; }
    if (!brl && blr) { ru = -tb; rv = 1e-5f * tb; }
    return (std::atan2(lv, lu) + std::atan2(rv, ru)) / 2.0f;
}

SiteField SITE_FIELDS(const MT2D_STATE& s, const MeshGeometry& g, FrequencyContext& ctx, int32_t c) {
    const int32_t ny = g.ny, nz = g.nz, nzs = ctx.nzs;
    const int32_t special = g.n_codes + 1;
    const int32_t rs = g.srow[static_cast<std::size_t>(c)];
    const int32_t ns = ctx.node(rs, c);
    const auto U = [&](int32_t i) { return ctx.u(i); };
    const auto thick = [&](int32_t r) { return s.NODE_SPACING_Z[static_cast<std::size_t>(r - 1)]; };
    const auto width = [&](int32_t col) { return s.NODE_SPACING_Y[static_cast<std::size_t>(col - 1)]; };
    const auto code = [&](int32_t r, int32_t col, int32_t t) { return block_code(s, g, r, col, t); };
    const bool edge_column = c == 1 || c == ny;

    // Side of the horizontal derivative, direction of the vertical one, slope.
    int32_t side = 0, dir = -1;
    float angle = 0.0f;
    if (!edge_column) {
        const int32_t lt = code(rs, c - 1, kTriangleTop), rt = code(rs, c, kTriangleTop);
        if (lt == 0) side = 1;
        if (rt == 0) side = -1;
        if (rs > 1) {
            if (lt == special) side = -1;
            if (rt == special) side = 1;
            if (code(rs - 1, c - 1, kTriangleTop) == special || code(rs - 1, c, kTriangleTop) == special) dir = 1;
        }
        angle = SURFACE_SLOPE(s, g, c, rs);
    }
    if (rs - 1 < ctx.first_row) dir = -1;  // nothing solved above the node

    // Vertical derivative (positive downwards) and the block row it belongs to.
    // The triangles on the node's vertical line: the left triangles of column c,
    // the right ones of column c-1 at the last node column.
    const int32_t line_col = c == ny ? c - 1 : c;
    const int32_t line_tri = c == ny ? kTriangleRight : kTriangleLeft;
    cfloat dz;
    int32_t rb;
    if (dir < 0) {
        rb = rs;
        const float h1 = thick(rb);
        dz = (U(ns + 1) - U(ns)) / h1;
        if (rb + 1 <= nz - 1 && code(rb, line_col, line_tri) == code(rb + 1, line_col, line_tri) &&
            code(rb, line_col, kTriangleBottom) == code(rb + 1, line_col, kTriangleTop))
            dz = THREE_POINT_SLOPE(U(ns), U(ns + 1), U(ns + 2), h1, thick(rb + 1), -1);
    } else {
        // Open below, the special code above: the derivative is taken upwards.
        rb = rs - 1;
        dz = (U(ns) - U(ns - 1)) / thick(rs - 1);
        if (rs - 2 >= ctx.first_row && code(rs - 1, line_col, line_tri) == code(rs - 2, line_col, line_tri))
            dz = THREE_POINT_SLOPE(U(ns - 2), U(ns - 1), U(ns), thick(rs - 2), thick(rs - 1), 1);
    }

    // Horizontal derivative.
    cfloat dy(0.0f);
    if (!edge_column) {
        if (side == 0) {
            dy = THREE_POINT_SLOPE(U(ns - nzs), U(ns), U(ns + nzs), width(c - 1), width(c), 0);
        } else if (side > 0) {
            dy = (U(ns + nzs) - U(ns)) / width(c);
            if (c + 2 <= ny && code(rs, c, kTriangleTop) == code(rs, c + 1, kTriangleTop))
                dy = THREE_POINT_SLOPE(U(ns), U(ns + nzs), U(ns + 2 * nzs), width(c), width(c + 1), -1);
        } else {
            dy = (U(ns) - U(ns - nzs)) / width(c - 1);
            if (c - 2 >= 1 && code(rs, c - 1, kTriangleTop) == code(rs, c - 2, kTriangleTop))
                dy = THREE_POINT_SLOPE(U(ns - 2 * nzs), U(ns - nzs), U(ns), width(c - 2), width(c - 1), 1);
        }
    }

    SiteField out;
    const cfloat iomu(0.0f, ctx.omega_mu0);
    const cfloat aux = ctx.primary_aux[static_cast<std::size_t>(rs)];
    if (ctx.mode == kModeTE) {
        out.normal = cdiv(dy, iomu);
        out.tangent = aux - cdiv(dz, iomu);
    } else {
        const int32_t row = std::min(rb, nz - 1);
        const cfloat gz = cmul(ctx.background[static_cast<std::size_t>(row)], aux) + dz;
        const cfloat ss(s.sigma(row, line_col, line_tri), ctx.omega_eps0);
        out.tangent = cdiv(std::cos(angle) * gz - std::sin(angle) * dy, ss);
    }
    return out;
}

} // namespace mt
