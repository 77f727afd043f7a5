/*
 * Holds the one logo overlay; removing it also frees its bitmap.
 */
#include "app/scene/LogoOverlay.h"

namespace mainwindow {

LogoOverlay& logo_overlay() {
    static LogoOverlay logo;
    return logo;
}

void remove_logo() { logo_overlay() = LogoOverlay{}; }

} // namespace mainwindow
