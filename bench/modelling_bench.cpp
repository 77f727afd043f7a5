// Timing of the model-file creation of a modelling node.
//
// Blank fill: the column surface of a 1000 x 1000 column mesh (MODELLING_BENCH_COLUMNS
// per side) whose topography is 30 % blank (a disc in the middle), filled by TRMESH
// and INTRC0 walking from the previous triangle, beside scipy's Delaunay +
// LinearNDInterpolator on the same samples (a child process; its own time, loading
// excluded, is what "vs_scipy" divides by).
//
// Whole run: the model file of a 200 x 200 x 100 mesh (MODELLING_BENCH_CELLS per
// plan side): the cell model made, the ground of the columns filled (30 % blank),
// the layers stacked with blending, three bodies of about 10^5 triangles carved
// (split by the facet-body processor, their cells found by the point-in-body
// tester) and the file written; "vs_writer" is the run's time over its writing
// of the file (the writer on the same cells, timed in the same run), the stages'
// times per run beside it. The grid sampling and the gathering of the bodies from
// the model's items are left out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BodyBenchShapes.h"
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/Module_inversion_modelling_mesh.h"
#include "app/modelling/Module_inversion_modelling_model.h"
#include "app/modelling/CellCarving.h"
#include "app/modelling/FacetBodyProcessor.h"
#include "app/modelling/PointInBodyTester.h"

namespace {

using namespace Module_inversion_modelling;

const int kColumns = bench_support::env_or("MODELLING_BENCH_COLUMNS", 1000, 10);
const int kPlan = bench_support::env_or("MODELLING_BENCH_CELLS", 200, 4);
constexpr int kLevels = 100;
const int kRings = bench_support::env_or("MODELLING_BENCH_RINGS", 224, 4);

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

// A 200 x 200 x 100 mesh of 25 x 25 x 5 m cells with three layers and blending,
// its ground 30 % blank (a disc in the middle), and three overlapping closed
// bodies of about 10^5 triangles each (the first two of rock 3, the last of 1).
struct RunSetup {
    Module_UBC_model_defs::UBCMeshDefinition mesh;
    ModellingNode node;
    std::vector<float> ground;  // the columns' ground, blank inside the disc (i fastest)
    std::vector<double> cx, cy; // the columns' centres, 1-based
    std::vector<double> x, y, z; // the cells' centres, 0-based, as the carving takes them
    std::vector<bench_bodies::Body> bodies;
    std::vector<std::int32_t> body_rock;
    RunSetup() {
        MeshDefinitionRecord d;
        d.min_val = {0, 0, -500, 0};
        d.max_val = {kPlan * 25.0, kPlan * 25.0, 0, 0};
        d.cell_size = {25, 25, 5, 1};
        d.num_cells = {kPlan, kPlan, kLevels, 0};
        std::string message;
        determine_modelling_mesh(d, mesh, message);
        cx.assign(static_cast<std::size_t>(mesh.nx) + 1, 0.0);
        cy.assign(static_cast<std::size_t>(mesh.ny) + 1, 0.0);
        for (int i = 1; i <= mesh.nx; ++i) cx[static_cast<std::size_t>(i)] = mesh.centres_x(i);
        for (int j = 1; j <= mesh.ny; ++j) cy[static_cast<std::size_t>(j)] = mesh.centres_y(j);
        for (int i = 1; i <= mesh.nx; ++i) x.push_back(mesh.centres_x(i));
        for (int j = 1; j <= mesh.ny; ++j) y.push_back(mesh.centres_y(j));
        for (int k = 1; k <= mesh.nz; ++k) z.push_back(mesh.centres_z(k));
        const double side = kPlan * 25.0, radius = std::sqrt(0.3 / M_PI) * side;
        ground.resize(static_cast<std::size_t>(mesh.nx) * mesh.ny);
        for (int j = 1; j <= mesh.ny; ++j)
            for (int i = 1; i <= mesh.nx; ++i) {
                const double px = cx[static_cast<std::size_t>(i)], py = cy[static_cast<std::size_t>(j)];
                const bool blank = std::hypot(px - side / 2, py - side / 2) < radius;
                ground[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * mesh.nx] =
                    blank ? -1e32f : relief(px, py) - 100.0f;
            }
        node.layer_count = 3;
        node.layers_under_topo = 1;
        for (int l = 1; l <= 3; ++l) {
            node.layer_thickness[static_cast<std::size_t>(l)] = 100.0f;
            node.layer_edge_softness[static_cast<std::size_t>(l)] = 20.0f;
            node.layer_rock_index[static_cast<std::size_t>(l)] = l;
        }
        const double f = side / 5000.0;
        bodies.push_back(bench_bodies::sphere(1800 * f, 2000 * f, -250.0, 900 * f, 700 * f, 150.0, kRings, kRings));
        bodies.push_back(bench_bodies::sphere(2600 * f, 2800 * f, -320.0, 1000 * f, 800 * f, 120.0, kRings, kRings));
        bodies.push_back(bench_bodies::sphere(3300 * f, 1500 * f, -200.0, 600 * f, 1100 * f, 100.0, kRings, kRings));
        body_rock = {3, 3, 1};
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

RunSetup& run_setup() {
    static RunSetup s;
    return s;
}

// The ground of every column: the blank columns filled, into the mesh.
void column_ground(RunSetup& s) {
    std::vector<float> ground = s.ground;
    fill_blank_columns(s.mesh.nx, s.mesh.ny, s.cx.data(), s.cy.data(), ground.data());
    s.mesh.topography.redim({{1, s.mesh.nx}, {1, s.mesh.ny}});
    std::copy(ground.begin(), ground.end(), s.mesh.topography.data());
}

// The bodies carved as the model command carves them: each split into its parts
// by the facet-body processor, each closed part handed to the point-in-body
// tester, and the cells found inside given the body's rock and number (a later
// body taking the cells of an earlier one). The cells carved.
std::int64_t carve(const RunSetup& s, CellModelRecord& c) {
    // The program's two components, made once and kept, as the command uses them.
    modelling::FacetBodyProcessor* processor = modelling::facet_body_processor();
    modelling::PointInBodyTester* tester = modelling::point_in_body_tester();
    std::int64_t carved = 0;
    for (std::size_t b = 0; b < s.bodies.size(); ++b) {
        const bench_bodies::Body& body = s.bodies[b];
        const modelling::BodyBox box = modelling::bounding_box(body.vertices, body.vertex_count());
        if (processor->LoadBody(1, 3, body.vertex_count(), body.vertices, body.face_count(), body.faces) < 0 ||
            processor->EdgeCount() < 0)
            continue;
        const float rock = static_cast<float>(s.body_rock[b]), number = static_cast<float>(b + 1);
        modelling::for_cells_inside_closed_parts(
            *processor, *tester, box, s.x, s.y, s.z,
            [&](std::int32_t i, std::int32_t j, std::int32_t k) {
                c.model_cells(i, j, k) = rock;
                c.model_cell_extras(kBodyNumber, i, j, k) = number;
                ++carved;
                return true;
            },
            [](std::int32_t) {});
    }
    return carved;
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

// Seconds spent in each stage of the runs (summed over them).
struct StageSeconds {
    double cells = 0, ground = 0, stack = 0, carve = 0;
};

// The whole run up to the file: the cell model made, the ground filled, the
// layers stacked and the bodies carved. The cells carved.
std::int64_t model_run(RunSetup& s, CellModelRecord& c, StageSeconds& stages) {
    auto lap = [last = std::chrono::steady_clock::now()](double& into) mutable {
        const auto now = std::chrono::steady_clock::now();
        into += std::chrono::duration<double>(now - last).count();
        last = now;
    };
    s.cells(c);
    lap(stages.cells);
    column_ground(s);
    lap(stages.ground);
    stack_layers(s.node, s.mesh, c, {});
    lap(stages.stack);
    const std::int64_t carved = carve(s, c);
    lap(stages.carve);
    return carved;
}

// The writer alone on the cells the run makes (made beforehand, untimed): the
// mean of two writes, as the run's time is the mean of its iterations.
double writer_seconds() {
    static double seconds = -1.0;
    if (seconds >= 0.0) return seconds;
    bench_support::TempFolder folder("modelling-writer");
    CellModelRecord c;
    StageSeconds stages;
    model_run(run_setup(), c, stages);
    constexpr int kWrites = 2;
    double total = 0.0;
    for (int w = 0; w < kWrites; ++w) total += write(folder.file("alone.den"), c);
    seconds = total / kWrites;
    return seconds;
}

void BM_whole_run(benchmark::State& state) {
    RunSetup& s = run_setup();
    bench_support::TempFolder folder("modelling-run");
    const double writer = writer_seconds();
    double total = 0.0, written = 0.0;
    std::int64_t carved = 0;
    StageSeconds stages;
    for (auto _ : state) {
        CellModelRecord c;
        const auto start = std::chrono::steady_clock::now();
        carved = model_run(s, c, stages);
        written += write(folder.file("run.den"), c);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["carved_cells"] = static_cast<double>(carved);
    // Where a run's time goes, per run.
    state.counters["s_cells"] = stages.cells / runs;
    state.counters["s_ground"] = stages.ground / runs;
    state.counters["s_stack"] = stages.stack / runs;
    state.counters["s_carve"] = stages.carve / runs;
    state.counters["s_write"] = written / runs;
    state.counters["s_writer_alone"] = writer;
    // The run over its own writing of the file: the writer on the same cells at
    // the same moment, so that a change of the machine's load between the two
    // does not decide the ratio ("s_writer_alone" is the writer timed apart).
    if (written > 0) state.counters["vs_writer"] = total / written;
}
BENCHMARK(BM_whole_run)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
