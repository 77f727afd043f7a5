// The fitted Rho+ model in two descriptions. Poles and zeros: every switch of
// the spectral step function from 1 to 0 is a pole, every switch from 0 to 1 a
// zero of the response on the imaginary frequency axis; with the constant x(1)
// they give the partial-fraction form a0 + sum a(n) / (lambda(n) + i omega).
// Sheets: that form as a Stieltjes continued fraction read as a stack of thin
// conducting sheets (Parker 1980, section 4; Parker and Whaler 1981): level l
// has conductance t(l) and lies s(l) below the one above it.
#include <algorithm>
#include <cmath>

#include "numlib/mt/RHOPLUS_STATE.h"
#include "numlib/mt/RhoPlusLeaves.h"

namespace mt {

namespace {

constexpr double kExtend = static_cast<double>(1.05f);
constexpr double kNearOne = 0.99999;
constexpr double kKilometre = static_cast<double>(0.001f);
constexpr int32_t kMaxSheets = 60;

} // namespace

void RHOPLUS_POLES_ZEROS(RHOPLUS_STATE& s) {
    int32_t n = s.nlambda;
    const std::size_t room = static_cast<std::size_t>(n) + 4;
    s.mu.assign(room, 0.0);
    s.xi.assign(room, 0.0);
    for (int32_t k = 1; k <= n; ++k) {
        s.mu[static_cast<std::size_t>(k)] = s.x[k];
        s.xi[static_cast<std::size_t>(k)] = s.lambda[k];
    }
    auto& mu = s.mu;
    auto& xi = s.xi;
    const auto at = [](int32_t k) { return static_cast<std::size_t>(k); };
    if (mu[at(n)] > 0.0) {
        ++n;
        mu[at(n)] = 0.0;
        xi[at(n)] = kExtend * xi[at(n - 1)];
        rp_blank(s);
        rp_line(s, ">>> Model is attempting to reverse surface condition");
    }
    const double level = mu[1];
    mu[1] = 0.0;
    mu[at(n + 1)] = 0.0;
    xi[at(n + 1)] = kExtend * xi[at(n)];
    std::vector<double> poles, zeros, transitions;
    const auto pole = [&](double v) { poles.push_back(v); transitions.push_back(v); };
    const auto zero = [&](double v) { zeros.push_back(v); transitions.push_back(v); };
    for (int32_t k = 2; k <= n; ++k) {
        const double d = xi[at(k)] - xi[at(k - 1)];
        const double m = mu[at(k)];
        const double before = mu[at(k - 1)], after = mu[at(k + 1)];
        const bool partial = m > 0.0 && m < 1.0;
        if (before == 1.0 && m == 0.0)
            pole(xi[at(k - 1)]);
        else if (before == 1.0 && partial && after == 0.0)
            pole(xi[at(k - 1)] + m * d);
        if (before == 0.0 && m == 1.0)
            zero(xi[at(k - 1)]);
        else if (before == 0.0 && partial && after == 1.0)
            zero(xi[at(k - 1)] + (1.0 - m) * d);
        // A dip or a peak inside one interval: its share of 1s (or 0s) is split
        // evenly about the middle of the interval.
        if (before == 1.0 && after == 1.0 && partial) {
            pole(xi[at(k - 1)] + m * d / 2.0);
            zero(xi[at(k)] - m * d / 2.0);
        }
        if (before == 0.0 && after == 0.0 && partial) {
            zero(xi[at(k - 1)] + (1.0 - m) * d / 2.0);
            pole(xi[at(k)] - (1.0 - m) * d / 2.0);
        }
        if (before > 0.0 && before < 1.0 && partial) {
            rp_blank(s);
            rp_line(s, ">>> Unusual configuration at xi=" + rp_gen(xi[at(k - 1)], 12, 4));
            rp_line(s, "    A pole may be missing in the expansion");
            rp_line(s, rp_gen(mu[at(k - 2)], 12, 4) + rp_gen(before, 12, 4) + rp_gen(m, 12, 4) + rp_gen(after, 12, 4));
        }
    }
    SORT_ASCENDING(static_cast<int32_t>(transitions.size()), transitions.data());
    for (std::size_t i = 0; i < transitions.size() && i + 1 < xi.size(); ++i) xi[i + 1] = transitions[i];

    const bool ins = s.surface_value > 0.0;
    if (!ins) {
        if (mu[2] > 0.0 && !zeros.empty()) zeros[0] = 0.0;
    } else {
        std::swap(poles, zeros);
        if (mu[2] > kNearOne && !poles.empty()) poles[0] = 0.0;
    }
    s.pole = poles;
    s.zero = zeros;
    s.npole = static_cast<int32_t>(poles.size());
    s.nzero = static_cast<int32_t>(zeros.size());
    rp_blank(s);
    rp_line(s, "Poles");
    for (double p : poles) rp_line(s, rp_gen1(p, 12, 5));
    rp_blank(s);
    rp_line(s, "Zeros");
    for (double z : zeros) rp_line(s, rp_gen1(z, 12, 5));

    const double amplitude = std::exp(level / 2.0);
    const int32_t count = s.npole;
    // Products over the zeros run over those present (the usual case has as
    // many zeros as poles).
    const auto zero_product = [&](double p, int32_t first) {
        double v = 1.0;
        for (int32_t m = first; m <= count && m <= s.nzero; ++m) v *= p - zeros[static_cast<std::size_t>(m - 1)];
        return v;
    };
    const auto pole_product = [&](int32_t nth) {
        double v = 1.0;
        for (int32_t m = 1; m <= count; ++m)
            if (m != nth) v *= poles[static_cast<std::size_t>(nth - 1)] - poles[static_cast<std::size_t>(m - 1)];
        return v;
    };
    s.coef.clear();
    const auto list = [&](int32_t index, double lambda, double a) {
        rp_line(s, rp_int(index, 5) + rp_gen1(lambda, 16, 5) + rp_gen1(a, 16, 5));
        s.coef.push_back(a);
    };
    if (!ins) {
        rp_blank(s);
        rp_blank(s);
        rp_line(s, "   a0 =" + rp_gen1(s.surface_value, 16, 5));
        rp_line(s, "    n    lambda(n)          a(n)");
        const bool zero_at_origin = s.nzero >= 1 && zeros[0] == 0.0;
        if (s.nzero >= 1 && zeros[0] > 0.0) {
            double a = amplitude;
            for (int32_t m = 1; m <= count; ++m)
                a *= (m <= s.nzero ? zeros[static_cast<std::size_t>(m - 1)] : 1.0) / poles[static_cast<std::size_t>(m - 1)];
            list(0, static_cast<double>(0.0f), a);
        }
        for (int32_t k = 1; k <= count; ++k) {
            const double p = poles[static_cast<std::size_t>(k - 1)];
            const double a = zero_at_origin ? amplitude * zero_product(p, 2) / pole_product(k)
                                            : amplitude * zero_product(p, 1) / (p * pole_product(k));
            list(k, p, a);
        }
    } else {
        s.surface_value = amplitude;
        rp_blank(s);
        rp_blank(s);
        rp_line(s, "   a0 =" + rp_gen1(amplitude, 16, 5));
        rp_line(s, "    n    lambda(n)          a(n)");
        for (int32_t k = 1; k <= count; ++k) {
            const double p = poles[static_cast<std::size_t>(k - 1)];
            list(k, p, -amplitude * zero_product(p, 1) / pole_product(k));
        }
    }
    s.a0 = s.surface_value;
}

void RHOPLUS_LAYERED_MODEL(RHOPLUS_STATE& s, int32_t& nlayer, float* layers, int32_t& status) {
    const int32_t npole = s.npole;
    if (npole < 1) return;
    if (npole > kMaxSheets) {
        rp_blank(s);
        rp_line(s, ">>> Too many poles for the layered model: " + rp_int(npole, 4) + " (at most " +
                       rp_int(kMaxSheets, 2) + ")");
        status = kRhoTooManyPoles;
        return;
    }
    // Pairs (coefficient, pole); a listed a(0) is the term of a pole at lambda 0.
    std::vector<double> pairs;
    const bool with_origin = static_cast<int32_t>(s.coef.size()) == npole + 1;
    if (with_origin) {
        pairs.push_back(s.coef[0]);
        pairs.push_back(0.0);
    }
    for (int32_t i = 1; i <= npole; ++i) {
        pairs.push_back(s.coef[static_cast<std::size_t>(with_origin ? i : i - 1)]);
        pairs.push_back(s.pole[static_cast<std::size_t>(i - 1)]);
    }
    const int32_t n = static_cast<int32_t>(pairs.size() / 2);
    s.pf_table.assign(1, {s.a0, 0.0});
    for (int32_t i = 0; i < n; ++i) s.pf_table.push_back({pairs[2 * i], pairs[2 * i + 1]});
    const double first_pole = pairs[1];

    // The sheets are worked out whole before anything is listed or returned: a
    // model that cannot be formed (poles and zeros that do not pair as the
    // continued fraction needs give negative sheets, or run it into infinities
    // and NaN) leaves NLAYER 0
    // and LAYERS as they were, and the listing says why.
    const auto refuse = [&](const std::string& why) {
        rp_blank(s);
        std::string counts;
        if (s.nzero != npole) counts = " (" + std::to_string(npole) + " poles, " + std::to_string(s.nzero) + " zeros)";
        rp_line(s, ">>> The layered model cannot be formed: " + why + counts);
        nlayer = 0;
        status = kRhoNoSheetModel;
    };
    std::vector<double> q(static_cast<std::size_t>(2 * n) + 1);
    CONTINUED_FRACTION_COEFFS(n, pairs.data(), q.data() + 1);
    q[0] = s.a0;
    if (first_pole == 0.0) q[static_cast<std::size_t>(2 * n)] = 0.0;

    std::vector<double> d(static_cast<std::size_t>(n) + 2), sep(static_cast<std::size_t>(n) + 2),
        t(static_cast<std::size_t>(n) + 1);
    d[1] = s.a0;
    sep[1] = s.a0;
    // A value counts as it is returned: a 4-byte real.
    const auto finite = [](double v) { return std::isfinite(static_cast<float>(v)); };
    bool formed = std::all_of(pairs.begin(), pairs.end(), finite) && std::all_of(q.begin(), q.end(), finite);
    std::string why = "a coefficient, depth or conductance is not finite";
    for (int32_t l = 1; l <= n && formed; ++l) {
        const std::size_t L = static_cast<std::size_t>(l);
        t[L] = l == 1 ? 1.0 / (kRhoMu0 * q[1]) : 1.0 / (kRhoMu0 * q[2 * L - 1] * sep[L]);
        if (q[2 * L] != 0.0) {
            sep[L + 1] = 1.0 / (kRhoMu0 * q[2 * L] * t[L]);
            d[L + 1] = d[L] + sep[L + 1];
        }
        formed = finite(t[L]) && finite(d[L] * kKilometre) && finite(sep[L] * kKilometre) &&
                 finite(d[L + 1] * kKilometre) && finite(sep[L + 1] * kKilometre);
        // A stack of sheets has positive conductances, each sheet below the one
        // above it: poles and zeros that do not interlace give neither.
        if (formed && (!(t[L] > 0.0) || (l >= 2 && !(sep[L] > 0.0)) || sep[L + 1] < 0.0)) {
            formed = false;
            why = "a conductance or a separation is not positive";
        }
    }
    if (!formed) {
        refuse(why);
        return;
    }

    rp_line(s, "");
    rp_line(s, "     Units are kilometers and siemens");
    rp_line(s, "level  depth      conductance   separation   total conductance");
    nlayer = 0;
    double total = 0.0;
    for (int32_t l = 1; l <= n; ++l) {
        const std::size_t L = static_cast<std::size_t>(l);
        total += t[L];
        rp_line(s, rp_int(l, 3) + rp_gen(d[L] * kKilometre, 14, 5) + rp_gen(t[L], 14, 5) +
                       rp_gen(sep[L] * kKilometre, 14, 5) + rp_gen(total, 14, 5));
        layers[2 * nlayer] = static_cast<float>(d[L] * kKilometre);
        layers[2 * nlayer + 1] = static_cast<float>(t[L]);
        ++nlayer;
    }
    const std::size_t last = static_cast<std::size_t>(n) + 1;
    if (first_pole != 0.0) {
        rp_line(s, "   " + rp_gen(d[last] * kKilometre, 14, 5) + "      --     " + rp_gen(sep[last] * kKilometre, 14, 5));
        layers[2 * nlayer] = static_cast<float>(d[last] * kKilometre);
        layers[2 * nlayer + 1] = -1.0f;
        ++nlayer;
        rp_line(s, " Model terminates with a perfect conductor");
    } else {
        rp_line(s, " Model terminates with an insulator");
    }
}

} // namespace mt
