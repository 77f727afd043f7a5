#include "app/fonts/FONT.h"

#include <stdexcept>

#include "base/Cp1252.h"

namespace FONT {

namespace {

// Widths of codes 32 to 126, sixteen to a row from code 32.
constexpr std::array<std::int32_t, 95> kWidths = {
    64,  85,  104, 128, 128, 213, 199, 85,  85,  85,  128, 144, 64,  85,  64,  71,   // 32
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 71,  71,  144, 144, 144, 114,  // 48
    236, 175, 171, 171, 185, 156, 142, 185, 185, 85,  118, 185, 156, 228, 185, 185,  // 64
    142, 185, 171, 146, 156, 185, 175, 220, 185, 185, 156, 85,  71,  85,  120, 128,  // 80
    85,  122, 138, 122, 138, 122, 85,  128, 128, 64,  64,  128, 71,  199, 136, 130,  // 96
    130, 130, 85,  104, 78,  136, 128, 185, 128, 128, 114, 123, 51,  123, 139,       // 112
};

} // namespace

State& state() {
    static State s;
    return s;
}

void reset_state() { state() = State{}; }

void init_width_tables() {
    for (std::size_t k = 0; k < kWidths.size(); ++k) state().char_widths[k + 1] = kWidths[k];
}

void init_font_tables() {
    try {
        init_width_tables();
    } catch (...) {
        // The table stays as far as it was filled.
    }
}

float text_width(const std::string& text, std::int32_t count) {
    const std::string bytes = base::utf8_to_cp1252(text);
    float sum = 0.0f;
    for (std::int32_t i = 1; i <= count; ++i) {
        if (static_cast<std::size_t>(i) > bytes.size())
            throw std::invalid_argument("Invalid procedure call or argument");
        // The code as a signed 16-bit value of the single-byte character set.
        const auto code = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i - 1)]));
        if (code >= kFirstMeasuredCode && code <= kLastMeasuredCode)
            sum = sum + static_cast<float>(state().char_widths[static_cast<std::size_t>(code - 31)]);
    }
    return sum / static_cast<float>(kWidthUnitsPerSize);
}

} // namespace FONT
