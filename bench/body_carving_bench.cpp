// Timing of carving bodies into a cell model: a 200 x 200 x 100 mesh of 10 m
// cells and three closed bodies of about 10^5 triangles each (wobbly ellipsoids,
// overlapping). Per body the point-in-body tester takes the surface and every
// cell centre in the body's box is decided, a column at a time; the cells found
// take the body's number. The peer is CGAL's Side_of_triangle_mesh on the same
// surfaces and the same centres (tree built and every centre queried), in a small
// library of its own (bench/cgal). "vs_cgal" is our time over CGAL's; "cells" and
// "cgal_cells" count the centres each found inside. Ours is the best of its runs.
#include <chrono>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "BodyBenchShapes.h"
#include "CpuClock.h"
#include "app/modelling/CellCarving.h"
#include "cgal/SideOfTriangleMeshPeer.h"

namespace {

constexpr int kNx = 200, kNy = 200, kNz = 100;
constexpr double kCell = 10.0;
const int kRings = bench_support::env_or("BODY_CARVING_BENCH_RINGS", 224, 4);

struct Scene {
    std::vector<double> x, y, z;
    std::vector<bench_bodies::Body> bodies;
};

const Scene& scene() {
    static const Scene s = [] {
        Scene scene;
        for (int i = 0; i < kNx; ++i) scene.x.push_back(300000.0 + kCell * (i + 0.5));
        for (int j = 0; j < kNy; ++j) scene.y.push_back(6000000.0 + kCell * (j + 0.5));
        for (int k = 0; k < kNz; ++k) scene.z.push_back(200.0 - kCell * (k + 0.5));  // from the top down
        scene.bodies.push_back(bench_bodies::sphere(300700.0, 6000800.0, -300.0, 500.0, 450.0, 350.0, kRings, kRings));
        scene.bodies.push_back(bench_bodies::sphere(301100.0, 6001200.0, -400.0, 600.0, 500.0, 300.0, kRings, kRings));
        scene.bodies.push_back(bench_bodies::sphere(301500.0, 6000600.0, -150.0, 300.0, 700.0, 250.0, kRings, kRings));
        return scene;
    }();
    return s;
}

// The centres within a body's box, as the peer gets them.
std::vector<double> centres_in_box(const Scene& s, const modelling::BodyBox& box) {
    std::vector<double> points;
    for (double x : s.x)
        if (x >= box.low[0] && x <= box.high[0])
            for (double y : s.y)
                if (y >= box.low[1] && y <= box.high[1])
                    for (double z : s.z)
                        if (z >= box.low[2] && z <= box.high[2]) points.insert(points.end(), {x, y, z});
    return points;
}

void BM_BodyCarving(benchmark::State& state) {
    const Scene& s = scene();
    auto tester = modelling::make_point_in_body_tester();
    std::vector<std::int16_t> body_number(static_cast<std::size_t>(kNx) * kNy * kNz, 0);
    bench_cpu::Best best;
    std::int64_t cells = 0;
    for (auto _ : state) {
        std::fill(body_number.begin(), body_number.end(), 0);
        cells = 0;
        const double start = bench_cpu::now_seconds();
        for (std::size_t b = 0; b < s.bodies.size(); ++b) {
            const bench_bodies::Body& body = s.bodies[b];
            if (tester->set_body(body.vertex_count(), body.vertices, body.face_count(), body.faces) != 0) {
                state.SkipWithError("a body was refused");
                return;
            }
            const modelling::BodyBox box = modelling::bounding_box(body.vertices, body.vertex_count());
            modelling::for_cells_inside(
                *tester, box, s.x, s.y, s.z,
                [&](std::int32_t i, std::int32_t j, std::int32_t k) {
                    body_number[static_cast<std::size_t>(i - 1) + kNx * (static_cast<std::size_t>(j - 1) + kNy * static_cast<std::size_t>(k - 1))] =
                        static_cast<std::int16_t>(b + 1);
                    ++cells;
                    return true;
                },
                [](std::int32_t) {});
        }
        best.add(bench_cpu::now_seconds() - start);
        benchmark::DoNotOptimize(body_number.data());
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["triangles_per_body"] = s.bodies[0].face_count();
    if (!cgal_peer::available() || state.iterations() == 0) return;
    std::int64_t cgal_cells = 0;
    double cgal_seconds = 0.0;
    for (const bench_bodies::Body& body : s.bodies) {
        const std::vector<double> points = centres_in_box(s, modelling::bounding_box(body.vertices, body.vertex_count()));
        const double start = bench_cpu::now_seconds();
        cgal_cells += cgal_peer::count_inside(body.vertices, body.faces, points);
        cgal_seconds += bench_cpu::now_seconds() - start;
    }
    state.counters["cgal_cells"] = static_cast<double>(cgal_cells);
    if (cgal_seconds > 0.0) state.counters["vs_cgal"] = best.seconds() / cgal_seconds;
}
BENCHMARK(BM_BodyCarving)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
