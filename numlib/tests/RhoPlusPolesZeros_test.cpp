// The transition search of the Rho+ model on step functions worked by hand: a
// dip and a peak inside one interval, single partial transitions, a model that
// reverses the surface condition, an unusual configuration and its listing, and
// the transitions written back over xi with the extension point after them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/mt/RHOPLUS_STATE.h"

namespace {

constexpr double kExtend = static_cast<double>(1.05f);

std::unique_ptr<mt::RHOPLUS_STATE> step_function(const std::vector<double>& x) {
    auto s = std::make_unique<mt::RHOPLUS_STATE>();
    s->nlambda = static_cast<int32_t>(x.size());
    for (int32_t k = 1; k <= s->nlambda; ++k) {
        s->lambda[k] = k;  // sampling points 1, 2, 3 ...
        s->x[k] = x[static_cast<std::size_t>(k - 1)];
    }
    return s;
}

void expect_near_all(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " " << i;
}

// A dip inside the interval (2, 3]: its 0.4 of 1s split about the middle gives a
// pole at 2 + 0.2 and a zero at 3 - 0.2; a zero where the function rises at 1, a
// pole where it falls at 4, and the first zero moved to 0 ("conducting", mu(2) > 0).
TEST(RhoPlusPolesZeros, ADipInsideOneIntervalGivesAPoleAndAZeroAboutItsMiddle) {
    auto s = step_function({0.3, 1.0, 0.4, 1.0, 0.0});
    mt::RHOPLUS_POLES_ZEROS(*s);
    expect_near_all(s->pole, {2.2, 4.0}, "poles");
    expect_near_all(s->zero, {0.0, 2.8}, "zeros");
    // xi: the sorted transitions, then the sampling points left, then the point
    // 1.05 beyond the last one; nothing written after it.
    ASSERT_GE(s->xi.size(), 8u);
    expect_near_all(std::vector<double>(s->xi.begin() + 1, s->xi.begin() + 8), {1.0, 2.2, 2.8, 4.0, 5.0, kExtend * 5.0, 0.0},
                    "xi");
    EXPECT_EQ(s->listing.find(">>>"), std::string::npos) << s->listing;
}

// Every other rule on one function of ten points (sampling points 1 .. 10):
//   (2, 3] holds 0.25 between 0s: a peak, zero at 2 + 0.75/2, pole at 3 - 0.75/2;
//   (4, 5] holds 0.5 between 0 and 1: a zero at 4 + (1 - 0.5);
//   (6, 7] holds 0.6 between 1 and 0: a pole at 6 + 0.6;
//   (8, 9] holds 0.7 between 0 and 0.2: no rule; (9, 10] holds 0.2 after 0.7: the
//   unusual configuration, listed with mu(8) = 0, 0.7, 0.2 and the 0 after it;
//   the last value 0.2 > 0: the model reverses the surface condition, a point
//   with 0 is added at 1.05 times 10.
TEST(RhoPlusPolesZeros, PeakPartialStepsUnusualConfigurationAndReversedSurface) {
    auto s = step_function({0.1, 0.0, 0.25, 0.0, 0.5, 1.0, 0.6, 0.0, 0.7, 0.2});
    mt::RHOPLUS_POLES_ZEROS(*s);
    expect_near_all(s->pole, {2.625, 6.6}, "poles");
    expect_near_all(s->zero, {2.375, 4.5}, "zeros");
    ASSERT_GE(s->xi.size(), 14u);
    expect_near_all(std::vector<double>(s->xi.begin() + 1, s->xi.begin() + 14),
                    {2.375, 2.625, 4.5, 6.6, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, kExtend * 10.0, kExtend * kExtend * 10.0, 0.0},
                    "xi");
    const std::string& text = s->listing;
    EXPECT_NE(text.find(">>> Model is attempting to reverse surface condition"), std::string::npos) << text;
    const std::string unusual = ">>> Unusual configuration at xi=";
    const std::size_t at = text.find(unusual);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(unusual, at + 1), std::string::npos) << "listed once";
    // xi(9) in gen(12,4) (Fortran G editing: F8.3 or F8.4 and four blanks); then
    // the note; then mu(8), mu(9), mu(10), mu(11) in gen(12,4).
    EXPECT_EQ(text.substr(at, text.find('\n', at) - at), unusual + "   9.000    ");
    const std::size_t note = text.find('\n', at) + 1;
    const std::size_t values = text.find('\n', note) + 1;
    EXPECT_EQ(text.substr(note, values - note - 1), "    A pole may be missing in the expansion");
    EXPECT_EQ(text.substr(values, text.find('\n', values) - values),
              "   0.000    " "  0.7000    " "  0.2000    " "   0.000    ");
}

} // namespace

namespace {

// One pole p and one zero at 0, "conducting": a(1) = A = exp(L / 2), one sheet of
// conductance 1 / (mu0 A) at depth 0, and the stack ends on a perfect conductor
// at the separation 1 / (mu0 p t(1)) = A / p below it.
TEST(RhoPlusPolesZeros, OnePoleAndAZeroAtTheOriginGiveOneSheetOnAPerfectConductor) {
    auto s = step_function({0.5, 1.0, 1.0, 0.0, 0.0});  // 0 to 1 at 1 (the zero, moved to 0), 1 to 0 at 3
    mt::RHOPLUS_POLES_ZEROS(*s);
    expect_near_all(s->pole, {3.0}, "poles");
    expect_near_all(s->zero, {0.0}, "zeros");
    const double amplitude = std::exp(0.25);
    expect_near_all(s->coef, {amplitude}, "coefficients");
    int32_t nlayer = -7, status = 0;
    std::vector<float> layers(8, 99.0f);
    mt::RHOPLUS_LAYERED_MODEL(*s, nlayer, layers.data(), status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(nlayer, 2);
    const double mu0 = 4.0e-7 * 3.14159265358979;
    const double conductance = 1.0 / (mu0 * amplitude);
    EXPECT_EQ(layers[0], 0.0f);
    EXPECT_NEAR(layers[1], conductance, conductance * 1e-5);
    EXPECT_NEAR(layers[2], amplitude / 3.0 * 0.001, amplitude / 3.0 * 1e-8);  // km
    EXPECT_EQ(layers[3], -1.0f);
    EXPECT_EQ(layers[4], 99.0f);
    ASSERT_EQ(s->pf_table.size(), 2u);
    EXPECT_NEAR(s->pf_table[1][0], amplitude, 1e-12);
    EXPECT_EQ(s->pf_table[1][1], 3.0);
    EXPECT_NE(s->listing.find(" Model terminates with a perfect conductor"), std::string::npos) << s->listing;
}

} // namespace

namespace {

// The same step function over an insulating surface (a positive surface value):
// the rise at 1 is then the pole, moved to 0 (mu(2) = 1), and the fall at 3 the
// zero. a0 = A = exp(L / 2) and a(1) = -A (0 - 3) = 3 A: one sheet at depth A
// of conductance 1 / (mu0 3 A), and the stack ends on an insulator (the last
// continued-fraction coefficient is set to 0: no separation below the sheet).
TEST(RhoPlusPolesZeros, APoleAtTheOriginGivesOneSheetOnAnInsulator) {
    auto s = step_function({0.5, 1.0, 1.0, 0.0, 0.0});
    s->surface_value = 1.0;
    mt::RHOPLUS_POLES_ZEROS(*s);
    expect_near_all(s->pole, {0.0}, "poles");
    expect_near_all(s->zero, {3.0}, "zeros");
    const double amplitude = std::exp(0.25);
    EXPECT_NEAR(s->a0, amplitude, 1e-12);
    expect_near_all(s->coef, {3.0 * amplitude}, "coefficients");
    int32_t nlayer = -7, status = 0;
    std::vector<float> layers(6, 99.0f);
    mt::RHOPLUS_LAYERED_MODEL(*s, nlayer, layers.data(), status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(nlayer, 1);
    const double mu0 = 4.0e-7 * 3.14159265358979;
    const double conductance = 1.0 / (mu0 * 3.0 * amplitude);
    EXPECT_NEAR(layers[0], amplitude * 0.001, amplitude * 1e-8); // km
    EXPECT_NEAR(layers[1], conductance, conductance * 1e-5);
    EXPECT_EQ(layers[2], 99.0f);
    EXPECT_NE(s->listing.find(" Model terminates with an insulator"), std::string::npos) << s->listing;
    EXPECT_EQ(s->listing.find("perfect conductor"), std::string::npos) << s->listing;
    // a0 = exp(0.25) = 1.28403 in G16.5 (F12.4 and four blanks).
    EXPECT_NE(s->listing.find("\n   a0 =      1.2840    \n"), std::string::npos) << s->listing;
}

} // namespace

namespace {

// Two poles over an insulating surface, the first at the origin, interlacing
// with the zeros (0 < 0.5 < 4.5 < 5.5): two sheets over an insulator. The top
// sheet lies at depth a0, and the sheets' total conductance is what the pole
// at the origin alone gives at low frequency, 1 / (mu0 a(1)). For these poles
// the continued fraction's last coefficient comes out of the recurrence as
// -2.2e-16, a rounding of 0: it is set to 0, so no (negative) separation
// follows the last sheet and the model is not refused.
TEST(RhoPlusPolesZeros, TwoPolesFromTheOriginGiveTwoSheetsOnAnInsulator) {
    mt::RHOPLUS_STATE s;
    const double amplitude = std::exp(0.25);
    s.pole = {0.0, 4.5};
    s.zero = {0.5, 5.5};
    s.npole = 2;
    s.nzero = 2;
    s.a0 = amplitude;
    // a(k) = -A (p(k) - 0.5) (p(k) - 5.5) / (p(k) - p(other)), as the insulating case lists them.
    s.coef = {-amplitude * (0.0 - 0.5) * (0.0 - 5.5) / (0.0 - 4.5), -amplitude * (4.5 - 0.5) * (4.5 - 5.5) / 4.5};
    int32_t nlayer = -7, status = 0;
    std::vector<float> layers(8, 99.0f);
    mt::RHOPLUS_LAYERED_MODEL(s, nlayer, layers.data(), status);
    EXPECT_EQ(status, 0) << s.listing;
    ASSERT_EQ(nlayer, 2);
    const double mu0 = 4.0e-7 * 3.14159265358979;
    EXPECT_NEAR(layers[0], amplitude * 0.001, amplitude * 1e-8); // km
    EXPECT_GT(layers[2], layers[0]);
    EXPECT_GT(layers[1], 0.0f);
    EXPECT_GT(layers[3], 0.0f);
    const double total = 1.0 / (mu0 * s.coef[0]);
    EXPECT_NEAR(double(layers[1]) + double(layers[3]), total, total * 1e-5);
    EXPECT_EQ(layers[4], 99.0f);
    EXPECT_NE(s.listing.find(" Model terminates with an insulator"), std::string::npos) << s.listing;
}

} // namespace

namespace {

// A conducting surface whose function is still 0 at the second point: the
// first zero stays where the function rises (it is not moved to 0), so the
// expansion has a term at lambda 0. Zeros 2 and 4, poles 3 and 5; with
// A = exp(L / 2): a(0) = A (2 / 3) (4 / 5) = 8 A / 15, and
// a(k) = A (p - 2) (p - 4) / (p prod (p - other pole)): a(1) = A (1)(-1) / (3 (-2)) = A / 6,
// a(2) = A (3)(1) / (5 (2)) = 3 A / 10. The sheets then end on an insulator
// (the pole at 0), their total conductance 1 / (mu0 a(0)).
TEST(RhoPlusPolesZeros, AZeroAwayFromTheOriginAddsATermAtLambdaZero) {
    auto s = step_function({0.5, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0});
    mt::RHOPLUS_POLES_ZEROS(*s);
    expect_near_all(s->pole, {3.0, 5.0}, "poles");
    expect_near_all(s->zero, {2.0, 4.0}, "zeros");
    const double amplitude = std::exp(0.25);
    expect_near_all(s->coef, {8.0 * amplitude / 15.0, amplitude / 6.0, 3.0 * amplitude / 10.0}, "coefficients");
    const std::string& text = s->listing;
    const std::size_t table = text.find("    n    lambda(n)          a(n)\n");
    ASSERT_NE(table, std::string::npos) << text;
    std::istringstream rows(text.substr(table));
    std::string heading, first, second;
    std::getline(rows, heading);
    std::getline(rows, first);
    std::getline(rows, second);
    EXPECT_EQ(first.substr(0, 5), "    0") << first;
    EXPECT_EQ(second.substr(0, 5), "    1") << second;

    int32_t nlayer = -7, status = 0;
    std::vector<float> layers(10, 99.0f);
    mt::RHOPLUS_LAYERED_MODEL(*s, nlayer, layers.data(), status);
    EXPECT_EQ(status, 0) << s->listing;
    ASSERT_EQ(nlayer, 3);
    const double mu0 = 4.0e-7 * 3.14159265358979;
    const double total = 1.0 / (mu0 * 8.0 * amplitude / 15.0);
    EXPECT_NEAR(double(layers[1]) + double(layers[3]) + double(layers[5]), total, total * 1e-5);
    EXPECT_EQ(layers[6], 99.0f);
    // The partial-fraction table: a0 (0 on a conducting surface), then each term and its pole.
    const std::vector<std::vector<double>> table_rows = {
        {0.0, 0.0}, {8.0 * amplitude / 15.0, 0.0}, {amplitude / 6.0, 3.0}, {3.0 * amplitude / 10.0, 5.0}};
    ASSERT_EQ(s->pf_table.size(), table_rows.size());
    for (std::size_t r = 0; r < table_rows.size(); ++r) {
        EXPECT_NEAR(s->pf_table[r][0], table_rows[r][0], 1e-12) << r;
        EXPECT_EQ(s->pf_table[r][1], table_rows[r][1]) << r;
    }
    EXPECT_NE(s->listing.find(" Model terminates with an insulator"), std::string::npos) << s->listing;
}

// The same with one zero (at 2) and one pole (at 4): a(0) = A 2 / 4 and
// a(1) = A (4 - 2) / (4 * 1), both A / 2.
TEST(RhoPlusPolesZeros, OneZeroAwayFromTheOriginAddsATermAtLambdaZero) {
    auto s = step_function({0.5, 0.0, 1.0, 1.0, 0.0, 0.0});
    mt::RHOPLUS_POLES_ZEROS(*s);
    expect_near_all(s->pole, {4.0}, "poles");
    expect_near_all(s->zero, {2.0}, "zeros");
    const double amplitude = std::exp(0.25);
    expect_near_all(s->coef, {amplitude / 2.0, amplitude / 2.0}, "coefficients");
}

// More poles than the sheet model takes (60): its own status, nothing returned,
// and the listing says how many.
TEST(RhoPlusPolesZeros, SixtyOnePolesAreTooManyForTheLayeredModel) {
    mt::RHOPLUS_STATE s;
    for (int k = 1; k <= 61; ++k) {
        s.pole.push_back(2.0 * k);
        s.zero.push_back(2.0 * k - 1.0);
        s.coef.push_back(1.0);
    }
    s.npole = 61;
    s.nzero = 61;
    int32_t nlayer = -7, status = 0;
    std::vector<float> layers(4, 99.0f);
    mt::RHOPLUS_LAYERED_MODEL(s, nlayer, layers.data(), status);
    EXPECT_EQ(status, mt::kRhoTooManyPoles);
    EXPECT_EQ(nlayer, -7);
    EXPECT_EQ(layers[0], 99.0f);
    EXPECT_NE(s.listing.find(">>> Too many poles for the layered model:   61 (at most 60)"), std::string::npos)
        << s.listing;
}

} // namespace

namespace {

// The layered model from poles and coefficients set directly: a0, then one
// (coefficient, pole) pair per sheet.
struct DirectModel {
    int32_t status = 0;
    int32_t nlayer = -7;
    std::vector<float> layers = std::vector<float>(6, 99.0f);
    std::string listing;
};
DirectModel layered_model(double a0, const std::vector<double>& poles, const std::vector<double>& coef) {
    mt::RHOPLUS_STATE s;
    s.a0 = a0;
    s.pole = poles;
    s.coef = coef;
    s.npole = static_cast<int32_t>(poles.size());
    s.nzero = s.npole;
    DirectModel m;
    mt::RHOPLUS_LAYERED_MODEL(s, m.nlayer, m.layers.data(), m.status);
    m.listing = s.listing;
    return m;
}

// One sheet over an insulator, numbers chosen round: a0 = 1000 m gives its depth
// of 1 km, and a(1) = 1 / (1000 mu0) its conductance of 1000 S. The sheet's row:
// level I3, then depth, conductance, separation (a0 again) and total in G14.5.
TEST(RhoPlusPolesZeros, ARoundSheetIsListedInItsColumns) {
    const double mu0 = 1.25663706e-6;
    const DirectModel m = layered_model(1000.0, {0.0}, {1.0 / (1000.0 * mu0)});
    EXPECT_EQ(m.status, 0);
    ASSERT_EQ(m.nlayer, 1);
    EXPECT_NEAR(m.layers[0], 1.0f, 1e-6f);
    EXPECT_NEAR(m.layers[1], 1000.0f, 1e-3f);
    EXPECT_NE(m.listing.find("\n  1    1.0000        1000.0        1.0000        1000.0    \n"), std::string::npos)
        << m.listing;
}

// Sheets that are not a stack are refused whichever test finds it: a conductance
// that does not fit a 4-byte real (a tiny coefficient), a negative conductance
// over an insulator (a negative coefficient at the origin: no separation below
// it to be negative as well), and a negative separation below the last sheet
// (a negative pole) with a positive conductance.
TEST(RhoPlusPolesZeros, SheetsThatAreNoStackAreRefusedForEachReason) {
    struct Case {
        const char* name;
        std::vector<double> poles, coef;
        const char* why;
    };
    const Case cases[] = {
        {"tiny coefficient", {3.0}, {1e-40}, "a coefficient, depth or conductance is not finite"},
        {"negative coefficient at the origin", {0.0}, {-1.0}, "a conductance or a separation is not positive"},
        {"negative pole", {-3.0}, {1.0}, "a conductance or a separation is not positive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DirectModel m = layered_model(1.0, c.poles, c.coef);
        EXPECT_EQ(m.status, mt::kRhoNoSheetModel);
        EXPECT_EQ(m.nlayer, 0);
        EXPECT_EQ(m.layers[0], 99.0f);
        EXPECT_NE(m.listing.find(std::string(">>> The layered model cannot be formed: ") + c.why), std::string::npos)
            << m.listing;
    }
}

} // namespace
