// Timing of the grid transforms beside their peers, each peer run in the same
// program (skipped when absent):
//   TRSD filter 101 (ITREND 1, NPAD 10) on 4034^2 (lattice 4096^2) and on
//   4096^2 (lattice 8192^2)                    vs gmt grdfft -C100 on the same grid
//   FOURN 4096^2 forward                      vs scipy.fft.ifft2 (complex64, workers=4),
//                                                 timed inside Python
// TRANSFORMS_BENCH_SIDE scales the grids down (the lattice follows).
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

using bench_support::have_program;
using bench_support::run_quietly;

constexpr double kSpacing = 25.0;

int32_t side(int32_t full) { return bench_support::env_or("TRANSFORMS_BENCH_SIDE", full, 64) * full / 4096; }

struct Grid {
    std::string path, nc;
};

const Grid& grid(bench_support::TempFolder& folder, int32_t n)
{
    static std::vector<std::pair<int32_t, Grid>> made;
    for (auto& m : made)
        if (m.first == n)
            return m.second;
    std::vector<float> v(std::size_t(n) * n);
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c)
            v[std::size_t(r) * n + c] =
                float(100.0 * std::sin(c / 90.0) * std::cos(r / 70.0) + 30.0 * std::sin((c + r) / 13.0) + 0.01 * c);
    Grid g;
    g.path = folder.file("grid" + std::to_string(n) + ".grd");
    bench_support::write_working_grid(g.path, n, v, 0.0, 0.0, kSpacing);
    bench_support::write_ehdr_sidecar(folder.file("grid" + std::to_string(n) + ".hdr"), n, 0.0, 0.0, kSpacing);
    g.nc = folder.file("grid" + std::to_string(n) + ".nc");
    if (!have_program("gdal_translate") || !run_quietly("gdal_translate -q -of netCDF '" + g.path + "' '" + g.nc + "'"))
        g.nc.clear();
    made.emplace_back(n, g);
    return made.back().second;
}

bench_support::TempFolder& folder()
{
    static bench_support::TempFolder f("transforms-bench");
    return f;
}

void BM_TRSD_continuation(benchmark::State& state)
{
    const int32_t n = side(int32_t(state.range(0)));
    const Grid& g = grid(folder(), n);
    int32_t ih[17], status = 0;
    double rh[22];
    char ch[16 * 512];
    GRDRDH(g.path.c_str(), int32_t(g.path.size()), ih, rh, ch, 512, &status);
    const std::string out = folder().file("continued.grd");
    const int32_t keep = 0, filter = 101, npad = 10, iwin = 11, itrend = 1, imode = 1, iopt[3] = {0, 0, 0};
    const float params[8] = {100.0f}, hf = 0, lf = 0, azim = 0;
    float zmin, zmax;
    for (auto _ : state) {
        TRSD(g.path.c_str(), int32_t(g.path.size()), ih, rh, out.c_str(), int32_t(out.size()), &keep, "", 0, &filter,
             &npad, &iwin, &itrend, &imode, &hf, &lf, &azim, iopt, params, &zmin, &zmax, &status);
        if (status != 0)
            state.SkipWithError("TRSD failed");
    }
}
BENCHMARK(BM_TRSD_continuation)->Arg(4034)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_peer_gmt_grdfft_continuation(benchmark::State& state)
{
    const int32_t n = side(int32_t(state.range(0)));
    const Grid& g = grid(folder(), n);
    if (!have_program("gmt") || g.nc.empty()) {
        state.SkipWithError("gmt or the netCDF copy is missing");
        return;
    }
    const std::string cmd = "gmt grdfft '" + g.nc + "' -C100 -G'" + folder().file("gmt_continued.nc") + "'";
    for (auto _ : state)
        if (!run_quietly(cmd))
            state.SkipWithError("grdfft failed");
}
BENCHMARK(BM_peer_gmt_grdfft_continuation)->Arg(4034)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FOURN_2d(benchmark::State& state)
{
    const int32_t n = side(4096);
    std::vector<std::complex<float>> data(std::size_t(n) * n);
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = {float(std::sin(k * 0.001)), float(std::cos(k * 0.0007))};
    const int32_t ndim = 2, nn[2] = {n, n}, isign = 1;
    for (auto _ : state) {
        FOURN(reinterpret_cast<float*>(data.data()), &ndim, nn, &isign);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_FOURN_2d)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_peer_scipy_ifft2(benchmark::State& state)
{
    const int32_t n = side(4096);
    const std::string script = "import time, numpy as np, scipy.fft\n"
                               "n = " + std::to_string(n) + "\n"
                               "k = np.arange(n * n)\n"
                               "a = (np.sin(k * 0.001) + 1j * np.cos(k * 0.0007)).astype(np.complex64).reshape(n, n)\n"
                               "for i in range(3):\n"
                               "    t = time.perf_counter(); b = scipy.fft.ifft2(a, workers=4); print(time.perf_counter() - t)\n";
    const std::string out = bench_support::python_output(folder(), script);
    if (out.empty()) {
        state.SkipWithError("python3-scipy is missing");
        return;
    }
    std::vector<double> seconds;
    for (std::size_t p = 0; p < out.size();) {
        const std::size_t e = out.find('\n', p);
        seconds.push_back(std::stod(out.substr(p, e - p)));
        p = e == std::string::npos ? out.size() : e + 1;
    }
    std::size_t k = 0;
    for (auto _ : state)
        state.SetIterationTime(seconds[k++ % seconds.size()]);
}
BENCHMARK(BM_peer_scipy_ifft2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace
