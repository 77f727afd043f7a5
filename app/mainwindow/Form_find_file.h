#pragma once
// Form_find_file ("Check File Path"): the support window that shows the current
// and program folders, finds one file on the search path with its version, and
// writes a report of the program's version, the numeric library's version and
// where the libraries the program depends on lie, their sizes and whether the
// process has them loaded, then the libraries loaded in the process.
//
// The window only looks: it loads no library to test it (a library is reported
// loaded when the process already holds it, else present or missing) and creates
// no folder. File versions are not kept in this system's libraries: they show as
// "N/A". The process's libraries come from /proc/self/maps.
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

class Form_find_file final : public QDialog {
    Q_OBJECT

public:
    explicit Form_find_file(QWidget* parent = nullptr);

    // Kinds of the checked files: a library of the program, or a file looked for on PATH.
    enum class Kind { Library, Path };
    struct CheckedFile {
        const char* name;
        Kind kind;
    };
    // The checked files in report order; a group starts after each nullptr name.
    static const std::vector<CheckedFile>& checked_files();

    // The PATH folders, each ending in '/'; read the first time a search needs them.
    const std::vector<std::string>& path_folders();
    // Full path of the first PATH folder holding `name`; "" when none.
    std::string VBFindFileInPath(const std::string& name);
    // The numeric library's search, else VBFindFileInPath.
    std::string find_file_in_path(const std::string& name);
    // The program's folder, then the PATH folders, then the system library folders.
    std::string VBFindDLL(const std::string& name);
    // Libraries the process has loaded (full paths, in load order, without repeats).
    static std::vector<std::string> loaded_modules();
    // The report text, lines separated by CR.
    std::string report_system_files();

    void Command_find_file_in_path_Click(int index);
    void Command_copy_text_Click();

    QLineEdit* Text_CWD = nullptr;
    QLineEdit* Text_app_folder = nullptr;
    QLineEdit* Text_file_name = nullptr;
    QLineEdit* Text_file_path = nullptr;
    QLineEdit* Text_version = nullptr;
    QTextEdit* RichText_file_path = nullptr;
    QListWidget* List_DLL = nullptr;
    std::array<QPushButton*, 2> Command_find_file_in_path{};
    QPushButton* Command_copy_text = nullptr;
    QPushButton* Command_done = nullptr;

private:
    bool path_read_ = false;
    std::vector<std::string> path_folders_;
};
