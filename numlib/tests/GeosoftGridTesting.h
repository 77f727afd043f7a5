#pragma once
// Shared pieces of the Geosoft grid tests: Geosoft grid files made byte by byte
// (independently of the library's header writer, so that headers the writer
// never makes can be read), the stored elements of a file read back, and the
// Python oracle.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/ByteWriter.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace geosoft_test {

// Every field of a 512-byte Geosoft header as stored; the four statistics
// words are raw 32-bit patterns (reals or integers as the test needs).
struct RawHeader {
    int32_t es = 4;
    int32_t sf = 2;
    int32_t ne = 1;
    int32_t nv = 1;
    int32_t kx = 1;
    double de = 1.0, dv = 1.0, x0 = 0.0, y0 = 0.0, rot = 0.0, zbase = 0.0, zmult = 1.0;
    std::array<uint32_t, 4> stats = {std::bit_cast<uint32_t>(-1e32f), std::bit_cast<uint32_t>(-1e32f),
                                     std::bit_cast<uint32_t>(-1e32f), std::bit_cast<uint32_t>(-1e32f)};
    double zvar = 0.0;
    int32_t prcs = 0;

    void real_stats(float zmin, float zmax, float zmed, float zmean) {
        stats = {std::bit_cast<uint32_t>(zmin), std::bit_cast<uint32_t>(zmax), std::bit_cast<uint32_t>(zmed),
                 std::bit_cast<uint32_t>(zmean)};
    }
    void integer_stats(int32_t zmin, int32_t zmax, int32_t zmed, int32_t zmean) {
        stats = {static_cast<uint32_t>(zmin), static_cast<uint32_t>(zmax), static_cast<uint32_t>(zmed),
                 static_cast<uint32_t>(zmean)};
    }
};

constexpr std::size_t kHeaderBytes = 512;

inline std::string header_bytes(const RawHeader& h) {
    base::ByteWriter w;
    w.i32(h.es);
    w.i32(h.sf);
    w.i32(h.ne);
    w.i32(h.nv);
    w.i32(h.kx);
    for (double d : {h.de, h.dv, h.x0, h.y0, h.rot, h.zbase, h.zmult}) w.f64(d);
    w.fill(48 + 16, 0);
    w.fill(5 * 4, 0);
    for (uint32_t s : h.stats) w.u32(s);
    w.f64(h.zvar);
    w.i32(h.prcs);
    w.fill(kHeaderBytes - w.size(), 0);
    return w.str();
}

inline std::string float_bytes(const std::vector<float>& values) {
    base::ByteWriter w;
    for (float v : values) w.f32(v);
    return w.str();
}

inline std::string short_bytes(const std::vector<int16_t>& values) {
    base::ByteWriter w;
    for (int16_t v : values) w.i16(v);
    return w.str();
}

// Writes a Geosoft grid made of `h` and the stored elements `data`.
inline std::string write_grid(const testsupport::TempDir& dir, const std::string& name, const RawHeader& h,
                              const std::string& data) {
    return dir.write(name, header_bytes(h) + data);
}

// A working grid (4-byte reals) of ne x nv stored values.
inline std::string write_real_grid(const testsupport::TempDir& dir, const std::string& name, int32_t ne, int32_t nv,
                                   int32_t kx, const std::vector<float>& stored, double x0 = 0.0, double y0 = 0.0,
                                   double de = 1.0, double dv = 1.0) {
    RawHeader h;
    h.ne = ne;
    h.nv = nv;
    h.kx = kx;
    h.x0 = x0;
    h.y0 = y0;
    h.de = de;
    h.dv = dv;
    return write_grid(dir, name, h, float_bytes(stored));
}

template <typename T>
std::vector<T> stored_elements(const std::string& path, std::size_t skip = kHeaderBytes) {
    const std::string bytes = testsupport::TempDir::read(path);
    std::vector<T> out;
    for (std::size_t at = skip; at + sizeof(T) <= bytes.size(); at += sizeof(T)) {
        T v;
        std::memcpy(&v, bytes.data() + at, sizeof(T));
        out.push_back(v);
    }
    return out;
}

template <typename T>
T field(const std::string& path, std::size_t offset) {
    const std::string bytes = testsupport::TempDir::read(path);
    T v{};
    if (offset + sizeof(T) <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof(T));
    return v;
}

// A big-endian record variant: the 36-byte header record, then `rows` records of
// `columns` big-endian reals (r * columns + c for row r from the south, column c,
// both from 0), each between 4-byte length words.
inline std::string record_variant(float x_min, float x_max, float y_min, float y_max, float dx, float dy,
                                  float dummy, int rows, int columns) {
    base::ByteWriter w;
    const auto be32 = [&w](uint32_t v) { w.u32(__builtin_bswap32(v)); };
    be32(28);
    for (float f : {x_min, x_max, y_min, y_max, dx, dy, dummy}) be32(std::bit_cast<uint32_t>(f));
    be32(28);
    for (int r = 0; r < rows; ++r) {
        be32(static_cast<uint32_t>(4 * columns));
        for (int c = 0; c < columns; ++c) be32(std::bit_cast<uint32_t>(static_cast<float>(r * columns + c)));
        be32(static_cast<uint32_t>(4 * columns));
    }
    return w.str();
}

inline bool file_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Files in `folder` whose names begin with "~" (temporary files left behind).
inline int temporary_files_in(const std::filesystem::path& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind('~', 0) == 0) ++count;
    return count;
}

inline bool have_python() { return oracle::program_exists(oracle::kPython); }

// Runs a Python script (written into `dir`) with `arguments`, its errors unshown;
// its output.
inline std::optional<std::string> python(const testsupport::TempDir& dir, const std::string& script,
                                         const std::string& arguments = {}) {
    return oracle::run_python(dir, script, arguments + " 2>/dev/null");
}

// The folder of the maker's own Geosoft grids, when present.
inline std::optional<std::filesystem::path> real_grid_folder() {
    const std::filesystem::path folder = std::filesystem::path(ORVELLE_SOURCE_DIR) / ".." / "shared" / "data" /
                                         "geosoft-grids";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
    return folder;
}

} // namespace geosoft_test
