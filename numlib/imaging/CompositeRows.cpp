// The composition rules of IMAGE_TO_BMP and IMG2BMP (see CompositeRows.h).
//
// Per call, before the first row:
//  - the final level (stretch and reversal applied) of every raw level 0..4096
//    of each channel in use, the byte of every raw level of the three colour
//    grids of mode 7 and the modulation factor of every equalised or
//    logarithmic level of its fourth grid;
//  - the shade of every pair of slope indices (modes 5 and 12);
// and, filled as they are met, the 24-bit colour of each level (each level
// and shade in modes 5 and 6). Per row: the levels (or palette indexes) of
// the mode's step, then the row writer.
#include "numlib/imaging/CompositeRows.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/imaging/ColourSchemes.h"
#include "numlib/imaging/ColourSpaces.h"
#include "numlib/imaging/GridRendering.h"
#include "numlib/imaging/GridRowReader.h"
#include "numlib/imaging/SunGradientFile.h"

namespace imaging {

namespace {

// A value at or below this has no data.
constexpr float kMissing = -1e30f;
constexpr int32_t kLastLevel = kLevels - 1;
// Largest palette index the overlay and shading steps write.
constexpr int32_t kLargestStepIndex = 254;
// The 15 x 15 palettes of modes 4 to 6 and 12: 225 indexes from 1.
constexpr int32_t kPaletteSide = 15;
constexpr int32_t kSidePalette = kPaletteSide * kPaletteSide;
constexpr int32_t kCodeRange = 256;
// Gradient codes: 1 to 255 for the first code (0 or below: no gradient), 0 to
// 255 for the second; code c stands for slope SLOPES(c div 4).
constexpr int32_t kLargestCode = 255;
constexpr int32_t kCodesPerSlope = 4;
constexpr int32_t kShades = 64;
constexpr float kShadeScale = 63.99f;
// Mode 7: a level of 16 per byte, and the 216-colour cube of 8-bit output.
constexpr int32_t kLevelsPerByte = 16;
constexpr int32_t kCubeSide = 6;
constexpr int32_t kCubeIndexes = kCubeSide * kCubeSide * kCubeSide;
constexpr float kCubeOffset = 0.1f;
constexpr float kCubeWidth = 0.2f;
constexpr float kByteScale = 255.0f;
constexpr int32_t kWhite = 255;
constexpr uint8_t kNearWhite = 254;
constexpr float kFactorScale = 4096.0f;
// Mode 7 brightness: y = sqrt(x) - 1/sqrt(2), times 2.6 above 0 and 1.25
// otherwise, then (y + 1) / 2.
constexpr float kBrightnessCentre = 0.70710677f;
constexpr float kBrightLift = 2.6f;
constexpr float kDarkLift = 1.25f;
constexpr float kHalf = 0.5f;
// Mode 7 complement: each channel becomes 1 - (5 - c) r - c.
constexpr float kComplementSpread = 5.0f;
// BLEND whose remainder by 10 is 1 multiplies the brightness.
constexpr int32_t kBlendMultiplies = 1;
constexpr int32_t kBlendDigit = 10;
// Mode 5 with a ramp: brightness 1.2 V shade.
constexpr float kRampBrightness = 1.2f;
// Mode 6 without intensity: the grey scheme with illumination 2 shade - 1.
constexpr float kGreyShadeScale = 2.0f;
constexpr float kGreyShadeOffset = 1.0f;
constexpr uint32_t kNotComputed = 0xFFFFFFFFu;
constexpr size_t kShadedCacheSlots = size_t{1} << 16;
// The logarithmic level of raw level k: trunc(log10(k) / log10(4096) x 4095 + 1).
int32_t logarithmic_level(int32_t k) {
    const float l = std::log10(static_cast<float>(k)) / kLogOfLevels * kLevelSteps + 1.0f;
    return std::min(static_cast<int32_t>(l), kLastLevel);
}

bool has_data(float v) { return v > kMissing; }

int32_t truncated_level(double q) {
    if (std::isnan(q)) return 0;
    if (q >= static_cast<double>(kLevels)) return kLevels;
    if (q <= -1.0) return -1;
    return static_cast<int32_t>(q);
}

// A raw level as a table index.
size_t place(int32_t raw) { return static_cast<size_t>(std::clamp(raw, 0, kLevels)); }

const int32_t* equalisation_table(const int32_t* eqtab, int32_t channel) {
    return eqtab ? eqtab + static_cast<ptrdiff_t>(kCompositeTableEntries) * (channel - 1) : nullptr;
}

// The stretched level of raw level `raw`: 0 at or below 0, 4095 from `top` on.
int32_t stretched_level(int32_t raw, int32_t stretch, const int32_t* eq, int32_t top) {
    if (raw <= 0) return 0;
    if (raw >= top) return kLastLevel;
    if (stretch == kModeEqualised) return equalised_level(eq, raw) - 1;
    if (stretch == kModeLogarithmic) return logarithmic_level(raw);
    return raw;
}

using LevelTable = std::array<int16_t, kLevels + 1>;

LevelTable level_table(int32_t stretch, const int32_t* eq, int32_t rev, int32_t top) {
    LevelTable t{};
    for (int32_t raw = 0; raw <= kLevels; ++raw) {
        int32_t level = stretched_level(raw, stretch, eq, top);
        if (rev == kReverse) level = kLastLevel - level;
        t[static_cast<size_t>(raw)] = static_cast<int16_t>(level);
    }
    return t;
}

uint32_t pack(int32_t red, int32_t green, int32_t blue) {
    return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}

int32_t cube_step(uint8_t byte) {
    const float f = (static_cast<float>(byte) / kByteScale + kCubeOffset) / kCubeWidth;
    return std::clamp(static_cast<int32_t>(f), 0, kCubeSide - 1);
}

float unit_clamped(float f) { return f > 0.0f ? std::min(f, 1.0f) : 0.0f; }

} // namespace

// ---- levels ----

LevelScale LevelScale::channel(float low, float high, float step) {
    LevelScale s;
    s.low = low;
    s.high = high;
    s.step = step;
    return s;
}

LevelScale LevelScale::display_range(const double* rhdr, float step) {
    LevelScale s;
    s.header_range = true;
    s.header_low = rhdr[gridfile::display_min - 1];
    s.header_high = rhdr[gridfile::display_max - 1];
    s.low = static_cast<float>(s.header_low);
    s.high = static_cast<float>(s.header_high);
    s.step = step;
    return s;
}

int32_t LevelScale::raw_level(float v) const {
    if (header_range) {
        double d = std::min(static_cast<double>(v), header_high);
        d = std::max(d, header_low);
        const float clamped = static_cast<float>(d);
        return truncated_level((static_cast<double>(clamped) - header_low) / static_cast<double>(step));
    }
    float clamped = std::min(v, high);
    clamped = std::max(clamped, low);
    return truncated_level((clamped - low) / step);
}

float LevelScale::fraction(float v) const {
    if (header_range) {
        double d = std::min(static_cast<double>(v), header_high);
        d = std::max(d, header_low);
        const float clamped = static_cast<float>(d);
        return static_cast<float>((static_cast<double>(clamped) - header_low) / (header_high - header_low));
    }
    float clamped = std::min(v, high);
    clamped = std::max(clamped, low);
    return (clamped - low) / (high - low);
}

void take_composite_arguments(CompositeRequest& r, const int32_t* mode, const int32_t* showall, const int32_t* blend,
                              const int32_t* background, const int32_t* kind, const int32_t* coloff,
                              const int32_t* rowoff, const int32_t* rev, const int32_t* stretch, const float* zadd,
                              const int32_t* nx, const int32_t* ny, const int32_t* colstep, const int32_t* rowstep,
                              const int32_t* ncol, const int32_t* ntab, const float* table, const int32_t* eqtab,
                              const float* lx, const float* ly, const float* lz, const float* dmin, const float* dmax,
                              const float* slopes) {
    r.mode = *mode;
    r.showall = *showall;
    r.blend = *blend;
    r.background = *background;
    for (size_t m = 0; m < kCompositeInputs; ++m) {
        r.kind[m] = kind[m];
        r.coloff[m] = coloff[m];
        r.rowoff[m] = rowoff[m];
        r.rev[m] = rev[m];
        r.stretch[m] = stretch[m];
        r.zadd[m] = zadd[m];
    }
    r.nx = *nx;
    r.ny = *ny;
    r.colstep = *colstep;
    r.rowstep = *rowstep;
    r.ncol = *ncol;
    r.ntab = *ntab;
    r.table = table;
    r.eqtab = eqtab;
    r.lx = *lx;
    r.ly = *ly;
    r.lz = *lz;
    r.dmin = *dmin;
    r.dmax = *dmax;
    r.slopes = slopes;
}

bool composite_tables_present(const CompositeRequest& r) {
    if ((r.mode == kModeSunShaded || r.mode == kModeSunShadedGrey) && !r.slopes) return false;
    if (r.ntab > 0 && !r.table) return false;
    bool equalised = false;
    switch (r.mode) {
    case kModeLookup: equalised = true; break;
    case kModeRelief: break;
    case kModeIntensity: equalised = r.stretch[0] == kModeEqualised || r.stretch[3] == kModeEqualised; break;
    case kModeComposite:
        equalised = std::any_of(r.stretch.begin(), r.stretch.end(), [](int32_t s) { return s == kModeEqualised; });
        break;
    default: equalised = r.stretch[0] == kModeEqualised; break;
    }
    return !equalised || r.eqtab;
}

int32_t largest_composite_index(const CompositeRequest& r) {
    const bool ncol_usable = r.ncol >= 1 && r.ncol <= kBitmapTableEntries;
    const int32_t formula_top = ncol_usable ? 1 + ((r.ncol - 1) * kLastLevel) / kLevels : -1;
    switch (r.mode) {
    case kModeRelief: return kSidePalette;
    case kModeComposite: return kCubeIndexes;
    case kModeLookup: {
        if (r.step_indexes) return formula_top;
        // The low byte of the largest table entry that can be looked up.
        const int32_t* table = equalisation_table(r.eqtab, kCompositeChannels);
        if (!table) return -1;
        int32_t largest = 0;
        for (int32_t i = 0; i < kCompositeTableEntries; ++i)
            largest = std::max(largest, std::clamp(table[i], 0, kLastLevel) & 0xFF);
        return largest;
    }
    case kModeSunShaded:
    case kModeSunShadedGrey:
    case kModeIntensity: return kSidePalette;
    case kModePaletteOverlay:
        if (!r.step_indexes) return formula_top;
        [[fallthrough]];
    default: return ncol_usable ? std::min(formula_top, kLargestStepIndex) : -1;
    }
}

// ---- inputs ----

CompositeInput::CompositeInput() = default;
CompositeInput::~CompositeInput() = default;
CompositeInput::CompositeInput(CompositeInput&&) noexcept = default;
CompositeInput& CompositeInput::operator=(CompositeInput&&) noexcept = default;

int32_t CompositeInput::read_header(const std::string& file) {
    name_ = file;
    headers_ = gridfile::GridHeaderRecords{};
    const int32_t status = gridfile::read_grid_header(file, headers_.view());
    const gridfile::GridHeaders h = headers_.view();
    columns_ = status == 0 ? h[gridfile::column_count] : 0;
    rows_ = status == 0 ? h[gridfile::row_count] : 0;
    return status;
}

int32_t CompositeInput::open_rows() {
    const gridfile::GridHeaders h = headers_.view();
    // Only a working grid is read: 4-byte reals stored by rows after the
    // 512-byte header, without bytes around the rows.
    if (h[gridfile::format_code] != gridfile::kFormatGeosoft ||
        h[gridfile::header_size] != gridfile::kGeosoftHeaderBytes || h[gridfile::element_size] != kRealBytes ||
        h[gridfile::element_kind] != gridfile::kind_real || gridfile::stored_by_columns(h[gridfile::storage_sense]) ||
        h[gridfile::row_lead_bytes] != 0 || h[gridfile::row_trail_bytes] != 0)
        return kRenderRefused;
    if (columns_ < 1 || rows_ < 1) return kRenderGridUnreadable;
    try {
        grid_ = std::make_unique<GridRowReader>(name_, h);
    } catch (const GridRowProblem& problem) {
        return problem.kind() == GridRowProblem::Kind::not_real_rows ? kRenderRefused : kRenderGridUnreadable;
    } catch (const std::exception&) {
        return kRenderGridUnreadable;
    }
    values_.assign(static_cast<size_t>(columns_), static_cast<float>(gridfile::kDummy));
    return kRenderOk;
}

int32_t CompositeInput::open_gradients(const std::string& file) {
    auto gradients = std::make_unique<SunGradientRows>();
    if (file.empty() || columns_ < 1 || rows_ < 1 || !gradients->open(file, columns_, rows_))
        return kRenderSunUnreadable;
    gradients_ = std::move(gradients);
    codes_.assign(2 * static_cast<size_t>(columns_), 0);
    return kRenderOk;
}

void CompositeInput::read_values(int64_t r) {
    if (!grid_ || !has_row(r)) throw CompositeFailure(kRenderGridUnreadable);
    try {
        grid_->read_row(static_cast<int32_t>(rows_ - r + 1), 1, columns_, values_.data());
    } catch (const std::exception&) {
        throw CompositeFailure(kRenderGridUnreadable);
    }
}

void CompositeInput::read_codes(int64_t r) {
    if (!gradients_ || !has_row(r)) throw CompositeFailure(kRenderSunUnreadable);
    try {
        gradients_->read_row(static_cast<int32_t>(rows_ - r + 1), codes_);
    } catch (const std::exception&) {
        throw CompositeFailure(kRenderSunUnreadable);
    }
}

// ---- rows ----

struct CompositeRows::Tables {
    LevelTable single{};     // overlay modes, 5, 12: channel 1, entry 1
    LevelTable colour{};     // mode 6, input 1: table 2, entry 1
    LevelTable intensity{};  // mode 6, input 4: table 5, entry 4, no reversal
    std::array<std::array<uint8_t, kLevels + 1>, 3> primary{};  // mode 7 bytes of inputs 1 to 3
    std::array<float, kLevels + 1> factor{};                     // mode 7 stretched factor of input 4
    std::array<float, kShades * kShades> shade{};                 // modes 5, 12: shade of (a div 4, b div 4)
    std::vector<uint32_t> level_colours;                          // 24-bit colour of each level
    struct Slot {
        int32_t level = -1;
        uint32_t shade_bits = 0;
        uint32_t rgb = 0;
    };
    std::vector<Slot> shaded_colours;  // modes 5 and 6: colours of (level, shade), by a hash of both
};

CompositeRows::CompositeRows(const CompositeRequest& request, CompositeInputs& inputs, const ImageLayout& layout)
    : request_(request), inputs_(inputs), layout_(layout), tables_(std::make_unique<Tables>()) {
    const CompositeRequest& r = request_;
    ground_ = r.background == kBlackBackground ? 0 : kWhite;
    levels_.assign(static_cast<size_t>(std::max(r.nx, 0)), -1);
    shades_.assign(static_cast<size_t>(std::max(r.nx, 0)), 0.0f);
    Tables& t = *tables_;
    const int32_t* eq = r.eqtab;
    switch (r.mode) {
    case kModeLookup:
    case kModeRelief: break;
    case kModeIntensity:
        t.colour = level_table(r.stretch[0], equalisation_table(eq, 2), r.rev[0], kLastLevel);
        t.intensity = level_table(r.stretch[3], equalisation_table(eq, kCompositeChannels), 0, kLastLevel);
        break;
    case kModeComposite:
        for (int32_t m = 0; m < 3; ++m) {
            const int32_t* table = equalisation_table(eq, m + 2);
            for (int32_t raw = 0; raw <= kLevels; ++raw) {
                int32_t byte = raw <= 0 ? 0
                               : raw >= kLevels ? kWhite
                                                : stretched_level(raw, r.stretch[m], table, kLevels) / kLevelsPerByte;
                if (r.rev[m] == kReverse) byte = kWhite - byte;
                t.primary[static_cast<size_t>(m)][static_cast<size_t>(raw)] = static_cast<uint8_t>(byte);
            }
        }
        for (int32_t raw = 1; raw < kLevels; ++raw)
            t.factor[static_cast<size_t>(raw)] =
                static_cast<float>(stretched_level(raw, r.stretch[3], equalisation_table(eq, kCompositeChannels),
                                                   kLevels)) /
                kFactorScale;
        break;
    default: t.single = level_table(r.stretch[0], equalisation_table(eq, 1), r.rev[0], kLevels); break;
    }
    if ((r.mode == kModeSunShaded || r.mode == kModeSunShadedGrey) && r.slopes) {
        for (int32_t p = 0; p < kShades; ++p) {
            for (int32_t q = 0; q < kShades; ++q) {
                const float g1 = r.slopes[p];
                const float g2 = r.slopes[q];
                const float d = 1.0f - (g1 * g1) * (g2 * g2);
                const float nx = g1 * std::sqrt((1.0f - g2 * g2) / d);
                const float ny = g2 * std::sqrt((1.0f - g1 * g1) / d);
                const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
                const float f = (r.lx * nx - r.dmin + r.ly * ny + r.lz * nz) / (r.dmax - r.dmin);
                t.shade[static_cast<size_t>(p * kShades + q)] = unit_clamped(f);
            }
        }
    }
    if (!r.palette_output) {
        if (r.mode == kModeSunShaded || r.mode == kModeIntensity)
            t.shaded_colours.assign(kShadedCacheSlots, Tables::Slot{});
        else
            t.level_colours.assign(kLevels, kNotComputed);
    }
}

CompositeRows::~CompositeRows() = default;

void CompositeRows::compose(int32_t t, std::span<uint8_t> row) {
    const CompositeRequest& r = request_;
    std::fill(levels_.begin(), levels_.end(), -1);
    std::fill(shades_.begin(), shades_.end(), 0.0f);
    std::fill(row.begin(), row.end(), uint8_t{0});
    for (size_t m = 0; m < inputs_.size(); ++m) {
        source_row_[m] = static_cast<int64_t>(t - 1) * r.rowstep + 1 + r.rowoff[m];
        covers_[m] = r.kind[m] == kTakesPart && inputs_[m].is_open() && inputs_[m].has_row(source_row_[m]);
    }
    switch (r.mode) {
    case kModeRelief: relief(row); return;
    case kModeSunShaded:
    case kModeSunShadedGrey: sun_shaded(row); break;
    case kModeIntensity: intensity(row); break;
    case kModeComposite: composite(row); return;
    default: overlay(row); break;
    }
    write_levels(row);
}

// Overlay modes and mode 3: input 1 wins wherever it has data, inputs 2 and 3 fill its gaps.
void CompositeRows::overlay(std::span<uint8_t> row) {
    const CompositeRequest& r = request_;
    const bool lookup = r.mode == kModeLookup;
    const LevelScale& scale = lookup ? r.lookup : r.single;
    if (!(scale.step > 0.0f)) return;
    const int32_t* table5 = equalisation_table(r.eqtab, kCompositeChannels);
    for (size_t m = 0; m < 3; ++m) {
        if (!covers_[m]) continue;
        CompositeInput& in = inputs_[m];
        in.read_values(source_row_[m]);
        const float* values = in.values();
        int64_t c = static_cast<int64_t>(r.coloff[m]) + 1;
        for (int32_t i = 0; i < r.nx; ++i, c += r.colstep) {
            if (levels_[static_cast<size_t>(i)] != -1 || c < 1 || c > in.columns()) continue;
            const float v = values[c - 1];
            if (!has_data(v)) continue;
            const int32_t raw = scale.raw_level(v + r.zadd[m]);
            int32_t level = 0;
            if (lookup) {
                level = std::clamp(table5[std::clamp(raw, 0, kLastLevel)], 0, kLastLevel);
            } else {
                level = tables_->single[place(raw)];
                if (r.step_indexes)
                    row[static_cast<size_t>(i)] =
                        static_cast<uint8_t>(std::min(1 + ((r.ncol - 1) * level) / kLevels, kLargestStepIndex));
            }
            levels_[static_cast<size_t>(i)] = level;
        }
    }
}

// Mode 4: the first code picks the group of 15, the second the place in it.
void CompositeRows::relief(std::span<uint8_t> row) {
    const CompositeRequest& r = request_;
    for (size_t m = 0; m < 3; ++m) {
        if (!covers_[m]) continue;
        CompositeInput& in = inputs_[m];
        in.read_codes(source_row_[m]);
        const int16_t* first = in.first_codes();
        const int16_t* second = in.second_codes();
        int64_t c = static_cast<int64_t>(r.coloff[m]) + 1;
        for (int32_t i = 0; i < r.nx; ++i, c += r.colstep) {
            if (row[static_cast<size_t>(i)] != 0 || c < 1 || c > in.columns()) continue;
            const int32_t a = first[c - 1];
            const int32_t b = second[c - 1];
            if (a <= 0 || a > kLargestCode || b < 0 || b > kLargestCode) continue;
            const int32_t index =
                kPaletteSide * ((kPaletteSide * a) / kCodeRange) + (kPaletteSide * b) / kCodeRange + 1;
            row[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(index, kLargestStepIndex));
        }
    }
}

// Modes 5 and 12: the level of the first input with data and a gradient, and its shade.
void CompositeRows::sun_shaded(std::span<uint8_t> row) {
    const CompositeRequest& r = request_;
    for (size_t m = 0; m < 3; ++m) {
        if (!covers_[m]) continue;
        CompositeInput& in = inputs_[m];
        in.read_values(source_row_[m]);
        in.read_codes(source_row_[m]);
        const float* values = in.values();
        const int16_t* first = in.first_codes();
        const int16_t* second = in.second_codes();
        int64_t c = static_cast<int64_t>(r.coloff[m]) + 1;
        for (int32_t i = 0; i < r.nx; ++i, c += r.colstep) {
            if (levels_[static_cast<size_t>(i)] != -1 || c < 1 || c > in.columns()) continue;
            const int32_t a = first[c - 1];
            const int32_t b = second[c - 1];
            // Codes beyond the slope table count as no gradient.
            if (a <= 0 || a > kLargestCode || b < 0 || b > kLargestCode) continue;
            const float v = values[c - 1];
            if (!has_data(v)) continue;
            const float shade = tables_->shade[static_cast<size_t>((a / kCodesPerSlope) * kShades + b / kCodesPerSlope)];
            const int32_t level = tables_->single[place(r.single.raw_level(v + r.zadd[m]))];
            levels_[static_cast<size_t>(i)] = level;
            shades_[static_cast<size_t>(i)] = shade;
            if (r.step_indexes) {
                const auto s = static_cast<int32_t>(kShadeScale * shade);
                const int32_t index =
                    kPaletteSide * ((kPaletteSide * s) / kShades) + (kPaletteSide * level) / kLevels + 1;
                row[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(index, kLargestStepIndex));
            }
        }
    }
}

// Mode 6: the colour level of input 1 and the intensity of input 4.
void CompositeRows::intensity(std::span<uint8_t> row) {
    const CompositeRequest& r = request_;
    CompositeInput& colour = inputs_[0];
    CompositeInput& bright = inputs_[3];
    bool read_colour = false;
    bool read_bright = false;
    if (covers_[0] && covers_[3]) {
        read_colour = read_bright = true;
    } else if ((covers_[0] || covers_[3]) && r.showall == 1 && !r.palette_output) {
        read_colour = covers_[0];
        read_bright = covers_[3];
    } else {
        return;  // the row stays without data
    }
    if (read_colour) colour.read_values(source_row_[0]);
    if (read_bright) bright.read_values(source_row_[3]);
    int64_t c1 = static_cast<int64_t>(r.coloff[0]) + 1;
    int64_t c4 = static_cast<int64_t>(r.coloff[3]) + 1;
    for (int32_t i = 0; i < r.nx; ++i, c1 += r.colstep, c4 += r.colstep) {
        int32_t k1 = -1;
        int32_t k4 = -1;
        if (read_colour && c1 >= 1 && c1 <= colour.columns()) {
            const float v = colour.values()[c1 - 1];
            if (has_data(v)) k1 = tables_->colour[place(r.colour.raw_level(v))];
        }
        if (read_bright && c4 >= 1 && c4 <= bright.columns()) {
            const float v = bright.values()[c4 - 1];
            if (has_data(v)) k4 = tables_->intensity[place(r.intensity.raw_level(v))];
        }
        if (r.palette_output) {
            if (k1 >= 0 && k4 >= 0)
                row[static_cast<size_t>(i)] = static_cast<uint8_t>(
                    kPaletteSide * ((kPaletteSide * k4) / kLevels) + (kPaletteSide * k1) / kLevels + 1);
            continue;
        }
        const float s = k4 >= 0 ? static_cast<float>(k4) / kLevelSteps : -1.0f;
        if ((k1 > 0 && k4 > 0) || r.showall != 0) {
            levels_[static_cast<size_t>(i)] = k1;
            shades_[static_cast<size_t>(i)] = s;
        } else {
            levels_[static_cast<size_t>(i)] = -1;
            shades_[static_cast<size_t>(i)] = -1.0f;
        }
    }
}

// Mode 7: inputs 1, 2, 3 as red, green, blue; input 4 modulates.
void CompositeRows::composite(std::span<uint8_t> row) {
    const CompositeRequest& r = request_;
    const bool all_three = covers_[0] && covers_[1] && covers_[2];
    if (!all_three) {
        for (int32_t i = 0; i < r.nx; ++i) put_background(row, i);
        return;
    }
    for (size_t m = 0; m < 3; ++m) inputs_[m].read_values(source_row_[m]);
    CompositeInput& modulation = inputs_[3];
    const bool modulated = modulation.is_open() && modulation.has_row(source_row_[3]);
    if (modulated) modulation.read_values(source_row_[3]);
    std::array<int64_t, kCompositeInputs> c{};
    for (size_t m = 0; m < c.size(); ++m) c[m] = static_cast<int64_t>(r.coloff[m]) + 1;
    for (int32_t i = 0; i < r.nx; ++i) {
        std::array<uint8_t, 3> bytes{};
        bool data = true;
        for (size_t m = 0; m < 3 && data; ++m) {
            const CompositeInput& in = inputs_[m];
            if (c[m] < 1 || c[m] > in.columns()) {
                data = false;
                break;
            }
            const float v = in.values()[c[m] - 1];
            if (!has_data(v)) {
                data = false;
                break;
            }
            bytes[m] = tables_->primary[m][place(r.primaries[m].raw_level(v))];
        }
        if (!data) {
            put_background(row, i);
        } else {
            bool modulates = false;
            float x = 0.0f;
            if (modulated && c[3] >= 1 && c[3] <= modulation.columns()) {
                const float v = modulation.values()[c[3] - 1];
                if (has_data(v)) {
                    modulates = true;
                    const int32_t k = r.intensity.raw_level(v);
                    if (k <= 0)
                        x = 0.0f;
                    else if (k >= kLevels)
                        x = 1.0f;
                    else if (r.stretch[3] == kModeEqualised || r.stretch[3] == kModeLogarithmic)
                        x = tables_->factor[static_cast<size_t>(k)];
                    else
                        x = r.intensity.fraction(v);
                    if (r.rev[3] == kReverse) x = 1.0f - x;
                }
            }
            if (modulates) {
                float red = static_cast<float>(bytes[0]) / kByteScale;
                float green = static_cast<float>(bytes[1]) / kByteScale;
                float blue = static_cast<float>(bytes[2]) / kByteScale;
                if (r.blend >= kBlendComplement) {
                    const float opposite = 1.0f - x;
                    const float f = !r.bounded_factor ? opposite
                                    : r.fmin > opposite ? r.fmin
                                                        : std::min(r.fmax, opposite);
                    for (float* channel : {&red, &green, &blue})
                        *channel = unit_clamped(1.0f - (kComplementSpread - f) * *channel - f);
                } else {
                    float y = std::sqrt(x) - kBrightnessCentre;
                    y = y > 0.0f ? y * kBrightLift : y * kDarkLift;
                    y = (y + 1.0f) * kHalf;
                    const float f = !r.bounded_factor ? y : r.fmin > y ? r.fmin : std::min(r.fmax, y);
                    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
                    rgb_to_hsv(red, green, blue, hue, saturation, value);
                    value = r.blend % kBlendDigit == kBlendMultiplies ? f * value : f;
                    hsv_to_rgb(hue, saturation, value, red, green, blue);
                }
                bytes = {static_cast<uint8_t>(kByteScale * red), static_cast<uint8_t>(kByteScale * green),
                         static_cast<uint8_t>(kByteScale * blue)};
            } else if (r.blend >= kBlendComplement) {
                for (uint8_t& b : bytes) b = static_cast<uint8_t>(kWhite - b);
            }
            if (bytes[0] == kWhite && bytes[1] == kWhite && bytes[2] == kWhite) bytes = {kNearWhite, kNearWhite, kNearWhite};
            if (r.palette_output) {
                row[static_cast<size_t>(i)] = static_cast<uint8_t>(
                    kCubeSide * kCubeSide * cube_step(bytes[0]) + kCubeSide * cube_step(bytes[1]) + cube_step(bytes[2]) + 1);
            } else {
                put_colour(row, i, pack(bytes[0], bytes[1], bytes[2]), kOpaque);
            }
        }
        for (int64_t& column : c) column += r.colstep;
    }
}

// The row writer: palette indexes of modes 1 and 3 where the step left levels,
// 24-bit colours of every mode but 7.
void CompositeRows::write_levels(std::span<uint8_t> row) {
    const CompositeRequest& r = request_;
    if (r.palette_output) {
        const bool low_byte = r.mode == kModeLookup && !r.step_indexes;
        if (r.mode != kModeLookup && (r.mode != kModePaletteOverlay || r.step_indexes)) return;
        for (int32_t i = 0; i < r.nx; ++i) {
            const int32_t k = levels_[static_cast<size_t>(i)];
            if (k < 0) continue;  // the zeroed byte: index 0
            row[static_cast<size_t>(i)] =
                static_cast<uint8_t>(low_byte ? (k & 0xFF) : 1 + ((r.ncol - 1) * k) / kLevels);
        }
        return;
    }
    for (int32_t i = 0; i < r.nx; ++i) {
        const int32_t k = levels_[static_cast<size_t>(i)];
        if (k < 0) {
            put_background(row, i);
            continue;
        }
        put_colour(row, i, colour_of(k, shades_[static_cast<size_t>(i)]), kOpaque);
    }
}

uint32_t CompositeRows::colour_of(int32_t level, float shade) {
    Tables& t = *tables_;
    if (t.shaded_colours.empty()) {
        uint32_t& rgb = t.level_colours[static_cast<size_t>(level)];
        if (rgb == kNotComputed) rgb = compute_colour(level, shade);
        return rgb;
    }
    const uint32_t bits = std::bit_cast<uint32_t>(shade);
    const uint32_t hash = (static_cast<uint32_t>(level) * 2654435761u) ^ (bits * 40503u) ^ (bits >> 13);
    Tables::Slot& slot = t.shaded_colours[hash & (kShadedCacheSlots - 1)];
    if (slot.level != level || slot.shade_bits != bits) {
        slot.level = level;
        slot.shade_bits = bits;
        slot.rgb = compute_colour(level, shade);
    }
    return slot.rgb;
}

uint32_t CompositeRows::compute_colour(int32_t level, float shade) const {
    const CompositeRequest& r = request_;
    const float v = static_cast<float>(level) / kLevelSteps;
    Colour c;
    if (r.mode == kModeSunShaded && r.ntab <= 0) {
        c = scheme_colour(v, r.shade_scale * shade - r.shade_offset, 1.0f, kSchemeShaded, r.ntab, r.table);
    } else if (r.mode == kModeSunShaded || (r.mode == kModeIntensity && shade >= 0.0f)) {
        // The ramp colour with its brightness (the rotated cube's V) scaled by the shade.
        c = scheme_colour(v, 0.0f, 1.0f, kSchemeRainbow, r.ntab, r.table);
        float hue = 0.0f, saturation = 0.0f, value = 0.0f;
        rgb_to_hsv(c.red, c.green, c.blue, hue, saturation, value);
        value = r.mode == kModeSunShaded ? kRampBrightness * value * shade : value * shade;
        hsv_to_rgb(hue, saturation, value, c.red, c.green, c.blue);
    } else if (r.mode == kModeIntensity) {
        c = scheme_colour(v, kGreyShadeScale * shade - kGreyShadeOffset, 1.0f, kSchemeGrey, r.ntab, r.table);
    } else {
        c = scheme_colour(v, 0.0f, 1.0f, r.mode, r.ntab, r.table);
    }
    int32_t red = static_cast<int32_t>(kByteScale * c.red);
    int32_t green = static_cast<int32_t>(kByteScale * c.green);
    int32_t blue = static_cast<int32_t>(kByteScale * c.blue);
    if (red >= kWhite && green >= kWhite && blue >= kWhite) red = green = blue = kNearWhite;
    return pack(red, green, blue);
}

void CompositeRows::put_colour(std::span<uint8_t> row, int32_t i, uint32_t rgb, uint8_t alpha) const {
    const size_t at = static_cast<size_t>(i) * static_cast<size_t>(layout_.bpp);
    const auto red = static_cast<uint8_t>(rgb & 0xFF);
    const auto green = static_cast<uint8_t>((rgb >> 8) & 0xFF);
    const auto blue = static_cast<uint8_t>((rgb >> 16) & 0xFF);
    store_colour(row, at, layout_.is_bmp, red, green, blue, alpha);
}

void CompositeRows::put_background(std::span<uint8_t> row, int32_t i) const {
    if (request_.palette_output) {
        // The palette's background entry (index 0): black for BACKGROUND 1, else white.
        row[static_cast<size_t>(i)] = 0;
        return;
    }
    put_colour(row, i, pack(ground_, ground_, ground_), kTransparent);
}

} // namespace imaging
