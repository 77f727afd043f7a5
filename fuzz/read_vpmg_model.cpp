// read_vpmg_model, the VPmg model file reader (header, layers, surfaces and
// heterogeneous units).
#include <memory>

#include "app/blockmodel/VPmgModel.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::main_tree();
    const std::string path = fuzz::write_file("model.vpm", data, size);
    auto model = std::make_unique<vpmg::VPmgModel>();
    std::int32_t ierr = 99;
    {
        fuzz::MemoryBound bound(size);
        vpmg::read_vpmg_model(*model, path, ierr);
    }
    fuzz::note("read_vpmg_model", ierr);
    return 0;
}
