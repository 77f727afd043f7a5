// APPEND_GRID_FILE: rows of the input grid, their nodes from the padded
// transform result at (column + IOFF, row + JOFF), plus the plane a0 + bx x +
// by y where the trend is added back (x = (column - 1) dx, y = (row - 1) dy for
// storage sense 1, (NY - row + 1) dy otherwise, as the plane was taken off).
#include "numlib/gridproc/APPEND_GRID_FILE.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridproc/GRID_DETREND_PLANE.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/OutputGrid.h"
#include "numlib/gridproc/PositionedIo.h"

namespace gridproc {

namespace {

constexpr std::int64_t kHeaderBytes = 512;
constexpr std::int64_t kZminOffset = 160; // 0-based byte of IZMIN
constexpr std::int64_t kZmaxOffset = 164;
constexpr std::int64_t kZvarOffset = 176;

// The header of a new output: the working-grid header with every statistic DUMMY.
std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes> new_header(const AppendGridRequest& r) {
    gridfile::GeosoftHeader h;
    h.ne = r.nx;
    h.nv = r.ny;
    h.kx = r.kx;
    h.de = r.dx;
    h.dv = r.dy;
    h.x0 = r.extent[0];
    h.y0 = r.extent[2];
    h.zmin = h.zmax = h.zmed = h.zmean = r.dummy;
    auto bytes = gridfile::geosoft_header_bytes(h);
    const double zvar = r.dummy;
    std::memcpy(bytes.data() + kZvarOffset, &zvar, 8);
    return bytes;
}

} // namespace

int32_t append_grid_file(const AppendGridRequest& req, float& zmin, float& zmax) {
    if (req.nx < 1 || req.ny < 1 || req.ioff < 0 || req.joff < 0 || req.ioff + req.nx > req.nxpad ||
        req.joff + req.ny > req.nypad)
        return kArgumentsRefused;
    const int32_t nx = req.nx, ny = req.ny;
    // The output: rows into an existing grid in append mode (its header kept),
    // otherwise a new grid under a temporary name, renamed when complete.
    std::error_code ec;
    const bool into_existing = req.append != 0 && std::filesystem::exists(req.outname, ec);
    std::optional<OutputGrid> grid;
    int fd = -1;
    struct Closer {
        int& fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};
    if (into_existing) {
        fd = ::open(req.outname.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return kFirstOutputFailed;
    } else {
        grid.emplace(req.outname);
        if (grid->create(gridfile::GeosoftHeader{}) != kDone) return kFirstOutputFailed;
        const auto header = new_header(req);
        if (!grid->write_at(0, header.data(), header.size())) return kOutputWriteFailed;
    }
    auto write_at = [&](std::int64_t pos, const void* data, std::size_t count) {
        if (grid) return grid->write_at(pos, data, count);
        return pwrite_all(fd, data, count, pos);
    };

    std::vector<float> row(static_cast<std::size_t>(nx)), pad(static_cast<std::size_t>(req.nxpad));
    zmin = 1.0e30f;
    zmax = -1.0e30f;
    const bool add_trend = req.trend == 1 && req.filter != kFilterWithoutTrend;
    for (int32_t r = 1; r <= ny; ++r) {
        const std::int64_t pos = gridfile::GRID_ELEMENT_POSITION(req.kx, int32_t(kHeaderBytes), 4, nx, ny, r, 1);
        const std::int64_t pad_pos =
            gridfile::GRID_ELEMENT_POSITION(req.kx, int32_t(kHeaderBytes), 4, req.nxpad, req.nypad, r + req.joff, 1);
        if (!gridfile::read_bytes_at(req.inunit, pos, row.data(), row.size() * 4) ||
            !gridfile::read_bytes_at(req.padunit, pad_pos, pad.data(), pad.size() * 4))
            return kInputShort;
        const double y = plane_y(req.kx, r, ny, req.dy);
        for (int32_t j = 1; j <= nx; ++j) {
            float& v = row[std::size_t(j - 1)];
            if (!(v > kDummyBound) && req.keep_dummy < 0) continue;
            v = pad[std::size_t(j - 1 + req.ioff)];
            if (add_trend)
                v = static_cast<float>(double(v) + double(req.a0) + double(req.by) * y +
                                       double(req.bx) * req.dx * (j - 1));
            if (v > kDummyBound) {
                zmin = std::min(zmin, v);
                zmax = std::max(zmax, v);
            }
        }
        if (!write_at(pos - 1, row.data(), row.size() * 4)) return kOutputWriteFailed;
    }
    if (!grid) return kDone;
    if (req.append == 0 && (!grid->write_at(kZminOffset, &zmin, 4) || !grid->write_at(kZmaxOffset, &zmax, 4)))
        return kOutputWriteFailed;
    return grid->commit() ? kDone : kOutputWriteFailed;
}

} // namespace gridproc
