// Oriented symbols (rods) and orientation glyphs: turns and tilts read back from
// the framebuffer (tables of axis cases), lit slab faces, refined slabs that stay
// closed, ladders and arcs, and the VRML of every form as tovrmlx3d reads it.
#include "app/graphics/Module_OpenGL_graphics_symbols.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <regex>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "app/graphics/tests/PrimitiveTestSupport.h"
#include "app/mainwindow/MainViewGl.h"
#include "app/scene/WorldDisplay.h"

namespace {

namespace mog = Module_OpenGL_graphics;

constexpr double kPi = 3.14159265358979;

class SymbolGlTest : public primitive_test::PrimitiveGlTest {
protected:
    void SetUp() override {
        PrimitiveGlTest::SetUp();
        view3d::reset_view_state();
        mainwindow::make_symbol_mesh();
        glColor3f(1.0f, 0.0f, 0.0f);
        glLineWidth(3.0f);
    }
    void TearDown() override {
        glLineWidth(1.0f);
        view3d::reset_view_state();
        PrimitiveGlTest::TearDown();
    }
    // Red at the point (a, b) of a view of half-width h (a right, b up).
    int red_at(double a, double b, double h) {
        const double scale = 128.0 / h;
        return gl().pixel(static_cast<int>(std::lround(128 + scale * a)), static_cast<int>(std::lround(128 + scale * b)))[0];
    }
};

TEST_F(SymbolGlTest, TheRodLeansByItsTiltOverTheVerticalExaggeration) {
    // Seen from -y: x to the right, z up. Rods of length 3 from the origin with the
    // horizontal direction (1, 0): the turn about (0, -1, 0) leans them toward -x.
    const struct {
        const char* name;
        float tilt, exaggeration;
        double lean;  // degrees from +z toward -x of the drawn rod
    } cases[] = {
        {"upright", 0.0f, 1.0f, 0.0},
        {"pi/4, no exaggeration", static_cast<float>(kPi / 4), 1.0f, 45.0},
        {"pi/4 with exaggeration 2 turns 22.5 degrees", static_cast<float>(kPi / 4), 2.0f, 22.5},
        {"3 pi/4 with exaggeration 2 turns 157.5 degrees", static_cast<float>(3 * kPi / 4), 2.0f, 157.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gl().clear();
        view3d::world_display().VerticalExaggeration = c.exaggeration;
        primitive_test::ortho_view(8.0);
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
        mog::draw_oriented_symbol({0, 0, 0}, c.tilt, 1.0f, 0.0f, 3.0, 0.15, -1.0f);
        // The drawn length is stretched by the exaggeration; the middle of the rod:
        const double half = 1.5 * c.exaggeration, a = c.lean / 180.0 * kPi;
        EXPECT_EQ(red_at(-half * std::sin(a), half * std::cos(a), 8.0), 255) << "middle of the rod";
        EXPECT_EQ(red_at(half * std::sin(a) + 0.6, half * std::cos(a), 8.0), 0) << "the other side";
        EXPECT_EQ(red_at(-0.5, 0.0, 8.0) + red_at(0.5, 0.0, 8.0), 0) << "the radius is 0.15, not stretched";
    }
}

TEST_F(SymbolGlTest, TheRodsPositionTakesTheExaggeratedHeight) {
    view3d::world_display().VerticalExaggeration = 2.0f;
    primitive_test::ortho_view(8.0);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    mog::draw_oriented_symbol({2.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f, 1.0, 0.2, -1.0f);
    EXPECT_EQ(red_at(2.0, 2.5, 8.0), 255) << "from z 2 up to 4";
    EXPECT_EQ(red_at(2.0, 1.5, 8.0), 0);
    EXPECT_EQ(red_at(2.0, 4.5, 8.0), 0);
}

TEST_F(SymbolGlTest, TheRodIsTheSymbolMeshScaledAndPlaced) {
    // Every facet of the shared mesh is handed to OpenGL, in order, with its
    // corners scaled by the radius across and the exaggerated length along, at
    // the exaggerated position.
    view3d::world_display().VerticalExaggeration = 2.0f;
    constexpr double h = 8.0;
    primitive_test::ortho_view(h);
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<GLfloat> feedback(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    mog::draw_oriented_symbol({2.0f, -3.0f, 1.0f}, 0.0f, 0.0f, 0.0f, 1.5, 0.5, -1.0f);
    const GLint used = glRenderMode(GL_RENDER);
    ASSERT_GT(used, 0);

    const mainwindow::SymbolMesh& mesh = mainwindow::main_view_gl().symbol_mesh;
    ASSERT_GT(mesh.facet_count, 0);
    std::size_t at = 0;
    for (std::int32_t f = 0; f < mesh.facet_count; ++f) {
        SCOPED_TRACE(f);
        ASSERT_LT(at + 1, static_cast<std::size_t>(used));
        ASSERT_EQ(feedback[at], static_cast<GLfloat>(GL_POLYGON_TOKEN));
        ASSERT_EQ(feedback[at + 1], 3.0f);
        at += 2;
        for (int r = 0; r < 3; ++r, at += 3) {
            const std::int32_t corner = mesh.facets[3 * static_cast<std::size_t>(f) + r];
            const float* v = &mesh.vertices[3 * static_cast<std::size_t>(corner)];
            const double x = 2.0 + 0.5 * v[0], y = -3.0 + 0.5 * v[1], z = 2.0 + 2.0 * 1.5 * v[2];
            EXPECT_NEAR(feedback[at], viewport[0] + (x / h + 1) / 2 * viewport[2], 1e-2) << r;
            EXPECT_NEAR(feedback[at + 1], viewport[1] + (y / h + 1) / 2 * viewport[3], 1e-2) << r;
            EXPECT_NEAR(feedback[at + 2], (1 - z / h) / 2, 1e-4) << r;
        }
    }
    EXPECT_EQ(at, static_cast<std::size_t>(used)) << "nothing but the mesh's facets";
}

// A glyph's figure seen from +z.
TEST_F(SymbolGlTest, GlyphTurnsApplyAboutZThenXThenByTheDipAboutY) {
    // A segment glyph: rungs from x 0 to 3 at y -2, 0 and 2 (width 4, thickness
    // 2: two spacings of 2), and the spine x = 0 from y -2 to 2.
    const struct {
        const char* name;
        float dip;
        double turn_z, turn_x;
        std::vector<std::array<double, 2>> lit, dark;
    } cases[] = {
        {"no turn", 0, 0, 0, {{1.5, 0}, {1.5, 2}, {1.5, -2}, {0, 1}}, {{1.5, 1}, {3.5, 0}}},
        {"z 90", 0, 90, 0, {{0, -1.5}, {2, -1.5}, {-1, 0}}, {{1.5, 1}, {-1.5, -1}}},
        {"z -360 is not a turn", 0, -360, 0, {{1.5, 0}}, {{1.5, 1}, {-1, 0}}},
        {"dip 90 stands the rungs up", 90, 0, 0, {}, {{1.5, 0}, {1.5, 2}}},
        {"dip 90 then z 90: rungs and spine onto the x axis", 90, 90, 0, {{1.5, 0}}, {{0, -1.5}, {0, 1.5}}},
        {"x 90 folds the rungs onto the x axis", 0, 0, 90, {{1.5, 0}}, {{1.5, 2}, {1.5, -2}}},
        {"dip 90 then x 90", 90, 0, 90, {{0, -1.5}}, {{1.5, 0}}},
        {"dip 45 shortens the rungs", 45, 0, 0, {{1.5, 0}}, {{2.5, 0}}},
        {"x -180 is not a turn", 0, 0, -180, {{1.5, 2}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gl().clear();
        primitive_test::ortho_view(4.0);
        mog::create_orientation_glyph(mog::kGlyphSegment, {0, 0, 0}, 3.0f, 4.0f, 2.0f, c.dip, c.turn_z, c.turn_x,
                                      1.0f, 0.0f, 0.0f, 0.0f);
        for (const auto& p : c.lit) EXPECT_EQ(red_at(p[0], p[1], 4.0), 255) << "lit at " << p[0] << ", " << p[1];
        for (const auto& p : c.dark) EXPECT_EQ(red_at(p[0], p[1], 4.0), 0) << "dark at " << p[0] << ", " << p[1];
    }
}

TEST_F(SymbolGlTest, SlabFacesAreLitOutward) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat zero[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, from_z[4] = {0, 0, 1, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
    glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, from_z);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glColor3f(1.0f, 1.0f, 1.0f);
    for (const auto& [face, angle, ax, ay] : std::vector<std::tuple<const char*, float, float, float>>{
             {"top", 0.0f, 1.0f, 0.0f}, {"bottom", 180.0f, 1.0f, 0.0f}, {"side y0", -90.0f, 1.0f, 0.0f},
             {"end x1", -90.0f, 0.0f, 1.0f}}) {
        SCOPED_TRACE(face);
        for (float maximum : {0.0f, 0.4f}) {
            gl().clear();
            primitive_test::ortho_view(4.0);
            glRotatef(angle, ax, ay, 0.0f);
            // Slab 2 long, 2 wide, 1 thick, centred on the origin.
            mog::create_orientation_glyph(mog::kGlyphDippingSlab, {-1.0f, 0.0f, 0.0f}, 2.0f, 2.0f, 1.0f, 0.0f, 0, 0,
                                          1.0f, maximum, 0.0f, 0.0f);
            EXPECT_GE(red_at(0.1, 0.1, 4.0), 250) << "maximum size " << maximum;
        }
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

class SymbolVrmlTest : public primitive_test::PrimitiveTextTest {
protected:
    void TearDown() override {
        view3d::reset_view_state();
        PrimitiveTextTest::TearDown();
    }
    static std::string glyph(std::int32_t form, float length, float width, float thickness, float dip = 0,
                             double turn_z = 0, double turn_x = 0, float factor = 1, float maximum = 0,
                             float start = 0, float end = 0) {
        return primitive_test::vrml_of([&] {
            mog::create_orientation_glyph(form, {1.0f, 2.0f, 3.0f}, length, width, thickness, dip, turn_z, turn_x,
                                          factor, maximum, start, end);
        });
    }
};

TEST_F(SymbolVrmlTest, ARodIsACylinderTurnedOntoItsDirection) {
    const std::string text = primitive_test::vrml_of([] {
        mog::draw_oriented_symbol({1.0f, 2.0f, 3.0f}, static_cast<float>(kPi / 4), 0.5f, 0.5f, 2.0, 0.25, 0.3f);
    });
    EXPECT_NE(text.find("    Transform {\r\n      translation 0.7500 1.7500 3.3536 \r\n"
                        "      rotation -0.7071  0 -0.5000 1.0472\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("            height 2.0000\r\n            radius 0.2500\r\n"), std::string::npos) << text;
    primitive_test::expect_tovrmlx3d_reads(text);
}

// The points and faces of an IndexedFaceSet in a glyph's text.
struct FaceSet {
    std::vector<std::array<double, 3>> points;
    std::vector<std::vector<int>> faces;
};

FaceSet face_set(const std::string& text) {
    FaceSet set;
    const auto p0 = text.find("point [") + 7, p1 = text.find("]", p0);
    std::istringstream points(std::regex_replace(text.substr(p0, p1 - p0), std::regex(","), " "));
    for (std::array<double, 3> p{}; points >> p[0] >> p[1] >> p[2];) set.points.push_back(p);
    const auto i0 = text.find("coordIndex [") + 12, i1 = text.find("]", i0);
    std::istringstream indices(std::regex_replace(text.substr(i0, i1 - i0), std::regex(","), " "));
    std::vector<int> face;
    for (int i; indices >> i;) {
        if (i < 0) {
            set.faces.push_back(face);
            face.clear();
        } else {
            face.push_back(i);
        }
    }
    return set;
}

double area(const FaceSet& set) {
    double total = 0.0;
    for (const auto& f : set.faces) {
        // Two triangles of the quadrilateral.
        for (int t = 0; t < 2; ++t) {
            const auto& a = set.points[f[0]];
            const auto& b = set.points[f[t + 1]];
            const auto& c = set.points[f[t + 2]];
            const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            total += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2.0;
        }
    }
    return total;
}

TEST_F(SymbolVrmlTest, SlabsAreWrittenAsTheirFacesAndRefinedSlabsStayClosed) {
    // Slab 2 by 1 by 0.5: surface 2 (2 x 1) + 2 (2 x 0.5) + 2 (1 x 0.5) = 7.
    const FaceSet plain = face_set(glyph(mog::kGlyphDippingSlab, 2, 1, 0.5f));
    EXPECT_EQ(plain.points.size(), 8u);
    EXPECT_EQ(plain.faces.size(), 6u);
    EXPECT_NEAR(area(plain), 7.0, 1e-6);
    // Maximum 1 splits the top, bottom and long sides but not the two ends: the
    // ends are kept as they are, so no face goes missing.
    const std::string refined_text = glyph(mog::kGlyphDippingSlab, 2, 1, 0.5f, 0, 0, 0, 1, 1.0f);
    const FaceSet refined = face_set(refined_text);
    EXPECT_EQ(refined.faces.size(), 2u + 2u + 2u + 2u + 2u);
    EXPECT_NEAR(area(refined), 7.0, 1e-6);
    // Finer: every face split.
    const FaceSet fine = face_set(glyph(mog::kGlyphDippingSlab, 2, 1, 0.5f, 0, 0, 0, 1, 0.25f));
    EXPECT_EQ(fine.faces.size(), 2u * 8 * 4 + 2u * 8 * 2 + 2u * 4 * 2);
    EXPECT_NEAR(area(fine), 7.0, 1e-6);
    // A sheared slab: top corners at +-L, +-W, the bottom moved by (2kT, 0, -2T).
    const FaceSet sheared = face_set(glyph(mog::kGlyphShearedSlab, 1, 1, 0.5f, 0, 0, 0, 2.0f));
    ASSERT_EQ(sheared.points.size(), 8u);
    EXPECT_EQ(sheared.points[0], (std::array<double, 3>{-1, -1, 0}));
    EXPECT_EQ(sheared.points[4], (std::array<double, 3>{1, -1, -1}));
    // A dipping slab of no thickness is the flat rectangle, not a slab of two faces on one plane.
    EXPECT_EQ(glyph(mog::kGlyphDippingSlab, 2, 1, 0.0f), glyph(mog::kGlyphRectangleOrChevron, 2, 1, 0.0f));
    for (const std::string& text : {refined_text, glyph(mog::kGlyphShearedSlab, 1, 1, 0.5f, 0, 0, 0, 2.0f),
                                    glyph(mog::kGlyphDippingSlab, 2, 1, 0.0f), glyph(mog::kGlyphRectangleOrChevron, 2, 1, 0)})
        primitive_test::expect_tovrmlx3d_reads(text);
}

TEST_F(SymbolVrmlTest, LaddersAndArcsHoldTheirRungsAsDrawn) {
    const struct {
        const char* name;
        std::int32_t form;
        float length, width, thickness, start, end;
        std::size_t points_per_rung, rungs;
    } cases[] = {
        {"arc 0 to 180: 19 points 10 degrees apart", mog::kGlyphArcDown, 2, 10, 4, 0, 180, 19, 3},
        {"arc with end not above start: 9 points", 5, 2, 10, 4, 0, 0, 9, 3},
        {"arc within 90 degrees: 9 points", mog::kGlyphArcDown, 2, 10, 4, 10, 60, 9, 3},
        {"segment, 10 / 4 = 2.5 rounds to the even 2: three rungs", mog::kGlyphSegment, 2, 10, 4, 0, 0, 2, 3},
        {"segment, at least two spacings", mog::kGlyphSegment, 2, 1, 4, 0, 0, 2, 3},
        {"chevron over width - 0.5", mog::kGlyphRectangleOrChevron, 0, 3.5f, 1, 0, 0, 3, 4},
        {"tick: one figure", mog::kGlyphTick, 2, 1, 1, 0, 0, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = glyph(c.form, c.length, c.width, c.thickness, 0, 0, 0, 1, 0, c.start, c.end);
        const auto p0 = text.find("point [") + 7, p1 = text.find("]", p0);
        const std::string points = text.substr(p0, p1 - p0);
        std::istringstream in(std::regex_replace(points, std::regex(","), " "));
        std::vector<std::array<double, 3>> read;
        for (std::array<double, 3> p{}; in >> p[0] >> p[1] >> p[2];) read.push_back(p);
        ASSERT_EQ(read.size(), 2 + c.points_per_rung * c.rungs);
        // The spine and the first and last rungs span -W/2 to W/2, as drawn.
        EXPECT_NEAR(read[0][1], -c.width / 2.0, 1e-3);
        EXPECT_NEAR(read[1][1], c.width / 2.0, 1e-3);
        EXPECT_NEAR(read[2][1], -c.width / 2.0, 1e-3);
        if (c.rungs > 1) {
            const double spacing = (c.form == mog::kGlyphRectangleOrChevron ? c.width - 0.5 : c.width) / (c.rungs - 1);
            EXPECT_NEAR(read[2 + c.points_per_rung][1] - read[2][1], spacing, 1e-3);
        }
        if (c.form == mog::kGlyphArcDown && c.end > c.start) {
            // Point i at angle a: x = L sin(a) / k, z = L cos(a) - L.
            const double a = (c.start + (c.end - c.start) / (c.points_per_rung - 1)) * kPi / 180.0;
            EXPECT_NEAR(read[3][0], c.length * std::sin(a), 2e-3);
            EXPECT_NEAR(read[3][2], c.length * std::cos(a) - c.length, 2e-3);
            // The last point of the rung at the end angle.
            const auto& last = read[2 + c.points_per_rung - 1];
            const double e = c.end * kPi / 180.0;
            EXPECT_NEAR(last[0], c.length * std::sin(e), 2e-3);
            EXPECT_NEAR(last[2], c.length * std::cos(e) - c.length, 2e-3);
        }
        primitive_test::expect_tovrmlx3d_reads(text);
    }
}

TEST_F(SymbolVrmlTest, TheGlyphsTurnIsOneRotationWithTheDipAsDrawn) {
    EXPECT_EQ(glyph(mog::kGlyphSegment, 2, 4, 2).find("rotation"), std::string::npos);
    EXPECT_EQ(glyph(mog::kGlyphSegment, 2, 4, 2, 0, -360, -180).find("rotation"), std::string::npos);
    EXPECT_NE(glyph(mog::kGlyphSegment, 2, 4, 2, 90).find("\r\n  rotation 0 1 0 1.5708\r\n"), std::string::npos)
        << "+D about y, as drawn";
    EXPECT_NE(glyph(mog::kGlyphSegment, 2, 4, 2, 0, 30).find("\r\n  rotation 0 0 1 -0.5236\r\n"), std::string::npos);
    const std::string both = glyph(mog::kGlyphSegment, 2, 4, 2, 90, 90);
    const std::regex rotation("\r\n  rotation (\\S+) (\\S+) (\\S+) (\\S+)\r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(both, m, rotation)) << both;
    // Rz(-90) Ry(90) takes +x to -z, +y to +x and +z to -y: the rotation by 120
    // degrees about (1, 1, -1) / sqrt 3.
    EXPECT_NEAR(std::stod(m[1]), 0.57735, 1e-4);
    EXPECT_NEAR(std::stod(m[2]), 0.57735, 1e-4);
    EXPECT_NEAR(std::stod(m[3]), -0.57735, 1e-4);
    EXPECT_NEAR(std::stod(m[4]), 2.0944, 1e-4);
    primitive_test::expect_tovrmlx3d_reads(both);
}

TEST_F(SymbolVrmlTest, NothingWithoutOpenGl) {
    graphics::drawing_state().gl_view_dc = 0;
    EXPECT_EQ(glyph(mog::kGlyphSegment, 2, 4, 2), "");
    EXPECT_EQ(primitive_test::vrml_of([] { mog::draw_oriented_symbol({0, 0, 0}, 0, 0, 0, 1, 1, 0); }), "");
}

} // namespace
