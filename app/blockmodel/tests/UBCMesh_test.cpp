// The block-model mesh: node computation and its padding rule, the UBC mesh
// reader (plain, node form, runs, trailer) and writer, and what bad files give.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Module_UBC_model_defs;

// A mesh whose x axis has the given widths; y and z one cell each.
UBCMeshDefinition mesh_of_x_widths(const std::vector<double>& widths) {
    // The counts go in before allocate_mesh_arrays, which is handed nothing but the mesh to take
    // its sizes from. The arrays count from 1, so widths[0] lands in widths_x(1).
    UBCMeshDefinition mesh;
    mesh.nx = static_cast<std::int32_t>(widths.size());
    mesh.ny = 1;
    mesh.nz = 1;
    allocate_mesh_arrays(mesh);
    for (std::size_t i = 0; i < widths.size(); ++i) mesh.widths_x(static_cast<std::int32_t>(i + 1)) = widths[i];
    mesh.widths_y(1) = 10;
    mesh.widths_z(1) = 10;
    return mesh;
}

// Each row gives the x widths, the padding counts expected at the two ends and the least width in
// the core. Working in from an end, a cell is padding while it is more than 1.2 times as wide as
// its inner neighbour: in 400, 200, 100, 100 the first two qualify and the third stops the count.
TEST(MeshNodes, PaddingRuleCases) {
    struct Case {
        std::vector<double> widths;
        std::int32_t low, high;
        double least;
    };
    const std::vector<Case> cases = {
        // 3 at each end: the low end becomes 4 and the high end grows to 4.
        {{800, 400, 200, 100, 100, 100, 100, 100, 100, 100, 100, 200, 400, 800}, 4, 4, 100},
        // 120 / 1.2 is not above 100: core.
        {{120, 100, 100, 100, 100, 100, 100, 100}, 0, 0, 100},
        // one outer cell wider than 1.2 times its neighbour: a count of 1 is no padding.
        {{200, 100, 100, 100, 100, 100, 100, 100}, 0, 0, 100},
        // two at the low end stay two.
        {{400, 200, 100, 100, 100, 100, 100, 100}, 2, 0, 100},
        // more padding than core: none.
        {{800, 400, 200, 100, 200, 400, 800}, 0, 0, 100},
        // six cells or fewer have no padding.
        {{800, 400, 200, 100, 100, 100}, 0, 0, 100},
    };
    platform::ScopedScriptedUi ui;
    for (const Case& c : cases) {
        UBCMeshDefinition mesh = mesh_of_x_widths(c.widths);
        compute_mesh_nodes(mesh);
        EXPECT_EQ(mesh.clip_cells[kPadXLow], c.low) << c.widths.size();
        EXPECT_EQ(mesh.clip_cells[kPadXHigh], c.high);
        EXPECT_EQ(mesh.min_core_dx, c.least);
        EXPECT_EQ(mesh.nodes_x(1), 0.0);
        double sum = 0;
        for (double w : c.widths) sum += w;
        // There is one more node than there are cells, and the origin is 0, so the last node is
        // the total width: 120 + 7 x 100 = 820 for the second row.
        EXPECT_DOUBLE_EQ(mesh.nodes_x(mesh.nx + 1), sum);
        EXPECT_DOUBLE_EQ(mesh.centres_x(1), c.widths[0] / 2);
    }
    EXPECT_TRUE(ui->messages().empty());
}

// For this format the top padding comes from air_cells, not from the 1.2 rule, which would find
// none among ten cells of equal width. The four cells below are 55, 60, 65 and 70 wide; from the
// bottom up 70 / 65 is already under 1.2, so the bottom has no padding.
TEST(MeshNodes, AirCellsAreTheTopOfNodeListMeshes) {
    UBCMeshDefinition mesh = mesh_of_x_widths({10, 10});
    mesh.nz = 14;
    mesh.format_code = kNodeListMesh;
    mesh.air_cells = 10;
    allocate_mesh_arrays(mesh);
    for (int i = 1; i <= 2; ++i) mesh.widths_x(i) = 10;
    mesh.widths_y(1) = 10;
    for (int k = 1; k <= 14; ++k) mesh.widths_z(k) = k <= 10 ? 1.0 : 5.0 * k;  // bottom cells grow
    mesh.z0 = 100;
    compute_mesh_nodes(mesh);
    EXPECT_EQ(mesh.clip_cells[kPadZTop], 10);
    EXPECT_EQ(mesh.clip_cells[kPadZBottom], 0);
    EXPECT_EQ(mesh.min_core_dz, 55.0) << "the least width over cells 11..14";
    EXPECT_EQ(mesh.nodes_z(1), 100.0);
    EXPECT_EQ(mesh.nodes_z(2), 99.0) << "z nodes descend";
}

// A width of 0 stops the computation. The message names the cell, counted from 1, with its width
// to two decimals, and the axis's count drops to 0.
TEST(MeshNodes, ABadWidthNamesItsCellAndEndsTheAxis) {
    platform::ScopedScriptedUi ui;
    UBCMeshDefinition mesh = mesh_of_x_widths({10, 10, 0, 10});
    compute_mesh_nodes(mesh);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "Bad x cell 3 0.00");
    EXPECT_EQ(mesh.nx, 0);

    UBCMeshDefinition second = mesh_of_x_widths({10, 10});
    second.widths_y(1) = 0;
    // 77 is a marker that computing z would overwrite with the origin. It survives because the
    // axes go x, y, z and the bad y cell ends the work before z.
    second.nodes_z(1) = 77;
    compute_mesh_nodes(second);
    EXPECT_EQ(ui->messages().back(), "Bad y cell 1 0.00");
    EXPECT_EQ(second.ny, 0);
    EXPECT_EQ(second.nodes_x(3), 20.0) << "the x nodes are complete";
    EXPECT_EQ(second.nodes_z(1), 77.0) << "z is not computed";
}

// The state is shared, so it is put back to its defaults at the end for whatever runs next. After
// a reset nx may still be above 0, and mesh_loaded is what tells that no mesh is current.
TEST(MeshNodes, ResetClearsTheCurrentModel) {
    State& s = state();
    s.mesh_loaded = 1;
    s.UBCMesh.format_code = 5;
    s.UBCMesh.air_cells = 4;
    s.UBCMesh.nx = 7;
    reset_block_model();
    EXPECT_EQ(s.mesh_loaded, 0);
    EXPECT_EQ(s.UBCMesh.format_code, 0);
    EXPECT_EQ(s.UBCMesh.air_cells, 0);
    EXPECT_EQ(s.UBCMesh.nx, 7) << "the counts stay until a read replaces them";
    s = State{};
}

// gtest builds a new fixture for each test, so no messages or files carry over. Within a test the
// messages add up over several reads.
class MeshFile : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) { return folder.write(name, bytes); }
    std::int32_t read(const std::string& path) {
        // 99 is neither of the results expected here, 0 or -1, so a reader that left the status
        // alone would be noticed. The mesh is made new so that nothing from an earlier file can
        // pass for a value just read.
        std::int32_t status = 99;
        mesh = UBCMeshDefinition{};
        read_ubc_mesh(path, mesh, status);
        return status;
    }
    std::vector<double> widths(const BasicArray<double>& a, std::int32_t n) {
        std::vector<double> v;
        for (std::int32_t i = 1; i <= n; ++i) v.push_back(a(i));
        return v;
    }

    testsupport::TempDir folder;
    platform::ScopedScriptedUi ui;
    UBCMeshDefinition mesh;
};

// The text holds the counts, the origin (the first node of each axis), then the x, y and z widths.
// Neighbouring widths that are nearly equal share a run printed with its first width: 10.0005 and
// 10.0009 join 10, while 10.002 starts an item of its own. Items before the last are right-aligned
// in 11 characters and followed by a space; the last is written bare, so a single item has no
// padding.
TEST_F(MeshFile, WriterLayout) {
    struct Case {
        std::vector<double> x;
        std::string x_lines;
    };
    std::vector<double> thirty_equal(30, 50.0), thirty_distinct;
    for (int i = 0; i < 30; ++i) thirty_distinct.push_back(10 + i);
    const std::vector<Case> cases = {
        {{10, 10, 10, 10, 10, 12.5, 12.5}, "  5*10.0000 2*12.5000\r\n"},
        {{10, 10.0005, 10.0009, 10.002}, "  3*10.0000 10.0020\r\n"},
        {{25.25}, "25.2500\r\n"},
        {thirty_equal, "30*50.0000\r\n"},
    };
    for (const Case& c : cases) {
        std::vector<double> xn{0};
        for (double w : c.x) xn.push_back(xn.back() + w);
        const std::string path = folder.file("w.msh");
        ASSERT_TRUE(write_ubc_mesh(path, {xn, {0.5, 1.5}, {1e20, 1e20 - 1}}, {c.x, {1}, {1}}));
        const std::string text = testsupport::TempDir::read(path);
        const std::string head = std::to_string(c.x.size()) + " 1 1\r\n 0  .5  1E+20\r\n";
        EXPECT_EQ(text, head + c.x_lines + "1.0000\r\n1.0000\r\n");
    }
    // Widths 10 to 39 are all different, so none join, and the 30 items wrap as 11, 11 and 8. With
    // the counts, the origin, y and z that makes seven lines.
    std::vector<double> xn{0};
    for (double w : thirty_distinct) xn.push_back(xn.back() + w);
    const std::string path = folder.file("d.msh");
    ASSERT_TRUE(write_ubc_mesh(path, {xn, {0, 1}, {0, -1}}, {thirty_distinct, {1}, {1}}));
    const std::string text = testsupport::TempDir::read(path);
    std::vector<std::string> lines;
    for (std::size_t p = 0, e; (e = text.find("\r\n", p)) != std::string::npos; p = e + 2) lines.push_back(text.substr(p, e - p));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2].size(), 132u) << "11 items of 12 characters";
    EXPECT_EQ(lines[2].substr(0, 12), "    10.0000 ");
    EXPECT_EQ(std::count(lines[4].begin(), lines[4].end(), '.'), 8) << "the third line holds 8 items";
}

// Commas and blanks both separate, and a blank may follow the star. The x line offers 4 + 8 = 12
// widths for 10 cells, so its second run is cut to six; the runs of five are cut to 3 for y and 2
// for z. The 0*7 and the trailing comma change nothing and raise no message.
TEST_F(MeshFile, ReaderTakesRunsInEveryForm) {
    const std::string path = write("r.msh",
                                   "10, 3, 2\n"
                                   "100 200 50\n"
                                   "4*10 8*20\n"
                                   "5* 20, 0*7\n"
                                   "5*20,\n");
    EXPECT_EQ(read(path), 0);
    EXPECT_EQ(mesh.nx, 10);
    EXPECT_EQ(widths(mesh.widths_x, 10), (std::vector<double>{10, 10, 10, 10, 20, 20, 20, 20, 20, 20}));
    EXPECT_EQ(widths(mesh.widths_y, 3), (std::vector<double>{20, 20, 20}));
    EXPECT_EQ(widths(mesh.widths_z, 2), (std::vector<double>{20, 20}));
    EXPECT_EQ(mesh.nodes_x(11), 100 + 160.0);
    EXPECT_EQ(mesh.nodes_z(3), 50 - 40.0);
    EXPECT_TRUE(ui->messages().empty());
}

// The doubled end after the counts makes an empty line, which must be passed over and not taken
// for the origin. A line lost or counted twice would shift the y and z widths checked here.
TEST_F(MeshFile, LineEndsOfEveryKindReadAlike) {
    for (const std::string end : {"\n", "\r", "\r\n"}) {
        const std::string path =
            write("e.msh", "2 2 2" + end + end + "0 0 0" + end + "2*5" + end + "2*6" + end + "7 8" + end);
        ASSERT_EQ(read(path), 0);
        EXPECT_EQ(mesh.widths_y(2), 6.0);
        EXPECT_EQ(mesh.widths_z(2), 8.0);
    }
}

// A first line about grid nodes switches the reader to node form. The counts are then nodes, one
// more than the cells, and the numbers are positions whose differences give the widths: 150 - 100
// = 50, 225 - 150 = 75. The z positions 0, 10, 25 are taken downwards, so the last z node is -25.
TEST_F(MeshFile, NodeMode) {
    const std::string path = write("n.msh",
                                   "! number of grid nodes in x y z\n"
                                   "4 3 3\n"
                                   "100 150 225 300\n"
                                   "coordinates of y\n"
                                   "0 10 20\n"
                                   "0 10 25\n");
    ASSERT_EQ(read(path), 0);
    EXPECT_EQ(mesh.nx, 3);
    EXPECT_EQ(mesh.ny, 2);
    EXPECT_EQ(mesh.nz, 2);
    EXPECT_EQ(mesh.x0, 100);
    EXPECT_EQ(widths(mesh.widths_x, 3), (std::vector<double>{50, 75, 75}));
    EXPECT_EQ(mesh.z0, 0.0);
    EXPECT_EQ(widths(mesh.widths_z, 2), (std::vector<double>{10, 15}));
    EXPECT_EQ(mesh.nodes_z(3), -25.0);
}

TEST_F(MeshFile, TrailerTagsInOrderAndOutOfOrder) {
    const std::string body = "2 2 2\n0 0 500\n2*10\n2*10\n2*10\n";
    ASSERT_EQ(read(write("t.msh", body + "Mesh format: 5\nMesh topo drape: 480 400\nNumber of air cells: 1\n"
                                      "Number of sea cells: 0\n")),
              0);
    EXPECT_EQ(mesh.format_code, 5);
    EXPECT_EQ(mesh.drape_top, 480.0f);
    EXPECT_EQ(mesh.drape_base, 400.0f);
    EXPECT_EQ(mesh.drape_span, 80.0f);
    EXPECT_EQ(mesh.air_cells, 1);
    EXPECT_EQ(mesh.earth_cells, 1);

    // A tag in the wrong place is passed over and is not an error: the status is still 0 and the
    // format keeps its default.
    ASSERT_EQ(read(write("o.msh", body + "Number of air cells: 1\nMesh format: 3\n")), 0);
    EXPECT_EQ(mesh.air_cells, 1);
    EXPECT_EQ(mesh.format_code, 0) << "a format line after the air cells is out of order";
}

// The grid has a value for each x and y node, here 3 by 2, with x running fastest, so 4 opens the
// second row. Text that is not a number becomes kMissingTopography. Neither that marker nor the
// unread 0 enters the minimum and maximum, which are 1 and 4.
TEST_F(MeshFile, TopographyAndTrapezoidalNodes) {
    const std::string body = "2 1 2\n0 0 500\n2*10\n10\n2*10\nMesh format: 3\nTopography\n";
    ASSERT_EQ(read(write("t.msh", body + "1 2 3\n4 x\n\n")), 0) << "an empty line ends the grid";
    EXPECT_TRUE(mesh.has_topography);
    EXPECT_EQ(mesh.z0, 0.0) << "format 3 with topography";
    EXPECT_EQ(mesh.topography(1, 1), 1.0f);
    EXPECT_EQ(mesh.topography(3, 1), 3.0f);
    EXPECT_EQ(mesh.topography(1, 2), 4.0f);
    EXPECT_EQ(mesh.topography(2, 2), kMissingTopography);
    EXPECT_EQ(mesh.topography(3, 2), 0.0f) << "the rest of the grid after the empty line keeps 0";
    EXPECT_EQ(mesh.topography_min, 1.0f);
    EXPECT_EQ(mesh.topography_max, 4.0f);

    // The six values need not follow the rows of the grid. As they are all equal they replace the
    // z origin, 500 becoming 120.
    ASSERT_EQ(read(write("f.msh", "2 1 2\n0 0 500\n2*10\n10\n2*10\nTopography\n120 120 120 120.0 120\n120\n")), 0);
    EXPECT_FALSE(mesh.has_topography) << "a flat topography at the end of the file";
    EXPECT_EQ(mesh.z0, 120.0);
    EXPECT_EQ(mesh.nodes_z(1), 120.0);

    // The nodes are pairs that may run over line ends. The first index takes the three nodes of a
    // row, the second the row, the third the number within the pair: (2, 1, 2) is the 1 of the
    // pair 10 1, and (3, 2, 1) the 20 of 20 12.
    ASSERT_EQ(read(write("z.msh", body + "1 2 3 4 5 6\nTrapezoidal\n0 0 10 1 20 2\n0 10 10 11\n20 12\n")), 0);
    EXPECT_EQ(mesh.format_code, kTrapezoidalMesh);
    EXPECT_EQ(mesh.trapezoidal, 1);
    EXPECT_EQ(mesh.trapezoidal_nodes(2, 1, 2), 1.0);
    EXPECT_EQ(mesh.trapezoidal_nodes(3, 2, 1), 20.0);
}

// Running out of widths is not a failed read. The third y width is 0, which the node computation
// reports before setting ny to 0, and the status is still 0, so a caller has to look at the counts
// too.
TEST_F(MeshFile, AFileEndingInsideTheYWidthsIsReadWithNoY) {
    EXPECT_EQ(read(write("c.msh", "2 3 2\n0 0 0\n2*10\n10 10\n")), 0);
    EXPECT_EQ(mesh.ny, 0);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "Bad y cell 3 0.00");
}

TEST_F(MeshFile, AxesAreMadeFromTheWidthsTheFileHolds) {
    // Counts of millions with two widths and the end of the file: the x axis
    // holds the two cells read and the bad third one, not four million.
    EXPECT_EQ(read(write("short.msh", "4000000 3000000 4000000\n0 0 0\n10 20\n")), 0);
    EXPECT_EQ(mesh.nx, 0);
    EXPECT_LE(mesh.widths_x.size(), 3u);
    EXPECT_EQ(mesh.widths_y.size() + mesh.widths_z.size(), 0u) << "no y or z width was read";
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "Bad x cell 3 0.00");

    // The same in node mode, ending after a run.
    EXPECT_EQ(read(write("nodes.msh", "number of grid nodes\n3182000 2000 12\n0 4*25\n")), 0);
    // In node form the run stands for four steps of 25, not four nodes at 25: the bad cell is the
    // fifth, whereas repeated nodes would give a zero width at cell 2.
    EXPECT_EQ(mesh.nx, 0);
    EXPECT_LE(mesh.widths_x.size(), 5u);
    EXPECT_EQ(ui->messages().back(), "Bad x cell 5 0.00");

    // Runs declare large axes legitimately: each is read whole.
    ASSERT_EQ(read(write("large.msh", "4000000 2 3000000\n0 0 0\n4000000*2.5\n2*10\n2999999*1 7\n")), 0);
    EXPECT_EQ(mesh.nx, 4000000);
    EXPECT_EQ(mesh.ny, 2);
    EXPECT_EQ(mesh.nz, 3000000);
    EXPECT_EQ(mesh.nodes_x(4000001), 1e7);
    EXPECT_EQ(mesh.widths_z(3000000), 7.0);
    EXPECT_EQ(mesh.nodes_z(3000001), -2999999.0 - 7.0);
}

// Each text must give status -1 and one message. A width written as 0 is refused here, unlike a
// width the file ends before, which reads with status 0. For a run the message quotes what stands
// before the star: x for x*10 and 2 for 2*-1.
TEST_F(MeshFile, BadFilesGiveTheirMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    const std::string invalid = "The number of cells in the mesh file is invalid";
    const std::vector<Case> cases = {
        {"0 2 2\n0 0 0\n", "The number of cells in the mesh file is invalid"},
        {"-3 2 2\n0 0 0\n", "The number of cells in the mesh file is invalid"},
        {"a b c\n", "The number of cells in the mesh file is invalid"},
        {"2147483647 2147483647 2147483647\n0 0 0\n", "The number of cells in the mesh file is invalid"},
        {"1e12 2 2\n0 0 0\n", "The number of cells in the mesh file is invalid"},
        {"", "The number of cells in the mesh file is invalid"},
        {"2 1 1\n0 0 0\n10 0\n", "The x mesh value is not positive : 0"},
        {"2 1 1\n0 0 0\nx*10\n", "The x mesh cell multiple is invalid : x"},
        {"2 1 1\n0 0 0\n2*-1\n", "The x mesh cell multiple is not positive : 2"},
        {"2 1 1\n0 0\n", "An error occurred while reading the mesh file : \rthe file ends before the mesh origin"},
        {"1 1 1\n0 0 0\n1\n1\n1\nTrapezoidal\n0 0 1 0\n0 1\n",
         "An error occurred while reading the mesh file : \rthe file ends inside the trapezoidal nodes"},
        {"4000 4000 1\n0 0 0\n4000*1\n4000*1\n1\nTopography\n1 2 3\n",
         "An error occurred while reading the mesh file : \rthe topography grid is larger than the file"},
    };
    for (const Case& c : cases) {
        const std::size_t before = ui->messages().size();
        EXPECT_EQ(read(write("bad.msh", c.text)), -1) << c.text;
        ASSERT_EQ(ui->messages().size(), before + 1) << c.text;
        EXPECT_EQ(ui->messages().back(), c.message);
    }
    const std::size_t before = ui->messages().size();
    EXPECT_EQ(read(folder.file("missing.msh")), -1);
    EXPECT_EQ(ui->messages().size(), before + 1);
    EXPECT_EQ(ui->messages().back().rfind("An error occurred while reading the mesh file : \r", 0), 0u);
}

TEST_F(MeshFile, AFailedWriteLeavesTheOldFileAndSaysSo) {
    const std::string path = write("old.msh", "old contents");
    {
        testsupport::FileSizeLimit limit(20);
        ASSERT_TRUE(limit.active());
        std::vector<double> w(200, 1.0 / 3), n(201, 0.0);
        EXPECT_FALSE(write_ubc_mesh(path, {n, n, n}, {w, w, w}));
    }
    EXPECT_EQ(testsupport::TempDir::read(path), "old contents");
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while writing the mesh file: ", 0), 0u);

    const std::string plain_file = write("folder", "x");
    EXPECT_FALSE(write_ubc_mesh(plain_file + "/m.msh", {{{0, 1}, {0, 1}, {0, -1}}}, {{{1}, {1}, {1}}}));
    EXPECT_EQ(ui->messages().size(), 2u);
}

// The file holds counts, origin and widths, so the clip cells compared at the end follow from the
// widths that were read. Whole widths lose nothing at four decimals, and .25 and .5 are exact in
// binary, so the comparisons can be strict.
TEST_F(MeshFile, WrittenMeshReadsBack) {
    UBCMeshDefinition source = mesh_of_x_widths({800, 400, 200, 100, 100, 100, 100, 200, 400, 800});
    source.x0 = 356123.25;
    source.y0 = 6543210.5;
    source.z0 = 1234.5;
    compute_mesh_nodes(source);
    const std::string path = folder.file("rt.msh");
    ASSERT_TRUE(write_ubc_mesh(path, source));
    ASSERT_EQ(read(path), 0);
    EXPECT_EQ(mesh.nx, source.nx);
    EXPECT_EQ(mesh.x0, source.x0);
    EXPECT_EQ(mesh.y0, source.y0);
    EXPECT_EQ(widths(mesh.widths_x, 10), widths(source.widths_x, 10));
    EXPECT_EQ(mesh.clip_cells, source.clip_cells);
}

} // namespace
