// Marching cubes of the iso-surface constructor: the case table, closed and
// consistently turned surfaces (checked ourselves and by admesh), and the same
// surface as scikit-image's marching_cubes on the same volume and level.
#include "app/graphics/MarchingCubes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using graphics::CellWindow;
using graphics::IsoSurfaceMesh;

// A lattice of nx x ny x nz values, x fastest.
struct Volume {
    std::int32_t nx, ny, nz;
    std::vector<float> values;
    float& at(int i, int j, int k) { return values[static_cast<std::size_t>(i + nx * (j + ny * k))]; }
};

// Two overlapping balls of high values inside a low surround.
Volume two_balls(int nx, int ny, int nz) {
    Volume v{nx, ny, nz, std::vector<float>(static_cast<std::size_t>(nx) * ny * nz)};
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const double a = std::exp(-(std::pow(i - 9.3, 2) + std::pow(j - 8.1, 2) + std::pow(k - 7.7, 2)) / 18.0);
                const double b = std::exp(-(std::pow(i - 16.6, 2) + std::pow(j - 11.4, 2) + std::pow(k - 9.2, 2)) / 12.0);
                v.at(i, j, k) = static_cast<float>(a + 0.8 * b);
            }
    return v;
}

// Random values in (0, 1) with the outer layer of cells kept below `iso`, so the
// surface is enclosed; random values give ambiguous cube faces in plenty.
Volume enclosed_noise(int nx, int ny, int nz, unsigned seed, float iso) {
    Volume v{nx, ny, nz, std::vector<float>(static_cast<std::size_t>(nx) * ny * nz)};
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(0.001f, 0.999f);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const bool border = i == 0 || j == 0 || k == 0 || i == nx - 1 || j == ny - 1 || k == nz - 1;
                float value = u(gen);
                if (value == iso) value += 0.0001f;
                v.at(i, j, k) = border ? iso * 0.5f : value;
            }
    return v;
}

// Every edge of the mesh is used by exactly two triangles, once in each
// direction: the surface is closed and consistently turned.
void expect_closed_and_consistent(const IsoSurfaceMesh& mesh) {
    std::map<std::pair<std::int32_t, std::int32_t>, int> directed;
    for (std::size_t t = 0; t < mesh.triangle_count(); ++t)
        for (int e = 0; e < 3; ++e) {
            const std::int32_t a = mesh.triangles[3 * t + e], b = mesh.triangles[3 * t + (e + 1) % 3];
            ++directed[{a, b}];
        }
    int unmatched = 0, repeated = 0;
    for (const auto& [edge, count] : directed) {
        if (count > 1) ++repeated;
        const auto back = directed.find({edge.second, edge.first});
        if (back == directed.end() || back->second != count) {
            ++unmatched;
            const double* a = &mesh.vertices[3 * edge.first];
            const double* b = &mesh.vertices[3 * edge.second];
            ADD_FAILURE() << a[0] << "," << a[1] << "," << a[2] << " -> " << b[0] << "," << b[1] << "," << b[2];
        }
    }
    EXPECT_EQ(unmatched, 0) << "edges without their opposite";
    EXPECT_EQ(repeated, 0) << "directed edges used twice";
}

// Six times the signed volume the triangles enclose.
double six_volume(const IsoSurfaceMesh& mesh) {
    double sum = 0.0;
    for (std::size_t t = 0; t < mesh.triangle_count(); ++t) {
        const double* a = &mesh.vertices[3 * mesh.triangles[3 * t]];
        const double* b = &mesh.vertices[3 * mesh.triangles[3 * t + 1]];
        const double* c = &mesh.vertices[3 * mesh.triangles[3 * t + 2]];
        sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return sum;
}

TEST(MarchingCubesTableTest, KnownCasesAndLimits) {
    const struct {
        std::uint8_t configuration;
        std::int32_t triangles;
        const char* name;
    } cases[] = {
        {0x00, 0, "nothing inside"},
        {0xFF, 0, "everything inside"},
        {0x01, 1, "one corner"},
        {0x03, 2, "one edge"},
        {0x0F, 2, "one face"},
        {0x05, 2, "two diagonal corners of a face, kept apart"},
        {0x41, 2, "two opposite corners of the cube"},
        {0x07, 3, "three corners of a face"},
        {0x17, 4, "four corners round corner 0"},
        {0x33, 2, "half the cube along y"},
        {0xA5, 4, "alternate corners, four separate corners"},
        {0xFE, 1, "all but one corner"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(graphics::marching_cubes_case_triangles(c.configuration), c.triangles) << c.name;
    int most = 0;
    for (int k = 0; k < 256; ++k) most = std::max(most, graphics::marching_cubes_case_triangles(static_cast<std::uint8_t>(k)));
    EXPECT_LE(most, 12);
    EXPECT_TRUE(graphics::marching_cubes_table_complete());
}

TEST(MarchingCubesTest, AnEnclosedBlobIsClosedWithNormalsTowardHigherValues) {
    const Volume v = two_balls(26, 20, 18);
    const IsoSurfaceMesh mesh = graphics::marching_cubes(v.values, v.nx, v.ny, v.nz, CellWindow{}, 0.4f);
    ASSERT_GT(mesh.triangle_count(), 100u);
    expect_closed_and_consistent(mesh);
    // Turned counter-clockwise seen from the higher values: the enclosed volume
    // counts negative, and each triangle's turn agrees with its vertices' normals.
    EXPECT_LT(six_volume(mesh), 0.0);
    std::size_t agreeing = 0;
    for (std::size_t t = 0; t < mesh.triangle_count(); ++t) {
        const std::int32_t* f = &mesh.triangles[3 * t];
        const double* a = &mesh.vertices[3 * f[0]];
        const double* b = &mesh.vertices[3 * f[1]];
        const double* c = &mesh.vertices[3 * f[2]];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const float* m = &mesh.normals[3 * f[0]];
        agreeing += n[0] * m[0] + n[1] * m[1] + n[2] * m[2] > 0.0 ? 1 : 0;
    }
    EXPECT_EQ(agreeing, mesh.triangle_count());
    for (std::size_t i = 0; i < mesh.vertex_count(); ++i) {
        const float* m = &mesh.normals[3 * i];
        EXPECT_NEAR(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]), 1.0, 1e-6);
    }
}

TEST(MarchingCubesTest, AmbiguousFacesOfRandomValuesStillCloseTheSurface) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Volume v = enclosed_noise(14, 12, 10, seed, 0.5f);
        const IsoSurfaceMesh mesh = graphics::marching_cubes(v.values, v.nx, v.ny, v.nz, CellWindow{}, 0.5f);
        ASSERT_GT(mesh.triangle_count(), 1000u);
        expect_closed_and_consistent(mesh);
    }
}

TEST(MarchingCubesTest, TheClipWindowKeepsTheSurfaceInsideIt) {
    const Volume v = two_balls(26, 20, 18);
    const CellWindow window{3, 4, 2, 1, 5, 2};
    const IsoSurfaceMesh mesh = graphics::marching_cubes(v.values, v.nx, v.ny, v.nz, window, 0.4f);
    ASSERT_GT(mesh.triangle_count(), 10u);
    for (std::size_t i = 0; i < mesh.vertex_count(); ++i) {
        EXPECT_GE(mesh.vertices[3 * i], 3.0);
        EXPECT_LE(mesh.vertices[3 * i], 26 - 1 - 4);
        EXPECT_GE(mesh.vertices[3 * i + 1], 2.0);
        EXPECT_LE(mesh.vertices[3 * i + 1], 20 - 1 - 1);
        EXPECT_GE(mesh.vertices[3 * i + 2], 5.0);
        EXPECT_LE(mesh.vertices[3 * i + 2], 18 - 1 - 2);
    }
    // A window of one cell along an axis holds no cube.
    EXPECT_EQ(graphics::marching_cubes(v.values, v.nx, v.ny, v.nz, CellWindow{12, 13, 0, 0, 0, 0}, 0.4f).triangle_count(),
              0u);
    // Nor along y or z; a surface that held the last result is emptied.
    for (const CellWindow& thin : {CellWindow{0, 0, 9, 10, 0, 0}, CellWindow{0, 0, 0, 0, 8, 9}}) {
        IsoSurfaceMesh reused = mesh;
        graphics::marching_cubes(v.values, v.nx, v.ny, v.nz, thin, 0.4f, reused);
        EXPECT_EQ(reused.triangle_count(), 0u);
        EXPECT_EQ(reused.vertex_count(), 0u);
        EXPECT_TRUE(reused.normals.empty());
    }
}

TEST(MarchingCubesTest, VerticesInterpolateAlongTheLatticeEdges) {
    // Two cells along x with values 0 and 4, one layer of cubes: the surface at 1
    // cuts every x edge a quarter of the way.
    Volume v{2, 2, 2, std::vector<float>(8)};
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j) {
            v.at(0, j, k) = 0.0f;
            v.at(1, j, k) = 4.0f;
        }
    const IsoSurfaceMesh mesh = graphics::marching_cubes(v.values, 2, 2, 2, CellWindow{}, 1.0f);
    ASSERT_EQ(mesh.vertex_count(), 4u);
    ASSERT_EQ(mesh.triangle_count(), 2u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(mesh.vertices[3 * i], 0.25);
        EXPECT_FLOAT_EQ(mesh.normals[3 * i], 1.0f) << "toward the higher values";
    }
}

// ---- scikit-image on the same volume -----------------------------------------------

struct Oracle {
    bool ran = false;
    std::vector<std::array<double, 3>> vertices;  // (x, y, z)
    std::vector<std::array<float, 3>> normals;
    std::size_t triangles = 0;
};

// scikit-image's marching_cubes of the volume at `level` by each of `methods`
// (one run of the interpreter); its vertices turned from (z, y, x) into (x, y, z).
std::vector<Oracle> skimage_surfaces(const Volume& v, float level, const std::vector<std::string>& methods) {
    testsupport::TempDir dir;
    const std::string raw = dir.file("volume.f32");
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(v.values.data()), static_cast<std::streamsize>(v.values.size() * 4));
    }
    const std::string script = dir.write("mc.py",
        "import sys, numpy as np\n"
        "from skimage.measure import marching_cubes\n"
        "nx, ny, nz = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])\n"
        "v = np.fromfile(sys.argv[1], dtype='<f4').reshape(nz, ny, nx)\n"
        "for method in sys.argv[6:]:\n"
        "    verts, faces, normals, _ = marching_cubes(v, float(sys.argv[5]), method=method)\n"
        "    print(len(verts), len(faces))\n"
        "    for p, n in zip(verts, normals):\n"
        "        print('%.9g %.9g %.9g %.7g %.7g %.7g' % (p[2], p[1], p[0], n[2], n[1], n[0]))\n");
    std::ostringstream command;
    command.precision(9);
    command << oracle::kPython << " '" << script << "' '" << raw << "' " << v.nx << ' ' << v.ny << ' ' << v.nz << ' '
            << level;
    for (const std::string& method : methods) command << ' ' << method;
    std::vector<Oracle> results(methods.size());
    const auto output = oracle::run(command.str());
    if (!output) return results;
    std::istringstream in(*output);
    for (Oracle& result : results) {
        std::size_t n = 0;
        in >> n >> result.triangles;
        for (std::size_t i = 0; i < n; ++i) {
            std::array<double, 3> p{};
            std::array<float, 3> m{};
            in >> p[0] >> p[1] >> p[2] >> m[0] >> m[1] >> m[2];
            result.vertices.push_back(p);
            result.normals.push_back(m);
        }
        result.ran = static_cast<bool>(in);
    }
    return results;
}

std::vector<std::array<double, 3>> sorted_vertices(const IsoSurfaceMesh& mesh) {
    std::vector<std::array<double, 3>> points(mesh.vertex_count());
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = {mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]};
    std::sort(points.begin(), points.end());
    return points;
}

// A vertex of the lattice's edges has two whole coordinates; scikit-image's
// topology-preserving method also places vertices inside some ambiguous cubes.
bool on_a_lattice_edge(const std::array<double, 3>& p) {
    int whole = 0;
    for (double c : p) whole += std::fabs(c - std::round(c)) < 1e-6 ? 1 : 0;
    return whole >= 2;
}

void expect_same_points(std::vector<std::array<double, 3>> ours, std::vector<std::array<double, 3>> theirs) {
    std::sort(theirs.begin(), theirs.end());
    ASSERT_EQ(ours.size(), theirs.size());
    std::size_t far = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        for (int c = 0; c < 3; ++c) far += std::fabs(ours[i][c] - theirs[i][c]) > 1e-5 ? 1 : 0;
    EXPECT_EQ(far, 0u);
}

TEST(MarchingCubesOracleTest, ASmoothVolumeGivesScikitImagesSurface) {
    const Volume v = two_balls(26, 20, 18);
    const IsoSurfaceMesh mesh = graphics::marching_cubes(v.values, v.nx, v.ny, v.nz, CellWindow{}, 0.4f);
    const std::vector<Oracle> oracles = skimage_surfaces(v, 0.4f, {"lewiner", "lorensen"});
    for (const Oracle& oracle : oracles) {
        SCOPED_TRACE(&oracle == &oracles[0] ? "lewiner" : "lorensen");
        ASSERT_TRUE(oracle.ran) << "scikit-image did not run";
        EXPECT_EQ(mesh.triangle_count(), oracle.triangles);
        expect_same_points(sorted_vertices(mesh), oracle.vertices);
    }
    // scikit-image's normals point down the gradient (its "descent"); ours up it.
    const Oracle& oracle = oracles[0];
    std::map<std::array<long, 3>, std::array<float, 3>> theirs;
    for (std::size_t i = 0; i < oracle.vertices.size(); ++i)
        theirs[{std::lround(oracle.vertices[i][0] * 1e4), std::lround(oracle.vertices[i][1] * 1e4),
                std::lround(oracle.vertices[i][2] * 1e4)}] = oracle.normals[i];
    std::size_t opposite = 0;
    for (std::size_t i = 0; i < mesh.vertex_count(); ++i) {
        const auto found = theirs.find({std::lround(mesh.vertices[3 * i] * 1e4), std::lround(mesh.vertices[3 * i + 1] * 1e4),
                                        std::lround(mesh.vertices[3 * i + 2] * 1e4)});
        if (found == theirs.end()) continue;
        const auto& n = found->second;
        const float* m = &mesh.normals[3 * i];
        opposite += m[0] * n[0] + m[1] * n[1] + m[2] * n[2] < -0.95f ? 1 : 0;
    }
    EXPECT_GT(opposite, mesh.vertex_count() * 95 / 100);
}

TEST(MarchingCubesOracleTest, RandomValuesCutTheSameEdgesAndDifferOnlyInAmbiguousCubes) {
    const Volume v = enclosed_noise(16, 14, 12, 7, 0.5f);
    const IsoSurfaceMesh mesh = graphics::marching_cubes(v.values, v.nx, v.ny, v.nz, CellWindow{}, 0.5f);
    const Oracle lewiner = skimage_surfaces(v, 0.5f, {"lewiner"})[0];
    ASSERT_TRUE(lewiner.ran) << "scikit-image did not run";
    std::vector<std::array<double, 3>> edge_vertices;
    for (const auto& p : lewiner.vertices)
        if (on_a_lattice_edge(p)) edge_vertices.push_back(p);
    EXPECT_LT(edge_vertices.size(), lewiner.vertices.size()) << "the topology-preserving method adds inner vertices";
    expect_same_points(sorted_vertices(mesh), edge_vertices);
    // The two methods triangulate ambiguous cubes their own way (scikit-image
    // joins or separates by the asymptotic decider and may add an inner vertex):
    // the counts differ, by a small share of the surface.
    const double ratio = static_cast<double>(mesh.triangle_count()) / static_cast<double>(lewiner.triangles);
    EXPECT_GT(ratio, 0.85);
    EXPECT_LT(ratio, 1.0);
}

// admesh reads the closed surface as one part with no open edges and no facet it
// has to turn.
TEST(MarchingCubesOracleTest, AdmeshFindsTheEnclosedSurfaceWatertight) {
    const Volume v = enclosed_noise(12, 10, 9, 11, 0.5f);
    const IsoSurfaceMesh blob = graphics::marching_cubes(v.values, v.nx, v.ny, v.nz, CellWindow{}, 0.5f);
    const Volume smooth = two_balls(26, 20, 18);
    const IsoSurfaceMesh balls = graphics::marching_cubes(smooth.values, smooth.nx, smooth.ny, smooth.nz, CellWindow{}, 0.4f);
    for (const IsoSurfaceMesh* mesh : {&balls, &blob}) {
        testsupport::TempDir dir;
        const std::string stl = dir.file("surface.stl");
        {
            std::ofstream out(stl);
            out.precision(9);
            out << "solid iso\n";
            for (std::size_t t = 0; t < mesh->triangle_count(); ++t) {
                out << "facet normal 0 0 0\nouter loop\n";
                // Turned to face away from the higher values, as a closed body's
                // facets face outward.
                for (int corner : {0, 2, 1}) {
                    const double* p = &mesh->vertices[3 * mesh->triangles[3 * t + corner]];
                    out << "vertex " << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
                }
                out << "endloop\nendfacet\n";
            }
            out << "endsolid iso\n";
        }
        const auto report = oracle::run("/usr/bin/admesh '" + stl + "' 2>&1");
        ASSERT_TRUE(report.has_value());
        const auto figure = [&](const std::string& label) {
            const auto at = report->find(label);
            if (at == std::string::npos) return -1L;
            return std::stol(report->substr(report->find(':', at) + 1));
        };
        EXPECT_EQ(figure("Total disconnected facets"), 0) << *report;
        EXPECT_EQ(figure("Facets reversed"), 0) << *report;
        EXPECT_EQ(figure("Backwards edges"), 0) << *report;
        EXPECT_EQ(figure("Degenerate facets"), 0) << *report;
    }
}

} // namespace
