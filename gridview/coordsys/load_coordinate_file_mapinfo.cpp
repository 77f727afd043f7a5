// Reading a MapInfo projection definition file in two passes: the counting
// pass sizes the grouped list, the filling pass parses every system line of
// each group. Lines come through the character reader (CR, LF or CR LF end a
// line; Windows-1252 names kept); empty lines are skipped; a line starting
// with a double quote and "-" or "<" is a group title, any other a system.
#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "common/foundation/UTIL_text.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/UiServices.h"

namespace load_coordinate_file {

namespace {

constexpr int32_t kDefaultLineCount = 156;
// A group title keeps a double quote found within its first five characters.
constexpr size_t kTitleQuoteFrom = 5;

bool is_group_line(const std::string& line) {
    return line.size() >= 2 && line[0] == '"' && (line[1] == '-' || line[1] == '<');
}

// Calls `take` with every non-empty trimmed line of the source.
void for_each_line(const std::string& path, const std::function<void(const std::string&)>& take) {
    if (path.empty()) {
        for (int32_t n = 1; n <= kDefaultLineCount; ++n) take(Module_projections::default_mapinfo_projection_line(n));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("File not found: " + path);
    while (!UTIL::end_of_file(in)) {
        const std::string line = base::Trim(UTIL::read_text_line(in));
        if (!line.empty()) take(line);
    }
    if (in.bad()) throw std::runtime_error("Read error in " + path);
}

std::string group_title(const std::string& line) {
    const std::string rest = line.substr(1);
    const size_t quote = rest.find('"');
    if (quote != std::string::npos && quote >= kTitleQuoteFrom) return rest.substr(0, quote);
    return rest;
}

void counting_pass(const std::string& path, int32_t& status) {
    Module_projections::CoordsysState& s = Module_projections::coordsys_state();
    s.mapinfo_group_count = s.mapinfo_system_total = s.mapinfo_group_max = 0;
    int32_t running = 0;
    auto close_group = [&s, &running]() {
        s.mapinfo_group_max = std::max(s.mapinfo_group_max, running);
        s.mapinfo_system_total += running;
    };
    for_each_line(path, [&](const std::string& line) {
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
    s.mapinfo_group_members.assign(s.mapinfo_group_count + 1, std::vector<int32_t>(s.mapinfo_group_max + 1, 0));
    s.mapinfo_systems.assign(s.mapinfo_system_total + 1, MapInfoSystemEntry{});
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
    for_each_line(path, [&](const std::string& line) {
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

bool is_decimal_number(const std::string& text) {
    const std::string t = base::Trim(text);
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

double number_value(const std::string& text) {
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
