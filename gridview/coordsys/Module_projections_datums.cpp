// The user's seven-parameter datum shifts: kept one per settings value of
// section "DatumTransform" (name = value name; data dx;dy;dz;rx;ry;rz;sc;
// description), seeded from datum.csv or from two built-in shifts, written as
// a datum transform file ("Name,Dx,Dy,Dz,Rx,Ry,Rz,Sc,Description", CR LF).
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "gridview/viewer/Module_API_utilities_settings.h"
#include "gridview/viewer/Module_QORVBUtils_support.h"
#include "numlib/include/quantrel.h"
#include "platform/UiServices.h"

namespace Module_projections {

namespace {

// load_datum_transforms and its deletions spell this section name out as a literal, so a change
// here has to be made there too.
constexpr const char* kSection = "DatumTransform";
constexpr int32_t kInitialTop = 32;  // storage is created with indices 0..32
constexpr int32_t kGrowth = 16;
constexpr double kPi = 3.14159265358979;
constexpr double kShiftTolerance = 0.01;
constexpr double kRotationTolerance = 0.0001;

void show(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

// Cuts the text at its first NUL and trims what is left; without a NUL, find gives npos and substr
// keeps the whole text.
std::string trim_at_nul(const std::string& text) { return base::Trim(text.substr(0, text.find('\0'))); }

// The record counts from 1, so the address of element 1 is handed over as the start of the output
// and element 0 stays outside it.
void define_datum(DatumTransformEntry& e) {
    DEFINE_DATUM(&e.dx, &e.dy, &e.dz, &e.rx, &e.ry, &e.rz, &e.sc, &e.datum[1]);
}

// A ";" follows each of the seven numbers, and the description comes last without one. A ";"
// inside the description therefore survives loading, which cuts only at the first seven.
std::string setting_text(const DatumTransformEntry& e, const std::string& description) {
    std::string text;
    for (double v : {e.dx, e.dy, e.dz, e.rx, e.ry, e.rz, e.sc}) text += base::Str(v) + ";";
    return text + description;
}

// Saves entry index when it is above 0, else entries 1..count; an empty list counts as success.
// The status starts at -1 and becomes 0 only after the whole loop, so a failure part way reports
// -1 although earlier entries are already stored. Exceptions end here in a message naming the
// entry being saved and do not reach the caller.
void save_range(int32_t index, int32_t* status) {
    CoordsysState& s = coordsys_state();
    if (status) *status = -1;
    std::string current;
    try {
        const int32_t first = index > 0 ? index : 1;
        const int32_t last = index > 0 ? index : s.datum_transform_count;
        for (int32_t i = first; i <= last; ++i) {
            // at() turns an index beyond the storage into an exception, and so into the message
            // below, instead of a stray read.
            DatumTransformEntry& e = s.datum_transforms.at(i);
            current = e.name;
            const std::string name = base::Trim(e.name);
            if (name.empty() || name == "None") continue;
            e.description = trim_at_nul(e.description);
            // The stored text must not end at the seventh ";": loading treats such a value as
            // incomplete and deletes it. The name therefore stands in for an empty description, in
            // the list entry as well as in the stored value.
            if (e.description.empty()) e.description = e.name;
            if (!CoordsysSettings::save(kSection, name, setting_text(e, e.description)))
                throw std::runtime_error("The settings could not be written");
        }
        if (status) *status = 0;
    } catch (const std::exception& e) {
        show("An error occurred while saving the datum definition for " + current + " to the list: " + e.what());
    }
}

} // namespace

// Elements 1..7 repeat the inputs, 8 is the scale factor (sc = -0.191 gives 0.999999809), and
// 9..17 hold the rotation matrix column by column. Elements 0 and 18..32 are left as they were.
void fill_datum_record(double dx, double dy, double dz, double rx, double ry, double rz, double sc,
                       std::array<double, 33>& d) {
    // Rotations come in arc seconds and 648000 is 180 * 3600, so 2 seconds become about 9.7e-6
    // radians. Elements 4..6 keep the seconds; only the sines and cosines use radians.
    const double per_second = kPi / 648000.0;
    const double a = rx * per_second, b = ry * per_second, c = rz * per_second;
    d[1] = dx, d[2] = dy, d[3] = dz, d[4] = rx, d[5] = ry, d[6] = rz, d[7] = sc;
    d[8] = 1.0 + sc * 1e-6;
    d[9] = std::cos(b) * std::cos(c);
    d[10] = std::cos(b) * std::sin(c);
    d[11] = -std::sin(b);
    d[12] = std::sin(a) * std::sin(b) * std::cos(c) - std::cos(a) * std::sin(c);
    d[13] = std::cos(a) * std::cos(c) + std::sin(a) * std::sin(b) * std::sin(c);
    d[14] = std::sin(a) * std::cos(b);
    d[15] = std::cos(a) * std::sin(b) * std::cos(c) + std::sin(a) * std::sin(c);
    d[16] = std::cos(a) * std::sin(b) * std::sin(c) - std::sin(a) * std::cos(c);
    d[17] = std::cos(a) * std::cos(b);
}

// A blank name leaves the entry wholly unchanged. The datum record is not recomputed here, so it
// does not follow the new values until it is filled separately.
void set_datum_parameters(DatumTransformEntry& e, const std::string& name, const std::string& description,
                          double dx, double dy, double dz, double rx, double ry, double rz, double sc) {
    if (base::Trim(name).empty()) return;
    e.name = name;
    e.description = trim_at_nul(description);
    e.dx = dx, e.dy = dy, e.dz = dz, e.rx = rx, e.ry = ry, e.rz = rz, e.sc = sc;
}

// The comparisons are strict, so a difference as large as the tolerance already makes two shifts
// different. The two built-in shifts differ by 0.045 in dx (-117.763 against -117.808), which is
// enough to keep them apart. Names and descriptions play no part.
bool datum_parameters_equal(const DatumTransformEntry& a, const DatumTransformEntry& b) {
    return std::abs(a.dx - b.dx) < kShiftTolerance && std::abs(a.dy - b.dy) < kShiftTolerance &&
           std::abs(a.dz - b.dz) < kShiftTolerance && std::abs(a.rx - b.rx) < kRotationTolerance &&
           std::abs(a.ry - b.ry) < kRotationTolerance && std::abs(a.rz - b.rz) < kRotationTolerance &&
           std::abs(a.sc - b.sc) < kRotationTolerance;
}

void save_datum_transforms(int32_t index) { save_range(index, nullptr); }

void save_datum_transforms_with_status(int32_t index, int32_t& status) { save_range(index, &status); }

// Works on the caller's count and list, but the final save reads the shared state by position, so
// these arguments have to be the shared list and its count. The entry must not be an element of
// that list, because growing or shifting the list would invalidate or overwrite it before it is
// copied.
void add_datum_transform(const DatumTransformEntry& entry, int32_t& count, std::vector<DatumTransformEntry>& list,
                         int32_t& index, int32_t& status) {
    index = -1;
    try {
        const std::string upper = base::UCase(entry.name);
        if (base::Trim(entry.name).empty() || upper == "NONE") {
            status = -1;
            return;
        }
        // Slot 0 means no match, since position 0 belongs to "None". The search stops at the first
        // entry that matches by name or by values, and that entry is replaced where it stands.
        int32_t slot = 0;
        for (int32_t i = 1; i <= count; ++i) {
            if (base::UCase(list[i].name) == upper) {
                if (datum_parameters_equal(list[i], entry)) {
                    status = -1;
                    return;
                }
                slot = i;
                break;
            }
            if (datum_parameters_equal(list[i], entry)) {
                // The entry will be saved under its new name, so the value stored under the old
                // name has to go; otherwise the next load would read both.
                CoordsysSettings::remove(kSection, base::Trim(list[i].name));
                slot = i;
                break;
            }
        }
        if (slot == 0) {
            ++count;
            // The first entry starts the storage afresh and sets up "None" at position 0, whatever
            // size the caller had prepared. The record of "None" is filled explicitly because
            // set_datum_parameters does not do it.
            if (count == 1) {
                list.assign(kInitialTop + 1, DatumTransformEntry{});
                set_datum_parameters(list[0], "None", "None", 0, 0, 0, 0, 0, 0, 0);
                fill_datum_record(0, 0, 0, 0, 0, 0, 0, list[0].datum);
            } else if (count >= static_cast<int32_t>(list.size())) {
                // count is already the new top index here. With 33 elements, the 33rd entry needs
                // index 33, so the list grows to 33 + 16 + 1 = 50 elements.
                list.resize(count + kGrowth + 1);
            }
            if (count == 1 || base::UCase(list[count - 1].name) < upper) {
                slot = count;
            } else {
                slot = count;
                // Moves larger names up one place from the end until the gap is where the new name
                // belongs. Adding B to A, C, D makes count 4: D goes to 4, C to 3, and slot ends
                // at 2. The backward order matters, as a forward copy would overwrite entries not
                // yet moved.
                for (int32_t i = count - 1; i >= 1 && upper < base::UCase(list[i].name); --i) {
                    list[i + 1] = list[i];
                    slot = i;
                }
            }
        }
        list[slot] = entry;
        // The record is computed again from the seven values, so the result does not depend on
        // what the caller left in it.
        define_datum(list[slot]);
        // A failed save leaves status at -1, but the entry stays in the list and index still gives
        // its position.
        save_datum_transforms_with_status(slot, status);
        index = slot;
    } catch (const std::exception& e) {
        show("An error occurred while adding the datum " + entry.name + " to the list: " + e.what());
        status = -1;
        index = -1;
    }
}

// Does nothing for a blank path or an empty list. The text is built completely in memory first, so
// an error while formatting happens before the file is touched. "None" at position 0 is not
// written.
void write_datum_transform_file(const std::string& path) {
    const CoordsysState& s = coordsys_state();
    if (base::Trim(path).empty() || s.datum_transform_count <= 0) return;
    try {
        std::ostringstream out;
        out << "Name,Dx,Dy,Dz,Rx,Ry,Rz,Sc,Description\r\n";
        for (int32_t i = 1; i <= s.datum_transform_count; ++i) {
            const DatumTransformEntry& e = s.datum_transforms.at(i);
            // Rotations use an exponent format so that small ones keep their digits: 0.00001234
            // would be 0.0000 in the format of the shifts. The description comes last because
            // read_datum_csv takes the whole rest of the line for it, commas included.
            out << base::Trim(e.name) << ',' << base::Format(e.dx, "0.0000") << ',' << base::Format(e.dy, "0.0000")
                << ',' << base::Format(e.dz, "0.0000") << ',' << base::Format(e.rx, "0.0000e+00") << ','
                << base::Format(e.ry, "0.0000e+00") << ',' << base::Format(e.rz, "0.0000e+00") << ','
                << base::Format(e.sc, "0.0000") << ',' << base::Trim(e.description) << "\r\n";
        }
        base::write_file_atomic(path, out.str());
    } catch (const std::exception& e) {
        show(std::string("An error occurred while writing the datum transform file: ") + e.what());
    }
}

void create_default_datums() {
    CoordsysState& s = coordsys_state();
    try {
        // The count has to be set before the calls below, because saving with index 0 and writing
        // the file both run over 1..count. Entries beyond 2 may remain in the storage but no
        // longer belong to the list.
        s.datum_transform_count = 2;
        if (s.datum_transforms.size() < static_cast<size_t>(kInitialTop + 1))
            s.datum_transforms.resize(kInitialTop + 1);
        set_datum_parameters(s.datum_transforms[0], "None", "None", 0, 0, 0, 0, 0, 0, 0);
        set_datum_parameters(s.datum_transforms[1], "AGD84 to GDA 94", "AGD84 to GDA 94", -117.763, -51.51, 139.061,
                             -0.292, -0.443, -0.277, -0.191);
        set_datum_parameters(s.datum_transforms[2], "AGD66 to GDA 94", "AGD66 to GDA 94", -117.808, -51.536, 137.784,
                             -0.303, -0.446, -0.234, -0.29);
        save_datum_transforms(0);
        write_datum_transform_file(s.datum_transform_file);
    } catch (const std::exception& e) {
        show(std::string("An error occurred while creating the default datum: ") + e.what());
    }
}

// Name and description keep their old text, so a caller that wants the inverse under another name
// has to rename it.
bool invert_datum_transform(DatumTransformEntry& e) {
    try {
        // The inverse scale 1/(1 + sc 1e-6) does not exist for sc = -10^6:
        // refused before any value changes.
        if (e.sc / 1e6 + 1.0 == 0.0) throw std::domain_error("Division by zero");
        // Brings the record in line with the current seven values before it is used; the copy then
        // holds the forward shift and rotation while the entry is changed. The formulas read the
        // shift from d[1..3] because e.dx is already overwritten when dy and dz are computed.
        define_datum(e);
        const std::array<double, 33> d = e.datum;
        e.rx = -e.rx, e.ry = -e.ry, e.rz = -e.rz;
        // X = R^T (X' - t) / k: the new shift is -R^T t / k. (R t in its place
        // errs by twice the rotation times the shift: 4 mm at 2" on 190 m.)
        e.dx = -(d[9] * d[1] + d[10] * d[2] + d[11] * d[3]) / d[8];
        e.dy = -(d[12] * d[1] + d[13] * d[2] + d[14] * d[3]) / d[8];
        e.dz = -(d[15] * d[1] + d[16] * d[2] + d[17] * d[3]) / d[8];
        // Turns the inverted factor back into parts per million: 1 ppm becomes -0.999999, not -1,
        // and -0.191 becomes about 0.191000036.
        e.sc = (1.0 / (e.sc / 1e6 + 1.0) - 1.0) * 1e6;
        // The record still describes the forward shift at this point and must be rebuilt from the
        // inverted values.
        define_datum(e);
        return true;
    } catch (const std::exception& ex) {
        show("An error occurred while calculating the inverse datum transform for " + e.name + ": " + ex.what());
        return false;
    }
}

} // namespace Module_projections

namespace load_coordinate_file {

namespace {

constexpr int32_t kInitialTop = 32;
constexpr int32_t kGrowth = 16;

// The number before the next ";" of `rest`, which keeps the text after it;
// false when no ";" is left or it is the last character.
bool take_number(std::string& rest, double& value) {
    const size_t semi = rest.find(';');
    // A ";" at the very end counts as a failure, so the seventh number is accepted only when
    // description text follows it.
    if (semi == std::string::npos || semi + 1 == rest.size()) return false;
    value = number_value(rest.substr(0, semi));
    rest = rest.substr(semi + 1);
    return true;
}

// DatumTrf lines hold the name, five further fields and then the seven numbers. The two Name
// layouts have the numbers directly after the name, and one of them ends with a description.
enum class CsvLayout { None, DatumTrf, Name, NameWithDescription };

// Looks for the words anywhere in the upper-case header and does not check the column order.
// DATUM_TRF is tested first, so a header that also contains NAME still gets the layout with five
// extra fields.
CsvLayout layout_of(const std::string& header) {
    const std::string h = base::UCase(header);
    auto has = [&h](const char* word) { return h.find(word) != std::string::npos; };
    if (has("DX") && has("DATUM_TRF") && has("RX")) return CsvLayout::DatumTrf;
    if (has("NAME") && has("DX") && has("RX"))
        return has("DESCRIPTION") ? CsvLayout::NameWithDescription : CsvLayout::Name;
    return CsvLayout::None;
}

// A prefix test in exact case: it drops the "None" line along with other lines that begin with
// those four letters.
bool skipped(const std::string& line) { return line.empty() || line.rfind("None", 0) == 0; }

// The next ","-ended field, trimmed; the last field may end the line. A
// missing field is an error of the line.
std::string field(std::string& rest, bool& end) {
    // The flag tells an empty last field from a missing one: "a," yields "a" and then "", and only
    // a third call throws. read_datum_csv catches this outside its line loop, so a short line ends
    // the reading with status -1 while entries added before it stay.
    if (end) throw std::runtime_error("Input past end of line");
    const size_t comma = rest.find(',');
    std::string f;
    if (comma == std::string::npos) {
        f = rest;
        rest.clear();
        end = true;
    } else {
        f = rest.substr(0, comma);
        rest = rest.substr(comma + 1);
    }
    return base::Trim(f);
}

} // namespace

// Tries the path as given, then as a support file, then datum.csv of the install folder. Status
// becomes 0 only after the last line; a file without lines, with an unknown header or with nothing
// but a header returns -1 silently and leaves the list alone.
void read_datum_csv(const std::string& path, int32_t& status) {
    using Module_projections::CoordsysState;
    CoordsysState& s = Module_projections::coordsys_state();
    status = -1;
    try {
        std::string found;
        if (!Module_QORVBUtils::file_exists(path).empty()) found = path;
        if (found.empty()) found = Module_QORVBUtils::find_support_file(path);
        if (found.empty()) {
            const std::string install =
                Module_API_utilities::startup_folders().install_folder + "/datum.csv";
            found = Module_QORVBUtils::find_support_file(install);
            if (found.empty()) {
                // Must be set before the defaults are created, since they are written to this
                // path. Status stays -1 on this return although the list now holds two entries, so
                // load_datum_transforms goes by the count instead.
                s.datum_transform_file = install;
                Module_projections::create_default_datums();
                return;
            }
        }
        std::vector<std::string> lines;
        {
            std::ifstream in(found, std::ios::binary);
            if (!in) throw std::runtime_error("File not found: " + found);
            while (!UTIL::end_of_file(in)) lines.push_back(UTIL::read_text_line(in));
        }
        if (lines.empty()) return;
        const CsvLayout layout = layout_of(lines[0]);
        if (layout == CsvLayout::None) return;
        const int32_t data_lines = static_cast<int32_t>(lines.size()) - 1;
        if (data_lines <= 0) return;
        if (s.datum_transform_count == 0) {
            s.datum_transforms.assign(data_lines + kGrowth + 1, DatumTransformEntry{});
            Module_projections::set_datum_parameters(s.datum_transforms[0], "None", "None", 0, 0, 0, 0, 0, 0, 0);
        } else {
            // Makes room for each data line to become a new entry and keeps the present ones: 2
            // entries and 10 lines give 2 + 10 + 16 + 1 = 29 elements, indices 0..28.
            s.datum_transforms.resize(s.datum_transform_count + data_lines + kGrowth + 1);
        }
        for (int32_t n = 1; n <= data_lines; ++n) {
            const std::string& line = lines[n];
            if (skipped(line)) continue;
            std::string rest = line;
            bool end = false;
            DatumTransformEntry e;
            e.name = field(rest, end);
            if (!e.name.empty() && e.name[0] == '*') e.name = e.name.substr(1);
            if (layout == CsvLayout::DatumTrf)
                for (int k = 1; k <= 5; ++k) {
                    const std::string f = field(rest, end);
                    if (k == 3) e.description = base::Trim(f.substr(0, f.find('\0')));
                }
            // The order of these pointers is the column order of the file.
            double* values[] = {&e.dx, &e.dy, &e.dz, &e.rx, &e.ry, &e.rz, &e.sc};
            for (double* v : values) *v = number_value(field(rest, end));
            // If the line ended with the scale there is nothing left to take, and the name becomes
            // the description below.
            if (layout == CsvLayout::NameWithDescription && !end) e.description = base::Trim(rest);
            DEFINE_DATUM(&e.dx, &e.dy, &e.dz, &e.rx, &e.ry, &e.rz, &e.sc, &e.datum[1]);
            if (base::Trim(e.description).empty()) e.description = e.name;
            int32_t index = -1, added = 0;
            // The outcome for a single line is not examined: a refused duplicate or a failed save
            // does not stop the reading or change the final status. Accepted entries are saved to
            // the settings one by one.
            Module_projections::add_datum_transform(e, s.datum_transform_count, s.datum_transforms, index, added);
        }
        status = 0;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while reading the datum definitions: ") + e.what(),
                                   platform::vbOKOnly, "");
        status = -1;
    }
}

// Rebuilds the list from the first source that yields entries: the stored settings, then the CSV
// file, then the two built-in shifts. Whether a source succeeded is judged by the count, not by a
// status.
void load_datum_transforms() {
    using Module_projections::CoordsysState;
    CoordsysState& s = Module_projections::coordsys_state();
    try {
        s.datum_transform_count = 0;
        s.datum_transforms.assign(kInitialTop + 1, DatumTransformEntry{});
        std::vector<Module_API_utilities::SettingRow> values;
        // The rows are collected before the loop starts, so deleting stored values inside it does
        // not shift the ones still to come.
        const int32_t listed = Module_API_utilities::enumerate_setting_values(
            std::string(CoordsysSettings::kApplication) + "\\DatumTransform", values);
        for (int32_t v = 0; v < listed; ++v) {
            const std::string& name = values[v][0];
            const std::string trimmed = base::Trim(name);
            std::string rest = base::Trim(values[v][1]);
            if (trimmed.empty() || trimmed == "None" || rest.empty()) {
                CoordsysSettings::remove("DatumTransform", trimmed);
                continue;
            }
            DatumTransformEntry e;
            e.name = name;
            double* fields[] = {&e.dx, &e.dy, &e.dz, &e.rx, &e.ry, &e.rz, &e.sc};
            bool complete = true;
            // The && stops the parsing at the first field that fails. "1;2;3;4;5;6;7;" fails at
            // the seventh number for want of a description, and the stored value is then deleted.
            for (double* f : fields) complete = complete && take_number(rest, *f);
            if (!complete) {
                CoordsysSettings::remove("DatumTransform", trimmed);
                continue;
            }
            e.description = base::Trim(rest.substr(0, rest.find('\0')));
            if (e.description.empty()) e.description = e.name;
            DEFINE_DATUM(&e.dx, &e.dy, &e.dz, &e.rx, &e.ry, &e.rz, &e.sc, &e.datum[1]);
            int32_t index = -1, status = 0;
            // Adding sorts the entry into place and writes it back to the settings, so a
            // description filled in from the name is stored as well.
            Module_projections::add_datum_transform(e, s.datum_transform_count, s.datum_transforms, index, status);
        }
        if (s.datum_transform_count == 0) {
            int32_t status = -1;
            read_datum_csv(s.datum_transform_file, status);
            if (s.datum_transform_count > 0) Module_projections::save_datum_transforms(0);
        }
        if (s.datum_transform_count == 0) Module_projections::create_default_datums();
    } catch (const std::exception& e) {
        platform::ui().message_box(
            std::string("An error occurred while loading the datum_transform definitions: ") + e.what(),
            platform::vbOKOnly, "");
    }
}

} // namespace load_coordinate_file
