// read_body_file, the body-definition files of File > Read Body file (layer
// values, then the bodies), read with and without the bodies as the menu's
// two commands do.
#include "app/blockmodel/UBC_body_definitions.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const bool with_bodies : {false, true}) {
        Module_UBC_model_defs::BodyFile file;
        std::string error;
        fuzz::MemoryBound bound(size);
        fuzz::note("read_body_file", Module_UBC_model_defs::read_body_file(text, with_bodies, file, error) ? 0 : -1);
    }
    return 0;
}
