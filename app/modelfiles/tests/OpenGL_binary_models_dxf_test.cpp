// The DXF facet export read by ezdxf (readfile and its auditor): entities, layers,
// colour numbers and coordinates of single drawings and of drawings built over
// several calls; and the exact lines the forms of the export promise.
#include "app/modelfiles/OpenGL_binary_models_dxf.h"

#include "app/modelfiles/tests/FacetExportFixtures.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MeshBuffer.h"

namespace {

using namespace facetfixture;

// Prints the audit result, the layers and every entity with its coordinates.
constexpr const char* kReadDxf = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print('audit', len(auditor.errors), len(auditor.fixes))
for layer in doc.layers:
    if layer.dxf.name not in ('0', 'Defpoints'):
        print('layer', layer.dxf.name, layer.dxf.color)
p = lambda v: '%.2f %.2f %.2f' % tuple(v)
for e in doc.modelspace():
    if e.dxftype() == '3DFACE':
        print('3DFACE', e.dxf.layer, e.dxf.get('color'), '|', ' | '.join(p(e.dxf.get('vtx%d' % i)) for i in range(4)))
    elif e.dxftype() == 'POLYLINE':
        print('POLYLINE', e.dxf.layer, e.dxf.get('color'), '|',
              ' | '.join('%s %s' % (p(v.dxf.location), v.dxf.get('color')) for v in e.vertices))
    else:
        print(e.dxftype())
)PY";

// Adds fixed model limits and a fixed drawing colour to the facet export fixture, so the header
// and layer lines are known beforehand. Tests export a body or collected lines, then look at the
// file twice: through ezdxf for its meaning and line by line for its exact text.
class DxfTest : public FacetExportTest {
protected:
    void SetUp() override {
        FacetExportTest::SetUp();
        view3d::WorldDisplay& w = view3d::world_display();
        // These limits come back as $EXTMIN and $EXTMAX in the header. The six numbers all differ,
        // so a swapped axis or a swapped corner would show.
        w.ModelMin = {-5.0, -6.0, -7.5};
        w.ModelMax = {105.0, 210.0, 8.25};
        // Pure green is colour number 3, the number the tests expect on the layer.
        graphics::drawing_state().current_colour = {0.0f, 1.0f, 0.0f, 0.0f};
    }
    // Gives one string for each line the script prints. The audit counts come first, so "audit 0
    // 0" as the first element means that ezdxf found no errors and had nothing to repair.
    std::vector<std::string> read_back(const std::string& path) {
        return oracle::lines_of(python(kReadDxf, "'" + path + "'"));
    }
    // A collected polyline of `points` (x, y, z each) in one colour per point.
    static void collect_line(const std::vector<double>& points, const std::vector<std::array<float, 3>>& colours) {
        // Each line takes two numbers in the table, its first point counted from 1 and its number
        // of points. After a line of three points, a line of two adds 4 and 2. The first point
        // comes from point_count, so that count may be raised only after the pair is written. A
        // negative first colour component marks a point without a colour.
        LineCollection& lines = line_collection();
        const auto n = static_cast<std::int32_t>(points.size() / 3);
        lines.lines.push_back(lines.point_count + 1);
        lines.lines.push_back(n);
        lines.points.insert(lines.points.end(), points.begin(), points.end());
        for (const auto& c : colours) lines.point_colours.insert(lines.point_colours.end(), c.begin(), c.end());
        lines.point_count += n;
        lines.line_count += 1;
    }
};

TEST_F(DxfTest, FacesOfOneDrawingReadBackWithTheirLayerAndCorners) {
    const std::string path = folder.file("pair.dxf");
    // With -1 a single call writes the whole drawing, from the header to EOF.
    export_body(path, two_triangles(), -1, "Ore body");
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    // A 3DFACE has four corners, so a triangle repeats its third one. The faces show None for
    // their colour because they carry none of their own; the layer holds it.
    EXPECT_EQ(read_back(path),
              (std::vector<std::string>{
                  "audit 0 0",
                  "layer Ore body 3",
                  "3DFACE Ore body None | 100.00 200.00 5.00 | 110.00 200.00 6.00 | 100.00 210.00 7.00 | 100.00 "
                  "210.00 7.00",
                  "3DFACE Ore body None | 100.00 210.00 7.00 | 110.00 200.00 6.00 | 110.00 210.00 8.50 | 110.00 "
                  "210.00 8.50",
              }));
    const std::vector<std::string> lines = lines_of(path);
    // The header section is 22 lines long, eleven pairs of group code and value. Its numbers have
    // two decimals and a trailing blank.
    const std::vector<std::string> header(lines.begin(), lines.begin() + 22);
    EXPECT_EQ(header, (std::vector<std::string>{"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", "-5.00 ",
                                                " 20", "-6.00 ", " 30", "-7.50 ", "  9", "$EXTMAX", " 10", "105.00 ",
                                                " 20", "210.00 ", " 30", "8.25 ", "  0", "ENDSEC"}));
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"  0", "ENDSEC", "  0", "EOF"}));
}

TEST_F(DxfTest, FourCornerFacesKeepTheirFourthCorner) {
    // The extension in capitals must select the same DXF form as the small letters do.
    const std::string path = folder.file("quads.DXF");
    export_body(path, two_quads(), -1, "Q");
    const std::vector<std::string> entities = read_back(path);
    // One audit line, one layer line and two faces: a quad stays a single 3DFACE here and is not
    // split into triangles.
    ASSERT_EQ(entities.size(), 4u);
    EXPECT_EQ(entities[2], "3DFACE Q None | 0.00 0.00 0.00 | 1.00 0.00 0.50 | 1.00 1.00 2.00 | 0.00 1.00 1.50");
    EXPECT_EQ(entities[3], "3DFACE Q None | 1.00 0.00 0.50 | 2.00 0.00 1.00 | 2.00 1.00 2.50 | 1.00 1.00 2.00");
}

TEST_F(DxfTest, PolylinesCarryAColourOnlyWhereItChanges) {
    const std::array<float, 3> red{1, 0, 0}, blue{0, 0, 1};
    // The polyline takes the colour of its first point, red as 1. The second point is red too and
    // gets no number; the third turns blue and gets 5.
    collect_line({0, 0, 0, 1.5, 2.5, -0.25, 3, 4, 5}, {red, red, blue});
    collect_line({10, 10, 10, 11, 11, 11}, {blue, blue});     // same as the last colour written
    collect_line({7, 7, 7}, {red});                           // one vertex: left out
    // The first point has no colour, so the polyline has none either, and the red of the second
    // point is written on its vertex as 1.
    collect_line({20, 0, 0, 21, 0, 0}, {{-1, 0, 0}, red});    // no colour of its own
    // A body without faces, so the entities in the file come from the collected lines alone.
    Body none;
    const std::string path = folder.file("lines.dxf");
    export_body(path, none, -1, "Lines");
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    EXPECT_EQ(read_back(path),
              (std::vector<std::string>{
                  "audit 0 0",
                  "layer Lines 3",
                  "POLYLINE Lines 1 | 0.00 0.00 0.00 None | 1.50 2.50 -0.25 None | 3.00 4.00 5.00 5",
                  "POLYLINE Lines 5 | 10.00 10.00 10.00 None | 11.00 11.00 11.00 None",
                  "POLYLINE Lines None | 20.00 0.00 0.00 None | 21.00 0.00 0.00 1",
              }));
    // Vertex coordinates in the general number form followed by a blank.
    const std::vector<std::string> lines = lines_of(path);
    // The second VERTEX of the file is the point (1.5, 2.5, -0.25) of the first polyline. The
    // eight lines after its name are the layer and the three coordinates. A positive number has a
    // leading blank, and -0.25 loses the zero before its point.
    const auto vertex = std::find(lines.begin(), lines.end(), "VERTEX");
    ASSERT_NE(vertex, lines.end());
    const auto second = std::find(vertex + 1, lines.end(), "VERTEX");
    EXPECT_EQ(std::vector<std::string>(second + 1, second + 9),
              (std::vector<std::string>{"  8", "Lines", " 10", " 1.5 ", " 20", " 2.5 ", " 30", "-.25 "}));
}

// A collected polyline that names points the collection does not hold is refused
// before the file is touched, whichever line it is.
TEST_F(DxfTest, CollectedLinesRunningPastTheirPointsAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> lines;  // first point (1-based) and count of each line
        std::int32_t line_count;
        std::int32_t points;              // points collected
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"the first line too long", {1, 5}, 1, 3, "collected line 1 runs past the collected points"},
        {"the first line starting at 0", {0, 2}, 1, 3, "collected line 1 runs past the collected points"},
        {"the second line too long", {1, 2, 3, 3}, 2, 4, "collected line 2 runs past the collected points"},
        {"a count of lines the table lacks", {1, 2}, 2, 3, "the collected lines are incomplete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineCollection& lines = line_collection();
        // Starting from an empty collection keeps the tables of one case out of the next.
        lines = LineCollection{};
        lines.lines = c.lines;
        lines.line_count = c.line_count;
        lines.point_count = c.points;
        // Points and colours are filled to fit the stated point count, which leaves the line table
        // as the one thing to refuse.
        lines.points.assign(3 * static_cast<std::size_t>(c.points), 1.0);
        lines.point_colours.assign(3 * static_cast<std::size_t>(c.points), -1.0f);
        // The file exists beforehand with known text. Finding that text afterwards shows that the
        // export was refused before the file was opened for writing.
        const std::string path = folder.write("lines.dxf", "good file");
        // Messages of the case before are dropped, since exactly one is expected from this export.
        ui->calls.clear();
        export_body(path, Body{}, -1, "Lines");
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(ui->messages()[0], "An error occurred while writing the facet file: " + c.reason);
        EXPECT_EQ(testsupport::TempDir::read(path), "good file");
    }
    // The collection outlives the loop, so the last bad table is removed here.
    line_collection() = LineCollection{};
}

TEST_F(DxfTest, ACombinedDrawingIsBuiltOverSeveralCalls) {
    const std::string path = folder.file("merged.dxf");
    // The fourth argument steers the combined drawing: 0 writes the opening part and leaves the
    // ENTITIES section open, 1 and 2 add faces to it, and -2 closes it. The calls have to come in
    // that order.
    export_body(path, Body{}, 0, "First");
    const std::vector<std::string> opened = lines_of(path);
    EXPECT_EQ(std::vector<std::string>(opened.end() - 4, opened.end()),
              (std::vector<std::string>{"  0", "SECTION", "  2", "ENTITIES"}));
    export_body(path, one_triangle(), 1, "First");
    export_body(path, two_triangles(), 2, "Second");
    // The closing call is given a body as well, yet the file may grow by the four closing lines
    // and nothing else.
    const std::string before_close = testsupport::TempDir::read(path);
    export_body(path, two_quads(), -2);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    EXPECT_EQ(testsupport::TempDir::read(path), before_close + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    const std::vector<std::string> entities = read_back(path);
    // The audit, one layer and three faces. Second does not appear among the layers, because the
    // layer table was written by the opening call, which knew the name First; the audit still
    // reports nothing.
    ASSERT_EQ(entities.size(), 5u);
    EXPECT_EQ(entities[0], "audit 0 0");
    EXPECT_EQ(entities[1], "layer First 3");
    // Fourteen characters reach just into the None of the colour, which checks the layer name and
    // the missing colour without the coordinates.
    EXPECT_EQ(entities[2].substr(0, 14), "3DFACE First N");
    EXPECT_EQ(entities[3].substr(0, 15), "3DFACE Second N");
    EXPECT_EQ(entities[4].substr(0, 15), "3DFACE Second N");
}

TEST_F(DxfTest, EmptyNameAndUnsetColour) {
    // A negative first component means that no colour is set. Group code 62 must then be missing
    // from the whole file, the layer entry included, while the named layer still gets its TABLES
    // section.
    graphics::drawing_state().current_colour = {-1.0f, 0.0f, 0.0f, 0.0f};
    export_body(folder.file("plain.dxf"), Body{}, -1, "Layer");
    std::vector<std::string> lines = lines_of(folder.file("plain.dxf"));
    EXPECT_EQ(std::find(lines.begin(), lines.end(), " 62"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TABLES"), lines.end());
    // With no name there is no TABLES section, and no entities make an empty ENTITIES section.
    export_body(folder.file("empty.dxf"), Body{}, -1, "");
    lines = lines_of(folder.file("empty.dxf"));
    // The 22 header lines are skipped; what follows is the rest of the file.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 22, lines.end()),
              (std::vector<std::string>{"  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"}));
    EXPECT_EQ(read_back(folder.file("empty.dxf")), std::vector<std::string>{"audit 0 0"});
    // A face on the empty layer has an empty layer line.
    export_body(folder.file("nameless.dxf"), one_triangle(), -1, "");
    lines = lines_of(folder.file("nameless.dxf"));
    const auto face = std::find(lines.begin(), lines.end(), "3DFACE");
    ASSERT_NE(face, lines.end());
    EXPECT_EQ(*(face + 1), "  8");
    EXPECT_EQ(*(face + 2), "");
    // ezdxf accepts the empty layer name, which shows as two blanks in a row in the printed line.
    EXPECT_EQ(read_back(folder.file("nameless.dxf")),
              (std::vector<std::string>{"audit 0 0", "3DFACE  None | 0.00 0.00 0.00 | 10.00 0.00 1.00 | 0.00 20.00 "
                                                     "-2.50 | 0.00 20.00 -2.50"}));
}

} // namespace
