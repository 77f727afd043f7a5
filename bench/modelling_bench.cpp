// Timing of the model-file creation of a modelling node.
//
// Blank fill: the column surface of a 1000 x 1000 column mesh (MODELLING_BENCH_COLUMNS
// per side) whose topography is 30 % blank (a disc in the middle), filled by TRMESH
// and INTRC0 walking from the previous triangle, beside scipy's Delaunay +
// LinearNDInterpolator on the same samples (a child process; its own time, loading
// excluded, is what "vs_scipy" divides by).
//
// Whole run: the layer stack with blending and the model writer over a 200 x 200 x
// 100 mesh (MODELLING_BENCH_CELLS per plan side), beside the writer alone on the
// same cells ("vs_writer": the whole run over the writer's time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/Module_inversion_modelling_mesh.h"
#include "app/modelling/Module_inversion_modelling_model.h"

namespace {

using namespace Module_inversion_modelling;

const int kColumns = bench_support::env_or("MODELLING_BENCH_COLUMNS", 1000, 10);
const int kPlan = bench_support::env_or("MODELLING_BENCH_CELLS", 200, 4);
constexpr int kLevels = 100;

float relief(double x, double y) { return static_cast<float>(100.0 + 20.0 * std::sin(x / 97.0) * std::cos(y / 131.0)); }

// The surface of every column, blank inside a disc of 30 % of the area.
struct BlankSurface {
    std::vector<double> cx, cy;
    std::vector<float> surface;
    BlankSurface() {
        const int n = kColumns;
        cx.resize(static_cast<std::size_t>(n) + 1);
        cy.resize(static_cast<std::size_t>(n) + 1);
        for (int i = 1; i <= n; ++i) cx[static_cast<std::size_t>(i)] = cy[static_cast<std::size_t>(i)] = 10.0 * i - 5.0;
        surface.resize(static_cast<std::size_t>(n) * n);
        const double centre = 5.0 * n, radius = std::sqrt(0.3 / M_PI) * 10.0 * n;
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) {
                const double x = cx[static_cast<std::size_t>(i)], y = cy[static_cast<std::size_t>(j)];
                const bool blank = std::hypot(x - centre, y - centre) < radius;
                surface[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * n] = blank ? -1e32f : relief(x, y);
            }
    }
};

const BlankSurface& blank_surface() {
    static BlankSurface s;
    return s;
}

const char* kScipyPeer = R"PY(
import sys, time, numpy
from scipy.spatial import Delaunay
from scipy.interpolate import LinearNDInterpolator
data = numpy.load(sys.argv[1])
start = time.perf_counter()
tri = Delaunay(data['points'])
values = LinearNDInterpolator(tri, data['values'])(data['targets'])
print(time.perf_counter() - start)
)PY";

double scipy_seconds() {
    static double seconds = -1.0;
    if (seconds >= 0.0) return seconds;
    seconds = 0.0;
    bench_support::TempFolder folder("modelling-bench");
    const BlankSurface& s = blank_surface();
    // The samples (valid columns) and the targets (blank columns), as numpy's npz.
    const std::string writer = R"PY(
import sys, numpy
n = int(sys.argv[2])
c = numpy.arange(1, n + 1) * 10.0 - 5.0
x, y = numpy.meshgrid(c, c)
z = 100.0 + 20.0 * numpy.sin(x / 97.0) * numpy.cos(y / 131.0)
blank = numpy.hypot(x - 5.0 * n, y - 5.0 * n) < numpy.sqrt(0.3 / numpy.pi) * 10.0 * n
numpy.savez(sys.argv[1], points=numpy.column_stack([x[~blank], y[~blank]]), values=z[~blank],
            targets=numpy.column_stack([x[blank], y[blank]]))
print('ok')
)PY";
    (void)s;
    const std::string npz = folder.file("samples.npz");
    if (bench_support::python_output(folder, writer, "'" + npz + "' " + std::to_string(kColumns)).empty()) return 0.0;
    const std::string out = bench_support::python_output(folder, kScipyPeer, "'" + npz + "'");
    if (!out.empty()) seconds = std::atof(out.c_str());
    return seconds;
}

void BM_blank_fill(benchmark::State& state) {
    const BlankSurface& s = blank_surface();
    const double peer = scipy_seconds();
    double total = 0.0;
    for (auto _ : state) {
        std::vector<float> surface = s.surface;
        const auto start = std::chrono::steady_clock::now();
        fill_blank_columns(kColumns, kColumns, s.cx.data(), s.cy.data(), surface.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(surface.data());
    }
    if (peer > 0) state.counters["vs_scipy"] = total / static_cast<double>(state.iterations()) / peer;
}
BENCHMARK(BM_blank_fill)->Unit(benchmark::kMillisecond)->Iterations(2);

// A 200 x 200 x 100 mesh with three layers and blending.
struct RunSetup {
    Module_UBC_model_defs::UBCMeshDefinition mesh;
    ModellingNode node;
    RunSetup() {
        MeshDefinitionRecord d;
        d.min_val = {0, 0, -500, 0};
        d.max_val = {kPlan * 25.0, kPlan * 25.0, 0, 0};
        d.cell_size = {25, 25, 5, 1};
        d.num_cells = {kPlan, kPlan, kLevels, 0};
        std::string message;
        determine_modelling_mesh(d, mesh, message);
        mesh.topography.redim({{1, mesh.nx}, {1, mesh.ny}});
        for (int j = 1; j <= mesh.ny; ++j)
            for (int i = 1; i <= mesh.nx; ++i) mesh.topography(i, j) = relief(mesh.centres_x(i), mesh.centres_y(j)) - 100.0f;
        node.layer_count = 3;
        node.layers_under_topo = 1;
        for (int l = 1; l <= 3; ++l) {
            node.layer_thickness[static_cast<std::size_t>(l)] = 100.0f;
            node.layer_edge_softness[static_cast<std::size_t>(l)] = 20.0f;
            node.layer_rock_index[static_cast<std::size_t>(l)] = l;
        }
        auto& rocks = Module_UBC_model_defs::state();
        rocks.rock_types.resize(5);
        rocks.rock_types[1].density[0] = 2.2f;
        rocks.rock_types[2].density[0] = 2.6f;
        rocks.rock_types[3].density[0] = 3.0f;
        rocks.rock_type_count = 3;
    }
    void cells(CellModelRecord& c) const {
        c.model_cells.redim({{1, mesh.nx}, {1, mesh.ny}, {1, mesh.nz}});
        c.model_cell_extras.redim({{0, 2}, {1, mesh.nx}, {1, mesh.ny}, {1, mesh.nz}});
    }
};

const RunSetup& run_setup() {
    static RunSetup s;
    return s;
}

double write(const std::string& path, CellModelRecord& c) {
    const RunSetup& s = run_setup();
    const auto start = std::chrono::steady_clock::now();
    Module_UBC_model_defs::CellRockTypes written{std::move(c.model_cells), std::move(c.model_cell_extras)};
    std::int32_t status = 0;
    Module_UBC_model_defs::write_ubc_model(1, 4, path, 1, s.mesh.nx + 1, 1, s.mesh.ny + 1, 1, s.mesh.nz + 1, -100.0f,
                                           1.0f, 2.0f, 0, 0, written, nullptr, status);
    c.model_cells = std::move(written.cell_rock_types);
    c.model_cell_extras = std::move(written.cell_mixture);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double writer_seconds() {
    static double seconds = -1.0;
    if (seconds >= 0.0) return seconds;
    bench_support::TempFolder folder("modelling-writer");
    CellModelRecord c;
    run_setup().cells(c);
    seconds = write(folder.file("alone.den"), c);
    return seconds;
}

void BM_whole_run(benchmark::State& state) {
    const RunSetup& s = run_setup();
    bench_support::TempFolder folder("modelling-run");
    const double writer = writer_seconds();
    double total = 0.0;
    for (auto _ : state) {
        CellModelRecord c;
        const auto start = std::chrono::steady_clock::now();
        s.cells(c);
        stack_layers(s.node, s.mesh, c, {});
        write(folder.file("run.den"), c);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (writer > 0) state.counters["vs_writer"] = total / static_cast<double>(state.iterations()) / writer;
}
BENCHMARK(BM_whole_run)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
