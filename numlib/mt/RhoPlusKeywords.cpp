// The Rho+ command table and its lookups: a stored line whose first four
// characters match the keyword's (searched from the latest line back, each line
// found at most `use_limit` + 1 times) gives numbers, a text or the position of
// a word. The argument text runs from after the line's first blank up to its
// first "%". In a library run the table is empty and every lookup answers -99.
#include <cctype>
#include <cstdlib>

#include "numlib/mt/RHOPLUS_STATE.h"

namespace mt {

namespace {

constexpr std::size_t kMaxNumberText = 40;

// The latest usable line for `key`, or 0; counts the use and echoes the line.
int32_t find_line(RHOPLUS_STATE& s, const std::string& key) {
    const std::string k4 = key.substr(0, 4);
    for (int32_t i = s.command_count; i >= 1; --i) {
        const std::string& line = s.commands[static_cast<std::size_t>(i)];
        if (line.compare(0, 4, k4) == 0 && line.size() >= k4.size() && s.uses[i] <= s.use_limit) {
            if (s.echo >= 1) {
                rp_blank(s);
                rp_line(s, "==> " + line);
            }
            ++s.uses[i];
            return i;
        }
    }
    return 0;
}

std::string argument_text(const std::string& line) {
    const std::size_t blank = line.find(' ');
    std::string text = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    const std::size_t percent = text.find('%');
    if (percent != std::string::npos) text.resize(percent);
    return text;
}

} // namespace

int32_t FIND_TEXT_NOCASE(const std::string& text, const std::string& pattern) {
    if (pattern.empty() || pattern.size() > text.size()) return 0;
    const auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        bool match = true;
        for (std::size_t j = 0; j < pattern.size() && match; ++j) match = fold(text[i + j]) == fold(pattern[j]);
        if (match) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

void RHOPLUS_KEYWORD_NUMBERS(RHOPLUS_STATE& s, const std::string& keyword, int32_t wanted, double* values,
                             int32_t& count) {
    const int32_t at = find_line(s, keyword);
    if (at == 0) {
        count = kRhoAbsent;
        return;
    }
    const std::string text = argument_text(s.commands[static_cast<std::size_t>(at)]);
    count = 0;
    std::size_t p = 0;
    static const std::string kStarts = "\tEe+-.0123456789";
    while (count < wanted) {
        while (p < text.size() && (text[p] == ' ' || text[p] == ',')) ++p;
        if (p >= text.size() || kStarts.find(text[p]) == std::string::npos) break;
        std::size_t q = p;
        while (q < text.size() && text[q] != ' ' && text[q] != ',') ++q;
        const std::string number = text.substr(p, q - p);
        if (number.size() >= kMaxNumberText) {
            rp_blank(s);
            rp_line(s, ">>> Program can not read a number of more than 40 characters:" + number);
            count = 1 - static_cast<int32_t>(p + 1);
            return;
        }
        std::string c_text = number;
        for (char& c : c_text)
            if (c == 'd' || c == 'D') c = 'e';
        char* end = nullptr;
        const double v = std::strtod(c_text.c_str(), &end);
        if (end != c_text.c_str() + c_text.size()) break;
        values[count++] = v;
        p = q;
    }
}

void RHOPLUS_KEYWORD_VALUE(RHOPLUS_STATE& s, const std::string& key, double& value, int32_t& count) {
    double v = value;
    RHOPLUS_KEYWORD_NUMBERS(s, key, 1, &v, count);
    if (count == 1) value = v;
}

void RHOPLUS_KEYWORD_TEXT(RHOPLUS_STATE& s, const std::string& key, std::string& text, int32_t& count) {
    const int32_t at = find_line(s, key);
    if (at == 0) {
        count = kRhoAbsent;
        return;
    }
    const std::string args = argument_text(s.commands[static_cast<std::size_t>(at)]);
    const std::size_t first = args.find_first_not_of(' ');
    if (first == std::string::npos) {
        count = 0;
        return;
    }
    text = args.substr(first);
    count = 1;
}

void RHOPLUS_KEYWORD_FIND(RHOPLUS_STATE& s, const std::string& key, const std::string& word, int32_t& pos) {
    const int32_t at = find_line(s, key);
    if (at == 0) {
        pos = kRhoAbsent;
        return;
    }
    const std::string& line = s.commands[static_cast<std::size_t>(at)];
    const int32_t found = FIND_TEXT_NOCASE(argument_text(line), word);
    const std::size_t blank = line.find(' ');
    pos = found == 0 ? 0 : static_cast<int32_t>(blank + 1) + found;
}

} // namespace mt
