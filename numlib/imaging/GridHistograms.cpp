// GRDHST, GRDHST_SUBSET, GRDCUMHST and their twins (see GridHistograms.h).
//
// Outline of one call:
//  1. check the arguments and the region (window columns c1..c2, rows r1..r2);
//  2. settle the first range: the caller's, or the statistics' extremes when
//     the caller leaves it unset (automatic);
//  3. read the sampled nodes once, keeping their valid values;
//  4. pass: bin the values in range; when automatic, at most three times (plus
//     up to ten uncounted spike sharings), cut M = (count div 100) x PCT values
//     from each tail, narrow the range to the cuts and pass again;
//  5. GRDCUMHST: the scaled cumulative histogram becomes the equalisation table.
#include "numlib/imaging/GridHistograms.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/imaging/GridRowReader.h"
#include "numlib/imaging/GridStatistics.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace imaging {

namespace {

using Histogram = std::array<int64_t, kHistogramBins>;

constexpr RowProblemStatuses kRowStatuses{kHistogramCannotOpen, kHistogramFileDisagrees, kHistogramRefused};

// Nodes per axis beyond which the thinned routines take every k-th node.
constexpr int64_t kSampleSpan = 512;
// A range whose width is below this fraction of its larger end is single-valued.
constexpr float kSingleValuedFraction = 1e-6f;
// Bin width: the range times 2^-12.
constexpr int kBinWidthExponent = -12;
// Refinement limits: counted refinements, and spike sharings not counted.
constexpr int kCountedRefinements = 3;
constexpr int kUncountedSharings = 10;
// Values per percent: M = (count div 100) x PCT.
constexpr int64_t kPercent = 100;
// Spike sharing: a cut sum above this many times M; cuts this far apart stand.
constexpr int64_t kSpikeFactor = 5;
constexpr int32_t kSpikeCutsStand = 3000;
// Widening: at least this many bins between the cuts; this far apart they stand.
constexpr int32_t kWidenedBins = 1024;
constexpr int32_t kWideCutsStand = 2000;
constexpr int32_t kWideningLowestCut = 3;
// Equalisation: counts scaled to at most this total.
constexpr int64_t kTableScaleCount = 32000;
// Sampled nodes up to which the valid values read are kept for the later
// passes (4-byte reals: at most 1 GiB, a grid of 16384 x 16384); beyond, or
// when that memory cannot be had, the file is read again for each pass.
constexpr int64_t kKeptValuesLimit = int64_t{1} << 28;
std::atomic<int64_t> kept_values_limit{kKeptValuesLimit};

enum class Kind { whole, subset, cumulative };

// Columns c1..c2 and rows r1..r2 (rows from the south), sampled every sx-th
// column and sy-th row.
struct Region {
    int32_t c1 = 1, c2 = 1, r1 = 1, r2 = 1;
    int32_t sx = 1, sy = 1;
    int64_t sampled_nodes() const {
        return int64_t{(c2 - c1 + sx) / sx} * ((r2 - r1 + sy) / sy);
    }
};

// The step that keeps (span div step) within 512.
int32_t sample_step(int32_t span) {
    return span <= kSampleSpan ? 1 : static_cast<int32_t>(span / (kSampleSpan + 1) + 1);
}

bool valid(float v) {
    return v > gridfile::kMissingLevel;
}

// trunc(x) held within the 32-bit range (x not a NaN).
int64_t clamped_trunc(double x) {
    constexpr double kLimit = 4.0e9;
    return static_cast<int64_t>(std::trunc(std::clamp(x, -kLimit, kLimit)));
}

// The sampled valid values of the region, in the order of the rows from the
// south. The first pass reads them from the file; when the call may make more
// than one pass they are kept as they are read (the memory taken only then)
// and the later passes go over the kept values. A region of more nodes than
// the limit, or one whose values find no memory, is read again for each pass.
class SampledValues {
public:
    SampledValues(const GridRowReader& rows, const Region& region, bool several_passes)
        : rows_(rows), region_(region) {
        const int64_t nodes = region.sampled_nodes();
        if (several_passes && nodes <= kept_values_limit.load())
            kept_.reset(new (std::nothrow) float[static_cast<std::size_t>(nodes)]);
    }

    // Calls body(v) for every value.
    template <typename Body>
    void for_each(Body&& body) {
        if (!kept_) {
            read(body);
        } else if (!all_kept_) {
            read([&](float v) {
                kept_[static_cast<std::size_t>(kept_count_++)] = v;
                body(v);
            });
            all_kept_ = true;
        } else {
            const float* kept = kept_.get();
            for (int64_t k = 0; k < kept_count_; ++k) body(kept[k]);
        }
    }

private:
    template <typename Body>
    void read(Body&& body) const {
        const Region& g = region_;
        if (g.sx == 1 && g.sy == 1 && g.c1 == 1 && g.r1 == 1 && g.c2 == rows_.columns() && g.r2 == rows_.rows()) {
            rows_.for_each_row([&](int32_t, const float* values) {
                for (int32_t k = 0; k < rows_.columns(); ++k)
                    if (valid(values[k])) body(values[k]);
            });
            return;
        }
        std::vector<float> row(static_cast<std::size_t>(g.c2 - g.c1 + 1));
        for (int32_t r = g.r1; r <= g.r2; r += g.sy) {
            rows_.read_row(r, g.c1, g.c2, row.data());
            for (std::size_t k = 0; k < row.size(); k += static_cast<std::size_t>(g.sx))
                if (valid(row[k])) body(row[k]);
        }
    }

    const GridRowReader& rows_;
    Region region_;
    std::unique_ptr<float[]> kept_;
    int64_t kept_count_ = 0;
    bool all_kept_ = false;
};

// Counts the values with lo <= v <= hi into `hist`; returns how many.
int64_t bin_values(SampledValues& values, float lo, float hi, float w, Histogram& hist) {
    hist.fill(0);
    int64_t count = 0;
    values.for_each([&](float v) {
        if (!(lo <= v && v <= hi)) return;
        const float q = (v - lo) / w;
        // A quotient of 4096 or more (v = hi), or not a number (w 0), is the top bin.
        const int32_t bin = q < static_cast<float>(kHistogramBins) ? static_cast<int32_t>(q) + 1 : kHistogramBins;
        ++hist[static_cast<std::size_t>(bin - 1)];
        ++count;
    });
    return count;
}

// lo, hi single-valued by the rule of GRDHST and GRDHST_SUBSET.
bool single_valued(float lo, float hi) {
    const float m = std::fabs(hi - lo);
    const float o = std::max(std::fabs(lo), std::fabs(hi));
    return m == 0.0f || o == 0.0f || m < o * kSingleValuedFraction;
}

// Low cut: the smallest i >= bottom whose count from bin 1 reaches m (4096 when
// none) and that count.
std::pair<int32_t, int64_t> low_cut(const Histogram& hist, int32_t bottom, int64_t m) {
    int64_t sum = 0;
    for (int32_t i = 1; i <= kHistogramBins; ++i) {
        sum += hist[static_cast<std::size_t>(i - 1)];
        if (i >= bottom && sum >= m) return {i, sum};
    }
    return {kHistogramBins, sum};
}

// High cut: the largest j <= top whose count up to bin 4096 reaches m (1 when
// none) and that count.
std::pair<int32_t, int64_t> high_cut(const Histogram& hist, int32_t top, int64_t m) {
    int64_t sum = 0;
    for (int32_t j = kHistogramBins; j >= 1; --j) {
        sum += hist[static_cast<std::size_t>(j - 1)];
        if (j <= top && sum >= m) return {j, sum};
    }
    return {1, sum};
}

void store_counts(const Histogram& hist, int32_t* out) {
    for (int32_t k = 0; k < kHistogramBins; ++k)
        out[k] = static_cast<int32_t>(std::min<int64_t>(hist[static_cast<std::size_t>(k)],
                                                        std::numeric_limits<int32_t>::max()));
}

void fill_single_valued(int32_t* hist, int32_t* table) {
    std::fill(hist, hist + kHistogramBins, 1);
    if (table)
        for (int32_t k = 0; k < kHistogramBins; ++k) table[k] = k + 1;
}

// The EQUALISATION_TABLE of a histogram of `count` values (count > 0).
void equalisation_table(const Histogram& hist, int64_t count, int32_t* table) {
    const float f = count <= kTableScaleCount ? 1.0f
                                              : static_cast<float>(kTableScaleCount) / static_cast<float>(count);
    float running = 0.0f;
    for (int32_t k = 0; k < kHistogramBins; ++k) {
        running = std::trunc(f * static_cast<float>(hist[static_cast<std::size_t>(k)]) + running);
        table[k] = static_cast<int32_t>(running);
    }
    const int32_t n = table[kHistogramBins - 1];
    if (n > 0)
        for (int32_t k = 0; k < kHistogramBins; ++k) table[k] = table[k] * (kHistogramBins - 1) / n + 1;
}

// The clip size M of a pass of `count` values.
int64_t clip_size(int64_t count, float pct) {
    const float m = static_cast<float>(count / kPercent) * pct;
    if (!(m >= 1.0f)) return 0;
    return clamped_trunc(m);
}

// One whole call once the arguments are checked: the passes and the outputs.
int32_t run_passes(Kind kind, const std::string& name, const gridfile::GridHeaders& h, const Region& region,
                   bool automatic, float pct, int32_t* hist_out, int32_t* table_out) {
    using gridfile::display_max;
    using gridfile::display_min;
    const GridRowReader rows(name, h);
    SampledValues values(rows, region, automatic);
    const int32_t bottom = kind == Kind::subset ? 1 : 2;
    const int32_t top = kind == Kind::subset ? kHistogramBins : kHistogramBins - 1;

    Histogram hist{};
    int64_t count = 0;
    int refinements = 0;
    int uncounted = 0;
    for (;;) {
        const float lo = static_cast<float>(h[display_min]);
        const float hi = static_cast<float>(h[display_max]);
        if (kind != Kind::cumulative ? single_valued(lo, hi) : lo == hi) {
            fill_single_valued(hist_out, table_out);
            return kHistogramDone;
        }
        const float w = std::ldexp(hi - lo, kBinWidthExponent);
        count = bin_values(values, lo, hi, w, hist);

        int64_t m = 0;
        if (automatic && refinements < kCountedRefinements) {
            ++refinements;
            m = clip_size(count, pct);
        }
        if (m <= 0) break;

        auto [i, s_lo] = low_cut(hist, bottom, m);
        auto [j, s_hi] = high_cut(hist, top, m);
        if (kind != Kind::cumulative) {
            if (j - i >= kSpikeCutsStand) break;
            if (s_lo > kSpikeFactor * m || s_hi > kSpikeFactor * m) {
                const float both = static_cast<float>(s_lo + s_hi);
                const float shared_i = static_cast<float>(i) * static_cast<float>(s_hi) / both;
                const float shared_j =
                    static_cast<float>(top) - static_cast<float>(top - j) * static_cast<float>(s_lo) / both;
                i = static_cast<int32_t>(std::max<int64_t>(1, clamped_trunc(shared_i)));
                j = static_cast<int32_t>(std::min<int64_t>(top, clamped_trunc(shared_j)));
                if (uncounted < kUncountedSharings) {
                    ++uncounted;
                    --refinements;
                }
            }
            // Cuts that cross leave no range to narrow to: this pass stands.
            if (j < i) break;
        } else {
            while (j - i < kWidenedBins) {
                i = std::max(kWideningLowestCut, i - 1);
                j = std::min(top, j + 1);
            }
            if (j - i >= kWideCutsStand) break;
        }
        const double old_lo = h[display_min];
        h[display_min] = static_cast<float>(old_lo + static_cast<double>(static_cast<float>(i - 1) * w));
        h[display_max] = static_cast<float>(old_lo + static_cast<double>(static_cast<float>(j - 1) * w));
    }

    store_counts(hist, hist_out);
    if (table_out && count > 0) equalisation_table(hist, count, table_out);
    return kHistogramDone;
}

// The steps shared by the three routines after the window of GRDHST_SUBSET is
// known: refusals, the first range and the passes.
int32_t histogram(Kind kind, const std::string& name, const gridfile::GridHeaders& h, const Region& region,
                  float pct, int32_t* hist, int32_t* table) {
    using namespace gridfile;
    if (name.empty() || (h[format_code] >= kFormatPci && h[format_code] <= kFormatBip)) return kHistogramRefused;
    const bool too_small = kind == Kind::subset ? (region.c1 >= region.c2 || region.r2 <= region.r1)
                                                : (h[column_count] <= 1 || h[row_count] <= 1);
    if (too_small) return kHistogramTooSmall;
    if (refused_grid_format(h)) return kHistogramRefused;

    const bool automatic = kind == Kind::whole ? (h[display_min] < kMissingLevel || h[display_max] < kMissingLevel ||
                                                  h[display_min] >= h[display_max])
                                               : h[display_min] >= h[display_max];
    if (automatic) {
        h[display_min] = h[z_min];
        h[display_max] = h[z_max];
    }
    if (std::isnan(h[display_min]) || std::isnan(h[display_max]) || h[display_min] > h[display_max] ||
        at_dummy(h[display_min], h[dummy_value]))
        return kHistogramRefused;

    if (kind == Kind::cumulative) {
        if (h[display_min] == h[display_max]) {
            fill_single_valued(hist, table);
            return kHistogramDone;
        }
    } else if (single_valued(static_cast<float>(h[display_min]), static_cast<float>(h[display_max]))) {
        fill_single_valued(hist, nullptr);
        return kHistogramDone;
    }

    try {
        return run_passes(kind, name, h, region, automatic, pct, hist, table);
    } catch (const GridRowProblem& problem) {
        return status_of(problem, kRowStatuses);
    } catch (const base::ShortRead&) {
        return kHistogramFileDisagrees;
    } catch (const base::FileError&) {
        return kHistogramCannotOpen;
    }
}

// The whole grid, thinned (GRDCUMHST) or not (GRDHST).
Region whole_region(const gridfile::GridHeaders& h, bool thinned) {
    Region g;
    g.c2 = h[gridfile::column_count];
    g.r2 = h[gridfile::row_count];
    if (thinned && g.c2 > 1 && g.r2 > 1) {
        g.sx = sample_step(g.c2 - 1);
        g.sy = sample_step(g.r2 - 1);
    }
    return g;
}

} // namespace

int64_t set_kept_values_limit(int64_t nodes) {
    return kept_values_limit.exchange(nodes < 0 ? kKeptValuesLimit : nodes);
}

bool at_dummy(double value, double dummy) {
    const float magnitude = static_cast<float>(std::fabs(dummy));
    float spacing = FLT_MIN;
    if (std::isinf(magnitude)) {
        spacing = FLT_MAX - std::nextafter(FLT_MAX, 0.0f);
    } else if (magnitude != 0.0f) {
        int exponent = 0;
        std::frexp(magnitude, &exponent);
        spacing = std::max(std::ldexp(1.0f, exponent - FLT_MANT_DIG), std::numeric_limits<float>::denorm_min());
    }
    return std::fabs(value - dummy) <= 2.0 * static_cast<double>(spacing);
}

int32_t grid_histogram(const std::string& name, const gridfile::GridHeaders& h, float pct, int32_t* hist) {
    return histogram(Kind::whole, name, h, whole_region(h, false), pct, hist, nullptr);
}

int32_t grid_cumulative_histogram(const std::string& name, const gridfile::GridHeaders& h, float pct, int32_t* hist,
                                  int32_t* table) {
    return histogram(Kind::cumulative, name, h, whole_region(h, true), pct, hist, table);
}

int32_t grid_histogram_subset(const std::string& name, const gridfile::GridHeaders& h, const HistogramWindow& window,
                              float pct, int32_t* hist) {
    using namespace gridfile;
    const double x0 = h[x_min], x1 = h[x_max], y0 = h[y_min], y1 = h[y_max];
    const double dx = h[x_spacing], dy = h[y_spacing];
    if (!(window.x1 < window.x2) || !(window.y1 < window.y2) || x0 > window.x2 || window.x1 > x1 ||
        y0 > window.y2 || window.y1 > y1)
        return kHistogramRefused;
    if (!(dx > 0.0) || !(dy > 0.0)) return kHistogramRefused;
    const int64_t nx = h[column_count];
    const int64_t ny = h[row_count];
    const int64_t c1 = std::max<int64_t>(1, clamped_trunc((window.x1 - x0) / dx + 1.0));
    const int64_t c2 = std::min<int64_t>(nx, clamped_trunc((window.x2 - x0) / dx + 1.0));
    const int64_t r1 = std::max<int64_t>(1, clamped_trunc((window.y1 - y0) / dy + 1.0));
    const int64_t r2 = std::min<int64_t>(ny, clamped_trunc((window.y2 - y0) / dy + 1.0));
    if (c1 >= nx || c2 <= 0 || r1 >= ny || r2 <= 0) return kHistogramRefused;
    Region g;
    g.c1 = static_cast<int32_t>(c1);
    g.c2 = static_cast<int32_t>(c2);
    g.r1 = static_cast<int32_t>(r1);
    g.r2 = static_cast<int32_t>(r2);
    if (g.c2 > g.c1 && g.r2 > g.r1) {
        g.sx = sample_step(g.c2 - g.c1);
        g.sy = sample_step(g.r2 - g.r1);
    }
    return histogram(Kind::subset, name, h, g, pct, hist, nullptr);
}

} // namespace imaging

namespace {

// Runs `body` on a double-precision copy of a single-precision header and
// stores all 22 values back in single precision.
template <typename Body>
int32_t on_wide_header(float* rheader, Body&& body) {
    double wide[gridfile::kRHeaderSize];
    std::copy(rheader, rheader + gridfile::kRHeaderSize, wide);
    const int32_t status = numlib::guarded([&] { return body(wide); });
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) rheader[k] = static_cast<float>(wide[k]);
    return status;
}

} // namespace

extern "C" QUANTREL_API void GRDHST(const char* name, int32_t name_length, int32_t* iheader, double* rheader,
                                    const float* pct, int32_t* hist, int32_t* ierr) {
    *ierr = numlib::guarded([&] {
        return imaging::grid_histogram(numlib::fixed_text_in(name, name_length),
                                       gridfile::GridHeaders(iheader, rheader, nullptr), *pct, hist);
    });
}

extern "C" QUANTREL_API void GRDHSTS(const char* name, int32_t name_length, int32_t* iheader, float* rheader,
                                     const float* pct, int32_t* hist, int32_t* ierr) {
    *ierr = on_wide_header(rheader, [&](double* wide) {
        return imaging::grid_histogram(numlib::fixed_text_in(name, name_length),
                                       gridfile::GridHeaders(iheader, wide, nullptr), *pct, hist);
    });
}

extern "C" QUANTREL_API void GRDHST_SUBSET(const char* name, int32_t name_length, int32_t* iheader, double* rheader,
                                           const double* x1, const double* x2, const double* y1, const double* y2,
                                           const float* pct, int32_t* hist, int32_t* ierr) {
    *ierr = numlib::guarded([&] {
        return imaging::grid_histogram_subset(numlib::fixed_text_in(name, name_length),
                                              gridfile::GridHeaders(iheader, rheader, nullptr),
                                              imaging::HistogramWindow{*x1, *x2, *y1, *y2}, *pct, hist);
    });
}

extern "C" QUANTREL_API void GRDHST_SUBSETS(const char* name, int32_t name_length, int32_t* iheader, float* rheader,
                                            const float* x1, const float* x2, const float* y1, const float* y2,
                                            const float* pct, int32_t* hist, int32_t* ierr) {
    *ierr = on_wide_header(rheader, [&](double* wide) {
        return imaging::grid_histogram_subset(numlib::fixed_text_in(name, name_length),
                                              gridfile::GridHeaders(iheader, wide, nullptr),
                                              imaging::HistogramWindow{*x1, *x2, *y1, *y2}, *pct, hist);
    });
}

extern "C" QUANTREL_API void GRDCUMHST(const char* name, int32_t name_length, int32_t* iheader, double* rheader,
                                       const float* pct, int32_t* hist, int32_t* table, int32_t* ierr) {
    *ierr = numlib::guarded([&] {
        return imaging::grid_cumulative_histogram(numlib::fixed_text_in(name, name_length),
                                                  gridfile::GridHeaders(iheader, rheader, nullptr), *pct, hist,
                                                  table);
    });
}

extern "C" QUANTREL_API void GRDCUMHSTS(const char* name, int32_t name_length, int32_t* iheader, float* rheader,
                                        const float* pct, int32_t* hist, int32_t* table, int32_t* ierr) {
    *ierr = on_wide_header(rheader, [&](double* wide) {
        return imaging::grid_cumulative_histogram(numlib::fixed_text_in(name, name_length),
                                                  gridfile::GridHeaders(iheader, wide, nullptr), *pct, hist, table);
    });
}
