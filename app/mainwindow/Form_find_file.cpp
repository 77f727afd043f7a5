/*
 * Looks up files on disk for support purposes, either one name typed by the user or the fixed list
 * of libraries in checked_files. A typed name goes through find_file_in_path, a library name
 * through VBFindDLL, and both fall back to the PATH folders, which are read once and kept.
 * report_system_files joins the search results with the list from loaded_modules into one
 * CR-separated text, which the button handler turns into lines for the text box. The searches can
 * throw file system errors, which the report and the button handler catch and show as a message.
 */
#include "app/mainwindow/Form_find_file.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/foundation/Module_DLL_QORdistWin.h"
#include "app/scene/MainWindowState.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "quantrel.h"
#include "platform/ProgramFile.h"
#include "platform/UiServices.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLocateError = "An error occurred while locating the file: ";
constexpr char kCR = '\r';
// Searched in this order. Each entry ends in '/' because the file name is appended directly.
constexpr const char* kSystemLibraryFolders[] = {"/usr/local/lib/", "/usr/lib/x86_64-linux-gnu/", "/usr/lib/",
                                                 "/lib/x86_64-linux-gnu/"};

std::string file_name_of(const std::string& path) { return fs::path(path).filename().string(); }

} // namespace

const std::vector<Form_find_file::CheckedFile>& Form_find_file::checked_files() {
    // Built on the first call and shared afterwards. The order here is the order of the report,
    // and a nullptr name prints as an empty line between groups, so code that walks the list must
    // test the name before using it.
    static const std::vector<CheckedFile> files = {
        {"Quantrel.dll", Kind::Library},     {"libtessaly.so", Kind::Library},
        {"libpennaro.so", Kind::Library},    {"libbranwick.so", Kind::Library},
        {"libstretton.so", Kind::Library},   {nullptr, Kind::Library},
        {"libQt6Core.so.6", Kind::Library},  {"libQt6Gui.so.6", Kind::Library},
        {"libQt6Widgets.so.6", Kind::Library}, {"libQt6OpenGL.so.6", Kind::Library},
        {"libQt6OpenGLWidgets.so.6", Kind::Library}, {nullptr, Kind::Library},
        {"libGL.so.1", Kind::Library},       {"libGLU.so.1", Kind::Library},
        {"libfreeimage.so.3", Kind::Library}, {"libz.so.1", Kind::Library},
        {nullptr, Kind::Library},
        {"libgomp.so.1", Kind::Library},     {"libstdc++.so.6", Kind::Library},
        {"libm.so.6", Kind::Library},
    };
    return files;
}

Form_find_file::Form_find_file(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_find_file");
    setWindowTitle("Check File Path");
    Text_CWD = new QLineEdit(this);
    Text_app_folder = new QLineEdit(this);
    Text_file_name = new QLineEdit(this);
    Text_file_path = new QLineEdit(this);
    Text_version = new QLineEdit(this);
    RichText_file_path = new QTextEdit(this);
    RichText_file_path->setReadOnly(true);
    // Stays hidden; report_system_files fills it with the loaded modules and reads them back for
    // the report.
    List_DLL = new QListWidget(this);
    List_DLL->hide();
    Command_find_file_in_path[0] = new QPushButton("Check if File is in PATH", this);
    Command_find_file_in_path[1] = new QPushButton("Check Kestova Files", this);
    Command_copy_text = new QPushButton("Copy Text", this);
    Command_done = new QPushButton("Done", this);

    auto* fields = new QFormLayout;
    fields->addRow("CWD", Text_CWD);
    fields->addRow("App folder", Text_app_folder);
    fields->addRow("File Name", Text_file_name);
    fields->addRow(QString(), Command_find_file_in_path[0]);
    fields->addRow("Path", Text_file_path);
    fields->addRow("Version", Text_version);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command_find_file_in_path[1]);
    buttons->addWidget(Command_copy_text);
    buttons->addStretch(1);
    buttons->addWidget(Command_done);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(RichText_file_path, 1);
    resize(760, 560);

    // The index is captured by value, as the loop variable is gone by the time a button is
    // clicked. Index 0 searches for the typed name and index 1 writes the report.
    for (int i = 0; i < 2; ++i)
        connect(Command_find_file_in_path[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Command_find_file_in_path_Click(i); });
    connect(Command_copy_text, &QPushButton::clicked, this, &Form_find_file::Command_copy_text_Click);
    connect(Command_done, &QPushButton::clicked, this, &QDialog::accept);

    // With the error code, a current folder that can't be read gives an empty field instead of an
    // exception from the constructor.
    std::error_code error;
    Text_CWD->setText(QString::fromStdString(fs::current_path(error).string()));
    Text_app_folder->setText(QString::fromStdString(Module_API_utilities::get_program_folder()));
}

const std::vector<std::string>& Form_find_file::path_folders() {
    if (!path_read_) {
        // Set before reading, so that an undefined or empty PATH is reported once and not again at
        // each search; later calls just return the empty list.
        path_read_ = true;
        const char* path = std::getenv("PATH");
        std::istringstream folders(path ? path : "");
        // Empty entries are dropped and a missing final '/' is added, so callers can join folder
        // and name directly: "/usr/bin::/opt/x/" becomes "/usr/bin/" and "/opt/x/".
        for (std::string folder; std::getline(folders, folder, ':');) {
            if (folder.empty()) continue;
            if (folder.back() != '/') folder += '/';
            path_folders_.push_back(folder);
        }
        if (path_folders_.empty()) platform::ui().message_box("The path is undefined", platform::vbOKOnly, "");
    }
    return path_folders_;
}

std::string Form_find_file::VBFindFileInPath(const std::string& name) {
    // A folder that has the wanted name is passed over, and the search goes on to the next PATH
    // entry. This form of is_regular_file returns false for a missing file but throws on other
    // errors, such as a folder that may not be searched.
    for (const std::string& folder : path_folders())
        if (fs::is_regular_file(folder + name)) return folder + name;
    return {};
}

std::string Form_find_file::find_file_in_path(const std::string& name) {
    // FINDFILEINPATH writes into a buffer supplied by the caller, with both lengths passed as
    // numbers and no terminator relied on. The blanks only reserve 256 characters; the returned
    // length says how many of them are the path, and zero or less leads to the PATH search.
    std::string result(256, ' ');
    const std::int32_t length = FINDFILEINPATH(name.data(), static_cast<std::int32_t>(name.size()), result.data(),
                                               static_cast<std::int32_t>(result.size()));
    if (length > 0) return result.substr(0, static_cast<std::size_t>(length));
    return VBFindFileInPath(name);
}

// Searches for the name that linux_library_name gives, not the one passed in. The order is the
// install folders, then the system library folders, then PATH, and the first hit wins, so a copy
// in an install folder hides a system one.
std::string Form_find_file::VBFindDLL(const std::string& name) {
    const std::string file = Module_DLL_QORdistWin::linux_library_name(name);
    const std::string found = Module_DLL_QORdistWin::find_file_in_install_folders(file);
    if (!found.empty()) return found;
    for (const char* folder : kSystemLibraryFolders)
        if (fs::exists(std::string(folder) + file)) return std::string(folder) + file;
    return VBFindFileInPath(file);
}

std::vector<std::string> Form_find_file::loaded_modules() {
    std::vector<std::string> modules;
    std::ifstream maps("/proc/self/maps");
    // Each line of the maps file describes one mapped range, with the path, if it has one, at the
    // end. Cutting at the first '/' therefore yields the whole path, and ranges without a file are
    // skipped. A library usually has several ranges, hence the test for repeats.
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") == std::string::npos) continue;
        if (std::find(modules.begin(), modules.end(), path) == modules.end()) modules.push_back(path);
    }
    return modules;
}

std::string Form_find_file::report_system_files() {
    std::string report = "System files for " + platform::program_base_name() + " Version " + mainwindow::version_text() +
                         " Date: " + QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss").toStdString() + kCR;
    report += kCR + std::string("App Location ") + Module_API_utilities::get_program_folder();
    // The zeros matter: if QOR_DLL_VERSION leaves bits untouched, the report says the version was
    // not found.
    std::int32_t bits = 0, major = 0, minor = 0;
    QOR_DLL_VERSION(&bits, &major, &minor);
    if (bits < 1)
        report += kCR + std::string("QOR DLL version not found. You need to install the latest version.");
    else
        report += kCR + std::string("QOR DLL version ") + std::to_string(major) + "." + std::to_string(minor);
    report += std::string(1, kCR) + kCR;

    const std::vector<std::string> loaded = loaded_modules();
    // A library is loaded when a module of its name is, or of its name with a
    // version after it: "libQt6Core.so.6" is loaded as its real file
    // "libQt6Core.so.6.4.2".
    const auto is_loaded = [&loaded](const std::string& file) {
        for (const std::string& module : loaded) {
            const std::string name = file_name_of(module);
            // The added "." keeps the match to whole version parts: "libm.so.6" matches
            // "libm.so.6.1" but not "libm.so.60".
            if (name == file || name.rfind(file + ".", 0) == 0) return true;
        }
        return false;
    };
    // Declared outside the try block so that the message can name the file being looked up when
    // the exception came.
    std::string current;
    try {
        for (const CheckedFile& checked : checked_files()) {
            if (!checked.name) {
                report += kCR;
                continue;
            }
            current = checked.name;
            const std::string file = Module_DLL_QORdistWin::linux_library_name(checked.name);
            const std::string path =
                checked.kind == Kind::Library ? VBFindDLL(checked.name) : find_file_in_path(checked.name);
            if (path.empty()) {
                report += kCR + std::string("    ") + checked.name + " File not found";
                continue;
            }
            std::error_code error;
            // On failure file_size returns the largest possible number, so the error code is
            // tested below and 0 is printed instead.
            const auto size = fs::file_size(path, error);
            const std::string state = is_loaded(file) ? " DLL is loaded" : " DLL is not loaded";
            report += kCR + std::string(checked.name) + "    Path:  " + path + " Version:  N/A" +
                      " Size:  " + std::to_string(error ? 0 : size) + state;
        }
    } catch (const std::exception& e) {
        platform::ui().message_box(kLocateError + current + " " + e.what(), platform::vbOKOnly, "");
        // Returns what has been gathered so far; the module list below is then left out.
        return report;
    }

    List_DLL->clear();
    for (const std::string& module : loaded) List_DLL->addItem(QString::fromStdString(module));
    if (List_DLL->count() > 0) {
        report += std::string(1, kCR) + kCR + "Program Modules for " + platform::program_base_name() + kCR;
        for (int i = 0; i < List_DLL->count(); ++i) report += kCR + List_DLL->item(i)->text().toStdString();
    }
    return report;
}

void Form_find_file::Command_find_file_in_path_Click(int index) {
    if (index == 0) {
        // Cleared first, so a failed search can't leave the previous file's path on show.
        Text_file_path->clear();
        Text_version->clear();
        try {
            const std::string name = Text_file_name->text().trimmed().toStdString();
            if (name.empty()) return;
            const std::string path = find_file_in_path(name);
            if (!path.empty()) Text_file_path->setText(QString::fromStdString(path));
        } catch (const std::exception& e) {
            platform::ui().message_box(kLocateError + std::string(e.what()), platform::vbOKOnly, "");
        }
        return;
    }
    QString text = QString::fromStdString(report_system_files());
    // The report separates its lines with CR alone; the box gets line feeds, and Copy Text takes
    // its text from the box.
    text.replace('\r', '\n');
    RichText_file_path->setPlainText(text);
}

void Form_find_file::Command_copy_text_Click() {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(RichText_file_path->toPlainText());
}
