// MT2DRESPONSE end to end on a small Occam2D file set, the keyword value rules
// against gfortran's F40.0 read, the writers' layouts against gfortran's
// formatted output, and the status table of malformed file sets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OccamFileSet.h"
#include "numlib/include/quantrel.h"
#include "numlib/mt/MT2D_STATE.h"
#include "numlib/mt/OccamFiles.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using occam_test::FileSet;
using occam_test::keyword;
using occam_test::replaced;

// Outputs of one MT2DRESPONSE call. The starting values differ from what a good run on the test
// set returns, so a field the call leaves alone shows up: status 99 fails a check for 0, and
// integer or misfit still at -1 means the call never wrote it. Two tests below check for exactly
// that.
struct RunResult {
    int32_t status = 99;
    int32_t integer = -1;
    float real1 = -1, real2 = -1, real3 = -1, misfit = -1;
};

// Names go in as a pointer and a length, the way a Fortran character argument is described, so
// nothing here relies on a terminating zero. Both names are relative by default and resolve
// against the current folder, which the fixture sets to its temporary one. Calls share the state
// behind mt::mt2d_state(), so a run starts on whatever the previous one left there.
RunResult run_response(const std::string& startup = "startup.txt", const std::string& response = "resp.dat") {
    RunResult r;
    MT2DRESPONSE(startup.data(), static_cast<int32_t>(startup.size()), response.data(),
                 static_cast<int32_t>(response.size()), &r.integer, &r.real1, &r.real2, &r.real3, &r.misfit,
                 &r.status);
    return r;
}

// Binary mode keeps the bytes as they are on disk, so layout comparisons see line endings
// unchanged. A file that cannot be opened gives an empty string and no error, which is why callers
// also check existence, line counts or content.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) { return oracle::lines_of(text); }

// Each case pairs a field with its integer, or with nullopt where the field has no readable value.
// A zero result is distinct from no value: ",12" has an empty first value and gives 0, while an
// empty or blank field gives nullopt. The numbers fit a small upward nudge followed by truncation
// towards zero: 2.9995 gives 3, 2.99 gives 2, -3 gives -2 and -1 gives 0. A blank, comma or
// percent sign ends the value, so "5 sites" reads as 5 but "5sites" is refused.
TEST(KeywordValue, FirstValueOfTheFieldAsF40) {
    struct Case { std::string field; std::optional<int32_t> integer; };
    const std::vector<Case> cases{{"64", 64}, {"   64 % number of sites", 64}, {"1.5E2", 150}, {"1.5+2", 150},
                                  {"2.9995", 3}, {"2.99", 2}, {"0.9995", 1}, {"-3", -2}, {"-1", 0},
                                  {",12", 0}, {"5,7", 5}, {"5 7", 5}, {"5 sites", 5}, {"5sites", std::nullopt},
                                  {"", std::nullopt}, {"%5", std::nullopt}, {"abc", std::nullopt},
                                  {"1.2.3", std::nullopt}, {"   ", std::nullopt}, {"2.5d-1", 0}, {".", 0},
                                  {"64% sites", 64}};
    // The comparison is between optionals, so nullopt matches nullopt alone and a field wrongly
    // read as 0 still fails. The quotes in the message make blank fields visible.
    for (const Case& c : cases) EXPECT_EQ(mt::KEYWORD_VALUE_INT(c.field), c.integer) << "'" << c.field << "'";
    // Forty digits count, the 41st does not.
    EXPECT_EQ(mt::KEYWORD_VALUE_REAL(std::string(40, '1') + "9"), mt::KEYWORD_VALUE_REAL(std::string(40, '1')));
    // The value starts after 18 characters ("FORMAT:" and 11 blanks) and comes back padded to 80:
    // the 25 characters of text here plus 55 blanks. A line shorter than 18 characters has no
    // value part and gives 80 blanks.
    EXPECT_EQ(mt::value_field("FORMAT:           OCCAM2MTDATA_1.0 and more"), std::string("OCCAM2MTDATA_1.0 and more") + std::string(55, ' '));
    EXPECT_EQ(mt::value_field("short"), std::string(80, ' '));
}

TEST(KeywordValue, TokensConvertAsGfortranReadsThemWithF40) {
    // A machine without gfortran fails here instead of skipping, so the comparison cannot silently
    // drop out of a test run.
    ASSERT_TRUE(oracle::program_exists("/usr/bin/gfortran")) << "gfortran is needed (scripts/install-deps)";
    const std::vector<std::string> tokens{"64", "1.5+2", "1.5E2", "2.5d-1", ".5", "5.", ".", "-", "1e", "abc",
                                          "1.2.3", "+7", "1E+", "-0.001", "123456789", "3.25e+05", "7D3", "1.5-1"};
    testsupport::TempDir dir;
    std::string list;
    for (const std::string& t : tokens) list += t + "\n";
    dir.write("tokens.txt", list);
    // The program reads each token into a 40-character variable and then reads that with F40.0,
    // printing one line per token: the word error or the value with nine significant digits. One
    // line in, one line out is what lets the loop below pair results by index.
    dir.write("t.f90",
              "program t\ncharacter(len=40) :: s\nreal :: v\ninteger :: ios, u\n"
              "open(newunit=u, file='tokens.txt')\ndo\n  read(u,'(A)',iostat=ios) s\n  if (ios /= 0) exit\n"
              "  v = 0\n  read(s,'(F40.0)',iostat=ios) v\n  if (ios /= 0) then\n    print '(A)', 'error'\n"
              "  else\n    print '(ES16.8)', v\n  end if\nend do\nend program\n");
    const auto out = oracle::run("cd '" + dir.path().string() + "' && gfortran t.f90 -o t && ./t");
    ASSERT_TRUE(out.has_value());
    const auto lines = lines_of(*out);
    // Guards the indexing below: a program that stopped early would otherwise leave lines[i] out
    // of range.
    ASSERT_EQ(lines.size(), tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto ours = mt::KEYWORD_VALUE_REAL(tokens[i]);
        // Refusal has to agree too. A token gfortran rejects must give no value, and one it
        // accepts, even an odd one such as 1.5+2 (150), must give the same number.
        if (lines[i] == "error") {
            EXPECT_FALSE(ours.has_value()) << tokens[i];
        } else {
            ASSERT_TRUE(ours.has_value()) << tokens[i];
            EXPECT_FLOAT_EQ(*ours, std::stof(lines[i])) << tokens[i];
        }
    }
}

// Each test gets its own folder, made current, and an unchanged FileSet to edit before writing.
// The numerical state is not part of the fixture: it outlives a test, so tests that depend on its
// starting content reset or fill it themselves.
class OccamRun : public testing::Test {
protected:
    testsupport::TempDir dir;
    // Built from dir.path(), so it has to be declared after dir. Members are destroyed in reverse
    // order, so it also goes away before the folder does.
    testsupport::ScopedCurrentFolder here{dir.path()};
    FileSet files;
};

TEST_F(OccamRun, HalfSpaceModelRunsEndToEndAndItsFilesParseBack) {
    files.write(dir);
    const RunResult r = run_response();
    ASSERT_EQ(r.status, 0);
    // These four values come from the startup file; a later test gets the same integer and third
    // real back even when the data file is missing.
    EXPECT_EQ(r.integer, 8);
    EXPECT_FLOAT_EQ(r.real1, 0.5f);
    EXPECT_FLOAT_EQ(r.real2, 0.25f);
    EXPECT_FLOAT_EQ(r.real3, 7.0f);
    const mt::MT2D_STATE& s = mt::mt2d_state();
    EXPECT_EQ(s.MODEL_PARAMETER_COUNT, 4);
    EXPECT_EQ(s.FREE_STATICS_COUNT, 1);
    // Nodes count from 1. The binding offset of -400 is the right-hand edge of the first
    // four-column block, which is node 5; the site at -450 lies left of it and takes node 4.
    EXPECT_EQ(s.SITE_NODE[0], 4);
    EXPECT_EQ(s.SITE_NODE[1], 7);
    EXPECT_EQ(s.SITE_NODE[2], 10);
    // Seven data from the file plus the one entry that statics constraint type 1 appends.
    EXPECT_EQ(s.DATA_ENTRY_COUNT, 8);
    EXPECT_EQ(s.RESPONSE_MODE, mt::kModeBoth);

    // The response data file: header, then rows of seven values.
    const auto lines = lines_of(read_file("resp.dat"));
    // Twelve lines come before the rows: format, title, site count, three names, the offsets
    // heading and its line, the frequency count and its line, the data count and the column
    // heading. Eight rows follow, hence 20 lines and a first row at index 12.
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(lines[0], "FORMAT:           OCCAM2MTDATA_1.0 ");
    EXPECT_EQ(lines[1], "TITLE:            MODEL RESPONSE FOR startup.txt");
    EXPECT_EQ(lines[2], "SITES:               3");
    EXPECT_EQ(lines[3], "site one                      ");
    EXPECT_EQ(lines[10], "DATA BLOCKS:         8");
    // Over a uniform 100 ohm-m model, log10 apparent resistivity is 2, phase is 45 degrees and the
    // tipper is 0. Statics shift two entries: the third gains the free static's startup value, 2 +
    // 0.05 = 2.05, and the seventh the fixed static of -0.2, giving 1.8. The eighth is the
    // constraint entry, whose modelled value is the free static itself, 0.05.
    const double expected_model[8] = {2.0, 45.0, 2.05, 2.0, 45.0, 0.0, 1.8, 0.05};
    const double observed[8] = {2.1, 44.0, 2.0, 1.9, 46.0, 0.01, 2.05, 0.1};
    const double errors[8] = {0.05, 1.0, 0.05, 0.05, 2.0, 0.02, 0.1, 0.1};
    double sum = 0.0;
    for (int j = 0; j < 8; ++j) {
        std::istringstream row(lines[static_cast<std::size_t>(12 + j)]);
        double site, freq, type, obs, err, model, z;
        ASSERT_TRUE(row >> site >> freq >> type >> obs >> err >> model >> z) << lines[static_cast<std::size_t>(12 + j)];
        EXPECT_NEAR(obs, observed[j], 1e-6);
        EXPECT_NEAR(model, expected_model[j], 0.01) << "entry " << j + 1;
        // The sign is modelled minus observed. The score is recomputed from numbers already
        // rounded to six significant digits in the file, so the tolerance grows with its size.
        EXPECT_NEAR(z, (model - obs) / err, 1e-3 * (1 + std::fabs(z)));
        // Uses the modelled value read back from the row, while observed and error come from the
        // tables above. With the expected model the eight squares are 4, 1, 1, 4, 0.25, 0.25, 6.25
        // and 0.25, which sum to 17.
        sum += std::pow((observed[j] - model) / errors[j], 2);
    }
    // Root mean square over eight entries, so the constraint entry counts like a datum: the square
    // root of 17 / 8 is about 1.458.
    EXPECT_NEAR(r.misfit, std::sqrt(sum / 8), 1e-3 * r.misfit);
    // The last row is the constraint entry. It belongs to no site or frequency, so both are
    // written as 0, and its type is 7.
    EXPECT_EQ(lines[19].substr(0, 18), "     0     0     7");
    // AVG files beside it, and the misfit log.
    EXPECT_TRUE(std::filesystem::exists("resp.mde"));
    const auto avg = lines_of(read_file("resp.avg"));
    ASSERT_GE(avg.size(), 7u);
    EXPECT_EQ(avg[0], " \\ PELRIX Generated by TELVORN");
    EXPECT_EQ(avg[5], "/line 10000");
    // Rows: site 1 at frequencies 1 and 2, site 2 at 1 and 2, site 3 at 1 and 2.
    EXPECT_EQ(avg.size(), 6u + 6u);
    // Two characters for the first column and ten fields of 14 make 142. A group without a datum
    // is filled with stars of the same width, so a row's length does not depend on which data
    // exist.
    for (std::size_t i = 6; i < avg.size(); ++i) EXPECT_EQ(avg[i].size(), 142u) << avg[i];
    const auto log = lines_of(read_file("fort.12"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].substr(0, 11), "  Misfit = ");
    // A second run adds a second line and gives the same files.
    const std::string first = read_file("resp.dat");
    // The state still holds the first run's results, so equal output shows that nothing left there
    // leaks into a new run. The response files are replaced, while the misfit log is appended to.
    EXPECT_EQ(run_response().status, 0);
    EXPECT_EQ(read_file("resp.dat"), first);
    EXPECT_EQ(lines_of(read_file("fort.12")).size(), 2u);
}

// The data file's free-form lists as gfortran's list-directed READ takes them,
// with the lists spread and joined over lines in several ways.
TEST_F(OccamRun, DataListsReadAsGfortranReadsThem) {
    ASSERT_TRUE(oracle::program_exists("/usr/bin/gfortran")) << "gfortran is needed (scripts/install-deps)";
    // Covers a list that starts on a later line, a repeat count and a slash. The 2*50.0 fills the
    // second and third offsets, and the slash ends the list so that "ignored 7" is not read: the
    // offsets become -450, 50 and 50.
    files.data = replaced(files.data, " -450.0  50.0\n 610.0\n", "\n-450.0,\n 2*50.0 / ignored 7\n");
    // An exponent form and a comma after the last value; the trailing comma must not shift what is
    // read next.
    files.data = replaced(files.data, " 1.0 10.0\n", " 1.0, 1.0E1 , \n");
    // Joins the start of the second datum to the first one's line and carries its rest over. Data
    // are one stream of values, five per datum, and line ends do not mark where a datum begins.
    files.data = replaced(files.data, "1 1 1 2.1 0.05\n1 2 2 44.0 1.0\n", "1 1 1 2.1 0.05 1 2\n 2 44.0 1.0\n");
    files.write(dir);
    mt::reset_mt2d_state();
    mt::MT2D_STATE& s = mt::mt2d_state();
    // Calls the reader alone instead of a whole run: offsets two and three are now both 50, and a
    // full run refuses two sites on one node.
    ASSERT_EQ(mt::READ_OCCAM_DATA("data.txt", s), 0);
    // Reads the same data.txt with list-directed READ, stepping over heading lines with an A
    // format. The array d(5,7) is filled and printed in column order, so its output is datum by
    // datum: site, frequency, type, value, error.
    dir.write("r.f90", R"(program r
character(len=120) :: line
character(len=30) :: names(3)
real :: off(3), fr(2), d(5,7)
integer :: u, i
off = 0.
open(newunit=u, file='data.txt')
read(u,'(A)') line
read(u,'(A)') line
read(u,'(A)') line
do i = 1, 3
  read(u,'(A)') names(i)
end do
read(u,'(A)') line
read(u,*) off
read(u,'(A)') line
read(u,*) fr
read(u,'(A)') line
read(u,'(A)') line
read(u,*) d
print '(3ES16.8)', off
print '(2ES16.8)', fr
print '(5ES16.8)', d
end program
)");
    const auto out = oracle::run("cd '" + dir.path().string() + "' && gfortran r.f90 -o r && ./r");
    ASSERT_TRUE(out.has_value());
    std::istringstream values(*out);
    for (int i = 0; i < 3; ++i) {
        float v = 0;
        ASSERT_TRUE(values >> v);
        // Exact equality is fair here: ES16.8 prints nine significant digits, enough to identify a
        // single-precision number uniquely.
        EXPECT_EQ(s.SITE_OFFSET[static_cast<std::size_t>(i)], v) << "offset " << i;
    }
    for (int i = 0; i < 2; ++i) {
        float v = 0;
        ASSERT_TRUE(values >> v);
        EXPECT_EQ(s.FREQUENCY[static_cast<std::size_t>(i)], v);
    }
    for (int j = 0; j < 7; ++j) {
        // Same order as the printed columns of d, because both sides are consumed from one running
        // stream of values.
        const std::array<float, 5> ours{s.DATA_SITE[static_cast<std::size_t>(j)], s.DATA_FREQUENCY[static_cast<std::size_t>(j)],
                                        s.DATA_TYPE[static_cast<std::size_t>(j)], s.DATA_VALUE[static_cast<std::size_t>(j)],
                                        s.DATA_ERROR[static_cast<std::size_t>(j)]};
        for (float o : ours) {
            float v = 0;
            ASSERT_TRUE(values >> v);
            EXPECT_EQ(o, v) << "datum " << j + 1;
        }
    }
}

// Data files with no sites, no frequencies or a single datum: each empty
// list still takes its line, and one datum sets the response mode; a null
// value keeps what the arrays held.
TEST_F(OccamRun, DataFilesWithEmptyListsOrOneDatum) {
    // One edit of the data file and the counts it must give. A mode of -1 marks a file without
    // data, for which the response mode has to stay as it was before the read.
    struct Case {
        const char* name;
        std::string from, to;
        int32_t sites, frequencies, data;
        int32_t mode;
    };
    const std::string list_header = keyword("DATA BLOCKS:", "7");
    // Position of the data count line. What comes before it is kept, and a new count and list are
    // put in place of the rest.
    const std::size_t list = files.data.find(list_header);
    // The second line end is the empty list's own line: a list of no values still consumes one
    // line. For the same reason the cases without sites or frequencies keep a blank line where the
    // values stood.
    const std::string no_data = files.data.substr(0, list) + keyword("DATA BLOCKS:", "0") + "SITE FREQ TYPE DATUM ERROR\n\n";
    const std::string one_datum =
        files.data.substr(0, list) + keyword("DATA BLOCKS:", "1") + "SITE FREQ TYPE DATUM ERROR\n2 2 5 1.9 0.05\n";
    const Case cases[] = {
        {"no sites", keyword("SITES:", "3") + "site one\nsite two\nsite three\nOFFSETS (M):\n -450.0  50.0\n 610.0\n",
         keyword("SITES:", "0") + "OFFSETS (M):\n\n", 0, 2, 0, -1},
        {"no frequencies", keyword("FREQUENCIES:", "2") + " 1.0 10.0\n", keyword("FREQUENCIES:", "0") + "\n", 3, 0, 0, -1},
        {"one TM datum", "", "", 3, 2, 1, mt::kModeTM},
        {"one TE datum", "2 2 5 1.9", "2 2 1 1.9", 3, 2, 1, mt::kModeTE},
        {"one tipper datum", "2 2 5 1.9", "2 2 3 0.1", 3, 2, 1, mt::kModeBoth},
    };
    for (const Case& c : cases) {
        // Each case starts from no_data or one_datum, both built before the loop, so overwriting
        // files.data does not carry one case's edit into the next.
        files.data = replaced(c.data == 0 ? no_data : one_datum, c.from, c.to);
        files.write(dir);
        mt::reset_mt2d_state();
        mt::MT2D_STATE& s = mt::mt2d_state();
        // Taken after the reset and before the read, since the cases without data compare against
        // it.
        const int32_t mode_before = s.RESPONSE_MODE;
        ASSERT_EQ(mt::READ_OCCAM_DATA("data.txt", s), 0) << c.name;
        EXPECT_EQ(s.SITE_COUNT, c.sites) << c.name;
        EXPECT_EQ(s.FREQUENCY_COUNT, c.frequencies) << c.name;
        EXPECT_EQ(s.DATA_ENTRY_COUNT, c.data) << c.name;
        if (c.frequencies == 2) EXPECT_EQ(s.FREQUENCY[1], 10.0f) << c.name;
        EXPECT_EQ(s.RESPONSE_MODE, c.mode < 0 ? mode_before : c.mode) << c.name;
    }
    // A fresh state does not hold the TM mode, so the TM case above passes because the datum set
    // it and not because it was there already.
    EXPECT_NE(mt::kModeTM, mt::MT2D_STATE{}.RESPONSE_MODE);

    // A null type keeps the type the arrays held from the file read before.
    files = FileSet();
    files.write(dir);
    mt::reset_mt2d_state();
    mt::MT2D_STATE& s = mt::mt2d_state();
    ASSERT_EQ(mt::READ_OCCAM_DATA("data.txt", s), 0);
    files.data = replaced(files.data, "1 2 2 44.0 1.0", "1,2,,45.0,1.0");
    files.write(dir);
    // No reset between the two reads. The new value 45 shows that the second file was read, while
    // the type 2 can only come from the first, because two commas with nothing between them leave
    // the slot untouched.
    ASSERT_EQ(mt::READ_OCCAM_DATA("data.txt", s), 0);
    EXPECT_EQ(s.DATA_TYPE[1], 2.0f);
    EXPECT_EQ(s.DATA_VALUE[1], 45.0f);
}

// A single frequency: its value alone on one line, the data block count next.
TEST_F(OccamRun, OneFrequencyTakesOneLineOfTheResponseFile) {
    files.data = replaced(files.data, keyword("FREQUENCIES:", "2") + " 1.0 10.0\n", keyword("FREQUENCIES:", "1") + " 10.0\n");
    // These rows refer to frequency 2, which no longer exists; left alone they would be refused
    // with -3008. The character at index 2 is the frequency number, so "1 2 2 44.0" becomes "1 1 2
    // 44.0".
    for (const char* row : {"1 2 2 44.0", "2 2 5 1.9", "3 2 3 0.01"}) {
        std::string one = row;
        one[2] = '1';
        files.data = replaced(files.data, row, one);
    }
    files.write(dir);
    ASSERT_EQ(run_response().status, 0);
    const auto lines = lines_of(read_file("resp.dat"));
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind("FREQUENCIES:", 0) != 0) ++at;
    // Checks in one step that the heading was found and that the two lines read below exist.
    ASSERT_LT(at + 2, lines.size());
    EXPECT_EQ(lines[at], "FREQUENCIES:         1");
    EXPECT_EQ(std::stof(lines[at + 1]), 10.0f);
    // Directly after the single value, so no blank line is written for the unused part of the
    // frequency list. The count is still seven data and one constraint entry.
    EXPECT_EQ(lines[at + 2], "DATA BLOCKS:         8");
}

// The last three characters of the response name are replaced, whether or not they are an
// extension: "response" keeps "respo" and gains mde or avg, just as "resp.dat" becomes "resp.mde".
TEST_F(OccamRun, NoExtensionNamesTheAvgFilesRespomdeAndRespoavg) {
    files.write(dir);
    EXPECT_EQ(run_response("startup.txt", "response").status, 0);
    EXPECT_TRUE(std::filesystem::exists("respomde"));
    EXPECT_TRUE(std::filesystem::exists("respoavg"));
}

// The writer's layout, byte for byte, against gfortran writing the same lines.
TEST(WriteMt2dResponse, LayoutMatchesGfortranFormattedOutput) {
    ASSERT_TRUE(oracle::program_exists("/usr/bin/gfortran")) << "gfortran is needed (scripts/install-deps)";
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    // The state is filled by hand from here on, with no file read and no model computed, so
    // differences in the output can only come from the writer.
    mt::reset_mt2d_state();
    mt::MT2D_STATE& s = mt::mt2d_state();
    s.SITE_COUNT = 2;
    s.SITE_NAME[0] = "A1";
    s.SITE_NAME[1] = "B2";
    s.SITE_OFFSET[0] = -1234.5f;
    s.SITE_OFFSET[1] = 500.0f;
    s.FREQUENCY_COUNT = 5;
    // Five values at four per line force a second line. The range also crosses the point where
    // G14.6 changes form: 1.0 and 100.0 print as plain decimals, 0.001 and 1.0e6 with an exponent.
    const float f[5] = {0.001f, 0.1f, 1.0f, 100.0f, 1.0e6f};
    for (int i = 0; i < 5; ++i) s.FREQUENCY[static_cast<std::size_t>(i)] = f[i];
    s.DATA_ENTRY_COUNT = 4;
    // Columns are site, frequency, type, observed, error and modelled. The last row is a
    // constraint entry with site and frequency 0; it appears in the response file and counts in
    // the misfit but has no row in the AVG file.
    const float rows[4][6] = {{1, 1, 1, 2.1f, 0.05f, 2.0f}, {2, 5, 5, 1.5f, 0.1f, 1.75f},
                              {1, 1, 2, 44.0f, 1.0f, 45.5f}, {0, 0, 7, 0.1f, 0.1f, 0.05f}};
    for (int j = 0; j < 4; ++j) {
        s.DATA_SITE[static_cast<std::size_t>(j)] = rows[j][0];
        s.DATA_FREQUENCY[static_cast<std::size_t>(j)] = rows[j][1];
        s.DATA_TYPE[static_cast<std::size_t>(j)] = rows[j][2];
        s.DATA_VALUE[static_cast<std::size_t>(j)] = rows[j][3];
        s.DATA_ERROR[static_cast<std::size_t>(j)] = rows[j][4];
        s.DATA_RESPONSE[static_cast<std::size_t>(j)] = rows[j][5];
    }
    // Filled in by the writer, which works out the misfit while writing. The squares are 4, 6.25,
    // 2.25 and 0.25, so it returns the square root of 12.75 / 4, about 1.785.
    float misfit = 0.0f;
    ASSERT_EQ(mt::WRITE_MT2D_RESPONSE("out.dat", "start.txt", misfit, s), 0);
    // The same files from gfortran: formats I4, A30, 4G14.6, 3I6,4G14.6, and
    // list-directed lines.
    dir.write("w.f90", R"(program w
real :: off(2) = (/ -1234.5, 500.0 /), fr(5) = (/ 0.001, 0.1, 1.0, 100.0, 1.0e6 /)
real :: r(6,4), d, z, misfit, sp
character(len=30) :: names(2) = (/ 'A1', 'B2' /)
integer :: j
r(:,1) = (/ 1., 1., 1., 2.1, 0.05, 2.0 /)
r(:,2) = (/ 2., 5., 5., 1.5, 0.1, 1.75 /)
r(:,3) = (/ 1., 1., 2., 44.0, 1.0, 45.5 /)
r(:,4) = (/ 0., 0., 7., 0.1, 0.1, 0.05 /)
open(1, file='expected.dat')
write(1,'(A)') 'FORMAT:           OCCAM2MTDATA_1.0 '
write(1,'(A)') 'TITLE:            MODEL RESPONSE FOR start.txt'
write(1,'(A,I4)') 'SITES:            ', 2
write(1,'(A30)') names
write(1,'(A)') 'OFFSETS (M):'
write(1,'(4G14.6)') off
write(1,'(A,I4)') 'FREQUENCIES:      ', 5
write(1,'(4G14.6)') fr
write(1,'(A,I4)') 'DATA BLOCKS:      ', 4
write(1,'(A)') '  SITE  FREQ  TYPE      OBSERVED         ERROR      MODELLED       Z-SCORE'
misfit = 0.
do j = 1, 4
  d = r(6,j) - r(4,j)
  z = d / r(5,j)
  write(1,'(3I6,4G14.6)') int(r(1,j)), int(r(2,j)), int(r(3,j)), r(4,j), r(5,j), r(6,j), z
  misfit = misfit + ((r(4,j) - r(6,j)) / r(5,j))**2
end do
close(1)
misfit = sqrt(misfit / 4.)
sp = abs(off(2) - off(1))
open(2, file='expected.mde')
write(2,'(A,G14.6)') '$ STNLO= ', off(1)
write(2,'(A,G14.6)') '$ STNHI= ', off(2)
write(2,'(A,G14.6)') '$ LBLFRST= ', off(1)
write(2,'(A)') '$ JOBLINE= 10000'
write(2,*) '$ LBLDELT=  ', sp
write(2,*) '$ STNDELT=  ', sp
write(2,*) '$'
write(2,*) '$'
write(2,*) '$ CLIENT='
write(2,*) '$ PROJECT='
write(2,*) '$ JOBNUMB='
write(2,*) '$ JOBDATE='
write(2,*) '$ JOBNUMB='
write(2,*) '$ RXBRG=0N'
write(2,*) '$'
close(2)
open(3, file='expected.avg')
write(3,*) '\ PELRIX Generated by TELVORN'
write(3,*) '$ ASPACE= ', sp
write(3,*) 'skp Station       Freq           ResMod        ResObs        ResErr        ResZScore     ', &
  'PhaseMod      PhaseObs      PhaseErr      PhaseZScore'
write(3,*) '\-++------------++-------------++------------++------------++------------++------------', &
  '++------------++------------++------------++-------------+'
write(3,*) '\'
write(3,'(A)') '/line 10000'
d = 45.5 - 44.0
write(3,'(A2,2G14.6,4(13X,A1),4G14.6)') ' 2', off(1), fr(1), '*', '*', '*', '*', 45.5, 44.0, d, d / 1.0
d = 1.75 - 1.5
write(3,'(A2,6G14.6,4(13X,A1))') ' 2', off(2), fr(5), 1.75, 1.5, d, d / 0.1, '*', '*', '*', '*'
close(3)
print *, misfit
end program
)");
    const auto out = oracle::run("cd '" + dir.path().string() + "' && gfortran w.f90 -o w && ./w");
    ASSERT_TRUE(out.has_value());
    // One call writes three files, named after the response file, and each is compared whole,
    // including blanks and line ends.
    EXPECT_EQ(read_file("out.dat"), read_file("expected.dat"));
    EXPECT_EQ(read_file("out.mde"), read_file("expected.mde"));
    EXPECT_EQ(read_file("out.avg"), read_file("expected.avg"));
    EXPECT_FLOAT_EQ(misfit, std::stof(*out));
}

// The file set on a mesh of `columns` columns (121 unless given) and `rows`
// rows (15 unless given), one layer per row and one block per `width` columns
// (1 unless given), with `free` of the blocks free (from the top left) and the
// rest fixed to resistivity 1. A triangle line of more than 170 columns goes on
// in the next line.
FileSet many_free_blocks(int free, int rows = 15, int columns = 121, int width = 1) {
    FileSet f;
    std::string layout = keyword("NUM LAYERS:", std::to_string(rows));
    // Row thicknesses from the top; rows after the eighth repeat the last value, 400.
    const int spacing[8] = {20, 25, 30, 40, 60, 100, 200, 400};
    std::string depths;
    for (int r = 0; r < rows; ++r) depths += (r ? " " : "") + std::to_string(spacing[std::min(r, 7)]);
    // The header holds node counts, one more than the columns and rows: 121 by 15 cells give 122
    // and 16. The 1 after them is the number of fixed resistivities, whose single value, 100.0, is
    // on the next line. Column widths use a repeat count, such as 121*200.0.
    f.mesh = "test mesh\n0 " + std::to_string(columns + 1) + " " + std::to_string(rows + 1) + " 1 0 2\n100.0\n" +
             std::to_string(columns) + "*200.0\n" + depths + "\n0\n";
    // Counts down across layers, so blocks become free from left to right and then downwards. With
    // 200 free, the first layer takes 121 and the second 79. With 4 free, the parameter count is
    // that of the unchanged set, so its startup file still fits.
    int left = free;
    for (int l = 0; l < rows; ++l) {
        layout += "1 " + std::to_string(columns / width) + "\n";
        std::string triangles;
        for (int b = 0; b < columns / width; ++b) {
            layout += (b == 0 ? "" : " ") + std::to_string(width);
            // A block's columns share one character, as the mesh must not split a block between
            // free and fixed. The count drops once per block, not per column.
            triangles += std::string(std::size_t(width), left-- > 0 ? '?' : '1');
        }
        layout += "\n";
        // A line of 200 characters becomes one of 170 and one of 30.
        if (triangles.size() > 170) triangles.insert(170, "\n");
        // Each mesh row takes four lines, one per triangle of a cell, and here all four are the
        // same.
        for (int t = 0; t < 4; ++t) f.mesh += triangles + "\n";
    }
    // Replaces the two-layer layout with the one built above. The rest of the model file,
    // including the binding offset, stays.
    f.model = replaced(f.model, keyword("NUM LAYERS:", "2") + "4 3\n4 4 4\n4 2\n6 6\n", layout);
    return f;
}

// The file set with `count` data rows in place of its seven (sites 1-3,
// frequencies 1-2, apparent resistivities).
void data_rows(FileSet& f, int count) {
    std::string rows;
    // Cycles through the six pairs of site and frequency, so the list can grow to any length while
    // each row stays valid: k = 0 gives site 1, frequency 1, and k = 5 gives site 3, frequency 2.
    for (int k = 0; k < count; ++k) rows += std::to_string(1 + k % 3) + " " + std::to_string(1 + k % 2) + " 1 2.0 0.05\n";
    // The text is cut at the column heading, the count is changed in the front part, and the
    // heading and the new rows are added back.
    const std::size_t list = f.data.find("SITE FREQ TYPE DATUM ERROR\n");
    f.data = replaced(f.data.substr(0, list), keyword("DATA BLOCKS:", "7"), keyword("DATA BLOCKS:", std::to_string(count))) +
             "SITE FREQ TYPE DATUM ERROR\n" + rows;
}

// One malformed file set per row: its status, no response file written, and an
// earlier response left as it was.
struct BadSet {
    const char* name;
    int32_t status;
    // Plain function pointer, so the table's lambdas cannot capture anything. Null leaves the set
    // unchanged, for rows that delete a file instead.
    void (*change)(FileSet&);
    const char* remove = nullptr;  // a file of the set to delete instead
};

// Each row edits a fresh set. Where one edit would trip an earlier check, a second keeps the set
// readable: "NP one off" raises the count to 6 and also adds a list value, so the mismatch with 4
// + 1 parameters is what gets reported. Size rows sit one past a limit whose last good value runs
// elsewhere, such as 33 layers against 32, or 2500 data plus a constraint entry against 2499 plus
// one.
const BadSet kBadSets[] = {
    {"startup missing", -1003, nullptr, "startup.txt"},
    {"data missing", -3001, nullptr, "data.txt"},
    {"model missing", -4001, nullptr, "model.txt"},
    {"mesh missing", -4007, nullptr, "mesh.txt"},
    {"statics missing", -4012, nullptr, "statics.txt"},
    {"startup NP 1801", -2003, [](FileSet& f) { f.startup = replaced(f.startup, keyword("PARAM COUNT:", "5"), keyword("PARAM COUNT:", "1801")); }},
    {"startup 1.5 on an integer line", -2001, [](FileSet& f) { f.startup = replaced(f.startup, keyword("ITERATIONS TO RUN:", "5"), keyword("ITERATIONS TO RUN:", "1.5")); }},
    {"startup list cut short", -2001, [](FileSet& f) { f.startup = replaced(f.startup, "2.0, 0.05\n", "2.0\n"); }},
    {"startup list abc", -2001, [](FileSet& f) { f.startup = replaced(f.startup, "2.0, 0.05", "2.0, abc"); }},
    {"NP one off", -4024, [](FileSet& f) { f.startup = replaced(replaced(f.startup, keyword("PARAM COUNT:", "5"), keyword("PARAM COUNT:", "6")), "0.05\n", "0.05 2.0\n"); }},
    {"data tag one column off", -3002, [](FileSet& f) { f.data = replaced(f.data, "FORMAT:           OCCAM", "FORMAT:            OCCAM"); }},
    {"data tag lower case", -3002, [](FileSet& f) { f.data = replaced(f.data, "OCCAM2MTDATA_1.0", "occam2mtdata_1.0"); }},
    {"65 sites", -3003, [](FileSet& f) { f.data = replaced(f.data, keyword("SITES:", "3"), keyword("SITES:", "65")); }},
    {"129 frequencies", -3004, [](FileSet& f) { f.data = replaced(f.data, keyword("FREQUENCIES:", "2"), keyword("FREQUENCIES:", "129")); }},
    {"2501 data", -3005, [](FileSet& f) { f.data = replaced(f.data, keyword("DATA BLOCKS:", "7"), keyword("DATA BLOCKS:", "2501")); }},
    {"type 7", -3006, [](FileSet& f) { f.data = replaced(f.data, "2 2 5 1.9", "2 2 7 1.9"); }},
    {"type beyond an integer", -3006, [](FileSet& f) { f.data = replaced(f.data, "2 2 5 1.9", "2 2 4444444441 1.9"); }},
    {"type nan", -3006, [](FileSet& f) { f.data = replaced(f.data, "2 2 5 1.9", "2 2 nan 1.9"); }},
    {"data list cut short", -3006, [](FileSet& f) { f.data = replaced(f.data, "1 1 5 2.05 0.1\n", ""); }},
    {"data list abc", -3007, [](FileSet& f) { f.data = replaced(f.data, "44.0", "abc"); }},
    {"site 4 of 3", -3008, [](FileSet& f) { f.data = replaced(f.data, "3 1 6 46.0", "4 1 6 46.0"); }},
    {"site beyond an integer", -3008, [](FileSet& f) { f.data = replaced(f.data, "3 1 6 46.0", "-3e30 1 6 46.0"); }},
    {"frequency beyond an integer", -3008, [](FileSet& f) { f.data = replaced(f.data, "3 1 6 46.0", "3 9e12 6 46.0"); }},
    {"frequency 3 of 2", -3008, [](FileSet& f) { f.data = replaced(f.data, "3 1 6 46.0", "3 3 6 46.0"); }},
    {"model tag one column off", -4002, [](FileSet& f) { f.model = replaced(f.model, "FORMAT:           OCCAM", "FORMAT:          OCCAM"); }},
    {"33 layers", -4003, [](FileSet& f) { f.model = replaced(f.model, keyword("NUM LAYERS:", "2"), keyword("NUM LAYERS:", "33")); }},
    {"129 blocks", -4004, [](FileSet& f) { f.model = replaced(f.model, "4 3\n", "4 129\n"); }},
    {"two exceptions", -4005, [](FileSet& f) { f.model = replaced(f.model, keyword("NUM EXCEPTIONS:", "0"), keyword("NUM EXCEPTIONS:", "2")); }},
    {"mesh type lower case", -4006, [](FileSet& f) { f.model = replaced(f.model, "PW2D", "pw2d"); }},
    {"model widths abc", -4029, [](FileSet& f) { f.model = replaced(f.model, "4 4 4", "4 abc 4"); }},
    {"model cut short", -4028, [](FileSet& f) { f.model = f.model.substr(0, f.model.find("4 2\n")); }},
    {"mesh marker 1", -4008, [](FileSet& f) { f.mesh = replaced(f.mesh, "0 13 9", "1 13 9"); }},
    {"NODEY 241", -4009, [](FileSet& f) { f.mesh = replaced(f.mesh, "0 13 9 1", "0 241 9 1"); }},
    {"36 fixed resistivities", -4010, [](FileSet& f) { f.mesh = replaced(f.mesh, "0 13 9 1", "0 13 9 36"); }},
    {"NODEZ 55", -4011, [](FileSet& f) { f.mesh = replaced(f.mesh, "0 13 9 1", "0 13 55 1"); }},
    {"mesh spacing x", -4027, [](FileSet& f) { f.mesh = replaced(f.mesh, "20 25", "20 x"); }},
    {"mesh cut short", -4026, [](FileSet& f) { f.mesh = f.mesh.substr(0, f.mesh.size() - 40); }},
    {"statics tag lower case", -4013, [](FileSet& f) { f.statics = replaced(f.statics, "OCCAM2MTSHIFT_1.0", "occam2mtshift_1.0"); }},
    {"statics cut short", -4030, [](FileSet& f) { f.statics = replaced(f.statics, "1 5 -0.2 0\n", "1 5 -0.2\n"); }},
    {"129 statics", -4034, [](FileSet& f) { f.statics = replaced(f.statics, keyword("NUM STATICS:", "2"), keyword("NUM STATICS:", "129")); }},
    {"free static on a phase", -4020, [](FileSet& f) { f.statics = replaced(f.statics, "2 1 0.1 1", "2 2 0.1 1"); }},
    {"constraint type 3", -4023, [](FileSet& f) { f.statics = replaced(f.statics, keyword("CONSTRAINT TYPE:", "1"), keyword("CONSTRAINT TYPE:", "3")); }},
    {"prejudice None missing", -4014, [](FileSet& f) { f.model = replaced(f.model, keyword("PREJUDICES FILE:", "none"), keyword("PREJUDICES FILE:", "None")); }},
    {"prejudice tag lower case", -4015, [](FileSet& f) { f.model = replaced(f.model, keyword("PREJUDICES FILE:", "none"), keyword("PREJUDICES FILE:", "prej.txt")); f.prejudice = replaced(f.prejudice, "OCCAM2MTPREJ_1.0", "occam2mtprej_1.0"); }},
    {"1801 prejudices", -4016, [](FileSet& f) { f.model = replaced(f.model, keyword("PREJUDICES FILE:", "none"), keyword("PREJUDICES FILE:", "prej.txt")); f.prejudice = replaced(f.prejudice, keyword("NUM PREJUDICES:", "5"), keyword("NUM PREJUDICES:", "1801")); }},
    {"prejudice integer 1.5", -4033, [](FileSet& f) { f.model = replaced(f.model, keyword("PREJUDICES FILE:", "none"), keyword("PREJUDICES FILE:", "prej.txt")); f.prejudice = replaced(f.prejudice, "1 1 1 1 0", "1 1.5 1 1 0"); }},
    {"prejudice cut short", -4032, [](FileSet& f) { f.model = replaced(f.model, keyword("PREJUDICES FILE:", "none"), keyword("PREJUDICES FILE:", "prej.txt")); f.prejudice = replaced(f.prejudice, "1 1 1 1 0\n", ""); }},
    {"no prejudice values and one empty list", -4032, [](FileSet& f) { f.model = replaced(f.model, keyword("PREJUDICES FILE:", "none"), keyword("PREJUDICES FILE:", "prej.txt")); f.prejudice = replaced(replaced(f.prejudice, keyword("NUM PREJUDICES:", "5"), keyword("NUM PREJUDICES:", "0")), "2.0 2.0 2.0 2.0 0.0\n1 1 1 1 0\n", "\n"); }},
    {"prejudice count not NP", -4025, [](FileSet& f) { f.model = replaced(f.model, keyword("PREJUDICES FILE:", "none"), keyword("PREJUDICES FILE:", "prej.txt")); f.prejudice = replaced(replaced(f.prejudice, keyword("NUM PREJUDICES:", "5"), keyword("NUM PREJUDICES:", "4")), "2.0 0.0\n1 1 1 1 0", "2.0\n1 1 1 1"); }},
    {"two sites on one node", -4018, [](FileSet& f) { f.data = replaced(f.data, " 610.0", " 80.0"); }},
    {"layout wider than the mesh", -4035, [](FileSet& f) { f.model = replaced(f.model, "4 4 4", "4 4 5"); }},
    {"blank triangle", -4036, [](FileSet& f) { f.mesh = replaced(f.mesh, "111111??????\n", "11111 ??????\n"); }},
    {"free triangle outside every block", -4036, [](FileSet& f) { f.model = replaced(f.model, "4 2\n6 6\n", "3 2\n6 6\n"); }},
    {"penalty block outside the layout", -4035, [](FileSet& f) { f.model = replaced(f.model, keyword("NUM EXCEPTIONS:", "0"), keyword("NUM EXCEPTIONS:", "1") + "1 1 3 1 5.0\n"); }},
    {"1801 free blocks", -4024, [](FileSet& f) { f = many_free_blocks(1801); }},
    {"slash triangle among 200 parameters", -4036, [](FileSet& f) { f = many_free_blocks(200); f.mesh = replaced(f.mesh, "11\n", "1/\n"); }},
    {"1800 prejudices", -4025, [](FileSet& f) { f.model = replaced(f.model, keyword("PREJUDICES FILE:", "none"), keyword("PREJUDICES FILE:", "prej.txt")); f.prejudice = replaced(replaced(f.prejudice, keyword("NUM PREJUDICES:", "5"), keyword("NUM PREJUDICES:", "1800")), "2.0 2.0 2.0 2.0 0.0\n1 1 1 1 0\n", "1800*2.0\n1800*1\n"); }},
    {"model offset blank", -4029, [](FileSet& f) { f.model = replaced(f.model, keyword("BINDING OFFSET:", "-400.0"), keyword("BINDING OFFSET:", "")); }},
    {"layer count abc", -4029, [](FileSet& f) { f.model = replaced(f.model, keyword("NUM LAYERS:", "2"), keyword("NUM LAYERS:", "abc")); }},
    {"exception count blank", -4029, [](FileSet& f) { f.model = replaced(f.model, keyword("NUM EXCEPTIONS:", "0"), keyword("NUM EXCEPTIONS:", "% none")); }},
    {"no layer", -4035, [](FileSet& f) { f.model = replaced(f.model, keyword("NUM LAYERS:", "2") + "4 3\n4 4 4\n4 2\n6 6\n", keyword("NUM LAYERS:", "0")); }},
    {"layer of -4 rows", -4035, [](FileSet& f) { f.model = replaced(f.model, "4 2\n6 6\n", "-4 2\n6 6\n"); }},
    {"layer of -2 blocks", -4035, [](FileSet& f) { f.model = replaced(f.model, "4 2\n6 6\n", "4 -2\n6 6\n"); }},
    {"layout deeper than the mesh", -4035, [](FileSet& f) { f.model = replaced(f.model, "4 2\n6 6\n", "5 2\n6 6\n"); }},
    {"first layer without a block", -4035, [](FileSet& f) { f.model = replaced(f.model, "4 3\n4 4 4\n", "4 0\n\n"); }},
    // Layouts of zero widths or zero rows, which fit such meshes: the mesh itself is refused.
    {"mesh of one node across", -4035, [](FileSet& f) { f.mesh = replaced(f.mesh, "0 13 9 1", "0 1 9 1"); f.model = replaced(replaced(f.model, "4 4 4", "0 0 0"), "6 6", "0 0"); }},
    {"mesh of one node down", -4035, [](FileSet& f) { f.mesh = replaced(f.mesh, "0 13 9 1", "0 13 1 1"); f.model = replaced(replaced(f.model, "4 3\n", "0 3\n"), "4 2\n", "0 2\n"); }},
    {"penalty on layer 0", -4035, [](FileSet& f) { f.model = replaced(f.model, keyword("NUM EXCEPTIONS:", "0"), keyword("NUM EXCEPTIONS:", "1") + "0 1 1 2 5.0\n"); }},
    {"penalty on block 0", -4035, [](FileSet& f) { f.model = replaced(f.model, keyword("NUM EXCEPTIONS:", "0"), keyword("NUM EXCEPTIONS:", "1") + "1 0 1 2 5.0\n"); }},
    {"penalty on block 3 of 2", -4035, [](FileSet& f) { f.model = replaced(f.model, keyword("NUM EXCEPTIONS:", "0"), keyword("NUM EXCEPTIONS:", "1") + "1 2 2 3 5.0\n"); }},
    {"triangle code past the resistivities", -4036, [](FileSet& f) { f.mesh = replaced(f.mesh, "111111??????\n", "711111??????\n"); }},
    {"1800 free blocks and a free static", -4019, [](FileSet& f) { f = many_free_blocks(1800); }},
    {"constraint past 2500 data", -4021, [](FileSet& f) { data_rows(f, 2500); }},
    {"two constraints past 2500 data", -4022, [](FileSet& f) { data_rows(f, 2499); f.statics = replaced(f.statics, keyword("CONSTRAINT TYPE:", "1"), keyword("CONSTRAINT TYPE:", "2")); }},
    {"penalty between fixed blocks", -4017, [](FileSet& f) { f.model = replaced(f.model, keyword("NUM EXCEPTIONS:", "0"), keyword("NUM EXCEPTIONS:", "1") + "2 1 2 1 5.0\n"); }},
};

// Variants of the file set that run to the end: a triangle character above
// "9" that is no letter (":" is code 3, the second parameter), a penalty
// exception between free blocks of layers 1 and 2, an air triangle ("0"),
// "NONE" for no prejudice file, the largest table of fixed resistivities, and
// a first layer of a single block.
TEST_F(OccamRun, AcceptedVariantsRunToTheEnd) {
    struct Variant {
        const char* name;
        void (*change)(FileSet&);
    };
    // Several edits go together. A single first block leaves 1 + 1 free blocks and one static, so
    // the startup count drops to 3 and its list loses two values. The 200 columns are paired into
    // 100 blocks, since a layer of 129 blocks is refused. Values to skip are split over two lines,
    // to show that they are counted as values and not as lines.
    const Variant variants[] = {
        {"colon triangle", [](FileSet& f) { f.mesh = replaced(f.mesh, "111111??????\n", ":11111??????\n"); }},
        {"penalty on layer 1", [](FileSet& f) { f.model = replaced(f.model, keyword("NUM EXCEPTIONS:", "0"), keyword("NUM EXCEPTIONS:", "1") + "1 1 2 2 5.0\n"); }},
        {"an air triangle", [](FileSet& f) { f.mesh = replaced(f.mesh, "????????????\n", "0???????????\n"); }},
        {"a prejudice file of NP values", [](FileSet& f) { f.model = replaced(f.model, keyword("PREJUDICES FILE:", "none"), keyword("PREJUDICES FILE:", "prej.txt")); }},
        {"no prejudice values, two empty lists", [](FileSet& f) { f.model = replaced(f.model, keyword("PREJUDICES FILE:", "none"), keyword("PREJUDICES FILE:", "prej.txt")); f.prejudice = replaced(replaced(f.prejudice, keyword("NUM PREJUDICES:", "5"), keyword("NUM PREJUDICES:", "0")), "2.0 2.0 2.0 2.0 0.0\n1 1 1 1 0\n", "\n\n"); }},
        {"no prejudices in capitals", [](FileSet& f) { f.model = replaced(f.model, keyword("PREJUDICES FILE:", "none"), keyword("PREJUDICES FILE:", "NONE")); }},
        {"35 fixed resistivities", [](FileSet& f) { f.mesh = replaced(replaced(f.mesh, "0 13 9 1", "0 13 9 35"), "\n100.0\n", "\n35*100.0\n"); }},
        {"one layer", [](FileSet& f) { f = many_free_blocks(4, 1); }},
        {"32 layers", [](FileSet& f) { f = many_free_blocks(4, 32); }},
        {"letter triangles", [](FileSet& f) { f.mesh = replaced(replaced(replaced(f.mesh, "0 13 9 1", "0 13 9 35"), "\n100.0\n", "\n35*100.0\n"), "111111??????\n", "AZ1111??????\n"); }},
        {"the code after the last resistivity", [](FileSet& f) { f.mesh = replaced(f.mesh, "111111??????\n", "611111??????\n"); }},
        {"values to skip in the mesh", [](FileSet& f) { f.mesh = replaced(replaced(replaced(f.mesh, "0 13 9 1 0 2", "0 13 9 1 3 2"), "\n100.0\n", "\n100.0\n5.0 6.0\n7.0\n"), "400\n0\n", "400\n3 1.0\n2.0 3.0\n"); }},
        {"mesh lines ending in CR LF", [](FileSet& f) {
             // Rebuilds the mesh with CR LF line ends; the carriage return must not be taken for a
             // triangle character or part of a number.
             std::string crlf;
             for (char c : f.mesh) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             f.mesh = crlf;
         }},
        {"200 columns in blocks of 2", [](FileSet& f) { f = many_free_blocks(4, 15, 200, 2); }},
        {"one block in the first layer", [](FileSet& f) {
             // The offset is the first block's right-hand edge: 1200 keeps the nodes where they were.
             f.model = replaced(replaced(f.model, "4 3\n4 4 4\n", "4 1\n12\n"), keyword("BINDING OFFSET:", "-400.0"), keyword("BINDING OFFSET:", "1200.0"));
             f.startup = replaced(replaced(f.startup, keyword("PARAM COUNT:", "5"), keyword("PARAM COUNT:", "3")), "2.0 2.0 2.0\n2.0, 0.05\n", "2.0 2.0 0.05\n");
         }},
    };
    for (const Variant& v : variants) {
        // A new set per variant keeps the edits apart. The shared state is not reset, so each
        // variant also runs over the arrays the previous one left.
        FileSet changed;
        v.change(changed);
        changed.write(dir);
        EXPECT_EQ(run_response().status, 0) << v.name;
    }
}

// A mesh of one column (two nodes across) has one width, which the run keeps,
// and each of two sites on its own node: the first at the column's left-hand
// node (its right-hand one is a block edge), the second right of the mesh.
TEST_F(OccamRun, OneColumnMeshKeepsItsOneWidth) {
    // Two nodes across make one column of width 200, and nine nodes down make eight rows. Four
    // triangle lines per row follow, each of one character.
    files.mesh = "test mesh\n0 2 9 1 0 2\n100.0\n200.0\n20 25 30 40 60 100 200 400\n0\n";
    // Rows 1 to 4, the first layer, are free and rows 5 to 8 fixed, which leaves one free
    // parameter. With the free static the startup count becomes 2.
    for (int r = 1; r <= 8; ++r)
        for (int t = 1; t <= 4; ++t) files.mesh += r <= 4 ? "?\n" : "1\n";
    files.model = replaced(files.model, "4 3\n4 4 4\n4 2\n6 6\n", "4 1\n1\n4 1\n1\n");
    // Site three goes, and with it the two data rows that name it, leaving five; a row for site 3
    // of 2 would be refused.
    files.data = replaced(replaced(replaced(replaced(files.data, keyword("SITES:", "3"), keyword("SITES:", "2")),
                                            "site three\n", ""),
                                   " -450.0  50.0\n 610.0\n", " -450.0  50.0\n"),
                          "3 1 6 46.0 2.0\n3 2 3 0.01 0.02\n", "");
    files.data = replaced(files.data, keyword("DATA BLOCKS:", "7"), keyword("DATA BLOCKS:", "5"));
    files.startup = replaced(replaced(files.startup, keyword("PARAM COUNT:", "5"), keyword("PARAM COUNT:", "2")),
                             "2.0 2.0 2.0\n2.0, 0.05\n", "2.0, 0.05\n");
    files.write(dir);
    // A value no file contains, so the check for 200 below proves that this run stored the width.
    mt::mt2d_state().NODE_SPACING_Y.fill(999.0f);
    ASSERT_EQ(run_response().status, 0);
    const mt::MT2D_STATE& s = mt::mt2d_state();
    EXPECT_EQ(s.NODEY, 2);
    EXPECT_EQ(s.NODE_SPACING_Y[0], 200.0f);
    EXPECT_EQ(s.MODEL_PARAMETER_COUNT, 1);
    // With its right-hand edge at -400 and a width of 200, the column runs from -600 to -400. The
    // site at -450 is nearer to node 2 but takes node 1, and the site at 50, beyond the mesh,
    // takes node 2.
    EXPECT_EQ(s.SITE_NODE[0], 1);
    EXPECT_EQ(s.SITE_NODE[1], 2);
}

// Constraint type 2 with both statics free: an entry of type 8 holding the
// type 1 statics' sum (0.1) and one of type 9 holding the type 5 sum (0.2),
// after the data, which keep their own values.
TEST_F(OccamRun, ConstraintTypeTwoAppendsOneEntryPerStaticsType) {
    files.statics = replaced(replaced(files.statics, keyword("CONSTRAINT TYPE:", "1"), keyword("CONSTRAINT TYPE:", "2")),
                             "1 5 -0.2 0\n", "1 5 0.2 1\n");
    // The second free static is one more parameter, so the count rises from 5 to 6 and the list
    // gains a starting value for it.
    files.startup = replaced(replaced(files.startup, keyword("PARAM COUNT:", "5"), keyword("PARAM COUNT:", "6")), "0.05\n",
                             "0.05 0.2\n");
    files.write(dir);
    // Slots left by an earlier, longer data list: the entries are written whole.
    mt::mt2d_state().DATA_SITE.fill(3.0f);
    mt::mt2d_state().DATA_FREQUENCY.fill(3.0f);
    ASSERT_EQ(run_response().status, 0);
    const mt::MT2D_STATE& s = mt::mt2d_state();
    ASSERT_EQ(s.DATA_ENTRY_COUNT, 9);
    // Both appended entries must overwrite the 3s put in above with 0, since they belong to no
    // site or frequency.
    for (std::size_t j : {std::size_t(7), std::size_t(8)}) {
        EXPECT_EQ(s.DATA_SITE[j], 0.0f) << j;
        EXPECT_EQ(s.DATA_FREQUENCY[j], 0.0f) << j;
    }
    EXPECT_EQ(s.FREE_STATICS_COUNT, 2);
    const float values[7] = {2.1f, 44.0f, 2.0f, 1.9f, 46.0f, 0.01f, 2.05f};
    for (int j = 0; j < 7; ++j) EXPECT_EQ(s.DATA_VALUE[static_cast<std::size_t>(j)], values[j]) << j;
    EXPECT_EQ(s.DATA_TYPE[7], 8.0f);
    // The entries hold the statics file's values, 0.1 and 0.2, and not the startup values of 0.05
    // and 0.2, which are the modelled side.
    EXPECT_NEAR(s.DATA_VALUE[7], 0.1f, 1e-7);
    EXPECT_EQ(s.DATA_TYPE[8], 9.0f);
    EXPECT_NEAR(s.DATA_VALUE[8], 0.2f, 1e-7);
    EXPECT_EQ(s.DATA_ERROR[7], 0.1f);
    EXPECT_EQ(s.DATA_ERROR[8], 0.1f);
}

// No statics: whatever constraint type the file names, nothing is appended.
TEST_F(OccamRun, NoStaticsAppendNoConstraintEntry) {
    files.statics = replaced(replaced(files.statics, keyword("NUM STATICS:", "2"), keyword("NUM STATICS:", "0")),
                             "2 1 0.1 1\n1 5 -0.2 0\n", "");
    // Without the free static the parameters are the four free blocks, so the last list value,
    // 0.05, is removed along with the count.
    files.startup = replaced(replaced(files.startup, keyword("PARAM COUNT:", "5"), keyword("PARAM COUNT:", "4")),
                             "2.0, 0.05\n", "2.0\n");
    files.write(dir);
    ASSERT_EQ(run_response().status, 0);
    const mt::MT2D_STATE& s = mt::mt2d_state();
    // The file still names type 1; with no statics to constrain, the run stores 0 and the data
    // count stays at seven.
    EXPECT_EQ(s.STATICS_CONSTRAINT_TYPE, 0);
    EXPECT_EQ(s.FREE_STATICS_COUNT, 0);
    EXPECT_EQ(s.DATA_ENTRY_COUNT, 7);
    // No statics file at all ("none"), after a run that left a constraint type.
    files.model = replaced(files.model, keyword("STATICS FILE:", "statics.txt"), keyword("STATICS FILE:", "none"));
    files.write(dir);
    // Planted so that the 0 expected below has to be written by the run itself. The reference s
    // still refers to the same state, so it shows the second run's values.
    mt::mt2d_state().STATICS_CONSTRAINT_TYPE = 2;
    ASSERT_EQ(run_response().status, 0);
    EXPECT_EQ(s.STATICS_CONSTRAINT_TYPE, 0);
    EXPECT_EQ(s.STATICS_COUNT, 0);
    EXPECT_EQ(s.DATA_ENTRY_COUNT, 7);
}

// A data list one short of the table: the statics constraint entry is the
// table's last entry, with site and frequency 0, and every datum keeps its own.
TEST_F(OccamRun, StaticsConstraintEntryFillsAFullDataTable) {
    std::string rows;
    // Same cycle of sites and frequencies as data_rows, so the loop below can work out what each
    // slot must hold from its index alone.
    for (int k = 0; k < 2499; ++k) rows += std::to_string(1 + k % 3) + " " + std::to_string(1 + k % 2) + " 1 2.0 0.05\n";
    const std::size_t list = files.data.find("SITE FREQ TYPE DATUM ERROR\n");
    files.data = replaced(files.data.substr(0, list), keyword("DATA BLOCKS:", "7"), keyword("DATA BLOCKS:", "2499")) +
                 "SITE FREQ TYPE DATUM ERROR\n" + rows;
    files.write(dir);
    ASSERT_EQ(run_response().status, 0);
    const mt::MT2D_STATE& s = mt::mt2d_state();
    // 2499 data and one constraint entry fill the table exactly. One datum more with the same
    // constraint is refused with -4021.
    ASSERT_EQ(s.DATA_ENTRY_COUNT, 2500);
    // ASSERT stops at the first wrong slot instead of printing up to 2499 failures.
    for (int k = 0; k < 2499; ++k) {
        ASSERT_EQ(s.DATA_SITE[static_cast<std::size_t>(k)], static_cast<float>(1 + k % 3)) << k;
        ASSERT_EQ(s.DATA_FREQUENCY[static_cast<std::size_t>(k)], static_cast<float>(1 + k % 2)) << k;
    }
    EXPECT_EQ(s.DATA_SITE[2499], 0.0f);
    EXPECT_EQ(s.DATA_FREQUENCY[2499], 0.0f);
    EXPECT_EQ(s.DATA_TYPE[2499], 7.0f);
    EXPECT_NEAR(s.DATA_VALUE[2499], 0.1f, 1e-7);
    EXPECT_EQ(s.DATA_ERROR[2499], 0.1f);
    const auto lines = lines_of(read_file("resp.dat"));
    // Twelve heading lines, as in the unchanged set, because sites and frequencies are the same,
    // and then one row per entry.
    ASSERT_EQ(lines.size(), 12u + 2500u);
    EXPECT_EQ(lines.back().substr(0, 18), "     0     0     7");
}

TEST_F(OccamRun, MalformedFileSetsGiveTheirStatusAndWriteNothing) {
    files.write(dir);
    // A good run first, so that there are response files which a failing run could damage.
    ASSERT_EQ(run_response().status, 0);
    const std::string earlier = read_file("resp.dat");
    const std::string earlier_avg = read_file("resp.avg");
    for (const BadSet& bad : kBadSets) {
        FileSet changed;
        if (bad.change) bad.change(changed);
        changed.write(dir);
        // Done after writing, because write puts the files down again for each row; the deletion
        // therefore does not affect the next one.
        if (bad.remove) std::filesystem::remove(bad.remove);
        const RunResult r = run_response();
        EXPECT_EQ(r.status, bad.status) << bad.name;
        // Still the starting value of RunResult: a failing run does not set the misfit.
        EXPECT_EQ(r.misfit, -1.0f) << bad.name;
        EXPECT_EQ(read_file("resp.dat"), earlier) << bad.name;
        EXPECT_EQ(read_file("resp.avg"), earlier_avg) << bad.name;
        EXPECT_FALSE(std::filesystem::exists("other.dat")) << bad.name;
        // Run again under a name with no earlier file. The first call shows that an existing
        // response survives, this one that no new file appears, and the status must not depend on
        // which of the two it is.
        const RunResult other = run_response("startup.txt", "other.dat");
        EXPECT_EQ(other.status, bad.status) << bad.name;
        EXPECT_FALSE(std::filesystem::exists("other.dat")) << bad.name;
        EXPECT_FALSE(std::filesystem::exists("other.avg")) << bad.name;
    }
}

TEST_F(OccamRun, StartupValuesAreReturnedOnceTheStartupFileIsRead) {
    files.write(dir);
    // The startup file is read before the data file, so its values are already handed back when
    // the run stops with -3001.
    std::filesystem::remove("data.txt");
    const RunResult r = run_response();
    EXPECT_EQ(r.status, -3001);
    EXPECT_EQ(r.integer, 8);
    EXPECT_FLOAT_EQ(r.real3, 7.0f);
    // Now both files are missing. The startup file is reported because it is opened first, and
    // since nothing was read the integer keeps its -1.
    std::filesystem::remove("startup.txt");
    const RunResult missing = run_response();
    EXPECT_EQ(missing.status, -1003);
    EXPECT_EQ(missing.integer, -1);
}

TEST_F(OccamRun, UnwritableResponseIsReportedAndLeavesNoPartialFiles) {
    files.write(dir);
    // The file set itself is good, so the run gets as far as writing and fails there, because the
    // folder does not exist. It must not create the folder either.
    const RunResult r = run_response("startup.txt", "no/such/folder/resp.dat");
    EXPECT_EQ(r.status, mt::kResponseWrite);
    EXPECT_FALSE(std::filesystem::exists("no"));
}

} // namespace
