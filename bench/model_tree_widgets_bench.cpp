// Building and validating the model tree from the item list: one pass over the
// list into a real tree control, then the validation that rewrites every item's
// parent, child count and path from the tree. Models of 25 000 to 200 000 items
// in two shapes: nested (three levels: folders of 1000, groups of 100, leaves)
// and root (every item at the root level, the shape of a wide model); the time
// should grow linearly with the item count. The counter peak_rss_MB is the
// process's peak resident memory after the runs of that size (it only grows, so
// run one size per process to read each size's own peak).
// BM_model_tree_scaling/root:<shape> builds the 100 000- and the 200 000-item model in turn, the
// same number of times each, and reports "ms_100k", "ms_200k" and their ratio
// "ratio_200k_100k" (linear: 2), with the page faults each size took
// ("faults_100k", "faults_200k"). On a shared machine a build that loses the
// processor for a while counts that wait in its time, and one such build moves
// the ratio of the totals; so the ratio of the median builds of each size is given
// too ("ratio_median"), and that of the median processor time the building thread
// used ("ratio_cpu", with "cpu_ms_100k" and "cpu_ms_200k"), which waits for the
// processor leave out. The process keeps the memory it frees for the
// whole run and builds the larger model once before timing: with glibc's
// default thresholds the smaller build runs in pages a larger one freed while
// the larger one faults part of its pages in again every time (seen here: 0
// faults against 8 000-25 000, 75-210 ms of system time per 200 000-item
// build), which times the allocator rather than the build (the setting holds
// for the benchmarks after it in the same process). BM_bare_tree_widget_scaling
// times the same in a plain QTreeWidget (a labelled item added at the root level at a
// time): the tree widget's own scaling, for comparison.
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/DrawingState.h"
#include "controls/treeview/VBTreeView.h"

#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

long page_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Keeps freed memory in the process: no trimming of the heap's top and large
// blocks from the heap (up to glibc's limit for the setting), so that every
// timed build of either size runs in pages the process already holds.
void keep_freed_memory() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// The processor time the calling thread has used, in seconds.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 != 0) return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2.0;
}

// The time and page faults of a number of builds, and each build's time.
struct Tally {
    double seconds = 0.0;
    long faults = 0;
    std::vector<double> build_seconds;
    std::vector<double> build_cpu_seconds;
};

// One build and validation of the model in the item list, added to the tally.
void build(Tally& tally) {
    auto tree = std::make_unique<VBTreeView>();
    const long faults = page_faults();
    const double cpu_start = thread_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    benchmark::DoNotOptimize(tree->NodeCount());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    tally.build_cpu_seconds.push_back(thread_cpu_seconds() - cpu_start);
    tally.seconds += seconds;
    tally.build_seconds.push_back(seconds);
    tally.faults += page_faults() - faults;
    tree.reset();
}

void report_scaling(benchmark::State& state, const Tally& small, const Tally& large) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_100k"] = small.seconds / runs * 1e3;
    state.counters["ms_200k"] = large.seconds / runs * 1e3;
    state.counters["ratio_200k_100k"] = large.seconds / small.seconds;
    state.counters["ratio_median"] = median(large.build_seconds) / median(small.build_seconds);
    const double cpu_small = median(small.build_cpu_seconds);
    const double cpu_large = median(large.build_cpu_seconds);
    state.counters["cpu_ms_100k"] = cpu_small * 1e3;
    state.counters["cpu_ms_200k"] = cpu_large * 1e3;
    state.counters["ratio_cpu"] = cpu_large / cpu_small;
    state.counters["faults_100k"] = static_cast<double>(small.faults) / runs;
    state.counters["faults_200k"] = static_cast<double>(large.faults) / runs;
}

void BM_model_tree_scaling(benchmark::State& state) {
    keep_freed_memory();
    graphics::drawing_state().gl_view_dc = 0;
    Tally warm_up, small, large;
    for (int i = 0; i < 3; ++i) {
        make_model(100000, state.range(0));
        build(warm_up);
        make_model(200000, state.range(0));
        build(warm_up);
    }
    for (auto _ : state) {
        make_model(100000, state.range(0));
        build(small);
        make_model(200000, state.range(0));
        build(large);
    }
    report_scaling(state, small, large);
    state.counters["warm_up_faults"] = static_cast<double>(warm_up.faults);
}
BENCHMARK(BM_model_tree_scaling)->ArgName("root")->Arg(kNested)->Arg(kRoot)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// n labelled items added one at a time at the root level of a plain QTreeWidget.
void bare_build(std::int64_t items, Tally& tally) {
    auto tree = std::make_unique<QTreeWidget>();
    const long faults = page_faults();
    const double cpu_start = thread_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < items; ++i) {
        auto* item = new QTreeWidgetItem();
        item->setText(0, QStringLiteral("Item ") + QString::number(i + 5));
        tree->insertTopLevelItem(tree->topLevelItemCount(), item);
    }
    benchmark::DoNotOptimize(tree->topLevelItemCount());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    tally.build_cpu_seconds.push_back(thread_cpu_seconds() - cpu_start);
    tally.seconds += seconds;
    tally.build_seconds.push_back(seconds);
    tally.faults += page_faults() - faults;
    tree.reset();
}

void BM_bare_tree_widget_scaling(benchmark::State& state) {
    keep_freed_memory();
    Tally warm_up, small, large;
    bare_build(200000, warm_up);
    for (auto _ : state) {
        bare_build(100000, small);
        bare_build(200000, large);
    }
    report_scaling(state, small, large);
}
BENCHMARK(BM_bare_tree_widget_scaling)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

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
