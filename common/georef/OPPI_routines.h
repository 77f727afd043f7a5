#pragma once
// The projection name of a Geosoft grid through the Geosoft GX API session.
//
// The GX API does not exist on this system: its stand-in reports that no session
// can be started, so every request ends in the failure path with its message and
// an empty name. No session is ever started.
#include <cstdint>
#include <string>

namespace OPPI_routines {

struct GxState {
    int32_t gx_session = 0;          // 0 while no session exists
    int64_t main_window_handle = 0;  // recorded by the main window when it loads
    bool failure_reported = false;   // the missing API has been reported once in this run
};
GxState& gx_state();
void reset_gx_state();

// Creates the program's one session on first use; status 0 before the attempt,
// -1 on failure. With a session already there it returns at once.
void create_gx_session(int32_t& status);

// Reports the session's pending error; status -1 when one was reported.
void report_gx_error(int32_t& status);

// The projection name of the grid ("" when it has none, when its ".gi" companion
// is missing, or when no session can be had).
std::string grid_projection_name(const std::string& grid_path);

} // namespace OPPI_routines
