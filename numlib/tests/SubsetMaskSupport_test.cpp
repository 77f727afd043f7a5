// The pieces the subset, resampling, header-edit and mask routines share: the
// dummy tolerance at its edges, a file updated in place (short reads, writes
// of one byte) and the check that a file is a working grid of a given size.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeosoftGridTesting.h"
#include "base/FileBytes.h"
#include "numlib/gridproc/SubsetMaskSupport.h"
#include "testsupport/TempDir.h"

namespace {

TEST(SubsetMaskSupport, DummyToleranceIsTwiceTheSinglePrecisionGap) {
    const float denorm = std::numeric_limits<float>::denorm_min();
    struct Case {
        double dummy;
        float tolerance;
    };
    const std::vector<Case> cases{
        {-1e32, std::ldexp(1.0f, 84)},
        {1.0, std::ldexp(1.0f, -22)},
        {-32768.0, std::ldexp(1.0f, -7)},
        // A dummy of 0: only 0 itself (and the smallest denormals) is the dummy,
        // so small values next to it stay values.
        {0.0, 2.0f * denorm},
        {std::numeric_limits<double>::infinity(), 2.0f * denorm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dummy);
        EXPECT_EQ(gridproc::dummy_tolerance(c.dummy), c.tolerance);
    }
}

TEST(SubsetMaskSupport, AnUpdateFileReadsAndWritesInPlaceAndNamesAShortRead) {
    testsupport::TempDir dir;
    const std::string path = dir.write("values.bin", "abcdef");
    gridproc::UpdateFile file(path);
    EXPECT_EQ(file.size(), 6);
    // A write of a single byte is a whole write.
    file.write_at(2, "X", 1);
    char got[6] = {};
    // An EINTR left in errno by an earlier call does not make a good read retry.
    errno = EINTR;
    file.read_at(0, got, 6);
    EXPECT_EQ(std::string(got, 6), "abXdef");
    // Reading past the end is a failure of its own (EIO), not a stale errno.
    try {
        errno = 0;
        file.read_at(4, got, 4);
        ADD_FAILURE() << "a read past the end of the file was reported as done";
    } catch (const base::FileError& error) {
        EXPECT_EQ(error.system_error(), EIO);
        EXPECT_EQ(error.path(), std::filesystem::path(path));
        EXPECT_NE(std::string(error.what()).find("read failed"), std::string::npos) << error.what();
    }
    EXPECT_EQ(testsupport::TempDir::read(path), "abXdef");
}

TEST(SubsetMaskSupport, OnlyAWorkingGridOfTheGivenSizeIsOpenedForUpdate) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        int32_t es, sf, ne, nv;  // the file's header
        int32_t nx, ny;          // the size asked for
        bool opened;
    };
    const std::vector<Case> cases{
        {"one column of reals", 4, gridfile::kGeosoftReal, 1, 3, 1, 3, true},
        {"one row of reals", 4, gridfile::kGeosoftReal, 3, 1, 3, 1, true},
        {"4-byte integers", 4, gridfile::kGeosoftSigned, 3, 2, 3, 2, false},
        {"2-byte reals", 2, gridfile::kGeosoftReal, 3, 2, 3, 2, false},
        {"another column count", 4, gridfile::kGeosoftReal, 3, 2, 2, 2, false},
        {"no columns asked for", 4, gridfile::kGeosoftReal, 3, 2, 0, 2, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geosoft_test::RawHeader h;
        h.es = c.es;
        h.sf = c.sf;
        h.ne = c.ne;
        h.nv = c.nv;
        const std::string data(static_cast<size_t>(c.es) * c.ne * c.nv, '\0');
        const std::string path = geosoft_test::write_grid(dir, "g" + std::to_string(n++) + ".grd", h, data);
        EXPECT_EQ(gridproc::open_grid_for_update(path, c.nx, c.ny) != nullptr, c.opened);
    }
}

} // namespace
