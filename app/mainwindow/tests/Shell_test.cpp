// The shell around the model: the about box, the system-files window, the driver
// status report, the menus of windows still to come, resetting the item shifts,
// the periodic backup and the shutdown of every other window.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QStringList>
#include <QTimer>
#include <QMenu>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <sstream>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>

#include "app/foundation/EditDataRequest.h"
#include "app/mainwindow/Form_find_file.h"
#include "app/mainwindow/ModelBackup.h"
#include "app/mainwindow/frmAbout.h"
#include "app/mainwindow/tests/MainWindowTestSupport.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/tests/EditDataDialogDriver.h"
#include "app/scene/ViewRecord.h"
#include "base/ByteReader.h"
#include "controls/treeview/VBTreeView.h"
#include "gridview/tests/GridViewerViewTestSupport.h"
#include "gridview/viewer/GridViewer.h"
#include "numlib/include/quantrel.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/OracleCommand.h"

namespace {

using namespace mainwindow_test;
namespace fs = std::filesystem;

class Shell : public StartedProgramTest {};

// A window not yet shown has a view that cannot draw: a key typed in the tree is
// left for the window and does not turn the view, and Save Bitmap asks nothing and
// writes nothing.
TEST_F(Shell, BeforeTheViewIsReadyKeysStayTheWindowsAndSaveBitmapDoesNothing) {
    window = std::make_unique<frmOpenGL>();
    ASSERT_NE(window->OpenGL_view, nullptr);
    ASSERT_FALSE(window->OpenGL_view->opengl_ready());
    const auto rotation = view3d::current_view().Rotation;
    std::int16_t code = 37;  // the left arrow
    std::int16_t shift = 0;
    emit window->TreeView_display_list->KeyDown(&code, &shift);
    EXPECT_EQ(code, 37);
    EXPECT_EQ(window->last_key_code, 37);
    EXPECT_EQ(view3d::current_view().Rotation, rotation);

    EXPECT_FALSE(window->menu_save_bmp_Click());
    EXPECT_TRUE(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).empty());
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// A window made when the program runs as itself has no "&Create New 3D
// Object" menu, before any model is read; under another name it has.
TEST_F(Shell, TheCreateNew3DObjectMenuIsNotOfferedByTheProgramRunningAsItself) {
    for (const auto& [program, offered] :
         {std::pair<std::string, bool>{"/opt/orvelle/bin/orvelle", false}, {"/opt/kestrin/bin/kestrin3d.exe", true}}) {
        platform::set_program_file_override(program);
        window = std::make_unique<frmOpenGL>();
        ASSERT_NE(window->menu_reload, nullptr);
        EXPECT_EQ(window->menu_reload->menuAction()->isVisible(), offered) << program;
        window.reset();
    }
}

TEST_F(Shell, TheAboutBoxShowsTheVersionAndSaysSystemInformationIsUnavailable) {
    frmOpenGL& form = start("");
    bool opened = false;
    testsupport::when_modal_opens<frmAbout>(
        [&](frmAbout& about) {
            opened = true;
            EXPECT_EQ(about.lblVersion->text().toStdString(), "Version 1.0.0");
            EXPECT_EQ(about.lblTitle->text().toStdString(), "Orvelle");
            about.Command_SystemInfo->click();
            about.Command_Done->click();
        },
        "the about box");
    form.menu_about->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"System Information Is Unavailable At This Time"});
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    // The placement asked for stays for the next Edit Data dialog.
    EXPECT_EQ(program::state().next_dialog_placement.requested, program::kTrue);
}

TEST_F(Shell, TheSystemFilesWindowReportsOurLibrariesAndFindsAFileOnThePath) {
    // The program's folder is the built programs' folder, where the libraries lie.
    platform::set_program_file_override(std::string(ORVELLE_BIN_DIR) + "/orvelle");
    frmOpenGL& form = start("");
    testsupport::TempDir bin;
    bin.write("tool.sh", "echo");
    testsupport::ScopedEnv path("PATH", bin.path().string());
    bool opened = false;
    std::string report, direct;
    testsupport::when_modal_opens<Form_find_file>(
        [&](Form_find_file& window) {
            opened = true;
            EXPECT_EQ(window.Text_CWD->text().toStdString(), work.path().string());
            window.Text_file_name->setText(" tool.sh ");
            window.Command_find_file_in_path[0]->click();
            EXPECT_EQ(window.Text_file_path->text().toStdString(), bin.file("tool.sh"));
            window.Command_find_file_in_path[1]->click();
            window.Command_find_file_in_path[1]->click();
            report = window.RichText_file_path->toPlainText().toStdString();
            direct = window.report_system_files();
            window.Command_done->click();
        },
        "the system-files window");
    form.menu_whats_new->trigger();
    ASSERT_TRUE(opened);
    EXPECT_EQ(report.rfind("System files for orvelle Version 1.0.0 Date: ", 0), 0u) << report.substr(0, 80);
    EXPECT_NE(report.find("QOR DLL version "), std::string::npos);
    // The numeric library is loaded in this process; it is reported so and never test-loaded.
    EXPECT_NE(report.find("Quantrel.dll    Path:  "), std::string::npos) << report;
    EXPECT_NE(report.find("libquantrel.so Version:  N/A Size:  "), std::string::npos) << report;
    EXPECT_NE(report.find(" DLL is loaded"), std::string::npos);
    // The report's own lines (carriage returns): two blank lines after the
    // version, then the libraries; Qt's libraries, loaded under their real
    // file names with the full version, are reported loaded.
    const std::size_t version = direct.find("QOR DLL version ");
    ASSERT_NE(version, std::string::npos) << direct;
    EXPECT_EQ(direct.find("\r\r\rQuantrel.dll    Path:  "), direct.find('\r', version)) << direct;
    for (const char* qt : {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6"}) {
        const std::size_t line = direct.find(std::string("\r") + qt + "    Path:  ");
        ASSERT_NE(line, std::string::npos) << qt;
        const std::string text = direct.substr(line + 1, direct.find('\r', line + 1) - line - 1);
        EXPECT_EQ(text.substr(text.size() - 14), " DLL is loaded") << text;
    }
    EXPECT_NE(report.find("Program Modules for orvelle"), std::string::npos);
    // One report, however often it is asked for.
    EXPECT_EQ(report.find("System files for", 1), std::string::npos);
    EXPECT_FALSE(fs::exists("D:"));
}

// A name found nowhere leaves Path and Version empty; with no PATH folders the
// window says so, once, since it reads the folders only the first time. A blank
// name looks for nothing. "Copy Text" puts the report on the clipboard.
TEST_F(Shell, TheSingleFileCheckFindsNothingAndCopyTextTakesTheReport) {
    frmOpenGL& form = start("");
    testsupport::ScopedEnv path("PATH", "");
    std::string found, version, clipboard, report;
    std::size_t said_once = 0, said_twice = 0, said_blank = 0;
    testsupport::when_modal_opens<Form_find_file>(
        [&](Form_find_file& window) {
            window.Text_file_path->setText("stale");
            window.Text_version->setText("stale");
            window.Text_file_name->setText("absent-tool.sh");
            window.Command_find_file_in_path[0]->click();
            found = window.Text_file_path->text().toStdString();
            version = window.Text_version->text().toStdString();
            said_once = ui->messages().size();
            window.Command_find_file_in_path[0]->click();
            said_twice = ui->messages().size();
            window.Text_file_path->setText("stale");
            window.Text_file_name->setText("   ");
            window.Command_find_file_in_path[0]->click();
            said_blank = ui->messages().size();
            EXPECT_EQ(window.Text_file_path->text().toStdString(), "") << "emptied before the name is looked at";
            window.Command_find_file_in_path[1]->click();
            report = window.RichText_file_path->toPlainText().toStdString();
            // Copy Text copies the report as the box holds it, and makes no new one.
            window.RichText_file_path->setPlainText(QString::fromStdString(report + "\nas shown"));
            QApplication::clipboard()->setText("earlier");
            window.Command_copy_text->click();
            clipboard = QApplication::clipboard()->text().toStdString();
            window.Command_done->click();
        },
        "the system-files window");
    form.menu_whats_new->trigger();
    EXPECT_EQ(found, "");
    EXPECT_EQ(version, "");
    ASSERT_EQ(said_once, 1u);
    EXPECT_EQ(ui->messages()[0], "The path is undefined");
    EXPECT_EQ(said_twice, 1u) << "the folders are read once";
    EXPECT_EQ(said_blank, 1u);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(clipboard, report + "\nas shown");
    // Each library's load state is whether this process holds a module of its
    // name, or of its name with a version after it.
    std::vector<std::string> modules;
    {
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (const std::size_t slash = line.find('/'); slash != std::string::npos)
                modules.push_back(fs::path(line.substr(slash)).filename().string());
    }
    std::istringstream lines(report);
    int states = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t path = line.find("    Path:  ");
        if (path == std::string::npos) continue;
        const std::string shown = line.substr(line.find(" Version:  "));
        const std::string file = fs::path(line.substr(path + 11, line.find(" Version:  ") - path - 11)).filename().string();
        const bool held = std::any_of(modules.begin(), modules.end(), [&file](const std::string& m) {
            return m == file || m.rfind(file + ".", 0) == 0;
        });
        EXPECT_EQ(shown.substr(shown.size() - 14), held ? " DLL is loaded" : " is not loaded") << line;
        ++states;
    }
    EXPECT_GT(states, 10);
}

TEST_F(Shell, TheDriverStatusReportNamesTheRendererAndTheLimits) {
    frmOpenGL& form = start("");
    const std::string report = form.gl_info_report();
    for (const char* line : {"Vendor: ", "Renderer: ", "Depth Bits: ", "Double Buffer: ", "Stereo Enabled: No",
                             "Eye Separation: 20\r\n", "Focal Length: 160\r\n", "Max Clip Planes: ", "Extensions: "})
        EXPECT_NE(report.find(line), std::string::npos) << line;
    bool shown = false;
    edit_data_test::when_edit_data_opens([&](Form_utility_edit_control& dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle().toStdString(), "openGL driver status");
        dialog.done(0);
    });
    form.menu_opengl_status->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(Shell, ToolsHoldsTheGridViewerAndNoSecondWayToTheMovieMaker) {
    frmOpenGL& form = start("");
    QMenu* tools = nullptr;
    for (QAction* top : form.menuBar()->actions())
        if (top->menu() && top->text() == "&Tools") tools = top->menu();
    ASSERT_NE(tools, nullptr);
    QStringList entries;
    for (QAction* entry : tools->actions()) entries << entry->text();
    EXPECT_TRUE(entries.contains("&Grid Viewer"));
    // The Movie Maker is Edit > "Create Movie"; Tools offers no second way to it.
    EXPECT_FALSE(entries.contains("Mo&vie Maker"));
}

TEST_F(Shell, ToolsGridViewerShowsTheChosenGridInAWindowOfItsOwn) {
    frmOpenGL& form = start("");
    // A 30 x 20 grid written by the numeric library.
    const std::string grid = work.file("survey.grd");
    std::vector<float> values(30 * 20);
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<float>(k % 30) + 0.5f * (k / 30);
    std::int32_t source = 0, nx = 30, ny = 20, kx = -2, transform = 0, ierr = 0;
    double x0 = 500.0, y0 = 700.0, d = 25.0;
    float dummy = -1e32f, zmin = 0, zmax = 0;
    GEOOUT(grid.c_str(), static_cast<std::int32_t>(grid.size()), &source, &nx, &ny, values.data(), &kx, &x0, &y0, &d,
           &d, &dummy, &transform, &zmin, &zmax, &ierr);
    ASSERT_EQ(ierr, 0);

    // A cancelled choice opens nothing.
    form.menu_grid_viewer->trigger();
    EXPECT_EQ(form.findChild<QWidget*>("Grid_viewer_window"), nullptr);

    ui->plan_open_file({true, grid, 1});
    form.menu_grid_viewer->trigger();
    const auto dialogs = ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].file.title, "Select the grid file to display");
    EXPECT_EQ(dialogs[1].file.filter.back().first, "All files (*.*)");
    auto* window = form.findChild<QWidget*>("Grid_viewer_window");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), "Grid Viewer");
    auto* viewer = window->findChild<GridViewer*>();
    ASSERT_NE(viewer, nullptr);
    // The viewer fills its window to the edges.
    QApplication::processEvents();
    EXPECT_EQ(viewer->geometry(), window->rect());
    EXPECT_EQ(viewer->gridfile(), grid);
    EXPECT_TRUE(viewer->grid_state().image_shown);
    std::vector<double> x = {500.0 + 25 * 4}, y = {700.0 + 25 * 2};
    std::vector<float> z(1);
    viewer->GetGridValueD(1, x, y, z, ierr);
    EXPECT_EQ(z[0], values[2 * 30 + 4]);
    EXPECT_TRUE(ui->messages().empty());

    // Closing the window ends the control with it.
    QPointer<GridViewer> alive(viewer);
    window->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// A file the viewer refuses opens no window: the main window says why, naming
// the file (a netCDF-4 grid, GMT's own default output, as netCDF-4), while the
// control itself says nothing. A good grid after them opens as before.
TEST_F(Shell, ToolsGridViewerTellsOfARefusedFileAndOpensNoWindow) {
    frmOpenGL& form = start("");
    const std::string netcdf4 = work.file("g.nc");
    // GMT writes a grid of this size (201 x 201) as netCDF-4 by default.
    ASSERT_TRUE(oracle::run("gmt grdmath -R0/10/0/10 -I0.05 X Y MUL = '" + netcdf4 + "' 2>&1"));
    ASSERT_EQ(testsupport::TempDir::read(netcdf4).substr(1, 3), "HDF");
    const std::string text = work.write("notes.grd", "This is a text file, not a grid.\n");
    const std::string folder = work.file("survey_folder.grd");
    fs::create_directory(folder);
    // A classic grid rewritten by netCDF's own tools in the CDF-5 form.
    const std::string small = work.file("small.nc");
    const std::string cdf5 = work.file("g5.nc");
    ASSERT_TRUE(oracle::run("gmt grdmath -R0/1/0/1 -I0.5 X = '" + small + "=nf' 2>&1"));
    ASSERT_TRUE(oracle::run("nccopy -k cdf5 '" + small + "' '" + cdf5 + "' 2>&1"));
    ASSERT_EQ(testsupport::TempDir::read(cdf5).substr(0, 4), std::string("CDF\x05", 4));
    struct Case {
        std::string file;
        std::string message;
    };
    const std::string start_of = "The file ";
    const Case cases[] = {
        {netcdf4, start_of + netcdf4 + " could not be displayed in the Grid Viewer: it is a netCDF-4 (HDF5) file, "
                                      "and netCDF-4 files are not read. Only the classic netCDF formats are (CDF-1 "
                                      "and the 64-bit-offset CDF-2)."},
        {text, start_of + text + " could not be displayed in the Grid Viewer: it is not a grid or georeferenced "
                                 "image the viewer reads."},
        {folder, start_of + folder + " could not be displayed in the Grid Viewer: it is a folder."},
        {cdf5, start_of + cdf5 + " could not be displayed in the Grid Viewer: it is a CDF-5 netCDF file, and CDF-5 "
                                 "files are not read. Only the classic netCDF formats are (CDF-1 and the "
                                 "64-bit-offset CDF-2)."},
    };
    for (const Case& c : cases) {
        ui->calls.clear();
        ui->plan_open_file({true, c.file, 1});
        form.menu_grid_viewer->trigger();
        EXPECT_EQ(ui->messages(), std::vector<std::string>{c.message}) << c.file;
        QApplication::processEvents();
        EXPECT_EQ(form.findChild<QWidget*>("Grid_viewer_window"), nullptr) << c.file;
    }

    // The same netCDF grid in the classic format is shown.
    const std::string classic = work.file("g_classic.grd");
    ASSERT_TRUE(oracle::run("gmt grdconvert '" + netcdf4 + "' '" + classic + "=nf' --IO_NC4_CHUNK_SIZE=classic 2>&1"));
    ASSERT_EQ(testsupport::TempDir::read(classic).substr(0, 4), std::string("CDF\x01", 4));
    ui->calls.clear();
    ui->plan_open_file({true, classic, 1});
    form.menu_grid_viewer->trigger();
    EXPECT_TRUE(ui->messages().empty());
    auto* window = form.findChild<QWidget*>("Grid_viewer_window");
    ASSERT_NE(window, nullptr);
    auto* viewer = window->findChild<GridViewer*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->gridfile(), classic);
    EXPECT_TRUE(viewer->grid_state().image_shown);
    window->close();

    // The control alone, given the netCDF-4 file, stays silent and empty.
    ui->calls.clear();
    GridViewer control;
    control.setgridfile(netcdf4);
    EXPECT_EQ(control.gridfile(), "");
    EXPECT_TRUE(ui->calls.empty());
}

// A Geosoft binary grid of `ne` elements in `nv` vectors stored in the sense
// `kx`, 4-byte reals `value(k)`, cells of 10 from (1000, 2000), no statistics.
std::string geosoft_grid(std::int32_t ne, std::int32_t nv, std::int32_t kx, const std::function<float(int)>& value) {
    std::string bytes(512, '\0');
    const auto put = [&bytes](std::size_t at, const auto& v) { std::memcpy(bytes.data() + at, &v, sizeof v); };
    put(0, std::int32_t{4});   // ES
    put(4, std::int32_t{2});   // SF: reals
    put(8, ne);
    put(12, nv);
    put(16, kx);
    put(20, 10.0);             // DE
    put(28, 10.0);             // DV
    put(36, 1000.0);           // X0
    put(44, 2000.0);           // Y0
    put(68, 1.0);              // ZMULT
    const unsigned char no_statistics[] = {0, 128, 255, 255};
    std::memcpy(bytes.data() + 160, no_statistics, sizeof no_statistics);
    for (int k = 0; k < ne * nv; ++k) {
        const float v = value(k);
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    return bytes;
}

// A file the viewer takes but makes no picture of closes the window it opened:
// the control says what failed in its own words, and one message then names
// the file. Good grids of three formats open as before in the same run.
TEST_F(Shell, ToolsGridViewerClosesTheWindowOfAFileItMakesNoPictureOf) {
    frmOpenGL& form = start("");
    const std::string read_failed = "An error occurred while reading the grid file";
    const std::string no_range = "An error occurred while calculating the histogram";
    const auto no_picture = [](const std::string& file) {
        return "The file " + file + " could not be displayed in the Grid Viewer: no picture could be made of it.";
    };
    struct Case {
        std::string file;
        std::vector<std::string> messages;
    };
    std::vector<Case> cases;

    // An ER Mapper header whose data file is not beside it.
    std::string grid_text = "ncols 20\nnrows 15\nxllcorner 0\nyllcorner 0\ncellsize 5\n";
    for (int row = 0; row < 15; ++row) {
        for (int column = 0; column < 20; ++column) grid_text += std::to_string(row * column % 17) + " ";
        grid_text += "\n";
    }
    const std::string asc = work.write("source.asc", grid_text);
    const std::string ers = work.file("whole.ers");
    ASSERT_TRUE(oracle::run("gdal_translate -q -of ERS '" + asc + "' '" + ers + "' 2>&1"));
    fs::create_directory(work.file("alone"));
    const std::string alone = work.file("alone/whole.ers");
    fs::copy_file(ers, alone);
    cases.push_back({alone, {read_failed, no_picture(alone)}});

    // Geosoft grids of one element, one vector or one node, in each storage
    // sense: the numeric library makes no working grid of them.
    struct Shape {
        std::int32_t ne, nv, kx;
    };
    const Shape shapes[] = {{1, 1, 1}, {1, 6, 1}, {6, 1, 1}, {1, 6, -1}, {6, 1, -1}, {1, 6, 2},
                            {6, 1, 2}, {1, 6, -2}, {6, 1, -2}, {6, 1, 3}, {1, 6, 4}};
    for (const Shape& shape : shapes) {
        const std::string name = "thin_" + std::to_string(shape.ne) + "x" + std::to_string(shape.nv) + "_kx" +
                                 std::to_string(shape.kx) + ".grd";
        const std::string file =
            work.write(name, geosoft_grid(shape.ne, shape.nv, shape.kx, [](int k) { return 3.0f + k; }));
        cases.push_back({file, {read_failed, no_picture(file)}});
    }
    // Values that give no range to colour: all equal, all null.
    const std::string flat = work.write("flat.grd", geosoft_grid(8, 6, 1, [](int) { return 42.0f; }));
    cases.push_back({flat, {no_range, no_picture(flat)}});
    const std::string empty = work.write("all_null.grd", geosoft_grid(8, 6, 1, [](int) { return -1e32f; }));
    cases.push_back({empty, {no_range, no_picture(empty)}});
    // A file gone between the dialog and the load.
    const std::string gone = work.file("gone.grd");
    cases.push_back({gone, {"The file " + gone + " could not be displayed in the Grid Viewer: it does not exist (any "
                                                "more)."}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ui->calls.clear();
        ui->plan_open_file({true, c.file, 1});
        form.menu_grid_viewer->trigger();
        QApplication::processEvents();
        EXPECT_EQ(form.findChild<QWidget*>("Grid_viewer_window"), nullptr);
        EXPECT_EQ(ui->messages(), c.messages);
    }

    // Good grids in three formats, in the same run: each shows its picture.
    const std::string surfer7 = work.file("good7.grd");
    ASSERT_TRUE(oracle::run("gdal_translate -q -of GS7BG '" + asc + "' '" + surfer7 + "' 2>&1"));
    ASSERT_EQ(testsupport::TempDir::read(surfer7).substr(0, 4), "DSRB");
    const std::string classic = work.file("good.nc");
    ASSERT_TRUE(oracle::run("gmt grdmath -R0/10/0/8 -I1 X Y ADD = '" + classic +
                            "=nf' --IO_NC4_CHUNK_SIZE=classic 2>&1"));
    ASSERT_EQ(testsupport::TempDir::read(classic).substr(0, 3), "CDF");
    for (const std::string& good : {surfer7, classic, ers}) {
        SCOPED_TRACE(good);
        ui->calls.clear();
        ui->plan_open_file({true, good, 1});
        form.menu_grid_viewer->trigger();
        EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
        auto* window = form.findChild<QWidget*>("Grid_viewer_window");
        ASSERT_NE(window, nullptr);
        auto* viewer = window->findChild<GridViewer*>();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->gridfile(), good);
        EXPECT_TRUE(viewer->grid_state().image_shown);
        ASSERT_TRUE(viewer->grid_state().bitmap_dc);
        EXPECT_TRUE(viewer->grid_state().bitmap_dc->valid());
        delete window;
    }
}

// A bitmap surface that holds no picture, as one over a BMP that was not written.
struct EmptySurface : Tessaly::BitmapSurface {
    bool valid() const override { return false; }
    int32_t width() const override { return 0; }
    int32_t height() const override { return 0; }
    const QImage& rows_image() const override {
        static const QImage none;
        return none;
    }
    bool bottom_up() const override { return false; }
};

// A load that reports success but leaves the control without a picture (the
// renderer's failure is not the load's, so the control says nothing): the
// window goes all the same, and the file is named.
TEST_F(Shell, ToolsGridViewerClosesTheWindowOfALoadThatLeftNoPicture) {
    frmOpenGL& form = start("");
    const std::string grid = work.write("g.grd", geosoft_grid(8, 6, 1, [](int k) { return 1.0f + k; }));
    const std::function<void(Tessaly::ViewerGridState&)> spoils[] = {
        [](Tessaly::ViewerGridState& state) { state.image_shown = false; },
        [](Tessaly::ViewerGridState& state) { state.bitmap_dc.reset(); },
        [](Tessaly::ViewerGridState& state) { state.bitmap_dc = std::make_unique<EmptySurface>(); },
        [](Tessaly::ViewerGridState&) {},
    };
    for (std::size_t k = 0; k < std::size(spoils); ++k) {
        SCOPED_TRACE(k);
        const bool spoilt = k + 1 < std::size(spoils);
        // When the window shows, its control's load is wrapped: the real load,
        // then the spoiling of its result.
        bool hooked = false;
        struct ShowWatch : QObject {
            std::function<void(QObject*)> on_show;
            bool eventFilter(QObject* object, QEvent* event) override {
                if (event->type() == QEvent::Show && object->objectName() == "Grid_viewer_window") on_show(object);
                return false;
            }
        } watch;
        watch.on_show = [&](QObject* window) {
            auto* viewer = window->findChild<GridViewer*>();
            if (!viewer || hooked) return;
            hooked = true;
            auto& load = GridViewerTestAccess::data_side(*viewer).LoadGrid;
            load = [real = load, viewer, &spoils, k](bool reload) {
                const int32_t status = real(reload);
                spoils[k](viewer->grid_state());
                return status;
            };
        };
        qApp->installEventFilter(&watch);
        ui->calls.clear();
        ui->plan_open_file({true, grid, 1});
        form.menu_grid_viewer->trigger();
        qApp->removeEventFilter(&watch);
        ASSERT_TRUE(hooked);
        auto* window = form.findChild<QWidget*>("Grid_viewer_window");
        if (spoilt) {
            EXPECT_EQ(window, nullptr);
            EXPECT_EQ(ui->messages(), std::vector<std::string>{"The file " + grid + " could not be displayed in the "
                                                                "Grid Viewer: no picture could be made of it."});
        } else {
            EXPECT_NE(window, nullptr);
            EXPECT_TRUE(ui->messages().empty());
            delete window;
        }
    }
}

// The open dialog's first filter names every extension the README says the
// viewer reads, and the others its formats are known by.
TEST_F(Shell, ToolsGridViewerOffersEveryExtensionItReads) {
    frmOpenGL& form = start("");
    std::ifstream in(std::string(ORVELLE_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t from = readme.find("Tools > Grid Viewer");
    ASSERT_NE(from, std::string::npos);
    const std::string paragraph = readme.substr(from, readme.find("\n- ", from) - from);
    std::vector<std::string> extensions = {".nc", ".cdf", ".arc", ".bgd", ".dt2", ".bil", ".bip", ".tif", ".tiff"};
    const std::regex quoted("`(\\.[a-z0-9]+)`");
    for (auto m = std::sregex_iterator(paragraph.begin(), paragraph.end(), quoted); m != std::sregex_iterator(); ++m)
        extensions.push_back((*m)[1]);
    ASSERT_GT(extensions.size(), 15u);

    form.menu_grid_viewer->trigger();
    const auto dialogs = ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 1u);
    const auto& filters = dialogs[0].file.filter;
    ASSERT_EQ(filters.size(), 2u);
    const std::string patterns = ";" + filters[0].second + ";";
    for (const std::string& extension : extensions) {
        EXPECT_NE(patterns.find(";*" + extension + ";"), std::string::npos) << extension;
        const std::size_t named = filters[0].first.find("*" + extension);
        ASSERT_NE(named, std::string::npos) << extension;
        EXPECT_NE(std::string(";)").find(filters[0].first[named + 1 + extension.size()]), std::string::npos)
            << extension;
    }
    EXPECT_EQ(filters[1].first, "All files (*.*)");
}

// The snapshot menu's four entries are two pairs of choices: what is taken
// (the model alone or the whole window) and the format; each pair has one entry
// checked, the one last chosen.
TEST_F(Shell, TheSnapshotEntriesAreTwoPairsOfChoices) {
    frmOpenGL& form = start("");
    mainwindow::ShellState& shell = mainwindow::shell_state();
    const struct {
        int entry;
        std::int32_t model_only, format;
        std::array<bool, 4> checked;  // entries 0, 1, 3 and 4
    } steps[] = {{0, -1, 1, {true, false, false, true}},
                 {3, -1, 0, {true, false, true, false}},
                 {1, 0, 0, {false, true, true, false}},
                 {4, 0, 1, {false, true, false, true}}};
    shell.snapshot_model_only = 0;
    shell.snapshot_format = 1;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.entry);
        form.menu_snapshot_def[static_cast<std::size_t>(s.entry)]->trigger();
        EXPECT_EQ(shell.snapshot_model_only, s.model_only);
        EXPECT_EQ(shell.snapshot_format, s.format);
        const std::array<bool, 4> checked{form.menu_snapshot_def[0]->isChecked(), form.menu_snapshot_def[1]->isChecked(),
                                          form.menu_snapshot_def[3]->isChecked(), form.menu_snapshot_def[4]->isChecked()};
        EXPECT_EQ(checked, s.checked);
    }
}

TEST_F(Shell, ResettingTheTranslationsZeroesEveryShiftUnlessBusy) {
    frmOpenGL& form = start("");
    auto& list = OpenGL_display_list::item_list();
    list[2].Shift[0] = 4.0f;
    form.item_shift_range = 9.0f;
    {
        program::BusyScope busy;
        form.menu_reset_translations->trigger();
    }
    EXPECT_EQ(list[2].Shift[0], 4.0f);
    form.menu_reset_translations->trigger();
    EXPECT_EQ(list[2].Shift[0], 0.0f);
    EXPECT_EQ(form.item_shift_range, 1.0f);
}

// Stereo needs perspective: "Apply Perspective" unchecked in Options > "&Display"
// turns stereo off; kept on, or turned on, it leaves stereo as it was.
TEST_F(Shell, PerspectiveTurnedOffInTheDisplayOptionsTurnsStereoOff) {
    frmOpenGL& form = start("");
    struct Case {
        bool perspective_before;
        float apply_perspective;  // the dialog's check box: 1 checked, 0 not
        bool stereo_after;
    };
    for (const Case& c : {Case{true, 1.0f, true}, Case{false, 1.0f, true}, Case{true, 0.0f, false}}) {
        SCOPED_TRACE(testing::Message() << "perspective " << c.perspective_before << ", box " << c.apply_perspective);
        Module_output_VRML_defs::display_options().perspective = c.perspective_before ? program::kTrue : program::kFalse;
        view3d::stereo_settings().stereo_on = true;
        edit_data_test::when_edit_data_opens([&c](Form_utility_edit_control& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), Module_output_VRML_defs::kDisplayOptionsCaption);
            EXPECT_EQ(edit_data_request().label[7], "Apply Perspective");
            edit_data_request().value[7] = c.apply_perspective;
            dialog.done(0);
        });
        form.menu_display_options[0]->trigger();
        EXPECT_EQ(Module_output_VRML_defs::display_options().perspective != 0, c.apply_perspective != 0.0f);
        EXPECT_EQ(view3d::stereo_settings().stereo_on, c.stereo_after);
    }
    view3d::stereo_settings().stereo_on = false;
}

TEST_F(Shell, TheWorkingFolderChangesOnlyWhenAFolderIsAccepted) {
    frmOpenGL& form = start("");
    testsupport::TempDir other;
    EditDataRequest asked;
    edit_data_test::when_edit_data_opens([&asked](Form_utility_edit_control& dialog) {
        asked = edit_data_request();
        program::state().dialog_result = program::kDialogCancelled;
        dialog.done(0);
    });
    std::int32_t status = 5;
    form.set_working_directory(status);
    // The dialog offers the working folder in its one folder field.
    EXPECT_EQ(asked.caption, "Specify the current working directory");
    EXPECT_EQ(asked.mode, EditDataRequest::kFolderText);
    EXPECT_EQ(asked.text[1], work.path().string());
    EXPECT_EQ(status, -1);
    EXPECT_EQ(fs::current_path(), work.path());
    edit_data_test::when_edit_data_opens([&](Form_utility_edit_control& dialog) {
        edit_data_request().text[1] = other.path().string();
        dialog.done(0);
    });
    form.set_working_directory(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fs::current_path(), other.path());
    EXPECT_EQ(stored("WorkingDirectory"), other.path().string());
}

TEST_F(Shell, TheBackupIsWrittenOnTheFifthIdleTickAndNeverOverAFileNotOurs) {
    testsupport::TempDir data;
    const std::string path = data.write("model.bin", modelfixture::write(modelfixture::sample_model()));
    frmOpenGL& form = start(path);
    mainwindow::shell_state().model_changed = -1;
    const std::string backup = data.file("current.bin");
    for (int tick = 0; tick < 4; ++tick) form.Timer_model_backup_Timer();
    {
        program::BusyScope busy;
        form.Timer_model_backup_Timer();
    }
    EXPECT_FALSE(fs::exists(backup));
    form.Timer_model_backup_Timer();
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_GT(fs::file_size(backup), 100u);
    {
        // The backup is the model as it stands: the model's point transform (a
        // 30-degree turn) stored with it, not applied to its coordinates.
        const std::string bytes = testsupport::TempDir::read(backup);
        base::ByteReader in(std::string_view(bytes), backup);
        in.skip(5 + 5 + 4 * (2 + 15 + 7));
        EXPECT_EQ(in.f64(), 30.0);
    }
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);
    EXPECT_TRUE(form.Timer_model_backup->isActive());
    // Our own backup is replaced by the next one.
    // The count starts again after a backup: four more ticks write nothing.
    mainwindow::shell_state().model_changed = -1;
    for (int tick = 0; tick < 4; ++tick) form.Timer_model_backup_Timer();
    EXPECT_EQ(mainwindow::shell_state().model_changed, -1);
    form.Timer_model_backup_Timer();
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);

    // A "current.bin" of the user's own stays as it is; the backup goes to the temporary folder.
    testsupport::TempDir temp;
    testsupport::TempDir mine;
    const std::string own = mine.write("current.bin", "the user's file");
    EXPECT_EQ(mainwindow::backup_target(mine.path().string(), temp.path().string()), temp.file("current.bin"));
    std::ofstream(temp.file("current.bin")) << "another file";
    EXPECT_EQ(mainwindow::backup_target(mine.path().string(), temp.path().string()), "");
    EXPECT_EQ(testsupport::TempDir::read(own), "the user's file");
    EXPECT_EQ(mainwindow::backup_target(data.path().string(), temp.path().string()), backup);
}

TEST_F(Shell, ShutdownClosesEveryOtherWindowThroughItsClosePath) {
    class Watched : public QWidget {
    public:
        bool* closed;
        explicit Watched(bool* flag) : closed(flag) {}
        void closeEvent(QCloseEvent* event) override {
            *closed = true;
            QWidget::closeEvent(event);
        }
    };
    start("");
    bool closed = false;
    Watched other(&closed);
    other.show();
    // A window already put away is left alone: its close path ran when it was hidden.
    bool hidden_closed = false;
    Watched hidden(&hidden_closed);
    close();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(hidden_closed);
    EXPECT_FALSE(stored("FormSize") == Module_API_utilities::kNoValue);
}

} // namespace
