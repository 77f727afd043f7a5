// Georeference files (.egb) and the baseline file written beside them.
//
// Layout (text lines):
//   GeoreferenceImage Begin            first non-empty line, any case
//   ...                                lines up to one holding REGISTRATION (any case)
//   key = east north elevation         entries, numbers split as next_token does
//   ...                                a vertex list ends at a REGISTRATION line
// The first key chooses the form: "TopLeft" the corner form (TopLeft, TopRight,
// BottomLeft: only its elevation), a key holding "Vertex" a vertex list (each
// vertex line followed by one other line, then the second entry), anything else
// the two-corner form (top-left, bottom-right).
// The baseline file "<name>_baseline.dat": "Dist,East,North,Z", then one line per
// kept vertex.
#include "common/georef/Module_image_utils.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "platform/UiServices.h"

namespace Module_image_utils {

namespace {

using blank_trim::trim;

constexpr const char* kBaselineHeader = "Dist,East,North,Z";
constexpr const char* kBaselineSuffix = "_baseline.dat";

// A reading that ends without a message.
struct EgbRefused {};

// Peeking leaves the position alone, and a stream that has already failed also counts as ended, so
// the reading loops stop on it.
bool at_end(std::istream& in) { return in.peek() == std::char_traits<char>::eof(); }

// Only the line is folded to upper case, so the word must be passed in capitals.
bool holds_nocase(const std::string& line, std::string_view word) {
    return base::UCase(line).find(word) != std::string::npos;
}

// Three numbers of an entry's text, converted strictly.
std::array<double, 3> three_numbers(std::string text) {
    // A token that is not a number ends the whole reading with a message, unlike EgbRefused, which
    // ends it silently.
    std::array<double, 3> out{};
    for (double& v : out) {
        const std::string token = Module_QORVBUtils::next_token(text);
        const auto number = base::try_CDbl(token);
        if (!number) throw std::runtime_error("Type mismatch: \"" + token + "\" is not a number");
        v = *number;
    }
    return out;
}

// The key and numbers of an entry line, which must hold "=".
std::array<double, 3> entry_numbers(const std::string& line, std::string* key = nullptr) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) throw EgbRefused{};
    // The key is handed back untrimmed; the caller trims it where it needs an exact match.
    if (key) *key = line.substr(0, eq);
    return three_numbers(trim(line.substr(eq + 1)));
}

// Vertices are numbered from 1, so index 0 is refused like one past the capacity. The check comes
// before the writes, so a file with too many vertices ends in an error message and not in a write
// outside the arrays.
void store_vertex(Baseline& b, int32_t index, double east, double north, float z) {
    if (index < 1 || index > b.capacity())
        throw std::out_of_range("Subscript out of range: vertex " + std::to_string(index) + " is past the " +
                                std::to_string(b.capacity()) + " the arrays hold");
    b.baseline_east[static_cast<size_t>(index)] = east;
    b.baseline_north[static_cast<size_t>(index)] = north;
    b.baseline_z[static_cast<size_t>(index)] = z;
}

void write_baseline_file(const std::string& georeference_file, const Baseline& b) {
    // The last four characters, the extension, make way for the suffix: "a/line.egb" gives
    // "a/line_baseline.dat".
    const std::string name = georeference_file.substr(0, georeference_file.size() >= 4 ? georeference_file.size() - 4 : 0) +
                             kBaselineSuffix;
    std::error_code ec;
    // An existing file is replaced only when its first line is exactly the baseline header.
    // Otherwise the function returns quietly and the caller still reports success.
    if (std::filesystem::exists(name, ec)) {
        std::ifstream old(name, std::ios::binary);
        if (!old) throw base::FileError(name, "cannot be read");
        if (UTIL::read_text_line(old) != kBaselineHeader) return;  // not ours: left untouched
    }
    std::string text = std::string(kBaselineHeader) + "\r\n";
    for (int32_t i = 1; i <= b.baseline_count; ++i) {
        const auto k = static_cast<size_t>(i);
        text += base::print_form(b.baseline_distance[k]) + base::print_form(b.baseline_east[k]) +
                base::print_form(b.baseline_north[k]) + base::print_form(b.baseline_z[k]) + "\r\n";
    }
    base::write_file_atomic(name, text);
}

} // namespace

void read_georeference_file(const std::string& georeference_file, GeoreferenceEntries& entries,
                            Baseline& baseline, int32_t& status) {
    // Failure is assumed from the start, so each early return below reports -1 without a message.
    status = -1;
    entries.entry_count = 0;
    const std::string path = Module_QORVBUtils::native_path(georeference_file);
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw base::FileError(path, "cannot be opened");
        std::string line;
        do {
            if (at_end(in)) return;
            line = UTIL::read_text_line(in);
        } while (line.empty());
        if (!holds_nocase(line, "GEOREFERENCEIMAGE")) return;
        // The test starts with the opening line itself, and the line that ends the loop is
        // consumed, so the next read gives the first entry.
        while (!holds_nocase(line, "REGISTRATION")) {
            if (at_end(in)) return;
            line = UTIL::read_text_line(in);
        }
        std::string key;
        const auto first = entry_numbers(UTIL::read_text_line(in), &key);
        entries.first_x = first[0];
        entries.first_y = first[1];
        entries.first_z = first[2];
        // Both key tests are case-sensitive, unlike the searches for the section words.
        const bool vertex_form = key.find("Vertex") != std::string::npos;
        const bool corner_form = trim(key) == "TopLeft";

        if (vertex_form) {
            entries.entry_count = 1;
            store_vertex(baseline, 1, entries.first_x, entries.first_y, static_cast<float>(entries.first_z));
            UTIL::read_text_line(in);
            // Until a second vertex is read, this is the place to resume from: the line after the
            // first vertex's companion line.
            std::streampos resume = in.tellg();
            for (;;) {
                if (at_end(in)) return;
                const std::streampos start = in.tellg();
                const std::string vertex_line = UTIL::read_text_line(in);
                if (holds_nocase(vertex_line, "REGISTRATION")) break;
                ++entries.entry_count;
                const auto eq = vertex_line.find('=');
                // Vertices after the first may lack "="; the whole line is then read as numbers.
                const auto v = three_numbers(trim(eq == std::string::npos ? vertex_line : vertex_line.substr(eq + 1)));
                store_vertex(baseline, entries.entry_count, v[0], v[1], static_cast<float>(v[2]));
                resume = start;
                UTIL::read_text_line(in);
            }
            // Reading the REGISTRATION line may have reached the end of the file, and the stream's
            // state must be cleared before it can be repositioned.
            in.clear();
            // Goes back to the last vertex line, which is then skipped. For lines V1, a, V2, b,
            // V3, c, REGISTRATION the second entry is therefore c. With V1 alone, the skipped line
            // is REGISTRATION and the entry is the one after it.
            in.seekg(resume);
            UTIL::read_text_line(in);
        }
        const auto second = entry_numbers(UTIL::read_text_line(in));
        entries.second_x = second[0];
        entries.second_y = second[1];
        entries.second_z = second[2];
        if (corner_form) {
            // The third corner supplies only its elevation, which replaces that of the second.
            entries.second_z = entry_numbers(UTIL::read_text_line(in))[2];
            entries.entry_count = 2;
            store_vertex(baseline, 1, entries.first_x, entries.first_y, static_cast<float>(entries.first_z));
            store_vertex(baseline, 2, entries.second_x, entries.second_y, static_cast<float>(entries.second_z));
        }
        in.close();
        // Straight plan distance between the two entries; elevation plays no part. Longer vertex
        // lists replace it below with the length along the vertices.
        entries.line_length = std::hypot(entries.second_x - entries.first_x, entries.second_y - entries.first_y);
        // The two-corner form arrives here with a count of 0. Up to two vertices, no distances or
        // baseline count are set and no baseline file is written.
        if (entries.entry_count <= 2) {
            status = 0;
            return;
        }

        // Thin the baseline: a vertex that repeats the one before it is dropped.
        entries.line_length = 0.0;
        baseline.baseline_vertex[1] = 1;
        baseline.baseline_distance[1] = 0.0;
        int32_t kept = 1;
        double prev_e = baseline.baseline_east[1], prev_n = baseline.baseline_north[1];
        for (int32_t i = 2; i <= entries.entry_count; ++i) {
            const auto k = static_cast<size_t>(i);
            const double e = baseline.baseline_east[k], n = baseline.baseline_north[k];
            const double d = std::hypot(e - prev_e, n - prev_n);
            prev_e = e;
            prev_n = n;
            entries.line_length += d;
            // Plan points (0,0), (3,4), (3,4), (3,10) give steps 5, 0 and 6: three are kept, at
            // distances 0, 5 and 11, and baseline_vertex holds 1, 2, 4. A vertex differing only in
            // elevation is dropped too.
            if (d > 0.0) {
                ++kept;
                const auto kk = static_cast<size_t>(kept);
                baseline.baseline_vertex[kk] = i;
                baseline.baseline_distance[kk] = entries.line_length;
                // Moving entries down in place is sound because kept never exceeds i, so only
                // slots already read are overwritten.
                if (kept < i) {
                    baseline.baseline_east[kk] = e;
                    baseline.baseline_north[kk] = n;
                    baseline.baseline_z[kk] = baseline.baseline_z[k];
                }
            }
        }
        entries.entry_count = kept;
        baseline.baseline_count = kept;
        write_baseline_file(path, baseline);
        status = 0;
    } catch (const EgbRefused&) {
        status = -1;
    } catch (const std::exception& e) {
        // A failure to write the baseline file also lands here, after the entries and arrays have
        // been filled, so callers must go by the status.
        platform::ui().message_box(std::string("An error occurred while reading the egb baseline file: ") + e.what(),
                                   platform::vbOKOnly, "");
        status = -1;
    }
}

} // namespace Module_image_utils
