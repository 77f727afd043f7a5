// Timing of the Delaunay triangulation: TRMESH8 on 10^6 uniform random points
// (or the count given in TRMESH_BENCH_POINTS) beside qhull's Delaunay
// triangulation of the same points (qdelaunay Qt i, run as a child process on
// the points written in qhull's input format, its triangle list written to a
// file), and beside CGAL's Delaunay_triangulation_2 built in process from the
// same points in its spatial sort order. The TRMESH8 row on 10^6 points also
// shows "vs_qhull", its mean time over the time of one such qhull run, and
// "vs_cgal", its best run over CGAL's best of three (on a shared machine the
// best run says most about the routine, CpuClock.h). TRMESH (single precision, with its bucket
// step) and TRMESH8 on 10^5 points are timed as well, in random order and in
// the order of survey lines. The qhull rows are skipped
// when qdelaunay is absent, the CGAL ones when the benchmark was built without
// CGAL.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CpuClock.h"
#include "cgal/DelaunayPeer.h"
#include "quantrel.h"

namespace {

// Number of points: 10^6, or TRMESH_BENCH_POINTS when set.
const int32_t kPoints = bench_support::env_or("TRMESH_BENCH_POINTS", 1000000, 10);

bool have_qhull() { return bench_support::have_program("qdelaunay"); }

// The points (uniform in the unit square from a fixed seed) and their qhull
// input file, made once; the temporary folder is removed at exit.
class BenchPoints {
public:
    BenchPoints() : folder_("trmesh-bench") {
        std::mt19937_64 rng(20240611);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        x_.resize(static_cast<size_t>(kPoints));
        y_.resize(static_cast<size_t>(kPoints));
        for (int32_t i = 0; i < kPoints; ++i) {
            x_[static_cast<size_t>(i)] = unit(rng);
            y_[static_cast<size_t>(i)] = unit(rng);
        }
        input_ = folder_.file("points.txt");
        // qhull's input: the dimension, the point count, then one point per line.
        FILE* f = std::fopen(input_.c_str(), "w");
        if (!f) throw std::runtime_error("cannot write the qhull input");
        std::fprintf(f, "2\n%d\n", kPoints);
        for (int32_t i = 0; i < kPoints; ++i)
            std::fprintf(f, "%.17g %.17g\n", x_[static_cast<size_t>(i)], y_[static_cast<size_t>(i)]);
        std::fclose(f);
    }
    const std::vector<double>& x() const { return x_; }
    const std::vector<double>& y() const { return y_; }
    std::string qhull_command() const {
        return "qdelaunay Qt i < '" + input_ + "' > '" + folder_.file("triangles.txt") + "'";
    }

private:
    std::vector<double> x_, y_;
    bench_support::TempFolder folder_;
    std::string input_;
};

BenchPoints& points() {
    static BenchPoints p;
    return p;
}

bool run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// Seconds of one qhull run on the points, or 0 when it fails.
double one_qhull_run_seconds() {
    const auto start = std::chrono::steady_clock::now();
    if (!run(points().qhull_command())) return 0.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds of the best of three runs of CGAL's triangulation of the points X, Y,
// or 0 without CGAL.
double cgal_best_seconds(const std::vector<double>& x, const std::vector<double>& y) {
    if (!cgal_peer::delaunay_available()) return 0.0;
    bench_cpu::Best best;
    for (int i = 0; i < 3; ++i) {
        const double start = bench_cpu::now_seconds();
        benchmark::DoNotOptimize(cgal_peer::delaunay_faces(x, y));
        best.add(bench_cpu::now_seconds() - start);
    }
    return best.seconds();
}

// The lists TRMESH8 and TRMESH fill, sized for N nodes.
struct Lists {
    explicit Lists(int32_t n)
        : list(static_cast<size_t>(6 * n - 12)), lptr(list.size()), lend(static_cast<size_t>(n)) {}
    std::vector<int32_t> list, lptr, lend;
    int32_t lnew = 0;
};

// TRMESH8 on the first N of the points X, Y; beside CGAL on the same points
// when WITH_CGAL, beside qhull on all the bench's points when WITH_QHULL.
void triangulate_double(benchmark::State& state, const std::vector<double>& x, const std::vector<double>& y,
                        int32_t n, bool with_cgal, bool with_qhull) {
    const std::vector<double> w(static_cast<size_t>(n), 0.0);
    Lists lists(n);
    double seconds = 0.0;
    bench_cpu::Best best;
    for (auto _ : state) {
        RESET_TRIANGULATION_STATE();
        int32_t ier = 0;
        const auto start = std::chrono::steady_clock::now();
        TRMESH8(&n, x.data(), y.data(), w.data(), lists.list.data(), lists.lptr.data(), lists.lend.data(),
                &lists.lnew, &ier);
        const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += run;
        best.add(run);
        if (ier != 0) {
            state.SkipWithError("TRMESH8 failed");
            return;
        }
        benchmark::DoNotOptimize(lists.lnew);
    }
    state.SetItemsProcessed(state.iterations() * int64_t{n});
    if (state.iterations() == 0) return;
    const double ours = seconds / static_cast<double>(state.iterations());
    if (with_cgal) {
        const std::vector<double> cx(x.begin(), x.begin() + n), cy(y.begin(), y.begin() + n);
        const double cgal_seconds = cgal_best_seconds(cx, cy);
        if (cgal_seconds > 0.0) state.counters["vs_cgal"] = best.seconds() / cgal_seconds;
    }
    if (!with_qhull || !have_qhull()) return;
    const double qhull_seconds = one_qhull_run_seconds();
    if (qhull_seconds > 0.0) state.counters["vs_qhull"] = ours / qhull_seconds;
}

void BM_TRMESH8(benchmark::State& state) {
    triangulate_double(state, points().x(), points().y(), kPoints, true, true);
}

void BM_TRMESH8_TenthOfThePoints(benchmark::State& state) {
    triangulate_double(state, points().x(), points().y(), std::max<int32_t>(kPoints / 10, 3), false, false);
}

// A tenth of the points in the order of a survey: lines across y (as many as
// points on a line), each run along x, every second one backwards. TRMESH8
// keeps the caller's order, so each line is laid against the last; CGAL sorts
// them again. "vs_cgal" is the best run over CGAL's best on the same points.
void BM_TRMESH8_SurveyLines(benchmark::State& state) {
    const int32_t count = std::max<int32_t>(kPoints / 10, 3);
    const int lines = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(count)))));
    std::vector<std::pair<std::pair<int, double>, double>> keyed;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        const double px = points().x()[i];
        const double py = points().y()[i];
        const int line = std::min(lines - 1, static_cast<int>(py * lines));
        keyed.push_back({{line, line % 2 == 0 ? px : -px}, py});
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<double> x, y;
    for (const auto& [key, py] : keyed) {
        x.push_back(key.first % 2 == 0 ? key.second : -key.second);
        y.push_back(py);
    }
    triangulate_double(state, x, y, count, true, false);
}

void BM_TRMESH(benchmark::State& state) {
    const std::vector<float> x0(points().x().begin(), points().x().end());
    const std::vector<float> y0(points().y().begin(), points().y().end());
    Lists lists(kPoints);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<float> x = x0, y = y0, w(x0.size(), 0.0f);
        int32_t n = kPoints;
        int32_t ier = 0;
        RESET_TRIANGULATION_STATE();
        state.ResumeTiming();
        TRMESH(&n, x.data(), y.data(), w.data(), lists.list.data(), lists.lptr.data(), lists.lend.data(),
               &lists.lnew, &ier);
        if (ier != 0) {
            state.SkipWithError("TRMESH failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

void BM_Qdelaunay(benchmark::State& state) {
    if (!have_qhull()) {
        state.SkipWithError("qdelaunay is absent");
        return;
    }
    const std::string command = points().qhull_command();
    for (auto _ : state) {
        if (!run(command)) {
            state.SkipWithError("qdelaunay failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

void BM_CgalDelaunay(benchmark::State& state) {
    if (!cgal_peer::delaunay_available()) {
        state.SkipWithError("built without CGAL");
        return;
    }
    for (auto _ : state) {
        const std::int64_t faces = cgal_peer::delaunay_faces(points().x(), points().y());
        if (faces < kPoints) {
            state.SkipWithError("CGAL made too few triangles");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

BENCHMARK(BM_TRMESH8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CgalDelaunay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Qdelaunay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_TRMESH8_TenthOfThePoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TRMESH8_SurveyLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TRMESH)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
