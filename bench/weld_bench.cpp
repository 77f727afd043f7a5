// Timing of the vertex welding on a surface of about 10^6 vertices: a regular
// grid of 409 x 409 points at map coordinates triangulated into 332,928 triangles,
// each triangle holding its own three vertices (as an STL file does), so every
// inner point is shared by six triangles. Beside it, ADMesh joins the same
// triangles written once as a binary STL file (admesh --exact: read the file and
// match the facets at their exactly equal corners), run as a child process.
// The weld row's "vs_admesh" is its time over the time of one whole ADMesh run.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "app/graphics/VRML_util.h"

namespace {

constexpr int kSide = 409;   // grid points along each side

struct Soup {
    std::vector<double> vertices;        // 3 per vertex, 3 vertices per triangle
    std::vector<std::int32_t> triangles; // 0, 1, 2, 3, 4, 5, ...
    std::string stl;                     // the same triangles as a binary STL file
};

double height(int i, int j) { return 100.0 * std::sin(i * 0.03) * std::cos(j * 0.02); }

class BenchSoup {
public:
    BenchSoup() : folder_("weld-bench") {
        const double x0 = 512000.0, y0 = 7105000.0, spacing = 12.5;
        auto push = [&](int i, int j) {
            soup_.vertices.insert(soup_.vertices.end(), {x0 + i * spacing, y0 + j * spacing, height(i, j)});
        };
        for (int i = 0; i + 1 < kSide; ++i) {
            for (int j = 0; j + 1 < kSide; ++j) {
                push(i, j);
                push(i + 1, j);
                push(i + 1, j + 1);
                push(i, j);
                push(i + 1, j + 1);
                push(i, j + 1);
            }
        }
        const auto n = static_cast<std::int32_t>(soup_.vertices.size() / 3);
        for (std::int32_t k = 0; k < n; ++k) soup_.triangles.push_back(k);

        soup_.stl = folder_.file("surface.stl");
        std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(soup_.stl.c_str(), "wb"), std::fclose);
        if (!out) throw std::runtime_error("cannot write " + soup_.stl);
        char header[80] = "weld bench surface";
        std::fwrite(header, 1, sizeof header, out.get());
        const std::uint32_t facets = static_cast<std::uint32_t>(n / 3);
        std::fwrite(&facets, 4, 1, out.get());
        for (std::int32_t f = 0; f < n / 3; ++f) {
            float record[12] = {0, 0, 1};
            for (int k = 0; k < 9; ++k) record[3 + k] = static_cast<float>(soup_.vertices[9 * f + k]);
            const std::uint16_t attribute = 0;
            std::fwrite(record, 4, 12, out.get());
            std::fwrite(&attribute, 2, 1, out.get());
        }
    }
    const Soup& soup() const { return soup_; }

private:
    bench_support::TempFolder folder_;
    Soup soup_;
};

const Soup& soup() {
    static BenchSoup s;
    return s.soup();
}

std::string admesh_command() { return "admesh --exact '" + soup().stl + "'"; }

void BM_WeldDuplicateVertices(benchmark::State& state) {
    const Soup& s = soup();
    std::int32_t distinct = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<double> vertices = s.vertices;
        std::vector<std::int32_t> triangles = s.triangles;
        std::int32_t count = static_cast<std::int32_t>(vertices.size() / 3);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        VRML_util::weld_duplicate_vertices(0, 3, count, static_cast<std::int32_t>(triangles.size() / 3), triangles,
                                           vertices);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        distinct = count;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.vertices.size() / 3));
    state.counters["vertices"] = static_cast<double>(s.vertices.size() / 3);
    state.counters["distinct"] = distinct;
    if (!bench_support::have_program("admesh") || state.iterations() == 0) return;
    const double admesh = bench_support::seconds_of_quiet_run(admesh_command());
    if (admesh > 0.0) state.counters["vs_admesh"] = seconds / static_cast<double>(state.iterations()) / admesh;
}

void BM_Admesh(benchmark::State& state) {
    if (!bench_support::have_program("admesh")) {
        state.SkipWithError("admesh is absent");
        return;
    }
    const Soup& s = soup();
    for (auto _ : state) {
        if (!bench_support::run_quietly(admesh_command())) {
            state.SkipWithError("admesh failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.vertices.size() / 3));
}

BENCHMARK(BM_WeldDuplicateVertices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Admesh)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
