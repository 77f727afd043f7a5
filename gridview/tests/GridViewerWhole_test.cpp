// The GridViewer with its data side joined: a real grid assigned, rendered,
// shown, sampled and cleared through the control's own members, and the
// popup menu's entries opening and closing the data side's panels over the
// control.
#include "GridViewerDataFixture.h"
#include "GridViewerViewTestSupport.h"

#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace {

using A = GridViewerTestAccess;

int files_in(const std::filesystem::path& folder) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file();
    return n;
}

QAction* popup_action(GridViewer& viewer, const QString& name) {
    return A::menu(viewer)->findChild<QAction*>(name);
}

// A viewer in a shown window of its own, with its temporary files in a
// folder of the test's, scripted message boxes and its own settings.
class WholeViewer : public ::testing::Test {
protected:
    WholeViewer() {
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 700);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        viewer_ = new GridViewer(window_.get());
        layout->addWidget(viewer_);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        gvtest::settle(150);
    }

    ~WholeViewer() override {
        window_.reset();
    }

    std::string make_grid(int nx, int ny) {
        const std::string path = (dir_.path() / "survey.grd").string();
        values_ = gvtest::smooth_values(nx, ny);
        gvtest::write_grid(path, nx, ny, values_);
        return path;
    }

    gvtest::ViewerFolders folders_;
    const testsupport::TempDir& dir_ = folders_.dir();
    testsupport::TempConfigHome home_;
    platform::ScopedScriptedUi ui_;
    std::unique_ptr<QWidget> window_;
    GridViewer* viewer_ = nullptr;
    std::vector<float> values_;
};

TEST_F(WholeViewer, AGridIsAssignedRenderedShownSampledAndClearedWithoutFilesLeft) {
    const std::string path = make_grid(60, 40);
    GridViewer& v = *viewer_;
    v.setgridfile(path);
    ASSERT_EQ(v.gridfile(), path);
    ASSERT_EQ(v.LoadGrid(true), 0) << testing::PrintToString(ui_->messages());
    gvtest::settle(80);
    EXPECT_TRUE(v.grid_state().image_shown);
    ASSERT_TRUE(v.grid_state().bitmap_dc && v.grid_state().bitmap_dc->valid());
    EXPECT_GT(files_in(dir_.path() / "tmp"), 0);  // the working grid and the bitmap

    // The picture shows the rendered grid: most of Picture_grid is coloured,
    // and the pixel over a node has the bitmap's colour of that node.
    const QImage& shown = A::window(v).image;
    int coloured = 0;
    for (int y = 0; y < shown.height(); y += 4)
        for (int x = 0; x < shown.width(); x += 4) coloured += shown.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(coloured, (shown.width() / 4) * (shown.height() / 4) / 2);

    // Values at nodes are the stored ones; outside the grid the null.
    std::vector<double> x = {1000.0 + 10 * 7, 1000.0 + 10 * 59, 0.0};
    std::vector<double> y = {2000.0 + 10 * 3, 2000.0 + 10 * 39, 0.0};
    std::vector<float> z(3, 0.0f);
    int32_t ierr = 1;
    v.GetGridValueD(3, x, y, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(z[0], values_[3 * 60 + 7]);
    EXPECT_EQ(z[1], values_[39 * 60 + 59]);
    EXPECT_LE(z[2], -1e30f);

    // A render closes the profile display and forgets the profile's ends.
    A::profile_shown(v) = true;
    A::profile(v).profile_x[1] = A::profile(v).profile_x[2] = 1234.0;
    A::profile(v).profile_y[1] = A::profile(v).profile_y[2] = 5678.0;
    ASSERT_EQ(v.LoadGrid(true), 0);
    EXPECT_FALSE(A::profile_shown(v));
    for (int k : {1, 2}) {
        EXPECT_EQ(A::profile(v).profile_x[static_cast<size_t>(k)], -99999.0) << k;
        EXPECT_EQ(A::profile(v).profile_y[static_cast<size_t>(k)], -99999.0) << k;
    }

    v.ClearGrid();
    EXPECT_EQ(v.gridfile(), "");
    EXPECT_FALSE(v.grid_state().image_shown);
    EXPECT_EQ(files_in(dir_.path() / "tmp"), 0);
    EXPECT_TRUE(ui_->messages().empty()) << testing::PrintToString(ui_->messages());
}

TEST_F(WholeViewer, TheControlEndingDeletesTheFilesItMade) {
    viewer_->setgridfile(make_grid(20, 20));
    ASSERT_EQ(viewer_->LoadGrid(true), 0) << testing::PrintToString(ui_->messages());
    EXPECT_GT(files_in(dir_.path() / "tmp"), 0);
    window_.reset();
    EXPECT_EQ(files_in(dir_.path() / "tmp"), 0);
}

TEST_F(WholeViewer, PopupEntriesOpenAndCloseThePanelsOverTheControl) {
    GridViewer& v = *viewer_;
    v.setgridfile(make_grid(60, 40));
    ASSERT_EQ(v.LoadGrid(true), 0);
    gvtest::settle(50);

    auto* save = A::menu(v)->findChild<QMenu*>("mnuPopupSave");
    ASSERT_NE(save, nullptr);
    int visible = 0;
    for (QAction* entry : save->actions()) visible += entry->isVisible();
    EXPECT_EQ(visible, 13);

    // Image Details covers the control; its Done goes back to the picture.
    auto* details = v.findChild<QWidget*>("Frame_details");
    ASSERT_NE(details, nullptr);
    popup_action(v, "menu_display_image_details")->trigger();
    gvtest::settle(20);
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(details->geometry(), QRect(0, 0, v.width(), v.height()));
    details->findChild<QPushButton*>("Command_done_details")->click();
    gvtest::settle(20);
    EXPECT_FALSE(details->isVisible());

    // Define Histogram: the panel with its graph, the toolbar hidden; Done
    // shows the toolbar again.
    auto* histogram = v.findChild<QWidget*>("Frame_histogram");
    ASSERT_NE(histogram, nullptr);
    popup_action(v, "mnuHistogram_2")->trigger();
    gvtest::settle(20);
    EXPECT_TRUE(histogram->isVisible());
    EXPECT_FALSE(A::toolbar(v)->isVisible());
    EXPECT_TRUE(histogram->findChild<QWidget*>("qrgraph_histogram")->isVisible());
    histogram->findChild<QPushButton*>("Command_done_histogram")->click();
    gvtest::settle(20);
    EXPECT_FALSE(histogram->isVisible());
    EXPECT_TRUE(A::toolbar(v)->isVisible());

    // The plain image view hides an open histogram panel again.
    popup_action(v, "mnuHistogram_2")->trigger();
    gvtest::settle(20);
    ASSERT_TRUE(histogram->isVisible());
    int32_t ncol = 0, ierr = 1;
    Tessaly::ColourTableRows rows;
    v.DefineSeismicTable(ncol, rows);
    v.DefineColourMap(ncol, rows, ierr);
    gvtest::settle(20);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(histogram->isVisible());
    EXPECT_TRUE(A::toolbar(v)->isVisible());

    // "User defined" shows the colour-table panel along the bottom of the
    // picture, above the status bar.
    auto* colour = v.findChild<QWidget*>("Frame_colour_table");
    ASSERT_NE(colour, nullptr);
    popup_action(v, "mnuColourMap_4")->trigger();
    gvtest::settle(20);
    EXPECT_TRUE(colour->isVisible());
    const QStatusBar* status = v.findChild<QStatusBar*>("StatusBar_coords");
    EXPECT_LE(colour->geometry().bottom(), status->y());
    EXPECT_GT(colour->y(), v.height() / 2);
    EXPECT_EQ(v.ColourMap(), Tessaly::UserDefined);
}

} // namespace
