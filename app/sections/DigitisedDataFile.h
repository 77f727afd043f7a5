#pragma once
// Digitised data files (".3dp") and digitising-session files (".def").
//
// ".3dp", text, CR LF lines, values at 14-column print zones (Str form):
//    header  "X,Y,Z, Type, HoleID, Name ! NumPoints = " n
//            [Surface mode: "  NumFaces = " m " Surface Closed = " True|False]
//    n lines X, Y, Z (double), Type, HoleID (4-byte integers), Name (bare text)
//    Surface mode only: m lines of six facet integers (corners, neighbours),
//            n lines of two boundary links, m lines of three normal components
//            (written; recomputed on reading).
// ".def", twelve lines: item name; digitising mode; point size, point colour,
//    snap distance, view point size, view point colour, view transparency; max
//    side length; edge padding; snapping file; snap to hole (1/0); snap to field
//    (1/0); field position, field number; value position, value colour; snap
//    action, separation, operator, snap value; parent name (absent in older
//    files, which may also hold three values on line 3 and one on line 11).
// Texts are Windows-1252. A session is a ".def" and a ".3dp" of one base name in
// "Section Digitising" or a sub-folder of it.
#include "app/scene/SectionState.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sections {

inline constexpr const char* kSessionFolderName = "Section Digitising";

// ---- writing --------------------------------------------------------------------

std::string points_file_text(const DigitisedPointSet& set, float mode);
std::string session_file_text(const DigitisingSession& session);

// ---- reading --------------------------------------------------------------------

// A ".3dp" file parsed whole and checked, nothing applied yet.
struct PointsFile {
    std::vector<std::array<double, 3>> xyz;
    std::vector<std::int32_t> type, hole;
    std::vector<std::string> name;           // UTF-8
    std::vector<bool> has_kind;              // false: a line of three values only
    std::vector<DigitisedFace> faces;        // Surface mode only
    std::vector<std::array<std::int32_t, 2>> links;
    std::int32_t surface_closed = 0;
    bool surface = false;                    // read as a surface (replaces the points)
};

// Parses `content` for digitising `mode` (2 Surface). Throws std::runtime_error
// with the reason for a file that cannot be taken: the facet message "The
// specified file does not contain facet information" (a Surface file without
// facets) or a description of the fault (count beyond the file, corner or
// neighbour out of range, a value that is no finite number).
PointsFile parse_points_file(std::string_view content, float mode);

// Thrown for a surface file without facets: the Part's own message, shown alone.
class MissingFacets : public std::runtime_error {
public:
    MissingFacets();
};

// Parses a ".def" whole; throws std::runtime_error for a file that cannot be taken.
DigitisingSession parse_session_file(std::string_view content);

// Puts a parsed file into `set`: a surface replaces the points and facets, points
// are appended. `display` gives the display columns of a model position.
void apply_points_file(DigitisedPointSet& set, const PointsFile& file,
                       const std::function<std::array<double, 3>(double, double, double)>& display);

// The ".def" beside a ".3dp" (same base name, ".def" in any letter case); empty
// when there is none.
std::filesystem::path session_file_beside(const std::filesystem::path& points_path);

// ---- session folders ------------------------------------------------------------

// The ".3dp" path of a session saved under `root` (the folder that holds
// "Section Digitising"), creating the folders; the parent name's levels are
// separated by "\". Throws std::runtime_error with the refusal message when a
// level or the item name is no plain name (empty, "." or "..", or holding "/").
std::filesystem::path session_points_path(const std::filesystem::path& root, const std::string& parent,
                                          const std::string& item);

// Writes a whole session: the ".def" and the ".3dp" replace the old pair together
// or not at all. Throws base::FileError.
void write_session_files(const std::filesystem::path& points_path, const DigitisingSession& session,
                         const DigitisedPointSet& set, float mode);

// The sessions under root/"Section Digitising": entries of each folder in name
// order, files before the sub-folders' sessions; symbolic links are not followed.
DigitisingSessionList list_sessions(const std::filesystem::path& root);

// A session's menu caption: its sub-folder, or its name at the top.
std::string session_caption(const DigitisingSessionEntry& entry);

} // namespace sections
