// The GOCAD TSurf export: objects appended one after another and parsed back
// object by object (vertices, triangles, property values), the header block of
// one object line by line, and the property texts with and without names.
#include "app/modelfiles/OpenGL_binary_models_tsurf.h"

#include <sstream>

#include "app/items/OpenGL_display_list_items.h"
#include "app/modelfiles/tests/FacetExportFixtures.h"
#include "app/scene/DrawingState.h"

namespace {

using namespace facetfixture;

// One TSurf object as read back.
struct TSurfObject {
    // The counts start at -1, which no count line is expected to give, so an object whose "#No
    // Points" or "#No Faces" line is absent can be told from one that declares 0. Each PVRTX line
    // adds one entry to both vertices and values, which keeps the two lists parallel.
    std::string name;
    int declared_points = -1;
    int declared_faces = -1;
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::string> values;  // the text after z
    std::vector<std::array<int, 3>> triangles;
    bool ended = false;
};

// A start line opens a new object and every later line belongs to the last one opened, so appended
// objects separate without looking for END. Lines that match no branch are passed over; the header
// test compares those texts in full.
std::vector<TSurfObject> parse_tsurf(const std::vector<std::string>& lines) {
    std::vector<TSurfObject> objects;
    for (const std::string& line : lines) {
        if (line == "GOCAD TSurf 1.0") {
            objects.emplace_back();
            continue;
        }
        // back() on an empty vector is undefined, so stray text before the first start line is
        // reported as a failure and skipped.
        if (objects.empty()) {
            ADD_FAILURE() << "text before the first object: " << line;
            continue;
        }
        TSurfObject& o = objects.back();
        std::istringstream in(line);
        std::string word;
        in >> word;
        // Only the first "name: " line counts: the property class header further down writes one
        // too ("name: sus"), and without the empty() check it would replace the object's name.
        if (line.rfind("name: ", 0) == 0 && o.name.empty()) {
            o.name = line.substr(6);
        } else if (line.rfind("#No Points: ", 0) == 0) {
            o.declared_points = std::stoi(line.substr(12));
        } else if (line.rfind("#No Faces: ", 0) == 0) {
            o.declared_faces = std::stoi(line.substr(11));
        } else if (word == "PVRTX") {
            int id = 0;
            std::array<double, 3> xyz{};
            in >> id >> xyz[0] >> xyz[1] >> xyz[2];
            // Checked before the vertex is stored, so the first line of each object must carry 0 +
            // 1 = 1 and the numbers must run on without gaps.
            EXPECT_EQ(id, static_cast<int>(o.vertices.size()) + 1) << line;
            o.vertices.push_back(xyz);
            std::string value;
            // Takes the rest of the line as it stands, leading blank included: "... 0.0000 .5"
            // gives " .5". Expected values therefore begin with a blank.
            std::getline(in, value);
            o.values.push_back(value);
        } else if (word == "TRGL") {
            std::array<int, 3> t{};
            in >> t[0] >> t[1] >> t[2];
            o.triangles.push_back(t);
        } else if (word == "END") {
            // The whole word is compared, so END_ORIGINAL_COORDINATE_SYSTEM in the header does not
            // mark the object as ended.
            o.ended = true;
        }
    }
    return objects;
}

class TSurfTest : public FacetExportTest {
protected:
    void SetUp() override {
        FacetExportTest::SetUp();
        // The first three components come back in the header test as "*solid*color:1 1.0000 0.5000
        // 0.2500"; changing them here means changing that line.
        graphics::drawing_state().current_colour = {1.0f, 0.5f, 0.25f, 0.0f};
    }
};

TEST_F(TSurfTest, ObjectsAreAppendedAndReadBack) {
    const std::string path = folder.file("model.ts");
    const Body first = two_triangles();
    const Body second = two_quads();
    export_body(path, first, -1, "First", 0, "density", 2.65f, "den");
    // Same path as the call before: the second object must land behind the first, not overwrite
    // it.
    export_body(path, second, 1, "Second");
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    const std::vector<TSurfObject> objects = parse_tsurf(lines_of(path));
    ASSERT_EQ(objects.size(), 2u);
    for (int o = 0; o < 2; ++o) {
        const Body& body = o == 0 ? first : second;
        const TSurfObject& read = objects[static_cast<std::size_t>(o)];
        SCOPED_TRACE(read.name);
        EXPECT_EQ(read.name, o == 0 ? "First" : "Second");
        EXPECT_TRUE(read.ended);
        EXPECT_EQ(read.declared_points, body.vertex_count());
        // Compared with the triangles read, not with face_count(), because a quad is written as
        // two triangles: two quads declare 4.
        EXPECT_EQ(read.declared_faces, static_cast<int>(read.triangles.size()));
        ASSERT_EQ(read.vertices.size(), static_cast<std::size_t>(body.vertex_count()));
        // The comparison is exact, so fixture coordinates have to survive being written with four
        // decimals. The size assertion above keeps the indexing in range.
        for (int v = 0; v < body.vertex_count(); ++v)
            for (int a = 0; a < 3; ++a) EXPECT_EQ(read.vertices[v][a], body.vertices[3 * v + a]);
        // Triangles count from 1 in every object; quads give (a b c) and (a c d).
        std::vector<std::array<int, 3>> expected;
        for (int f = 0; f < body.face_count(); ++f) {
            // The corners lie in one flat list, rows to a face, counted from 0: with rows = 4,
            // corner 2 of face 1 is entry 1 * 4 + 2 = 6.
            const auto at = [&](int c) { return body.faces[static_cast<std::size_t>(f * body.rows + c)] + 1; };
            expected.push_back({at(0), at(1), at(2)});
            if (body.rows == 4) expected.push_back({at(0), at(2), at(3)});
        }
        EXPECT_EQ(read.triangles, expected);
        for (const std::string& value : read.values) EXPECT_EQ(value, o == 0 ? " 2.65" : " -1");
    }
    EXPECT_EQ(objects[1].declared_faces, 4);
}

TEST_F(TSurfTest, HeaderLinesOfAnObjectWithAPropertyCode) {
    // The extension is in capitals here, and the export has to take it without a message, as it
    // does ".ts".
    const std::string path = folder.file("one.TS");
    export_body(path, one_triangle(), -1, "Dyke", 0, "susceptibility", 0.5f, "sus");
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    const std::vector<std::string> lines = lines_of(path);
    const std::vector<std::string> expected = {
        "GOCAD TSurf 1.0",
        "HEADER {",
        "name: Dyke",
        "*painted:",
        "*painted*variable:",
        "ivolmap:false",
        "imap:false",
        "*solid*color:1 1.0000 0.5000 0.2500",
        "*mesh:false",
        "*border:false",
        "#No Points: 3",
        "#No Faces: 1",
        "}",
        "GOCAD_ORIGINAL_COORDINATE_SYSTEM",
        "NAME Default",
        "AXIS_NAME \"X\" \"Y\" \"Z\"",
        "AXIS_UNIT \"m\" \"m\" \"m\"",
        "ZPOSITIVE Elevation",
        "END_ORIGINAL_COORDINATE_SYSTEM",
        "GEOLOGICAL_FEATURE Dyke",
        "GEOLOGICAL_TYPE top",
        "PROPERTIES susceptibility",
        "PROP_LEGAL_RANGES **none**  **none**",
        "NO_DATA_VALUES -99999",
        "PROPERTY_CLASSES sus",
        "PROPERTY_KINDS unknown",
        "PROPERTY_SUBCLASSES QUANTITY Float",
        "ESIZES 1",
        "UNITS None",
        "PROPERTY_CLASS_HEADER Z {",
        "is_z:on",
        "}",
        "PROPERTY_CLASS_HEADER sus {",
        "pclip:99",
        "low_clip:-1",
        "high_clip:1",
        "*colormap*nodata:true",
        "colormap: Rainbow",
        "name: sus",
        "}",
        "TFACE",
        "PVRTX 1 0.0000 0.0000 0.0000 .5",
        "PVRTX 2 10.0000 0.0000 1.0000 .5",
        "PVRTX 3 0.0000 20.0000 -2.5000 .5",
        "TRGL 1 2 3",
        "END",
    };
    // Comparing whole vectors also fixes the order and number of lines, so an extra line in the
    // export fails here.
    EXPECT_EQ(lines, expected);
}

TEST_F(TSurfTest, PropertyTextsWithoutNameOrCodeAndPerVertexValues) {
    ThreeD_Graphic_Item& item = itemstest::make_item(5, "Surface", 0);
    item.ItemTextureIndex = OpenGL_display_list::allocate_texture_slot();
    // The slot has to be allocated first, as its index picks the entry. The reference makes the
    // edits below reach the table itself, where the export finds the range through item 5.
    TextureStyle& style = OpenGL_display_list::texture_style_table()[static_cast<std::size_t>(item.ItemTextureIndex)];
    style.Kind = TextureStyle::kColourTexture;
    style.ValueMin = 10;
    style.ValueMax = 20;
    Body body = one_triangle();
    // One fraction of the style's range per vertex: 0.25 becomes 10 + 0.25 * (20 - 10) = 12.5 and
    // 1.0 becomes 20.
    body.values = {0.25f, 0.0f, 1.0f};
    const std::string path = folder.file("values.ts");
    // The empty property name comes out as "sus_inverted" and the empty code as "test_sus". The
    // constant -1 gives way to the per-vertex values.
    export_body(path, body, -1, "Surface", 5, "", -1.0f, "");
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    const std::vector<std::string> lines = lines_of(path);
    for (const std::string& expected : {"PROPERTIES sus_inverted", "PROPERTY_CLASSES test_sus",
                                        "PROPERTY_CLASS_HEADER test_sus {", "name: test_sus",
                                        "PVRTX 1 0.0000 0.0000 0.0000 12.5000", "PVRTX 3 0.0000 20.0000 -2.5000 20.0000"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;

    // No values and no property name: every vertex ends in " -1".
    body.values.clear();
    // Each further body gets a file of its own, since an export to values.ts would be appended to
    // the object already there.
    export_body(folder.file("plain.ts"), body, -1, "Plain");
    for (const TSurfObject& o : parse_tsurf(lines_of(folder.file("plain.ts"))))
        for (const std::string& value : o.values) EXPECT_EQ(value, " -1");

    // An empty body: the header, TFACE and END with counts 0.
    export_body(folder.file("empty.ts"), Body{}, -1, "Empty");
    const std::vector<TSurfObject> empty = parse_tsurf(lines_of(folder.file("empty.ts")));
    ASSERT_EQ(empty.size(), 1u);
    // A 0 here shows that the count line was written, as the parser leaves -1 without it.
    EXPECT_EQ(empty[0].declared_points, 0);
    EXPECT_EQ(empty[0].declared_faces, 0);
    EXPECT_TRUE(empty[0].ended);
}

} // namespace
