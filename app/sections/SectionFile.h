#pragma once
// Section file (".sct"): the current section as ten text lines, CR LF ended,
// values at 14-column print zones (Str form, one blank after each number):
//    1  "[3D Section Definitions] "
//    2  X1, X2, DirX           3  Y1, Y2, DirY          4  Z1, Z2, SectionHeight
//    5  Length, LineAzimuth, LineInclination, Reserved
//    6  LeftThickness, RightThickness, Top, Bottom
//    7  SectionStep, VerticalRatio
//    8  Zoom, AlongOffset, UpOffset, VisibleLength, VisibleHeight   (single precision)
//    9  PlanLevel, PlanUp, PlanDown, PlanWidth
//   10  ReservedValues 1..5                                         (single precision)
// Readers find the keyword line first (lines before it are skipped); lines 8 to 10
// may be missing. The centre, plan step, slave offset, show flags and render
// values are not stored: a read leaves them 0.
#include "app/scene/SectionState.h"

#include <string>
#include <string_view>

namespace sections {

inline constexpr const char* kSectionFileKeyword = "[3D Section Definitions]";

// The file's bytes for `section`.
std::string section_file_text(const SectionDefinition& section);

// Writes `section` to `path` (through a temporary file, so a failure leaves an
// old file whole); a failure shows "An error occurred while writing the section
// file: " and the reason and returns false.
bool write_section_file(const SectionDefinition& section, const std::string& path);

enum class SectionParse {
    ok,
    bad_format,   // no keyword line, keyword last, a value that is no finite number,
                  // or a length not above 0: "The specified file did not have the correct format"
    too_short,    // the file ends before the eighth line: refused without a message
};

// Parses a whole section file into `out` (a fresh record with the derived values).
SectionParse parse_section_file(std::string_view content, SectionDefinition& out);

// Reads `path` into the program's section: ierr 0 on success; on a refusal ierr
// is -1, the section is unchanged and the format message is shown where the file
// is no section file. A file that cannot be opened throws base::FileError.
void read_section(const std::string& path, std::int32_t& ierr);

} // namespace sections
