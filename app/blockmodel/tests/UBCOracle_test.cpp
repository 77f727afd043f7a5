// An independent reader of UBC mesh and model files, written in Python with numpy
// from the UBC-GIF description of the formats (counts; origin with the top
// elevation; the x, y and z cell widths, "n*w" repeating a width; a model value per
// cell, z fastest from the top, then x, then y), reads what we write; the same
// script writes mesh variants that our reader must take.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Module_UBC_model_defs;

// A script with three modes, picked by its first argument. "mesh" prints the cell counts and the
// first and last node of each axis. "model" prints one cell and the number of values, and takes
// its indices 1-based in the order z, x, y. "variants" writes three mesh files and prints "ok".
// widths() consumes whole lines until it has enough cells, so a list may run over several lines,
// and z nodes are the top minus the running sum, so they fall. A failed assert ends the script
// with an error, which python() below reports.
const char* kUbcReader = R"PY(
import sys, numpy

def tokens(text):
    return text.replace(',', ' ').split()

def widths(lines, count):
    out = []
    while len(out) < count:
        for t in tokens(lines.pop(0)):
            if '*' in t:
                n, w = t.split('*')
                out += [float(w)] * int(n)
            else:
                out.append(float(t))
    return numpy.array(out[:count])

def read_mesh(path):
    lines = [l for l in open(path).read().splitlines() if l.strip()]
    nx, ny, nz = (int(t) for t in tokens(lines.pop(0))[:3])
    x0, y0, z0 = (float(t) for t in tokens(lines.pop(0))[:3])
    dx, dy, dz = widths(lines, nx), widths(lines, ny), widths(lines, nz)
    return nx, ny, nz, x0 + numpy.concatenate([[0], numpy.cumsum(dx)]), \
        y0 + numpy.concatenate([[0], numpy.cumsum(dy)]), z0 - numpy.concatenate([[0], numpy.cumsum(dz)])

mode = sys.argv[1]
if mode == 'mesh':
    nx, ny, nz, xn, yn, zn = read_mesh(sys.argv[2])
    print(nx, ny, nz)
    print(' '.join('%.6f' % v for v in (xn[0], xn[-1], yn[0], yn[-1], zn[0], zn[-1])))
elif mode == 'model':
    nx, ny, nz, xn, yn, zn = read_mesh(sys.argv[2])
    raw = open(sys.argv[3], 'rb').read()
    assert raw.endswith(b'\r\n') and raw.count(b'\r\n') == nx * ny * nz, 'one CR LF line per cell'
    values = numpy.array([float(l) for l in raw.decode().split('\r\n')[:-1]], dtype=numpy.float32)
    model = values.reshape((ny, nx, nz))   # z fastest, then x, then y
    k = int(sys.argv[4]) - 1; i = int(sys.argv[5]) - 1; j = int(sys.argv[6]) - 1
    print('%.5E' % model[j, i, k], len(values))
elif mode == 'variants':
    folder = sys.argv[2]
    open(folder + '/commas.msh', 'w').write('3,2,2\n100.5, 200, 50\n10, 2*20\n2* 15\n5,5\n')
    open(folder + '/nodes.msh', 'w').write('! number of grid nodes in x y z\n4 3 3\n100 110 130 160\n0 15 30\n0 5 15\n')
    with open(folder + '/trailer.msh', 'w', newline='') as f:
        f.write('2 2 2\r\n0 0 100\r\n2*10\r\n2*10\r\n2*10\r\nMesh format: 5\r\nMesh topo drape: 90 70\r\n'
                'Number of air cells: 1\r\nNumber of sea cells: 0\r\nTopography\r\n')
        for j in range(3):
            f.write(' '.join('%g' % (90 + i + 10 * j) for i in range(3)) + '\r\n')
    print('ok')
)PY";

// Both directions of the exchange share this fixture: files go to its temporary folder, and
// messages raised by the code under test are collected in ui.
class UbcOracle : public ::testing::Test {
protected:
    // state() outlives a single test, and the tests here write rock types and a mesh path into it.
    // It is put back to a default State before and after each one so that nothing carries over
    // into the next.
    void SetUp() override { state() = State{}; }
    void TearDown() override { state() = State{}; }
    // A script that fails is reported here with its arguments and yields an empty string, so the
    // caller carries on and its own comparison fails too, instead of reading an empty optional.
    std::string python(const std::string& args) {
        const auto out = oracle::run_python(folder, kUbcReader, args);
        EXPECT_TRUE(out.has_value()) << "the Python UBC reader failed on: " << args;
        return out.value_or("");
    }
    testsupport::TempDir folder;
    platform::ScopedScriptedUi ui;
};

TEST_F(UbcOracle, TheIndependentReaderReadsOurMeshAndModel) {
    UBCMeshDefinition mesh;
    mesh.nx = 13;
    mesh.ny = 4;
    mesh.nz = 7;
    allocate_mesh_arrays(mesh);
    // Cells 4 to 10 share the width 25.5 and the others differ, which gives the writer both a run
    // of equal widths and single ones. The x axis is 600 + 7 * 25.5 + 3600 = 4378.5 long.
    for (int i = 1; i <= 13; ++i) mesh.widths_x(i) = i < 4 || i > 10 ? 100.0 * i : 25.5;
    for (int j = 1; j <= 4; ++j) mesh.widths_y(j) = 12.125 * j;
    for (int k = 1; k <= 7; ++k) mesh.widths_z(k) = 5.0;
    mesh.x0 = 512345.25;
    mesh.y0 = 7012345.5;
    mesh.z0 = 345.75;
    // Nodes derive from the origin and the widths, so this must follow both. The expected values
    // below are taken from them: 13 cells have 14 nodes, and the last z node is 345.75 - 7 * 5 =
    // 310.75.
    compute_mesh_nodes(mesh);
    const std::string msh = folder.file("o.msh");
    ASSERT_TRUE(write_ubc_mesh(msh, mesh));
    std::istringstream out(python("mesh " + msh));
    int nx = 0, ny = 0, nz = 0;
    double v[6];
    out >> nx >> ny >> nz >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];
    EXPECT_EQ(nx, 13);
    EXPECT_EQ(ny, 4);
    EXPECT_EQ(nz, 7);
    EXPECT_NEAR(v[0], mesh.nodes_x(1), 1e-6);
    EXPECT_NEAR(v[1], mesh.nodes_x(14), 1e-6);
    EXPECT_NEAR(v[3], mesh.nodes_y(5), 1e-6);
    EXPECT_NEAR(v[5], mesh.nodes_z(8), 1e-6);

    CellRockTypes cells;
    cells.cell_rock_types.redim({{1, 13}, {1, 4}, {1, 7}});
    cells.cell_mixture.redim({{1, 2}, {1, 13}, {1, 4}, {1, 7}});
    state().rock_type_count = 2;
    state().rock_types[1].density[0] = 2.67f;
    state().rock_types[2].density[0] = 3.1f;
    cells.cell_rock_types(5, 3, 6) = 2;
    // This value marks a cell as air. It must come out as the -100 passed to write_ubc_model,
    // while a cell left untouched comes out as 0.
    cells.cell_rock_types(13, 4, 1) = -1e32f;
    const std::string den = folder.file("o.den");
    std::int32_t status = -1;
    write_ubc_model(kModelFile, 4, den, 1, 14, 1, 5, 1, 8, -100, 1, 0, 0, 0, cells, nullptr, status);
    ASSERT_EQ(status, 0);
    // The script's order is z, x, y, so "6 5 3" is cell (5, 3, 6) above. Its zero-based place in
    // the file is (2 * 13 + 4) * 7 + 5 = 215, and a writer with another axis order would put 3.1
    // elsewhere. 364 is 13 * 4 * 7.
    EXPECT_EQ(python("model " + msh + " " + den + " 6 5 3"), "3.10000E+00 364\n");
    EXPECT_EQ(python("model " + msh + " " + den + " 1 13 4"), "-1.00000E+02 364\n");
    EXPECT_EQ(python("model " + msh + " " + den + " 1 1 1"), "0.00000E+00 364\n");
}

TEST_F(UbcOracle, OurReaderTakesTheVariantsItWrites) {
    ASSERT_EQ(python("variants " + folder.path().string()), "ok\n");
    UBCMeshDefinition mesh;
    std::int32_t status = -1;
    read_ubc_mesh(folder.file("commas.msh"), mesh, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(mesh.x0, 100.5);
    // Commas separate like blanks, and "2*20" stands for two cells: 100.5 + 10 + 20 + 20 = 150.5.
    // For y the repeat is split by a blank, "2* 15", and still gives 200 + 30.
    EXPECT_EQ(mesh.nodes_x(4), 150.5);
    EXPECT_EQ(mesh.nodes_y(3), 230.0);
    EXPECT_EQ(mesh.nodes_z(3), 40.0);

    read_ubc_mesh(folder.file("nodes.msh"), mesh, status);
    ASSERT_EQ(status, 0);
    // The file gives 4 3 3 as node counts and then node positions, so there is one cell fewer on
    // each axis. Its z positions 0, 5, 15 are taken as depths, hence the last node at -15.
    EXPECT_EQ(mesh.nx, 3);
    EXPECT_EQ(mesh.nodes_x(4), 160.0);
    EXPECT_EQ(mesh.nodes_z(3), -15.0);

    // Here the mesh is loaded through the shared state, as the path is read from mesh_file and the
    // result lands in UBCMesh.
    state().mesh_file = folder.file("trailer.msh");
    load_model_mesh(status);
    ASSERT_EQ(status, 0);
    const UBCMeshDefinition& m = state().UBCMesh;
    EXPECT_EQ(m.format_code, kDrapedMesh);
    // The span is the difference of the two drape numbers, 90 - 70.
    EXPECT_EQ(m.drape_span, 20.0f);
    EXPECT_EQ(m.air_cells, 1);
    EXPECT_EQ(m.earth_cells, 1);
    EXPECT_TRUE(m.has_topography);
    // Topography is held per node, so a 2 by 2 mesh has 3 by 3 values. The script writes 90 + i +
    // 10 * j with i and j from 0, and the last one is 90 + 2 + 20 = 112.
    EXPECT_EQ(m.topography(3, 3), 112.0f);
    EXPECT_EQ(m.topo_drape, 1);
    EXPECT_TRUE(ui->messages().empty());
}

} // namespace
