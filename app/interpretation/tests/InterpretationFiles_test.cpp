// The interpretation file reader and its importers: header detection, the common
// tail that makes tree items, each format's fixture, and bad input.
#include "app/interpretation/tests/InterpretationTestSupport.h"
#include "app/interpretation/Module_interpretation_csv.h"

#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/tests/EditDataDialogDriver.h"
#include "app/foundation/EditDataRequest.h"
#include "app/items/ProgressBar.h"
#include "app/scene/DrawingState.h"
#include "base/BasicNumbers.h"
#include "numlib/include/quantrel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

using interptest::InterpretationTest;
using Module_interpretation::kCsvHeader;

std::string csv(std::initializer_list<std::string> rows) {
    std::string text = std::string(kCsvHeader) + "\r\n";
    for (const std::string& row : rows) text += row + "\r\n";
    return text;
}

// A full row of 36 columns for path and type, with the given middle part.
std::string box_row(const std::string& path, int type, const std::string& sizes = "100.00,50.00,20.00,10.00,30.00,0.00") {
    return path + "," + std::to_string(type) + ",A box,1,geo,B1,65280,2,0,1000.00,2000.00,300.00," + sizes +
           ",0.010,2.670,,,,Rock Type,Granite,,,,,,,12,6,0.500,0.250,5.00";
}

// `row` with its column `column` (1-based; box_row holds no quotes) made `value`.
std::string with_column(const std::string& row, std::size_t column, const std::string& value) {
    std::size_t start = 0;
    for (std::size_t c = 1; c < column; ++c) start = row.find(',', start) + 1;
    const std::size_t end = std::min(row.find(',', start), row.size());
    return row.substr(0, start) + value + row.substr(end);
}

// The first `count` columns of `row`, without the comma after the last.
std::string first_columns(const std::string& row, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t c = 0; c < count; ++c) end = row.find(',', end) + 1;
    return row.substr(0, end - 1);
}

TEST_F(InterpretationTest, ACsvPathMakesItsGroupsOnceAndASecondReadingOverwritesTheItem) {
    const std::string text = csv({box_row("\\Faults\\North\\F1", 3)});
    ASSERT_EQ(read_text("a.csv", text), 0);
    const std::int32_t item = item_at_path("Faults\\North\\F1");
    ASSERT_GT(item, 4);
    EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(item)].Type, 1201);
    EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(item_at_path("Faults"))].Type, 0);
    const std::int32_t nodes = tree->NodeCount();
    EXPECT_EQ(nodes, 4 + 3);  // the fixed items and three new nodes

    const InterpretationFeature f = feature_of(item);
    EXPECT_EQ(f.FeatureType, 3);
    EXPECT_EQ(f.Description, "A box");
    EXPECT_EQ(f.AnomalyClass, 1);
    EXPECT_EQ(f.Label, "B1");
    EXPECT_DOUBLE_EQ(f.East, 1000.0);
    EXPECT_DOUBLE_EQ(f.Length, 100.0);
    EXPECT_FLOAT_EQ(f.Strike, 30.0f);
    EXPECT_FLOAT_EQ(f.Density, 2.67f);
    EXPECT_LE(f.Conductivity, -1e30f);
    EXPECT_EQ(f.PropertyName[1], "Rock Type");
    EXPECT_EQ(f.PropertyValue[1], "Granite");
    EXPECT_EQ(f.numSectors, 12);
    EXPECT_FLOAT_EQ(f.maxTriangleSize, 5.0f);
    const ThreeD_Graphic_Item& it = OpenGL_display_list::item_list()[static_cast<std::size_t>(item)];
    EXPECT_FLOAT_EQ(it.RGB[1], 1.0f);
    EXPECT_EQ(it.PolygonMode, 2);
    EXPECT_EQ(messages().back(), Module_interpretation::kReadComplete);

    // Upper case and blanks still find the nodes: nothing new is made.
    ASSERT_EQ(read_text("b.csv", csv({box_row(" FAULTS \\north\\f1", 4)})), 0);
    EXPECT_EQ(tree->NodeCount(), nodes);
    EXPECT_EQ(feature_of(item).FeatureType, 4);
}

// Within one reading a path met again finds the item the reading made for it,
// whatever the letter case and blanks of its components, among children enough to
// outgrow their table several times; a name longer than an item holds is kept
// whole, so that two names that differ only past the 64th character stay two items;
// names of one hash (A7, A07) stay apart.
TEST_F(InterpretationTest, ChildrenMadeByAReadingAreFoundAgainInTheSameReading) {
    const std::string long_name(64, 'L');
    std::string text = csv({});
    for (int i = 0; i < 40; ++i) text += box_row("Grid\\F" + std::to_string(i), 3) + "\r\n";
    for (const std::string& path : {"Grid\\" + long_name + "x1", "Grid\\" + long_name + "x2", std::string("Grid\\A7"),
                                    std::string("Grid\\A07")})
        text += box_row(path, 3) + "\r\n";
    for (const std::string& path : {std::string(" grid \\ f7 "), std::string("Grid\\F39"), "GRID\\" + long_name + "X2",
                                    std::string("Grid\\a7")})
        text += box_row(path, 4) + "\r\n";
    // Characters beyond the letters keep their case; the z before them is a letter.
    text += box_row("Grid\\{z}~", 3) + "\r\n" + box_row("Grid\\{Z}~", 4) + "\r\n";
    ASSERT_EQ(read_text("again.csv", text), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{Module_interpretation::kReadComplete});
    EXPECT_EQ(tree->NodeCount(), 4 + 1 + 40 + 4 + 1);
    EXPECT_EQ(feature_of(item_at_path("Grid\\{z}~")).FeatureType, 4);
    const auto& list = OpenGL_display_list::item_list();
    ASSERT_EQ(item_at_path("Grid"), 5);
    ASSERT_EQ(item_at_path("Grid\\F0"), 6);
    ASSERT_GE(list.size(), 50u);
    // Slots in file order: Grid, F0 to F39, the two long names, A7, A07.
    for (std::size_t slot = 6; slot < 50; ++slot) {
        const bool again = slot == 6 + 7 || slot == 6 + 39 || slot == 47 || slot == 48;
        EXPECT_EQ(feature_of(static_cast<std::int32_t>(slot)).FeatureType, again ? 4 : 3) << slot;
        EXPECT_EQ(list[slot].ChildOf, 5) << slot;
    }
    EXPECT_EQ(list[46].Name, long_name);
    EXPECT_EQ(list[47].Name, long_name);
    EXPECT_EQ(item_at_path("Grid\\A7"), 48);
    EXPECT_EQ(item_at_path("Grid\\A07"), 49);
}

// Two names of one length whose hashes agree in the bits the reader's table keeps
// (found by search, the hash being the library's) are two children, each found
// again by its own name.
TEST_F(InterpretationTest, NamesWhoseHashesAgreeStayTwoChildren) {
    std::unordered_map<std::uint32_t, std::string> seen;
    std::string name = "NAAAAA", other;
    for (int n = 0; n < 4000000 && other.empty(); ++n) {
        for (int i = 5, k = n; i >= 1; --i, k /= 26) name[static_cast<std::size_t>(i)] = static_cast<char>('A' + k % 26);
        const auto [entry, added] =
            seen.emplace(static_cast<std::uint32_t>(Module_interpretation::child_name_hash(name)), name);
        if (!added) other = entry->second;
    }
    ASSERT_FALSE(other.empty());
    ASSERT_NE(other, name);
    ASSERT_EQ(read_text("hashes.csv", csv({box_row("Pair\\" + other, 3), box_row("Pair\\" + name, 3),
                                           box_row("Pair\\" + base::LCase(name), 4)})),
              0);
    EXPECT_EQ(tree->NodeCount(), 4 + 3);
    const std::int32_t first = item_at_path("Pair\\" + other), second = item_at_path("Pair\\" + name);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(feature_of(first).FeatureType, 3);
    EXPECT_EQ(feature_of(second).FeatureType, 4);
}

TEST_F(InterpretationTest, CsvFieldsAreRefusedWithTheirColumnsMessage) {
    struct Case {
        std::string row;
        std::string message;  // "" when the row is taken
    };
    const std::vector<Case> cases = {
        {box_row("T14", 14), "The interpretation item T14 cannot be added because the Feature is invalid"},
        {box_row("Tneg", -1), "The interpretation item Tneg cannot be added because the Feature is invalid"},
        {box_row("Prism", 4, ",50.00,20.00,10.00,30.00,0.00"),
         "The interpretation item Prism cannot be added because the Length is missing"},
        {"NoDesc,3,,1,geo,B1,65280,2,0,1,2,3,1,1,1,0,0,0,,,,,,,,,,,,,,,,,,",
         "The interpretation item NoDesc cannot be added because the Description is missing"},
        {box_row("BigSectors", 3).replace(box_row("BigSectors", 3).find(",12,6,"), 6, ",1e20,6,"),
         "The interpretation item BigSectors cannot be added because the number of Sectors is invalid"},
        {box_row("Colour", 3).replace(box_row("Colour", 3).find("65280"), 5, "16777216"),
         "The interpretation item Colour cannot be added because the Display Colour is invalid"},
        {box_row("NoAuthor", 3).replace(box_row("NoAuthor", 3).find(",geo,"), 5, ",,"),
         "The interpretation item NoAuthor cannot be added because the Author is missing"},
        {box_row("NoTop", 3).replace(box_row("NoTop", 3).find(",300.00,"), 8, ",,"),
         "The interpretation item NoTop cannot be added because the Top is missing"},
        {box_row("NoWidth", 3, "100.00,,20.00,10.00,30.00,0.00"),
         "The interpretation item NoWidth cannot be added because the width is missing"},
        {box_row("Density", 3).replace(box_row("Density", 3).find("2.670"), 5, "heavy"),
         "The interpretation item Density cannot be added because the Density is invalid"},
        {box_row("Quote", 3).replace(box_row("Quote", 3).find("Rock Type"), 9, "\"Rock Type"),
         "The interpretation item Quote cannot be added because the Property Name 1 is missing"},
        {with_column(box_row("Class", 3), 4, "5"),
         "The interpretation item Class cannot be added because the Class is invalid"},
        {with_column(box_row("NoLabel", 3), 6, ""),
         "The interpretation item NoLabel cannot be added because the Display Label is missing"},
        {with_column(box_row("Fill", 3), 8, "3"),
         "The interpretation item Fill cannot be added because the Fill Style is invalid"},
        {with_column(box_row("Style", 3), 9, "6"),
         "The interpretation item Style cannot be added because the Line Style is invalid"},
        {with_column(box_row("Plunge", 4), 18, ""),
         "The interpretation item Plunge cannot be added because the Plunge is missing"},
        {with_column(box_row("Segments", 3), 33, "many"),
         "The interpretation item Segments cannot be added because the number of Segments is invalid"},
        {with_column(box_row("End", 3), 35, "thick"),
         "The interpretation item End cannot be added because the end Thickness is invalid"},
        {with_column(box_row("Tess", 3), 36, "fine"),
         "The interpretation item Tess cannot be added because the  Tesselation is invalid"},
        // No usable first comma, or a quoted path that is never closed, is not
        // followed by a comma, or ends the line: skipped without a message.
        {"NoComma", ""},
        {"," + box_row("", 3), ""},
        {"Last,", ""},
        {"\"Open," + box_row("x", 3), ""},
        {"\"Shut\"x," + box_row("x", 3).substr(2), ""},
        {"\"Shut\",", ""},
    };
    for (const Case& c : cases) {
        ui->calls.clear();
        ASSERT_EQ(read_text("r.csv", csv({c.row})), 0) << c.row;
        const std::vector<std::string> shown = messages();
        if (c.message.empty()) {
            EXPECT_EQ(shown.size(), 1u) << c.row;
        } else {
            ASSERT_EQ(shown.size(), 2u) << c.row;
            EXPECT_EQ(shown[0], c.message);
        }
        // The line on its own: refused (-1) after its message, or skipped silently (1).
        Module_interpretation::CsvFeatureLine line;
        EXPECT_EQ(Module_interpretation::read_csv_feature(c.row, Module_interpretation::CsvHeader{}, line),
                  c.message.empty() ? 1 : -1)
            << c.row;
    }
}

TEST_F(InterpretationTest, CsvNumbersFollowTheirColumnsRules) {
    // Halves go to the even type; a Line's blank or negative width becomes 0.1; a
    // point needs no size or angle.
    ASSERT_EQ(read_text("n.csv", csv({box_row("Half", 2).replace(box_row("Half", 2).find(",2,A"), 4, ",2.5,A"),
                                      box_row("Half2", 3).replace(box_row("Half2", 3).find(",3,A"), 4, ",3.5,A"),
                                      "Line,5,L,0,geo,L1,255,1,2,1,2,3,200,,,10,20,,,,,,,,,,,,,,,,,,,",
                                      "LineNeg,5,L,0,geo,L1,255,1,2,1,2,3,200,-5,,10,20,,,,,,,,,,,,,,,,,,,",
                                      "LineZero,5,L,0,geo,L1,255,1,2,1,2,3,200,0,,10,20,,,,,,,,,,,,,,,,,,,",
                                      "Pt,0,P,0,geo,P1,255,1,0,5,6,7,,,,,,,,,,,,,,,,,,,,,,,,"})),
              0);
    EXPECT_EQ(feature_of(item_at_path("Half")).FeatureType, 2);
    EXPECT_EQ(feature_of(item_at_path("Half2")).FeatureType, 4);
    const InterpretationFeature line = feature_of(item_at_path("Line"));
    EXPECT_DOUBLE_EQ(line.Width, 0.1);
    EXPECT_DOUBLE_EQ(feature_of(item_at_path("LineNeg")).Width, 0.1);
    EXPECT_DOUBLE_EQ(feature_of(item_at_path("LineZero")).Width, 0.0);
    EXPECT_EQ(line.LineStyle, 2);
    EXPECT_EQ(line.numSectors, 0);  // a blank count reads as 0
    const InterpretationFeature point = feature_of(item_at_path("Pt"));
    EXPECT_EQ(point.FeatureType, 0);
    EXPECT_DOUBLE_EQ(point.Top, 7.0);
}

// The two field readers on their own: what each takes, what it leaves of the line,
// and the status and message of a refusal.
TEST_F(InterpretationTest, TheFieldReadersTakeOrRefuseTheNextField) {
    struct TextCase {
        std::string line;
        bool required;
        std::int32_t status;
        std::string value, rest, message;
    };
    const std::vector<TextCase> texts = {
        {"  abc , rest ", true, 0, "abc", "rest", ""},
        {",rest", false, 0, "", "rest", ""},
        {",rest", true, -1, "", "", "Word is missing"},
        {"last", false, 0, "last", "", ""},
        {"last", true, -1, "", "", "Word is missing"},
        {"abc,", true, -1, "", "", "Word is missing"},
        {"\"a, \"\"b\"\"\" , rest", true, 0, "a, \"b\"", "rest", ""},
        {"\"a\"", false, 0, "a", "", ""},
        {"\"never closed, rest", true, -1, "", "", "Word is missing"},
        {"\"\",rest", true, -1, "", "", "Word is missing"},
        {"\"\",rest", false, 0, "", "rest", ""},
        {"\"a\"", true, -1, "", "", "Word is missing"},
        {"\"a\",", true, -1, "", "", "Word is missing"},
        {"\"a\" b,rest", true, -1, "", "", "Word is missing"},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.line);
        ui->calls.clear();
        std::string line = c.line, value = "before";
        std::int32_t status = 99;
        Module_interpretation::next_text_field(line, c.required ? -1 : 0, "Word", value, status);
        EXPECT_EQ(status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(line, c.rest);
            EXPECT_TRUE(messages().empty());
        } else {
            EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        }
    }

    struct NumberCase {
        std::string line;
        bool required;
        float minimum, maximum;
        std::int32_t status;
        double value;
        std::string rest, message;
    };
    const std::vector<NumberCase> numbers = {
        {" 12.5 , x", true, 0.0f, 100.0f, 0, 12.5, "x", ""},
        {"7", true, 0.0f, 100.0f, 0, 7.0, "", ""},
        {",x", false, 0.0f, 100.0f, 0, -1e32, "x", ""},
        {",x", true, 0.0f, 100.0f, -1, 0.0, ",x", "Word is missing"},
        {"200,x", true, 0.0f, 100.0f, -1, 0.0, "", "Word is invalid"},
        {"abc,x", false, 0.0f, 100.0f, -1, 0.0, "", "Word is invalid"},
        {"-1e31,x", true, -1e32f, 1e32f, -1, 0.0, "x", "Word is invalid"},
        {"-1e31,x", false, -1e32f, 1e32f, 0, -1e31, "x", ""},
        {"100", true, 0.0f, 100.0f, 0, 100.0, "", ""},
        {"", false, 0.0f, 100.0f, 0, -1e32, "", ""},
        {"   ", false, 0.0f, 100.0f, 0, -1e32, "", ""},
        {"", true, 0.0f, 100.0f, -1, 0.0, "", "Word is invalid"},
        {"0,x", true, 0.0f, 13.0f, 0, 0.0, "x", ""},
        {"-0.5,x", true, 0.0f, 13.0f, -1, 0.0, "", "Word is invalid"},
        {"100.5", true, 0.0f, 100.0f, -1, 0.0, "", "Word is invalid"},
        {"-1e30,x", true, -1e32f, 1e32f, 0, -1e30, "x", ""},
    };
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(c.line);
        ui->calls.clear();
        std::string line = c.line;
        double value = 0.0;
        std::int32_t status = 99;
        Module_interpretation::next_number_field(line, c.required ? -1 : 0, "Word", c.minimum, c.maximum, value,
                                                 status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(line, c.rest);
        if (c.status == 0) {
            EXPECT_DOUBLE_EQ(value, c.value);
            EXPECT_TRUE(messages().empty());
        } else {
            EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        }
    }
}

// One data line on its own, read over a current feature whose tessellation fields
// hold marks: the tessellation columns are read only after a header of more than 30
// fields and only when the line goes on past column 31; the end thickness and the
// triangle size of a line that ends before them are 0. An older header (no
// "FeatureType") moves the reference point of types above 3 but 6 by half the
// length (and half the width of a Prism).
TEST_F(InterpretationTest, ALinesTessellationAndReferencePointFollowItsHeader) {
    struct Case {
        const char* what;
        Module_interpretation::CsvHeader header;
        std::string row;
        std::int32_t sectors, segments;
        float shell, end, triangle;
        double east, north;
    };
    const std::string full = box_row("P", 3, "20.00,10.00,5.00,0.00,0.00,0.00");
    const std::string line = "L,5,A line,0,geo,L,255,1,0,0,0,300.00,20.00,10.00,5.00,0.00,0.00,0.00" +
                             full.substr(first_columns(full, 18).size());
    const std::vector<Case> cases = {
        {"36 fields", {true, 36}, full, 12, 6, 0.5f, 0.25f, 5.0f, 0, 0},
        {"31 fields", {true, 31}, full, 12, 6, 0.5f, 0.25f, 5.0f, 0, 0},
        {"30 fields", {true, 30}, full, 99, 98, 9.5f, 8.5f, 7.5f, 0, 0},
        {"ends after column 31", {true, 36}, first_columns(full, 31), 99, 98, 9.5f, 8.5f, 7.5f, 0, 0},
        {"ends after column 34", {true, 36}, first_columns(full, 34), 12, 6, 0.5f, 0.0f, 0.0f, 0, 0},
        {"ends after column 35", {true, 36}, first_columns(full, 35), 12, 6, 0.5f, 0.25f, 0.0f, 0, 0},
        {"older, box", {false, 36}, full, 12, 6, 0.5f, 0.25f, 5.0f, 0, 0},
        {"older, prism", {false, 36}, with_column(full, 2, "4"), 12, 6, 0.5f, 0.25f, 5.0f, 5, 10},
        {"older, line", {false, 36}, line, 12, 6, 0.5f, 0.25f, 5.0f, 0, 10},
        {"older, type 6", {false, 36}, with_column(full, 2, "6"), 12, 6, 0.5f, 0.25f, 5.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InterpretationFeature& f = Module_interpretation::current_feature();
        f.numSectors = 99;
        f.numSegments = 98;
        f.shellThickness = 9.5f;
        f.endThickness = 8.5f;
        f.maxTriangleSize = 7.5f;
        const std::string row = with_column(with_column(c.row, 10, "0"), 11, "0");
        Module_interpretation::CsvFeatureLine read;
        ASSERT_EQ(Module_interpretation::read_csv_feature(row, c.header, read), 0) << testing::PrintToString(messages());
        EXPECT_EQ(f.numSectors, c.sectors);
        EXPECT_EQ(f.numSegments, c.segments);
        EXPECT_FLOAT_EQ(f.shellThickness, c.shell);
        EXPECT_FLOAT_EQ(f.endThickness, c.end);
        EXPECT_FLOAT_EQ(f.maxTriangleSize, c.triangle);
        EXPECT_NEAR(f.East, c.east, 1e-9);
        EXPECT_NEAR(f.North, c.north, 1e-9);
        EXPECT_NEAR(f.Top, 300.0, 1e-9);
    }
    EXPECT_TRUE(messages().empty());
}

// The line the export writes for one item, column by column, and the same line
// read back: a path holding a comma and a quote is quoted and comes back whole;
// unset numbers, counts below 1 and a triangle size of 0 are blank; a property
// without a name writes two empty fields; colours are the nearest of 256 steps.
TEST_F(InterpretationTest, TheWrittenLineHoldsEachColumnInItsFormAndReadsBack) {
    ThreeD_Graphic_Item item;
    item.PathName = " Faults, \"old\"\\F1 ";
    item.RGB = {1.0f, 0.5f, 0.2f};
    item.PolygonMode = 1;
    InterpretationFeature f;
    f.FeatureType = 0;  // a point: no size or angle required
    f.Description = " Shear ";
    f.AnomalyClass = 4;
    f.Author = "geo";
    f.Label = "S1";
    f.LineStyle = 5;
    f.East = 1234.567;
    f.North = -20.0;
    f.Top = 0.0;
    f.Length = -1e30;  // not above -1e30: blank
    f.Width = -1e32;
    f.Depth = 0.0;
    f.Dip = 45.5f;
    f.Strike = -1e32f;
    f.Plunge = 359.999f;
    f.Susceptibility = 0.0125f;
    f.Density = -1e32f;
    f.Conductivity = 0.0f;
    f.Resistivity = 1000.0f;
    f.Chargeability = -1e32f;
    f.PropertyName[1] = " Rock ";
    f.PropertyValue[1] = "Granite, red";
    f.PropertyValue[2] = "no name";
    f.PropertyName[4] = "Age";
    f.PropertyValue[4] = "12";
    f.numSectors = 0;
    f.numSegments = 1;
    f.shellThickness = -1e32f;
    f.endThickness = 0.25f;
    f.maxTriangleSize = 0.0f;
    std::string row;
    Module_interpretation::append_csv_row(row, item, f);
    // 255 + 256 x 128 (127.5 to even) + 65536 x 51
    EXPECT_EQ(row, "\"Faults, \"\"old\"\"\\F1\",0,Shear,4,geo,S1,3375359,1,5,1234.57,-20.00,0.00,,,0.00,45.50,,360.00,"
                   "0.013,,0.000,1000.000,,Rock,\"Granite, red\",,,,,Age,12,,1,,0.250,");

    InterpretationFeature& back = Module_interpretation::current_feature();
    back = InterpretationFeature{};
    Module_interpretation::CsvFeatureLine read;
    ASSERT_EQ(Module_interpretation::read_csv_feature(row, Module_interpretation::CsvHeader{}, read), 0)
        << testing::PrintToString(messages());
    EXPECT_EQ(read.path, "Faults, \"old\"\\F1");
    EXPECT_EQ(read.colour, 3375359);
    EXPECT_EQ(read.fill_style, 1);
    EXPECT_EQ(back.FeatureType, 0);
    EXPECT_EQ(back.Description, "Shear");
    EXPECT_EQ(back.LineStyle, 5);
    EXPECT_DOUBLE_EQ(back.East, 1234.57);
    EXPECT_DOUBLE_EQ(back.Length, -1e32);
    EXPECT_FLOAT_EQ(back.Strike, -1e32f);
    EXPECT_FLOAT_EQ(back.Dip, 45.5f);
    EXPECT_EQ(back.PropertyValue[1], "Granite, red");
    EXPECT_EQ(back.PropertyName[2], "");
    EXPECT_EQ(back.PropertyValue[2], "");
    EXPECT_EQ(back.PropertyName[4], "Age");
    EXPECT_EQ(back.PropertyValue[4], "12");
    EXPECT_EQ(back.numSectors, 0);
    EXPECT_EQ(back.numSegments, 1);
    EXPECT_FLOAT_EQ(back.endThickness, 0.25f);
    EXPECT_FLOAT_EQ(back.maxTriangleSize, 0.0f);  // the line has ended before it
    EXPECT_TRUE(messages().empty());
}

TEST_F(InterpretationTest, AnOlderCsvWithoutFeatureTypeMovesAPrismToItsCentre) {
    const std::string text =
        "Name,Type,Description,Anomaly Class,Author,Label,Colour,Fill Style,Line Style,East,North,Top,Length,Width\r\n"
        "P,4,Prism,0,geo,P,255,2,0,0,0,0,20,10,5,0,0,0,,,,,,,,,,,,,\r\n";
    ASSERT_EQ(read_text("old.csv", text), 0);
    const InterpretationFeature f = feature_of(item_at_path("P"));
    EXPECT_NEAR(f.East, 5.0, 1e-6);
    EXPECT_NEAR(f.North, 10.0, 1e-6);
    EXPECT_NEAR(f.Top, 0.0, 1e-6);
}

TEST_F(InterpretationTest, APathThroughAnItemWithGeometryIsRefusedAndReadingGoesOn) {
    for (const std::int32_t length : {12, 1}) {
        SCOPED_TRACE(length);
        itemstest::fresh_scene();
        ui->calls.clear();
        itemstest::make_item(5, "Surface", 0).BinaryDataLength = length;
        OpenGL_display_list::item_list()[5].BinaryData.assign(static_cast<std::size_t>(length), 0);
        OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
        ASSERT_EQ(read_text("g.csv", csv({box_row("Surface\\B", 3), box_row("Other\\B", 3)})), 0);
        EXPECT_EQ(messages().front(),
                  "The interpretation item Surface\\B cannot be added because the parent node contains a 3D object");
        EXPECT_LT(item_at_path("Surface\\B"), 0);
        EXPECT_GT(item_at_path("Other\\B"), 0);
    }
}

TEST_F(InterpretationTest, EmptyPathComponentsAreSkippedAndANamelessPathIsRefused) {
    ASSERT_EQ(read_text("e.csv", csv({box_row("\\\\Top\\\\B\\", 3), box_row("\\ \\", 3)})), 0);
    EXPECT_GT(item_at_path("Top\\B"), 0);
    EXPECT_EQ(messages().front(), "The interpretation item \\ \\ cannot be added because its path names no item");
}

TEST_F(InterpretationTest, HeaderProblemsRefuseTheFileWithTheirMessages) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", Module_interpretation::kNoHeaderLine},
        {"! one\r\n# two\r\n\r\nName,FeatureType\r\n", Module_interpretation::kNoHeaderLine},
        // Files of one and two bytes, shorter than a byte-order mark.
        {"#", Module_interpretation::kNoHeaderLine},
        {"\r\n", Module_interpretation::kNoHeaderLine},
        {"N\n", Module_interpretation::kWrongFormat},
        {"name,FeatureType\r\nx,1\r\n", Module_interpretation::kWrongFormat},  // a plate list, no count line
        {std::string("\x01\x02\xff\xfe binary\n", 13) + std::string(100, '\xff'), Module_interpretation::kWrongFormat},
        {"MAXWELL PLATE\ntotal plates: 2\n", Module_interpretation::kWrongFormat},
        // Polygon models whose body count is not a number, in both layouts.
        {"Nbod Nvert\n1 4\n", Module_interpretation::kWrongFormat},
        {"\\ Nbod NGAUS STintg\nseveral bodies\n", Module_interpretation::kWrongFormat},
        {"VPem3D model\nbody number 1\n", "The file did not contain any body definitions"},
    };
    for (const Case& c : cases) {
        ui->calls.clear();
        EXPECT_EQ(read_text("h.dat", c.text), -1);
        ASSERT_FALSE(messages().empty());
        EXPECT_EQ(messages().back(), c.message);
        EXPECT_EQ(tree->NodeCount(), 4);
    }
}

TEST_F(InterpretationTest, LineEndsLongLinesAndACutLastRecordDoNotStopTheReading) {
    const std::string row = box_row("B", 3);
    for (const std::string& end : {std::string("\r\n"), std::string("\n"), std::string("\r")}) {
        ui->calls.clear();
        const std::string text = std::string(kCsvHeader) + end + row + end + "C" + std::string(100000, 'x') + "," +
                                 end + row.substr(0, row.size() / 2);
        ASSERT_EQ(read_text("l.csv", text), 0);
        EXPECT_GT(item_at_path("B"), 0);
        EXPECT_EQ(messages().back(), Module_interpretation::kReadComplete);
    }
}

// The last line is read whatever ends it (LF, CR LF, a lone CR or nothing), in a
// file shorter than the reader's first request (4 KiB), in one it reads whole at
// once, and in one of two requests.
TEST_F(InterpretationTest, TheLastLineIsReadWhateverEndsIt) {
    int file = 0;
    for (const std::size_t comment : {std::size_t{0}, std::size_t{8000}, std::size_t{(1 << 20) + 5000}}) {
        for (const std::string end : {"\n", "\r\n", "\r", ""}) {
            const std::string name = "Last" + std::to_string(++file);
            SCOPED_TRACE(name);
            ui->calls.clear();
            std::string text = std::string(kCsvHeader) + "\r\n";
            if (comment > 0) text += "!" + std::string(comment, 'x') + "\r\n";
            text += box_row("First" + std::to_string(file), 3) + "\r\n" + box_row(name, 3) + end;
            ASSERT_EQ(read_text(name + ".csv", text), 0);
            EXPECT_GT(item_at_path("First" + std::to_string(file)), 0);
            EXPECT_GT(item_at_path(name), 0);
            EXPECT_EQ(messages(), std::vector<std::string>{Module_interpretation::kReadComplete});
        }
    }
}

// ---- foreign formats ------------------------------------------------------------------

TEST_F(InterpretationTest, AMaxwellFileMakesItsDeclaredNumberOfPlates) {
    Module_interpretation::current_feature().Susceptibility = 0.25f;  // the template's
    std::string plate = "*\nPLATE NO: 1\nNAME: P{n}\nX: 0\nTHICK: {kind}\nA\nB\nX: 500\nY: 7000\nZ: -20\n"
                        "DIP: 60\nDIP DIRECTION: 90\nPLUNGE: 5\nLENGTH: 300\nDEPTH EXTENT: 150\nC\nCOND: 40\n"
                        "THICKNESS: 10\nSOMETHING\nPLATE COLOUR\nR: 300\nG: 0\nB: 0\n";
    std::string text = "Maxwell Plate file\nTOTAL PLATES: 2\n";
    for (const char* n : {"1", "2", "3"}) {
        std::string p = plate;
        p.replace(p.find("{n}"), 3, n);
        p.replace(p.find("{kind}"), 6, std::string(n) == "1" ? "NO" : "No");
        text += p;
    }
    ASSERT_EQ(read_text("m.pte", text), 0);
    const std::int32_t first = item_at_path("m\\Body P1");
    ASSERT_GT(first, 0);
    EXPECT_GT(item_at_path("m\\Body P2"), 0);
    EXPECT_LT(item_at_path("m\\Body P3"), 0);
    const InterpretationFeature f = feature_of(first);
    EXPECT_EQ(f.FeatureType, 7);
    EXPECT_EQ(f.Description, "thin sheet");
    EXPECT_EQ(feature_of(item_at_path("m\\Body P2")).Description, "thick sheet");
    EXPECT_DOUBLE_EQ(f.East, 500.0);
    EXPECT_FLOAT_EQ(f.Strike, 0.0f);
    EXPECT_FLOAT_EQ(f.Conductivity, 40.0f);
    EXPECT_DOUBLE_EQ(f.Depth, 10.0);
    EXPECT_FLOAT_EQ(f.Susceptibility, 0.25f);
    EXPECT_EQ(f.Author, "tester");
    const ThreeD_Graphic_Item& it = OpenGL_display_list::item_list()[static_cast<std::size_t>(first)];
    EXPECT_FLOAT_EQ(it.RGB[0], 1.0f);
    EXPECT_FLOAT_EQ(it.RGB[1], 0.0f);
    EXPECT_EQ(it.PolygonMode, 2);  // plates are drawn filled
}

TEST_F(InterpretationTest, AVpem3dFileMakesGreenEllipsoidsInFileOrder) {
    const std::string block = "Body number 7\nConductivity: 3.5\nStrike: 40 Dip: 70\nPlunge: 15 North: 7000 East: 500\n"
                              "Length: 100 Depth: 50 Width: 20\nTop: -35\n";
    ASSERT_EQ(read_text("v.vpm", "VPem3D export\n" + block + block + "Body number 9\nConductivity: 1\n"), 0);
    const InterpretationFeature f = feature_of(item_at_path("v\\Body 1"));
    EXPECT_EQ(f.FeatureType, 2);
    EXPECT_EQ(f.Description, "VPem3D Ellipsoid");
    EXPECT_FLOAT_EQ(f.Plunge, -15.0f);
    EXPECT_DOUBLE_EQ(f.North, 7000.0);
    EXPECT_DOUBLE_EQ(f.East, 500.0);
    EXPECT_DOUBLE_EQ(f.Length, 100.0);
    EXPECT_DOUBLE_EQ(f.Depth, 50.0);
    EXPECT_DOUBLE_EQ(f.Width, 20.0);
    EXPECT_DOUBLE_EQ(f.Top, -35.0);
    EXPECT_EQ(f.numSectors, 12);
    const InterpretationFeature cut = feature_of(item_at_path("v\\Body 3"));  // cut off: zeros
    EXPECT_FLOAT_EQ(cut.Conductivity, 1.0f);
    EXPECT_DOUBLE_EQ(cut.Length, 0.0);
    EXPECT_FLOAT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(item_at_path("v\\Body 3"))].RGB[1], 1.0f);
}

TEST_F(InterpretationTest, PlateListsReadTheirColumnAndBlockLayouts) {
    // A column list asks for the strike length.
    ui->plan_input(std::string("400"));
    ASSERT_EQ(read_text("cols.dat", "East, North, Top, Width, Strike, Dip, Sus\n"
                                    "100 200 -10 50 45 60 0.01 2.7 5 0 12 0\n"
                                    "300 400 -20 60 90 80 0.02\n"),
              0);
    const InterpretationFeature a = feature_of(item_at_path("cols\\Body 1"));
    EXPECT_EQ(a.FeatureType, 7);
    EXPECT_EQ(a.Description, "thick sheet");  // a column list has kind 0
    EXPECT_DOUBLE_EQ(a.Length, 400.0);
    EXPECT_DOUBLE_EQ(a.East, 100.0);  // level 0: not moved
    EXPECT_DOUBLE_EQ(a.Depth, 12.0);
    EXPECT_FLOAT_EQ(a.Plunge, 5.0f);
    EXPECT_GT(item_at_path("cols\\Body 2"), 0);

    // A block list of level 6 with its strike length on the parameter line.
    std::string text = "Plate model\n";
    for (int i = 0; i < 10; ++i) text += "skip\n";
    text += "2 6 500\n";
    const std::string plate = "2 0 0 255\nGabbro\nspare\nP 1000 2000 -50\n45 60 10 200\n0\n0\n0 0 0 0 0\n"
                              "0.5 1 2 3 2.9\n";
    text += plate + plate;
    ASSERT_EQ(read_text("blocks.ans", text), 0);
    // The rock type is property 5, which the current feature holds (the packed
    // form keeps properties 1 to 4).
    EXPECT_EQ(Module_interpretation::current_feature().PropertyName[5], "Rock Type");
    EXPECT_EQ(Module_interpretation::current_feature().PropertyValue[5], "Gabbro");
    const InterpretationFeature b = feature_of(item_at_path("blocks\\Body 1"));
    EXPECT_EQ(b.Description, "thick sheet");
    EXPECT_FLOAT_EQ(b.Strike, 45.0f);
    EXPECT_FLOAT_EQ(b.Dip, 60.0f);
    EXPECT_DOUBLE_EQ(b.Width, 200.0);  // exchanged with the thickness at level 6
    EXPECT_DOUBLE_EQ(b.Depth, 10.0);
    EXPECT_NEAR(b.East, 1000.0 + std::cos(45 * 0.017453292) * 5.0, 1e-3);
    EXPECT_EQ(b.PropertyName[2], "RemQ");
    EXPECT_FLOAT_EQ(b.Density, 2.9f);
    const ThreeD_Graphic_Item& it = OpenGL_display_list::item_list()[static_cast<std::size_t>(item_at_path("blocks\\Body 1"))];
    EXPECT_FLOAT_EQ(it.RGB[0], 1.0f);  // the kind line's colour 255: red
    EXPECT_FLOAT_EQ(it.RGB[1], 0.0f);
    EXPECT_EQ(it.PolygonMode, 2);  // plates are drawn filled
}

// The lines a block holds grow with the layout level: from level 3 the length
// and offset lines, from 4 the plunge line, from 5 its slope in field 5.
TEST_F(InterpretationTest, EachLayoutLevelOfABlockListReadsItsOwnLines) {
    struct Case {
        int level;
        std::string extra;  // the lines between the attitude and property lines
        double length;
        float plunge;
        std::string slope;  // Property 1's value, empty when no slope is read (it is then "0")
    };
    const std::vector<Case> cases{{3, "300\n0\n", 300.0, 0.0f, ""},
                                  {4, "300\n0\n7\n", 300.0, 7.0f, ""},
                                  {5, "300\n0\n7 0 0 9 12\n", 300.0, 7.0f, "12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Module_interpretation::current_feature().Plunge = 3.0f;  // a plate takes 0 when its file has none
        std::string text = "Plate model\n";
        for (int i = 0; i < 10; ++i) text += "skip\n";
        text += "1 " + std::to_string(c.level) + " 500\n";
        text += "2 0 0 255\nGabbro\nspare\nP 1000 2000 -50\n45 60 10 200\n" + c.extra + "0.5 1 2 3 2.9\n";
        const std::string name = "level" + std::to_string(c.level);
        ASSERT_EQ(read_text(name + ".ans", text), 0);
        const InterpretationFeature f = feature_of(item_at_path(name + "\\Body 1"));
        EXPECT_DOUBLE_EQ(f.Length, c.length);
        EXPECT_FLOAT_EQ(f.Plunge, c.plunge);
        EXPECT_FLOAT_EQ(f.Density, 2.9f);
        EXPECT_EQ(f.PropertyName[1], c.slope.empty() ? "" : "Slope");
        EXPECT_EQ(f.PropertyValue[1], c.slope.empty() ? "0" : c.slope);
    }
}

// At level 6 a cylinder reads its widths, shell and end thicknesses and mesh
// controls from the position line, keeps its Width from the attitude line and
// moves half its Length back along the strike; a sheet exchanges its Width and
// Depth. An along-strike offset moves either along the strike.
TEST_F(InterpretationTest, ALevelSixCylinderAndSheetWithAnAlongStrikeOffset) {
    std::string text = "Plate model\n";
    for (int i = 0; i < 10; ++i) text += "skip\n";
    text += "2 6 500\n";
    text += "16 0 0\nGranite\nspare\nP 1000 2000 -50 a b c d e f 40 30 2.5 1.5 16 8 25\n45 60 10 200\n"
            "300\n20\n7 0 0 9 12\n0.5 1 2 3 2.9\n";
    text += "1 0 0\nGranite\nspare\nP 1000 2000 -50\n30 70 10 200\n300\n20\n7 0 0 9 0\n0.5 1 2 3 2.9\n";
    ASSERT_EQ(read_text("six.ans", text), 0);
    const InterpretationFeature cylinder = feature_of(item_at_path("six\\Body 1"));
    EXPECT_EQ(cylinder.FeatureType, 6);
    EXPECT_EQ(cylinder.Description, "cylinder");
    EXPECT_DOUBLE_EQ(cylinder.Width, 40.0);
    EXPECT_DOUBLE_EQ(cylinder.Depth, 30.0);
    EXPECT_FLOAT_EQ(cylinder.shellThickness, 2.5f);
    EXPECT_FLOAT_EQ(cylinder.endThickness, 1.5f);
    EXPECT_EQ(cylinder.numSectors, 16);
    EXPECT_EQ(cylinder.numSegments, 8);
    EXPECT_FLOAT_EQ(cylinder.maxTriangleSize, 25.0f);
    EXPECT_DOUBLE_EQ(cylinder.Length, 300.0);
    EXPECT_FLOAT_EQ(cylinder.Plunge, 7.0f);
    {
        const float a = static_cast<float>(45 * 0.017453292);
        const float c = std::cos(a), s = std::sin(a);
        EXPECT_NEAR(cylinder.East, 1000.0 + c * 40.0 / 2 - s * 300.0 / 2 + s * 20.0, 1e-6);
        EXPECT_NEAR(cylinder.North, 2000.0 - s * 40.0 / 2 - c * 300.0 / 2 + c * 20.0, 1e-6);
    }
    const InterpretationFeature sheet = feature_of(item_at_path("six\\Body 2"));
    EXPECT_EQ(sheet.Description, "thin sheet");
    EXPECT_DOUBLE_EQ(sheet.Width, 200.0);
    EXPECT_DOUBLE_EQ(sheet.Depth, 10.0);
    {
        const float a = static_cast<float>(30 * 0.017453292);
        const float c = std::cos(a), s = std::sin(a);
        EXPECT_NEAR(sheet.East, 1000.0 + c * 10.0 / 2 + s * 20.0, 1e-6);
        EXPECT_NEAR(sheet.North, 2000.0 - s * 10.0 / 2 + c * 20.0, 1e-6);
    }
}

TEST_F(InterpretationTest, ACancelledOrBadStrikeLengthEndsThePlateListWithNothingMade) {
    for (const std::optional<std::string>& answer : {std::optional<std::string>(), std::optional<std::string>("abc")}) {
        ui->plan_input(answer);
        EXPECT_EQ(read_text("c.dat", "EAST, NORTH\n1 2 3 4 5 6 7\n"), -1);
        EXPECT_LT(item_at_path("c"), 0);
    }
}

TEST_F(InterpretationTest, ASimpleFaultFileMakesOneRibbonPerRunOfFaultNumbers) {
    std::string text = "! picks\nLine,X,Elev,East,North,Pick,Dip,a,Fault,b,DipExtent,StrikeLength,c,d,e,f,Name\n";
    const int numbers[] = {3, 3, 3, 0, 0, 5, 3};
    for (int i = 0; i < 7; ++i)
        text += "L1,0,-10," + std::to_string(1000 + 100 * i) + ",5000,p,60,0," + std::to_string(numbers[i]) +
                ",0,200,50,0,0,0,0,\"F\"\n" + (i == 2 ? "\n" : "");
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) { dialog.Command_done_Click(); });
    ASSERT_EQ(read_text("sf.csv", text), 0);
    const std::int32_t first = item_at_path("F 3\\F");
    ASSERT_GT(first, 0);
    EXPECT_GT(item_at_path("Simple Fs\\F 2"), 0);
    EXPECT_GT(item_at_path("Simple Fs\\F 3"), 0);
    EXPECT_GT(item_at_path("Simple Fs\\F 4"), 0);  // a lone row of number 5 is a fault of its own
    EXPECT_GT(item_at_path("Simple Fs\\F 5"), 0);
    const InterpretationFeature f = feature_of(first);
    EXPECT_EQ(f.FeatureType, 101);
    EXPECT_EQ(f.VertexCount, 5);
    // Picks west to east dip to the south: the second line lies south of the trace.
    const std::size_t n = 5;
    const float top_y = f.Vertices[vertex_slot(1, 3, 2, n)];
    const float deep_y = f.Vertices[vertex_slot(2, 3, 2, n)];
    EXPECT_LT(deep_y, top_y);
    EXPECT_NEAR(f.Vertices[vertex_slot(2, 3, 3, n)] - f.Vertices[vertex_slot(1, 3, 3, n)],
                -200.0 * std::sin(60 * 0.017453292), 1e-3);
    // The trace is prolonged half the strike length at both ends.
    EXPECT_NEAR(f.Vertices[vertex_slot(1, 1, 1, n)] - f.Vertices[vertex_slot(1, 2, 1, n)], -25.0, 1e-3);
}

// Worked cases of the simple-fault import, the numbers worked by hand from the
// rules: a one-row fault is a segment of the strike length (raised to the
// minimum) centred on the pick at right angles to the survey lines, point 1 on
// the side of (-cos a, sin a); a fault of several rows is prolonged L/2 along
// its end segments, backwards at the first pick and forwards at the last; the
// second line lies DipExtent down dip on the right of the trace; Depth is the
// dip extent; the colours run through the rainbow by fault number in the file.
TEST_F(InterpretationTest, SimpleFaultsFollowTheirWorkedCases) {
    struct Pick {
        double elevation, east, north, dip;
        int fault;
        double extent, strike;
        const char* name;
    };
    const auto row = [](const Pick& p) {
        return "L1,0," + base::Str(p.elevation) + "," + base::Str(p.east) + "," + base::Str(p.north) + ",p," +
               base::Str(p.dip) + ",0," + std::to_string(p.fault) + ",0," + base::Str(p.extent) + "," +
               base::Str(p.strike) + ",0,0,0,0," + p.name + "\n";
    };
    const std::string header = "Line,X,Elev,East,North,Pick,Dip,a,Fault,b,DipExtent,StrikeLength,c,d,e,f,Name\n";
    const auto read_with = [&](const std::string& file, const std::string& rows, const char* azimuth,
                               const char* minimum) {
        edit_data_test::when_edit_data_opens([=](Form_utility_edit_control& dialog) {
            const char* values[] = {azimuth, minimum};
            for (int r = 1; r <= 2; ++r) {
                QLineEdit* box = edit_data_test::row_control(*dialog.qrEditControl, dialog.qrEditControl->Text_value, r);
                ASSERT_NE(box, nullptr) << r;
                box->setText(values[r - 1]);
            }
            dialog.Command_done_Click();
        });
        return read_text(file, header + rows);
    };
    const auto vertex = [](const InterpretationFeature& f, std::size_t line, std::size_t point, std::size_t axis) {
        return static_cast<double>(f.Vertices[vertex_slot(line, point, axis, static_cast<std::size_t>(f.VertexCount))]);
    };
    const double down = std::sin(60 * 0.017453292), across = std::cos(60 * 0.017453292);

    // Azimuth 0, minimum 0: a one-row fault runs west to east and dips south.
    ASSERT_EQ(read_with("a.csv", row({-10, 1000, 5000, 60, 0, 200, 50, "A"}), "0", "0"), 0);
    InterpretationFeature f = feature_of(item_at_path("Simple As\\A 1"));
    EXPECT_EQ(f.VertexCount, 3);
    EXPECT_FLOAT_EQ(f.Depth, 200.0f);
    EXPECT_NEAR(f.East, 975.0, 1e-3);  // point 1: the pick less L/2 eastwards
    EXPECT_NEAR(f.North, 5000.0, 1e-3);
    EXPECT_NEAR(f.Top, -10.0, 1e-4);
    EXPECT_NEAR(vertex(f, 1, 2, 1), 25.0, 1e-3);
    EXPECT_NEAR(vertex(f, 1, 3, 1), 50.0, 1e-3);
    EXPECT_NEAR(vertex(f, 1, 3, 2), 0.0, 1e-3);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_NEAR(vertex(f, 2, i, 2), -200.0 * across, 1e-2) << i;  // south of the trace
        EXPECT_NEAR(vertex(f, 2, i, 3), -200.0 * down, 1e-2) << i;
    }

    // Azimuth 90, minimum 200: strike 50 is raised to 200, strike 300 is kept;
    // the segment runs north to south and dips west.
    ASSERT_EQ(read_with("b.csv", row({0, 1000, 5000, 60, 0, 100, 50, "B"}) + row({0, 3000, 5000, 60, 0, 100, 300, "B"}),
                        "90", "200"),
              0);
    f = feature_of(item_at_path("Simple Bs\\B 1"));
    EXPECT_NEAR(f.East, 1000.0, 1e-2);
    EXPECT_NEAR(f.North, 5100.0, 1e-2);  // point 1: the pick plus L/2 northwards
    EXPECT_NEAR(vertex(f, 1, 3, 2), -200.0, 1e-2);
    EXPECT_NEAR(vertex(f, 2, 1, 1), -100.0 * across, 1e-2);  // west of the trace
    EXPECT_NEAR(vertex(f, 2, 1, 2), 0.0, 1e-2);
    f = feature_of(item_at_path("Simple Bs\\B 2"));
    EXPECT_NEAR(f.North, 5150.0, 1e-2);
    EXPECT_NEAR(vertex(f, 1, 3, 2), -300.0, 1e-2);

    // Three picks of fault 7, azimuth 0: prolonged 50 back along the first
    // segment (east) and 50 on along the last (north-east); then a one-row fault.
    // Colours run 1/2, 2/2 of the rainbow in file order.
    // The last pick dips 60, the others 45: the extension point takes its pick's dip.
    const std::string three = row({-10, 1000, 5000, 45, 7, 100, 100, "C"}) + row({-20, 1100, 5000, 45, 7, 100, 100, "C"}) +
                              row({-30, 1200, 5100, 60, 7, 100, 100, "C"}) + row({0, 0, 0, 45, 0, 100, 10, "D"});
    ASSERT_EQ(read_with("c.csv", three, "0", "0"), 0);
    const std::int32_t c_item = item_at_path("C 7\\C");
    ASSERT_GT(c_item, 0);
    f = feature_of(c_item);
    ASSERT_EQ(f.VertexCount, 5);
    EXPECT_FLOAT_EQ(f.Depth, 100.0f);
    EXPECT_NEAR(f.East, 950.0, 1e-3);
    EXPECT_NEAR(f.North, 5000.0, 1e-3);
    EXPECT_NEAR(f.Top, -10.0, 1e-4);
    const double r = 50.0 / std::sqrt(2.0);
    EXPECT_NEAR(vertex(f, 1, 5, 1), 1200.0 + r - 950.0, 1e-2);
    EXPECT_NEAR(vertex(f, 1, 5, 2), 100.0 + r, 1e-2);
    EXPECT_NEAR(vertex(f, 1, 5, 3), -20.0, 1e-3);  // the last pick's elevation, relative to the first's
    for (std::size_t i = 1; i <= 5; ++i)
        EXPECT_NEAR(vertex(f, 2, i, 3) - vertex(f, 1, i, 3), -100.0 * std::sin((i >= 4 ? 60 : 45) * 0.017453292), 1e-2)
            << i;
    // At the far end the second line lies 100 cos 60 to the right of the last segment (north-east).
    EXPECT_NEAR(vertex(f, 2, 5, 1) - vertex(f, 1, 5, 1), 50.0 / std::sqrt(2.0), 0.5);
    EXPECT_NEAR(vertex(f, 2, 5, 2) - vertex(f, 1, 5, 2), -50.0 / std::sqrt(2.0), 0.5);
    EXPECT_EQ(f.LabelColour, Module_interpretation::rainbow_colour(0.5f));
    const InterpretationFeature d = feature_of(item_at_path("Simple Ds\\D 2"));
    EXPECT_EQ(d.LabelColour, Module_interpretation::rainbow_colour(1.0f));
    const ThreeD_Graphic_Item& last = OpenGL_display_list::item_list()[static_cast<std::size_t>(item_at_path("Simple Ds\\D 2"))];
    EXPECT_FLOAT_EQ(last.RGB[0], 1.0f);  // the last fault is red
    EXPECT_FLOAT_EQ(last.RGB[2], 0.0f);
    EXPECT_NE(f.LabelColour, d.LabelColour);
}

TEST_F(InterpretationTest, APolygonModelMakesOneColouredPolygonSetPerBody) {
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) { dialog.Command_cancel_Click(); });
    const std::string pad = "1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 ";  // 36 characters before the name
    std::string text = "2 Nbod plain\n";
    text += "3 0 50 0.001 2.7 " + pad + "BodA\n0 0 10\n100 0 10\n0 100 10\n0 0 60\n100 0 60\n0 100 60\n";
    text += "4 0 50 0.002 2.8 " + pad + "BodB\n0 0 0\n10 0 0\n10 10 0\n0 10 0\n0 0 5\n10 0 5\n10 10 5\n0 10 5\n";
    text += "StnInt_G\n";
    ASSERT_EQ(read_text("model.pmf", text), 0);
    const std::int32_t a = item_at_path("model Polygons\\BodA");
    ASSERT_GT(a, 0);
    const InterpretationFeature f = feature_of(a);
    EXPECT_EQ(f.FeatureType, 100);
    EXPECT_EQ(f.VertexCount, 3);
    EXPECT_DOUBLE_EQ(f.East, 0.0);
    EXPECT_DOUBLE_EQ(f.Top, -10.0);
    EXPECT_FLOAT_EQ(f.Vertices[vertex_slot(2, 2, 3, 3)], -50.0f);
    EXPECT_FLOAT_EQ(f.Susceptibility, 1000.0f);
    // Coloured by order: the last body is red.
    const ThreeD_Graphic_Item& b = OpenGL_display_list::item_list()[static_cast<std::size_t>(item_at_path("model Polygons\\BodB"))];
    EXPECT_FLOAT_EQ(b.RGB[0], 1.0f);
    EXPECT_FLOAT_EQ(b.RGB[2], 0.0f);
}

// The extended layout, under each of its three headers: face 1 at the body's top
// (minus field 2), face 2 the same x and y `Depth` below, fields 4 and 5 kept as
// strike and plunge, the susceptibility and density from fields 6 and 7, fields
// 8 to 10 and the two extra vertex fields unused; the name is field 11, or field
// 12 when field 11 is a number with more fields after it.
TEST_F(InterpretationTest, AnExtendedPolygonModelHangsFaceTwoDepthBelowFaceOne) {
    Module_interpretation::reader_hooks().polygon_colour_options = [](Module_interpretation::PolygonColourOptions&) {
        return false;  // cancelled: coloured by order
    };
    const std::string bodies = "3 10 40 15.5 -20 0.002 2.65 7 8 9 Alpha\n100 200 1 2\n150 200 3 4\n100 260 5 6\n"
                               "\\ a comment line before a body\n"
                               "4 5 30 0 0 0.001 2.7 0 0 0 17 Beta\n0 0 9 9\n10 0 9 9\n10 10 9 9\n0 10 9 9\n"
                               "3 0 10 0 0 0 0 0 0 0 42\n1 1 0 0\n2 1 0 0\n1 2 0 0\n"
                               "StnInt_G\n";
    int n = 0;
    for (const std::string header : {"\\ Nbod\n3 1 2\n", "3 Nbod NGAUS\n", "3,Nbod,STintg\n"}) {
        SCOPED_TRACE(header);
        const std::string base = "ext" + std::to_string(++n);
        ASSERT_EQ(read_text(base + ".pmf", header + bodies), 0);
        const std::int32_t alpha = item_at_path(base + " Polygons\\Alpha");
        ASSERT_GT(alpha, 0);
        const InterpretationFeature a = feature_of(alpha);
        EXPECT_EQ(a.FeatureType, 100);
        EXPECT_EQ(a.VertexCount, 3);
        EXPECT_DOUBLE_EQ(a.East, 100.0);
        EXPECT_DOUBLE_EQ(a.North, 200.0);
        EXPECT_DOUBLE_EQ(a.Top, -10.0);
        EXPECT_DOUBLE_EQ(a.Depth, 40.0);
        EXPECT_FLOAT_EQ(a.Susceptibility, 2000.0f);
        EXPECT_FLOAT_EQ(a.Density, 2.65f);
        const float face1[3][2] = {{0, 0}, {50, 0}, {0, 60}};
        for (std::size_t i = 1; i <= 3; ++i)
            for (std::size_t k = 1; k <= 2; ++k) {
                SCOPED_TRACE(testing::Message() << "face " << k << " vertex " << i);
                EXPECT_FLOAT_EQ(a.Vertices[vertex_slot(k, i, 1, 3)], face1[i - 1][0]);
                EXPECT_FLOAT_EQ(a.Vertices[vertex_slot(k, i, 2, 3)], face1[i - 1][1]);
                EXPECT_FLOAT_EQ(a.Vertices[vertex_slot(k, i, 3, 3)], k == 1 ? 0.0f : -40.0f);
            }
        const std::int32_t beta = item_at_path(base + " Polygons\\Beta");
        ASSERT_GT(beta, 0);
        const InterpretationFeature b = feature_of(beta);
        EXPECT_EQ(b.VertexCount, 4);
        EXPECT_DOUBLE_EQ(b.Top, -5.0);
        EXPECT_FLOAT_EQ(b.Vertices[vertex_slot(2, 3, 1, 4)], 10.0f);
        EXPECT_FLOAT_EQ(b.Vertices[vertex_slot(2, 3, 2, 4)], 10.0f);
        EXPECT_FLOAT_EQ(b.Vertices[vertex_slot(2, 3, 3, 4)], -30.0f);
        // A number as the last field is the name.
        const std::int32_t last = item_at_path(base + " Polygons\\42");
        ASSERT_GT(last, 0);
        EXPECT_FLOAT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(last)].RGB[0], 1.0f);  // last by order
    }
}

// Value groups of a colouring by susceptibility from blue 0 (or 20) to red 100: a value
// at or below blue is pure blue in group 1, at or above red pure red in the last
// group, any other in group trunc(t x groups) + 1 (a value on a group's lower
// bound opens that group); each body's group is its own, whatever the body
// before it had, for 4 groups and for the fewest, 2; one group is no grouping.
TEST_F(InterpretationTest, ValueGroupsOfAColouringBySusceptibility) {
    struct Body {
        const char* field;  // the susceptibility field (stored x 1000000)
        const char* range;  // the group's range node
    };
    struct Case {
        double groups, blue;
        std::vector<Body> bodies;
    };
    const std::vector<Case> cases = {
        {1, 0, {{"0.00003", ""}, {"0.00012", ""}}},  // one group: no range node
        {4, 0, {{"0", "0.00 to 25.00"}, {"0.00002", "0.00 to 25.00"}, {"0.000025", "25.00 to 50.00"},
             {"0.00003", "25.00 to 50.00"}, {"0.0001", "75.00 to 100.00"}, {"0.00012", "75.00 to 100.00"}}},
        {2, 0, {{"0.00012", "50.00 to 100.00"}, {"0.00003", "0.00 to 50.00"}, {"0.00006", "50.00 to 100.00"},
             {"0", "0.00 to 50.00"}}},
        // Blue 20: groups of 20 from 20, named by their values.
        {4, 20, {{"0.00006", "60.00 to 80.00"}, {"0.000039", "20.00 to 40.00"}, {"0.00001", "20.00 to 40.00"}}},
    };
    const std::string pad = "1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 ";  // 36 characters before the name
    const std::string faces = "0 0 0\n10 0 0\n10 10 0\n0 0 5\n10 0 5\n10 10 5\n";
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groups << " groups from " << c.blue);
        Module_interpretation::reader_hooks().polygon_colour_options = [&](Module_interpretation::PolygonColourOptions& o) {
            o.colour_field = 1;
            o.blue = c.blue;
            o.red = 100;
            o.groups = c.groups;
            return true;
        };
        std::string text = std::to_string(c.bodies.size()) + " Nbod\n";
        for (std::size_t i = 0; i < c.bodies.size(); ++i)
            text += "3 0 50 " + std::string(c.bodies[i].field) + " 2.7 " + pad + "Bod" + std::to_string(i) + "\n" + faces;
        ASSERT_EQ(read_text("groups" + std::to_string(++file) + ".pmf", text), 0);
        for (std::size_t i = 0; i < c.bodies.size(); ++i) {
            const float value = static_cast<float>(std::stod(c.bodies[i].field) * 1000000.0);
            const std::string name = "Bod" + std::to_string(i) + " Susc " + base::Format(static_cast<double>(value), "0");
            const std::string range = c.bodies[i].range;
            const std::string path = range.empty() ? "groups" + std::to_string(file) + " Polygons\\" + name
                                                   : "Polygons\\Range " + range + "\\" + name;
            const std::int32_t item = item_at_path(path);
            ASSERT_GT(item, 0) << path;
            const ThreeD_Graphic_Item& it = OpenGL_display_list::item_list()[static_cast<std::size_t>(item)];
            if (value <= c.blue) {
                EXPECT_EQ(it.RGB, (std::array<float, 3>{0, 0, 1})) << path;  // pure blue
            }
            if (value >= 100.0f) {
                EXPECT_EQ(it.RGB, (std::array<float, 3>{1, 0, 0})) << path;  // pure red
            }
        }
    }
}

// A declared count of 0 gives no order to colour by: the bodies are counted
// first (to the body of fewer than three vertices that ends the list), then
// coloured by order, the first a third of the way from blue to red.
TEST_F(InterpretationTest, APolygonModelDeclaringNoBodiesIsCountedBeforeItIsColoured) {
    Module_interpretation::reader_hooks().polygon_colour_options = [](Module_interpretation::PolygonColourOptions&) {
        return false;  // cancelled: coloured by order
    };
    const std::string pad = "1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 ";  // 36 characters before the name
    const std::string faces = "0 0 0\n10 0 0\n10 10 0\n0 0 5\n10 0 5\n10 10 5\n";
    std::string text = "0 Nbod\n";
    for (const char* name : {"BodA", "BodB", "BodC"}) text += "3 0 50 0.001 2.7 " + pad + name + "\n" + faces;
    text += "2 0 50 0.001 2.7 " + pad + "Tiny\n0 0 0\n10 0 0\n0 0 5\n10 0 5\n";
    ASSERT_EQ(read_text("counted.pmf", text), 0);
    EXPECT_LT(item_at_path("counted Polygons\\Tiny"), 0);
    const auto& list = OpenGL_display_list::item_list();
    const std::int32_t first = item_at_path("counted Polygons\\BodA"), third = item_at_path("counted Polygons\\BodC");
    ASSERT_GT(first, 0);
    ASSERT_GT(third, 0);
    // Colour scheme 2 without a table at a third of the way, each part times 255 rounded.
    float v = 1.0f / 3.0f, shade = 0.0f, contrast = 1.0f, table[3] = {0, 0, 0}, rgb[3] = {0, 0, 0};
    const std::int32_t code = 2, entries = 0;
    CLCRGB(&v, &shade, &contrast, &code, &entries, table, &rgb[0], &rgb[1], &rgb[2]);
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ(list[static_cast<std::size_t>(first)].RGB[c], static_cast<float>(base::CLng(rgb[c] * 255.0)) / 255.0f)
            << "part " << c;
    EXPECT_GT(list[static_cast<std::size_t>(first)].RGB[2], 0.0f);  // a blue part to add
    EXPECT_FLOAT_EQ(list[static_cast<std::size_t>(third)].RGB[0], 1.0f);
    EXPECT_FLOAT_EQ(list[static_cast<std::size_t>(third)].RGB[2], 0.0f);
}

TEST_F(InterpretationTest, APolygonBodyOfABillionVerticesIsRefusedBeforeAnythingIsAllocated) {
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) { dialog.Command_cancel_Click(); });
    EXPECT_EQ(read_text("big.pmf", "1 Nbod\n1000000000 0 50 0 0\n0 0 0\n"), 0);
    EXPECT_NE(messages().back().find(Module_interpretation::kReadError), std::string::npos);
    EXPECT_LT(item_at_path("big Polygons"), 0);
}

} // namespace

// The reader takes the file in blocks of a megabyte: a file of several blocks
// reads the same whatever its line ends, with a byte-order mark, with a comment
// line longer than a block, and with a CR LF pair split by the first block's end
// (a comment line placed so that its CR is the block's last byte).
TEST_F(InterpretationTest, AFileOfSeveralBlocksReadsTheSameWhateverItsLineEnds) {
    constexpr int kRows = 12000;  // about 2.2 MB
    constexpr std::size_t kBlock = 1 << 20;
    const auto text_with = [&](const std::string& end, bool mark, bool long_comment) {
        std::string text = mark ? "\xEF\xBB\xBF" : "";
        text += std::string(kCsvHeader) + end;
        if (long_comment) text += "#" + std::string(kBlock - 2 - text.size(), 'a') + end;
        for (int i = 0; i < kRows; ++i) {
            if (long_comment && i == 5000) text += "!" + std::string(1500000, 'c') + end;
            text += box_row("Many\\F" + std::to_string(i), 3,
                            std::to_string(i) + ".25,50.00,20.00,10.00," + std::to_string(i % 360) + ".00,0.00") +
                    end;
        }
        return text;
    };
    struct Case {
        const char* what;
        std::string end;
        bool mark, long_comment;
    };
    const std::vector<Case> cases = {{"LF", "\n", false, false},
                                     {"CR LF", "\r\n", false, false},
                                     {"CR", "\r", true, false},
                                     {"CR LF, a mark and a long comment", "\r\n", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->calls.clear();
        const std::string text = text_with(c.end, c.mark, c.long_comment);
        if (c.long_comment) ASSERT_EQ(text.substr(kBlock - 1, 2), "\r\n");
        ASSERT_EQ(read_text("many.csv", text), 0);
        ASSERT_EQ(messages().size(), 1u);  // only "Loading of Interpretation complete"
        const std::int32_t group = item_at_path("Many");
        ASSERT_GT(group, 0);
        EXPECT_EQ(tree->NodeChildren(OpenGL_treeview_list::node_of_item(*tree, group)), kRows);
        for (int i : {0, 4999, 5000, 5001, kRows - 1}) {
            const std::int32_t item = item_at_path("Many\\F" + std::to_string(i));
            ASSERT_GT(item, 0) << i;
            const InterpretationFeature f = feature_of(item);
            EXPECT_DOUBLE_EQ(f.Length, i + 0.25) << i;
            EXPECT_FLOAT_EQ(f.Strike, static_cast<float>(i % 360)) << i;
            EXPECT_EQ(f.PropertyValue[1], "Granite") << i;
        }
    }
}

// A polygon model's header is read into its record without any window: the
// layout and the declared count of each header form, and the refusals.
TEST(PolygonModelHeader, HeadersAreReadIntoTheirRecordWithoutAnyWindow) {
    struct Case {
        const char* header;
        const char* next;  // the line after the header
        bool read;
        bool extended;
        std::int32_t count;
    };
    const std::vector<Case> cases = {
        {"3 Nbod plain", "", true, false, 3},
        {"2.5 Nbod", "", true, false, 2},           // halves to even
        {"3.5 Nbod", "", true, false, 4},
        {"4 Nbod NGAUS", "", true, true, 4},
        {"6,Nbod,STintg", "", true, true, 6},       // fields end at commas too
        {"\\ Nbod", "5 1 2", true, true, 5},        // the count on the next line
        {"\\ Nbod NGAUS", "", false, true, 0},      // an empty next line has no count
        {"Nbod 3", "", false, false, 0},
        {"x Nbod", "", false, false, 0},
        {"\\Nbod", "x 5", false, true, 0},
    };
    const int windows = QApplication::topLevelWidgets().size();
    for (const Case& c : cases) {
        Module_interpretation::PolygonModelHeader header;
        int asked = 0;
        const bool read = Module_interpretation::parse_polygon_model_header(
            c.header, [&] { ++asked; return std::string(c.next); }, header);
        EXPECT_EQ(read, c.read) << c.header;
        EXPECT_EQ(asked, c.header[0] == '\\' ? 1 : 0) << c.header;
        EXPECT_EQ(header.extended, c.extended) << c.header;
        if (c.read) EXPECT_EQ(header.declared_count, c.count) << c.header;
    }
    Module_interpretation::PolygonModelHeader header;
    EXPECT_THROW(Module_interpretation::parse_polygon_model_header("1e12 Nbod", {}, header), std::overflow_error);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
}

// The reader asks its questions through its hooks: with none installed a
// polygon model is read as after a Cancel (coloured by order) and a simple-fault
// file is refused, and no window opens; an installed answer is taken, and it is
// asked with the form's first values.
TEST_F(InterpretationTest, TheReadersQuestionsGoThroughItsHooksAndNoWindowOpens) {
    Module_interpretation::ReaderHooks& hooks = Module_interpretation::reader_hooks();
    hooks.polygon_colour_options = nullptr;
    hooks.simple_fault_options = nullptr;
    const std::string pad = "1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 ";
    const std::string model = "3 Nbod plain\n"
                              "3 0 50 0.00002 2.7 " + pad + "BodA\n0 0 10\n100 0 10\n0 100 10\n0 0 60\n100 0 60\n0 100 60\n"
                              "3 0 50 0.00003 2.8 " + pad + "BodB\n0 0 10\n100 0 10\n0 100 10\n0 0 60\n100 0 60\n0 100 60\n"
                              "3 0 50 0.00012 2.9 " + pad + "BodC\n0 0 10\n100 0 10\n0 100 10\n0 0 60\n100 0 60\n0 100 60\n";
    const std::string faults = "Line,X,Elev,East,North,Pick,Dip,a,Fault,b,DipExtent,StrikeLength,c,d,e,f,Name\n"
                               "L1,0,-10,1000,5000,p,60,0,0,0,200,50,0,0,0,0,F\n";
    const int windows = QApplication::topLevelWidgets().size();

    ASSERT_EQ(read_text("none.pmf", model), 0);
    const std::int32_t c = item_at_path("none Polygons\\BodC");
    ASSERT_GT(c, 0);
    EXPECT_FLOAT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(c)].RGB[0], 1.0f);  // last by order: red
    EXPECT_EQ(read_text("none.csv", faults), -1);
    EXPECT_LT(item_at_path("Simple Fs"), 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);

    std::vector<Module_interpretation::PolygonColourOptions> asked;
    hooks.polygon_colour_options = [&](Module_interpretation::PolygonColourOptions& options) {
        asked.push_back(options);
        options.colour_field = 1;  // Susc, 0 to 100 in 4 groups
        options.blue = 0;
        options.red = 100;
        options.groups = 4;
        return true;
    };
    Module_interpretation::SimpleFaultOptions fault_asked;
    fault_asked.parent_name = "not asked";
    hooks.simple_fault_options = [&](Module_interpretation::SimpleFaultOptions& options) {
        fault_asked = options;
        options.parent_name = "Picked";
        return true;
    };
    ASSERT_EQ(read_text("grouped.pmf", model), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].colour_field, 0);
    EXPECT_EQ(asked[0].blue, 0.0);
    EXPECT_EQ(asked[0].red, 0.0);
    EXPECT_EQ(asked[0].groups, 0.0);
    EXPECT_FALSE(asked[0].regenerate_frame);
    EXPECT_GT(item_at_path("Polygons\\Range 0.00 to 25.00\\BodA Susc 20"), 0);
    EXPECT_GT(item_at_path("Polygons\\Range 25.00 to 50.00\\BodB Susc 30"), 0);
    EXPECT_GT(item_at_path("Polygons\\Range 75.00 to 100.00\\BodC Susc 120"), 0);
    ASSERT_EQ(read_text("picked.csv", faults), 0);
    EXPECT_EQ(fault_asked.line_azimuth, 0.0f);
    EXPECT_EQ(fault_asked.minimum_strike_length, 0.0f);
    EXPECT_EQ(fault_asked.parent_name, "");
    EXPECT_GT(item_at_path("Picked\\Simple Fs\\F 1"), 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
}

// The Edit Data form shows the record it is given (each field's control holds the
// record's value) and gives back what is entered; Cancel leaves the record alone.
TEST_F(InterpretationTest, TheEditDataFormShowsTheQuestionsRecords) {
    Module_interpretation::PolygonColourOptions options;
    options.colour_field = 2;
    options.blue = 1.5;
    options.red = 3.25;
    options.groups = 6;
    options.regenerate_frame = true;
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        EditControl& panel = *dialog.qrEditControl;
        EXPECT_EQ(dialog.windowTitle(), Module_interpretation::kPolygonColourCaption);
        QComboBox* field = edit_data_test::row_control(panel, panel.Combo_value, 1);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->currentText(), "Density");
        const char* shown[] = {"1.5", "3.25", "6"};
        for (int row = 2; row <= 4; ++row) {
            QLineEdit* box = edit_data_test::row_control(panel, panel.Text_value, row);
            ASSERT_NE(box, nullptr) << row;
            EXPECT_EQ(box->text().trimmed(), shown[row - 2]) << row;
        }
        QCheckBox* frame = edit_data_test::row_control(panel, panel.Check_value, 5);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isChecked());
        // The user takes Susc and 40 as the red value.
        field->setCurrentIndex(1);
        edit_data_test::row_control(panel, panel.Text_value, 3)->setText("40");
        frame->setChecked(false);
        dialog.Command_done_Click();
    });
    ASSERT_TRUE(Module_interpretation::edit_polygon_colour_options(options));
    EXPECT_EQ(options.colour_field, 1);
    EXPECT_DOUBLE_EQ(options.blue, 1.5);
    EXPECT_DOUBLE_EQ(options.red, 40.0);
    EXPECT_DOUBLE_EQ(options.groups, 6.0);
    EXPECT_FALSE(options.regenerate_frame);

    Module_interpretation::SimpleFaultOptions fault;
    fault.line_azimuth = -45;
    fault.minimum_strike_length = 250;
    fault.parent_name = "Survey A";
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        EditControl& panel = *dialog.qrEditControl;
        EXPECT_EQ(dialog.windowTitle(), Module_interpretation::kSurveyLineCaption);
        const char* shown[] = {"-45", "250", "Survey A"};
        for (int row = 1; row <= 3; ++row) {
            QLineEdit* box = edit_data_test::row_control(panel, panel.Text_value, row);
            ASSERT_NE(box, nullptr) << row;
            EXPECT_EQ(box->text().trimmed(), shown[row - 1]) << row;
        }
        edit_data_test::row_control(panel, panel.Text_value, 3)->setText("  Survey B ");
        dialog.Command_done_Click();
    });
    ASSERT_TRUE(Module_interpretation::edit_simple_fault_options(fault));
    EXPECT_FLOAT_EQ(fault.line_azimuth, -45.0f);
    EXPECT_FLOAT_EQ(fault.minimum_strike_length, 250.0f);
    EXPECT_EQ(fault.parent_name, "Survey B");

    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) { dialog.Command_cancel_Click(); });
    EXPECT_FALSE(Module_interpretation::edit_simple_fault_options(fault));
    EXPECT_EQ(fault.parent_name, "Survey B");
}

// A plate list of level 2 or more gives each body its rock type as named property
// 5. The packed feature holds properties 1 to 4 only (four name and value pairs,
// then the label colour and the settings block; its 14 reserved words are carried
// as zeros): the rock type reaches the current feature while the body is read, but
// neither the item nor a saved and reopened model keeps it.
TEST_F(InterpretationTest, APlateRockTypeIsReadButThePackedFeatureKeepsOnlyFourProperties) {
    std::string text = "Plate model\n";
    for (int i = 0; i < 10; ++i) text += "skip\n";
    text += "1 2 500\n2 0 0 255\nGabbro\nspare\nP 1000 2000 -50\n45 60 10 200\n0.5 1 2 3 2.9\n";
    ASSERT_EQ(read_text("rock.ans", text), 0);
    EXPECT_EQ(Module_interpretation::current_feature().PropertyName[5], "Rock Type");
    EXPECT_EQ(Module_interpretation::current_feature().PropertyValue[5], "Gabbro");
    const std::int32_t body = item_at_path("rock\\Body 1");
    ASSERT_GT(body, 0);
    const auto holds_gabbro = [](const ThreeD_Graphic_Item& item) {
        const std::string bytes(item.BinaryData.begin(), item.BinaryData.begin() + item.BinaryDataLength);
        return bytes.find("Gabbro") != std::string::npos;
    };
    EXPECT_FALSE(holds_gabbro(OpenGL_display_list::item_list()[static_cast<std::size_t>(body)]));

    const std::string model = dir.file("rock.bin");
    ASSERT_EQ(OpenGL_binary_models::write_binary_model(1, model, 0, *tree), 0);
    Module_interpretation::current_feature() = InterpretationFeature{};
    std::int32_t status = -1;
    OpenGL_binary_models::read_binary_model(model, OpenGL_binary_models::kReadNewModel,
                                            OpenGL_display_list::item_list(), *tree, nullptr, status);
    ASSERT_EQ(status, 0);
    const std::int32_t reopened = item_at_path("rock\\Body 1");
    ASSERT_GT(reopened, 0);
    EXPECT_FALSE(holds_gabbro(OpenGL_display_list::item_list()[static_cast<std::size_t>(reopened)]));
    const InterpretationFeature f = feature_of(reopened);
    EXPECT_EQ(f.PropertyName[5], "");
    EXPECT_EQ(f.PropertyValue[5], "");
    // The four stored pairs come back whole.
    EXPECT_EQ(f.PropertyName[1], "");
    EXPECT_EQ(f.PropertyValue[1], "0");
    EXPECT_EQ(f.PropertyName[2], "RemQ");
    EXPECT_EQ(f.PropertyValue[2], "1");
    EXPECT_EQ(f.PropertyName[4], "RemD");
    EXPECT_EQ(f.PropertyValue[4], "3");
}

// The Read Interpretation command asks for the file with its title and its six
// filters; a cancelled dialog reads nothing, a chosen file is read.
TEST_F(InterpretationTest, TheReadCommandAsksForTheFileWithItsTitleAndFilters) {
    std::int32_t status = 0;
    ui->plan_open_file({});
    Module_interpretation::read_interpretation_file(*tree, status);
    EXPECT_EQ(status, -1);
    const std::vector<platform::ScriptedUiServices::Call> asked =
        ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].file.title, Module_interpretation::kReadDialogTitle);
    EXPECT_TRUE(asked[0].file.path_must_exist);
    const std::vector<std::pair<std::string, std::string>> filters = {
        {"Interpretation Files (*.csv;*.pmf;*.pte;*.dat;*.ans;*.vpm)", "*.csv;*.pmf;*.pte;*.dat;*.ans;*.vpm"},
        {"3D Interpretation Files(*.csv)", "*.csv"},
        {"Profile modeller Files(*.pmf)", "*.pmf"},
        {"Maxwell Plate Files(*.pte)", "*.pte"},
        {"VPem3D model Files(*.vpm)", "*.vpm"},
        {"All files (*.*)", "*.*"},
    };
    EXPECT_EQ(asked[0].file.filter, filters);
    EXPECT_TRUE(messages().empty());

    platform::FileDialogResult chosen;
    chosen.accepted = true;
    chosen.path = dir.write("chosen.csv", csv({box_row("Chosen", 3)}));
    ui->plan_open_file(chosen);
    Module_interpretation::read_interpretation_file(*tree, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(item_at_path("Chosen"), 0);
}

// Without the main view's OpenGL context nothing is asked or read and the status
// stays as it was; a file that cannot be opened is the reader's error.
TEST_F(InterpretationTest, NothingIsReadWithoutTheViewAndAMissingFileIsAnError) {
    graphics::drawing_state().gl_view_dc = 0;
    std::int32_t status = 7;
    Module_interpretation::read_interpretation_file(*tree, status);
    EXPECT_EQ(status, 7);
    Module_interpretation::read_interpretation_path(*tree, dir.write("v.csv", csv({box_row("V", 3)})), status);
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(ui->calls.empty());
    EXPECT_LT(item_at_path("V"), 0);
    graphics::drawing_state().gl_view_dc = 1;

    Module_interpretation::read_interpretation_path(*tree, dir.file("missing.csv"), status);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind(Module_interpretation::kReadError, 0), 0u);
    EXPECT_NE(messages()[0].find("cannot be opened"), std::string::npos);
}

// The items a reading makes: the first free slot from 5 on, shown and expanded,
// under their parents with the tree's paths, smooth below type 3, filled as the
// file says (a polygon set always filled), in the file's colour; the groups count
// their children.
TEST_F(InterpretationTest, TheItemsMadeTakeTheirSlotsFlagsPathsAndLooks) {
    ASSERT_EQ(read_text("looks.csv",
                        csv({"Top,1,S,0,geo,S,255,1,0,1,2,3,10,,,,,,,,,,,,,,,,,,,,,,,",
                             box_row("Faults\\North\\Box", 3).replace(box_row("Faults\\North\\Box", 3).find("65280,2"), 7,
                                                                      "65536,0")})),
              0);
    const auto& list = OpenGL_display_list::item_list();
    const std::int32_t top = item_at_path("Top");
    EXPECT_EQ(top, 5);  // the first model slot
    const std::int32_t faults = item_at_path("Faults"), north = item_at_path("Faults\\North");
    const std::int32_t box = item_at_path("Faults\\North\\Box");
    ASSERT_GT(box, 0);
    struct Expected {
        std::int32_t item, child_of, children;
        const char* path;
    };
    for (const Expected& e : {Expected{top, 0, 0, "Top"}, Expected{faults, 0, 1, "Faults"},
                              Expected{north, faults, 1, "Faults\\North"}, Expected{box, north, 0, "Faults\\North\\Box"}}) {
        const ThreeD_Graphic_Item& it = list[static_cast<std::size_t>(e.item)];
        EXPECT_EQ(it.Show, -1) << e.path;
        EXPECT_EQ(it.Expanded, -1) << e.path;
        EXPECT_EQ(it.ChildOf, e.child_of) << e.path;
        EXPECT_EQ(it.NumChildren, e.children) << e.path;
        EXPECT_EQ(it.PathName, e.path) << e.path;
        EXPECT_TRUE(tree->NodeChecked(OpenGL_treeview_list::node_of_item(*tree, e.item))) << e.path;
    }
    const ThreeD_Graphic_Item& sphere = list[static_cast<std::size_t>(top)];
    EXPECT_EQ(sphere.Type, 1201);
    EXPECT_EQ(sphere.SmoothMode, 1);
    EXPECT_EQ(sphere.PolygonMode, 1);
    EXPECT_FLOAT_EQ(sphere.RGB[0], 1.0f);
    const ThreeD_Graphic_Item& b = list[static_cast<std::size_t>(box)];
    EXPECT_EQ(b.SmoothMode, 0);
    EXPECT_EQ(b.PolygonMode, 0);
    EXPECT_FLOAT_EQ(b.RGB[2], 1.0f / 255.0f);
    EXPECT_EQ(list[static_cast<std::size_t>(faults)].Type, 0);
    EXPECT_EQ(list[static_cast<std::size_t>(faults)].BinaryDataLength, 0);

    // The export writes the tree paths as the first column.
    const std::string out = dir.file("looks_out.csv");
    platform::FileDialogResult chosen;
    chosen.accepted = true;
    chosen.path = out;
    ui->plan_save_file(chosen);
    std::int32_t status = -1;
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportCsv, 0, status);
    ASSERT_EQ(status, 0);
    const std::string written = testsupport::TempDir::read(out);
    EXPECT_NE(written.find("\r\nTop,1,S,"), std::string::npos);
    EXPECT_NE(written.find("\r\nFaults\\North\\Box,3,"), std::string::npos);

    // A polygon set is filled whatever it was given.
    Module_interpretation::reader_hooks().polygon_colour_options = [](Module_interpretation::PolygonColourOptions&) {
        return false;
    };
    ASSERT_EQ(read_text("filled.pmf", "1 Nbod\n3 0 50 0 0 1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 Poly\n0 0 0\n10 0 0\n10 10 0\n"
                                      "0 0 5\n10 0 5\n10 10 5\n"),
              0);
    const std::int32_t poly = item_at_path("filled Polygons\\Poly");
    ASSERT_GT(poly, 0);
    EXPECT_EQ(list[static_cast<std::size_t>(poly)].PolygonMode, 2);
    EXPECT_EQ(list[static_cast<std::size_t>(poly)].SmoothMode, 0);
}

// A path may start at one of the fixed items when it holds no geometry: the feature
// goes under that item's node.
TEST_F(InterpretationTest, APathUnderAnEmptyFixedItemGoesUnderItsNode) {
    const struct {
        const char* path;
        std::int32_t fixed;
    } cases[] = {{"Frame\\Pit", 1}, {"Labels\\Note", 2}, {"Minor Mesh\\Grid", 4}};
    ASSERT_EQ(read_text("fixed.csv", csv({box_row(cases[0].path, 3), box_row(cases[1].path, 3), box_row(cases[2].path, 3)})),
              0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::int32_t item = item_at_path(c.path);
        ASSERT_GT(item, 4);
        EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(item)].ChildOf, c.fixed);
        EXPECT_EQ(tree->NodeParent(OpenGL_treeview_list::node_of_item(*tree, item)),
                  OpenGL_treeview_list::node_of_item(*tree, c.fixed));
        EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(item)].PathName, c.path);
    }
}

// A free slot whose old node is still in the tree (list and tree out of step)
// cannot take a new node: the feature is refused with its message and the slot
// stays free; the next feature takes the next slot. The freed item's name, still
// on its node, finds no item to overwrite: that feature is made again in the next
// free slot.
TEST_F(InterpretationTest, AFeatureWhoseSlotsKeyTheTreeStillHoldsIsRefused) {
    ASSERT_EQ(read_text("first.csv", csv({box_row("First", 3)})), 0);
    const std::int32_t first = item_at_path("First");
    ASSERT_EQ(first, 5);
    auto& list = OpenGL_display_list::item_list();
    list[5].ChildOf = -1;  // freed in the list, its node left in the tree
    ui->calls.clear();
    ASSERT_EQ(read_text("second.csv", csv({box_row("Second", 3), box_row("Third", 3), box_row("First", 4)})), 0);
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "The interpretation item Second cannot be added because its node could not be made in the "
                        "model tree");
    EXPECT_LT(item_at_path("Second"), 0);
    EXPECT_LT(list[5].ChildOf, 0);
    EXPECT_EQ(item_at_path("Third"), 6);
    ASSERT_GE(list.size(), 8u);
    EXPECT_EQ(base::Trim(list[7].Name), "First");
    EXPECT_EQ(list[7].ChildOf, 0);
    EXPECT_EQ(list[7].Type, 1201);
    EXPECT_EQ(feature_of(7).FeatureType, 4);
    EXPECT_GT(OpenGL_treeview_list::node_of_item(*tree, 7), 0);
}

// An item in use without a name has no node and its slot counts as free: the
// next item made takes it; the named item after it stays.
TEST_F(InterpretationTest, ASlotWhoseItemHasNoNameIsTakenAsFree) {
    itemstest::make_item(5, "   ", 0);
    itemstest::make_item(6, "Kept", 0);
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    ASSERT_EQ(read_text("free.csv", csv({box_row("New", 3), box_row("Next", 3)})), 0);
    EXPECT_EQ(item_at_path("New"), 5);
    EXPECT_EQ(item_at_path("Kept"), 6);
    EXPECT_EQ(item_at_path("Next"), 7);
    EXPECT_EQ(OpenGL_display_list::item_list()[6].Type, 1012);
}

// The child hash: names that end in a number fall in neighbouring buckets in the
// order of their numbers; any other name (and the text before a number) hashes as
// its text; a number of more than nine digits hashes by its last nine.
TEST(ChildNameHash, NumberedNamesHashInTheirNumbersOrder) {
    using Module_interpretation::child_name_hash;
    const std::size_t body = std::hash<std::string_view>{}("BODY ");
    EXPECT_EQ(child_name_hash("BODY 0"), body);
    EXPECT_EQ(child_name_hash("BODY 1"), body + 1);
    EXPECT_EQ(child_name_hash("BODY 12"), body + 12);
    EXPECT_EQ(child_name_hash("BODY 123456789"), body + 123456789);
    EXPECT_EQ(child_name_hash("F1203") + 1, child_name_hash("F1204"));
    EXPECT_EQ(child_name_hash("SURVEY"), std::hash<std::string_view>{}("SURVEY"));
    EXPECT_EQ(child_name_hash(""), std::hash<std::string_view>{}(""));
    EXPECT_EQ(child_name_hash("42"), std::hash<std::string_view>{}("") + 42);
    EXPECT_EQ(child_name_hash("X1234567890"), std::hash<std::string_view>{}("X1") + 234567890);
    EXPECT_EQ(child_name_hash("A1B"), std::hash<std::string_view>{}("A1B"));
}

// Whole numbers from a file round halves to even and hold 32 bits: beyond them,
// and for a value that is no number, "Overflow"; a plate count beyond them is the
// reader's error.
TEST_F(InterpretationTest, WholeNumbersRoundHalvesToEvenWithinThirtyTwoBits) {
    using Module_interpretation::whole_number;
    EXPECT_EQ(whole_number(2.5), 2);
    EXPECT_EQ(whole_number(3.5), 4);
    EXPECT_EQ(whole_number(-2.5), -2);
    EXPECT_EQ(whole_number(2147483647.49), 2147483647);
    EXPECT_EQ(whole_number(-2147483648.49), std::numeric_limits<std::int32_t>::min());
    for (const double v : {2147483647.5, -2147483648.5, 1e10, std::nan("")}) {
        SCOPED_TRACE(v);
        EXPECT_THROW(whole_number(v), std::overflow_error);
    }
    std::string lines = "Plates\n";
    for (int i = 0; i < 10; ++i) lines += "skipped\n";
    std::int32_t status = 5;
    Module_interpretation::read_interpretation_path(*tree, dir.write("count.dat", lines + "3000000000\n"), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(Module_interpretation::kReadError) + "Overflow"});
    EXPECT_EQ(tree->NodeCount(), 4);
}

// A progress bar runs from 0 with the hourglass up while a file is read, and is
// put back to 0 with the crosshair at the end.
// The reading scrolls the tree to the last node it made; a reading that made none
// leaves the tree where the user left it.
TEST_F(InterpretationTest, AReadingThatMakesNoNodeLeavesTheTreeScrolledWhereItWas) {
    std::string many = csv({});
    for (int i = 0; i < 200; ++i) many += box_row("Many\\F" + std::to_string(i), 3) + "\r\n";
    window->resize(300, 200);
    tree->resize(300, 200);
    window->show();
    ASSERT_EQ(read_text("many.csv", many), 0);
    QApplication::processEvents();
    const std::int32_t shown = tree->NodeFirstVisible();
    ASSERT_GT(shown, 1) << "the last node made is scrolled to";
    ui->calls.clear();
    ASSERT_EQ(read_text("none.csv", csv({box_row("T14", 14)})), 0);  // refused: no node made
    QApplication::processEvents();
    EXPECT_EQ(tree->NodeFirstVisible(), shown);
}

TEST_F(InterpretationTest, TheProgressBarAndPointerFollowTheReading) {
    struct Recorder : items::ProgressBar {
        std::vector<std::int32_t> values;
        std::vector<bool> pointers;
        void set_value(std::int32_t value) override { values.push_back(value); }
        void set_maximum(std::int32_t) override {}
        void set_visible(bool) override {}
        void set_wait_pointer(bool wait) override { pointers.push_back(wait); }
    } bar;
    std::vector<std::string> rows;
    for (int i = 0; i < 2000; ++i) rows.push_back(box_row("Bar\\F" + std::to_string(i), 3));
    std::int32_t status = -1;
    Module_interpretation::read_interpretation_path(*tree, dir.write("bar.csv", csv(std::initializer_list<std::string>{})) , status, &bar);
    EXPECT_EQ(bar.pointers, (std::vector<bool>{true, false}));
    std::string text = std::string(kCsvHeader) + "\r\n";
    for (const std::string& r : rows) text += r + "\r\n";
    bar.values.clear();
    bar.pointers.clear();
    Module_interpretation::read_interpretation_path(*tree, dir.write("bar.csv", text), status, &bar);
    ASSERT_EQ(status, 0);
    ASSERT_GE(bar.values.size(), 3u);
    EXPECT_EQ(bar.values.front(), 0);  // the first report, after the header line only
    EXPECT_GT(*std::max_element(bar.values.begin(), bar.values.end()), 90);
    EXPECT_TRUE(std::is_sorted(bar.values.begin(), bar.values.end() - 1));
    EXPECT_EQ(bar.values.back(), 0);  // put back at the end
    EXPECT_EQ(bar.pointers, (std::vector<bool>{true, false}));
}

// A polygon model's first pass ends when the declared count is reached, even with
// more bodies in the file: with one body declared, the value range of a colouring
// by susceptibility is that body's alone, which has no spread, so the body is
// coloured by its order (red) and no second body is made.
TEST_F(InterpretationTest, AFirstPassEndsAtTheDeclaredCount) {
    Module_interpretation::reader_hooks().polygon_colour_options = [](Module_interpretation::PolygonColourOptions& o) {
        o.colour_field = 1;  // red not above blue: a colour-range pass
        return true;
    };
    const std::string pad = "1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 ";  // 36 characters before the name
    std::string text = "1 Nbod\n";
    text += "3 0 50 0.00001 2.7 " + pad + "Low\n0 0 0\n10 0 0\n10 10 0\n0 0 5\n10 0 5\n10 10 5\n";
    text += "3 0 50 0.0001 2.7 " + pad + "High\n0 0 0\n10 0 0\n10 10 0\n0 0 5\n10 0 5\n10 10 5\n";
    ASSERT_EQ(read_text("one.pmf", text), 0);
    const std::int32_t low = item_at_path("one Polygons\\Low");
    ASSERT_GT(low, 0);
    EXPECT_LT(item_at_path("one Polygons\\High"), 0);
    const ThreeD_Graphic_Item& item = OpenGL_display_list::item_list()[static_cast<std::size_t>(low)];
    EXPECT_FLOAT_EQ(item.RGB[0], 1.0f);
    EXPECT_FLOAT_EQ(item.RGB[2], 0.0f);
}

// A colour-range pass gathers the lowest and highest value of the bodies it reads;
// the groups are then the dialog's number rounded (halves to even) over that range.
// Text left on a body's last vertex line ends the pass after that body, so the
// range is of the bodies read up to it; the final pass drops the text and makes
// every body. One group, or none, is no grouping.
TEST_F(InterpretationTest, AColourRangePassGroupsTheBodiesOverTheRangeItFound) {
    const std::string pad = "1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 ";  // 36 characters before the name
    const auto body = [&](const char* susceptibility, int i, const char* last_vertex) {
        return "3 0 50 " + std::string(susceptibility) + " 2.7 " + pad + "Bod" + std::to_string(i) +
               "\n0 0 0\n10 0 0\n10 10 0\n0 0 5\n10 0 5\n" + last_vertex + "\n";
    };
    struct Case {
        double groups;
        const char* left_over;                 // on the second body's last vertex line
        std::array<const char*, 3> ranges;     // each body's range node ("" none)
    };
    const Case cases[] = {
        {2.5, "", {"10.00 to 30.00", "30.00 to 50.00", "30.00 to 50.00"}},
        {2, " 7 7", {"10.00 to 20.00", "20.00 to 30.00", "20.00 to 30.00"}},
        {1, "", {"", "", ""}},
        {0, "", {"", "", ""}},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groups << " groups, '" << c.left_over << "'");
        Module_interpretation::reader_hooks().polygon_colour_options = [&](Module_interpretation::PolygonColourOptions& o) {
            o.colour_field = 1;  // red not above blue: a colour-range pass
            o.groups = c.groups;
            return true;
        };
        const std::string name = "range" + std::to_string(++file);
        const std::string text = "3 Nbod\n" + body("0.00001", 0, "10 10 5") +
                                 body("0.00003", 1, (std::string("10 10 5") + c.left_over).c_str()) +
                                 body("0.00005", 2, "10 10 5");
        ASSERT_EQ(read_text(name + ".pmf", text), 0);
        const char* values[] = {"10", "30", "50"};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string item_name = "Bod" + std::to_string(i) + " Susc " + values[i];
            const std::string path = *c.ranges[i] ? "Polygons\\Range " + std::string(c.ranges[i]) + "\\" + item_name
                                                  : name + " Polygons\\" + item_name;
            const std::int32_t item = item_at_path(path);
            ASSERT_GT(item, 0) << path;
            const std::array<float, 3> rgb = OpenGL_display_list::item_list()[static_cast<std::size_t>(item)].RGB;
            if (i == 0) {
                EXPECT_EQ(rgb, (std::array<float, 3>{0, 0, 1})) << path;  // the lowest: pure blue
            } else if (i == 2) {
                EXPECT_EQ(rgb, (std::array<float, 3>{1, 0, 0})) << path;  // the highest: pure red
            } else {
                EXPECT_EQ(rgb == (std::array<float, 3>{1, 0, 0}), *c.left_over != 0) << path;
            }
        }
    }
}

// "Regenerate frame": a first pass over the bodies gathers their extent, the model
// limits become it and the world origin its middle, raised a fifth of the height
// above the top; over the opening demo the display scale is reset too; the
// world-scale dialog is shown; the final pass then makes the items.
TEST_F(InterpretationTest, TheFramePassSetsTheModelLimitsAndTheOrigin) {
    auto& hooks = Module_interpretation::reader_hooks();
    hooks.polygon_colour_options = [](Module_interpretation::PolygonColourOptions& o) {
        o.red = 10;  // above blue: no colour-range pass
        o.regenerate_frame = true;
        return true;
    };
    int dialogs = 0;
    hooks.edit_world_scale_and_mesh = [&] { ++dialogs; };
    const std::string pad = "1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 ";  // 36 characters before the name
    const std::string text = "1 Nbod\n3 0 50 0 2.7 " + pad + "Wide\n100 200 10\n400 200 10\n400 600 10\n"
                             "100 200 60\n400 200 60\n400 600 60\n";
    for (const bool demo : {false, true}) {
        SCOPED_TRACE(demo);
        view3d::reset_view_state();
        view3d::world_display().PlotScale = 250.0f;
        hooks.demo_showing = [demo] { return demo; };
        ASSERT_EQ(read_text(demo ? "demo.pmf" : "frame.pmf", text), 0);
        const view3d::WorldDisplay& w = view3d::world_display();
        EXPECT_EQ(w.ModelMin, (std::array<double, 3>{100, 200, -60}));
        EXPECT_EQ(w.ModelMax, (std::array<double, 3>{400, 600, -10}));
        EXPECT_DOUBLE_EQ(w.WorldOrigin[0], 250.0);
        EXPECT_DOUBLE_EQ(w.WorldOrigin[1], 400.0);
        EXPECT_DOUBLE_EQ(w.WorldOrigin[2], -10.0 + 50.0 / 5.0);
        EXPECT_FLOAT_EQ(w.PlotScale, demo ? 10000.0f : 250.0f);
        if (demo) {
            // The demonstration's frame: its scale, the plan's limits, and the
            // model's limits scaled about the origin.
            EXPECT_FLOAT_EQ(w.WorldScale, 0.01f);
            EXPECT_FLOAT_EQ(w.VerticalExaggeration, 1.0f);
            EXPECT_EQ(w.ViewLimits, (std::array<double, 4>{100, 400, 200, 600}));
            const std::array<float, 3> low{-1.5f, -2.0f, -0.6f}, high{1.5f, 2.0f, -0.1f};
            for (std::size_t a = 0; a < 3; ++a) {
                EXPECT_FLOAT_EQ(w.ScaledMin[a], low[a]) << a;
                EXPECT_FLOAT_EQ(w.ScaledMax[a], high[a]) << a;
                EXPECT_FLOAT_EQ(w.ScaledRange[a], high[a] - low[a]) << a;
            }
        }
        EXPECT_GT(item_at_path(demo ? "demo Polygons\\Wide" : "frame Polygons\\Wide"), 0);
    }
    EXPECT_EQ(dialogs, 2);
    // A body list that ends at a marker before the declared count still ends the
    // frame pass through its end, and the final pass makes the items.
    ASSERT_EQ(read_text("marker.pmf", "3" + text.substr(1) + "StnInt_G\n"), 0);
    EXPECT_EQ(dialogs, 3);
    EXPECT_GT(item_at_path("marker Polygons\\Wide"), 0);
    // Without the demo hook the frame is set as without the demo; without the
    // world-scale hook no dialog is shown and the items are made all the same.
    hooks.demo_showing = nullptr;
    hooks.edit_world_scale_and_mesh = nullptr;
    view3d::reset_view_state();
    view3d::world_display().PlotScale = 250.0f;
    ASSERT_EQ(read_text("nohook.pmf", text), 0);
    EXPECT_FLOAT_EQ(view3d::world_display().PlotScale, 250.0f);
    EXPECT_EQ(view3d::world_display().ModelMax, (std::array<double, 3>{400, 600, -10}));
    EXPECT_EQ(dialogs, 3);
    EXPECT_TRUE(messages().back() == Module_interpretation::kReadComplete);
    EXPECT_GT(item_at_path("nohook Polygons\\Wide"), 0);
}

// The Edit Data requests of the two questions, field by field, for the form's
// first values and for a record of other values; the answers read back.
TEST(ReaderQuestions, TheRequestsHoldTheQuestionsFieldsAndValues) {
    struct Field {
        std::int32_t kind;
        const char* label;
        const char* info;
        const char* text;
        float value, minimum, maximum;
        bool blank;
    };
    const float none = EditDataRequest::kNoLimit;
    const auto check = [](const EditDataRequest& r, const char* caption, const std::vector<Field>& fields) {
        EXPECT_EQ(r.caption, caption);
        EXPECT_EQ(r.mode, EditDataRequest::kFieldPanel);
        ASSERT_EQ(r.count, static_cast<std::int32_t>(fields.size()));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::size_t s = i + 1;
            const Field& f = fields[i];
            EXPECT_EQ(r.kind[s], f.kind) << s;
            EXPECT_EQ(r.label[s], f.label) << s;
            EXPECT_EQ(r.info[s], f.info) << s;
            EXPECT_EQ(r.text[s], f.text) << s;
            EXPECT_FLOAT_EQ(r.value[s], f.value) << s;
            EXPECT_FLOAT_EQ(r.minimum[s], f.minimum) << s;
            EXPECT_FLOAT_EQ(r.maximum[s], f.maximum) << s;
            EXPECT_EQ(r.allowBlank[s], f.blank) << s;
        }
    };
    EditDataRequest r;
    Module_interpretation::fill_colour_options_request({}, r);
    check(r, "Specify the polygon colour options",
          {{EditDataRequest::kPickList, "Field to colour by", "", "*None&Susc&Density", -1, none, none, false},
           {EditDataRequest::kNumber, "Blue value", "Value which will be displayed using a blue polygon", "0", 0, 0, none, false},
           {EditDataRequest::kNumber, "Red value", "Value which will be displayed using a red polygon", "0", 0, 0, none, false},
           {EditDataRequest::kNumber, "Number of groups", "Split the polygons into the specified number of groups", "0", 0,
            0, none, false},
           {EditDataRequest::kCheckBox, "Regenerate frame", "Regenerate frame using model limits", "", 0, none, none,
            false}});
    Module_interpretation::PolygonColourOptions colour;
    colour.colour_field = 2;
    colour.blue = 1.5;
    colour.red = 20;
    colour.groups = 4;
    colour.regenerate_frame = true;
    EditDataRequest other;
    Module_interpretation::fill_colour_options_request(colour, other);
    EXPECT_EQ(other.text[1], "None&Susc&*Density");
    EXPECT_EQ(other.text[2], "1.5");
    EXPECT_FLOAT_EQ(other.value[3], 20.0f);
    EXPECT_FLOAT_EQ(other.value[5], 1.0f);
    other.value[1] = 2;  // what the form leaves after Done: the chosen entry
    const Module_interpretation::PolygonColourOptions back = Module_interpretation::colour_options_of_request(other);
    EXPECT_EQ(back.colour_field, 2);
    EXPECT_DOUBLE_EQ(back.blue, 1.5);
    EXPECT_DOUBLE_EQ(back.red, 20.0);
    EXPECT_DOUBLE_EQ(back.groups, 4.0);
    EXPECT_TRUE(back.regenerate_frame);

    EditDataRequest faults;
    Module_interpretation::fill_simple_fault_request({}, faults);
    check(faults, "Specify the survey line azimuth",
          {{EditDataRequest::kNumber, "Line azimuth (0=N)", "Azimuth of the survey lines (measured clockwise from north)",
            "0", 0, -180, 180, false},
           {EditDataRequest::kNumber, "Minimum strike length", "Default minimum strike length for simple faults", "0", 0, 0,
            none, false},
           {EditDataRequest::kText, "Parent Name to use", "Define Parent Name", "", 0, none, none, true}});
}
