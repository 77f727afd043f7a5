// Timing of the forward models and Euler deconvolution, with their peers:
//   QRMAGNET on a 1280-face triangulated ellipsoid at 201 x 201 stations
//   (gravity and the three field components in one call) and
//   CALCULATE_FACET_RESPONSE_V3 on the same facets and stations, beside GMT's
//   gmtgravmag3d computing the gravity alone on the same triangles;
//   the demagnetisation sweeps of that body (NITER 10), no peer;
//   CALCULATE_FACET_RESPONSE_V3 at 10^6 stations, reporting the memory it takes
//   beyond OUT (peak resident size);
//   EULER_DECOND on planes of 1000 x 1000 (window 10, step 2) beside numpy's
//   least squares over the same sliding windows, and EULER_GRID on the same
//   grid streamed from files.
// Peers run in child processes whose own clock is reported as manual time;
// they are skipped when GMT, Python or numpy is absent.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "numlib/geomodel/EULER_GRID.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/tests/GeomodelTesting.h"
#include "quantrel.h"

namespace {

// Stations along each side: 201 gives 40,401 stations, and with 1280 faces 51,713,280 station-face
// pairs in one pass.
const int kSide = bench_support::env_or("GEOMODEL_BENCH_STATIONS", 201, 2);
const int kEulerSide = bench_support::env_or("GEOMODEL_BENCH_EULER_SIDE", 1000, 40);

// The body and stations that the model benchmarks share. The stations span -1000 to 1000 both ways
// at level 0, which the -R and -L options of the gmt command repeat.
struct BodyData {
    geomodel_testing::TriangleBody body = geomodel_testing::ellipsoid(30.0, -20.0, -600.0, 400.0, 300.0, 250.0, 3);
    std::vector<double> obs = geomodel_testing::station_grid(kSide, -1000.0, 1000.0, 0.0);
};
BodyData& body_data() {
    static BodyData made;
    return made;
}

void BM_qrmagnet_ellipsoid(benchmark::State& state) {
    BodyData& d = body_data();
    // base is 1 because the corner numbers in the face table start at 1. niter is 0 here, while
    // BM_demagnetisation_1280 passes 10.
    int32_t nobs = static_cast<int32_t>(d.obs.size() / 3), nv = d.body.nv(), nf = d.body.nf(), base = 1, clear = 1,
            niter = 0, status = 0;
    // The first and last properties, 0.01 and 2.67, are the k and rho of BM_facet_v3_ellipsoid, so
    // both routines model the same material.
    float prop[5] = {0.01f, 0.0f, 0.0f, 0.0f, 2.67f}, f = 50000.0f, inc = 60.0f, dec = 10.0f;
    // Six doubles for each station.
    std::vector<double> out(6 * static_cast<size_t>(nobs));
    for (auto _ : state) {
        QRMAGNET(prop, &niter, &f, &inc, &dec, &nv, d.body.v.data(), &nf, d.body.faces.data(), &base, &clear, &nobs,
                 d.obs.data(), out.data(), &status);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are station-face pairs, so the rate can be compared between bodies and station grids
    // of different size.
    state.SetItemsProcessed(state.iterations() * nobs * static_cast<int64_t>(nf));
}

void BM_facet_v3_ellipsoid(benchmark::State& state) {
    BodyData& d = body_data();
    int32_t nobs = static_cast<int32_t>(d.obs.size() / 3), ncorn = 3, nface = d.body.nf(), offset = 0, nprop = 1;
    float k = 0.01f, rho = 2.67f, dn = 0.25f, de = 0.04f, dd = 0.87f;
    double fn = 0.25, fe = 0.04, fd = 0.87;
    // Fifteen doubles for each station, against six for QRMAGNET.
    std::vector<double> out(15 * static_cast<size_t>(nobs));
    for (auto _ : state) {
        // Passed by address, so it is set to 0 again for each pass in case the call changes it.
        int32_t control = 0;
        CALCULATE_FACET_RESPONSE_V3(&ncorn, d.body.v.data(), &nface, d.body.faces.data(), &offset, &nprop, &k, &rho,
                                    &dn, &de, &dd, &fn, &fe, &fd, &nobs, d.obs.data(), out.data(), &control);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * nobs * static_cast<int64_t>(nface));
}

void BM_gmt_gravmag3d_peer(benchmark::State& state) {
    if (!bench_support::have_program("gmt")) {
        state.SkipWithError("gmt is not installed");
        return;
    }
    BodyData& d = body_data();
    bench_support::TempFolder folder("geomodel-bench");
    const std::string raw = folder.file("body.raw");
    {
        std::ofstream out(raw);
        out.precision(17);
        for (int32_t f = 0; f < d.body.nf(); ++f) {
            for (int c : {0, 2, 1}) { // GMT takes the corners in the opposite order
                // The table counts corners from 1, so 1 is taken off before indexing: corner 5
                // becomes 4 and its x, y, z are v[12] to v[14]. Each line of the file gets one
                // triangle as nine numbers.
                const int32_t v = d.body.faces[3 * f + c] - 1;
                out << d.body.v[3 * v] << ' ' << d.body.v[3 * v + 1] << ' ' << d.body.v[3 * v + 2] << ' ';
            }
            out << '\n';
        }
    }
    // With 201 stations a side the step is 2000 / 200 = 10, which gives gmt the same number of
    // nodes over the same region as station_grid.
    const double step = 2000.0 / (kSide - 1);
    std::ostringstream command;
    command.precision(17);
    // -C takes the density in kg/m3, so 2670 is the 2.67 of the other two benchmarks.
    command << "gmt gmtgravmag3d -Tr'" << raw << "' -C2670 -R-1000/1000/-1000/1000 -I" << step << " -L0 -G'"
            << folder.file("g.grd") << "'";
    for (auto _ : state) {
        const double seconds = bench_support::seconds_of_quiet_run(command.str());
        // A time of zero or less means that the command failed, so it must not be recorded as an
        // iteration time.
        if (seconds <= 0.0) {
            state.SkipWithError("gmt gmtgravmag3d failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_demagnetisation_1280(benchmark::State& state) {
    BodyData& d = body_data();
    // A single station keeps the work of summing the faces at stations small, so that the time is
    // mostly that of the sweeps.
    const std::vector<double> one = {0.0, 0.0, 0.0};
    int32_t nobs = 1, nv = d.body.nv(), nf = d.body.nf(), base = 1, clear = 1, niter = 10, status = 0;
    float prop[5] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f}, f = 50000.0f, inc = 60.0f, dec = 10.0f;
    std::vector<double> out(6);
    for (auto _ : state) {
        QRMAGNET(prop, &niter, &f, &inc, &dec, &nv, d.body.v.data(), &nf, d.body.faces.data(), &base, &clear, &nobs,
                 one.data(), out.data(), &status);
        benchmark::DoNotOptimize(out.data());
    }
}

// Peak resident size in KiB (VmHWM).
long peak_kib() {
    // Reads the Linux process status. The number is taken from after the six characters of the
    // label, and atol skips the blanks before it. The result is 0 when the file or the line is
    // absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void BM_facet_v3_million_stations_memory(benchmark::State& state) {
    const int side = 1000;
    std::vector<double> obs = geomodel_testing::station_grid(side, -5000.0, 5000.0, 0.0);
    int32_t nobs = side * side;
    // Filling the array with zeros touches all of its 120 MB before the first reading of the peak,
    // so OUT itself is not counted as extra memory.
    std::vector<double> out(15 * static_cast<size_t>(nobs), 0.0);
    std::vector<double> v = geomodel_testing::box_corners(-300, 300, -200, 200, -900, -400);
    std::vector<int32_t> table;
    // The quads are flattened to four corner numbers a face, which must agree with ncorn = 4 and
    // nface = 6.
    for (const auto& q : geomodel_testing::box_quads()) table.insert(table.end(), q.begin(), q.end());
    int32_t ncorn = 4, nface = 6, offset = 0, nprop = 1;
    float k = 0.01f, rho = 2.67f, dn = 0.25f, de = 0.04f, dd = 0.87f;
    double fn = 0.25, fe = 0.04, fd = 0.87;
    // The peak covers the whole life of the process and does not drop when memory is freed. The
    // difference therefore shows only growth beyond the highest level reached so far, earlier
    // benchmarks included.
    const long before = peak_kib();
    for (auto _ : state) {
        int32_t control = 0;
        CALCULATE_FACET_RESPONSE_V3(&ncorn, v.data(), &nface, table.data(), &offset, &nprop, &k, &rho, &dn, &de, &dd,
                                    &fn, &fe, &fd, &nobs, obs.data(), out.data(), &control);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["extra_MiB"] = static_cast<double>(peak_kib() - before) / 1024.0;
}

// Planes of kEulerSide^2 over two sources (Tx, Ty, Tz, T, elevation 0).
struct EulerData {
    int n = kEulerSide;
    std::vector<float> planes;
    EulerData() {
        const size_t cells = static_cast<size_t>(n) * n;
        // Five planes one after another, each n * n values row by row. The fifth, the elevation,
        // keeps the zeros set here.
        planes.assign(5 * cells, 0.0f);
        // Each source is x, y, z and strength. The field made from them falls off as the cube of
        // distance, which is why the Euler runs use a structural index of 3.
        const double src[2][4] = {{3000.0, 4000.0, -150.0, 1e8}, {6500.0, 5200.0, -300.0, -3e8}};
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < n; ++col) {
                double t = 0, tx = 0, ty = 0, tz = 0;
                for (const auto& s : src) {
                    // rz is the height of the plane above the source. At column 300, row 400,
                    // right above the first source, rx and ry are 0 and rz is 150, so f = 1e8 /
                    // 150^3 = 29.63 and that source adds 3 * f / 150 = 0.593 to tz.
                    const double rx = col * 10.0 - s[0], ry = row * 10.0 - s[1], rz = -s[2];
                    const double r2 = rx * rx + ry * ry + rz * rz, r = std::sqrt(r2), f = s[3] / (r2 * r),
                                 g = -3.0 * f / r2;
                    // f is strength / r^3 and g * rx is its exact derivative along x, so no
                    // differencing error enters the planes. The vertical term has the opposite
                    // sign to the horizontal ones.
                    t += f, tx += g * rx, ty += g * ry, tz += -g * rz;
                }
                const size_t i = static_cast<size_t>(row) * n + col;
                planes[i] = static_cast<float>(tx);
                planes[cells + i] = static_cast<float>(ty);
                planes[2 * cells + i] = static_cast<float>(tz);
                planes[3 * cells + i] = static_cast<float>(t);
            }
    }
};
EulerData& euler_data() {
    static EulerData made;
    return made;
}

void BM_euler_decond(benchmark::State& state) {
    EulerData& d = euler_data();
    bench_support::TempFolder folder("geomodel-bench");
    const std::string path = folder.file("euler.csv");
    // Window 10, step 2, spacing 10 and index 3 are repeated as constants in the numpy script;
    // change them together to keep the comparison fair.
    int32_t count = 0, status = 0, window = 10, step = 2, nx = d.n, ny = d.n;
    double x0 = 0, y0 = 0, dx = 10, dy = 10;
    float si = 3, top = 0, bottom = 0, background = 0, misfit = 20, height = 0;
    for (auto _ : state) {
        EULER_DECOND(path.c_str(), static_cast<int32_t>(path.size()), &count, &window, &step, &x0, nullptr, &y0,
                     nullptr, &dx, &dy, &nx, &ny, d.planes.data(), &si, &top, &bottom, &background, &misfit, &height,
                     &status);
    }
    // The count left by the last pass; each pass solves the same planes.
    state.counters["solutions"] = count;
}

void BM_euler_grid_files(benchmark::State& state) {
    EulerData& d = euler_data();
    bench_support::TempFolder folder("geomodel-bench");
    const size_t cells = static_cast<size_t>(d.n) * d.n;
    // Writes one plane as a grid file, 512 header bytes and then the raw floats, and opens it as a
    // stream. The file is closed before it is reopened, so all the data is on hand for the reader.
    auto grid = [&](int plane, const char* name) {
        std::ofstream out(folder.file(name), std::ios::binary);
        const std::string header(512, '\0');
        out.write(header.data(), 512);
        out.write(reinterpret_cast<const char*>(d.planes.data() + plane * cells), 4 * static_cast<std::streamsize>(cells));
        out.close();
        return gridfile::open_byte_stream(folder.file(name));
    };
    // Plane 3 is the field itself and planes 0 to 2 are its x, y and z derivatives; the order of
    // units must stay x, y, z. The four streams are opened once and used by all passes.
    const int32_t in = grid(3, "t.grd"), units[3] = {grid(0, "tx.grd"), grid(1, "ty.grd"), grid(2, "tz.grd")};
    const std::string path = folder.file("euler.csv");
    int32_t count = 0, status = 0, window = 10, step = 2, n = d.n, sense = 1, zero = 0, source = 1, width = 0,
            log = 0;
    double x0 = 0, y0 = 0, dx = 10, dy = 10, end = 0;
    float dummy = -1e32f, coef = 0, si = 3, top = 0, bottom = 0, background = 0, misfit = 20, height = 0;
    for (auto _ : state) {
        geomodel::EULER_GRID(&log, path.c_str(), static_cast<int32_t>(path.size()), &count, &in, &sense, &n, &n, &dx,
                             &dy, &x0, &end, &y0, &end, &dummy, &zero, &n, &n, &zero, &zero, &source, units, &width,
                             &window, &coef, &step, &height, &background, &si, &top, &bottom, &misfit, &status);
    }
    // The streams are closed here, before the temporary folder goes out of scope.
    for (int32_t u : {in, units[0], units[1], units[2]}) gridfile::close_byte_stream(u);
    state.counters["solutions"] = count;
}

// numpy: every window's least squares by batched QR over sliding windows, a
// block of centre rows at a time; its own clock times the solves.
void BM_numpy_euler_peer(benchmark::State& state) {
    EulerData& d = euler_data();
    bench_support::TempFolder folder("geomodel-bench");
    const std::string planes = folder.file("planes.f32");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python reads it.
    std::ofstream(planes, std::ios::binary)
        .write(reinterpret_cast<const char*>(d.planes.data()), 4 * static_cast<std::streamsize>(d.planes.size()));
    // W = 10 gives hw = 4, so a window is 9 x 9 cells: 81 equations for the three unknowns of the
    // source position, relative to the window centre. With n = 1000 there are 490 centres each
    // way, 240,100 windows in all. Taking 40 centre rows at a time keeps the stacked matrix of a
    // block near 38 MB.
    const std::string script = R"PY(
import sys, time
import numpy as np
from numpy.lib.stride_tricks import sliding_window_view
n = int(sys.argv[2]); W = 10; step = 2; hw = (W - 1) // 2; w = 2 * hw + 1; dx = 10.0
P = np.fromfile(sys.argv[1], dtype=np.float32).reshape(5, n, n).astype(float)
t0 = time.perf_counter()
rows = np.arange(W + 1, W + 1 + step * ((n + step - 2 * W - 1) // step), step)
cols = np.arange(W + 1, W + 1 + step * ((n + step - 2 * W - 1) // step), step)
off = np.arange(-hw, hw + 1) * dx
total = 0
for block in range(0, len(rows), 40):
    rb = rows[block:block + 40]
    win = [sliding_window_view(P[k], (w, w))[rb - 1 - hw][:, cols - 1 - hw] for k in range(4)]
    tx, ty, tz, t = [x.reshape(len(rb), len(cols), w * w) for x in win]
    A = np.stack([tx, ty, tz], axis=-1)
    b = 3.0 * t + tx * np.tile(off, w) + ty * np.repeat(off, w)
    q, r = np.linalg.qr(A)
    s = np.linalg.solve(r, np.einsum('...ij,...i->...j', q, b)[..., None])[..., 0]
    total += s.shape[0] * s.shape[1]
print(time.perf_counter() - t0, total)
)PY";
    for (auto _ : state) {
        double seconds = 0.0, windows = 0.0;
        const std::string out = bench_support::python_output(folder, script, "'" + planes + "' " + std::to_string(d.n));
        // Both numbers must be read; if Python or numpy is absent the output does not hold them,
        // and the benchmark is skipped.
        if (std::sscanf(out.c_str(), "%lf %lf", &seconds, &windows) != 2 || seconds <= 0.0) {
            state.SkipWithError("numpy peer did not run");
            return;
        }
        // The script starts its clock after loading the planes, so interpreter start-up, imports
        // and file reading stay out of the reported time.
        state.SetIterationTime(seconds);
        state.counters["windows"] = windows;
    }
}

} // namespace

BENCHMARK(BM_qrmagnet_ellipsoid)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_facet_v3_ellipsoid)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// UseManualTime makes the library use the seconds given to SetIterationTime; the numpy peer needs
// it for the same reason.
BENCHMARK(BM_gmt_gravmag3d_peer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_demagnetisation_1280)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// One pass is enough, since repeating the same call would hardly raise a peak that has already
// been reached.
BENCHMARK(BM_facet_v3_million_stations_memory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_euler_decond)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_euler_grid_files)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_numpy_euler_peer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
