// Wavenumber filtering and the power spectrum (see SpectrumFiltering.h).
#include "numlib/transforms/SpectrumFiltering.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "base/FileBytes.h"
#include "base/FortranFormat.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/transforms/FilterRecord.h"
#include "numlib/transforms/Kernels.h"

namespace transforms {

namespace {

// Multiplies a wavenumber lattice by the response of one filter and gathers ring sums of the power
// before and after it. Three routes share the per-coefficient function `filtered`: the full
// lattice, the half spectrum of a real lattice, and blocks of a larger spectrum held elsewhere.
// Each takes the filter's settings from the shared filter record, copies them before its threads
// start, and writes its results in place. The full and half routes can write the power table
// themselves; the block route adds up rings over several calls and needs finish_spectrum_filter
// after the last one. A separate writer dumps a spectrum as two grid files.
constexpr int kRings = 256;

using cf = std::complex<float>;
using cd = std::complex<double>;

// Forms the product in double precision and rounds once at the end, so a complex response loses
// nothing before it meets the coefficient.
cf multiply(cf value, cd z)
{
    const cd v = cd(value.real(), value.imag()) * z;
    return {static_cast<float>(v.real()), static_cast<float>(v.imag())};
}

// Applies a real gain to both parts. The gain is rounded to float before the product, unlike in
// `multiply`, so swapping one helper for the other can change the last digits.
cf scale(cf value, double g)
{
    const float gf = static_cast<float>(g);
    return {value.real() * gf, value.imag() * gf};
}

// The response of filter `ifilt` applied to one coefficient.
cf filtered(const TrsParameterBlock& r, const TrsParameterBlock& rx, const TrsParameterBlock& ry, int32_t ifilt,
            double kx, double ky, double radius, cf v)
{
    // The 1xx filters and 210 have a real gain and use `scale`; the other listed ones have a
    // complex response and use `multiply`, which can also shift the phase.
    switch (ifilt) {
    case 100: return scale(v, fft_rolloff(r, kx, ky));
    case 101:
    case 114: return scale(v, fft_continuation(r, kx, ky));
    case 103: return scale(v, fft_depth_band(r, kx, ky));
    case 104: return scale(v, fft_depth_band_k(r, kx, ky));
    case 105: return scale(v, fft_continuation_remainder(r, kx, ky));
    case 111: return scale(v, fft_integration(r, kx, ky));
    case 115: return scale(v, fft_strike(r, kx, ky));
    case 116: return scale(v, fft_tensor_transform(r, kx, ky));
    case 102:
    case 106: {
        // The taper depends on the radius already rounded to float, and the combined gain is
        // rounded to float again before it is applied.
        const float t = static_cast<float>(taper_hf(r, radius));
        return scale(v, static_cast<double>(static_cast<float>(t * fft_vertical_derivative(r, kx, ky))));
    }
    case 201: return multiply(v, fft_reduce_to_pole(r, kx, ky));
    case 202: return multiply(v, fft_reduce_to_equator(r, kx, ky));
    case 203: return multiply(v, fft_pseudo_gravity(r, kx, ky));
    case 204: return multiply(v, fft_directional_derivative(r, kx, ky));
    case 211: return multiply(v, fft_phase_flip(r, kx, ky));
    case 217: return multiply(v, fft_apparent_susceptibility(r, kx, ky));
    case 206:
    case 207: {
        // The vertical derivative is rounded to float first; its product with the complex
        // directional response then stays in double.
        const double vd = static_cast<float>(fft_vertical_derivative(r, kx, ky));
        return multiply(v, fft_directional_derivative(r, kx, ky) * vd);
    }
    // rx and ry are copies of the record that differ only in direction, so both derivatives come
    // from the same function.
    case 208: return multiply(v, fft_directional_derivative(rx, kx, ky) * fft_directional_derivative(ry, kx, ky));
    case 209: {
        const double vi = static_cast<float>(fft_integration(r, kx, ky));
        return multiply(v, fft_directional_derivative(r, kx, ky) * vi);
    }
    case 210: {
        const double vd = static_cast<float>(fft_vertical_derivative(r, kx, ky));
        return scale(v, static_cast<double>(static_cast<float>(fft_integration(r, kx, ky) * vd)));
    }
    case 312: return multiply(v, fft_rtp_derivative(r, kx, ky));
    case 313: return multiply(v, fft_rtp_derivative_y(r, kx, ky));
    case 314: return multiply(v, fft_rtp_direction(r, kx, ky));
    // An index without a case leaves the coefficient as it was, apart from the normalisation the
    // caller has already done.
    default: return v;
    }
}

// Turns ring sums into means, smooths them and writes the table. `before` and `after` are taken by
// value because they are changed here, so the caller's sums stay as they were.
bool write_power_file(const std::array<float, kRings>& count, std::array<float, kRings> before,
                      std::array<float, kRings> after)
{
    const TrsParameterBlock& r = filter_record();
    // Done before the smoothing, so ring 0 adds nothing to ring 1 either: the smoothed ring 1 is
    // half of itself plus a quarter of ring 2.
    before[0] = after[0] = 0.0f;
    // A ring that no node fell into keeps its sum of zero; dividing it by a zero count would put
    // NaN into the table and, by smoothing, into its neighbours.
    for (int b = 0; b < kRings; ++b)
        if (count[b] > 0.0f) {
            before[b] /= count[b];
            after[b] /= count[b];
        }
    std::array<float, kRings> sp{}, st{};
    sp[0] = before[0];
    st[0] = after[0];
    // Means of 4, 8 and 4 give 0.25 * (4 + 4) + 0.5 * 8 = 6 for the middle ring. Ring 255 has no
    // right-hand neighbour and stays zero; the table ends at ring 254, so it is not printed.
    for (int b = 1; b < kRings - 1; ++b) {
        sp[b] = 0.25f * (before[b - 1] + before[b + 1]) + 0.5f * before[b];
        st[b] = 0.25f * (after[b - 1] + after[b + 1]) + 0.5f * after[b];
    }
    std::string text = "Radius      Power       Transformed\n";
    for (int j = 1; j <= 255; ++j) {
        // The first column is the ring number times cell_dx: with cell_dx = 50 the third line
        // shows 100.
        text += ' ' + base::format_E((j - 1) * r.cell_dx, 12, 6);
        text += ' ' + base::format_E(sp[j - 1], 12, 6);
        text += ' ' + base::format_E(st[j - 1], 12, 6);
        text += '\n';
    }
    // The file name is built inside the block too, so a failure there, on opening, on writing or
    // on commit becomes false. The filtered coefficients are not affected.
    try {
        base::AtomicFile out(power_file_name());
        out.stream() << text;
        out.commit();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

std::string power_file_name()
{
    const TrsParameterBlock& r = filter_record();
    // An empty stem counts as blank as well, since the loop then never runs. A stem "a_power" with
    // the tag "x" gives "a_power_x.dat".
    bool blank = true;
    for (char c : r.power_stem)
        blank = blank && c == ' ';
    if (blank)
        return "power_fft.dat";
    return r.power_stem + "_" + r.filter_tag + ".dat";
}

// Works in place, one lattice row per loop step. Each thread fills its own rings and adds them to
// the shared ones at the end, so the loop itself needs no locking.
bool fft_grid_transform(int32_t inorm, int32_t nn1, int32_t nn2, int32_t nxfft, int32_t ifilt,
                        std::complex<float>* data)
{
    TrsParameterBlock& rec = filter_record();
    // The threads read this fixed copy; `rec` is kept as a reference because filter 208 changes
    // the record at the end.
    const TrsParameterBlock r = rec;
    TrsParameterBlock rx = rec, ry = rec;  // filter 208: the x and the y derivative
    rx.direction_sin = 1.0, rx.direction_cos = 0.0;
    ry.direction_sin = 0.0, ry.direction_cos = 1.0;
    const float norm = static_cast<float>(nn1) * static_cast<float>(nn2);
    std::array<float, kRings> count{}, before{}, after{};
    double sum_re = 0.0, sum_im = 0.0;
#pragma omp parallel
    {
        std::array<float, kRings> c{}, p{}, t{};
        double s_re = 0.0, s_im = 0.0;
#pragma omp for schedule(static)
        for (int32_t i = 1; i <= nn2; ++i) {
            // Rows count up from wavenumber 0 and wrap to the negative ones halfway. With nn2 = 8,
            // row 4 gives 3/8, row 5 gives -4/8 and row 8 gives -1/8.
            const float kyf = i <= nn2 / 2 ? static_cast<float>(i - 1) / static_cast<float>(nn2)
                                           : static_cast<float>(i - 1 - nn2) / static_cast<float>(nn2);
            const double ky = kyf;
            // The row offset is formed in 64 bits, since row number times row length can exceed an
            // int32_t on a large lattice.
            cf* row = data + static_cast<std::int64_t>(i - 1) * nxfft;
            for (int32_t j = 1; j <= nn1; ++j) {
                // The x wavenumber has the opposite sign to the y one: with nn1 = 8, column 2
                // gives -1/8, column 5 gives +4/8 and column 8 gives +1/8. Responses that depend
                // on direction rely on this.
                const float kxf = j <= nn1 / 2 ? -(static_cast<float>(j - 1) / static_cast<float>(nn1))
                                               : -(static_cast<float>(j - 1 - nn1) / static_cast<float>(nn1));
                const double kx = kxf;
                const float radius = static_cast<float>(std::sqrt(kx * kx + ky * ky));
                cf v = row[j - 1];
                if (inorm == 1)
                    v = {v.real() / norm, v.imag() / norm};
                // A radius of 0.125 falls in ring 64. The limit of 0.5 keeps the index at 255 or
                // below; nodes further out, in the corners, are filtered but not counted in the
                // power.
                const int ring = radius < 0.5f ? static_cast<int>(512.0f * radius) : -1;
                if (ring >= 0) {
                    c[ring] += 1.0f;
                    // Taken after the normalisation and before the filter, so both power columns
                    // are on the same scale.
                    p[ring] += v.real() * v.real() + v.imag() * v.imag();
                }
                v = filtered(r, rx, ry, ifilt, kx, ky, radius, v);
                if (ifilt >= 312 && ifilt <= 314) {
                    s_re += v.real();
                    s_im += v.imag();
                }
                if (ring >= 0)
                    t[ring] += v.real() * v.real() + v.imag() * v.imag();
                row[j - 1] = v;
            }
        }
#pragma omp critical
        {
            // Threads arrive here in no fixed order, so the float sums can differ in their last
            // digits from run to run.
            for (int b = 0; b < kRings; ++b) {
                count[b] += c[b];
                before[b] += p[b];
                after[b] += t[b];
            }
            sum_re += s_re;
            sum_im += s_im;
        }
    }
    // The record is left with the direction of the `ry` copy, whatever direction it held before.
    if (ifilt == 208) {
        rec.direction_cos = 1.0;
        rec.direction_sin = 0.0;
    }
    // The sums include the old value of element 0, so afterwards all coefficients add up to minus
    // that old value, which is zero when the filter removes the zero wavenumber.
    if (ifilt >= 312 && ifilt <= 314)
        data[0] = {static_cast<float>(-sum_re), static_cast<float>(-sum_im)};
    if (rec.power_spectrum_on)
        return write_power_file(count, before, after);
    return true;
}

namespace {

// The half-spectrum filter with, when `rings` is given, the power rings of the
// full lattice it stands for: a half node off the x wavenumbers 0 and nn1 / 2
// also stands for its mirror, whose ring and (for responses that are
// Hermitian) powers are its own.
void filter_half(int32_t inorm, int32_t nn1, int32_t nn2, int32_t ifilt, std::complex<float>* half, PowerRings* rings)
{
    TrsParameterBlock& rec = filter_record();
    const TrsParameterBlock r = rec;
    TrsParameterBlock rx = rec, ry = rec;
    rx.direction_sin = 1.0, rx.direction_cos = 0.0;
    ry.direction_sin = 0.0, ry.direction_cos = 1.0;
    const float norm = static_cast<float>(nn1) * static_cast<float>(nn2);
    // Columns kept in each row: nn1 = 8 gives 5, for the x indices 1 to 5.
    const int32_t h = nn1 / 2 + 1;
    // The wavenumbers of lattice node (i, j), 1-based, as fft_grid_transform takes them.
    auto kx_of = [&](int32_t j) {
        return static_cast<double>(j <= nn1 / 2 ? -(static_cast<float>(j - 1) / static_cast<float>(nn1))
                                                : -(static_cast<float>(j - 1 - nn1) / static_cast<float>(nn1)));
    };
    auto ky_of = [&](int32_t i) {
        return static_cast<double>(i <= nn2 / 2 ? static_cast<float>(i - 1) / static_cast<float>(nn2)
                                                : static_cast<float>(i - 1 - nn2) / static_cast<float>(nn2));
    };
    // Has no side effect, so the power sums and the filter can each start from the stored value
    // without dividing twice.
    auto normalised = [&](cf v) { return inorm == 1 ? cf{v.real() / norm, v.imag() / norm} : v; };
    // Returns the filtered value of one full-lattice node and hands back its ring, or -1, through
    // `ring`. The node may lie outside the stored half.
    auto apply = [&](int32_t i, int32_t j, cf v, int& ring) {
        const double kx = kx_of(j), ky = ky_of(i);
        const float radius = static_cast<float>(std::sqrt(kx * kx + ky * ky));
        ring = radius < 0.5f ? static_cast<int>(512.0f * radius) : -1;
        return filtered(r, rx, ry, ifilt, kx, ky, radius, normalised(v));
    };
    auto power = [](cf v) { return v.real() * v.real() + v.imag() * v.imag(); };
    const bool correction = ifilt >= 312 && ifilt <= 314;
    double sum_re = 0.0;
#pragma omp parallel reduction(+ : sum_re)
    {
        PowerRings local;
#pragma omp for schedule(static)
        for (int32_t i = 1; i <= nn2; ++i) {
            cf* row = half + static_cast<std::int64_t>(i - 1) * h;
            const int32_t mi = i == 1 ? 1 : nn2 - i + 2;  // the mirror row
            // This row is its own mirror: with nn2 = 8, row 5 maps to 8 - 5 + 2 = 5. Both nodes
            // have the y wavenumber -1/2, so their responses need not be conjugates.
            const bool edge_row = i == nn2 / 2 + 1;
            for (int32_t j = 1; j <= h; ++j) {
                // Only row i is read and written. The mirror's value is derived from v and not
                // fetched from the mirror row, which another thread may already have filtered.
                const cf v = row[j - 1];
                cf out;
                int ring = -1;
                if (edge_row || j == 1 || j == h) {
                    // The full lattice's mirror node (mi, mj) holds conj(v).
                    const int32_t mj = j == 1 ? 1 : nn1 - j + 2;
                    int mirror_ring = -1;
                    const cf a = apply(i, j, v, ring), b = apply(mi, mj, std::conj(v), mirror_ring);
                    // This is the mean of a and conj(b), the part that survives when only the real
                    // result is kept. With a = 3 + 2i and b = 1 - 4i it gives 2 + 3i.
                    out = {0.5f * (a.real() + b.real()), 0.5f * (a.imag() - b.imag())};
                    if (rings && ring >= 0) {
                        local.count[ring] += 1.0f;
                        local.before[ring] += power(normalised(v));
                        // Uses a and not the averaged value, because the full lattice would hold a
                        // at this node.
                        local.after[ring] += power(a);
                    }
                    // The mirror is a node of its own only off the x wavenumbers 0 and nn1 / 2.
                    if (rings && mirror_ring >= 0 && j != 1 && j != h) {
                        local.count[mirror_ring] += 1.0f;
                        local.before[mirror_ring] += power(normalised(v));
                        local.after[mirror_ring] += power(b);
                    }
                } else {
                    out = apply(i, j, v, ring);
                    if (rings && ring >= 0) {
                        // Here one stored value stands for two nodes with the same radius and
                        // power, so the ring gets both at once.
                        local.count[ring] += 2.0f;
                        local.before[ring] += 2.0f * power(normalised(v));
                        local.after[ring] += 2.0f * power(out);
                    }
                }
                // Columns between the first and the last also stand for their mirrors and count
                // twice. The mirrors' imaginary parts cancel, so only a real sum is kept.
                if (correction)
                    sum_re += (j == 1 || j == h ? 1.0 : 2.0) * out.real();
                row[j - 1] = out;
            }
        }
        if (rings) {
#pragma omp critical
            for (int b = 0; b < kRings; ++b) {
                rings->count[b] += local.count[b];
                rings->before[b] += local.before[b];
                rings->after[b] += local.after[b];
            }
        }
    }
    if (ifilt == 208) {
        rec.direction_cos = 1.0;
        rec.direction_sin = 0.0;
    }
    if (correction)
        half[0] = {static_cast<float>(-sum_re), 0.0f};
}

} // namespace

void filter_half_spectrum(int32_t inorm, int32_t nn1, int32_t nn2, int32_t ifilt, std::complex<float>* half)
{
    // Null rings switch off the power sums; the coefficients come out the same either way.
    filter_half(inorm, nn1, nn2, ifilt, half, nullptr);
}

bool fft_half_transform(int32_t inorm, int32_t nn1, int32_t nn2, int32_t ifilt, std::complex<float>* half)
{
    PowerRings rings;
    filter_half(inorm, nn1, nn2, ifilt, half, &rings);
    if (filter_record().power_spectrum_on)
        return write_power_file(rings.count, rings.before, rings.after);
    return true;
}

// Reads the record but does not change it, so it can be called for one block after another. The
// threads share out the columns, and i and j are positions in the whole lattice, not in the block.
void filter_spectrum_block(int32_t inorm, int32_t nn1, int32_t nn2, int32_t ifilt, int32_t i0, int32_t ni, int32_t j0,
                           int32_t nj, std::complex<float>* data, int64_t row_stride, int64_t col_stride,
                           PowerRings& rings)
{
    const TrsParameterBlock r = filter_record();
    TrsParameterBlock rx = r, ry = r;
    rx.direction_sin = 1.0, rx.direction_cos = 0.0;
    ry.direction_sin = 0.0, ry.direction_cos = 1.0;
    const float norm = static_cast<float>(nn1) * static_cast<float>(nn2);
#pragma omp parallel
    {
        PowerRings local;
#pragma omp for schedule(static)
        for (int32_t jj = 0; jj < nj; ++jj) {
            const int32_t j = j0 + jj;
            const float kxf = j <= nn1 / 2 ? -(static_cast<float>(j - 1) / static_cast<float>(nn1))
                                           : -(static_cast<float>(j - 1 - nn1) / static_cast<float>(nn1));
            const double kx = kxf;
            for (int32_t ii = 0; ii < ni; ++ii) {
                const int32_t i = i0 + ii;
                const float kyf = i <= nn2 / 2 ? static_cast<float>(i - 1) / static_cast<float>(nn2)
                                               : static_cast<float>(i - 1 - nn2) / static_cast<float>(nn2);
                const double ky = kyf;
                const float radius = static_cast<float>(std::sqrt(kx * kx + ky * ky));
                // With i0 = 5, j0 = 9, row_stride 1 and col_stride 100, element (7, 10) is at 2 *
                // 1 + 1 * 100 = 102. The strides let the block be stored by row or by column.
                cf& slot = data[ii * row_stride + jj * col_stride];
                cf v = slot;
                if (inorm == 1)
                    v = {v.real() / norm, v.imag() / norm};
                const int ring = radius < 0.5f ? static_cast<int>(512.0f * radius) : -1;
                if (ring >= 0) {
                    local.count[ring] += 1.0f;
                    local.before[ring] += v.real() * v.real() + v.imag() * v.imag();
                }
                v = filtered(r, rx, ry, ifilt, kx, ky, radius, v);
                if (ring >= 0)
                    local.after[ring] += v.real() * v.real() + v.imag() * v.imag();
                slot = v;
            }
        }
#pragma omp critical
        // Adds to what earlier blocks left, so the caller starts with zeroed rings and passes the
        // same ones for each block of a spectrum.
        for (int b = 0; b < kRings; ++b) {
            rings.count[b] += local.count[b];
            rings.before[b] += local.before[b];
            rings.after[b] += local.after[b];
        }
    }
}

// Call it once, when the rings cover the whole spectrum: the file holds means over everything
// counted so far.
bool finish_spectrum_filter(int32_t ifilt, const PowerRings& rings)
{
    TrsParameterBlock& rec = filter_record();
    if (ifilt == 208) {
        rec.direction_cos = 1.0;
        rec.direction_sin = 0.0;
    }
    if (rec.power_spectrum_on)
        return write_power_file(rings.count, rings.before, rings.after);
    return true;
}

bool write_spectrum_grids(const std::string& name, int32_t nx, int32_t ny, int32_t ixoff, int32_t iyoff,
                          const double* rhdr, double dx, double dy, const std::complex<float>* data)
{
    // The real grid is finished before the imaginary one is begun, so a failure in the second pass
    // leaves NAME_real.grd in place.
    for (int part = 0; part < 2; ++part) {
        float lo = 0.0f, hi = 0.0f;
        bool first = true;
        for (std::int64_t k = 0; k < static_cast<std::int64_t>(nx) * ny; ++k) {
            const float v = part == 0 ? data[k].real() : data[k].imag();
            if (first || v < lo)
                lo = v;
            if (first || v > hi)
                hi = v;
            first = false;
        }
        gridfile::GeosoftHeader h;
        h.es = 4;
        h.sf = gridfile::kGeosoftReal;
        h.ne = nx;
        h.nv = ny;
        h.kx = gridfile::kNorthRowFirst;
        // Moves the origin out by the margin in front of the input: with rhdr[0] = 1000, ixoff = 4
        // and dx = 25 the grid starts at 900.
        h.x0 = rhdr[0] - ixoff * dx;
        h.y0 = rhdr[2] - iyoff * dy;
        h.de = dx;
        h.dv = dy;
        h.zmin = lo;
        h.zmax = hi;
        h.zmed = 0.0f;
        h.zmean = 0.0f;
        try {
            base::AtomicFile out(name + (part == 0 ? "_real.grd" : "_imag.grd"));
            const auto header = gridfile::geosoft_header_bytes(h);
            out.stream().write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
            std::vector<float> row(static_cast<std::size_t>(nx));
            for (int32_t ii = 0; ii < ny; ++ii) {
                const int32_t i = (ii + ny / 2) % ny;  // rows NY/2 + 1 .. NY, then 1 .. NY/2
                for (int32_t jj = 0; jj < nx; ++jj) {
                    // The same half turn for columns: with nx = 8, output column 4 takes stored
                    // column 0, which puts the zero wavenumber in the middle.
                    const int32_t j = (jj + nx / 2) % nx;
                    const cf v = data[static_cast<std::int64_t>(i) * nx + j];
                    row[static_cast<std::size_t>(jj)] = part == 0 ? v.real() : v.imag();
                }
                out.stream().write(reinterpret_cast<const char*>(row.data()),
                                   static_cast<std::streamsize>(row.size() * sizeof(float)));
            }
            out.commit();
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

} // namespace transforms
