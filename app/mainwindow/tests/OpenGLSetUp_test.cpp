// The main window's OpenGL set-up under Xvfb: the fixed state every drawing
// routine assumes (read back from the context), the unit cube and cylinder lists
// (measured through the feedback buffer), the demo's model frame, the driver status
// report line by line, and the release at shutdown.
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>
#include <QTimer>

#include <GL/gl.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "app/mainwindow/MainGlContext.h"
#include "app/mainwindow/MainViewGl.h"
#include "app/mainwindow/tests/MainWindowTestSupport.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/scene/Desaturation.h"
#include "app/tests/EditDataDialogDriver.h"

namespace {

using namespace mainwindow_test;

class OpenGLSetUp : public StartedProgramTest {};

// Volume and triangle count of what `list` draws, taken from the feedback buffer
// under a 1:1 orthographic view of the cube (-2..2)^3 on a 400 x 400 viewport,
// seen at `turn` degrees about the y axis. Each polygon is fanned from its first
// corner; the signed volume is the divergence-theorem sum of the fan's tetrahedra,
// measured from the window's origin (which lies on none of the shapes' faces) and
// brought back to model units, so that a face turned inward or a shape of another
// size shows in it.
struct Solid {
    double volume = 0;
    int triangles = 0;
    std::array<double, 3> low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
};

Solid measure_list(GLuint list, float turn) {
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT | GL_ENABLE_BIT);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, 400, 400);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(turn, 0.0f, 1.0f, 0.0f);
    std::vector<GLfloat> feedback(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(list);
    const GLint used = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();

    // Window x = (x + 2) * 100, y likewise, depth = 0.5 - z / 4: the volume scale.
    constexpr double kWindowVolume = 100.0 * 100.0 * -0.25;
    Solid solid;
    EXPECT_GT(used, 0);
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLint>(feedback[static_cast<std::size_t>(i)]);
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "a token other than a polygon: " << token;
            break;
        }
        const auto n = static_cast<int>(feedback[static_cast<std::size_t>(i) + 1]);
        std::vector<std::array<double, 3>> corner;
        for (int k = 0; k < n; ++k) {
            const auto at = static_cast<std::size_t>(i + 2 + 3 * k);
            corner.push_back({feedback[at], feedback[at + 1], feedback[at + 2]});
        }
        for (int k = 1; k + 1 < n; ++k) {
            const auto& a = corner[0];
            const auto& b = corner[static_cast<std::size_t>(k)];
            const auto& c = corner[static_cast<std::size_t>(k) + 1];
            solid.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                             a[2] * (b[0] * c[1] - b[1] * c[0])) /
                            6.0 / kWindowVolume;
            ++solid.triangles;
        }
        for (const auto& p : corner) {
            // Back in model units (before the turn).
            const std::array<double, 3> model{p[0] / 100.0 - 2.0, p[1] / 100.0 - 2.0, (0.5 - p[2]) * 4.0};
            for (std::size_t a = 0; a < 3; ++a) {
                solid.low[a] = std::min(solid.low[a], model[a]);
                solid.high[a] = std::max(solid.high[a], model[a]);
            }
        }
        i += 2 + 3 * n;
    }
    return solid;
}

// The set-up builds a unit cube about the origin and a unit cylinder of radius 1
// lying along x from 0 to 1 with 8 sides and both ends closed, every face turned
// outward; nothing is left half-compiled.
TEST_F(OpenGLSetUp, TheUnitShapesAreClosedSolidsOfTheirSizes) {
    start("");
    ASSERT_TRUE(mainwindow::make_main_context_current());
    const mainwindow::MainGlObjects& objects = mainwindow::main_gl_objects();
    EXPECT_EQ(objects.nesting_depth, 0);
    ASSERT_GT(objects.cube_list, 0);
    ASSERT_GT(objects.cylinder_list, 0);
    EXPECT_NE(objects.cube_list, objects.cylinder_list);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(objects.cube_list)));
    EXPECT_TRUE(glIsList(static_cast<GLuint>(objects.cylinder_list)));

    // A regular octagon of radius 1 has the area 2 sqrt 2.
    const double octagon = 2.0 * std::sqrt(2.0);
    for (const float turn : {0.0f, 30.0f, 120.0f}) {
        SCOPED_TRACE(testing::Message() << "seen turned by " << turn);
        const Solid cube = measure_list(static_cast<GLuint>(objects.cube_list), turn);
        EXPECT_NEAR(cube.volume, 1.0, 1e-3);
        EXPECT_EQ(cube.triangles, 12);
        const Solid cylinder = measure_list(static_cast<GLuint>(objects.cylinder_list), turn);
        EXPECT_NEAR(cylinder.volume, octagon, 1e-3);
        // 8 sides of one stack (16 triangles) and two caps of 8.
        EXPECT_EQ(cylinder.triangles, 32);
    }
    const Solid cube = measure_list(static_cast<GLuint>(objects.cube_list), 0.0f);
    const Solid cylinder = measure_list(static_cast<GLuint>(objects.cylinder_list), 0.0f);
    for (std::size_t a = 0; a < 3; ++a) {
        EXPECT_NEAR(cube.low[a], -0.5, 1e-3) << a;
        EXPECT_NEAR(cube.high[a], 0.5, 1e-3) << a;
    }
    EXPECT_NEAR(cylinder.low[0], 0.0, 1e-3);
    EXPECT_NEAR(cylinder.high[0], 1.0, 1e-3);
    for (std::size_t a = 1; a < 3; ++a) {
        EXPECT_NEAR(cylinder.low[a], -1.0, 1e-3) << a;
        EXPECT_NEAR(cylinder.high[a], 1.0, 1e-3) << a;
    }
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

// Whatever a previous run left, the set-up starts the view with stereo, the
// anaglyph, the desaturation and the animation off, and the busy flag clear; a
// context without stereo buffers is no hardware stereo.
TEST_F(OpenGLSetUp, TheSetUpStartsWithStereoDesaturationAndAnimationOff) {
    view3d::stereo_settings().stereo_on = true;
    view3d::stereo_settings().anaglyph_mode = 2;
    view3d::desaturation() = {50.0f, 1};
    view3d::view_rendering().hardware_stereo = true;
    mainwindow::shell_state().animating = -1;
    mainwindow::shell_state().animation_restart = -1;
    testsupport::TempDir data;
    frmOpenGL& form = start(data.write("model.bin", modelfixture::write(modelfixture::sample_model())));
    ASSERT_FALSE(form.opening_demo);
    EXPECT_FALSE(view3d::stereo_settings().stereo_on);
    EXPECT_EQ(view3d::stereo_settings().anaglyph_mode, view3d::kAnaglyphNone);
    EXPECT_EQ(view3d::desaturation().DesaturationPercent, 0.0f);
    EXPECT_EQ(view3d::desaturation().DesaturationMode, 0);
    EXPECT_FALSE(view3d::view_rendering().hardware_stereo);
    EXPECT_EQ(mainwindow::shell_state().animating, 0);
    EXPECT_EQ(mainwindow::shell_state().animation_restart, 0);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    EXPECT_NE(mainwindow::main_view_gl().gl_view_rc, 0);
    EXPECT_EQ(mainwindow::main_view_gl().gl_view_rc, graphics::drawing_state().gl_view_dc);
}

// Every flag, function and value the fixed state sets is read back after the
// context was left in the opposite state; the background follows the inverse
// video option, the point size and line width the display options, and every
// clip plane the implementation offers is off.
TEST_F(OpenGLSetUp, TheFixedStateIsSetWhateverTheContextHeldBefore) {
    frmOpenGL& form = start("");
    ASSERT_TRUE(mainwindow::make_main_context_current());
    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    ASSERT_GE(planes, 6);
    EXPECT_EQ(mainwindow::main_gl_objects().clip_plane_count, planes);

    const GLenum enabled[] = {GL_DEPTH_TEST, GL_NORMALIZE};
    const GLenum disabled[] = {GL_POINT_SMOOTH, GL_POLYGON_SMOOTH, GL_DITHER,       GL_CULL_FACE,
                               GL_BLEND,        GL_FOG,            GL_SCISSOR_TEST, GL_STENCIL_TEST,
                               GL_LIGHTING,     GL_COLOR_MATERIAL};
    struct Case {
        std::int16_t inverse_video;
        float point_size, line_width;
        float background;
    };
    const Case cases[] = {{-1, 3.0f, 4.0f, 0.0f}, {0, 5.0f, 1.0f, 1.0f}, {1, 1.0f, 6.0f, 0.0f}};
    Module_output_VRML_defs::DisplayOptions& options = Module_output_VRML_defs::display_options();
    const Module_output_VRML_defs::DisplayOptions kept = options;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "inverse video " << c.inverse_video);
        for (GLenum flag : enabled) glDisable(flag);
        for (GLenum flag : disabled) glEnable(flag);
        for (GLint p = 0; p < planes; ++p) glEnable(static_cast<GLenum>(GL_CLIP_PLANE0 + p));
        glDepthFunc(GL_GREATER);
        glBlendFunc(GL_ONE, GL_ZERO);
        glShadeModel(GL_FLAT);
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glClearDepth(0.5);
        glPointSize(9.0f);
        glLineWidth(9.0f);
        options.inverse_video = c.inverse_video;
        options.point_size = c.point_size;
        options.line_width = c.line_width;
        form.init_GL_state();

        for (GLenum flag : enabled) EXPECT_TRUE(glIsEnabled(flag)) << std::hex << flag;
        for (GLenum flag : disabled) EXPECT_FALSE(glIsEnabled(flag)) << std::hex << flag;
        for (GLint p = 0; p < planes; ++p) EXPECT_FALSE(glIsEnabled(static_cast<GLenum>(GL_CLIP_PLANE0 + p))) << p;
        GLint value = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &value);
        EXPECT_EQ(value, GL_LEQUAL);
        glGetIntegerv(GL_BLEND_SRC, &value);
        EXPECT_EQ(value, GL_SRC_ALPHA);
        glGetIntegerv(GL_BLEND_DST, &value);
        EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
        glGetIntegerv(GL_SHADE_MODEL, &value);
        EXPECT_EQ(value, GL_SMOOTH);
        GLfloat colour[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
        EXPECT_EQ((std::array<GLfloat, 4>{colour[0], colour[1], colour[2], colour[3]}),
                  (std::array<GLfloat, 4>{c.background, c.background, c.background, 0.0f}));
        GLfloat number = 0;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &number);
        EXPECT_EQ(number, 1.0f);
        glGetFloatv(GL_POINT_SIZE, &number);
        EXPECT_EQ(number, c.point_size);
        glGetFloatv(GL_LINE_WIDTH, &number);
        EXPECT_EQ(number, c.line_width);
    }
    options = kept;

    // Without a context the state is left alone.
    const std::intptr_t dc = graphics::drawing_state().gl_view_dc;
    graphics::drawing_state().gl_view_dc = 0;
    glDepthFunc(GL_GREATER);
    form.init_GL_state();
    graphics::drawing_state().gl_view_dc = dc;
    GLint depth_function = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depth_function);
    EXPECT_EQ(depth_function, GL_GREATER);
    form.init_GL_state();
}

// The demo's model frame: a reference extent of 10000 at a model scale of 0.01,
// the scaled box (-80, -80, 15) to (0, 0, 47), and a base distance framed for the
// view's width over height plus 60 and ten label heights.
TEST_F(OpenGLSetUp, TheDemoFrameScalesTheModelBoxAndFramesItsWidth) {
    frmOpenGL& form = start("");
    for (const float label : {5.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "label size " << label);
        view3d::world_display() = view3d::WorldDisplay{};
        view3d::world_display().DisplayOffset = {5.0f, 5.0f, 5.0f};
        mainwindow::shell_state().label_text_size = label;
        form.set_default_openGL_scale();
        const view3d::WorldDisplay& w = view3d::world_display();
        EXPECT_EQ(w.PlotScale, 10000.0f);
        EXPECT_FLOAT_EQ(w.WorldScale, 0.01f);
        EXPECT_EQ(w.WorldOrigin, (std::array<double, 3>{820000.0, 7810000.0, 0.0}));
        EXPECT_EQ(w.ModelMin, (std::array<double, 3>{812000.0, 7802000.0, 1500.0}));
        EXPECT_EQ(w.ModelMax, (std::array<double, 3>{820000.0, 7810000.0, 4700.0}));
        EXPECT_EQ(w.ViewLimits, (std::array<double, 4>{812000.0, 820000.0, 7802000.0, 7810000.0}));
        EXPECT_EQ(w.DisplayOffset, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
        const std::array<float, 3> low{-80.0f, -80.0f, 15.0f}, high{0.0f, 0.0f, 47.0f};
        for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_NEAR(w.ScaledMin[a], low[a], 1e-3f) << a;
            EXPECT_NEAR(w.ScaledMax[a], high[a], 1e-3f) << a;
            EXPECT_NEAR(w.ScaledRange[a], high[a] - low[a], 1e-3f) << a;
        }
        EXPECT_NEAR(w.LargestRange, 80.0f, 1e-3f);
        const float expected = 617.0f / 508.0f * 80.0f + 60.0f + 10.0f * label;
        EXPECT_NEAR(mainwindow::shell_state().base_distance, expected, 1e-3f);
        EXPECT_EQ(w.ViewDistance, mainwindow::shell_state().base_distance);
    }
}

std::vector<std::string> report_lines(const std::string& report) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < report.size()) {
        const std::size_t end = report.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its CR LF: " << report.substr(at);
            break;
        }
        lines.push_back(report.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string gl_text(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

std::string gl_number(GLenum name) {
    GLint values[4] = {0, 0, 0, 0};
    glGetIntegerv(name, values);
    return std::to_string(values[0]);
}

// The report, line by line in its order, against the driver's own answers and the
// stereo settings (whole numbers, halves away from zero); then the Help entry shows
// it in the Edit Data dialog as a report text, and with the trace on the trace
// gets it and the pixel format.
TEST_F(OpenGLSetUp, TheDriverStatusReportGivesEveryLineInItsOrder) {
    frmOpenGL& form = start("");
    view3d::view_rendering().hardware_stereo = true;
    view3d::StereoSettings& stereo = view3d::stereo_settings();
    stereo.stereo_on = true;
    stereo.eye_separation = 20.6f;
    stereo.focal_distance = 159.4f;
    stereo.stereo_view = 2;
    stereo.anaglyph_mode = 3;
    Module_output_VRML_defs::display_options().camera_aperture = 37.6f;
    const std::string report = form.gl_info_report();
    ASSERT_TRUE(mainwindow::make_main_context_current());
    const std::vector<std::string> lines = report_lines(report);

    std::vector<std::string> expected;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const float twips = Module_GDI_decalres::twips_per_pixel_x();
    ASSERT_GT(twips, 0.0f);
    expected.push_back("Screen size: " + std::to_string(static_cast<long>(screen->size().width() * twips)) + " " +
                       std::to_string(static_cast<long>(screen->size().height() * twips)));
    expected.push_back("Screen resolution: " + std::to_string(screen->depth()));
    expected.push_back("Screen pixels: " + std::to_string(screen->size().width()) + " " +
                       std::to_string(screen->size().height()));
    expected.push_back("Vendor: " + gl_text(GL_VENDOR));
    expected.push_back("Version: " + gl_text(GL_VERSION));
    expected.push_back("Renderer: " + gl_text(GL_RENDERER));
    expected.push_back("Depth Bits: " + gl_number(GL_DEPTH_BITS));
    ASSERT_GT(lines.size(), expected.size());
    ASSERT_EQ(lines[expected.size()].rfind("Internal texture format: ", 0), 0u) << lines[expected.size()];
    expected.push_back(lines[expected.size()]);
    GLboolean flag = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &flag);
    expected.push_back(std::string("Double Buffer: ") + (flag == GL_TRUE ? "Yes" : "No"));
    glGetBooleanv(GL_STEREO, &flag);
    expected.push_back(std::string("Stereo Buffers: ") + (flag == GL_TRUE ? "Yes" : "No"));
    for (const char* line : {"Stereo Enabled: Yes", "Stereo On: Yes", "Eye Separation: 21", "Focal Length: 159",
                             "Eye View: 2", "Anaglyptic Separation: 3", "Camera Apeture: 38"})
        expected.emplace_back(line);
    expected.push_back("glgDepthBias: " + gl_number(GL_DEPTH_BIAS));
    expected.push_back("glgDepthRANGE: " + gl_number(GL_DEPTH_RANGE));
    expected.push_back("glgDepthScale: " + gl_number(GL_DEPTH_SCALE));
    expected.push_back("Max Texture: " + gl_number(GL_MAX_TEXTURE_SIZE));
    expected.push_back("Max Clip Planes: " + gl_number(GL_MAX_CLIP_PLANES));
    expected.push_back("Max List Nesting: " + gl_number(GL_MAX_LIST_NESTING));
    expected.push_back("Max Name Stack Depth: " + gl_number(GL_MAX_NAME_STACK_DEPTH));
    std::istringstream extensions(gl_text(GL_EXTENSIONS));
    std::vector<std::string> names;
    for (std::string name; extensions >> name;) names.push_back(name);
    ASSERT_FALSE(names.empty());
    expected.emplace_back("Extensions: ");
    expected.insert(expected.end(), names.begin(), names.end());
    EXPECT_EQ(lines, expected);

    // The other answers of the stereo flags.
    view3d::view_rendering().hardware_stereo = false;
    stereo.stereo_on = false;
    const std::vector<std::string> plain = report_lines(form.gl_info_report());
    EXPECT_NE(std::find(plain.begin(), plain.end(), "Stereo Enabled: No"), plain.end());
    EXPECT_NE(std::find(plain.begin(), plain.end(), "Stereo On: No"), plain.end());

    // Shown from the Help menu, then traced with the pixel format.
    Module_debug::state().debug_level = 1;
    Module_debug::state().debug_file = work.file("Orvelle.debug");
    Module_debug::write_debug_trace(Module_debug::kStartTrace, "");
    bool shown = false;
    edit_data_test::when_edit_data_opens([&](Form_utility_edit_control& dialog) {
        shown = true;
        const EditDataRequest& request = edit_data_request();
        EXPECT_EQ(request.caption, "openGL driver status");
        EXPECT_EQ(request.count, 0);
        EXPECT_EQ(request.mode, EditDataRequest::kReportText);
        EXPECT_EQ(report_lines(request.text[1]), plain);
        dialog.done(0);
    });
    form.menu_opengl_status->trigger();
    EXPECT_TRUE(shown);
    std::ifstream in(work.file("Orvelle.debug"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string trace = text.str();
    EXPECT_NE(trace.find(" : opengl status \r\n" + plain.front()), std::string::npos);
    const QSurfaceFormat format = mainwindow::main_context()->format();
    const int flags = format.swapBehavior() == QSurfaceFormat::DoubleBuffer ? 37 : 36;
    for (const std::string& line :
         {std::string("PFD version 1\r\n"), "PFD flags " + std::to_string(flags) + "\r\n",
          std::string("PFD pixel type 0\r\n"),
          "PFD colour bits " +
              std::to_string(format.redBufferSize() + format.greenBufferSize() + format.blueBufferSize()) + "\r\n",
          "PFD depth bits " + std::to_string(format.depthBufferSize()) + "\r\n", std::string("PFD layer type 0\r\n")})
        EXPECT_NE(trace.find(" : " + line), std::string::npos) << line;
    Module_debug::state().debug_level = 0;
    for (const std::string& message : ui->messages())
        EXPECT_EQ(message.rfind("Debug started: ", 0), 0u) << message;
}

// The release at shutdown: the unit shapes' lists are deleted and their names
// cleared, OpenGL is no longer ready, the report is empty and the status entry
// shows nothing; a second release does nothing.
TEST_F(OpenGLSetUp, TheReleaseDeletesTheUnitShapesAndASecondDoesNothing) {
    frmOpenGL& form = start("");
    mainwindow::MainGlObjects& objects = mainwindow::main_gl_objects();
    const std::int32_t cube = objects.cube_list;
    ASSERT_GT(cube, 0);
    ASSERT_GT(objects.cylinder_list, 0);
    form.unload_opengl();
    EXPECT_EQ(graphics::drawing_state().gl_view_dc, 0);
    EXPECT_EQ(mainwindow::main_view_gl().gl_view_rc, 0);
    EXPECT_EQ(objects.cube_list, 0);
    EXPECT_EQ(objects.cylinder_list, 0);
    EXPECT_EQ(form.gl_info_report(), "");
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<Form_utility_edit_control*>(top); dialog && dialog->isVisible()) {
                opened = true;
                dialog->done(0);
            }
    });
    form.GetGLInfo();
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    objects.cube_list = cube;
    form.unload_opengl();
    EXPECT_EQ(objects.cube_list, cube) << "not ready: nothing is released";
    objects.cube_list = 0;
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

} // namespace
