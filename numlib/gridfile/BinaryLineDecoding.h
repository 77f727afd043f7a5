#pragma once
// Stored lines of binary grid files turned into single-precision values.
//
// A binary grid stores its nodes line after line: a line is a row of nx values
// or a column of ny values, as the Geosoft storage sense (GRID_IHEADER
// storage_sense) says. Each element is an 8-, 4-, 2- or 1-byte number (signed or
// unsigned integer, IEEE real, a Vulcan double, or the 2-byte signed magnitude of
// a DTED post), possibly byte-reversed, and a line may carry lead and trail bytes
// (record markers, DTED checksums) or, in Geopak rows, one extra element before
// every group of 64 values.
// BinaryLineDecoder finds line k in the file, reads it in one transfer into the
// caller's buffer and decodes the whole line: byte order, element type, dummy
// marking (-1e32) and geographic order (west to east, south to north). The
// values come back as stored: the z base and multiplier of the source are the
// caller's to apply (apply_z_scale), with one rule for every storage order.
// The grid conversion reads and decodes the selected stored lines with
// read_line() on several threads, each with its own buffer.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "numlib/gridfile/GridHeaders.h"

namespace gridfile {

class GridFileReader;

// Status of BinaryLineDecoder::read_line, and of the grid conversion's reads of a line.
constexpr int32_t kBinaryLineReadFailed = -3000; // the line lies beyond the end of the file, or cannot be read

// Format codes the decoder treats on their own (GRID_FORMAT_TABLE).
constexpr int32_t kFormatCodeErMapper = 1;
constexpr int32_t kFormatCodeGeosoft = 2;
constexpr int32_t kFormatCodeGeopak = 12;
constexpr int32_t kFormatCodeSrtm3 = 16;
constexpr int32_t kFormatCodeSrtm1 = 17;

// How a storage sense orders a grid's nodes in the file.
struct StorageLayout {
    bool by_columns = false;      // a stored line is a column of ny values (else a row of nx)
    bool lines_from_far_end = false; // lines follow each other from the north (rows) or the east (columns)
    bool values_from_far_end = false; // a line runs east to west (rows) or north to south (columns)
};

// The layout of storage senses 1, -2, 3, -4 (rows) and -1, 2, -3, 4 (columns);
// nothing for any other value.
std::optional<StorageLayout> storage_layout(int32_t sense);

// Twice the gap between adjacent single-precision numbers at the magnitude of
// |dummy| taken in single precision: a stored value this close to a file's
// dummy is that dummy (2^84 for -1e32).
double dummy_tolerance(double dummy);

// The z base and multiplier apply when |multiplier - 1| or |base| exceeds a
// threshold: one for binary sources and one for text sources, whatever the
// storage order.
constexpr double kBinaryRowScaleThreshold = 1e-6;
constexpr double kTextRowScaleThreshold = static_cast<double>(1e-6f);

// Every value whose single-precision value, widened, lies closer than
// `tolerance` to `dummy` becomes -1e32.
void mark_dummies(std::span<float> values, double dummy, double tolerance);

// When |multiplier - 1| or |base| exceeds `threshold`, every value above -1e30
// becomes value / multiplier + base (in double precision, stored in single);
// a result that is not a finite number becomes -1e32.
void apply_z_scale(std::span<float> values, double base, double multiplier, double threshold);

class BinaryLineDecoder {
public:
    // `iheader` and `rheader` are the GRID_IHEADER and GRID_RHEADER that the
    // header reader filled (their z base and multiplier are not read); `tolerance` is dummy_tolerance(RHDR(7)).
    // `machine_order` is set for the expanded copy of a compressed Geosoft grid,
    // whose elements are already in the machine's byte order although the
    // element size is negative. A storage sense outside +-1 to +-4 is read as
    // rows in stored order.
    BinaryLineDecoder(const int32_t* iheader, const double* rheader, double tolerance, bool machine_order = false);

    // Values in one stored line: nx in row mode, ny in column mode (0 or less:
    // nothing to read).
    int64_t values_per_line() const { return n_; }
    bool by_columns() const { return layout_.by_columns; }
    // Bytes one read transfers (n elements; a whole Geopak row with its markers).
    int64_t bytes_per_read() const { return read_bytes_; }
    // The 1-based byte position of the first element of stored line k (k from
    // 1, in file order), or nothing when it cannot be formed in 64 bits.
    std::optional<int64_t> line_position(int64_t k) const;
    // True when a file of `file_size` bytes holds the whole of stored line k.
    bool line_fits(int64_t k, int64_t file_size) const;

    // Reads stored line k from `file` into `raw` (grown to bytes_per_read()
    // when shorter) and decodes its values_per_line() values into `values` in
    // geographic order: 0, or kBinaryLineReadFailed when the file does not hold
    // the whole line (checked before `raw` grows) or cannot be read. `values`
    // must hold at least values_per_line() elements. Lines may be read on
    // several threads at once, each with its own `raw`.
    int32_t read_line(const GridFileReader& file, int64_t k, std::vector<unsigned char>& raw,
                      std::span<float> values) const;

    // Decodes one line's bytes as read from the file (bytes_per_read() of
    // them; modified in place by the byte reversal) into `values`.
    void decode(std::span<unsigned char> raw, std::span<float> values) const;

private:
    // How the elements of a line turn into values.
    enum class Element {
        real64,
        vulcan64,
        real32,
        unsigned32,
        signed32,
        unsigned16,
        signed16,
        sign_magnitude16, // DTED posts: a sign bit and a 15-bit magnitude
        unsigned8,
        signed8
    };

    void convert(const unsigned char* raw, float* out) const;

    int32_t format_ = 0;
    StorageLayout layout_;
    int64_t n_ = 0;             // values per line
    int32_t element_bytes_ = 1; // 8, 4, 2 or 1
    Element element_ = Element::unsigned8;
    bool reverse_bytes_ = false;
    bool reverse_values_ = false;
    bool er_mapper_ = false;
    int64_t read_bytes_ = 0;    // bytes of one read
    int64_t line_bytes_ = 0;    // L: distance between lines
    int64_t header_bytes_ = 0;
    int64_t lead_bytes_ = 0;
    int64_t bands_ = 1;
    int64_t band_ = 1;
    bool geosoft_records_ = false;
    double dummy_ = kDummy;
    double tolerance_ = 0.0;
};

} // namespace gridfile
