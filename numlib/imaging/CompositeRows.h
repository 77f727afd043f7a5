#pragma once
// The composition rules of the two grid compositors: IMAGE_TO_BMP
// (GridImageCompositor.h), which writes a new BMP or TIFF, and IMG2BMP
// (MultiGridCompositor.h), which writes the rows of an existing BMP.
//
// Up to four working grids (inputs 1 to 4) are sampled on one output lattice:
// output column i (1..NX) takes source column (i - 1) COLSTEP + COLOFF(m) + 1
// of input m, output row t (1..NY, counted from the top) its source row
// (t - 1) ROWSTEP + 1 + ROWOFF(m), source rows counted from the north. A value
// v has data when v > -1e30. A value becomes a level 0..4095 on a channel:
// clamped to the channel's range, trunc((v - low) / step), 0 at or below 0,
// 4095 at or above 4096, else equalised (STRETCH 2: EQTAB(level) - 1),
// logarithmic (STRETCH 3: trunc(log10(level) / 3.61236 x 4095 + 1)) or left;
// REV 2 turns it into 4095 - level.
//
// The composition mode decides what a pixel shows:
//   overlay (1, 2, 8 to 11, any MODE without its own step): the level of the
//     first of inputs 1 to 3 with data, coloured by CLCRGB with MODE as its
//     colour scheme (24-bit) or 1 + (NCOL - 1) level div 4096 (8-bit);
//   3: the entry of table 5 at the unstretched level (palette indexes);
//   4: shaded relief from the gradient codes alone, a 15 x 15 palette;
//   5, 12: the level lit by the sun through the gradient codes (scheme 5, or
//     the ramp with its brightness; 12: scheme 12), or a 15 x 15 palette;
//   6: colour from input 1, brightness from input 4;
//   7: inputs 1, 2, 3 as red, green and blue, modulated or darkened by input
//     4, or a 216-colour cube index.
// Each mode's step fills a row of levels and shades (or palette indexes);
// the row writer turns levels and shades into bytes. Every 24-bit colour of a
// call is computed once per level (and shade) and then looked up, with the
// same rules, so that a pixel costs table look-ups.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "numlib/gridfile/GridHeaders.h"
#include "numlib/imaging/ImageWriter.h"

namespace imaging {

class GridRowReader;
class SunGradientRows;

constexpr int32_t kCompositeInputs = 4;
constexpr int32_t kCompositeChannels = 5;
// KIND of an input that takes part in the composition.
constexpr int32_t kTakesPart = 2;
// The composition modes that have a step of their own.
constexpr int32_t kModePaletteOverlay = 1;
constexpr int32_t kModeLookup = 3;
constexpr int32_t kModeRelief = 4;
constexpr int32_t kModeSunShaded = 5;
constexpr int32_t kModeIntensity = 6;
constexpr int32_t kModeComposite = 7;
constexpr int32_t kModeSunShadedGrey = 12;
// Mode 7: BLEND from this value complements the colours.
constexpr int32_t kBlendComplement = 10;
// The modes that read the sun-gradient files of inputs 1 to 3.
inline bool reads_sun_gradients(int32_t mode) {
    return mode == kModeRelief || mode == kModeSunShaded || mode == kModeSunShadedGrey;
}
// Entries of each EQUALISATION_TABLE of EQTAB(4096, 5), and of SLOPES(0:63).
constexpr int32_t kCompositeTableEntries = 4096;
constexpr int32_t kSlopeEntries = 64;

// A failure found while the rows are composed; `status` is a renderer status.
class CompositeFailure : public std::runtime_error {
public:
    explicit CompositeFailure(int32_t status) : std::runtime_error("composition failed"), status_(status) {}
    int32_t status() const { return status_; }

private:
    int32_t status_;
};

// How a value is placed on the levels of one channel.
struct LevelScale {
    float low = 0.0f;   // value of level 0
    float high = 0.0f;  // values above are taken as this
    float step = 0.0f;  // value width of one level
    // A grid header's display range: the value is clamped in double precision,
    // rounded to single precision, and its level computed in double precision.
    bool header_range = false;
    double header_low = 0.0;
    double header_high = 0.0;

    static LevelScale channel(float low, float high, float step);
    // From RHDR(14), RHDR(15) of a GRID_RHEADER.
    static LevelScale display_range(const double* rhdr, float step);

    // trunc((v - low) / step) of v clamped to the range, kept within -1..4096
    // (a quotient that is not a number gives 0).
    int32_t raw_level(float v) const;
    // The clamped value's place in the range: 0 at the low end, 1 at the high
    // end (for a range of 0 to 1 the clamped value itself). Only for a value
    // whose raw level lies within 1..4095.
    float fraction(float v) const;
};

// The arguments of a composition, taken from either compositor's caller.
struct CompositeRequest {
    int32_t mode = 2;
    int32_t showall = 0;       // mode 6: keep pixels that only one grid covers
    int32_t blend = 0;         // mode 7: below 10 brightness (x 1 when BLEND mod 10 is 1), else complement
    bool bounded_factor = true;  // mode 7: keep the modulation factor within FMIN..FMAX
    float fmin = 0.0f;
    float fmax = 1.0f;
    int32_t background = 0;    // 1 black, else white
    std::array<int32_t, kCompositeInputs> kind{};
    std::array<int32_t, kCompositeInputs> coloff{};
    std::array<int32_t, kCompositeInputs> rowoff{};
    std::array<int32_t, kCompositeInputs> rev{};
    std::array<int32_t, kCompositeInputs> stretch{};
    std::array<float, kCompositeInputs> zadd{};
    int32_t nx = 0;
    int32_t ny = 0;
    int32_t colstep = 1;
    int32_t rowstep = 1;
    int32_t ncol = 0;                 // palette colours of 8-bit output
    int32_t ntab = 0;                 // entries of `table`
    const float* table = nullptr;     // COLOUR_RAMP_TABLE
    const int32_t* eqtab = nullptr;   // EQTAB(4096, 5)
    LevelScale single;                // overlay modes, 5 and 12
    LevelScale lookup;                // mode 3
    LevelScale colour;                // mode 6, input 1
    LevelScale intensity;             // modes 6 and 7, input 4
    std::array<LevelScale, 3> primaries;  // mode 7, inputs 1 to 3
    float lx = 0.0f, ly = 0.0f, lz = 1.0f;  // unit vector towards the light
    float dmin = -1.0f;               // illumination product drawn darkest
    float dmax = 1.0f;                // illumination product drawn brightest
    const float* slopes = nullptr;    // SLOPES(0:63)
    bool palette_output = false;      // the picture holds palette indexes
    bool step_indexes = false;        // the steps write palette indexes themselves (BITS 8)
    // Mode 5 without a ramp: CLCRGB's illumination is shade_scale x shade - shade_offset.
    float shade_scale = 2.0f;
    float shade_offset = 1.0f;
};

// Fills the fields of `request` that the callers of both compositors pass, as
// the exports receive them: KIND, COLOFF, ROWOFF, REV, STRETCH and ZADD hold
// one entry per input; TABLE, EQTAB and SLOPES are kept as given (checked by
// composite_tables_present); every other pointer must hold its value.
void take_composite_arguments(CompositeRequest& request, const int32_t* mode, const int32_t* showall,
                              const int32_t* blend, const int32_t* background, const int32_t* kind,
                              const int32_t* coloff, const int32_t* rowoff, const int32_t* rev, const int32_t* stretch,
                              const float* zadd, const int32_t* nx, const int32_t* ny, const int32_t* colstep,
                              const int32_t* rowstep, const int32_t* ncol, const int32_t* ntab, const float* table,
                              const int32_t* eqtab, const float* lx, const float* ly, const float* lz,
                              const float* dmin, const float* dmax, const float* slopes);

// Whether a composition reads input m (0-based): inputs 1 to 3 when they take
// part, input 4 from mode 6 on when it is named.
inline bool reads_input(const CompositeRequest& request, size_t m, bool named) {
    return m < 3 ? request.kind[m] == kTakesPart : (request.mode >= kModeIntensity && named);
}

// Checks what the mode reads: SLOPES for modes 5 and 12, EQTAB when a stretch
// entry is 2 or in mode 3, TABLE when NTAB > 0. False when something is missing.
bool composite_tables_present(const CompositeRequest& request);

// The largest palette index an 8-bit composition can write (0 always
// possible), or -1 when NCOL does not give usable indexes.
int32_t largest_composite_index(const CompositeRequest& request);

// One input grid, its rows read one at a time.
class CompositeInput {
public:
    CompositeInput();
    ~CompositeInput();
    CompositeInput(CompositeInput&&) noexcept;
    CompositeInput& operator=(CompositeInput&&) noexcept;

    // Reads the header of the grid `file` with GRDRDH. Returns GRDRDH's status.
    int32_t read_header(const std::string& file);
    const std::string& name() const { return name_; }
    bool named() const { return !name_.empty(); }
    gridfile::GridHeaderRecords& headers() { return headers_; }
    int32_t columns() const { return columns_; }
    int32_t rows() const { return rows_; }

    // Opens the rows of the grid whose header was read: a working grid (a
    // Geosoft grid of 4-byte reals stored by rows after its 512-byte header).
    // Returns kRenderOk, kRenderRefused (another kind of grid) or
    // kRenderGridUnreadable (the file cannot be opened or is short).
    int32_t open_rows();
    bool is_open() const { return grid_ != nullptr; }
    // Opens the grid's sun-gradient file: kRenderOk or kRenderSunUnreadable.
    int32_t open_gradients(const std::string& file);

    // True when source row r (1 = north) lies in the grid.
    bool has_row(int64_t r) const { return r >= 1 && r <= rows_; }
    // Reads source row r (1 = north) of the values or of the gradient codes.
    // Throws CompositeFailure.
    void read_values(int64_t r);
    void read_codes(int64_t r);
    // The row last read, element c - 1 for source column c.
    const float* values() const { return values_.data(); }
    const int16_t* first_codes() const { return codes_.data(); }
    const int16_t* second_codes() const { return codes_.data() + columns_; }

private:
    std::string name_;
    gridfile::GridHeaderRecords headers_;
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    std::unique_ptr<GridRowReader> grid_;
    std::unique_ptr<SunGradientRows> gradients_;
    std::vector<float> values_;
    std::vector<int16_t> codes_;
};

using CompositeInputs = std::array<CompositeInput, kCompositeInputs>;

// Composes the rows of one picture.
class CompositeRows {
public:
    // `inputs` holds the grids the call reads, opened; `layout` the picture's
    // bytes per pixel, file kind and row size.
    CompositeRows(const CompositeRequest& request, CompositeInputs& inputs, const ImageLayout& layout);
    ~CompositeRows();

    // Fills `row` (ROWBYTES bytes, zeroed first) with output row t (1 = top).
    // Throws CompositeFailure when an input cannot be read.
    void compose(int32_t t, std::span<uint8_t> row);

private:
    struct Tables;

    void overlay(std::span<uint8_t> row);
    void relief(std::span<uint8_t> row);
    void sun_shaded(std::span<uint8_t> row);
    void intensity(std::span<uint8_t> row);
    void composite(std::span<uint8_t> row);
    void write_levels(std::span<uint8_t> row);

    void put_colour(std::span<uint8_t> row, int32_t i, uint32_t rgb, uint8_t alpha) const;
    void put_background(std::span<uint8_t> row, int32_t i) const;
    uint32_t colour_of(int32_t level, float shade);
    uint32_t compute_colour(int32_t level, float shade) const;

    const CompositeRequest& request_;
    CompositeInputs& inputs_;
    ImageLayout layout_;
    uint8_t ground_ = 255;
    std::array<int64_t, kCompositeInputs> source_row_{};
    std::array<bool, kCompositeInputs> covers_{};
    std::vector<int32_t> levels_;
    std::vector<float> shades_;
    std::unique_ptr<Tables> tables_;
};

} // namespace imaging
