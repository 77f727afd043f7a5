#include "app/mainwindow/Kestrin_Init.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Module_DLL_QORdistWin.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "app/foundation/Module_debug.h"
#include "app/scene/MainWindowState.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/ProgramState.h"

namespace Kestrin {

namespace {

constexpr std::size_t kUserNameBuffer = 257;
constexpr std::size_t kComputerNameBuffer = 32;

void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

// Cut at the first NUL, at most `limit` - 1 characters, trimmed.
std::string cut_and_trim(const std::string& text, std::size_t limit) {
    std::string cut = text.substr(0, text.find('\0'));
    if (cut.size() > limit - 1) cut.resize(limit - 1);
    return base::Trim(cut);
}

} // namespace

State& state() {
    static State s;
    return s;
}

void reset_state() {
    State& s = state();
    s.initialised = 0;
    s.user_name.clear();
    s.logical_pixels_per_inch = 96;
    s.screen_font_count = 0;
}

std::string system_user_name() {
    std::string name;
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) name = entry->pw_name;
    if (name.empty())
        if (const char* user = std::getenv("USER")) name = user;
    return cut_and_trim(name, kUserNameBuffer);
}

std::string system_computer_name() {
    std::array<char, 256> buffer{};
    if (gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    return cut_and_trim(std::string(buffer.data()), kComputerNameBuffer);
}

} // namespace Kestrin

void Kestrin_Init(std::int32_t& status) {
    Kestrin::State& s = Kestrin::state();
    Kestrin::trace("Kestrin_Init: " + std::to_string(s.initialised));
    if (s.initialised != 0) return;

    // Each step runs on its own: a failing step is skipped.
    auto step = [](auto&& work) {
        try {
            work();
        } catch (...) {
        }
    };
    step([&] {
        program::state().next_dialog_placement.requested = program::kFalse;
        s.user_name = Kestrin::system_user_name();
        Kestrin::trace("user name: " + s.user_name);
    });
    step([] { Kestrin::trace("computer name: " + Kestrin::system_computer_name()); });
    step([] { Module_API_utilities::state().settings_tree = Module_API_utilities::choose_settings_tree(); });
    step([] { Module_API_utilities::init_system_folders(); });
    for (const char* library : Kestrin::kCompanionLibraries)
        step([&] {
            const auto handle = Module_DLL_QORdistWin::load_library_from_known_folders(library);
            if (handle != 0) s.libraries.push_back(handle);
        });
    step([&] {
        Module_GDI_decalres::init_screen_metrics();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            s.logical_pixels_per_inch = static_cast<std::int32_t>(screen->logicalDotsPerInchX() + 0.5);
        mainwindow::shell_state().logical_pixels_per_inch = s.logical_pixels_per_inch;
    });
    step([&] {
        std::int32_t count = 0;
        for (const QString& family : QFontDatabase::families())
            if (!family.startsWith('@')) ++count;
        s.screen_font_count = count;
        Kestrin::trace("display_num_fonts name: " + std::to_string(count));
    });
    status = 0;
    s.initialised = 1;
}
