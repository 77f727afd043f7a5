// The stereo choice offered while the program starts: the button clicked goes to
// the view's stereo settings, and the view's own check reports a display without
// stereo buffers, once.
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "app/mainwindow/tests/MainWindowTestSupport.h"

namespace {

using namespace mainwindow_test;

class StartInStereo : public StartedProgramTest {
protected:
    // Clicks the start button named `name` as soon as the start-up shows it (the
    // start-up lets the message loop run while it waits for the choice).
    void click_when_shown(const QString& name) {
        clicked = false;
        ui->during_process_events = [this, name] {
            if (clicked) return;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* button = top->findChild<QPushButton*>(name);
                if (button != nullptr && button->isVisible()) {
                    clicked = true;
                    button->click();
                    return;
                }
            }
        };
    }
    bool clicked = false;
};

TEST_F(StartInStereo, TheChoiceReachesTheViewAndAMonoDisplayIsReportedOnce) {
    struct Case {
        const char* button;
        bool stereo;
        std::vector<std::string> messages;
    };
    for (const Case& c : {Case{"Command_start_stereo_1", true, {"Stereo display mode could not be enabled"}},
                          Case{"Command_start_stereo_0", false, {}}}) {
        SCOPED_TRACE(c.button);
        const std::size_t before = ui->messages().size();
        click_when_shown(c.button);
        start("");
        EXPECT_TRUE(clicked);
        auto* view = dynamic_cast<view3d::OpenGLView*>(window->view_widget);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->opengl_ready(); }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(view3d::stereo_settings().start_in_stereo, c.stereo);
        // Mesa offers no quad-buffer stereo: the view runs in mono.
        EXPECT_FALSE(view3d::view_rendering().hardware_stereo);
        EXPECT_FALSE(view3d::stereo_settings().stereo_on);
        const std::vector<std::string> all = ui->messages();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.messages);
        ui->during_process_events = nullptr;
        close();
        fresh_process_state();
    }
}

} // namespace
