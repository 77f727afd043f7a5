// UBC model and bounds files: the cell order, the rock-type arithmetic, the
// default and no-value lines, and the values against Python's "%.5E".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/items/ProgressBar.h"
#include "base/FixedDecimals.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Module_UBC_model_defs;

// Records what the writer does to its progress bar, so a test can look at the last value and at
// whether the bar was hidden again.
class RecordingBar : public items::ProgressBar {
public:
    void set_value(std::int32_t v) override { values.push_back(v); }
    void set_maximum(std::int32_t m) override { maximum = m; }
    void set_visible(bool v) override { visible = v; }
    std::vector<std::int32_t> values;
    std::int32_t maximum = 0;
    bool visible = false;
};

// Splits at CRLF. Text after the last CRLF is dropped, so a missing final line end shows up as one
// line too few.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t p = 0, e; (e = text.find("\r\n", p)) != std::string::npos; p = e + 2) lines.push_back(text.substr(p, e - p));
    return lines;
}

// Rock type r has density 2 + r / 10, low bound 1 + r and high bound 3 + r: type 2 is 2.2 between
// 3 and 5. The table is indexed from 1. The state is shared by the tests, so it is reset both
// before and after each one.
class ModelFile : public ::testing::Test {
protected:
    void SetUp() override {
        state() = State{};
        state().rock_type_count = 3;
        for (int r = 1; r <= 3; ++r) {
            RockType& rock = state().rock_types[static_cast<std::size_t>(r)];
            rock.density = {2.0f + r / 10.0f, 1.0f + r, 3.0f + r, 0, 0};
            rock.susceptibility = {100.0f * r, 0, 0, 0, 0};
        }
    }
    void TearDown() override { state() = State{}; }
    // Element 1 of the mixture's first dimension is a cell's second rock type and element 2 is
    // that type's fraction. Tests that set neither count on the new array reading as no mixture.
    void size(int nx, int ny, int nz) {
        cells.cell_rock_types.redim({{1, nx}, {1, ny}, {1, nz}});
        cells.cell_mixture.redim({{1, 2}, {1, nx}, {1, ny}, {1, nz}});
        n = {nx, ny, nz};
    }
    // The writer takes each range as its first cell and one past its last, hence n + 1. The status
    // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    std::vector<std::string> write(std::int32_t mode, std::int32_t code, float background, float divisor,
                                   float reference, float low, float high) {
        std::int32_t status = 99;
        write_ubc_model(mode, code, path, 1, n[0] + 1, 1, n[1] + 1, 1, n[2] + 1, background, divisor, reference, low,
                        high, cells, &bar, status);
        EXPECT_EQ(status, 0);
        return lines_of(testsupport::TempDir::read(path));
    }

    testsupport::TempDir folder;
    platform::ScopedScriptedUi ui;
    CellRockTypes cells;
    RecordingBar bar;
    std::array<int, 3> n{};
    std::string path = folder.file("m.den");
};

TEST_F(ModelFile, CellOrderIsZThenXThenY) {
    size(2, 3, 4);
    // Each column's cells take the rock type of its x: the order shows in the values.
    state().rock_types[1].density[0] = 1;
    state().rock_types[2].density[0] = 2;
    for (int x = 1; x <= 2; ++x)
        for (int y = 1; y <= 3; ++y)
            for (int z = 1; z <= 4; ++z) cells.cell_rock_types(x, y, z) = static_cast<float>(x);
    cells.cell_rock_types(2, 1, 1) = -1e32f;
    const auto lines = write(kModelFile, 4, -1, 1, 0, 0, 0);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], " 1.00000E+00");
    EXPECT_EQ(lines[3], " 1.00000E+00");
    EXPECT_EQ(lines[4], " -1.00000E+00") << "column (x 2, y 1) follows column (x 1, y 1); its top cell has no value";
    EXPECT_EQ(lines[5], " 2.00000E+00");
    EXPECT_EQ(lines[8], " 1.00000E+00") << "then column (x 1, y 2)";
    EXPECT_EQ(bar.values.back(), 100);
    EXPECT_EQ(bar.maximum, 100);
    EXPECT_FALSE(bar.visible);
}

// The cell arrays keep the bounds they were made with: the modelling command's
// mixture runs from 0 in its first dimension; here y also starts at 0. Each cell
// takes the rock type of its y, so the lines show which cells were read.
TEST_F(ModelFile, CellArraysOfOtherLowerBoundsAreReadAtTheirCells) {
    cells.cell_rock_types.redim({{1, 2}, {0, 2}, {1, 2}});
    cells.cell_mixture.redim({{0, 2}, {1, 2}, {0, 2}, {1, 2}});
    for (int x = 1; x <= 2; ++x)
        for (int y = 0; y <= 2; ++y)
            for (int z = 1; z <= 2; ++z) cells.cell_rock_types(x, y, z) = static_cast<float>(y + 1);
    cells.cell_mixture(1, 2, 1, 2) = 3.0f;  // the last cell of (x 2, y 1) is half rock 3
    cells.cell_mixture(2, 2, 1, 2) = 0.5f;
    std::int32_t status = 99;
    write_ubc_model(kModelFile, 4, path, 1, 3, 0, 3, 1, 3, -1, 1, 0, 0, 0, cells, nullptr, status);
    ASSERT_EQ(status, 0);
    const auto lines = lines_of(testsupport::TempDir::read(path));
    // Each y gives four lines, two columns of two cells: type 1 for y 0, type 2 for y 1 and type 3
    // for y 2. The mixed cell comes last of its four, 0.5 x 2.2 + 0.5 x 2.3 = 2.25. An index one
    // off in y would start with 2.2.
    std::vector<std::string> expected(4, " 2.10000E+00");
    expected.insert(expected.end(), {" 2.20000E+00", " 2.20000E+00", " 2.20000E+00", " 2.25000E+00"});
    expected.insert(expected.end(), 4, " 2.30000E+00");
    EXPECT_EQ(lines, expected);
}

TEST_F(ModelFile, RockTypeArithmetic) {
    size(1, 1, 6);
    auto set = [&](int z, float r1, float r2, float f) {
        cells.cell_rock_types(1, 1, z) = r1;
        cells.cell_mixture(1, 1, 1, z) = r2;
        cells.cell_mixture(2, 1, 1, z) = f;
    };
    set(1, 2, 3, 0.25f);   // 0.75 x 2.2 + 0.25 x 2.3
    set(2, 2, 0, 0.0f);    // no mixture
    set(3, 2, 9, 0.5f);    // second outside the table: (1 - f) of the first
    set(4, 0, 3, 0.5f);    // first not valid: f of the second
    set(5, 0, 0, 0.0f);    // neither: zero
    set(6, 2, 3, 1.0f);    // the second alone
    // A type outside the table adds nothing, and the other type's share is not scaled up to make
    // good: cell 3 gives 0.5 x 2.2 and cell 4 gives 0.5 x 2.3. Cell 5 gives 0 and not the
    // background -1, which is kept for cells marked -1e32.
    const auto lines = write(kModelFile, 4, -1, 1, 0, 0, 0);
    ASSERT_EQ(lines.size(), 6u);
    char expected[32];
    std::snprintf(expected, sizeof expected, " %.5E", static_cast<double>(static_cast<float>(0.75 * 2.2f + 0.25 * 2.3f)));
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(lines[1], " 2.20000E+00");
    EXPECT_EQ(lines[2], " 1.10000E+00");
    EXPECT_EQ(lines[3], " 1.15000E+00");
    EXPECT_EQ(lines[4], " 0.00000E+00");
    EXPECT_EQ(lines[5], " 2.30000E+00");

    // Reference and divisor: (2.2 - 2) / 0.5.
    const auto scaled = write(kModelFile, 4, -1, 0.5f, 2.0f, 0, 0);
    std::snprintf(expected, sizeof expected, " %.5E", static_cast<double>(static_cast<float>((2.2f - 2.0) / 0.5)));
    EXPECT_EQ(scaled[1], expected);
    // Half of the first less the reference, the second outside the table: (2.2 - 2) x 0.5 / 0.5.
    std::snprintf(expected, sizeof expected, " %.5E", static_cast<double>(static_cast<float>((2.2f - 2.0) * 0.5 / 0.5)));
    // The reference comes off the rock's own value before the fraction is applied, which gives
    // 0.2. Taking it from the weighted 1.1 would give (1.1 - 2) / 0.5 = -1.8.
    EXPECT_EQ(scaled[2], expected);
}

TEST_F(ModelFile, BoundsFiles) {
    size(1, 1, 5);
    cells.cell_rock_types(1, 1, 1) = 1;                // bounds 2 and 4
    cells.cell_rock_types(1, 1, 2) = -1e32f;           // no rock type
    cells.cell_rock_types(1, 1, 3) = 1;
    cells.cell_mixture(1, 1, 1, 3) = 7;                // a second rock type outside the table
    cells.cell_mixture(2, 1, 1, 3) = 0.5f;
    cells.cell_rock_types(1, 1, 4) = 1;
    cells.cell_mixture(1, 1, 1, 4) = 2;                // a quarter of rock 2, bounds 3 and 5
    cells.cell_mixture(2, 1, 1, 4) = 0.25f;
    cells.cell_rock_types(1, 1, 5) = 0;                // no first rock type: half of rock 3, bounds 4 and 6
    cells.cell_mixture(1, 1, 1, 5) = 3;
    cells.cell_mixture(2, 1, 1, 5) = 0.5f;
    // Low and high are both 5, which is no range, so the defaults -1 and 1 apply. A cell with
    // nothing else gets them as short fixed text, not in exponent form. In a mixture they stand in
    // for the unusable share: cell 3 is 0.5 x 2 + 0.5 x -1 = 0.5 and 0.5 x 4 + 0.5 x 1 = 2.5.
    auto lines = write(kBoundsFile, 4, 0, 1, 0, 5, 5);
    EXPECT_EQ(lines[0], " 2.00000E+00 4.00000E+00");
    EXPECT_EQ(lines[1], " -1.0 1.0") << "default bounds without a usable range";
    EXPECT_EQ(lines[2], " 5.00000E-01 2.50000E+00") << "half the first, half of -1 and 1";
    EXPECT_EQ(lines[3], " 2.25000E+00 4.25000E+00") << "three quarters of the first, a quarter of the second";
    EXPECT_EQ(lines[4], " 1.50000E+00 3.50000E+00") << "half the second, half of -1 and 1";
    // The rock table has 0 for both of these bounds, so the line shows half of the defaults alone:
    // 0.5 x 1e-7 and 0.5 x 1.
    lines = write(kBoundsFile, 9, 0, 1, 0, 5, 5);
    EXPECT_EQ(lines[2], " 5.00000E-08 5.00000E-01") << "chargeability's default low is 1e-7";
    lines = write(kBoundsFile, 1, 0, 1, 0, 5, 5);
    EXPECT_EQ(lines[2], " -5.00000E-01 5.00000E-01") << "susceptibility's default low is -1";
    // -3 to 8 is a usable range, and the reference 1 comes off both ends to give -4 and 7. The
    // last cell is then 0.5 x (4 - 1) + 0.5 x -4 = -0.5 and 0.5 x (6 - 1) + 0.5 x 7 = 6.
    lines = write(kBoundsFile, 4, 0, 1, 1, -3, 8);
    EXPECT_EQ(lines[1], " -4.00000E+00 7.00000E+00") << "defaults less the reference";
    EXPECT_EQ(lines[4], " -5.00000E-01 6.00000E+00") << "half of rock 3 less the reference, half of the defaults";
}

// The fixture's rock entries are still there; the count of 0 is what puts type 1 outside the
// table. In a model file such a cell gives 0 while the marked cell gives the background, but in a
// bounds file both get the default line.
TEST_F(ModelFile, EmptyRockTable) {
    state().rock_type_count = 0;
    size(1, 2, 1);
    cells.cell_rock_types(1, 1, 1) = 1;
    cells.cell_rock_types(1, 2, 1) = -1e32f;
    EXPECT_EQ(write(kModelFile, 4, -100, 1, 0, 0, 0), (std::vector<std::string>{" 0.00000E+00", " -1.00000E+02"}));
    EXPECT_EQ(write(kBoundsFile, 4, 0, 1, 0, 0, 0), (std::vector<std::string>{" -1.0 1.0", " -1.0 1.0"}));
}

TEST_F(ModelFile, FailuresLeaveTheOldFile) {
    size(40, 40, 40);
    testsupport::TempDir::read(folder.write("m.den", "old"));
    {
        // 64000 lines of 14 bytes go far past the limit, so the write fails after it has begun.
        // The old text must still be there, and the bar must be hidden on this way out as well.
        testsupport::FileSizeLimit limit(1000);
        std::int32_t status = 0;
        write_ubc_model(kModelFile, 4, path, 1, 41, 1, 41, 1, 41, 0, 1, 0, 0, 0, cells, &bar, status);
        EXPECT_EQ(status, -1);
    }
    EXPECT_EQ(testsupport::TempDir::read(path), "old");
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occured while writing the model file: ", 0), 0u);
    EXPECT_FALSE(bar.visible);

    std::int32_t status = 0;
    // An upper end of 42 asks for x cell 41, one past the arrays. The status starts at 0, so the
    // -1 can only come from the call.
    write_ubc_model(kModelFile, 4, path, 1, 42, 1, 41, 1, 41, 0, 1, 0, 0, 0, cells, &bar, status);
    EXPECT_EQ(status, -1) << "cells outside the arrays";
    write_ubc_model(kModelFile, 4, folder.write("plain", "x") + "/m.den", 1, 2, 1, 2, 1, 2, 0, 1, 0, 0, 0, cells,
                    nullptr, status);
    EXPECT_EQ(status, -1) << "a target folder that is a plain file";
    EXPECT_EQ(testsupport::TempDir::read(path), "old");

    // A mixture whose first dimension does not hold element 1 (the second rock type).
    cells.cell_mixture.redim({{2, 3}, {1, 40}, {1, 40}, {1, 40}});
    // The failures above have added messages of their own, so the new one is counted from here.
    const std::size_t shown = ui->messages().size();
    write_ubc_model(kModelFile, 4, path, 1, 41, 1, 41, 1, 41, 0, 1, 0, 0, 0, cells, nullptr, status);
    EXPECT_EQ(status, -1) << "a mixture without its second rock type";
    ASSERT_EQ(ui->messages().size(), shown + 1);
    EXPECT_EQ(ui->messages().back(), "An error occured while writing the model file: Subscript out of range");
    EXPECT_EQ(testsupport::TempDir::read(path), "old");
}

TEST_F(ModelFile, ValuesAgreeWithPythonFormatting) {
    const int count = 2000;
    size(1, 1, count);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> exponent(-30, 30);
    state().rock_type_count = count;
    state().rock_types.resize(static_cast<std::size_t>(count) + 1);
    std::string floats;
    for (int z = 1; z <= count; ++z) {
        // Powers between -30 and 30 stay within the normal range of a float, and the sign
        // alternates with z. The values go to Python as %a hexadecimal, which loses no bits, so
        // both sides format the same float.
        const float v = static_cast<float>((z % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));
        state().rock_types[static_cast<std::size_t>(z)].density[0] = v;
        cells.cell_rock_types(1, 1, z) = static_cast<float>(z);
        char hex[32];
        std::snprintf(hex, sizeof hex, "%a\n", static_cast<double>(v));
        floats += hex;
    }
    const auto lines = write(kModelFile, 4, 0, 1, 0, 0, 0);
    folder.write("values.txt", floats);
    const auto printed = oracle::run_python(folder,
                                            "import numpy, sys\n"
                                            "for line in open(sys.argv[1]):\n"
                                            "    v = numpy.float32(float.fromhex(line.strip()))\n"
                                            "    print(' %.5E' % float(v))\n",
                                            folder.file("values.txt"));
    ASSERT_TRUE(printed.has_value()) << "python3 with numpy is needed";
    const auto expected = oracle::lines_of(*printed);
    ASSERT_EQ(expected.size(), lines.size());
    int differing = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == expected[i]) continue;
        // An exact decimal tie may round one unit apart; anything else is a fault.
        const double ours = std::stod(lines[i]), theirs = std::stod(expected[i]);
        // One unit in the fifth decimal is at most 1e-5 of the value, because the leading digit is
        // at least 1. The extra hundredth leaves room for rounding in stod and the subtraction.
        EXPECT_LE(std::fabs(ours - theirs), std::fabs(theirs) * 1.01e-5) << lines[i] << " vs " << expected[i];
        ++differing;
    }
    EXPECT_LT(differing, 20);
}

// The writer keeps the texts of values it has written; values that come back,
// among more distinct values than it keeps, must still get their own text.
TEST_F(ModelFile, RepeatedValuesAmongManyGetTheirOwnText) {
    const int kinds = 9000, passes = 3;
    size(1, 1, kinds * passes);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> exponent(-20, 20);
    state().rock_type_count = kinds;
    state().rock_types.resize(static_cast<std::size_t>(kinds) + 1);
    for (int k = 1; k <= kinds; ++k)
        state().rock_types[static_cast<std::size_t>(k)].density[0] =
            static_cast<float>((k % 3 ? 1 : -1) * std::pow(10.0, exponent(random)));
    // 7919 and 9000 share no factor, so k x 7919 mod 9000 reaches each rock type once in a pass.
    // The middle pass runs backwards through the table, so each type comes up three times with
    // thousands of others in between for most of them.
    std::vector<int> order;
    for (int pass = 0; pass < passes; ++pass)
        for (int k = 1; k <= kinds; ++k) order.push_back(pass == 1 ? kinds + 1 - k : (k * 7919) % kinds + 1);
    for (int z = 1; z <= kinds * passes; ++z) cells.cell_rock_types(1, 1, z) = static_cast<float>(order[static_cast<std::size_t>(z - 1)]);
    const auto lines = write(kModelFile, 4, 0, 1, 0, 0, 0);
    ASSERT_EQ(lines.size(), order.size());
    int wrong = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The expected text is formatted afresh for each value, so this checks that a line carries
        // the text of its own value; the digits themselves are compared with Python in the test
        // above.
        std::string expected = " ";
        base::append_exponent5(expected, state().rock_types[static_cast<std::size_t>(order[i])].density[0]);
        // Each wrong line is counted, but the first four alone are printed, so a general failure
        // does not flood the output.
        if (lines[i] != expected && ++wrong < 5) ADD_FAILURE() << "line " << i + 1 << ": " << lines[i] << " vs " << expected;
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
