// The main program: the process started again with its heap on huge pages, the
// process prepared for OpenGL, the Qt application, then the start-up of the main
// window with the command line.
#include <QApplication>

#include "app/mainwindow/OrvelleStartup.h"
#include "app/mainwindow/frmOpenGL.h"
#include "platform/HugePageHeap.h"

int main(int argc, char** argv) {
    platform::restart_with_huge_page_heap(argv);
    mainwindow::prepare_process();
    QApplication app(argc, argv);
    const auto window = mainwindow::start_program(mainwindow::command_line_of(argc, argv));
    return app.exec();
}
