/*
 * Hands out the section, digitiser and window state by reference from function-local statics, and
 * resets them in place. The five point tables are parallel vectors with a placeholder row 0, so
 * each edit of the points must change them together, and a count is the size minus one.
 */
#include "app/scene/SectionState.h"

namespace sections {

// Length is read, not computed, so set it with the end points first: X1 = 0, X2 = 30, Length = 50
// gives DirX 0.6.
void SectionDefinition::derive_values() {
    DirX = Length > 0.0 ? (X2 - X1) / Length : 0.0;
    DirY = Length > 0.0 ? (Y2 - Y1) / Length : 0.0;
    SectionHeight = Top - Bottom;
    CentreX = (X1 + X2) / 2.0;
    CentreY = (Y1 + Y2) / 2.0;
    CentreZ = (Top + Bottom) / 2.0;
}

std::int32_t DigitisedPointSet::add_point(const DigitisedPoint& p) {
    points.push_back(p);
    point_type.push_back(0);
    hole_index.push_back(-1);
    point_name.emplace_back();
    boundary_links.push_back({0, 0});
    return point_count();
}

void DigitisedPointSet::truncate_points(std::int32_t n) {
    // One row more for element 0: n = 3 keeps 4 rows, a negative n only the placeholder.
    const std::size_t rows = static_cast<std::size_t>(n < 0 ? 0 : n) + 1;
    if (rows >= points.size())
        return;
    points.resize(rows);
    point_type.resize(rows);
    hole_index.resize(rows);
    point_name.resize(rows);
    boundary_links.resize(rows);
}

void DigitisedPointSet::remove_point(std::int32_t i) {
    if (i < 1 || i > point_count())
        return;
    // Row 0 makes index i the offset too; values stored in boundary_links keep their old numbers.
    const auto at = static_cast<std::ptrdiff_t>(i);
    points.erase(points.begin() + at);
    point_type.erase(point_type.begin() + at);
    hole_index.erase(hole_index.begin() + at);
    point_name.erase(point_name.begin() + at);
    boundary_links.erase(boundary_links.begin() + at);
}

std::int32_t DigitisedPointSet::add_face(const DigitisedFace& f, const std::array<float, 3>& normal) {
    faces.push_back(f);
    face_normals.push_back(normal);
    return face_count();
}

// Assigning a new set restores row 0; emptying the vectors would make the counts -1.
void DigitisedPointSet::clear() { *this = DigitisedPointSet{}; }

SectionDefinition& section_definition() {
    static SectionDefinition s;
    return s;
}
DigitisedPointSet& digitised_points() {
    static DigitisedPointSet s;
    return s;
}
DigitisingState& digitising_state() {
    static DigitisingState s;
    return s;
}
SectionWindowsState& section_windows() {
    static SectionWindowsState s;
    return s;
}
LocatorState& locator_state() {
    static LocatorState s;
    return s;
}
DigitisingSessionList& digitising_sessions() {
    static DigitisingSessionList s;
    return s;
}

void reset_section_state() {
    section_definition() = SectionDefinition{};
    digitised_points().clear();
    digitising_state() = DigitisingState{};
    section_windows() = SectionWindowsState{};
    locator_state() = LocatorState{};
    digitising_sessions().clear();
}

} // namespace sections

