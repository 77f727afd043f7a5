// The facet export driver: which writer an extension reaches, the corners per
// face, the checks made before anything is written and the one error report, and
// files that are never left half written.
#include "app/modelfiles/OpenGL_binary_models_facets.h"

#include "app/modelfiles/tests/FacetExportFixtures.h"
#include "app/scene/DrawingState.h"
#include "testsupport/FileSizeLimit.h"

namespace {

using namespace facetfixture;
using OpenGL_binary_models::corners_per_face;
using OpenGL_binary_models::FaceTable;

class FacetDriverTest : public FacetExportTest {};

// The first bytes each writer puts in its file tell which writer ran.
TEST_F(FacetDriverTest, TheExtensionChoosesTheWriterWhateverItsCase) {
    struct Case {
        const char* file;
        const char* written;  // the file the writer makes (for pairs, the one checked)
        std::string start;
    };
    const std::vector<Case> cases = {
        {"a.00t", "a.00t", "_a.00t"},
        {"b.Bt2", "b.Bt2", "GEMCOM SOFTWARE"},
        {"c.asc", "c.asc", "Name: Body\r\n"},
        {"d.STR", "d.tin", "1, 1, 2, 3\r\n"},
        {"e.dtm", "e.str", "e\r\n0,0.000"},
        {"f.ts", "f.ts", "GOCAD TSurf 1.0\r\n"},
        {"g.dxf", "g.dxf", "  0\r\nSECTION\r\n"},
        {"h.xyz", "h.xyz", "1, 0.0000, 0.0000, 0.0000\r\n"},
        {"i.M", "i.M", "Vertex 1, 0.0000"},
        {"j.tri", "j.tri", "0.0000 0.0000 0.0000 10.0000 "},
        {"k", "k", "0.0000 0.0000 0.0000 10.0000 "},
        {"l.txt", "l.txt", "0.0000 0.0000 0.0000 10.0000 "},
        {"dir.d/m", "dir.d/m", "0.0000 0.0000 0.0000 10.0000 "},
    };
    std::filesystem::create_directory(folder.path() / "dir.d");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        export_body(folder.file(c.file), one_triangle());
        EXPECT_EQ(testsupport::TempDir::read(folder.file(c.written)).substr(0, c.start.size()), c.start);
    }
    EXPECT_TRUE(ui->messages().empty()) << ui->messages().front();
}

TEST_F(FacetDriverTest, CornersPerFace) {
    const std::vector<std::int32_t> quads(8, 0);
    const FaceTable four{quads, 4};
    const FaceTable unset{{}, 4};
    EXPECT_EQ(corners_per_face(-1, 2, four), 4);
    EXPECT_EQ(corners_per_face(1, 2, four), 4);
    EXPECT_EQ(corners_per_face(0, 2, four), 3);
    EXPECT_EQ(corners_per_face(-2, 2, four), 3);
    EXPECT_EQ(corners_per_face(-1, 0, unset), 3);
    EXPECT_EQ(corners_per_face(-1, -3, unset), 3);
    EXPECT_EQ(corners_per_face(-1, 2, FaceTable{quads, 3}), 3);
}

// A writer that ignores the modes, called with mode 0 and a table of four
// corners, writes each face as a triangle of its first three corners.
TEST_F(FacetDriverTest, OpeningAndClosingCallsTreatFacesAsTriangles) {
    export_body(folder.file("open.m"), two_quads(), 0);
    const std::vector<std::string> lines = lines_of(folder.file("open.m"));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()),
              (std::vector<std::string>{"Face 1, 1, 2, 5", "Face 2, 2, 3, 6"}));
    // No faces: the table is never read, even when it is not there at all.
    Body points = one_triangle();
    points.faces.clear();
    points.rows = 7;
    export_body(folder.file("points.asc"), points);
    EXPECT_TRUE(ui->messages().empty()) << ui->messages().front();
    EXPECT_EQ(lines_of(folder.file("points.asc"))[5], "No Faces: 0");
}

// Bad bodies are refused with one message before any file is touched: an
// existing file keeps its content and no temporary file stays behind.
TEST_F(FacetDriverTest, BadBodiesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        Body body;
        std::string reason;
    };
    Body out_of_range = two_triangles();
    out_of_range.faces[5] = 9;
    Body negative = one_triangle();
    negative.faces[0] = -1;
    Body short_table = two_triangles();
    short_table.faces.resize(4);  // face 2 incomplete
    Body short_vertices = one_triangle();
    const std::vector<Case> cases = {
        {"an entry past the vertices", out_of_range, "corner 3 of face 2 names vertex 9 of a body of 4 vertices"},
        {"a negative entry", negative, "corner 1 of face 1 names vertex -1 of a body of 3 vertices"},
        {"a short face table", short_table, "the face table holds 1 faces, not 2"},
    };
    for (const char* file : {"x.00t", "x.bt2", "x.asc", "x.str", "x.dtm", "x.ts", "x.dxf", "x.m", "x.tri"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + ": " + c.what);
            const std::string path = folder.write(file, "good file");
            ui->calls.clear();
            const OpenGL_binary_models::FaceTable faces{c.body.faces, c.body.rows};
            std::int32_t objects = 0, base = 0;
            // The face count says two faces where the table is short.
            const std::int32_t face_count = c.body.rows == 3 && c.body.faces.size() == 4 ? 2 : c.body.face_count();
            OpenGL_binary_models::export_facets(path, 0, "Body", c.body.vertex_count(), face_count, faces,
                                                c.body.vertices, 0, {}, -1, "", -1.0f, "", objects, base);
            ASSERT_EQ(ui->messages().size(), 1u);
            EXPECT_EQ(ui->messages()[0], "An error occurred while writing the facet file: " + c.reason);
            EXPECT_EQ(testsupport::TempDir::read(path), "good file");
            EXPECT_EQ(folder_entries(), std::vector<std::string>{file});
            std::filesystem::remove(path);
        }
    }
    // Fewer vertices in the table than the count says.
    ui->calls.clear();
    const OpenGL_binary_models::FaceTable faces{short_vertices.faces, 3};
    std::int32_t objects = 0, base = 0;
    OpenGL_binary_models::export_facets(folder.file("v.asc"), 0, "Body", 4, 1, faces, short_vertices.vertices, 0, {},
                                        -1, "", -1.0f, "", objects, base);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "An error occurred while writing the facet file: the vertex table holds 3 vertices, not 4");
    EXPECT_FALSE(std::filesystem::exists(folder.file("v.asc")));
}

// A disk that runs out of room while the file is written: one message, the old
// file unchanged, no temporary file left, and the output file number given back.
TEST_F(FacetDriverTest, AWriteThatFailsLeavesTheEarlierFile) {
    Body big;
    for (int i = 0; i < 3000; ++i) big.vertices.insert(big.vertices.end(), {double(i), 2.0 * i, 0.5 * i});
    for (int i = 0; i + 2 < 3000; ++i) big.faces.insert(big.faces.end(), {i, i + 1, i + 2});
    for (const char* file : {"big.asc", "big.00t", "big.ts", "big.dtm"}) {
        SCOPED_TRACE(file);
        const std::string path = folder.write(file, "good file");
        ui->calls.clear();
        {
            testsupport::FileSizeLimit limit(20000);
            ASSERT_TRUE(limit.active());
            export_body(path, big);
        }
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(ui->messages()[0].rfind("An error occurred while writing the facet file: Cannot write the file", 0), 0u)
            << ui->messages()[0];
        EXPECT_EQ(testsupport::TempDir::read(path), "good file");
        EXPECT_EQ(folder_entries(), std::vector<std::string>{file});
        EXPECT_EQ(graphics::drawing_state().output_file_number, 0);
        EXPECT_EQ(graphics::drawing_state().output_file, nullptr);
        std::filesystem::remove(path);
    }
}

TEST_F(FacetDriverTest, NothingIsWrittenWhileAnotherOutputFileIsOpen) {
    graphics::drawing_state().output_file_number = 1;
    export_body(folder.file("busy.asc"), one_triangle());
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "An error occurred while writing the facet file: another output file is being written");
    EXPECT_FALSE(std::filesystem::exists(folder.file("busy.asc")));
    EXPECT_EQ(graphics::drawing_state().output_file_number, 1);
}

} // namespace
