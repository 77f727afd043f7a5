// Timing of lines to facets on square wireframes: an n x n grid of unit squares
// drawn as one polyline per row and per column of lines (maximum facet size 8),
// for n = 100 and 200. The last row times both and reports "ratio_200_over_100",
// the growth from 4 times the segments (best wall times of seven runs each).
#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "CpuClock.h"
#include "app/modelling/LinesToFacets.h"

namespace {

struct Wireframe {
    std::vector<double> points;
    std::vector<std::int32_t> lines;
};

Wireframe grid(int n) {
    Wireframe w;
    auto line = [&](bool rows, int fixed) {
        w.lines.push_back(static_cast<std::int32_t>(w.points.size() / 3) + 1);
        w.lines.push_back(n + 1);
        for (int k = 0; k <= n; ++k) {
            const double a = 10.0 * k, b = 10.0 * fixed;
            w.points.insert(w.points.end(), {rows ? a : b, rows ? b : a, 0.5 * ((k + fixed) % 3)});
        }
    };
    for (int j = 0; j <= n; ++j) line(true, j);
    for (int i = 0; i <= n; ++i) line(false, i);
    return w;
}

double facet(const Wireframe& w, std::int32_t& faces) {
    const double start = bench_cpu::now_seconds();
    const modelling::FacetsFromLines f = modelling::facets_from_lines(
        w.points, static_cast<std::int32_t>(w.points.size() / 3), w.lines, static_cast<std::int32_t>(w.lines.size() / 2), 8);
    faces = f.face_count;
    return bench_cpu::now_seconds() - start;
}

void BM_LinesToFacets(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Wireframe w = grid(n);
    std::int32_t faces = 0;
    for (auto _ : state) benchmark::DoNotOptimize(facet(w, faces));
    state.counters["triangles"] = faces;
    if (faces != 2 * n * n) state.SkipWithError("not every square was faceted");
}
BENCHMARK(BM_LinesToFacets)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LinesToFacetsScaling(benchmark::State& state) {
    const Wireframe small = grid(100), large = grid(200);
    // The best of the runs of each size, so that a run slowed by other work on
    // the machine does not decide the ratio.
    double small_seconds = 0.0, large_seconds = 0.0;
    std::int32_t faces = 0;
    for (auto _ : state) {
        const double s = facet(small, faces), l = facet(large, faces);
        if (small_seconds == 0.0 || s < small_seconds) small_seconds = s;
        if (large_seconds == 0.0 || l < large_seconds) large_seconds = l;
    }
    state.counters["seconds_100"] = small_seconds;
    state.counters["seconds_200"] = large_seconds;
    if (small_seconds > 0.0) state.counters["ratio_200_over_100"] = large_seconds / small_seconds;
}
BENCHMARK(BM_LinesToFacetsScaling)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
