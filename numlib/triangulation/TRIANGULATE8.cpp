// TRIANGULATE8 and TRIANGULATE (see TRIANGULATE8.h). The run:
//   1. the log's parameter lines;
//   2. a counting pass over the point file and, with at least 3 points, a
//      storing pass into arrays of exactly that size;
//   3. the points put in increasing order of their value (REORDR8), points at
//      the place of an earlier point dropped, and, when the first three are
//      collinear, the first exchanged with the first later point that is not
//      collinear with the second and third;
//   4. TRMESH8, the values riding along as the companion array;
//   5. INTTRI8 at every node, row by row from Y0, each location starting from
//      the node the previous one found;
//   6. GEOOUT.
#include "numlib/triangulation/TRIANGULATE8.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "base/FortranFormat.h"
#include "numlib/gridfile/GeoOut.h"
#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/support/FixedText.h"
#include "numlib/triangulation/GriddingLog.h"
#include "numlib/triangulation/GriddingOutput.h"
#include "numlib/triangulation/INTTRI.h"
#include "numlib/triangulation/REORDR.h"

namespace triangulation {

namespace {

// The value of a blank node in the grid array, whatever the caller's dummy.
constexpr float kBlankNode = -1.0e32f;

std::string two_values(double a, double b) { return base::format_F(a, 12, 4) + base::format_F(b, 12, 4); }

// Point K at the place of point 1 (X, Y and Z).
void exchange_points(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z, size_t k) {
    std::swap(x[0], x[k]);
    std::swap(y[0], y[k]);
    std::swap(z[0], z[k]);
}

// Drops every point at exactly the place of an earlier point (in the current
// order), keeping the order of the rest; returns the number kept. ORDER and
// DROPPED are work arrays of N integers.
int32_t drop_coincident_points(int32_t n, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                               int32_t* order, int32_t* dropped) {
    std::iota(order, order + n, 0);
    std::sort(order, order + n, [&](int32_t a, int32_t b) {
        if (x[a] != x[b]) return x[a] < x[b];
        if (y[a] != y[b]) return y[a] < y[b];
        return a < b;
    });
    // Mark the later members of each run of one place (no coordinate here is NaN).
    std::fill(dropped, dropped + n, 0);
    for (int32_t i = 1; i < n; ++i) {
        const int32_t a = order[i - 1];
        const int32_t b = order[i];
        if (x[a] == x[b] && y[a] == y[b]) dropped[b] = 1;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (dropped[i]) continue;
        x[kept] = x[i];
        y[kept] = y[i];
        z[kept] = z[i];
        ++kept;
    }
    return kept;
}

bool collinear(const std::vector<double>& x, const std::vector<double>& y, size_t a, size_t b, size_t c) {
    return LEFT_OF_LINE8(x[a], y[a], x[b], y[b], x[c], y[c]) && LEFT_OF_LINE8(x[b], y[b], x[a], y[a], x[c], y[c]);
}

} // namespace

int64_t READ_POINT_FILE(ChannelDataFile& file, const PointFilter& filter, PointStore* store) {
    file.rewind();
    const size_t channel = static_cast<size_t>(filter.zchan - 1);
    int64_t count = 0;
    ChannelRecord record;
    while (file.next(record)) {
        if (store && count >= store->limit) break;
        float value = record.channels[channel];
        if (value == filter.dummy) continue;
        if (!(record.x >= filter.xmin && record.x <= filter.xmax)) continue;
        if (!(record.y >= filter.ymin && record.y <= filter.ymax)) continue;
        if (!transform_value(filter.transform, value)) continue;
        if (store) {
            store->x[count] = record.x;
            store->y[count] = record.y;
            store->z[count] = value;
            store->zmin = std::min(store->zmin, value);
            store->zmax = std::max(store->zmax, value);
        }
        ++count;
    }
    return count;
}

int32_t TRIANGULATE_WORK(const TriangulationGridding& run, float& zmin, float& zmax) {
    using base::format_F;
    using base::format_I;
    // 1. The parameters.
    GriddingLog log;
    log.open(kTriangulationLogName);
    log.line(" X origin " + format_F(run.x0, 12, 2));
    log.line(" Y origin " + format_F(run.y0, 14, 2));
    log.line(" X cell size " + format_F(run.dx, 12, 4));
    log.line(" Y cell size " + format_F(run.dy, 12, 4));
    log.line(" Num columns  " + format_I(run.nx, 6));
    log.line(" Num rows  " + format_I(run.ny, 6));
    log.line(" Z channel " + format_I(run.zchan, 6));
    log.line(" Max channel " + format_I(run.nchan, 6));
    log.line(" null data " + format_F(run.dummy, 12, 3));

    // 2. The points: counted, then stored. A record without channel ZCHAN, an
    // empty lattice or a file that cannot be read gives no point.
    PointFilter filter;
    filter.zchan = run.zchan;
    filter.dummy = run.dummy;
    filter.transform = run.transform;
    filter.xmin = run.x0;
    filter.xmax = run.x0 + static_cast<double>(run.nx - 1) * run.dx;
    filter.ymin = run.y0;
    filter.ymax = run.y0 + static_cast<double>(run.ny - 1) * run.dy;
    const std::string datafile = numlib::fixed_text_in(run.datafile.data(), static_cast<int32_t>(run.datafile.size()));
    std::unique_ptr<ChannelDataFile> file = ChannelDataFile::open(datafile, run.xytype, run.nchan);
    log.line(" readbindata : " + run.datafile);
    const bool usable = file && run.zchan >= 1 && run.zchan <= run.nchan && run.nx >= 1 && run.ny >= 1;
    const int64_t count = usable ? READ_POINT_FILE(*file, filter, nullptr) : 0;
    log.line(" num data : " + format_I(count, 8));
    if (count < 3 || count > kMaxNodes) return kGriddingFailed;

    std::vector<double> x, y, z;
    std::vector<int32_t> list, lptr, lend;
    try {
        x.resize(static_cast<size_t>(count));
        y.resize(static_cast<size_t>(count));
        z.resize(static_cast<size_t>(count));
        list.resize(static_cast<size_t>(list_capacity(count)));
        lptr.resize(list.size());
        lend.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return kGriddingFailed;
    }
    PointStore store;
    store.x = x.data();
    store.y = y.data();
    store.z = z.data();
    store.limit = count;
    int32_t n = static_cast<int32_t>(READ_POINT_FILE(*file, filter, &store));
    file.reset();
    log.line(" num data : " + format_I(n, 8));
    log.line(" zmin,zmax : " + two_values(store.zmin, store.zmax));
    if (n < 3) return kGriddingFailed; // the file shrank between the passes

    // 3. Increasing values; one point per place; a first triangle with area.
    REORDR8(n, 3, OneBased<double>(z.data(), n), OneBased<double>(x.data(), n), OneBased<double>(y.data(), n),
            IndexView(lend.data(), n));
    n = drop_coincident_points(n, x, y, z, lptr.data(), list.data());
    if (n >= 3 && collinear(x, y, 0, 1, 2)) {
        log.line(" first point : " + two_values(x[0], y[0]));
        log.line(" second point : " + two_values(x[1], y[1]));
        log.line(" third point : " + two_values(x[2], y[2]));
        for (size_t k = 3; k < static_cast<size_t>(n); ++k) {
            if (!collinear(x, y, k, 1, 2)) {
                exchange_points(x, y, z, k);
                break;
            }
        }
    }

    // 4. The triangulation (no coincident nodes are left, so only a failure stops it).
    if (n < 3) return kGriddingFailed;
    int32_t lnew = 0;
    int32_t status = kTriangulationOk;
    TRMESH8(&n, x.data(), y.data(), z.data(), list.data(), lptr.data(), lend.data(), &lnew, &status);
    if (status != kTriangulationOk) return kGriddingFailed;

    // 5. The nodes. The walks read the triangulation in the packed layout
    // (each node's coordinates and LEND in one record, each entry's LIST and
    // LPTR side by side): the same structure, so the same
    // walks, with fewer memory lines touched. The caller-layout lists are
    // released once copied.
    std::vector<float> grid;
    std::vector<NodeRecord<double>> node_records;
    std::vector<ListEntry> entry_pairs;
    try {
        grid.resize(static_cast<size_t>(run.nx) * static_cast<size_t>(run.ny));
        node_records.resize(static_cast<size_t>(n));
        entry_pairs.resize(static_cast<size_t>(lnew - 1));
    } catch (const std::bad_alloc&) {
        return kGriddingFailed;
    }
    for (size_t k = 0; k < node_records.size(); ++k) node_records[k] = NodeRecord<double>{x[k], y[k], lend[k]};
    for (size_t p = 0; p < entry_pairs.size(); ++p) entry_pairs[p] = ListEntry{list[p], lptr[p]};
    std::vector<int32_t>().swap(list);
    std::vector<int32_t>().swap(lptr);
    std::vector<int32_t>().swap(lend);
    std::vector<double>().swap(x);
    std::vector<double>().swap(y);
    const PackedMesh<double> mesh{OneBased<NodeRecord<double>>(node_records.data(), n),
                                  OneBased<ListEntry>(entry_pairs.data(), static_cast<std::ptrdiff_t>(entry_pairs.size()))};
    // Blank nodes are handed to GEOOUT as its dummy, so that they are written as
    // the grid's null under every value transform.
    const float out_dummy = std::isfinite(run.dummy) ? run.dummy : kBlankNode;
    const OneBased<const double> values(z.data(), n);
    const double radius = run.radius;
    const auto near_a_vertex = [&](double px, double py, int32_t i1, int32_t i2, int32_t i3) {
        for (const int32_t k : {i1, i2, i3}) {
            const double ex = mesh.x(k) - px;
            const double ey = mesh.y(k) - py;
            if (std::sqrt(ex * ex + ey * ey) < radius) return true;
        }
        return false;
    };
    int32_t ist = 1;
    float* node = grid.data();
    for (int32_t j = 1; j <= run.ny; ++j) {
        const double py = run.y0 + static_cast<double>(j - 1) * run.dy;
        for (int32_t i = 1; i <= run.nx; ++i, ++node) {
            const double px = run.x0 + static_cast<double>(i - 1) * run.dx;
            int32_t i1 = 0, i2 = 0, i3 = 0;
            double pz = 0.0;
            // A node outside the hull is blank whatever its extrapolated value, so
            // the walk along the hull is skipped.
            const int32_t located = interpolate_linear<double>(mesh, n, px, py, values, ist, i1, i2, i3, pz, false);
            const bool blank = located != kInsideHull || (radius > 0.0 && !near_a_vertex(px, py, i1, i2, i3));
            *node = blank ? out_dummy : static_cast<float>(pz);
        }
    }

    // 6. The grid file.
    gridfile::GeoOutRequest request;
    // The name before the first NUL, without trailing blanks; "outfile.grd" when
    // that has fewer than 2 characters.
    const std::string name = gridfile::output_grid_name(
        numlib::fixed_text_in(run.outfile.data(), static_cast<int32_t>(run.outfile.size())));
    request.name = numlib::fixed_text_in(name.data(), static_cast<int32_t>(name.size()));
    request.source = gridfile::kGeoOutRowsFromSouth;
    request.ne = run.nx;
    request.nv = run.ny;
    request.data = grid.data();
    request.kx = run.kx;
    request.x0 = run.x0;
    request.y0 = run.y0;
    request.de = run.dx;
    request.dv = run.dy;
    request.dummy = out_dummy;
    request.transform = run.transform;
    return write_grid_with_range(request, zmin, zmax);
}

} // namespace triangulation

namespace {

std::string passed_text(const char* text, int32_t length) {
    return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

} // namespace

extern "C" {

QUANTREL_API void TRIANGULATE8(const char* outfile, int32_t outfile_length, const double* x0, const double* y0,
                               const double* dx, const double* dy, const int32_t* nx, const int32_t* ny,
                               const float* radius, const char* datafile, int32_t datafile_length,
                               const int32_t* zchan, const float* dummy, const int32_t* nchan,
                               const int32_t* xytype, const int32_t* transform, const int32_t* kx, float* zmin,
                               float* zmax, int32_t* ier) {
    *ier = numlib::guarded(
        [&] {
            triangulation::TriangulationGridding run;
            run.outfile = passed_text(outfile, outfile_length);
            run.datafile = passed_text(datafile, datafile_length);
            run.x0 = *x0;
            run.y0 = *y0;
            run.dx = *dx;
            run.dy = *dy;
            run.nx = *nx;
            run.ny = *ny;
            run.radius = *radius;
            run.zchan = *zchan;
            run.dummy = *dummy;
            run.nchan = *nchan;
            run.xytype = *xytype;
            run.transform = *transform;
            run.kx = *kx;
            return triangulation::TRIANGULATE_WORK(run, *zmin, *zmax);
        },
        triangulation::kGriddingFailed);
}

QUANTREL_API void TRIANGULATE(const char* outfile, int32_t outfile_length, const float* x0, const float* y0,
                              const float* dx, const float* dy, const int32_t* nx, const int32_t* ny,
                              const float* radius, const char* datafile, int32_t datafile_length,
                              const int32_t* zchan, const float* dummy, const int32_t* nchan,
                              const int32_t* transform, const int32_t* kx, float* zmin, float* zmax, int32_t* ier) {
    const double wide_x0 = *x0, wide_y0 = *y0, wide_dx = *dx, wide_dy = *dy;
    const int32_t four_byte_coordinates = 0;
    TRIANGULATE8(outfile, outfile_length, &wide_x0, &wide_y0, &wide_dx, &wide_dy, nx, ny, radius, datafile,
                 datafile_length, zchan, dummy, nchan, &four_byte_coordinates, transform, kx, zmin, zmax, ier);
}

} // extern "C"
