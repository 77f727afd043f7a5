#pragma once
// The three georeferencing settings every GridViewer of a process shares, as
// the library keeps them between runs: application "Varnholm", section
// "QORGridViewer" of the default settings tree, texts.
//   EPSG_Code            taken when numeric and above 0 (rounded half to even);
//                        written as a whole number
//   ERMapper_Datum       taken when present and not empty; written unchanged
//   ERMapper_Projection  likewise
// The values themselves belong to their owners (the coordinate-system state
// and the export state); these routines only apply the rules to them.
#include <cstdint>
#include <string>

namespace Tessaly {

inline constexpr const char* kViewerSettingsSection = "QORGridViewer";

// Reads the three settings into the owners' values by the rules above; a value
// that the rules refuse leaves its owner's value as it was.
void read_viewer_georef_settings(int32_t& epsg_code, std::string& datum, std::string& projection);
// Writes the three values.
void save_viewer_georef_settings(int32_t epsg_code, const std::string& datum, const std::string& projection);

} // namespace Tessaly
