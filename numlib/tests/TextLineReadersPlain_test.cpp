// Plain numbers of text grids read through TextGridLines: every READ gives the
// same values (bit for bit), the same success and the same line count as the
// Fortran list-directed reader over the same text, whether the numbers are
// plain (scanned directly) or hold repeat counts, nulls, slashes, quotes,
// infinities or malformed values (read by the list-directed reader); numbers
// are rounded to float as strtof rounds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ListDirected.h"
#include "numlib/gridfile/TextLineReaders.h"
#include "testsupport/TempDir.h"

namespace {

using gridfile::TextGridLines;

constexpr int32_t kAnyLineEnd = -1;
constexpr int32_t kLfLineEnd = 1;
constexpr int32_t kCrLfLineEnd = 0;
constexpr int32_t kCrLineEnd = 2;
constexpr float kUntouched = 7.0f;
constexpr int kNextLine = -1; // an operation reading one line whole

class TextLineReadersPlain : public testing::Test {
protected:
    std::string file(const std::string& text) { return dir.write("plain" + std::to_string(++count) + ".txt", text); }
    testsupport::TempDir dir;
    int count = 0;
};

// Runs `operations` (a READ of n values, or kNextLine) on `text` through
// TextGridLines and through the list-directed reader, and compares them.
void expect_same_as_list_directed(const std::string& path, const std::string& text, int32_t terminator,
                                  const std::vector<int>& operations) {
    TextGridLines lines(path, terminator);
    base::ListDirectedReader reference(text);
    for (size_t op = 0; op < operations.size(); ++op) {
        SCOPED_TRACE("operation " + std::to_string(op));
        const int n = operations[op];
        if (n == kNextLine) {
            const std::optional<std::string> got = lines.next_line();
            const bool at_end = reference.at_end();
            ASSERT_EQ(got.has_value(), !at_end);
            if (got) {
                EXPECT_EQ(*got, reference.read_line());
            }
        } else {
            std::vector<float> got(static_cast<size_t>(n), kUntouched);
            std::vector<float> want(static_cast<size_t>(n), kUntouched);
            bool want_ok = true;
            try {
                reference.read(std::span<float>(want));
            } catch (const base::ListReadError&) {
                want_ok = false;
            }
            const bool ok = lines.read_values(got);
            ASSERT_EQ(ok, want_ok);
            if (!ok) return; // after a failure the two may stand on different lines
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i]))
                    << "value " << i << ": " << got[i] << " against " << want[i];
        }
        EXPECT_EQ(lines.line_number(), reference.line_number());
    }
}

TEST_F(TextLineReadersPlain, ReadsLikeTheListDirectedReader) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> operations;
    };
    const std::vector<Case> cases = {
        {"one line per read", "1 2 3\n4 5 6\n", {3, 3}},
        {"a read over several lines, the rest of its last line skipped", "1 2\n3 4 5\n6 7\n", {3, 2}},
        {"tabs and commas", "1,2 ,\t3\t4 , 5\n6,7\n", {5, 2}},
        {"a comma at the start of the next line ends the value before", "1 2\n,3\n", {3}},
        {"two commas make a null", "1,,3\n", {3}},
        {"a comma at the start of a read is a null", ",2 3\n", {3}},
        {"repeat counts", "3*1.5 2*\n4\n", {6}},
        {"a slash ends the read", "1 2 / 9\n5 6\n", {4, 2}},
        {"a slash stuck to a value", "1 2/\n5 6\n", {3, 2}},
        {"quoted text is no number", "1 '2' 3\n", {3}},
        {"infinities and NaN", "Inf -Infinity nan 1\n", {4}},
        {"malformed values", "1 2x 3\n", {3}},
        {"a lone sign", "1 - 3\n", {3}},
        {"exponent without digits", "1 2e 3\n", {3}},
        {"the data end early", "1 2\n3\n", {4}},
        {"an empty file", "", {1}},
        {"blank lines between values", "1\n\n   \n2\n", {2}},
        {"a read of nothing still takes a line", "1 2\n3 4\n", {0, 2}},
        {"CR LF line ends", "1 2\r\n3 4\r\n", {2, 2}},
        {"whole lines between reads", "head line\n1 2\nnext\n3 4\n", {kNextLine, 2, kNextLine, 2, kNextLine}},
        {"a fallback read followed by plain reads", "1 2*3\n4 5 6\n7 8 9\n", {3, 3, 3}},
        {"the last line needs no line end", "1 2\n3 4", {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int32_t terminator : {kAnyLineEnd, kLfLineEnd, kCrLfLineEnd, kCrLineEnd}) {
            // A line feed inside a CR-ended line starts a new line, as it does for
            // the list-directed reader: the values of LF text read the same with CR
            // declared.
            const bool whole_lines =
                std::find(c.operations.begin(), c.operations.end(), kNextLine) != c.operations.end();
            if (terminator == kCrLineEnd && (c.text.find('\r') != std::string::npos || whole_lines)) continue;
            SCOPED_TRACE("line end " + std::to_string(terminator));
            expect_same_as_list_directed(file(c.text), c.text, terminator, c.operations);
        }
    }
}

// Numbers at the edges of float rounding, in every spelling Fortran allows.
TEST_F(TextLineReadersPlain, RoundsNumbersLikeTheListDirectedReaderAndStrtof) {
    struct Case {
        const char* text;
        const char* c_text; // the same number as strtof spells it
    };
    const std::vector<Case> cases = {
        {"0.1", "0.1"},
        {".5", ".5"},
        {"5.", "5."},
        {"+5", "5"},
        {"-.25e1", "-.25e1"},
        {"-0", "-0"},
        {"1E3", "1e3"},
        {"1.5D3", "1.5e3"},
        {"2d-3", "2e-3"},
        {"3Q2", "3e2"},
        {"1.0+3", "1.0e+3"},
        {"25-1", "25e-1"},
        {"7.E+02", "7.e+02"},
        {"16777217", "16777217"},
        {"16777219", "16777219"},
        {"1.00000005960464477539", "1.00000005960464477539"},
        {"1.0000000596046447754", "1.0000000596046447754"},
        {"3.4028234663852886e38", "3.4028234663852886e38"},
        {"3.40282356e38", "3.40282356e38"},
        {"1e39", "1e39"},
        {"-1e39", "-1e39"},
        {"1.17549435e-38", "1.17549435e-38"},
        {"1.4e-45", "1.4e-45"},
        {"7e-46", "7e-46"},
        {"1e-50", "1e-50"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"0.000000000000000000000000000000000000000000000000001e51", "1"},
        {"-9999", "-9999"},
        {"500000.3", "500000.3"},
    };
    std::string text;
    for (const Case& c : cases) text += std::string(c.text) + " ";
    text += "\n";
    const std::string path = file(text);
    expect_same_as_list_directed(path, text, kAnyLineEnd, {static_cast<int>(cases.size())});

    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    TextGridLines lines(path, kAnyLineEnd);
    std::vector<float> got(cases.size(), kUntouched);
    ASSERT_TRUE(lines.read_values(got));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        const float want = std::strtof(cases[i].c_text, nullptr);
        EXPECT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want));
    }
}

// Lines longer than a read block and values cut by the block edge.
TEST_F(TextLineReadersPlain, LongLinesAcrossReadBlocks) {
    constexpr int kValues = 300000; // about 2.5 MB of text on one line
    std::string text;
    for (int i = 0; i < kValues; ++i) text += std::to_string(i) + ".25 ";
    text += "\n1 2\n";
    expect_same_as_list_directed(file(text), text, kAnyLineEnd, {kValues, 2});
}

} // namespace
