#pragma once
// OpenGL_display_list, the interpretation-feature record: an interpretation feature
// item (type 1201) keeps its own packed copy of one InterpretationFeature as the
// single record of its BinaryData, the 2-byte code 1201 (1200 for the earlier form,
// whose East, North and Top give an end or edge of some bodies) followed by the
// InterpretationFeatureBlob.
//
// Blob layout (little-endian, packed; a text is a 32-bit length n and n bytes in
// Windows-1252, n = 0 for an empty text):
//   length L (32-bit, this field included), feature type (32-bit), description,
//   anomaly class (32-bit), author, East, North, Top (doubles), label, line style
//   (32-bit), Length, Width, Depth (doubles), Dip, Strike, Plunge, susceptibility,
//   density, resistivity, conductivity, chargeability (singles; resistivity before
//   conductivity, the reverse of the feature record), four property name and value
//   texts, label colour (32-bit), the 32-single label and property block; for types
//   100 to 102 the vertex count m and the vertex table (2 m points: all x, then all
//   y, then all z); shell thickness, sectors, segments, end thickness, maximum
//   triangle size, and 14 reserved words.
//   L = 348 + the eleven text lengths (+ 4 + 24 m for types 100 to 102).
// Earlier blobs end sooner: the label colour and block are present only when at
// least 132 bytes remain after the property texts, the 76-byte tail only when the
// length shows it (the interpretation subsystem's unpacking reads them so).
#include <cstdint>

namespace OpenGL_display_list {

// Appends the blob of the current feature after the item's used bytes (the caller
// has put the code 1201 first), growing its buffer once by exactly the blob's length
// when it has no room. While a transformed copy is made East, North and Top are
// written times the output scale plus the offsets and Length, Width and Depth
// times the scale. Nothing while OpenGL is not ready.
void store_interpretation_feature(std::int32_t item);
// The length of the current feature's blob.
std::int32_t interpretation_feature_blob_length();

} // namespace OpenGL_display_list
