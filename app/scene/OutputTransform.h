#pragma once
// The transform of a transformed copy of item geometry. While `active` is set the
// item compiler and its record processors draw nothing and write every record they
// read into transform_output_buffer at the same position, positions transformed:
//   uses_point_transform false   value * scale + offset per axis; sizes * scale
//   uses_point_transform true    display -> world -> the model's PointTransform ->
//                                the display coordinates of the model being written
//                                (output_origin, scale, output_centre); sizes kept
// Set by the model reader (a file stored under another display frame), the model
// writer (a model written under its PointTransform) and the origin shift; each
// clears `active` when done.
#include <array>
#include <cstdint>
#include <vector>

struct OutputTransform {
    std::int16_t active = 0;
    double scale = 1.0;
    std::array<double, 3> offset{};
    std::int16_t uses_point_transform = 0;
    std::array<double, 3> output_origin{};
    std::array<float, 3> output_centre{};
};

OutputTransform& output_transform();
// Receives the transformed copy, byte for byte at the positions of the item's
// BinaryData (1-based position p is element p - 1). Its owner sizes it to the
// item's BinaryDataLength before the walk and reads it afterwards.
std::vector<std::uint8_t>& transform_output_buffer();
