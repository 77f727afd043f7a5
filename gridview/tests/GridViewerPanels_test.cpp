// The colour-table, histogram and Image Details panels and the data side's
// menus, as real widgets driven by QTest.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

#include "base/BasicNumbers.h"

#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/Form_define_MapInfo_transform.h"
#include "gridview/coordsys/dialogs/Form_utility_define_EPSG_codes.h"
#include "gridview/data/Frame_colour_table.h"
#include "gridview/data/Frame_details.h"
#include "gridview/data/Frame_histogram.h"
#include "gridview/data/GridViewerMenus.h"
#include "gridview/data/PanelGeometry.h"
#include "gridview/tests/GridViewerDataFixture.h"
#include "testsupport/ModalDialogDriver.h"

namespace {

using gvtest::DataSideTest;
using Panel = Tessaly::ViewerDataHost::Panel;

// A graph that records what the histogram panel hands it.
class RecordingGraph : public Tessaly::HistogramGraph {
public:
    QWidget* box = new QWidget;  // the panel takes it as its child
    // Both vectors hold only the latest curve, because set_data overwrites them. A panel that
    // draws N bins hands over N + 1 points, so 64 bins give 65 entries.
    std::vector<double> x, y;
    // Each axis is kept as start, end and step, in the order the setters receive them. The tests
    // read index 2 as the step.
    std::array<double, 3> x_axis{}, y_axis{};
    // Counts redraw() alone; new data or axes leave it as it is. Earlier draws have already raised
    // it, so tests compare it before and after an action.
    int redraws = 0;
    QWidget* widget() override { return box; }
    void set_data(const std::vector<double>& xs, const std::vector<double>& ys) override { x = xs, y = ys; }
    void set_x_axis(double a, double b, double s) override { x_axis = {a, b, s}; }
    void set_y_axis(double a, double b, double s) override { y_axis = {a, b, s}; }
    void redraw() override { ++redraws; }
};

// Fixture for the panel tests. It adds a grid loader to DataSideTest, whose scripted dialogs
// (ui_), recording host (host_) and shared grid and colour state let a test click a real widget
// and then look at what changed behind it.
class Panels : public DataSideTest {
protected:
    // Writes a smooth nx by ny grid and loads it through the data side, where 0 means success. The
    // file name is fixed, so a second call in one test replaces the first grid. ASSERT_EQ needs a
    // void function, and a failure here returns from load, not from the calling test.
    void load(int nx = 40, int ny = 30) {
        const std::string path = dir_.file("survey.grd");
        gvtest::write_grid(path, nx, ny, gvtest::smooth_values(nx, ny));
        data_.setgridfile(path);
        ASSERT_EQ(data_.LoadGrid(true), 0);
    }
};

// Two entries over 10 pixels get 5 columns each: columns 0 to 4 take the first and 5 to 9 the
// second. The checks at x = 4 and x = 5 therefore sit on either side of the boundary, and y = 3
// shows that a band reaches the bottom row.
TEST(ColourBar, BandsFollowTheTableEntries) {
    Tessaly::ColourRampTable table;
    table.count = 2;
    table.red = {1.0f, 0.0f};
    table.blue = {0.0f, 0.5f};
    const QImage bar = Tessaly::colour_bar_image(table, 10, 4);
    EXPECT_EQ(bar.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(bar.pixel(4, 3), qRgb(255, 0, 0));
    EXPECT_EQ(bar.pixel(5, 0), qRgb(0, 0, 128));  // 127.5 to the even 128
    // The colours are still in the arrays, so the white bar shows that count alone decides how
    // many entries are drawn.
    table.count = 0;
    EXPECT_EQ(Tessaly::colour_bar_image(table, 10, 4).pixel(3, 3), qRgb(255, 255, 255));
}

// Follows a colour table from the file dialog to the bar and back. Selecting a file switches the
// map to UserDefined, and clearing returns it to Rainbow with an empty name in the tool tip and a
// white bar.
TEST_F(Panels, ColourTablePanelPicksAFileAndDrawsItsBar) {
    load();
    const std::string table = dir_.write("two.tbl", "1 0 0\n0 0 1\n");
    Tessaly::Frame_colour_table panel(data_);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The answer has to be queued before the click, because the dialog call inside the click
    // handler uses it at once. One answer serves one dialog, so the click on the second button at
    // the end finds none and counts as cancelled.
    ui_->plan_open_file({true, table, 1});
    QTest::mouseClick(panel.Command_select_colour_table[0], Qt::LeftButton);
    const auto opened = ui_->calls_of(platform::ScriptedUiServices::Kind::OpenFile);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].file.title, "Select Colour Table File");
    EXPECT_EQ(colour_.ColourMap, Tessaly::UserDefined);
    EXPECT_EQ(panel.Picture_texture_colour_bar->toolTip(), "Colour table: two.tbl");
    const QImage bar = panel.Picture_texture_colour_bar->pixmap().toImage();
    EXPECT_EQ(bar.pixel(1, 1), qRgb(255, 0, 0));
    // Sampled one pixel in from the right edge. With two entries the right half is the second row
    // of the file, blue, just as the left half is the first row, red.
    EXPECT_EQ(bar.pixel(bar.width() - 2, 1), qRgb(0, 0, 255));
    QTest::mouseClick(panel.Command_clear_colour_table, Qt::LeftButton);
    EXPECT_EQ(colour_.ColourMap, Tessaly::Rainbow);
    EXPECT_EQ(panel.Picture_texture_colour_bar->toolTip(), "Colour table: ");
    EXPECT_EQ(panel.Picture_texture_colour_bar->pixmap().toImage().pixel(1, 1), qRgb(255, 255, 255));
    // A cancelled dialog changes nothing.
    QTest::mouseClick(panel.Command_select_colour_table[1], Qt::LeftButton);
    EXPECT_EQ(colour_.ColourMap, Tessaly::Rainbow);
}

// Walks the panel through one session: open, a refused update, a uniform update, a new bin count,
// the pointer read-out, Done and Reset. The steps build on each other, since the later checks
// expect the 100 to 150 range set by the update.
TEST_F(Panels, HistogramPanelDrawsUpdatesAndRendersOnDone) {
    load();
    RecordingGraph graph;
    QWidget control;
    control.resize(900, 700);
    Tessaly::Frame_histogram panel(data_, &graph, &control);
    control.show();
    panel.open_panel(control.size(), 20);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(graph.box->isVisible());
    EXPECT_EQ(host_.count("toolbar hidden"), 1);
    // The panel starts with 256 bins, which makes 257 points.
    ASSERT_EQ(graph.x.size(), 257u);
    EXPECT_EQ(graph.x_axis[0], grid_.R(14));
    EXPECT_GT(graph.x_axis[2], 0.0);
    EXPECT_EQ(panel.Text_grid_minimum->text().toStdString(), base::Format(grid_.R(14), "0.0"));
    // Update refused, then a uniform target over a new range.
    panel.Text_grid_maximum->setText("abc");
    QTest::mouseClick(panel.Command_update_histogram[1], Qt::LeftButton);
    // One bad box refuses the whole update with a single message. The valid minimum box does not
    // get a partial update through.
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"The maximum value is not valid"});
    panel.Text_grid_minimum->setText("100");
    panel.Text_grid_maximum->setText("150");
    panel.Combo_histogram_distribution->setCurrentIndex(2);
    QTest::mouseClick(panel.Command_update_histogram[1], Qt::LeftButton);
    EXPECT_EQ(grid_.R(15), 150.0);
    EXPECT_TRUE(data_.histogram.changed);
    // A uniform target raises the cumulative count by one per level, so entry 1234 holds 1234.
    EXPECT_EQ(data_.histogram.cum(1234), 1234);
    // Changing the text is enough to draw again; no button is clicked. 64 bins give the 65 points
    // checked next.
    panel.Text_num_bins->setText("64");
    EXPECT_EQ(graph.x.size(), 65u);
    panel.histogram_graph_position(0, 100.0, 3.0);
    EXPECT_EQ(host_.status_panels[1], "100.0");
    EXPECT_EQ(host_.status_panels[3], "0.02");
    // A first argument of 0 writes the position into the status panels, while 1 blanks the text
    // again.
    panel.histogram_graph_position(1, 0, 0);
    EXPECT_EQ(host_.status_panels[1], "");
    // Taken just before the click so that the check counts only the repaint made by Done, not
    // those of the steps before.
    const int repaints = host_.count("repaint_view");
    QTest::mouseClick(panel.Command_done_histogram, Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(host_.count("toolbar shown"), 1);
    EXPECT_EQ(host_.count("repaint_view"), repaints + 1);
    // Reset brings the grid's own range back and the list shows "From Grid".
    panel.open_panel(control.size(), 20);
    QTest::mouseClick(panel.Command_update_histogram[0], Qt::LeftButton);
    EXPECT_EQ(panel.Combo_histogram_distribution->currentText(), "From Grid");
    // The update had moved the minimum up to 100, so a value below 100 can only come from the
    // grid's own range being restored.
    EXPECT_LT(grid_.R(14), 100.0);
}

// A 200 by 150 control has no room for the graph. The panel must still open, with the graph widget
// hidden.
TEST_F(Panels, ASmallControlOpensTheHistogramPanelWithoutTheGraph) {
    load();
    RecordingGraph graph;
    QWidget control;
    control.resize(200, 150);
    Tessaly::Frame_histogram panel(data_, &graph, &control);
    control.show();
    panel.open_panel(control.size(), 20);
    EXPECT_FALSE(graph.box->isVisible());
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(Panels, HistogramPanelControlsAndTheSmallPlacement) {
    load();
    RecordingGraph graph;
    QWidget control;
    control.resize(200, 150);
    Tessaly::Frame_histogram panel(data_, &graph, &control);
    control.show();
    struct Label {
        int index;
        const char* caption;
    };
    for (const Label& l : {Label{0, "Style"}, Label{1, "Min"}, Label{2, "Bins"}, Label{3, "Max"}}) {
        // The lookup goes by object name and must give the same pointer as the array entry, so the
        // names and the array order have to stay in step: index 2 is "Bins" both ways.
        const auto* label = panel.findChild<QLabel*>(QString("Label_histogram_%1").arg(l.index));
        ASSERT_NE(label, nullptr) << l.index;
        EXPECT_EQ(label->text().toStdString(), l.caption);
        EXPECT_EQ(label, panel.Label_histogram[l.index]);
    }
    EXPECT_EQ(panel.Command_read_histogram[0]->text(), "Read");
    EXPECT_EQ(panel.Command_read_histogram[1]->text(), "Save");
    EXPECT_EQ(panel.Command_update_histogram[0]->text(), "Reset");
    EXPECT_EQ(panel.Command_update_histogram[1]->text(), "Update");
    // Too small for the graph: the panel goes to the control's corner at its design size.
    panel.move(30, 40);
    panel.open_panel(control.size(), 20);
    // The move to (30, 40) beforehand gives this check its worth, as a new child widget would
    // already sit at (0, 0).
    EXPECT_EQ(panel.pos(), QPoint(0, 0));
    // The expected size goes through the same twips conversion as the design size, so the check
    // does not depend on a fixed pixel count.
    EXPECT_EQ(panel.size(), QSize(Tessaly::twips_to_pixels(11655), Tessaly::twips_to_pixels(8310)));
    EXPECT_FALSE(graph.box->isVisible());
}

// A uniform target over 40 bars: the tallest bar is 102 or 103 of the 4096
// levels (about 2.5 %), whose axis of at most 8 steps runs 0..3 by 0.5.
TEST_F(Panels, HistogramAxesTakeRoundSteps) {
    load();
    RecordingGraph graph;
    QWidget control;
    control.resize(900, 700);
    Tessaly::Frame_histogram panel(data_, &graph, &control);
    control.show();
    panel.open_panel(control.size(), 20);
    panel.Text_num_bins->setText("40");  // draws again, refilling the range boxes
    // The range is typed after the bin count, because the redraw started by the bins box would
    // overwrite 100 and 150 with the current range of the grid.
    panel.Text_grid_minimum->setText("100");
    panel.Text_grid_maximum->setText("150");
    panel.Combo_histogram_distribution->setCurrentIndex(2);
    QTest::mouseClick(panel.Command_update_histogram[1], Qt::LeftButton);
    ASSERT_EQ(graph.y.size(), 41u);
    // 4096 / 40 = 102.4, so a bar holds 102 or 103 levels, which is 2.49 or 2.51 percent. The
    // bound of 2.45 lies just below both.
    EXPECT_GT(*std::max_element(graph.y.begin(), graph.y.end()), 2.45);
    EXPECT_NEAR(graph.y_axis[0], 0.0, 1e-6);
    // 2.51 / 8 is about 0.31, which goes up to the round step 0.5. The axis then ends at the first
    // multiple of 0.5 that covers 2.51, which is 3.0.
    EXPECT_NEAR(graph.y_axis[1], 3.0, 1e-5);
    EXPECT_NEAR(graph.y_axis[2], 0.5, 1e-6);
    EXPECT_EQ(graph.x_axis[0], 100.0);
    EXPECT_EQ(graph.x_axis[1], 150.0);
    // 50 / 6 is about 8.3, which goes up to the round step 10 and divides the range into 5 steps.
    EXPECT_NEAR(graph.x_axis[2], 10.0, 1e-4);  // 50 in at most 6 steps
    // A flat cumulative histogram has no bar: the y axis stays at 0 with the step 1.
    data_.histogram.cumulative.fill(7);
    // The new bin count is what makes the panel draw from the altered array. It must differ from
    // the 40 already in the box, since a line edit reports no change when it is given the same
    // text.
    panel.Text_num_bins->setText("64");
    EXPECT_EQ(graph.y.size(), 65u);
    EXPECT_EQ(graph.y_axis, (std::array<double, 3>{0.0, 0.0, 1.0}));
    // The bins box draws again only from 32 bins up.
    const int redraws = graph.redraws;
    panel.Text_num_bins->setText("31");
    panel.Text_num_bins->setText("x");
    EXPECT_EQ(graph.redraws, redraws);
    panel.Text_num_bins->setText("32");
    // Neither "31" nor "x" added a draw, so the count is exactly one above the baseline once 32 is
    // typed.
    EXPECT_EQ(graph.redraws, redraws + 1);
    EXPECT_EQ(graph.x.size(), 33u);
}

// Saves the histogram, changes it, cancels a read and then reads the file back. The round trip has
// to restore both ends of the range and the bin width.
TEST_F(Panels, HistogramPanelReadsAndSavesFiles) {
    load();
    RecordingGraph graph;
    QWidget control;
    control.resize(900, 700);
    Tessaly::Frame_histogram panel(data_, &graph, &control);
    control.show();
    panel.open_panel(control.size(), 20);
    // Kept from before the save, because the uniform update below overwrites both values in the
    // grid.
    const double low = grid_.R(14), high = grid_.R(15);
    const std::string file = dir_.file("kept.hst");
    ui_->plan_save_file({true, file, 1});
    QTest::mouseClick(panel.Command_read_histogram[1], Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(data_.histogram.changed);  // saving changes nothing
    // Read and Save are entries of one button array, so this makes sure that index 1 did not open
    // the read dialog.
    EXPECT_TRUE(ui_->calls_of(platform::ScriptedUiServices::Kind::OpenFile).empty());

    panel.Text_grid_minimum->setText("100");
    panel.Text_grid_maximum->setText("150");
    panel.Combo_histogram_distribution->setCurrentIndex(2);
    QTest::mouseClick(panel.Command_update_histogram[1], Qt::LeftButton);
    // The update has just set this flag. Clearing it lets the next two clicks show by themselves
    // whether a read sets it.
    data_.histogram.changed = false;
    const int redraws = graph.redraws;
    QTest::mouseClick(panel.Command_read_histogram[0], Qt::LeftButton);  // cancelled
    EXPECT_FALSE(data_.histogram.changed);
    EXPECT_EQ(graph.redraws, redraws);
    // The boxes keep the range of the update after a cancelled read, which shows that nothing was
    // refilled from the grid or the file.
    EXPECT_EQ(panel.Text_grid_minimum->text(), "100.0");

    ui_->plan_open_file({true, file, 1});
    QTest::mouseClick(panel.Command_read_histogram[0], Qt::LeftButton);
    EXPECT_TRUE(data_.histogram.changed);
    EXPECT_EQ(graph.redraws, redraws + 1);
    EXPECT_EQ(grid_.R(14), low);
    EXPECT_EQ(grid_.R(15), high);
    // With 4096 levels numbered from 0, this width puts the maximum 4095.01 widths above the
    // minimum, just past the start of the last level, 4095. The expected value is cast to float
    // because the width is compared in single precision.
    EXPECT_FLOAT_EQ(data_.histogram.bin_width, static_cast<float>((high - low) / 4095.01));
    EXPECT_EQ(panel.Text_grid_minimum->text().toStdString(), base::Format(low, "0.0"));
}

// The graph is optional. With a null pointer the panel still fills its range boxes from the grid,
// and Done still repaints and clears the changed flag.
TEST_F(Panels, AHistogramPanelWithoutAGraphOpensAndCloses) {
    load();
    QWidget control;
    control.resize(900, 700);
    Tessaly::Frame_histogram panel(data_, nullptr, &control);
    control.show();
    panel.open_panel(control.size(), 20);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.Text_grid_minimum->text().toStdString(), base::Format(grid_.R(14), "0.0"));
    // Set by hand in place of a click on Update, so that Done has a change to render.
    data_.histogram.changed = true;
    const int repaints = host_.count("repaint_view");
    QTest::mouseClick(panel.Command_done_histogram, Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(data_.histogram.changed);
    EXPECT_EQ(host_.count("repaint_view"), repaints + 1);
}

// Takes the Image Details data through its whole path: the menu fills the record, show_boxes
// copies the record into the widgets, the user edits the widgets, and Done carries the edits back
// into the viewer state.
TEST_F(Panels, ImageDetailsShowsTheRecordAndDoneTakesTheEdits) {
    load(1000, 600);
    QWidget control;
    control.resize(800, 700);
    Tessaly::Frame_details panel(data_, &control);
    control.show();
    // Must come before show_boxes, which can only show what the record already holds.
    data_.menu_display_image_details_Click();
    panel.show_boxes();
    panel.place_in(control.size());
    panel.show();
    EXPECT_TRUE(host_.panels[Panel::details]);
    EXPECT_EQ(panel.box("Text_datum")->text(), "WGS84");
    EXPECT_EQ(panel.box("Text_projection")->text(), "SUTM54");
    EXPECT_EQ(panel.box("Text_num_x")->text(), "1000");
    EXPECT_EQ(panel.box("Text_sun_azimuth")->text(), "90");
    EXPECT_EQ(panel.Frame_details_resize->x(), (800 - panel.Frame_details_resize->width()) / 2);
    QTest::mouseClick(panel.Spin_sun_azimuth.up, Qt::LeftButton);
    // The spin arrow changes the sun value at once, without waiting for Done.
    EXPECT_EQ(colour_.sun_azimuth, 91.0f);
    data_.details.Text_sun_azimuth = "91";  // the record as the panel shows it after the spin
    panel.show_boxes();
    // The boxes show the start of their texts: the user goes to the end to add to one.
    EXPECT_EQ(panel.box("Text_datum")->cursorPosition(), 0);
    QTest::keyClick(panel.box("Text_datum"), Qt::Key_End);
    QTest::keyClicks(panel.box("Text_datum"), "X");
    panel.box("Text_grid_read_increment")->setText("19");  // 600 / 32 = 18.75: refused silently
    panel.box("Text_EPSG_code")->setText("28355");
    QTest::mouseClick(panel.Command_done_details, Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
    // The edited datum arrives although the read increment typed beside it is refused. A refused
    // increment does not hold back the other boxes.
    EXPECT_EQ(Tessaly::viewer_library_state().ermapper_datum, "WGS84X");
    EXPECT_EQ(Module_projections::coordsys_state().viewer_epsg_code, 28355);
    EXPECT_EQ(grid_.read_increment, 1);
    EXPECT_EQ(data_.details.Text_grid_read_increment, "1");
    EXPECT_TRUE(ui_->messages().empty());
}

// "Set EPSG Code" shows the EPSG Codes dialog; Done writes the viewer's code
// into the box, Cancel leaves the box.
TEST_F(Panels, TheEpsgButtonShowsTheEpsgCodesDialog) {
    load();
    auto& coordsys = Module_projections::coordsys_state();
    coordsys.registry = EPSGRegistry{};
    coordsys.viewer_epsg_code = 32755;
    // Differs from the viewer's code 32755, so the box tells whether the dialog's result was
    // written.
    data_.details.Text_EPSG_code = "7";
    // The handler is registered first because the button call blocks while the modal dialog is
    // open, and only this handler can close it.
    testsupport::when_modal_opens<Form_utility_define_EPSG_codes>(
        [](Form_utility_define_EPSG_codes& d) { QTest::mouseClick(d.Command_cancel, Qt::LeftButton); });
    data_.Command_select_EPSG_code_Click();
    EXPECT_EQ(data_.details.Text_EPSG_code, "7");
    testsupport::when_modal_opens<Form_utility_define_EPSG_codes>(
        [](Form_utility_define_EPSG_codes& d) { QTest::mouseClick(d.Command_done, Qt::LeftButton); });
    data_.Command_select_EPSG_code_Click();
    EXPECT_EQ(data_.details.Text_EPSG_code, "32755");
    // Closed by Escape after an earlier Cancel: the flag is cleared on each
    // opening, so the box shows the viewer's code.
    coordsys.epsg_dialog_result = -1;
    data_.details.Text_EPSG_code = "7";
    testsupport::when_modal_opens<Form_utility_define_EPSG_codes>(
        [](Form_utility_define_EPSG_codes& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    data_.Command_select_EPSG_code_Click();
    EXPECT_EQ(data_.details.Text_EPSG_code, "32755");
    // Without a registry the dialog says how to load one, each time it opens.
    EXPECT_EQ(ui_->messages().size(), 3u);
}

// The MapInfo button builds the catalogue (the default list) and shows the
// dialog; the result is not read, the clause is kept for the exports.
TEST_F(Panels, TheMapInfoButtonShowsTheDefineMapInfoProjectionDialog) {
    load();
    auto& coordsys = Module_projections::coordsys_state();
    // A count of 0 makes the button build the default list, which has the four groups seen in the
    // dialog.
    coordsys.mapinfo_group_count = 0;
    testsupport::when_modal_opens<Form_define_MapInfo_transform>([](Form_define_MapInfo_transform& d) {
        EXPECT_EQ(d.windowTitle(), "Projection Definitions");
        EXPECT_EQ(d.Combo_group->count(), 4);
        d.Combo_group->setCurrentIndex(1);
        QTest::mouseClick(d.Command_save, Qt::LeftButton);
    });
    data_.Command_define_mapinfo_Click();
    EXPECT_EQ(coordsys.mapinfo_group_count, 4);
    EXPECT_EQ(coordsys.mapinfo_dialog_result, 0);
    // The whole clause is compared, spacing included: two spaces in front of CoordSys and none
    // after the first comma.
    EXPECT_EQ(coordsys.mapinfo_coordsys, "  CoordSys Earth Projection  8,12, 7, 99, 0, 0.9996, 500000, 10000000");
    EXPECT_TRUE(ui_->messages().empty());
    // A list already built is shown as it stands, even of a single group.
    coordsys.mapinfo_group_count = 1;
    testsupport::when_modal_opens<Form_define_MapInfo_transform>([](Form_define_MapInfo_transform& d) {
        EXPECT_EQ(d.Combo_group->count(), 1);
        QTest::mouseClick(d.Command_save, Qt::LeftButton);
    });
    data_.Command_define_mapinfo_Click();
    EXPECT_EQ(coordsys.mapinfo_group_count, 1);
}

TEST_F(Panels, DetailsDoneParsesTheSunBoxesByItsRules) {
    load();
    struct Case {
        const char* azimuth;
        const char* inclination;
        float az, inc;
    };
    const Case cases[] = {
        {"-90", "90", 270, 90}, {"725", "91", 5, 0},     {"359.5", "-30", 0, 60},
        {" 12 ", "100", 12, 9}, {"0", "45.5", 0, 46},    {"1", "44.5", 1, 44},
    };
    for (const Case& c : cases) {
        data_.prepare_image_details();
        data_.details.Text_sun_azimuth = c.azimuth;
        data_.details.Text_sun_inclin = c.inclination;
        ASSERT_TRUE(data_.Command_done_details_Click()) << c.azimuth;
        EXPECT_EQ(colour_.sun_azimuth, c.az) << c.azimuth;
        EXPECT_EQ(colour_.sun_inclination, c.inc) << c.inclination;
    }
    // A refused box gets its stored value back (the contrast "1"), the panel
    // stays open and no sun value changes.
    using Box = std::string Tessaly::ImageDetailsBoxes::*;
    struct Refused {
        Box box;
        const char* text;
        const char* message;
        const char* shown;
    };
    const Refused refused[] = {
        {&Tessaly::ImageDetailsBoxes::Text_sun_contrast, "0", "Sun contrast must be positive", "1"},
        {&Tessaly::ImageDetailsBoxes::Text_sun_contrast, "-1", "Sun contrast must be positive", "1"},
        {&Tessaly::ImageDetailsBoxes::Text_sun_contrast, "abc", "Sun contrast must be a numeric value", "1"},
        {&Tessaly::ImageDetailsBoxes::Text_sun_inclin, "4x", "Sun inclination must be a numeric value", "30.25"},
        {&Tessaly::ImageDetailsBoxes::Text_sun_azimuth, "", "Sun azimuth must be a numeric value", "12.5"},
    };
    for (const Refused& r : refused) {
        // 12.5 and 30.25 are not whole numbers, while accepted sun angles are rounded, so a value
        // stored by mistake would show up in the checks below.
        colour_.sun_azimuth = 12.5f, colour_.sun_inclination = 30.25f, colour_.sun_contrast = 2;
        data_.prepare_image_details();
        host_.set_panel_visible(Panel::details, true);
        // Both are valid new angles. They must not be stored when another box is refused: with
        // contrast "0" the azimuth stays 12.5, not 200, so the boxes are all checked before a
        // value is taken.
        data_.details.Text_sun_azimuth = "200", data_.details.Text_sun_inclin = "20";
        // Drops the message of the previous case, so that the comparison below sees exactly one.
        ui_->calls.clear();
        data_.details.*r.box = r.text;
        EXPECT_FALSE(data_.Command_done_details_Click()) << r.text;
        EXPECT_EQ(ui_->messages(), std::vector<std::string>{r.message});
        EXPECT_EQ(data_.details.*r.box, r.shown) << r.text;
        EXPECT_TRUE(host_.panels[Panel::details]) << r.text;
        EXPECT_EQ(colour_.sun_azimuth, 12.5f) << r.text;
        EXPECT_EQ(colour_.sun_inclination, 30.25f) << r.text;
        EXPECT_EQ(colour_.sun_contrast, 2.0f) << r.text;
    }
}

// Done renders again only for a sun-shaded single-band grid whose sun changed
// since the panel opened; a new read increment reloads instead.
TEST_F(Panels, DetailsDoneRendersAgainOnlyForANewSunOnAShadedGrid) {
    load();
    struct Case {
        const char* what;
        bool shaded, raster;
        const char *azimuth, *inclination, *contrast;
        int renders;
    };
    const Case cases[] = {
        {"azimuth", true, false, "91", "45", "1", 1},     {"inclination", true, false, "90", "46", "1", 1},
        {"contrast", true, false, "90", "45", "1.5", 1},  {"unchanged", true, false, "90", "45", "1", 0},
        {"shading off", false, false, "90", "46", "1", 0}, {"raster image", true, true, "90", "46", "1", 0},
    };
    for (const Case& c : cases) {
        // The starting sun has to be set before prepare_image_details, because Done compares the
        // boxes with the sun as it was when the panel opened.
        colour_.sun_azimuth = 90, colour_.sun_inclination = 45, colour_.sun_contrast = 1;
        colour_.SunIlluminated = c.shaded;
        grid_.image_is_raster = c.raster;
        data_.prepare_image_details();
        data_.details.Text_sun_azimuth = c.azimuth;
        data_.details.Text_sun_inclin = c.inclination;
        data_.details.Text_sun_contrast = c.contrast;
        // The test takes a call to release_memory_dcs as the sign of a render, and counts from
        // here to leave out earlier ones.
        const int before = host_.count("release_memory_dcs");
        ASSERT_TRUE(data_.Command_done_details_Click()) << c.what;
        EXPECT_EQ(host_.count("release_memory_dcs") - before, c.renders) << c.what;
    }
    grid_.image_is_raster = false;
}

// The read increment is taken when the loaded grid keeps at least 32 cells
// along each axis; anything else puts the current increment back silently.
TEST_F(Panels, DetailsDoneTakesAReadIncrementWithinTheGridsBounds) {
    struct Case {
        int nx, ny;
        const char* text;
        int increment;  // after Done; 1 = kept
        int columns;    // of the grid shown after Done
    };
    // An increment of 18 leaves 600 / 18 = 33.3 cells and is taken, while 19 leaves 31.6 and is
    // refused; 576 / 18 is exactly 32 and passes. Columns round up, so 1000 / 18 = 55.6 shows as
    // 56. Swapping 1000 and 600 shows that the shorter side decides on either axis.
    const Case cases[] = {
        {1000, 600, "18", 18, 56}, {1000, 600, "19", 1, 1000}, {600, 1000, "18", 18, 34},
        {600, 1000, "19", 1, 600}, {1000, 600, "0", 1, 1000},   {1000, 600, "abc", 1, 1000},
        {1000, 600, "", 1, 1000},  {1000, 600, "1", 1, 1000},   {400, 300, "2", 2, 200},
        {576, 1000, "18", 18, 32}, {1000, 576, "18", 18, 56},  // exactly 32 cells along one axis
        {510, 510, "2", 2, 255},  // round(sqrt(256 x 256)) = 256, not above 256
    };
    for (const Case& c : cases) {
        // Loading afresh also brings the increment back to 1. Without it, a refused "19" after an
        // accepted "18" would keep 18, not 1.
        load(c.nx, c.ny);
        grid_.MaxCells = 0;
        host_.changed_properties.clear();
        data_.prepare_image_details();
        const int loads = host_.count("release_memory_dcs");
        data_.details.Text_grid_read_increment = c.text;
        ASSERT_TRUE(data_.Command_done_details_Click()) << c.nx << " " << c.text;
        EXPECT_EQ(grid_.read_increment, c.increment) << c.nx << " " << c.text;
        EXPECT_EQ(grid_.I(8), c.columns) << c.nx << " " << c.text;
        EXPECT_EQ(data_.details.Text_grid_read_increment, std::to_string(c.increment)) << c.nx << " " << c.text;
        // A changed increment reloads exactly once. A refused text or a typed "1" leaves the grid
        // alone.
        EXPECT_EQ(host_.count("release_memory_dcs") - loads, c.increment != 1 ? 1 : 0) << c.nx << " " << c.text;
        // The loaded grids stay at or below 256 cells across: the cap is left.
        EXPECT_EQ(grid_.MaxCells, 0) << c.nx << " " << c.text;
        EXPECT_TRUE(host_.changed_properties.empty()) << c.nx << " " << c.text;
        EXPECT_TRUE(ui_->messages().empty()) << c.nx << " " << c.text;
    }
}

// Done takes a typed EPSG code only when it is a whole number from 0 to the
// largest 32-bit integer; otherwise the box shows the viewer's code again.
TEST_F(Panels, DetailsDoneTakesOnlyAWholeEpsgCode) {
    load();
    const std::pair<const char*, int32_t> cases[] = {
        {"0", 0},         {"2147483647", 2147483647}, {"28355", 28355}, {"-1", 32755},
        {"2.5", 32755},   {"2147483648", 32755},      {"abc", 32755},
    };
    for (const auto& [text, code] : cases) {
        // Set again for each case, so that 32755 afterwards means the typed text was refused and
        // not that an earlier code was left over.
        Module_projections::coordsys_state().viewer_epsg_code = 32755;
        data_.prepare_image_details();
        data_.details.Text_EPSG_code = text;
        // Unlike a bad sun box, a refused code does not stop Done: it still returns true.
        ASSERT_TRUE(data_.Command_done_details_Click()) << text;
        EXPECT_EQ(Module_projections::coordsys_state().viewer_epsg_code, code) << text;
        EXPECT_EQ(data_.details.Text_EPSG_code, std::to_string(code)) << text;
    }
}

// Opening the panel reads the EPSG definitions file of the install folder
// once; a file that fails to read leaves the definitions unloaded.
TEST_F(Panels, OpeningTheDetailsReadsTheEpsgDefinitionsFile) {
    // The reference stays good when the registry is emptied further down, because that assignment
    // replaces the contents of the same object.
    auto& definitions = Module_projections::coordsys_state().registry.epsg_definitions;
    const std::string path = Module_projections::epsg_definitions_file();
    // copy_file with its default options fails if the target exists, so the install folder must
    // not hold a definitions file yet.
    std::filesystem::copy_file(std::string(ORVELLE_SOURCE_DIR) + "/fuzz/corpus/read_epsg_definitions/small_registry.dat",
                               path);
    data_.prepare_image_details();
    EXPECT_EQ(definitions.projected_crs_count, 1);
    EXPECT_TRUE(ui_->messages().empty());
    // Cutting the file to 40 bytes makes it unreadable. The next opening still reports nothing,
    // which shows that it did not go back to the file.
    std::filesystem::resize_file(path, 40);
    data_.prepare_image_details();  // loaded already: the file is not read again
    EXPECT_TRUE(ui_->messages().empty());
    // An empty registry counts as not loaded, so the next opening reads the file, now cut short.
    Module_projections::coordsys_state().registry = EPSGRegistry{};
    data_.prepare_image_details();
    EXPECT_EQ(definitions.projected_crs_count, 0);
    EXPECT_EQ(ui_->messages().size(), 1u);  // the reader's own report
}

// False is the down arrow and true the up arrow. The azimuth runs in a circle, while the
// inclination stops at 90. No grid is loaded here, as the arrows work on the sun values alone.
TEST_F(Panels, SpinArrowsWrapTheAzimuthAndHoldTheInclination) {
    colour_.sun_azimuth = 0;
    data_.Spin_sun_azimuth_Click(false);
    EXPECT_EQ(colour_.sun_azimuth, 359.0f);
    data_.Spin_sun_azimuth_Click(true);
    EXPECT_EQ(colour_.sun_azimuth, 0.0f);
    colour_.sun_inclination = 90;
    data_.Spin_sun_illumination_Click(true);
    EXPECT_EQ(colour_.sun_inclination, 90.0f);
    colour_.sun_inclination = 0;
    data_.Spin_sun_illumination_Click(true);
    data_.Spin_sun_illumination_Click(false);
    EXPECT_EQ(colour_.sun_inclination, 0.0f);
    colour_.sun_inclination = 1;
    data_.Spin_sun_illumination_Click(false);
    EXPECT_EQ(colour_.sun_inclination, 0.0f);
    // Just above 0 the down arrow rounds below 0, which takes 90 more; the
    // arrows round halves to the even whole number and show the result.
    colour_.sun_inclination = 0.4f;
    // 0.4 - 1 = -0.6 rounds to -1, and adding 90 gives 89.
    data_.Spin_sun_illumination_Click(false);
    EXPECT_EQ(colour_.sun_inclination, 89.0f);
    EXPECT_EQ(data_.details.Text_sun_inclin, "89");
    colour_.sun_inclination = 43.5f;
    // 43.5 + 1 = 44.5, which rounds to the even 44.
    data_.Spin_sun_illumination_Click(true);
    EXPECT_EQ(colour_.sun_inclination, 44.0f);
    colour_.sun_azimuth = 10.5f;
    // 10.5 + 1 = 11.5, which rounds to the even 12.
    data_.Spin_sun_azimuth_Click(true);
    EXPECT_EQ(colour_.sun_azimuth, 12.0f);
    EXPECT_EQ(data_.details.Text_sun_azimuth, "12");
}

TEST_F(Panels, ANewReadIncrementReloadsAndRaisesTheCap) {
    load(1000, 600);
    data_.prepare_image_details();
    data_.details.Text_grid_read_increment = "2";
    ASSERT_TRUE(data_.Command_done_details_Click());
    EXPECT_EQ(grid_.read_increment, 2);
    // Every second of 1000 columns leaves 500. That is above 256 cells across, so the cap is
    // raised too, unlike in the smaller grids of the increment test.
    EXPECT_EQ(grid_.I(8), 500);
    EXPECT_EQ(grid_.MaxCells, 388);  // round(sqrt(301 x 501))
    // The host is told about the changed property once.
    EXPECT_EQ(host_.changed_properties, std::vector<std::string>{"MaxCells"});
    // Back to 1, the smallest increment, from 2.
    data_.details.Text_grid_read_increment = "1";
    ASSERT_TRUE(data_.Command_done_details_Click());
    EXPECT_EQ(grid_.read_increment, 1);
    EXPECT_EQ(grid_.I(8), 1000);
    EXPECT_EQ(grid_.MaxCells, 776);  // round(sqrt(601 x 1001))
}

TEST_F(Panels, SaveGridMenuShowsThirteenEntriesAndHidesNewmont) {
    QMenu popup;
    Tessaly::add_data_menus(popup, data_);
    auto* save = popup.findChild<QMenu*>("mnuPopupSave");
    ASSERT_TRUE(save);
    int visible = 0;
    // A QAction's visible flag can be read without showing the menu, so the popup never has to
    // appear on screen.
    for (QAction* a : save->actions()) visible += a->isVisible();
    EXPECT_EQ(visible, 13);
    EXPECT_EQ(save->actions().size(), 14);
    EXPECT_FALSE(save->actions().back()->isVisible());
    EXPECT_EQ(save->actions().back()->text(), "Newmont");
    // With nothing shown an entry does nothing.
    save->actions()[0]->trigger();
    EXPECT_TRUE(ui_->calls.empty());
    auto* style = popup.findChild<QMenu*>("mnuPopupColourMap");
    ASSERT_TRUE(style);
    // No style entry stands for this value, so every check mark must be off.
    colour_.ColourMap = 7;
    // The marks are brought up to date when the menu is about to show. The signal is sent by hand
    // since the menu is never opened, and without it the marks would not follow ColourMap.
    emit style->aboutToShow();
    // The name filter skips other entries of this menu, which are not colour map choices.
    for (QAction* a : style->actions())
        if (a->objectName().startsWith("mnuColourMap")) {
            EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
        }
    colour_.ColourMap = Tessaly::Seismic;
    emit style->aboutToShow();
    EXPECT_TRUE(style->findChild<QAction*>("mnuColourMap_2")->isChecked());
    popup.findChild<QAction*>("menu_display_image_details")->trigger();
    EXPECT_TRUE(host_.panels[Panel::details]);
    // The same entry opens and closes the panel, so a second trigger hides it again.
    popup.findChild<QAction*>("menu_display_image_details")->trigger();
    EXPECT_FALSE(host_.panels[Panel::details]);
}

} // namespace
