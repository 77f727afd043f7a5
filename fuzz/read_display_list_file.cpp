// read_display_list_file, the display-list file (".3dl") applied to a loaded
// model (fuzz/ModelFileBytes.h): a refused file leaves the model byte for byte
// as it was (fuzz::model_snapshot).
#include "app/items/OpenGL_display_list.h"
#include "app/modelfiles/DisplayListFile.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelFileBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::load_base_model();
    const std::string path = fuzz::write_file("display.3dl", data, size);
    std::int32_t changed = 0;
    std::int32_t status = 99;
    {
        fuzz::MemoryBound bound(size);
        modelfiles::read_display_list_file(path, OpenGL_display_list::item_list(), fuzz::main_tree(), changed,
                                           status);
    }
    fuzz::note("read_display_list_file", status);
    if (status != 0)
        fuzz::check_base_model("a refused display-list file changed the open model");
    return 0;
}
