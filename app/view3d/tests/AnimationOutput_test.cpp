// The animation loop and the image output of the main window under Xvfb: an AVI
// capture set up from the Edit menu and shaped by the Pause, Resume, Extend and
// Stop buttons (the files read by ffprobe), a paused capture finalised by a tool
// reset, a movie run driven by its hooks, the deferred repaint coalescing
// requests, snapshots of the model area and of the whole window (read by
// ImageMagick), a georeferenced enlarged bitmap (read by gdalinfo), and a
// read-only snapshot folder.
#include "app/view3d/tests/View3dWindowFixture.h"
#include "app/view3d/tests/ScreenPicture.h"

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/mainwindow/frmOpenGL.h"
#include "app/scene/ModelState.h"
#include "app/tests/EditDataDialogDriver.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/AnimationLoop.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_export_display.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/view3d/ScaleBar.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "base/BasicNumbers.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace U = Module_OpenGL_utils;

class AnimationOutputTest : public view3dtest::View3dWindowFixture {
protected:
    void SetUp() override {
        fresh_state();
        view3d::reset_animation_capture();
        view3d::scale_bar_settings() = view3d::ScaleBarSettings{};
        open_window();
        if (HasFatalFailure()) return;
        first_paint();
    }
    void TearDown() override {
        close_window();
        view3d::reset_animation_capture();
        release_scene();
    }

    // Four squares named "Square" in the "Models" group: red, green, blue and
    // yellow about (-10, -10), (10, -10), (-10, 10) and (10, 10).
    void make_model() override {
        itemstest::make_item(5, "Models", 0, 1013);
        const std::array<std::tuple<std::int32_t, float, float, std::array<float, 3>>, 4> squares{
            {{6, -10, -10, {1, 0, 0}}, {7, 10, -10, {0, 1, 0}}, {8, -10, 10, {0, 0, 1}}, {9, 10, 10, {1, 1, 0}}}};
        for (const auto& [slot, cx, cy, rgb] : squares) square(slot, "Square", 5, cx, cy, rgb);
        view3d::WorldDisplay& w = view3d::world_display();
        w.ModelMin = {-20, -20, -1};
        w.ModelMax = {20, 20, 1};
    }

    // ffprobe's reading of an AVI: codec, size and the frames it decodes.
    static std::string probe(const std::string& avi) {
        const auto out = oracle::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                     "stream=codec_name,width,height,nb_read_frames -of default=noprint_wrappers=1 " +
                                     avi);
        return out.value_or("ffprobe failed");
    }
    std::string expected_probe(int frames) const {
        return "codec_name=rawvideo\nwidth=" + std::to_string(view->width()) + "\nheight=" +
               std::to_string(view->height()) + "\nnb_read_frames=" + std::to_string(frames) + "\n";
    }
    std::vector<std::string> captions() const {
        std::vector<std::string> out{form->Command_delete_item->text().toStdString()};
        for (QPushButton* b : form->Command_move_item) out.push_back(b->text().toStdString());
        return out;
    }
    std::vector<bool> enabled() const {
        std::vector<bool> out{form->Command_delete_item->isEnabled()};
        for (QPushButton* b : form->Command_move_item) out.push_back(b->isEnabled());
        return out;
    }
    // Waits until the loop has stopped at a pause (or the capture ended).
    bool wait_until_paused() const {
        return QTest::qWaitFor(
            [this] {
                const auto& c = view3d::animation_capture();
                return !c.avi_recording || (c.capture_paused && !view->animating());
            },
            30000);
    }
    // Starts a capture from the Edit menu into AVI: the rotation-axis dialog
    // answered with the axis straight up, 10 degrees a frame and 15 frames a
    // second (its caption kept in axis_dialog_title), FRAMES answered for the
    // number of frames.
    void start_capture_from_menu(const std::string& avi, const std::string& frames) {
        edit_data_test::when_edit_data_opens([this](Form_utility_edit_control& dialog) {
            axis_dialog_title = dialog.windowTitle().toStdString();
            const char* values[] = {"0", "90", "10", "15"};
            for (int row = 1; row <= 4; ++row) {
                QLineEdit* box = edit_data_test::row_control(*dialog.qrEditControl, dialog.qrEditControl->Text_value, row);
                ASSERT_NE(box, nullptr) << row;
                box->setText(values[row - 1]);
            }
            dialog.Command_done_Click();
        });
        ui->plan_save_file({true, avi, 1});
        ui->plan_input(frames);
        ui->plan_video_compression({true, "Full Frames (Uncompressed)"});
        form->menu_save_AVI->trigger();
    }
    // Waits until the capture has written FRAMES frames, presses Pause and waits
    // for the loop to stop; paused_at is the frame it stopped at.
    void pause_after(std::int32_t frames, std::int32_t& paused_at) {
        ASSERT_TRUE(QTest::qWaitFor([frames] { return view3d::animation_capture().frame_index >= frames; }, 20000));
        form->Command_delete_item->click();
        ASSERT_TRUE(wait_until_paused());
        paused_at = view3d::animation_capture().frame_index;
    }
    // Starts a capture into NAME in the test folder with the view turning by
    // RADIANS a frame, and pauses it after two frames (as pause_after); the
    // file's path, and the frames written when it paused in PAUSED_AT.
    void start_paused_capture(const std::string& name, double radians, std::string& avi, std::int32_t& paused_at) {
        spin_about_z(radians);
        avi = folder.file(name);
        ASSERT_TRUE(view->start_avi_capture(avi, 1000, 25));
        ASSERT_NO_FATAL_FAILURE(pause_after(2, paused_at));
    }
    std::string panel(int i) const { return form->StatusBar_viewer_position[static_cast<std::size_t>(i)]->text().toStdString(); }
    void spin_about_z(double radians) {
        U::Vector axis{0, 0, 1, 0};
        U::axis_angle_to_quaternion(axis, radians, view3d::view_interaction().spin_quaternion);
    }

    std::string axis_dialog_title;
};

TEST_F(AnimationOutputTest, SaveToAviIsShapedByPauseExtendAndResumeAndFfprobeReadsEveryFrame) {
    const std::string avi = folder.file("turn.avi");
    start_capture_from_menu(avi, "20");
    EXPECT_EQ(axis_dialog_title, "Specify the rotation axis for AVI capture");
    const auto inputs = ui->calls_of(platform::ScriptedUiServices::Kind::InputBox);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].title, "Total Frames in AVI");
    EXPECT_EQ(inputs[0].prompt, "The number of frames is 36 and the play duration is 2.4 seconds");
    EXPECT_EQ(inputs[0].default_text, "36");
    ASSERT_TRUE(view3d::animation_capture().avi_recording) << testing::PrintToString(ui->messages());
    EXPECT_EQ(view3d::animation_capture().frame_count, 20);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Pause", "Resume", "Extend", "Stop"}));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false}));
    EXPECT_FALSE(form->Command_animate->isEnabled());

    // Pause after a few frames: the loop stops after the frame in hand.
    std::int32_t paused_at = 0;
    ASSERT_NO_FATAL_FAILURE(pause_after(3, paused_at));
    ASSERT_LT(paused_at, 20);
    EXPECT_EQ(panel(0), "Paused at Frame " + std::to_string(paused_at) + " of 20");
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true, true}));
    // Nothing is written while paused: no frame appears within 200 ms.
    EXPECT_FALSE(QTest::qWaitFor([paused_at] { return view3d::animation_capture().frame_index != paused_at; }, 200));
    EXPECT_EQ(view3d::animation_capture().frame_index, paused_at);

    // Extend: 0 and an empty answer change nothing; 30 is taken.
    for (const char* answer : {"0", "", "-4"}) {
        ui->plan_input(std::string(answer));
        form->Command_move_item[1]->click();
        EXPECT_EQ(view3d::animation_capture().frame_count, 20) << answer;
    }
    ui->plan_input("30");
    form->Command_move_item[1]->click();
    EXPECT_EQ(view3d::animation_capture().frame_count, 30);
    const auto extend = ui->calls_of(platform::ScriptedUiServices::Kind::InputBox).back();
    EXPECT_EQ(extend.title, "Extend AVI captue");
    EXPECT_EQ(extend.prompt, "Enter the required number of frames");

    // Resume for 5 frames: it pauses again 5 frames on.
    ui->plan_input("5");
    form->Command_move_item[0]->click();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false}));
    ASSERT_TRUE(wait_until_paused());
    EXPECT_EQ(view3d::animation_capture().frame_index, paused_at + 5);
    EXPECT_EQ(panel(0), "Paused at Frame " + std::to_string(paused_at + 5) + " of 30");
    const auto resume = ui->calls_of(platform::ScriptedUiServices::Kind::InputBox).back();
    EXPECT_EQ(resume.title, "Resume AVI captue");
    EXPECT_EQ(resume.prompt, "Enter the required number of extra frames to capture");

    // Resume with a negative count runs to the end. The last frame's panels are
    // what the message opens on; the view painted afresh behind it then puts
    // back its position readout.
    std::vector<std::string> panels_at_message;
    ui->while_open = [&](const platform::ScriptedUiServices::Call& call) {
        if (call.prompt == "AVI export complete") panels_at_message = {panel(0), panel(1)};
    };
    ui->plan_input("-3");
    form->Command_move_item[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::animation_capture().avi_recording; }, 30000));
    ui->while_open = nullptr;
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"AVI export complete"});
    EXPECT_EQ(panels_at_message, (std::vector<std::string>{"Frame 30 of 30", "Time: 2.000"}));
    const auto position_shown = [this] {
        const auto& texts = view3d::view_rendering().viewer_panels;
        return !texts[0].empty() && panel(0) == texts[0] && panel(1) == texts[1];
    };
    EXPECT_TRUE(QTest::qWaitFor(position_shown, 5000)) << panel(0) << " | " << panel(1);
    EXPECT_EQ(probe(avi), expected_probe(30));
    // Frame 17 as ffmpeg decodes it is the view after 18 steps: half a turn, the
    // red square where the yellow one stood.
    const std::string png = folder.file("frame17.png");
    ASSERT_TRUE(oracle::run("ffmpeg -v error -y -i " + avi + " -vf 'select=eq(n\\,17)' -frames:v 1 " + png).has_value());
    const QImage half_turn(QString::fromStdString(png));
    ASSERT_EQ(half_turn.size(), view->size());
    EXPECT_TRUE(graphics_test::save_picture(half_turn, "view3d_avi_frame17.png"));
    EXPECT_EQ(half_turn.pixelColor(pixel_of(10, 10)), QColor(255, 0, 0));
    EXPECT_EQ(half_turn.pixelColor(pixel_of(-10, -10)), QColor(255, 255, 0));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Delete", "Move", "Up", "Down"}));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(form->Command_animate->isEnabled());
    EXPECT_EQ(form->Command_animate->text(), "Animate");
    EXPECT_EQ(form->Command_delete_item->toolTip(), "Delete the currently selected item");
    // Thirty steps of 10 degrees about z: 300 degrees.
    const auto& r = view3d::current_view().Rotation;
    EXPECT_NEAR(std::fabs(r[3]), std::fabs(std::cos(150.0 / 57.29577951)), 1e-6);
    EXPECT_NEAR(std::fabs(r[2]), std::sin(150.0 / 57.29577951), 1e-6);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

TEST_F(AnimationOutputTest, AViewResizedDuringACaptureIsRecordedAtTheCapturesSizeWithTheModelAtItsSize) {
    const std::string avi = folder.file("resized.avi");
    start_capture_from_menu(avi, "12");
    ASSERT_TRUE(view3d::animation_capture().avi_recording) << testing::PrintToString(ui->messages());
    const QSize started = view->size();
    std::int32_t paused_at = 0;
    ASSERT_NO_FATAL_FAILURE(pause_after(3, paused_at));
    // The window grows while the capture waits; the view grows with it.
    form->resize(form->width() + 160, form->height() + 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->size() != started; }, 10000));
    ui->plan_input("-3");
    form->Command_move_item[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::animation_capture().avi_recording; }, 30000));
    EXPECT_LT(paused_at, 12);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"AVI export complete"});
    EXPECT_EQ(probe(avi), "codec_name=rawvideo\nwidth=" + std::to_string(started.width()) + "\nheight=" +
                              std::to_string(started.height()) + "\nnb_read_frames=12\n");
    // Every frame is painted at the capture's size: the model covers as many
    // pixels after the resize as before it (the spin turns it about the view's
    // axis, which keeps its area).
    const auto coloured_pixels = [&](int frame) {
        const std::string png = folder.file("frame" + std::to_string(frame) + ".png");
        const bool decoded = oracle::run("ffmpeg -v error -y -i " + avi + " -vf 'select=eq(n\\," + std::to_string(frame) +
                                         ")' -frames:v 1 " + png)
                                 .has_value();
        const QImage image(QString::fromStdString(png));
        EXPECT_TRUE(decoded && image.size() == started) << frame;
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c != QColor(0, 0, 0) && c != QColor(255, 255, 255)) ++coloured;
            }
        return coloured;
    };
    const int first = coloured_pixels(0);
    const int last = coloured_pixels(11);
    EXPECT_GT(first, 200);
    EXPECT_NEAR(last, first, first * 0.05);
}

TEST_F(AnimationOutputTest, ACaptureThatReachesTheFileSizeLimitEndsWithACompleteFileOfItsFrames) {
    const std::string avi = folder.file("limit.avi");
    start_capture_from_menu(avi, "30");
    ASSERT_TRUE(view3d::animation_capture().avi_recording) << testing::PrintToString(ui->messages());
    std::int32_t paused_at = 0;
    ASSERT_NO_FATAL_FAILURE(pause_after(2, paused_at));
    // Room for three frames more: the headers, the frames and their index entries.
    view3d::AviWriter& writer = view3d::animation_capture().avi;
    const std::uint64_t per_frame = 8 + writer.frame_bytes() + 16;
    writer.set_size_limit(224 + 8 + static_cast<std::uint64_t>(paused_at + 3) * per_frame);
    ui->plan_input("-3");
    form->Command_move_item[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::animation_capture().avi_recording; }, 30000));
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"The AVI file has reached the 4 GB limit of its format: the "
                                                       "recording ends with " + std::to_string(paused_at + 3) + " frames"});
    EXPECT_EQ(probe(avi), expected_probe(paused_at + 3));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Delete", "Move", "Up", "Down"}));
}

// A write that fails part-way (here past the process's file-size limit, the
// signal ignored so the write returns EFBIG) ends the capture with the reason
// shown: no file is left, the view stops turning and the buttons are the tree's.
TEST_F(AnimationOutputTest, AWriteThatFailsMidCaptureEndsItWithTheReasonAndLeavesNoFile) {
    std::string avi;
    std::int32_t written = 0;
    ASSERT_NO_FATAL_FAILURE(start_paused_capture("failed.avi", 0.05, avi, written));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(fs::file_size(avi + ".part"));
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    ui->plan_input("-3");
    form->Command_move_item[0]->click();
    const bool ended = QTest::qWaitFor([] { return !view3d::animation_capture().avi_recording; }, 30000);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    ASSERT_TRUE(ended);
    // Passes that would still run have had their time.
    QTest::qWait(300);
    EXPECT_FALSE(view3d::view_interaction().animating);
    EXPECT_FALSE(view->animating());
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while writing the AVI file: Failed to write", 0), 0u)
        << ui->messages()[0];
    EXPECT_FALSE(fs::exists(avi));
    EXPECT_FALSE(fs::exists(avi + ".part"));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Delete", "Move", "Up", "Down"}));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(AnimationOutputTest, AviSetupCancelledOrRefusedSaysSoAndOpensNoCapture) {
    struct Case {
        std::string increment;
        bool file_chosen;
        bool reaches_compressor;  // the set-up gets as far as the compression dialog, which is cancelled
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases{
        {"0.0005", true, false, {"The Frame rotation increment is invalid", "AVI setup failed"}},
        {"2", false, false, {"AVI setup failed"}},
        {"2", true, true, {"AVI setup failed"}},
    };
    const QImage painted = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.increment + (c.file_chosen ? " file" : " no file") + (c.reaches_compressor ? " no compressor" : ""));
        const std::size_t before = ui->messages().size();
        edit_data_test::when_edit_data_opens([&c](Form_utility_edit_control& dialog) {
            QLineEdit* box = edit_data_test::row_control(*dialog.qrEditControl, dialog.qrEditControl->Text_value, 3);
            ASSERT_NE(box, nullptr);
            box->setText(QString::fromStdString(c.increment));
            dialog.Command_done_Click();
        });
        ui->plan_save_file({c.file_chosen, folder.file("never.avi"), 1});
        if (c.reaches_compressor) {
            ui->plan_input("12");
            ui->plan_video_compression({false, ""});
        }
        form->menu_save_AVI->trigger();
        const std::vector<std::string> all = ui->messages();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.messages);
        EXPECT_FALSE(view3d::animation_capture().avi_recording);
        EXPECT_FALSE(fs::exists(folder.file("never.avi")));
        EXPECT_EQ(captions(), (std::vector<std::string>{"Delete", "Move", "Up", "Down"}));
        // The view on the screen still shows the model.
        EXPECT_LT(view3dtest::differing_pixels(view3dtest::on_screen(*form, *view), painted),
                  painted.width() * painted.height() / 200);
    }
}

// The view on the screen shows each frame of a rotation capture as it is
// written, and the view the capture leaves once it ends: the picture read back
// from the screen at a pause and after the end is the view painted at the same
// viewpoint without a recording.
TEST_F(AnimationOutputTest, TheScreenShowsTheFramesOfASaveToAviAndTheViewAfterIt) {
    const std::string avi = folder.file("watched.avi");
    start_capture_from_menu(avi, "12");
    ASSERT_TRUE(view3d::animation_capture().avi_recording) << testing::PrintToString(ui->messages());
    std::int32_t paused_at = 0;
    ASSERT_NO_FATAL_FAILURE(pause_after(4, paused_at));
    const QImage during = view3dtest::on_screen(*form, *view);
    const view3d::ViewRecord at_pause = view3d::current_view();
    ui->plan_input("0");  // no further pause
    form->Command_move_item[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::animation_capture().avi_recording; }, 30000));
    const QImage after = view3dtest::on_screen(*form, *view);
    EXPECT_EQ(probe(avi), expected_probe(12));

    view->paint_now();
    const QImage painted_after = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    view3d::current_view() = at_pause;
    view->paint_now();
    const QImage painted_during = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const int area = painted_after.width() * painted_after.height();
    // The capture turned the view between the two (the comparisons tell them apart).
    ASSERT_GT(view3dtest::differing_pixels(painted_during, painted_after), area / 100);
    EXPECT_LT(view3dtest::differing_pixels(during, painted_during), area / 200) << "at frame " << paused_at;
    // The copy stands where the view does: the same picture moved by one pixel
    // differs from it by far more than the screen does.
    for (const QPoint by : {QPoint(1, 0), QPoint(0, 1)}) {
        QImage moved(painted_during.size(), painted_during.format());
        moved.fill(Qt::black);
        for (int y = 0; y + by.y() < moved.height(); ++y)
            for (int x = 0; x + by.x() < moved.width(); ++x)
                moved.setPixel(x + by.x(), y + by.y(), painted_during.pixel(x, y));
        EXPECT_LT(view3dtest::differing_pixels(during, painted_during) * 4,
                  view3dtest::differing_pixels(moved, painted_during))
            << by.x() << "," << by.y();
    }
    EXPECT_LT(view3dtest::differing_pixels(after, painted_after), area / 200);
}

TEST_F(AnimationOutputTest, StopAnsweredNoGoesOnAndYesClosesAFileOfTheFramesWritten) {
    std::string avi;
    std::int32_t written = 0;
    ASSERT_NO_FATAL_FAILURE(start_paused_capture("stopped.avi", 0.05, avi, written));
    ui->plan_message_answer(platform::vbNo);
    form->Command_move_item[2]->click();
    EXPECT_TRUE(view3d::animation_capture().avi_recording);
    EXPECT_TRUE(view3d::animation_capture().capture_paused);
    ui->plan_message_answer(platform::vbYes);
    form->Command_move_item[2]->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::animation_capture().avi_recording; }, 20000));
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"Terminate the AVI capture?", "Terminate the AVI capture?",
                                                        "AVI export complete"}));
    EXPECT_EQ(probe(avi), expected_probe(written));
}

TEST_F(AnimationOutputTest, APausedCaptureEndedByAToolResetIsFinalisedAndReadable) {
    std::string avi;
    std::int32_t written = 0;
    ASSERT_NO_FATAL_FAILURE(start_paused_capture("reset.avi", 0.3, avi, written));
    const QImage paused = view3dtest::on_screen(*form, *view);
    // A standard view direction resets the tools, and with them the capture.
    form->menu_view_direction_Click(OpenGL::kTop);
    EXPECT_FALSE(view3d::animation_capture().avi_recording);
    EXPECT_FALSE(view3d::view_interaction().animating);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"AVI export complete"});
    EXPECT_EQ(probe(avi), expected_probe(written));
    // The screen shows the view from the top, not the capture's last frame.
    const QImage shown = view3dtest::on_screen(*form, *view);
    view->paint_now();
    const QImage painted = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(view3dtest::differing_pixels(shown, painted), painted.width() * painted.height() / 200);
    // The turned frame the capture held is gone from the screen too.
    EXPECT_GT(view3dtest::differing_pixels(shown, paused), painted.width() * painted.height() / 100);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Delete", "Move", "Up", "Down"}));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
    // Resume now acts on the tree again: no capture question.
    form->Command_move_item[0]->click();
    EXPECT_TRUE(ui->calls_of(platform::ScriptedUiServices::Kind::InputBox).empty());
}

TEST_F(AnimationOutputTest, AMovieRunShowsItsFramesAndRestoresTheViewWithoutAnExportMessage) {
    int applied = 0, restored = 0;
    view3d::AnimationHooks& hooks = view3d::animation_hooks();
    hooks.apply_movie_frame = [&applied] { ++applied; };
    hooks.restore_movie_view = [&restored] { ++restored; };
    // The texts the run writes to the viewer panels, kept as written: the
    // pointer's readout may rewrite the panels themselves once the run ends.
    std::map<int, std::string> written;
    const auto to_panels = hooks.viewer_panel;
    hooks.viewer_panel = [&written, to_panels](int panel, const std::string& text) {
        written[panel] = text;
        if (to_panels) to_panels(panel, text);
    };
    view3d::start_movie_run(12, 6);
    EXPECT_EQ(form->Command_animate->text(), "Stop");
    EXPECT_TRUE(view3d::view_interaction().animation_paused);
    EXPECT_FALSE(view->animating());
    // With no deferred repaint pending, the paint starts the run at once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->repaint_pending(); }, 5000));
    form->Form_Paint();
    EXPECT_FALSE(view3d::view_interaction().animation_paused);
    EXPECT_TRUE(view->animating());
    ASSERT_TRUE(QTest::qWaitFor([] { return !view3d::animation_capture().movie_playing; }, 20000));
    hooks.apply_movie_frame = nullptr;
    hooks.restore_movie_view = nullptr;
    hooks.viewer_panel = to_panels;
    EXPECT_EQ(applied, 12);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(written[1], "Frame 12 of 12");
    EXPECT_EQ(written[2], "Time: 2.000");
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_FALSE(view3d::view_interaction().animating);
}

TEST_F(AnimationOutputTest, TheAnimateButtonStartsAndStopsTheSpin) {
    spin_about_z(0.01);
    const auto before = view3d::current_view().Rotation;
    form->Command_animate->click();
    EXPECT_EQ(form->Command_animate->text(), "Stop");
    ASSERT_TRUE(QTest::qWaitFor([&before] { return view3d::current_view().Rotation != before; }, 5000));
    form->Command_animate->click();
    EXPECT_EQ(form->Command_animate->text(), "Animate");
    EXPECT_FALSE(view3d::view_interaction().animating);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->animating(); }, 10000));
    // Once stopped, the view turns no further.
    const auto stopped = view3d::current_view().Rotation;
    EXPECT_FALSE(QTest::qWaitFor([&stopped] { return view3d::current_view().Rotation != stopped; }, 200));
}

TEST_F(AnimationOutputTest, TheDeferredRepaintCoalescesRequestsIntoOnePaintAndWaitsWhileBusy) {
    // A quiet view: no repaint pending and no paint for 300 ms.
    const auto settle = [&] {
        QSignalSpy settling(view, &QOpenGLWidget::frameSwapped);
        return QTest::qWaitFor(
            [&] {
                if (view->repaint_pending() || !settling.empty()) {
                    settling.clear();
                    return false;
                }
                return !QTest::qWaitFor([&] { return view->repaint_pending() || !settling.empty(); }, 300);
            },
            20000);
    };
    QSignalSpy paints(view, &QOpenGLWidget::frameSwapped);
    int deferred = 0;
    // Five requests, each restarting the 100 ms count before it runs out. A
    // machine that holds the test up for longer than the count between two
    // requests lets the repaint run early, as it should: such a try is waited
    // out and made again, and the checks are made on a try that kept every
    // request within the count.
    constexpr qint64 kWithinCount = 80;
    bool kept_within = false;
    for (int attempt = 0; attempt < 5 && !kept_within; ++attempt) {
        ASSERT_TRUE(settle());
        paints.clear();
        deferred = view->deferred_repaint_count();
        QElapsedTimer since_request;
        qint64 longest = 0;
        for (int i = 0; i < 5; ++i) {
            if (i > 0) longest = std::max(longest, since_request.elapsed());
            view->request_repaint();
            since_request.start();
            form->Form_Paint();  // waits for the pending repaint
            QCoreApplication::processEvents();
        }
        const bool pending = view->repaint_pending();
        const qsizetype early_paints = paints.count();
        longest = std::max(longest, since_request.elapsed());
        if (longest >= kWithinCount) continue;
        kept_within = true;
        EXPECT_TRUE(pending);
        EXPECT_EQ(early_paints, 0) << "a paint request made while a repaint is pending waits for it";
    }
    ASSERT_TRUE(kept_within) << "every try was held up past the repaint's count";
    // One deferred repaint for the five requests, and its paint. (Frames the
    // window system asks for on its own may add to the count of swaps, so the
    // deferred repaints are what is counted exactly.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count() >= 1; }, 5000));
    EXPECT_FALSE(QTest::qWaitFor([&] { return view->deferred_repaint_count() > deferred + 1; }, 300));
    EXPECT_EQ(view->deferred_repaint_count(), deferred + 1);
    const int painted = static_cast<int>(paints.count());

    {
        program::BusyScope busy;
        view->request_repaint();
        EXPECT_FALSE(QTest::qWaitFor([&] { return view->deferred_repaint_count() != deferred + 1; }, 350));
        EXPECT_EQ(view->deferred_repaint_count(), deferred + 1);
        EXPECT_TRUE(view->repaint_pending());  // armed again while busy
    }
    // Once the operation is over the repaint runs and paints.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->deferred_repaint_count() == deferred + 2; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count() > painted; }, 5000));
    EXPECT_FALSE(QTest::qWaitFor([&] { return view->deferred_repaint_count() > deferred + 2; }, 300));
    EXPECT_EQ(view->deferred_repaint_count(), deferred + 2);
}

TEST_F(AnimationOutputTest, SnapshotsOfTheModelAreaAndOfTheWholeWindowAreReadByImageMagick) {
    testsupport::ScopedCurrentFolder here(folder.path());
    QTest::keyClick(view, Qt::Key_F5);                      // the model area, BMP
    QTest::keyClick(view, Qt::Key_F5, Qt::ShiftModifier);   // the whole window, BMP
    QTest::keyClick(view, Qt::Key_F6, Qt::ShiftModifier);   // the whole window, JPEG
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    const std::string model = folder.file("orvelle_001.bmp");
    const std::string whole = folder.file("orvelle_002.bmp");
    const std::string jpeg = folder.file("orvelle_001.jpg");
    for (const std::string& f : {model, whole, jpeg}) ASSERT_TRUE(fs::exists(f)) << f;
    for (const char* vpt : {"orvelle_001.vpt", "orvelle_002.vpt"}) EXPECT_TRUE(fs::exists(folder.file(vpt))) << vpt;
    const QString window_size = QString("%1 %2").arg(form->width()).arg(form->height());
    EXPECT_EQ(oracle::run("identify -format '%m %w %h' " + model).value_or(""),
              "BMP3 " + std::to_string(view->width()) + " " + std::to_string(view->height()));
    EXPECT_EQ(oracle::run("identify -format '%m %w %h' " + whole).value_or(""), "BMP3 " + window_size.toStdString());
    EXPECT_EQ(oracle::run("identify -format '%m %w %h' " + jpeg).value_or(""), "JPEG " + window_size.toStdString());
    EXPECT_EQ(panel(0), jpeg);
    // The model area is the view's part of the whole window, pixel for pixel.
    const QPoint at = view->mapTo(form.get(), QPoint(0, 0));
    const std::string crop = std::to_string(view->width()) + "x" + std::to_string(view->height()) + "+" +
                             std::to_string(at.x()) + "+" + std::to_string(at.y());
    const auto differing = oracle::run("compare -metric AE " + model + " '" + whole + "[" + crop + "]' null: 2>&1 || true");
    ASSERT_TRUE(differing.has_value());
    EXPECT_EQ(*differing, "0");
    // The whole window shows the menus and panels around the view: its left
    // column above the view is not the view's black.
    const QImage shot(QString::fromStdString(whole));
    EXPECT_TRUE(graphics_test::save_picture(shot, "view3d_whole_window_snapshot.png"));
    const QImage area(QString::fromStdString(model));
    const QPoint red_at = pixel_of(-10, -10);
    EXPECT_EQ(area.pixelColor(red_at), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(red_at + at), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(2, 2), QColor(0, 0, 0));
    // The JPEG's pixels are close to the bitmap's.
    const auto jpeg_error = oracle::run("compare -metric RMSE " + whole + " " + jpeg + " null: 2>&1 || true");
    ASSERT_TRUE(jpeg_error.has_value());
    const std::size_t open = jpeg_error->find('(');
    ASSERT_NE(open, std::string::npos) << *jpeg_error;
    EXPECT_LT(std::stod(jpeg_error->substr(open + 1)), 0.05) << *jpeg_error;
}

TEST_F(AnimationOutputTest, AReadOnlySnapshotFolderAsksForAnotherAndLeavesNoFile) {
    const fs::path locked = folder.path() / "locked";
    const fs::path also_locked = folder.path() / "also_locked";
    const fs::path open_folder = folder.path() / "open";
    for (const fs::path& p : {locked, also_locked, open_folder}) fs::create_directory(p);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(also_locked, fs::status(locked).permissions());
    EXPECT_TRUE(view3d::folder_is_read_only(locked.string()));
    EXPECT_FALSE(view3d::folder_is_read_only(open_folder.string()));
    // The super-user is judged as each folder's owner would be: another user's
    // folder that its owner may write is open, one marked read-only stays so.
    if (geteuid() == 0) {
        const fs::path others = folder.path() / "others";
        const fs::path others_locked = folder.path() / "others_locked";
        for (const fs::path& p : {others, others_locked}) {
            fs::create_directory(p);
            ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0) << p;
        }
        fs::permissions(others, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(others_locked, fs::status(locked).permissions());
        EXPECT_FALSE(view3d::folder_is_read_only(others.string()));
        EXPECT_TRUE(view3d::folder_is_read_only(others_locked.string()));
    }
    testsupport::ScopedCurrentFolder here(locked);

    // A chosen folder that is read-only too: refused, nothing written.
    std::string caption;
    std::string offered;
    const auto choose = [&caption, &offered](const fs::path& chosen) {
        edit_data_test::when_edit_data_opens([&caption, &offered, chosen](Form_utility_edit_control& dialog) {
            caption = dialog.windowTitle().toStdString();
            offered = dialog.Text_directory->text().toStdString();
            dialog.Text_directory->setText(QString::fromStdString(chosen.string()));
            dialog.Command_done_Click();
        });
    };
    choose(also_locked);
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"The screen snapshots cannot be saved in the current directory",
                                                        "The specified directory is read-only and cannot be used"}));
    EXPECT_EQ(caption, "Select the location in which the snapshots should be saved");
    EXPECT_EQ(offered, locked.string());
    EXPECT_TRUE(view->snapshot_folder.empty());
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_TRUE(fs::is_empty(also_locked));
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
    EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);

    // Cancel in the folder question: no snapshot, no folder kept, nothing more said.
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) { dialog.Command_cancel_Click(); });
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(ui->messages().size(), 3u);
    EXPECT_EQ(ui->messages().back(), "The screen snapshots cannot be saved in the current directory");
    EXPECT_TRUE(view->snapshot_folder.empty());
    EXPECT_TRUE(fs::is_empty(locked));

    // A writable folder is taken and kept for the next snapshots.
    choose(open_folder);
    QTest::keyClick(view, Qt::Key_F5);
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(view->snapshot_folder, open_folder.string() + "/");
    EXPECT_TRUE(fs::exists(open_folder / "orvelle_001.bmp"));
    EXPECT_TRUE(fs::exists(open_folder / "orvelle_002.bmp"));
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_EQ(ui->messages().size(), 4u);

    for (const fs::path& p : {locked, also_locked, open_folder}) fs::permissions(p, fs::perms::owner_all);
}

TEST_F(AnimationOutputTest, AnEnlargedPlanViewBitmapIsGeoreferencedForGdalAtItsOwnPixelSize) {
    view3d::view_rendering().perspective = false;
    view3d::world_display().WorldOrigin = {500000, 7000000, 0};
    view->paint_now();
    const std::string bmp = folder.file("plan_x3.bmp");
    ui->plan_save_file({true, bmp, 1});
    ui->plan_input("3");
    ASSERT_TRUE(form->menu_save_bmp_Click());
    const int nx = 3 * view->width(), ny = 3 * view->height();
    EXPECT_EQ(oracle::run("identify -format '%w %h' " + bmp).value_or(""), std::to_string(nx) + " " + std::to_string(ny));
    const auto info = oracle::run("gdalinfo " + bmp);
    ASSERT_TRUE(info.has_value());
    const double w = 2.0 * view3d::current_view().HalfWidth;
    const double h = 2.0 * view3d::current_view().HalfHeight;
    const std::size_t origin = info->find("Origin = (");
    const std::size_t size = info->find("Pixel Size = (");
    ASSERT_NE(origin, std::string::npos) << *info;
    ASSERT_NE(size, std::string::npos) << *info;
    double ox = 0, oy = 0, px = 0, py = 0;
    ASSERT_EQ(std::sscanf(info->c_str() + origin, "Origin = (%lf,%lf)", &ox, &oy), 2);
    ASSERT_EQ(std::sscanf(info->c_str() + size, "Pixel Size = (%lf,%lf)", &px, &py), 2);
    EXPECT_NEAR(ox, 500000 - w / 2, 1e-3);
    EXPECT_NEAR(oy, 7000000 + h / 2, 1e-3);
    EXPECT_NEAR(px, w / nx, 1e-5);
    EXPECT_NEAR(py, -h / ny, 1e-5);
    EXPECT_TRUE(fs::exists(folder.file("plan_x3.bmpw")));
    EXPECT_TRUE(fs::exists(folder.file("plan_x3.tab")));
    // Shrunk back to the view's size the enlarged image is the view's picture.
    const std::string small = folder.file("small.bmp");
    std::int32_t sx = 0, sy = 0;
    std::string error;
    {
        view3d::OpenGLView::CurrentScope scope(*view);
        std::int32_t hits = 0;
        OpenGL::PaintDisplay(hits);
        ASSERT_TRUE(OpenGL::save_view_bmp(view3d::view_rendering().viewport, small, sx, sy, error)) << error;
    }
    // One pixel of each 3 x 3 block (ImageMagick's point sampling).
    const std::string sampled = folder.file("sampled.bmp");
    ASSERT_TRUE(oracle::run("convert " + bmp + " -sample " + std::to_string(sx) + "x" + std::to_string(sy) + "! " +
                            sampled).has_value());
    const auto differing = oracle::run("compare -metric AE -fuzz 20% " + small + " " + sampled + " null: 2>&1 || true");
    ASSERT_TRUE(differing.has_value());
    EXPECT_LT(std::stod(*differing), 0.01 * sx * sy) << *differing;
}

TEST_F(AnimationOutputTest, ThePanelledWriterGivesTheImageOfTheEnlargedFramebufferPanelByPanel) {
    // A scale bar in the lower right corner: the panels draw their parts of one bar.
    view3d::ScaleBarSettings& bar = view3d::scale_bar_settings();
    bar.location = view3d::kScaleBarLowerRight;
    bar.bar_length = 5.0f;
    bar.bar_height = 2.0f;
    view->paint_now();
    const std::string panelled = folder.file("panelled.bmp");
    const std::string whole = folder.file("whole.bmp");
    std::int32_t nx = 0, ny = 0, wx = 0, wy = 0;
    std::string error;
    {
        view3d::OpenGLView::CurrentScope scope(*view);
        ASSERT_TRUE(OpenGL::save_panelled_view_bmp(3, panelled, nx, ny, error)) << error;
        ASSERT_TRUE(OpenGL::save_enlarged_view_bmp(3, whole, wx, wy, error)) << error;
    }
    EXPECT_EQ(OpenGL::output_panel().n, 1);  // later paints show the whole view again
    EXPECT_EQ(nx, 3 * view->width());
    EXPECT_EQ(ny, 3 * view->height());
    EXPECT_EQ(oracle::run("identify -format '%m %w %h' " + panelled).value_or(""),
              "BMP3 " + std::to_string(nx) + " " + std::to_string(ny));
    // Every panel in its place: ImageMagick finds the two images all but equal
    // (anti-aliasing aside, at most the squares' edges may differ).
    const auto differing = oracle::run("compare -metric AE -fuzz 10% " + whole + " " + panelled + " null: 2>&1 || true");
    ASSERT_TRUE(differing.has_value());
    EXPECT_LT(std::stod(*differing), 0.005 * nx * ny) << *differing;
    const QImage big(QString::fromStdString(panelled));
    EXPECT_TRUE(graphics_test::save_picture(big, "view3d_panelled_x3.png"));
    {
        // Each panel read from its own rows: the panels match the enlarged view far
        // more closely than that view moved down by one row matches itself.
        const QImage one = QImage(QString::fromStdString(whole)).convertToFormat(QImage::Format_RGB32);
        QImage lowered(one.size(), QImage::Format_RGB32);
        lowered.fill(Qt::black);
        for (int y = 0; y + 1 < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x) lowered.setPixel(x, y + 1, one.pixel(x, y));
        EXPECT_LT(view3dtest::differing_pixels(one, big.convertToFormat(QImage::Format_RGB32)) * 4,
                  view3dtest::differing_pixels(one, lowered));
    }
    for (const auto& [x, y, colour] : std::vector<std::tuple<double, double, QColor>>{
             {-10, -10, QColor(255, 0, 0)}, {10, -10, QColor(0, 255, 0)}, {-10, 10, QColor(0, 0, 255)},
             {10, 10, QColor(255, 255, 0)}, {0, 0, QColor(0, 0, 0)}}) {
        const QPoint p = pixel_of(x, y);
        EXPECT_EQ(big.pixelColor(3 * p.x() + 1, 3 * p.y() + 1), colour) << x << " " << y;
    }
    bar = view3d::ScaleBarSettings{};
    // Past the largest enlargement: refused with the limit, and no file.
    const std::int32_t largest = OpenGL::largest_panelled_enlargement(view->width(), view->height());
    {
        view3d::OpenGLView::CurrentScope scope(*view);
        EXPECT_FALSE(OpenGL::save_panelled_view_bmp(largest + 1, folder.file("huge.bmp"), nx, ny, error));
    }
    EXPECT_NE(error.find(std::to_string(largest)), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder.file("huge.bmp")));
}

TEST_F(AnimationOutputTest, SnapshotsBesideAModelAreNamedAfterItAndNumberedPerExtension) {
    const fs::path models = folder.path() / "models";
    fs::create_directory(models);
    for (const char* existing : {"3dmodel_001.bmp", "3dmodel_002.bmp"}) folder.write(std::string("models/") + existing, "x");
    std::string& model = modelfiles::model_file_state().current_model_path;
    const std::string saved = model;
    model = (models / "3dmodel.bin").string();
    QTest::keyClick(view, Qt::Key_F5);
    QTest::keyClick(view, Qt::Key_F6);
    model = saved;
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    for (const char* written : {"3dmodel_003.bmp", "3dmodel_003.vpt", "3dmodel_001.jpg", "3dmodel_001.vpt"})
        EXPECT_TRUE(fs::exists(models / written)) << written;
    EXPECT_EQ(testsupport::TempDir::read((models / "3dmodel_001.bmp").string()), "x");  // never overwritten
    EXPECT_EQ(oracle::run("identify -format '%m' " + (models / "3dmodel_001.jpg").string()).value_or(""), "JPEG");
    EXPECT_EQ(view->snapshot_folder, models.string() + "/");
}

// The display captured into a picture only (no file named): the model area is the
// view's size and shows the scene, the whole window is the window's size, and no
// file is made. Written, the picture is a JPEG for format 1 and a bitmap for any
// other format; a file that cannot be written is reported with its reason.
TEST_F(AnimationOutputTest, TheDisplayIsCapturedIntoAPictureOrAFileOfItsFormatAndAFailedWriteSaysWhy) {
    testsupport::ScopedCurrentFolder here(folder.path());
    const auto entries = [this] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder.path())) names.push_back(e.path().string());
        return names;
    };
    const std::vector<std::string> before = entries();
    QImage picture;
    ASSERT_TRUE(view->export_display(true, 0, "", &picture));
    EXPECT_EQ(picture.size(), view->size());
    EXPECT_EQ(picture.pixelColor(pixel_of(-10, -10)), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(pixel_of(10, 10)), QColor(255, 255, 0));
    ASSERT_TRUE(view->export_display(false, 1, "", &picture));
    EXPECT_EQ(picture.size(), form->size());
    EXPECT_EQ(entries(), before);
    struct Case {
        std::int32_t format;
        std::string name, magick;
    };
    for (const Case& c : {Case{0, "zero.bmp", "BMP3"}, Case{1, "one.jpg", "JPEG"}, Case{2, "two.bmp", "BMP3"}}) {
        EXPECT_TRUE(view->export_display(true, c.format, folder.file(c.name), nullptr)) << c.format;
        EXPECT_EQ(oracle::run("identify -format '%m %w %h' " + folder.file(c.name)).value_or(""),
                  c.magick + " " + std::to_string(view->width()) + " " + std::to_string(view->height()))
            << c.format;
    }
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    const std::string missing = folder.file("no/such/folder/shot.bmp");
    EXPECT_FALSE(view->export_display(true, 0, missing, &picture));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while exporting the display: ", 0), 0u) << ui->messages()[0];
    EXPECT_GT(ui->messages()[0].size(), std::string("An error occurred while exporting the display: ").size());
    EXPECT_FALSE(fs::exists(missing));
    // A folder that does not exist, or a file, is not a read-only folder.
    EXPECT_FALSE(view3d::folder_is_read_only(folder.file("no/such/folder")));
    EXPECT_FALSE(view3d::folder_is_read_only(folder.file("zero.bmp")));
    EXPECT_FALSE(view3d::folder_is_read_only(""));
}

// The bitmap of a picture: the 14- and 40-byte headers, then the rows from the
// bottom up in blue, green, red, each padded with zeros to a multiple of 4
// bytes: 101 pixels give rows of 304 bytes, 100 pixels rows of 300.
TEST(SnapshotBitmap, HeadersAndPaddedRowsBottomUpInBlueGreenRed) {
    struct Case {
        int width, height;
        std::uint32_t row;
    };
    for (const Case& c : {Case{101, 3, 304}, Case{100, 2, 300}, Case{1, 1, 4}, Case{2, 4, 8}, Case{3, 2, 12}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        QImage image(c.width, c.height, QImage::Format_RGB32);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) image.setPixelColor(x, y, QColor(x % 256, (7 * y + 3) % 256, (x + 11 * y) % 256));
        const std::vector<std::uint8_t> bmp = view3d::bmp24_of(image);
        const std::uint32_t image_size = c.row * static_cast<std::uint32_t>(c.height);
        ASSERT_EQ(bmp.size(), 54u + image_size);
        const auto u16 = [&bmp](std::size_t at) { return static_cast<std::uint32_t>(bmp[at] | bmp[at + 1] << 8); };
        const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(u32(2), 54u + image_size);
        EXPECT_EQ(u32(6), 0u);
        EXPECT_EQ(u32(10), 54u);
        EXPECT_EQ(u32(14), 40u);
        EXPECT_EQ(u32(18), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(u32(22), static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(u16(26), 1u);
        EXPECT_EQ(u16(28), 24u);
        EXPECT_EQ(u32(30), 0u);
        EXPECT_EQ(u32(34), image_size);
        EXPECT_EQ(u32(38), 2952u);
        EXPECT_EQ(u32(42), 2952u);
        EXPECT_EQ(u32(46), 0u);
        EXPECT_EQ(u32(50), 0u);
        for (int y = 0; y < c.height; ++y) {
            const std::size_t row = 54 + static_cast<std::size_t>(c.height - 1 - y) * c.row;
            for (int x = 0; x < c.width; ++x) {
                const QColor want = image.pixelColor(x, y);
                const std::size_t at = row + 3 * static_cast<std::size_t>(x);
                ASSERT_EQ(bmp[at], want.blue()) << x << "," << y;
                ASSERT_EQ(bmp[at + 1], want.green()) << x << "," << y;
                ASSERT_EQ(bmp[at + 2], want.red()) << x << "," << y;
            }
            for (std::size_t p = 3 * static_cast<std::size_t>(c.width); p < c.row; ++p) EXPECT_EQ(bmp[row + p], 0) << y;
        }
    }
}

} // namespace
