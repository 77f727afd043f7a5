// The binary model file's read and write of a model of about 500 MB (MODEL_FILE_MB,
// default 500), ten items of geometry records, in MB/s of file; beside them in the
// same run a plain copy of the same file with `cp` followed by `sync` (the writer
// syncs its file before renaming it over the target). The ratios "vs_cp_sync" are
// the copy's time over ours: the goal is at least 0.5. The read maps the file and
// copies each item's bytes once into its own buffer; the write streams headers and
// data through an atomic file.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/scene/DrawingState.h"
#include "controls/treeview/VBTreeView.h"

namespace {

constexpr int kItems = 10;

class ModelFiles {
public:
    ModelFiles() : folder_("model-file-bench") {
        graphics::drawing_state().gl_view_dc = 1;  // the records are carried, never drawn
        OpenGL_display_list::reset_state();
        OpenGL_display_list::init_graphics_list(1);
        const std::size_t item_bytes =
            static_cast<std::size_t>(bench_support::env_or("MODEL_FILE_MB", 500, 1)) * 1024 * 1024 / kItems;
        auto& list = OpenGL_display_list::item_list();
        for (int k = 0; k < kItems; ++k) {
            ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(5 + k)];
            item.set_name("Surface " + std::to_string(k));
            item.Type = 1012;
            item.ChildOf = 0;
            item.Show = -1;
            item.BinaryData.assign(item_bytes, 0);
            for (std::size_t i = 0; i < item_bytes; i += 4096) item.BinaryData[i] = static_cast<std::uint8_t>(i >> 12);
            item.BinaryData[0] = 0xF4;  // kind 1012
            item.BinaryData[1] = 0x03;
            item.BinaryDataLength = static_cast<std::int32_t>(item_bytes);
        }
        tree_ = std::make_unique<VBTreeView>();
        OpenGL_treeview_list::load_model_tree_list(*tree_, list);
        if (OpenGL_binary_models::write_binary_model(1, model(), 0, *tree_) != 0)
            throw std::runtime_error("the model could not be written");
    }
    std::string model() const { return folder_.file("model.bin"); }
    std::string written() const { return folder_.file("written.bin"); }
    std::string copy() const { return folder_.file("copy.bin"); }
    VBTreeView& tree() { return *tree_; }
    double megabytes() const { return static_cast<double>(std::filesystem::file_size(model())) / (1024.0 * 1024.0); }

private:
    bench_support::TempFolder folder_;
    std::unique_ptr<VBTreeView> tree_;
};

ModelFiles& files() {
    static ModelFiles f;
    return f;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double copy_seconds() {
    return bench_support::seconds_of_quiet_run("cp '" + files().model() + "' '" + files().copy() + "' && sync");
}

void report(benchmark::State& state, double ours, double copy) {
    state.counters["MB_per_s"] = files().megabytes() / ours;
    state.counters["cp_sync_MB_per_s"] = files().megabytes() / copy;
    state.counters["vs_cp_sync"] = copy / ours;
}

void BM_write_model(benchmark::State& state) {
    ModelFiles& f = files();
    double ours = 0, copy = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (OpenGL_binary_models::write_binary_model(1, f.written(), 0, f.tree()) != 0)
            state.SkipWithError("the write failed");
        ours += seconds_since(start);
        copy += copy_seconds();
    }
    report(state, ours, copy);
}
BENCHMARK(BM_write_model)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_read_model(benchmark::State& state) {
    ModelFiles& f = files();
    double ours = 0, copy = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::int32_t status = 0;
        OpenGL_binary_models::read_binary_model(f.model(), 0, OpenGL_display_list::item_list(), f.tree(), nullptr,
                                                status);
        if (status != 0) state.SkipWithError("the read failed");
        ours += seconds_since(start);
        copy += copy_seconds();
    }
    report(state, ours, copy);
}
BENCHMARK(BM_read_model)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
