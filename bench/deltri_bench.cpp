// Timing of DELTRI, the bin-sorted Delaunay triangulation, on 10^5 and 10^6
// uniform random points, beside qhull's Delaunay triangulation of the same
// points (qdelaunay Qt i, run as a child process on a text file of the points
// written once). Each DELTRI row shows "vs_qhull": its time over the time of
// one whole qhull run, and "vs_qhull_hull": over the hull time qhull reports
// itself (its input parsing left out). Skipped when qdelaunay is absent.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

bool have_qhull() { return bench_support::have_program("qdelaunay"); }

// The points of one size, and the same points as a qhull input file.
struct PointFile {
    std::vector<double> x, y;
    std::string path;
};

// The temporary folder and the point sets in it, made once and removed at exit.
class BenchPoints {
public:
    BenchPoints() : folder_("deltri-bench") {}

    const PointFile& of(int32_t n) {
        auto found = sets_.find(n);
        if (found != sets_.end()) return found->second;
        PointFile& set = sets_[n];
        std::mt19937_64 gen(20240601u + static_cast<uint32_t>(n));
        std::uniform_real_distribution<double> ux(500000.0, 520000.0), uy(7100000.0, 7120000.0);
        set.path = folder_.file("points_" + std::to_string(n) + ".txt");
        std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(set.path.c_str(), "w"), std::fclose);
        if (!out) throw std::runtime_error("cannot write " + set.path);
        std::fprintf(out.get(), "2\n%d\n", n);
        for (int32_t k = 0; k < n; ++k) {
            set.x.push_back(ux(gen));
            set.y.push_back(uy(gen));
            std::fprintf(out.get(), "%.17g %.17g\n", set.x.back(), set.y.back());
        }
        return set;
    }

private:
    bench_support::TempFolder folder_;
    std::map<int32_t, PointFile> sets_;
};

BenchPoints& points() {
    static BenchPoints p;
    return p;
}

std::string qhull_command(const PointFile& set) { return "qdelaunay s Qt i TI '" + set.path + "'"; }

struct QhullTimes {
    double whole = 0.0; // seconds of the whole run, as a child process
    double hull = 0.0;  // qhull's own "CPU seconds to compute hull (after input)", 0 when absent
};

// One qhull run on the points: the triangles go to /dev/null, the summary
// (on standard error) is read for qhull's own hull time.
QhullTimes one_qhull_run(const PointFile& set) {
    QhullTimes times;
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((qhull_command(set) + " 2>&1 >/dev/null").c_str(), "r"), pclose);
    if (!pipe) return times;
    char line[512];
    const std::string key = "CPU seconds to compute hull (after input):";
    while (std::fgets(line, sizeof line, pipe.get())) {
        const std::string text(line);
        const auto at = text.find(key);
        if (at != std::string::npos) times.hull = std::atof(text.c_str() + at + key.size());
    }
    if (pclose(pipe.release()) != 0) return {};
    times.whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return times;
}

void BM_DELTRI(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const PointFile& set = points().of(n);
    const int32_t npts = n;
    std::vector<double> x(static_cast<size_t>(n) + 3), y(static_cast<size_t>(n) + 3);
    std::vector<int32_t> plist(static_cast<size_t>(n)), iwork(static_cast<size_t>(n));
    std::vector<int32_t> v(3 * (2 * static_cast<size_t>(n) + 1)), e(v.size());
    int32_t ntri = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(set.x.begin(), set.x.end(), x.begin());
        std::copy(set.y.begin(), set.y.end(), y.begin());
        for (int32_t k = 0; k < n; ++k) plist[static_cast<size_t>(k)] = k + 1;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        int32_t ier = 0;
        DELTRI(&npts, &n, x.data(), y.data(), plist.data(), iwork.data(), &ntri, v.data(), e.data(), &ier);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ier != 0) {
            state.SkipWithError("DELTRI failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{n});
    state.counters["triangles"] = ntri;
    if (!have_qhull() || state.iterations() == 0) return;
    const QhullTimes qhull = one_qhull_run(set);
    const double ours = seconds / static_cast<double>(state.iterations());
    if (qhull.whole > 0.0) state.counters["vs_qhull"] = ours / qhull.whole;
    if (qhull.hull > 0.0) state.counters["vs_qhull_hull"] = ours / qhull.hull;
}

void BM_Qhull(benchmark::State& state) {
    if (!have_qhull()) {
        state.SkipWithError("qdelaunay is absent");
        return;
    }
    const int32_t n = static_cast<int32_t>(state.range(0));
    const PointFile& set = points().of(n);
    double hull = 0.0;
    for (auto _ : state) {
        const QhullTimes times = one_qhull_run(set);
        if (times.whole <= 0.0) {
            state.SkipWithError("qdelaunay failed");
            return;
        }
        hull += times.hull;
    }
    state.SetItemsProcessed(state.iterations() * int64_t{n});
    state.counters["hull_seconds"] = hull / static_cast<double>(state.iterations());
}

BENCHMARK(BM_DELTRI)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Qhull)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
