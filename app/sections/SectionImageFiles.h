#pragma once
// The four side files of a saved section image, which place the bitmap in the
// model: world file (".bmpw": pixel size, rotation terms 0, the centre of the
// top-left pixel with x the distance along the section and y the exaggerated
// elevation), station file (".crd": station and depth to east and north),
// georeference file (".egb": the image's four corners) and ".grf" (left edge,
// pixel sizes, direction). Values are single precision, as the section holds them.
#include "app/scene/SectionState.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace sections {

struct SectionImageGeometry {
    float PixelWidth = 0, PixelHeight = 0;
    float LeftX = 0, LeftY = 0, RightX = 0, RightY = 0, TopZ = 0, BottomZ = 0;
};

// The geometry of an nx x ny image of the section's view; a zero size gives
// zero pixel sizes rather than dividing by it.
SectionImageGeometry section_image_geometry(const SectionDefinition& section, std::int32_t nx, std::int32_t ny);

std::string section_world_file_text(const SectionImageGeometry& g);
std::string section_station_file_text(const SectionImageGeometry& g, const SectionDefinition& section);
std::string section_georeference_file_text(const SectionImageGeometry& g, const std::filesystem::path& bitmap);
std::string section_grf_file_text(const SectionImageGeometry& g, const SectionDefinition& section);

// Writes the four files beside `bitmap` (each through a temporary file); throws
// base::FileError.
void write_section_image_files(const std::filesystem::path& bitmap, const SectionDefinition& section,
                               std::int32_t nx, std::int32_t ny);

} // namespace sections
