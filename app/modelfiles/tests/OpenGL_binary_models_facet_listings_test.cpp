// The ASC, XYZ, M and corner-coordinate listings: parsed back by a small reader
// and compared with the body, plus the header lines and edge cases of each form.
#include "app/modelfiles/OpenGL_binary_models_facet_listings.h"

#include <sstream>

#include "app/items/OpenGL_display_list_items.h"
#include "app/modelfiles/tests/FacetExportFixtures.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MeshBuffer.h"

namespace {

using namespace facetfixture;

// The numbers of a line after its `prefix`, separated by ", " or blanks.
std::vector<double> numbers_after(const std::string& line, const std::string& prefix) {
    // Looks for the prefix at position 0 only. This is an EXPECT because an ASSERT cannot be used
    // in a function that returns a value, so a wrong prefix is reported and parsing goes on.
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    std::string rest = line.substr(prefix.size());
    std::replace(rest.begin(), rest.end(), ',', ' ');
    std::istringstream in(rest);
    std::vector<double> values;
    // Reading stops at the first text that is not a number, so a damaged line gives a shorter
    // list. Callers notice this by comparing the list or its size.
    for (double v; in >> v;) values.push_back(v);
    return values;
}

class ListingTest : public FacetExportTest {};

TEST_F(ListingTest, AscListsHeaderVerticesAndTrianglesOfQuads) {
    // The first three components give the Colour line and the fourth gives the Transparency line.
    graphics::drawing_state().current_colour = {1.0f, 0.5f, 0.0f, 0.0f};
    const Body body = two_quads();
    const std::string path = folder.file("body.asc");
    export_body(path, body, -1, "Ore body");
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    const std::vector<std::string> lines = lines_of(path);
    // Six header lines, six vertices and four triangles, as each of the two quads is split in two.
    ASSERT_EQ(lines.size(), 6u + 6 + 4);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
              (std::vector<std::string>{"Name: Ore body", "Corners per face: 3", "Colour: 1.0000 0.5000 0.0000",
                                        "Transparency: 0.0000", "No Points: 6", "No Faces: 4"}));
    for (int v = 0; v < 6; ++v) {
        const std::vector<double> xyz = numbers_after(lines[6 + v], "Vertex: ");
        EXPECT_EQ(xyz, std::vector<double>(body.vertices.begin() + 3 * v, body.vertices.begin() + 3 * v + 3));
    }
    // Vertex numbers start at 1. The quad 1, 2, 5, 4 is cut along the diagonal from its first to
    // its third corner, giving 1, 2, 5 and 1, 5, 4.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 12, lines.end()),
              (std::vector<std::string>{"Index : 1, 2, 5", "Index : 1, 5, 4", "Index : 2, 3, 6", "Index : 2, 6, 5"}));
}

TEST_F(ListingTest, AscEdgeCases) {
    Body body = one_triangle();
    body.vertices[0] = -1.5;
    body.vertices[2] = 12.25;
    // Without faces the header and the three vertices remain, nine lines in all, and the face
    // count is written as 0.
    body.faces.clear();
    const std::string path = folder.file("points.ASC");
    export_body(path, body, -1, "");
    const std::vector<std::string> lines = lines_of(path);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Name: ");
    EXPECT_EQ(lines[5], "No Faces: 0");
    EXPECT_EQ(lines[6], "Vertex: -1.5000, 0.0000, 12.2500");
}

TEST_F(ListingTest, MListsVerticesThenFacesNumberedPerFace) {
    const Body body = two_quads();
    const std::string path = folder.file("body.m");
    export_body(path, body);
    const std::vector<std::string> lines = lines_of(path);
    ASSERT_EQ(lines.size(), 6u + 4);
    for (int v = 0; v < 6; ++v) {
        // The prefix ends before the vertex number, so four values come back: the number, counted
        // from 1, and then x, y and z.
        const std::vector<double> values = numbers_after(lines[static_cast<std::size_t>(v)], "Vertex ");
        ASSERT_EQ(values.size(), 4u);
        EXPECT_EQ(values[0], v + 1);
        EXPECT_EQ(std::vector<double>(values.begin() + 1, values.end()),
                  std::vector<double>(body.vertices.begin() + 3 * v, body.vertices.begin() + 3 * v + 3));
    }
    // The number after Face is that of the face in the body, not of the triangle, so both halves
    // of a quad carry the same one. The corners follow it, counted from 1.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()),
              (std::vector<std::string>{"Face 1, 1, 2, 5", "Face 1, 1, 5, 4", "Face 2, 2, 3, 6", "Face 2, 2, 6, 5"}));

    // An empty body gives an empty listing.
    export_body(folder.file("none.m"), Body{{}, {}, 3, {}});
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    EXPECT_TRUE(lines_of(folder.file("none.m")).empty());
}

TEST_F(ListingTest, CornerListingHasNineNumbersPerTriangle) {
    for (const Body& body : {two_triangles(), two_quads()}) {
        // The triangles go to a name without an extension and the quads to one ending in .tri;
        // both must give the corner listing.
        const std::string path = folder.file(body.rows == 4 ? "quads.tri" : "pair");
        export_body(path, body);
        ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
        const std::vector<std::string> lines = lines_of(path);
        const int per_face = body.rows == 4 ? 2 : 1;
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(body.face_count() * per_face));
        for (std::size_t l = 0; l < lines.size(); ++l) {
            // A blank follows the last number of a line too.
            EXPECT_EQ(lines[l].back(), ' ');
            const std::vector<double> values = numbers_after(lines[l], "");
            ASSERT_EQ(values.size(), 9u);
            const int f = static_cast<int>(l) / per_face;
            const bool second = per_face == 2 && l % 2 == 1;
            const int corners[3] = {0, second ? 2 : 1, second ? 3 : 2};
            for (int k = 0; k < 3; ++k) {
                const int v = body.faces[static_cast<std::size_t>(f * body.rows + corners[k])];
                for (int a = 0; a < 3; ++a) EXPECT_EQ(values[3 * k + a], body.vertices[3 * v + a]);
            }
        }
    }
}

TEST_F(ListingTest, XyzListsPointsWithValuesOnlyForColourTextures) {
    // The item coloured through a colour texture of values 10 to 20.
    ThreeD_Graphic_Item& item = itemstest::make_item(5, "Surface", 0);
    // The value column depends on the texture style the item points to. The style is held by
    // reference, so changing its Kind further down changes what the next export sees.
    item.ItemTextureIndex = OpenGL_display_list::allocate_texture_slot();
    TextureStyle& style = OpenGL_display_list::texture_style_table()[static_cast<std::size_t>(item.ItemTextureIndex)];
    style.Kind = TextureStyle::kColourTexture;
    style.ValueMin = 10;
    style.ValueMax = 20;
    Body body = one_triangle();
    body.values = {0.5f, 0.0f, 1.0f};

    // The last argument is the slot of the item. A body value is a fraction of the style's range:
    // 0.5 gives 10 + 0.5 * (20 - 10) = 15, 0 gives 10 and 1 gives 20.
    export_body(folder.file("valued.xyz"), body, -1, "Surface", 5);
    EXPECT_EQ(lines_of(folder.file("valued.xyz")),
              (std::vector<std::string>{"1, 0.0000, 0.0000, 0.0000, 15.0000", "2, 10.0000, 0.0000, 1.0000, 10.0000",
                                        "3, 0.0000, 20.0000, -2.5000, 20.0000"}));

    // An image texture, or no item: no value column.
    style.Kind = TextureStyle::kImageTexture;
    export_body(folder.file("image.xyz"), body, -1, "Surface", 5);
    EXPECT_EQ(lines_of(folder.file("image.xyz"))[0], "1, 0.0000, 0.0000, 0.0000");
    // The colour texture is put back before slot 0 is passed, so the missing column can come from
    // nothing but the missing item.
    style.Kind = TextureStyle::kColourTexture;
    export_body(folder.file("free.xyz"), body, -1, "Surface", 0);
    EXPECT_EQ(lines_of(folder.file("free.xyz"))[0], "1, 0.0000, 0.0000, 0.0000");
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
}

TEST_F(ListingTest, XyzWithoutFacesListsTheCollectedLinePoints) {
    LineCollection& lines = line_collection();
    // Three points in one line, as many as the body has vertices. The coordinates differ from the
    // body's, so the listing shows which of the two tables was read.
    lines.points = {1.0, 2.0, 3.0, 4.5, 5.5, 6.5, 7.0, 8.0, 9.0};
    lines.point_colours.assign(9, 0.0f);
    lines.lines = {1, 3};
    lines.point_count = 3;
    lines.line_count = 1;
    Body body = one_triangle();  // vertices that must not be listed
    body.faces.clear();
    export_body(folder.file("line.xyz"), body);
    EXPECT_EQ(lines_of(folder.file("line.xyz")),
              (std::vector<std::string>{"1, 1.0000, 2.0000, 3.0000", "2, 4.5000, 5.5000, 6.5000",
                                        "3, 7.0000, 8.0000, 9.0000"}));

    // More points asked for than were collected: refused, nothing written.
    body.vertices.insert(body.vertices.end(), {0, 0, 0});
    export_body(folder.file("short.xyz"), body);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while writing the facet file: ", 0), 0u);
    // The file did not exist before, so its absence shows that the refusal came before anything
    // was created.
    EXPECT_FALSE(std::filesystem::exists(folder.file("short.xyz")));

    // The listing reads no face table, and lists the lines without the body's
    // vertices: neither an empty vertex table beside the lines nor a face naming
    // a vertex the body lacks is a reason to refuse it.
    ui->calls.clear();
    std::int32_t objects = 0, base = 0;
    // Called directly, because this case needs a point count of 3 beside an empty vertex table,
    // and export_body takes a whole Body.
    OpenGL_binary_models::export_facets(folder.file("bare.xyz"), 0, "Body", 3, 0,
                                        OpenGL_binary_models::FaceTable{{}, 3}, {}, 0, {}, -1, "", -1.0f, "",
                                        objects, base);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(lines_of(folder.file("bare.xyz")).size(), 3u);
    Body named_beyond = one_triangle();
    // The body has vertices 0 to 2, so index 9 names none of them; the export must still give its
    // three lines without a message.
    named_beyond.faces[2] = 9;
    export_body(folder.file("faces.xyz"), named_beyond);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(lines_of(folder.file("faces.xyz")).size(), 3u);
}

} // namespace
