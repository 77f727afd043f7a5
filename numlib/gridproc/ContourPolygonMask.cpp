// CONTMSK: a contour file copied into a new one without the line points
// inside (or outside) a polygon edge table, the lines cut where points were
// dropped (the walk is ContourMask.h's).
#include <vector>

#include "numlib/gridproc/ContourMask.h"
#include "numlib/gridproc/GridPolygonMask.h"
#include "numlib/gridproc/SubsetMaskSupport.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {

int32_t polygon_contour_mask(const std::string& inname, const std::string& outname, int32_t mode, int32_t n,
                             const double* table, float tol) {
    if (inname.empty() || outname.empty()) return kRefused;
    if (!is_existing_file(inname)) return kInputUnreadable;
    // INPOLY's logical answer is -1 inside, 0 outside; a point goes when it is 1 - MODE.
    const int32_t drop_answer = 1 - mode;
    // Absolute coordinates are tested through an edge index by bands of y,
    // which answers as INPOLY8 does.
    const PointPolygonTest test(n, table, tol);
    return mask_contours(inname, outname, [&](std::vector<ContourPoint>& points, bool offsets, double xmin, double ymin) {
        int32_t dropped = 0;
        for (ContourPoint& p : points) {
            int32_t answer;
            if (offsets) {
                const double x = xmin + static_cast<double>(p.x);
                const double y = ymin + static_cast<double>(p.y);
                answer = test.inside(x, y) ? -1 : 0;
            } else {
                answer = INPOLY(&p.x, &p.y, &n, table, &tol);
            }
            if (answer == drop_answer) {
                p.g = kDroppedPoint;
                ++dropped;
            }
        }
        return dropped;
    });
}

} // namespace

} // namespace gridproc

extern "C" {

QUANTREL_API void CONTMSK(const char* inname, int32_t inname_length, const char* outname, int32_t outname_length,
                          const int32_t* mode, const int32_t* n, const double* table, const float* tol,
                          int32_t* status) {
    *status = numlib::guarded([&] {
        return gridproc::polygon_contour_mask(numlib::fixed_text_in(inname, inname_length),
                                              numlib::fixed_text_in(outname, outname_length), *mode, *n, table, *tol);
    });
}

} // extern "C"
