#pragma once
// The binary model file (".bin", also the backup "current.bin"): one whole scene.
// Little-endian and packed, no alignment; texts are Windows-1252 bytes without a
// length or terminator, fixed texts blank-padded. In order:
//
//   version text (5 characters, e.g. "2.006"; absent in "1.000" files) and "3DBIN"
//   the frame, 24 singles (96 bytes): plot scale, world scale; per axis x, y, z the
//       origin, minimum, maximum, display minimum, display maximum; the display
//       centre (3); the display range (3); the view distance
//   the point transform, 13 doubles (104 bytes, "2.003" and later): angle, x and y
//       scales, first point old x, old y, new x, new y, second point old x, old y,
//       new x, new y, elevation shift, elevation scale
//   the frame mesh, per axis: cells N, two further counts (32-bit), N + 1 node
//       doubles (two when N is 0 or less). Files written before node lists were
//       kept hold per axis the three counts and four unused singles instead
//   four light intensities, singles ("2.004" and later): light-model ambient,
//       light ambient, light diffuse, light specular
//   reserved count R and R 32-bit values; item count K; K item headers; K data
//       blocks (each item's BinaryDataLength bytes of records); the documentation
//       text, every byte to the end of the file
// A "1.000" file has, after the frame mesh, a stream of version-1 blocks instead.
//
// Item header (108 bytes before "2.004", 188 bytes from "2.004" on): name (64),
// type, shown (16-bit), parent's position in the file (0 top level), children,
// data length (32-bit), transparency, red, green, blue, vertical shift (singles);
// then polygon mode and smooth mode (32-bit; "2.000" and earlier: the second and
// third shift values as singles); from "2.004" the lighting block: use lighting,
// use only diffuse colour (32-bit), diffuse, ambient intensity, ambient RGB,
// specular intensity, specular RGB, emissive intensity, emissive RGB, shininess
// (singles), use back colour (32-bit), back RGB (singles).
// Items follow a depth-first walk of the model tree: an item, then its children in
// tree order, each followed at once by its own descendants.
//
// Version texts are compared character by character: a gate "2.003" holds for
// every text that compares at or above it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/scene/ThreeD_Graphic_Item.h"
#include "common/foundation/Module_point_transform.h"
#include "base/ByteReader.h"
#include "base/ByteWriter.h"

namespace OpenGL_binary_models {

inline constexpr std::string_view kMagic = "3DBIN";
inline constexpr std::size_t kVersionLength = 5;
inline constexpr std::string_view kVersion1 = "1.000";
inline constexpr std::string_view kGateShiftsInHeader = "2.000";  // "2.000" and earlier
inline constexpr std::string_view kGateTransform = "2.003";
inline constexpr std::string_view kGateLighting = "2.004";
inline constexpr std::string_view kGateCurrentLightScale = "2.005";
inline constexpr std::string_view kCurrentVersion = "2.006";

inline constexpr std::size_t kFrameBytes = 96;
inline constexpr std::size_t kTransformBytes = 104;
inline constexpr std::size_t kEarlierMeshAxisBytes = 28;
inline constexpr std::size_t kLightBytes = 16;
inline constexpr std::size_t kItemNameBytes = 64;
inline constexpr std::size_t kHeaderBytesBeforeLighting = 108;
inline constexpr std::size_t kHeaderBytes = 188;
// Cell counts of an axis beyond this make a file corrupt.
inline constexpr std::int32_t kMaxAxisCells = 16384;

// ---- version gates ---------------------------------------------------------------
inline bool is_version1(std::string_view v) { return v <= kVersion1; }
inline bool has_shifts_in_header(std::string_view v) { return v <= kGateShiftsInHeader; }
inline bool has_transform(std::string_view v) { return v >= kGateTransform; }
inline bool has_lighting(std::string_view v) { return v >= kGateLighting; }
inline bool has_older_light_scale(std::string_view v) { return v < kGateCurrentLightScale; }
// A version text this program reads: "d.ddd" from "1.000" to the current "2.006".
bool is_known_version(std::string_view text);
// Bytes of one item header in a file of this version.
std::size_t item_header_bytes(std::string_view version);

// The frame as a file stores it (fields 3 to 26, singles).
struct StoredFrame {
    float plot_scale = 0;
    float world_scale = 0;
    std::array<float, 3> origin{};
    std::array<float, 3> minimum{};
    std::array<float, 3> maximum{};
    std::array<float, 3> display_minimum{};
    std::array<float, 3> display_maximum{};
    std::array<float, 3> centre{};
    std::array<float, 3> range{};
    float view_distance = 0;
};
StoredFrame read_frame(base::ByteReader& in);
void write_frame(base::ByteWriter& out, const StoredFrame& frame);

// The 13 stored doubles of a point transform, in file order.
using StoredTransform = std::array<double, 13>;
StoredTransform stored_transform_of(const PointTransform& transform);
// A transform with those values and every other member 0 (the reader then prepares it).
PointTransform transform_of_stored(const StoredTransform& values);

// Reads one item header of a file of `version` into `item` (steps of the header
// reader: the old lighting defaults and the older intensity scale converted).
// The parent position is left in ChildOf as stored.
void read_item_header(base::ByteReader& in, std::string_view version, ThreeD_Graphic_Item& item);
// Writes one header in the current layout. `parent` is the parent's position in
// the file, `data_length` the bytes of its data block, `shift` the stored shift.
void write_item_header(base::ByteWriter& out, const ThreeD_Graphic_Item& item, std::int32_t parent,
                       std::int32_t data_length, float shift);

} // namespace OpenGL_binary_models
