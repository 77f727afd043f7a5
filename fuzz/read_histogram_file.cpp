// The grid viewer's histogram files (.hst, 16402 bytes: a version word, the
// range as two doubles, 4096 cumulative entries). A refused file must leave
// the caller's histogram as it was; a taken one holds a finite range.
#include <algorithm>
#include <cmath>
#include <memory>

#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"
#include "gridview/data/HistogramFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::main_tree();  // the silent message boxes
    const std::string path = fuzz::write_file("viewer.hst", data, size);
    auto contents = std::make_unique<Tessaly::HistogramFileContents>();
    contents->low = 7.0;
    contents->high = 9.0;
    contents->cumulative.fill(42);
    std::int32_t status = 99;
    {
        fuzz::MemoryBound bound(size);
        Tessaly::read_histogram_file(path, *contents, status);
    }
    fuzz::note("read_histogram_file", status);
    fuzz::check(status == 0 || status == -1, "a status other than 0 or -1");
    if (status == 0) {
        fuzz::check(static_cast<std::int64_t>(size) == Tessaly::kHistogramFileBytes, "a file of another length taken");
        fuzz::check(std::isfinite(contents->low) && std::isfinite(contents->high), "a range that is not finite taken");
    } else {
        const bool untouched = contents->low == 7.0 && contents->high == 9.0 &&
                               std::all_of(contents->cumulative.begin(), contents->cumulative.end(),
                                           [](std::int32_t v) { return v == 42; });
        fuzz::check(untouched, "a refused histogram file changed the histogram");
    }
    return 0;
}
