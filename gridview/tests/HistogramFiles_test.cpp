// The .hst file, the histogram members and the histogram panel's arithmetic.
#include <cmath>
#include <filesystem>
#include <limits>

#include "base/ByteWriter.h"
#include "base/FileBytes.h"
#include "gridview/data/HistogramFile.h"
#include "gridview/data/HistogramShapes.h"
#include "gridview/tests/GridViewerDataFixture.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"

namespace {

using gvtest::DataSideTest;
using Tessaly::HistogramFileContents;

// The counts climb by one at every second entry, from 1 at index 0 to 4095 / 2 + 1 = 2048 at the
// end. Both limits are exact in binary, so the tests can compare them without a tolerance. The
// same contents also serve as the prior state that a refused read must leave alone.
HistogramFileContents sample_contents() {
    HistogramFileContents c;
    c.low = -12.5;
    c.high = 1234.25;
    for (int i = 0; i < 4096; ++i) c.cumulative[static_cast<size_t>(i)] = i / 2 + 1;
    return c;
}

// Lays down version, low, high and 4096 counts, 2 + 8 + 8 + 4096 x 4 = 16402 bytes, then cuts or
// pads with zeros to the wanted length. A length of 16402 gives a complete file, so a case can
// spoil just one thing at a time.
std::string hst_bytes(int16_t version, double low, double high, size_t length) {
    base::ByteWriter w;
    w.i16(version), w.f64(low), w.f64(high);
    for (int i = 0; i < 4096; ++i) w.i32(i + 1);
    std::string bytes(reinterpret_cast<const char*>(w.data().data()), w.data().size());
    bytes.resize(length, '\0');
    return bytes;
}

// Writes through the library and decodes the bytes with Python, so that a mistake shared by the
// writer and the reader cannot hide. The read back through the library comes second.
TEST(HistogramFile, WritesTheLayoutPythonsStructReadsBack) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const std::string path = dir.file("grid.hst");
    // Starts at -1 so that the 0 asserted below must have been set by the call.
    int32_t status = -1;
    Tessaly::write_histogram_file(path, sample_contents(), status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::filesystem::file_size(path), 16402u);
    // The '<' in the format means little-endian without padding, which puts the counts straight
    // after the 18 header bytes (2 + 8 + 8). With native alignment the first double would not
    // start at byte 2.
    const auto out = oracle::run_python(dir,
                                        "import struct,sys\n"
                                        "b=open(sys.argv[1],'rb').read()\n"
                                        "v,lo,hi=struct.unpack('<hdd',b[:18])\n"
                                        "c=struct.unpack('<4096i',b[18:])\n"
                                        "print(v,lo,hi,c[0],c[4095],sum(c))\n",
                                        path);
    ASSERT_TRUE(out);
    // The sum covers the counts between the two printed ends. Each value from 1 to 2048 occurs
    // twice, which gives 2048 x 2049 = 4196352.
    int64_t sum = 0;
    for (int32_t v : sample_contents().cumulative) sum += v;
    EXPECT_EQ(*out, "1 -12.5 1234.25 1 2048 " + std::to_string(sum) + "\n");
    HistogramFileContents back;
    Tessaly::read_histogram_file(path, back, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(back.low, -12.5);
    EXPECT_EQ(back.high, 1234.25);
    EXPECT_EQ(back.cumulative, sample_contents().cumulative);
}

// Each refusal must give status -1, one message and untouched contents, so a caller can pass its
// live values to the reader without losing them on a bad file.
TEST(HistogramFile, BadFilesAreRefusedAndChangeNothing) {
    testsupport::TempDir dir;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::string bytes;
        const char* message_start;
    };
    // The length must match exactly: 16394 bytes end after 4094 counts, 16401 cut into the last
    // one and 16403 have a byte to spare. The two-byte file with version 2 gets the format message
    // and not the general one, so the version is judged before the rest is missed.
    const Case cases[] = {
        {"short4", hst_bytes(1, 0, 10, 16394), "An error occurred while reading the histogram file: "},
        {"cut", hst_bytes(1, 0, 10, 16401), "An error occurred while reading the histogram file: "},
        {"long", hst_bytes(1, 0, 10, 16403), "An error occurred while reading the histogram file: "},
        {"version2", hst_bytes(2, 0, 10, 16402), "This histogram file is not the correct format for a non-raster file"},
        {"nan", hst_bytes(1, nan, 10, 16402), "An error occurred while reading the histogram file: "},
        {"empty", std::string(), "An error occurred while reading the histogram file: "},
        {"only_version", hst_bytes(2, 0, 10, 2), "This histogram file is not the correct format for a non-raster file"},
    };
    for (const Case& c : cases) {
        // A new scripted UI for each case keeps the message count at one per file.
        platform::ScopedScriptedUi ui;
        const std::string path = dir.write(std::string(c.name) + ".hst", c.bytes);
        HistogramFileContents kept = sample_contents();
        int32_t status = 0;
        Tessaly::read_histogram_file(path, kept, status);
        EXPECT_EQ(status, -1) << c.name;
        EXPECT_EQ(kept.low, -12.5) << c.name;
        EXPECT_EQ(kept.cumulative, sample_contents().cumulative) << c.name;
        ASSERT_EQ(ui->messages().size(), 1u) << c.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; whatever detail follows the fixed text is left open.
        EXPECT_EQ(ui->messages()[0].rfind(c.message_start, 0), 0u) << ui->messages()[0];
    }
}

// A write that fails part way must not damage the file it was to replace.
TEST(HistogramFile, AFullDiskLeavesTheOldFileWhole) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const std::string path = dir.write("old.hst", "old contents");
    int32_t status = 0;
    {
        // The 16402 bytes cannot fit under a limit of 1000, so the write breaks off. The limit
        // object lives only in this block, and the checks that follow run after it is gone.
        testsupport::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.active());
        Tessaly::write_histogram_file(path, sample_contents(), status);
    }
    EXPECT_EQ(status, -1);
    EXPECT_EQ(testsupport::TempDir::read(path), "old contents");
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while writing the histogram: ", 0), 0u);
    // One directory entry means that the old file stands alone, with no partial or temporary file
    // left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(PlotSteps, RoundStepsTable) {
    struct Case {
        float low, high;
        int32_t steps;
        float step, axis_low, axis_high;
    };
    // The step is the first round value that covers the range in the given number of steps: 37 / 8
    // = 4.6 gives 5, 37 / 6 = 6.2 gives 8 and 15.75 / 8 = 1.97 gives 2. The axis then widens to
    // multiples of the step, as -3.5..12.25 becomes -4..14.
    const Case cases[] = {
        {0, 37, 8, 5.000001f, 0, 40.000008f},
        {0, 37, 6, 8.000002f, 0, 40.00001f},
        {-3.5f, 12.25f, 8, 2.0000002f, -4.0000005f, 14.000002f},
    };
    for (const Case& c : cases) {
        // The axis ends start at 99, which none of the cases expects, so a call that left them
        // alone would fail.
        float low = c.low, high = c.high, step = 0, zmin = 99, zmax = 99;
        int32_t steps = c.steps;
        Tessaly::SetPlotSteps(low, high, steps, step, zmin, zmax);
        EXPECT_FLOAT_EQ(step, c.step) << c.low << ".." << c.high << " / " << c.steps;
        EXPECT_FLOAT_EQ(zmin, c.axis_low) << c.low << ".." << c.high;
        EXPECT_FLOAT_EQ(zmax, c.axis_high) << c.low << ".." << c.high;
        // The axis must enclose the data on both sides, whatever the rounding of the step did.
        EXPECT_LE(zmin, c.low);
        EXPECT_GE(zmax, c.high);
    }
}

// Compares exactly where the table above allows a few units in the last place. The small excess
// over 5 and 40 belongs to the expected result, so doing the arithmetic in double precision would
// show here.
TEST(PlotSteps, TheWorkedCaseCarriesItsSinglePrecisionProducts) {
    float low = 0, high = 37, step = 0, zmin = 0, zmax = 0;
    int32_t steps = 8;
    Tessaly::SetPlotSteps(low, high, steps, step, zmin, zmax);
    EXPECT_EQ(step, 5.000001f);
    EXPECT_EQ(zmax, 40.000008f);
}

// One unit in at most six steps needs a step of at least 0.167. The step 0.2 gives five steps and
// is accepted.
TEST(PlotSteps, ASmallRangeStepsDownBelowOne) {
    float low = 0, high = 1, step = 0, zmin = 0, zmax = 0;
    int32_t steps = 6;
    Tessaly::SetPlotSteps(low, high, steps, step, zmin, zmax);
    EXPECT_NEAR(step, 0.2f, 1e-6f);
    EXPECT_LE(zmin, 0.0f);
    EXPECT_GE(zmax, 1.0f);
    EXPECT_LE(1.0f / step, 6.0f);
    EXPECT_GT(1.0f / (step * 0.75f), 6.0f);  // the next smaller member, 0.15, gives too many steps
}

// With low equal to high there is no range to divide, so the step falls back to 1 and the caller's
// axis limits of -7 and 7 stay as they were.
TEST(PlotSteps, AnEmptyRangeGivesStepOneAndLeavesTheAxis) {
    float low = 3, high = 3, step = 0, zmin = -7, zmax = 7;
    int32_t steps = 8;
    Tessaly::SetPlotSteps(low, high, steps, step, zmin, zmax);
    EXPECT_EQ(step, 1.0f);
    EXPECT_EQ(zmin, -7.0f);
    EXPECT_EQ(zmax, 7.0f);
    steps = 0;  // no valid step: taken as one step, not an endless search
    high = 10;
    Tessaly::SetPlotSteps(low, high, steps, step, zmin, zmax);
    // The range is now 3..10, so a single step has to span at least 7.
    EXPECT_GE(step * 1, 7.0f);
}

TEST(TargetHistograms, UniformIsTheLinearStretchAndTheOthersAreMonotone) {
    using Tessaly::DistributionStyle;
    // For the uniform shape, entry i counted from one holds i, so the table maps a level to
    // itself.
    const auto uniform = Tessaly::build_target_cumulative(Tessaly::histogram_target_shape(DistributionStyle::Uniform));
    for (int i = 1; i <= 4096; ++i) ASSERT_EQ(uniform[static_cast<size_t>(i - 1)], i);
    // Whatever the shape, the table has to run from 1 to 4096 without falling, so that a higher
    // level never maps below a lower one.
    for (auto style : {DistributionStyle::Gaussian, DistributionStyle::Log, DistributionStyle::ReverseLog}) {
        const auto c = Tessaly::build_target_cumulative(Tessaly::histogram_target_shape(style));
        EXPECT_EQ(c.front(), 1);
        EXPECT_EQ(c.back(), 4096);
        EXPECT_TRUE(std::is_sorted(c.begin(), c.end()));
    }
    const auto gauss = Tessaly::histogram_target_shape(DistributionStyle::Gaussian);
    // The peak of 100 lies at index 2047, where the exponent is zero.
    EXPECT_EQ(gauss[2047], 100);
    EXPECT_EQ(gauss[0], 2);  // exp(-(2047/1024)^2) x 100 = 1.84
    // The Gaussian spreads the middle: half the levels are reached before the middle.
    const auto c = Tessaly::build_target_cumulative(gauss);
    // A quarter of the way up, the thin lower tail has gathered less than the linear table's 1024.
    // By the middle the symmetry has brought the total back to about half of 4096.
    EXPECT_LT(c[1023], 1024);
    EXPECT_NEAR(c[2047], 2048, 2);
}

TEST(HistogramGraph, BarsShowTheRiseOfTheCumulativeHistogram) {
    std::array<int32_t, 4096> uniform{};
    for (int i = 0; i < 4096; ++i) uniform[static_cast<size_t>(i)] = i + 1;
    const auto g = Tessaly::histogram_graph_data(10.0, 20.0, uniform, 256);
    ASSERT_EQ(g.x.size(), 257u);
    EXPECT_EQ(g.x[0], 1.0);
    EXPECT_EQ(g.y[0], 0.0);
    EXPECT_DOUBLE_EQ(g.x[1], 10.0);
    EXPECT_DOUBLE_EQ(g.x[256], 20.0);
    EXPECT_NEAR(g.y[1], 16.0 * 100 / 4096, 1e-12);
    EXPECT_NEAR(g.y_max, 16.0 * 100 / 4096, 1e-12);
    // Text that is no number and a count as small as 12 both fall back to 256 bins, while 40 and
    // 5000 are accepted. Blanks around the number do no harm.
    EXPECT_EQ(Tessaly::histogram_bins_of("12"), 256);
    EXPECT_EQ(Tessaly::histogram_bins_of("abc"), 256);
    EXPECT_EQ(Tessaly::histogram_bins_of("5000"), 5000);
    EXPECT_EQ(Tessaly::histogram_bins_of(" 40.5 "), 40);
    const auto many = Tessaly::histogram_graph_data(10.0, 20.0, uniform, 5000);
    // The 4096 entries have 4095 rises of one between neighbours. Spread over 5000 bars these
    // leave 905 bars at zero; the count skips the lead-in element, which is zero too.
    EXPECT_EQ(std::count(many.y.begin() + 1, many.y.end(), 0.0), 5000 - 4095);
}

// A pointer beyond either end, even at infinity, reads the first or last entry of the table. The
// texts fit a division by 4095: 1 x 100 / 4095 = 0.02 and 4096 x 100 / 4095 = 100.02.
TEST(HistogramGraph, PointerReadoutIsHeldToTheTable) {
    std::array<int32_t, 4096> table{};
    for (int i = 0; i < 4096; ++i) table[static_cast<size_t>(i)] = i + 1;
    EXPECT_EQ(Tessaly::histogram_readout_percent(10.0, 10.0, 0.01f, table), "0.02");
    EXPECT_EQ(Tessaly::histogram_readout_percent(-1e9, 10.0, 0.01f, table), "0.02");
    EXPECT_EQ(Tessaly::histogram_readout_percent(1e9, 10.0, 0.01f, table), "100.02");
    EXPECT_EQ(Tessaly::histogram_readout_percent(INFINITY, 10.0, 0.01f, table), "100.02");
    EXPECT_EQ(Tessaly::histogram_readout_percent(-INFINITY, 10.0, 0.01f, table), "0.02");
    // A position that is not a number, a zero width or a low limit of -1e32 gives an empty text
    // instead of a percentage.
    EXPECT_EQ(Tessaly::histogram_readout_percent(NAN, 10.0, 0.01f, table), "");
    EXPECT_EQ(Tessaly::histogram_readout_percent(15.0, 10.0, 0.0f, table), "");
    EXPECT_EQ(Tessaly::histogram_readout_percent(15.0, -1e32, 0.01f, table), "");
}

// The first test runs without load() to see the members with no grid; the others call it first to
// have a rendered range and table to work on.
class HistogramMembers : public DataSideTest {
protected:
    void load() {
        const std::string path = dir_.file("survey.grd");
        gvtest::write_grid(path, 20, 12, gvtest::smooth_values(20, 12));
        data_.setgridfile(path);
        ASSERT_EQ(data_.LoadGrid(true), 0);
    }
};

TEST_F(HistogramMembers, NothingRenderedGivesMinusOneWithoutAMessage) {
    const std::string hst = dir_.file("a.hst");
    int32_t status = -1;
    data_.write_histogram_file(hst, status);
    int32_t ierr = 0;
    data_.DefineHistogramFile(hst, ierr);
    EXPECT_EQ(ierr, -1);
    data_.GetHistogramFile(dir_.file("b.hst"), ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("b.hst")));
    float lo = 0, hi = 0;
    // The -3 marks the caller's array, so that a refused call can be seen to have written nothing
    // into it.
    std::vector<int32_t> cum(4096, -3);
    data_.GetHistogram(lo, hi, cum, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(cum[0], -3);
    // Set back to 0 because the previous call left -1, which would hide a DefineHistogram that
    // reported nothing.
    ierr = 0;
    data_.DefineHistogram(lo, hi, cum, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(HistogramMembers, AFileWrittenReadsBackIntoTheRangeAndTableAndRenders) {
    load();
    const std::string hst = dir_.file("kept.hst");
    int32_t ierr = -1;
    data_.GetHistogramFile(hst, ierr);
    ASSERT_EQ(ierr, 0);
    const double low = grid_.R(14), high = grid_.R(15);
    const auto table = data_.histogram.cumulative;
    // Range and table are spoiled in memory first, so the values compared below can only have come
    // out of the file.
    grid_.R(14) = 0, grid_.R(15) = 1;
    data_.histogram.cumulative.fill(1);
    data_.DefineHistogramFile(hst, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(grid_.R(14), low);
    EXPECT_EQ(grid_.R(15), high);
    EXPECT_EQ(data_.histogram.cumulative, table);
    EXPECT_EQ(data_.histogram.histogram_file, hst);
    // The count runs over the whole test, load() included, so the render after reading the file
    // back shows as the second one.
    EXPECT_EQ(host_.count("show_image_view"), 2);
    float lo = 0, hi = 0;
    std::vector<int32_t> cum(4096);
    data_.GetHistogram(lo, hi, cum, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(cum[4095], 4096);
    // An array that is too short gives -1 but is still filled as far as it reaches, so a caller
    // cannot take -1 to mean that its array is unchanged.
    std::vector<int32_t> shorter(100);
    data_.GetHistogram(lo, hi, shorter, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(shorter[99], table[99]);
}

TEST_F(HistogramMembers, OverwriteAnsweredNoLeavesTheFile) {
    load();
    const std::string hst = dir_.write("mine.hst", "keep me");
    // The answer is planned before the call because the question is put, and answered, while the
    // call runs.
    ui_->plan_message_answer(platform::vbNo);
    int32_t ierr = 0;
    data_.GetHistogramFile(hst, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(testsupport::TempDir::read(hst), "keep me");
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"The specified histogram file already exists. Overwrite?"});
}

// Once a grid is loaded a missing file is reported to the user, unlike the silent -1 when nothing
// is rendered.
TEST_F(HistogramMembers, DefineHistogramFileOfAMissingFileSaysSo) {
    load();
    int32_t ierr = 0;
    data_.DefineHistogramFile(dir_.file("none.hst"), ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"The specified histogram file does not exist"});
}

TEST_F(HistogramMembers, SaveAndReadThroughTheDialogsProposeTheOutputName) {
    load();
    // The dialog's proposal comes from this name: the directory is dropped and the extension
    // replaced, so result.ers becomes result.hst.
    data_.DefineOutputGridFileName(dir_.file("result.ers"));
    ui_->plan_save_file({true, dir_.file("result.hst"), 1});
    data_.SaveHistogram();
    ASSERT_EQ(ui_->calls_of(platform::ScriptedUiServices::Kind::SaveFile).size(), 1u);
    const auto request = ui_->calls_of(platform::ScriptedUiServices::Kind::SaveFile)[0].file;
    EXPECT_EQ(request.title, "Select Histogram File");
    EXPECT_EQ(request.initial_name, "result.hst");
    EXPECT_EQ(std::filesystem::file_size(dir_.file("result.hst")), 16402u);
    ui_->plan_open_file({true, dir_.file("result.hst"), 1});
    int32_t ierr = -1;
    data_.ReadHistogram(ierr);
    EXPECT_EQ(ierr, 0);
    data_.ReadHistogram(ierr);  // no planned answer: cancelled
    EXPECT_EQ(ierr, -1);
}

// A cancelled save writes nothing; only an existing file is asked about, and
// No leaves it and the remembered name as they were.
TEST_F(HistogramMembers, SaveHistogramAsksOnlyOverAnExistingFile) {
    load();
    data_.DefineOutputGridFileName(dir_.file("result.ers"));
    data_.SaveHistogram();  // no planned answer: cancelled
    EXPECT_FALSE(std::filesystem::exists(dir_.file("result.hst")));
    EXPECT_EQ(data_.histogram.histogram_file, "");

    ui_->plan_save_file({true, dir_.file("new.hst"), 1});
    data_.SaveHistogram();
    EXPECT_EQ(std::filesystem::file_size(dir_.file("new.hst")), 16402u);
    // A completed save remembers its file name, which is what the later No must leave in place.
    EXPECT_EQ(data_.histogram.histogram_file, dir_.file("new.hst"));
    EXPECT_TRUE(ui_->messages().empty());

    const std::string mine = dir_.write("mine.hst", "keep me");
    ui_->plan_save_file({true, mine, 1});
    ui_->plan_message_answer(platform::vbNo);
    data_.SaveHistogram();
    EXPECT_EQ(testsupport::TempDir::read(mine), "keep me");
    EXPECT_EQ(data_.histogram.histogram_file, dir_.file("new.hst"));
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"That file already, exists, overwrite?"});

    // The same file is picked again, now with Yes: the 8 bytes give way to a complete file of
    // 16402, and the remembered name moves to it.
    ui_->plan_save_file({true, mine, 1});
    ui_->plan_message_answer(platform::vbYes);
    data_.SaveHistogram();
    EXPECT_EQ(std::filesystem::file_size(mine), 16402u);
    EXPECT_EQ(data_.histogram.histogram_file, mine);
}

TEST_F(HistogramMembers, UpdateRefusesBadRangesAndReshapesTheTable) {
    load();
    const double low = grid_.R(14), high = grid_.R(15);
    // The refusals are an unreadable minimum, an empty maximum and two equal limits, each with its
    // own message. They leave the range and the changed flag as they were.
    EXPECT_FALSE(data_.update_histogram("abc", "10", 0));
    EXPECT_FALSE(data_.update_histogram("1", "", 0));
    EXPECT_FALSE(data_.update_histogram("10", "10", 0));
    EXPECT_EQ(ui_->messages(), (std::vector<std::string>{"The minimum value is not valid", "The maximum value is not valid",
                                                         "The maximum value must be less than the maximum"}));
    EXPECT_EQ(grid_.R(14), low);
    EXPECT_FALSE(data_.histogram.changed);
    ASSERT_TRUE(data_.update_histogram("100", "140", 2));
    EXPECT_EQ(grid_.R(14), 100.0);
    // cum counts from one, so cum(4096) is the last entry. That cum(2000) is 2000 shows the linear
    // table, which the third argument 2 selected.
    EXPECT_EQ(data_.histogram.cum(1), 1);
    EXPECT_EQ(data_.histogram.cum(4096), 4096);
    EXPECT_EQ(data_.histogram.cum(2000), 2000);
    EXPECT_TRUE(data_.histogram.changed);
    // The reset brings back the range from before the update, not the 100..140 just set.
    data_.reset_histogram();
    EXPECT_EQ(grid_.R(14), low);
    EXPECT_EQ(grid_.R(15), high);
    (void)high;
}

} // namespace
