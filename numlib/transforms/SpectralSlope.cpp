// Log spectral slope (see SpectralSlope.h). Rows are streamed: N padded rows
// and the count of dummies per input column over the window's N input rows;
// the centres of a row are transformed in parallel (one FFTW plan, executed on
// each thread's own arrays) and written in order.
#include "numlib/transforms/SpectralSlope.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "base/FileBytes.h"
#include "base/FortranFormat.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/transforms/Fourn.h"

namespace transforms {

namespace {

// Slides an N x N window over a grid, transforms the matching part of the padded grid, and writes
// three spectral slopes for each window free of dummies. Input rows serve only to find dummies,
// while the transformed values come from the padded rows. Both are held in rings of N rows that
// must be loaded in order from row 1. Each full ring yields one row of centres, computed in
// parallel into fixed slots and then written serially. The table is committed only after the last
// row.
constexpr float kValidAbove = -1e30f;

// Owns one FFTW allocation; copying is deleted because two owners would free it twice. FFTW's
// allocator also gives the alignment that running one plan on other arrays requires.
struct FftwArray {
    explicit FftwArray(std::size_t n) : p(fftwf_alloc_complex(n)) {}
    ~FftwArray() { fftwf_free(p); }
    FftwArray(const FftwArray&) = delete;
    FftwArray& operator=(const FftwArray&) = delete;
    fftwf_complex* p;
};

} // namespace

// A return before the commit leaves the table uncommitted. A grid with fewer than N rows or
// columns gives a table with just its two heading lines, and still returns 0.
int32_t trs_spectral_slope(const SpectralSlopeRequest& req, int64_t& lines)
{
    lines = 0;
    const int32_t n = req.n;
    // A power of two has a single bit set, so n & (n - 1) is zero for it.
    if (n < 16 || n > 256 || (n & (n - 1)) != 0 || req.step < 1)
        return kSlopeBadWindow;
    const int32_t h = n / 2;
    // Band limits in bins. For n = 16 the raw values 2, 4, 8 become 5, 6, 8; for n = 64 they stay
    // 8, 16, 32. As k1 ends up at 4 or more, the divisor k1 - 3 of the low slope is at least 1.
    int32_t k1 = n / 8, k2 = n / 4, k3 = n / 2;
    if (k1 < 4)
        k1 = 5;
    if (k2 < k1)
        k2 = k1 + 1;
    if (k3 < k2)
        k3 = k2 + 1;

    base::AtomicFile file(req.table);
    std::ostream& out = file.stream();
    out << "Log spectral slope computed using fft of " << base::format_I(n, 5) << " points\n";
    out << "X,Y,slope_low,slope_med,slope_high\n";

    // Window of input rows kc-h+1 .. kc+h (rows from the south) around centre row kc.
    const int32_t nx = req.nx, nxp = req.nxp;
    std::vector<float> padded(static_cast<std::size_t>(nxp) * n);  // ring of padded rows
    std::vector<float> input(static_cast<std::size_t>(nx) * n);    // ring of input rows
    std::vector<int32_t> bad(static_cast<std::size_t>(nx), 0);     // dummies per column over the ring
    std::vector<int64_t> prefix(static_cast<std::size_t>(nx) + 1, 0);
    // Padded rows are addressed by input row number, so both rings use the same slot for the same
    // k; load adds row_off when reading the file.
    auto pad_row = [&](int64_t k) { return padded.data() + static_cast<std::size_t>((k - 1) % n) * nxp; };
    auto in_row = [&](int64_t k) { return input.data() + static_cast<std::size_t>((k - 1) % n) * nx; };
    auto load = [&](int64_t k) {  // input row k and padded row k + row_off (both from the south)
        float* ir = in_row(k);
        // From row n + 1 on, the slot still holds row k - n. Its dummies must leave the counts
        // before the read overwrites it, so load has to be called once for each row, in order.
        if (k > n)
            for (int32_t j = 0; j < nx; ++j)
                bad[j] -= ir[j] > kValidAbove ? 0 : 1;
        const int64_t ipos = gridfile::GRID_ELEMENT_POSITION(req.sense, 512, 4, nx, req.ny, static_cast<int32_t>(k), 1);
        const int64_t ppos = gridfile::GRID_ELEMENT_POSITION(req.sense, 512, 4, nxp, req.nyp,
                                                             static_cast<int32_t>(k + req.row_off), 1);
        if (!gridfile::read_bytes_at(req.in_unit, ipos, ir, static_cast<std::size_t>(nx) * 4) ||
            !gridfile::read_bytes_at(req.pad_unit, ppos, pad_row(k), static_cast<std::size_t>(nxp) * 4))
            return false;
        for (int32_t j = 0; j < nx; ++j)
            bad[j] += ir[j] > kValidAbove ? 0 : 1;
        return true;
    };

    FftwArray plan_array(static_cast<std::size_t>(n) * n);
    // The plan is made in place, as it is later executed. The backward sign does no harm: for real
    // input it only conjugates the coefficients, and their power is the same.
    const LockedPlan locked(static_cast<std::int64_t>(n) * n, [&] {
        return fftwf_plan_dft_2d(n, n, plan_array.p, plan_array.p, FFTW_BACKWARD, FFTW_ESTIMATE);
    });
    const fftwf_plan plan = locked.get();
    if (!plan)
        return kSlopeReadFailed;

    // Centre columns (1-based input columns): the window j-h+1 .. j+h inside 1..nx.
    std::vector<int32_t> centres;
    for (int32_t jc = h; jc + h <= nx; jc += req.step)
        centres.push_back(jc);
    struct Slopes {
        bool used = false;
        float low = 0, med = 0, high = 0;
    };
    // One slot per centre lets threads store results without locking and keeps the output order
    // independent of scheduling.
    std::vector<Slopes> results(centres.size());
    const int32_t bins = 256;

    for (int64_t k = 1; k <= req.ny; ++k) {
        if (!load(k))
            return kSlopeReadFailed;
        if (k < n)
            continue;
        const int64_t kc = k - h;  // window rows kc-h+1 .. kc+h = k-n+1 .. k
        // The test comes after load because skipped rows must still enter the ring. The first full
        // window, at k = n, has kc = h and is taken, matching the first centre column.
        if ((kc - h) % req.step != 0)
            continue;
        // Running sums over columns give the dummies of window columns jc-h+1 .. jc+h as prefix[jc
        // + h] - prefix[jc - h], without scanning the window for each centre.
        for (int32_t j = 0; j < nx; ++j)
            prefix[j + 1] = prefix[j] + bad[j];
        const float* centre_row = in_row(kc);
#pragma omp parallel
        {
            FftwArray a(static_cast<std::size_t>(n) * n);
            std::vector<float> p(bins + 1), s(static_cast<std::size_t>(h) + 1);
#pragma omp for schedule(dynamic, 8)
            // Centres with dummies are skipped at almost no cost, so dynamic chunks spread the
            // remaining transforms more evenly.
            for (std::size_t ci = 0; ci < centres.size(); ++ci) {
                Slopes& res = results[ci];
                // Slots are reused from one centre row to the next, so an old result must be
                // cleared before any skip below.
                res.used = false;
                const int32_t jc = centres[ci];
                if (!(centre_row[jc - 1] > kValidAbove) || prefix[jc + h] - prefix[jc - h] != 0)
                    continue;
                // The window of the padded grid, rows from the south, columns fastest.
                for (int32_t r = 0; r < n; ++r) {
                    // The pointer offset is 0-based while columns count from 1. With n = 16, jc =
                    // 8 and col_off = 10 it is 10, which is padded column 11, or input column 1.
                    const float* src = pad_row(k - n + 1 + r) + (jc + req.col_off - h);
                    fftwf_complex* dst = a.p + static_cast<std::size_t>(r) * n;
                    for (int32_t c = 0; c < n; ++c) {
                        dst[c][0] = src[c];
                        dst[c][1] = 0.0f;
                    }
                }
                fftwf_execute_dft(plan, a.p, a.p);
                std::fill(p.begin(), p.end(), 0.0f);
                for (int32_t j = 1; j <= n; ++j) {
                    // Indices above h stand for negative frequencies in cycles per sample: for n =
                    // 16, j = 9 gives -0.5 and j = 16 gives -1/16.
                    const float fj = j <= h ? static_cast<float>(j - 1) / n : -static_cast<float>(n - j + 1) / n;
                    for (int32_t i = 1; i <= n; ++i) {
                        const float fi = i <= h ? static_cast<float>(i - 1) / n : -static_cast<float>(n - i + 1) / n;
                        const float rho = std::sqrt(fi * fi + fj * fj);
                        if (rho < 0.5f) {
                            const fftwf_complex& z = a.p[static_cast<std::size_t>(j - 1) * n + (i - 1)];
                            // The bin is the integer part of n * rho, and rho below 0.5 keeps it
                            // under h. Powers are summed here, without division by the number of
                            // coefficients in the bin.
                            p[static_cast<std::size_t>(n * rho)] += z[0] * z[0] + z[1] * z[1];
                        }
                    }
                }
                s[0] = p[0];
                bool zero = false;
                for (int32_t b = 2; b <= h - 1; ++b) {
                    s[b] = 0.25f * (p[b - 1] + p[b + 1]) + 0.5f * p[b];
                    // The logarithm of an empty bin would be infinite, so a window with one, such
                    // as an all-zero window, gets no line in the table.
                    zero = zero || s[b] == 0.0f;
                }
                if (zero)
                    continue;
                auto lg = [&](int32_t b) { return std::log10(s[static_cast<std::size_t>(b)]); };
                // Each slope is the decibel difference between a band's end bins over their
                // distance. For n = 64 these are bins 2 to 7 over 5, 6 to 15 over 9, and 14 to 31
                // over 17.
                res.low = 10.0f * (lg(k1 - 1) - lg(2)) / static_cast<float>(k1 - 3);
                res.med = 10.0f * (lg(k2 - 1) - lg(k1 - 2)) / static_cast<float>(k2 - k1 + 1);
                res.high = 10.0f * (lg(k3 - 1) - lg(k2 - 2)) / static_cast<float>(k3 - k2 + 1);
                res.used = true;
            }
        }
        // The window's middle: between its nodes h and h + 1.
        const double y = req.y0 + (static_cast<double>(kc) - 0.5) * req.dy;
        for (std::size_t ci = 0; ci < centres.size(); ++ci) {
            const Slopes& res = results[ci];
            if (!res.used)
                continue;
            // For n = 16 the first centre is column 8, giving x0 + 7.5 dx, halfway between the
            // window's outer nodes at x0 and x0 + 15 dx.
            const double x = req.x0 + (static_cast<double>(centres[ci]) - 0.5) * req.dx;
            out << base::format_F(x, 9, 1) << base::format_F(y, 10, 1) << base::format_F(res.low, 12, 4)
                << base::format_F(res.med, 12, 4) << base::format_F(res.high, 12, 4) << '\n';
            ++lines;
        }
    }
    try {
        file.commit();
    } catch (const std::exception&) {
        return kSlopeWriteFailed;
    }
    return 0;
}

} // namespace transforms
