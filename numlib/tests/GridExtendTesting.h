#pragma once
// The grid extension tests' one call: a working grid written from ground
// values, extended through one of the extension routines into out.grd, and
// the output read back in ground order with its file's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridproc/GRDEXT.h"
#include "numlib/tests/GridProcTesting.h"
#include "testsupport/TempDir.h"

namespace gridproc_test {

struct Extended {
    int32_t status = 9;
    gridproc::ExtendResult result;
    std::vector<float> ground; // the output in ground order
    std::string bytes;         // the output file
};

using ExtendRoutine = int32_t (*)(const gridproc::ExtendRequest&, gridproc::ExtendResult&);

// The request that extends the grid of lattice `in`, open as `unit`, to nxout x
// nyout nodes into `outname`.
inline gridproc::ExtendRequest extend_request(const Lattice& in, int32_t unit, int32_t mode, int32_t nxout,
                                              int32_t nyout, int32_t ioff, int32_t joff, int32_t limit,
                                              const std::string& outname) {
    gridproc::ExtendRequest req;
    req.inunit = unit;
    req.kx = in.kx;
    req.nx = in.nx;
    req.ny = in.ny;
    req.extent[0] = in.x0;
    req.extent[2] = in.y0;
    req.dx = in.dx;
    req.dy = in.dy;
    req.nxout = nxout;
    req.nyout = nyout;
    req.ioff = ioff;
    req.joff = joff;
    req.limit = limit;
    req.mode = mode;
    req.outname = outname;
    return req;
}

// Extends the grid of lattice `in` holding `ground` to nxout x nyout nodes, the
// input ioff columns east and joff rows north of the output's origin; `start`
// holds the FILL and NFILL the routine is given.
inline Extended extend_grid(ExtendRoutine routine, const testsupport::TempDir& dir, const Lattice& in,
                            const std::vector<float>& ground, int32_t mode, int32_t nxout, int32_t nyout,
                            int32_t ioff, int32_t joff, int32_t limit, const gridproc::ExtendResult& start) {
    const std::string path = write_grid(dir, "in.grd", in, ground);
    const int32_t unit = gridfile::open_byte_stream(path);
    const gridproc::ExtendRequest req =
        extend_request(in, unit, mode, nxout, nyout, ioff, joff, limit, dir.file("out.grd"));
    Extended e;
    e.result = start;
    e.status = routine(req, e.result);
    gridfile::close_byte_stream(unit);
    if (e.status == 0) {
        Lattice out = in;
        out.nx = nxout;
        out.ny = nyout;
        e.ground = read_ground(req.outname, out);
        e.bytes = testsupport::TempDir::read(req.outname);
    }
    return e;
}

} // namespace gridproc_test
