/*
 * Holds the model's version text and point transform, each built on first call and shared by
 * reference.
 */
#include "app/modelfiles/ModelState.h"

namespace modelfiles {

std::string& ModelVersion() {
    static std::string version = kCurrentModelVersion;
    return version;
}

PointTransform& model_point_transform() {
    static PointTransform transform;
    return transform;
}

} // namespace modelfiles
