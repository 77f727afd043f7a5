// The contour-file walk of the contour masks, and CONTMSKOP, CONTMSKG and
// CONTMSKGS: a contour file copied into a new one without the line points where
// a grid has (or lacks) a value, the lines cut where points were dropped. The
// input is walked record by record as the contour-file readers walk it; the
// output is a complete-or-nothing file, so a failure leaves any old file of
// that name as it was and an input is never created.
#include "numlib/gridproc/ContourMask.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/gridproc/SubsetMaskSupport.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "numlib/support/MappedFile.h"
#include "quantrel.h"

namespace gridproc {

namespace {

constexpr float kDroppedMark = kDroppedPoint;
constexpr float kMissingBound = -1.0e30f;
// Shortest run of kept points written as a line of its own.
constexpr int32_t kShortestRun = 5;
constexpr int32_t kSmallRecord = 22;

// A reader of the contour file that stops cleanly wherever the file ends. The
// file is mapped once: its records are many and small, a system call each
// would cost more than the copy.
class RecordInput {
public:
    explicit RecordInput(const std::string& path) : file_(path, true) {
        if (!file_.ok()) throw base::FileError(path, path + ": cannot be opened for reading", errno);
    }
    // Reads `count` bytes; false (nothing consumed) when the file ends first.
    bool take(void* out, std::size_t count) {
        if (!file_.read_at(at_, out, count)) return false;
        at_ += static_cast<std::int64_t>(count);
        return true;
    }
    bool int32(int32_t& v) { return take(&v, 4); }
    // Bytes left after the current position.
    std::int64_t remaining() const { return file_.size() - at_; }

private:
    numlib::MappedFile file_;
    std::int64_t at_ = 0;
};

class RecordOutput {
public:
    explicit RecordOutput(const std::string& path) : file_(path) {}
    void put(const void* data, std::size_t count) {
        file_.write_at(at_, data, count);
        at_ += static_cast<std::int64_t>(count);
    }
    void int32(int32_t v) { put(&v, 4); }
    // One record: payload framed by `lead` before and `trail` after it.
    void record(int32_t lead, const void* payload, std::size_t count, int32_t trail) {
        int32(lead);
        put(payload, count);
        int32(trail);
    }
    void commit() { file_.commit(); }

private:
    gridfile::GridFileWriter file_;
    std::int64_t at_ = 0;
};

// The three integers and the text of a header, line-header or end record.
struct SmallRecord {
    int32_t first = 0;
    int32_t count = 0;
    int32_t label_length = 0;
    char label[10] = {};
};
static_assert(sizeof(SmallRecord) == kSmallRecord + 2);

using Point = ContourPoint;

void write_line(RecordOutput& out, const SmallRecord& head, const Point* points, int32_t n) {
    SmallRecord h = head;
    h.count = n;
    out.record(kSmallRecord, &h, kSmallRecord, kSmallRecord);
    out.record(12 * n, points, static_cast<std::size_t>(12) * static_cast<std::size_t>(n), 12 * n);
}

// Writes the runs of kept points of a line that has some dropped.
void write_runs(RecordOutput& out, const SmallRecord& head, const std::vector<Point>& points) {
    const int32_t n = static_cast<int32_t>(points.size());
    int32_t i = 0;
    while (i < n) {
        if (points[static_cast<std::size_t>(i)].g < kMissingBound) {
            ++i;
            continue;
        }
        int32_t j = i + 1;
        while (j < n && points[static_cast<std::size_t>(j)].g > kMissingBound) ++j;
        if (j - i >= kShortestRun) write_line(out, head, points.data() + i, j - i);
        i = j + 1; // the point that ended the run is not kept
    }
}

} // namespace

int32_t mask_contours(const std::string& inname, const std::string& outname, const ContourPointTest& test) {
    try {
        RecordInput in(inname);
        RecordOutput out(outname);
        // Offsets of the point coordinates: the extent's minimum for a float64
        // extent, none for the older float32 one.
        bool offsets = true;
        double xmin = 0.0, ymin = 0.0;
        std::vector<Point> points;
        for (;;) {
            int32_t lead = 0;
            if (!in.int32(lead)) break;
            SmallRecord head;
            int32_t trail = 0;
            if (!in.take(&head, kSmallRecord) || !in.int32(trail)) break;
            if (head.count >= 1) {
                // A point record the file cannot hold ends the walk as a file
                // ending inside it does, before any room is taken for it.
                if (12 * static_cast<std::int64_t>(head.count) + 8 > in.remaining()) break;
                int32_t point_lead = 0, point_trail = 0;
                points.resize(static_cast<std::size_t>(head.count));
                if (!in.int32(point_lead) || !in.take(points.data(), points.size() * sizeof(Point)) ||
                    !in.int32(point_trail))
                    break;
                const int32_t dropped = test(points, offsets, xmin, ymin);
                if (dropped == 0) {
                    out.record(kSmallRecord, &head, kSmallRecord, kSmallRecord);
                    out.record(point_lead, points.data(), points.size() * sizeof(Point), point_trail);
                } else if (dropped < head.count) {
                    write_runs(out, head, points);
                }
            } else if (head.count == 0) {
                out.record(lead, &head, kSmallRecord, trail);
                int32_t extent_lead = 0;
                if (!in.int32(extent_lead)) break;
                if (extent_lead == 16) {
                    float e[4];
                    int32_t extent_trail = 0;
                    if (!in.take(e, sizeof e) || !in.int32(extent_trail)) break;
                    offsets = false;
                    out.record(extent_lead, e, sizeof e, extent_trail);
                } else {
                    double e[4];
                    int32_t extent_trail = 0;
                    if (!in.take(e, sizeof e) || !in.int32(extent_trail)) break;
                    offsets = true;
                    xmin = e[0];
                    ymin = e[2];
                    out.record(extent_lead, e, sizeof e, extent_trail);
                }
            } else {
                out.record(lead, &head, kSmallRecord, trail);
                break;
            }
        }
        try {
            out.commit();
        } catch (const base::FileError&) {
            return kOutputUnwritable;
        }
        return kDone;
    } catch (const base::FileError& e) {
        return e.path() == std::filesystem::path(inname) ? kInputUnreadable : kOutputUnwritable;
    } catch (const base::ShortRead&) {
        return kInputUnreadable;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

bool is_existing_file(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

namespace {

int32_t grid_contour_mask(int32_t op, const std::string& inname, const std::string& outname,
                          const std::string& gridname, const int32_t* ihdr, const double* rhdr, int32_t& status) {
    if (inname.empty() || outname.empty() || gridname.empty()) return kRefused;
    if (!is_existing_file(inname)) return kInputUnreadable;
    const int32_t nx = ihdr[kICols];
    const int32_t ny = ihdr[kIRows];
    if (!holds_working_grid_values(gridname, nx, ny)) return kInputUnreadable;
    std::vector<float> grid;
    try {
        grid.resize(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
        const gridfile::GridFileReader file(gridname);
        file.read_at(gridfile::kGeosoftHeaderBytes, grid.data(), grid.size() * sizeof(float));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const base::FileError&) {
        return kInputUnreadable;
    } catch (const base::ShortRead&) {
        return kInputUnreadable;
    }
    const double dummy = rhdr[kRDummy];
    const double t = static_cast<double>(dummy_tolerance(dummy));
    const double low = rhdr[kRDisplayMin];
    const double high = rhdr[kRDisplayMax];
    std::vector<double> xs, ys;
    std::vector<float> values;
    int32_t last_status = 0;
    const int32_t result =
        mask_contours(inname, outname, [&](std::vector<Point>& points, bool offsets, double xmin, double ymin) {
            const int32_t n = static_cast<int32_t>(points.size());
            xs.resize(points.size());
            ys.resize(points.size());
            values.assign(points.size(), kDroppedMark);
            for (std::size_t k = 0; k < points.size(); ++k) {
                xs[k] = offsets ? xmin + static_cast<double>(points[k].x) : static_cast<double>(points[k].x);
                ys[k] = offsets ? ymin + static_cast<double>(points[k].y) : static_cast<double>(points[k].y);
            }
            GEOVAL(grid.data(), ihdr, rhdr, &n, xs.data(), ys.data(), values.data(), &last_status);
            int32_t dropped = 0;
            for (std::size_t k = 0; k < points.size(); ++k) {
                const double v = static_cast<double>(values[k]);
                const double off = std::fabs(v - dummy);
                bool drop;
                switch (op) {
                case 1: drop = off > t; break;
                case 2: drop = off < t || v < low; break;
                case 3: drop = off < t || v > high; break;
                default: drop = off < t; break;
                }
                if (drop) {
                    points[k].g = kDroppedMark;
                    ++dropped;
                }
            }
            return dropped;
        });
    status = last_status;
    return result;
}

} // namespace

} // namespace gridproc

extern "C" {

QUANTREL_API void CONTMSKOP(const int32_t* op, const char* inname, int32_t inname_length, const char* outname,
                            int32_t outname_length, const char* gridname, int32_t gridname_length,
                            const int32_t* ihdr, const double* rhdr, int32_t* status) {
    int32_t sampler = 0;
    const int32_t result = numlib::guarded([&] {
        return gridproc::grid_contour_mask(*op, numlib::fixed_text_in(inname, inname_length),
                                           numlib::fixed_text_in(outname, outname_length),
                                           numlib::fixed_text_in(gridname, gridname_length), ihdr, rhdr, sampler);
    });
    // A failure of the routine's own wins; otherwise the sampler's last status stands.
    *status = result != gridproc::kDone ? result : sampler;
}

QUANTREL_API void CONTMSKG(const char* inname, int32_t inname_length, const char* outname, int32_t outname_length,
                           const char* gridname, int32_t gridname_length, const int32_t* ihdr, const double* rhdr,
                           int32_t* status) {
    const int32_t op = 0;
    CONTMSKOP(&op, inname, inname_length, outname, outname_length, gridname, gridname_length, ihdr, rhdr, status);
}

QUANTREL_API void CONTMSKGS(const char* inname, int32_t inname_length, const char* outname, int32_t outname_length,
                            const char* gridname, int32_t gridname_length, const int32_t* ihdr, const float* rhdr,
                            int32_t* status) {
    const auto wide = gridproc::widen_header(rhdr);
    const int32_t op = 0;
    CONTMSKOP(&op, inname, inname_length, outname, outname_length, gridname, gridname_length, ihdr, wide.data(),
              status);
}

} // extern "C"
