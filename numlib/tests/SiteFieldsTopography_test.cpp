// Fields at the sites on topography: the slope angle, the side and direction
// rules, the one-sided and centred derivatives and the TE and TM site fields of
// SITE_FIELDS, on a hill with a lake and on meshes of random triangle codes,
// against the same rules worked independently in numpy (the parabolas there in
// Lagrange form). The script reports which rule set each value, and the test
// checks that every rule was met, so a case that stops reaching one is seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/mt/MT2DKernel.h"
#include "numlib/mt/MT2D_STATE.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using mt::cfloat;

constexpr int32_t kNodeColumns = 10;
constexpr int32_t kNodeRows = 8;
constexpr int32_t kCodes = 2;            // N: codes 1 and 2 are ground
constexpr int32_t kSpecial = kCodes + 1; // N+1

// One mesh with a solved field on it: the state, the geometry and the context
// SITE_FIELDS reads.
struct SiteCase {
    mt::MeshGeometry g;
    mt::FrequencyContext ctx;
};

// Widths, thicknesses, codes, conductivities, surface rows and a field U.
SiteCase make_case(std::mt19937& rng, int32_t mode, const std::vector<int32_t>& codes,
                   const std::vector<int32_t>& srow) {
    mt::reset_mt2d_state();
    mt::MT2D_STATE& s = mt::mt2d_state();
    std::uniform_real_distribution<float> width(40.0f, 200.0f), thick(15.0f, 90.0f), unit(-1.0f, 1.0f),
        sigma(0.01f, 1.0f);
    s.NODEY = kNodeColumns;
    s.NODEZ = kNodeRows;
    for (int32_t c = 1; c < kNodeColumns; ++c) s.NODE_SPACING_Y[static_cast<std::size_t>(c - 1)] = width(rng);
    for (int32_t r = 1; r < kNodeRows; ++r) s.NODE_SPACING_Z[static_cast<std::size_t>(r - 1)] = thick(rng);
    std::size_t k = 0;
    for (int32_t r = 1; r < kNodeRows; ++r)
        for (int32_t c = 1; c < kNodeColumns; ++c)
            for (int32_t t = 1; t <= 4; ++t, ++k) {
                s.code(r, c, t) = codes[k];
                s.sigma(r, c, t) = sigma(rng);
            }

    SiteCase sc;
    sc.g.ny = kNodeColumns;
    sc.g.nz = kNodeRows;
    sc.g.n_codes = kCodes;
    sc.g.srow.assign(srow.begin(), srow.end());
    sc.g.srow.insert(sc.g.srow.begin(), 0);
    mt::FrequencyContext& ctx = sc.ctx;
    ctx.mode = mode;
    ctx.first_row = mode == mt::kModeTE ? 1 : 3;
    ctx.nzs = kNodeRows - ctx.first_row + 1;
    ctx.n = kNodeColumns * ctx.nzs;
    ctx.omega_mu0 = 2.0f * mt::kPiF * 10.0f * mt::kMu0F;
    ctx.omega_eps0 = 2.0f * mt::kPiF * 10.0f * mt::kEps0F;
    ctx.rhs.resize(static_cast<std::size_t>(ctx.n));
    for (cfloat& u : ctx.rhs) u = cfloat(unit(rng), unit(rng));
    ctx.primary_aux.resize(kNodeRows + 1);
    for (cfloat& v : ctx.primary_aux) v = cfloat(unit(rng), unit(rng));
    ctx.background.resize(kNodeRows);
    for (cfloat& v : ctx.background) v = cfloat(unit(rng), unit(rng));
    return sc;
}

// A hill rising to the middle of the mesh, its flanks cut diagonally through
// the blocks, a lake of the special code in a valley, and a second ground code
// below row 5.
void hill(std::vector<int32_t>& codes, std::vector<int32_t>& srow, int32_t first_row) {
    const std::vector<int32_t> surface = {5, 5, 4, 3, 2, 3, 4, 5, 4, 4};  // node row per node column
    srow = surface;
    for (int32_t& r : srow) r = std::max(r, first_row);
    codes.assign(static_cast<std::size_t>((kNodeRows - 1) * (kNodeColumns - 1) * 4), 0);
    std::size_t k = 0;
    for (int32_t r = 1; r < kNodeRows; ++r)
        for (int32_t c = 1; c < kNodeColumns; ++c) {
            const int32_t left = surface[static_cast<std::size_t>(c - 1)], right = surface[static_cast<std::size_t>(c)];
            const int32_t ground = r >= 5 ? 2 : 1;
            std::array<int32_t, 5> t{};  // by triangle 1..4
            if (r >= std::max(left, right)) {
                t = {0, ground, ground, ground, ground};
            } else if (r >= std::min(left, right)) {
                // The sloping block: ground on the high side and at the bottom.
                t = {0, 0, 0, ground, 0};
                t[static_cast<std::size_t>(left < right ? mt::kTriangleLeft : mt::kTriangleRight)] = ground;
            } else if (c >= 8 && r == std::min(left, right) - 1) {
                t = {0, kSpecial, kSpecial, kSpecial, kSpecial};  // the lake
            }
            for (int32_t i = 1; i <= 4; ++i, ++k) codes[k] = t[static_cast<std::size_t>(i)];
        }
}

void random_mesh(std::mt19937& rng, std::vector<int32_t>& codes, std::vector<int32_t>& srow, int32_t first_row) {
    std::discrete_distribution<int32_t> code({35, 20, 20, 25});
    std::uniform_int_distribution<int32_t> row(first_row, kNodeRows - 1);
    codes.resize(static_cast<std::size_t>((kNodeRows - 1) * (kNodeColumns - 1) * 4));
    for (int32_t& v : codes) v = code(rng);
    srow.resize(kNodeColumns);
    for (int32_t& r : srow) r = row(rng);
}

void write_case(std::ostringstream& out, const SiteCase& sc) {
    const mt::MT2D_STATE& s = mt::mt2d_state();
    const mt::FrequencyContext& ctx = sc.ctx;
    out.precision(9);
    out << kNodeColumns << ' ' << kNodeRows << ' ' << kCodes << ' ' << ctx.first_row << ' ' << ctx.mode << ' '
        << ctx.omega_mu0 << ' ' << ctx.omega_eps0 << '\n';
    for (int32_t c = 1; c < kNodeColumns; ++c) out << s.NODE_SPACING_Y[static_cast<std::size_t>(c - 1)] << ' ';
    out << '\n';
    for (int32_t r = 1; r < kNodeRows; ++r) out << s.NODE_SPACING_Z[static_cast<std::size_t>(r - 1)] << ' ';
    out << '\n';
    for (int32_t r = 1; r < kNodeRows; ++r)
        for (int32_t c = 1; c < kNodeColumns; ++c)
            for (int32_t t = 1; t <= 4; ++t) out << s.code(r, c, t) << ' ';
    out << '\n';
    for (int32_t r = 1; r < kNodeRows; ++r)
        for (int32_t c = 1; c < kNodeColumns; ++c)
            for (int32_t t = 1; t <= 4; ++t) out << s.sigma(r, c, t) << ' ';
    out << '\n';
    for (int32_t c = 1; c <= kNodeColumns; ++c) out << sc.g.srow[static_cast<std::size_t>(c)] << ' ';
    out << '\n';
    for (const auto* v : {&ctx.rhs, &ctx.primary_aux, &ctx.background}) {
        for (const cfloat& z : *v) out << z.real() << ' ' << z.imag() << ' ';
        out << '\n';
    }
}

// The rules of the fields at the sites, worked from their statement. Prints per
// node column: the slope angle, FIELD_NORMAL, FIELD_TANGENT, then the rule of
// the left and right slope pairs (0 the start, -1 not formed), the side, the
// direction and the number of points of the vertical and horizontal derivatives.
const char* const kOracle = R"PY(
import sys, numpy as np
words = open(sys.argv[1]).read().split()
pos = 0
def take(kind=float):
    global pos
    pos += 1
    return kind(words[pos - 1])
f32 = np.float32
TOP, LEFT, BOTTOM, RIGHT = 1, 2, 3, 4
def lagrange_slope(fl, f0, fr, hl, hr, at):
    # derivative of the parabola through (-hl, fl), (0, f0), (hr, fr) at x
    x = {-1: -hl, 0: 0.0, 1: hr}[at]
    x0, x1, x2 = -hl, 0.0, hr
    return (fl * ((x - x1) + (x - x2)) / ((x0 - x1) * (x0 - x2))
            + f0 * ((x - x0) + (x - x2)) / ((x1 - x0) * (x1 - x2))
            + fr * ((x - x0) + (x - x1)) / ((x2 - x0) * (x2 - x1)))
cases = take(int)
for _ in range(cases):
    ny, nz, N, first, mode = (take(int) for _ in range(5))
    wmu, weps = take(), take()
    W = [None] + [take() for _ in range(ny - 1)]
    T = [None] + [take() for _ in range(nz - 1)]
    code, sig = {}, {}
    for table, kind in ((code, int), (sig, float)):
        for r in range(1, nz):
            for c in range(1, ny):
                for t in range(1, 5):
                    table[r, c, t] = take(kind)
    srow = [None] + [take(int) for _ in range(ny)]
    nzs = nz - first + 1
    cplx = lambda: complex(take(), take())
    U = [None] + [cplx() for _ in range(ny * nzs)]
    aux = [cplx() for _ in range(nz + 1)]        # by node row
    bg = [cplx() for _ in range(nz)]             # by block row
    C = lambda r, c, t: code.get((r, c, t), 0)   # outside the mesh: air
    node = lambda r, c: (r - first + 1) + nzs * (c - 1)
    def solid(r, c, t):
        k = C(r, c, t) if r >= 1 else 0          # above the mesh: open
        return k != 0 and k != N + 1
    def slope(c, rs):
        alr, alb = solid(rs - 1, c - 1, RIGHT), solid(rs - 1, c - 1, BOTTOM)
        arl, arb = solid(rs - 1, c, LEFT), solid(rs - 1, c, BOTTOM)
        blt, blr = solid(rs, c - 1, TOP), solid(rs, c - 1, RIGHT)
        brt, brl = solid(rs, c, TOP), solid(rs, c, LEFT)
        Ta = T[rs - 1] if rs > 1 else 0.0
        Tb, Wl, Wr = T[rs], W[c - 1], W[c]
        left, right = ((100, -0.001), (100, 0.001)) if rs == 1 else ((Ta, -1e-5 * Ta), (Ta, 1e-5 * Ta))
        lrule = rrule = 0
        for rule, applies, pair in ((1, not alr and alb, (Ta, -Wl)), (2, not alb and blt, (1e-5 * Wl, -Wl)),
                                    (3, not blt and blr, (-Tb, -Wl)), (4, not blr and brl, (-Tb, -1e-5 * Tb))):
            if applies: left, lrule = pair, rule
        for rule, applies, pair in ((1, not arl and arb, (Ta, Wr)), (2, not arb and brt, (1e-5 * Wr, Wr)),
                                    (3, not brt and brl, (-Tb, Wr)), (4, not brl and blr, (-Tb, 1e-5 * Tb))):
            if applies: right, rrule = pair, rule
        a = (float(np.arctan2(f32(left[1]), f32(left[0]))) + float(np.arctan2(f32(right[1]), f32(right[0])))) / 2
        return a, lrule, rrule
    for c in range(1, ny + 1):
        rs = srow[c]
        ns = node(rs, c)
        edge = c == 1 or c == ny
        side, down, angle, lrule, rrule = 0, True, 0.0, -1, -1
        if not edge:
            lt, rt = C(rs, c - 1, TOP), C(rs, c, TOP)
            if lt == 0: side = 1
            if rt == 0: side = -1
            if rs > 1:
                if lt == N + 1: side = -1
                if rt == N + 1: side = 1
                if C(rs - 1, c - 1, TOP) == N + 1 or C(rs - 1, c, TOP) == N + 1: down = False
            angle, lrule, rrule = slope(c, rs)
        if rs - 1 < first: down = True              # no solved node above the site
        lc, lt_ = (c - 1, RIGHT) if c == ny else (c, LEFT)
        if down:
            rb = rs
            dz, dzk = (U[ns + 1] - U[ns]) / T[rb], 2
            if rb + 1 <= nz - 1 and C(rb, lc, lt_) == C(rb + 1, lc, lt_) and C(rb, lc, BOTTOM) == C(rb + 1, lc, TOP):
                dz, dzk = lagrange_slope(U[ns], U[ns + 1], U[ns + 2], T[rb], T[rb + 1], -1), 3
        else:
            rb = rs - 1
            dz, dzk = (U[ns] - U[ns - 1]) / T[rs - 1], 2
            if rs - 2 >= first and C(rs - 1, lc, lt_) == C(rs - 2, lc, lt_):
                dz, dzk = lagrange_slope(U[ns - 2], U[ns - 1], U[ns], T[rs - 2], T[rs - 1], 1), 3
        dy, dyk = 0j, 0
        if not edge:
            if side == 0:
                dy, dyk = lagrange_slope(U[ns - nzs], U[ns], U[ns + nzs], W[c - 1], W[c], 0), 3
            elif side > 0:
                dy, dyk = (U[ns + nzs] - U[ns]) / W[c], 2
                if c + 2 <= ny and C(rs, c, TOP) == C(rs, c + 1, TOP):
                    dy, dyk = lagrange_slope(U[ns], U[ns + nzs], U[ns + 2 * nzs], W[c], W[c + 1], -1), 3
            else:
                dy, dyk = (U[ns] - U[ns - nzs]) / W[c - 1], 2
                if c - 2 >= 1 and C(rs, c - 1, TOP) == C(rs, c - 2, TOP):
                    dy, dyk = lagrange_slope(U[ns - 2 * nzs], U[ns - nzs], U[ns], W[c - 2], W[c - 1], 1), 3
        iomu = 1j * wmu
        if mode == 2:   # TE: the slope is not used
            normal, tangent = dy / iomu, aux[rs] - dz / iomu
        else:
            row = min(rb, nz - 1)
            g = bg[row] * aux[rs] + dz
            normal = 0j
            tangent = (np.cos(angle) * g - np.sin(angle) * dy) / (sig[row, lc, lt_] + 1j * weps)
        print(repr(angle), repr(normal.real), repr(normal.imag), repr(tangent.real), repr(tangent.imag),
              lrule, rrule, side, -1 if down else 1, dzk, dyk)
)PY";

struct OracleRow {
    double angle;
    std::complex<double> normal, tangent;
    int lrule, rrule, side, dir, dz_points, dy_points;
};

bool close(std::complex<double> ours, std::complex<double> want, double scale) {
    return std::abs(ours - want) <= 1e-3 * std::abs(want) + 1e-5 * scale;
}

// What SITE_FIELDS and SURFACE_SLOPE gave at every node column of one mesh.
struct Computed {
    std::string name;
    std::vector<float> angle;          // interior columns only
    std::vector<mt::SiteField> field;  // node columns 1..NY
};

Computed compute(const std::string& name, SiteCase& sc) {
    Computed out{name, std::vector<float>(kNodeColumns + 1, 0.0f), {}};
    for (int32_t c = 1; c <= kNodeColumns; ++c) {
        if (c != 1 && c != kNodeColumns)
            out.angle[static_cast<std::size_t>(c)] =
                mt::SURFACE_SLOPE(mt::mt2d_state(), sc.g, c, sc.g.srow[static_cast<std::size_t>(c)]);
        out.field.push_back(mt::SITE_FIELDS(mt::mt2d_state(), sc.g, sc.ctx, c));
    }
    return out;
}

TEST(SiteFieldsTopography, SlopesSidesAndDerivativesFollowTheRulesWorkedInNumpy) {
    std::mt19937 rng(42);
    constexpr int kRandomMeshes = 40;
    const int count = 2 + 2 * kRandomMeshes;
    std::ostringstream text;
    text << count << '\n';
    std::vector<Computed> computed;
    for (int i = 0; i < count; ++i) {
        const int32_t mode = i % 2 == 0 ? mt::kModeTE : mt::kModeTM;
        const int32_t first_row = mode == mt::kModeTE ? 1 : 3;
        std::vector<int32_t> codes, srow;
        if (i < 2) hill(codes, srow, first_row);
        else random_mesh(rng, codes, srow, first_row);
        SiteCase sc = make_case(rng, mode, codes, srow);
        write_case(text, sc);
        computed.push_back(compute((i < 2 ? std::string("hill") : "random mesh " + std::to_string(i / 2)) +
                                       (mode == mt::kModeTE ? " TE" : " TM"),
                                   sc));
    }
    testsupport::TempDir dir;
    const std::string path = dir.write("meshes.txt", text.str());
    const auto printed = oracle::run_python(dir, kOracle, path);
    ASSERT_TRUE(printed.has_value()) << "numpy oracle failed";
    std::istringstream in(*printed);
    std::set<int> lrules, rrules, sides;
    std::set<std::pair<int, int>> vertical;     // (dir, points)
    std::set<std::pair<int, int>> horizontal;   // (side, points)
    for (const Computed& got : computed) {
        std::vector<OracleRow> rows(kNodeColumns);
        double normal_scale = 0.0, tangent_scale = 0.0;
        for (OracleRow& row : rows) {
            double nr, ni, tr, ti;
            ASSERT_TRUE(in >> row.angle >> nr >> ni >> tr >> ti >> row.lrule >> row.rrule >> row.side >> row.dir >>
                        row.dz_points >> row.dy_points);
            row.normal = {nr, ni};
            row.tangent = {tr, ti};
            normal_scale = std::max(normal_scale, std::abs(row.normal));
            tangent_scale = std::max(tangent_scale, std::abs(row.tangent));
        }
        for (int32_t c = 1; c <= kNodeColumns; ++c) {
            const OracleRow& want = rows[static_cast<std::size_t>(c - 1)];
            const mt::SiteField& field = got.field[static_cast<std::size_t>(c - 1)];
            SCOPED_TRACE(got.name + ", node column " + std::to_string(c));
            if (c != 1 && c != kNodeColumns) {
                EXPECT_NEAR(got.angle[static_cast<std::size_t>(c)], want.angle, 1e-6);
                lrules.insert(want.lrule);
                rrules.insert(want.rrule);
                sides.insert(want.side);
                horizontal.insert({want.side, want.dy_points});
            }
            vertical.insert({want.dir, want.dz_points});
            EXPECT_TRUE(close({field.normal.real(), field.normal.imag()}, want.normal, normal_scale))
                << "FIELD_NORMAL " << field.normal << " against " << want.normal;
            EXPECT_TRUE(close({field.tangent.real(), field.tangent.imag()}, want.tangent, tangent_scale))
                << "FIELD_TANGENT " << field.tangent << " against " << want.tangent;
        }
    }
    // Every rule was met by some site.
    EXPECT_EQ(lrules, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(rrules, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(sides, (std::set<int>{-1, 0, 1}));
    EXPECT_EQ(vertical, (std::set<std::pair<int, int>>{{-1, 2}, {-1, 3}, {1, 2}, {1, 3}}));
    EXPECT_EQ(horizontal, (std::set<std::pair<int, int>>{{-1, 2}, {-1, 3}, {0, 3}, {1, 2}, {1, 3}}));
}

} // namespace
