// GRDMSK2 (mode 0) and GRDMSKOP (codes 0 to 3) against gmt grdmath on one
// grid pair: the grid and its mask on one lattice, with holes in the mask and
// mask values spread across the limits of codes 2 and 3. GMT reads netCDF
// copies that GDAL makes from EHdr views of the two working grids and answers
// node by node (NaN where the mask has no value, or lies below or above the
// limit); its grid, dumped north row first, must equal ours with -1e32 for NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "numlib/tests/GridSubsetTesting.h"
#include "testsupport/OracleCommand.h"

namespace {

using namespace gridproc_test;

constexpr int kNx = 24, kNy = 20;
constexpr double kX0 = 500.0, kY0 = 800.0, kD = 10.0;
constexpr double kLow = 20.0, kHigh = 60.0; // limits of codes 2 and 3

std::vector<float> grid_map() {
    std::vector<float> g(std::size_t(kNx) * kNy);
    for (int r = 0; r < kNy; ++r)
        for (int c = 0; c < kNx; ++c) g[std::size_t(r) * kNx + c] = float(100.0 + 3.0 * c - 2.0 * r + 0.25 * c * r);
    return g;
}

// The mask: a smooth ramp from 0 to about 90 across the lattice, with a
// rectangular hole, a hole open to the northern edge, one lone dummy, two
// columns without a value and two whose values start at row 8.
std::vector<float> mask_map() {
    std::vector<float> m(std::size_t(kNx) * kNy);
    for (int r = 0; r < kNy; ++r)
        for (int c = 0; c < kNx; ++c) {
            const bool hole = (c >= 5 && c <= 10 && r >= 4 && r <= 9) || (c >= 15 && c <= 19 && r >= 14) ||
                              (c == 20 && r == 5) || c == 12 || c == 13 || (c >= 21 && c <= 22 && r < 8);
            m[std::size_t(r) * kNx + c] = hole ? -1e32f : float(4.0 * c + 0.3 * r);
        }
    return m;
}

// The mask as mode 0 of GRDMSK2 prepares it: a column takes its southernmost
// value from that node northward, and stays dummy south of it.
std::vector<float> prepared_mask_map() {
    std::vector<float> m = mask_map();
    for (int c = 0; c < kNx; ++c) {
        float carried = -1e32f;
        for (int r = 0; r < kNy; ++r) {
            float& v = m[std::size_t(r) * kNx + c];
            if (carried < -1e30f && v > -1e30f) carried = v;
            v = carried;
        }
    }
    return m;
}

// Copies a north-first working grid into netCDF through its EHdr view.
bool netcdf_copy(const testsupport::TempDir& dir, const std::string& grid, const std::string& stem) {
    const std::string bil = gdal_view(dir, grid, stem, kNx, kNy, kX0, kY0, kD, kD);
    return oracle::run("gdal_translate -q -of netCDF '" + bil + "' '" + dir.file(stem + ".nc") + "'").has_value();
}

// GMT's answer for a grdmath expression over G (the grid) and M (the mask),
// in map order (row 0 south), NaN as -1e32; empty when GMT fails.
std::vector<float> gmt_answer(const testsupport::TempDir& dir, const std::string& expression) {
    const std::string out = dir.file("gmt_out.nc"), dump = dir.file("gmt_out.bin");
    std::string line = expression;
    for (const char* name : {"G", "M", "P"}) {
        const std::string key = std::string("@") + name;
        for (std::size_t at; (at = line.find(key)) != std::string::npos;)
            line.replace(at, key.size(), "'" + dir.file(std::string(name) + ".nc") + "'");
    }
    if (!oracle::run("gmt grdmath " + line + " = '" + out + "'")) return {};
    if (!oracle::run("gmt grd2xyz '" + out + "' -ZTLf > '" + dump + "'")) return {};
    const std::string bytes = testsupport::TempDir::read(dump);
    if (bytes.size() != std::size_t(kNx) * kNy * 4) return {};
    std::vector<float> map(std::size_t(kNx) * kNy);
    for (int s = 0; s < kNy; ++s)
        for (int c = 0; c < kNx; ++c) {
            float v;
            std::memcpy(&v, bytes.data() + (std::size_t(s) * kNx + c) * 4, 4);
            map[std::size_t(kNy - 1 - s) * kNx + c] = std::isnan(v) ? -1e32f : v;
        }
    return map;
}

struct Pair {
    testsupport::TempDir dir;
    std::string mask;
    Headers mh;
    Pair() {
        mask = write_map_grid(dir, "mask.grd", kNx, kNy, -2, mask_map(), kX0, kY0, kD, kD);
        mh = read_headers(mask);
        mh.rhdr[13] = kLow;
        mh.rhdr[14] = kHigh;
        const std::string g = write_map_grid(dir, "grid.grd", kNx, kNy, -2, grid_map(), kX0, kY0, kD, kD);
        EXPECT_TRUE(netcdf_copy(dir, g, "G"));
        EXPECT_TRUE(netcdf_copy(dir, mask, "M"));
        const std::string prepared =
            write_map_grid(dir, "prepared.grd", kNx, kNy, -2, prepared_mask_map(), kX0, kY0, kD, kD);
        EXPECT_TRUE(netcdf_copy(dir, prepared, "P"));
    }
    // A fresh copy of the grid, masked by `run`, back in map order.
    template <typename Run>
    std::vector<float> ours(Run run) {
        const std::string g = write_map_grid(dir, "work.grd", kNx, kNy, -2, grid_map(), kX0, kY0, kD, kD);
        const Headers h = read_headers(g);
        EXPECT_EQ(run(g, h), 0);
        return read_map(g);
    }
};

void expect_same(const std::vector<float>& ours, const std::vector<float>& gmt, const std::string& what) {
    ASSERT_EQ(gmt.size(), ours.size()) << what << ": gmt gave no grid";
    int differ = 0;
    for (int r = 0; r < kNy; ++r)
        for (int c = 0; c < kNx; ++c) {
            const float a = ours[std::size_t(r) * kNx + c], b = gmt[std::size_t(r) * kNx + c];
            if (a != b && ++differ <= 10) ADD_FAILURE() << what << " at row " << r << " column " << c << ": ours " << a << ", gmt " << b;
        }
    EXPECT_EQ(differ, 0) << what;
}

TEST(GridByGridMaskOracle, MaskOperationsMatchGmtGrdmath) {
    Pair p;
    struct Op {
        int32_t code;
        std::string expression;
    };
    // GMT's OR is not a logical one: "either" is a sum above 0.
    const std::string low = std::to_string(kLow), high = std::to_string(kHigh);
    const Op ops[] = {
        {0, "@M ISNAN NaN @G IFELSE"},
        {1, "@M ISNAN @G NaN IFELSE"},
        {2, "@M ISNAN @M 1e30 DENAN " + low + " LT ADD 0 GT NaN @G IFELSE"},
        {3, "@M ISNAN @M -1e30 DENAN " + high + " GT ADD 0 GT NaN @G IFELSE"},
    };
    for (const Op& op : ops) {
        const auto mine = p.ours([&](const std::string& g, const Headers& h) {
            int32_t ierr = 77, code = op.code;
            GRDMSKOP(&code, g.c_str(), int32_t(g.size()), h.ihdr, h.rhdr, p.mask.c_str(), int32_t(p.mask.size()),
                     p.mh.ihdr, p.mh.rhdr, &ierr);
            return ierr;
        });
        expect_same(mine, gmt_answer(p.dir, op.expression), "GRDMSKOP " + std::to_string(op.code));
    }
    const auto mine = p.ours([&](const std::string& g, const Headers& h) {
        int32_t ierr = 77, mode = 0;
        GRDMSK2(&mode, g.c_str(), int32_t(g.size()), h.ihdr, h.rhdr, p.mask.c_str(), int32_t(p.mask.size()),
                p.mh.ihdr, p.mh.rhdr, &ierr);
        return ierr;
    });
    // Mode 0 masks by the prepared mask: blank in the columns without a value
    // and south of the two that start at row 8.
    expect_same(mine, gmt_answer(p.dir, "@P ISNAN NaN @G IFELSE"), "GRDMSK2 mode 0");
}

} // namespace
