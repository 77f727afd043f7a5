// The Geosoft grid header writer and reader, the element-position rule and the
// element fetch of the working grid (layout in GeosoftGrid.h).
#include "numlib/gridfile/GeosoftGrid.h"

#include <cstring>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/support/ExportGuard.h"
#include "quantrel.h"

namespace gridfile {

namespace {

constexpr uint8_t kBlank = ' ';
constexpr int16_t kShortDummy = -32767;

// Dummies of the Geosoft element kinds.
constexpr double kDummyReal = -1e32;
constexpr double kDummySigned4 = -2147483647.0;
constexpr double kDummyUnsigned4 = 4294967295.0;
constexpr double kDummySigned2 = -32767.0;
constexpr double kDummyUnsigned2 = 65535.0;
constexpr double kDummySigned1 = -127.0;
constexpr double kDummyUnsigned1 = 255.0;

template <typename T>
void put(std::array<uint8_t, kGeosoftHeaderBytes>& bytes, std::size_t offset, T value) {
    base::ByteWriter::encode<T>(value, bytes.data() + offset);
}

template <typename T>
T get(std::span<const uint8_t, kGeosoftHeaderBytes> bytes, std::size_t offset) {
    return base::ByteReader::decode<T>(bytes.data() + offset);
}

} // namespace

bool stored_by_columns(int32_t kx) {
    return kx == -1 || kx == 2 || kx == -3 || kx == 4;
}

std::array<uint8_t, kGeosoftHeaderBytes> geosoft_header_bytes(const GeosoftHeader& h) {
    namespace f = geosoft_field;
    std::array<uint8_t, kGeosoftHeaderBytes> bytes{};
    const int32_t es = (h.es == 1 || h.es == 2 || h.es == 4) ? h.es : 4;
    const int32_t kx = h.kx == kSouthRowFirst ? kSouthRowFirst : kNorthRowFirst;
    put<int32_t>(bytes, f::ES, es);
    put<int32_t>(bytes, f::SF, h.sf);
    put<int32_t>(bytes, f::NE, h.ne);
    put<int32_t>(bytes, f::NV, h.nv);
    put<int32_t>(bytes, f::KX, kx);
    put<double>(bytes, f::DE, h.de);
    put<double>(bytes, f::DV, h.dv);
    put<double>(bytes, f::X0, h.x0);
    put<double>(bytes, f::Y0, h.y0);
    put<double>(bytes, f::ROT, 0.0);
    put<double>(bytes, f::ZBASE, h.zbase);
    put<double>(bytes, f::ZMULT, h.zmult);
    std::memset(bytes.data() + f::LABEL, kBlank, f::kLabelLength);
    std::memset(bytes.data() + f::MAPNO, kBlank, f::kMapNoLength);
    for (std::size_t word : {f::PROJ, f::UNITX, f::UNITY, f::UNITZ, f::NVPTS}) put<int32_t>(bytes, word, 0);
    put<float>(bytes, f::IZMIN, h.zmin);
    put<float>(bytes, f::IZMAX, h.zmax);
    put<float>(bytes, f::IZMED, h.zmed);
    put<float>(bytes, f::IZMEA, h.zmean);
    put<double>(bytes, f::ZVAR, kHeaderVariance);
    put<int32_t>(bytes, f::PRCS, h.prcs);
    std::memset(bytes.data() + f::USER, kBlank, f::kUserLength);
    return bytes;
}

GeosoftHeader decode_geosoft_header(std::span<const uint8_t, kGeosoftHeaderBytes> bytes) {
    namespace f = geosoft_field;
    GeosoftHeader h;
    h.es = get<int16_t>(bytes, f::ES);
    h.sf = get<int32_t>(bytes, f::SF);
    h.ne = get<int32_t>(bytes, f::NE);
    h.nv = get<int32_t>(bytes, f::NV);
    h.kx = get<int32_t>(bytes, f::KX);
    h.de = get<double>(bytes, f::DE);
    h.dv = get<double>(bytes, f::DV);
    h.x0 = get<double>(bytes, f::X0);
    h.y0 = get<double>(bytes, f::Y0);
    h.zbase = get<double>(bytes, f::ZBASE);
    h.zmult = get<double>(bytes, f::ZMULT);
    h.zmin = get<float>(bytes, f::IZMIN);
    h.zmax = get<float>(bytes, f::IZMAX);
    h.zmed = get<float>(bytes, f::IZMED);
    h.zmean = get<float>(bytes, f::IZMEA);
    h.zvar = get<double>(bytes, f::ZVAR);
    h.prcs = get<int32_t>(bytes, f::PRCS);
    return h;
}

bool geosoft_header_accepted(const GeosoftHeader& h) {
    const bool size_ok = h.es == 1 || h.es == 2 || h.es == 4;
    // A NaN spacing fails the comparisons and is refused too.
    return size_ok && h.ne >= 1 && h.nv >= 1 && h.de > 0.0 && h.dv > 0.0;
}

bool geosoft_file_complete(const GeosoftHeader& h, int64_t file_size) {
    if (h.es < 1 || h.ne < 1 || h.nv < 1) return false;
    const int64_t available = file_size - kGeosoftHeaderBytes;
    if (available < 0) return false;
    // ES x NE fits in 64 bits; dividing avoids the product with NV overflowing.
    const int64_t line = static_cast<int64_t>(h.es) * h.ne;
    return available / line >= h.nv;
}

double geosoft_kind_dummy(int32_t element_size, int32_t element_kind) {
    const int32_t size = element_size < 0 ? -element_size : element_size;
    if (element_kind == kGeosoftReal) return kDummyReal;
    const bool is_unsigned = element_kind == kGeosoftUnsigned;
    switch (size) {
    case 4: return is_unsigned ? kDummyUnsigned4 : kDummySigned4;
    case 2: return is_unsigned ? kDummyUnsigned2 : kDummySigned2;
    case 1: return is_unsigned ? kDummyUnsigned1 : kDummySigned1;
    default: return 0.0;
    }
}

double decode_geosoft_element(const uint8_t* bytes, int32_t element_size, int32_t element_kind) {
    using base::ByteReader;
    const bool is_unsigned = element_kind == kGeosoftUnsigned;
    switch (element_size) {
    case 1:
        return is_unsigned ? static_cast<double>(ByteReader::decode<uint8_t>(bytes))
                           : static_cast<double>(ByteReader::decode<int8_t>(bytes));
    case 2:
        return is_unsigned ? static_cast<double>(ByteReader::decode<uint16_t>(bytes))
                           : static_cast<double>(ByteReader::decode<int16_t>(bytes));
    case 4:
        if (element_kind == kGeosoftReal) return ByteReader::decode<float>(bytes);
        return is_unsigned ? static_cast<double>(ByteReader::decode<uint32_t>(bytes))
                           : static_cast<double>(ByteReader::decode<int32_t>(bytes));
    case 8:
        if (element_kind == kGeosoftReal) return ByteReader::decode<double>(bytes);
        return is_unsigned ? static_cast<double>(ByteReader::decode<uint64_t>(bytes))
                           : static_cast<double>(ByteReader::decode<int64_t>(bytes));
    default:
        return kDummyReal;
    }
}

int64_t GRID_ELEMENT_POSITION(int32_t kx, int32_t header_bytes, int32_t es, int32_t nx, int32_t ny, int32_t row,
                              int32_t col) {
    const int64_t row_length = static_cast<int64_t>(es) * nx;
    const int64_t stored_row = kx == kSouthRowFirst ? row : static_cast<int64_t>(ny) - row + 1;
    return static_cast<int64_t>(header_bytes) + row_length * (stored_row - 1) + static_cast<int64_t>(es) * (col - 1) +
           1;
}

namespace {

// GRID_ELEMENT_VALUE over any source of file bytes: `read(offset, out, count)`
// reads `count` bytes at the 0-based `offset` and tells whether it could.
template <typename ReadBytes>
float element_value(int32_t col0, int32_t row0, int32_t es, int32_t kx, int32_t in_memory, int32_t nx, int32_t ny,
                    const float* real_grid, const int16_t* short_grid, ReadBytes&& read) {
    const int64_t stored_row = kx == kSouthRowFirst ? row0 : static_cast<int64_t>(ny) - 1 - row0;
    const int64_t index = col0 + static_cast<int64_t>(nx) * stored_row;
    const bool real = es == 4;
    int16_t short_value = 0;
    if ((in_memory & 1) != 0) {
        if (real) return real_grid ? real_grid[index] : kWorkingDummy;
        if (!short_grid) return kWorkingDummy;
        short_value = short_grid[index];
    } else {
        const int64_t offset = kGeosoftHeaderBytes + static_cast<int64_t>(es) * index;
        uint8_t bytes[sizeof(float)];
        if (!read(offset, bytes, real ? sizeof(float) : sizeof(int16_t))) return kWorkingDummy;
        if (real) return base::ByteReader::decode<float>(bytes);
        short_value = base::ByteReader::decode<int16_t>(bytes);
    }
    return short_value == kShortDummy ? kWorkingDummy : static_cast<float>(short_value);
}

} // namespace

float GRID_ELEMENT_VALUE(int32_t col0, int32_t row0, int32_t es, int32_t kx, int32_t in_memory, int32_t unit,
                         int32_t nx, int32_t ny, const float* real_grid, const int16_t* short_grid) {
    return element_value(col0, row0, es, kx, in_memory, nx, ny, real_grid, short_grid,
                         [unit](int64_t offset, uint8_t* out, std::size_t count) {
                             return offset >= 0 && read_bytes_at(unit, offset + 1, out, count);
                         });
}

float GRID_ELEMENT_VALUE(int32_t col0, int32_t row0, int32_t es, int32_t kx, int32_t in_memory,
                         const GridFileReader* file, int32_t nx, int32_t ny, const float* real_grid,
                         const int16_t* short_grid) {
    return element_value(col0, row0, es, kx, in_memory, nx, ny, real_grid, short_grid,
                         [file](int64_t offset, uint8_t* out, std::size_t count) {
                             if (!file || offset < 0) return false;
                             try {
                                 file->read_at(offset, out, count);
                             } catch (const base::ShortRead&) {
                                 return false;
                             } catch (const base::FileError&) {
                                 return false;
                             }
                             return true;
                         });
}

} // namespace gridfile

// ---- Exported header routines ---------------------------------------------
//
// The caller has opened the grid file on a library handle; the header is the
// file's first 512 bytes. The writer sets IERR to -1 only when the header could
// not be written (the handle is not open, or the write failed) and leaves it
// alone otherwise; the reader sets IERR to -1 when the file holds no 512-byte
// header (its outputs are then left as they were) or when the header's check
// fails (all fields returned), and leaves it alone when the check passes.

namespace {

constexpr int32_t kHeaderRefused = -1;

// Writes the header made of `h` on `unit`; false when it could not.
bool write_header_on_unit(int32_t unit, const gridfile::GeosoftHeader& h) {
    const auto bytes = gridfile::geosoft_header_bytes(h);
    return gridfile::write_bytes_at(unit, 1, bytes.data(), bytes.size());
}

// Reads and decodes the header on `unit`; false when the file holds no header.
bool read_header_on_unit(int32_t unit, gridfile::GeosoftHeader& h) {
    std::array<uint8_t, gridfile::kGeosoftHeaderBytes> bytes{};
    if (!gridfile::read_bytes_at(unit, 1, bytes.data(), bytes.size())) return false;
    h = gridfile::decode_geosoft_header(bytes);
    return true;
}

template <typename Coordinate>
void output_header(const int32_t* unit, const int32_t* es, const int32_t* sf, const int32_t* ne, const int32_t* nv,
                   const int32_t* kx, const Coordinate* x0, const Coordinate* y0, const Coordinate* de,
                   const Coordinate* dv, const double* zbase, const double* zmult, const int32_t* prcs,
                   const float* zmin, const float* zmax, const float* zmed, const float* zmean, int32_t* ierr) {
    const bool complete = unit && es && sf && ne && nv && kx && x0 && y0 && de && dv && zbase && zmult && prcs &&
                          zmin && zmax && zmed && zmean;
    const int32_t status = numlib::guarded([&] {
        if (!complete) return kHeaderRefused;
        gridfile::GeosoftHeader h;
        h.es = *es;
        h.sf = *sf;
        h.ne = *ne;
        h.nv = *nv;
        h.kx = *kx;
        h.x0 = static_cast<double>(*x0);
        h.y0 = static_cast<double>(*y0);
        h.de = static_cast<double>(*de);
        h.dv = static_cast<double>(*dv);
        h.zbase = *zbase;
        h.zmult = *zmult;
        h.prcs = *prcs;
        h.zmin = *zmin;
        h.zmax = *zmax;
        h.zmed = *zmed;
        h.zmean = *zmean;
        return write_header_on_unit(*unit, h) ? 0 : kHeaderRefused;
    }, kHeaderRefused);
    if (status != 0 && ierr) *ierr = status;
}

template <typename Coordinate>
void read_header(const int32_t* unit, int32_t* es, int32_t* sf, int32_t* ne, int32_t* nv, int32_t* kx,
                 Coordinate* x0, Coordinate* y0, Coordinate* de, Coordinate* dv, double* zbase, double* zmult,
                 int32_t* prcs, float* zmin, float* zmax, float* zmed, float* zmean, double* zvar, int32_t* ierr) {
    const bool complete = unit && es && sf && ne && nv && kx && x0 && y0 && de && dv && zbase && zmult && prcs &&
                          zmin && zmax && zmed && zmean && zvar;
    const int32_t status = numlib::guarded([&] {
        gridfile::GeosoftHeader h;
        if (!complete || !read_header_on_unit(*unit, h)) return kHeaderRefused;
        *es = h.es;
        *sf = h.sf;
        *ne = h.ne;
        *nv = h.nv;
        *kx = h.kx;
        *x0 = static_cast<Coordinate>(h.x0);
        *y0 = static_cast<Coordinate>(h.y0);
        *de = static_cast<Coordinate>(h.de);
        *dv = static_cast<Coordinate>(h.dv);
        *zbase = h.zbase;
        *zmult = h.zmult;
        *prcs = h.prcs;
        *zmin = h.zmin;
        *zmax = h.zmax;
        *zmed = h.zmed;
        *zmean = h.zmean;
        *zvar = h.zvar;
        return gridfile::geosoft_header_accepted(h) ? 0 : kHeaderRefused;
    }, kHeaderRefused);
    if (status != 0 && ierr) *ierr = status;
}

} // namespace

extern "C" QUANTREL_API void OUTPUT_GEOSOFT_HEADER(const int32_t* unit, const int32_t* es, const int32_t* sf,
                                                   const int32_t* ne, const int32_t* nv, const int32_t* kx,
                                                   const double* x0, const double* y0, const double* de,
                                                   const double* dv, const double* zbase, const double* zmult,
                                                   const int32_t* prcs, const float* zmin, const float* zmax,
                                                   const float* zmed, const float* zmean, const double* /*zvar*/,
                                                   int32_t* ierr) {
    output_header(unit, es, sf, ne, nv, kx, x0, y0, de, dv, zbase, zmult, prcs, zmin, zmax, zmed, zmean, ierr);
}

extern "C" QUANTREL_API void OUTPUT_GEOSOFT_HEADERS(const int32_t* unit, const int32_t* es, const int32_t* sf,
                                                    const int32_t* ne, const int32_t* nv, const int32_t* kx,
                                                    const float* x0, const float* y0, const float* de, const float* dv,
                                                    const double* zbase, const double* zmult, const int32_t* prcs,
                                                    const float* zmin, const float* zmax, const float* zmed,
                                                    const float* zmean, const double* /*zvar*/, int32_t* ierr) {
    output_header(unit, es, sf, ne, nv, kx, x0, y0, de, dv, zbase, zmult, prcs, zmin, zmax, zmed, zmean, ierr);
}

extern "C" QUANTREL_API void READ_GEOSOFT_HEADER(const int32_t* unit, int32_t* es, int32_t* sf, int32_t* ne,
                                                 int32_t* nv, int32_t* kx, double* x0, double* y0, double* de,
                                                 double* dv, double* zbase, double* zmult, int32_t* prcs, float* zmin,
                                                 float* zmax, float* zmed, float* zmean, double* zvar, int32_t* ierr) {
    read_header(unit, es, sf, ne, nv, kx, x0, y0, de, dv, zbase, zmult, prcs, zmin, zmax, zmed, zmean, zvar, ierr);
}

extern "C" QUANTREL_API void READ_GEOSOFT_HEADERS(const int32_t* unit, int32_t* es, int32_t* sf, int32_t* ne,
                                                  int32_t* nv, int32_t* kx, float* x0, float* y0, float* de,
                                                  float* dv, double* zbase, double* zmult, int32_t* prcs, float* zmin,
                                                  float* zmax, float* zmed, float* zmean, double* zvar, int32_t* ierr) {
    read_header(unit, es, sf, ne, nv, kx, x0, y0, de, dv, zbase, zmult, prcs, zmin, zmax, zmed, zmean, zvar, ierr);
}
