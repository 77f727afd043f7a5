#pragma once
// Trimming of blanks as the stored text formats and the field parser understand
// it: only the blank character (code 32) counts. TAB, NUL and line ends are not
// trimmed; the routines that care about them handle them themselves.
#include <string>
#include <string_view>

namespace blank_trim {

inline constexpr char kBlank = ' ';

inline std::string trim_left(std::string_view text) {
    const auto first = text.find_first_not_of(kBlank);
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

inline std::string trim_right(std::string_view text) {
    const auto last = text.find_last_not_of(kBlank);
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// `text` without blanks at either end, as a view into it.
inline std::string_view trim_view(std::string_view text) {
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

inline std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return std::string();
    const auto last = text.find_last_not_of(kBlank);
    return std::string(text.substr(first, last - first + 1));
}

} // namespace blank_trim
