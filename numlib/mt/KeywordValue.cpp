// Keyword value lines of the Occam2D files: an 18-character label, then the
// value field (columns 19-98). KEYWORD_VALUE_* take the first value of the
// field: "%" starts a comment, the token ends at a blank or a comma, at most 40
// of its characters count, and it is converted as a Fortran F40.0 field (no
// implied decimals; the exponent may be E or D in either case, or a bare sign:
// "1.5+2" is 150; an empty token is 0).
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "numlib/mt/OccamFiles.h"

namespace mt {

namespace {

constexpr std::size_t kLabelColumns = 18;
constexpr std::size_t kValueColumns = 80;
constexpr std::size_t kTokenColumns = 40;

// An F40.0 field without blanks: sign, digits with at most one point, and an
// optional exponent.
std::optional<double> convert_fixed(std::string_view token) {
    std::size_t i = 0;
    std::string mantissa, exponent;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) mantissa += token[i++];
    bool point = false, digits = false;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            mantissa += c;
            digits = true;
        } else if (c == '.' && !point) {
            mantissa += c;
            point = true;
        } else {
            break;
        }
    }
    // A sign or a point alone reads as 0, as the GNU runtime reads it.
    if (!digits) return i == token.size() ? std::optional<double>(0.0) : std::nullopt;
    if (i < token.size()) {
        char c = token[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            ++i;
            if (i < token.size() && (token[i] == '+' || token[i] == '-')) exponent += token[i++];
        } else if (c == '+' || c == '-') {
            exponent += c;
            ++i;
        } else {
            return std::nullopt;
        }
        bool exponent_digits = false;
        for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i) {
            exponent += token[i];
            exponent_digits = true;
        }
        if (!exponent_digits || i != token.size()) return std::nullopt;
    }
    const std::string text = mantissa + (exponent.empty() ? "" : "e" + exponent);
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

std::string value_field(std::string_view line) {
    std::string field = line.size() > kLabelColumns ? std::string(line.substr(kLabelColumns, kValueColumns)) : std::string();
    field.resize(kValueColumns, ' ');
    return field;
}

std::string occam_file_name(std::string_view field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = field.find_last_not_of(' ');
    return std::string(field.substr(first, last - first + 1));
}

std::optional<float> KEYWORD_VALUE_REAL(std::string_view field) {
    const std::size_t comment = field.find('%');
    const std::string_view text = comment == std::string_view::npos ? field : field.substr(0, comment);
    if (text.empty()) return std::nullopt;
    const std::size_t p = text.find_first_not_of(' ');
    if (p == std::string_view::npos) return std::nullopt;
    if (text[p] == ',') return 0.0f;
    std::size_t q = text.find_first_of(" ,", p);
    if (q == std::string_view::npos) q = text.size();
    std::string_view token = text.substr(p, q - p);
    if (token.size() > kTokenColumns) token = token.substr(0, kTokenColumns);
    const std::optional<double> value = convert_fixed(token);
    if (!value) return std::nullopt;
    return static_cast<float>(*value);
}

std::optional<int32_t> KEYWORD_VALUE_INT(std::string_view field) {
    const std::optional<float> value = KEYWORD_VALUE_REAL(field);
    if (!value) return std::nullopt;
    const float shifted = *value + 0.001f;
    // A value with no 32-bit integer is no count.
    if (!(std::fabs(shifted) < 2147483648.0f)) return std::nullopt;
    return static_cast<int32_t>(shifted);
}

} // namespace mt
