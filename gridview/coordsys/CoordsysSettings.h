#pragma once
// The four settings sections of the coordinate systems ("Projection",
// "ProjectionPriority", "DatumTransform", "EPSG_projections_database" of
// application "Varnholm") live in the default tree whatever tree the host
// reads first: read, written, deleted and listed there directly. Headless.
#include <optional>
#include <string>

namespace CoordsysSettings {

inline constexpr const char* kApplication = "Varnholm";

// The value's text, or nullopt when it or its section is missing.
std::optional<std::string> read(const std::string& section, const std::string& name);
// Writes (replaces) a value; false when the store could not be written.
bool save(const std::string& section, const std::string& name, const std::string& value);
// Deletes a value; a missing one and every failure are ignored.
void remove(const std::string& section, const std::string& name);

} // namespace CoordsysSettings
