#pragma once
// The VRML text a primitive writes, read back by an independent VRML 2.0 reader
// (tovrmlx3d of view3dscene): the nodes are wrapped in a minimal file with one
// Transform around them and converted to classic VRML; the reader reports every
// problem as a warning on its error stream while still exiting with status 0, so a
// clean parse is an empty error stream.
#include <optional>
#include <string>

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace graphics_tests {

inline constexpr const char* kVrmlReader = "/usr/bin/tovrmlx3d";

struct VrmlParse {
    bool ran = false;          // the reader exists and exited with status 0
    std::string complaints;    // what it wrote on its error stream
    std::string converted;     // its classic-encoding output
};

inline VrmlParse parse_vrml_nodes(const std::string& nodes) {
    VrmlParse result;
    if (!oracle::program_exists(kVrmlReader)) return result;
    testsupport::TempDir dir;
    const std::string in = dir.write("nodes.wrl", "#VRML V2.0 utf8\r\nTransform {\r\n  children [\r\n" + nodes + "  ]\r\n}\r\n");
    const std::string out = dir.file("converted.wrl");
    const std::string err = dir.file("complaints.txt");
    const auto status = oracle::run(std::string(kVrmlReader) + " '" + in + "' --encoding classic > '" + out + "' 2> '" + err + "'");
    result.ran = status.has_value();
    result.complaints = testsupport::TempDir::read(err);
    result.converted = testsupport::TempDir::read(out);
    return result;
}

} // namespace graphics_tests
