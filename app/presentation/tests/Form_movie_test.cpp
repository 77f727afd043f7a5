// The Movie Maker driven as a user drives it: events made in its panel, the list
// edited through its popup commands, movies saved, read again, played and
// recorded; recordings read by ffprobe and decoded by ffmpeg.
#include "app/view3d/tests/View3dWindowFixture.h"
#include "app/view3d/tests/ScreenPicture.h"

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/graphics/tests/TestPictures.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/mainwindow/frmOpenGL.h"
#include "app/modelfiles/ViewpointFile.h"
#include "app/presentation/Form_movie.h"
#include "app/presentation/Module_movie.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/view3d/ViewInteraction.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "controls/treeview/VBTreeView.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

class FormMovieTest : public view3dtest::View3dWindowFixture {
protected:
    void SetUp() override {
        Module_movie::reset_state();
        view3d::reset_animation_capture();
        // The view at its start: world values, stereo and output panel as a new
        // program has them (earlier tests may have left others).
        view3d::world_display() = view3d::WorldDisplay{};
        view3d::stereo_settings() = view3d::StereoSettings{};
        OpenGL::output_panel() = OpenGL::OutputPanel{};
        View3dWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        form->menu_create_movie->trigger();
        ASSERT_NE(form->Form_movie_window, nullptr);
        movie = form->Form_movie_window;
    }
    void TearDown() override {
        view3d::reset_animation_capture();
        View3dWindowFixture::TearDown();
        Module_movie::reset_state();
        Module_movie::state().model_tree = nullptr;
    }
    static void type(QLineEdit* box, const std::string& text) {
        box->selectAll();
        box->del();
        QTest::keyClicks(box, QString::fromStdString(text));
    }
    // Starts an edit on grid row `row` and fills the common fields.
    void begin_event(int row, const std::string& description, int mode, const std::string& start,
                     const std::string& duration) {
        movie->Grid_movie_DblClick(row);
        ASSERT_TRUE(movie->Frame_event->isVisible());
        type(movie->Text_description, description);
        movie->Combo_event->setCurrentIndex(mode);
        type(movie->Text_start_time, start);
        type(movie->Text_duration, duration);
    }
    std::string cell(int row, int column) const {
        const QTableWidgetItem* item = movie->Grid_movie->item(row, column);
        return item ? item->text().toStdString() : std::string();
    }
    std::vector<std::string> descriptions() const {
        std::vector<std::string> out;
        for (int k = 1; k <= Module_movie::state().movie_event_count; ++k) out.push_back(cell(k, 4));
        return out;
    }
    // The three-event movie made, the Movie Maker beside the main window and off
    // its view, and the view painted.
    void three_event_movie_beside_the_view() {
        ASSERT_NO_FATAL_FAILURE(make_three_event_movie());
        ASSERT_EQ(Module_movie::state().movie_event_count, 3) << testing::PrintToString(ui->messages());
        form->move(0, 0);
        movie->move(form->frameGeometry().right() + 20, 0);
        QApplication::processEvents();
        view->paint_now();
    }
    // Makes the three-event movie: a quarter turn about z in one second, the green
    // square hidden at 1 s, a one-second pause.
    void make_three_event_movie() {
        begin_event(1, "Turn", Module_movie::kRotate, "0", "1");
        movie->Combo_display_rotation->setCurrentIndex(2);  // Quaternion
        type(movie->Text_RotQuat[2], "0.70710678");
        type(movie->Text_RotQuat[3], "0.70710678");
        movie->Command_done_event->click();
        begin_event(2, "Hide green", Module_movie::kModifyItem, "1", "0");
        movie->Tree_movie_display_list->setSelectedNode(movie->Tree_movie_display_list->GetKeyNode("Item_7"));
        movie->Option_modify_item[0]->setChecked(true);
        movie->Command_done_event->click();
        begin_event(3, "Hold", Module_movie::kPause, "1", "1");
        movie->Command_done_event->click();
    }
    Form_movie* movie = nullptr;
    platform::ScopedScriptedUi ui;
    testsupport::TempDir folder;
};

struct Centroid {
    double x = 0, y = 0;
    int count = 0;
};

Centroid centroid(const QImage& image, bool (*is)(QColor)) {
    Centroid c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (is(image.pixelColor(x, y))) {
                c.x += x;
                c.y += y;
                ++c.count;
            }
    if (c.count > 0) {
        c.x /= c.count;
        c.y /= c.count;
    }
    return c;
}

bool red(QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }
bool green(QColor c) { return c.green() > 180 && c.red() < 80 && c.blue() < 80; }

TEST_F(FormMovieTest, AThreeEventMovieIsSavedReadAgainAndRecordedAsTheComputedViewsSay) {
    ASSERT_NO_FATAL_FAILURE(make_three_event_movie());
    ASSERT_EQ(Module_movie::state().movie_event_count, 3) << testing::PrintToString(ui->messages());
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Turn", "Hide green", "Hold"}));
    EXPECT_EQ(cell(3, 1), "1.0");
    EXPECT_EQ(cell(3, 2), "2.0");
    // The toggle is stored with no duration, naming its item by index and path.
    const Module_movie::MovieEvent& hide = Module_movie::state().movie_events[2];
    EXPECT_EQ(hide.Duration, 0.0f);
    EXPECT_EQ(hide.ItemIndex, 7);
    EXPECT_EQ(hide.ItemPath, "Models\\Green");

    const std::string path = folder.file("three.3dm");
    ui->plan_save_file({true, path, 1});
    movie->menu_file_save->trigger();
    EXPECT_EQ(ui->messages().back(), "Output complete");
    EXPECT_EQ(movie->windowTitle().toStdString(), "Movie : three.3dm");
    movie->menu_clear_list->trigger();
    EXPECT_EQ(Module_movie::state().movie_event_count, 0);
    ui->plan_open_file({true, path, 1});
    movie->Menu_file_open->trigger();
    EXPECT_EQ(ui->messages().back(), "Input complete");
    ASSERT_EQ(Module_movie::state().movie_event_count, 3);
    EXPECT_EQ(Module_movie::state().movie_events[2].ItemIndex, 7);

    const view3d::ViewRecord before = view3d::current_view();
    const int width = view3d::view_size().view_width, height = view3d::view_size().view_height;
    const std::string avi = folder.file("three.avi");
    type(movie->Text_FramesPerSecond, "10");
    ui->plan_save_file({true, avi, 1});
    ui->plan_video_compression({true, "Full Frames (Uncompressed)"});
    const std::size_t messages_before = ui->messages().size();
    movie->Command_Play_Movie[1]->click();
    ASSERT_TRUE(view3d::animation_capture().avi_recording) << testing::PrintToString(ui->messages());
    ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::animation_capture().avi_recording; }, 60000));
    QTest::qWait(50);
    const auto messages = ui->messages();
    EXPECT_EQ(std::vector<std::string>(messages.begin() + static_cast<long>(messages_before), messages.end()),
              std::vector<std::string>{"AVI export complete"});
    const auto compression = ui->calls_of(platform::ScriptedUiServices::Kind::VideoCompression);
    ASSERT_EQ(compression.size(), 1u);
    EXPECT_EQ(compression[0].title, "Video Compression");
    // The model view is back: the view and the green square.
    EXPECT_EQ(view3d::current_view().Rotation, before.Rotation);
    EXPECT_EQ(OpenGL_display_list::item_list()[7].Show, -1);

    const auto probe = oracle::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 " + avi);
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(*probe, "codec_name=rawvideo\nwidth=" + std::to_string(width) + "\nheight=" + std::to_string(height) +
                          "\nr_frame_rate=10/1\nnb_read_frames=20\n");
    const fs::path frames = folder.path() / "frames";
    fs::create_directory(frames);
    ASSERT_TRUE(oracle::run("ffmpeg -v error -i " + avi + " " + (frames / "f%03d.png").string()).has_value());

    // Each decoded frame is the view of its computed frame view, with the green
    // square gone from frame 10 on (the toggle at 1.0 s): the view painted again
    // from the computed view shows the same picture.
    const auto& views = Module_movie::state().movie_frame_views;
    ASSERT_EQ(views.size(), 21u);
    int first_area = 0;
    double turned_by = 0.0;
    Centroid first_red;
    for (int k = 0; k < 20; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.png", k + 1);
        const QImage decoded = QImage(QString::fromStdString((frames / name).string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(decoded.size(), QSize(width, height)) << k;
        view3d::current_view() = views[static_cast<std::size_t>(k)];
        Module_movie::set_item_shown(7, k < 10);
        view->paint_now();
        QApplication::processEvents();
        const QImage painted = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(painted.size(), decoded.size()) << k;
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QColor a = decoded.pixelColor(x, y), b = painted.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60)
                    ++differing;
            }
        EXPECT_LT(differing, width * height / 200) << "frame " << k;
        const Centroid r = centroid(decoded, red);
        ASSERT_GT(r.count, 20) << k;
        if (k == 0) {
            first_area = r.count;
            first_red = r;
        }
        if (k == 10) turned_by = std::hypot(r.x - first_red.x, r.y - first_red.y);
        EXPECT_NEAR(r.count, first_area, first_area * 0.1) << "frame " << k;
        const int greens = centroid(decoded, green).count;
        if (k < 10) {
            EXPECT_GT(greens, 20) << k;
        } else {
            EXPECT_EQ(greens, 0) << k;
        }
    }
    // The quarter turn moved the red square across the picture.
    EXPECT_GT(turned_by, 20.0);
    // The frame views: ten steps of 9 degrees about z, then the view held.
    namespace U = Module_OpenGL_utils;
    for (int k : {1, 5, 10, 20}) {
        U::Quaternion q = views[static_cast<std::size_t>(k)].Rotation;
        double angle = 0.0;
        U::Vector axis{};
        U::quaternion_to_axis_angle(q, angle, axis);
        EXPECT_NEAR(angle * 57.29577951, 9.0 * std::min(k, 10), 1e-4) << k;
        EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-6) << k;
    }
}

// The item tree of a Modify Graphic Item event is in sight at the window's
// widths, and a node clicked with the mouse is the event's item.
TEST_F(FormMovieTest, AModifyGraphicItemEventTakesTheItemClickedInTheTree) {
    VBTreeView* tree = movie->Tree_movie_display_list;
    auto* native = tree->findChild<QTreeWidget*>();
    ASSERT_NE(native, nullptr);
    movie->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(movie));
    struct Case {
        int width;
        std::string item;
        std::int32_t index;
    };
    const std::vector<Case> cases{{760, "Green", 7}, {880, "Blue", 8}};
    std::vector<int> tree_widths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        movie->resize(c.width, 560);
        const int row = Module_movie::state().movie_event_count + 1;
        begin_event(row, "Hide " + c.item, Module_movie::kModifyItem, "1", "0");
        QApplication::processEvents();
        ASSERT_TRUE(tree->isVisible());
        const QRect place(tree->mapTo(movie, QPoint(0, 0)), tree->size());
        EXPECT_GT(place.width(), 100);
        EXPECT_GT(place.height(), 100);
        EXPECT_TRUE(movie->rect().contains(place)) << place.x() << "," << place.y() << " " << place.width() << "x"
                                                   << place.height() << " in " << movie->width() << "x"
                                                   << movie->height();
        tree_widths.push_back(place.width());
        // Left of the action options, covering none of them.
        for (QWidget* option : {static_cast<QWidget*>(movie->Option_modify_item[0]),
                                static_cast<QWidget*>(movie->Option_modify_item[1]),
                                static_cast<QWidget*>(movie->Combo_offset_method),
                                static_cast<QWidget*>(movie->Text_offset),
                                static_cast<QWidget*>(movie->Check_turn_item_off)}) {
            const QRect at(option->mapTo(movie, QPoint(0, 0)), option->size());
            EXPECT_LE(place.right(), at.left()) << option->objectName().toStdString() << " " << option->metaObject()->className();
        }
        const QList<QTreeWidgetItem*> found = native->findItems(QString::fromStdString(c.item),
                                                                Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        native->scrollToItem(found[0]);
        const QRect row_rect = native->visualItemRect(found[0]);
        ASSERT_TRUE(native->viewport()->rect().contains(row_rect.center()));
        // The point of the row where the pointer is on the node's label, as the
        // tree itself tells it.
        QWidget* area = native->viewport();
        const std::int32_t node = tree->GetKeyNode(QString::fromStdString("Item_" + std::to_string(c.index)));
        QPoint on_label(-1, -1);
        for (int x = row_rect.left(); x <= row_rect.right() && on_label.x() < 0; x += 2) {
            QCursor::setPos(area->mapToGlobal(QPoint(x, row_rect.center().y())));
            if (tree->HitTest(0, 0, false) == node) on_label = QPoint(x + 2, row_rect.center().y());
        }
        ASSERT_GE(on_label.x(), 0) << "no point of the row is on its label";
        QCursor::setPos(area->mapToGlobal(on_label));
        QTest::mouseClick(area, Qt::LeftButton, {}, on_label);
        QTest::mouseClick(movie->Option_modify_item[0], Qt::LeftButton);
        QTest::mouseClick(movie->Command_done_event, Qt::LeftButton);
        ASSERT_FALSE(movie->Frame_event->isVisible()) << testing::PrintToString(ui->messages());
        ASSERT_EQ(Module_movie::state().movie_event_count, row);
        EXPECT_EQ(Module_movie::state().movie_events[static_cast<std::size_t>(row)].ItemIndex, c.index);
    }
    // The tree takes the width a wider window gives the panel.
    EXPECT_GT(tree_widths[1], tree_widths[0]);
}

// An event whose item index names a free slot of the item list (a list changed
// since the movie was made) has no node in the tree: storing it asks for an
// item, and playing it changes no item.
TEST_F(FormMovieTest, AnEventNamingAFreeItemSlotAsksForAnItemAndPlaysWithoutIt) {
    const auto& items = OpenGL_display_list::item_list();
    std::int32_t free_slot = 0;
    for (std::size_t i = 1; i < items.size() && free_slot == 0; ++i)
        if (items[i].ChildOf < 0) free_slot = static_cast<std::int32_t>(i);
    ASSERT_GT(free_slot, 0) << "the test model's item list has a free slot";
    auto& ev = Module_movie::state().movie_events;
    ev.resize(2);
    ev[1].Description = "Toggle a free slot";
    ev[1].Mode = Module_movie::kModifyItem;
    ev[1].ItemIndex = free_slot;
    ev[1].ItemAction = Module_movie::kToggleVisibility;
    ev[1].StartTime = 0.0f;
    ev[1].Duration = 0.0f;
    ev[1].EndTime = 0.0f;
    Module_movie::state().movie_event_count = 1;
    movie->load_movie_defintions();
    movie->Grid_movie_DblClick(1);
    ASSERT_TRUE(movie->Frame_event->isVisible());
    EXPECT_EQ(movie->Tree_movie_display_list->SelectedNode(), 0);
    movie->Command_done_event->click();
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back(), "No graphic item was selected");
    EXPECT_EQ(ev[1].ItemIndex, free_slot);
    movie->Command_cancel_event->click();

    std::vector<std::int32_t> shown;
    for (const auto& item : items) shown.push_back(item.Show);
    ev[1].Duration = 1.0f;
    ev[1].EndTime = 1.0f;
    type(movie->Text_FramesPerSecond, "10");
    movie->Command_Play_Movie[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::animation_capture().movie_playing; }, 20000));
    std::vector<std::int32_t> after;
    for (const auto& item : items) after.push_back(item.Show);
    EXPECT_EQ(after, shown);
}

// The view on the screen shows the frames of a movie as they are recorded and
// the model view once the recording ends: the pictures read back from the
// screen at a pause and after the end are the view painted at the same
// viewpoint, with the same items, without a recording.
TEST_F(FormMovieTest, TheScreenShowsARecordedMovieFrameByFrameAndTheRestoredViewAfterIt) {
    ASSERT_NO_FATAL_FAILURE(three_event_movie_beside_the_view());
    const QImage before = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const view3d::ViewRecord model_view = view3d::current_view();
    const std::string avi = folder.file("watched.avi");
    type(movie->Text_FramesPerSecond, "10");
    ui->plan_save_file({true, avi, 1});
    ui->plan_video_compression({true, "Full Frames (Uncompressed)"});
    movie->Command_Play_Movie[1]->click();
    ASSERT_TRUE(view3d::animation_capture().avi_recording) << testing::PrintToString(ui->messages());
    // Pause once the quarter turn is well under way.
    ASSERT_TRUE(QTest::qWaitFor([] { return view3d::animation_capture().frame_index >= 5; }, 30000));
    form->Command_delete_item->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return view3d::animation_capture().capture_paused && !view->animating(); },
                                30000));
    const QImage during = view3dtest::on_screen(*form, *view);
    const view3d::ViewRecord at_pause = view3d::current_view();
    const bool green_at_pause = OpenGL_display_list::item_list()[7].Show != 0;
    ui->plan_input("0");  // no further pause
    form->Command_move_item[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::animation_capture().avi_recording; }, 60000));
    const QImage after = view3dtest::on_screen(*form, *view);
    EXPECT_EQ(view3d::current_view().Rotation, model_view.Rotation);

    const int area = before.width() * before.height();
    EXPECT_LT(view3dtest::differing_pixels(after, before), area / 200);
    view3d::current_view() = at_pause;
    Module_movie::set_item_shown(7, green_at_pause);
    view->paint_now();
    const QImage painted_during = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(view3dtest::differing_pixels(painted_during, before), area / 100) << "the view turned by the pause";
    EXPECT_LT(view3dtest::differing_pixels(during, painted_during), area / 200);
}

// The end of a recording puts the model view back before it says so: while
// "AVI export complete" is up, the screen shows the view as it was before the
// movie (not its last frame, turned and without the green square) and the
// tree ticks the green square again.
TEST_F(FormMovieTest, TheScreenShowsTheRestoredViewWhileTheEndOfARecordingIsReported) {
    ASSERT_NO_FATAL_FAILURE(three_event_movie_beside_the_view());
    const QImage before = view3dtest::on_screen(*form, *view);
    const view3d::ViewRecord model_view = view3d::current_view();
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t green_node = OpenGL_treeview_list::node_of_item(tree, 7);
    ASSERT_GT(green_node, 0);
    ASSERT_TRUE(tree.NodeChecked(green_node));

    bool reported = false;
    QImage while_reported;
    bool ticked_while_reported = false;
    view3d::ViewRecord view_while_reported{};
    ui->while_open = [&](const platform::ScriptedUiServices::Call& call) {
        if (call.kind != platform::ScriptedUiServices::Kind::MessageBox || call.prompt != "AVI export complete") return;
        reported = true;
        view_while_reported = view3d::current_view();
        ticked_while_reported = tree.NodeChecked(green_node);
        while_reported = view3dtest::on_screen(*form, *view);
    };
    type(movie->Text_FramesPerSecond, "10");
    ui->plan_save_file({true, folder.file("ended.avi"), 1});
    ui->plan_video_compression({true, "Full Frames (Uncompressed)"});
    movie->Command_Play_Movie[1]->click();
    ASSERT_TRUE(view3d::animation_capture().avi_recording) << testing::PrintToString(ui->messages());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported; }, 60000)) << testing::PrintToString(ui->messages());
    ui->while_open = nullptr;
    EXPECT_FALSE(view3d::animation_capture().capture_paused);
    EXPECT_EQ(view_while_reported.Rotation, model_view.Rotation);
    EXPECT_TRUE(ticked_while_reported);
    const int area = before.width() * before.height();
    EXPECT_LT(view3dtest::differing_pixels(while_reported, before), area / 200);
}

// A recording paused before its first frame and stopped there has nothing to
// keep: the user is told so, the file chosen for overwriting stays as it was
// (no empty video over it, no partial file beside it), and the model view and
// the buttons come back.
TEST_F(FormMovieTest, ARecordingStoppedBeforeItsFirstFrameLeavesTheChosenFileAsItWas) {
    ASSERT_NO_FATAL_FAILURE(make_three_event_movie());
    const view3d::ViewRecord model_view = view3d::current_view();
    const std::string avi = folder.file("kept.avi");
    std::ofstream(avi) << "an earlier recording";
    type(movie->Text_FramesPerSecond, "10");
    ui->plan_save_file({true, avi, 1});
    ui->plan_message_answer(platform::vbYes);  // overwrite it
    ui->plan_video_compression({true, "Full Frames (Uncompressed)"});
    movie->Command_Play_Movie[1]->click();
    ASSERT_TRUE(view3d::animation_capture().avi_recording) << testing::PrintToString(ui->messages());
    form->Command_delete_item->click();  // Pause, before the loop's first pass
    ASSERT_TRUE(QTest::qWaitFor([this] { return view3d::animation_capture().capture_paused && !view->animating(); },
                                30000));
    ASSERT_EQ(view3d::animation_capture().frame_index, 0);
    ui->plan_message_answer(platform::vbYes);
    form->Command_move_item[2]->click();  // Stop, and Yes to ending the capture
    ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::animation_capture().avi_recording; }, 30000));
    QApplication::processEvents();
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{
                                  "The specified file already exists. Overwrite it?", "Terminate the AVI capture?",
                                  "The AVI capture ended before its first frame: no AVI file was written"}));
    std::ifstream in(avi);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "an earlier recording");
    EXPECT_FALSE(fs::exists(avi + ".part"));
    EXPECT_EQ(view3d::current_view().Rotation, model_view.Rotation);
    EXPECT_FALSE(view3d::animation_capture().movie_playing);
    EXPECT_TRUE(form->Command_animate->isEnabled());
    EXPECT_EQ(form->Command_delete_item->text().toStdString(), "Delete");
}

// The grid's Description column takes half the grid's width at any window
// size. "Initial Viewpoint" shows the viewpoint panel alone, at the top of the
// editing panel where the event fields were, beside Cancel and Done; an
// event's edit shows the fields again with the viewpoint panel below them.
TEST_F(FormMovieTest, TheDescriptionTakesHalfTheGridAndTheInitialViewpointPanelTakesTheEventFieldsPlace) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(movie));
    for (const QSize size : {QSize(760, 560), QSize(1100, 600), QSize(600, 500)}) {
        movie->resize(size);
        QApplication::processEvents();
        EXPECT_NEAR(movie->Grid_movie->columnWidth(4), movie->Grid_movie->width() / 2, 1) << size.width();
        int columns = 0;
        for (int c = 0; c < 5; ++c) columns += movie->Grid_movie->columnWidth(c);
        EXPECT_EQ(columns, movie->Grid_movie->viewport()->width()) << size.width();
    }
    movie->resize(760, 560);

    std::vector<QWidget*> fields{movie->Text_description, movie->Combo_event, movie->Text_start_time,
                                 movie->Text_duration};
    for (QLabel* label : movie->Frame_event->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (QStringList{"Description", "Event", "Start Time (s)", "Duration (s)"}.contains(label->text()))
            fields.push_back(label);
    ASSERT_EQ(fields.size(), 8u);
    const QWidget* description_label = nullptr;
    for (QWidget* w : fields)
        if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->text() == "Description") description_label = w;
    ASSERT_NE(description_label, nullptr);
    const auto fields_shown = [&] {
        int shown = 0;
        for (QWidget* w : fields) shown += w->isVisible() ? 1 : 0;
        return shown;
    };
    movie->menu_initial_viewpoint->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(movie->Frame_viewpoint->isVisible());
    EXPECT_EQ(fields_shown(), 0);
    const QRect panel = movie->Frame_viewpoint->geometry();
    EXPECT_LE(panel.top(), movie->Command_cancel_event->geometry().top());
    EXPECT_FALSE(panel.intersects(movie->Command_cancel_event->geometry()));
    EXPECT_FALSE(panel.intersects(movie->Command_done_event->geometry()));
    EXPECT_TRUE(movie->Command_done_event->isVisible());
    // Cancel and Done stay beside the panel's top.
    EXPECT_LT(movie->Command_done_event->geometry().bottom(), panel.center().y());
    EXPECT_TRUE(movie->Frame_event->rect().contains(panel));
    EXPECT_EQ(panel.left(), movie->Frame_event->layout()->contentsRect().left());
    EXPECT_TRUE(graphics_test::save_picture(movie->grab().toImage(), "movie_initial_viewpoint.png"));
    movie->Command_done_event->click();
    EXPECT_FALSE(movie->Frame_event->isVisible());

    begin_event(1, "Move", Module_movie::kTranslate, "0", "2");
    QApplication::processEvents();
    EXPECT_EQ(fields_shown(), 8);
    ASSERT_TRUE(movie->Frame_viewpoint->isVisible());
    for (QWidget* w : fields)
        EXPECT_LE(w->geometry().bottom(), movie->Frame_viewpoint->geometry().top()) << w->objectName().toStdString();
    // Below the fields, from the panel's left edge, at its own height: the
    // space left stays under it.
    EXPECT_EQ(movie->Frame_viewpoint->x(), movie->Frame_event->layout()->contentsRect().left());
    EXPECT_EQ(movie->Frame_viewpoint->x(), description_label->x());
    EXPECT_EQ(movie->Frame_viewpoint->height(), movie->Frame_viewpoint->sizeHint().height());
    EXPECT_TRUE(graphics_test::save_picture(movie->grab().toImage(), "movie_translate_event.png"));
}

TEST_F(FormMovieTest, StoringAnEditChecksItsFieldsInOrder) {
    struct Case {
        std::string description, start, duration;
        int mode;
        std::string clip_offset;
        std::string message;
    };
    const std::vector<Case> cases{
        {" ", "0", "1", 0, "", "The description cannot be blank"},
        {"a", "", "1", 0, "", "The start time cannot be blank"},
        {"a", "x", "1", 0, "", "The start time must be numeric"},
        {"a", "-1", "1", 0, "", "The start time must be non-negative"},
        {"a", "0", "", 0, "", "The duration cannot be blank"},
        {"a", "0", "y", 0, "", "The duration must be numeric"},
        {"a", "0", "-2", 0, "", "The duration must be non-negative"},
        {"a", "0", "0", 0, "", "The duration must be positive"},
        {"a", "0", "0", 4, "", "The clipping distance value cannot be blank"},
        {"a", "0", "0", 4, "z", "The clipping distance value must be numeric"},
        {"a", "0", "0", 4, "-5", "The duration must be positive"},
    };
    for (const Case& c : cases) {
        begin_event(1, c.description, c.mode, c.start, c.duration);
        type(movie->Text_clip_offset, c.clip_offset);
        const std::size_t before = ui->messages().size();
        movie->Command_done_event->click();
        ASSERT_EQ(ui->messages().size(), before + 1) << c.message;
        EXPECT_EQ(ui->messages().back(), c.message);
        EXPECT_TRUE(movie->Frame_event->isVisible());
        EXPECT_EQ(Module_movie::state().movie_event_count, 0);
        movie->Command_cancel_event->click();
    }
    // Item and clipping events check their own fields.
    struct Own {
        int mode;
        bool translate;
        std::string offset;
        int plane;
        std::string message;
    };
    const std::vector<Own> own{
        {Module_movie::kModifyItem, true, "", 0, "The offset value cannot be blank"},
        {Module_movie::kModifyItem, true, "up", 0, "The offset value must be numeric"},
        {Module_movie::kClippingPlane, false, "", -1, "No clipping plane has been defined"},
    };
    for (const Own& c : own) {
        begin_event(1, "a", c.mode, "0", "1");
        movie->Tree_movie_display_list->setSelectedNode(movie->Tree_movie_display_list->GetKeyNode("Item_7"));
        movie->Option_modify_item[c.translate ? 1 : 0]->setChecked(true);
        type(movie->Text_offset, c.offset);
        type(movie->Text_clip_offset, "5");
        movie->Combo_clipping_type->setCurrentIndex(c.plane);
        const std::size_t before = ui->messages().size();
        movie->Command_done_event->click();
        ASSERT_EQ(ui->messages().size(), before + 1) << c.message;
        EXPECT_EQ(ui->messages().back(), c.message);
        EXPECT_EQ(Module_movie::state().movie_event_count, 0);
        movie->Command_cancel_event->click();
    }
    // A clip reset may take no time.
    begin_event(1, "reset", Module_movie::kClippingPlane, "0", "0");
    type(movie->Text_clip_offset, "-99999");
    movie->Command_done_event->click();
    EXPECT_EQ(Module_movie::state().movie_event_count, 1);
    EXPECT_FALSE(movie->Frame_event->isVisible());
    // A clipping event keeps its plane, slice and "reset at the end" choice, and
    // shows them again when it is opened.
    begin_event(2, "slice", Module_movie::kClippingPlane, "0", "2");
    movie->Combo_clipping_type->setCurrentIndex(Module_movie::kBack);
    type(movie->Text_clip_offset, "-30");
    type(movie->Text_clip_slice, "4");
    movie->Check_reset_clipping->setChecked(true);
    movie->Command_done_event->click();
    ASSERT_EQ(Module_movie::state().movie_event_count, 2);
    const Module_movie::MovieEvent& slice = Module_movie::state().movie_events[2];
    EXPECT_EQ(slice.Param[4], static_cast<float>(Module_movie::kBack));
    EXPECT_EQ(slice.Param[5], -30.0f);
    EXPECT_EQ(slice.Param[6], 4.0f);
    EXPECT_EQ(slice.Param[7], 1.0f);
    movie->Grid_movie_DblClick(1);
    EXPECT_FALSE(movie->Check_reset_clipping->isChecked());
    movie->Command_cancel_event->click();
    movie->Grid_movie_DblClick(2);
    EXPECT_TRUE(movie->Check_reset_clipping->isChecked());
    EXPECT_EQ(movie->Combo_clipping_type->currentIndex(), Module_movie::kBack);
    movie->Command_cancel_event->click();
}

TEST_F(FormMovieTest, TheListCommandsEditSortAndSpreadTheEvents) {
    for (int k = 1; k <= 4; ++k) {
        begin_event(k, "E" + std::to_string(k), Module_movie::kPause, "0", "5");
        movie->Command_done_event->click();
    }
    ASSERT_EQ(descriptions(), (std::vector<std::string>{"E1", "E2", "E3", "E4"}));
    // Row n + 1 proposes a copy of the last event starting at its end; the rows
    // after it do nothing.
    movie->Grid_movie_DblClick(5);
    EXPECT_EQ(movie->Text_description->text(), "E4");
    EXPECT_EQ(movie->Text_start_time->text(), "20.00");
    movie->Command_cancel_event->click();
    movie->Grid_movie_DblClick(9);
    EXPECT_FALSE(movie->Frame_event->isVisible());
    movie->Grid_movie_DblClick(0);  // the header row
    EXPECT_FALSE(movie->Frame_event->isVisible());
    // A longer event 2 moves 3 and 4 later.
    movie->Grid_movie_DblClick(2);
    type(movie->Text_duration, "8");
    movie->Command_done_event->click();
    EXPECT_EQ(cell(3, 1), "13.0");
    EXPECT_EQ(cell(4, 2), "23.0");
    // Copy event 1, sort, then paste: the copy survives the sort.
    movie->current_event_index = 1;
    movie->mnuEdit_Click(2);
    Module_movie::state().movie_events[3].StartTime = 0;  // out of order
    movie->menu_sort_list_Click();
    movie->current_event_index = 3;
    movie->mnuEdit_Click(3);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"E1", "E2", "E1", "E3", "E4"}));
    // Insert on row 2 makes a 5-second pause there; Delete of row 1 moves the rest up.
    movie->current_event_index = 2;
    movie->mnuEdit_Click(4);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"E1", "Pause", "E2", "E1", "E3", "E4"}));
    EXPECT_EQ(cell(2, 1), "5.0");
    EXPECT_EQ(cell(2, 3), "5.0");
    movie->current_event_index = 1;
    movie->mnuEdit_Click(1);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Pause", "E2", "E1", "E3", "E4"}));
    EXPECT_EQ(cell(1, 1), "0.0");
    // Delete on the blank row after the last event, or on the header row, does
    // nothing; nor does Insert below that blank row.
    for (const auto& [row, command] : std::vector<std::pair<int, int>>{{6, 1}, {0, 1}, {7, 4}, {0, 4}}) {
        movie->current_event_index = row;
        movie->mnuEdit_Click(command);
        EXPECT_EQ(descriptions(), (std::vector<std::string>{"Pause", "E2", "E1", "E3", "E4"})) << row << " " << command;
    }
    // Overlapping view events are moved apart; an item event stays.
    auto& ev = Module_movie::state().movie_events;
    ev[2].StartTime = 2;
    ev[2].EndTime = 10;
    ev[2].Mode = Module_movie::kModifyItem;
    ev[3].StartTime = 3;
    ev[3].EndTime = 8;
    movie->menu_remove_overlaps_Click();
    EXPECT_EQ(ui->messages().back(), "Removal complete");
    std::int32_t status = -1;
    Module_movie::validate_movie_events(status);
    EXPECT_EQ(status, 0);
    // Saving no events writes nothing.
    movie->menu_clear_list_Click();
    movie->menu_file_save_Click();
    EXPECT_EQ(ui->messages().back(), "There are no events defined");
    EXPECT_TRUE(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).empty());
}

// "Use Event Viewpoint" (and its rotation twin) asks for an event number: 0, a
// blank or cancelled answer, letters or a number above the count change nothing;
// an event's number copies its view (or rotation) into the edit. The typed scale
// takes 0.01 or more, the typed viewer position any number.
TEST_F(FormMovieTest, UseEventViewpointTakesOnlyAnExistingEventsView) {
    for (int k = 1; k <= 2; ++k) {
        begin_event(k, "E" + std::to_string(k), Module_movie::kTranslate, std::to_string(k - 1), "1");
        movie->Command_done_event->click();
    }
    ASSERT_EQ(Module_movie::state().movie_event_count, 2);
    auto& ev = Module_movie::state().movie_events;
    ev[2].View.scale = 4.0f;
    ev[2].View.PanX = 1.5f;
    ev[2].Rotation = {0, 0, 0.6, 0.8};
    movie->Grid_movie_DblClick(1);
    ASSERT_TRUE(movie->Frame_event->isVisible());
    const float scale = ev[0].View.scale, pan = ev[0].View.PanX;
    const std::array<double, 4> rotation = ev[0].Rotation;
    ASSERT_NE(scale, 4.0f);
    // Event 1 now differs from its edit: a refused answer must take neither.
    ev[1].View.scale = scale + 1.0f;
    ev[1].View.PanX = pan + 1.0f;
    ev[1].Rotation = {0.6, 0, 0, 0.8};
    ASSERT_NE(ev[1].Rotation, rotation);
    for (const std::optional<std::string>& answer :
         std::vector<std::optional<std::string>>{std::string("0"), std::string(""), std::string("3"),
                                                 std::string("abc"), std::nullopt}) {
        SCOPED_TRACE(answer.value_or("(cancelled)"));
        ui->plan_input(answer);
        movie->Command_define_viewpoint[1]->click();
        ui->plan_input(answer);
        movie->Command_define_rotation[1]->click();
        EXPECT_EQ(ev[0].View.scale, scale);
        EXPECT_EQ(ev[0].View.PanX, pan);
        EXPECT_EQ(ev[0].Rotation, rotation);
    }
    const auto asked = ui->calls_of(platform::ScriptedUiServices::Kind::InputBox);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().prompt, "Enter the event index you would like to use (1 to 2)");
    EXPECT_EQ(asked.back().title, "Use Event Viewpoint");
    ui->plan_input(std::string("2"));
    movie->Command_define_viewpoint[1]->click();
    EXPECT_EQ(ev[0].View.scale, 4.0f);
    EXPECT_EQ(ev[0].View.PanX, 1.5f);
    EXPECT_EQ(movie->Text_ScaleFactor->text(), "4.0");
    ui->plan_input(std::string("2"));
    movie->Command_define_rotation[1]->click();
    EXPECT_EQ(ev[0].Rotation, (std::array<double, 4>{0, 0, 0.6, 0.8}));

    for (const auto& [text, kept] :
         std::vector<std::pair<std::string, float>>{{"0.005", 4.0f}, {"abc", 4.0f}, {"0.01", 0.01f}, {"2.5", 2.5f}}) {
        type(movie->Text_ScaleFactor, text);
        EXPECT_FLOAT_EQ(ev[0].View.scale, kept) << text;
    }
    type(movie->Text_ViewerX[1], "-7.5");
    EXPECT_EQ(ev[0].View.PanY, -7.5f);
    type(movie->Text_ViewerX[2], "12.25");
    EXPECT_EQ(ev[0].View.PanZ, 12.25f);
    type(movie->Text_ViewerX[2], "x");
    type(movie->Text_ViewerX[0], "3");
    EXPECT_EQ(ev[0].View.PanX, 3.0f);
    EXPECT_EQ(ev[0].View.PanY, -7.5f);
    EXPECT_EQ(ev[0].View.PanZ, 12.25f);
    EXPECT_FLOAT_EQ(ev[0].View.scale, 2.5f);

    // The viewpoint's rotation is shown in the form chosen, with its labels; the
    // event rotation's labels keep their own form.
    const std::vector<std::vector<std::string>> labels{{"X Pos", "Y Pos", "Z Pos", "Rotation"},
                                                       {"Azimuth", "Inclination", " ", "Rotation"},
                                                       {"Quat 0", "Quat 1", "Quat 2", "Quat 3"}};
    movie->Combo_display_rotation->setCurrentIndex(2);
    for (int form : {2, 0, 1, 2}) {
        movie->Combo_display_viewpoint->setCurrentIndex(form);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(movie->Label_quat[static_cast<std::size_t>(i)]->text().toStdString(),
                      labels[static_cast<std::size_t>(form)][static_cast<std::size_t>(i)])
                << form << " " << i;
            EXPECT_EQ(movie->Label_quat[static_cast<std::size_t>(4 + i)]->text().toStdString(),
                      labels[2][static_cast<std::size_t>(i)])
                << form << " " << i;
        }
    }

    // "Show" refuses a viewpoint without a scale, or without a rotation.
    const view3d::ViewRecord shown = view3d::current_view();
    for (const auto& [scale, turn] : std::vector<std::pair<float, std::array<double, 4>>>{
             {0.0f, {0, 0, 0.6, 0.8}}, {2.0f, {0, 0, 0, 0}}}) {
        ev[0].View.scale = scale;
        ev[0].View.Rotation = turn;
        ui->calls.clear();
        movie->Command_define_viewpoint[3]->click();
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"The current viewpoint is not valid"}) << scale;
        EXPECT_EQ(view3d::current_view().scale, shown.scale) << scale;
    }
}

TEST_F(FormMovieTest, ReadViewpointTakesAViewpointFileAndRefusesABadOne) {
    view3d::ViewRecord& view = view3d::current_view();
    view.scale = 2.0f;
    view.PanX = 3.5f;
    view.Rotation = {0, 0, 0.6, 0.8};
    const std::string vpt = folder.file("view.vpt");
    modelfiles::write_viewpoint_file(vpt);
    view = view3d::ViewRecord{};
    begin_event(1, "Move", Module_movie::kTranslate, "0", "2");
    ui->plan_open_file({true, vpt, 1});
    movie->Command_define_viewpoint[2]->click();
    const Module_movie::MovieEvent& b = Module_movie::state().movie_events[0];
    EXPECT_NEAR(b.View.scale, 2.0f, 1e-4);
    EXPECT_NEAR(b.View.PanX, 3.5f, 1e-4);
    EXPECT_NEAR(b.View.Rotation[2], 0.6, 1e-4);
    EXPECT_EQ(movie->Text_ScaleFactor->text(), "2.0");
    struct Bad {
        std::string name, text;
    };
    const std::vector<Bad> bad{{"no marker", "1\r\n2\r\n"},
                               {"marker last", "x\r\n[3D Model Definitions]\r\n"},
                               {"scale 0", "[3D Model Definitions]\r\n100 100\r\n0\r\n1 0 0 0\r\n0 0 0 1\r\n"},
                               {"scale without an inverse",
                                "[3D Model Definitions]\r\n100 100\r\n1e-320\r\n1 0 0 0\r\n0 0 0 1\r\n"}};
    for (const Bad& c : bad) {
        ui->plan_open_file({true, folder.write("bad.vpt", c.text), 1});
        movie->Command_define_viewpoint[2]->click();
        EXPECT_EQ(ui->messages().back(), "The specified file did not have the correct format") << c.name;
        EXPECT_NEAR(Module_movie::state().movie_events[0].View.scale, 2.0f, 1e-4) << c.name;
    }
    // A cancelled dialog, or a file gone by the time it is read, changes nothing
    // and says nothing.
    for (const std::string& name : {vpt, folder.file("gone.vpt")}) {
        const std::size_t before = ui->messages().size();
        ui->plan_open_file({name == vpt ? false : true, name, 1});
        Module_movie::state().movie_events[0].View.scale = 5.0f;
        movie->Command_define_viewpoint[2]->click();
        EXPECT_EQ(ui->messages().size(), before) << name;
        EXPECT_EQ(Module_movie::state().movie_events[0].View.scale, 5.0f) << name;
    }
}

// The list grows past the rows the grid starts with, its last event shown in the
// last row; sorting a list of one event, or of none, leaves it as it is.
TEST_F(FormMovieTest, ALongListFillsTheGridToItsLastEventAndAShortOneSortsToItself) {
    const int rows = movie->Grid_movie->rowCount();
    auto& ev = Module_movie::state().movie_events;
    // The header, the events and the blank row after them: a list whose blank row
    // is the first past the grid's rows, and one well past them.
    for (const int n : {rows - 1, rows + 3}) {
        SCOPED_TRACE(n);
        ev.resize(static_cast<std::size_t>(n) + 1);
        for (int k = 1; k <= n; ++k) {
            ev[static_cast<std::size_t>(k)].Description = "E" + std::to_string(k);
            ev[static_cast<std::size_t>(k)].Mode = Module_movie::kPause;
            ev[static_cast<std::size_t>(k)].StartTime = static_cast<float>(k - 1);
            ev[static_cast<std::size_t>(k)].EndTime = static_cast<float>(k);
            ev[static_cast<std::size_t>(k)].Duration = 1.0f;
        }
        Module_movie::state().movie_event_count = n;
        movie->menu_sort_list_Click();
        ASSERT_EQ(movie->Grid_movie->rowCount(), n + 2);
        EXPECT_EQ(cell(n, 0), std::to_string(n));
        EXPECT_EQ(cell(n, 4), "E" + std::to_string(n));
        EXPECT_EQ(cell(n, 1), std::to_string(n - 1) + ".0");
        EXPECT_EQ(cell(n + 1, 0), std::to_string(n + 1));
        EXPECT_EQ(cell(n + 1, 4), "");
    }

    // One event, placed late: its times are worked out, nothing else moves.
    movie->menu_clear_list_Click();
    ev[1].Description = "Only";
    ev[1].StartTime = 7.0f;
    ev[1].Duration = 2.0f;
    ev[1].EndTime = 0.0f;
    Module_movie::state().movie_event_count = 1;
    movie->menu_sort_list_Click();
    EXPECT_EQ(Module_movie::state().movie_event_count, 1);
    EXPECT_EQ(ev[1].Description, "Only");
    EXPECT_EQ(ev[1].StartTime, 0.0f);
    EXPECT_EQ(ev[1].EndTime, 2.0f);
    Module_movie::state().movie_event_count = -1;
    movie->menu_sort_list_Click();
    EXPECT_EQ(Module_movie::state().movie_event_count, 0);
}

TEST_F(FormMovieTest, PlayingAndStoppingPutsThePictureBackAsItWas) {
    const QImage before = view->grabFramebuffer();
    begin_event(1, "Spin", Module_movie::kRotate, "0", "100");
    movie->Combo_display_rotation->setCurrentIndex(2);
    type(movie->Text_RotQuat[2], "0.5");
    type(movie->Text_RotQuat[3], "0.8660254");
    movie->Command_done_event->click();
    type(movie->Text_FramesPerSecond, "x");
    movie->Command_Play_Movie[0]->click();
    EXPECT_EQ(ui->messages().back(), "The frame rate is invalid");
    type(movie->Text_FramesPerSecond, "30");
    movie->Command_Play_Movie[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return view3d::animation_capture().frame_index > 5; }, 20000));
    EXPECT_NE(view3d::current_view().Rotation, (std::array<double, 4>{0, 0, 0, 1}));
    form->Command_animate->click();
    EXPECT_FALSE(view3d::animation_capture().movie_playing);
    view->paint_now();
    QApplication::processEvents();
    EXPECT_EQ(view->grabFramebuffer(), before);
}

// An item event keeps the action chosen: Toggle Visibility is stored with no
// duration whatever was typed; Translate Item keeps its typed duration, its
// method, distance and "turn off at the end" box, and the panel shows them
// again when the event is opened.
TEST_F(FormMovieTest, AnItemEventKeepsItsActionMethodDistanceAndTurnOffChoice) {
    struct Case {
        std::string description;
        int action;
        int method;
        std::string offset;
        bool turn_off;
        std::string item;
        std::int32_t index;
        float duration;
    };
    const std::vector<Case> cases{{"Hide", Module_movie::kToggleVisibility, 0, "0", false, "Item_7", 7, 0.0f},
                                  {"Lift", Module_movie::kTranslateItem, 2, "-12.5", true, "Item_8", 8, 3.0f},
                                  {"Drop", Module_movie::kTranslateItem, 1, "7", false, "Item_6", 6, 3.0f}};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.description);
        const int row = static_cast<int>(k) + 1;
        begin_event(row, c.description, Module_movie::kModifyItem, "0", "3");
        movie->Tree_movie_display_list->setSelectedNode(
            movie->Tree_movie_display_list->GetKeyNode(QString::fromStdString(c.item)));
        movie->Option_modify_item[static_cast<std::size_t>(c.action)]->setChecked(true);
        movie->Combo_offset_method->setCurrentIndex(c.method);
        type(movie->Text_offset, c.offset);
        movie->Check_turn_item_off->setChecked(c.turn_off);
        movie->Command_done_event->click();
        ASSERT_FALSE(movie->Frame_event->isVisible()) << testing::PrintToString(ui->messages());
        const Module_movie::MovieEvent& e = Module_movie::state().movie_events[static_cast<std::size_t>(row)];
        EXPECT_EQ(e.ItemAction, c.action);
        EXPECT_EQ(e.ItemIndex, c.index);
        EXPECT_EQ(e.Duration, c.duration);
        if (c.action == Module_movie::kTranslateItem) {
            EXPECT_EQ(e.Param[1], static_cast<float>(c.method));
            EXPECT_EQ(e.Param[2], std::stof(c.offset));
            EXPECT_EQ(e.Param[3], c.turn_off ? 1.0f : 0.0f);
        }
    }
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.description);
        // Another action shown first, so that the event's own choice is seen.
        movie->Option_modify_item[static_cast<std::size_t>(1 - c.action)]->setChecked(true);
        movie->Grid_movie_DblClick(static_cast<int>(k) + 1);
        EXPECT_TRUE(movie->Option_modify_item[static_cast<std::size_t>(c.action)]->isChecked());
        EXPECT_EQ(movie->Tree_movie_display_list->SelectedNode(),
                  movie->Tree_movie_display_list->GetKeyNode(QString::fromStdString(c.item)));
        if (c.action == Module_movie::kTranslateItem) {
            EXPECT_EQ(movie->Combo_offset_method->currentIndex(), c.method);
            EXPECT_EQ(movie->Text_offset->text().toStdString(), c.offset == "7" ? "7.0" : "-12.5");
            EXPECT_EQ(movie->Check_turn_item_off->isChecked(), c.turn_off);
            EXPECT_EQ(movie->Text_duration->text(), "3.00");
        } else {
            EXPECT_EQ(movie->Text_duration->text(), "0.00");
        }
        movie->Command_cancel_event->click();
    }
}

// Choices read from a file beyond their lists (a method above 2, a plane above
// 7, a box value other than 0 or 1) are shown at the nearest end of the list,
// and the event takes the values shown.
TEST_F(FormMovieTest, ChoicesBeyondTheirListsAreShownAtTheNearestEnd) {
    struct Case {
        std::array<float, 4> given;  // parameters 1, 3, 4 and 7
        std::array<int, 4> shown;
    };
    const std::vector<Case> cases{{{-1.0f, -2.0f, -3.0f, -1.0f}, {0, 0, 0, 0}},
                                  {{5.0f, 7.0f, 9.0f, 3.0f}, {2, 1, 7, 1}},
                                  {{2.0f, 1.0f, 7.0f, 1.0f}, {2, 1, 7, 1}},
                                  {{1.0f, 0.0f, 4.0f, 0.0f}, {1, 0, 4, 0}}};
    auto& ev = Module_movie::state().movie_events;
    ev.resize(2);
    ev[1].Description = "From a file";
    ev[1].Mode = Module_movie::kClippingPlane;
    ev[1].StartTime = 0.0f;
    ev[1].Duration = 2.0f;
    ev[1].EndTime = 2.0f;
    Module_movie::state().movie_event_count = 1;
    movie->load_movie_defintions();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.given));
        ev[1].Param[1] = c.given[0];
        ev[1].Param[3] = c.given[1];
        ev[1].Param[4] = c.given[2];
        ev[1].Param[7] = c.given[3];
        movie->Grid_movie_DblClick(1);
        EXPECT_EQ(movie->Combo_offset_method->currentIndex(), c.shown[0]);
        EXPECT_EQ(movie->Check_turn_item_off->isChecked(), c.shown[1] == 1);
        EXPECT_EQ(movie->Combo_clipping_type->currentIndex(), c.shown[2]);
        EXPECT_EQ(movie->Check_reset_clipping->isChecked(), c.shown[3] == 1);
        const Module_movie::MovieEvent& b = ev[0];
        EXPECT_EQ(b.Param[1], static_cast<float>(c.shown[0]));
        EXPECT_EQ(b.Param[3], static_cast<float>(c.shown[1]));
        EXPECT_EQ(b.Param[4], static_cast<float>(c.shown[2]));
        EXPECT_EQ(b.Param[7], static_cast<float>(c.shown[3]));
        movie->Command_cancel_event->click();
    }
    // The kind: a pause is the list's first entry, a clipping event its last, and a
    // kind past either end is shown at that end.
    for (const auto& [mode, shown] : std::vector<std::pair<std::int32_t, int>>{
             {-2, Module_movie::kPause}, {Module_movie::kPause, Module_movie::kPause},
             {Module_movie::kTranslate, Module_movie::kTranslate},
             {Module_movie::kClippingPlane, Module_movie::kClippingPlane}, {9, Module_movie::kClippingPlane}}) {
        ev[1].Mode = mode;
        movie->Grid_movie_DblClick(1);
        EXPECT_EQ(movie->Combo_event->currentIndex(), shown) << mode;
        movie->Command_cancel_event->click();
    }
}

// The limits shown beside the clipping plane are those of the plane's axis of the
// model's extent (minimum, maximum, range), and the fixed near and far limits.
TEST_F(FormMovieTest, TheClipLimitsShownAreThoseOfTheChosenPlanesAxis) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.ModelMin = {-20, -5, -1};
    w.ModelMax = {20, 15, 3.5};
    begin_event(1, "Clip", Module_movie::kClippingPlane, "0", "2");
    struct Case {
        int plane;
        std::string min, max, range;
    };
    const std::vector<Case> cases{{Module_movie::kBottom, "-1.0", "3.5", "4.5"}, {Module_movie::kLeft, "-20.0", "20.0", "40.0"},
                                  {Module_movie::kRight, "-20.0", "20.0", "40.0"}, {Module_movie::kFront, "-5.0", "15.0", "20.0"},
                                  {Module_movie::kBack, "-5.0", "15.0", "20.0"},   {Module_movie::kTop, "-1.0", "3.5", "4.5"},
                                  {Module_movie::kNear, "0.01", "10000", "10000"}, {Module_movie::kFar, "0.01", "10000", "10000"},
                                  {Module_movie::kBottom, "-1.0", "3.5", "4.5"}};
    for (const Case& c : cases) {
        movie->Combo_clipping_type->setCurrentIndex(c.plane);
        EXPECT_EQ(movie->Text_clip_min->text().toStdString(), c.min) << c.plane;
        EXPECT_EQ(movie->Text_clip_max->text().toStdString(), c.max) << c.plane;
        EXPECT_EQ(movie->Text_clip_range->text().toStdString(), c.range) << c.plane;
    }
    movie->Command_cancel_event->click();
}

// The quaternion of a rotation or of a viewpoint is shown and edited in each
// form: its axis and angle (XYZ), its axis's azimuth and inclination and the
// angle, the angle field 2 hidden (Azim, Incl); a typed field replaces that one
// part and the quaternion is built again from the parts.
TEST_F(FormMovieTest, TheQuaternionIsShownAndEditedAsAxisAndAngleOrAsAzimuthInclinationAndAngle) {
    namespace U = Module_OpenGL_utils;
    constexpr double kDeg = 57.29577951;
    const auto from_axis = [](U::Vector axis, double degrees) {
        U::Quaternion q{};
        U::axis_angle_to_quaternion(axis, degrees / kDeg, q);
        return q;
    };
    const auto from_angles = [](double degrees, double inclination, double azimuth) {
        U::Quaternion q{};
        U::angles_to_quaternion(degrees / kDeg, inclination / kDeg, azimuth / kDeg, q);
        return q;
    };
    // A value entered whole, as when it is pasted into the field.
    const auto enter = [](QLineEdit* box, const char* text) {
        box->setText(text);
        emit box->textEdited(box->text());
    };
    auto& buffer = Module_movie::state().movie_events[0];
    struct Target {
        int mode;
        QComboBox* view_as;
        std::array<QLineEdit*, 4> fields;
        std::array<double, 4>* quaternion;
        int first_label;
    };
    const std::vector<Target> targets{
        {Module_movie::kRotate, movie->Combo_display_rotation, movie->Text_RotQuat, &buffer.Rotation, 4},
        {Module_movie::kTranslate, movie->Combo_display_viewpoint, movie->Text_ViewQuat, &buffer.View.Rotation, 0}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.mode);
        begin_event(1, "Turn", t.mode, "0", "2");
        const auto expect_quaternion = [&](const U::Quaternion& want, const char* step) {
            for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR((*t.quaternion)[i], want[i], 1e-5) << step << " " << i;
        };
        // Axis and angle.
        *t.quaternion = from_axis({0.6, 0, 0.8, 0}, 40);
        t.view_as->setCurrentIndex(2);
        t.view_as->setCurrentIndex(0);
        EXPECT_EQ(movie->Label_quat[static_cast<std::size_t>(t.first_label)]->text(), "X Pos");
        const std::vector<std::string> xyz{"0.6000", "0.0000", "0.8000", "40.00"};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(t.fields[i]->text().toStdString(), xyz[i]) << i;
        enter(t.fields[3], "120");
        expect_quaternion(from_axis({0.6, 0, 0.8, 0}, 120), "angle");
        enter(t.fields[1], "0.8");
        expect_quaternion(from_axis({0.6, 0.8, 0.8, 0}, 120), "axis y");
        enter(t.fields[0], "0");
        expect_quaternion(from_axis({0, 0.8, 0.8, 0}, 120), "axis x");
        enter(t.fields[2], "-0.8");
        expect_quaternion(from_axis({0, std::sqrt(0.5), -0.8, 0}, 120), "axis z");
        // Azimuth, inclination and angle.
        *t.quaternion = from_angles(50, 20, 30);
        t.view_as->setCurrentIndex(1);
        EXPECT_EQ(movie->Label_quat[static_cast<std::size_t>(t.first_label)]->text(), "Azimuth");
        EXPECT_TRUE(t.fields[2]->isHidden());
        const std::vector<std::string> angles{"30.00", "20.00", "", "50.00"};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(t.fields[i]->text().toStdString(), angles[i]) << i;
        enter(t.fields[0], "45");
        expect_quaternion(from_angles(50, 20, 45), "azimuth");
        enter(t.fields[1], "-10");
        expect_quaternion(from_angles(50, -10, 45), "inclination");
        enter(t.fields[3], "80");
        expect_quaternion(from_angles(80, -10, 45), "angle");
        t.view_as->setCurrentIndex(2);
        EXPECT_FALSE(t.fields[2]->isHidden());
        movie->Command_cancel_event->click();
    }
}

// The list of events beside the fields (shown while one of two or more events
// is edited) stores the edit before it opens the event chosen; an edit that fails
// its checks stays open. A new event, or a movie of one event, has no such list.
TEST_F(FormMovieTest, TheEventListBesideTheFieldsStoresTheEditAndOpensTheEventChosen) {
    begin_event(1, "E1", Module_movie::kPause, "0", "5");
    movie->Command_done_event->click();
    movie->Grid_movie_DblClick(1);
    EXPECT_TRUE(movie->Combo_movie_event->isHidden());
    movie->Command_cancel_event->click();
    for (int k = 2; k <= 3; ++k) {
        begin_event(k, "E" + std::to_string(k), Module_movie::kPause, "0", "5");
        EXPECT_TRUE(movie->Combo_movie_event->isHidden()) << k;  // a new event
        movie->Command_done_event->click();
    }
    movie->Grid_movie_DblClick(3);
    EXPECT_FALSE(movie->Combo_movie_event->isHidden());
    ASSERT_EQ(movie->Combo_movie_event->count(), 3);
    EXPECT_EQ(movie->Combo_movie_event->itemText(0), "E1");
    EXPECT_EQ(movie->Combo_movie_event->currentIndex(), 2);
    type(movie->Text_description, "Third");
    movie->Combo_movie_event->setCurrentIndex(0);
    movie->Combo_movie_event_Click();
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"E1", "E2", "Third"}));
    EXPECT_EQ(movie->current_event_index, 1);
    EXPECT_EQ(movie->Text_description->text(), "E1");
    EXPECT_EQ(movie->Combo_movie_event->currentIndex(), 0);
    // A blank description is refused: the edit of event 1 stays open.
    type(movie->Text_description, " ");
    movie->Combo_movie_event->setCurrentIndex(1);
    movie->Combo_movie_event_Click();
    EXPECT_EQ(ui->messages().back(), "The description cannot be blank");
    EXPECT_EQ(movie->current_event_index, 1);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"E1", "E2", "Third"}));
    type(movie->Text_description, "First");
    movie->Combo_movie_event->setCurrentIndex(1);
    movie->Combo_movie_event_Click();
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"First", "E2", "Third"}));
    EXPECT_EQ(movie->current_event_index, 2);
    EXPECT_EQ(movie->Text_description->text(), "E2");
    movie->Command_cancel_event->click();
}

// "Edit event" opens the event of the selected row; the header row, or a row
// past the last event, opens event 1; with no events it says so and opens
// nothing.
TEST_F(FormMovieTest, EditEventOpensTheSelectedEventOrTheFirst) {
    movie->Command_edit_event->click();
    EXPECT_EQ(ui->messages().back(), "The event being copied does not exist");
    EXPECT_FALSE(movie->Frame_event->isVisible());
    for (int k = 1; k <= 2; ++k) {
        begin_event(k, "E" + std::to_string(k), Module_movie::kPause, "0", "5");
        movie->Command_done_event->click();
    }
    struct Case {
        int selected, opened;
    };
    for (const Case& c : {Case{2, 2}, Case{1, 1}, Case{0, 1}, Case{3, 1}, Case{10, 1}}) {
        movie->Grid_movie->setCurrentCell(c.selected, 0);
        movie->Command_edit_event->click();
        ASSERT_TRUE(movie->Frame_event->isVisible()) << c.selected;
        EXPECT_EQ(movie->current_event_index, c.opened) << c.selected;
        EXPECT_EQ(movie->Text_description->text().toStdString(), "E" + std::to_string(c.opened)) << c.selected;
        EXPECT_EQ(movie->Grid_movie->currentRow(), c.opened) << c.selected;
        movie->Command_cancel_event->click();
    }
}

// The popup commands at the ends of the list: a right click chooses rows 1 to
// n + 1 only; Paste with a buffer without description does nothing, Paste on
// row n + 1 adds the copied event at the end; Insert on row 1 makes a pause
// from 0 s; Delete of the last event drops it; Edit opens the row's event.
TEST_F(FormMovieTest, PopupCommandsAtTheEndsOfTheList) {
    for (int k = 1; k <= 3; ++k) {
        begin_event(k, "E" + std::to_string(k), Module_movie::kPause, "0", std::to_string(k));
        movie->Command_done_event->click();
    }
    ASSERT_EQ(descriptions(), (std::vector<std::string>{"E1", "E2", "E3"}));
    movie->current_event_index = 2;
    for (int row : {0, 5, 9}) {
        movie->Grid_movie_RightClick(row);
        EXPECT_EQ(movie->current_event_index, 2) << row;
    }
    movie->Grid_movie_RightClick(4);
    EXPECT_EQ(movie->current_event_index, 4);
    movie->mnuPopup->hide();

    Module_movie::state().movie_events[0].Description.clear();
    movie->current_event_index = 2;
    movie->mnuEdit_Click(3);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"E1", "E2", "E3"}));

    movie->current_event_index = 1;
    movie->mnuEdit_Click(2);  // Copy E1
    movie->current_event_index = 4;
    movie->mnuEdit_Click(3);  // Paste after the last
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"E1", "E2", "E3", "E1"}));
    EXPECT_EQ(cell(4, 1), "6.0");
    EXPECT_EQ(cell(4, 3), "1.0");

    movie->current_event_index = 1;
    movie->mnuEdit_Click(4);  // Insert before the first
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Pause", "E1", "E2", "E3", "E1"}));
    EXPECT_EQ(cell(1, 1), "0.0");
    EXPECT_EQ(cell(1, 2), "5.0");
    EXPECT_EQ(cell(2, 1), "5.0");

    movie->current_event_index = 5;
    movie->mnuEdit_Click(1);  // Delete the last
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Pause", "E1", "E2", "E3"}));
    EXPECT_EQ(cell(4, 2), "11.0");

    movie->current_event_index = 3;
    movie->mnuEdit_Click(0);  // Edit
    ASSERT_TRUE(movie->Frame_event->isVisible());
    EXPECT_EQ(movie->Text_description->text(), "E2");
    movie->Command_cancel_event->click();
}

// Removing overlaps orders the list by start time, ties by the earlier end, item
// and clip events included; with fewer than two view events nothing is ordered.
// Either way the command says it is done.
TEST_F(FormMovieTest, RemovingOverlapsOrdersTheEventsByStartThenEnd) {
    auto& ev = Module_movie::state().movie_events;
    const auto set = [&ev](int k, const std::string& d, int mode, float start, float end) {
        ev[static_cast<std::size_t>(k)].Description = d;
        ev[static_cast<std::size_t>(k)].Mode = mode;
        ev[static_cast<std::size_t>(k)].StartTime = start;
        ev[static_cast<std::size_t>(k)].EndTime = end;
        ev[static_cast<std::size_t>(k)].Duration = end - start;
    };
    // As a file may give them: out of order, two starting together, listed either
    // way round.
    ev.resize(5);
    for (const bool short_first : {false, true}) {
        SCOPED_TRACE(short_first);
        set(1, "late", Module_movie::kPause, 4, 9);
        set(short_first ? 4 : 2, "long", Module_movie::kRotate, 0, 3);
        set(3, "item", Module_movie::kModifyItem, 1, 4);
        set(short_first ? 2 : 4, "short", Module_movie::kTranslate, 0, 2);
        Module_movie::state().movie_event_count = 4;
        movie->menu_remove_overlaps_Click();
        EXPECT_EQ(ui->messages().back(), "Removal complete");
        EXPECT_EQ(descriptions(), (std::vector<std::string>{"short", "long", "item", "late"}));
    }

    // One view event among item events: left as it is.
    set(1, "late", Module_movie::kModifyItem, 4, 9);
    set(2, "long", Module_movie::kClippingPlane, 0, 3);
    set(3, "item", Module_movie::kModifyItem, 1, 4);
    set(4, "short", Module_movie::kTranslate, 0, 2);
    ui->calls.clear();
    movie->menu_remove_overlaps_Click();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Removal complete"});
    EXPECT_EQ(ev[1].Description, "late");
    EXPECT_EQ(ev[4].Description, "short");
}

// The viewpoint and rotation buttons: "Use Model Viewpoint" and "Use Model
// Rotation" take the 3-D view's viewpoint and rotation step; "Display Viewpoint"
// saves the model view and shows the event's, "Display Initial Viewpoint" shows
// the movie's first view without saving, and "Restore Model View" brings back
// the view saved; "Display Rotation" turns the model by a fifteenth of the
// event's rotation a frame.
TEST_F(FormMovieTest, TheViewpointAndRotationButtonsTakeFromAndShowInTheModelView) {
    namespace U = Module_OpenGL_utils;
    auto& buffer = Module_movie::state().movie_events[0];
    view3d::ViewRecord& current = view3d::current_view();
    const view3d::ViewRecord model = current;
    begin_event(1, "Move", Module_movie::kTranslate, "0", "2");
    current.scale = 3.0f;
    current.PanX = 2.5f;
    current.Rotation = {0, 0, 0.6, 0.8};
    movie->Command_define_viewpoint[0]->click();
    EXPECT_EQ(buffer.View.scale, 3.0f);
    EXPECT_EQ(buffer.View.PanX, 2.5f);
    EXPECT_EQ(buffer.View.Rotation, current.Rotation);
    EXPECT_EQ(movie->Text_ScaleFactor->text(), "3.0");
    EXPECT_EQ(movie->Text_ViewerX[0]->text(), "2.5");
    current = model;

    // Shown, the initial view over it, then the model view back.
    buffer.View.scale = 0.5f;
    movie->Command_define_viewpoint[3]->click();
    EXPECT_EQ(current.scale, 0.5f);
    EXPECT_EQ(current.Rotation, buffer.View.Rotation);
    view3d::ViewRecord initial = model;
    initial.scale = 7.0f;
    Module_movie::state().movie_initial_view = initial;
    movie->Command_define_viewpoint[4]->click();
    EXPECT_EQ(current.scale, 7.0f);
    movie->Command_restore_view[1]->click();
    EXPECT_EQ(current.scale, model.scale);
    EXPECT_EQ(current.Rotation, model.Rotation);
    movie->Command_cancel_event->click();

    begin_event(1, "Spin", Module_movie::kRotate, "0", "2");
    U::Vector z{0, 0, 1, 0};
    U::Quaternion step{};
    U::axis_angle_to_quaternion(z, 0.3, step);
    view3d::view_interaction().spin_quaternion = step;
    movie->Combo_display_rotation->setCurrentIndex(2);
    movie->Command_define_rotation[0]->click();
    EXPECT_EQ(buffer.Rotation, step);
    EXPECT_EQ(movie->Text_RotQuat[3]->text().toStdString(), base::Format(step[3], "0.0000"));
    U::Quaternion quarter{};
    U::Vector x{1, 0, 0, 0};
    U::axis_angle_to_quaternion(x, 1.5, quarter);
    buffer.Rotation = quarter;
    movie->Command_define_rotation[2]->click();
    U::Quaternion expected{};
    U::axis_angle_to_quaternion(x, 0.1, expected);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(view3d::view_interaction().spin_quaternion[i], expected[i], 1e-6) << i;
    EXPECT_EQ(form->Command_animate->text(), "Stop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return current.Rotation != model.Rotation; }, 10000));
    form->Command_animate->click();
    movie->Command_restore_view[0]->click();
    EXPECT_EQ(current.Rotation, model.Rotation);
    movie->Command_cancel_event->click();
}

// Saving over an existing file asks first: No writes nothing and keeps the
// caption; Yes replaces the file. The save dialog proposes the movie's own file
// once it has one. A file that cannot be read leaves the name and caption as
// they were and says nothing more than the reader.
TEST_F(FormMovieTest, SavingOverAFileAsksFirstAndAFailedOpenKeepsTheMoviesName) {
    begin_event(1, "Hold", Module_movie::kPause, "0", "2");
    movie->Command_done_event->click();
    const std::string path = folder.write("old.3dm", "an older movie");
    ui->plan_save_file({true, path, 1});
    ui->plan_message_answer(platform::vbNo);
    movie->menu_file_save->trigger();
    EXPECT_EQ(ui->messages().back(), "That file already exists. Overwrite it?");
    EXPECT_EQ(testsupport::TempDir::read(path), "an older movie");
    EXPECT_EQ(movie->windowTitle(), "Movie Maker");
    EXPECT_TRUE(Module_movie::state().movie_file_name.empty());
    const auto first = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].file.initial_name, "*.3dm");

    ui->plan_save_file({true, path, 1});
    ui->plan_message_answer(platform::vbYes);
    movie->menu_file_save->trigger();
    EXPECT_EQ(ui->messages().back(), "Output complete");
    EXPECT_NE(testsupport::TempDir::read(path), "an older movie");
    EXPECT_EQ(movie->windowTitle(), "Movie : old.3dm");
    ui->plan_save_file({false, "", 1});
    movie->menu_file_save->trigger();
    const auto again = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].file.initial_name, "old.3dm");
    EXPECT_EQ(fs::path(again[2].file.initial_folder), folder.path());

    // A file that cannot be made is reported and leaves the movie's name alone.
    ui->plan_save_file({true, folder.file("no such folder/new.3dm"), 1});
    movie->menu_file_save->trigger();
    EXPECT_EQ(ui->messages().back().rfind("An error occurred while writing the movie file : ", 0), 0u)
        << ui->messages().back();
    EXPECT_EQ(Module_movie::state().movie_file_name, path);
    EXPECT_EQ(movie->windowTitle(), "Movie : old.3dm");
    // A movie without its initial viewpoint is refused before a file is asked for.
    Module_movie::state().movie_initial_view.scale = 0.0f;
    const std::size_t asked = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).size();
    movie->menu_file_save->trigger();
    EXPECT_EQ(ui->messages().back(), "You have not defined the initial viewpoint yet");
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).size(), asked);

    const std::string bad = folder.write("bad.3dm", "not a movie\r\n");
    ui->plan_open_file({true, bad, 1});
    const std::size_t before = ui->messages().size();
    movie->Menu_file_open->trigger();
    ASSERT_EQ(ui->messages().size(), before + 1);
    EXPECT_NE(ui->messages().back(), "Input complete");
    EXPECT_EQ(Module_movie::state().movie_file_name, path);
    EXPECT_EQ(movie->windowTitle(), "Movie : old.3dm");
}

// Each kind's part of the editing panel lies below the event fields across the
// whole panel, from its left edge to its right, in sight.
TEST_F(FormMovieTest, EachKindsPanelSpansTheEditingPanelBelowTheFields) {
    movie->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(movie));
    const QLabel* description = nullptr;
    for (const QLabel* label : movie->Frame_event->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label->text() == "Description") description = label;
    ASSERT_NE(description, nullptr);
    struct Case {
        int mode;
        QFrame* frame;
    };
    const Case kinds[] = {{Module_movie::kRotate, movie->Frame_rotation},
                          {Module_movie::kTranslate, movie->Frame_viewpoint},
                          {Module_movie::kModifyItem, movie->Frame_item},
                          {Module_movie::kClippingPlane, movie->Frame_clipping}};
    for (const Case& c : kinds) {
        SCOPED_TRACE(c.mode);
        begin_event(1, "Kind", c.mode, "0", "2");
        QApplication::processEvents();
        ASSERT_TRUE(c.frame->isVisible());
        // The fields' left edge (the first column) and Done's right (the last).
        EXPECT_EQ(c.frame->geometry().left(), description->geometry().left());
        EXPECT_EQ(c.frame->geometry().right(), movie->Command_done_event->geometry().right());
        EXPECT_GE(c.frame->geometry().top(), movie->Text_duration->geometry().bottom());
        EXPECT_TRUE(movie->Frame_event->rect().contains(c.frame->geometry()));
        movie->Command_cancel_event->click();
    }
    // In a window with room to spare each part keeps to its own height: the room
    // left stays below it. Every kind's part takes the same place below the fields.
    movie->resize(760, 1100);
    std::vector<int> tops;
    for (const Case& c : kinds) {
        SCOPED_TRACE(c.mode);
        begin_event(1, "Kind", c.mode, "0", "2");
        QApplication::processEvents();
        ASSERT_TRUE(c.frame->isVisible());
        EXPECT_LT(c.frame->geometry().bottom(), movie->Frame_event->height() - 200);
        tops.push_back(c.frame->y());
        movie->Command_cancel_event->click();
    }
    EXPECT_EQ(tops, std::vector<int>(tops.size(), tops.front()));
}

// When the Movie Maker takes the focus the main window's animation and its
// pointer drags (turning, panning, zooming, the rubber line) stop.
TEST_F(FormMovieTest, TakingTheFocusStopsTheMainWindowsAnimationAndDrags) {
    movie->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(movie));
    QApplication::setActiveWindow(form.get());
    ASSERT_FALSE(movie->isActiveWindow());
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.animating = vi.animation_paused = true;
    vi.rotating = vi.panning = vi.scaling = vi.rubber_line_shown = true;
    QApplication::setActiveWindow(movie);
    ASSERT_TRUE(movie->isActiveWindow());
    EXPECT_FALSE(vi.animating);
    EXPECT_FALSE(vi.animation_paused);
    EXPECT_FALSE(vi.rotating || vi.panning || vi.scaling || vi.rubber_line_shown);
}

} // namespace
