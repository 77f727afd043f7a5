// Timing of polyline splitting: 10^6 segments (or POLYLINE_SPLIT_BENCH_SEGMENTS)
// in polylines of two segments between random points of a lattice, split into
// their connected pieces (weld and union-find), beside networkx's connected
// components of the same segments (graph built and components found, timed inside
// the Python peer, reading the file left out). "vs_networkx" is our best time over
// the peer's best of two.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CpuClock.h"
#include "app/modelling/PolylineSplitting.h"

namespace {

const int kSegments = bench_support::env_or("POLYLINE_SPLIT_BENCH_SEGMENTS", 1000000, 2);
constexpr int kSide = 1200;  // lattice of kSide x kSide points

struct Network {
    std::vector<double> points;
    std::vector<std::int32_t> lines;
    std::vector<std::int32_t> nodes;  // lattice numbers of the points, for the peer
};

const Network& network() {
    static const Network n = [] {
        Network net;
        std::mt19937 random(17);
        std::uniform_int_distribution<int> at(0, kSide * kSide - 1);
        for (int s = 0; s < kSegments; s += 2) {
            net.lines.push_back(static_cast<std::int32_t>(net.points.size() / 3) + 1);
            net.lines.push_back(3);
            for (int k = 0; k < 3; ++k) {
                const int p = at(random);
                net.nodes.push_back(p);
                net.points.insert(net.points.end(), {1000.0 + 2.5 * (p % kSide), 5000.0 + 2.5 * (p / kSide), 100.0});
            }
        }
        return net;
    }();
    return n;
}

double networkx_seconds() {
    bench_support::TempFolder folder("polyline-split-bench");
    {
        std::ofstream out(folder.file("edges.txt"));
        const Network& n = network();
        for (std::size_t k = 0; k + 2 < n.nodes.size(); k += 3)
            out << n.nodes[k] << ' ' << n.nodes[k + 1] << '\n' << n.nodes[k + 1] << ' ' << n.nodes[k + 2] << '\n';
    }
    const std::string out = bench_support::python_output(folder, R"PY(
import sys, time, networkx as nx
edges = [tuple(map(int, line.split())) for line in open(sys.argv[1])]
best = None
for run in range(2):
    start = time.perf_counter()
    g = nx.Graph()
    g.add_edges_from(edges)
    count = sum(1 for _ in nx.connected_components(g))
    seconds = time.perf_counter() - start
    best = seconds if best is None else min(best, seconds)
print(best, count)
)PY",
                                                         "'" + folder.file("edges.txt") + "'");
    return out.empty() ? 0.0 : std::stod(out);
}

void BM_PolylinePieces(benchmark::State& state) {
    const Network& n = network();
    bench_cpu::Best best;
    std::int32_t pieces = 0;
    for (auto _ : state) {
        const double start = bench_cpu::now_seconds();
        const modelling::PolylinePieces p = modelling::polyline_pieces(
            n.points, static_cast<std::int32_t>(n.points.size() / 3), n.lines, static_cast<std::int32_t>(n.lines.size() / 2));
        best.add(bench_cpu::now_seconds() - start);
        pieces = p.piece_count;
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["segments"] = static_cast<double>(n.lines.size());
    state.counters["pieces"] = pieces;
    const double peer = networkx_seconds();
    if (peer > 0.0 && state.iterations() > 0)
        state.counters["vs_networkx"] = best.seconds() / peer;
}
BENCHMARK(BM_PolylinePieces)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
