#pragma once
// Small TIFF files built byte by byte for the reader's tests, in either byte order.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace geotiff_test {

struct TiffEntry {
    uint16_t tag;
    uint16_t type;  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 12 DOUBLE
    std::vector<double> numbers;  // SHORT, LONG, DOUBLE values
    std::string text;             // ASCII
};

// A one-directory TIFF: header, the entries' out-of-line values, optional pixel
// bytes (one strip, referenced by the StripOffsets entry the caller lists with
// value 0: it is filled in), then the directory.
class TiffBuilder {
public:
    explicit TiffBuilder(bool big_endian) : big_(big_endian) {}
    void add(TiffEntry e) { entries_.push_back(std::move(e)); }
    void pixels(std::string bytes) { pixels_ = std::move(bytes); }
    std::string pixel_bytes_of_floats(const std::vector<float>& values) const {
        std::string out;
        for (float v : values) {
            uint32_t u;
            std::memcpy(&u, &v, 4);
            put(out, u, 4);
        }
        return out;
    }

    std::string build() const {
        std::string file = big_ ? "MM" : "II";
        put(file, 42, 2);
        put(file, 0, 4);  // directory offset, patched below
        const size_t pixel_at = file.size();
        file += pixels_;
        std::vector<std::string> fields;
        for (const auto& e : entries_) {
            std::string values;
            size_t size = 0;
            if (e.type == 2) {
                values = e.text;
                size = 1;
            } else {
                size = e.type == 1 ? 1 : e.type == 3 ? 2 : e.type == 4 ? 4 : 8;
                for (double v : e.numbers) {
                    if (e.type == 12) {
                        uint64_t u;
                        std::memcpy(&u, &v, 8);
                        put(values, u, 8);
                    } else if (e.tag == 273 && v == 0) {
                        put(values, pixel_at, size);
                    } else {
                        put(values, static_cast<uint64_t>(v), size);
                    }
                }
            }
            const size_t count = e.type == 2 ? e.text.size() : e.numbers.size();
            std::string field;
            if (values.size() <= 4) {
                field = values;
                field.resize(4, '\0');
            } else {
                if (file.size() % 2) file += '\0';
                put(field, file.size(), 4);
                file += values;
            }
            fields.push_back(std::string());
            put(fields.back(), e.tag, 2);
            put(fields.back(), e.type, 2);
            put(fields.back(), count, 4);
            fields.back() += field;
        }
        if (file.size() % 2) file += '\0';
        const size_t directory = file.size();
        put(file, entries_.size(), 2);
        for (const auto& f : fields) file += f;
        put(file, 0, 4);
        std::string offset;
        put(offset, directory, 4);
        file.replace(4, 4, offset);
        return file;
    }

private:
    void put(std::string& out, uint64_t v, size_t n) const {
        for (size_t i = 0; i < n; ++i) {
            const size_t shift = big_ ? 8 * (n - 1 - i) : 8 * i;
            out += static_cast<char>((v >> shift) & 0xFF);
        }
    }
    bool big_;
    std::vector<TiffEntry> entries_;
    std::string pixels_;
};

// The Part's example: 100 x 50 pixels, scale (10, 10), one tiepoint at pixel
// (0, 0) on (1000, 5000), GTRasterTypeGeoKey `raster_type` (0: no key directory).
inline std::string example_tiff(bool big_endian, int raster_type) {
    TiffBuilder b(big_endian);
    b.add({256, 3, {100}, {}});
    b.add({257, 3, {50}, {}});
    b.add({258, 3, {8}, {}});
    b.add({33550, 12, {10, 10, 0}, {}});
    b.add({33922, 12, {0, 0, 0, 1000, 5000, 0}, {}});
    if (raster_type > 0) b.add({34735, 3, {1, 1, 0, 1, 1025, 0, 1, static_cast<double>(raster_type)}, {}});
    return b.build();
}

} // namespace geotiff_test
