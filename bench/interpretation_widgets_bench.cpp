// Interpretation features at survey sizes, each beside a Python peer doing the
// same file work (counters peer_s and ratio = ours / peer):
//   read_csv       10^5 features under one node read into items and tree nodes,
//                  beside csv.reader over the same file
//   export_csv     the CSV of 10^5 feature items, beside csv.writer of the same rows
//   merged_dxf     one DXF of 1000 features (about 10^5 triangles) on 1000 layers,
//                  beside ezdxf writing the same faces
// Sizes: INTERP_BENCH_FEATURES (default 100000), INTERP_BENCH_DXF (default 1000).
#include "app/scene/DrawingState.h"
#include "app/scene/Module_interpretation.h"
#include "app/interpretation/Module_interpretation_csv.h"
#include "app/interpretation/Module_interpretation_export.h"
#include "app/interpretation/Module_interpretation_reader.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/WorldDisplay.h"
#include "bench/BenchSupport.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ScriptedUiServices.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace {

int feature_count() { return bench_support::env_or("INTERP_BENCH_FEATURES", 100000, 10); }
int dxf_count() { return bench_support::env_or("INTERP_BENCH_DXF", 1000, 2); }

std::string write_csv(const bench_support::TempFolder& folder, int count, float triangle_size) {
    const std::string path = folder.file("features.csv");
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

void BM_read_csv(benchmark::State& state) {
    platform::ScopedScriptedUi ui;
    bench_support::TempFolder folder("interp-read");
    const int count = feature_count();
    const std::string path = write_csv(folder, count, 0);
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        state.ResumeTiming();
        std::int32_t status = -1;
        Module_interpretation::read_interpretation_path(*scene.tree, path, status);
        if (status != 0) state.SkipWithError("the reading failed");
    }
    const double peer = peer_seconds(folder, R"(
import csv, sys, time
t = time.perf_counter()
n = sum(1 for row in csv.reader(open(sys.argv[1], newline='')))
print(time.perf_counter() - t)
)", "'" + path + "'");
    state.counters["peer_s"] = peer;
    state.counters["features"] = count;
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
    for (auto _ : state) {
        platform::FileDialogResult chosen;
        chosen.accepted = true;
        chosen.path = out;
        ui->plan_save_file(chosen);
        ui->plan_message_answer(platform::vbYes);
        Module_interpretation::export_interpretation_items(Module_interpretation::kExportCsv, 0, status);
        if (status != 0) state.SkipWithError("the export failed");
    }
    const double peer = peer_seconds(folder, R"(
import csv, sys, time
n = int(sys.argv[2])
t = time.perf_counter()
with open(sys.argv[1], 'w', newline='') as f:
    w = csv.writer(f)
    for i in range(n):
        w.writerow(['Survey\\F%d' % i, 3, 'Box %d' % i, 1, 'geo', 'B%d' % i, 65280, 2, 0, '%.2f' % (1000 + i % 977.25),
                    '%.2f' % 2000.5, '%.2f' % -1.0, '%.2f' % 10, '%.2f' % 10, '%.2f' % 10, '%.2f' % 15, '%.2f' % 30,
                    '%.2f' % 0, '%.3f' % 0.01, '%.3f' % 2.67, '', '%.3f' % 100, '', 'Rock Type', 'Granite', '', '',
                    '', '', '', '', '', '', '%.3f' % 0, '%.3f' % 0, ''])
print(time.perf_counter() - t)
)", "'" + folder.file("peer.csv") + "' " + std::to_string(count));
    state.counters["peer_s"] = peer;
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
    for (auto _ : state) Module_interpretation::export_merged_dxf(group, out);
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
    state.counters["triangles"] = static_cast<double>(triangles) * count;
}

BENCHMARK(BM_read_csv)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_export_csv)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_merged_dxf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
