// Multilayer continuation and its block model (see DepthSeries.h). The depth
// series is held in memory (the driver sizes it against the memory budget).
#include "numlib/transforms/DepthSeries.h"
#include "numlib/transforms/SavedFiles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/FileBytes.h"
#include "base/FortranFormat.h"
#include "numlib/transforms/FilterRecord.h"
#include "numlib/transforms/Fourn.h"
#include "numlib/transforms/SpectrumFiltering.h"

namespace transforms {

namespace {

// Nodes are tested against this limit instead of for equality with the dummy, which leaves room
// for a dummy that has been rounded on the way.
constexpr float kValidAbove = -1e30f;
constexpr float kDummy = -1e32f;

// Strips leading blanks only, which is what right-justified number fields need; a string of blanks
// becomes empty.
std::string trimmed(const std::string& s)
{
    const auto p = s.find_first_not_of(' ');
    return p == std::string::npos ? std::string() : s.substr(p);
}

// "<n>*<width>" without blanks, as a UBC mesh line.
std::string repeat_item(int32_t n, double width)
{
    // For example, 25 cells of width 50 give "25*50.00".
    return trimmed(base::format_I(n, 8)) + "*" + trimmed(base::format_F(width, 10, 2));
}

void write_text(const std::string& name, const std::string& text)
{
    base::AtomicFile file(name);
    file.stream() << text;
    file.commit();
}

} // namespace

// Counts the whole layers of thickness step that fit between start and end: 0 when there is none
// or an argument is unusable, -1 when there would be more than a million. The negated comparisons
// also catch NaN, which fails every ordered test.
int32_t depth_series_layers(float start, float end, float step)
{
    if (!(step > 0.0f) || !std::isfinite(start) || !std::isfinite(end))
        return 0;
    const float q = (end - start) / step;
    if (!(q >= 1.0f) || q > 1e6f)
        return q > 1e6f ? -1 : 0;
    // Truncation drops a partial layer: 1 to 10 by 2 gives 4.5, hence 4. The check after it
    // removes a layer when single-precision rounding has lifted the quotient so far that the last
    // bottom would lie past end.
    int32_t nz = static_cast<int32_t>(q);
    if (static_cast<float>(nz) * step + start > end)
        --nz;
    return std::max(nz, 0);
}

void trs_depth_continuation(int32_t ifilt, FftLattice& l, const std::vector<std::complex<float>>& spectrum,
                            const std::vector<std::uint8_t>& valid, int32_t nz, std::vector<float>& model)
{
    TrsParameterBlock& r = filter_record();
    const float start = r.p(1);
    // Levels sit at the middle of their layers: start 1 and step 2 give 2, 4, 6 and so on. The
    // level travels through P1 of the record, because fft_grid_transform is not passed a depth.
    float d = start + 0.5f * r.p(3);
    r.p(1) = d;
    const int64_t plane = l.nx * l.ny;
    // Filling with the dummy first means that levels the loop does not reach, once d is no longer
    // below P2, stay marked as not valid.
    model.assign(static_cast<std::size_t>(plane * nz), kDummy);
    const int32_t n1 = static_cast<int32_t>(l.nxfft), n2 = static_cast<int32_t>(l.nyfft);
    for (int32_t level = 1; level <= nz && r.p(2) > d; ++level) {
        // Depths are held in grid intervals and multiplied by the cell size for the log only;
        // small ones are shown with three decimals instead of one.
        const double at = static_cast<double>(d) * r.cell_dx, end = static_cast<double>(r.p(2)) * r.cell_dx;
        log_line("Current depth: " + base::format_F(at, 9, std::fabs(at) + std::fabs(end) < 10.0 ? 3 : 1));
        // Each level starts again from the unfiltered spectrum, since the filter and the inverse
        // transform work in place on l.data. Without the copy each level would be built on the
        // result of the one before.
        l.data = spectrum;
        fft_grid_transform(1, n1, n2, n1, ifilt, l.data.data());
        fft2(l.data.data(), n1, n2, -1);
        float* out = model.data() + static_cast<std::size_t>((level - 1) * plane);
        for (int64_t i = 1; i <= l.ny; ++i)
            for (int64_t j = 1; j <= l.nx; ++j) {
                const std::size_t k = static_cast<std::size_t>((i - 1) * l.nx + j - 1);
                // Picks the input's nx x ny window out of the larger transform lattice; orgy and
                // orgx are the rows and columns that precede it.
                out[k] = valid[k] ? l.at(l.orgy + i, l.orgx + j).real() : kDummy;
            }
        d += r.p(3);
        r.p(1) = d;
    }
    // The first depth has to be put back because trs_model_gradients takes the top of the model
    // from P1.
    r.p(1) = start;
}

// Derives the gradient models from the continued field and writes each one as soon as it is ready.
// The model array is also the work space: it holds the field, then the tilt angle, then the
// analytic signal, so the caller does not get the field back. The order of the steps matters for
// that reason.
int32_t trs_model_gradients(const std::string& outgrid, int32_t nx, int32_t ny, int32_t nz, const double* xylim,
                            double dx, double dy, std::vector<float>& model)
{
    const TrsParameterBlock& r = filter_record();
    const std::string stem = file_stem(outgrid);
    const double start = r.p(1), step = r.p(3);
    const float threshold = r.p(4);
    std::vector<double> xc(static_cast<std::size_t>(nx)), yc(static_cast<std::size_t>(ny)), zc(static_cast<std::size_t>(nz)),
        dzc(static_cast<std::size_t>(nz), step * dx);
    for (int32_t i = 0; i < nx; ++i)
        xc[i] = xylim[0] + i * dx;
    for (int32_t j = 0; j < ny; ++j)
        yc[j] = xylim[2] + j * dy;
    // Layer centres as negative elevations in ground units: start 1, step 2 and dx 50 give -100,
    // -200 and so on.
    for (int32_t k = 0; k < nz; ++k)
        zc[k] = -(start + (k + 0.5) * step) * dx;
    // m(i, j, k), j from the south, from level k's row r = ny + 1 - j.
    const std::size_t plane = static_cast<std::size_t>(nx) * ny;
    auto at = [&](std::vector<float>& v, int32_t i, int32_t j, int32_t k) -> float& {
        return v[static_cast<std::size_t>(k - 1) * plane + static_cast<std::size_t>(ny - j) * nx + (i - 1)];
    };
    auto write_model = [&](const std::string& name, std::vector<float>& v) {
        base::AtomicFile file(name);
        std::ostream& out = file.stream();
        // Depth runs fastest, then x, then y from the south, one value to a line.
        for (int32_t j = 1; j <= ny; ++j)
            for (int32_t i = 1; i <= nx; ++i)
                for (int32_t k = 1; k <= nz; ++k)
                    out << base::format_E(at(v, i, j, k), 12, 5) << '\n';
        file.commit();
    };
    try {
        // Grid nodes are cell centres, so the mesh corner lies half a cell outside the first node.
        // Adding 0.0 turns the negative zero of a start at 0 into a plain zero before it is
        // printed.
        write_text(stem + ".msh", base::format_I(nx, 8) + base::format_I(ny, 8) + base::format_I(nz, 8) + "\n" +
                                      base::format_F(xylim[0] - dx / 2, 12, 2) + base::format_F(xylim[2] - dy / 2, 12, 2) +
                                      base::format_F(-start * dx + 0.0, 12, 2) + "\n" + repeat_item(nx, dx) + "\n" +
                                      repeat_item(ny, dy) + "\n" + repeat_item(nz, step * dx) + "\n");
        write_model(stem + ".mod", model);
        std::vector<float> g1(model.size(), kDummy), g2(model.size(), kDummy);
        auto present = [](float v) { return v > kValidAbove; };
        // Vertical gradient: positive where the field grows upwards.
        for (int32_t k = 1; k < nz; ++k)
            for (int32_t j = 1; j <= ny; ++j)
                for (int32_t i = 1; i <= nx; ++i) {
                    const float a = at(model, i, j, k), b = at(model, i, j, k + 1);
                    // Level k + 1 is the deeper one, hence the negative thickness: 10 above 16
                    // over 100 units gives -0.06. The bottom layer has no level beneath it and
                    // keeps the dummy.
                    if (present(a) && present(b))
                        at(g1, i, j, k) = static_cast<float>((b - a) / (-dzc[static_cast<std::size_t>(k - 1)]));
                }
        write_model(stem + "_vgrad.mod", g1);
        // Horizontal gradient.
        for (int32_t k = 1; k <= nz; ++k)
            for (int32_t j = 2; j < ny; ++j)
                for (int32_t i = 2; i < nx; ++i) {
                    bool all = true;
                    for (int b = -1; b <= 1 && all; ++b)
                        for (int a = -1; a <= 1 && all; ++a)
                            all = present(at(model, i + a, j + b, k));
                    if (!all)
                        continue;
                    double sx = 0, sy = 0;
                    for (int b = -1; b <= 1; ++b)
                        sx += at(model, i + 1, j + b, k) - at(model, i - 1, j + b, k);
                    for (int a = -1; a <= 1; ++a)
                        sy += at(model, i + a, j + 1, k) - at(model, i + a, j - 1, k);
                    // The mean of three central differences. With i counted from 1, xc[i] and xc[i
                    // - 2] are the nodes on either side of node i, two cells apart.
                    const double gx = sx / 3.0 / (xc[i] - xc[i - 2]), gy = sy / 3.0 / (yc[j] - yc[j - 2]);
                    at(g2, i, j, k) = static_cast<float>(std::sqrt(gx * gx + gy * gy));
                }
        // Tilt angle into the model.
        for (std::size_t n = 0; n < model.size(); ++n) {
            const float a = g1[n], h = g2[n];
            // A zero horizontal gradient gives the dummy, not 90 degrees. Where the vertical part
            // is over 1000 times the horizontal one, the angle is set to 90 with its sign; equal
            // parts give 45.
            if (!(h > 0.0f) || !present(a) || !present(h))
                model[n] = kDummy;
            else if (std::fabs(a) / 1000.0f > h)
                model[n] = a >= 0.0f ? 90.0f : -90.0f;
            else
                model[n] = std::atan(a / h) * 180.0f / 3.1415925f;
        }
        write_model(stem + "_theta.mod", model);
        // Analytic-signal amplitude over the interior.
        for (int32_t k = 1; k < nz; ++k)
            for (int32_t j = 2; j < ny; ++j)
                for (int32_t i = 2; i < nx; ++i) {
                    // The cells this loop skips, the edges and the bottom layer, already hold the
                    // dummy from the tilt step, because one of their two gradients is missing.
                    const float a = at(g1, i, j, k), h = at(g2, i, j, k);
                    at(model, i, j, k) = (present(a) && present(h)) ? std::sqrt(a * a + h * h) : kDummy;
                }
        write_model(stem + "_AS.mod", model);
        // Depth weighting (equal thicknesses: the top layer times nz, the bottom one times 1).
        for (int32_t k = 1; k <= nz; ++k) {
            double below = 0.0;
            for (int32_t n = k; n <= nz; ++n)
                below += dzc[static_cast<std::size_t>(n - 1)];
            // With nz = 4 the factors are 4, 3, 2 and 1 from the top. The scaling changes g2 in
            // place, so it has to follow the tilt and analytic-signal steps, which use the
            // unweighted gradient.
            const double factor = below / dzc[static_cast<std::size_t>(nz - 1)];
            for (int32_t j = 1; j <= ny; ++j)
                for (int32_t i = 1; i <= nx; ++i) {
                    float& g = at(g2, i, j, k);
                    if (g > kDummy)
                        g = static_cast<float>(g * factor);
                }
        }
        write_model(stem + "_hgrad.mod", g2);
        // Ridge cells of the weighted horizontal gradient.
        std::string table = "X,Y,Z,grad\n";
        for (int32_t j = 2; j < ny; ++j)
            for (int32_t i = 2; i < nx; ++i)
                for (int32_t k = 1; k <= nz; ++k) {
                    auto g = [&](int a, int b) { return at(g2, i + a, j + b, k); };
                    // The threshold from P4 is compared with the depth-weighted gradient, not with
                    // the one used for the tilt.
                    if (!(g(0, 0) >= threshold) || !present(g(0, 0)))
                        continue;
                    bool all = true;
                    for (int b = -1; b <= 1 && all; ++b)
                        for (int a = -1; a <= 1 && all; ++a)
                            all = present(g(a, b));
                    if (!all)
                        continue;
                    // A ridge running north-south needs the middle column to exceed both side
                    // columns in all three rows; the east-west test is the same for rows. The
                    // comparisons are strict, so a flat patch is not a ridge.
                    bool ns = true, ew = true;
                    for (int b = -1; b <= 1; ++b)
                        ns = ns && g(0, b) > g(-1, b) && g(0, b) > g(1, b);
                    for (int a = -1; a <= 1; ++a)
                        ew = ew && g(a, 0) > g(a, -1) && g(a, 0) > g(a, 1);
                    // The diagonal tests compare the three cells of one diagonal with the larger
                    // of the two opposite corners. With 2 in the north-west and 3 in the
                    // south-east, a south-west to north-east run of 4, 5, 6 passes. A cell that
                    // meets several tests is listed once.
                    const float lo1 = std::max(g(-1, 1), g(1, -1)), lo2 = std::max(g(-1, -1), g(1, 1));
                    const bool swne = g(-1, -1) > lo1 && g(0, 0) > lo1 && g(1, 1) > lo1;
                    const bool nwse = g(-1, 1) > lo2 && g(0, 0) > lo2 && g(1, -1) > lo2;
                    if (ns || ew || swne || nwse)
                        table += base::format_F(xc[i - 1], 12, 2) + base::format_F(yc[j - 1], 12, 2) +
                                 base::format_F(zc[k - 1], 12, 2) + base::format_E(g(0, 0), 12, 5) + '\n';
                }
        write_text(stem + "_extrema.dat", table);
    } catch (const std::exception&) {
        // Files committed before the failure are not removed here, so a status of -1 can leave
        // part of the set on disk.
        return -1;
    }
    return 0;
}

} // namespace transforms
