#pragma once
// frmAbout: the modal about box of Help > About: the program's title and version,
// and a button that starts the system-information program named in the machine's
// registry. This system keeps no machine-wide registry, so the values are looked
// for only where the program's settings store can read them (read access only);
// none found shows "System Information Is Unavailable At This Time".
#include <QDialog>

#include <cstdint>
#include <string>

#include "common/foundation/Module_API_utilities.h"

class QLabel;
class QPushButton;

class frmAbout final : public QDialog {
    Q_OBJECT

public:
    explicit frmAbout(QWidget* parent = nullptr);

    // "Version " and major.minor.revision.
    static std::string version_caption();
    // Reads a string value `value_name` of `key` under `root` into `value`; false
    // (value emptied) when it cannot be read. Only keys of the current user's
    // store can be read here.
    static bool GetKeyValue(Module_API_utilities::RegistryRoot root, const std::string& key,
                            const std::string& value_name, std::string& value);
    // Starts the system-information program, or says it is unavailable.
    void StartSysInfo();

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QPushButton* Command_SystemInfo = nullptr;
    QPushButton* Command_Done = nullptr;
};
