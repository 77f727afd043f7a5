#pragma once
// The layout of "QOR_EPSG_definitions.dat", the cache of the EPSG registry:
// headerless, little-endian, packed. For each of the nine tables in order its
// count n (int32) and records 0..n, each record its fields in declared order
// (Long int32, Integer int16, Double float64, Text uint16 length + that many
// Windows-1252 bytes); then the datum group count g (int32), the group table
// as 4 x (g + 1) int32 (first subscript fastest), and crs_by_datum as
// projected CRS count + 1 int32. Fixed bytes per record, texts excluded: 32,
// 28, 36, 12, 28, 108, 40, 16, 138. Headless.
#include <cstdint>
#include <string>
#include <vector>

#include "gridview/coordsys/EPSGDefinitions.h"

namespace EPSGDefinitionsFile {

// The file's bytes. Throws std::length_error for a text over 65535 bytes.
std::vector<uint8_t> encode(const EPSGRegistry& registry);

// Decodes a whole file into `out`. On failure throws std::runtime_error and
// sets `stage` to the stage that failed (1..9 the tables, 10 the group table,
// 11 crs_by_datum); every count and text length is checked against the bytes
// left before anything is allocated.
void decode(const std::vector<uint8_t>& bytes, EPSGRegistry& out, int& stage);

} // namespace EPSGDefinitionsFile
