// Timing of the AVI writer: 1000 frames of 1280 x 720 (24-bit DIB rows, 2.76 GB)
// written through AviWriter from frames in memory, and beside it, in the same
// folder, ffmpeg copying the same frames from a raw bgr24 file into an
// uncompressed AVI (`-f rawvideo -pix_fmt bgr24 -s 1280x720 -i raw -c:v rawvideo
// out.avi`). "ratio" is our time over ffmpeg's (run with
// --benchmark_repetitions=3 for medians). Each write starts after a sync, from
// no dirty pages, and its file is removed before the next, so that neither pays
// for the other's write-back.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/view3d/AviWriter.h"
#include "bench/BenchSupport.h"

namespace {

constexpr std::int32_t kWidth = 1280, kHeight = 720, kFrames = 1000, kRate = 25;
// Distinct frames the writer cycles through: more bytes than the caches hold.
constexpr int kDistinctFrames = 25;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kWidth) * 3 * kHeight;  // rows of 3840 bytes: no padding

// Frame k: a gradient that moves with k, as a turning model would change it.
std::vector<std::uint8_t> frame(int k) {
    std::vector<std::uint8_t> pixels(kFrameBytes);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * kWidth + x) * 3;
            p[0] = static_cast<std::uint8_t>(x + 3 * k);
            p[1] = static_cast<std::uint8_t>(y + 5 * k);
            p[2] = static_cast<std::uint8_t>((x ^ y) + k);
        }
    return pixels;
}

// The frames in memory and, for the peer, the same 1000 frames as one raw file,
// made once for every repetition.
struct Inputs {
    bench_support::TempFolder folder{"avi-writer-bench"};
    std::vector<std::vector<std::uint8_t>> frames;
    std::string raw = folder.file("frames.raw");
    bool ready = false;
    Inputs() {
        for (int k = 0; k < kDistinctFrames; ++k) frames.push_back(frame(k));
        std::FILE* out = std::fopen(raw.c_str(), "wb");
        for (int k = 0; out != nullptr && k < kFrames; ++k)
            std::fwrite(frames[static_cast<std::size_t>(k % kDistinctFrames)].data(), 1, kFrameBytes, out);
        ready = out != nullptr && std::fclose(out) == 0;
    }
};

void BM_AviWriter1000Frames(benchmark::State& state) {
    if (!bench_support::have_program("ffmpeg")) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    static Inputs inputs;
    if (!inputs.ready) {
        state.SkipWithError("cannot write the raw frames");
        return;
    }
    const auto& frames = inputs.frames;
    const std::string ours_path = inputs.folder.file("ours.avi");
    const std::string peer_path = inputs.folder.file("peer.avi");
    const std::string peer = "ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s 1280x720 -r 25 -i '" + inputs.raw +
                             "' -c:v rawvideo '" + peer_path + "'";
    // One untimed run of the peer: the raw file and ffmpeg are in the page cache,
    // and each timed write follows the removal of a file as large as its own (the
    // memory a writer finds free does not depend on which runs first).
    bench_support::run_quietly(peer);
    std::filesystem::remove(peer_path);
    double ours = 0.0, theirs = 0.0;
    bool failed = false;
    for (auto _ : state) {
        std::filesystem::remove(ours_path);
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        view3d::AviWriter writer;
        bool ok = writer.open(ours_path, kWidth, kHeight, kRate);
        for (int k = 0; ok && k < kFrames; ++k)
            ok = writer.write_frame(frames[static_cast<std::size_t>(k % kDistinctFrames)].data(), kFrameBytes);
        ok = ok && writer.finish();
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::filesystem::remove(ours_path);
        std::filesystem::remove(peer_path);
        ::sync();
        const double peer_seconds = bench_support::seconds_of_quiet_run(peer);
        theirs += peer_seconds;
        std::filesystem::remove(peer_path);
        if (!ok || peer_seconds == 0.0) failed = true;
    }
    if (failed) {
        state.SkipWithError("a write failed");
        return;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["s_ours"] = ours / runs;
    state.counters["s_ffmpeg"] = theirs / runs;
    state.counters["MB_per_s"] = static_cast<double>(kFrameBytes) * kFrames / (ours / runs) / 1e6;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_AviWriter1000Frames)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
