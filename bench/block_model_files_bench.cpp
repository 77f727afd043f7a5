// Block-model files at the sizes inversion projects use:
//  - write_ubc_model of 200 x 200 x 250 cells (10^7 lines, about 135 MB), beside
//    numpy's savetxt(fmt=' %.5E') of the same float32 values ("vs_numpy": our time
//    over numpy's, measured in the Python process around the savetxt call) and a
//    cp of the written file followed by sync ("vs_copy_sync": our time over theirs);
//  - the VPmg reader on 10^6 layer records beside a bare split of the same lines
//    into fields ("vs_split");
//  - the VPmg to UBC conversion of 10^7 cells beside write_ubc_model of as many
//    cells ("vs_model_writer");
//  - a node-list mesh of 10^6 nodes and a UBC mesh with a 2001 x 2001 topography
//    trailer, read whole.
// Sizes can be lowered for a quick run: BLOCK_BENCH_NX (200), BLOCK_BENCH_RECORDS
// (1000000).
// The CPU counters beside the wall times matter on a busy machine: the writers
// end with a sync of the file, whose time depends on the machine's load.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/blockmodel/VPmgModel.h"
#include "base/FileBytes.h"
#include "platform/ScriptedUiServices.h"

namespace {

using namespace Module_UBC_model_defs;

bench_support::TempFolder& folder() {
    static bench_support::TempFolder f("block-bench");
    return f;
}

platform::ScopedScriptedUi& quiet_ui() {
    static platform::ScopedScriptedUi ui;
    return ui;
}

int model_side() { return bench_support::env_or("BLOCK_BENCH_NX", 200, 2); }
constexpr int kLevels = 250;

// A cell model of nx x nx x 250 cells over 64 rock types with mixtures.
const CellRockTypes& cells() {
    static const CellRockTypes c = [] {
        const int n = model_side();
        CellRockTypes m;
        m.cell_rock_types.redim({{1, n}, {1, n}, {1, kLevels}});
        m.cell_mixture.redim({{1, 2}, {1, n}, {1, n}, {1, kLevels}});
        std::mt19937 random(3);
        std::uniform_int_distribution<int> rock(0, 64);
        float* r = m.cell_rock_types.data();
        float* x = m.cell_mixture.data();
        for (std::size_t i = 0; i < m.cell_rock_types.size(); ++i) {
            r[i] = static_cast<float>(rock(random));
            x[2 * i] = static_cast<float>(rock(random));
            x[2 * i + 1] = (i % 7 == 0) ? 0.25f : 0.0f;
        }
        return m;
    }();
    return c;
}

void fill_rock_table() {
    State& s = state();
    s.rock_type_count = 64;
    s.rock_types.assign(81, RockType{});
    std::mt19937 random(5);
    std::uniform_real_distribution<float> density(1.5f, 3.5f);
    for (int k = 1; k <= 64; ++k) s.rock_types[static_cast<std::size_t>(k)].density = {density(random), 1, 4, 0, 0};
}

double time_model_write(const std::string& path) {
    fill_rock_table();
    const int n = model_side();
    // The model is made before the clock starts: only the writing is timed.
    const CellRockTypes& model = cells();
    std::int32_t status = 0;
    const auto start = std::chrono::steady_clock::now();
    write_ubc_model(kModelFile, 4, path, 1, n + 1, 1, n + 1, 1, kLevels + 1, -100, 1, 0, 0, 0, model, nullptr, status);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) throw std::runtime_error("write_ubc_model failed");
    return seconds;
}

void BM_WriteUbcModel(benchmark::State& st) {
    quiet_ui();
    const std::string path = folder().file("bench.den");
    double ours = 0;
    for (auto _ : st) {
        ours = time_model_write(path);
        st.SetIterationTime(ours);
    }
    const auto bytes = std::filesystem::file_size(path);
    st.counters["MB"] = static_cast<double>(bytes) / 1e6;
    // numpy writing the same float32 values, one per line.
    const std::string raw = folder().file("values.f32");
    {
        // The values as our writer computes them: read back from our own file.
        std::ifstream in(path);
        std::vector<float> values;
        values.reserve(bytes / 13);
        std::string line;
        while (std::getline(in, line)) values.push_back(std::stof(line));
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
    }
    const std::string out = bench_support::python_output(folder(),
                                                         "import numpy, sys, time\n"
                                                         "v = numpy.fromfile(sys.argv[1], dtype=numpy.float32)\n"
                                                         "t = time.perf_counter()\n"
                                                         "numpy.savetxt(sys.argv[2], v, fmt=' %.5E', newline='\\r\\n')\n"
                                                         "print(time.perf_counter() - t)\n",
                                                         "'" + raw + "' '" + folder().file("numpy.den") + "'");
    if (!out.empty()) st.counters["vs_numpy"] = ours / std::stod(out);
    const double copy = bench_support::seconds_of_quiet_run("cp '" + path + "' '" + folder().file("copy.den") + "' && sync");
    if (copy > 0) st.counters["vs_copy_sync"] = ours / copy;
}
BENCHMARK(BM_WriteUbcModel)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// A 3-D VPmg file of `records` columns, 5 surfaces each.
std::string vpmg_file(int records) {
    const int side = static_cast<int>(std::sqrt(static_cast<double>(records)));
    std::ostringstream s;
    s << "#MOD_3D#\nBench\n0 " << side * 10 << " 0 " << side * 10 << "\n10 10\n5\n";
    for (int i = 0; i < 5; ++i) s << 2.0 + i * 0.1 << " 1 4 Unit\n";
    s << "500 2.67\n0\n";
    std::string text = s.str();
    char line[160];
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int n = std::snprintf(line, sizeof line,
                                        "%10.2f %10.2f %8.2f 5 %8.2f 1.01 %8.2f 1.02 %8.2f 1.03 %8.2f 1.04\n",
                                        c * 10 + 5.0, r * 10 + 5.0, 400.0 - c % 7, 350.0 - r % 5, 300.0, 250.0,
                                        200.0 - (r + c) % 11);
            text.append(line, static_cast<std::size_t>(n));
        }
    return text;
}

int record_count() { return bench_support::env_or("BLOCK_BENCH_RECORDS", 1000000, 100); }

const std::string& vpmg_text() {
    static const std::string text = vpmg_file(record_count());
    return text;
}

void BM_VPmgReader(benchmark::State& st) {
    quiet_ui();
    const std::string& text = vpmg_text();
    double ours = 0;
    for (auto _ : st) {
        vpmg::VPmgModel model;
        model.gn_inversion_method = vpmg::kGravity;
        std::int32_t ierr = 0;
        const auto start = std::chrono::steady_clock::now();
        vpmg::read_vpmg_model_text(model, text, ierr);
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ierr != 0) st.SkipWithError("the VPmg reader failed");
        st.SetIterationTime(ours);
    }
    // A bare split of the same text: each line read, and cut into its
    // blank-separated fields as texts.
    const auto start = std::chrono::steady_clock::now();
    std::size_t fields = 0;
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> parts;
    while (std::getline(in, line)) {
        parts.clear();
        std::size_t p = 0;
        while (p < line.size()) {
            while (p < line.size() && line[p] == ' ') ++p;
            const std::size_t q = std::min(line.find(' ', p), line.size());
            if (q > p) parts.emplace_back(line, p, q - p);
            p = q;
        }
        fields += parts.size();
    }
    benchmark::DoNotOptimize(fields);
    const double split = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    st.counters["records"] = record_count();
    st.counters["vs_split"] = ours / split;
}
BENCHMARK(BM_VPmgReader)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_VPmgToUbc(benchmark::State& st) {
    quiet_ui();
    // A 1000 x 1000 m model of 5 layers; UBC cells of 10 m, 2 m thick: 100 x 100 x 1000 = 10^7 cells.
    vpmg::VPmgModel model;
    model.gn_inversion_method = vpmg::kGravity;
    std::int32_t ierr = 0;
    vpmg::read_vpmg_model_text(model, vpmg_file(10000), ierr);
    model.ubc_cell_size = 10;
    model.ubc_top_elevation = 400;
    model.ubc_bottom_elevation = 400 - 2000;
    double ours = 0;
    const std::string path = folder().file("conv.den");
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        vpmg::save_vpmg_as_ubc_model(model, path, ierr);
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ierr != 0) st.SkipWithError("the conversion failed");
        st.SetIterationTime(ours);
        std::filesystem::remove(path);
    }
    // write_ubc_model of as many cells.
    fill_rock_table();
    CellRockTypes c;
    c.cell_rock_types.redim({{1, 100}, {1, 100}, {1, 1000}});
    c.cell_mixture.redim({{1, 2}, {1, 100}, {1, 100}, {1, 1000}});
    std::mt19937 random(9);
    for (std::size_t i = 0; i < c.cell_rock_types.size(); ++i) c.cell_rock_types.data()[i] = static_cast<float>(random() % 65);
    std::int32_t status = 0;
    const auto start = std::chrono::steady_clock::now();
    write_ubc_model(kModelFile, 4, folder().file("same.den"), 1, 101, 1, 101, 1, 1001, -100, 1, 0, 0, 0, c, nullptr, status);
    const double writer = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    st.counters["vs_model_writer"] = ours / writer;
}
BENCHMARK(BM_VPmgToUbc)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void BM_NodeListMesh(benchmark::State& st) {
    quiet_ui();
    const int side = 1000;  // 10^6 nodes
    std::string text = "Node mesh\nNumber of north, east, earth, sea, air\n" + std::to_string(side - 1) + " " +
                       std::to_string(side - 1) + " 2 0 1\nEarth\n10 20\nSea\nAir\n50\nNodes\n";
    char line[96];
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            text.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "%d %d %.1f\n", 7000000 + 25 * j,
                                                                      500000 + 25 * i, 10.0 + (i * j) % 13)));
    const std::string path = folder().file("nodes.msh");
    base::write_file_atomic(path, text);
    for (auto _ : st) {
        state().mesh_file = path;
        std::int32_t status = 0;
        load_model_mesh(status);
        if (status != 0 || state().UBCMesh.nx != side - 1) st.SkipWithError("the node-list mesh was not read");
    }
    st.counters["nodes"] = static_cast<double>(side) * side;
}
BENCHMARK(BM_NodeListMesh)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TopographyTrailer(benchmark::State& st) {
    quiet_ui();
    const int n = 2000;
    std::string text = std::to_string(n) + " " + std::to_string(n) + " 10\n500000 7000000 800\n" + std::to_string(n) +
                       "*25\n" + std::to_string(n) + "*25\n10*20\nMesh format: 5\nTopography\n";
    char value[32];
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i)
            text.append(value, static_cast<std::size_t>(std::snprintf(value, sizeof value, "%.2f ", 700.0 + (i % 97) * 0.5 + (j % 89) * 0.25)));
        text += '\n';
    }
    const std::string path = folder().file("topo.msh");
    base::write_file_atomic(path, text);
    for (auto _ : st) {
        UBCMeshDefinition mesh;
        std::int32_t status = 0;
        read_ubc_mesh(path, mesh, status);
        if (status != 0 || !mesh.has_topography) st.SkipWithError("the trailer was not read");
    }
    st.counters["nodes"] = static_cast<double>(n + 1) * (n + 1);
}
BENCHMARK(BM_TopographyTrailer)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
