#pragma once
// Hand-built files of the fixed-layout binary grid formats ($$BINARY$$,
// Geosolutions, Encom, Geopak, Geodass/NST, Vulcan, Newmont), laid out field by
// field, for the header reader tests to read as they are or with one field changed.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fixed_layout_test {

// A file image with fields placed at byte offsets, in either byte order.
class FileImage {
public:
    explicit FileImage(size_t size, bool big_endian = false) : bytes_(size, '\0'), big_endian_(big_endian) {}

    FileImage& f32(size_t at, float v) { return word(at, std::bit_cast<uint32_t>(v), 4); }
    FileImage& i32(size_t at, int32_t v) { return word(at, static_cast<uint32_t>(v), 4); }
    FileImage& i16(size_t at, int16_t v) { return word(at, static_cast<uint16_t>(v), 2); }
    FileImage& f64(size_t at, double v) { return word(at, std::bit_cast<uint64_t>(v), 8); }
    FileImage& text(size_t at, const std::string& t) {
        bytes_.replace(at, t.size(), t);
        return *this;
    }
    FileImage& resize(size_t size) {
        bytes_.resize(size, '\0');
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    FileImage& word(size_t at, uint64_t bits, size_t n) {
        for (size_t k = 0; k < n; ++k) {
            const size_t shift = big_endian_ ? 8 * (n - 1 - k) : 8 * k;
            bytes_[at + k] = static_cast<char>((bits >> shift) & 0xFF);
        }
        return *this;
    }
    std::string bytes_;
    bool big_endian_;
};

// $$BINARY$$: cell edges 0..100 by 0..50, 10 x 5 nodes of 10.
inline FileImage dollar_binary() {
    FileImage f(512 + 4 * 50, true);
    f.text(0, "$$BGD");
    f.f32(88, 0).f32(92, 100).f32(96, 0).f32(100, 50);
    f.i32(112, 5).i32(116, 10).f32(120, 10).f32(124, 10);
    f.f32(144, -3.5f).f32(148, 42.25f).f32(216, 30).f32(232, -99999);
    return f;
}
// Geosolutions: cell size 25, 40 nodes per row, 30 rows, origin (1000, 2000).
inline FileImage geosolutions() {
    FileImage f(4096 + 4 * 1200);
    f.f32(0, 25).f32(4, 40).f32(8, 30).f32(12, 1000).f32(16, 2000).f32(20, 0);
    return f;
}
// Encom: 40.9 (truncated to 40) nodes per row, 30 rows, spacings 25 and 50.
inline FileImage encom() {
    FileImage f(240 + 4 * 1200);
    f.text(0, "TOOL");
    f.f32(180, -1e32f).f32(188, 30).f32(196, 40.9f).f32(204, 1000).f32(212, 2000).f32(220, 25).f32(228, 50);
    return f;
}
// Geopak: 2-byte values scaled by 10 around 100.
inline FileImage geopak() {
    FileImage f(130 + 2 * 1200);
    f.text(0, "K");
    f.f32(2, 30).f32(6, 40).f32(10, 10).f32(14, 100).f32(18, 2000).f32(22, 1000).f32(38, 50).f32(42, 25);
    f.f32(102, -32767);
    return f;
}
// Geodass/NST: 4000 values of 50 rows by 80 nodes in a file of 16 026 bytes.
inline FileImage geodass() {
    FileImage f(16026);
    f.f32(5, 10).f32(9, 20).i16(13, 50).i16(15, 80).f32(17, 300).f32(21, 400);
    return f;
}
// Vulcan: ten 8-byte reals.
inline FileImage vulcan() {
    FileImage f(592 + 8 * 200);
    const double v[10] = {20, 10, 25, 25, 1000, 1475, 2000, 2225, 3000, 3700};
    for (int k = 0; k < 10; ++k) f.f64(static_cast<size_t>(k) * 8, v[k]);
    return f;
}
// Newmont: 21 rows of spacing 10 below a northern row at 500.
inline FileImage newmont() {
    FileImage f(485 + 4 * 21 * 12);
    f.i32(0, 65).f32(5, 5).f32(9, 10).i16(13, 21).i16(15, 12).f32(17, 100).f32(21, 500);
    return f;
}

} // namespace fixed_layout_test
