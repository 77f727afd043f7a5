// Timing of the facet normals (area-weighted unit normal per vertex) of a
// surface of about 10^6 triangles sharing 501,264 vertices, from single- and
// from double-precision positions.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "MeshBenchSurface.h"
#include "app/graphics/VRML_util.h"

namespace {

// The surface is built before the loop, so the timing covers only the normals routine.
void BM_GenerateFacetNormals(benchmark::State& state) {
    bench_mesh::Surface s = bench_mesh::grid_surface(bench_mesh::kMillionTriangleSide);
    for (auto _ : state) {
        state.PauseTiming();
        // The routine writes into the same array in each pass, so the array is cleared first, and
        // no pass starts from the last one's normals. The clock is paused meanwhile to keep the
        // fill out of the result.
        std::fill(s.normals.begin(), s.normals.end(), 0.0f);
        state.ResumeTiming();
        VRML_util::generate_facet_normals(s.vertex_count, s.triangle_count, s.triangles, s.vertices, s.normals);
        benchmark::DoNotOptimize(s.normals.data());
    }
    // Items are triangles, so the rate reads as triangles per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.triangle_count));
    state.counters["triangles"] = s.triangle_count;
}

void BM_GenerateFacetNormalsDouble(benchmark::State& state) {
    bench_mesh::Surface s = bench_mesh::grid_surface(bench_mesh::kMillionTriangleSide);
    std::vector<double> vertices(s.vertices.begin(), s.vertices.end());
    // The shift gives the positions the size of map coordinates. Just above 500000 a float moves
    // in steps of 1/32, so such positions need the double array.
    for (double& v : vertices) v += 500000.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(s.normals.begin(), s.normals.end(), 0.0f);
        state.ResumeTiming();
        VRML_util::generate_facet_normals_double(s.vertex_count, s.triangle_count, s.triangles, vertices, s.normals);
        benchmark::DoNotOptimize(s.normals.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.triangle_count));
    state.counters["triangles"] = s.triangle_count;
}

BENCHMARK(BM_GenerateFacetNormals)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GenerateFacetNormalsDouble)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
