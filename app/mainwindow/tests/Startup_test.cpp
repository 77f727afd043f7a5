// The program's start-up run in-process: the opening globe without a model, a
// model named on the command line, a model that cannot be read, the "DEBUG" trace,
// the command-line rules, the start buttons, the window disabled while the model
// is read, the start under another program's name, and the settings read at
// start-up and written back at shutdown.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QDate>
#include <QTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusBar>

#include <GL/gl.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/view3d/ScaleBar.h"
#include "app/graphics/tests/TestPictures.h"
#include "app/mainwindow/MainGlContext.h"
#include "app/mainwindow/WorldPicture.h"
#include "app/mainwindow/tests/MainWindowTestSupport.h"
#include "app/modelfiles/ModelCompanions.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/scene/OpenGL_fonts.h"
#include "base/BasicNumbers.h"
#include "testsupport/FolderRenames.h"
#include "controls/treeview/VBTreeView.h"

namespace {

using namespace mainwindow_test;
namespace fs = std::filesystem;

std::string top_level_names(VBTreeView& tree) {
    std::string names;
    for (std::int32_t node = 1; node <= tree.NodeCount(); ++node) {
        if (tree.NodeParent(node) != 0) continue;
        if (!names.empty()) names += ",";
        names += base::Trim(tree.NodeText(node).toStdString());
    }
    return names;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CommandLine, QuotesBlanksAndTheDebugWord) {
    struct Case {
        const char* line;
        const char* path;
        bool debug;
    };
    const Case cases[] = {
        {"\"/data/my model.bin\"", "/data/my model.bin", false},
        {"  /data/a.bin  ", "/data/a.bin", false},
        {"DEBUG", "", true},
        {"dEbUg /data/a.bin", "/data/a.bin", true},
        {"\"debug\" \"/data/x y.bin\"", "/data/x y.bin", true},
        {"", "", false},
        {"/data/DEBUG.bin", "/data/DEBUG.bin", false},
    };
    for (const Case& c : cases) {
        bool debug = !c.debug;
        EXPECT_EQ(mainwindow::model_path_of_command_line(c.line, debug), c.path) << c.line;
        EXPECT_EQ(debug, c.debug) << c.line;
    }
}

class StartUp : public StartedProgramTest {};

TEST_F(StartUp, WithoutAModelTheOpeningGlobeTurnsInTheView) {
    frmOpenGL& form = start("");
    EXPECT_NE(graphics::drawing_state().gl_view_dc, 0);
    EXPECT_TRUE(form.opening_demo);
    EXPECT_EQ(top_level_names(*form.TreeView_display_list), "Text,Globe");
    EXPECT_FALSE(form.Picture_display_list->isVisible());
    EXPECT_TRUE(form.menu_file->isEnabled());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);
    const std::string resolution = stored("ImageResolution");
    ASSERT_TRUE(base::IsNumeric(resolution)) << resolution;
    EXPECT_GE(std::stoi(resolution), 1024);
    auto* view = dynamic_cast<view3d::OpenGLView*>(form.view_widget);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->animating());
    EXPECT_EQ(mainwindow::shell_state().animating, -1);
    EXPECT_EQ(mainwindow::shell_state().panels_shown, 0);
    EXPECT_EQ(mainwindow::shell_state().view_translation, -1);
    EXPECT_EQ(form.cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    // The globe wears the picture chosen for the driver's texture size, in the
    // first texture slot.
    const auto& list = OpenGL_display_list::item_list();
    const auto globe = std::find_if(list.begin(), list.end(), [](const ThreeD_Graphic_Item& item) {
        return item.ChildOf >= 0 && base::Trim(item.Name) == "Globe";
    });
    ASSERT_NE(globe, list.end());
    EXPECT_EQ(globe->ItemTextureIndex, 1);
    // Both items are shown, with the program's true (-1).
    for (const ThreeD_Graphic_Item& item : list)
        if (item.ChildOf >= 0) EXPECT_EQ(item.Show, -1) << base::Trim(item.Name);
    // The picture is RGB: three bytes a pixel.
    const TextureStyle& style = OpenGL_display_list::texture_style_table().at(1);
    EXPECT_EQ(style.InUse, 1);
    EXPECT_EQ(style.Kind, TextureStyle::kImageTexture);
    EXPECT_EQ(style.ImageComponents, 3);
    const mainwindow::WorldPicture chosen = mainwindow::world_picture_for_texture_size(std::stoi(resolution));
    EXPECT_EQ(style.ImageWidth, chosen.width);
    EXPECT_EQ(style.ImageHeight, chosen.height);
    EXPECT_GT(style.glTexture, 0);
    // The opening view stands at the standard distance and pan.
    const view3d::ViewRecord& opening = view3d::current_view();
    EXPECT_EQ(opening.Distance, mainwindow::kDefaultViewDistance);
    EXPECT_EQ((std::array<float, 3>{opening.PanX, opening.PanY, opening.PanZ}), mainwindow::kDefaultPan);

    form.resize(900, 700);
    const QImage picture = view_picture();
    ASSERT_FALSE(picture.isNull());
    graphics_test::save_picture(picture, "opening_globe.png");
    // The globe fills the middle of a black view with its oceans and lands; the
    // banner ring shows in gold.
    const PictureContent content = picture_content(picture, qRgb(0, 0, 0));
    EXPECT_GT(content.drawn, picture.width() * picture.height() / 10);
    EXPECT_GE(content.colours, 6);
    const QRgb centre = picture.pixel(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(qRed(centre) + qGreen(centre) + qBlue(centre), 60);
}

// The banner ring spells the banner from its first letter, each glyph on the ring
// and the first at its start (angle 0): the text item's list, compiled over glyph
// lists that each pass their character code on and mark their origin with a
// point, hands both back through the feedback buffer.
TEST_F(StartUp, TheOpeningBannerRingSpellsTheBannerFromItsFirstLetter) {
    frmOpenGL& form = start("");
    ASSERT_TRUE(form.opening_demo);
    ASSERT_TRUE(mainwindow::make_main_context_current());
    OpenGL::FontLists& font = OpenGL::font_list_base();
    const OpenGL::FontLists real_font = font;
    const GLuint markers = glGenLists(OpenGL::kGlyphListCount);
    ASSERT_GT(markers, 0u);
    for (int c = OpenGL::kFirstGlyphCode; c <= OpenGL::kLastGlyphCode; ++c) {
        glNewList(markers + static_cast<GLuint>(c - OpenGL::kFirstGlyphCode), GL_COMPILE);
        glPassThrough(static_cast<GLfloat>(c));
        glBegin(GL_POINTS);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glEnd();
        glEndList();
    }
    font[0] = static_cast<std::int32_t>(markers);
    form.generate_world_demo();
    const auto& list = OpenGL_display_list::item_list();
    const auto text = std::find_if(list.begin(), list.end(), [](const ThreeD_Graphic_Item& item) {
        return item.ChildOf >= 0 && base::Trim(item.Name) == "Text";
    });
    ASSERT_NE(text, list.end());

    // World x and y in 1:1 window units about (100, 100); depth 0.5 at z = 0.
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glViewport(0, 0, 200, 200);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-100, 100, -100, 100, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    std::vector<GLfloat> feedback(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(static_cast<GLuint>(text->glNumber));
    const GLint used = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();

    font = real_font;
    glDeleteLists(markers, OpenGL::kGlyphListCount);
    form.generate_world_demo();

    std::string spelled;
    std::vector<std::array<GLfloat, 3>> origins;
    ASSERT_GT(used, 0);
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(feedback[static_cast<std::size_t>(i)]);
        if (token == GL_PASS_THROUGH_TOKEN) {
            spelled += static_cast<char>(feedback[static_cast<std::size_t>(i) + 1]);
            i += 2;
        } else {
            ASSERT_EQ(token, GL_POINT_TOKEN) << i;
            const auto at = static_cast<std::size_t>(i) + 1;
            origins.push_back({feedback[at] - 100.0f, feedback[at + 1] - 100.0f, feedback[at + 2]});
            i += 4;
        }
    }
    EXPECT_EQ(spelled, "Orvelle 3D Model Viewer - Varnholm Geoscience Software");
    ASSERT_EQ(origins.size(), spelled.size());
    EXPECT_NEAR(origins[0][0], 55.0f, 0.01f);
    EXPECT_NEAR(origins[0][1], 0.0f, 0.01f);
    EXPECT_NEAR(origins[0][2], 0.5f + 2.5f / 200.0f, 1e-4f);  // 2.5 below the globe's equator
    for (const auto& o : origins) EXPECT_NEAR(std::hypot(o[0], o[1]), 55.0f, 0.01f);
}

TEST_F(StartUp, AModelOnTheCommandLineIsReadAndShownWithItsTree) {
    testsupport::TempDir data;
    const std::string path = data.write("model.bin", modelfixture::write(modelfixture::sample_model()));
    frmOpenGL& form = start("\"" + path + "\"");
    EXPECT_EQ(caption(), "Model Viewer : model.bin");
    EXPECT_FALSE(form.opening_demo);
    EXPECT_EQ(fs::current_path(), data.path());
    EXPECT_TRUE(form.TreeView_display_list->isVisible());
    EXPECT_TRUE(form.Picture_display_list->isVisible());
    EXPECT_TRUE(form.statusBar()->isVisible());
    EXPECT_EQ(top_level_names(*form.TreeView_display_list), "Frame,Labels,Major Mesh,Minor Mesh,Model,Notes");
    EXPECT_EQ(modelfiles::model_file_state().current_model_path, path);
    EXPECT_EQ(stored("MRU1"), path);
    EXPECT_TRUE(form.Timer_model_backup->isActive());
    EXPECT_EQ(mainwindow::shell_state().panels_shown, -1);
    EXPECT_EQ(mainwindow::shell_state().view_translation, -1);
    EXPECT_EQ(mainwindow::shell_state().animating, 0);
    EXPECT_EQ(form.cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

// Each rewrite of the settings file is a write, a sync and a rename. A start
// wrote it twice for the opening globe's one value (the key, then the value) and
// once per recent-file entry (six) for a model; a repeated start rewrote values
// that had not changed.
TEST_F(StartUp, AStartRewritesTheSettingsFileOnceAndARepeatStartNotAtAll) {
    const fs::path folder = settings.path() / "Varnholm";
    fs::create_directories(folder);
    testsupport::TempDir data;
    const std::string path = data.write("model.bin", modelfixture::write(modelfixture::sample_model()));
    {
        testsupport::FolderRenames renames(folder);
        ASSERT_TRUE(renames.active());
        start("");
        EXPECT_EQ(renames.count("settings.ini"), 1) << "first start, the opening globe";
        close();
        renames.count("settings.ini");  // the settings written back at the close
        fresh_process_state();
        start("");
        EXPECT_EQ(renames.count("settings.ini"), 0) << "second start, nothing changed";
        close();
        renames.count("settings.ini");
        fresh_process_state();
        start("\"" + path + "\"");
        EXPECT_EQ(renames.count("settings.ini"), 1) << "a model on the command line";
        EXPECT_EQ(stored("MRU1"), path);
        EXPECT_EQ(stored("MRU2"), "");
        close();
        EXPECT_LE(renames.count("settings.ini"), 1) << "the close";
    }
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

// A model named relative to the folder the program starts in, as a user types
// it: the model is read, keeps an absolute path, and its node folder beside it
// is found (a bare name gave the node folder at the root, "sub/h3.bin" was read
// again relative to "sub" after the start moved there).
class RelativeModelPath : public StartedProgramTest {
protected:
    // Writes <folder>/h3.bin holding a modelling node "Node A", and that node's
    // folder beside it naming the mesh file "h3 mesh.msh".
    void write_model_with_node(const std::string& folder) {
        modelfixture::Model m = modelfixture::sample_model();
        modelfixture::Item node;
        node.name = "Node A";
        node.type = Module_inversion_modelling::kUbcNodeType;
        m.items.push_back(node);
        work.write(folder + "h3.bin", modelfixture::write(m));
        work.write(folder + "Node A/Node A.def",
                   "Modelling node V1.0\r\nh3 mesh.msh\r\n\r\n\r\n\r\n 0  0 \r\n 0 \r\n"
                   " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    }
    // The mesh file of the node the read found for "Node A", or "" when none.
    static std::string node_mesh_file() {
        for (const ThreeD_Graphic_Item& item : OpenGL_display_list::item_list())
            if (item.ChildOf >= 0 && trimmed_item_name(item) == "Node A" && item.ModellingNodeIndex >= 1)
                return Module_inversion_modelling::node_at(item.ModellingNodeIndex).mesh_file;
        return "";
    }
};

TEST_F(RelativeModelPath, ABareNameInTheModelsFolderFindsTheNodeFolder) {
    write_model_with_node("");
    frmOpenGL& form = start("h3.bin");
    EXPECT_FALSE(form.opening_demo);
    EXPECT_EQ(modelfiles::model_file_state().current_model_path, work.file("h3.bin"));
    EXPECT_EQ(node_mesh_file(), "h3 mesh.msh");
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

TEST_F(RelativeModelPath, APathBelowTheStartFolderIsReadFromTheStartFolder) {
    write_model_with_node("sub/");
    frmOpenGL& form = start("sub/../sub/h3.bin");
    EXPECT_FALSE(form.opening_demo);
    EXPECT_EQ(fs::current_path(), fs::path(work.file("sub")));
    EXPECT_EQ(modelfiles::model_file_state().current_model_path, work.file("sub/h3.bin"));
    EXPECT_EQ(node_mesh_file(), "h3 mesh.msh");
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

TEST(AbsoluteModelPath, RelativeStoredAndEmptyPaths) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder keep;
    fs::current_path(dir.path());
    const std::string here = dir.path().string();
    struct Case {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"h3.bin", here + "/h3.bin"},
        {"a/../b/./h3.bin", here + "/b/h3.bin"},
        {"a\\h3.bin", here + "/a/h3.bin"},
        {"/data/h3.bin", "/data/h3.bin"},
        {"C:\\data\\h3.bin", "/data/h3.bin"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(modelfiles::absolute_model_path(c.path), c.expected) << c.path;
    // A symbolic link keeps its own name: the files beside it are the ones the user sees there.
    fs::create_directory(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    EXPECT_EQ(modelfiles::absolute_model_path("link/h3.bin"), here + "/link/h3.bin");
}

TEST_F(StartUp, AModelThatCannotBeReadFallsBackToTheGlobe) {
    const std::string path = work.file("missing.bin");
    frmOpenGL& form = start(path);
    EXPECT_EQ(caption(), "Model Viewer : missing.bin");
    EXPECT_TRUE(form.opening_demo);
    EXPECT_EQ(modelfiles::model_file_state().current_model_path, "");
    EXPECT_EQ(top_level_names(*form.TreeView_display_list), "Text,Globe");
    EXPECT_FALSE(form.Picture_display_list->isVisible());
}

TEST_F(StartUp, DebugOnTheCommandLineWritesTheTraceInTheWorkingFolder) {
    store("WorkingDirectory", work.path().string());
    const QDate day_before = QDate::currentDate();
    frmOpenGL& form = start("Debug");
    const QDate day_after = QDate::currentDate();
    const std::string trace = read_text(work.file("Orvelle.debug"));
    EXPECT_EQ(trace.rfind("Debug for orvelle started at : ", 0), 0u) << trace.substr(0, 80);
    // The start line carries the version and today's local date and time, day first.
    const std::string start_line = "Start orvelle 1.0.0 ";
    const std::size_t at = trace.find(start_line);
    ASSERT_NE(at, std::string::npos);
    const std::string stamp = trace.substr(at + start_line.size(), 17);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d\d-[A-Z][a-z][a-z]-\d{4} \d\d:\d\d)"))) << stamp;
    const std::string day = stamp.substr(0, 11);
    EXPECT_TRUE(day == day_before.toString("dd-MMM-yyyy").toStdString() ||
                day == day_after.toString("dd-MMM-yyyy").toStdString())
        << day;
    EXPECT_NE(trace.find("Start Demo"), std::string::npos);
    EXPECT_NE(trace.find("Done frmOpenGL_init"), std::string::npos);
    EXPECT_NE(trace.find("End Form Load"), std::string::npos);
    EXPECT_TRUE(form.menu_debug->isChecked());
    // The menu then switches it off first.
    form.menu_debug_Click();
    EXPECT_EQ(Module_debug::state().debug_level, 0);
    EXPECT_FALSE(form.menu_debug->isChecked());
    EXPECT_EQ(ui->messages().back(), "Debug turned off. Log file is: " + work.file("Orvelle.debug"));
}

TEST_F(StartUp, StoredValuesOverrideTheBuiltInOnesByTheirRules) {
    testsupport::TempDir files;
    const std::string kept = files.write("kept.bin", "x");
    store("EyeSeparation", "wide");
    store("OrvelleTransparency", "1.5");
    store("DigitiseDataPointColour", "-1");
    store("OrvellePointColour", "255.5");
    store("ScalebarFormat", "3 10 x 2");
    store("SnapshotArea", "no");
    store("SnapshotFormat", "1");
    store("MRU1", files.file("gone.bin"));
    store("MRU2", kept);
    frmOpenGL& form = start("");
    const mainwindow::ShellState& shell = mainwindow::shell_state();
    EXPECT_EQ(view3d::stereo_settings().eye_separation, 20.0f);  // the opening demo's own value
    EXPECT_EQ(view3d::stereo_settings().focal_distance, 160.0f);
    const sections::DigitisingState& dig = sections::digitising_state();
    EXPECT_EQ(dig.view_transparency, 1.0f);
    EXPECT_EQ(dig.colour, mainwindow::kBlue);
    EXPECT_EQ(dig.view_point_colour, 256);
    EXPECT_EQ(view3d::scale_bar_settings().location, 3);
    EXPECT_EQ(view3d::scale_bar_settings().bar_length, 10.0f);
    EXPECT_EQ(view3d::scale_bar_settings().bar_height, 2.0f);
    EXPECT_EQ(view3d::scale_bar_settings().units, 0);
    EXPECT_EQ(shell.snapshot_model_only, 0);
    EXPECT_TRUE(form.menu_snapshot_def[1]->isChecked());
    EXPECT_TRUE(form.menu_snapshot_def[4]->isChecked());
    ASSERT_EQ(OpenGL::recent_files().size(), 1u);
    EXPECT_EQ(OpenGL::recent_files()[0], kept);
    EXPECT_EQ(form.menu_file_list[0]->text().toStdString(), "1: " + kept);
    EXPECT_FALSE(form.menu_file_list[1]->isVisible());
}

TEST_F(StartUp, WordsWhereNumbersBelongArePassedOverAndAllSixRecentFilesAreRead) {
    testsupport::TempDir files;
    const float point_size = sections::DigitisingState{}.point_size;
    store("DigitiseDataPointSize", "big");
    store("SnapshotFormat", "png");
    std::vector<std::string> kept;
    for (int n = 1; n <= 6; ++n) {
        kept.push_back(files.write("m" + std::to_string(n) + ".bin", "x"));
        store("MRU" + std::to_string(n), kept.back());
    }
    start("");
    EXPECT_TRUE(ui->messages().empty()) << ui->messages().front();
    EXPECT_EQ(sections::digitising_state().point_size, point_size);
    EXPECT_EQ(mainwindow::shell_state().snapshot_format, mainwindow::ShellState{}.snapshot_format);
    EXPECT_EQ(OpenGL::recent_files(), kept);
}

TEST_F(StartUp, AFocalLengthThatIsNotANumberMeansNoneAndRecentFilesStopAtAGap) {
    testsupport::TempDir files;
    store("FocalLength", "far");
    store("MRU2", files.write("b.bin", "x"));
    // With a model: the opening demo would set the demo's own stereo values.
    const std::string model = files.write("model.bin", modelfixture::write(modelfixture::sample_model()));
    start(model);
    std::erase(OpenGL::recent_files(), model);  // the model just read
    EXPECT_EQ(view3d::stereo_settings().focal_distance, 0.0f);
    EXPECT_TRUE(OpenGL::recent_files().empty());
}

TEST_F(StartUp, SettingsWrittenAtShutdownAreReadAtTheNextStart) {
    frmOpenGL& form = start("");
    mainwindow::ShellState& shell = mainwindow::shell_state();
    view3d::stereo_settings().eye_separation = 25.0f;
    sections::digitising_state().view_transparency = 0.25f;
    sections::digitising_state().point_size = 0.5f;
    view3d::scale_bar_settings() = {2, 7.5f, 3.0f, 1, 2.5f, 1.0f, -1.0f, 255};
    shell.snapshot_model_only = 0;
    form.resize(1000, 800);
    close();
    EXPECT_EQ(stored("EyeSeparation"), "25.0");
    EXPECT_EQ(stored("OrvelleTransparency"), "0.250");
    EXPECT_EQ(stored("DigitiseDataPointSize"), "0.5000");
    EXPECT_EQ(stored("ScalebarFormat"), "2 7.5 3.0 1 2.5 1.0 -1.0 255");
    EXPECT_EQ(stored("SnapshotArea"), "No");
    EXPECT_EQ(stored("FormSize"), "15000;12000");
    EXPECT_EQ(stored("WorkingDirectory"), work.path().string());
    EXPECT_EQ(graphics::drawing_state().gl_view_dc, 0);

    fresh_process_state();
    testsupport::TempDir data;
    frmOpenGL& again = start(data.write("model.bin", modelfixture::write(modelfixture::sample_model())));
    EXPECT_EQ(view3d::stereo_settings().eye_separation, 25.0f);
    EXPECT_EQ(sections::digitising_state().view_transparency, 0.25f);
    EXPECT_EQ(sections::digitising_state().point_size, 0.5f);
    EXPECT_EQ(view3d::scale_bar_settings().location, 2);
    EXPECT_EQ(view3d::scale_bar_settings().bar_length, 7.5f);
    EXPECT_EQ(view3d::scale_bar_settings().z_offset, -1.0f);
    EXPECT_EQ(view3d::scale_bar_settings().colour, 255);
    EXPECT_EQ(shell.snapshot_model_only, 0);
    EXPECT_EQ(again.width(), 1000);
    EXPECT_EQ(again.height(), 800);
}

// While the start waits for the choice of stereo, the two start buttons share
// the foot of the window: "Start in stereo mode" on the left half, "Start in
// standard mode" on the right half, each as high as the standard one asks.
TEST_F(StartUp, TheStartButtonsShareTheFootOfTheWindowWhileTheChoiceIsOpen) {
    std::array<QRect, 2> seen;
    QSize client;
    bool shown = false;
    ui->during_process_events = [&] {
        if (shown) return;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* standard = top->findChild<QPushButton*>("Command_start_stereo_0");
            auto* stereo = top->findChild<QPushButton*>("Command_start_stereo_1");
            if (standard == nullptr || stereo == nullptr || !standard->isVisible() || !stereo->isVisible()) continue;
            shown = true;
            seen = {standard->geometry(), stereo->geometry()};
            client = standard->parentWidget()->size();
            // Until the start is done the File menu takes no command.
            if (auto* form = qobject_cast<frmOpenGL*>(top)) EXPECT_FALSE(form->menu_file->isEnabled());
            EXPECT_EQ(standard->text(), "Start in standard mode");
            EXPECT_EQ(stereo->text(), "Start in stereo mode");
            return;
        }
    };
    frmOpenGL& form = start("");
    ui->during_process_events = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(client, form.size());
    const int half = client.width() / 2;
    const int height = form.Command_start_stereo[0]->sizeHint().height();
    EXPECT_EQ(seen[1], QRect(0, client.height() - height, half, height));
    EXPECT_EQ(seen[0], QRect(half, client.height() - height, half, height));
    // The choice made, both are gone.
    EXPECT_FALSE(form.Command_start_stereo[0]->isVisible());
    EXPECT_FALSE(form.Command_start_stereo[1]->isVisible());
}

// From the OpenGL set-up until the first paint the window takes no input: a
// message the model read shows finds it disabled; it is enabled once the start
// is done.
TEST_F(StartUp, TheWindowIsDisabledWhileTheCommandLineModelIsRead) {
    std::vector<std::pair<std::string, bool>> shown;
    ui->while_open = [&shown](const platform::ScriptedUiServices::Call&) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<frmOpenGL*>(top))
                shown.emplace_back(form->windowTitle().toStdString(), form->isEnabled());
    };
    frmOpenGL& form = start(work.write("broken.bin", "no model here"));
    ui->while_open = nullptr;
    ASSERT_FALSE(shown.empty()) << "the read of a broken model says why";
    for (const auto& [title, enabled] : shown) EXPECT_FALSE(enabled) << title;
    EXPECT_TRUE(form.opening_demo);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(form.menu_file->isEnabled());
}

// Under another program's name the command line is not read: the opening globe
// runs only while the view is unset (a plot scale or model scale not above 0);
// a set view starts with the panels, captioned "Model Viewer".
TEST_F(StartUp, UnderAnotherNameTheGlobeRunsOnlyWhileTheViewIsUnset) {
    struct Case {
        const char* name;
        float plot_scale;
        float world_scale;
        bool demo;
    };
    const Case cases[] = {
        {"a set view", 100.0f, 1.0f, false},
        {"no model scale", 100.0f, 0.0f, true},
        {"no plot scale", 0.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::set_program_file_override("/opt/viewer/bin/modelviewer");
        view3d::world_display().PlotScale = c.plot_scale;
        view3d::world_display().WorldScale = c.world_scale;
        frmOpenGL& form = start("/data/ignored.bin");
        EXPECT_EQ(form.opening_demo, c.demo);
        EXPECT_EQ(form.Picture_display_list->isVisible(), !c.demo);
        EXPECT_EQ(form.statusBar()->isVisible(), !c.demo);
        EXPECT_EQ(modelfiles::model_file_state().current_model_path, "");
        if (!c.demo) {
            EXPECT_EQ(caption(), "Model Viewer");
            EXPECT_EQ(top_level_names(*form.TreeView_display_list), "Frame,Labels,Major Mesh,Minor Mesh");
        } else {
            EXPECT_EQ(top_level_names(*form.TreeView_display_list), "Text,Globe");
        }
        close();
        fresh_process_state();
    }
}

TEST_F(StartUp, ASizeNotAboveTheMinimumGivesTheMinimum) {
    for (const char* size : {"12720;20000", "20000;9885", "100;100", "abc;12000"}) {
        store("FormSize", size);
        frmOpenGL& form = start("");
        EXPECT_EQ(form.width(), 848) << size;
        EXPECT_EQ(form.height(), 659) << size;
        close();
        fresh_process_state();
    }
}

// The wait for the choice of stereo: a key the window leaves unconsumed ends it,
// and only S (with or without Shift) chooses stereo; the arrow keys, which move the
// view, and keys outside the character range do not end it; a click on the stereo
// button ends it with stereo, however late in the wait it comes.
TEST_F(StartUp, TheWaitForTheStereoChoiceEndsAtAKeyOrAClick) {
    struct Case {
        const char* name;
        int key;  // 0: the stereo button is clicked instead; -1: nothing happens
        Qt::KeyboardModifiers modifiers;
        bool stereo;
        bool ends;
    };
    const Case cases[] = {
        {"S", Qt::Key_S, Qt::NoModifier, true, true},
        {"Shift+S", Qt::Key_S, Qt::ShiftModifier, true, true},
        {"X", Qt::Key_X, Qt::NoModifier, false, true},
        {"5", Qt::Key_5, Qt::NoModifier, false, true},
        {"left arrow", Qt::Key_Left, Qt::NoModifier, false, false},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, false, false},
        {"F1", Qt::Key_F1, Qt::NoModifier, false, false},
        {"the stereo button", 0, Qt::NoModifier, true, true},
        {"nothing", -1, Qt::NoModifier, false, false},
    };
    // The start lets messages run once when the buttons appear and once in each of
    // the wait's 11 passes; the key or click comes on the fourth of those runs.
    constexpr int kActAt = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0, after = 0;
        ui->during_process_events = [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<frmOpenGL*>(top);
                if (form == nullptr || !form->Command_start_stereo[0]->isVisible()) continue;
                if (runs > kActAt) ++after;
                if (++runs != kActAt) return;
                if (c.key == 0) {
                    form->Command_start_stereo[1]->click();
                } else if (c.key > 0) {
                    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
                    QApplication::sendEvent(form, &press);
                }
                return;
            }
        };
        frmOpenGL& form = start("");
        ui->during_process_events = nullptr;
        EXPECT_GE(runs, kActAt);
        EXPECT_EQ(form.stereo_request, c.stereo ? -1 : 0);
        EXPECT_EQ(view3d::stereo_settings().start_in_stereo, c.stereo);
        if (c.ends)
            EXPECT_EQ(after, 0);
        else
            EXPECT_GE(after, 11 - kActAt);
        EXPECT_FALSE(form.Command_start_stereo[0]->isVisible());
        EXPECT_FALSE(form.Command_start_stereo[1]->isVisible());
        close();
        fresh_process_state();
    }
}

// A screen of more than 96 logical pixels per inch makes the tree's rows taller in
// proportion (18 pixels at 96), halves to the even neighbour; at 96 or fewer they
// keep their height.
TEST_F(StartUp, TheTreeRowsGrowWithTheScreensPixelsPerInch) {
    const std::pair<int, int> cases[] = {{144, 27}, {120, 22}, {104, 20}, {97, 18}, {96, 18}, {72, 18}};
    for (const auto& [dpi, height] : cases) {
        SCOPED_TRACE(testing::Message() << dpi << " pixels per inch");
        // The screen as the system initialisation measured it, before the start-up
        // settings take it.
        ui->during_process_events = [dpi = dpi] { Kestrin::state().logical_pixels_per_inch = dpi; };
        frmOpenGL& form = start("");
        ui->during_process_events = nullptr;
        EXPECT_EQ(mainwindow::shell_state().logical_pixels_per_inch, dpi);
        EXPECT_EQ(form.TreeView_display_list->ItemHeight(), height);
        close();
        fresh_process_state();
    }
}

// Without a model on the command line the stored working folder becomes the
// current one when it exists; a folder that is gone is passed over, and a model
// named on the command line takes its own folder whatever is stored.
TEST_F(StartUp, TheStoredWorkingFolderIsTakenOnlyWhenItExistsAndNoModelIsNamed) {
    testsupport::TempDir stored_folder;
    testsupport::TempDir model_folder;
    const std::string model = model_folder.write("model.bin", modelfixture::write(modelfixture::sample_model()));
    struct Case {
        const char* name;
        std::string stored;
        std::string command_line;
        fs::path folder;
    };
    const Case cases[] = {
        {"a stored folder", " " + stored_folder.path().string() + " ", "", stored_folder.path()},
        {"a folder that is gone", (stored_folder.path() / "gone").string(), "", work.path()},
        {"a model named", stored_folder.path().string(), model, model_folder.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::current_path(work.path());
        store("WorkingDirectory", c.stored);
        start(c.command_line);
        EXPECT_EQ(fs::current_path(), c.folder);
        close();
        fresh_process_state();
    }
}

// Without "DEBUG" the trace stays off whatever a previous run left, and nothing is
// written; the Debug menu then starts a fresh trace in the folder current at that
// moment.
TEST_F(StartUp, WithoutDebugNoTraceIsWrittenAndTheMenuStartsOneWhereTheUserIsThen) {
    Module_debug::state().debug_level = 1;
    frmOpenGL& form = start("");
    EXPECT_EQ(Module_debug::state().debug_level, 0);
    EXPECT_FALSE(form.menu_debug->isChecked());
    EXPECT_FALSE(fs::exists(work.file("Orvelle.debug")));
    testsupport::TempDir later;
    fs::current_path(later.path());
    form.menu_debug_Click();
    const std::string trace_file = later.file("Orvelle.debug");
    const std::vector<std::string> said = ui->messages();
    EXPECT_NE(std::find(said.begin(), said.end(), "Debug turned on. Log file is: " + trace_file), said.end())
        << testing::PrintToString(said);
    const std::string trace = read_text(trace_file);
    EXPECT_EQ(trace.rfind("Debug for orvelle started at : ", 0), 0u) << trace.substr(0, 80);
    EXPECT_FALSE(fs::exists(work.file("Orvelle.debug")));
    form.menu_debug_Click();
}

} // namespace
