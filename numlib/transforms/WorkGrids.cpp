// Work grids and their combinations (see WorkGrids.h).
#include "numlib/transforms/WorkGrids.h"

#include <algorithm>
#include <cmath>

#include "numlib/transforms/FilterRecord.h"
#include "numlib/transforms/Fourn.h"
#include "numlib/transforms/SpectrumFiltering.h"
#include "base/FortranFormat.h"

namespace transforms {

namespace {

// Subtracts from the padded window the mean of the lattice over the input's valid nodes.
void remove_mean(FftLattice& l, const std::vector<std::uint8_t>& valid)
{
    double sum = 0.0;
    int64_t count = 0;
    // Only valid input nodes enter the mean, though it is taken off the padding as well, so no
    // step appears where the two meet.
    for (int64_t i = 1; i <= l.ny; ++i)
        for (int64_t j = 1; j <= l.nx; ++j)
            if (valid[static_cast<std::size_t>((i - 1) * l.nx + j - 1)]) {
                sum += l.at(l.orgy + i, l.orgx + j).real();
                ++count;
            }
    // With no valid node there is no mean, and the window stays as it is.
    if (count == 0)
        return;
    const float mean = static_cast<float>(sum / static_cast<double>(count));
    for (int64_t i = 1; i <= l.nyp; ++i)
        for (int64_t j = 1; j <= l.nxp; ++j) {
            auto& v = l.at(l.offy + i, l.offx + j);
            v = {v.real() - mean, v.imag()};
        }
}

void window_of(FftLattice& l, std::vector<float>& w)
{
    w.resize(static_cast<std::size_t>(l.nxp * l.nyp));
    for (int64_t i = 1; i <= l.nyp; ++i)
        for (int64_t j = 1; j <= l.nxp; ++j)
            w[static_cast<std::size_t>((i - 1) * l.nxp + j - 1)] = l.at(l.offy + i, l.offx + j).real();
}

} // namespace

// Each pass filters the lattice in place and transforms it back, so its window must be copied out
// before the spectrum is loaded again. The first pass works on what the lattice holds on entry.
void fft_work_grids(int32_t ifilt, float hfcut, FftLattice& lattice, const std::vector<std::complex<float>>& spectrum,
                    const std::vector<std::uint8_t>& valid, std::vector<float>& w1, std::vector<float>& w2,
                    std::vector<float>* w3)
{
    TrsParameterBlock& r = filter_record();
    const bool components = ifilt == 212 || (ifilt == 109 && r.o(3) == 1);
    const int32_t nn1 = static_cast<int32_t>(lattice.nxfft), nn2 = static_cast<int32_t>(lattice.nyfft);
    auto pass = [&](int32_t filter) {
        r.hf_cutoff = hfcut;
        fft_grid_transform(1, nn1, nn2, nn1, filter, lattice.data.data());
        fft2(lattice.data.data(), nn1, nn2, -1);
    };
    // The record holds the direction in degrees and as sine and cosine, and these must agree: 90
    // gives sine 1 and cosine about 0 (x), 0 gives the reverse (y).
    auto derivative_direction = [&](double degrees) {
        r.p(2) = static_cast<float>(degrees);
        r.azimuth = 0.0f;
        r.p(1) = 1.0f;
        r.direction_angle = degrees * r.deg_to_rad;
        r.direction_cos = std::cos(r.direction_angle);
        r.direction_sin = std::sin(r.direction_angle);
    };
    // Pass 1: x.
    if (!components)
        derivative_direction(90.0);
    pass(components ? 312 : 204);
    if (components)
        remove_mean(lattice, valid);
    window_of(lattice, w1);
    // Pass 2: y.
    lattice.data = spectrum;
    if (!components)
        derivative_direction(0.0);
    pass(components ? 313 : 204);
    if (components)
        remove_mean(lattice, valid);
    window_of(lattice, w2);
    // Pass 3: vertical, left in the lattice.
    lattice.data = spectrum;
    if (!components)
        r.p(1) = 1.0f;
    pass(components ? 314 : 102);
    if (ifilt == 107 || components)
        remove_mean(lattice, valid);
    // For other filters the third grid stays in the lattice only and w3 is not touched.
    if (w3 && (ifilt == 107 || ifilt == 212))
        window_of(lattice, *w3);
}

// With f = 3, w1 = 4, w2 = 0, h is 4 and a is 5: theta and tilt are both 36.87 degrees and the
// last angle is 53.13. With f = -3 theta is unchanged and the other two change sign.
float combine_nodes(int32_t ifilt, int32_t option2, float f, float w1, float w2)
{
    constexpr float kDegrees = 57.29577f;
    if (ifilt != 109)
        return std::sqrt(f * f + w1 * w1 + w2 * w2);
    const float h = std::sqrt(w1 * w1 + w2 * w2);
    const float a = std::sqrt(f * f + w1 * w1 + w2 * w2);
    const EdgeAngle angle = edge_angle_of(option2);
    // The cap keeps rounding from taking the ratio past 1, where acos has no value; theta is thus
    // at least about 0.81 degrees unless a is 0.
    if (angle == EdgeAngle::theta)
        return a > 0.0f ? std::acos(std::min(h / a, 0.9999f)) * kDegrees : 0.0f;
    const float tilt = h > 0.0f ? std::atan(f / h) * kDegrees : (f >= 0.0f ? 90.0f : -90.0f);
    if (angle == EdgeAngle::tilt)
        return tilt;
    return tilt >= 0.0f ? 90.0f - tilt : -90.0f - tilt;
}

} // namespace transforms

namespace transforms {

int32_t vrmi_multilayer(FftLattice& l, const std::vector<std::complex<float>>& spectrum, double x_west, double x_east,
                        double dx, double dy, std::vector<float>& sum)
{
    TrsParameterBlock& r = filter_record();
    // Slots 1 and 2 are lent to filter 103 below, so their values are kept here and put back
    // before each component filter.
    const float dec = r.p(1), inc = r.p(2), p3 = r.p(3);
    float total = p3 > 0.0f ? static_cast<float>(p3 * dx) : std::min(static_cast<float>((x_east - x_west) / 10.0), 2500.0f);
    const double c = (dx + dy) * 0.25;
    int32_t m;
    float t;
    // Thicknesses t, 2t, 4t ... add up to (2^m - 1)t, hence the divisors 3, 7, 15. With P3 = 60
    // and dx = dy = 100, total is 6000 and c is 50: 6000/21 passes, 857.14/15 = 57.1 adds a fourth
    // layer, and 400/31 stops the loop with m = 4, t = 400.
    if (total / 3.0f / 7.0f < c) {
        m = 2;
        t = total / 3.0f;
    } else {
        m = 3;
        t = total / 7.0f;
        float d = 15.0f;
        while (t / d >= c && m < 30) {
            t = total / d;
            ++m;
            d = 2.0f * d + 1.0f;
        }
    }
    log_line("VRMI multi layer: " + base::format_I(m, 4) + base::format_F(t, 8, 2));
    const int32_t n1 = static_cast<int32_t>(l.nxfft), n2 = static_cast<int32_t>(l.nyfft);
    sum.assign(static_cast<std::size_t>(l.nxp * l.nyp), 0.0f);
    std::vector<float> wx, wy;
    // From here depths are in grid intervals: for t = 400 and dx = 100 the layers start at 0, 4,
    // 12 and 28 and the last ends at 60.
    float z = 0.0f, h = static_cast<float>(t / dx);
    for (int32_t layer = 1; layer <= m; ++layer) {
        auto component = [&](int32_t filter) {
            l.data = spectrum;
            r.p(1) = z;
            r.p(2) = h;
            fft_grid_transform(0, n1, n2, n1, 103, l.data.data());
            r.p(1) = dec;
            r.p(2) = inc;
            r.p(3) = 0.0f;
            r.p(4) = 0.0f;
            fft_grid_transform(1, n1, n2, n1, filter, l.data.data());
            fft2(l.data.data(), n1, n2, -1);
        };
        component(312);
        // The next component overwrites the lattice, so x and y are copied out; z is read from it
        // directly.
        window_of(l, wx);
        component(313);
        window_of(l, wy);
        component(314);
        for (int64_t i = 1; i <= l.nyp; ++i)
            for (int64_t j = 1; j <= l.nxp; ++j) {
                const std::size_t k = static_cast<std::size_t>((i - 1) * l.nxp + j - 1);
                const float zc = l.at(l.offy + i, l.offx + j).real();
                sum[k] += std::sqrt(zc * zc + wx[k] * wx[k] + wy[k] * wy[k]);
            }
        z += h;
        h *= 2.0f;
    }
    // Slots 1 and 2 already hold their entry values again from the last component.
    r.p(3) = p3;
    return m;
}

} // namespace transforms
