// The 00T and BT2 binary triangulations, read back by an independent reader
// written in Python (struct) field by field against the hand-checked layouts:
// the one- and two-triangle examples, four-corner faces split into triangles,
// blocks of 20, the short name field, and the edge list against the plain sorted
// insertion it replaces.
#include "app/modelfiles/OpenGL_binary_models_triangulation.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "app/modelfiles/tests/FacetExportFixtures.h"

namespace {

using namespace facetfixture;
using OpenGL_binary_models::bt2_edge_list;

// Prints every field of a 00T file, one group per line, doubles as %.17g.
constexpr const char* kRead00t = R"PY(
import struct, sys
d = open(sys.argv[1], 'rb').read()
g = lambda v: '%.17g' % v
print('name', repr(d[0:24].decode('latin-1')))
print('date', repr(d[24:48].decode('latin-1')))
print('time', repr(d[48:72].decode('latin-1')))
nv, = struct.unpack('>i', d[72:76])
nt, = struct.unpack('>i', d[96:100])
print('counts', nv, nt, list(struct.unpack('>5i', d[76:96])), list(struct.unpack('>5i', d[100:120])))
off = 120
for i in range(nv):
    print('v', *[g(v) for v in struct.unpack('>3d', d[off:off + 24])])
    off += 24
for i in range(nt):
    print('t', *struct.unpack('>6i', d[off:off + 24]))
    off += 24
print('rest', len(d) - off)
)PY";

// Prints every field of a BT2 file.
constexpr const char* kReadBt2 = R"PY(
import struct, sys
d = open(sys.argv[1], 'rb').read()
g = lambda v: '%.17g' % v
print('banner', repr(d[0:64].decode('latin-1')), d[64:130] == bytes(66))
print('box', *[g(v) for v in struct.unpack('<6d', d[130:178])])
print('gap', d[178:256] == bytes(78))
print('name', d[256:278].hex())
print('date', d[278:287].hex())
print('box again', d[287:335] == d[130:178])
print('flag area', d[335:433] == bytes(98), d[433], d[434:580] == bytes(146))
nv, z1, ne, z2, nb, z3 = struct.unpack('<6i', d[580:604])
print('counts', nv, ne, nb, z1, z2, z3, d[604:620] == bytes(16))
off = 620
for i in range(nv):
    print('v', *[g(v) for v in struct.unpack('<3d', d[off:off + 24])])
    off += 24
for i in range(ne):
    print('e', *struct.unpack('<2i', d[off:off + 8]))
    off += 8
for b in range(nb):
    box = struct.unpack('<6d', d[off:off + 48])
    n, z = struct.unpack('<2i', d[off + 48:off + 56])
    print('block', *[g(v) for v in box], n, z)
    off += 56
    for f in range(n):
        e1, e2, e3 = struct.unpack('<3i', d[off:off + 12])
        print('f', e1, e2, e3, d[off + 12:off + 16].hex(), d[off + 16])
        off += 17
print('rest', len(d) - off)
)PY";

std::string g(double v) {
    // Seventeen significant digits tell any two doubles apart, and the Python scripts print with
    // the same format, so comparing text compares exact values. The longest result, such as
    // -1.7976931348623157e+308, has 24 characters and fits the buffer.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Builds the line that both scripts print for a vertex, so an expected list can be compared with
// the reader's output as it stands.
std::string vertex_line(const Body& body, int v) {
    return "v " + g(body.vertices[3 * v]) + " " + g(body.vertices[3 * v + 1]) + " " + g(body.vertices[3 * v + 2]);
}

class TriangulationTest : public FacetExportTest {
protected:
    std::vector<std::string> read_back(const char* script, const std::string& path) {
        // The quotes keep a path with blanks in one piece, as the scripts take the file from
        // sys.argv[1] alone.
        return oracle::lines_of(python(script, "'" + path + "'"));
    }
};

TEST_F(TriangulationTest, OneTriangle00tHasTheBigEndianLayout) {
    const Body body = one_triangle();
    const std::string path = folder.file("north.00t");
    export_body(path, body);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    // A header of 120 bytes, three doubles for each vertex and six 4-byte integers for each
    // triangle: 120 + 72 + 24 = 216.
    EXPECT_EQ(testsupport::TempDir::read(path).size(), 120u + 3 * 24 + 24);
    // The name field is an underscore and the file name, filled with blanks to 24 characters. Date
    // and time are fixed text, so the test depends on the fixture holding the clock still.
    // Triangles name vertices from 1.
    const std::vector<std::string> expected = {
        "name '_north.00t              '",
        "date '03/07/26                '",
        "time '09:05:03                '",
        "counts 3 1 [0, 0, 0, 0, 0] [0, 0, 0, 0, 0]",
        vertex_line(body, 0),
        vertex_line(body, 1),
        vertex_line(body, 2),
        "t 1 2 3 0 0 0",
        "rest 0",
    };
    EXPECT_EQ(read_back(kRead00t, path), expected);
    // The first vertex coordinate that is not 0, 10.0, most significant byte first.
    const std::string bytes = testsupport::TempDir::read(path);
    // Looks at the raw bytes, without the Python reader: the second vertex starts at 120 + 24 and
    // its x comes first. The length 8 must be given, since a string built from the literal alone
    // would end at its first zero byte.
    EXPECT_EQ(bytes.substr(120 + 24, 8), std::string("\x40\x24\0\0\0\0\0\0", 8));
    EXPECT_EQ(bytes.substr(72, 4), std::string("\0\0\0\x03", 4));
}

TEST_F(TriangulationTest, FourCornerFacesGiveTwoTrianglesEachIn00t) {
    const Body body = two_quads();
    const std::string path = folder.file("quads.00T");
    export_body(path, body);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    const std::vector<std::string> lines = read_back(kRead00t, path);
    // Four heading lines, six vertices, four triangles and the rest line; the triangles therefore
    // start at index 4 + 6 = 10.
    ASSERT_EQ(lines.size(), 4u + 6 + 4 + 1);
    EXPECT_EQ(lines[3], "counts 6 4 [0, 0, 0, 0, 0] [0, 0, 0, 0, 0]");
    const std::vector<std::string> triangles(lines.begin() + 10, lines.begin() + 14);
    EXPECT_EQ(triangles, (std::vector<std::string>{"t 1 2 5 0 0 0", "t 1 5 4 0 0 0", "t 2 3 6 0 0 0",
                                                   "t 2 6 5 0 0 0"}));
}

TEST_F(TriangulationTest, OneTriangleBt2HasTheLittleEndianLayout) {
    const Body body = one_triangle();
    const std::string path = folder.file("north.bt2");
    export_body(path, body);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    // After the 620-byte header come 24 bytes for each vertex, 8 for each edge, 56 for the block's
    // box and counts, and 17 for each face: 620 + 72 + 24 + 56 + 17 = 789.
    EXPECT_EQ(testsupport::TempDir::read(path).size(), 620u + 3 * 24 + 3 * 8 + 56 + 17);
    // Vertices and edges are numbered from 0 here, unlike in 00T. Edges are ordered by their
    // second vertex and then their first, which puts 2-0 ahead of 0-1. The face names its sides by
    // place in that list: 0-1 is at 1, 1-2 at 2 and 2-0 at 0, hence "f 1 2 0".
    const std::vector<std::string> expected = {
        "banner 'GEMCOM SOFTWARE INTERNATIONAL. FILE CREATED 26/03/07 AT 09:05:03' True",
        "box 0 0 -2.5 10 20 1",
        "gap True",
        // "north." then 16 zero bytes
        "name 6e6f7274682e00000000000000000000000000000000",
        // "26/03/07" then a zero byte
        "date 32362f30332f303700",
        "box again True",
        "flag area True 1 True",
        "counts 3 3 1 0 0 0 True",
        vertex_line(body, 0),
        vertex_line(body, 1),
        vertex_line(body, 2),
        "e 2 0",
        "e 0 1",
        "e 1 2",
        "block 0 0 -2.5 10 20 1 1 0",
        "f 1 2 0 50320378 0",
        "rest 0",
    };
    EXPECT_EQ(read_back(kReadBt2, path), expected);
}

TEST_F(TriangulationTest, ASharedEdgeIsStoredOnceAndFlaggedWhereReversed) {
    const Body body = two_triangles();
    const std::string path = folder.file("pair.bt2");
    export_body(path, body);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    const std::vector<std::string> lines = read_back(kReadBt2, path);
    // Eight heading lines, four vertices, five edges, one block, two faces and the rest line. The
    // edges thus start at index 12 and the block is at 17.
    ASSERT_EQ(lines.size(), 8u + 4 + 5 + 1 + 2 + 1);
    EXPECT_EQ(lines[1], "box 100 200 5 110 210 8.5");  // the first vertex's z lies below every y
    EXPECT_EQ(lines[7], "counts 4 5 1 0 0 0 True");
    // Keys: (2,0) 2, (0,1) 2^32, (1,2) 2^33+1, (3,2) 2^33+3, (1,3) 3x2^32+1.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 12, lines.begin() + 17),
              (std::vector<std::string>{"e 2 0", "e 0 1", "e 1 2", "e 3 2", "e 1 3"}));
    EXPECT_EQ(lines[17], "block 100 200 5 110 210 8.5 2 0");
    EXPECT_EQ(lines[18], "f 1 2 0 50320378 0");
    // The second face runs 2-1 against the stored 1-2: bit 0.
    EXPECT_EQ(lines[19], "f 2 4 3 50320378 1");
    EXPECT_EQ(lines[20], "rest 0");
}

TEST_F(TriangulationTest, TwentyOneFacesMakeTwoBlocksAndNoFacesNone) {
    // A strip of 21 triangles over 23 vertices.
    Body strip;
    // The division is done on integers, so x goes up by one every second vertex while y switches
    // between 0 and 1. With z equal to the index, a block's box shows which vertices went into it.
    for (int i = 0; i < 23; ++i) strip.vertices.insert(strip.vertices.end(), {double(i / 2), double(i % 2), double(i)});
    for (int t = 0; t < 21; ++t) strip.faces.insert(strip.faces.end(), {t, t + 1, t + 2});
    const std::string path = folder.file("strip.bt2");
    export_body(path, strip);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    // Keeps the counts, block and rest lines only. Each block has a box of its own: triangles 0 to
    // 19 use vertices 0 to 21, giving x up to 10 and z up to 21, while triangle 20 uses vertices
    // 20 to 22 and its box starts at x 10 and z 20.
    std::vector<std::string> blocks;
    for (const std::string& line : read_back(kReadBt2, path))
        if (line.rfind("block", 0) == 0 || line.rfind("counts", 0) == 0 || line.rfind("rest", 0) == 0)
            blocks.push_back(line);
    // 21 + 22 edges: each triangle adds two new ones after the first's three.
    EXPECT_EQ(blocks, (std::vector<std::string>{"counts 23 43 2 0 0 0 True", "block 0 0 0 10 1 21 20 0",
                                                "block 10 0 20 11 1 22 1 0", "rest 0"}));

    Body points = one_triangle();
    // The vertices stay, so the file has a bounding box and a vertex table but no edges and no
    // blocks: 620 + 72 bytes.
    points.faces.clear();
    const std::string empty = folder.file("points.bt2");
    export_body(empty, points);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    const std::vector<std::string> lines = read_back(kReadBt2, empty);
    EXPECT_EQ(lines[7], "counts 3 0 0 0 0 0 True");
    EXPECT_EQ(lines.back(), "rest 0");
    EXPECT_EQ(testsupport::TempDir::read(empty).size(), 620u + 3 * 24);
}

// Counts and numbers of more than one byte: a strip of 300 vertices and 298
// triangles, 597 edges in 15 blocks.
TEST_F(TriangulationTest, NumbersAboveOneByteKeepEveryByteInBothByteOrders) {
    Body strip;
    // 300 needs a second byte, so a count or vertex number cut to one byte, or with its bytes in
    // the wrong order, would show up below.
    for (int i = 0; i < 300; ++i) strip.vertices.insert(strip.vertices.end(), {double(i / 2), double(i % 2), double(i)});
    for (int t = 0; t < 298; ++t) strip.faces.insert(strip.faces.end(), {t, t + 1, t + 2});
    export_body(folder.file("long.00t"), strip);
    export_body(folder.file("long.bt2"), strip);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    const std::vector<std::string> t00 = read_back(kRead00t, folder.file("long.00t"));
    ASSERT_EQ(t00.size(), 4u + 300 + 298 + 1);
    EXPECT_EQ(t00[3], "counts 300 298 [0, 0, 0, 0, 0] [0, 0, 0, 0, 0]");
    // The last triangle holds vertices 297, 298 and 299, each written one higher.
    EXPECT_EQ(t00[4 + 300 + 297], "t 298 299 300 0 0 0");
    const std::vector<std::string> bt2 = read_back(kReadBt2, folder.file("long.bt2"));
    ASSERT_GT(bt2.size(), 8u);
    // A strip of 298 triangles has 2 x 298 + 1 = 597 edges. Fourteen full blocks take 280
    // triangles and a fifteenth takes the other 18.
    EXPECT_EQ(bt2[7], "counts 300 597 15 0 0 0 True");
    // The reader moves through the file by the counts it has read, so nothing left over means that
    // counts and record sizes agree with the file's length.
    EXPECT_EQ(bt2.back(), "rest 0");
}

// A BT2 file takes its bounding box from the first vertex of the table: with no
// vertex at all nothing is written; a 00T file of an empty body is its header.
TEST_F(TriangulationTest, AnEmptyBodyGivesNoBt2AndA00tHeader) {
    export_body(folder.file("none.bt2"), Body{});
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "An error occurred while writing the facet file: the body has no vertex to take the "
                                 "bounding box from");
    // The refused export must not leave an empty or partial file.
    EXPECT_FALSE(std::filesystem::exists(folder.file("none.bt2")));
    export_body(folder.file("none.00t"), Body{});
    // The count still includes the BT2 message above; staying at 1 shows that the 00T export
    // reported nothing.
    EXPECT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(read_back(kRead00t, folder.file("none.00t")).back(), "rest 0");
    EXPECT_EQ(testsupport::TempDir::read(folder.file("none.00t")).size(), 120u);
}

TEST_F(TriangulationTest, AShortFileNameIsFollowedByZerosAndBlanks) {
    export_body(folder.file("a.bt2"), one_triangle());
    const std::string bytes = testsupport::TempDir::read(folder.file("a.bt2"));
    // The 22-byte field takes up to six characters of the name, then 16 zeros: "north.bt2" is
    // stored as "north." and zeros. The five characters of "a.bt2" leave one byte over, and that
    // is filled with a blank at the end, after the zeros.
    EXPECT_EQ(bytes.substr(256, 22), "a.bt2" + std::string(16, '\0') + " ");
}

TEST_F(TriangulationTest, FourCornerFacesAreSplitInBt2) {
    const Body body = two_quads();
    const std::string path = folder.file("quads.bt2");
    export_body(path, body);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages().front();
    const std::vector<std::string> lines = read_back(kReadBt2, path);
    // Four triangles (0,1,4) (0,4,3) (1,2,5) (1,5,4): nine edges, one block of 4.
    EXPECT_EQ(lines[7], "counts 6 9 1 0 0 0 True");
    const auto block = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("block", 0) == 0; });
    ASSERT_NE(block, lines.end());
    // The block counts the four triangles after the split, not the two faces of the body.
    EXPECT_EQ(*block, "block 0 0 0 2 1 2.5 4 0");
    EXPECT_EQ(lines.back(), "rest 0");
}

// The edge list as a sorted array with binary search and insertion, the plain
// way, against the hash-and-sort the writer uses, on a mesh with faces in both
// orientations.
TEST_F(TriangulationTest, EdgeListMatchesSortedInsertionOnAMixedMesh) {
    // The seed is fixed and the numbers are used without a distribution, whose results may differ
    // between standard libraries, so every run builds the same mesh.
    std::mt19937 random(7);
    const int n = 12;
    std::vector<std::int32_t> triangles;
    for (int r = 0; r + 1 < n; ++r) {
        for (int c = 0; c + 1 < n; ++c) {
            // Corners of one grid cell: a, b to its right, d in the next row and e diagonally
            // across. For r = 1 and c = 2 they are 14, 15, 26 and 27, giving the triangles
            // 14-15-27 and 14-27-26 with the diagonal in common.
            const int a = r * n + c, b = a + 1, d = a + n, e = d + 1;
            std::vector<std::int32_t> t1 = {a, b, e}, t2 = {a, e, d};
            // Swapping two corners turns a triangle round. Done at random, it makes neighbours run
            // along a shared side in the same direction in some places and in opposite directions
            // in others.
            if (random() % 2) std::swap(t1[1], t1[2]);
            if (random() % 2) std::swap(t2[0], t2[2]);
            triangles.insert(triangles.end(), t1.begin(), t1.end());
            triangles.insert(triangles.end(), t2.begin(), t2.end());
        }
    }
    using Key = std::uint64_t;
    // The second vertex fills the high 32 bits, so sorting by key orders edges by second vertex
    // and then by first: (5, 3) becomes 3 x 2^32 + 5. The cast must come before the shift, as
    // shifting a 32-bit value by 32 is undefined.
    const auto key = [](std::int32_t first, std::int32_t second) { return (Key(second) << 32) + Key(first); };
    std::vector<Key> sorted;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            // The remainder closes the triangle: for k = 2 the side runs from the third corner
            // back to the first.
            const std::int32_t a = triangles[t + k], b = triangles[t + (k + 1) % 3];
            // An edge already stored in either direction is skipped, so the direction met first is
            // the one kept. The reversed flags checked below depend on this.
            if (std::binary_search(sorted.begin(), sorted.end(), key(a, b))) continue;
            if (std::binary_search(sorted.begin(), sorted.end(), key(b, a))) continue;
            // Inserting at the upper bound keeps the array sorted, which the binary searches need
            // on every pass.
            sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), key(a, b)), key(a, b));
        }
    }
    const OpenGL_binary_models::Bt2Edges edges = bt2_edge_list(triangles);
    // Each edge takes two entries in ends. The sizes must agree before the loop below indexes both
    // lists.
    ASSERT_EQ(edges.ends.size(), 2 * sorted.size());
    for (std::size_t p = 0; p < sorted.size(); ++p)
        ASSERT_EQ(key(edges.ends[2 * p], edges.ends[2 * p + 1]), sorted[p]) << "edge " << p;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const std::int32_t a = triangles[t + k], b = triangles[t + (k + 1) % 3];
            const auto same = std::lower_bound(sorted.begin(), sorted.end(), key(a, b));
            // lower_bound gives the first key not below the one sought, which may be another edge
            // or the end, so the end is ruled out before the key is read.
            const bool forward = same != sorted.end() && *same == key(a, b);
            // Each side was entered above in one direction or the other, so when the forward key
            // is absent the reversed key is certain to be found.
            const auto at = forward ? same : std::lower_bound(sorted.begin(), sorted.end(), key(b, a));
            // positions and reversed have one entry for each triangle side, in the order of the
            // corners, so t + k picks the same side in both.
            EXPECT_EQ(edges.positions[t + k], at - sorted.begin());
            EXPECT_EQ(edges.reversed[t + k], forward ? 0 : 1);
        }
    }
}

} // namespace
