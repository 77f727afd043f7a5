// read_interpretation_path, the interpretation file reader (the program's
// CSV, polygon models, simple-fault CSV, Maxwell plates, VPem3D models and
// plate lists, recognised from the header line), reading into a fresh model
// as File > Read Interpretation does; every feature item made is then walked
// as a redraw walks it.
//
// The reader's questions (the polygon colour options, the simple-fault survey
// line) are answered through its hooks, without a window: the answers are taken
// from the input's last bytes, so that the fuzzer reaches colouring by value, the
// value groups, the first passes and a parent path as well as the plain reading.
// No dialog may open while a file is read.
#include "app/interpretation/Module_interpretation_reader.h"
#include "fuzz/AppGround.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The input's byte `from_end` places before its end, 0 when it is shorter.
std::uint8_t byte_from_end(const uint8_t* data, size_t size, size_t from_end) {
    return size > from_end ? data[size - 1 - from_end] : 0;
}

void answer_questions(const uint8_t* data, size_t size) {
    Module_interpretation::ReaderHooks& hooks = Module_interpretation::reader_hooks();
    const std::uint8_t a = byte_from_end(data, size, 0), b = byte_from_end(data, size, 1);
    hooks.polygon_colour_options = [a, b](Module_interpretation::PolygonColourOptions& options) {
        if ((a & 0x80) != 0) return false;  // Cancel
        options.colour_field = a % 3;
        options.blue = (a & 0x04) != 0 ? b % 16 : 0;
        options.red = (a & 0x08) != 0 ? b : 0;
        options.groups = (a >> 4) & 0x07;
        options.regenerate_frame = (b & 0x01) != 0;
        return true;
    };
    hooks.simple_fault_options = [a, b](Module_interpretation::SimpleFaultOptions& options) {
        if ((a & 0x80) != 0) return false;
        options.line_azimuth = static_cast<float>(static_cast<int>(b) - 128);
        options.minimum_strike_length = static_cast<float>(a & 0x3F);
        options.parent_name = (a & 0x40) != 0 ? "Picked" : "";
        return true;
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_scene();
    answer_questions(data, size);
    const std::string path = fuzz::write_file("features.csv", data, size);
    std::int32_t status = 99;
    const int dialogs = fuzz::dialogs_shown();
    {
        fuzz::MemoryBound bound(size);
        Module_interpretation::read_interpretation_path(fuzz::main_tree(), path, status);
    }
    fuzz::note("read_interpretation_path", status);
    fuzz::check(fuzz::dialogs_shown() == dialogs, "reading an interpretation file opened a dialog");
    fuzz::MemoryBound bound(size);
    fuzz::walk_items();
    return 0;
}
