// The Vertical page of the "Define MapInfo Projection" dialog: the defaults
// from the last exported grid, the validation's messages, the scale points
// kept in full, and .crd files saved by the page and read back through the
// two-point transform's own reader (and loaded by the page).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

#include "DialogPictures.h"
#include "common/foundation/Module_point_transform.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/Form_define_MapInfo_transform.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/TempDir.h"

namespace {

using Module_projections::coordsys_state;
using Dialog = Form_define_MapInfo_transform;
using Kind = platform::ScriptedUiServices::Kind;

// Each test works on the global coordsys_state(), which the dialog reads and writes. ui_ answers
// message and file dialogs with the planned replies and records the calls, so no real window waits
// for a user.
class VerticalPage : public ::testing::Test {
protected:
    // The assignment wipes the whole global state, so it stays ahead of the calls that build
    // tables and read the projection files. Moved below them, it would discard whatever they had
    // put there.
    void SetUp() override {
        coordsys_state() = Module_projections::CoordsysState{};
        Module_projections::build_reference_tables();
        int32_t status = -1;
        load_coordinate_file::read_mapinfo_projection_file("", 0, status);
        load_coordinate_file::read_mapinfo_projection_file("", 1, status);
    }
    // The page's nine boxes, in the stored order then the depth stretch.
    static std::vector<QLineEdit*> boxes(Dialog& d) {
        // Tests address these boxes by index: 0 to 3 are the first point's grid east, grid north,
        // map east and map north, 4 to 7 the second point's, and 8 the depth scale. Changing the
        // order breaks the tables below.
        return {d.Text_grid_east[0], d.Text_grid_north[0], d.Text_map_east[0], d.Text_map_north[0],
                d.Text_grid_east[1], d.Text_grid_north[1], d.Text_map_east[1], d.Text_map_north[1],
                d.Text_depth_scale};
    }
    static std::vector<QString> texts(Dialog& d) {
        std::vector<QString> t;
        for (QLineEdit* b : boxes(d)) t.push_back(b->text());
        return t;
    }
    // Fills the boxes from the front; a shorter list leaves the remaining boxes as they are, and a
    // list longer than nine would index past the end.
    static void type(Dialog& d, const std::vector<const char*>& values) {
        for (size_t i = 0; i < values.size(); ++i) boxes(d)[i]->setText(values[i]);
    }
    platform::ScopedScriptedUi ui_;
    testsupport::TempDir dir_;
};

TEST_F(VerticalPage, DefaultsFollowTheLastExportedGridsTopEdge) {
    {
        // This first dialog lives in its own scope, created while the export extent is still at
        // its defaults, so the coordinates are zeros and the depth scale is 1.
        Dialog d;
        EXPECT_FALSE(d.Frame_coord_transform->isVisibleTo(&d));
        EXPECT_EQ(texts(d), (std::vector<QString>{"0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "1.0"}));
    }
    auto& extent = coordsys_state().export_grid_extent;
    // Both points lie on the top edge, so y_min shows up in no box. With one decimal, 300000.25
    // becomes 300000.3 and 6100000.04 becomes 6100000.0.
    extent.x_min = 300000.25, extent.x_max = 310000, extent.y_min = 6000000, extent.y_max = 6100000.04;
    Dialog d;
    d.Option_display_style[1]->click();
    EXPECT_TRUE(d.Frame_coord_transform->isVisibleTo(&d));
    EXPECT_FALSE(d.Frame_MapInfo_projection->isVisibleTo(&d));
    EXPECT_EQ(texts(d), (std::vector<QString>{"300000.3", "6100000.0", "300000.3", "6100000.0", "310000.0",
                                              "6100000.0", "310000.0", "6100000.0", "1.0"}));
    // The oblique baseline button must leave the default points alone; the first box still holds
    // the x_min value after the click.
    QTest::mouseClick(d.Command_use_oblique_baseline, Qt::LeftButton);
    EXPECT_EQ(texts(d)[0], "300000.3");
    d.show();
    const QImage picture = dialog_pictures::grab(d, "define_mapinfo_projection_vertical");
    EXPECT_GT(dialog_pictures::colour_count(picture), 8);
    EXPECT_EQ(dialog_pictures::misplaced_controls(d), std::vector<std::string>{});
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(VerticalPage, RefusedValuesNameTheirBox) {
    struct Case {
        size_t box;
        const char* text;
        const char* message;
    };
    // One box is spoilt per case. A zero depth scale parses but gets a message of its own, while
    // an inner space ("1 2"), a lone sign and a decimal comma ("1,5") all count as not valid.
    const Case cases[] = {
        {8, "x", "The depth scale is not valid"},
        {8, "0.0", "The depth scale cannot be zero"},
        {0, "", "The first grid east coordinate is not valid"},
        {1, "1 2", "The first grid northing coordinate is not valid"},
        {2, "e5", "The first map easting coordinate is not valid"},
        {3, "-", "The first map northing coordinate is not valid"},
        {4, "x", "The second grid east coordinate is not valid"},
        {5, "x", "The second grid northing coordinate is not valid"},
        {6, "x", "The second map easting coordinate is not valid"},
        {7, "1,5", "The second map northing coordinate is not valid"},
    };
    for (const Case& c : cases) {
        ui_->calls.clear();
        Dialog d;
        // A valid set to start from: the points are 100 apart in both the grid and the map pair,
        // so only the box changed next can cause the refusal.
        type(d, {"0", "0", "500000", "7000000", "100", "0", "500100", "7000000", "2"});
        boxes(d)[c.box]->setText(c.text);
        // Starting at 0 means the -1 checked below has to be written by the call itself.
        int32_t status = 0;
        d.unload_coordinate_transform_from_form(status);
        EXPECT_EQ(status, -1) << c.message;
        EXPECT_EQ(ui_->messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(coordsys_state().scale_point_transform.depth_stretch, 1.0);  // nothing stored
    }
}

// Points are kept in full (a northing of millions keeps its decimals) and
// stored when each pair lies at least 1 apart; closer points are not stored
// and Continue then says no transform was defined.
TEST_F(VerticalPage, StoresPointsAtLeastOneApartInFull) {
    Dialog d;
    // Both pairs are 1 apart in easting with equal northings, which is the smallest distance that
    // is stored.
    type(d, {"0", "0", "512345.6", "7012345.6", "1", "0", "512346.6", "7012345.6", "2.5"});
    int32_t status = -1;
    d.unload_coordinate_transform_from_form(status);
    EXPECT_EQ(status, 0);
    // A reference to the live state, not a copy, so the later checks through t see whatever the
    // dialog has stored by then.
    const auto& t = coordsys_state().scale_point_transform;
    EXPECT_EQ(t.map_north_1, 7012345.6);
    EXPECT_EQ(t.map_east_2, 512346.6);
    EXPECT_EQ(t.depth_stretch, 2.5);

    // Too close in either pair, at a northing of 0 or far from it: nothing stored.
    for (const std::vector<const char*>& close : {std::vector<const char*>{"0", "0", "5", "5", "0.5", "0", "9", "9", "3"},
                                                  {"0", "-20", "5", "5", "0.5", "-20", "9", "9", "3"},
                                                  {"0", "0", "512345", "7012345", "1", "0", "512345.5", "7012345", "3"}}) {
        // The first two sets have grid points 0.5 apart. The third has grid points exactly 1 apart
        // but map eastings 512345 and 512345.5, so the map pair alone refuses it.
        type(d, close);
        status = 0;
        d.unload_coordinate_transform_from_form(status);
        EXPECT_EQ(status, -1) << close[1] << " " << close[3];
        // Each close set types a stretch of 3, so the 2.5 from the first store shows that the
        // whole transform was left alone, not just the points.
        EXPECT_EQ(t.depth_stretch, 2.5);
    }
    // Points that are too close give only a status of -1 here; the message appears when Save is
    // pressed in the dialog, as below.
    EXPECT_TRUE(ui_->calls.empty());

    coordsys_state().mapinfo_dialog_result = 0;
    // The handler has to be registered before show_modal(), which does not return until the dialog
    // closes. It presses Save twice: the first press is refused and leaves the dialog open, the
    // second closes it.
    testsupport::when_modal_opens<Dialog>([this](Dialog& shown) {
        shown.Option_display_style[1]->click();
        type(shown, {"0", "0", "5", "5", "0.5", "0", "9", "9", "3"});
        QTest::mouseClick(shown.Command_save, Qt::LeftButton);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(ui_->messages(), std::vector<std::string>{"No coordinate transform has been defined"});
        type(shown, {"0", "0", "5", "5", "1", "0", "6", "5", "3"});
        QTest::mouseClick(shown.Command_save, Qt::LeftButton);
    });
    // A marker value: saving the vertical page must not overwrite the MapInfo coordinate system
    // string.
    coordsys_state().mapinfo_coordsys = "kept";
    Dialog::show_modal();
    EXPECT_EQ(coordsys_state().mapinfo_dialog_result, 0);
    EXPECT_EQ(coordsys_state().mapinfo_coordsys, "kept");
    EXPECT_EQ(t.grid_east_2, 1.0);  // exactly 1 apart: stored
}

TEST_F(VerticalPage, SavedCrdFileReadsBackThroughTheTransformReader) {
    Dialog d;
    type(d, {"0", "-20.5", "512345.678", "7012345.678", "1500.25", "-20.5", "513845.9", "7011000.125", "4"});
    const std::string path = dir_.file("section.crd");
    // The reply has to be planned before the click, because the save dialog is opened and answered
    // within it.
    ui_->plan_save_file({true, path, 1});
    QTest::mouseClick(d.Command_save_coordinate_file, Qt::LeftButton);
    const auto saves = ui_->calls_of(Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].title, "Specify the name of Coordinate transformation file");
    EXPECT_EQ(saves[0].file.initial_name, "*.crd");
    EXPECT_EQ(saves[0].file.default_extension, "crd");
    // Each point is one line with grid east, grid north, map east and map north, at full precision
    // and with CRLF line ends. The depth stretch of 4 is not written.
    EXPECT_EQ(testsupport::TempDir::read(path), "     Station        Depth      East       North\r\n"
                                                "0 -20.5 512345.678 7012345.678\r\n"
                                                "1500.25 -20.5 513845.9 7011000.125\r\n"
                                                "0 0\r\n");
    PointTransform read;
    int32_t status = -1;
    Module_point_transform::read_transform_file(path, read, status);
    ASSERT_EQ(status, 0);
    // The first point's grid pair comes back as the original origin and its map pair as the new
    // origin; the second point fills the x2 and y2 members.
    EXPECT_EQ(read.original_x_origin, 0.0);
    EXPECT_EQ(read.original_y_origin, -20.5);
    EXPECT_EQ(read.new_x_origin, 512345.678);
    EXPECT_EQ(read.new_y_origin, 7012345.678);
    EXPECT_EQ(read.original_x2, 1500.25);
    EXPECT_EQ(read.new_x2, 513845.9);
    EXPECT_EQ(read.new_y2, 7011000.125);
    EXPECT_EQ(read.elevation_shift, 0.0);

    // Loading it back shows the points and a depth stretch of 1.
    Dialog again;
    ui_->plan_open_file({true, path, 1});
    QTest::mouseClick(again.Command_load_coordinate_file, Qt::LeftButton);
    // The boxes round to one decimal, so 1500.25 shows as 1500.3 and 7011000.125 as 7011000.1,
    // while the state checked below keeps 512345.678 in full. The stretch of 4 typed before saving
    // is lost.
    EXPECT_EQ(texts(again), (std::vector<QString>{"0.0", "-20.5", "512345.7", "7012345.7", "1500.3", "-20.5",
                                                  "513845.9", "7011000.1", "1.0"}));
    EXPECT_EQ(coordsys_state().scale_point_transform.map_east_1, 512345.678);
}

TEST_F(VerticalPage, CancelledDialogsAndRefusedFilesChangeNothing) {
    Dialog d;
    type(d, {"0", "0", "5", "5", "10", "0", "15", "5", "1"});
    // Cancelling the save dialog must leave the working directory unchanged as well as write no
    // file.
    const std::string folder = std::filesystem::current_path().string();
    ui_->plan_save_file({false, "", 1});
    QTest::mouseClick(d.Command_save_coordinate_file, Qt::LeftButton);
    EXPECT_EQ(std::filesystem::current_path().string(), folder);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));

    // A file whose grid points coincide is refused by the reader with its message.
    const std::string bad = dir_.write("bad.crd", "     Station        Depth      East       North\r\n"
                                                  "5 5 100 100\r\n5 5.5 200 200\r\n0 0\r\n");
    const auto before = texts(d);
    ui_->plan_open_file({true, bad, 1});
    QTest::mouseClick(d.Command_load_coordinate_file, Qt::LeftButton);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"The start and end grid coordinates cannot be identical"});
    EXPECT_EQ(texts(d), before);
    // Cleared so that the earlier refusal does not count against the cancelled load, which must be
    // silent.
    ui_->calls.clear();
    QTest::mouseClick(d.Command_load_coordinate_file, Qt::LeftButton);  // cancelled
    EXPECT_EQ(texts(d), before);
    EXPECT_TRUE(ui_->messages().empty());
}

} // namespace
