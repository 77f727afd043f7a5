// Digitised data at survey sizes beside their peers in the same run: writing and
// reading a .3dp of 10^6 points beside numpy's savetxt and loadtxt of the same
// numbers, closing the edge of 10^5 top-and-bottom pairs beside numpy's unique
// open-edge search, and generating intercepts over 10^7 drill-hole samples
// beside a bare pass over the same samples.
// Sizes: DIGITISED_BENCH_POINTS (10^6), DIGITISED_BENCH_PAIRS (10^5),
// DIGITISED_BENCH_SAMPLES (10^7).
#include "app/sections/DigitisedDataFile.h"
#include "app/sections/DrillholeSnapping.h"
#include "app/sections/FacetMesh.h"
#include "base/FileBytes.h"
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

// Built on the first call and shared by the benchmarks that write files, so paths handed to Python
// stay valid after the timed loop ends.
bench_support::TempFolder& folder() {
    static bench_support::TempFolder f("digitised-bench");
    return f;
}

sections::DigitisedPointSet survey_points(int n) {
    sections::DigitisedPointSet s;
    s.points.reserve(static_cast<std::size_t>(n) + 1);
    // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same points in each
    // run. The low bits of such a generator repeat soonest, so the shift by 8 drops them.
    std::uint32_t seed = 7;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The remainder is taken before the division, so x runs from 500000 to about 514285.57 and
        // y from 7000000 to 7033333. Sevenths and thirds rarely end in decimal, so the text has to
        // carry long numbers.
        const double x = 500000.0 + (seed >> 8) % 100000 / 7.0;
        seed = seed * 1664525u + 1013904223u;
        const double y = 7000000.0 + (seed >> 8) % 100000 / 3.0;
        // The side arrays are indexed by the row add_point returns, not by i, so the numbering is
        // left to the point set.
        const std::int32_t r = s.add_point({x, y, -0.25 * i, 0, 0, 0});
        s.point_type[static_cast<std::size_t>(r)] = i % 17;
        s.hole_index[static_cast<std::size_t>(r)] = -1;
        s.point_name[static_cast<std::size_t>(r)] = "Section pick";
    }
    return s;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Loading our own file falls outside both timers; it only gives savetxt the same five columns of
// numbers. The write time is printed before the read time, the order in which the sscanf below
// takes them.
constexpr const char* kSavetxt = R"PY(
import sys, time, numpy
a = numpy.loadtxt(sys.argv[1], skiprows=1, usecols=(0, 1, 2, 3, 4))
t = time.perf_counter()
numpy.savetxt(sys.argv[2], a, fmt='%.15g')
w = time.perf_counter() - t
t = time.perf_counter()
numpy.loadtxt(sys.argv[2])
print(w, time.perf_counter() - t)
)PY";

void BM_PointsFileBesideNumpy(benchmark::State& state) {
    const int n = bench_support::env_or("DIGITISED_BENCH_POINTS", 1000000, 10);
    const auto set = survey_points(n);
    const std::string path = folder().file("points.3dp");
    double write = 0.0, read = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Making the text counts as writing, just as parsing counts as reading below. The write
        // must come first, because the read takes the same path.
        base::write_file_atomic(path, sections::points_file_text(set, sections::kDigitisePoint));
        write += seconds_since(start);
        start = std::chrono::steady_clock::now();
        const auto file = sections::parse_points_file(base::read_file_text(path), sections::kDigitisePoint);
        benchmark::DoNotOptimize(file.xyz.data());
        read += seconds_since(start);
    }
    write /= static_cast<double>(state.iterations());
    read /= static_cast<double>(state.iterations());
    state.counters["points"] = n;
    state.counters["write_s"] = write;
    state.counters["read_s"] = read;
    // Runs after the loop because the script loads the .3dp file that the loop has written.
    const std::string out = bench_support::python_output(folder(), kSavetxt,
                                                         "'" + path + "' '" + folder().file("peer.txt") + "'");
    double savetxt = 0.0, loadtxt = 0.0;
    // Both times become divisors, so output that doesn't parse, or a time of zero, ends here
    // instead of giving an infinite ratio.
    if (std::sscanf(out.c_str(), "%lf %lf", &savetxt, &loadtxt) != 2 || savetxt <= 0.0 || loadtxt <= 0.0) {
        state.SkipWithError("numpy did not run");
        return;
    }
    state.counters["savetxt_s"] = savetxt;
    state.counters["loadtxt_s"] = loadtxt;
    state.counters["write_vs_savetxt"] = write / savetxt;
    state.counters["read_vs_loadtxt"] = read / loadtxt;
}

// Sorting each edge's two ends makes a-b and b-a the same row, so an edge shared by two facets
// counts 2 and an open one counts 1. For facets (0,1,4) and (0,4,3), edge 0-4 counts 2 and the
// other four are open.
constexpr const char* kUnique = R"PY(
import sys, time, numpy
f = numpy.fromfile(sys.argv[1], dtype=numpy.int32).reshape(-1, 3)
t = time.perf_counter()
e = numpy.concatenate([f[:, [0, 1]], f[:, [1, 2]], f[:, [2, 0]]])
k = numpy.sort(e, axis=1)
u, c = numpy.unique(k, axis=0, return_counts=True)
open_edges = u[c == 1]
print(time.perf_counter() - t, len(open_edges))
)PY";

void BM_EdgeClosingBesideNumpyUnique(benchmark::State& state) {
    // The root is cut to a whole number: 100000 pairs give side 316, hence 99856 pairs, and the
    // "pairs" counter shows that real figure.
    const int side = static_cast<int>(std::sqrt(bench_support::env_or("DIGITISED_BENCH_PAIRS", 100000, 16)));
    // A grid of side x side tops (two facets a cell) over their bottoms.
    std::vector<std::array<std::int32_t, 3>> upper;
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c + 1 < side; ++c) {
            // Corners of one cell in row-major numbering; with side 316 the first cell has a=0,
            // b=1, d=316, e=317. Both facets share the diagonal a-e and run through it in opposite
            // directions, so the winding agrees.
            const int a = r * side + c, b = a + 1, d = a + side, e = d + 1;
            upper.push_back({a, b, e});
            upper.push_back({a, e, d});
        }
    // The bottom under top v is numbered v + k.
    const int k = side * side;
    std::vector<std::array<std::int32_t, 3>> facets = upper;
    // Vertices are taken in reverse so that the bottom faces the other way from the top: (0,1,317)
    // becomes (100173,99857,99856) for k = 99856.
    for (const auto& f : upper)
        facets.push_back({f[2] + k, f[1] + k, f[0] + k});
    double ours = 0.0;
    for (auto _ : state) {
        // Each pass starts again from the unclosed facets, and the copying stays outside the
        // clock.
        auto copy = facets;
        const auto start = std::chrono::steady_clock::now();
        sections::close_at_edge(copy);
        ours += seconds_since(start);
        benchmark::DoNotOptimize(copy.data());
    }
    ours /= static_cast<double>(state.iterations());
    const std::string bin = folder().file("upper.bin");
    // Raw native int32 triples, 12 bytes a facet, which is the layout the script's fromfile and
    // reshape expect. Only the upper surface goes to numpy.
    std::string bytes(reinterpret_cast<const char*>(upper.data()), upper.size() * sizeof(upper[0]));
    base::write_file_atomic(bin, bytes);
    const std::string out = bench_support::python_output(folder(), kUnique, "'" + bin + "'");
    // atof reads the leading seconds and stops before the edge count. It returns 0 for text that
    // isn't a number, which the check below treats as a failed run.
    const double peer = std::atof(out.c_str());
    state.counters["pairs"] = k;
    state.counters["ours_s"] = ours;
    if (peer <= 0.0) {
        state.SkipWithError("numpy did not run");
        return;
    }
    state.counters["unique_s"] = peer;
    state.counters["vs_unique"] = ours / peer;
}

void BM_InterceptsBesideABarePass(benchmark::State& state) {
    const int samples = bench_support::env_or("DIGITISED_BENCH_SAMPLES", 10000000, 1000);
    const int per_hole = 1000;
    // Whole holes only: 10500 samples would give 10 holes, and the "samples" counter reports the
    // 10000 really used.
    const int holes = samples / per_hole;
    OpenGL::DrillholeSnapSet set;
    set.FieldCount = 1;
    set.PickStride = per_hole * 2;
    set.HoleCount = holes;
    set.PointCount = holes * per_hole;
    // Holes and points are numbered from 1, so these arrays have one extra entry and slot 0 is
    // filler.
    set.HoleNames.assign(static_cast<std::size_t>(holes) + 1, "DH");
    set.HolePointRange.assign(static_cast<std::size_t>(holes) + 1, {0, 0});
    set.HoleCollars.assign(static_cast<std::size_t>(holes) + 1, {0, 0, 0, 0, 0, 1});
    set.Points.assign(static_cast<std::size_t>(set.PointCount + 1) * static_cast<std::size_t>(set.columns()), 0.0);
    for (int h = 1; h <= holes; ++h) {
        // The range is inclusive at both ends: hole 2 covers rows 1001 to 2000.
        const int first = (h - 1) * per_hole + 1;
        set.HolePointRange[static_cast<std::size_t>(h)] = {first, first + per_hole - 1};
        for (int j = 0; j < per_hole; ++j) {
            double* row = &set.Points[static_cast<std::size_t>(first + j) * static_cast<std::size_t>(set.columns())];
            // Holes stand 100 apart, a hundred to a line: hole 250 is at x = 5000, y = 200. Each
            // sample lies one unit below the one before.
            row[1] = (h % 100) * 100.0, row[2] = (h / 100) * 100.0, row[3] = -j, row[4] = j;
            // Integer division gives the limits 333 and 666, so samples 334 to 665 hold 1.0. Each
            // hole thus has a single run of 332 samples with zeros on both sides.
            row[5] = (j > per_hole / 3 && j < 2 * per_hole / 3) ? 1.0 : 0.0;
        }
    }
    sections::DigitisingState options;
    options.snap_field = 1;
    options.snap_field_position = 1;
    options.snap_operator = 0;
    // Halfway between the two field values, so no sample ties with the threshold.
    options.snap_threshold = 0.5f;
    options.snap_action = 3;
    double ours = 0.0;
    for (auto _ : state) {
        // A new, empty set for each pass, so that intercepts from earlier passes don't pile up and
        // change the work being timed.
        sections::DigitisedPointSet points;
        const auto start = std::chrono::steady_clock::now();
        const auto added = sections::generate_intercepts(points, set, options, 25.0, [](double x, double y, double z) {
            return sections::DigitisedPoint{x, y, z, x, y, z};
        });
        ours += seconds_since(start);
        benchmark::DoNotOptimize(added);
    }
    ours /= static_cast<double>(state.iterations());
    // The bare pass: every sample's field value read once, in the same order.
    const auto start = std::chrono::steady_clock::now();
    double sum = 0.0;
    // Starts at row 1 to pass over the filler row, and reads column 5, where the field was stored
    // above. Handing the sum to DoNotOptimize keeps the compiler from dropping the loop.
    for (int row = 1; row <= set.PointCount; ++row)
        sum += set.Points[static_cast<std::size_t>(row) * static_cast<std::size_t>(set.columns()) + 5];
    benchmark::DoNotOptimize(sum);
    const double bare = seconds_since(start);
    state.counters["samples"] = set.PointCount;
    state.counters["ours_s"] = ours;
    state.counters["bare_s"] = bare;
    state.counters["vs_bare"] = ours / bare;
}

// A fixed iteration count stops the library from calling the function again to find one, which
// would repeat the setup and the numpy run.
BENCHMARK(BM_PointsFileBesideNumpy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_EdgeClosingBesideNumpyUnique)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_InterceptsBesideABarePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
