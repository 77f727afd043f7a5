// read_binary_model, the program's model-file reader, as File > Open and
// File > Append use it: onto a loaded model (fuzz/ModelFileBytes.h), the input
// is read as a new model and then, the base model loaded again, into the append
// buffer. A refused file must leave the open model byte for byte as it was
// (fuzz::model_snapshot: the model as it would be saved, the tree, the item
// list and the append buffer, held against the base model's snapshot taken
// once); an accepted one has every item's records walked as a redraw walks
// them.
#include "app/items/OpenGL_display_list.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelFileBytes.h"

namespace {

std::int32_t read_model(const std::string& path, std::int32_t mode) {
    std::int32_t status = 99;
    OpenGL_binary_models::read_binary_model(path, mode,
                                            mode == OpenGL_binary_models::kReadAppend
                                                ? OpenGL_display_list::state().append_buffer
                                                : OpenGL_display_list::item_list(),
                                            fuzz::main_tree(), nullptr, status);
    return status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write_file("model.bin", data, size);
    for (const std::int32_t mode : {OpenGL_binary_models::kReadNewModel, OpenGL_binary_models::kReadAppend}) {
        fuzz::load_base_model();
        std::int32_t status;
        {
            fuzz::MemoryBound bound(size);
            status = read_model(path, mode);
        }
        fuzz::note(mode == 0 ? "read_binary_model (new)" : "read_binary_model (append)", status);
        if (status != 0) {
            fuzz::check_base_model("a refused model file (mode " + std::to_string(mode) + ") changed the open model");
        } else if (mode == OpenGL_binary_models::kReadNewModel) {
            fuzz::MemoryBound bound(size);
            fuzz::walk_items();
        }
    }
    return 0;
}
