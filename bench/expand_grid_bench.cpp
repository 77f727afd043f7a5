// Timing of EXPUNCOMPGRID on compressed Geosoft grids of 5120 x 5120 4-byte
// reals (100 MiB expanded, noisy enough that the compressed files stay near
// 100 MB) made once in a temporary folder: one grid of zlib blocks and one of
// LZRW1 blocks, 64 rows to a block. The counters give the
// rate of expanded and of compressed bytes in MB/s.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

constexpr int32_t kSide = 5120;
// 5120 rows make 80 blocks, each of 64 x 5120 x 4 = 1310720 bytes before compression.
constexpr int32_t kRowsPerBlock = 64;
constexpr int32_t kElementBytes = 4;
constexpr int32_t kHeaderBytes = 512;
constexpr int32_t kSubBlock = 16384;
constexpr int32_t kTypeLzrw1 = 1;
constexpr int32_t kTypeZlib = 2;
constexpr double kMega = 1e6;
const std::string kMagic("\x0F\x0E\xFF\xFE\x12\x34\x56\x78", 8);
const std::string kMarker("\xC3\xD2\xE1\xF0", 4);

// Appends the bytes as they lie in memory, so the file has the byte order of the machine running
// the benchmark.
void put_i32(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void put_i64(std::string& out, int64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

std::string zlib_block(const char* rows, int32_t length) {
    std::string out = kMagic;
    put_i32(out, kTypeZlib);
    put_i32(out, 0);
    // Room for data that grows when packed: a full block of 1310720 bytes gets 1310720 + 2621 + 64
    // = 1313405.
    std::string packed(static_cast<std::size_t>(length) + length / 500 + 64, '\0');
    // Goes in as the capacity of the buffer and comes back as the packed length, which the substr
    // below uses to cut off the unused tail.
    auto room = static_cast<int32_t>(packed.size());
    if (QOR_COMPRESS(reinterpret_cast<uint8_t*>(packed.data()), &room, reinterpret_cast<const uint8_t*>(rows),
                     &length) != 0) {
        throw std::runtime_error("zlib compression failed");
    }
    return out + packed.substr(0, static_cast<std::size_t>(room));
}

// Unlike the zlib block, which is one packed stream, this one is a chain of sub-blocks, each with
// its own two length words. A full block of 1310720 bytes gives 80 of them.
std::string lzrw1_block(const char* rows, int32_t length) {
    std::string out = kMagic;
    put_i32(out, kTypeLzrw1);
    put_i32(out, 0);
    std::string packed(kSubBlock + 16, '\0');
    for (int32_t at = 0; at < length; at += kSubBlock) {
        int32_t u = std::min(kSubBlock, length - at);
        // Set afresh for each sub-block, because the call replaces the capacity with the packed
        // length.
        auto room = static_cast<int32_t>(packed.size());
        if (QOR_LZRW1_COMPRESS(reinterpret_cast<const uint8_t*>(rows + at), &u,
                               reinterpret_cast<uint8_t*>(packed.data()), &room) != 0) {
            throw std::runtime_error("LZRW1 compression failed");
        }
        put_i32(out, u);
        // The second length word counts the sub-block whole, with both 4-byte length words: 10000
        // packed bytes are recorded as 10008. Data that didn't shrink is stored raw behind the
        // 4-byte marker, so 16384 bytes are recorded as 16396.
        if (room < u) {
            put_i32(out, room + 8);
            out.append(packed.data(), static_cast<std::size_t>(room));
        } else {
            put_i32(out, u + 12);
            out += kMarker;
            out.append(rows + at, static_cast<std::size_t>(u));
        }
    }
    return out;
}

// Measurement noise of a few units in the last digits, so that the blocks
// compress about as poorly as real survey data do.
float noise(int32_t row, int32_t col) {
    // A hash of the position instead of a random generator: the value depends only on row and
    // column, so the grid is the same in each run. Unsigned overflow wraps and is harmless here.
    uint32_t h = static_cast<uint32_t>(row) * 2654435761u ^ static_cast<uint32_t>(col) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    // Gives steps of 0.00001 from 0 up to about 0.99999.
    return static_cast<float>(h % 100000u) * 1e-5f;
}

// The temporary folder and the two compressed grids in it, made once and removed at exit.
class BenchGrids {
public:
    BenchGrids() : folder_("expand-bench") {
        // 26214400 floats, 100 MiB, freed when the constructor ends and so not held while the
        // benchmarks run.
        std::vector<float> values(static_cast<std::size_t>(kSide) * kSide);
        for (int32_t row = 0; row < kSide; ++row)
            for (int32_t col = 0; col < kSide; ++col)
                values[static_cast<std::size_t>(row) * kSide + col] =
                    100.0f * std::sin(row * 0.01f) * std::cos(col * 0.013f) + noise(row, col);
        // Both grids come from the same values, so their timings differ by block type and not by
        // data.
        zlib_ = write(values, "zlib.grd", zlib_block);
        lzrw1_ = write(values, "lzrw1.grd", lzrw1_block);
    }
    const std::string& zlib() const { return zlib_; }
    const std::string& lzrw1() const { return lzrw1_; }
    std::string output() const { return folder_.file("expanded.grd"); }

private:
    using BlockMaker = std::string (*)(const char*, int32_t);

    std::string write(const std::vector<float>& values, const char* name, BlockMaker make) const {
        std::string header(kHeaderBytes, '\0');
        const int32_t words[5] = {kElementBytes | (4 << 8), 2, kSide, kSide, 1};
        const double reals[7] = {25.0, 25.0, 500000.0, 7000000.0, 0.0, 0.0, 1.0};
        std::memcpy(header.data(), words, sizeof words);
        // The reals follow the five words directly, at byte 20. That isn't a multiple of 8, so
        // they are copied as bytes instead of stored through a double pointer. The rest of the
        // header stays zero.
        std::memcpy(header.data() + sizeof words, reals, sizeof reals);
        const int32_t line = kSide * kElementBytes;
        std::vector<std::string> blocks;
        for (int32_t first = 0; first < kSide; first += kRowsPerBlock) {
            const int32_t rows = std::min(kRowsPerBlock, kSide - first);
            // The offset is counted in bytes, because the pointer was cast to char first: block 1
            // starts at 64 x 20480 = 1310720.
            blocks.push_back(make(reinterpret_cast<const char*>(values.data()) + static_cast<std::size_t>(first) * line,
                                  rows * line));
        }
        std::string tables;
        put_i32(tables, 0);
        put_i32(tables, kTypeZlib);
        put_i32(tables, static_cast<int32_t>(blocks.size()));
        put_i32(tables, kRowsPerBlock);
        // The first block follows the header, four 4-byte words and, for each block, an 8-byte
        // offset and a 4-byte size. With 80 blocks that is 512 + 16 + 960 = 1488. All offsets are
        // written before all sizes, so a change to the tables must change this sum too.
        int64_t at = kHeaderBytes + 16 + static_cast<int64_t>(blocks.size()) * 12;
        for (const auto& b : blocks) {
            put_i64(tables, at);
            at += static_cast<int64_t>(b.size());
        }
        for (const auto& b : blocks) put_i32(tables, static_cast<int32_t>(b.size()));
        const std::string path = folder_.file(name);
        std::ofstream out(path, std::ios::binary);
        out << header << tables;
        for (const auto& b : blocks) out << b;
        if (!out) throw std::runtime_error("cannot write the benchmark grid");
        return path;
    }

    // Initialised before the constructor body writes the grids into it; the two strings hold only
    // paths.
    bench_support::TempFolder folder_;
    std::string zlib_;
    std::string lzrw1_;
};

// The grids are made on the first call, which happens while the argument of expand is evaluated
// and so before any timing. Later calls reuse them.
const BenchGrids& grids() {
    static const BenchGrids made;
    return made;
}

void expand(benchmark::State& state, const std::string& in) {
    const std::string out = grids().output();
    int32_t ierr = 0;
    for (auto _ : state) {
        EXPUNCOMPGRID(in.c_str(), static_cast<int32_t>(in.size()), out.c_str(), static_cast<int32_t>(out.size()), &ierr);
        if (ierr != 0) state.SkipWithError("EXPUNCOMPGRID failed");
    }
    // Sizes are taken after the loop, since the output exists only once a grid has been expanded;
    // file_size throws if it is missing.
    const double expanded = static_cast<double>(std::filesystem::file_size(out));
    const double compressed = static_cast<double>(std::filesystem::file_size(in));
    const auto n = static_cast<double>(state.iterations());
    // kIsRate divides by the elapsed time, so the total over all iterations goes in: 105 MB
    // expanded 10 times in 2 seconds shows as 525.
    state.counters["expanded_MB/s"] = benchmark::Counter(n * expanded / kMega, benchmark::Counter::kIsRate);
    state.counters["compressed_MB/s"] = benchmark::Counter(n * compressed / kMega, benchmark::Counter::kIsRate);
    state.counters["compressed_MB"] = compressed / kMega;
}

void BM_expand_zlib(benchmark::State& state) { expand(state, grids().zlib()); }
void BM_expand_lzrw1(benchmark::State& state) { expand(state, grids().lzrw1()); }

} // namespace

// No iteration count is fixed, so the library may call the function several times while it looks
// for one.
BENCHMARK(BM_expand_zlib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_expand_lzrw1)->Unit(benchmark::kMillisecond)->UseRealTime();
