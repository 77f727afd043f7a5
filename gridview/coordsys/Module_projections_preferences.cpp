// The user's own coordinate systems, kept one per settings value of section
// "Projection" (value name = the definition's name; data = ellipsoid;
// projection; hemisphere; longitude origin; latitude origin; parallel 1;
// parallel 2; false easting; false northing; scale; zone width; zone; EPSG
// code; ER Mapper name), with their priority order in
// "ProjectionPriority\OrderList" (names joined by ";").
#include <cmath>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "gridview/viewer/Module_API_utilities_settings.h"
#include "platform/UiServices.h"

namespace Module_projections {

namespace {

constexpr const char* kProjectionSection = "Projection";
constexpr const char* kPrioritySection = "ProjectionPriority";
constexpr const char* kOrderList = "OrderList";
constexpr double kTolerance = 0.00001;
// A parallel or latitude at or below this value counts as not set.
constexpr double kNoParallel = -999.0;

bool is_conic(int32_t projection) { return projection >= 3 && projection <= 5; }

bool close(double a, double b) { return std::abs(a - b) < kTolerance; }

// -999 and -1500 match because both mean unset, while -999 and 30 do not.
bool both_unset_or_close(double a, double b) { return (a <= kNoParallel && b <= kNoParallel) || close(a, b); }

double effective_meridian(const CoordinateSystemRecord& c) {
    double meridian = c.longitude_origin.value;
    // The longitude origin is taken as that of zone 1. Origin -177, width 6 and zone 31 give -177
    // + 30 * 6 = 3, so the record equals one with origin 3 and zone 0. Conic projections ignore
    // the zone.
    if (!is_conic(c.projection) && c.zone_number > 0) meridian += (c.zone_number - 1) * c.zone_width;
    return meridian;
}

void show(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

} // namespace

// The position of each field is the format: load_projection_preferences reads them back by index,
// 0 for the ellipsoid up to 13 for the ER Mapper name, so both must change together. The
// definition's name is not in the text, as it is the name of the settings value.
std::string projection_setting_text(const CoordinateSystemRecord& c) {
    auto number = [](double v) { return base::CStr(v); };
    return std::to_string(c.ellipsoid) + ";" + std::to_string(c.projection) + ";" + std::to_string(c.hemisphere) +
           ";" + number(c.longitude_origin.value) + ";" + number(c.latitude_origin.value) + ";" +
           number(c.standard_parallel_1.value) + ";" + number(c.standard_parallel_2.value) + ";" +
           number(c.false_easting.value) + ";" + number(c.false_northing.value) + ";" +
           number(c.scale_factor.value) + ";" + number(c.zone_width) + ";" + std::to_string(c.zone_number) + ";" +
           std::to_string(c.epsg_code) + ";" + base::Trim(c.erm_name);
}

// Compares the geometry only. Name, hemisphere, EPSG code and ER Mapper name are left out, and
// zone number and width count only through the effective meridian, so two records that differ in
// those can still be equal.
bool projections_equal(const CoordinateSystemRecord& a, const CoordinateSystemRecord& b) {
    try {
        if (!close(a.false_easting.value, b.false_easting.value) ||
            !close(a.false_northing.value, b.false_northing.value) || a.ellipsoid != b.ellipsoid ||
            a.projection != b.projection)
            return false;
        if (!is_conic(a.projection) && !close(a.scale_factor.value, b.scale_factor.value)) return false;
        // Conic projections are told apart by their parallels, the others by their scale factor;
        // the field that does not apply may differ freely.
        if (is_conic(a.projection) &&
            !(both_unset_or_close(a.standard_parallel_1.value, b.standard_parallel_1.value) &&
              both_unset_or_close(a.standard_parallel_2.value, b.standard_parallel_2.value)))
            return false;
        if (!both_unset_or_close(a.latitude_origin.value, b.latitude_origin.value)) return false;
        return close(effective_meridian(a), effective_meridian(b));
    } catch (const std::exception& e) {
        show("An error occurred while comparing the coordinate system values " + a.name + " to " + b.name + ": " +
             e.what());
        // A failed comparison counts as different, so callers treat the two as separate systems.
        return false;
    }
}

// Returns the first match, counted from 1, or -1 when no definition has the same geometry.
int32_t find_projection_index(const CoordinateSystemRecord& record) {
    const CoordsysState& s = coordsys_state();
    for (int32_t i = 1; i <= s.projection_preference_count; ++i)
        if (projections_equal(record, s.projection_preferences[i])) return i;
    return -1;
}

void save_projection_definitions(int32_t index) {
    CoordsysState& s = coordsys_state();
    // A positive index saves that one definition; zero or a negative one saves the whole list,
    // which starts at 1.
    const int32_t first = index > 0 ? index : 1;
    const int32_t last = index > 0 ? index : s.projection_preference_count;
    try {
        for (int32_t i = first; i <= last; ++i) {
            // at() throws for an index beyond the list, which ends in the message below instead of
            // a read outside the vector.
            const CoordinateSystemRecord& c = s.projection_preferences.at(i);
            const std::string name = base::Trim(c.name);
            CoordsysSettings::remove(kProjectionSection, name);
            // A failed write ends the loop: definitions saved before it stay, those after it are
            // not tried.
            if (!CoordsysSettings::save(kProjectionSection, name, projection_setting_text(c)))
                throw std::runtime_error("The settings could not be written");
        }
    } catch (const std::exception& e) {
        show(std::string("An error occurred while adding the saving the coordinate system definitions: ") + e.what());
    }
}

// Merges a record by name and by geometry. Same name and same geometry changes nothing, and a
// match in just one of the two replaces the existing entry, so a system stored under a new name
// takes the place of the old one. With no match the record is appended. The first matching entry
// decides.
void add_projection_to_list(const CoordinateSystemRecord& record) {
    CoordsysState& s = coordsys_state();
    try {
        if (record.name.empty()) return;
        int32_t target = 0;
        for (int32_t i = 1; i <= s.projection_preference_count; ++i) {
            CoordinateSystemRecord& entry = s.projection_preferences[i];
            // Names are compared without regard to letter case here, while
            // validate_projection_order compares them exactly.
            if (base::text_equal_nocase(entry.name, record.name)) {
                if (projections_equal(record, entry)) return;
            } else if (!projections_equal(record, entry)) {
                continue;
            }
            // Must happen while the entry still holds its old name; after the overwrite below the
            // old settings value could no longer be found and would stay behind.
            CoordsysSettings::remove(kProjectionSection, base::Trim(entry.name));
            target = i;
            break;
        }
        if (target == 0) {
            target = ++s.projection_preference_count;
            // Slot 0 is not used, so the vector needs target + 1 places. The reference below is
            // taken after the resize, which can move the entries.
            if (static_cast<int32_t>(s.projection_preferences.size()) <= target)
                s.projection_preferences.resize(target + 1);
        }
        CoordinateSystemRecord& placed = s.projection_preferences[target];
        placed = record;
        // Starts as a failure, so the definition is written only if validation sets it to 0.
        // Otherwise the record stays in the list in memory but is not saved.
        int32_t ierr = -1;
        validate_projection_definition(placed, ierr);
        if (ierr == 0) save_projection_definitions(target);
    } catch (...) {
        // A fault ends this merge only; the loader goes on with the next value.
    }
}

// Sets status to 0 on success and leaves it at -1 when an exception was caught.
void save_projection_order(int32_t& status) {
    status = -1;
    try {
        const CoordsysState& s = coordsys_state();
        std::string joined;
        for (const std::string& name : s.projection_order) {
            if (name.empty()) continue;
            if (!joined.empty()) joined += ";";
            joined += name;
        }
        // Removed first, so that an order without names leaves no value behind: in that case
        // nothing is saved afterwards.
        CoordsysSettings::remove(kPrioritySection, kOrderList);
        if (!joined.empty() && !CoordsysSettings::save(kPrioritySection, kOrderList, joined))
            throw std::runtime_error("The settings could not be written");
        status = 0;
    } catch (const std::exception& e) {
        show(std::string("An error occurred while saving the coordinate priority list: ") + e.what());
    }
}

// Brings the order in line with the definitions and then saves it. Names without a definition and
// repeated names are dropped, and definitions missing from the order go to its end. With
// definitions A, B, C the order B;X;B becomes B, A, C. An empty order takes the definitions as
// they are listed.
void validate_projection_order(int32_t& status) {
    status = -1;
    CoordsysState& s = coordsys_state();
    try {
        const int32_t count = s.projection_preference_count;
        std::vector<std::string> order;
        if (s.projection_order.empty()) {
            for (int32_t i = 1; i <= count; ++i) order.push_back(base::Trim(s.projection_preferences[i].name));
        } else {
            // Indexed from 1 like the definitions, hence count + 1.
            std::vector<bool> placed(count + 1, false);
            for (const std::string& name : s.projection_order) {
                for (int32_t i = 1; i <= count; ++i) {
                    if (base::Trim(s.projection_preferences[i].name) != name) continue;
                    if (!placed[i]) {
                        placed[i] = true;
                        order.push_back(name);
                    }
                    // Leaves the search at the first definition of that name even if it was placed
                    // before, which is how a repeated name is dropped.
                    break;
                }
            }
            for (int32_t i = 1; i <= count; ++i)
                if (!placed[i]) order.push_back(s.projection_preferences[i].name);
        }
        // Replaced only once the new order is complete, so an exception while building it leaves
        // the old one in place.
        s.projection_order = std::move(order);
    } catch (const std::exception& e) {
        show(std::string("An error occurred while validating the coordinate priority list: ") + e.what());
        return;
    }
    save_projection_order(status);
}

} // namespace Module_projections

namespace load_coordinate_file {

namespace {

// The fields up to the zone number are required; the EPSG code and the ER Mapper name after it may
// be absent.
constexpr int32_t kLeastFields = 12;

// The nearest 32-bit whole number of a field (halves to even), when it is one.
bool whole_field(const std::string& field, int32_t& out) {
    if (!is_decimal_number(field)) return false;
    const double v = std::nearbyint(number_value(field));
    // Negated so that a NaN, which fails every comparison, is refused as well. `out` is left alone
    // on each failure, and the loader relies on that to keep its defaults.
    if (!(std::abs(v) <= 2147483647.0)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool number_field(const std::string& field, double& out) {
    if (!is_decimal_number(field)) return false;
    out = number_value(field);
    return true;
}

// Empty parts are kept, because fields are found by position: "7;;3" gives "7", "" and "3". An
// empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

} // namespace

void load_projection_preferences() {
    using Module_projections::CoordsysState;
    CoordsysState& s = Module_projections::coordsys_state();
    // Only the count is reset. Older records stay in the vector, but they lie beyond the count and
    // are overwritten as definitions are added.
    s.projection_preference_count = 0;
    std::string current;
    try {
        // The values are gathered before the loop starts, as the loop itself removes and writes
        // values of the same section.
        std::vector<Module_API_utilities::SettingRow> values;
        const int32_t listed = Module_API_utilities::enumerate_setting_values(
            std::string(CoordsysSettings::kApplication) + "\\Projection", values);
        // With nothing listed the priority order is neither read nor checked and stays as it was
        // in memory.
        if (listed <= 0) return;
        const std::string order = CoordsysSettings::read("ProjectionPriority", "OrderList").value_or("<no value>");
        s.projection_order.clear();
        if (order != "<no value>" && !order.empty())
            for (const std::string& part : split(order, ';')) s.projection_order.push_back(base::Trim(part));
        for (int32_t v = 0; v < listed; ++v) {
            const std::string& value_name = values[v][0];
            // Remembered for the error message, which names the value being read when the
            // exception came.
            current = value_name;
            const std::string data = base::Trim(values[v][1]);
            const std::vector<std::string> fields = split(data, ';');
            // Each value starts from the record defaults, so that a field that
            // is not a number keeps the default, never the previous value's.
            CoordinateSystemRecord c;
            clear_QOR_projection(c);
            bool read = false;
            std::string plain = value_name;
            if (!data.empty() && fields.size() >= static_cast<size_t>(kLeastFields)) {
                // A value name can carry the ER Mapper name after a bar: "Grid A|GRIDA|x" gives
                // the plain name "Grid A" and the ER Mapper name "GRIDA"; text after a second bar
                // is ignored.
                const size_t bar = value_name.find('|');
                if (bar != std::string::npos) {
                    const size_t next = value_name.find('|', bar + 1);
                    c.erm_name = base::Trim(value_name.substr(bar + 1, next == std::string::npos ? std::string::npos
                                                                                                 : next - bar - 1));
                }
                plain = base::Trim(value_name.substr(0, bar));
                if (!plain.empty()) {
                    // The results of these calls are not needed, since a field that cannot be read
                    // leaves the default in `c`.
                    whole_field(fields[0], c.ellipsoid);
                    whole_field(fields[1], c.projection);
                    whole_field(fields[2], c.hemisphere);
                    number_field(fields[3], c.longitude_origin.value);
                    number_field(fields[4], c.latitude_origin.value);
                    number_field(fields[5], c.standard_parallel_1.value);
                    number_field(fields[6], c.standard_parallel_2.value);
                    number_field(fields[7], c.false_easting.value);
                    number_field(fields[8], c.false_northing.value);
                    number_field(fields[9], c.scale_factor.value);
                    number_field(fields[10], c.zone_width);
                    whole_field(fields[11], c.zone_number);
                    if (fields.size() > 12) whole_field(fields[12], c.epsg_code);
                    // When present, this field replaces the name taken from after the bar, even if
                    // it is empty.
                    if (fields.size() > 13) c.erm_name = base::Trim(fields[13]);
                    read = true;
                }
            }
            // Drops values that could not be read and those with a bar in their name. This comes
            // before the merge below, which writes a bar definition again under its plain name if
            // it is new and valid.
            if (value_name.find('|') != std::string::npos || !read)
                CoordsysSettings::remove("Projection", value_name);
            if (read) {
                c.name = plain;
                // Handles its own exceptions, so one bad definition does not stop the others from
                // loading.
                Module_projections::add_projection_to_list(c);
            }
        }
    } catch (const std::exception& e) {
        platform::ui().message_box(
            "An error occurred while adding the loading the coordinate system definitions " + current + ": " + e.what(),
            platform::vbOKOnly, "");
        return;
    }
    // Runs after the last merge, because the order is checked against the finished list. The
    // status is not used here, as a failure has already been shown to the user.
    int32_t status = 0;
    Module_projections::validate_projection_order(status);
}

} // namespace load_coordinate_file
