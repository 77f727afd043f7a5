#pragma once
// The Geosoft binary grid, the numeric library's working grid format.
//
// Layout: a 512-byte little-endian header (GEOSOFT_GRID_HEADER) followed by
// NE x NV elements of ES bytes, stored line after line with nothing between the
// lines and nothing after the last one. Header fields, 1-based byte positions:
//   1 ES  5 SF  9 NE  13 NV  17 KX (int32)     21 DE  29 DV  37 X0  45 Y0
//   53 ROT  61 ZBASE  69 ZMULT (double)        77 LABEL (48)  125 MAPNO (16)
//   141 PROJ  145 UNITX  149 UNITY  153 UNITZ  157 NVPTS (int32)
//   161 IZMIN  165 IZMAX  169 IZMED  173 IZMEA (4-byte words)  177 ZVAR (double)
//   185 PRCS (int32)  189 USER (324)
// True value = stored value / ZMULT + ZBASE. KX 1 stores the southern row first,
// -2 the northern row first; -1, 2, -3 and 4 store columns instead of rows.
// A working grid proper has ES 4, SF 2 (4-byte reals), ZBASE 0, ZMULT 1 and
// -1e32 in its empty nodes (any value of -1e30 or less counts as empty).
// Public description: the Geosoft "GRD" binary grid file format.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace gridfile {

class GridFileReader;

// Bytes of the header; the first element starts right after it.
constexpr int32_t kGeosoftHeaderBytes = 512;

// 0-based offsets of the header fields.
namespace geosoft_field {
constexpr std::size_t ES = 0;
constexpr std::size_t SF = 4;
constexpr std::size_t NE = 8;
constexpr std::size_t NV = 12;
constexpr std::size_t KX = 16;
constexpr std::size_t DE = 20;
constexpr std::size_t DV = 28;
constexpr std::size_t X0 = 36;
constexpr std::size_t Y0 = 44;
constexpr std::size_t ROT = 52;
constexpr std::size_t ZBASE = 60;
constexpr std::size_t ZMULT = 68;
constexpr std::size_t LABEL = 76;
constexpr std::size_t MAPNO = 124;
constexpr std::size_t PROJ = 140;
constexpr std::size_t UNITX = 144;
constexpr std::size_t UNITY = 148;
constexpr std::size_t UNITZ = 152;
constexpr std::size_t NVPTS = 156;
constexpr std::size_t IZMIN = 160;
constexpr std::size_t IZMAX = 164;
constexpr std::size_t IZMED = 168;
constexpr std::size_t IZMEA = 172;
constexpr std::size_t ZVAR = 176;
constexpr std::size_t PRCS = 184;
constexpr std::size_t USER = 188;
constexpr std::size_t kLabelLength = 48;
constexpr std::size_t kMapNoLength = 16;
constexpr std::size_t kUserLength = 324;
} // namespace geosoft_field

// Storage senses (KX).
constexpr int32_t kSouthRowFirst = 1;
constexpr int32_t kNorthRowFirst = -2;

// Element kinds (SF) of a Geosoft header.
constexpr int32_t kGeosoftUnsigned = 0;
constexpr int32_t kGeosoftSigned = 1;
constexpr int32_t kGeosoftReal = 2;
constexpr int32_t kGeosoftColour = 3;

// The dummy of a real working grid, and the single-precision -1e32 widened to
// double that the header writer stores as the variance.
constexpr float kWorkingDummy = -1e32f;
constexpr double kHeaderVariance = static_cast<double>(-1e32f);

// True for the storage senses that store columns as lines (-1, 2, -3, 4).
bool stored_by_columns(int32_t kx);

// The fields of a header as the header writer takes them and the header reader
// returns them. Statistics are kept as 4-byte reals whatever SF says.
struct GeosoftHeader {
    int32_t es = 4;                 // element size in bytes
    int32_t sf = kGeosoftReal;      // element kind
    int32_t ne = 0;                 // elements per stored line (columns of a row grid)
    int32_t nv = 0;                 // stored lines (rows of a row grid)
    int32_t kx = kSouthRowFirst;    // storage sense
    double de = 1.0;                // column spacing
    double dv = 1.0;                // row spacing
    double x0 = 0.0;                // x of the western node column
    double y0 = 0.0;                // y of the southern node row
    double zbase = 0.0;             // value offset
    double zmult = 1.0;             // value multiplier
    int32_t prcs = 0;               // processing word
    float zmin = kWorkingDummy;     // stored minimum
    float zmax = kWorkingDummy;     // stored maximum
    float zmed = kWorkingDummy;     // stored median
    float zmean = kWorkingDummy;    // stored mean
    double zvar = kHeaderVariance;  // variance as read (the writer always stores kHeaderVariance)
};

// The 512 header bytes the writer makes of `h`: ES 1, 2 or 4 as given and 4
// otherwise; KX 1 as given and -2 otherwise; ROT 0; ZVAR kHeaderVariance; the
// label, map number and user area blank; projection, unit and point-count words 0.
std::array<std::uint8_t, kGeosoftHeaderBytes> geosoft_header_bytes(const GeosoftHeader& h);

// The fields of 512 header bytes. ES is the 16-bit word at bytes 1-2, so a
// compressed grid's flag (1024) stays in it.
GeosoftHeader decode_geosoft_header(std::span<const std::uint8_t, kGeosoftHeaderBytes> bytes);

// The header reader's check: ES 1, 2 or 4, NE and NV at least 1, DE and DV above 0.
bool geosoft_header_accepted(const GeosoftHeader& h);

// Whether a file of `file_size` bytes holds the header and every element.
bool geosoft_file_complete(const GeosoftHeader& h, std::int64_t file_size);

// The value a Geosoft grid of this element size and kind stores in empty
// nodes: -1e32 for reals, -2147483647 / -32767 / -127 for signed and 4294967295
// / 65535 / 255 for unsigned 4-, 2- and 1-byte integers; 0 for 8-byte integers
// (which have none).
double geosoft_kind_dummy(int32_t element_size, int32_t element_kind);

// The stored number of one element of `element_size` bytes (1, 2, 4 or 8) and
// kind `element_kind`, little-endian, without the ZBASE/ZMULT scaling. Reals of
// 4 and 8 bytes are IEEE; every other kind is an integer, unsigned for kind 0.
double decode_geosoft_element(const std::uint8_t* bytes, int32_t element_size, int32_t element_kind);

// The 1-based byte position of element (ROW, COL) of a file of NX columns and
// NY rows, rows counted from 1 at the south and columns from 1 at the west: row
// ROW is stored line ROW when KX is 1 and line NY - ROW + 1 for any other KX.
// The whole position is computed in 64 bits.
std::int64_t GRID_ELEMENT_POSITION(int32_t kx, int32_t header_bytes, int32_t es, int32_t nx, int32_t ny,
                                   int32_t row, int32_t col);

// The value of the element at 0-based column COL0 and 0-based row ROW0 (0 the
// southern row) of a working grid of NX x NY elements: from REAL_GRID (ES 4) or
// SHORT_GRID (any other ES), both holding the rows in stored order, when the
// lowest bit of IN_MEMORY is set; otherwise read from the grid file open on the
// library handle UNIT (FileServices.h). A 2-byte value of -32767 gives -1e32;
// so does an element that cannot be read (or a missing array).
float GRID_ELEMENT_VALUE(int32_t col0, int32_t row0, int32_t es, int32_t kx, int32_t in_memory, int32_t unit,
                         int32_t nx, int32_t ny, const float* real_grid, const int16_t* short_grid);

// The same element read from a GridFileReader instead of a library handle,
// with the same failure rule: a null reader or an element that cannot be read
// gives -1e32.
float GRID_ELEMENT_VALUE(int32_t col0, int32_t row0, int32_t es, int32_t kx, int32_t in_memory,
                         const GridFileReader* file, int32_t nx, int32_t ny, const float* real_grid,
                         const int16_t* short_grid);

} // namespace gridfile
