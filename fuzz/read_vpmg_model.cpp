// read_vpmg_model, the VPmg model file reader (header, layers, surfaces and
// heterogeneous units).
#include <memory>

#include "app/blockmodel/VPmgModel.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The header's four numbers declare the model grid, and the reader fills every
// column of it (the columns without records take the top surface): the surface
// tables (depth, flag and index, with room to grow by half again while records
// add surfaces, the old room held while copied) and the per-column tables are
// the input's own size, within the model's budget.
size_t declared_tables(const vpmg::VPmgModel& model) {
    const size_t columns = static_cast<size_t>(model.gnx + 1) * static_cast<size_t>(model.gny + 1);
    const size_t entries = columns * static_cast<size_t>(model.surfaces + 1);
    return 3 * entries * (sizeof(float) + 2 * sizeof(std::int32_t)) +
           columns * (sizeof(float) + sizeof(std::array<std::int32_t, 2>) + sizeof(std::vector<vpmg::VPmgHeteroUnit>));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::main_tree();
    const std::string path = fuzz::write_file("model.vpm", data, size);
    auto model = std::make_unique<vpmg::VPmgModel>();
    std::int32_t ierr = 99;
    {
        fuzz::MemoryBound bound(size);
        vpmg::read_vpmg_model(*model, path, ierr);
        bound.allow(declared_tables(*model));
    }
    fuzz::note("read_vpmg_model", ierr);
    return 0;
}
