#include "app/modelling/BodyCarving.h"

#include "platform/UiServices.h"

namespace modelling {

int carve_bodies_into_model(int, int) {
    platform::ui().message_box("Carving bodies is not available yet", platform::vbOKOnly, "");
    return -1;
}

} // namespace modelling
