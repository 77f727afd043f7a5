/*
 * Holds the shared lighting settings and puts their built-in values back without turning the view.
 */
#include "app/scene/ViewLighting.h"

namespace view3d {

ViewLighting& view_lighting() {
    static ViewLighting lighting;
    return lighting;
}

void init_lighting_defaults() {
    ViewLighting& l = view_lighting();
    // Saved first, since the assignment below overwrites the whole record.
    const auto rotation = l.ViewRotationMatrix;
    l = ViewLighting{};
    l.ViewRotationMatrix = rotation;
}

} // namespace view3d
