// GoogleTest main for programs whose tests create widgets or OpenGL contexts:
// the OpenGL defaults are set and the QApplication exists before the first test,
// so every context has the program's surface format and shares its lists.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/OpenGLDefaults.h"

int main(int argc, char** argv) {
    platform::prepare_opengl_defaults();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
