// The main window's model-file commands driven through frmOpenGL with scripted
// dialogs: open, drop, save, save empty, VRML export (read by tovrmlx3d), recent
// files, model stats, tree list and documentation.
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Module_debug.h"
#include "app/graphics/tests/TestPictures.h"
#include "app/mainwindow/OpenGL_recent_files.h"
#include "app/modelfiles/ModelStatusReport.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/OpenGL_binary_models_vrml.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/tests/EditDataDialogDriver.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/ProgramState.h"
#include "controls/editcontrol/EditControl.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"

namespace {

using namespace modelfixture;
using OpenGL_display_list::item_list;
namespace fs = std::filesystem;

using platform::chosen;

class MainWindowFilesTest : public ModelFileTest {
protected:
    void SetUp() override {
        ModelFileTest::SetUp();
        OpenGL::recent_files().clear();
        Module_UBC_model_defs::state() = Module_UBC_model_defs::State{};
        form = std::make_unique<frmOpenGL>();
        model_path = folder.write("model.bin", write(sample_model()));
    }
    void TearDown() override {
        form.reset();
        ModelFileTest::TearDown();
    }
    void open(const std::string& path) {
        ui->plan_open_file(chosen(path));
        form->menu_read_binary_model_Click(0);
    }
    std::string caption() const { return form->windowTitle().toStdString(); }

    testsupport::TempConfigHome settings;
    testsupport::ScopedCurrentFolder keep_folder;
    std::unique_ptr<frmOpenGL> form;
    std::string model_path;
};

TEST_F(MainWindowFilesTest, OpeningAModelNamesItAndWritesItsMeshBesideIt) {
    open(model_path);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    const auto dialogs = ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Select the Binary model file to read");
    EXPECT_EQ(caption(), "Model Viewer : model.bin");
    EXPECT_EQ(modelfiles::model_file_state().current_model_path, model_path);
    EXPECT_EQ(outline(*form->TreeView_display_list),
              "Frame,Labels,Major Mesh,Minor Mesh,Model(Surface \xc3\xa9t\xc3\xa9(Patch),Markers),Notes");
    EXPECT_TRUE(form->menu_read_binary_model[1]->isEnabled());
    EXPECT_TRUE(form->menu_enable_transform->isChecked());
    EXPECT_TRUE(form->Timer_model_backup->isActive());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    EXPECT_EQ(Module_API_utilities::get_setting(0, "Varnholm", "Orvelle", "MRU1", ""), model_path);
    EXPECT_EQ(Module_API_utilities::get_setting(0, "Varnholm", "Orvelle", "MRU2", "x"), "");
    EXPECT_EQ(form->menu_file_list[0]->text().toStdString(), "1: " + model_path);
    // The mesh file in the model's folder, loaded as the block model's mesh.
    const std::string mesh = folder.file("model.msh");
    EXPECT_EQ(testsupport::TempDir::read(mesh),
              "4 2 3\r\n 0  0  100\r\n  2*10.0000 2*15.0000\r\n2*5.0000\r\n  2*50.0000 300.0000\r\n");
    EXPECT_EQ(Module_UBC_model_defs::state().mesh_file, mesh);
    EXPECT_EQ(Module_UBC_model_defs::state().UBCMesh.nx, 4);
    EXPECT_EQ(Module_UBC_model_defs::state().UBCMesh.nodes_z(4), -300.0);
}

// The window as a user sees it after opening a model: the tree panel holds the
// model's items, the caption names the file (the picture is left for a look).
TEST_F(MainWindowFilesTest, TheOpenedModelShowsInTheWindowsTree) {
    form->resize(900, 600);
    form->show();
    open(model_path);
    form->TreeView_display_list->Expand(5, true);
    QApplication::processEvents();
    const QImage picture = form->grab().toImage();
    EXPECT_TRUE(graphics_test::save_picture(picture, "main_window_model_open.png"));
    EXPECT_EQ(form->TreeView_display_list->NodeCount(), 9);
    EXPECT_TRUE(form->TreeView_display_list->isVisible());
    EXPECT_GT(form->TreeView_display_list->width(), 100);
    EXPECT_EQ(form->windowTitle().toStdString(), "Model Viewer : model.bin");
}

// A file that is not a model, dropped on the window or chosen to open, is refused
// and the model that was open stays as it was, with its name and path.
TEST_F(MainWindowFilesTest, ARefusedFileLeavesTheOpenModelAsItWas) {
    open(model_path);
    const Snapshot before = snapshot(*form->TreeView_display_list);
    ASSERT_EQ(item_list()[7].Shift[0], 2.5f);
    const std::string text = folder.write("notes.txt", "Survey notes, not a model.\r\n");
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(text))});
    ui->calls.clear();
    form->Form_OLEDragDrop(dropped);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{OpenGL_binary_models::kNotAModelFile}));
    EXPECT_TRUE(snapshot(*form->TreeView_display_list) == before);
    EXPECT_EQ(item_list()[7].Shift[0], 2.5f);  // the item's display shift is the model's too
    EXPECT_EQ(caption(), "Model Viewer : model.bin");
    EXPECT_EQ(modelfiles::model_file_state().current_model_path, model_path);
    EXPECT_FALSE(fs::exists(folder.file("notes.msh")));
    EXPECT_EQ(OpenGL::recent_files(), (std::vector<std::string>{model_path}));

    // A missing file: nothing at all.
    ui->calls.clear();
    std::int32_t status = 0;
    form->read_3d_model(folder.file("gone.bin"), 0, status);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(ui->messages().empty());

    // A model dropped on the window is opened.
    Model other = sample_model();
    other.items.resize(5);
    other.items[4].name = "Only";
    const std::string other_path = folder.write("other.bin", write(other));
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(other_path))});
    form->Form_OLEDragDrop(dropped);
    EXPECT_EQ(caption(), "Model Viewer : other.bin");
    EXPECT_EQ(outline(*form->TreeView_display_list), "Frame,Labels,Major Mesh,Minor Mesh,Only");
}

TEST_F(MainWindowFilesTest, SavingReplacesTheFileOnlyWhenTheWriteSucceeds) {
    open(model_path);
    // Save Model under another name: the model takes the new name.
    const std::string saved = folder.file("saved.bin");
    ui->calls.clear();
    ui->plan_save_file(chosen(saved));
    ui->plan_message_answer(platform::vbNo);  // do not apply the transform
    form->menu_save_model_Click(0);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"Apply the current transform when writing the file?",
                                                       "3D Model output complete"}));
    const auto save_dialog = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).at(0);
    EXPECT_EQ(save_dialog.file.initial_name, "model.bin");
    EXPECT_EQ(testsupport::TempDir::read(saved), testsupport::TempDir::read(model_path));
    EXPECT_EQ(caption(), "Model Viewer : saved.bin");
    EXPECT_EQ(OpenGL::recent_files(), (std::vector<std::string>{saved, model_path}));

    // An existing file kept when the user says No.
    const std::string existing = folder.write("keep.bin", "keep me");
    ui->calls.clear();
    ui->plan_save_file(chosen(existing));
    ui->plan_message_answer(platform::vbNo);
    form->menu_save_model_Click(0);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"That file already exists. Overwrite it?"}));
    EXPECT_EQ(testsupport::TempDir::read(existing), "keep me");

    // A disk that is full: the failure is said, the old file kept, and the model keeps its name.
    ui->calls.clear();
    ui->plan_save_file(chosen(existing));
    ui->plan_message_answer(platform::vbYes);
    ui->plan_message_answer(platform::vbNo);
    {
        testsupport::FileSizeLimit full(100);
        form->menu_save_model_Click(0);
    }
    ASSERT_EQ(ui->messages().size(), 3u);
    EXPECT_EQ(ui->messages()[2].rfind("An error occurred while writing the binary model: ", 0), 0u);
    EXPECT_EQ(testsupport::TempDir::read(existing), "keep me");
    EXPECT_EQ(caption(), "Model Viewer : saved.bin");
    EXPECT_EQ(modelfiles::model_file_state().current_model_path, saved);
    EXPECT_EQ(OpenGL::recent_files().front(), saved);

    // Nothing while the program is busy.
    program::state().busy_flag = program::kTrue;
    ui->calls.clear();
    form->menu_save_model_Click(0);
    form->menu_save_empty_model_Click();
    EXPECT_TRUE(ui->calls.empty());
    program::state().busy_flag = program::kFalse;
}

// The name each save command proposes, before any model has a path and after
// one was opened; a cancelled dialog writes nothing and says nothing.
TEST_F(MainWindowFilesTest, EachSaveCommandProposesItsNameAndACancelWritesNothing) {
    const struct {
        const char* command;
        std::function<void(frmOpenGL&)> run;
        const char* unnamed;
        const char* named;
        const char* extension;
    } cases[] = {
        {"Save Model", [](frmOpenGL& f) { f.menu_save_model_Click(0); }, "*.bin", "model.bin", "bin"},
        {"Export VRML Model", [](frmOpenGL& f) { f.menu_save_model_Click(1); }, "*.wrl", "model.wrl", "wrl"},
        {"Save empty model", [](frmOpenGL& f) { f.menu_save_empty_model_Click(); }, "*.bin", "model.bin", "bin"},
    };
    for (bool opened : {false, true}) {
        if (opened) open(model_path);
        for (const auto& c : cases) {
            ui->calls.clear();
            c.run(*form);
            const auto dialogs = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile);
            ASSERT_EQ(dialogs.size(), 1u) << c.command;
            EXPECT_EQ(dialogs[0].title, "Select the 3D model file to create") << c.command;
            EXPECT_EQ(dialogs[0].file.initial_name, opened ? c.named : c.unnamed) << c.command;
            EXPECT_EQ(dialogs[0].file.default_extension, c.extension) << c.command;
            EXPECT_TRUE(ui->messages().empty()) << c.command;
            EXPECT_EQ(program::state().busy_flag, program::kFalse) << c.command;
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2) << "model and mesh";

    // A model whose point transform changes nothing is saved without the question.
    modelfiles::model_point_transform() = PointTransform{};
    ui->calls.clear();
    ui->plan_save_file(chosen(folder.file("plain.bin")));
    form->menu_save_model_Click(0);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"3D Model output complete"}));
    EXPECT_EQ(caption(), "Model Viewer : plain.bin");
}

TEST_F(MainWindowFilesTest, SaveEmptyModelKeepsOnlyTheFixedItemsGeometryForOneWrite) {
    Model m = sample_model();
    m.items[0].data = marker_records(3.0f);
    model_path = folder.write("model.bin", write(m));
    open(model_path);
    ui->calls.clear();
    ui->plan_save_file(chosen(folder.file("empty.bin")));
    form->menu_save_empty_model_Click();
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"3D Model output complete"}));
    EXPECT_EQ(modelfiles::model_file_state().save_mode, 0);
    EXPECT_EQ(caption(), "Model Viewer : model.bin");
    // Read back: the frame has its records, every model item none.
    std::int32_t status = 0;
    OpenGL_binary_models::read_binary_model(folder.file("empty.bin"), 0, item_list(), *tree, nullptr, status);
    ASSERT_EQ(status, 0);
    EXPECT_GT(item_list()[1].BinaryDataLength, 0);
    for (std::size_t i = 5; i < item_list().size(); ++i) EXPECT_EQ(item_list()[i].BinaryDataLength, 0);
}

// The scene file, read by view3dscene's tovrmlx3d: it must parse without a
// complaint and hold the shapes of the items shown.
TEST_F(MainWindowFilesTest, TheVrmlSceneHoldsTheShownItemsAndParses) {
    // The view's glyph lists exist once its context does; the VRML text needs none of them.
    testsupport::ScopedValue<OpenGL::FontLists> glyphs{OpenGL::font_list_base(), OpenGL::FontLists{1000}};
    view3d::world_display().ViewDistance = 125.0f;
    open(model_path);
    view3d::world_display().ViewDistance = 125.0f;
    view3d::world_display().PlotScale = 10000.0f;
    view3d::world_display().WorldOrigin = {0, 0, 0};
    const std::string path = folder.file("scene.wrl");
    ui->calls.clear();
    ui->plan_save_file(chosen(path));
    form->menu_save_model_Click(1);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"VRML output complete"}));
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).at(0).file.initial_name, "model.wrl");
    EXPECT_EQ(modelfiles::model_file_state().current_model_path, model_path);
    EXPECT_EQ(graphics::drawing_state().output_file_number, 0);
    const std::string scene = testsupport::TempDir::read(path);
    std::vector<std::string> lines = oracle::lines_of(scene);
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    ASSERT_GT(lines.size(), 70u);
    EXPECT_EQ(lines[0], "#VRML V2.0 utf8");
    EXPECT_EQ(lines[3], "  title \"scene.wrl\"");
    EXPECT_EQ(lines[6], "            Plot scale : 10000");
    EXPECT_EQ(lines[7], "            World X origin : 0.0");
    EXPECT_EQ(lines[9], "            World Z origin : 0.0\" ]");
    EXPECT_EQ(lines[20], "  position 0.0 0.0 125.0 ");
    EXPECT_EQ(lines[27], "  position 0.0 0.0 -125.0 ");
    EXPECT_EQ(lines[36], "  fieldOfView 0.785398");
    // One blank line between viewpoints, and one between the last and the scene.
    const auto scene_start = std::find(lines.begin(), lines.end(), "Transform {");
    ASSERT_NE(scene_start, lines.end());
    EXPECT_EQ(std::vector<std::string>(scene_start - 3, scene_start),
              (std::vector<std::string>{"  description \"scene.wrl Looking East\" ", "}", " "}));
    EXPECT_EQ(lines[lines.size() - 1], "}");
    EXPECT_EQ(lines[lines.size() - 2], "  ]");
    EXPECT_NE(scene.find("\r\n"), std::string::npos);
    EXPECT_NE(scene.find("IndexedFaceSet"), std::string::npos) << "the patch's triangles";
    EXPECT_NE(scene.find("Text"), std::string::npos) << "the labels of the notes";

    const std::string errors = folder.file("errors.txt");
    ASSERT_TRUE(oracle::run("/usr/bin/tovrmlx3d '" + path + "' --encoding classic > '" + folder.file("x.wrl") +
                            "' 2> '" + errors + "'"));
    EXPECT_EQ(testsupport::TempDir::read(errors), "");

    // A scene that cannot be written whole is reported and leaves no file.
    const std::string partial = folder.file("partial.wrl");
    ui->calls.clear();
    ui->plan_save_file(chosen(partial));
    {
        testsupport::FileSizeLimit full(1000);
        form->menu_save_model_Click(1);
    }
    const std::vector<std::string> messages = ui->messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind("An error occurred while writing the model file : ", 0), 0u) << messages.back();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "VRML output complete"), 0);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(graphics::drawing_state().output_file_number, 0);
    EXPECT_EQ(graphics::drawing_state().output_file, nullptr);
}

TEST_F(MainWindowFilesTest, AppendWhileTheOpeningDemoShowsOpensTheModel) {
    form->opening_demo = true;
    ui->plan_open_file(chosen(model_path));
    form->menu_read_binary_model_Click(1);
    EXPECT_FALSE(form->opening_demo);
    EXPECT_EQ(caption(), "Model Viewer : model.bin");
    EXPECT_EQ(modelfiles::model_file_state().current_model_path, model_path);
    // A cancelled dialog changes nothing.
    form->menu_read_binary_model_Click(0);
    EXPECT_EQ(caption(), "Model Viewer : model.bin");
}

// After the world scale changed, the model's file is read again into the new scale.
TEST_F(MainWindowFilesTest, AReReadInAChangedWorldScaleRewritesEveryItemIntoIt) {
    open(model_path);
    view3d::world_display().WorldScale = 0.2f;  // twice the file's 0.1
    const view3d::WorldDisplay frame = view3d::world_display();
    ui->calls.clear();
    std::int32_t status = 0;
    form->read_3d_model(model_path, 2, status);
    ASSERT_EQ(status, 0) << testing::PrintToString(ui->messages());
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::InputBox).size(), 1u);
    EXPECT_EQ(view3d::world_display().WorldScale, 0.2f);
    EXPECT_EQ(view3d::world_display().DisplayOffset, frame.DisplayOffset);
    EXPECT_EQ(modelfiles::model_point_transform().angle, 0.0);  // the re-read model has no transform
    const ThreeD_Graphic_Item& notes = item_list()[9];
    base::ByteReader in(notes.BinaryData.data(), static_cast<std::size_t>(notes.BinaryDataLength));
    in.skip(2 + 14 + 2);
    // x: 4 x 2 + (0 x 2 - 0); y: 2 x 2 + (5 x 2 - 5); z: 3 x 2 + (-10 x 2 + 10)
    EXPECT_FLOAT_EQ(in.f32(), 8.0f);
    EXPECT_FLOAT_EQ(in.f32(), 9.0f);
    EXPECT_FLOAT_EQ(in.f32(), -4.0f);
}

TEST_F(MainWindowFilesTest, RecentFilesReopenAndMoveToTheTop) {
    Model other = sample_model();
    other.items.resize(4);
    const std::string other_path = folder.write("other.bin", write(other));
    open(model_path);
    open(other_path);
    EXPECT_EQ(OpenGL::recent_files(), (std::vector<std::string>{other_path, model_path}));
    form->menu_file_list_Click(1);
    EXPECT_EQ(caption(), "Model Viewer : model.bin");
    EXPECT_EQ(OpenGL::recent_files(), (std::vector<std::string>{model_path, other_path}));
    EXPECT_EQ(form->TreeView_display_list->SelectedNode(), 1);
    // A recent file that has gone: nothing read, the list kept.
    fs::remove(other_path);
    form->menu_file_list_Click(1);
    EXPECT_EQ(caption(), "Model Viewer : model.bin");
    EXPECT_FALSE(form->Timer_model_backup->isActive());
}

// The recent-files list: newest first, at most six, each path once (letter case
// counts), mirrored whole in the settings and the File menu at every change.
TEST_F(MainWindowFilesTest, TheRecentListHoldsTheSixNewestAndRewritesEverySetting) {
    using List = std::vector<std::string>;
    struct Step {
        const char* added;
        List expected;
    };
    const Step steps[] = {
        {"/d/a.bin", {"/d/a.bin"}},
        {"/d/b.bin", {"/d/b.bin", "/d/a.bin"}},
        {"/d/c.bin", {"/d/c.bin", "/d/b.bin", "/d/a.bin"}},
        {"/d/d.bin", {"/d/d.bin", "/d/c.bin", "/d/b.bin", "/d/a.bin"}},
        {"/d/e.bin", {"/d/e.bin", "/d/d.bin", "/d/c.bin", "/d/b.bin", "/d/a.bin"}},
        // Entry 3 of five moves to the top; nothing is added.
        {"/d/c.bin", {"/d/c.bin", "/d/e.bin", "/d/d.bin", "/d/b.bin", "/d/a.bin"}},
        // Entry 1 again: nothing moves.
        {"/d/c.bin", {"/d/c.bin", "/d/e.bin", "/d/d.bin", "/d/b.bin", "/d/a.bin"}},
        // Another letter case is another file.
        {"/d/C.bin", {"/d/C.bin", "/d/c.bin", "/d/e.bin", "/d/d.bin", "/d/b.bin", "/d/a.bin"}},
        // A seventh distinct file drops the oldest.
        {"/d/f.bin", {"/d/f.bin", "/d/C.bin", "/d/c.bin", "/d/e.bin", "/d/d.bin", "/d/b.bin"}},
    };
    ASSERT_GE(form->menu_file_list.size(), 6u);
    for (const Step& step : steps) {
        OpenGL::add_recent_file(step.added, "Orvelle", OpenGL::recent_files(), form.get());
        ASSERT_EQ(OpenGL::recent_files(), step.expected) << step.added;
        for (std::size_t n = 1; n <= 6; ++n) {
            const std::string key = "MRU" + std::to_string(n);
            const std::string path = n <= step.expected.size() ? step.expected[n - 1] : "";
            EXPECT_EQ(Module_API_utilities::get_setting(0, "Varnholm", "Orvelle", key, "unset"), path) << key;
            QAction* entry = form->menu_file_list[n - 1];
            EXPECT_EQ(entry->isVisible(), !path.empty()) << key;
            if (!path.empty()) EXPECT_EQ(entry->text().toStdString(), std::to_string(n) + ": " + path);
        }
        // No seventh setting is ever written.
        EXPECT_EQ(Module_API_utilities::get_setting(0, "Varnholm", "Orvelle", "MRU7", "unset"), "unset");
    }
}

TEST_F(MainWindowFilesTest, ModelStatsTreeListAndDocumentation) {
    // Stats of a model of the fixed items.
    const std::string report = modelfiles::model_status_report("/data/empty.bin", "2.006", *tree, item_list());
    EXPECT_EQ(report.rfind("Model file: empty.bin\r\nVersion: 2.006\r\nNodes: 4\r\n\r\nNode: Frame\r\nType: 1000\r\n"
                           "Length: 0\r\nNodes: 0\r\nFaces: 0\r\n\r\n",
                           0),
              0u);
    std::size_t sections = 0;
    for (std::size_t at = report.find("Node: "); at != std::string::npos; at = report.find("Node: ", at + 1)) ++sections;
    EXPECT_EQ(sections, 4u);

    // Print Tree List leaves a busy flag it did not set.
    open(model_path);
    program::state().busy_flag = program::kTrue;
    ui->plan_save_file(chosen(folder.file("tree.txt")));
    form->menu_print_tree_list_Click();
    EXPECT_EQ(program::state().busy_flag, program::kTrue);
    program::state().busy_flag = program::kFalse;
    EXPECT_NE(testsupport::TempDir::read(folder.file("tree.txt")).find("Name: Patch"), std::string::npos);
    EXPECT_TRUE(ui->messages().empty()) << "a new file is written without a question";
    // An existing file: replaced only after Yes.
    folder.write("tree.txt", "kept");
    ui->plan_save_file(chosen(folder.file("tree.txt")));
    ui->plan_message_answer(platform::vbNo);
    form->menu_print_tree_list_Click();
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back(), "That file already exists. Overwrite it?");
    EXPECT_EQ(testsupport::TempDir::read(folder.file("tree.txt")), "kept");
    // Cancelled: no file at all.
    platform::FileDialogResult cancelled;
    cancelled.accepted = false;
    ui->plan_save_file(cancelled);
    const auto files = [&] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path())) ++n;
        return n;
    };
    const std::size_t before = files();
    form->menu_print_tree_list_Click();
    EXPECT_EQ(files(), before);

    // Model Stats shows the report, and writes it to the trace while the trace is on.
    Module_debug::State& debug = Module_debug::state();
    const Module_debug::State saved_debug = debug;
    debug.debug_file = folder.file("Orvelle.debug");
    debug.debug_level = 1;
    Module_debug::write_debug_trace(Module_debug::kStartTrace, "");
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        EXPECT_NE(edit_data_request().text[1].find("Node: Patch"), std::string::npos);
        dialog.Command_done_Click();
    });
    form->menu_model_status_Click();
    debug = saved_debug;
    const std::string trace = testsupport::TempDir::read(folder.file("Orvelle.debug"));
    EXPECT_NE(trace.find("model status \r\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Node: Patch"), std::string::npos);

    // The documentation: Cancel keeps the text, Done takes the edited one.
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) { dialog.Command_cancel_Click(); });
    form->menu_edit_documentation_Click();
    EXPECT_EQ(modelfiles::model_file_state().documentation, "Survey 2019\r\nCaf\xc3\xa9 block");
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        dialog.qrEditControl->Text_edit->setPlainText("");
        dialog.Command_done_Click();
    });
    form->menu_edit_documentation_Click();
    EXPECT_EQ(modelfiles::model_file_state().documentation, "");
    // The next save ends with the last data block.
    ui->plan_save_file(chosen(folder.file("plain.bin")));
    ui->plan_message_answer(platform::vbNo);
    form->menu_save_model_Click(0);
    const std::string saved = testsupport::TempDir::read(folder.file("plain.bin"));
    const Model m = sample_model();
    const std::string original = write(m);
    EXPECT_EQ(saved, original.substr(0, original.size() - m.documentation.size()));
}

} // namespace
