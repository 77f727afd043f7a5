// Moving-average smoothing of one channel of an interleaved multi-channel time
// series (sample i of channel c at element c + (i - 1) NCH, 1-based).
//
// Output k is the mean of the 2H samples of records k - H .. k + H - 1 (H records
// before k and H - 1 after it), the ends padded by repeating the first and last
// record; H = trunc(LEN / DT / 2) records. One running sum, so the cost is
// linear in the records whatever the window.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numlib/include/quantrel.h"

namespace mt {

namespace {

// Half-widths beyond this are capped: the padded window is then all end values
// and the cap changes nothing a 4-byte result can show.
constexpr double kMaxHalfWidth = 4.0e15;

template <typename Sample>
void smooth_channel(float dt, int32_t len, int32_t nch, int32_t nrec, int32_t ch, const Sample* in, float* out) {
    if (nrec < 1 || nch < 1 || ch < 1 || ch > nch) return;
    const auto at = [&](int64_t record) { return static_cast<std::size_t>(ch - 1) + static_cast<std::size_t>(record - 1) * static_cast<std::size_t>(nch); };
    const double half = dt > 0.0f ? std::trunc(static_cast<double>(static_cast<float>(len) / dt * 0.5f)) : 0.0;
    if (!(dt > 0.0f) || !(half >= 1.0)) {
        // No window (DT not positive, or a filter shorter than two samples): a copy.
        for (int64_t i = 1; i <= nrec; ++i) out[at(i)] = static_cast<float>(in[at(i)]);
        return;
    }
    const int64_t h = static_cast<int64_t>(std::min(half, kMaxHalfWidth));
    const auto sample = [&](int64_t record) {
        return static_cast<double>(in[at(std::clamp<int64_t>(record, 1, nrec))]);
    };

    // Initial sum over records 1 - H .. H: H copies of the first record, then
    // records 1 .. H (those past the end repeat the last record).
    double sum;
    if constexpr (std::is_same_v<Sample, float>)
        sum = static_cast<double>(static_cast<float>(h) * in[at(1)]);
    else
        sum = static_cast<double>(h * static_cast<int64_t>(in[at(1)]));
    const int64_t inside = std::min<int64_t>(h, nrec);
    for (int64_t i = 1; i <= inside; ++i) sum += static_cast<double>(in[at(i)]);
    if (h > nrec) sum += static_cast<double>(h - nrec) * static_cast<double>(in[at(nrec)]);

    const double hd = static_cast<double>(h);
    for (int64_t k = 1; k <= nrec; ++k) {
        out[at(k)] = static_cast<float>(sum / hd * 0.5);
        sum = sum - sample(k - h) + sample(k + h);
    }
}

} // namespace

} // namespace mt

extern "C" {

QUANTREL_API void FILTER_DATA_CHANNEL(const void* /*unused*/, const float* dt, const int32_t* len,
                                      const int32_t* nch, const int32_t* nrec, const int32_t* ch,
                                      const int16_t* input, float* output) {
    mt::smooth_channel(*dt, *len, *nch, *nrec, *ch, input, output);
}

QUANTREL_API void FILTER_REAL_DATA_CHANNEL(const void* /*unused*/, const float* dt, const int32_t* len,
                                           const int32_t* nch, const int32_t* nrec, const int32_t* ch,
                                           const float* input, float* output) {
    mt::smooth_channel(*dt, *len, *nch, *nrec, *ch, input, output);
}

} // extern "C"
