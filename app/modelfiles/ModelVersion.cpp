/*
 * Keeps one version text, shared and changed through the returned reference.
 */
#include "app/modelfiles/ModelVersion.h"

namespace modelfiles {

std::string& ModelVersion() {
    static std::string version = kCurrentModelVersion;
    return version;
}

} // namespace modelfiles
