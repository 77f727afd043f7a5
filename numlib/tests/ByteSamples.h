#pragma once
// Byte strings for the compression tests: a text's bytes, and random bytes
// from a fixed seed (incompressible input).
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace numlib_tests {

inline std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

inline std::vector<uint8_t> random_bytes(std::size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(random());
    return out;
}

} // namespace numlib_tests
