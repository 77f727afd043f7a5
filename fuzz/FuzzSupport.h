#pragma once
// Ground shared by the fuzz targets: a scratch folder of the process for the
// files a reader is handed, the checks a target makes beyond "no crash", and
// the bounds those checks hold.
//
// Every target runs one reader on one input. Besides the sanitizers' own
// reports, a target fails (abort, so libFuzzer keeps the input as a crash) when
//   - the reader's heap grows by more than its bound for the input's size
//     (fixed part plus a multiple of the input's bytes, MemoryBound);
//   - the reader writes a file larger than kFileSizeBound (RLIMIT_FSIZE);
//   - a refused input changed what it must leave alone (the target's own
//     comparison, reported through fail()).
// The time bound is libFuzzer's own -timeout (scripts/fuzz passes 1 second).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// The largest file any reader may write for one input of a few KB.
constexpr long long kFileSizeBound = 64ll << 20;

// The process's scratch folder, made at first use (under /dev/shm where there is
// one, else $TMPDIR or /tmp; ORVELLE_FUZZ_SCRATCH names another parent folder),
// made the current folder and removed at exit. Given as "./": the files the
// targets write are named relative to it, so that no random folder name reaches
// the readers (libFuzzer's mutations draw on the strings they compare).
const std::string& scratch();

// Writes `bytes` to scratch() + name and returns that path.
std::string write_file(const std::string& name, const uint8_t* data, size_t size);
std::string write_file(const std::string& name, std::string_view bytes);
// The whole file, or "" when it cannot be read; `exists` reports which.
std::string read_file(const std::string& path, bool* exists = nullptr);
// Removes scratch() + name (no error when missing).
void remove_file(const std::string& name);

// With ORVELLE_FUZZ_VERBOSE set, prints the reader's status for the input
// (to see whether seeds are taken); otherwise nothing.
void note(const char* reader, long long status);

// Reports what went wrong and aborts: libFuzzer saves the input.
[[noreturn]] void fail(const std::string& what);
inline void check(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

// The heap growth allowed while one input is read: `fixed` bytes plus
// `per_byte` times the input's size. Construct it around the reader's call;
// at destruction it fails the input when the peak of live heap bytes above the
// level at construction exceeded the bound.
class MemoryBound {
public:
    MemoryBound(size_t input_size, size_t fixed = size_t{64} << 20, size_t per_byte = 1024);
    ~MemoryBound();
    MemoryBound(const MemoryBound&) = delete;
    MemoryBound& operator=(const MemoryBound&) = delete;

    // Raises the bound by `bytes`: for a format in which a few bytes declare a
    // large table the reader legitimately fills (a model grid whose columns
    // default, a mesh axis written as one run "n*w"), the target adds what the
    // input declared once the reader has taken it.
    void allow(size_t bytes) { bound_ += bytes; }

private:
    size_t bound_;
};

// Splits an input into parts at a separator line "\n--8<--\n" (the seed files
// of targets that read several files at once are written that way).
std::string_view part(std::string_view input, int index);

} // namespace fuzz
