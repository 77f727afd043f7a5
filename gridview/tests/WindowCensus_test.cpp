// The library's windows, each at the size it opens with, and every control on show
// checked (testsupport/ControlCensus.h): the grid viewer in the window the program
// gives it, and the Define MapInfo Projection dialog on each of its pages. A fault names the window, the control, its class and its rectangle.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/Module_API_utilities_folders.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/Form_define_MapInfo_transform.h"
#include "gridview/coordsys/dialogs/Form_utility_define_EPSG_codes.h"
#include "gridview/coordsys/dialogs/tests/EpsgDialogFixture.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "gridview/tests/GridViewerDataFixture.h"
#include "gridview/tests/GridViewerViewTestSupport.h"
#include "gridview/viewer/GridViewer.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/ControlCensus.h"
#include "testsupport/TempDir.h"

namespace {

using Module_projections::coordsys_state;
using testsupport::CensusOptions;

struct WindowState {
    std::string name;
    std::function<QWidget*()> open;  // brings the state about; the window, shown
    CensusOptions options;
};

void take_census(const std::vector<WindowState>& states) {
    for (const WindowState& s : states) {
        SCOPED_TRACE(s.name);
        QWidget* window = s.open();
        ASSERT_NE(window, nullptr) << s.name << " did not open";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << s.name;
        testsupport::expect_controls_in_sight(s.name, *window, s.options);
    }
}

// The grid viewer in a window of the program's size (900 x 700), a grid loaded.
class ViewerCensus : public ::testing::Test {
protected:
    ViewerCensus() {
        window_ = std::make_unique<QWidget>();
        window_->setObjectName("Grid_viewer_window");
        window_->resize(900, 700);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        viewer_ = new GridViewer(window_.get());
        viewer_->setObjectName("GridViewer");
        layout->addWidget(viewer_);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        const std::string path = (dir_.path() / "survey.grd").string();
        gvtest::write_grid(path, 60, 40, gvtest::smooth_values(60, 40));
        viewer_->setgridfile(path);
        EXPECT_EQ(viewer_->LoadGrid(true), 0);
        gvtest::settle(100);
    }
    ~ViewerCensus() override {
        window_.reset();
    }
    gvtest::ViewerFolders folders_;
    const testsupport::TempDir& dir_ = folders_.dir();
    testsupport::TempConfigHome home_;
    platform::ScopedScriptedUi ui_;
    std::unique_ptr<QWidget> window_;
    GridViewer* viewer_ = nullptr;
};

TEST_F(ViewerCensus, TheGridViewerAsTheProgramOpensIt) {
    take_census({{"grid viewer", [&] { return window_.get(); }, {}}});
}

// The panels the pop-up menu opens over the grid: Image Details and the histogram's
// definition, each taken and closed again by its menu item.
TEST_F(ViewerCensus, ThePanelsOverTheGrid) {
    auto action = [&](const char* name) {
        QAction* a = viewer_->findChild<QAction*>(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    };
    for (const char* name : {"menu_display_image_details", "mnuHistogram_2"}) {
        QAction* item = action(name);
        if (item == nullptr) continue;
        CensusOptions covers;
        for (const char* below : {"Toolbar_Kestrin", "Picture_grid", "StatusBar_coords"})
            for (const char* panel : {"Frame_details", "Frame_histogram"})
                covers.overlaps.push_back({below, panel, "the panel covers the whole viewer"});
        take_census({{std::string("grid viewer, ") + item->text().toStdString(), [&] {
                          item->trigger();
                          gvtest::settle(100);
                          return window_.get();
                      }, covers}});
        if (std::string(name) == "menu_display_image_details") item->trigger();
    }
}

// Image Details of a Surfer 6 grid: its null value (1.70141e38 in "0.00") is
// wider than its box and shows from its first digit, as every filled box does.
TEST_F(ViewerCensus, ImageDetailsOfASurfer6Grid) {
    const int nx = 30, ny = 20;
    std::string bytes = "DSBB";
    const auto put = [&bytes](const auto& v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(std::int16_t{nx});
    put(std::int16_t{ny});
    for (double v : {1000.0, 1000.0 + 10 * (nx - 1), 2000.0, 2000.0 + 10 * (ny - 1), 0.0, 48.0}) put(v);
    for (int k = 0; k < nx * ny; ++k) put(k % 7 == 0 ? 1.70141e38f : static_cast<float>(k % nx + k / nx));
    const std::string path = (dir_.path() / "surfer6.grd").string();
    dir_.write("surfer6.grd", bytes);
    viewer_->setgridfile(path);
    ASSERT_EQ(viewer_->LoadGrid(true), 0);
    QAction* details = viewer_->findChild<QAction*>("menu_display_image_details");
    ASSERT_NE(details, nullptr);
    CensusOptions covers;
    for (const char* below : {"Toolbar_Kestrin", "Picture_grid", "StatusBar_coords"})
        covers.overlaps.push_back({below, "Frame_details", "the panel covers the whole viewer"});
    take_census({{"grid viewer, Image Details of a Surfer 6 grid", [&] {
                      details->trigger();
                      gvtest::settle(100);
                      return window_.get();
                  }, covers}});
    auto* null_box = viewer_->findChild<QLineEdit*>("Text_grid_null");
    ASSERT_NE(null_box, nullptr);
    EXPECT_EQ(null_box->text().toStdString(), "170141000918783000000000000000000000000.00");
    details->trigger();
}

// The Define MapInfo Projection dialog on its first system, on a Transverse
// Mercator system and on its vertical page.
using CoordinateDialogCensus = epsg_dialog_test::EpsgDialog;

TEST_F(CoordinateDialogCensus, TheDefineMapInfoProjectionDialogOnEachPage) {
    int32_t status = -1;
    load_coordinate_file::read_mapinfo_projection_file("", 0, status);
    ASSERT_EQ(status, 0);
    load_coordinate_file::read_mapinfo_projection_file("", 1, status);
    ASSERT_EQ(status, 0);
    std::vector<std::unique_ptr<Form_define_MapInfo_transform>> owned;
    auto open = [&] {
        owned.push_back(std::make_unique<Form_define_MapInfo_transform>());
        owned.back()->show();
        return owned.back().get();
    };
    std::vector<WindowState> states = {{"Define MapInfo Projection", [&] { return open(); }, {}}};
    states.push_back({"Define MapInfo Projection, a Transverse Mercator system",
                      [&] {
                          Form_define_MapInfo_transform* d = open();
                          d->Combo_group->setCurrentIndex(3);
                          d->Combo_system->setCurrentIndex(54);
                          return d;
                      },
                      {}});
    states.push_back({"Define MapInfo Projection, vertical",
                      [&] {
                          Form_define_MapInfo_transform* d = open();
                          d->Option_display_style[1]->click();
                          return d;
                      },
                      {}});
    take_census(states);
}

// The EPSG Codes dialog as the grid viewer opens it, on a projected system.
TEST_F(CoordinateDialogCensus, TheEpsgCodesDialog) {
    coordsys_state().viewer_epsg_code = 28355;
    Form_utility_define_EPSG_codes dialog;
    CensusOptions datum_side;
    for (const char* button : {"Command_create_new_datum", "Command_done_datum_transform"})
        datum_side.overlaps.push_back(
            {"Frame_datum_selection", button, "the buttons stand in the corner the selection frame leaves empty"});
    take_census({{"EPSG Codes", [&] {
                      dialog.show();
                      return &dialog;
                  }, {}},
                 {"EPSG Codes, datum transforms", [&] {
                      dialog.Command_View_Datum_Transforms->click();
                      return &dialog;
                  }, datum_side}});
    // Done of the datum side brings back the page it covered.
    dialog.Command_done_datum_transform->click();
    EXPECT_TRUE(dialog.Frame_projection_selection->isVisible());
    EXPECT_TRUE(dialog.Command_done->isVisible());
    // The add frame's head lies under the bottom row, which stays usable above it,
    // and its edge on the foot of the selection frame it disables; the parameter
    // frame of the projection lies under the projection type's frame.
    CensusOptions adding;
    for (const char* control : {"Label_EPSG_Code", "Text_lookup_EPSG_code", "Command_lookup_epsg",
                                "Frame_main/QLabel \"PCS Code\"", "Text_lookup_PCS_code", "Command_lookup_pcs_code",
                                "Frame_main/QLabel \"EPSG Name\"", "Text_EPSG_name", "Command_lookup_epsg_name",
                                "Command_cancel", "Command_done"})
        adding.overlaps.push_back({"Frame_add_projection_to_list", control, "the bottom row stays usable over the add frame"});
    adding.overlaps.push_back(
        {"Frame_add_projection_to_list", "Frame_projection_selection", "the add frame's edge on the disabled page"});
    adding.overlaps.push_back(
        {"Frame_projection_display", "Frame_projection_type", "the parameters lie under the projection type"});
    take_census({{"EPSG Codes, adding the projection to the preferences", [&] {
                      dialog.Command_add_projection_to_list->click();
                      QApplication::processEvents();
                      return &dialog;
                  }, adding}});
}

} // namespace
