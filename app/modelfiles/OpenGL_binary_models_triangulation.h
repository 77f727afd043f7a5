#pragma once
// OpenGL_binary_models, the binary triangulation exports.
//
// 00T, big-endian (integers and IEEE doubles most significant byte first):
//   header, 120 bytes: "_" and the file name (24 bytes, blank-padded), the date
//   "mm/dd/yy" (24), the time "hh:mm:ss" (24), the vertex count, five 0s, the
//   triangle count, five 0s (32-bit each); then x, y, z per vertex (24 bytes);
//   then per triangle three vertex numbers counted from 1 and three 0s (24 bytes).
//
// BT2, little-endian:
//   header, 620 bytes: 0 "GEMCOM SOFTWARE INTERNATIONAL. FILE CREATED yy/mm/dd AT
//   hh:mm:ss" and 0 bytes (130) | 130 smallest x, y, z | 154 largest x, y, z | 178
//   78 0s | 256 the first six characters of the file name and 16 0s, blank-padded
//   to 22 | 278 "yy/mm/dd" and a 0 (9) | 287 smallest and 311 largest x, y, z again
//   | 335 98 0s, a 1, 146 0s | 580 vertex count, 0, edge count, 0, block count, 0
//   (32-bit each) | 604 16 0s.
//   Then x, y, z per vertex (24 bytes); then the edge list, two vertex numbers
//   counted from 0 per edge (8 bytes), every edge of the body once in the direction
//   of the first face that uses it, sorted by (second end x 2^32 + first end); then
//   blocks of up to 20 triangles: smallest and largest x, y, z of the block's
//   corners, the triangle count and a 0, and per triangle a 17-byte record: the
//   edge numbers of c1-c2, c2-c3, c3-c1, the bytes "P", "2", 3, "x", and a flags
//   byte whose bits 0 to 2 are set where the edge list holds that edge reversed.
//
// Four-corner faces are written as the triangles (1, 2, 3) and (1, 3, 4).
#include <cstdint>
#include <vector>

#include "app/modelfiles/OpenGL_binary_models_facets.h"

namespace OpenGL_binary_models {

inline constexpr int kHeader00tBytes = 120;
inline constexpr int kHeaderBt2Bytes = 620;
inline constexpr int kBt2FacesPerBlock = 20;
inline constexpr int kBt2FaceRecordBytes = 17;

void write_00t(const FacetExport& body);
void write_bt2(const FacetExport& body);

// The triangles of a body: corners (c1, c2, c3) per triangle as face-table entries.
std::vector<std::int32_t> body_triangles(const FacetExport& body);

// The BT2 edge list of a triangle list, and for every triangle edge (three per
// triangle, in the order c1-c2, c2-c3, c3-c1) its position in the list and
// whether the list holds it reversed.
struct Bt2Edges {
    std::vector<std::int32_t> ends;         // first end, second end per edge
    std::vector<std::int32_t> positions;    // per triangle edge
    std::vector<std::uint8_t> reversed;     // per triangle edge, 1 when reversed
};
Bt2Edges bt2_edge_list(const std::vector<std::int32_t>& triangles);

} // namespace OpenGL_binary_models
