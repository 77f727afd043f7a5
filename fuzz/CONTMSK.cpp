// CONTMSK, the contour-file mask: the input is a contour file, masked by a
// fixed square (both modes, the mode from the file's length). The output
// file holds a sentinel first: a refused file must leave it as it was.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "quantrel.h"

namespace {

constexpr std::string_view kSentinel = "an older contour file that a refused mask keeps";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<double> table = [] {
        std::vector<double> x{0.0, 100.0, 100.0, 0.0}, y{0.0, 0.0, 100.0, 100.0}, t(25);
        int32_t n = 4;
        const float tol = 1e-6f;
        CNVPOL8(&n, t.data(), x.data(), y.data(), &tol);
        return t;
    }();
    const std::string in = fuzz::write_file("lines.cnt", data, size);
    const std::string out = fuzz::write_file("masked.cnt", kSentinel);
    const int32_t mode = 1 + static_cast<int32_t>(size % 2), n = 4;
    const float tol = 1e-6f;
    int32_t status = 1;
    {
        fuzz::MemoryBound bound(size);
        CONTMSK(in.data(), static_cast<int32_t>(in.size()), out.data(), static_cast<int32_t>(out.size()), &mode, &n,
                table.data(), &tol, &status);
    }
    fuzz::note("CONTMSK", status);
    if (status != 0) {
        bool exists = false;
        fuzz::check(fuzz::read_file(out, &exists) == kSentinel && exists,
                    "a refused contour file (status " + std::to_string(status) + ") changed the output file");
    }
    return 0;
}
