// read_ubc_mesh, the UBC mesh files of the block models (plain, node mode, and
// with the extended trailer of topography and trapezoidal nodes).
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"

namespace {

// A run "n*w" declares n cells in a few bytes, and the topography and the
// trapezoidal nodes of a mesh of such axes are a grid of its plan nodes: a file
// of a few bytes legitimately makes arrays of millions of values (within the
// reader's own limits). The bound takes the mesh's arrays as read (each axis's
// widths were read before its arrays were made), with room for the widths while
// they were gathered.
size_t mesh_arrays(const Module_UBC_model_defs::UBCMeshDefinition& mesh) {
    const size_t axes = mesh.widths_x.size() + mesh.widths_y.size() + mesh.widths_z.size() + 3;
    return 6 * axes * sizeof(double) + mesh.topography.size() * sizeof(float) +
           mesh.trapezoidal_nodes.size() * sizeof(double);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::main_tree();
    const std::string path = fuzz::write_file("model.msh", data, size);
    Module_UBC_model_defs::UBCMeshDefinition mesh;
    std::int32_t status = 99;
    {
        fuzz::MemoryBound bound(size);
        Module_UBC_model_defs::read_ubc_mesh(path, mesh, status);
        bound.allow(mesh_arrays(mesh));
    }
    fuzz::note("read_ubc_mesh", status);
    return 0;
}
