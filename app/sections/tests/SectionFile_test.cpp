// The section file: its layout (checked by a Python reading of the print zones),
// the round trip, and the files it refuses without changing the current section.
#include "app/sections/SectionFile.h"

#include "platform/ScriptedUiServices.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using sections::SectionDefinition;

// The line runs 3000 east and 4000 north, so its length of 5000 gives direction 0.6, 0.8, and Top
// 80 over Bottom -420 gives height 500 and centre -170. SlaveOffset, PlanStep and SectionViewShown
// have no place in the file; they are set to non-zero values here so that a read which zeroes
// them, or a refusal which keeps them, can be told apart.
SectionDefinition sample_section() {
    SectionDefinition s;
    s.X1 = 1000.5, s.Y1 = 250.0, s.Z1 = 80.0;
    s.X2 = 4000.5, s.Y2 = 4250.0, s.Z2 = 80.0;
    s.Length = 5000.0;
    // The azimuth has 16 significant digits, one more than the file keeps, so it is the one stored
    // value here that does not survive the round trip exactly.
    s.LineAzimuth = 36.86989764584402, s.LineInclination = 0.0, s.Reserved = 7.25;
    s.LeftThickness = 50.0, s.RightThickness = 25.5, s.Top = 80.0, s.Bottom = -420.0;
    s.SectionStep = 100.0, s.VerticalRatio = 2.5;
    s.Zoom = 2.0f, s.AlongOffset = -125.5f, s.UpOffset = 12.25f, s.VisibleLength = 2500.0f, s.VisibleHeight = 250.0f;
    s.PlanLevel = 80.0, s.PlanUp = 50.0, s.PlanDown = 25.5, s.PlanWidth = 500.0;
    s.ReservedValues = {1.5f, 0.0f, -2.0f, 0.125f, 3.0f};
    s.SlaveOffset = 75.0f;
    s.PlanStep = 60.0;
    s.SectionViewShown = -1;
    // Must come after the end points, length and levels are set, because the file also holds
    // values derived from them.
    s.derive_values();
    return s;
}

TEST(SectionFileTest, LinesHoldTheirValuesAtPrintZonesAsPythonReadsThem) {
    testsupport::TempDir dir;
    const SectionDefinition s = sample_section();
    const std::string path = dir.file("line.sct");
    ASSERT_TRUE(sections::write_section_file(s, path));
    // Python cuts each line into 14-column zones and reads each zone as a number.
    const auto out = oracle::run_python(dir, R"PY(
import re, sys
data = open(sys.argv[1], 'rb').read()
assert data.endswith(b'\r\n')
lines = data.decode('ascii').split('\r\n')[:-1]
print(len(lines), repr(lines[0]))
for line in lines[1:]:
    values = []
    for m in re.finditer(r'-?[0-9.E+-]+', line):
        # A number starts at a zone: its sign, or the blank before it.
        start = m.start() if m.group().startswith('-') else m.start() - 1
        assert start % 14 == 0, (line, m.group())
        values.append(repr(float(m.group())))
    print(' '.join(values))
)PY",
                                        path);
    // The output is dereferenced next, so the test has to stop here when Python gave none.
    ASSERT_TRUE(out) << "python3 is needed";
    const auto lines = oracle::lines_of(*out);
    // The script prints one line with the file's line count and its keyword line, then one line
    // for each of the nine value lines.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "10 '[3D Section Definitions] '");
    // The third number is derived: (4000.5 - 1000.5) / 5000 = 0.6. The next line has 4000 / 5000 =
    // 0.8 in the same place.
    EXPECT_EQ(lines[1], "1000.5 4000.5 0.6");
    EXPECT_EQ(lines[2], "250.0 4250.0 0.8");
    // 500 is the section's height, 80 - (-420).
    EXPECT_EQ(lines[3], "80.0 80.0 500.0");
    // 36.86989764584402 is written as 36.8698976458440, and Python's repr drops the last zero.
    EXPECT_EQ(lines[4], "5000.0 36.869897645844 0.0 7.25");  // 15 significant digits
    EXPECT_EQ(lines[5], "50.0 25.5 80.0 -420.0");
    EXPECT_EQ(lines[6], "100.0 2.5");
    EXPECT_EQ(lines[7], "2.0 -125.5 12.25 2500.0 250.0");
    EXPECT_EQ(lines[8], "80.0 50.0 25.5 500.0");
    EXPECT_EQ(lines[9], "1.5 0.0 -2.0 0.125 3.0");
}

TEST(SectionFileTest, ReadingRestoresTheStoredValuesAndZeroesTheRest) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const SectionDefinition s = sample_section();
    const std::string path = dir.file("round.sct");
    ASSERT_TRUE(sections::write_section_file(s, path));
    // Clears the shared section first, so that the values compared below can only come from the
    // file.
    sections::reset_section_state();
    // Starts at a value that is not success, so the 0 below has to be set by the read.
    std::int32_t ierr = 99;
    sections::read_section(path, ierr);
    EXPECT_EQ(ierr, 0);
    const SectionDefinition& r = sections::section_definition();
    // Every stored value comes back from its own place on its own line.
    const std::vector<std::pair<const char*, double SectionDefinition::*>> doubles = {
        {"X1", &SectionDefinition::X1},
        {"X2", &SectionDefinition::X2},
        {"Y1", &SectionDefinition::Y1},
        {"Y2", &SectionDefinition::Y2},
        {"Z1", &SectionDefinition::Z1},
        {"Z2", &SectionDefinition::Z2},
        {"Length", &SectionDefinition::Length},
        {"LineInclination", &SectionDefinition::LineInclination},
        {"Reserved", &SectionDefinition::Reserved},
        {"LeftThickness", &SectionDefinition::LeftThickness},
        {"RightThickness", &SectionDefinition::RightThickness},
        {"Top", &SectionDefinition::Top},
        {"Bottom", &SectionDefinition::Bottom},
        {"SectionStep", &SectionDefinition::SectionStep},
        {"VerticalRatio", &SectionDefinition::VerticalRatio},
        {"PlanLevel", &SectionDefinition::PlanLevel},
        {"PlanUp", &SectionDefinition::PlanUp},
        {"PlanDown", &SectionDefinition::PlanDown},
        {"PlanWidth", &SectionDefinition::PlanWidth},
    };
    // Exact comparison works because these sample values are short decimals that fit in the 15
    // digits written.
    for (const auto& [name, field] : doubles)
        EXPECT_EQ(r.*field, s.*field) << name;
    // Rounding to 15 digits moves the azimuth by about 2e-14, so it is compared with a tolerance.
    EXPECT_NEAR(r.LineAzimuth, s.LineAzimuth, 1e-12);
    const std::vector<std::pair<const char*, float SectionDefinition::*>> floats = {
        {"Zoom", &SectionDefinition::Zoom},
        {"AlongOffset", &SectionDefinition::AlongOffset},
        {"UpOffset", &SectionDefinition::UpOffset},
        {"VisibleLength", &SectionDefinition::VisibleLength},
        {"VisibleHeight", &SectionDefinition::VisibleHeight},
    };
    for (const auto& [name, field] : floats)
        EXPECT_EQ(r.*field, s.*field) << name;
    EXPECT_EQ(r.ReservedValues, s.ReservedValues);
    // Derived again from the values read.
    EXPECT_DOUBLE_EQ(r.DirX, 0.6);
    // Halfway between Top 80 and Bottom -420.
    EXPECT_DOUBLE_EQ(r.CentreZ, -170.0);
    // Not stored: read back as 0.
    EXPECT_EQ(r.SlaveOffset, 0.0f);
    // The sample had 60 here and -1 for SectionViewShown, so both zeros show that the read
    // replaces the whole section.
    EXPECT_EQ(r.PlanStep, 0.0);
    EXPECT_EQ(r.SectionViewShown, 0);
    EXPECT_TRUE(ui->messages().empty());
}

TEST(SectionFileTest, RefusedFilesLeaveTheSectionUnchanged) {
    const std::string keyword = "[3D Section Definitions] \r\n";
    // Six value lines, one short of the seven that a file needs after its keyword. Cases that test
    // something else add a seventh line, so that the line count is not what refuses them.
    const std::string values =
        " 0  100  1 \r\n 0  0  0 \r\n 10  10  20 \r\n 100  90  0  0 \r\n 5  5  10 -10 \r\n 50  1 \r\n";
    struct Case {
        const char* what;
        std::string content;
        bool message;  // the format message is shown
    };
    // A file that ends too early after its keyword is refused silently, unless nothing at all
    // follows the keyword; the other refusals show the message. The out-of-range case swaps the
    // first value line for one with 1e999, using substr to skip the original. The zero-length case
    // differs from good values only in the 0 that starts its fourth value line.
    const std::vector<Case> cases = {
        {"no keyword", values + " 1 0 0 100 20 \r\n", true},
        {"keyword last", values + keyword, true},
        {"keyword with six value lines", keyword + values, false},
        {"keyword with two value lines", keyword + " 0 100 1 \r\n 0 0 0 \r\n", false},
        {"a value beyond the double range", keyword + " 1e999 100 1 \r\n" + values.substr(values.find('\n') + 1) +
                                                 " 1 0 0 100 20 \r\n",
         true},
        {"zero length", keyword + " 0  100  1 \r\n 0  0  0 \r\n 10  10  20 \r\n 0  90  0  0 \r\n 5  5  10 -10 \r\n"
                                  " 50  1 \r\n 1 0 0 100 20 \r\n",
         true},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        platform::ScopedScriptedUi ui;
        sections::reset_section_state();
        // Loads a known section for each case, so any field the refused read touches will show.
        sections::section_definition() = sample_section();
        const std::string path = dir.write("bad.sct", c.content);
        std::int32_t ierr = 0;
        sections::read_section(path, ierr);
        EXPECT_EQ(ierr, -1) << c.what;
        EXPECT_EQ(sections::section_definition().X1, 1000.5) << c.what;
        // A successful read would set this unstored field to 0, so 75 shows that nothing was reset
        // before the refusal.
        EXPECT_EQ(sections::section_definition().SlaveOffset, 75.0f) << c.what;
        const auto messages = ui->messages();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u) << c.what;
            EXPECT_EQ(messages[0], "The specified file did not have the correct format");
        } else {
            EXPECT_TRUE(messages.empty()) << c.what;
        }
    }
}

TEST(SectionFileTest, ValueLinesAfterTheKeywordMayOmitLinesEightToTenAndTextReadsAsZero) {
    SectionDefinition s;
    // The keyword is found after a header line, indented and without its trailing blank. Seven
    // value lines follow, the last holding just the zoom.
    const std::string content = "header text\r\n  [3D Section Definitions]\r\n 0  300  1 \r\n 5  5  0 \r\n"
                                " 0  0  100 \r\n 300  90  0  abc \r\n 20  20  50  -50 \r\n 25  2 \r\n"
                                " 1 \r\n";
    ASSERT_EQ(sections::parse_section_file(content, s), sections::SectionParse::ok);
    EXPECT_EQ(s.X2, 300.0);
    // The fourth number of its line is the text "abc", which reads as 0 and does not refuse the
    // file.
    EXPECT_EQ(s.Reserved, 0.0);
    EXPECT_EQ(s.Zoom, 1.0f);
    // The line that would hold the plan values is absent.
    EXPECT_EQ(s.PlanLevel, 0.0);
    EXPECT_DOUBLE_EQ(s.DirX, 1.0);
    EXPECT_DOUBLE_EQ(s.SectionHeight, 100.0);
}

TEST(SectionFileTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    const std::string path = dir.write("keep.sct", "old contents");
    {
        // The keyword line alone takes 27 bytes and nine value lines follow, so the file cannot
        // fit in 40. The limit ends with this block, before the old file is read back.
        testsupport::FileSizeLimit limit(40);
        // Without a working limit the write would succeed and the test would prove nothing.
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(sections::write_section_file(sample_section(), path));
    }
    EXPECT_EQ(testsupport::TempDir::read(path), "old contents");
    const auto messages = ui->messages();
    ASSERT_EQ(messages.size(), 1u);
    // Checks just the start of the message; the text after the colon is left open.
    EXPECT_EQ(messages[0].rfind("An error occurred while writing the section file: ", 0), 0u);
}

} // namespace
