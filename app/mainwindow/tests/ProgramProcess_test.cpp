// The built program run as the user runs it: a separate process on the test's
// display with a model file on its command line. Its window is found by its title
// with xwininfo, raised and photographed from the X server by this test (a plain
// image read of the window, no server grab: a grab while the program is still
// making its OpenGL context would hold both programs); the view must show the
// model.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <regex>
#include <thread>

#include "app/graphics/tests/TestPictures.h"
#include "app/mainwindow/tests/MainWindowTestSupport.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "testsupport/OracleCommand.h"

extern char** environ;

namespace {

using namespace mainwindow_test;
using namespace std::chrono_literals;

// A child process ended with its process group at the end of the scope.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid_, argv[0], nullptr, &attributes, argv.data(), environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
    }
    ~ChildProcess() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    pid_t pid() const { return pid_; }
    bool running() const {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
};

// The id of the top-level window titled exactly `title`, or "".
std::string window_titled(const std::string& title) {
    const auto tree = oracle::run("xwininfo -root -tree 2>/dev/null");
    if (!tree) return {};
    for (const std::string& line : oracle::lines_of(*tree)) {
        const std::size_t quote = line.find('"');
        if (quote == std::string::npos || line.compare(quote + 1, title.size() + 1, title + "\"") != 0) continue;
        std::smatch id;
        if (std::regex_search(line, id, std::regex("0x[0-9a-fA-F]+"))) return id.str();
    }
    return {};
}

TEST(ProgramProcess, StartsWithTheModelOfItsCommandLineTitledAndPainted) {
    ASSERT_TRUE(oracle::program_exists("/usr/bin/xwininfo"));
    testsupport::TempConfigHome settings;
    testsupport::TempDir data;
    const std::string model = data.write("model.bin", modelfixture::write(modelfixture::sample_model()));
    const std::string program = std::string(ORVELLE_BIN_DIR) + "/orvelle";
    ChildProcess child({program, model});
    ASSERT_GT(child.pid(), 0);

    std::string id;
    for (int i = 0; i < 900 && id.empty() && child.running(); ++i) {
        std::this_thread::sleep_for(100ms);
        id = window_titled("Model Viewer : model.bin");
    }
    ASSERT_FALSE(id.empty()) << "no window titled \"Model Viewer : model.bin\"";

    // The view, left of the tree panel, shows the model once the program has painted it.
    const std::string shot = graphics_test::picture_path("orvelle_process_model.png");
    PictureContent content;
    QImage picture;
    // A loaded machine can take many seconds to start the program and paint, and
    // the sanitized build several times as long: up to three minutes. A picture taken while the first paint is under way holds only part
    // of the model: wait for as much as the check below asks.
    constexpr int kDrawnPixels = 100;
    for (int attempt = 0; attempt < 360 && content.drawn <= kDrawnPixels; ++attempt) {
        std::this_thread::sleep_for(500ms);
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        // The window may be made again once its view's GL surface joins it (a
        // new id, the old one gone): look it up afresh before each picture.
        if (std::string now = window_titled("Model Viewer : model.bin"); !now.empty()) id = now;
        // Other tests' windows share the display at the same place: raise the
        // program's window first, since a covered part of a window reads back black.
        const WId window = static_cast<WId>(std::stoull(id, nullptr, 16));
        if (const std::unique_ptr<QWindow> foreign{QWindow::fromWinId(window)}) {
            foreign->raise();
            QGuiApplication::sync();
        }
        picture = screen->grabWindow(window).toImage();
        if (picture.isNull()) continue;
        picture.save(QString::fromStdString(shot));
        const QImage view = picture.copy(0, picture.height() / 8, picture.width() / 2, picture.height() * 3 / 4);
        content = picture_content(view, qRgb(0, 0, 0));
    }
    EXPECT_GT(content.drawn, kDrawnPixels) << "the view stays blank; picture in " << shot;
    EXPECT_TRUE(child.running());
}

} // namespace
