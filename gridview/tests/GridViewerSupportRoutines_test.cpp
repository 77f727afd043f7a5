// The library's support routines: axis steps, turned extents, fixed-width
// texts, text splitting, colour bytes, angles in degrees, minutes and seconds,
// the sun direction from a vector, the settings listing and the support-file
// search; their worked cases as tables.
#include "gridview/viewer/Module_API_utilities_settings.h"
#include "gridview/viewer/Module_GridView.h"
#include "gridview/viewer/Module_Graph_Utils.h"
#include "gridview/viewer/Module_QORVBUtils_support.h"
#include "gridview/viewer/Module_general_utils.h"

#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <fstream>

namespace {

namespace gu = Module_general_utils;

struct AxisCase {
    float minimum, maximum;
    int32_t limit;
    float step, axis_min, axis_max;
};

TEST(GridViewerAxisStep, WorkedCases) {
    const AxisCase cases[] = {
        {0, 1000, 10, 100, 0, 1000},
        {3.7f, 27.3f, 5, 5, 0, 30},
        {-13, 47, 8, 8, -16, 48},
        {0, 37, 8, 5, 0, 40},
        {0, 37, 6, 8, 0, 40},
        {0, 0.37f, 8, 0.05f, 0, 0.4f},
        {100, 100.45f, 5, 0.1f, 100, 100.5f},
    };
    for (const AxisCase& c : cases) {
        // None of the expected results is -1, so an output the call leaves unset fails its check.
        float step = -1, lo = -1, hi = -1;
        gu::calculate_axis_step(c.minimum, c.maximum, c.limit, step, lo, hi);
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " / " << c.limit);
        // The tolerance is relative to the step, so 0.05 is held as tightly in proportion as 100.
        EXPECT_NEAR(step, c.step, 1e-5 * c.step);
        // Single-precision products: 1000 comes out as 1000.0006.
        EXPECT_NEAR(lo, c.axis_min, 1e-6 * std::max(1.0f, std::fabs(c.axis_min)) + 1e-6);
        // The allowance grows with the size of the axis end, about 0.001 at 1000, and keeps a
        // floor of 2e-6 for an expected end of 0.
        EXPECT_NEAR(hi, c.axis_max, 1e-6 * std::max(1.0f, std::fabs(c.axis_max)) + 1e-6);
        // The smallest member whose count does not exceed the limit.
        EXPECT_LE((c.maximum - c.minimum) / step, c.limit * (1 + 1e-6));
        // These two have no tolerance: the axis must enclose the data, so rounding may push an end
        // outwards but not inside the range.
        EXPECT_LE(lo, c.minimum);
        EXPECT_GE(hi, c.maximum);
    }
}

TEST(GridViewerAxisStep, SinglePrecisionProductsShowInTheStep) {
    // 1 -> 1.2 -> 1.5 -> 2 -> 3 -> 5 by single-precision products.
    float step = 0, lo = 0, hi = 0;
    gu::calculate_axis_step(0, 37, 8, step, lo, hi);
    // The exact comparison is deliberate. The drift of the repeated products is part of the
    // expected result, and a table of exact steps would fail here.
    EXPECT_NE(step, 5.0f);
    EXPECT_NEAR(step, 5.000001f, 2e-6f);
    // The upper end carries the drift eight times over: 8 steps of 5.000001 make 40.000008.
    EXPECT_NEAR(hi, 40.000008f, 1e-5f);
}

TEST(GridViewerAxisStep, EmptyRangeLeavesTheAxisUntouched) {
    float step = 7, lo = 11, hi = 12;
    // With equal ends the step becomes 1 and the axis ends keep what the caller had in them, so a
    // caller needs usable values there before the call.
    gu::calculate_axis_step(5, 5, 10, step, lo, hi);
    EXPECT_EQ(step, 1.0f);
    EXPECT_EQ(lo, 11.0f);
    EXPECT_EQ(hi, 12.0f);
    // A minimum above the maximum is handled like an empty range. The 11 still comes from the
    // start of the test, through both calls.
    gu::calculate_axis_step(1e7f, -1e7f, 8, step, lo, hi);  // a profile without values
    EXPECT_EQ(step, 1.0f);
    EXPECT_EQ(lo, 11.0f);
}

TEST(GridViewerAxisStep, EndsOnLargeMagnitudesAndNonFiniteRanges) {
    float step = 0, lo = 0, hi = 0;
    // Near 1e10 singles lie 1024 apart, so this range is only four spacings wide, yet the ends
    // must still enclose it.
    gu::calculate_axis_step(1e10f, 1e10f + 4096, 8, step, lo, hi);
    EXPECT_LE(lo, 1e10f);
    EXPECT_GE(hi, 1e10f + 4096);
    // Only the return is tested for these two calls; their results are not checked. A search for
    // the step or a walk of the ends that never finishes would hang the test.
    gu::calculate_axis_step(0, INFINITY, 8, step, lo, hi);  // must return
    gu::calculate_axis_step(0, 10, -3, step, lo, hi);       // a limit below 1 must return too
    SUCCEED();
}

TEST(GridViewerAxisStep, StepsBelowTheSpacingOfSinglesEndTheAxisWalk) {
    // Near 4e6 singles lie 0.25 apart: a step of 0.06 no longer moves an axis
    // end, whose walk must still end, within a step and a spacing of the range.
    const float spacing = 0.25f;
    // The starts lie one to three spacings apart, so the walk begins from different remainders
    // against the step.
    for (const float minimum : {4083315.5f, 4083316.0f, 4083316.25f, 4083316.5f, 4083316.75f, 4083317.0f}) {
        for (const float width : {0.25f, 0.5f, 0.75f, 1.0f}) {
            for (int32_t limit = 7; limit <= 11; ++limit) {
                // The sum is exact, since both terms are multiples of 0.25 and the result stays
                // below 4194304, where the spacing would double.
                const float maximum = minimum + width;
                float step = 0, lo = 0, hi = 0;
                gu::calculate_axis_step(minimum, maximum, limit, step, lo, hi);
                SCOPED_TRACE(testing::Message() << std::setprecision(10) << minimum << ".." << maximum << " / "
                                                << limit);
                EXPECT_GT(step, 0.0f);
                // The division is done in double, so that rounding in the check itself does not
                // hide a count above the limit.
                EXPECT_LE(static_cast<double>(width) / step, limit * (1 + 1e-6));
                // The distance is taken in both directions: unlike in the worked cases, an end may
                // stop slightly inside the range here, because a step too small to change a single
                // cannot carry it further.
                EXPECT_LE(std::fabs(lo - minimum), step + spacing);
                EXPECT_LE(std::fabs(hi - maximum), step + spacing);
            }
        }
    }
    float step = 0, lo = 0, hi = 0;
    // A width of 0.5 takes 10 steps of 0.05, over the limit of 9, but 8.33 steps of 0.06. That
    // step is less than half the spacing of 0.25, so adding it once to an end is rounded away.
    gu::calculate_axis_step(4083316.5f, 4083317.0f, 9, step, lo, hi);
    EXPECT_NEAR(step, 0.06f, 1e-6f);
}

TEST(GridViewerRotatedExtent, WorkedCases) {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t nx = -1, ny = -1;
    // The point (2, 1) lands on (100, 200) and lengths are doubled, so 10 by 5 becomes 20 by 10.
    // With a spacing of 3 the counts are 20/3 = 6.67, giving 7, and 10/3 = 3.33, giving 3; the
    // extent itself is not adjusted to them.
    gu::rotated_rectangle_extent(2, 12, 1, 6, 3, 3, 0, 100, 200, 2, 1, 2, 2, false, xmin, xmax, ymin, ymax, nx, ny);
    EXPECT_DOUBLE_EQ(xmin, 100);
    EXPECT_DOUBLE_EQ(xmax, 120);
    EXPECT_DOUBLE_EQ(ymin, 200);
    EXPECT_DOUBLE_EQ(ymax, 210);
    EXPECT_EQ(nx, 7);
    EXPECT_EQ(ny, 3);
    // With the flag set the extent is cut to whole cells: 6 cells of 3 end at 118 and 3 cells at
    // 209, so the column count is 6 instead of 7.
    gu::rotated_rectangle_extent(2, 12, 1, 6, 3, 3, 0, 100, 200, 2, 1, 2, 2, true, xmin, xmax, ymin, ymax, nx, ny);
    EXPECT_DOUBLE_EQ(xmin, 100);
    EXPECT_DOUBLE_EQ(xmax, 118);
    EXPECT_DOUBLE_EQ(ymin, 200);
    EXPECT_DOUBLE_EQ(ymax, 209);
    EXPECT_EQ(nx, 6);
    EXPECT_EQ(ny, 3);
    // A row spacing of 0: no cell counts.
    gu::rotated_rectangle_extent(2, 12, 1, 6, 3, 0, 0, 100, 200, 2, 1, 2, 2, false, xmin, xmax, ymin, ymax, nx, ny);
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ny, 0);
    // A quarter turn: (X, Y) -> (Y, -X) for the unit square 0..2 x 0..1.
    gu::rotated_rectangle_extent(0, 2, 0, 1, 0, 0, 90, 0, 0, 0, 0, 1, 1, false, xmin, xmax, ymin, ymax, nx, ny);
    // The corner (2, 1) goes to (1, -2), which gives 0 to 1 across and -2 to 0 up. The tolerance
    // is needed because the cosine of 90 degrees does not come out as exactly 0 in floating point.
    EXPECT_NEAR(xmin, 0, 1e-6);
    EXPECT_NEAR(xmax, 1, 1e-6);
    EXPECT_NEAR(ymin, -2, 1e-6);
    EXPECT_NEAR(ymax, 0, 1e-6);
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ny, 0);
}

TEST(GridViewerTexts, FixedWidthSplitColoursAndNul) {
    EXPECT_EQ(gu::format_fixed_width(3.14159, 8, 2), "    3.14");
    EXPECT_EQ(gu::format_fixed_width(-2.5, 6, 1), "  -2.5");
    // A number too long for its field fills the whole width with asterisks, so columns stay
    // aligned and no digits are lost unnoticed.
    EXPECT_EQ(gu::format_fixed_width(123456, 4, 0), "****");
    // A width that does not exceed the number of decimals gives an empty text, not asterisks. One
    // character more, as in the next case, counts as a field that is too short.
    EXPECT_EQ(gu::format_fixed_width(1, 2, 2), "");
    EXPECT_EQ(gu::format_fixed_width(1, 3, 2), "***");  // room for the decimals only: too long
    EXPECT_EQ(gu::format_fixed_width(std::nullopt, 8, 2), "");
    EXPECT_EQ(gu::format_fixed_width(7, 0, 0), "");
    EXPECT_EQ(gu::format_fixed_width(7, 3, -1), "");
    EXPECT_EQ(gu::format_fixed_width(0.5, 6, 2), "  0.50");  // no sign from 0 up
    EXPECT_EQ(gu::format_fixed_width(0, 4, 1), " 0.0");

    // Both parts come back without outer blanks, and the separator belongs to neither.
    struct SplitCase {
        const char* text;
        const char* before;
        const char* rest;
    };
    const SplitCase splits[] = {{"  ab | cd  ", "ab", "cd"}, {"abc", "abc", ""}, {"|x", "", "x"}, {"x|", "x", ""}};
    for (const SplitCase& c : splits) {
        // The starting text shows that the rest is overwritten even when the separator is missing,
        // as for "abc".
        std::string rest = "untouched";
        EXPECT_EQ(gu::split_at_text("|", c.text, rest), c.before) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }

    // Red sits in the lowest byte and blue in the third, the reverse of the usual RRGGBB reading.
    // The decimal 1193046 below is the same number as 0x123456.
    EXPECT_EQ(gu::red_of(0x123456), 0x56);
    EXPECT_EQ(gu::green_of(0x123456), 0x34);
    EXPECT_EQ(gu::blue_of(0x123456), 0x12);
    EXPECT_EQ(gu::red_of(1193046), 86);
    EXPECT_EQ(gu::green_of(1193046), 52);
    EXPECT_EQ(gu::blue_of(1193046), 18);

    // The NUL is added as a character because a literal converted to a string would end at it. The
    // text is cut at the NUL first and then trimmed of blanks.
    std::string text = std::string("  name ") + '\0' + "garbage";
    gu::trim_nul_string(text);
    EXPECT_EQ(text, "name");
}

TEST(GridViewerAngles, DegreesMinutesSecondsByCode) {
    // The sign of the code picks the letters: E or W above 0, N or S below 0; code 0 writes a
    // minus sign and no letter. Its size picks the layout. For 12.5125 the fraction gives 30.75
    // minutes, hence 30 minutes 45 seconds; code 6 drops the seconds without rounding the minutes
    // up.
    struct Case {
        double angle;
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {12.5125, 1, "  12 30 45.000E"},  {12.5125, -1, "  12 30 45.000N"}, {-12.5125, -1, "  12 30 45.000S"},
        {-12.5125, 0, " -12 30 45.000"},  {12.5125, 2, "  12 30 45E"},      {12.5125, 3, "  12 30'45\"E"},
        {12.5125, 4, "  12 30 45.0000E"}, {12.5125, 5, "  12 30 45.00000E"}, {12.5125, 6, "  12 30E"},
        {5.0001, 1, "   5  0  0.360E"},   {-0.5, 1, "   0 30  0.000W"},    {12.5125, 0, "  12 30 45.000"},
        {59.99999999, 1, "  60  0  0.000E"},
        // Whole seconds for code 2: 59.6 seconds round up into the next minute.
        {12 + 30.0 / 60 + 59.6 / 3600, 2, "  12 31  0E"},
        // East and north from 0 up; no sign for 0; three-digit degrees keep every digit.
        {0.5, 1, "   0 30  0.000E"},     {0.0, 1, "   0  0  0.000E"},    {0.5, -1, "   0 30  0.000N"},
        {0.0, 0, "   0  0  0.000"},      {-123.5125, 0, "-123 30 45.000"}, {-5.0001, 0, "  -5  0  0.360"},
    };
    for (const Case& c : cases) {
        std::string text = "old";
        Module_QORVBUtils::format_angle_dms(c.angle, text, c.code);
        EXPECT_EQ(text, c.text) << c.angle << " code " << c.code;
    }
    std::string text = "old";
    // 600 degrees are 2,160,000,000 thousandths of a second, above the 2,147,483,647 a signed
    // 32-bit integer can hold. The result is then one blank, not an empty text.
    Module_QORVBUtils::format_angle_dms(600.0, text, 1);  // too many thousandths of a second
    EXPECT_EQ(text, " ");
    Module_QORVBUtils::format_angle_dms(NAN, text, 1);
    EXPECT_EQ(text, " ");
}

TEST(GridViewerSunDirection, VectorToAzimuthInclination) {
    // The azimuth runs clockwise from north and the inclination is the arc cosine of the vector's
    // length. For (-0.3, 0.4) the length is 0.5, so the inclination is 60, and the azimuth is 360
    // - 36.87 = 323.13. Capping the length at 0.995 keeps the inclination at 5.73 degrees or more.
    struct Case {
        float east, north, azimuth, inclination;
    };
    const Case cases[] = {
        {0, -0.5f, 180, 60},
        {1, 0, 90, 5.7319f},
        {-0.3f, 0.4f, 323.1301f, 60},
        {0.3f, -0.4f, 143.1301f, 60},   // south-east
        {-0.3f, -0.4f, 216.8699f, 60},  // south-west
        {0, 0.5f, 0, 60},
        {5, 0, 90, 5.7319f},      // longer vectors count as 0.995
        {-1, 0, 270, 5.7319f},
    };
    for (const Case& c : cases) {
        float azimuth = -1, inclination = -1;
        Module_Graph_Utils::vector_to_azimuth_inclination(c.east, c.north, azimuth, inclination);
        EXPECT_NEAR(azimuth, c.azimuth, 2e-3) << c.east << "," << c.north;
        EXPECT_NEAR(inclination, c.inclination, 2e-3) << c.east << "," << c.north;
    }
    float azimuth = 12, inclination = 33;
    // A zero vector has no direction: the azimuth is set to 90 and the inclination keeps the
    // caller's value.
    Module_Graph_Utils::vector_to_azimuth_inclination(0, 0, azimuth, inclination);
    EXPECT_EQ(azimuth, 90.0f);
    EXPECT_EQ(inclination, 33.0f);
}

TEST(GridViewerTrace, TraceMessageDoesNothing) {
    int32_t level = 1;
    std::string message = "text";
    Module_GridView::trace_message(level, message);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(message, "text");
}

TEST(GridViewerSettings, DeleteAndListInTheDefaultTree) {
    testsupport::TempConfigHome home;
    std::vector<Module_API_utilities::SettingRow> values(2, {"keep", "me"});
    // A missing section returns 0 and leaves the caller's rows as they were, so the return value,
    // not the size of the list, tells whether anything was found.
    EXPECT_EQ(Module_API_utilities::enumerate_setting_values("Varnholm\\Missing", values), 0);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0][0], "keep");

    int32_t status = 0;
    const auto tree = Module_API_utilities::kDefaultTree;
    Module_API_utilities::save_setting(tree, "Varnholm", "QORGridViewer", "EPSG_Code", "28355", status);
    Module_API_utilities::save_setting(tree, "Varnholm", "QORGridViewer", "ERMapper_Datum", "WGS84", status);
    Module_API_utilities::save_setting(tree, "Varnholm", "QORGridViewer", "", "default value", status);
    // The return value is 2 although three values are stored: it counts the named ones, while the
    // list also gets a row for the unnamed one. Loops over the rows should go by the return value.
    EXPECT_EQ(Module_API_utilities::enumerate_setting_values("Varnholm\\QORGridViewer", values), 2);
    ASSERT_EQ(values.size(), 3u);  // one row per value, the unnamed one left empty at the end
    EXPECT_EQ(values[0][0], "EPSG_Code");
    EXPECT_EQ(values[0][1], "28355");
    EXPECT_EQ(values[1][0], "ERMapper_Datum");
    EXPECT_EQ(values[1][1], "WGS84");
    EXPECT_TRUE(values[2][0].empty());

    Module_API_utilities::delete_setting("Varnholm", "QORGridViewer", "EPSG_Code");
    Module_API_utilities::delete_setting("Varnholm", "QORGridViewer", "NoSuchKey");  // ignored
    Module_API_utilities::delete_setting("Varnholm", "NoSuchSection", "x");        // ignored
    EXPECT_EQ(Module_API_utilities::get_setting(tree, "Varnholm", "QORGridViewer", "EPSG_Code", "<no value>"),
              "<no value>");
    // One named value is left, so only the existing key was removed by the three deletions.
    EXPECT_EQ(Module_API_utilities::enumerate_setting_values("Varnholm\\QORGridViewer", values), 1);
}

// Points the process-wide startup folders at folders below a temporary directory, so the search
// meets only files the test wrote, and puts the former folders back afterwards.
class GridViewerSupportFile : public testing::Test {
protected:
    void SetUp() override {
        // The copy must be taken before the reference below is used to change the shared object;
        // otherwise the test's own folders would be restored.
        saved_ = Module_API_utilities::startup_folders();
        auto& folders = Module_API_utilities::startup_folders();
        folders.data_folder = (dir_.path() / "data").string();
        folders.install_folder = (dir_.path() / "install").string();
        std::filesystem::create_directories(folders.data_folder);
        std::filesystem::create_directories(folders.install_folder);
        // The wanted file's folder has to exist for the move to succeed; the failing case uses a
        // folder that is not created here.
        std::filesystem::create_directories(dir_.path() / "work");
    }
    void TearDown() override { Module_API_utilities::startup_folders() = saved_; }

    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    testsupport::TempDir dir_;
    Module_API_utilities::StartupFolders saved_;
};

TEST_F(GridViewerSupportFile, FoundWhereItIsOrMovedIntoPlace) {
    const std::string wanted = dir_.file("work/table.dat");
    // Neither the path nor the two folders hold the file yet, which gives an empty text, as a
    // blank path does.
    EXPECT_EQ(Module_QORVBUtils::find_support_file(wanted), "");
    EXPECT_EQ(Module_QORVBUtils::find_support_file("   "), "");

    // In the shared install folder: found there, not moved.
    const std::string shared = Module_API_utilities::startup_folders().install_folder + "/table.dat";
    write(shared, "shared");
    EXPECT_EQ(Module_QORVBUtils::find_support_file(wanted), shared);
    EXPECT_TRUE(std::filesystem::exists(shared));
    // The shared copy has to go before the next step, so that the hit can only come from the data
    // folder.
    std::filesystem::remove(shared);

    // In the data folder: moved whole to the wanted path.
    const std::string data = Module_API_utilities::startup_folders().data_folder + "/table.dat";
    write(data, "from the data folder");
    EXPECT_EQ(Module_QORVBUtils::find_support_file(wanted), wanted);
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_EQ(testsupport::TempDir::read(wanted), "from the data folder");

    // Present at the path: the trimmed path.
    EXPECT_EQ(Module_QORVBUtils::find_support_file("  " + wanted + " "), wanted);
}

TEST_F(GridViewerSupportFile, AFailedCopyKeepsTheFileFound) {
    const std::string data = Module_API_utilities::startup_folders().data_folder + "/table.dat";
    write(data, "keep me");
    // The target's parent folder does not exist, so the file cannot be put in place. The search
    // then returns the path where it found the file, and the source may only be deleted once its
    // copy has succeeded.
    const std::string wanted = dir_.file("no-such-folder/table.dat");
    EXPECT_EQ(Module_QORVBUtils::find_support_file(wanted), data);
    EXPECT_TRUE(std::filesystem::exists(data));
    EXPECT_EQ(testsupport::TempDir::read(data), "keep me");
}

TEST(GridViewerSupportFile2, LibraryFolderIsTheTessalyFolder) {
    const std::string folder = Module_QORVBUtils::library_folder();
    ASSERT_FALSE(folder.empty());
    // The file name is appended directly, so the returned folder has to end with a separator.
    EXPECT_TRUE(std::filesystem::exists(folder + "libtessaly.so")) << folder;
}

} // namespace
