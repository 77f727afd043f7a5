// The gridding engines' point files: records written by Python's struct module
// (an independent encoder of the layout) read back in both coordinate widths,
// an incomplete last record, rewinding, the value transforms and the data
// extent in an unrotated and a rotated frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "testsupport/OracleCommand.h"
#include "numlib/triangulation/ChannelDataFile.h"

namespace {

using triangulation::ChannelDataFile;
using triangulation::ChannelRecord;

// Writes `path` with Python: records (x, y, c1, c2) in the given coordinate
// width, then `tail` stray bytes of an incomplete record.
bool write_points(const testsupport::TempDir& dir, const std::string& path, bool eight_byte, int tail) {
    const std::string script = std::string("import struct, sys\n") +
                               "pts = [(1.5, -2.25, 10.0, -1e32), (1e6 + 0.125, 3.0, 0.5, 7.0), (-4.0, 8.5, -3.0, 2.0)]\n"
                               "fmt = '<" + (eight_byte ? "dd" : "ff") + "ff'\n"
                               "with open(sys.argv[1], 'wb') as f:\n"
                               "    for p in pts: f.write(struct.pack(fmt, *p))\n"
                               "    f.write(b'\\x01' * " + std::to_string(tail) + ")\n";
    return oracle::run_python(dir, script, "'" + path + "'").has_value();
}

TEST(ChannelDataFile, ReadsRecordsOfBothWidthsAndIgnoresAnIncompleteTail) {
    for (bool eight_byte : {false, true}) {
        SCOPED_TRACE(eight_byte ? "8-byte coordinates" : "4-byte coordinates");
        testsupport::TempDir dir;
        const std::string path = dir.file("points.bin");
        ASSERT_TRUE(write_points(dir, path, eight_byte, eight_byte ? 23 : 11));
        auto file = ChannelDataFile::open(path, eight_byte ? 1 : 0, 2);
        ASSERT_NE(file, nullptr);
        ChannelRecord r;
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(file->next(r));
            EXPECT_EQ(r.x, 1.5);
            EXPECT_EQ(r.y, -2.25);
            EXPECT_EQ(r.channels[0], 10.0f);
            EXPECT_EQ(r.channels[1], -1e32f);
            ASSERT_TRUE(file->next(r));
            // 1e6 + 0.125 survives only in 8 bytes.
            EXPECT_EQ(r.x, eight_byte ? 1e6 + 0.125 : static_cast<double>(static_cast<float>(1e6 + 0.125)));
            ASSERT_TRUE(file->next(r));
            EXPECT_EQ(r.channels[0], -3.0f);
            EXPECT_FALSE(file->next(r)); // the stray bytes are no record
            EXPECT_FALSE(file->next(r));
            file->rewind();
        }
    }
}

// Records run across the reader's 1 MiB refills (20-byte records do not
// divide it), and a file of exactly one record gives that record.
TEST(ChannelDataFile, RecordsAcrossRefillsAndAOneRecordFile) {
    testsupport::TempDir dir;
    const std::string many = dir.file("many.bin"), one = dir.file("one.bin");
    ASSERT_TRUE(oracle::run_python(dir,
                                   "import struct, sys\n"
                                   "with open(sys.argv[1], 'wb') as f:\n"
                                   "    for i in range(120000): f.write(struct.pack('<fffff', i, -i, 0.5 * i, i % 7, 3.0))\n"
                                   "with open(sys.argv[2], 'wb') as f: f.write(struct.pack('<fffff', 1, 2, 3, 4, 5))\n",
                                   "'" + many + "' '" + one + "'"));
    auto file = ChannelDataFile::open(many, 0, 3);
    ASSERT_NE(file, nullptr);
    ChannelRecord r;
    int count = 0;
    bool in_order = true;
    while (file->next(r)) {
        in_order = in_order && r.x == count && r.y == -count && r.channels[0] == 0.5f * static_cast<float>(count) &&
                   r.channels[1] == static_cast<float>(count % 7) && r.channels[2] == 3.0f;
        ++count;
    }
    EXPECT_EQ(count, 120000);
    EXPECT_TRUE(in_order);
    auto single = ChannelDataFile::open(one, 0, 3);
    ASSERT_NE(single, nullptr);
    ASSERT_TRUE(single->next(r));
    EXPECT_EQ(r.channels[2], 5.0f);
    EXPECT_FALSE(single->next(r));
}

TEST(ChannelDataFile, MissingFileAndNoChannelsAreRefused) {
    testsupport::TempDir dir;
    EXPECT_EQ(ChannelDataFile::open(dir.file("absent.bin"), 0, 1), nullptr);
    const std::string path = dir.write("empty.bin", "");
    EXPECT_EQ(ChannelDataFile::open(path, 0, 0), nullptr);
    auto file = ChannelDataFile::open(path, 0, 1);
    ASSERT_NE(file, nullptr);
    ChannelRecord r;
    EXPECT_FALSE(file->next(r));
    // No record: an empty extent, its minima not below its maxima.
    triangulation::DataExtent e;
    ASSERT_EQ(triangulation::minc_data_extent(*file, 1, 0.0f, 0, 0.0f, 0.0f, 1.0f, 0.0, 0.0, 1.0, 1.0, e), 0);
    EXPECT_FALSE(e.xmin < e.xmax);
    EXPECT_FALSE(e.ymin < e.ymax);
}

TEST(ChannelDataFile, ValueTransforms) {
    struct Case {
        int32_t code;
        float in;
        bool kept;
        float out;
    };
    const Case cases[] = {
        {0, -5.0f, true, -5.0f},
        {1, 0.0f, true, 0.0f},
        {2, 10.0f, true, std::log(10.0f)},
        {2, 0.0f, false, 0.0f},
        {2, -1.0f, false, 0.0f},
        {3, 0.5f, true, 0.5f},
        {3, -1.0f, true, -1.0f},
        {3, 2.0f, true, 1.0f + std::log(2.0f)},
        {3, -2.0f, true, -1.0f - std::log(2.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " value " + std::to_string(c.in));
        float v = c.in;
        EXPECT_EQ(triangulation::transform_value(c.code, v), c.kept);
        if (c.kept) {
            EXPECT_FLOAT_EQ(v, c.out);
        }
    }
}

TEST(ChannelDataFile, ExtentSkipsDummiesAndUnloggableValues) {
    testsupport::TempDir dir;
    const std::string path = dir.file("points.bin");
    ASSERT_TRUE(write_points(dir, path, true, 0));
    auto file = ChannelDataFile::open(path, 1, 2);
    ASSERT_NE(file, nullptr);
    triangulation::DataExtent e;

    // Channel 2 is the dummy on the first record: it leaves the extent.
    ASSERT_EQ(triangulation::minc_data_extent(*file, 2, -1e32f, 0, 0.0f, 0.0f, 1.0f, 1.0, 2.0, 0.5, 2.0, e), 0);
    EXPECT_DOUBLE_EQ(e.xmin, (-4.0 - 1.0) / 0.5);
    EXPECT_DOUBLE_EQ(e.xmax, (1e6 + 0.125 - 1.0) / 0.5);
    EXPECT_DOUBLE_EQ(e.ymin, (3.0 - 2.0) / 2.0);
    EXPECT_DOUBLE_EQ(e.ymax, (8.5 - 2.0) / 2.0);

    // Under the logarithm channel 1's -3 is skipped; a rotation of 90 degrees
    // (x, y) -> (y, -x) about the origin.
    ASSERT_EQ(triangulation::minc_data_extent(*file, 1, -1e32f, 2, 90.0f, 1.0f, 0.0f, 0.0, 0.0, 1.0, 1.0, e), 0);
    EXPECT_DOUBLE_EQ(e.xmin, -2.25);
    EXPECT_DOUBLE_EQ(e.xmax, 3.0);
    EXPECT_DOUBLE_EQ(e.ymin, -(1e6 + 0.125));
    EXPECT_DOUBLE_EQ(e.ymax, -1.5);

    // A channel beyond the record: -1.
    EXPECT_EQ(triangulation::minc_data_extent(*file, 3, 0.0f, 0, 0.0f, 0.0f, 1.0f, 0.0, 0.0, 1.0, 1.0, e), -1);
}

TEST(ChannelDataFile, LatticeRotationReducesTheNegatedAngle) {
    struct Case {
        float rotation;
        bool rotated;
        float angle;
    };
    const Case cases[] = {
        {0.0f, false, 0.0f},    {0.05f, false, 0.0f},     {-0.0999f, false, 0.0f},  {190.0f, true, -10.0f},
        {-30.0f, true, 30.0f},  {360.0f, false, 0.0f},    {-359.95f, true, 179.95f}, {-720.05f, false, 0.0f},
        {90.0f, true, -90.0f},  {-200.0f, true, 20.0f},   {std::nanf(""), false, 0.0f},
        // Exactly half a turn either way is kept: only angles beyond it are reduced.
        {-180.0f, true, 180.0f}, {180.0f, true, -180.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation));
        const auto r = triangulation::lattice_rotation(c.rotation);
        EXPECT_EQ(r.rotated, c.rotated);
        EXPECT_NEAR(r.angle, c.angle, 1e-3f);
        const double radians = static_cast<double>(r.angle) * 3.1415925 / 180.0;
        EXPECT_NEAR(r.sina, std::sin(radians), 1e-6);
        EXPECT_NEAR(r.cosa, std::cos(radians), 1e-6);
    }
}

} // namespace
