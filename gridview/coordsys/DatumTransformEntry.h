#pragma once
// One named seven-parameter datum shift of the user's list: shifts in metres,
// rotations in arc-seconds, scale difference in parts per million, and its
// datum record (elements 1..17 as DEFINE_DATUM writes them; element 8, the
// scale factor, 0 while undefined). Headless.
#include <array>
#include <string>

struct DatumTransformEntry {
    std::string name;         // trimmed, the settings key
    std::string description;  // the name when blank
    double dx = 0.0, dy = 0.0, dz = 0.0;
    double rx = 0.0, ry = 0.0, rz = 0.0;
    double sc = 0.0;
    std::array<double, 33> datum{};  // 1..32; 18..32 never written
};
