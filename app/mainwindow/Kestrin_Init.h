#pragma once
// Kestrin_Init: the process-wide start-up services every window relies on before
// the first setting is read: the user's name, the settings tree choice, the
// system and data folders, the companion libraries pre-loaded so that later calls
// find them, and the screen metrics with the screen's logical pixels per inch.
// Runs its work once per process.
//
// Libraries are loaded only from the program's folder and the system library
// path, never from the current folder; a library this system does not ship is
// simply left unloaded.
#include <cstdint>
#include <string>
#include <vector>

#include "app/foundation/Module_API_utilities.h"

namespace Kestrin {

// The companion libraries pre-loaded at start-up, in their loading order.
inline constexpr const char* kCompanionLibraries[] = {
    "Quantrel.dll", "QORzlibwapi.dll", "QORFreeImage.dll", "Gristow.dll", "QORMarchingCubes.dll",
    "QORMITab.dll", "QORzip.dll",      "QORunzip.dll",     "Tolvane.dll",
};

struct State {
    std::int32_t initialised = 0;
    std::string user_name;                  // author of new interpretation features
    std::int32_t logical_pixels_per_inch = 96;
    std::int32_t screen_font_count = 0;
    std::vector<Module_API_utilities::LibraryHandle> libraries;  // kept loaded until the process ends
};
State& state();
// Back to "not initialised" (tests); loaded libraries stay loaded.
void reset_state();

// The user name as the system gives it, cut at a NUL and trimmed (the login name).
std::string system_user_name();
// The computer's name, cut and trimmed the same way.
std::string system_computer_name();

} // namespace Kestrin

// The first call runs the initialisation and sets `status` to 0; later calls
// return at once and leave `status` as it was.
void Kestrin_Init(std::int32_t& status);
