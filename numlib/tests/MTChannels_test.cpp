// Channel smoothing, telluric synthesis and detrending of interleaved time
// series, against numpy (moving average) and scipy (not-a-knot CubicSpline).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/include/quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

// Builds channel series in memory, runs the numeric routine on one channel, and compares that
// channel with closed-form values or a Python oracle. Three channels are interleaved so that the
// tested one has neighbours in which a stray write shows up. The routines take their scalar
// arguments by address, which is why counts and channel numbers live in named constants. The
// segment tests describe their input with Segments and run it through Detrend, which also owns the
// work arrays that are inspected afterwards.
constexpr int32_t kNch = 3;

// The default fill of -5 acts as a marker: an output element that still holds it after a call was
// not written.
std::vector<float> interleaved(int32_t nrec, float fill = -5.0f) {
    return std::vector<float>(static_cast<std::size_t>(nrec * kNch), fill);
}
// Channel and record both count from 1, as in the routines under test. With three channels,
// channel 2 of record 3 is element 1 + 2 * 3 = 7. Nothing checks the range.
float& at(std::vector<float>& a, int32_t ch, int32_t i) { return a[static_cast<std::size_t>(ch - 1 + (i - 1) * kNch)]; }

// Extraction stops at the first token that is not a number, so broken oracle output gives a short
// vector rather than an error. Callers therefore check the size before indexing.
std::vector<double> parse(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

// The series goes to numpy as text, and the same half length h is used on both sides, so the
// comparison covers the window position, the end padding and the untouched neighbour channels.
TEST(FilterDataChannel, MatchesNumpyMovingAverageOfTheOffCentreWindow) {
    const int32_t nrec = 500, ch = 2;
    std::vector<float> in = interleaved(nrec);
    std::ostringstream values;
    for (int32_t i = 1; i <= nrec; ++i) {
        // A sine of amplitude 10 on a slow parabola that reaches 25 at record 500. The two ends
        // differ in level, so padding with the wrong end value would show.
        at(in, ch, i) = static_cast<float>(std::sin(0.05 * i) * 10 + 0.01 * i * i / 100);
        // The stream keeps six significant digits, so the oracle works on slightly rounded input.
        // The tolerance of the comparison has to leave room for that.
        values << at(in, ch, i) << ' ';
    }
    testsupport::TempDir dir;
    // The half lengths are 2, 3, 10 and 750. Length 7 tests the truncation of 3.5, and 1500 gives
    // a window longer than the whole series, with padding in each average.
    for (int32_t len : {4, 7, 20, 1500}) {
        const float dt = 1.0f;
        std::vector<float> out = interleaved(nrec);
        FILTER_REAL_DATA_CHANNEL(nullptr, &dt, &len, &kNch, &nrec, &ch, in.data(), out.data());
        // The cast truncates, and the average then spans 2 * h samples: length 7 averages six
        // records, not seven.
        const int h = static_cast<int>(static_cast<float>(len) / dt * 0.5f);
        // The leading zero in the cumulative sum makes c[k + 2h] - c[k] the sum of 2h padded
        // values starting at k. For h = 2 and k = 0 these are x[0], x[0], x[0], x[1]. The division
        // needs h > 0, which holds for the four lengths above.
        const std::string script =
            "import sys, numpy as np\n"
            "x = np.array([float(v) for v in open(sys.argv[1]).read().split()], dtype=np.float64)\n"
            "h = int(sys.argv[2]); n = len(x)\n"
            "p = np.concatenate([np.full(h, x[0]), x, np.full(h, x[-1])])\n"
            "c = np.concatenate([[0.0], np.cumsum(p)])\n"
            "k = np.arange(n)\n"
            "m = (c[k + 2*h] - c[k]) / (2*h)\n"   // records k-h .. k+h-1 of the padded series
            "print(' '.join(repr(float(v)) for v in m))\n";
        const std::string data = dir.write("x.txt", values.str());
        const auto printed = oracle::run_python(dir, script, data + " " + std::to_string(h));
        ASSERT_TRUE(printed.has_value());
        const std::vector<double> expected = parse(*printed);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(nrec));
        for (int32_t i = 1; i <= nrec; ++i) {
            // The tolerance is absolute near zero and relative for large values, since the output
            // is single precision.
            EXPECT_NEAR(at(out, ch, i), expected[static_cast<std::size_t>(i - 1)], 2e-5 * (1 + std::fabs(expected[i - 1])))
                << "len " << len << " record " << i;
            EXPECT_EQ(at(out, 1, i), -5.0f);
            EXPECT_EQ(at(out, 3, i), -5.0f);
        }
    }
}

// Channel 1 holds the squares 1, 4, 9, 16, 25, 36 as 16-bit integers, small enough to work out
// each window by hand.
TEST(FilterDataChannel, SmallCasesCopiesAndIntegerChannels) {
    const int32_t nrec = 6, ch = 1;
    std::vector<int16_t> in(static_cast<std::size_t>(nrec * kNch), 0);
    // The other two channels stay 0, so reading with a wrong stride or offset would pull zeros
    // into the averages.
    for (int32_t i = 1; i <= nrec; ++i) in[static_cast<std::size_t>((i - 1) * kNch)] = static_cast<int16_t>(i * i);
    float dt = 1.0f;
    int32_t len = 4;  // H = 2: records k-2 .. k+1
    std::vector<float> out = interleaved(nrec);
    FILTER_DATA_CHANNEL(nullptr, &dt, &len, &kNch, &nrec, &ch, in.data(), out.data());
    // The window covers records -1 to 2. The two before the start repeat record 1, giving 7 / 4 =
    // 1.75.
    EXPECT_FLOAT_EQ(at(out, 1, 1), (1 + 1 + 1 + 4) / 4.0f);
    EXPECT_FLOAT_EQ(at(out, 1, 3), (1 + 4 + 9 + 16) / 4.0f);
    // The window covers records 4 to 7, and the one past the end repeats record 6.
    EXPECT_FLOAT_EQ(at(out, 1, 6), (16 + 25 + 36 + 36) / 4.0f);
    // DT <= 0 and a filter shorter than two samples (H = 0) copy the channel.
    for (auto [d, l] : {std::pair{0.0f, 4}, std::pair{-1.0f, 4}, std::pair{1.0f, 1}, std::pair{2.0f, 3}}) {
        // The last two pairs give 1 / 1 * 0.5 = 0.5 and 3 / 2 * 0.5 = 0.75, both truncated to H =
        // 0. Without the copy rule the average would divide by a window of zero samples.
        std::vector<float> copy = interleaved(nrec);
        FILTER_DATA_CHANNEL(nullptr, &d, &l, &kNch, &nrec, &ch, in.data(), copy.data());
        for (int32_t i = 1; i <= nrec; ++i) EXPECT_EQ(at(copy, 1, i), static_cast<float>(i * i));
    }
    // H = 1 (LEN 2): the mean of records k - 1 and k, the first padded.
    int32_t two = 2;
    std::vector<float> pairs = interleaved(nrec);
    FILTER_DATA_CHANNEL(nullptr, &dt, &two, &kNch, &nrec, &ch, in.data(), pairs.data());
    EXPECT_FLOAT_EQ(at(pairs, 1, 1), 1.0f);
    for (int32_t i = 2; i <= nrec; ++i) EXPECT_FLOAT_EQ(at(pairs, 1, i), ((i - 1) * (i - 1) + i * i) / 2.0f) << i;
    // One record, and a series of one channel (NCH 1): the padding alone and
    // the plain sequence.
    const int32_t one = 1;
    // With one record, the four samples of the window are that record or its padding, so the mean
    // is the value itself, and the other two channels keep the marker.
    std::vector<float> single = interleaved(1);
    FILTER_DATA_CHANNEL(nullptr, &dt, &len, &kNch, &one, &ch, in.data(), single.data());
    EXPECT_EQ(single, (std::vector<float>{1.0f, -5.0f, -5.0f}));
    const std::vector<float> plain{2.0f, 4.0f, 8.0f, 16.0f};
    std::vector<float> plain_out(4, -5.0f);
    const int32_t four = 4;
    // The constant one serves as both the channel count and the channel number. With a stride of 1
    // the input is an ordinary array.
    FILTER_REAL_DATA_CHANNEL(nullptr, &dt, &len, &one, &four, &one, plain.data(), plain_out.data());
    // Exact comparison works because the sums 10, 16, 30 and 44 divided by 4 are all representable
    // in float.
    EXPECT_EQ(plain_out, (std::vector<float>{(2 + 2 + 2 + 4) / 4.0f, (2 + 2 + 4 + 8) / 4.0f, (2 + 4 + 8 + 16) / 4.0f,
                                             (4 + 8 + 16 + 16) / 4.0f}));
    // NREC 0 and a channel outside 1..NCH write nothing.
    std::vector<float> untouched = interleaved(nrec);
    // Channel 4 is one past the last of the three channels. Computing its offset anyway would land
    // on channel 1 of the next record.
    const int32_t none = 0, bad = 4;
    FILTER_DATA_CHANNEL(nullptr, &dt, &len, &kNch, &none, &ch, in.data(), untouched.data());
    FILTER_DATA_CHANNEL(nullptr, &dt, &len, &kNch, &nrec, &bad, in.data(), untouched.data());
    for (float v : untouched) EXPECT_EQ(v, -5.0f);
    // A constant channel stays constant, ends included, whatever the window.
    std::vector<float> flat = interleaved(nrec, 3.25f);
    // Length 1000000 spreads a window of a million samples over six records, so nearly all of it
    // is padding. The result must still be normalised by the full window.
    for (int32_t l : {4, 10, 1000000}) {
        std::vector<float> o = interleaved(nrec);
        FILTER_REAL_DATA_CHANNEL(nullptr, &dt, &l, &kNch, &nrec, &ch, flat.data(), o.data());
        for (int32_t i = 1; i <= nrec; ++i) EXPECT_FLOAT_EQ(at(o, 1, i), 3.25f);
    }
}

TEST(EvaluateTelluric, QuadraticHitsItsThreeValuesAndStaysInItsRange) {
    const int32_t nrec = 30, ch = 3, s = 10, m = 15, e = 20;
    // The values lie on 1 + ((i - 10) / 5)^2. A straight line between the ends would give 3 at the
    // middle record, so the check for 2 there proves the curvature.
    const double v1 = 1, v2 = 2, v3 = 5;
    std::vector<float> out = interleaved(nrec);
    EVALUATE_TELLURIC_QUADRATIC(&ch, &s, &m, &e, &v1, &v2, &v3, &kNch, nullptr, out.data());
    EXPECT_FLOAT_EQ(at(out, ch, 10), 1.0f);
    EXPECT_FLOAT_EQ(at(out, ch, 15), 2.0f);
    EXPECT_FLOAT_EQ(at(out, ch, 20), 5.0f);
    for (int32_t i = 1; i <= nrec; ++i) {
        // Start and end records are both inclusive: 9 and 21 must keep the marker, while 10 and 20
        // are written.
        if (i < 10 || i > 20) EXPECT_EQ(at(out, ch, i), -5.0f) << i;
        EXPECT_EQ(at(out, 1, i), -5.0f);
    }
    // An end record before the start describes an empty range, which must leave the output alone.
    const int32_t before = 9;
    std::vector<float> none = interleaved(nrec);
    EVALUATE_TELLURIC_QUADRATIC(&ch, &s, &m, &before, &v1, &v2, &v3, &kNch, nullptr, none.data());
    for (float v : none) EXPECT_EQ(v, -5.0f);
}

// Each segment is drawn in two pieces: one spline through the knots of both segments up to the
// ISPL record, then a parabola through the segment's own three values up to IEND.
TEST(EvaluateTelluric, SplinePartMatchesScipyNotAKnotCubicSpline) {
    // Two segments on channel 2; table records of three (position, value) pairs.
    const int32_t nseg = 2, ch = 2, ld = kNch, nrec = 80;
    // Six floats are stored per channel and segment, channels running faster than segments.
    // Channel 2 of the second segment starts at 6 * (1 + 3) = 24.
    std::vector<float> table(static_cast<std::size_t>(6 * kNch * nseg), 0.0f);
    const float rows[2][6] = {{2, 1.0f, 11, 3.0f, 19, 2.0f}, {33, -1.0f, 47, 0.5f, 60, 4.0f}};
    for (int k = 0; k < nseg; ++k)
        for (int q = 0; q < 6; ++q) table[static_cast<std::size_t>(6 * ((ch - 1) + k * kNch) + q)] = rows[k][q];
    std::vector<int32_t> istart(ld * nseg, 0), ispl(ld * nseg, 0), iend(ld * nseg, 0);
    // Records 1 to 25 and 31 to 70 come from the spline, 26 to 30 and 71 to 78 from the parabolas.
    // Records 79 and 80 belong to no segment.
    istart[ch - 1] = 1;  ispl[ch - 1] = 25;  iend[ch - 1] = 30;
    istart[ch - 1 + ld] = 31; ispl[ch - 1 + ld] = 70; iend[ch - 1 + ld] = 78;
    // The fill of -9 marks store entries that were not written, as -5 does for the output. There
    // are three knots per segment and four coefficients per knot.
    std::vector<double> knots(3 * nseg), coef(12 * nseg), store(static_cast<std::size_t>(4 * kNch * 3 * nseg), -9.0);
    std::vector<float> out = interleaved(nrec);
    const int32_t zero = 0;
    EVALUATE_TELLURIC(&zero, nullptr, &ld, &ch, &nseg, &kNch, nullptr, istart.data(), ispl.data(), iend.data(),
                      nullptr, knots.data(), coef.data(), table.data(), store.data(), out.data());
    testsupport::TempDir dir;
    // Positions are clamped to the knot range 2 to 60, so the curve is held at its end values
    // instead of extrapolated: record 1 is evaluated at 2, and records 61 to 70 at 60.
    const auto printed = oracle::run_python(dir,
        "from scipy.interpolate import CubicSpline\n"
        "x=[2,11,19,33,47,60]; y=[1,3,2,-1,0.5,4]\n"
        "s=CubicSpline(x,y,bc_type='not-a-knot')\n"
        "pts=list(range(1,26))+list(range(31,71))\n"
        "print(' '.join(repr(float(s(min(max(p,2),60)))) for p in pts))\n");
    ASSERT_TRUE(printed.has_value());
    const std::vector<double> expected = parse(*printed);
    std::vector<int32_t> pts;
    // This must list the records in the same order as pts in the script, because the results are
    // matched by position.
    for (int32_t i = 1; i <= 25; ++i) pts.push_back(i);
    for (int32_t i = 31; i <= 70; ++i) pts.push_back(i);
    ASSERT_EQ(expected.size(), pts.size());
    for (std::size_t n = 0; n < pts.size(); ++n)
        EXPECT_NEAR(at(out, ch, pts[n]), expected[n], 1e-5 * (1 + std::fabs(expected[n]))) << pts[n];
    // Quadratic parts: segment 1 from 26 to 30 (middle 28), values 1, 3, 2.
    EXPECT_FLOAT_EQ(at(out, ch, 26), 1.0f);
    EXPECT_FLOAT_EQ(at(out, ch, 28), 3.0f);
    EXPECT_FLOAT_EQ(at(out, ch, 30), 2.0f);
    // The last record of the second parabola takes the third table value of that segment, and the
    // record after it stays unwritten.
    EXPECT_FLOAT_EQ(at(out, ch, 78), 4.0f);
    EXPECT_EQ(at(out, ch, 79), -5.0f);
    // The store holds channel 2's spline and nothing of the other channels.
    for (int j = 0; j < 3 * nseg; ++j)
        for (int c = 1; c <= kNch; ++c)
            for (int q = 0; q < 4; ++q) {
                // The store is laid out as four coefficients, then channels, then knots: for
                // channel 2 the second knot starts at 4 * (1 + 3) = 16.
                const double v = store[static_cast<std::size_t>(q + 4 * ((c - 1) + j * kNch))];
                if (c == ch) EXPECT_EQ(v, coef[static_cast<std::size_t>(4 * j + q)]);
                else EXPECT_EQ(v, -9.0);
            }
}

// Segment tables for one channel, built from rows of start, break, end and use flag. Entries of
// the other channels stay 0, and the number of rows gives the segment count.
struct Segments {
    int32_t ld = kNch;
    std::vector<int32_t> istart, ibrk, iend, iuse;
    Segments(int32_t ch, std::initializer_list<std::array<int32_t, 4>> rows) {
        const std::size_t n = rows.size();
        // The first array is sized and zeroed, then copied to the other three so that all have the
        // same length.
        istart.assign(kNch * n, 0); ibrk = iend = iuse = istart;
        std::size_t k = 0;
        for (const auto& r : rows) {
            // Channels run faster than segments, with the leading dimension equal to the channel
            // count. This local hides the at() helper inside the loop.
            const std::size_t at = static_cast<std::size_t>(ch - 1) + k * kNch;
            istart[at] = r[0]; ibrk[at] = r[1]; iend[at] = r[2]; iuse[at] = r[3];
            ++k;
        }
    }
    int32_t count() const { return static_cast<int32_t>(istart.size() / kNch); }
};

// Work arrays and results of one detrending call, with room for 32 knots of four coefficients. The
// mean and sdev start at -1, so a channel that was not processed can be told apart. A test uses a
// new object for each call to avoid reading leftovers.
struct Detrend {
    std::vector<double> tau = std::vector<double>(32, 0.0), coef = std::vector<double>(128, 0.0);
    std::vector<double> mean = std::vector<double>(kNch, -1.0), sdev = std::vector<double>(kNch, -1.0);
    // The scalars are taken by value so that literals can be passed and their local copies
    // addressed. The data vector is detrended in place, while trend receives what was removed.
    void operator()(int32_t per_segment, int32_t mode, int32_t r, int32_t ch, int32_t rate, int32_t nsamp,
                    Segments& s, std::vector<float>& trend, std::vector<float>& data) {
        const int32_t n = s.count();
        DETREND_DATA_CHANNEL(&per_segment, &mode, &r, &s.ld, &ch, &n, &rate, &kNch, &nsamp, s.istart.data(),
                             s.ibrk.data(), s.iend.data(), s.iuse.data(), nullptr, tau.data(), coef.data(),
                             mean.data(), sdev.data(), nullptr, trend.data(), data.data());
    }
};

TEST(DetrendDataChannel, ConstantChannelComesOutZeroInEveryMode) {
    const int32_t nrec = 400, ch = 2;
    // The three pairs select the per-segment levels, the single constant and the spline trend. On
    // constant input all three must remove the same 7.5.
    for (auto [per, mode] : {std::pair{1, 0}, std::pair{0, 3}, std::pair{0, 0}}) {
        std::vector<float> data = interleaved(nrec, 7.5f), trend = interleaved(nrec);
        Segments s(ch, {{10, 100, 150, 1}, {160, 250, 300, 1}, {310, 330, 380, 0}});
        Detrend d;
        d(per, mode, 64, ch, 100, nrec, s, trend, data);
        for (int32_t i = 10; i <= 380; ++i)
            if (i <= 150 || (i >= 160 && i <= 300) || i >= 310) {
                EXPECT_NEAR(at(data, ch, i), 0.0f, 1e-5f) << per << mode << " " << i;
                EXPECT_NEAR(at(trend, ch, i), 7.5f, 1e-5f);
            }
        // Mode 3 is left out because the constant mode works on the whole channel, gaps between
        // segments included.
        if (mode != 3) EXPECT_EQ(at(data, ch, 155), 7.5f);  // between segments: untouched
        // The statistics describe the removed trend, not the remaining data, so the mean is 7.5
        // rather than 0.
        EXPECT_NEAR(d.mean[ch - 1], 7.5, 1e-5);
        EXPECT_NEAR(d.sdev[ch - 1], 0.0, 1e-3);
        EXPECT_EQ(d.mean[0], -1.0);
    }
}

TEST(DetrendDataChannel, PerSegmentLevelsAndCountsEverySegment) {
    const int32_t nrec = 100, ch = 1, r = 8;  // R/4 = 2: the last three samples
    std::vector<float> data = interleaved(nrec, 0.0f), trend = interleaved(nrec);
    // With a ramp, the mean of the last three samples is the one before the end: 8, 9, 10 give 9
    // and 18, 19, 20 give 19.
    for (int32_t i = 1; i <= nrec; ++i) at(data, ch, i) = static_cast<float>(i);
    Segments s(ch, {{1, 5, 10, 0}, {11, 15, 20, 0}, {40, 45, 30, 0}});  // the third is empty (IEND < ISTART)
    Detrend d;
    d(1, 0, r, ch, 1, nrec, s, trend, data);
    for (int32_t i = 1; i <= 10; ++i) EXPECT_FLOAT_EQ(at(trend, ch, i), 9.0f);
    for (int32_t i = 11; i <= 20; ++i) EXPECT_FLOAT_EQ(at(trend, ch, i), 19.0f);
    EXPECT_FLOAT_EQ(at(data, ch, 9), 0.0f);
    EXPECT_FLOAT_EQ(at(data, ch, 35), 35.0f);
    // Twenty removed values, ten of 9 and ten of 19 (both segments counted, NSEG odd).
    EXPECT_DOUBLE_EQ(d.mean[0], 14.0);
    // Each removed value lies 5 from the mean. Dividing by 19 instead of 20 would give about 5.13,
    // so this fixes the divisor as the full count.
    EXPECT_NEAR(d.sdev[0], 5.0, 1e-9);
    // The knots: each segment's first and last sample, both at its level.
    const double tau[6] = {1, 10, 11, 20, 40, 30}, level[6] = {9, 9, 19, 19, 29, 29};
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(d.tau[static_cast<std::size_t>(j)], tau[j]) << j;
        EXPECT_EQ(d.coef[static_cast<std::size_t>(4 * j)], level[j]) << j;
    }
}

TEST(DetrendDataChannel, ConstantModeWithoutFlaggedSegmentRemovesZero) {
    const int32_t nrec = 50, ch = 3;
    std::vector<float> data = interleaved(nrec, 2.0f), trend = interleaved(nrec);
    Segments s(ch, {{5, 10, 20, 0}});
    Detrend d;
    // The only segment has its use flag at 0, so no sample feeds the constant. The trend is still
    // written as 0 over the whole channel, also outside records 5 to 20.
    d(0, 5, 16, ch, 1, nrec, s, trend, data);
    for (int32_t i = 1; i <= nrec; ++i) {
        EXPECT_EQ(at(data, ch, i), 2.0f);
        EXPECT_EQ(at(trend, ch, i), 0.0f);
    }
    // Zero instead of the initial -1 shows that the statistics were stored even though there was
    // nothing to average.
    EXPECT_EQ(d.mean[ch - 1], 0.0);
    EXPECT_EQ(d.sdev[ch - 1], 0.0);
}

TEST(DetrendDataChannel, SplineTrendMatchesScipyThroughTheKnots) {
    // A linear drift v(i) = 0.5 + 0.01 i. Knots: lead-in at 50 (mean of samples
    // 33..49), break knots at 200 and 600 (the constant term of the quadratic
    // fit over the samples after the break: v(IBRK) exactly), end knots at 400
    // and 800 (means of their last R/8 + 1 samples). RATE 100 with R/4 = 32 <
    // RATE: whole-second abscissae would make the break fit singular;
    // fractional seconds keep it regular.
    const int32_t nrec = 1000, ch = 2, r = 128, rate = 100;
    const auto v = [](double i) { return 0.5 + 0.01 * i; };
    std::vector<float> data = interleaved(nrec, 0.0f), trend = interleaved(nrec);
    for (int32_t i = 1; i <= nrec; ++i) at(data, ch, i) = static_cast<float>(v(i));
    Segments s(ch, {{50, 200, 400, 1}, {450, 600, 800, 1}});
    Detrend d;
    d(0, 0, r, ch, rate, nrec, s, trend, data);
    const double knots[5] = {50, 200, 400, 600, 800};
    // The mean of a straight line over a window is its value at the centre. With R = 128 the
    // windows hold 17 samples: 33 to 49 centre on 41, 384 to 400 on 392, and 784 to 800 on 792.
    const double values[5] = {v(41), v(200), v(392), v(600), v(792)};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(d.tau[j], knots[j]);
        EXPECT_NEAR(d.coef[4 * j], values[j], 2e-5) << j;
    }
    testsupport::TempDir dir;
    // The trend follows the spline only up to the break. After it comes a straight line from the
    // spline's value at the sample after the break to its value at the end, so the first segment
    // has 199 steps between 201 and 400.
    const auto printed = oracle::run_python(dir,
        "from scipy.interpolate import CubicSpline\n"
        "v=lambda i: 0.5+0.01*i\n"
        "s=CubicSpline([50,200,400,600,800],[v(41),v(200),v(392),v(600),v(792)],bc_type='not-a-knot')\n"
        "out=[]\n"
        "for a,b,e in ((50,200,400),(450,600,800)):\n"
        "  out += [float(s(i)) for i in range(a,b+1)]\n"
        "  p,q=float(s(b+1)),float(s(e))\n"
        "  out += [p+(i-(b+1))*(q-p)/(e-b-1) for i in range(b+1,e+1)]\n"
        "print(' '.join(repr(x) for x in out))\n");
    ASSERT_TRUE(printed.has_value());
    const std::vector<double> expected = parse(*printed);
    std::size_t n = 0;
    for (auto [a, e] : {std::pair{50, 400}, std::pair{450, 800}})
        for (int32_t i = a; i <= e; ++i, ++n) {
            // The counter runs on across both segments, in the order in which the script prints
            // them. The assertion keeps a short oracle reply from being indexed past its end.
            ASSERT_LT(n, expected.size());
            EXPECT_NEAR(at(trend, ch, i), expected[n], 1e-4) << i;
            EXPECT_NEAR(at(data, ch, i), v(i) - expected[n], 1e-4) << i;
        }
    // Sample 420 lies between the segments: its data must be bit-identical and its trend
    // unwritten.
    EXPECT_EQ(at(data, ch, 420), static_cast<float>(v(420)));
    EXPECT_EQ(at(trend, ch, 420), -5.0f);
    // A first segment from sample 1 or 2: the lead-in knot is sample 1 itself,
    // at position 2.
    for (int32_t first : {1, 2}) {
        std::vector<float> d2 = interleaved(nrec, 0.0f), t2 = interleaved(nrec);
        for (int32_t i = 1; i <= nrec; ++i) at(d2, ch, i) = static_cast<float>(v(i));
        Segments s2(ch, {{first, 200, 400, 1}});
        Detrend e;
        e(0, 0, r, ch, rate, nrec, s2, t2, d2);
        EXPECT_EQ(e.tau[0], 2.0) << first;
        // The expected value goes through float first, because the routine sees the sample as
        // stored in the data array.
        EXPECT_EQ(e.coef[0], static_cast<double>(static_cast<float>(v(1)))) << first;
    }
    // No break fit (RATE 0), or a singular one (R 4: two points for three
    // coefficients): each break knot takes its segment's end-knot value.
    for (auto [rr, rt] : {std::pair{r, 0}, std::pair{4, rate}}) {
        std::vector<float> d4 = interleaved(nrec, 0.0f), t4 = interleaved(nrec);
        for (int32_t i = 1; i <= nrec; ++i) at(d4, ch, i) = static_cast<float>(v(i));
        Segments s4(ch, {{50, 200, 400, 1}, {450, 600, 800, 1}});
        Detrend e;
        e(0, 0, rr, ch, rt, nrec, s4, t4, d4);
        // Knot 0 is the lead-in, so the break knot of segment j is at 2j - 1 and its end knot at
        // 2j: coefficients 4 and 8 must agree, and likewise 12 and 16.
        for (int j = 1; j <= 2; ++j) {
            EXPECT_EQ(e.tau[static_cast<std::size_t>(2 * j - 1)], j == 1 ? 200.0 : 600.0);
            EXPECT_EQ(e.coef[static_cast<std::size_t>(4 * (2 * j - 1))], e.coef[static_cast<std::size_t>(4 * (2 * j))])
                << rr << " " << rt << " knot " << 2 * j;
        }
        // The two segments end at different levels, so the replacement value must come from the
        // segment itself and not from a shared one.
        EXPECT_NE(e.coef[4], e.coef[12]);
    }
    // No segment at all: the lead-in knot alone, from sample 1, and nothing removed.
    std::vector<float> d3 = interleaved(nrec, 0.0f), t3 = interleaved(nrec);
    for (int32_t i = 1; i <= nrec; ++i) at(d3, ch, i) = static_cast<float>(v(i));
    // The copy allows an exact comparison of all channels after the call.
    const std::vector<float> before = d3;
    Segments none(ch, std::initializer_list<std::array<int32_t, 4>>{});
    Detrend e;
    e(0, 0, r, ch, rate, nrec, none, t3, d3);
    EXPECT_EQ(e.tau[0], 2.0);
    EXPECT_EQ(e.coef[0], static_cast<double>(static_cast<float>(v(1))));
    EXPECT_EQ(d3, before);
    EXPECT_EQ(e.mean[ch - 1], 0.0);
    EXPECT_EQ(e.sdev[ch - 1], 0.0);
}

} // namespace
