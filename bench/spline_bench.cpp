// Timing of the cubic spline: CUBSPL through 10^6 knots and CUBVAL at 10^7
// sorted points, beside SciPy's CubicSpline (not-a-knot) fitting and
// evaluating the same data in a Python child whose own clock times only the
// two calls (reported as manual time; skipped when Python or SciPy is absent).
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

// CUBSPL and CUBVAL take the address of this constant, so it has to stay an int32_t object.
const int32_t kKnots = bench_support::env_or("SPLINE_BENCH_KNOTS", 1000000, 4);
const int64_t kPoints = bench_support::env_or("SPLINE_BENCH_POINTS", 10000000, 1);

// Knots i + 0.3 sin(i), values sin(0.001 i) + 0.1 cos(0.37 i): the same in the Python peer.
struct Data {
    // Four doubles belong to each knot in c. The constructor puts the value of knot i at c[4 * i]
    // and leaves the other three at zero for CUBSPL to fill.
    std::vector<double> tau, c, x;
    Data() {
        tau.resize(static_cast<std::size_t>(kKnots));
        c.assign(4 * tau.size(), 0.0);
        for (int32_t i = 0; i < kKnots; ++i) {
            // The knots stay strictly increasing: the sine changes by less than 0.96 from one i to
            // the next, so neighbours lie between about 0.71 and 1.29 apart.
            tau[static_cast<std::size_t>(i)] = i + 0.3 * std::sin(static_cast<double>(i));
            c[4 * static_cast<std::size_t>(i)] = std::sin(0.001 * i) + 0.1 * std::cos(0.37 * i);
        }
        x.resize(static_cast<std::size_t>(kPoints));
        const double span = tau.back() - tau.front();
        // The product with span is formed first, in double, so the division is not an integer one.
        // With 4 points they fall at 0, 1/4, 1/2 and 3/4 of the span; the last knot itself is
        // never reached.
        for (int64_t k = 0; k < kPoints; ++k) x[static_cast<std::size_t>(k)] = tau.front() + span * k / kPoints;
    }
};

Data& data() {
    static Data made;
    return made;
}

void BM_cubspl_fit(benchmark::State& state) {
    Data& d = data();
    // Zero for both end conditions selects not-a-knot, matching bc_type in the Python script.
    const int32_t zero = 0;
    for (auto _ : state) {
        // Each iteration refits in place without restoring c, which relies on the values at c[4 *
        // i] surviving the previous fit.
        CUBSPL(&kKnots, d.tau.data(), d.c.data(), &zero, &zero);
        benchmark::DoNotOptimize(d.c.data());
    }
    state.SetItemsProcessed(state.iterations() * kKnots);
}

void BM_cubval_sorted(benchmark::State& state) {
    Data& d = data();
    const int32_t zero = 0;
    // Fitted here, outside the timed loop, so that this benchmark also works when a filter leaves
    // BM_cubspl_fit out.
    CUBSPL(&kKnots, d.tau.data(), d.c.data(), &zero, &zero);
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : d.x) sum += CUBVAL(&kKnots, d.tau.data(), d.c.data(), &x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Runs the SciPy peer once and returns (fit seconds, evaluation seconds).
std::pair<double, double> scipy_times() {
    const std::string script =
        "import time, numpy as np\n"
        "from scipy.interpolate import CubicSpline\n"
        "i = np.arange(" + std::to_string(kKnots) + ", dtype=float)\n"
        "tau = i + 0.3 * np.sin(i)\n"
        "y = np.sin(0.001 * i) + 0.1 * np.cos(0.37 * i)\n"
        "x = tau[0] + (tau[-1] - tau[0]) * np.arange(" + std::to_string(kPoints) + ") / " + std::to_string(kPoints) + "\n"
        "t0 = time.perf_counter(); s = CubicSpline(tau, y, bc_type='not-a-knot'); t1 = time.perf_counter()\n"
        "v = s(x); t2 = time.perf_counter()\n"
        "print(t1 - t0, t2 - t1)\n";
    bench_support::TempFolder folder("spline-bench");
    double fit = 0, eval = 0;
    // Empty or unreadable output gives fewer than two numbers, and the pair of zeros tells both
    // callers to skip.
    if (std::sscanf(bench_support::python_output(folder, script).c_str(), "%lf %lf", &fit, &eval) != 2) return {0, 0};
    return {fit, eval};
}

void BM_scipy_fit(benchmark::State& state) {
    for (auto _ : state) {
        const auto [fit, eval] = scipy_times();
        if (fit <= 0) {
            state.SkipWithError("python3 with scipy is absent");
            return;
        }
        state.SetIterationTime(fit);
    }
    state.SetItemsProcessed(state.iterations() * kKnots);
}

void BM_scipy_evaluate_sorted(benchmark::State& state) {
    for (auto _ : state) {
        // The child repeats the fit as well, but only its evaluation time is reported.
        const auto [fit, eval] = scipy_times();
        if (eval <= 0) {
            state.SkipWithError("python3 with scipy is absent");
            return;
        }
        state.SetIterationTime(eval);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_cubspl_fit)->Unit(benchmark::kMillisecond)->UseRealTime();
// The count is fixed because each iteration starts a Python child whose start-up and data
// preparation do not show in the manual time.
BENCHMARK(BM_scipy_fit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_cubval_sorted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_scipy_evaluate_sorted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
