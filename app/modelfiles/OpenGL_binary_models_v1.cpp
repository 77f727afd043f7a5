#include "app/modelfiles/OpenGL_binary_models_v1.h"

namespace OpenGL_binary_models {

void import_version1_model(ModelFileContents&, std::span<const std::uint8_t>, const ReadProgress&) {
    throw ModelFileError("version 1 import is being written");
}

} // namespace OpenGL_binary_models
