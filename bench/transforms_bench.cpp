// Timing of the grid transforms beside their peers, each peer run in the same
// program (skipped when absent):
//   TRSD filter 101 (ITREND 1, NPAD 10) on 4034^2 (lattice 4096^2) and on
//   4096^2 (lattice 8192^2)                    vs gmt grdfft -C100 on the same grid
//   FOURN 4096^2 forward                      vs scipy.fft.ifft2 (complex64, workers=4),
//                                                 timed inside Python
//   TRSD 205 (dx, dy, dz, grad, RTP) on 2048^2 vs gmt grdfft -A90, -A0 and -D (their sum)
//   TRSD 204 in convolution mode, 31 x 31 weights, on 4096^2
//                                             vs scipy.ndimage.correlate (float32, 31 x 31),
//                                                 timed inside Python
//   TRSD 101 in disk mode on 4034^2 with a 32 MiB budget, in a child process
//                                             (its peak resident memory, VmHWM, as a counter)
//                                             vs the same transform in memory
//   TRSD 108 (log spectral slope, 32-node windows, step 4) on 2048^2: timed
//   TRSD 201 with 19 x 19 direction panels on 2048^2
//                                             vs 361 single-direction TRSD 201 runs
//                                                 (one timed, times 361)
// TRANSFORMS_BENCH_SIDE scales the grids down (the lattice follows).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "numlib/gridproc/MemoryBudget.h"
#include "quantrel.h"

extern char** environ;

namespace {

using bench_support::have_program;
using bench_support::run_quietly;

constexpr double kSpacing = 25.0;

int32_t side(int32_t full) { return bench_support::env_or("TRANSFORMS_BENCH_SIDE", 4096, 64) * full / 4096; }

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

// A peer timed inside Python: `setup` makes the data, `timed` (an expression)
// runs three times, each timed by perf_counter; the iterations take those times.
void run_python_timed_peer(benchmark::State& state, const std::string& setup, const std::string& timed)
{
    const std::string script = "import time, numpy as np\n" + setup + "for i in range(3):\n"
                               "    t = time.perf_counter(); b = " + timed + "; print(time.perf_counter() - t)\n";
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

void BM_peer_scipy_ifft2(benchmark::State& state)
{
    run_python_timed_peer(state,
                          "import scipy.fft\n"
                          "n = " + std::to_string(side(4096)) + "\n"
                          "k = np.arange(n * n)\n"
                          "a = (np.sin(k * 0.001) + 1j * np.cos(k * 0.0007)).astype(np.complex64).reshape(n, n)\n",
                          "scipy.fft.ifft2(a, workers=4)");
}
BENCHMARK(BM_peer_scipy_ifft2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Runs TRSD on `path` with the given filter settings; the status.
int32_t run_trsd(const std::string& path, const std::string& out, int32_t filter, int32_t imode, int32_t iwin,
                 int32_t itrend, const std::vector<float>& p, const std::vector<int32_t>& options, float hf = 0.0f)
{
    int32_t ih[17], status = 0;
    double rh[22];
    char ch[16 * 512];
    GRDRDH(path.c_str(), int32_t(path.size()), ih, rh, ch, 512, &status);
    std::vector<float> params = p;
    params.resize(8);
    std::vector<int32_t> iopt = options;
    iopt.resize(3);
    const int32_t keep = 0, npad = 10;
    const float lf = 0, azim = 0;
    float zmin, zmax;
    TRSD(path.c_str(), int32_t(path.size()), ih, rh, out.c_str(), int32_t(out.size()), &keep, "", 0, &filter, &npad,
         &iwin, &itrend, &imode, &hf, &lf, &azim, iopt.data(), params.data(), &zmin, &zmax, &status);
    return status;
}

void BM_TRSD_ensemble(benchmark::State& state)
{
    const int32_t n = side(2048);
    const Grid& g = grid(folder(), n);
    const int32_t word = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 10) | (1 << 20);
    for (auto _ : state)
        if (run_trsd(g.path, folder().file("set.grd"), 205, 1, 11, 0, {10.0f, 60.0f}, {0, 0, word}) != 0)
            state.SkipWithError("TRSD 205 failed");
}
BENCHMARK(BM_TRSD_ensemble)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_peer_gmt_grdfft_derivatives(benchmark::State& state)
{
    const int32_t n = side(2048);
    const Grid& g = grid(folder(), n);
    if (!have_program("gmt") || g.nc.empty()) {
        state.SkipWithError("gmt or the netCDF copy is missing");
        return;
    }
    const std::string out = folder().file("gmt_d.nc");
    const std::string cmd = "gmt grdfft '" + g.nc + "' -A90 -G'" + out + "' && gmt grdfft '" + g.nc + "' -A0 -G'" + out +
                            "' && gmt grdfft '" + g.nc + "' -D -G'" + out + "'";
    for (auto _ : state)
        if (!run_quietly(cmd))
            state.SkipWithError("grdfft failed");
}
BENCHMARK(BM_peer_gmt_grdfft_derivatives)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TRSD_convolution_204(benchmark::State& state)
{
    const int32_t n = side(4096);
    const Grid& g = grid(folder(), n);
    for (auto _ : state)
        if (run_trsd(g.path, folder().file("conv.grd"), 204, 0, 16, 2, {1.0f, 90.0f}, {0, 0, 0}) != 0)
            state.SkipWithError("TRSD 204 in convolution mode failed");
}
BENCHMARK(BM_TRSD_convolution_204)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_peer_scipy_correlate(benchmark::State& state)
{
    run_python_timed_peer(state,
                          "from scipy import ndimage\n"
                          "n = " + std::to_string(side(4096)) + "\n"
                          "r = np.arange(n)[:, None]; c = np.arange(n)[None, :]\n"
                          "a = (100 * np.sin(c / 90) * np.cos(r / 70)).astype(np.float32)\n"
                          "w = np.random.default_rng(1).standard_normal((31, 31)).astype(np.float32)\n",
                          "ndimage.correlate(a, w)");
}
BENCHMARK(BM_peer_scipy_correlate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The peak resident memory of this process (VmHWM), in KiB.
long peak_resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The disk-mode child: when TRANSFORMS_BENCH_DISK_CHILD names a grid, this
// program transforms it on disk within a 32 MiB budget, writes its peak
// resident memory to the file TRANSFORMS_BENCH_DISK_PEAK names and exits
// before the benchmarks start. (The spawning process's own high-water mark
// would be charged to a spawned child's rusage, so the child reports its own.)
const bool disk_child = [] {
    const char* path = std::getenv("TRANSFORMS_BENCH_DISK_CHILD");
    if (!path)
        return false;
    gridproc::set_grid_memory_budget(int64_t{32} << 20);
    const std::string out = std::string(path) + ".disk.grd";
    const bool done = run_trsd(path, out, 101, -1, 11, 1, {100.0f}, {0, 0, 0}) == 0;
    if (const char* peak = std::getenv("TRANSFORMS_BENCH_DISK_PEAK"))
        std::ofstream(peak) << peak_resident_kib() << '\n';
    std::_Exit(done ? 0 : 1);
}();

void BM_TRSD_disk_mode(benchmark::State& state)
{
    const int32_t n = side(4034);
    const Grid& g = grid(folder(), n);
    long peak_kib = 0;
    for (auto _ : state) {
        const std::string variable = "TRANSFORMS_BENCH_DISK_CHILD=" + g.path;
        const std::string peak_file = folder().file("disk_peak.txt");
        const std::string peak_variable = "TRANSFORMS_BENCH_DISK_PEAK=" + peak_file;
        std::vector<char*> env;
        for (char** e = environ; *e; ++e)
            env.push_back(*e);
        env.push_back(const_cast<char*>(variable.c_str()));
        env.push_back(const_cast<char*>(peak_variable.c_str()));
        env.push_back(nullptr);
        char self[] = "/proc/self/exe";
        char* argv[] = {self, nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()) != 0) {
            state.SkipWithError("the child could not be started");
            return;
        }
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
            state.SkipWithError("TRSD in disk mode failed");
            return;
        }
        long kib = 0;
        std::ifstream(peak_file) >> kib;
        peak_kib = std::max(peak_kib, kib);
    }
    state.counters["peak_MiB"] = double(peak_kib) / 1024.0;
}
BENCHMARK(BM_TRSD_disk_mode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TRSD_memory_mode_4034(benchmark::State& state)
{
    const int32_t n = side(4034);
    const Grid& g = grid(folder(), n);
    for (auto _ : state)
        if (run_trsd(g.path, folder().file("memory.grd"), 101, 1, 11, 1, {100.0f}, {0, 0, 0}) != 0)
            state.SkipWithError("TRSD failed");
}
BENCHMARK(BM_TRSD_memory_mode_4034)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TRSD_spectral_slope(benchmark::State& state)
{
    const int32_t n = side(2048);
    const Grid& g = grid(folder(), n);
    for (auto _ : state)
        if (run_trsd(g.path, folder().file("slopes.csv"), 108, 1, 32, 2, {}, {4, 0, 0}) != 0)
            state.SkipWithError("TRSD 108 failed");
}
BENCHMARK(BM_TRSD_spectral_slope)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Variable-direction reduction to the pole on 2048^2 with 19 x 19 panels (the
// direction grids, 96 x 96 nodes over the extent, set the panel count: the
// inclination runs from 40 to 70 degrees west to east, the declination 20)
// beside its peer: 361 single-direction reductions of the same grid, timed as
// one run times 361.
const std::string& panel_output()
{
    static const std::string out = [] {
        const int32_t n = side(2048), m = 96;
        const double spacing = kSpacing * (n - 1) / (m - 1);
        std::vector<float> incl(std::size_t(m) * m), decl(std::size_t(m) * m, 20.0f);
        for (int32_t r = 0; r < m; ++r)
            for (int32_t c = 0; c < m; ++c)
                incl[std::size_t(r) * m + c] = float(40.0 + 30.0 * c / (m - 1));
        bench_support::write_working_grid(folder().file("panels_incl.grd"), m, incl, 0.0, 0.0, spacing);
        bench_support::write_working_grid(folder().file("panels_decl.grd"), m, decl, 0.0, 0.0, spacing);
        return folder().file("panels.grd");
    }();
    return out;
}

void BM_TRSD_variable_rtp_panels(benchmark::State& state)
{
    const Grid& g = grid(folder(), side(2048));
    const std::string& out = panel_output();
    for (auto _ : state)
        if (run_trsd(g.path, out, 201, 1, 11, 1, {20.0f, 55.0f, 20.0f, 55.0f}, {0, 0, 1}) != 0)
            state.SkipWithError("TRSD 201 with panels failed");
}
BENCHMARK(BM_TRSD_variable_rtp_panels)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_peer_361_single_rtp(benchmark::State& state)
{
    const Grid& g = grid(folder(), side(2048));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (run_trsd(g.path, folder().file("rtp.grd"), 201, 1, 11, 1, {20.0f, 55.0f, 20.0f, 55.0f}, {0, 0, 0}) != 0)
            state.SkipWithError("TRSD 201 failed");
        const std::chrono::duration<double> once = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(361.0 * once.count());
    }
}
BENCHMARK(BM_peer_361_single_rtp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
