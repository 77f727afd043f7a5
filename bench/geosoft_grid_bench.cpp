// Timing of the whole-grid routines on an 8192 x 8192 working grid (256 MiB of
// 4-byte reals) written by GEOOUT into a temporary folder: GEOFLIP (the quarter
// turn) and GEOTRIM (a 64-node empty border cut away), beside a plain copy of
// the same file (without the flush to disk that the routines make before they
// rename their output into place) as a floor for any rewrite of the grid.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

constexpr int32_t kSide = 8192;
constexpr int32_t kBorder = 64;
constexpr float kDummy = -1e32f;

// The temporary folder and the grid in it, made once and removed at exit.
class BenchGrid {
public:
    BenchGrid() : folder_("geosoft-bench") {
        input_ = folder_.file("input.grd");

        std::vector<float> data(static_cast<std::size_t>(kSide) * kSide, kDummy);
        for (int32_t row = kBorder; row < kSide - kBorder; ++row)
            for (int32_t col = kBorder; col < kSide - kBorder; ++col)
                data[static_cast<std::size_t>(row) * kSide + col] = static_cast<float>((row * 31 + col * 17) % 1000);
        bench_support::write_working_grid(input_, kSide, data, 500000.0, 7000000.0, 25.0);
    }
    const std::string& input() const { return input_; }
    std::string output(const char* name) const { return folder_.file(name); }
    int64_t bytes() const { return static_cast<int64_t>(std::filesystem::file_size(input_)); }

private:
    bench_support::TempFolder folder_;
    std::string input_;
};

const BenchGrid& grid() {
    static const BenchGrid made;
    return made;
}

void BM_geoflip(benchmark::State& state) {
    const std::string in = grid().input();
    const std::string out = grid().output("flipped.grd");
    for (auto _ : state) GEOFLIP(in.c_str(), static_cast<int32_t>(in.size()), out.c_str(), static_cast<int32_t>(out.size()));
    state.SetBytesProcessed(state.iterations() * grid().bytes());
}

void BM_geotrim(benchmark::State& state) {
    const std::string in = grid().input();
    const std::string out = grid().output("trimmed.grd");
    int32_t ierr = 0;
    for (auto _ : state) {
        GEOTRIM(in.c_str(), static_cast<int32_t>(in.size()), out.c_str(), static_cast<int32_t>(out.size()), &ierr);
        if (ierr != 0) state.SkipWithError("GEOTRIM failed");
    }
    state.SetBytesProcessed(state.iterations() * grid().bytes());
}

void BM_file_copy(benchmark::State& state) {
    const std::string out = grid().output("copied.grd");
    for (auto _ : state)
        std::filesystem::copy_file(grid().input(), out, std::filesystem::copy_options::overwrite_existing);
    state.SetBytesProcessed(state.iterations() * grid().bytes());
}

BENCHMARK(BM_geoflip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_geotrim)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_file_copy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
