#include "app/scene/SectionState.h"

namespace sections {

std::int32_t DigitisedPointSet::add_point(const DigitisedPoint& p) {
    points.push_back(p);
    point_type.push_back(0);
    hole_index.push_back(0);
    point_name.emplace_back();
    return point_count();
}

std::int32_t DigitisedPointSet::add_face(const DigitisedFace& f, const std::array<float, 3>& normal) {
    faces.push_back(f);
    face_normals.push_back(normal);
    return face_count();
}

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

void reset_section_state() {
    section_definition() = SectionDefinition{};
    digitised_points().clear();
    digitising_state() = DigitisingState{};
    section_windows() = SectionWindowsState{};
}

} // namespace sections
