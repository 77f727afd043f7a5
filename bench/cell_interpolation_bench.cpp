// Timing of the block-model cell interpolators, one call per point as the
// main program makes them per surface vertex: 10^6 points along a wandering
// path through a 200 x 200 x 100 mesh, cubic and linear, beside SciPy's
// RegularGridInterpolator (linear) on the same mesh and points in a Python
// child whose own clock times only the interpolation (manual time; skipped
// when Python or SciPy is absent).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

// Both native rows share one mesh and one path of points, made on first use and only read
// afterwards. Each pass makes one call per point through the routine handed to run() and adds up
// the results. The SciPy row shares no memory with them: its script writes out the same axes, cell
// values and path again as Python formulas. Only the point count is passed in, so a change to the
// mesh size, the spacing or a formula must be made in both places.
constexpr int32_t kNx = 200, kNy = 200, kNz = 100;
constexpr double kCell = 25.0, kLayer = 10.0, kTop = 1000.0;
const int32_t kPoints = bench_support::env_or("CELL_BENCH_POINTS", 1000000, 1);

struct Mesh {
    std::vector<double> xb, yb, zb, xc, yc, zc, px, py, pz;
    std::vector<float> v;
    Mesh() {
        // Boundaries number one more than cells: 201 in x, from 0 to 5000, around 200 centres from
        // 12.5 to 4987.5.
        for (int32_t k = 0; k <= kNx; ++k) xb.push_back(k * kCell);
        for (int32_t k = 0; k <= kNy; ++k) yb.push_back(k * kCell);
        // Heights fall as k grows: boundaries go from 1000 down to 0, centres from 995 down to 5.
        for (int32_t k = 0; k <= kNz; ++k) zb.push_back(kTop - k * kLayer);
        for (int32_t k = 0; k < kNx; ++k) xc.push_back((k + 0.5) * kCell);
        for (int32_t k = 0; k < kNy; ++k) yc.push_back((k + 0.5) * kCell);
        for (int32_t k = 0; k < kNz; ++k) zc.push_back(kTop - (k + 0.5) * kLayer);
        v.resize(static_cast<std::size_t>(kNx) * kNy * kNz);
        // The x index runs fastest, then y, then z: cell (1, 2, 3) lies at (3 * 200 + 2) * 200 + 1
        // = 120401.
        for (int32_t k = 0; k < kNz; ++k)
            for (int32_t j = 0; j < kNy; ++j)
                for (int32_t i = 0; i < kNx; ++i)
                    v[(static_cast<std::size_t>(k) * kNy + j) * kNx + i] =
                        static_cast<float>(std::sin(i * 0.05) * std::cos(j * 0.03) * 10.0 + k * 0.2);
        // A surface's vertices: successive points close together, sweeping the mesh.
        for (int32_t p = 0; p < kPoints; ++p) {
            const double t = static_cast<double>(p) / kPoints;
            // The factor stays within 0.01 to 0.99, so x keeps between 62.25 and 4937.75, inside
            // the outermost centres. The y and z formulas keep inside theirs too, which matters to
            // SciPy's interpolator: by default it raises an error for a point outside its axes.
            px.push_back(xc.front() + (xc.back() - xc.front()) * (0.5 + 0.49 * std::sin(t * 2000.0)));
            py.push_back(yc.front() + (yc.back() - yc.front()) * t);
            pz.push_back(zc.back() + (zc.front() - zc.back()) * (0.5 + 0.45 * std::cos(t * 37.0)));
        }
    }
};

Mesh& mesh() {
    static Mesh made;
    return made;
}

template <typename Routine>
void run(benchmark::State& state, Routine routine) {
    Mesh& m = mesh();
    const int32_t mode = 1, core = 0, nx = kNx, ny = kNy, nz = kNz, zero = 0;
    for (auto _ : state) {
        double sum = 0.0;
        for (int32_t p = 0; p < kPoints; ++p) {
            // Reset for each point, so no call starts from the indices or value that the one
            // before it left.
            int32_t ix = 0, iy = 0, iz = 0;
            float value = 0.0f;
            routine(&mode, &core, &m.px[p], &m.py[p], &m.pz[p], &nx, &ny, &nz, m.xb.data(), m.yb.data(), m.zb.data(),
                    m.xc.data(), m.yc.data(), m.zc.data(), m.v.data(), nullptr, &zero, &zero, &zero, &zero, &zero,
                    &zero, &ix, &iy, &iz, &value);
            sum += value;
        }
        // Without a use of the sum the compiler could drop work whose result nobody reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_bicubic_cell_interpolation(benchmark::State& state) { run(state, BICUBIC_CELL_INTERPOLATION); }
void BM_bilinear_cell_interpolation(benchmark::State& state) { run(state, BILINEAR_CELL_INTERPOLATION); }

void BM_scipy_regular_grid_linear(benchmark::State& state) {
    // The z axis is reversed to ascend, and the third axis of v is reversed with it so that each
    // value stays at its own centre.
    const std::string script =
        "import time, numpy as np\n"
        "from scipy.interpolate import RegularGridInterpolator\n"
        "nx, ny, nz, n = 200, 200, 100, " + std::to_string(kPoints) + "\n"
        "xc = (np.arange(nx) + 0.5) * 25.0; yc = (np.arange(ny) + 0.5) * 25.0\n"
        "zc = 1000.0 - (np.arange(nz) + 0.5) * 10.0\n"
        "i, j, k = np.meshgrid(np.arange(nx), np.arange(ny), np.arange(nz), indexing='ij')\n"
        "v = (np.sin(i * 0.05) * np.cos(j * 0.03) * 10.0 + k * 0.2).astype(np.float32)\n"
        "t = np.arange(n) / n\n"
        "px = xc[0] + (xc[-1] - xc[0]) * (0.5 + 0.49 * np.sin(t * 2000.0))\n"
        "py = yc[0] + (yc[-1] - yc[0]) * t\n"
        "pz = zc[-1] + (zc[0] - zc[-1]) * (0.5 + 0.45 * np.cos(t * 37.0))\n"
        "f = RegularGridInterpolator((xc, yc, zc[::-1]), v[:, :, ::-1], method='linear')\n"
        "pts = np.column_stack([px, py, pz])\n"
        "t0 = time.perf_counter(); r = f(pts); t1 = time.perf_counter()\n"
        "print(t1 - t0)\n";
    bench_support::TempFolder folder("cell-bench");
    for (auto _ : state) {
        double seconds = 0.0;
        // Output that doesn't start with a positive number ends the row as skipped.
        if (std::sscanf(bench_support::python_output(folder, script).c_str(), "%lf", &seconds) != 1 || seconds <= 0.0) {
            state.SkipWithError("python3 with scipy is absent");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_bicubic_cell_interpolation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bilinear_cell_interpolation)->Unit(benchmark::kMillisecond)->UseRealTime();
// Every iteration starts Python and rebuilds the mesh outside the reported time, so the fixed
// count also bounds the unreported work.
BENCHMARK(BM_scipy_regular_grid_linear)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
