#pragma once
// Lets view3dscene's tovrmlx3d read the VRML node text a primitive wrote: the text
// is wrapped in a minimal VRML 2.0 file (header and one Transform holding it as
// children), converted to classic encoding, and everything tovrmlx3d says on its
// error stream is returned. A parse is clean when the program exits with 0 and
// says nothing (tovrmlx3d reports faults as "Warning:" or "Error:" lines and often
// exits with 0 after a warning).
#include <optional>
#include <string>

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace graphics_test {

inline constexpr const char* kTovrmlx3d = "/usr/bin/tovrmlx3d";

struct VrmlParse {
    bool ran = false;          // tovrmlx3d exited with status 0
    std::string complaints;    // what it wrote on its error stream
    std::string rewritten;     // the scene as it wrote it back
};

// `nodes`: the node text as the primitives wrote it (CR LF line ends).
inline VrmlParse parse_vrml_nodes(const std::string& nodes) {
    testsupport::TempDir folder;
    const std::string wrapped = "#VRML V2.0 utf8\r\nTransform {\r\n  children [\r\n" + nodes + "  ]\r\n}\r\n";
    const std::string input = folder.write("scene.wrl", wrapped);
    const std::string output = folder.file("rewritten.wrl");
    const std::string errors = folder.file("errors.txt");
    VrmlParse parse;
    parse.ran = oracle::run(std::string(kTovrmlx3d) + " '" + input + "' --encoding classic > '" + output +
                            "' 2> '" + errors + "'")
                    .has_value();
    parse.complaints = testsupport::TempDir::read(errors);
    parse.rewritten = testsupport::TempDir::read(output);
    return parse;
}

} // namespace graphics_test
