// Interpretation features at survey sizes, each beside a peer doing the same file
// work (counters peer_s and ratio = ours / peer, both timed in the same run):
//   read_csv        10^5 features under one node read into items and tree nodes,
//                   beside Python's csv.reader over the same file (page_faults:
//                   the pages of fresh memory the reading touched)
//   read_scaling    10^5 and 10^6 features read the same way into fresh models,
//                   in memory the process has used before (see the benchmark):
//                   scaling = time(10^6) / time(10^5)
//   export_csv      the CSV of 10^5 feature items (written whole through a
//                   temporary file, synced and renamed), beside csv.writer of the
//                   same rows (peer_s), and beside csv.writer followed by the same
//                   sync and rename (durable_peer_s, durable_ratio)
//   merged_dxf      one DXF of 1000 features (about 10^5 triangles) on 1000 layers,
//                   beside ezdxf writing the same faces
//   facet_conversion  about 10^7 triangles: the same share from each body type (0
//                   to 13 from a CSV, polygon sets from a polygon model, fault
//                   ribbons from a simple-fault file) converted to world-coordinate
//                   facets, beside numpy writing the same vertices and triangles
// Sizes: INTERP_BENCH_FEATURES (default 100000), INTERP_BENCH_SCALE (the larger
// read of read_scaling in multiples of it, default 10), INTERP_BENCH_DXF (default
// 1000), INTERP_BENCH_TRIANGLES (default 10000000).
#include "app/scene/DrawingState.h"
#include "app/scene/Module_interpretation.h"
#include "app/interpretation/Module_interpretation_csv.h"
#include "app/interpretation/Module_interpretation_export.h"
#include "app/interpretation/Module_interpretation_reader.h"
#include "app/interpretation/Module_interpretation_reader_options.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/WorldDisplay.h"
#include "bench/BenchSupport.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ScriptedUiServices.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <limits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

int feature_count() { return bench_support::env_or("INTERP_BENCH_FEATURES", 100000, 10); }
int scale_factor() { return bench_support::env_or("INTERP_BENCH_SCALE", 10, 2); }
int dxf_count() { return bench_support::env_or("INTERP_BENCH_DXF", 1000, 2); }
int triangle_target() { return bench_support::env_or("INTERP_BENCH_TRIANGLES", 10000000, 1000); }

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string write_csv(const bench_support::TempFolder& folder, int count, float triangle_size,
                      const std::string& name = "features.csv") {
    const std::string path = folder.file(name);
    std::ofstream out(path, std::ios::binary);
    out << Module_interpretation::kCsvHeader << "\r\n";
    for (int i = 0; i < count; ++i)
        out << "Survey\\F" << i << ",3,Box " << i << ",1,geo,B" << i << ",65280,2,0," << 1000 + i % 977 << ".25,"
            << 2000 + i % 883 << ".50,-" << i % 311 << ".00,10.00,10.00,10.00,15.00,30.00,0.00,0.010,2.670,,100.000,,"
            << "Rock Type,Granite,,,,,,,,,0.000,0.000," << (triangle_size > 0 ? "4.00" : "") << "\r\n";
    return path;
}

double peer_seconds(const bench_support::TempFolder& folder, const std::string& script, const std::string& args) {
    const std::string out = bench_support::python_output(folder, script, args);
    return out.empty() ? 0.0 : std::stod(out);
}

struct Scene {
    Scene() {
        graphics::drawing_state().gl_view_dc = 1;
        OpenGL_display_list::reset_state();
        OpenGL_display_list::init_graphics_list(1);
        tree = std::make_unique<VBTreeView>();
        OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    }
    std::unique_ptr<VBTreeView> tree;
};

// Minor page faults the process has taken so far: each is a first touch of a
// page of memory (about 4 KB, or 2 MB on huge pages).
long page_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Seconds one reading of `path` into a fresh model takes, and the page faults
// it took (when asked for).
double read_seconds(const std::string& path, benchmark::State& state, long* faults = nullptr) {
    Scene scene;
    std::int32_t status = -1;
    const long faults_before = page_faults();
    const auto start = std::chrono::steady_clock::now();
    Module_interpretation::read_interpretation_path(*scene.tree, path, status);
    const double seconds = seconds_since(start);
    if (faults != nullptr) *faults = page_faults() - faults_before;
    if (status != 0) state.SkipWithError("the reading failed");
    return seconds;
}

double csv_reader_seconds(const bench_support::TempFolder& folder, const std::string& path) {
    return peer_seconds(folder, R"(
import csv, sys, time
t = time.perf_counter()
n = sum(1 for row in csv.reader(open(sys.argv[1], newline='')))
print(time.perf_counter() - t)
)", "'" + path + "'");
}

void BM_read_csv(benchmark::State& state) {
    platform::ScopedScriptedUi ui;
    bench_support::TempFolder folder("interp-read");
    const int count = feature_count();
    const std::string path = write_csv(folder, count, 0);
    double ours = 0;
    long faults = 0;
    for (auto _ : state) ours = read_seconds(path, state, &faults);
    const double peer = csv_reader_seconds(folder, path);
    state.counters["peer_s"] = peer;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0.0;
    state.counters["features"] = count;
    // The reading keeps its items and nodes (the peer keeps no row), in memory the
    // process had not used: each fault is a page touched for the first time.
    state.counters["page_faults"] = static_cast<double>(faults);
    // 1 when the process runs with its heap on huge pages, as the program does.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    state.counters["huge_page_heap"] = tunables != nullptr && std::string(tunables).find("glibc.malloc.hugetlb=1") != std::string::npos;
}

// The first touch of memory the process has not used before costs a page fault,
// which on a virtual machine can cost 10 to 25 microseconds a page: a reading into
// fresh memory pays for every page of its items and nodes, one into memory an
// earlier model freed does not. So that the two sizes are timed alike, the
// allocator keeps what is freed (no trimming, no separate mappings for large
// blocks: this benchmark runs last), the larger file is read once before the
// timed readings (cold_large_s, into fresh memory), and both timed readings then
// reuse that memory: scaling = large_s / small_s.
void BM_read_scaling(benchmark::State& state) {
    platform::ScopedScriptedUi ui;
    bench_support::TempFolder folder("interp-scaling");
    const int count = feature_count();
    const std::string small = write_csv(folder, count, 0, "small.csv");
    const std::string large = write_csv(folder, count * scale_factor(), 0, "large.csv");
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    mallopt(M_MMAP_THRESHOLD, std::numeric_limits<int>::max());
    const double cold_large = read_seconds(large, state);
    double small_s = 0, large_s = 0;
    for (auto _ : state) {
        small_s = read_seconds(small, state);
        large_s = read_seconds(large, state);
    }
    state.counters["cold_large_s"] = cold_large;
    state.counters["small_s"] = small_s;
    state.counters["large_s"] = large_s;
    state.counters["scaling"] = small_s > 0 ? large_s / small_s : 0.0;
    state.counters["large_peer_s"] = csv_reader_seconds(folder, large);
}

void BM_export_csv(benchmark::State& state) {
    platform::ScopedScriptedUi ui;
    bench_support::TempFolder folder("interp-export");
    const int count = feature_count();
    const std::string path = write_csv(folder, count, 0);
    Scene scene;
    std::int32_t status = -1;
    Module_interpretation::read_interpretation_path(*scene.tree, path, status);
    const std::string out = folder.file("out.csv");
    double ours = 0;
    for (auto _ : state) {
        platform::FileDialogResult chosen;
        chosen.accepted = true;
        chosen.path = out;
        ui->plan_save_file(chosen);
        ui->plan_message_answer(platform::vbYes);
        const auto start = std::chrono::steady_clock::now();
        Module_interpretation::export_interpretation_items(Module_interpretation::kExportCsv, 0, status);
        ours = seconds_since(start);
        if (status != 0) state.SkipWithError("the export failed");
    }
    // The peer writes the same rows with csv.writer; the durable peer then also
    // syncs the file and renames it over its target, as the export's atomic write does.
    const std::string script = R"(
import csv, os, sys, time
n, durable = int(sys.argv[2]), sys.argv[3] == '1'
target = sys.argv[1]
name = target + '.tmp' if durable else target
t = time.perf_counter()
with open(name, 'w', newline='') as f:
    w = csv.writer(f)
    for i in range(n):
        w.writerow(['Survey\\F%d' % i, 3, 'Box %d' % i, 1, 'geo', 'B%d' % i, 65280, 2, 0, '%.2f' % (1000 + i % 977.25),
                    '%.2f' % 2000.5, '%.2f' % -1.0, '%.2f' % 10, '%.2f' % 10, '%.2f' % 10, '%.2f' % 15, '%.2f' % 30,
                    '%.2f' % 0, '%.3f' % 0.01, '%.3f' % 2.67, '', '%.3f' % 100, '', 'Rock Type', 'Granite', '', '',
                    '', '', '', '', '', '', '%.3f' % 0, '%.3f' % 0, ''])
    if durable:
        f.flush()
        os.fsync(f.fileno())
if durable:
    os.replace(name, target)
    d = os.open(os.path.dirname(target), os.O_RDONLY)
    os.fsync(d)
    os.close(d)
print(time.perf_counter() - t)
)";
    const std::string args = "'" + folder.file("peer.csv") + "' " + std::to_string(count);
    const double peer = peer_seconds(folder, script, args + " 0");
    const double durable = peer_seconds(folder, script, args + " 1");
    state.counters["peer_s"] = peer;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0.0;
    state.counters["durable_peer_s"] = durable;
    state.counters["durable_ratio"] = durable > 0 ? ours / durable : 0.0;
}

void BM_merged_dxf(benchmark::State& state) {
    platform::ScopedScriptedUi ui;
    bench_support::TempFolder folder("interp-dxf");
    const int count = dxf_count();
    const std::string path = write_csv(folder, count, 4.0f);
    Scene scene;
    std::int32_t status = -1;
    Module_interpretation::read_interpretation_path(*scene.tree, path, status);
    const std::int32_t group = OpenGL_treeview_list::item_of_path(*scene.tree, "\\Survey");
    const std::string out = folder.file("all.dxf");
    double ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Module_interpretation::export_merged_dxf(group, out);
        ours = seconds_since(start);
    }
    std::int32_t world_vertices = 0, triangles = 0;
    {
        std::int16_t world = -1;
        Module_interpretation::convert_interpretation_item(group + 1, world, world_vertices, triangles, status);
    }
    const double peer = peer_seconds(folder, R"(
import ezdxf, sys, time
n, per = int(sys.argv[2]), int(sys.argv[3])
t = time.perf_counter()
doc = ezdxf.new('R12')
msp = doc.modelspace()
for i in range(n):
    name = 'F%d' % i
    doc.layers.add(name, color=3)
    for k in range(per):
        x = 1000.0 + k
        msp.add_3dface([(x, 0, 0), (x + 1, 0, 0), (x, 1, 0)], dxfattribs={'layer': name})
doc.saveas(sys.argv[1])
print(time.perf_counter() - t)
)", "'" + folder.file("peer.dxf") + "' " + std::to_string(count) + " " + std::to_string(triangles));
    state.counters["peer_s"] = peer;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0.0;
    state.counters["triangles"] = static_cast<double>(triangles) * count;
}

// ---- facet conversion of every body type ----------------------------------------------

// One CSV row of body type `type` named `name`: sizes, sectors and segments, and
// the largest cell that make a solid of some thousands of triangles.
std::string conversion_row(const std::string& name, int type) {
    struct Shape {
        const char* sizes;  // Length, Width, Depth
        int sectors, segments;
        const char* cell;   // maxTriangleSize
    };
    static const std::array<Shape, 14> kShapes = {{
        {"", 0, 0, "0.50"},                    // 0 point: the display-sized cube
        {"100.00,,", 60, 60, ""},              // 1 sphere
        {"100.00,60.00,40.00", 60, 60, ""},    // 2 ellipsoid
        {"100.00,50.00,20.00", 0, 0, "2.00"},  // 3 box
        {"100.00,50.00,20.00", 0, 0, "2.00"},  // 4 prism
        {"100.00,0.20,", 0, 0, "1.50"},        // 5 line
        {"100.00,20.00,10.00", 60, 60, ""},    // 6 cylinder
        {"100.00,50.00,5.00", 0, 0, "1.50"},   // 7 plate
        {"100.00,5.00,5.00", 0, 0, "1.50"},    // 8 edge
        {"100.00,5.00,5.00", 0, 0, "1.50"},    // 9 contact
        {"100.00,5.00,5.00", 0, 0, "1.50"},    // 10 fault
        {"100.00,50.00,20.00", 0, 0, "2.00"},  // 11 antiform
        {"100.00,50.00,20.00", 0, 0, "2.00"},  // 12 synform
        {"100.00,50.00,5.00", 0, 0, "2.00"},   // 13 disk
    }};
    const Shape& s = kShapes[static_cast<std::size_t>(type)];
    std::string sizes = s.sizes;
    if (sizes.empty()) sizes = ",,";
    std::string row = "Bodies\\" + name + "," + std::to_string(type) + ",Body,1,geo," + name + ",65280,2,0,1000.00,2000.00,-50.00," +
                      sizes + ",30.00,45.00,10.00,0.010,2.670,,,,,,,,,,,," +
                      (s.sectors > 0 ? std::to_string(s.sectors) : "") + "," +
                      (s.segments > 0 ? std::to_string(s.segments) : "") + ",0.000,0.000," + s.cell;
    return row;
}

// The files of `copies[t]` bodies of each type t: rows of types 0 to 13 in a CSV,
// polygon sets (type 100) of `outline` vertices in a polygon model, fault ribbons
// (type 101) of `trace` picks in a simple-fault file.
std::vector<std::string> write_conversion_files(const bench_support::TempFolder& folder, const std::string& stem,
                                                const std::array<int, 16>& copies, int outline, int trace) {
    std::vector<std::string> paths;
    {
        paths.push_back(folder.file(stem + ".csv"));
        std::ofstream out(paths.back(), std::ios::binary);
        out << Module_interpretation::kCsvHeader << "\r\n";
        for (int type = 0; type <= 13; ++type)
            for (int k = 0; k < copies[static_cast<std::size_t>(type)]; ++k)
                out << conversion_row("T" + std::to_string(type) + "_" + std::to_string(k), type) << "\r\n";
    }
    {
        paths.push_back(folder.file(stem + ".pmf"));
        std::ofstream out(paths.back(), std::ios::binary);
        out << copies[14] << " Nbod plain\n";
        const std::string pad(36, ' ');
        for (int k = 0; k < copies[14]; ++k) {
            out << outline << " 0 50 0.001 2.7 " << pad << "P" << k % 1000 << "\n";
            for (int face = 0; face < 2; ++face)
                for (int j = 0; j < outline; ++j) {
                    const double a = 6.283185307179586 * j / outline;
                    out << 1000 + k * 300 + 100 * std::cos(a) << " " << 2000 + 100 * std::sin(a) << " " << 10 + 50 * face
                        << "\n";
                }
        }
        out << "StnInt_G\n";
    }
    {
        paths.push_back(folder.file(stem + "_faults.csv"));
        std::ofstream out(paths.back(), std::ios::binary);
        out << "Line,X,Elev,East,North,Pick,Dip,a,Fault,b,DipExtent,StrikeLength,c,d,e,f,Name\n";
        for (int k = 0; k < copies[15]; ++k)
            for (int j = 0; j < trace; ++j)
                out << "L" << j << ",0," << -10 - (j % 7) << "," << 1000 + 2 * j << "," << 5000 + 500 * k + 10 * std::sin(j * 0.01)
                    << ",p,60,0," << k + 1 << ",0,200,50,0,0,0,0,F\n";
    }
    return paths;
}

// The feature items under the model's top level, in list order.
std::vector<std::int32_t> feature_items() {
    std::vector<std::int32_t> found;
    const auto& list = OpenGL_display_list::item_list();
    for (std::size_t i = 5; i < list.size(); ++i)
        if (list[i].ChildOf >= 0 && list[i].Type == 1201) found.push_back(static_cast<std::int32_t>(i));
    return found;
}

// Reads the files into the scene's model, the questions answered as a user would:
// polygons coloured by order, survey lines north-south.
void read_conversion_files(Scene& scene, const std::vector<std::string>& paths, benchmark::State& state) {
    auto& hooks = Module_interpretation::reader_hooks();
    hooks.polygon_colour_options = [](Module_interpretation::PolygonColourOptions& o) {
        o.colour_field = 0;
        o.red = 1;
        return true;
    };
    hooks.simple_fault_options = [](Module_interpretation::SimpleFaultOptions&) { return true; };
    for (const std::string& path : paths) {
        std::int32_t status = -1;
        Module_interpretation::read_interpretation_path(*scene.tree, path, status);
        if (status != 0) state.SkipWithError(("the reading of " + path + " failed").c_str());
    }
    hooks.polygon_colour_options = nullptr;
    hooks.simple_fault_options = nullptr;
}

// The triangles one item converts to.
std::int32_t converted_triangles(std::int32_t item) {
    std::int16_t world = -1;
    std::int32_t vertices = 0, triangles = 0, status = 0;
    Module_interpretation::convert_interpretation_item(item, world, vertices, triangles, status);
    return triangles;
}

void BM_facet_conversion(benchmark::State& state) {
    platform::ScopedScriptedUi ui;
    bench_support::TempFolder folder("interp-facets");
    constexpr int kOutline = 1500, kTrace = 3000;
    // One body of each type first, to learn its triangles; then as many of each as
    // give every type the same share of the target.
    std::array<int, 16> copies{};
    copies.fill(1);
    std::array<std::int32_t, 16> per_body{};
    {
        Scene probe;
        read_conversion_files(probe, write_conversion_files(folder, "probe", copies, kOutline, kTrace), state);
        const std::vector<std::int32_t> items = feature_items();
        if (items.size() != copies.size()) {
            state.SkipWithError("the probe did not make one item of each type");
            return;
        }
        for (std::size_t t = 0; t < items.size(); ++t) per_body[t] = std::max(converted_triangles(items[t]), 1);
    }
    const double share = static_cast<double>(triangle_target()) / static_cast<double>(copies.size());
    for (std::size_t t = 0; t < copies.size(); ++t)
        copies[t] = std::max(1, static_cast<int>(std::lround(share / per_body[t])));
    Scene scene;
    read_conversion_files(scene, write_conversion_files(folder, "bodies", copies, kOutline, kTrace), state);
    const std::vector<std::int32_t> items = feature_items();

    double ours = 0;
    std::int64_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        const auto start = std::chrono::steady_clock::now();
        for (std::int32_t item : items) triangles += converted_triangles(item);
        ours = seconds_since(start);
    }
    // The same vertices and triangles, for numpy to write.
    {
        std::ofstream vertices(folder.file("vertices.f8"), std::ios::binary);
        std::ofstream indices(folder.file("triangles.i4"), std::ios::binary);
        for (std::int32_t item : items) {
            converted_triangles(item);
            const Module_interpretation::FacetBody& body = Module_interpretation::facet_body();
            vertices.write(reinterpret_cast<const char*>(body.vertices.data()),
                           static_cast<std::streamsize>(3 * sizeof(double)) * body.vertex_count);
            indices.write(reinterpret_cast<const char*>(body.triangles.data()),
                          static_cast<std::streamsize>(3 * sizeof(std::int32_t)) * body.triangle_count);
        }
    }
    const double peer = peer_seconds(folder, R"(
import numpy, sys, time
v = numpy.fromfile(sys.argv[1], dtype='<f8').reshape(-1, 3)
t = numpy.fromfile(sys.argv[2], dtype='<i4').reshape(-1, 3)
start = time.perf_counter()
with open(sys.argv[3], 'wb') as f:
    v.tofile(f)
    t.tofile(f)
print(time.perf_counter() - start)
)", "'" + folder.file("vertices.f8") + "' '" + folder.file("triangles.i4") + "' '" + folder.file("peer.bin") + "'");
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["items"] = static_cast<double>(items.size());
    state.counters["peer_s"] = peer;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0.0;
}

BENCHMARK(BM_read_csv)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_export_csv)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_merged_dxf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_facet_conversion)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_read_scaling)->Unit(benchmark::kMillisecond)->Iterations(1);  // last: it keeps freed memory

} // namespace
