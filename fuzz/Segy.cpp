// READ_SEGY_TRACES, the SEG-Y trace reader. The input's first 8 bytes choose
// the call (sample format, integer mode, start, gap, bytes before and after
// each trace, samples and traces, each small); the rest is the file. The
// arrays are sized as the caller declares them, so any write past them is a
// sanitizer report.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "quantrel.h"

namespace {

constexpr int32_t kFormats[] = {1, 7, -1, -7, 2, -2, 3, -3, 4, -4, 5};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const int32_t format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
    const int32_t mode = data[1] % 4;
    const int32_t start = data[2] % 4 == 0 ? 0 : data[2];
    const int32_t gap = data[3] % 64;
    const int32_t before = data[4] % 64, after = data[5] % 64;
    const int32_t nsamp = data[6] % 64, ntraces = data[7] % 32;
    const std::string file = fuzz::write_file("traces.sgy", data + 8, size - 8);
    std::vector<float> values(static_cast<size_t>(nsamp) * ntraces + 1);
    std::vector<int16_t> ivalues(static_cast<size_t>(nsamp) * ntraces + 1);
    std::vector<float> range(2 * static_cast<size_t>(ntraces) + 1);
    int32_t ierr = 0;
    fuzz::MemoryBound bound(size);
    READ_SEGY_TRACES(file.data(), static_cast<int32_t>(file.size()), &format, &mode, &start, &gap, &before, &after,
                     &nsamp, &ntraces, values.data(), ivalues.data(), range.data(), &ierr);
    fuzz::note("READ_SEGY_TRACES", ierr);
    return 0;
}
