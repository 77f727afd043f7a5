// Reading a MapInfo projection definition file in two passes: the counting
// pass sizes the grouped list, the filling pass parses every system line of
// each group. Lines come through the character reader (CR, LF or CR LF end a
// line; Windows-1252 names kept); empty lines are skipped; a line starting
// with a double quote and "-" or "<" is a group title, any other a system.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/BasicNumbers.h"
#include "base/DecimalText.h"
#include "common/foundation/UTIL_text.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/UiServices.h"

namespace load_coordinate_file {

namespace {

constexpr int32_t kDefaultLineCount = 156;
// A group title keeps a double quote found within its first five characters.
constexpr size_t kTitleQuoteFrom = 5;
// The file is read in blocks of this size.
constexpr size_t kReadBlockBytes = 1 << 20;

bool is_group_line(std::string_view line) {
    return line.size() >= 2 && line[0] == '"' && (line[1] == '-' || line[1] == '<');
}

// Calls `take` with every non-empty trimmed line of the source.
void for_each_line(const std::string& path, const std::function<void(std::string_view)>& take) {
    if (path.empty()) {
        for (int32_t n = 1; n <= kDefaultLineCount; ++n) take(Module_projections::default_mapinfo_projection_line(n));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("File not found: " + path);
    // Read in blocks; the character reader's lines are taken off the text held,
    // and a line not yet ended waits for the next block.
    std::string held;
    // A small file takes one block of its own size (and one byte more, so that
    // its end is seen in that block).
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::vector<char> block(error ? kReadBlockBytes : std::min<size_t>(kReadBlockBytes, size + 1));
    bool first = true;
    while (true) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (in.bad()) throw std::runtime_error("Read error in " + path);
        const bool last = got < block.size();
        const bool ends = std::find_if(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got),
                                       [](char c) { return c == '\n' || c == '\r'; }) !=
                          block.begin() + static_cast<std::ptrdiff_t>(got);
        held.append(block.data(), got);
        // Without a line end in the new block no line can be complete yet.
        if (!ends && !last) continue;
        std::string_view rest = held;
        if (first) UTIL::skip_byte_order_mark(rest);
        first = false;
        while (const auto line = UTIL::take_text_line(rest, last)) {
            const size_t first = line->find_first_not_of(' ');
            if (first != std::string::npos)
                take(std::string_view(*line).substr(first, line->find_last_not_of(' ') - first + 1));
        }
        held.erase(0, held.size() - rest.size());
        if (last) break;
    }
}

std::string group_title(std::string_view line) {
    const std::string_view rest = line.substr(1);
    const size_t quote = rest.find('"');
    if (quote != std::string_view::npos && quote >= kTitleQuoteFrom) return std::string(rest.substr(0, quote));
    return std::string(rest);
}

void counting_pass(const std::string& path, int32_t& status) {
    Module_projections::CoordsysState& s = Module_projections::coordsys_state();
    s.mapinfo_group_count = s.mapinfo_system_total = s.mapinfo_group_max = 0;
    int32_t running = 0;
    std::vector<int32_t> counted{0};  // systems of each group, from group 1
    auto close_group = [&s, &running, &counted]() {
        s.mapinfo_group_max = std::max(s.mapinfo_group_max, running);
        s.mapinfo_system_total += running;
        counted.push_back(running);
    };
    for_each_line(path, [&](std::string_view line) {
        if (is_group_line(line)) {
            if (s.mapinfo_group_count == 0) {
                s.mapinfo_group_count = 1;
            } else if (running > 0) {
                close_group();
                ++s.mapinfo_group_count;
            }
            running = 0;
        } else if (s.mapinfo_group_count > 0) {
            ++running;
        }
    });
    if (running != 0)
        close_group();
    else if (s.mapinfo_group_count > 0)
        --s.mapinfo_group_count;
    if (s.mapinfo_group_count == 0 || s.mapinfo_system_total == 0 || s.mapinfo_group_max == 0) {
        status = -1;
        return;
    }
    s.mapinfo_group_names.assign(s.mapinfo_group_count + 1, std::string());
    s.mapinfo_group_sizes.assign(s.mapinfo_group_count + 1, 0);
    // Each group's row holds its own systems (positions 1..count).
    s.mapinfo_group_members.assign(s.mapinfo_group_count + 1, std::vector<int32_t>());
    for (int32_t g = 1; g <= s.mapinfo_group_count; ++g) s.mapinfo_group_members[g].assign(counted[g] + 1, 0);
    // Sized for the filling pass, which sets every entry it uses in full; a
    // list read again keeps its entries' storage.
    s.mapinfo_systems.resize(s.mapinfo_system_total + 1);
    status = 0;
}

void filling_pass(const std::string& path, int32_t& status) {
    Module_projections::CoordsysState& s = Module_projections::coordsys_state();
    const int32_t counted_groups = s.mapinfo_group_count;
    int32_t group = 0, entries = 0;
    auto ensure_group = [&s](int32_t g) {
        if (static_cast<int32_t>(s.mapinfo_group_names.size()) <= g) s.mapinfo_group_names.resize(g + 1);
        if (static_cast<int32_t>(s.mapinfo_group_sizes.size()) <= g) s.mapinfo_group_sizes.resize(g + 1, 0);
    };
    for_each_line(path, [&](std::string_view line) {
        if (is_group_line(line)) {
            if (group == 0) {
                group = 1;
            } else if (group < counted_groups) {
                if (s.mapinfo_group_sizes[group] > 0) ++group;
            } else {
                return;
            }
            ensure_group(group);
            s.mapinfo_group_names[group] = group_title(line);
            s.mapinfo_group_sizes[group] = 0;
            return;
        }
        if (group == 0) return;
        int32_t& size = s.mapinfo_group_sizes[group];
        ++size;
        Module_projections::parse_mapinfo_system_line(line, group, size, entries);
    });
    if (group > 0 && s.mapinfo_group_sizes[group] == 0) --group;
    s.mapinfo_group_count = group;
    status = (s.mapinfo_group_count == 0 || s.mapinfo_system_total == 0 || s.mapinfo_group_max == 0) ? -1 : 0;
}

} // namespace

bool is_decimal_number(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    const std::string_view t =
        first == std::string_view::npos ? std::string_view() : text.substr(first, text.find_last_not_of(' ') - first + 1);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == t.size();
}

double number_value(std::string_view text) {
    // A plain decimal number (the usual field) is converted directly, as Val
    // converts it once it has gathered its digits.
    const size_t first = text.find_first_not_of(' ');
    if (first != std::string_view::npos) {
        const std::string_view t = text.substr(first, text.find_last_not_of(' ') - first + 1);
        if (is_decimal_number(t)) {
            double v = 0.0;
            return base::decimal_to_double(t, v) == base::DecimalRange::overflow ? 0.0 : v;
        }
    }
    try {
        const double v = base::Val(text);
        return std::isfinite(v) ? v : 0.0;
    } catch (...) {
        return 0.0;  // beyond the double range
    }
}

void read_mapinfo_projection_file(const std::string& path, int32_t mode, int32_t& status) {
    status = -1;
    try {
        if (mode == 0)
            counting_pass(path, status);
        else
            filling_pass(path, status);
    } catch (const std::exception& e) {
        Module_projections::CoordsysState& s = Module_projections::coordsys_state();
        platform::ui().message_box(std::string("An error occurred while reading the projection definitions: ") +
                                       e.what(),
                                   platform::vbOKOnly, "");
        s.mapinfo_group_count = s.mapinfo_system_total = s.mapinfo_group_max = 0;
        status = -1;
    }
}

} // namespace load_coordinate_file
