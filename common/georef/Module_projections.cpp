// The reset of an image layer.
#include "common/georef/Module_projections.h"

namespace Module_projections {

Module_image_defs_Kestrin::ImageDefinition& reset_image_definition(Module_image_defs_Kestrin::ImageDefinition& image) {
    try {
        Module_image_defs_Kestrin::delete_image_temp_files(1, image);
    } catch (...) {
        // A reset ignores every error.
    }
    image.state = 1;
    image.display_settings.last = 0;
    image.histogram.fill(0);
    image.format = 0;
    image.display_settings.values = {0, 0, 2, 0};
    image.display_settings.first = 0;
    return image;
}

} // namespace Module_projections
