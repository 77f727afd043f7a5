// The section files of the section window: the section definition (".sct",
// parse_section_file), the digitised points (".3dp", parse_points_file, as a
// surface or as points by the input's first byte) and the digitising session
// (".def", parse_session_file); the first byte's next bits pick the reader.
// Refusals are the readers' documented ones: std::runtime_error with the
// reason, or a SectionParse status.
#include <stdexcept>

#include "app/sections/DigitisedDataFile.h"
#include "app/sections/SectionFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::MemoryBound bound(size);
    switch (data[0] % 4) {
    case 0: {
        sections::SectionDefinition section;
        fuzz::note("parse_section_file", static_cast<int>(sections::parse_section_file(content, section)));
        break;
    }
    case 1:
    case 2:
        try {
            const sections::PointsFile file = sections::parse_points_file(content, data[0] % 4 == 1 ? 2.0f : 1.0f);
            fuzz::check(file.type.size() == file.xyz.size() && file.hole.size() == file.xyz.size() &&
                            file.name.size() == file.xyz.size(),
                        "a points file was taken with columns of different lengths");
            fuzz::note("parse_points_file", 0);
        } catch (const std::runtime_error&) {
            fuzz::note("parse_points_file", -1);
        }
        break;
    default:
        try {
            sections::parse_session_file(content);
            fuzz::note("parse_session_file", 0);
        } catch (const std::runtime_error&) {
            fuzz::note("parse_session_file", -1);
        }
        break;
    }
    return 0;
}
