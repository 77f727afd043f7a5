// Timing of the facet-body processor: a closed body of about 10^6 triangles (or
// FACET_BODY_BENCH_RINGS rings and as many segments of a sphere) loaded and
// analysed (bodies, closed flags, counts, area and volume), beside admesh's
// analysis of the same triangles (admesh -e -d -v on a binary STL, run as a child
// process: exact edge matching, parts, normal directions, volume). "vs_admesh" is our
// best time over admesh's best of three runs. The edge list of the same body and the hole patching of a sphere
// without its cap are timed as well.
#include <chrono>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "BodyBenchShapes.h"
#include "CpuClock.h"
#include "app/modelling/FacetBodyProcessor.h"
#include "app/modelling/HolePatching.h"

namespace {

const int kRings = bench_support::env_or("FACET_BODY_BENCH_RINGS", 708, 4);

const bench_bodies::Body& body() {
    static const bench_bodies::Body b = bench_bodies::sphere(500000.0, 7000000.0, -300.0, 400.0, 300.0, 200.0, kRings, kRings);
    return b;
}

double admesh_seconds() {
    if (!bench_support::have_program("admesh")) return 0.0;
    bench_support::TempFolder folder("facet-body-bench");
    bench_bodies::write_stl(folder.file("body.stl"), body());
    return bench_cpu::best_child_run("admesh -e -d -v '" + folder.file("body.stl") + "'", 3);
}

void BM_FacetBodyAnalysis(benchmark::State& state) {
    const bench_bodies::Body& b = body();
    auto processor = modelling::make_facet_body_processor();
    std::vector<std::int32_t> closed(2), verts(2), faces(2);
    std::vector<double> area_volume(4);
    bench_cpu::Best best;
    for (auto _ : state) {
        const double start = bench_cpu::now_seconds();
        if (processor->LoadBody(1, 3, b.vertex_count(), b.vertices, b.face_count(), b.faces) < 0 ||
            processor->EdgeCount() < 0 || processor->BodyCount() != 1) {
            state.SkipWithError("the body was refused");
            return;
        }
        processor->BodyStatistics(0, closed, verts, faces, area_volume);
        best.add(bench_cpu::now_seconds() - start);
        benchmark::DoNotOptimize(area_volume[1]);
    }
    state.SetItemsProcessed(state.iterations() * b.face_count());
    state.counters["triangles"] = b.face_count();
    const double peer = admesh_seconds();
    if (peer > 0.0 && state.iterations() > 0)
        state.counters["vs_admesh"] = best.seconds() / peer;
}
BENCHMARK(BM_FacetBodyAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FacetBodyEdgeList(benchmark::State& state) {
    const bench_bodies::Body& b = body();
    auto processor = modelling::make_facet_body_processor();
    processor->LoadBody(1, 3, b.vertex_count(), b.vertices, b.face_count(), b.faces);
    modelling::EdgeTable table(processor->EdgeCount() + 1);
    for (auto _ : state) benchmark::DoNotOptimize(processor->GetEdgeList(table));
    state.SetItemsProcessed(state.iterations() * processor->EdgeCount());
}
BENCHMARK(BM_FacetBodyEdgeList)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same sphere without its southern half: one hole round the equator,
// followed and patched.
void BM_HolePatching(benchmark::State& state) {
    bench_bodies::Body b = body();
    b.faces.resize(b.faces.size() / 2);
    auto processor = modelling::make_facet_body_processor();
    processor->LoadBody(1, 3, b.vertex_count(), b.vertices, b.face_count(), b.faces);
    const std::int32_t rows = processor->EdgeCount();
    for (auto _ : state) {
        state.PauseTiming();
        modelling::EdgeTable table(rows + 1);
        processor->GetEdgeList(table);
        state.ResumeTiming();
        const modelling::HolePatches patches = modelling::patch_holes(table, rows);
        if (patches.failed || patches.holes != 1) state.SkipWithError("the hole was not patched");
        benchmark::DoNotOptimize(patches.triangle_count);
    }
}
BENCHMARK(BM_HolePatching)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
