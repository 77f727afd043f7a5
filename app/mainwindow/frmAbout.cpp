/*
 * Builds a small white dialog with title, version and two buttons, and on request looks up and
 * starts a system-information program. StartSysInfo asks GetKeyValue for the program's path, then
 * for a folder to search, and shows a message box when it has nothing to start or the start fails.
 */
#include "app/mainwindow/frmAbout.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "app/scene/MainWindowState.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"

namespace {

constexpr const char* kUnavailable = "System Information Is Unavailable At This Time";
constexpr const char* kMsinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kMsinfoLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

QFont label_font(double points) {
    QFont font("Arial");
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAbout");
    setWindowTitle("About Orvelle");
    // Done before the dialog is first shown, since Qt hides a visible widget whose window flags
    // change.
    setWindowFlags(windowFlags() & ~Qt::WindowMinMaxButtonsHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);

    lblTitle = new QLabel(QString::fromStdString(platform::program_title()), this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setFont(label_font(13.5));
    lblVersion = new QLabel(QString::fromStdString(version_caption()), this);
    lblVersion->setObjectName("lblVersion");
    lblVersion->setFont(label_font(8.5));
    Command_SystemInfo = new QPushButton("System Info ...", this);
    Command_Done = new QPushButton("Done", this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblVersion);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command_SystemInfo);
    buttons->addWidget(Command_Done);
    layout->addLayout(buttons);

    connect(Command_SystemInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
    connect(Command_Done, &QPushButton::clicked, this, &QDialog::accept);
}

std::string frmAbout::version_caption() { return "Version " + mainwindow::version_text(); }

bool frmAbout::GetKeyValue(Module_API_utilities::RegistryRoot root, const std::string& key,
                           const std::string& value_name, std::string& value) {
    value.clear();
    // Other roots fail here, before the store is opened. StartSysInfo asks only under
    // HKEY_LOCAL_MACHINE, so both its lookups end here and it shows the message.
    if (root != Module_API_utilities::HKEY_CURRENT_USER) return false;
    const platform::SettingsStore store;
    std::string path = key;
    // One leading backslash is dropped, so \Software\X and Software\X name the same key.
    if (!path.empty() && path.front() == '\\') path.erase(0, 1);
    const std::optional<std::string> read = store.read_value(path, value_name);
    // An absent value is a failure, but a stored empty text returns true with an empty value.
    if (!read) return false;
    value = *read;
    return true;
}

void frmAbout::StartSysInfo() {
    using Module_API_utilities::HKEY_LOCAL_MACHINE;
    std::string program;
    if (!GetKeyValue(HKEY_LOCAL_MACHINE, kMsinfoKey, "PATH", program)) {
        std::string folder;
        // This value names only a folder, so the file name is added and the result counts only if
        // that file exists.
        if (GetKeyValue(HKEY_LOCAL_MACHINE, kMsinfoLocationKey, "MSINFO", folder) &&
            std::filesystem::exists(folder + "/MSINFO32.EXE"))
            program = folder + "/MSINFO32.EXE";
    }
    // The empty test comes first so that no start is tried without a name; the separate, empty
    // argument list keeps a path with blanks in one piece.
    if (program.empty() || !QProcess::startDetached(QString::fromStdString(program), {}))
        platform::ui().message_box(kUnavailable, platform::vbOKOnly, "");
}
