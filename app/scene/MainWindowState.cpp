/*
 * Holds the process's single ShellState, built on the first call and handed out by reference, so a
 * value written by one caller is seen by the next. The text helpers beside it read none of that
 * state.
 */
#include "app/scene/MainWindowState.h"

#include <cstdio>
#include <ctime>

#include "base/BasicNumbers.h"
#include "platform/ProgramFile.h"

namespace mainwindow {

ShellState& shell_state() {
    static ShellState s;
    return s;
}

// Assigns into the same object, so references taken earlier stay valid.
void reset_shell_state() { shell_state() = ShellState{}; }

std::string version_text() {
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision);
}

std::string trace_date_time() {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900: 11 and 126 print as Dec and 2026.
    std::snprintf(text, sizeof text, "%02d-%s-%04d %02d:%02d", local.tm_mday, kMonths[local.tm_mon],
                  local.tm_year + 1900, local.tm_hour, local.tm_min);
    return text;
}

bool standalone_identity() {
    return base::UCase(platform::program_base_name()).find("ORVELLE") != std::string::npos;
}

} // namespace mainwindow
