// read_modelling_nodes, the modelling-node folders beside a model: for one
// modelling-node item, its node definition file and the definition and data
// files of one survey line, read as a model read reads them. The input holds
// the three files, split at "\n--8<--\n" (fuzz::part): the node file
// ("Node A.def"), then the survey line's definition and data files; the node
// file names the survey line "Line" for those two to be read. A file the input
// does not hold (an empty part) is absent.
#include <filesystem>

#include "app/items/OpenGL_display_list_items.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/Module_inversion_modelling_files.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace Module_inversion_modelling;

// The file of one part, or no file when the part is empty.
void put(const std::string& name, std::string_view bytes) {
    if (bytes.empty())
        fuzz::remove_file(name);
    else
        fuzz::write_file(name, bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folders = [] {
        fs::create_directories(fuzz::scratch() + "nodes/Node A/Survey lines/Line");
        return true;
    }();
    (void)folders;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    put("nodes/Node A/Node A.def", fuzz::part(input, 0));
    put("nodes/Node A/Survey lines/Line/Line.def", fuzz::part(input, 1));
    put("nodes/Node A/Survey lines/Line/Line.dat", fuzz::part(input, 2));

    // The item list is made once (a fresh list costs more than a read); the
    // node table starts afresh for every input.
    static ThreeD_Graphic_Item& item = [] () -> ThreeD_Graphic_Item& {
        OpenGL_display_list::reset_state();
        ThreeD_Graphic_Item& node_item = OpenGL_display_list::item_list()[5];
        node_item.set_name("Node A");
        node_item.Type = kUbcNodeType;
        node_item.ChildOf = 0;
        node_item.PathName = "\\Node A";
        return node_item;
    }();
    item.ModellingNodeIndex = 0;
    reset_state();
    init_modelling_node_table();
    {
        fuzz::MemoryBound bound(size);
        read_modelling_nodes(fuzz::scratch() + "nodes/model.bin", OpenGL_display_list::item_list());
    }
    // The note: layers, survey lists and the stations of the line "Line" read.
    long long seen = 0;
    if (item.ModellingNodeIndex >= 1) {
        const ModellingNode& node = node_at(item.ModellingNodeIndex);
        seen = node.layer_count * 10000LL + node.survey_list_count * 100LL;
        for (std::int32_t k = 1; k <= node.survey_list_count; ++k)
            if (node.survey_lists[static_cast<size_t>(k)].name == "Line")
                seen += node.survey_lists[static_cast<size_t>(k)].num_stations;
    }
    fuzz::note("read_modelling_nodes", seen);
    return 0;
}
