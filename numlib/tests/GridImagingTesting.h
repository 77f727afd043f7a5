#pragma once
// Shared pieces of the grid statistics and histogram tests: a working grid
// written from values and described by the header reader, as the callers read
// it, a grid held in memory for GEOSTAT and GEOHIST, and the numpy oracle
// reading the same values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "testsupport/OracleCommand.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace imaging_test {

// A working grid of nx x ny values stored with storage sense kx, and its
// header records as GRDRDH fills them.
struct TestGrid {
    std::string path;
    gridfile::GridHeaderRecords records;

    int32_t* ih() { return records.iheader; }
    double* rh() { return records.rheader; }
    int32_t& i(gridfile::IH e) { return records.iheader[e - 1]; }
    double& r(gridfile::RH e) { return records.rheader[e - 1]; }
};

inline TestGrid make_grid(const testsupport::TempDir& dir, const std::string& name, int32_t nx, int32_t ny,
                          const std::vector<float>& stored, int32_t kx = 1) {
    TestGrid g;
    g.path = geosoft_test::write_real_grid(dir, name, nx, ny, kx, stored);
    EXPECT_EQ(gridfile::read_grid_header(g.path, g.records.view()), 0) << g.path;
    return g;
}

// Numbers printed by a Python script, one per whitespace-separated field.
inline std::vector<double> numbers_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> out;
    double v = 0;
    while (in >> v) out.push_back(v);
    return out;
}

// A grid held in memory, as GEOSTAT and GEOHIST take it, with the header
// records describing it: nx x ny values, the dummy RHDR(7), and the
// statistics left unset (minimum above maximum) so that GEOHIST computes them.
struct MemoryGrid {
    gridfile::GridHeaderRecords records;
    std::vector<float> values;
    int32_t* ih() { return records.iheader; }
    double* rh() { return records.rheader; }
};

inline MemoryGrid memory_grid(int32_t nx, int32_t ny, std::vector<float> values, double dummy) {
    MemoryGrid g;
    g.records.iheader[gridfile::column_count - 1] = nx;
    g.records.iheader[gridfile::row_count - 1] = ny;
    g.records.rheader[gridfile::dummy_value - 1] = dummy;
    g.records.rheader[gridfile::z_min - 1] = 1;
    g.records.rheader[gridfile::z_max - 1] = 0; // unset: GEOHIST computes the statistics
    g.values = std::move(values);
    return g;
}

// What GEOHIST hands back.
struct HistResult {
    std::vector<float> hist, cum;
    float binw = -1, lo = -1, hi = -1;
    int32_t ncount = -1, ierr = 7;
};

inline HistResult geohist(MemoryGrid& g, float fraction, int32_t nbins) {
    HistResult r;
    r.hist.assign(static_cast<std::size_t>(std::max(nbins, 1)), -1.0f);
    r.cum = r.hist;
    GEOHIST(g.values.data(), g.ih(), g.rh(), &fraction, &nbins, r.hist.data(), r.cum.data(), &r.binw, &r.lo, &r.hi,
            &r.ncount, &r.ierr);
    return r;
}

inline bool have_numpy() { return oracle::python_has_module("numpy"); }

} // namespace imaging_test
