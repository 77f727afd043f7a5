// The 2-D MT forward kernel: half-space and layered meshes against the 1-D
// impedance recursion (numpy), the layered fields at depth (numpy), a vertical
// contact far from the contact, a left-right symmetric model, the air layers,
// the band solver against numpy's dense solve, and the datum picking of
// MT2D_FORWARD.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/mt/MT2DKernel.h"
#include "numlib/mt/MT2D_STATE.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using mt::cfloat;
using CodeOf = std::function<int32_t(int32_t r, int32_t c, int32_t t)>;

// Loads a mesh and a survey into a fresh MT2D_STATE.
mt::MT2D_STATE& load(const std::vector<float>& widths, const std::vector<float>& thick, const CodeOf& code,
                     const std::vector<float>& res, const std::vector<int32_t>& site_nodes,
                     const std::vector<float>& freqs, int32_t mode) {
    mt::reset_mt2d_state();
    mt::MT2D_STATE& s = mt::mt2d_state();
    s.NODEY = static_cast<int32_t>(widths.size()) + 1;
    s.NODEZ = static_cast<int32_t>(thick.size()) + 1;
    for (std::size_t k = 0; k < widths.size(); ++k) s.NODE_SPACING_Y[k] = widths[k];
    for (std::size_t k = 0; k < thick.size(); ++k) s.NODE_SPACING_Z[k] = thick[k];
    for (int32_t r = 1; r < s.NODEZ; ++r)
        for (int32_t c = 1; c < s.NODEY; ++c)
            for (int32_t t = 1; t <= 4; ++t) s.code(r, c, t) = code(r, c, t);
    s.FIXED_RESISTIVITY_COUNT = static_cast<int32_t>(res.size());
    for (std::size_t k = 0; k < res.size(); ++k) s.RESISTIVITY[k] = res[k];
    s.SITE_COUNT = static_cast<int32_t>(site_nodes.size());
    for (std::size_t k = 0; k < site_nodes.size(); ++k) s.SITE_NODE[k] = site_nodes[k];
    s.FREQUENCY_COUNT = static_cast<int32_t>(freqs.size());
    for (std::size_t k = 0; k < freqs.size(); ++k) s.FREQUENCY[k] = freqs[k];
    s.RESPONSE_MODE = mode;
    return s;
}

std::vector<float> uniform(int n, float w) { return std::vector<float>(static_cast<std::size_t>(n), w); }
// Widths: `pad` columns growing by 1.5 outwards on both sides of `core` columns of `w`.
std::vector<float> padded_widths(int core, float w, int pad) {
    std::vector<float> v;
    float x = w;
    std::vector<float> side;
    for (int k = 0; k < pad; ++k) side.push_back(x *= 1.5f);
    for (int k = pad - 1; k >= 0; --k) v.push_back(side[static_cast<std::size_t>(k)]);
    for (int k = 0; k < core; ++k) v.push_back(w);
    for (int k = 0; k < pad; ++k) v.push_back(side[static_cast<std::size_t>(k)]);
    return v;
}
std::vector<float> growing(int n, float first, float factor) {
    std::vector<float> v;
    float t = first;
    for (int k = 0; k < n; ++k, t *= factor) v.push_back(t);
    return v;
}

std::vector<double> parse(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

float te_rho(const mt::MT2D_STATE& s, int i, int f) { return s.TE_APPARENT_RESISTIVITY[mt::MT2D_STATE::cell(i, f)]; }
float tm_rho(const mt::MT2D_STATE& s, int i, int f) { return s.TM_APPARENT_RESISTIVITY[mt::MT2D_STATE::cell(i, f)]; }
float te_phase(const mt::MT2D_STATE& s, int i, int f) { return s.TE_PHASE[mt::MT2D_STATE::cell(i, f)]; }
float tm_phase(const mt::MT2D_STATE& s, int i, int f) { return s.TM_PHASE[mt::MT2D_STATE::cell(i, f)]; }
cfloat tipper(const mt::MT2D_STATE& s, int i, int f) { return s.TIPPER[mt::MT2D_STATE::cell(i, f)]; }

TEST(MT2DKernel, HalfSpaceGivesItsResistivityAnd45DegreesInBothModes) {
    const std::vector<float> freqs{0.01f, 1.0f, 100.0f, 1000.0f};
    mt::MT2D_STATE& s = load(padded_widths(20, 100.0f, 8), growing(30, 10.0f, 1.3f),
                             [](int32_t, int32_t, int32_t) { return 1; }, {100.0f}, {2, 9, 18, 29, 36},
                             freqs, mt::kModeBoth);
    const int32_t nz = s.NODEZ;
    mt::MT2D_FIELDS(s);
    EXPECT_EQ(s.NODEZ, nz);
    for (int i = 1; i <= 5; ++i)
        for (int f = 1; f <= 4; ++f) {
            EXPECT_NEAR(te_rho(s, i, f), 100.0f, 0.01f) << i << " " << f;
            EXPECT_NEAR(tm_rho(s, i, f), 100.0f, 0.01f);
            EXPECT_NEAR(te_phase(s, i, f), 45.0f, 0.01f);
            EXPECT_NEAR(tm_phase(s, i, f), 45.0f, 0.01f);
            EXPECT_LT(std::abs(tipper(s, i, f)), 1e-6f);
        }
}

TEST(MT2DKernel, MeshOutsideTheLimitsComputesNothing) {
    // Each case breaks one limit of the mesh and its counts: the response
    // tables keep what they held.
    struct Case {
        const char* what;
        void (*bend)(mt::MT2D_STATE&);
    };
    const Case cases[] = {
        {"one node column", [](mt::MT2D_STATE& s) { s.NODEY = 1; }},
        {"node columns past the limit", [](mt::MT2D_STATE& s) { s.NODEY = mt::kMaxNodeY + 1; }},
        {"one node row", [](mt::MT2D_STATE& s) { s.NODEZ = 1; }},
        {"node rows past the limit", [](mt::MT2D_STATE& s) { s.NODEZ = mt::kMaxNodeZ + 1; }},
        {"a negative fixed count", [](mt::MT2D_STATE& s) { s.FIXED_RESISTIVITY_COUNT = -1; }},
        {"a negative parameter count", [](mt::MT2D_STATE& s) { s.MODEL_PARAMETER_COUNT = -1; }},
        {"a negative frequency count", [](mt::MT2D_STATE& s) { s.FREQUENCY_COUNT = -1; }},
        {"frequencies past the limit", [](mt::MT2D_STATE& s) { s.FREQUENCY_COUNT = mt::kMaxFrequencies + 1; }},
    };
    for (const Case& c : cases) {
        mt::MT2D_STATE& s = load(padded_widths(10, 100.0f, 5), growing(20, 10.0f, 1.3f),
                                 [](int32_t, int32_t, int32_t) { return 1; }, {100.0f}, {3, 9}, {1.0f, 10.0f},
                                 mt::kModeBoth);
        s.TE_APPARENT_RESISTIVITY.fill(-7.0f);
        s.TM_PHASE.fill(-7.0f);
        c.bend(s);
        mt::MT2D_FIELDS(s);
        EXPECT_EQ(te_rho(s, 1, 1), -7.0f) << c.what;
        EXPECT_EQ(tm_phase(s, 2, 2), -7.0f) << c.what;
    }
}

TEST(MT2DKernel, EverySiteOfAFullTableInTheTeModeAlone) {
    // 64 sites, the most the tables hold, on a 100 ohm-m half-space, TE mode
    // only: every site gets 100 ohm-m and 45 degrees, the last one included,
    // and the TM tables keep what they held.
    std::vector<int32_t> sites;
    for (int32_t k = 0; k < mt::kMaxSites; ++k) sites.push_back(10 + k);
    mt::MT2D_STATE& s = load(padded_widths(70, 100.0f, 8), growing(25, 10.0f, 1.3f),
                             [](int32_t, int32_t, int32_t) { return 1; }, {100.0f}, sites, {10.0f}, mt::kModeTE);
    s.TM_APPARENT_RESISTIVITY.fill(-7.0f);
    mt::MT2D_FIELDS(s);
    for (int32_t i = 1; i <= mt::kMaxSites; ++i) {
        EXPECT_NEAR(te_rho(s, i, 1), 100.0f, 0.01f) << i;
        EXPECT_NEAR(te_phase(s, i, 1), 45.0f, 0.01f) << i;
        EXPECT_EQ(tm_rho(s, i, 1), -7.0f) << i;
    }
}

TEST(MT2DKernel, SameLayeringInEveryColumnEqualsTheOneDimensionalRecursion) {
    // 100 ohm-m to 300 m, 10 ohm-m to 1300 m, 1000 ohm-m below.
    std::vector<float> thick = uniform(20, 15.0f);
    for (int k = 0; k < 20; ++k) thick.push_back(50.0f);
    for (float t : growing(13, 100.0f, 1.4f)) thick.push_back(t);
    const CodeOf code = [](int32_t r, int32_t, int32_t) { return r <= 20 ? 1 : r <= 40 ? 2 : 3; };
    const std::vector<float> freqs{0.001f, 0.03f, 0.3f, 3.0f, 30.0f, 300.0f};
    for (int32_t mode : {mt::kModeBoth, mt::kModeTE, mt::kModeTM}) {
        mt::MT2D_STATE& s = load(padded_widths(16, 200.0f, 6), thick, code, {100.0f, 10.0f, 1000.0f}, {1, 8, 15, 29},
                                 freqs, mode);
        mt::MT2D_FIELDS(s);
        testsupport::TempDir dir;
        const auto printed = oracle::run_python(dir,
            "import numpy as np\n"
            "mu0=4e-7*np.pi\n"
            "rho=[100.0,10.0,1000.0]; h=[300.0,1000.0]\n"
            "for f in [0.001,0.03,0.3,3.0,30.0,300.0]:\n"
            "  w=2*np.pi*f; k=[np.sqrt(-1j*w*mu0/r) for r in rho]; zeta=[w*mu0/kk for kk in k]\n"
            "  Z=zeta[-1]\n"
            "  for j in (1,0):\n"
            "    t=np.tanh(1j*k[j]*h[j]); Z=zeta[j]*(Z+zeta[j]*t)/(zeta[j]+Z*t)\n"
            "  print(abs(Z)**2/(w*mu0), np.degrees(np.angle(Z)))\n");
        ASSERT_TRUE(printed.has_value());
        const std::vector<double> expected = parse(*printed);
        ASSERT_EQ(expected.size(), 2 * freqs.size());
        for (int f = 1; f <= 6; ++f) {
            const double rho = expected[static_cast<std::size_t>(2 * f - 2)];
            const double phase = expected[static_cast<std::size_t>(2 * f - 1)];
            for (int i = 1; i <= 4; ++i) {
                if (mode != mt::kModeTM) {
                    EXPECT_NEAR(te_rho(s, i, f), rho, 0.005 * rho) << "mode " << mode << " f " << f << " site " << i;
                    EXPECT_NEAR(te_phase(s, i, f), phase, 0.3);
                    EXPECT_LT(std::abs(tipper(s, i, f)), 1e-4f);
                }
                if (mode != mt::kModeTE) {
                    EXPECT_NEAR(tm_rho(s, i, f), rho, 0.005 * rho) << "mode " << mode << " f " << f << " site " << i;
                    EXPECT_NEAR(tm_phase(s, i, f), phase, 0.3);
                }
            }
        }
    }
}

// The layered fields at depth against numpy's transfer of E and H up from the
// basement, normalised to a unit wave incident from the air: thin layers, and a
// 10 ohm-m second layer 3000 m thick at 1 kHz (its waves taken apart).
TEST(MT2DKernel, LayeredFieldsAtDepthMatchNumpyTransfer) {
    struct Model {
        std::vector<float> res, depth, freqs, z;
    };
    const Model models[] = {
        {{100.0f, 10.0f, 1000.0f, 50.0f}, {100.0f, 300.0f, 600.0f}, {0.1f, 10.0f, 300.0f},
         {-50.0f, 0.0f, 50.0f, 100.0f, 150.0f, 250.0f, 299.0f, 400.0f, 600.0f, 800.0f, 2000.0f}},
        {{100.0f, 10.0f, 1000.0f}, {100.0f, 3100.0f}, {1000.0f}, {-20.0f, 50.0f, 120.0f, 200.0f, 400.0f, 3200.0f}},
        {{30.0f}, {}, {3.0f}, {-10.0f, 0.0f, 500.0f}},
    };
    for (const Model& m : models) {
        std::ostringstream script;
        script << "import numpy as np\nmu0=4e-7*np.pi\n";
        auto list = [&](const std::vector<float>& v) {
            std::ostringstream o;
            o << "[";
            for (float x : v) o << static_cast<double>(x) << ",";
            o << "]";
            return o.str();
        };
        script << "rho=" << list(m.res) << "\nd=" << list(m.depth) << "\nzs=" << list(m.z) << "\n"
               << "for f in " << list(m.freqs) << ":\n"
                  "  w=2*np.pi*f; wm=np.float32(w*4e-7*np.pi)\n"
                  "  k=[np.sqrt(-1j*wm*1e-30)]+[np.sqrt(-1j*wm/r) for r in rho]\n"
                  "  zeta=[wm/kk for kk in k]\n"
                  "  L=len(rho); tops=[0.0]+d\n"
                  "  def at(z):\n"
                  "    j=L\n"
                  "    while j>1 and z<=tops[j-1]: j-=1\n"
                  "    E,H,b=1.0+0j,1/zeta[L],tops[L-1]\n"
                  "    for q in range(L,j-1,-1):\n"
                  "      top=z if q==j else tops[q-1]\n"
                  "      h=b-top; kk=k[q]; zt=zeta[q]\n"
                  "      E,H=E*np.cos(kk*h)+1j*zt*H*np.sin(kk*h),1j/zt*E*np.sin(kk*h)+H*np.cos(kk*h)\n"
                  "      b=top\n"
                  "    return E,H\n"
                  "  E0,H0=at(0.0)\n"
                  "  down,up=(E0+zeta[0]*H0)/2,(E0-zeta[0]*H0)/2\n"
                  "  for z in zs:\n"
                  "    if z<0:\n"
                  "      x=1j*k[0]*z; E=down*np.exp(-x)+up*np.exp(x); H=(down*np.exp(-x)-up*np.exp(x))/zeta[0]\n"
                  "    else:\n"
                  "      E,H=at(z)\n"
                  "    print((E/down).real,(E/down).imag,(H/down).real,(H/down).imag)\n";
        testsupport::TempDir dir;
        const auto printed = oracle::run_python(dir, script.str());
        ASSERT_TRUE(printed.has_value());
        const std::vector<double> expected = parse(*printed);
        ASSERT_EQ(expected.size(), 4 * m.freqs.size() * m.z.size());
        mt::LayeredModel model;
        model.layers = static_cast<int32_t>(m.res.size());
        for (std::size_t j = 0; j < m.res.size(); ++j) model.res[j + 1] = m.res[j];
        for (std::size_t j = 0; j < m.depth.size(); ++j) model.depth[j + 1] = m.depth[j];
        std::size_t at = 0;
        for (float f : m.freqs) {
            mt::LayeredFields fields;
            const float omega_mu0 = static_cast<float>(2.0 * M_PI * f * 4e-7 * M_PI);
            mt::LAYERED_RECURSION(model, omega_mu0, 0.0f, fields);
            for (float z : m.z) {
                const std::complex<double> e(expected[at], expected[at + 1]), h(expected[at + 2], expected[at + 3]);
                at += 4;
                const cfloat ours_e = mt::LAYERED_FIELD(fields, 1, z), ours_h = mt::LAYERED_FIELD(fields, 2, z);
                // In the air E is the difference of two nearly equal unit waves,
                // far below the rounding of either calculation: only H is compared.
                if (z >= 0.0f)
                    EXPECT_NEAR(std::abs(std::complex<double>(ours_e) - e), 0.0, 2e-4 * std::abs(e) + 1e-30)
                        << "f " << f << " z " << z << " E " << ours_e << " numpy " << e;
                EXPECT_NEAR(std::abs(std::complex<double>(ours_h) - h), 0.0, 2e-4 * std::abs(h) + 1e-30)
                    << "f " << f << " z " << z << " H " << ours_h << " numpy " << h;
            }
        }
    }
}

// A vertical contact in the middle of the mesh: 100 ohm-m on the left, 10 ohm-m
// on the right, both down to the bottom.
struct Contact {
    std::vector<float> widths = padded_widths(120, 100.0f, 12);
    std::vector<float> thick = growing(40, 10.0f, 1.22f);
    int32_t contact_column = 12 + 60;  // block columns 1..72 resistive, 73.. conductive
};

TEST(MT2DKernel, FarInsideTheConductiveSideOfAContactTheResponseIsItsResistivity) {
    Contact m;
    const CodeOf code = [&](int32_t, int32_t c, int32_t) { return c <= m.contact_column ? 1 : 2; };
    // Node column 73 + k sits k x 100 m right of the contact.
    const std::vector<int32_t> sites{m.contact_column + 1 + 20, m.contact_column + 1 + 30, m.contact_column + 1 + 45};
    const std::vector<float> freqs{10.0f, 31.6f, 100.0f};
    mt::MT2D_STATE& s = load(m.widths, m.thick, code, {100.0f, 10.0f}, sites, freqs, mt::kModeBoth);
    mt::MT2D_FIELDS(s);
    for (int i = 1; i <= 3; ++i)
        for (int f = 1; f <= 3; ++f) {
            EXPECT_NEAR(te_rho(s, i, f), 10.0f, 0.2f) << "site " << i << " f " << f;
            EXPECT_NEAR(te_phase(s, i, f), 45.0f, 1.5f) << "site " << i << " f " << f;
            EXPECT_NEAR(tm_rho(s, i, f), 10.0f, 0.2f) << "site " << i << " f " << f;
            EXPECT_NEAR(tm_phase(s, i, f), 45.0f, 1.5f) << "site " << i << " f " << f;
        }
}

TEST(MT2DKernel, SymmetricModelGivesMirroredSitesAndOppositeTippers) {
    // A 5 ohm-m block in the middle of a 100 ohm-m half-space; symmetric mesh.
    const std::vector<float> widths = padded_widths(40, 100.0f, 10);
    const int32_t ncol = static_cast<int32_t>(widths.size());  // 60 block columns
    const CodeOf code = [&](int32_t r, int32_t c, int32_t) {
        return (r >= 8 && r <= 16 && c > ncol / 2 - 6 && c <= ncol / 2 + 6) ? 2 : 1;
    };
    // Node columns k and ncol + 2 - k mirror each other.
    const std::vector<int32_t> sites{12, 22, 27, 35, 40, 50};
    mt::MT2D_STATE& s = load(widths, growing(35, 10.0f, 1.25f), code, {100.0f, 5.0f}, sites, {1.0f, 50.0f},
                             mt::kModeBoth);
    mt::MT2D_FIELDS(s);
    for (int f = 1; f <= 2; ++f) {
        for (auto [a, b] : {std::pair{1, 6}, std::pair{2, 5}, std::pair{3, 4}}) {
            EXPECT_NEAR(te_rho(s, a, f), te_rho(s, b, f), 1e-3f * te_rho(s, a, f));
            EXPECT_NEAR(tm_rho(s, a, f), tm_rho(s, b, f), 1e-3f * tm_rho(s, a, f));
            EXPECT_NEAR(te_phase(s, a, f), te_phase(s, b, f), 0.02f);
            EXPECT_NEAR(tm_phase(s, a, f), tm_phase(s, b, f), 0.02f);
            const cfloat ta = tipper(s, a, f), tb = tipper(s, b, f);
            EXPECT_GT(std::abs(ta), 1e-3f);
            EXPECT_NEAR(ta.real(), -tb.real(), 1e-3f * std::abs(ta));
            EXPECT_NEAR(ta.imag(), -tb.imag(), 1e-3f * std::abs(ta));
        }
        // The conductor lowers the apparent resistivity above it.
        EXPECT_LT(te_rho(s, 3, f), te_rho(s, 1, f));
    }
}

// The special code N + 1 (here resistivity 10, the last one) on the left half
// of the top row, code 2 (also 10 ohm-m) on the right half: the earth is one
// 10 m layer of 10 ohm-m over 100 ohm-m everywhere. The node column between
// the halves has N + 1 on one side only, so its site stays on the surface and
// sees in the TE mode what a site inside the right half sees; columns with
// N + 1 on both sides have their sites at the layer's base.
TEST(MT2DKernel, OneSidedSpecialCodeLeavesTheSiteOnTheSurface) {
    const std::vector<float> widths = padded_widths(40, 100.0f, 10);
    const CodeOf code = [](int32_t r, int32_t c, int32_t) { return r == 1 ? (c <= 30 ? 3 : 2) : 1; };
    mt::MT2D_STATE& s = load(widths, growing(30, 10.0f, 1.3f), code, {100.0f, 10.0f}, {31, 40, 2, 20},
                             {100.0f, 1000.0f}, mt::kModeBoth);
    mt::MT2D_FIELDS(s);
    for (int f = 1; f <= 2; ++f) {
        // The layer's conductance pulls the surface response well below 100 ohm-m.
        EXPECT_LT(te_rho(s, 2, f), 80.0f) << f;
        EXPECT_NEAR(te_rho(s, 1, f), te_rho(s, 2, f), 0.01f * te_rho(s, 2, f)) << f;
        // Node columns with N + 1 on both sides, the second one of the mesh
        // included, have their sites under the layer: the 100 ohm-m below.
        EXPECT_GT(te_rho(s, 3, f), 90.0f) << f;
        EXPECT_NEAR(te_rho(s, 3, f), te_rho(s, 4, f), 0.01f * te_rho(s, 4, f)) << f;
    }
}

// Padding wide on the left and narrow on the right, and the mirror of that
// mesh: the whole width sets the air above both, so mirrored sites over the
// mirrored model see the same TE response.
TEST(MT2DKernel, MirroredMeshWithUnevenPaddingGivesMirroredResponses) {
    std::vector<float> widths{40000.0f, 20000.0f};
    for (int k = 0; k < 40; ++k) widths.push_back(100.0f);
    for (float w : {150.0f, 225.0f}) widths.push_back(w);
    std::vector<float> mirrored(widths.rbegin(), widths.rend());
    const int32_t ncol = static_cast<int32_t>(widths.size());  // 44 block columns
    const auto block = [](int32_t r, int32_t c) { return r >= 6 && r <= 14 && c >= 15 && c <= 24; };
    const CodeOf left = [&](int32_t r, int32_t c, int32_t) { return block(r, c) ? 2 : 1; };
    const CodeOf right = [&](int32_t r, int32_t c, int32_t) { return block(r, ncol + 1 - c) ? 2 : 1; };
    const std::vector<int32_t> sites{10, 20, 30}, mirror_sites{ncol + 2 - 10, ncol + 2 - 20, ncol + 2 - 30};
    const std::vector<float> thick = growing(30, 10.0f, 1.3f), freqs{0.1f, 10.0f};
    std::vector<float> a_rho, a_phase;
    {
        mt::MT2D_STATE& s = load(widths, thick, left, {100.0f, 2.0f}, sites, freqs, mt::kModeTE);
        mt::MT2D_FIELDS(s);
        for (int f = 1; f <= 2; ++f)
            for (int i = 1; i <= 3; ++i) a_rho.push_back(te_rho(s, i, f)), a_phase.push_back(te_phase(s, i, f));
    }
    mt::MT2D_STATE& s = load(mirrored, thick, right, {100.0f, 2.0f}, mirror_sites, freqs, mt::kModeTE);
    mt::MT2D_FIELDS(s);
    for (int f = 1; f <= 2; ++f)
        for (int i = 1; i <= 3; ++i) {
            const std::size_t k = static_cast<std::size_t>((f - 1) * 3 + i - 1);
            EXPECT_NEAR(te_rho(s, i, f), a_rho[k], 1e-3f * a_rho[k]) << "f " << f << " site " << i;
            EXPECT_NEAR(te_phase(s, i, f), a_phase[k], 0.02f) << "f " << f << " site " << i;
        }
}

TEST(MT2DKernel, AirLayersGrowToHalfTheMeshWidthAndComeOutExactly) {
    mt::reset_mt2d_state();
    mt::MT2D_STATE& s = mt::mt2d_state();
    s.NODEY = 11;
    s.NODEZ = 6;
    for (int k = 0; k < 10; ++k) s.NODE_SPACING_Y[static_cast<std::size_t>(k)] = 1000.0f;
    const float thick[5] = {100.0f, 150.0f, 200.0f, 400.0f, 800.0f};
    for (int k = 0; k < 5; ++k) s.NODE_SPACING_Z[static_cast<std::size_t>(k)] = thick[k];
    for (int32_t r = 1; r <= 5; ++r)
        for (int32_t k = 1; k <= 40; ++k) s.code(r, k) = r * 100 + k;
    const mt::MT2D_STATE before = s;

    int32_t nair = -1;
    mt::ADD_AIR_LAYERS(s, mt::kModeTM, 5000.0f, nair);
    EXPECT_EQ(nair, 0);
    EXPECT_EQ(s.NODEZ, 6);

    mt::ADD_AIR_LAYERS(s, mt::kModeTE, 5000.0f, nair);
    ASSERT_EQ(nair, 10);
    EXPECT_EQ(s.NODEZ, 16);
    double total = 0.0;
    for (int r = 1; r <= 10; ++r) total += s.NODE_SPACING_Z[static_cast<std::size_t>(r - 1)];
    EXPECT_NEAR(total, 5000.0, 5.0);
    EXPECT_EQ(s.NODE_SPACING_Z[9], 100.0f);
    const double ratio = s.NODE_SPACING_Z[8] / 100.0;
    double p = 0.0;
    for (int k = 0; k < 10; ++k) p += std::pow(ratio, k);
    EXPECT_NEAR(p, 50.0, 0.05);
    for (int k = 1; k <= 40; ++k) EXPECT_EQ(s.code(10, k), 0);
    EXPECT_EQ(s.code(11, 7), 107);

    mt::REMOVE_AIR_LAYERS(s, nair);
    EXPECT_EQ(nair, 0);
    EXPECT_EQ(s.NODEZ, before.NODEZ);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(s.NODE_SPACING_Z[static_cast<std::size_t>(k)], thick[k]);
    for (int32_t r = 1; r <= 5; ++r)
        for (int32_t k = 1; k <= 40; ++k) EXPECT_EQ(s.code(r, k), before.code(r, k));
}

TEST(MT2DKernel, BandSolveMatchesNumpyIncludingPurelyImaginaryCouplings) {
    // A complex-symmetric band system whose couplings are purely imaginary
    // (real part exactly 0): none of them may be skipped.
    const int32_t n = 40, m = 6;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<cfloat> band(static_cast<std::size_t>(n * m), cfloat(0.0f)), b(static_cast<std::size_t>(n));
    std::ostringstream text;
    text << n << ' ' << m << '\n';
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t k = 1; k <= m && i + k - 1 <= n; ++k) {
            cfloat v = k == 1 ? cfloat(8.0f + u(rng), u(rng)) : cfloat(0.0f, u(rng));
            if (k == 3) v = cfloat(0.0f);
            band[static_cast<std::size_t>((i - 1) * m + k - 1)] = v;
        }
        b[static_cast<std::size_t>(i - 1)] = cfloat(u(rng), u(rng));
    }
    for (const cfloat& v : band) text << v.real() << ' ' << v.imag() << ' ';
    text << '\n';
    for (const cfloat& v : b) text << v.real() << ' ' << v.imag() << ' ';
    testsupport::TempDir dir;
    const std::string path = dir.write("system.txt", text.str());
    const auto printed = oracle::run_python(dir,
        "import sys, numpy as np\n"
        "lines=open(sys.argv[1]).read().split('\\n')\n"
        "n,m=map(int,lines[0].split())\n"
        "v=np.array(lines[1].split(),dtype=float); band=(v[0::2]+1j*v[1::2]).reshape(n,m)\n"
        "w=np.array(lines[2].split(),dtype=float); rhs=w[0::2]+1j*w[1::2]\n"
        "A=np.zeros((n,n),dtype=complex)\n"
        "for i in range(n):\n"
        "  for k in range(m):\n"
        "    if i+k<n: A[i,i+k]=band[i,k]; A[i+k,i]=band[i,k]\n"
        "x=np.linalg.solve(A,rhs)\n"
        "print(' '.join('%r %r'%(c.real,c.imag) for c in x))\n", path);
    ASSERT_TRUE(printed.has_value());
    const std::vector<double> x = parse(*printed);
    ASSERT_EQ(x.size(), static_cast<std::size_t>(2 * n));
    mt::BAND_SOLVE(n, m, band.data(), b.data());
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_NEAR(b[static_cast<std::size_t>(i)].real(), x[static_cast<std::size_t>(2 * i)], 1e-5);
        EXPECT_NEAR(b[static_cast<std::size_t>(i)].imag(), x[static_cast<std::size_t>(2 * i + 1)], 1e-5);
    }
}

TEST(MT2DKernel, ForwardPicksEachDatumAndAddsStatics) {
    mt::MT2D_STATE& s = load(padded_widths(10, 100.0f, 5), growing(20, 10.0f, 1.3f),
                             [](int32_t, int32_t, int32_t) { return 1; }, {}, {3, 9}, {1.0f, 10.0f},
                             mt::kModeBoth);
    s.MODEL_PARAMETER_COUNT = 1;
    s.DATA_COUNT = 7;
    s.STATICS_COUNT = 2;
    s.FREE_STATICS_COUNT = 2;
    s.STATICS_CONSTRAINT_TYPE = 2;
    s.STATICS_SITE[0] = 2; s.STATICS_TYPE[0] = 1; s.STATICS_PARAMETER[0] = 2;   // free, from P(2)
    s.STATICS_SITE[1] = 1; s.STATICS_TYPE[1] = 5; s.STATICS_PARAMETER[1] = 3;   // free, from P(3)
    const float p[3] = {2.0f, 0.125f, -0.25f};  // 100 ohm-m half-space
    std::vector<float> d(3 * mt::kMaxData, 0.0f);
    const float rows[7][3] = {{1, 1, 1}, {2, 1, 1}, {1, 2, 2}, {1, 1, 5}, {2, 2, 6}, {1, 2, 7}, {2, 1, 0}};
    for (int j = 0; j < 7; ++j)
        for (int col = 0; col < 3; ++col) d[static_cast<std::size_t>(col * mt::kMaxData + j)] = rows[j][col];
    std::vector<float> out(10, -9.0f);
    mt::MT2D_FORWARD(s, p, d.data(), out.data());
    EXPECT_FLOAT_EQ(s.RESISTIVITY[0], 100.0f);
    EXPECT_NEAR(out[0], 2.0f, 1e-4f);
    EXPECT_NEAR(out[1], 2.125f, 1e-4f);    // site 2, TE: the free static 0.125
    EXPECT_NEAR(out[2], 45.0f, 0.01f);
    EXPECT_NEAR(out[3], 1.75f, 1e-4f);     // site 1, TM: the free static -0.25
    EXPECT_NEAR(out[4], 45.0f, 0.01f);
    EXPECT_NEAR(out[5], 2.0f, 1e-4f);      // type 7 reads as type 1
    EXPECT_NEAR(out[6], 2.0f, 1e-4f);      // type 0 as type 1; no static of type 0
    EXPECT_FLOAT_EQ(out[7], 0.125f);       // S1: free statics of type 1
    EXPECT_FLOAT_EQ(out[8], -0.25f);       // S5: free statics of type 5
    EXPECT_EQ(out[9], -9.0f);
    // Constraint type 1: one entry, S1 + S5.
    s.STATICS_CONSTRAINT_TYPE = 1;
    for (float& o : out) o = -9.0f;
    mt::MT2D_FORWARD(s, p, d.data(), out.data());
    EXPECT_FLOAT_EQ(out[7], -0.125f);
    EXPECT_EQ(out[8], -9.0f);
    // No free statics: the parameters no longer set them, the values stand.
    s.FREE_STATICS_COUNT = 0;
    const float q[3] = {2.0f, 0.5f, 0.75f};
    mt::MT2D_FORWARD(s, q, d.data(), out.data());
    EXPECT_NEAR(out[1], 2.125f, 1e-4f);
    EXPECT_NEAR(out[3], 1.75f, 1e-4f);
    // The last site and frequency of the tables are read; one past either is
    // no datum (NaN). The tables' cells beyond the mesh's own hold what was
    // put there.
    s.FREE_STATICS_COUNT = 2;
    s.DATA_COUNT = 4;
    const float edge[4][2] = {{float(mt::kMaxSites), 1}, {1, float(mt::kMaxFrequencies)},
                              {float(mt::kMaxSites + 1), 1}, {1, float(mt::kMaxFrequencies + 1)}};
    for (int j = 0; j < 4; ++j) {
        d[static_cast<std::size_t>(j)] = edge[j][0];
        d[static_cast<std::size_t>(mt::kMaxData + j)] = edge[j][1];
        d[static_cast<std::size_t>(2 * mt::kMaxData + j)] = 1;
    }
    s.TE_APPARENT_RESISTIVITY[mt::MT2D_STATE::cell(mt::kMaxSites, 1)] = 1000.0f;
    s.TE_APPARENT_RESISTIVITY[mt::MT2D_STATE::cell(1, mt::kMaxFrequencies)] = 10.0f;
    mt::MT2D_FORWARD(s, p, d.data(), out.data());
    EXPECT_NEAR(out[0], 3.0f, 1e-5f);
    EXPECT_NEAR(out[1], 1.0f, 1e-5f);
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_TRUE(std::isnan(out[3]));
}

} // namespace
