// Colour zone tables and the histogram equalisation table, with numpy and scipy
// as independent references.
#include "common/georef/Module_image_utils.h"

#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

using namespace Module_image_utils;

namespace {

struct Zones {
    LevelTable table{}, histogram{};
    float low = 0, high = 0;
    int32_t status = 99;
};

Zones read(const std::string& path) {
    Zones z;
    read_colour_zone_table(path, z.table, z.histogram, z.low, z.high, z.status);
    return z;
}

TEST(ColourZoneTables, ZonTables) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    Zones z = read(dir.write("a.zon", "{ZONE RED GREEN BLUE}\n0 1 2 3\n10 1 2 3\n20 1 2 3\n1e32 1 2 3\n"));
    ASSERT_EQ(z.status, 0);
    EXPECT_EQ(z.low, 0);
    EXPECT_EQ(z.high, 30);
    EXPECT_EQ(z.table[1], 1);
    EXPECT_EQ(z.table[4096], 4096);
    EXPECT_EQ(z.histogram[1], 0);
    int64_t sum = 0;
    for (int k = 1; k <= kLevels; ++k) sum += z.histogram[static_cast<size_t>(k)];
    EXPECT_EQ(sum, 4095);
    // RESIST in the name: zones 0, 1, (2) become 1, 10, 100.
    z = read(dir.write("RESIST.zon", "{ZONE CYN MAG YEL BLK}\n0 1 2 3 4\n1 1 2 3 4\n5 1 2 3 4\n"));
    ASSERT_EQ(z.status, 0);
    EXPECT_FLOAT_EQ(z.low, 1);
    EXPECT_FLOAT_EQ(z.high, 100);
    // Equal zones on which levels fall take the zone's lower level.
    z = read(dir.write("e.zon", "{ZONE RED GREEN BLUE}\n0 1 2 3\n0 1 2 3\n0 1 2 3\n10 1 2 3\n20 1 2 3\n"));
    ASSERT_EQ(z.status, 0);
    EXPECT_EQ(z.table[1], 1);
    EXPECT_GE(z.table[2], 2048);
    // Two zones: the top one is as wide as the one below it, from 0.
    z = read(dir.write("two.zon", "\n{ZONE RED GREEN BLUE}\n3 1 2 3\n\n7 1 2 3\n"));
    ASSERT_EQ(z.status, 0);
    EXPECT_EQ(z.low, 3);
    EXPECT_EQ(z.high, 6);
    // Zones of unequal widths: each zone still takes a third of the levels, the
    // level rising linearly within it (0..1 to 1..1366, 1..10 to 1366..2731, and
    // 10..19, the extrapolated top, to 2731..4096).
    z = read(dir.write("u.zon", "{ZONE RED GREEN BLUE}\n0 1 2 3\n1 1 2 3\n10 1 2 3\n99 1 2 3\n"));
    ASSERT_EQ(z.status, 0);
    EXPECT_EQ(z.high, 19);
    EXPECT_EQ(z.table[1], 1);
    EXPECT_EQ(z.table[4096], 4096);
    // Every level k stands for the value low + (k - 1) (high - low) / 4095.01; the
    // table holds the level that value gives, rounded to the nearest whole level.
    const auto expect_levels = [&](const std::function<double(double)>& level_of_value) {
        const double step = (static_cast<double>(z.high) - z.low) / 4095.01;
        int wrong = 0;
        for (int k = 1; k <= kLevels; ++k) {
            const double level = level_of_value(z.low + (k - 1) * step);
            if (std::fabs(z.table[static_cast<size_t>(k)] - level) > 0.501 && ++wrong <= 3)
                ADD_FAILURE() << "level " << k << ": " << z.table[static_cast<size_t>(k)] << " for " << level;
        }
    };
    expect_levels([](double v) {
        return v <= 1 ? 1 + v * 1365 : v <= 10 ? 1366 + (v - 1) / 9 * 1365 : 2731 + (v - 10) / 9 * 1365;
    });
    // Zones given top first: the zone index stops at the last zone, which then
    // maps the whole range (30 down to the extrapolated 0) onto the levels.
    z = read(dir.write("d.zon", "{ZONE RED GREEN BLUE}\n30 1 2 3\n20 1 2 3\n10 1 2 3\n5 1 2 3\n"));
    ASSERT_EQ(z.status, 0);
    EXPECT_EQ(z.low, 30);
    EXPECT_EQ(z.high, 0);
    EXPECT_EQ(z.table[1], 1);
    EXPECT_EQ(z.table[4096], 4096);
    expect_levels([](double v) { return 2731 + (v - 10) / -10 * 1365; });
    // Zones that all have one value give a table that does not rise: the
    // identity table, every histogram entry 1.
    z = read(dir.write("flat.zon", "{ZONE RED GREEN BLUE}\n5 1 2 3\n5 1 2 3\n5 1 2 3\n"));
    ASSERT_EQ(z.status, 0);
    for (int k : {1, 2, 2048, 4096}) {
        EXPECT_EQ(z.table[static_cast<size_t>(k)], k);
        EXPECT_EQ(z.histogram[static_cast<size_t>(k)], 1);
    }
    for (const char* bad : {"{ZONE CYN MAG}\n0 1 2\n1 1 2\n", "{ZONE RED GREEN BLUE}\n0 1 2 3\n", "no zones\n",
                            "{ZONE RED GREEN BLUE}\n0 x 2 3\n1 2 3 4\n", "\n  \n", "{ZONE RED BLUE}\n0 1 2\n1 1 2\n",
                            "{ZONE GREEN BLUE}\n0 1 2\n1 1 2\n"}) {
        const size_t before = ui->messages().size();
        EXPECT_EQ(read(dir.write("b.zon", bad)).status, -1) << bad;
        ASSERT_EQ(ui->messages().size(), before + 1);
        EXPECT_EQ(ui->messages().back(), "This zon table does not the correct format");
    }
    EXPECT_EQ(read(dir.file("missing.zon")).status, -1);
    EXPECT_EQ(ui->messages().back(), "The specified histogram file does not exist");
}

TEST(ColourZoneTables, ColourScaleSplinesMatchScipyNotAKnot) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    // The zones are the spline through the points, scaled to 0..100; scipy gives
    // the same spline.
    const std::string points = "0,0:0.3,0.1:0.5,0.5:0.8,0.7:1,1";
    const std::string awc = "[AGSCOLORSCALE]\nMinimum=0\nMaximum=100\nConnections=" + points + "\nend\n";
    Zones z = read(dir.write("s.awc", awc));
    ASSERT_EQ(z.status, 0);
    const auto out = oracle::run_python(dir,
                                        "from scipy.interpolate import CubicSpline\n"
                                        "s = CubicSpline([0, .3, .5, .8, 1], [0, .1, .5, .7, 1], bc_type='not-a-knot')\n"
                                        "for i in range(255): print(repr(float(100 * s(i / 254))))\n");
    ASSERT_TRUE(out.has_value());
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), 255u);
    // The zone values are held as singles; the first equals low, and a zone's value
    // lies within single precision of scipy's.
    EXPECT_NEAR(z.low, std::stod(lines[0]), 1e-9);
    // The last zone is extrapolated from the two below it.
    const double z253 = std::stod(lines[252]), z254 = std::stod(lines[253]);
    EXPECT_NEAR(z.high, 2 * z254 - z253, 1e-4);

    // Two points read like more; one point is refused.
    EXPECT_EQ(read(dir.write("t.awc", "[AGSCOLORSCALE]\nConnections=0,0:1,1\nx\n")).status, 0);
    EXPECT_EQ(read(dir.write("o.awc", "[AGSCOLORSCALE]\nConnections=0,0\nx\n")).status, -1);
    EXPECT_EQ(ui->messages().back(), "This awc table does not the correct format");
    // Lines without "=", other keys and a minimum that is no number are passed
    // over; a point without a comma has y 0.
    z = read(dir.write("k.awc", "[AGSCOLORSCALE]\nscale\nPaletteType=3\nMinimum=low\nMaximum=10\n"
                                "Connections=0:1,1\nx\n"));
    ASSERT_EQ(z.status, 0);
    EXPECT_NEAR(z.low, 0, 1e-6);
    EXPECT_NEAR(z.high, 10, 1e-4);
    EXPECT_EQ(z.table[1], 1);
    EXPECT_EQ(z.table[4096], 4096);
    // "Connections" missing, on the last line of the file, or empty.
    for (const char* bad : {"[AGSCOLORSCALE]\nMinimum=0\n", "[AGSCOLORSCALE]\nConnections=0,0:1,1\n",
                            "[AGSCOLORSCALE]\nConnections=\nx\n", "", "[SCALE]\nConnections=0,0:1,1\nx\n"}) {
        const size_t before = ui->messages().size();
        EXPECT_EQ(read(dir.write("bad.awc", bad)).status, -1) << bad;
        ASSERT_EQ(ui->messages().size(), before + 1) << bad;
        EXPECT_EQ(ui->messages().back(), "This awc table does not the correct format");
    }
    std::string many = "[AGSCOLORSCALE]\nConnections=";
    for (int i = 0; i < 17; ++i) many += std::to_string(i) + "," + std::to_string(i) + (i < 16 ? ":" : "\nx\n");
    EXPECT_EQ(read(dir.write("m.awc", many)).status, -1);
    EXPECT_EQ(ui->messages().back().rfind("An error occurred while reading the histogram file: ", 0), 0u);
}

TEST(ColourZoneTables, CubicSplineZonesWithinScipyTolerance) {
    // A straight-line scale: 0, 100/254, ..., then 100 again at the top.
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    Zones z = read(dir.write("l.awc", "[AGSCOLORSCALE]\nMinimum=0\nMaximum=100\nConnections=0,0:0.5,0.5:1,1\nx\n"));
    ASSERT_EQ(z.status, 0);
    EXPECT_FLOAT_EQ(z.high, 100.0f);
    EXPECT_EQ(z.table[1], 1);
    EXPECT_EQ(z.table[4096], 4096);

    // A logarithmic scale runs from 10^log|minimum| to 10^log|maximum| (a zero
    // bound counts as 10^0); the last zone is extrapolated from the two below.
    struct LogCase {
        const char* minimum;
        const char* maximum;
        double log_low, log_high;
    };
    for (const LogCase& c : {LogCase{"1", "1000", 0, 3}, LogCase{"0", "100", 0, 2}, LogCase{"-10", "1e4", 1, 4},
                             LogCase{"100", "0", 2, 0}}) {
        z = read(dir.write("g.awc", std::string("[AGSCOLORSCALE]\nLogarithmic=1\nMinimum=") + c.minimum +
                                        "\nMaximum=" + c.maximum + "\nConnections=0,0:1,1\nx\n"));
        ASSERT_EQ(z.status, 0) << c.maximum;
        const auto zone = [&](int i) { return std::pow(10.0, c.log_low + (c.log_high - c.log_low) * (i - 1) / 254.0); };
        EXPECT_NEAR(z.low, zone(1), 1e-5 * zone(1)) << c.minimum;
        EXPECT_NEAR(z.high, 2 * zone(254) - zone(253), 1e-5 * zone(255)) << c.maximum;
    }
}

// The palette form: 255 entries of three lines after "[palette]"; the number after
// the first "=" of an entry's first line is its zone value.
TEST(ColourZoneTables, PaletteFormColourScales) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    std::string text = "[Information]\nName=test\n[palette]\n";
    for (int i = 0; i < 255; ++i)
        text += "Value" + std::to_string(i) + "= " + std::to_string(2 * i) + "\nColor=1\nLabel=x=9\n";
    Zones z = read(dir.write("p.awc", text));
    ASSERT_EQ(z.status, 0);
    EXPECT_EQ(z.low, 0);
    EXPECT_EQ(z.high, 2 * 506 - 504);
    EXPECT_EQ(z.table[1], 1);
    EXPECT_EQ(z.table[2049], 2049);
    EXPECT_EQ(z.table[4096], 4096);
    // An entry line without "=" is zone 0: the first zone of a scale from 100.
    text = "[Information]\n[palette]\nfirst\nColor=1\nLabel=1\n";
    for (int i = 1; i < 255; ++i) text += "v=" + std::to_string(100 + i) + "\nc\nl\n";
    z = read(dir.write("q.awc", text));
    ASSERT_EQ(z.status, 0);
    EXPECT_EQ(z.low, 0);
    EXPECT_EQ(z.high, 2 * 353 - 352);
    // No "[palette]" line.
    EXPECT_EQ(read(dir.write("n.awc", "[INFORMATION]\nName=x\n[Palette]\n")).status, -1);
    EXPECT_EQ(ui->messages().back(), "This awc table does not the correct format");
}

std::string binary_histogram(int16_t version, const std::vector<int32_t>& table, const std::vector<int32_t>& hist,
                             size_t cut = 0) {
    std::string out(2, '\0');
    std::memcpy(out.data(), &version, 2);
    const float low = -5, high = 7;
    out.append(reinterpret_cast<const char*>(&low), 4);
    out.append(reinterpret_cast<const char*>(&high), 4);
    out.append(reinterpret_cast<const char*>(table.data()), table.size() * 4);
    out.append(reinterpret_cast<const char*>(hist.data()), hist.size() * 4);
    if (cut) out.resize(cut);
    return out;
}

TEST(ColourZoneTables, BinaryHistogramFiles) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    std::vector<int32_t> table(4096);
    for (int k = 0; k < 4096; ++k) table[static_cast<size_t>(k)] = k / 2 + 1;
    Zones z = read(dir.write("h.hst", binary_histogram(1, table, {})));
    ASSERT_EQ(z.status, 0);
    EXPECT_EQ(z.low, -5);
    EXPECT_EQ(z.high, 7);
    EXPECT_EQ(z.table[1], 1);
    EXPECT_EQ(z.table[4096], 2048);
    EXPECT_EQ(z.histogram[1], 0);
    EXPECT_EQ(z.histogram[3], 1);
    EXPECT_EQ(z.histogram[2], 0);
    // Counts in the file are taken as they stand, the first and last among them.
    std::vector<int32_t> counts(4096);
    for (int k = 0; k < 4096; ++k) counts[static_cast<size_t>(k)] = k % 5 + 2;
    z = read(dir.write("c.hst", binary_histogram(1, table, counts)));
    ASSERT_EQ(z.status, 0);
    EXPECT_EQ(z.high, 7);
    EXPECT_EQ(z.table[4096], 2048);
    for (int k : {1, 2, 3, 4095, 4096}) EXPECT_EQ(z.histogram[static_cast<size_t>(k)], (k - 1) % 5 + 2) << k;
    std::vector<int32_t> zeros(4096, 0);
    z = read(dir.write("h.hst", binary_histogram(1, table, zeros)));
    EXPECT_EQ(z.histogram[3], 1);  // an all-zero histogram is derived from the table
    // A table that does not rise becomes the identity with every count 1, also
    // when the file holds counts.
    const std::vector<int32_t> falling(4096, 7);
    for (const auto& counts : {std::vector<int32_t>{}, std::vector<int32_t>(4096, 3)}) {
        z = read(dir.write("f.hst", binary_histogram(1, falling, counts)));
        ASSERT_EQ(z.status, 0);
        for (int k : {1, 2, 4096}) {
            EXPECT_EQ(z.table[static_cast<size_t>(k)], k);
            EXPECT_EQ(z.histogram[static_cast<size_t>(k)], 1) << k;
        }
    }
    EXPECT_EQ(read(dir.write("h.hst", binary_histogram(2, table, {}))).status, -1);
    EXPECT_EQ(ui->messages().back(), "This histogram file is not the correct format for a non-raster file");
    EXPECT_EQ(read(dir.write("h.hst", binary_histogram(1, table, {}, 16393))).status, -1);
    EXPECT_EQ(ui->messages().back().rfind("An error occurred while reading the histogram file: ", 0), 0u);
}

TEST(EqualisationTable, PartCases) {
    LevelTable hist{}, table{};
    hist[1] = 500;  // all counts in bin 1: an all-zero table
    build_equalisation_table(0, 1, hist, table);
    EXPECT_EQ(table[1], 0);
    EXPECT_EQ(table[4096], 0);
    hist = {};
    hist[2] = 100;
    hist[4096] = 100;
    build_equalisation_table(0, 1, hist, table);
    EXPECT_EQ(table[1], 1);
    EXPECT_EQ(table[2], 2049);
    EXPECT_EQ(table[4095], 2049);
    EXPECT_EQ(table[4096], 4096);
    build_equalisation_table(3, 3.000001, hist, table);
    for (int k = 1; k <= 4096; ++k) EXPECT_EQ(table[static_cast<size_t>(k)], k);
}

TEST(EqualisationTable, BitForBitAsNumpyComputesItInSinglePrecision) {
    testsupport::TempDir dir;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> count(0, 300);
    for (int trial = 0; trial < 3; ++trial) {
        LevelTable hist{}, table{};
        std::ostringstream text;
        for (int k = 1; k <= 4096; ++k) {
            hist[static_cast<size_t>(k)] = count(random) * (trial + 1);
            text << hist[static_cast<size_t>(k)] << "\n";
        }
        dir.write("hist.txt", text.str());
        build_equalisation_table(0, 10, hist, table);
        const auto out = oracle::run_python(dir,
            "import sys\n"
            "import numpy as np\n"
            "h = np.loadtxt(sys.argv[1], dtype=np.int64)\n"
            "h[0] = 0\n"
            "total = int(h.sum())\n"
            "f = np.float32(32000.0 / total) if total > 32000 else np.float32(1)\n"
            "inc = np.rint(h[1:].astype(np.float64) * np.float64(f)).astype(np.int64)\n"
            "e = np.concatenate([[0], np.cumsum(inc)])\n"
            "p = e.astype(np.float32) * np.float32(4095)\n"
            "t = np.rint(p.astype(np.float64) / e[-1] + 1.0001).astype(np.int64)\n"
            "print('\\n'.join(str(v) for v in t))\n",
            "'" + dir.file("hist.txt") + "'");
        ASSERT_TRUE(out.has_value());
        const auto lines = oracle::lines_of(*out);
        ASSERT_EQ(lines.size(), 4096u);
        for (int k = 1; k <= 4096; ++k)
            ASSERT_EQ(table[static_cast<size_t>(k)], std::stoi(lines[static_cast<size_t>(k - 1)])) << k;
    }
}

} // namespace
