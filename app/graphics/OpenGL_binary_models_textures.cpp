#include "app/graphics/OpenGL_binary_models_textures.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/scene/ModelState.h"
#include "base/BasicNumbers.h"
#include "common/foundation/UTIL_numeric.h"
#include "platform/UiServices.h"

namespace OpenGL_binary_models {

namespace {

// The first format whose colour tables keep entry 0 apart from the ramp follows this one.
constexpr const char* kLastFormatWithoutReservedEntry = "2.005";

// Entries are whole numbers reached by rounding half to even; a position that is
// not a finite number is an overflow, as the run-time's conversion reports it.
int32_t entry(double position) { return base::CLng(position); }

} // namespace

void update_vertex1d(TextureStyle& style) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    const int32_t n = style.NumColours;
    if (n <= 0) return;
    try {
        const bool reserved = modelfiles::version_later_than(modelfiles::ModelVersion(), kLastFormatWithoutReservedEntry);
        const int32_t lo = reserved ? 1 : 0;
        const int32_t span = reserved ? n - 2 : n - 1;

        // Clip stretch: nothing is clipped unless the clip range lies inside the value
        // range at one end at least and spans less than the whole of it. The factor s
        // spreads the ramp between the cuts whose flags are on; it is held in single
        // precision.
        bool clipping = false;
        float s = 0.0f;
        int32_t low_cut = 0, high_cut = 0, ramp_start = 0;
        if (style.ClipMin < style.ClipMax && style.ValueMin < style.ValueMax &&
            (style.ClipMin > style.ValueMin || style.ClipMax < style.ValueMax)) {
            const double range = style.ValueMax - style.ValueMin;
            s = static_cast<float>((style.ClipMax - style.ClipMin) / range);
            if (s > 0.0f && s < 1.0f) {
                clipping = true;
                low_cut = entry((style.ClipMin - style.ValueMin) / range * span);
                high_cut = entry((style.ClipMax - style.ValueMin) / range * span);
                ramp_start = style.ClipBelowMin == 1 ? low_cut : 0;
                const int32_t ramp_end = style.ClipAboveMax == 1 ? high_cut : span;
                // A clip range narrower than one entry with both flags on leaves one
                // entry, which takes the start of the ramp.
                s = ramp_end != ramp_start ? static_cast<float>(static_cast<double>(span) / (ramp_end - ramp_start))
                                           : 0.0f;
            }
        }

        // The palette, fully opaque.
        const std::vector<uint8_t>& palette = style.Colours;
        if (palette.size() < static_cast<size_t>(4) * static_cast<size_t>(n))
            throw std::out_of_range("Subscript out of range");
        std::vector<uint8_t> table(palette.begin(), palette.begin() + 4 * static_cast<std::ptrdiff_t>(n));
        for (int32_t i = 0; i < n; ++i) table[static_cast<size_t>(4 * i + 3)] = 255;
        const auto copy_colour = [&](int32_t to, int32_t from) {
            for (int c = 0; c < 3; ++c) table[static_cast<size_t>(4 * to + c)] = palette.at(static_cast<size_t>(4 * from + c));
        };

        for (int32_t i = lo; i <= n - 1; ++i) {
            int32_t k = i;
            if (clipping) {
                const int32_t d = i - lo;
                if (d < low_cut || d > high_cut) {
                    table[static_cast<size_t>(4 * i + 3)] = 0;
                } else {
                    k = entry(static_cast<double>(d - ramp_start) * s + lo);
                    if (k < lo) k = lo;
                    if (k > n - 1) k = n - 1;
                }
            }
            // A ramp of one entry (span 0, or 1 for the logarithm) has no stretch to make.
            const int32_t p = k - lo;
            switch (style.StretchMode) {
            case 2:
                if (span > 0) {
                    const int32_t q = entry(static_cast<double>(p) / span * 4095 + 1);
                    if (q < 1 || q > TextureStyle::kEqualisationLevels) throw std::out_of_range("Subscript out of range");
                    k = entry(style.EqualisationTable[static_cast<size_t>(q - 1)] * static_cast<double>(span) + lo);
                }
                break;
            case 3:
                if (span > 1)
                    k = entry(static_cast<double>(UTIL::log10_abs(p + 1)) / UTIL::log10_abs(span) * span + lo);
                break;
            case 4:
                if (span > 0) k = entry(std::exp(-static_cast<double>(span - p) / span) * span + lo);
                break;
            default:
                break;
            }
            if (style.InvertColours == TextureStyle::kInvertedColours) k = lo + span - k + 1;
            if (k < lo) k = lo + 1;
            if (k > n - 1) k = n - 1;
            copy_colour(i, k);
        }
        copy_colour(0, style.InvertColours == TextureStyle::kInvertedColours ? n - 1 : 0);

        style.TextureColours = std::move(table);
        style.TransparentColours = clipping ? -1 : 0;
    } catch (const std::exception& fault) {
        platform::ui().message_box(std::string("Error in vertex1D update: ") + fault.what(), platform::vbOKOnly, "");
    }
}

} // namespace OpenGL_binary_models
