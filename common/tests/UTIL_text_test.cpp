// Line readers (plain and character), the blank- and comment-skipping readers,
// the line-end style test, the file preview, the field splitters and the text
// fitters.
#include "common/foundation/UTIL_text.h"

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using Reader = std::function<std::string(std::istream&)>;

// Every line a reader gives until the file ends, then one more read, which must
// give "" at the end of the file.
std::vector<std::string> read_all(const std::string& path, const Reader& reader) {
    // Binary mode hands CR and LF to the reader as they stand in the file; a text-mode stream may
    // turn CR LF into LF on some platforms, and the plain and character readers would then see the
    // same line ends.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    while (!UTIL::end_of_file(in)) lines.push_back(reader(in));
    // At the end of a readable file a reader has to give "" and not throw, so a caller that reads
    // one line too many gets an empty line.
    EXPECT_EQ(reader(in), "") << "read past the end of " << path;
    return lines;
}

// ---- the two line readers ----------------------------------------------------------------

struct LineCase {
    std::string name;
    std::string bytes;
    // The plain reader ends a line at CR and swallows an LF right after it. An LF without a CR
    // before it is text: "one\ntwo\n" is a single line holding both LFs, and "a\r\rb\n" gives "a",
    // "" and "b\n".
    std::vector<std::string> plain;      // by read_line
    // The character reader ends a line at CR, LF or CR LF, turns TAB into a blank and drops the
    // other control characters, NUL included. So "a\n\rb" has an empty line in the middle, since
    // LF CR counts as two line ends.
    std::vector<std::string> character;  // by read_text_line
};

const std::string kLongLine(70000, 'x');
// The UTF-8 form of the single bytes E9, 80 and FF: one byte in the file becomes two or three
// bytes in the returned string.
const std::string kCafeEuro = "caf\u00E9 \u20AC\u00FF";
const std::string kAccents = "\u00C0\u00E0\u00A3";

// Shared by the stream test and the in-memory test, so a case added here binds both character
// readers. Literals are split after a hex escape, as in "\x01" "c", because the escape would
// otherwise take the following hex digit into itself; the s suffix keeps the bytes after a NUL,
// which a plain literal would lose on conversion to std::string.
std::vector<LineCase> line_cases() {
    return {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}, {"one", "two"}},
        {"CR", "one\rtwo\r", {"one", "two"}, {"one", "two"}},
        {"LF stays inside a plain line", "one\ntwo\n", {"one\ntwo\n"}, {"one", "two"}},
        {"no final line end", "one\r\ntwo", {"one", "two"}, {"one", "two"}},
        {"empty file", "", {}, {}},
        {"blank lines", "\r\n\r\nx\r\n", {"", "", "x"}, {"", "", "x"}},
        {"CR CR", "a\r\rb\n", {"a", "", "b\n"}, {"a", "", "b"}},
        {"LF CR", "a\n\rb", {"a\n", "b"}, {"a", "", "b"}},
        {"controls and TAB", "a\tb\x01" "c\x7f" "d ~\x1f\r\n", {"a\tb\x01" "c\x7f" "d ~\x1f"}, {"a bcd ~"}},
        {"NUL", "a\0b\r\n"s, {"a\0b"s}, {"ab"}},
        // Letters and signs of codes 128 to 255 are kept by both readers, as UTF-8.
        {"bytes 128-255", "caf\xE9 \x80\xFF\r\n\xC0\xE0\xA3\r\n", {kCafeEuro, kAccents}, {kCafeEuro, kAccents}},
        // A line of any length comes back whole.
        {"very long line", kLongLine + "\r\nend", {kLongLine, "end"}, {kLongLine, "end"}},
        {"very long LF line", kLongLine + "\n", {kLongLine + "\n"}, {kLongLine}},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFName,x\r\nb\r\n", {"Name,x", "b"}, {"Name,x", "b"}},
        // Only the whole three-byte mark at the first byte is skipped: a first letter
        // of code 239, a cut-off mark and a mark further on are text.
        {"first letter 239", "\xEFxyz\r\nb\r\n", {"\u00EFxyz", "b"}, {"\u00EFxyz", "b"}},
        {"cut-off byte-order mark", "\xEF\xBB", {"\u00EF\u00BB"}, {"\u00EF\u00BB"}},
        {"byte-order mark on the second line", "a\r\n\xEF\xBB\xBF" "b\r\n", {"a", "\u00EF\u00BB\u00BF" "b"},
         {"a", "\u00EF\u00BB\u00BF" "b"}},
    };
}

TEST(LineReaders, ReadEveryLineEndStyle) {
    testsupport::TempDir dir;
    for (const LineCase& c : line_cases()) {
        SCOPED_TRACE(c.name);
        // Each case is written under the same name and read twice from a fresh stream, so neither
        // reader inherits the position or state left by the other.
        const std::string path = dir.write("lines.txt", c.bytes);
        EXPECT_EQ(read_all(path, UTIL::read_line), c.plain);
        EXPECT_EQ(read_all(path, UTIL::read_text_line), c.character);
    }
}

// The in-memory character reader over the same bytes handed over in blocks of
// `block` bytes (0: all at once), as a file read in blocks gives them.
std::vector<std::string> take_all(const std::string& bytes, size_t block) {
    std::vector<std::string> lines;
    // Bytes handed over but not yet taken as lines; an unfinished line waits here for the next
    // block.
    std::string held;
    size_t given = 0;
    bool first = true;
    while (true) {
        // The last block may be short: 7 bytes in blocks of 3 come as 3, 3 and 1. Empty input
        // still makes one pass, with nothing added and last already true.
        const size_t more = block == 0 ? bytes.size() - given : std::min(block, bytes.size() - given);
        held.append(bytes, given, more);
        given += more;
        const bool last = given == bytes.size();
        // The view has to be made anew on each pass, because the append above may move the
        // string's storage and the erase below shifts its contents.
        std::string_view rest = held;
        // The mark is three bytes long, so it can be judged only once three bytes are held or the
        // input has ended. With blocks of 1 the first two passes just collect bytes.
        if (first && (held.size() >= 3 || last)) {
            UTIL::skip_byte_order_mark(rest);
            first = false;
        }
        // No line may be taken before the mark is settled, or its first bytes would come out as
        // text of line one.
        if (!first)
            while (auto line = UTIL::take_text_line(rest, last)) lines.push_back(*line);
        // Taking lines moves the front of rest forward, so rest is the tail of held and the
        // difference in size is what was used up: 10 bytes held with 4 left over erases the first
        // 6.
        held.erase(0, held.size() - rest.size());
        if (last) break;
    }
    // Once last is true the reader must also give out a final line that has no line end; anything
    // still held here would be lost text.
    EXPECT_TRUE(held.empty());
    return lines;
}

// The in-memory reader gives the stream reader's lines whatever the blocks.
TEST(LineReaders, InMemoryReaderGivesTheCharacterReadersLines) {
    for (const LineCase& c : line_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(take_all(c.bytes, 0), c.character);
        // Only the short cases go through the small blocks; a block of 1 would need some 70,000
        // passes for the very long lines.
        if (c.bytes.size() > 100) continue;
        // These sizes make block borders fall inside CR LF pairs and inside the byte-order mark.
        // With a block of 1, each CR arrives without the LF that follows it.
        for (size_t block : {1, 2, 3, 5}) EXPECT_EQ(take_all(c.bytes, block), c.character) << block;
    }
    std::string_view empty;
    // Nothing left means no line at all, not an empty one; the loop in take_all ends on this.
    EXPECT_FALSE(UTIL::take_text_line(empty, true));
    std::string_view open_cr = "a\r";
    EXPECT_FALSE(UTIL::take_text_line(open_cr, false));  // the LF may follow
    // When no line can be given the view is left as it was, so the caller can add more bytes and
    // ask again.
    EXPECT_EQ(open_cr, "a\r");
}

TEST(LineReaders, VeryLongLineKeptWholeNotSplitAt10240) {
    testsupport::TempDir dir;
    // Nearly twice 10240, so a split at that length would show up as an extra line.
    const std::string printable(20000, 'p');
    const std::string path = dir.write("long.txt", printable + "\nnext\n");
    EXPECT_EQ(read_all(path, UTIL::read_text_line), (std::vector<std::string>{printable, "next"}));
}

TEST(LineReaders, AccentedLettersKeptByTheCharacterReader) {
    testsupport::TempDir dir;
    // FC and E1 are single bytes in the file and come back as two-byte UTF-8 letters.
    const std::string path = dir.write("accents.txt", "Z\xFCrich;M\xE1laga\n");
    EXPECT_EQ(read_all(path, UTIL::read_text_line), (std::vector<std::string>{"Z\u00FCrich;M\u00E1laga"}));
}

// Every byte from 128 to 255 that Windows-1252 defines comes back as Python's
// cp1252 codec reads it, from both readers.
TEST(LineReaders, UpperBytesReadAsWindows1252LikePython) {
    // Python supplies the expected text, so a machine without it fails this test instead of
    // skipping it. FAIL also returns from the test.
    if (!oracle::program_exists(oracle::kPython)) FAIL() << "no " << oracle::kPython;
    // Windows-1252 gives these five codes no character and Python's decoder raises an error on
    // them, so they are left out here and in the Python command alike. That leaves 128 - 5 = 123
    // bytes.
    const std::string undefined = "\x81\x8D\x8F\x90\x9D";
    std::string bytes;
    for (int b = 128; b < 256; ++b)
        if (undefined.find(static_cast<char>(b)) == std::string::npos) bytes += static_cast<char>(b);
    // The output encoding is forced to UTF-8 because the readers return UTF-8. sys.stdout.write
    // adds no line end, so the output can be compared whole.
    const auto out = oracle::run("PYTHONIOENCODING=utf-8 " + std::string(oracle::kPython) +
                                 " -c \"import sys; b = bytes(x for x in range(128, 256) if x not in (0x81, 0x8D, 0x8F,"
                                 " 0x90, 0x9D)); sys.stdout.write(b.decode('cp1252'))\"");
    // Has to stop the test, since out is dereferenced below.
    ASSERT_TRUE(out.has_value());
    testsupport::TempDir dir;
    // The same bytes twice: once ended by CR LF and once by the end of the file.
    const std::string path = dir.write("upper.txt", bytes + "\r\n" + bytes);
    EXPECT_EQ(read_all(path, UTIL::read_line), (std::vector<std::string>{*out, *out}));
    EXPECT_EQ(read_all(path, UTIL::read_text_line), (std::vector<std::string>{*out, *out}));
}

TEST(LineReaders, TabsAsBlanks) {
    testsupport::TempDir dir;
    // Each TAB turns into exactly one blank and nothing is trimmed, so the blanks at the start and
    // end of a line stay.
    const std::string path = dir.write("tabs.txt", "\t1\t2 \r\n3\t\r\n");
    EXPECT_EQ(read_all(path, UTIL::read_line_tabs_as_blanks), (std::vector<std::string>{" 1 2 ", "3 "}));
}

TEST(LineReaders, ReadersCanShareAStream) {
    // Mixing readers works only if each one leaves the stream just behind the whole line end. Were
    // the LF of the first CR LF left over, read_line would take it as text and give "\nsecond".
    std::istringstream in("first\r\nsecond\r\nthird");
    EXPECT_EQ(UTIL::read_text_line(in), "first");
    EXPECT_EQ(UTIL::read_line(in), "second");
    EXPECT_EQ(UTIL::read_text_line(in), "third");
    EXPECT_TRUE(UTIL::end_of_file(in));
}

TEST(LineReaders, UnreadableFilePassedToTheCaller) {
    testsupport::TempDir dir;
    const std::string missing = dir.file("missing.txt");
    {
        // Opening a missing file raises no exception by itself; it only puts the stream in a
        // failed state, which the calls below have to notice.
        std::ifstream in(missing, std::ios::binary);
        EXPECT_THROW(UTIL::read_line(in), std::runtime_error);
        EXPECT_THROW(UTIL::read_line_tabs_as_blanks(in), std::runtime_error);
        // Throwing here matters to loops of the form "while not end_of_file": the character reader
        // gives "" on such a stream without complaint, so a plain false would keep the loop
        // running for good.
        EXPECT_THROW(UTIL::end_of_file(in), std::runtime_error);
        int32_t mode = -5;
        EXPECT_THROW(UTIL::detect_line_end_style(in, mode), std::runtime_error);
    }
    {
        // The character reader and the readers built on it never fail: "".
        std::ifstream in(missing, std::ios::binary);
        EXPECT_EQ(UTIL::read_text_line(in), "");
        EXPECT_EQ(UTIL::read_next_nonblank_line(in), "");
        EXPECT_EQ(UTIL::read_next_data_line(in), "");
        EXPECT_EQ(UTIL::read_next_marked_line(in), "");
    }
    EXPECT_THROW(UTIL::preview_file_text(missing, 5), std::runtime_error);
}

// ---- skipping readers -------------------------------------------------------------------------

TEST(LineReaders, NextDataLineSkipsCommentsAndBlankLines) {
    testsupport::TempDir dir;
    const std::string path =
        dir.write("data.txt", "! comment\r\n# note\r\n\r\n   \r\n\t\t\r\n  data 1  \r\n#x\r\nnext ! not a comment\n");
    std::ifstream in(path, std::ios::binary);
    // The result is trimmed at both ends. A line of TABs counts as blank, and a '!' or '#' makes a
    // comment only at the start, as the next result shows.
    EXPECT_EQ(UTIL::read_next_data_line(in), "data 1");
    EXPECT_EQ(UTIL::read_next_data_line(in), "next ! not a comment");
    // "" marks the end of the data and is repeated on further calls. It can't be mistaken for a
    // line, since blank lines are skipped.
    EXPECT_EQ(UTIL::read_next_data_line(in), "");
    EXPECT_EQ(UTIL::read_next_data_line(in), "");
}

TEST(LineReaders, NextNonblankLineUntrimmedThenLastLineRead) {
    testsupport::TempDir dir;
    // The last line holds a TAB between two blanks, which the character reader turns into three
    // blanks.
    const std::string path = dir.write("blank.txt", "  \r\n\r\n  x \r\n \t \r\n");
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(UTIL::read_next_nonblank_line(in), "  x ");
    // A result made of blanks therefore means that no non-blank line was left, so a caller has to
    // test for blanks and not just for "".
    EXPECT_EQ(UTIL::read_next_nonblank_line(in), "   ");  // end of file: the last line read
    EXPECT_EQ(UTIL::read_next_nonblank_line(in), "");
}

// ---- line-end style ----------------------------------------------------------------------------

TEST(DetectLineEndStyle, CrWithinTheFirst512Bytes) {
    struct StyleCase {
        std::string name;
        std::string bytes;
        int32_t mode;
    };
    // The scan covers 512 bytes: a CR behind 511 letters is seen, one behind 512 is not. A first
    // byte of 239 gives the LF style even when a CR follows, whether or not the full byte-order
    // mark is there.
    const std::vector<StyleCase> cases = {
        {"CR LF", "a\r\nb", UTIL::kLineEndsWithCr},
        {"CR", "a\rb", UTIL::kLineEndsWithCr},
        {"LF", "a\nb\n", UTIL::kLineEndsWithLf},
        {"CR as byte 512", std::string(511, 'x') + "\r", UTIL::kLineEndsWithCr},
        {"CR as byte 513", std::string(512, 'x') + "\r", UTIL::kLineEndsWithLf},
        {"byte-order mark", "\xEF\xBB\xBF" "a\r\n", UTIL::kLineEndsWithLf},
        {"first byte 239", "\xEF" "a\r\n", UTIL::kLineEndsWithLf},
        {"empty", "", UTIL::kLineEndsWithLf},
    };
    testsupport::TempDir dir;
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The added text puts an LF into each file, so the "empty" case is really a file that
        // starts with LF.
        const std::string path = dir.write("style.txt", c.bytes + "\nlast");
        std::ifstream in(path, std::ios::binary);
        int32_t mode = -5;
        UTIL::detect_line_end_style(in, mode);
        EXPECT_EQ(mode, c.mode);
        // The file is back at its first byte.
        EXPECT_EQ(in.tellg(), std::streampos(0));
        // get() returns the byte as 0 to 255, while char may be signed; without the cast the byte
        // 239 would compare as a negative number. For the empty case the first byte is the LF
        // added above.
        EXPECT_EQ(in.get(), c.bytes.empty() ? '\n' : static_cast<unsigned char>(c.bytes[0]));
    }
}

TEST(DetectLineEndStyle, ScansFromTheCurrentPositionThenRewinds) {
    testsupport::TempDir dir;
    // The 600 letters outrun the 512-byte scan, so neither a CR nor an LF is met, and the LF style
    // is the answer when nothing is found.
    const std::string path = dir.write("style.txt", "head\r\n" + std::string(600, 'y') + "\n");
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(UTIL::read_line(in), "head");
    int32_t mode = -5;
    UTIL::detect_line_end_style(in, mode);
    EXPECT_EQ(mode, UTIL::kLineEndsWithLf);  // the CR lay before the scan
    // The rewind goes to the start of the file, not to where the scan began, so lines read before
    // the call are read a second time.
    EXPECT_EQ(UTIL::read_line(in), "head");
}

TEST(DetectLineEndStyle, AfterTheEndOfTheFile) {
    // The file does hold a CR, but once it has been read to the end there is nothing left to scan,
    // hence the LF style. The call must also make the stream readable again, or "a" could not be
    // read below.
    std::istringstream in("a\rb");
    while (!UTIL::end_of_file(in)) UTIL::read_text_line(in);
    int32_t mode = -5;
    UTIL::detect_line_end_style(in, mode);
    EXPECT_EQ(mode, UTIL::kLineEndsWithLf);
    EXPECT_EQ(UTIL::read_line(in), "a");
}

// ---- preview -----------------------------------------------------------------------------------

TEST(PreviewFile, HeadOfTheFileWithTheChosenReader) {
    struct PreviewCase {
        std::string name;
        std::string bytes;
        // An upper limit: a shorter file gives just the lines it has, and 0 gives "".
        int32_t max_lines;
        std::string text;
    };
    // The line-end style picks the reader, which shows in the TAB: kept in the CR file, a blank in
    // the LF file. Whatever the file uses, each line of the preview ends with CR LF, even a last
    // line that had no line end.
    const std::vector<PreviewCase> cases = {
        {"CR file, plain reader keeps TAB", "l1\tx\r\nl2\r\nl3\r\nl4\r\n", 3, "l1\tx\r\nl2\r\nl3\r\n"},
        {"LF file, character reader", "l1\tx\nl2\n", 5, "l1 x\r\nl2\r\n"},
        {"no lines asked", "l1\r\n", 0, ""},
        {"empty file", "", 4, ""},
        {"last line without line end", "a\nb", 9, "a\r\nb\r\n"},
    };
    testsupport::TempDir dir;
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("preview.txt", c.bytes);
        EXPECT_EQ(UTIL::preview_file_text(path, c.max_lines), c.text);
    }
}

TEST(PreviewFile, FillsTextBoxes) {
    testsupport::TempDir dir;
    const std::string path = dir.write("preview.txt", "one\r\ntwo\r\nthree\r\n");
    // Text boxes are widgets, so a QApplication must exist before this test runs; none is made
    // here.
    QPlainTextEdit plain;
    plain.setPlainText("old");
    UTIL::preview_file_in_textbox(path, &plain, 2);
    // The old text is replaced, not added to. Qt holds line ends as block borders and gives them
    // back as LF, so the CR of the preview is gone.
    EXPECT_EQ(plain.toPlainText().toStdString(), "one\ntwo\n");
    EXPECT_EQ(plain.document()->blockCount(), 3);  // two lines and the empty one after them

    QTextEdit rich;
    UTIL::preview_file_in_textbox(path, &rich, 1);
    EXPECT_EQ(rich.toPlainText().toStdString(), "one\n");

    plain.setPlainText("kept");
    EXPECT_THROW(UTIL::preview_file_in_textbox(dir.file("missing.txt"), &plain, 2), std::runtime_error);
    // The file has to be read before the box is touched, so a failed read leaves the user's text
    // in place.
    EXPECT_EQ(plain.toPlainText().toStdString(), "kept");
}

// ---- field splitting ---------------------------------------------------------------------------

struct SplitCase {
    // Going in, 0 means "take all fields and count them"; a positive count means "take just that
    // many".
    int32_t count;
    std::string line;
    std::string separator;
    std::vector<std::string> fields;  // fields 1, 2, ...
    int32_t count_after;
    // What was not taken: asking for 2 fields of "a,b,c,d" leaves "c,d", with the separator after
    // "b" used up.
    std::string line_after;
};

TEST(SplitFields, Table) {
    // An empty field between two separators counts, but a separator at the end opens no further
    // field: "1,,3" has three fields and "1,2," has two. Quotes protect a separator only when the
    // field starts with them.
    const std::vector<SplitCase> cases = {
        {0, "a b c", ",", {"a", "b", "c"}, 3, ""},  // no comma in the line: next_token
        {0, "1,,3", ",", {"1", "", "3"}, 3, ""},
        {0, "\"ab\":c", ":", {"ab", "", "c"}, 3, ""},  // next_token leaves the ':' behind
        {0, " x , y ,z ", "", {"x", "y", "z"}, 3, ""},  // empty separator is ","
        {0, "1;2;3", ";:", {"1", "2", "3"}, 3, ""},     // only the first character counts
        {0, "\"a,b\",c", ",", {"a,b", "c"}, 2, ""},
        {0, "x\"y\",z", ",", {"x\"y", "z"}, 2, ""},
        {0, "a b,c d", ",", {"a b", "c d"}, 2, ""},
        {0, "1,2,", ",", {"1", "2"}, 2, ""},
        {0, "", ",", {}, 0, ""},
        {0, "   ", ",", {}, 0, ""},
        {2, "a,b,c,d", ",", {"a", "b"}, 2, "c,d"},
        {2, "a b  c d ", ",", {"a", "b"}, 2, "c d"},
        {5, "a,b", ",", {"a", "b", "", "", ""}, 5, ""},
        {2, "", ",", {"", ""}, 2, ""},  // nothing to take: the wanted fields are cleared all the same
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE("line [" + c.line + "] separator [" + c.separator + "]");
        int32_t count = c.count;
        std::string line = c.line;
        // Entries start as "old" so that a wanted field left unset is noticed: 5 fields of "a,b"
        // must give three cleared ones after "b".
        std::vector<std::string> fields(7, "old");
        UTIL::split_fields(count, line, c.separator, fields);
        EXPECT_EQ(count, c.count_after);
        EXPECT_EQ(line, c.line_after);
        // Guards the iterator range below, which starts at index 1 and would run past the end of a
        // shorter array.
        ASSERT_GE(fields.size(), c.fields.size() + 1);
        EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.begin() + 1 + c.fields.size()), c.fields);
    }
}

TEST(SplitFields, GrowsTooShortFieldArrays) {
    int32_t count = 0;
    std::string line = "1,2,3,4,5,6,7,8,9,10";
    std::vector<std::string> fields;
    UTIL::split_fields(count, line, ",", fields);
    ASSERT_EQ(count, 10);
    // Ten fields and the unused entry 0, as fields are numbered from 1.
    ASSERT_EQ(fields.size(), 11u);
    EXPECT_EQ(fields[1], "1");
    EXPECT_EQ(fields[10], "10");

    // With a count, the array is made to hold fields 1 to count and no more.
    count = 3;
    line = "a,b,c,d";
    fields.clear();
    UTIL::split_fields(count, line, ",", fields);
    EXPECT_EQ(fields, (std::vector<std::string>{"", "a", "b", "c"}));
    EXPECT_EQ(line, "d");
}

struct KeywordCase {
    std::string keyword;
    std::string line;
    std::string name;
    // Tells the two kinds of failure apart. With the keyword absent or first, value is cleared and
    // the line kept; with nothing after the keyword, or an unclosed quote or parenthesis, value
    // stays as it was and the line is emptied. The name is "" in both.
    std::string value;  // value after the call ("v0" going in)
    std::string line_after;
};

TEST(TakeKeywordValue, Table) {
    // Quotes or parentheses bound the value and are removed, and a keyword inside quotes is plain
    // text. Otherwise a second keyword limits the value to one field: in "Time: 12:30 x" the ':'
    // within 12:30 does so, which gives "12:30" and leaves "x".
    const std::vector<KeywordCase> cases = {
        {"=", "Name = Value", "Name", "Value", ""},
        {"=", "  k = v  ", "k", "v", ""},
        {"=", "Title = \"Big = model\" rest", "Title", "Big = model", "rest"},
        {"=", "k = \"v\"", "k", "v", ""},
        {"=", "Range = ( 1, 2 ) tail", "Range", "1, 2", "tail"},
        {"=", "a = b c = d", "a", "b", "c = d"},  // the keyword again: one field
        {":", "Key: \"q\"", "Key", "q", ""},
        {":", "Time: 12:30 x", "Time", "12:30", "x"},
        {"=", "no keyword here", "", "", "no keyword here"},
        {"=", "= first", "", "", "= first"},
        {"=", "  x =", "", "v0", ""},      // keyword last: no name, value untouched
        {"=", "t = \"open", "", "v0", ""},  // unclosed quote
        {"=", "t = (open", "", "v0", ""},   // unclosed parenthesis
    };
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE("line [" + c.line + "]");
        std::string line = c.line;
        // Set again for each case, because the call changes both value and line in place.
        std::string value = "v0";
        EXPECT_EQ(UTIL::take_keyword_value(c.keyword, line, value), c.name);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(line, c.line_after);
    }
}

TEST(CutHeadField, Table) {
    struct CutCase {
        std::string text;
        std::string separator;
        std::string head;
        std::string rest;
    };
    // Head and rest are both trimmed. The separator is matched as a whole, so "::" is one cut,
    // unlike split_fields, where only the first character counts. If it is empty or not found, the
    // whole text becomes the head and the rest is "".
    const std::vector<CutCase> cases = {
        {"a , b , c", ",", "a", "b , c"},
        {"abc", ",", "abc", ""},
        {"  abc  ", ",", "abc", ""},
        {"   ", ",", "", ""},
        {"", ",", "", ""},
        {" a :: b ", "::", "a", "b"},
        {",x", ",", "", "x"},
        {"x,", ",", "x", ""},
        {"x", "", "x", ""},
    };
    for (const CutCase& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(UTIL::cut_head_field(text, c.separator), c.head) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

// ---- text routines -----------------------------------------------------------------------------

TEST(BytesToText, PositionCountsConsumedBytes) {
    // Ten bytes, with the NUL at index 4 and the last letter at index 9.
    const std::vector<uint8_t> bytes = {' ', 'A', 'B', ' ', 0, 'X', 'Y', 'Z', ' ', 'Q'};
    struct BytesCase {
        int32_t position;
        int32_t length;
        std::string text;
        // The position moves by the length asked for, not by the bytes found: 5 bytes from
        // position 8 read only two but end at 13. A length below 0 or above 32767 reads nothing
        // and leaves it alone, and a sum that would overflow stops at INT32_MAX.
        int32_t position_after;
    };
    const std::vector<BytesCase> cases = {
        {0, 4, "AB", 4},
        {0, 10, "AB", 10},   // cut before the NUL
        {5, 3, "XYZ", 8},
        {4, 2, "", 6},       // the NUL comes first
        {-3, 3, "AB", -3},   // negative: read from the start, not advanced
        {8, 5, "Q", 13},     // bytes past the end are not read
        {20, 4, "", 24},
        {0, 0, "", 0},
        {2, -1, "", 2},
        {2, 32768, "", 2},
        {0, 32767, "AB", 32767},
        {INT32_MAX - 1, 5, "", INT32_MAX},
    };
    for (const BytesCase& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position) + " length " + std::to_string(c.length));
        int32_t position = c.position;
        EXPECT_EQ(UTIL::bytes_to_text(bytes, c.length, position), c.text);
        EXPECT_EQ(position, c.position_after);
    }
}

TEST(BytesToText, ConsecutiveFieldsOfARecord) {
    // Fields of 8, 8 and 5 bytes, 21 in all. The accented letter is one byte here and two in the
    // UTF-8 result, so the position has to count source bytes, or the third field would start one
    // byte late.
    const std::string record = "NAME    \xC9tude   UNITS";
    const std::vector<uint8_t> bytes(record.begin(), record.end());
    int32_t position = 0;
    EXPECT_EQ(UTIL::bytes_to_text(bytes, 8, position), "NAME");
    EXPECT_EQ(UTIL::bytes_to_text(bytes, 8, position), "\u00C9tude");
    EXPECT_EQ(UTIL::bytes_to_text(bytes, 5, position), "UNITS");
    EXPECT_EQ(position, 21);
}

TEST(FitTextLength, Table) {
    struct FitCase {
        std::string text;
        // Counted in characters, not bytes; zero and below give "".
        int32_t length;
        std::string fitted;
    };
    // Short text is padded on the left, so numbers line up at the right: "-12.5" in 12 gets 7
    // blanks. Long text loses its end, and the cut must fall between characters: two characters of
    // "d\xC3\xA9j\xC3\xA0" are three bytes.
    const std::vector<FitCase> cases = {
        {"ab", 5, "   ab"},
        {"abcdef", 3, "abc"},
        {"abc", 3, "abc"},
        {"", 2, "  "},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {"", 0, ""},
        {"-12.5", 12, "       -12.5"},
        {"\xC3\xA9", 3, "  \xC3\xA9"},                         // one character, two bytes
        {"d\xC3\xA9j\xC3\xA0", 2, "d\xC3\xA9"},
        {"\u20AC\u20ACa", 2, "\u20AC\u20AC"},               // three-byte characters
        {"\u20AC", 3, "  \u20AC"},
        {"\U0001F600\u20ACb", 1, "\U0001F600"},              // a four-byte character
        {"\U0001F600b", 3, " \U0001F600b"},
    };
    for (const FitCase& c : cases) EXPECT_EQ(UTIL::fit_text_length(c.text, c.length), c.fitted) << c.text;
}

} // namespace
