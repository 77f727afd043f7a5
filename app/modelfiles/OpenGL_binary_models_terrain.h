#pragma once
// OpenGL_binary_models, the point-and-triangle file pairs (comma-separated text,
// lines ending in CR LF, "." as decimal mark). Both files lie in the folder of the
// chosen path and are named by its base name.
//
// STR pair: the chosen file lists "k, x, y, z" per vertex ("0" and "0.0000"); the
// ".tin" file beside it "i, a, b, c" per face (a four-corner face gives two lines
// with its number: corners 1, 2, 3 and 1, 3, 4).
//
// DTM pair, built over one call (mode -1) or several (mode 0, then 1 per object,
// then -2):
//   ".str" string file: the base name | "0,0.000,0.000,0.000,0.000,0.000,0.000" |
//     "1, y, x, z," per vertex ("0.000"; "0, 0.000, 0.000, 0.000," for a vertex
//     within 0.001 of the origin on every axis) | "0,0,0,0.0," | "0,0,0,0.0, END"
//   ".dtm" terrain file: the base name and ".str" | "0, 0.000, 0.000, 0.000, END" |
//     per object "OBJECT, n," (the first of a single file "OBJECT, 1, ") and
//     "TRISOLATION, 1," and "t, a, b, c,0,0,0," per triangle, the vertex numbers
//     counting the string file's vertex lines over all objects | "END"
#include "app/modelfiles/OpenGL_binary_models_facets.h"

namespace OpenGL_binary_models {

void write_str_tin(const FacetExport& body);
// `object_count` and `vertex_base` are the running counts of a combined pair.
void write_str_dtm(const FacetExport& body, std::int32_t& object_count, std::int32_t& vertex_base);

// The two file paths of a pair: the folder of `path` (the current folder when it
// names none) and its base name with each extension.
std::string pair_path(const std::string& path, const std::string& extension);

} // namespace OpenGL_binary_models
