#pragma once
// The import of version-1 model files ("1.000": the file begins with "3DBIN").
// After the frame and the frame mesh such a file holds, to its end, a stream of
// blocks, each a 2-byte kind followed by sub-records (a 2-byte code and its
// fields, little-endian):
//
//   102  colour, 3 singles                 101  text label: position (3 singles),
//   103  point marker: size (32-bit),           size, rotation (singles), a 32-bit
//        position (3 singles)                  value, text length L, L characters
//   104  drill hole: 3 32-bit values, 2 doubles, position (3 singles)
//   300, 302  n (32-bit), n points (3 singles), for 302 a value (single): triangles
//   301  n, n points: scattered points triangulated into a surface
//   surface  no-normals flag (16-bit), colour flag, vertex count nv, face count nf
//        (32-bit), nv points, nv normals, nv colours when the flag is 1, nf faces of
//        the block's corner count (32-bit each), 2 bytes not used
//
// Each block becomes a graphic item of the model tree (the fixed "Frame" and
// "Labels", facet and inversion models, topography, model sections, contour, DXF
// and shape lines, observed data, target locations, drill holes under one
// "Drillholes" group) whose records are written through the scratch item.
// Every count is checked against the bytes left in the file; a kind that is not
// known ends the stream with a clear message instead of being skipped two bytes at
// a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "app/modelfiles/OpenGL_binary_models_reader.h"

namespace OpenGL_binary_models {

// Converts the version-1 stream of `contents` (from contents.version1_stream) into
// contents.items, a new list with the four fixed items. Throws ModelFileError.
// Needs OpenGL to be ready (the record writers write nothing without it).
void import_version1_model(ModelFileContents& contents, std::span<const std::uint8_t> bytes,
                           const ReadProgress& progress);

} // namespace OpenGL_binary_models
