#pragma once
// The program's start: what main() runs before and after it makes the
// QApplication, so that tests run the same start-up in their own process.
//
//   prepare_process()   the default OpenGL surface format and shared contexts
//                       (before the QApplication exists)
//   start_program()     the user-interface services, the application's name, the screen metrics, the program's folders, the
//                       settings tree and the debug trace;
//                       then the main window and its Load handler with the
//                       command line
#include <memory>
#include <string>

class frmOpenGL;

namespace mainwindow {

inline constexpr const char* kApplicationName = "Orvelle";

void prepare_process();

// The process's command line as one text: the arguments after the program's own
// name, joined by single blanks.
std::string command_line_of(int argc, char** argv);

// The model path of a command line: quotes become blanks, the text is trimmed, and
// a leading "DEBUG" in any case sets `debug` and is removed.
std::string model_path_of_command_line(const std::string& command_line, bool& debug);

enum class UiChoice { InstallQtDialogs, KeepInstalled };

// Starts the program with `command_line`; with UiChoice::KeepInstalled the user-
// interface services already installed (a test's scripted ones) stay in force.
std::unique_ptr<frmOpenGL> start_program(const std::string& command_line,
                                         UiChoice ui = UiChoice::InstallQtDialogs);

} // namespace mainwindow
