// Print # zone layout and Input # fields, worked out by hand from the runtime's
// rules (base/PrintZones.h).
#include "base/PrintZones.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Column (1-based) at which `needle` starts in `line`.
std::size_t column_of(const std::string& line, const std::string& needle) {
    const auto at = line.find(needle);
    return at == std::string::npos ? 0 : at + 1;
}

TEST(PrintZonesTest, ItemsStartAtTheNextZoneAfterTheItemBefore) {
    // The digitised point line of the file format's own example.
    base::PrintLine line;
    line.number(512.5).number(70.25).number(-12.5).number(std::int32_t{0}).number(std::int32_t{0}).text("Contact A");
    const std::string& s = line.str();
    EXPECT_EQ(column_of(s, " 512.5 "), 1u);
    EXPECT_EQ(column_of(s, " 70.25 "), 15u);
    EXPECT_EQ(column_of(s, "-12.5 "), 29u);
    EXPECT_EQ(s.substr(42, 3), " 0 ");
    EXPECT_EQ(s.substr(56, 3), " 0 ");
    EXPECT_EQ(column_of(s, "Contact A"), 71u);
    EXPECT_EQ(s.size(), 70u + 9u);
}

TEST(PrintZonesTest, LongItemsPushTheNextOneAZoneOnAndEmptyItemsTakeTheirZone) {
    struct Case {
        std::vector<std::string> items;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"12345678901234", "x"}, "12345678901234x"},                       // exactly one zone: next at 15
        {{"123456789012345", "x"}, "123456789012345" + std::string(13, ' ') + "x"},  // 15 wide: next at 29
        {{"", "x"}, std::string(14, ' ') + "x"},                             // an empty item keeps its zone
        {{"a", "", "b"}, "a" + std::string(27, ' ') + "b"},
        {{"only"}, "only"},
    };
    for (const Case& c : cases) {
        base::PrintLine line;
        for (const auto& item : c.items)
            line.text(item);
        EXPECT_EQ(line.str(), c.expected);
    }
}

TEST(PrintZonesTest, NumbersUseTheStrFormWithOneBlankAfter) {
    base::PrintLine line;
    line.number(0.025).number(1.0e20).number(0.1f);
    EXPECT_EQ(line.str(), " .025" + std::string(9, ' ') + " 1E+20" + std::string(8, ' ') + " .1 ");
}

TEST(InputFieldsTest, FieldsFollowInputRules) {
    base::InputFields in("  1.5 ,2 3\r\nname, with comma\r\n\"quoted, text\",7\r\n\r\nlast line\r\n");
    bool ok = false;
    EXPECT_DOUBLE_EQ(in.number_field(&ok), 1.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(in.number_field(&ok), 2.0);   // ended by the comma
    EXPECT_DOUBLE_EQ(in.number_field(&ok), 3.0);   // a blank ends a number
    EXPECT_EQ(in.text_field(), "name");            // a comma ends a text
    EXPECT_EQ(in.text_field(), "with comma");
    EXPECT_EQ(in.text_field(), "quoted, text");    // quotes keep the comma
    EXPECT_DOUBLE_EQ(in.number_field(&ok), 7.0);
    EXPECT_EQ(in.line(), "");                      // the empty line
    EXPECT_EQ(in.line(), "last line");
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(in.line(), "");
}

TEST(InputFieldsTest, NonNumbersAndNonFiniteValuesAreFlagged) {
    struct Case {
        const char* text;
        double value;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"abc", 0.0, false}, {"12abc", 12.0, true}, {"-.5", -0.5, true}, {"1e999", 0.0, false}, {"", 0.0, false},
        {"+3", 3.0, true}, {".25", 0.25, true}, {"&H1F", 31.0, true}, {"x1", 0.0, false},
        // A quoted field is read as a text, quotes and all taken off, then as a number.
        {"\"2.5\",9", 2.5, true}, {"\"-4\"", -4.0, true}, {"\"abc\"", 0.0, false}, {"\"1e999\"", 0.0, false},
    };
    for (const Case& c : cases) {
        base::InputFields in(c.text);
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(in.number_field(&ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        // Without a flag to set the value is the same.
        base::InputFields unflagged(c.text);
        EXPECT_DOUBLE_EQ(unflagged.number_field(), c.value) << c.text;
        // In a buffer of the text's own length, with no terminator after it: a field
        // asked for once the content is spent reads nothing past it (the sanitizers
        // see such a read).
        const std::size_t n = std::strlen(c.text);
        const std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), c.text, n);
        base::InputFields bounded(std::string_view(exact.get(), n));
        EXPECT_DOUBLE_EQ(bounded.number_field(), c.value) << c.text;
        while (!bounded.at_end())
            bounded.number_field();
        bool more = true;
        EXPECT_DOUBLE_EQ(bounded.number_field(&more), 0.0) << c.text;
        EXPECT_FALSE(more) << c.text;
        EXPECT_EQ(bounded.status(), base::InputFields::Field::past_end) << c.text;
    }
}

TEST(InputFieldsTest, TabsAreBlanksBetweenFieldsAndEndANumber) {
    base::InputFields in("\t1\t2 \t,3\n\t\n\t 4\tx\r");
    bool ok = false;
    EXPECT_DOUBLE_EQ(in.number_field(&ok), 1.0);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(in.number_field(&ok), 2.0) << "a TAB ends a number";
    EXPECT_DOUBLE_EQ(in.number_field(&ok), 3.0) << "blanks and TABs before the comma are passed over";
    EXPECT_EQ(in.number_text(), "4") << "a line of TABs is passed over for a number";
    EXPECT_FALSE(in.line_is_done());
    EXPECT_EQ(in.text_field(), "x");
    EXPECT_TRUE(in.at_end()) << "a CR as the last character is the line end";

    base::InputFields rest("a, \t \r\nb\t ");
    EXPECT_EQ(rest.number_text(), "a");
    EXPECT_TRUE(rest.line_is_done()) << "only blanks and TABs are left on the line";
    EXPECT_EQ(rest.line(), " \t ");
    EXPECT_EQ(rest.line(), "b\t ");
    EXPECT_TRUE(rest.at_end());
}

TEST(InputFieldsTest, LineReadsTheRestOfTheLineWholeWithAnyLineEnd) {
    base::InputFields in("a,b\nc\rd");
    EXPECT_EQ(in.line(), "a,b");
    EXPECT_EQ(in.line(), "c");
    EXPECT_FALSE(in.line_is_done());
    EXPECT_EQ(in.line(), "d");
    EXPECT_TRUE(in.line_is_done());
}

TEST(InputFieldsTest, ALineEndDelimitsAnEmptyTextFieldButNotANumber) {
    base::InputFields in("a,\r\n\r\n 5 ,\n\n7\nlast \t");
    EXPECT_EQ(in.text_field(), "a");
    EXPECT_EQ(in.text_field(), "");  // after the trailing comma, the line end delimits an empty field
    EXPECT_EQ(in.text_field(), "");  // the blank line
    EXPECT_EQ(in.number_text(), "5");
    EXPECT_EQ(in.number_text(), "7");  // blank lines are passed over for a number
    EXPECT_EQ(in.text_field(), "last \t") << "an unquoted text loses trailing blanks only";
    EXPECT_EQ(in.status(), base::InputFields::Field::ok);
    EXPECT_EQ(in.text_field(), "");
    EXPECT_EQ(in.status(), base::InputFields::Field::past_end);
    EXPECT_EQ(in.number_text(), "");
    EXPECT_EQ(in.status(), base::InputFields::Field::past_end);
}

TEST(InputFieldsTest, QuoteRulesAndUnclosedQuotes) {
    using Quotes = base::InputFields::Quotes;
    using Field = base::InputFields::Field;
    struct Case {
        Quotes quotes;
        const char* text;
        std::string first;
        Field status;
        std::string second;  // the field after the first
    };
    const std::vector<Case> cases = {
        {Quotes::to_line_end, "\"a\r\nb\",c", "a", Field::ok, "b\""},
        {Quotes::to_line_end, "\"x, y", "x, y", Field::ok, ""},
        {Quotes::to_closing_quote, "\"a\r\nb\" ,c", "a\r\nb", Field::ok, "c"},
        {Quotes::to_closing_quote, "\"say \"\"hi\"\"\",c", "say ", Field::ok, "hi"},
        {Quotes::to_closing_quote, " \"open, end", "open, end", Field::unclosed_quote, ""},
        {Quotes::doubled, "\"say \"\"hi\"\"\",c", "say \"hi\"", Field::ok, "c"},
        {Quotes::doubled, "\"a\"\"", "a\"", Field::unclosed_quote, ""},
        {Quotes::doubled, "\"\"\n5", "", Field::ok, "5"},
        {Quotes::doubled, "\"ab\"", "ab", Field::ok, ""},  // the closing quote is the last character
    };
    for (const Case& c : cases) {
        base::InputFields in(c.text, c.quotes);
        EXPECT_EQ(in.text_field(), c.first) << c.text;
        EXPECT_EQ(in.status(), c.status) << c.text;
        EXPECT_EQ(in.text_field(), c.second) << c.text;
        // The same text in a buffer of its own length, with no terminator after
        // it: nothing past the content is read (the sanitizers see such a read).
        const std::size_t n = std::strlen(c.text);
        const std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), c.text, n);
        base::InputFields bounded(std::string_view(exact.get(), n), c.quotes);
        EXPECT_EQ(bounded.text_field(), c.first) << c.text;
        EXPECT_EQ(bounded.text_field(), c.second) << c.text;
    }
}

TEST(InputFieldsTest, AReaderOverPartOfALargerTextStopsAtThePartsEnd) {
    // The part ends just before a line end, a separator, a blank, a quote or more
    // text of the text around it, or inside a CR LF: nothing past the part is read
    // as the part's own.
    using Quotes = base::InputFields::Quotes;
    struct Case {
        std::string whole;
        std::size_t part;
        std::string field;   // the part read as a text field
        std::string number;  // the part read as a number's text
        Quotes quotes = Quotes::to_line_end;
    };
    const std::vector<Case> cases = {
        {"7\n8", 1, "7", "7"},
        {"a\r\nb", 2, "a", "a"},
        {"a \r\n", 2, "a", "a"},
        {"x,\ny", 2, "x", "x"},
        {"ab", 1, "a", "a"},
        {"7,8", 1, "7", "7"},
        {"7 8", 1, "7", "7"},
        {" \t\n9", 2, "", ""},
        {"\"q\"\"x", 3, "q", "\"q\"", Quotes::doubled},
        {"\"q\"", 2, "q", "\"q"},
        {"\"qx", 2, "q", "\"q"},
    };
    for (const Case& c : cases) {
        const std::string_view part = std::string_view(c.whole).substr(0, c.part);
        base::InputFields in(part, c.quotes);
        EXPECT_EQ(in.text_field(), c.field) << c.whole;
        EXPECT_TRUE(in.at_end()) << c.whole;
        EXPECT_EQ(in.line(), "") << c.whole;
        EXPECT_EQ(in.line(), "") << c.whole << ": asked again at the end";
        EXPECT_EQ(in.text_field(), "") << c.whole;
        EXPECT_EQ(in.status(), base::InputFields::Field::past_end) << c.whole;

        base::InputFields numbers(part, c.quotes);
        EXPECT_EQ(numbers.number_text(), c.number) << c.whole;
        EXPECT_EQ(numbers.line(), "") << c.whole;
        EXPECT_TRUE(numbers.at_end()) << c.whole;
    }
}

TEST(InputFieldsTest, NumberTextIsTheFieldAsItStands) {
    base::InputFields in(" 1.5e3, \"2\" x,y\r\n");
    EXPECT_EQ(in.number_text(), "1.5e3");
    EXPECT_EQ(in.number_text(), "\"2\"") << "a quote is part of the text";
    EXPECT_EQ(in.number_text(), "x") << "a blank ends it";
    EXPECT_EQ(in.number_text(), "y");
    EXPECT_TRUE(in.at_end());
}

} // namespace
