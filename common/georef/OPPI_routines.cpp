// The projection name of a Geosoft grid through the GX API session.
#include "common/georef/OPPI_routines.h"

#include <filesystem>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/Trace.h"
#include "platform/UiServices.h"

namespace OPPI_routines {

namespace {

constexpr const char* kSessionFailure = "An error occured while setting up the Oasis session: ";
constexpr const char* kApiMissing = "The Geosoft GX API (geodist, geogx) is not available on this system";

// The GX API's session creation: the libraries are not present here, so the
// call cannot be made.
int32_t std_create_geo() { throw std::runtime_error(kApiMissing); }

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(Module_QORVBUtils::native_path(path), ec);
}

} // namespace

GxState& gx_state() {
    static GxState state;
    return state;
}

void reset_gx_state() { gx_state() = GxState{}; }

void report_gx_error(int32_t& status) {
    // Without a session there is no error to fetch.
    if (gx_state().gx_session == 0) return;
    (void)status;
}

void create_gx_session(int32_t& status) {
    GxState& gx = gx_state();
    if (gx.gx_session != 0) return;
    try {
        if (platform::trace_is_on()) {
            platform::trace_line("call OleAlreadyInitialized_GEO");
            platform::trace_line("call Create_GEO orvelle V1.0");
        }
        status = 0;
        gx.gx_session = std_create_geo();
        if (gx.gx_session == 0) {
            platform::ui().message_box(
                "Unable to start OASIS object. Please ensure that the OASIS API directory is in your path.",
                platform::vbOKOnly, "");
            status = -1;
        } else if (platform::trace_is_on()) {
            platform::trace_line("An OASIS session has been created " + std::to_string(gx.gx_session));
        }
    } catch (const std::exception& e) {
        report_gx_error(status);
        status = -1;
        gx.gx_session = 0;
        const std::string text = kSessionFailure + std::string(e.what());
        // The missing API is told once in a run; later requests fail quietly.
        if (!gx.failure_reported) platform::ui().message_box(text, platform::vbOKOnly, "");
        gx.failure_reported = true;
        if (platform::trace_is_on()) platform::trace_line(text);
    }
}

std::string grid_projection_name(const std::string& grid_path) {
    if (!exists(grid_path) || !exists(grid_path + ".gi")) return "";
    int32_t status = 0;
    if (gx_state().gx_session == 0) create_gx_session(status);
    if (gx_state().gx_session == 0 || status < 0) return "";
    // A session can never exist here: the image and projection calls are not reached.
    return "";
}

} // namespace OPPI_routines
