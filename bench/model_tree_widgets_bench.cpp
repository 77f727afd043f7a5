// Building and validating the model tree from the item list: one pass over the
// list into a real tree control, then the validation that rewrites every item's
// parent, child count and path from the tree. Models of 25 000 to 200 000 items
// in two shapes: nested (three levels: folders of 1000, groups of 100, leaves)
// and root (every item at the root level, the shape of a wide model); the time
// should grow linearly with the item count. The counter peak_rss_MB is the
// process's peak resident memory after the runs of that size (it only grows, so
// run one size per process to read each size's own peak).
// Scaling/<shape> builds the 100 000- and the 200 000-item model in turn, the
// same number of times each, and reports "ms_100k", "ms_200k" and their ratio
// "ratio_200k_100k" (linear: 2).
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/DrawingState.h"
#include "controls/treeview/VBTreeView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace {

double peak_rss_megabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

enum Shape : std::int64_t { kNested = 0, kRoot = 1 };

void make_model(std::int64_t items, std::int64_t shape = kNested) {
    OpenGL_display_list::reset_state();
    OpenGL_display_list::init_graphics_list(1);
    auto& list = OpenGL_display_list::item_list();
    list.resize(static_cast<std::size_t>(items) + 5);
    std::int32_t folder = 0;
    std::int32_t group = 0;
    for (std::int32_t i = 5; i < static_cast<std::int32_t>(list.size()); ++i) {
        ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
        const std::int32_t k = i - 5;
        if (shape == kRoot) {
            item.ChildOf = 0;
        } else if (k % 1000 == 0) {
            item.ChildOf = 0;
            folder = i;
        } else if (k % 100 == 0) {
            item.ChildOf = folder;
            group = i;
        } else {
            item.ChildOf = group;
        }
        item.set_name("Item " + std::to_string(i));
        item.Show = -1;
        item.Expanded = shape == kNested && k % 1000 == 0 ? -1 : 0;
        item.BinaryDataLength = 2;
    }
}

// One build and validation of the model in the item list, in seconds.
double build_seconds() {
    auto tree = std::make_unique<VBTreeView>();
    const auto start = std::chrono::steady_clock::now();
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    benchmark::DoNotOptimize(tree->NodeCount());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    tree.reset();
    return seconds;
}

void BM_model_tree_scaling(benchmark::State& state) {
    graphics::drawing_state().gl_view_dc = 0;
    double small = 0.0, large = 0.0;
    for (auto _ : state) {
        make_model(100000, state.range(0));
        small += build_seconds();
        make_model(200000, state.range(0));
        large += build_seconds();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_100k"] = small / runs * 1e3;
    state.counters["ms_200k"] = large / runs * 1e3;
    state.counters["ratio_200k_100k"] = large / small;
}
BENCHMARK(BM_model_tree_scaling)->ArgName("root")->Arg(kNested)->Arg(kRoot)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_build_and_validate_model_tree(benchmark::State& state) {
    graphics::drawing_state().gl_view_dc = 0;
    make_model(state.range(0), state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<VBTreeView>();
        state.ResumeTiming();
        OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
        benchmark::DoNotOptimize(tree->NodeCount());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["peak_rss_MB"] = peak_rss_megabytes();
}
BENCHMARK(BM_build_and_validate_model_tree)
    ->ArgNames({"items", "root"})
    ->ArgsProduct({{25000, 50000, 100000, 200000}, {kNested, kRoot}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
