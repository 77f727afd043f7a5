// read_ubc_mesh, the UBC mesh files of the block models (plain, node mode, and
// with the extended trailer of topography and trapezoidal nodes).
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::main_tree();
    const std::string path = fuzz::write_file("model.msh", data, size);
    Module_UBC_model_defs::UBCMeshDefinition mesh;
    std::int32_t status = 99;
    {
        fuzz::MemoryBound bound(size);
        Module_UBC_model_defs::read_ubc_mesh(path, mesh, status);
    }
    fuzz::note("read_ubc_mesh", status);
    return 0;
}
