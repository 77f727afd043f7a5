// The STR/TIN and STR/DTM pairs: exact lines of the small cases, a combined pair
// of two objects parsed back (the terrain file's vertex numbers must name the
// string file's vertex lines), and pairs that are never left half written.
#include "app/modelfiles/OpenGL_binary_models_terrain.h"

#include <sstream>

#include "app/modelfiles/tests/FacetExportFixtures.h"

namespace {

using namespace facetfixture;

// Comma-separated fields of a line, blanks trimmed.
std::vector<std::string> fields(const std::string& line) {
    // std::getline gives no field after a final comma, so "1, 1, 2, 3,0,0,0," yields seven fields,
    // not eight.
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
        const auto first = field.find_first_not_of(' ');
        const auto last = field.find_last_not_of(' ');
        // A field of blanks alone has no first non-blank position, and substr from npos would
        // throw, so it is stored as an empty string.
        out.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
    }
    return out;
}

class TerrainTest : public FacetExportTest {};

TEST_F(TerrainTest, StrWritesPointsAndATinFileBeside) {
    const Body body = two_quads();
    const std::string path = folder.file("pts.str");
    export_body(path, body);
    // The text after << is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    const std::vector<std::string> points = lines_of(path);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points[1], "2, 1.0000, 0.0000, 0.5000");
    for (std::size_t v = 0; v < points.size(); ++v) {
        const std::vector<std::string> f = fields(points[v]);
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(std::stoi(f[0]), static_cast<int>(v) + 1);
        // Exact equality holds only while the fixture's coordinates fit the four decimals written;
        // a coordinate such as 0.00005 would need a tolerance.
        for (int a = 0; a < 3; ++a) EXPECT_EQ(std::stod(f[static_cast<std::size_t>(a) + 1]), body.vertices[3 * v + a]);
    }
    // The first number is the face, counted from 1 and repeated for both halves of a split quad.
    // Face 1 with corners 1, 2, 5, 4 is cut from its first to its third corner into 1-2-5 and
    // 1-5-4.
    EXPECT_EQ(lines_of(folder.file("pts.tin")),
              (std::vector<std::string>{"1, 1, 2, 5", "1, 1, 5, 4", "2, 2, 3, 6", "2, 2, 6, 5"}));
}

TEST_F(TerrainTest, OneObjectDtmPair) {
    const std::string path = folder.file("site.dtm");
    export_body(path, one_triangle());
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    // String records hold y before x: the vertex (10, 0, 1) becomes "1, 0.000, 10.000, 1.000,".
    // The leading number is 0 for the vertex at the origin and 1 for the others.
    EXPECT_EQ(lines_of(folder.file("site.str")),
              (std::vector<std::string>{"site", "0,0.000,0.000,0.000,0.000,0.000,0.000", "0, 0.000, 0.000, 0.000,",
                                        "1, 0.000, 10.000, 1.000,", "1, 20.000, 0.000, -2.500,", "0,0,0,0.0,",
                                        "0,0,0,0.0, END"}));
    EXPECT_EQ(lines_of(path), (std::vector<std::string>{"site.str", "0, 0.000, 0.000, 0.000, END", "OBJECT, 1, ",
                                                        "TRISOLATION, 1,", "1, 1, 2, 3,0,0,0,", "END"}));
    EXPECT_EQ(object_count, 1);
    // The base is the count of vertices written so far, which is the offset for the vertex numbers
    // of a following object.
    EXPECT_EQ(vertex_base, 3);

    // No faces: the terrain file's header and END only. The pair is named by
    // the base name and the two extensions in lower case.
    Body points = one_triangle();
    points.faces.clear();
    export_body(folder.file("bare.DTM"), points);
    EXPECT_TRUE(std::filesystem::exists(folder.file("bare.str")));
    // Without triangles the OBJECT and TRISOLATION lines are left out too.
    EXPECT_EQ(lines_of(folder.file("bare.dtm")),
              (std::vector<std::string>{"bare.str", "0, 0.000, 0.000, 0.000, END", "END"}));
}

TEST_F(TerrainTest, VerticesNearTheOriginAreNullRecordsAndQuadsSplit) {
    Body body = two_quads();
    // At three decimals y would still print as -0.001, so the zeros expected below show that a
    // vertex this close to the origin is written as a null record and not merely rounded.
    body.vertices[0] = 0.0004;
    body.vertices[1] = -0.001;
    body.vertices[2] = 0.0;
    export_body(folder.file("q.dtm"), body);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    EXPECT_EQ(lines_of(folder.file("q.str"))[2], "0, 0.000, 0.000, 0.000,");
    const std::vector<std::string> terrain = lines_of(folder.file("q.dtm"));
    // The first four lines are the string file's name, the zero line, OBJECT and TRISOLATION. The
    // quad 1, 2, 5, 4 is cut along 1-5 as in the TIN file, but each half runs the other way round
    // (2-1-5 and 5-1-4), and the first number counts triangles, not faces. Vertex 1 is still named
    // although its record is null.
    EXPECT_EQ(std::vector<std::string>(terrain.begin() + 4, terrain.end()),
              (std::vector<std::string>{"1, 2, 1, 5,0,0,0,", "2, 5, 1, 4,0,0,0,", "3, 3, 2, 6,0,0,0,",
                                        "4, 6, 2, 5,0,0,0,", "END"}));
}

TEST_F(TerrainTest, ACombinedPairOfTwoObjectsReadsBack) {
    const std::string path = folder.file("combined.dtm");
    const Body first = one_triangle();
    const Body second = two_triangles();
    // Mode 0 starts the pair, each call with mode 1 appends an object, and -2 writes the closing
    // lines. The first and last calls pass an empty body and do not count as objects.
    export_body(path, Body{}, 0);
    export_body(path, first, 1, "First");
    export_body(path, second, 1, "Second");
    export_body(path, Body{}, -2);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    EXPECT_EQ(object_count, 2);
    // Three vertices of the first body plus four of the second; the closing call leaves the
    // counters as they are.
    EXPECT_EQ(vertex_base, 7);

    // The string file's vertices in order (a null record keeps its place).
    const std::vector<std::string> str = lines_of(folder.file("combined.str"));
    // Stops the test before the index from the end and the loop below could run out of range.
    ASSERT_GE(str.size(), 4u);
    EXPECT_EQ(str[0], "combined");
    EXPECT_EQ(str[str.size() - 2], "0,0,0,0.0,");
    EXPECT_EQ(str.back(), "0,0,0,0.0, END");
    std::vector<std::array<double, 3>> vertices;
    // Skips the two heading lines and the two end records, leaving one line for each vertex.
    for (std::size_t l = 2; l + 2 < str.size(); ++l) {
        const std::vector<std::string> f = fields(str[l]);
        ASSERT_GE(f.size(), 4u) << str[l];
        vertices.push_back({std::stod(f[2]), std::stod(f[1]), std::stod(f[3])});  // y before x
    }
    ASSERT_EQ(vertices.size(), 7u);

    // Every object's triangles name the string file's vertices of that object.
    const std::vector<std::string> dtm = lines_of(path);
    EXPECT_EQ(std::vector<std::string>(dtm.begin(), dtm.begin() + 2),
              (std::vector<std::string>{"combined.str", "0, 0.000, 0.000, 0.000, END"}));
    EXPECT_EQ(dtm.back(), "END");
    std::vector<const Body*> bodies;
    std::vector<std::vector<std::array<int, 3>>> triangles;
    for (std::size_t l = 2; l + 1 < dtm.size(); ++l) {
        const std::vector<std::string> f = fields(dtm[l]);
        if (f[0] == "OBJECT") {
            EXPECT_EQ(dtm[l], "OBJECT, " + std::to_string(triangles.size() + 1) + ",");
            EXPECT_EQ(dtm[l + 1], "TRISOLATION, 1,");
            triangles.emplace_back();
            // Steps over the TRISOLATION line, which was checked together with its OBJECT line.
            ++l;
            continue;
        }
        ASSERT_EQ(f.size(), 7u) << dtm[l];  // number, three vertices, 0, 0, 0
        // Triangle numbers start again at 1 in each object, while vertex numbers run on through
        // the whole pair.
        EXPECT_EQ(std::stoul(f[0]), triangles.back().size() + 1);
        triangles.back().push_back({std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])});
    }
    ASSERT_EQ(triangles.size(), 2u);
    // Counts the vertices of the objects before the current one. For the second object it is 3, so
    // its vertex 0 must appear as number 3 + 0 + 1 = 4.
    int base = 0;
    for (int o = 0; o < 2; ++o) {
        const Body& body = o == 0 ? first : second;
        ASSERT_EQ(triangles[o].size(), static_cast<std::size_t>(body.face_count()));
        for (int t = 0; t < body.face_count(); ++t) {
            for (int k = 0; k < 3; ++k) {
                const int number = triangles[o][t][k];
                const int own = body.faces[static_cast<std::size_t>(3 * t + k)];
                EXPECT_EQ(number, base + own + 1);
                // The string file keeps three decimals, so a coordinate read back may be off by
                // half of 0.001.
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(vertices[static_cast<std::size_t>(number - 1)][a], body.vertices[3 * own + a], 5e-4);
            }
        }
        base += body.vertex_count();
    }
}

TEST_F(TerrainTest, AFailedObjectLeavesTheCombinedPairAsItWas) {
    const std::string path = folder.file("combined.dtm");
    export_body(path, Body{}, 0);
    export_body(path, one_triangle(), 1);
    const std::string str_before = testsupport::TempDir::read(folder.file("combined.str"));
    const std::string dtm_before = testsupport::TempDir::read(path);
    Body bad = two_triangles();
    // Faces are flat triples, so index 4 is the second corner of the second face. The body has
    // vertices 0 to 3, which makes 4 the first number out of range.
    bad.faces[4] = 4;  // a vertex the body does not have
    export_body(path, bad, 1);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0],
              "An error occurred while writing the facet file: corner 2 of face 2 names vertex 4 of a body of 4 "
              "vertices");
    EXPECT_EQ(testsupport::TempDir::read(folder.file("combined.str")), str_before);
    EXPECT_EQ(testsupport::TempDir::read(path), dtm_before);
    // The counters must stay with the files: had the base moved on, the next object's triangles
    // would name the wrong vertex lines.
    EXPECT_EQ(object_count, 1);
    EXPECT_EQ(vertex_base, 3);
    // The listing also shows that no temporary file is left behind.
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"combined.dtm", "combined.str"}));
}

// The triangle file cannot be written (its name is taken by a folder): the point
// file is not replaced either.
TEST_F(TerrainTest, NoHalfOfAPairIsWritten) {
    const std::string path = folder.write("pts.str", "earlier points\r\n");
    std::filesystem::create_directory(folder.path() / "pts.tin");
    // A file inside matters because std::filesystem::remove deletes an empty folder but fails on
    // one with contents.
    folder.write("pts.tin/keep", "x");
    export_body(path, one_triangle());
    ASSERT_EQ(ui->messages().size(), 1u);
    // Compares only the start of the message; the reason that follows is left open.
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while writing the facet file: ", 0), 0u);
    EXPECT_EQ(testsupport::TempDir::read(path), "earlier points\r\n");
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"pts.str", "pts.tin"}));
}

TEST_F(TerrainTest, APathWithoutAFolderWritesThePairInTheCurrentFolder) {
    testsupport::ScopedCurrentFolder here(folder.path());
    export_body("plain.dtm", one_triangle());
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"plain.dtm", "plain.str"}));
}

} // namespace
