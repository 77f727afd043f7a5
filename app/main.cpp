// The main program: Qt application set-up, then the main window.
#include <QApplication>

#include "app/graphics/IsosurfaceConstructor.h"
#include "app/mainwindow/frmOpenGL.h"
#include "platform/OpenGLDefaults.h"

namespace {
// The smallest main-window size, 12720 x 9885 twips at 15 twips per pixel.
constexpr int kMinimumWidthPixels = 12720 / 15;
constexpr int kMinimumHeightPixels = 9885 / 15;
} // namespace

int main(int argc, char** argv) {
    // One context per view, all sharing display lists and textures.
    platform::prepare_opengl_defaults();
    QApplication app(argc, argv);
    // The program's title: message boxes that name no title of their own, the
    // shared modules' included, carry it.
    QCoreApplication::setApplicationName(QStringLiteral("Orvelle"));
    // The outside components the program creates by name.
    graphics::register_isosurface_constructor();

    frmOpenGL window;
    window.resize(kMinimumWidthPixels, kMinimumHeightPixels);
    window.show();
    return app.exec();
}
