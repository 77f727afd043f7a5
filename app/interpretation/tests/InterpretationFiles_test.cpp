// The interpretation file reader and its importers: header detection, the common
// tail that makes tree items, each format's fixture, and bad input.
#include "app/interpretation/tests/InterpretationTestSupport.h"

#include "app/tests/EditDataDialogDriver.h"
#include "base/BasicNumbers.h"

#include <cmath>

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
        {"NoComma", ""},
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
    }
}

TEST_F(InterpretationTest, CsvNumbersFollowTheirColumnsRules) {
    // Halves go to the even type; a Line's blank or negative width becomes 0.1; a
    // point needs no size or angle.
    ASSERT_EQ(read_text("n.csv", csv({box_row("Half", 2).replace(box_row("Half", 2).find(",2,A"), 4, ",2.5,A"),
                                      box_row("Half2", 3).replace(box_row("Half2", 3).find(",3,A"), 4, ",3.5,A"),
                                      "Line,5,L,0,geo,L1,255,1,2,1,2,3,200,,,10,20,,,,,,,,,,,,,,,,,,,",
                                      "Pt,0,P,0,geo,P1,255,1,0,5,6,7,,,,,,,,,,,,,,,,,,,,,,,,"})),
              0);
    EXPECT_EQ(feature_of(item_at_path("Half")).FeatureType, 2);
    EXPECT_EQ(feature_of(item_at_path("Half2")).FeatureType, 4);
    const InterpretationFeature line = feature_of(item_at_path("Line"));
    EXPECT_DOUBLE_EQ(line.Width, 0.1);
    EXPECT_EQ(line.LineStyle, 2);
    EXPECT_EQ(line.numSectors, 0);  // a blank count reads as 0
    const InterpretationFeature point = feature_of(item_at_path("Pt"));
    EXPECT_EQ(point.FeatureType, 0);
    EXPECT_DOUBLE_EQ(point.Top, 7.0);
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
    itemstest::make_item(5, "Surface", 0).BinaryDataLength = 12;
    OpenGL_display_list::item_list()[5].BinaryData.assign(12, 0);
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    ASSERT_EQ(read_text("g.csv", csv({box_row("Surface\\B", 3), box_row("Other\\B", 3)})), 0);
    EXPECT_EQ(messages().front(),
              "The interpretation item Surface\\B cannot be added because the parent node contains a 3D object");
    EXPECT_LT(item_at_path("Surface\\B"), 0);
    EXPECT_GT(item_at_path("Other\\B"), 0);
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
        {"name,FeatureType\r\nx,1\r\n", Module_interpretation::kWrongFormat},  // a plate list, no count line
        {std::string("\x01\x02\xff\xfe binary\n", 13) + std::string(100, '\xff'), Module_interpretation::kWrongFormat},
        {"MAXWELL PLATE\ntotal plates: 2\n", Module_interpretation::kWrongFormat},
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

TEST_F(InterpretationTest, APolygonBodyOfABillionVerticesIsRefusedBeforeAnythingIsAllocated) {
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) { dialog.Command_cancel_Click(); });
    EXPECT_EQ(read_text("big.pmf", "1 Nbod\n1000000000 0 50 0 0\n0 0 0\n"), 0);
    EXPECT_NE(messages().back().find(Module_interpretation::kReadError), std::string::npos);
    EXPECT_LT(item_at_path("big Polygons"), 0);
}

} // namespace
