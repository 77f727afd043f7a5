/*
 * Saves modelling nodes to text files below the model's folder and loads them again. Each node has
 * a folder built from its tree path, with a .def file for the node and, for each survey line, a
 * subfolder holding a .def and, when there are stations, a .dat file. The files carry no field
 * names: a value is known only by its place, so a writing function and its reading counterpart
 * must change together. On reading, the node file comes first, then link_survey_lists() works out
 * the folders, and only then can the survey files be found. Both public entry points turn an
 * exception into a message box, so the first failure that reaches them ends the walk over the
 * items.
 */
#include "app/modelling/Module_inversion_modelling_files.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/items/OpenGL_display_list_items.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/scene/ModelState.h"
#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "platform/UiServices.h"

namespace Module_inversion_modelling {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int32_t kStationField = 12;
// A field of the data file takes at least a digit and a separator: what a data
// file of this size can hold at most.
constexpr double kLeastBytesPerField = 2.0;

// ---- writing -------------------------------------------------------------------------

// Str's layout for a number printed with `digits` significant digits by printf's %G.
std::string general_text(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
    std::string text = buffer;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    // Drops the zero before the decimal point once the sign is set aside: 0.5 becomes " .5" and
    // -0.25 becomes "-.25". A value without a minus sign gets a blank in its place.
    if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
    return (negative ? "-" : " ") + text;
}

// Writes one value a line in the layout NodeReader expects. The functions that use it call
// commit() as their last step, after every check that can throw.
class NodeWriter {
public:
    explicit NodeWriter(const fs::path& path) : file_(path) {}
    void text(const std::string& value) {
        std::string bytes = base::utf8_to_cp1252(value);
        // A value with a comma or a leading blank goes between quotes, because NodeReader::text()
        // cuts an unquoted line at its first comma and drops leading blanks: Gabbro, upper would
        // come back as Gabbro. The test looks at the converted bytes, which are what the file
        // holds.
        if (bytes.find(',') != std::string::npos || (!bytes.empty() && bytes[0] == '"') ||
            (!bytes.empty() && (bytes[0] == ' ' || bytes[0] == '\t')))
            bytes = "\"" + bytes + "\"";
        line(bytes);
    }
    void whole(std::int32_t value) { line(base::Str(value) + " "); }
    void real(float value) { line(node_real_text(value) + " "); }
    void real(double value) { line(node_real_text(value) + " "); }
    // Any nonzero value becomes True, and boolean_of() turns that back into -1, so a tick stored
    // as 1 returns as -1.
    void boolean(std::int16_t value) { line(value != 0 ? "True" : "False"); }
    void line(const std::string& bytes) {
        std::ostream& out = file_.stream();
        out << bytes << kLineEnd;
    }
    void commit() { file_.commit(); }

private:
    base::AtomicFile file_;
};

// The parts of a tree path or relative folder ('\' or '/' separated); every part
// must name a folder below the one it starts from.
std::vector<std::string> safe_parts(const std::string& path, bool leading_separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    // A leading separator leaves an empty first part, which is removed here: \Models\North splits
    // into "", "Models" and "North". A path that starts with a name instead is refused.
    if (leading_separator) {
        if (parts.empty() || !parts.front().empty())
            throw std::runtime_error("the tree path \"" + path + "\" does not begin with a separator");
        parts.erase(parts.begin());
    }
    // A doubled or trailing separator also gives an empty part and is refused, as are "." and
    // "..", which would make the joined path name a different folder from the one its parts
    // suggest.
    for (const std::string& p : parts)
        if (p.empty() || p == "." || p == "..")
            throw std::runtime_error("the name \"" + path + "\" does not give a folder inside the model's folder");
    return parts;
}

// A single name used as a folder or file name.
std::string safe_name(const std::string& name) {
    const std::string trimmed = base::Trim(name);
    // Called only for its exception; the parts are dropped. An empty or all-blank name gives one
    // empty part and therefore throws.
    safe_parts(trimmed, false);
    return trimmed;
}

std::string join(const std::string& folder, const std::vector<std::string>& parts) {
    std::string path = folder;
    for (const std::string& p : parts) path += "/" + p;
    return path;
}

std::string model_folder_of(const std::string& model_path) {
    // Trailing slashes go because join() puts one before each part. A lone "/" is kept, since an
    // empty folder is taken below to mean that the path had none.
    std::string folder = Module_QORVBUtils::folder_of_path(Module_QORVBUtils::native_path(model_path));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // A bare file name lies in the current folder (not at the root).
    if (folder.empty()) folder = std::filesystem::current_path().string();
    return folder;
}

void write_node_file(const fs::path& path, const ModellingNode& node) {
    NodeWriter w(path);
    w.line(kNodeFileTitle);
    w.text(node.mesh_file);
    for (int g = 0; g < kGridCount; ++g) w.text(node.grid_file[static_cast<std::size_t>(g)]);
    // Layer count and kind share one line: 3 layers of kind 1 give " 3  1 ". read_node_file()
    // splits it into tokens and takes kind 0 when the second is absent.
    w.line(base::Str(node.layer_count) + " " + base::Str(node.kind) + " ");
    // The count must be checked before the loop uses it as an index into the per-layer arrays,
    // which end at kMaxLayers.
    if (node.layer_count < 0 || node.layer_count > kMaxLayers)
        throw std::runtime_error("the node holds " + std::to_string(node.layer_count) + " layers");
    for (std::int32_t i = 1; i <= node.layer_count; ++i) {
        const auto l = static_cast<std::size_t>(i);
        w.text(node.layer_name[l]);
        w.whole(node.layer_active[l]);
        w.real(node.layer_thickness[l]);
        w.real(node.layer_edge_softness[l]);
        w.text(node.layer_rock_name[l]);
        w.text(node.layer_note[l]);
    }
    w.whole(node.layers_under_topo);
    // The loop covers entries 0 to 2 of regional_background along with the grid values. Entries 3
    // and 4 are written at the very end of the file, after the survey lists, where the reader can
    // do without them.
    for (std::size_t g = 0; g < kGridCount; ++g) {
        w.real(node.sensor_height[g]);
        w.real(node.regional_field[g]);
        w.real(node.regional_background[g]);
    }
    // Entry 0 of survey_lists is the root, so the last usable index is size() - 1, and the count
    // is held to it. An empty vector gives -1, which is written as 0 and skips the loop.
    const std::int32_t lists = std::min<std::int32_t>(node.survey_list_count,
                                                      static_cast<std::int32_t>(node.survey_lists.size()) - 1);
    w.whole(std::max(lists, 0));
    for (std::int32_t k = 1; k <= lists; ++k) {
        // Only the tick and the two names go into the node file. The parent index and the folder
        // are worked out again from the names by link_survey_lists(), and the survey settings lie
        // in the line's own .def file.
        const SurveyLineList& list = node.survey_lists[static_cast<std::size_t>(k)];
        w.boolean(list.ticked);
        w.text(list.name);
        w.text(list.parent_name);
    }
    w.real(node.regional_background[3]);
    w.real(node.regional_background[4]);
    w.commit();
}

void write_survey_definition(const fs::path& path, const SurveyLineList& list) {
    NodeWriter w(path);
    w.whole(list.item_kind);
    w.whole(list.data_type);
    for (double v : {list.start_x, list.start_y, list.azimuth, list.line_length, list.station_spacing,
                     list.line_spacing})
        w.real(v);
    w.whole(list.max_n_level);
    w.whole(list.offset_array);
    // One line per electrode with its x, y and z; for e = 1 these are entries 3, 4 and 5.
    for (std::size_t e = 0; e < 4; ++e)
        w.line(node_real_text(list.tx_electrodes[e * 3]) + " " + node_real_text(list.tx_electrodes[e * 3 + 1]) + " " +
               node_real_text(list.tx_electrodes[e * 3 + 2]) + " ");
    w.whole(list.num_rows);
    w.whole(list.num_stations);
    w.whole(list.num_values);
    w.commit();
}

// A station field right-aligned in 12 characters; a longer one is kept whole after
// a blank, so that no digit is lost and the fields stay apart.
std::string station_field(const std::string& text) {
    // The comparison is strict so that a padded field keeps at least one blank in front. A text of
    // exactly 12 characters would touch the field before it, so it takes the second way and
    // becomes 13 long.
    if (text.size() < static_cast<std::size_t>(kStationField)) return UTIL::fit_text_length(text, kStationField);
    return " " + text;
}

// Writes one line per station, all stations of row 1 first, then row 2. The tables must already be
// dimensioned for the three counts. The x and y coordinates are rounded to two decimals, while
// elevations and samples go through node_real_text() to keep their value.
void write_survey_data(const fs::path& path, const SurveyLineList& list) {
    base::AtomicFile file(path);
    std::ostream& out = file.stream();
    std::string line;
    for (std::int32_t r = 1; r <= list.num_rows; ++r) {
        for (std::int32_t s = 1; s <= list.num_stations; ++s) {
            line.clear();
            line += station_field(base::Format(list.station_x(r, s), "0.00"));
            line += station_field(base::Format(list.station_y(r, s), "0.00"));
            line += station_field(node_real_text(list.station_z(r, s)));
            line += station_field(node_real_text(list.station_topo(r, s)));
            // The added blank is what parts negative values: node_real_text() begins with a blank
            // only where there is no minus sign. All values of the first set precede those of the
            // second.
            for (std::int32_t v = 1; v <= list.num_values; ++v) line += " " + node_real_text(list.data_values(r, s, v));
            for (std::int32_t v = 1; v <= list.num_values; ++v) line += " " + node_real_text(list.data_values2(r, s, v));
            out << line << kLineEnd;
        }
    }
    file.commit();
}

void write_node(const std::string& model_folder, const ThreeD_Graphic_Item& item) {
    const std::int32_t slot = item.ModellingNodeIndex;
    auto& nodes = state().modelling_nodes;
    if (slot < 1 || static_cast<std::size_t>(slot) >= nodes.size()) return;  // no record: nothing to keep
    const ModellingNode& node = nodes[static_cast<std::size_t>(slot)];
    const std::string folder = node_folder(model_folder, item);
    fs::create_directories(folder);
    const std::string name = safe_name(trimmed_item_name(item));
    write_node_file(folder + "/" + name + ".def", node);
    const std::int32_t lists = std::min<std::int32_t>(node.survey_list_count,
                                                      static_cast<std::int32_t>(node.survey_lists.size()) - 1);
    for (std::int32_t k = 1; k <= lists; ++k) {
        const SurveyLineList& list = node.survey_lists[static_cast<std::size_t>(k)];
        // Line lists get no folder or files of their own. On reading, the absence of a .def file
        // is what marks an entry as a line list again.
        if (list.item_kind < 1) continue;
        const std::string list_name = safe_name(list.name);
        const std::string list_folder = join(folder, safe_parts(list.folder, false)) + "/" + list_name;
        fs::create_directories(list_folder);
        write_survey_definition(list_folder + "/" + list_name + ".def", list);
        // The definition is written even for a line without stations; the data file needs all
        // three counts above 0, the same condition under which read_survey_list() looks for it.
        if (list.num_rows > 0 && list.num_stations > 0 && list.num_values > 0)
            write_survey_data(list_folder + "/" + list_name + ".dat", list);
    }
}

// ---- reading -------------------------------------------------------------------------

// Reads a node file value by value, one value a line.
class NodeReader {
public:
    explicit NodeReader(const fs::path& path) : content_(base::read_file_text(path)), path_(path) {}

    bool at_end() const { return pos_ >= content_.size(); }
    std::uintmax_t size() const { return content_.size(); }
    // The next line as it stands.
    std::string line() {
        if (at_end()) throw std::runtime_error(path_.filename().string() + ": the file ends too early");
        // CR LF, a lone CR and a lone LF each end a line. At most one of each is consumed, so an
        // empty line survives as an empty value; skipping it would shift every later value by one
        // place, and empty names are written as just such lines.
        std::size_t end = content_.find_first_of("\r\n", pos_);
        if (end == std::string::npos) end = content_.size();
        std::string out = content_.substr(pos_, end - pos_);
        pos_ = end;
        if (pos_ < content_.size() && content_[pos_] == '\r') ++pos_;
        if (pos_ < content_.size() && content_[pos_] == '\n') ++pos_;
        return base::cp1252_to_utf8(out);
    }
    // A text value: the line up to its first comma, leading blanks dropped; a value
    // that begins with a double quote runs to the next one, without the quotes.
    std::string text() {
        std::string l = base::LTrim(line());
        while (!l.empty() && l.front() == '\t') l = base::LTrim(l.substr(1));
        if (!l.empty() && l.front() == '"') {
            // For "ab" the closing quote is at index 3, so two characters are taken from index 1.
            // Without a closing quote the rest of the line is the value.
            const std::size_t close = l.find('"', 1);
            return close == std::string::npos ? l.substr(1) : l.substr(1, close - 1);
        }
        return base::RTrim(l.substr(0, l.find(',')));
    }
    double number() { return number_of(line()); }
    double number_of(const std::string& text) const {
        const std::string t = base::Trim(text);
        if (t.empty() || !base::IsNumeric(t))
            throw std::runtime_error(path_.filename().string() + ": \"" + t + "\" is not a number");
        const double value = base::Val(t);
        if (!std::isfinite(value))
            throw std::runtime_error(path_.filename().string() + ": \"" + t + "\" is not a number");
        return value;
    }
    std::int32_t whole() { return checked_whole(number()); }
    float real() {
        const double value = number();
        // Values up to half a unit beyond the largest 32-bit real round to it (the
        // writer gives it as 3.4028235E+38); from there on they would be infinite.
        if (std::fabs(value) >= 3.4028235677973366e38)
            throw std::runtime_error(path_.filename().string() + ": a value is out of range");
        return static_cast<float>(value);
    }
    std::int32_t checked_whole(double value) const {
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
        // 4. The negated comparison refuses NaN too, and -2147483648 is refused because its
        // magnitude exceeds the limit.
        const double rounded = std::nearbyint(value);
        if (!(std::fabs(rounded) <= 2147483647.0))
            throw std::runtime_error(path_.filename().string() + ": a whole number is out of range");
        return static_cast<std::int32_t>(rounded);
    }

private:
    std::string content_;
    fs::path path_;
    std::size_t pos_ = 0;
};

std::int16_t boolean_of(const std::string& text) {
    const std::string t = base::UCase(base::Trim(text));
    // Everything except 0, no and false, in any case, counts as ticked, an empty line included.
    return (t == "0" || t == "NO" || t == "FALSE") ? 0 : -1;
}

void read_node_file(const fs::path& path, ModellingNode& node) {
    NodeReader r(path);
    const std::string first = r.text();
    // Two forms are accepted. With the title line, the mesh file follows on the next line; without
    // it, the line just read is already the mesh file, and reading stops before the survey lists.
    const bool current_form = base::UCase(first.substr(0, 14)) == "MODELLING NODE";
    node.mesh_file = current_form ? r.text() : first;
    for (auto& grid : node.grid_file) grid = r.text();
    // next_token() takes the first token off counts, so what is left afterwards shows whether a
    // kind was given.
    std::string counts = r.line();
    const std::int32_t layers = r.checked_whole(r.number_of(Module_QORVBUtils::next_token(counts)));
    if (layers < 0 || layers > kMaxLayers)
        throw std::runtime_error("the layer count " + std::to_string(layers) + " is not between 0 and 32");
    node.layer_count = layers;
    node.kind = base::Trim(counts).empty() ? 0 : r.checked_whole(r.number_of(Module_QORVBUtils::next_token(counts)));
    for (std::int32_t i = 1; i <= layers; ++i) {
        const auto l = static_cast<std::size_t>(i);
        node.layer_name[l] = r.text();
        node.layer_active[l] = r.whole();
        node.layer_thickness[l] = r.real();
        node.layer_edge_softness[l] = r.real();
        node.layer_rock_name[l] = r.text();
        node.layer_note[l] = r.text();
    }
    node.layers_under_topo = r.whole();
    for (std::size_t g = 0; g < kGridCount; ++g) {
        node.sensor_height[g] = r.real();
        node.regional_field[g] = r.real();
        node.regional_background[g] = r.real();
    }
    if (!current_form) return;
    // Three lines of two bytes make 6 bytes a record, so 100 lists are refused in a file of fewer
    // than 600 bytes, before any memory is sized from the count.
    const std::int32_t count = r.whole();
    // Each record takes three lines of at least one character and its line end.
    if (count < 0 || static_cast<double>(count) * 3.0 * 2.0 > static_cast<double>(r.size()))
        throw std::runtime_error("the survey-list count " + std::to_string(count) + " does not fit the file");
    // A reused slot may still have a survey-list table, which is kept only when it is roomy
    // enough. For 5 lists the capacity becomes 21 and the vector 22 elements; 4 lists would later
    // keep it (21 > 20), while 5 would rebuild it with fresh records (21 > 21 fails).
    if (count > 0 && !(node.survey_list_capacity > count + kTableGrowth)) {
        node.survey_list_capacity = count + kTableGrowth;
        node.survey_lists.assign(static_cast<std::size_t>(node.survey_list_capacity) + 1, SurveyLineList{});
    }
    if (static_cast<std::size_t>(count) + 1 > node.survey_lists.size())
        node.survey_lists.resize(static_cast<std::size_t>(count) + 1);
    for (std::int32_t k = 1; k <= count; ++k) {
        SurveyLineList& list = node.survey_lists[static_cast<std::size_t>(k)];
        list.ticked = boolean_of(r.text());
        list.name = r.text();
        list.parent_name = r.text();
        // The count advances only once all three values of a record are in. If the file ends
        // inside record 3, it stands at 2 when the exception leaves.
        node.survey_list_count = k;
    }
    node.survey_list_count = count;
    // A file may end after its survey lists; the two limits for unconstrained cells then keep the
    // values the slot already had.
    if (r.at_end()) return;
    node.regional_background[3] = r.real();
    node.regional_background[4] = r.real();
}

// Works in two passes, because a parent may stand after its child in the file: every parent_item
// has to be known before the second pass climbs through them to build the folders.
void link_survey_lists(ModellingNode& node) {
    const std::int32_t n = node.survey_list_count;
    auto& lists = node.survey_lists;
    for (std::int32_t k = 1; k <= n; ++k) {
        SurveyLineList& list = lists[static_cast<std::size_t>(k)];
        list.tree_order = -1;
        list.folder.clear();
        list.parent_item = 0;
        if (list.parent_name.empty()) continue;
        for (std::int32_t p = 1; p <= n; ++p) {
            // The first record of the wanted name wins when names repeat, and a record is not
            // accepted as its own parent. When nothing matches, the parent name is cleared and the
            // list hangs directly under the root.
            if (p != k && lists[static_cast<std::size_t>(p)].name == list.parent_name) {
                list.parent_item = p;
                break;
            }
        }
        if (list.parent_item == 0) list.parent_name.clear();
    }
    for (std::int32_t k = 1; k <= n; ++k) {
        SurveyLineList& list = lists[static_cast<std::size_t>(k)];
        std::string folder;
        std::int32_t p = list.parent_item;
        std::int32_t steps = 0;
        // Climbs from the nearest parent outwards, putting each name in front: a line in East,
        // itself in Area, gives East and then Area\East. Without a circle there are at most n - 1
        // ancestors, so steps can pass n only in a circle; with two lists naming each other it
        // reaches 3 and the loop ends.
        while (p > 0 && steps <= n) {
            const SurveyLineList& parent = lists[static_cast<std::size_t>(p)];
            folder = folder.empty() ? parent.name : parent.name + "\\" + folder;
            p = parent.parent_item;
            ++steps;
        }
        if (steps > n) {
            // The parent names run in a circle (a damaged file): no folder can be
            // built for them, so the node's survey lists are refused whole.
            const std::string name = list.name;
            node.survey_list_count = 0;
            throw std::runtime_error("the survey list " + name + " is its own ancestor: the parent names form a circle");
        }
        list.folder = folder.empty() ? std::string(kSurveyLinesFolder) : std::string(kSurveyLinesFolder) + "\\" + folder;
    }
}

void read_survey_definition(const fs::path& path, SurveyLineList& list) {
    NodeReader r(path);
    list.item_kind = r.whole();
    list.data_type = r.whole();
    for (double* v : {&list.start_x, &list.start_y, &list.azimuth, &list.line_length, &list.station_spacing,
                      &list.line_spacing})
        *v = r.number();
    list.max_n_level = r.whole();
    list.offset_array = r.whole();
    for (std::size_t e = 0; e < 4; ++e) {
        std::string electrode = r.line();
        for (std::size_t c = 0; c < 3; ++c)
            list.tx_electrodes[e * 3 + c] = r.number_of(Module_QORVBUtils::next_token(electrode));
    }
    // The counts are taken as they stand in the file. read_survey_list() compares them with the
    // size of the data file before it dimensions anything.
    list.num_rows = r.whole();
    list.num_stations = r.whole();
    list.num_values = r.whole();
}

// The values of the data file, field by field over its non-empty lines.
class DataFields {
public:
    explicit DataFields(const fs::path& path) : content_(base::read_file_text(path)), path_(path) {}
    std::uintmax_t size() const { return content_.size(); }
    double next() {
        // Moves on to further lines until one holds a field, so a station's values may be spread
        // over several lines. Which value belongs to which station follows only from the order of
        // the calls. Tabs become blanks so that they part fields as well.
        while (base::Trim(rest_).empty()) {
            if (pos_ >= content_.size()) throw std::runtime_error(path_.filename().string() + ": the file ends too early");
            std::size_t end = content_.find_first_of("\r\n", pos_);
            if (end == std::string::npos) end = content_.size();
            rest_ = content_.substr(pos_, end - pos_);
            for (char& c : rest_)
                if (c == '\t') c = ' ';
            pos_ = end;
            if (pos_ < content_.size() && content_[pos_] == '\r') ++pos_;
            if (pos_ < content_.size() && content_[pos_] == '\n') ++pos_;
        }
        return base::Val(Module_QORVBUtils::next_token(rest_));
    }

private:
    std::string content_;
    fs::path path_;
    std::string rest_;
    std::size_t pos_ = 0;
};

void read_survey_list(const std::string& list_folder, const std::string& list_name, SurveyLineList& list) {
    const fs::path def = list_folder + "/" + list_name + ".def";
    if (!fs::is_regular_file(def)) {
        list.item_kind = kLineList;
        list.data_type = 0;
        return;
    }
    read_survey_definition(def, list);
    const std::int32_t rows = list.num_rows, stations = list.num_stations, values = list.num_values;
    // The definition has already set the counts, so clear_tables() is needed on the ways out
    // without data: it brings them back to 0, in step with the empty tables.
    if (!(rows > 0 && stations > 0 && values > 0)) {
        list.clear_tables();
        return;
    }
    const fs::path dat = list_folder + "/" + list_name + ".dat";
    if (!fs::is_regular_file(dat)) {
        list.clear_tables();
        return;
    }
    DataFields fields(dat);
    // One row of 10 stations with 1 value needs 1 * 10 * (4 + 2) * 2 = 120 bytes. The allowance of
    // one field lets the last one lack its separator, so files below 118 bytes are refused.
    // Computing in double keeps large counts from overflowing 32 bits.
    const double needed = static_cast<double>(rows) * stations * (4.0 + 2.0 * values) * kLeastBytesPerField;
    if (needed > static_cast<double>(fields.size()) + kLeastBytesPerField) {
        list.clear_tables();
        throw std::runtime_error("the station counts of " + list_name + " are more than its data file holds");
    }
    list.dimension_tables(rows, stations, values);
    // Rows, stations and values must be nested exactly as in write_survey_data().
    for (std::int32_t r = 1; r <= rows; ++r) {
        for (std::int32_t s = 1; s <= stations; ++s) {
            list.station_x(r, s) = fields.next();
            list.station_y(r, s) = fields.next();
            list.station_z(r, s) = fields.next();
            list.station_topo(r, s) = fields.next();
            for (std::int32_t v = 1; v <= values; ++v) list.data_values(r, s, v) = fields.next();
            for (std::int32_t v = 1; v <= values; ++v) list.data_values2(r, s, v) = fields.next();
        }
    }
}

void read_node(const std::string& model_folder, ThreeD_Graphic_Item& item) {
    const std::string folder = node_folder(model_folder, item);
    // An item without a folder gets no slot. One whose folder lacks the .def file still gets a
    // slot, but nothing is read into it.
    if (!fs::is_directory(folder)) return;
    const std::int32_t slot = allocate_modelling_node(item);
    // The reference stays valid to the end because no further slot is allocated in this function.
    ModellingNode& node = node_at(slot);
    const std::string name = safe_name(trimmed_item_name(item));
    const fs::path def = folder + "/" + name + ".def";
    if (!fs::is_regular_file(def)) return;
    read_node_file(def, node);
    if (node.survey_list_count < 1) return;
    link_survey_lists(node);
    for (std::int32_t k = 1; k <= node.survey_list_count; ++k) {
        SurveyLineList& list = node.survey_lists[static_cast<std::size_t>(k)];
        // Line lists keep no files; a record whose name or folder cannot be a
        // folder inside the node's has none either.
        std::string list_name;
        std::vector<std::string> parts;
        // A name that cannot be a folder turns just this record into a line list, and the loop
        // goes on. Errors from read_survey_list() are outside the try block and end the whole
        // reading.
        try {
            list_name = safe_name(list.name);
            parts = safe_parts(list.folder, false);
        } catch (const std::runtime_error&) {
            list.item_kind = kLineList;
            list.data_type = 0;
            list.clear_tables();
            continue;
        }
        read_survey_list(join(folder, parts) + "/" + list_name, list_name, list);
    }
}

void show(const std::string& prefix, const std::string& description) {
    platform::ui().message_box(prefix + description, platform::vbOKOnly, "");
}

} // namespace

std::string node_real_text(float value) {
    const std::string text = base::Str(value);
    if (!std::isfinite(value)) return text;
    // Tries the Str text first, then 8 and 9 digits, and takes the first that reads back to the
    // same float. For 16777216, seven digits would give 1.677722E+07, which is 16777220, while
    // eight give it exactly. Nine significant digits identify every finite 32-bit float, so the
    // search can stop there.
    if (static_cast<float>(base::Val(text)) == value) return text;
    for (int digits = 8; digits <= 9; ++digits) {
        const std::string longer = general_text(value, digits);
        if (static_cast<float>(base::Val(longer)) == value) return longer;
    }
    return general_text(value, 9);
}

std::string node_real_text(double value) {
    const std::string text = base::Str(value);
    if (!std::isfinite(value)) return text;
    // The Str text is kept when it reads back equal; otherwise the longer round-trip form is used.
    if (base::Val(text) == value) return text;
    return base::Str_round_trip(value);
}

std::string node_folder(const std::string& model_folder, const ThreeD_Graphic_Item& item) {
    // For the model folder /data, the tree path \Models\North gives /data/Models/North. Throws
    // when the path has no leading separator or holds a part that safe_parts() refuses.
    return join(model_folder, safe_parts(item.PathName, true));
}

void write_modelling_nodes(std::int32_t) {
    try {
        const std::string& model_path = modelfiles::model_file_state().current_model_path;
        // Must precede model_folder_of(), which falls back to the current folder when a path names
        // none.
        if (base::Trim(model_path).empty()) throw std::runtime_error("the model has not been saved to a file yet");
        const std::string model_folder = model_folder_of(model_path);
        const auto& items = OpenGL_display_list::item_list();
        for (const ThreeD_Graphic_Item& item : items) {
            if (item.ChildOf < 0 || !is_modelling_node_type(item.Type)) continue;
            write_node(model_folder, item);
        }
    } catch (const std::exception& e) {
        show(kWriteErrorPrefix, e.what());
    }
}

void read_modelling_nodes(const std::string& model_path, ThreeD_Graphic_Item_List& items) {
    try {
        // Slots are released only when the main item list is being filled. Nodes read into another
        // list take free slots beside those in use, so the main list's nodes keep their records.
        if (&items == &OpenGL_display_list::item_list()) release_modelling_nodes();
        const std::string model_folder = model_folder_of(model_path);
        for (ThreeD_Graphic_Item& item : items) {
            if (item.ChildOf < 0 || !is_modelling_node_type(item.Type)) continue;
            read_node(model_folder, item);
        }
    } catch (const std::exception& e) {
        show(kReadErrorPrefix, e.what());
    }
}

} // namespace Module_inversion_modelling
