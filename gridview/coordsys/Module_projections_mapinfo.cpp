// MapInfo projection list: the built-in default list and the parser of one
// system line of a MapInfo projection file. A system line is
//   "name", projection, datum[, user datum fields], units, parameters[, A..F][, bounds]
// projection 2000+p adds four bounds, 3000+p also six affine coefficients;
// datum 999 adds ellipsoid, dx, dy, dz; 9999 adds rx, ry, rz, scale and
// prime meridian as well. Which parameters follow the units depends on the
// projection (the table below). See MapInfo's "MapInfo Professional User
// Guide", appendix "Defining the projection".
#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/BasicNumbers.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/UiServices.h"

namespace Module_projections {

namespace {

// Sum of the blocks built in default_mapinfo_projection_line: a heading with 8 systems, twice a
// heading with 12 zones, then a heading with 2 x 60 zones, so 9 + 13 + 13 + 121 = 156. A block
// that grows or shrinks must change this number too.
constexpr int32_t kDefaultLineCount = 156;
constexpr int32_t kUserDatum = 999;          // datum given by ellipsoid and shift
constexpr int32_t kUserDatumSevenParameters = 9999;
// Has to be tested before kBoundsOffset, since a number above 3000 is above 2000 as well.
constexpr double kAffineOffset = 3000;       // projection + 3000: affine and bounds
constexpr double kBoundsOffset = 2000;       // projection + 2000: bounds
constexpr int32_t kMetres = 7;
constexpr int32_t kKilometres = 1;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Zones are 6 degrees wide and zone 1 is centred on -177: zone 31 gives 186 - 183 = 3, zone 60
// gives 177.
std::string central_meridian(int32_t zone) { return std::to_string(6 * zone - 183); }

// The text without its leading and trailing blanks.
std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    // An empty or all-blank text has no character to keep, and substr would throw on npos. Only
    // spaces count as blanks, so a tab stays in the text.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The next field: the trimmed text before the next comma; `rest` keeps the
// trimmed text after it, or nothing when no comma is left.
std::string_view next_field(std::string_view& rest) {
    // The field is a view into the same characters as `rest`, so the text behind them has to
    // outlive both. Two commas in a row give an empty field, and once `rest` is used up each
    // further call gives an empty field too.
    const size_t comma = rest.find(',');
    std::string_view field;
    if (comma == std::string_view::npos) {
        field = trimmed(rest);
        rest = {};
    } else {
        field = trimmed(rest.substr(0, comma));
        rest = trimmed(rest.substr(comma + 1));
    }
    return field;
}

// The nearest whole number (halves to even) as a double, so that a huge
// value stays out of every range instead of overflowing.
double whole(double value) { return std::nearbyint(value); }

void report(const char* text, std::string_view line) {
    platform::ui().message_box(std::string(text) + "\n" + std::string(line), platform::vbOKOnly, "");
}

bool known_datum(double datum) {
    // The two user datum codes pass before the range check, because their values follow on the
    // line itself and are not looked up in the map.
    if (datum == kUserDatum || datum == kUserDatumSevenParameters) return true;
    // The range is checked on the double, before the cast, as converting a value that int32_t
    // cannot hold is undefined. A negative map entry then refuses the number.
    if (datum < 0 || datum >= kDatumMapSize) return false;
    return coordsys_state().datum_number_map[static_cast<int32_t>(datum)] >= 0;
}

bool valid_units(double code) { return (code >= 0 && code <= 9) || (code >= 30 && code <= 32); }

// Position of `word` (upper case) in `text` at or after `from`, in any letter
// case.
size_t find_nocase(std::string_view text, std::string_view word, size_t from) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // Written as a sum because text.size() - word.size() would wrap round for a word longer than
    // the text.
    for (size_t i = from; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && upper(text[i + k]) == word[k]) ++k;
        if (k == word.size()) return i;
    }
    return std::string_view::npos;
}

} // namespace

// n counts from 1, and a number outside the list gives an empty text. The branches run in
// ascending order, so each tests only its upper end and relies on those before it for the lower
// one; they cannot be reordered freely. A heading is a quoted name with no parameters after it.
std::string default_mapinfo_projection_line(int32_t n) {
    if (n < 1 || n > kDefaultLineCount) return "";
    auto system = [](const std::string& name, const std::string& parameters) {
        return quoted(name) + ", " + parameters;
    };
    // Projection 0 takes no datum, so the second value is the units code: "0, 7" is metres and "0,
    // 1" kilometres, in step with kMetres and kKilometres.
    static const char* const kNonEarth[][2] = {
        {"Non-Earth (inches)", "0, 2"},      {"Non-Earth (feet)", "0, 3"},        {"Non-Earth (yards)", "0, 4"},
        {"Non-Earth (miles)", "0, 0"},       {"Non-Earth (millimeters)", "0, 5"}, {"Non-Earth (centimeters)", "0, 6"},
        {"Non-Earth (meters)", "0, 7"},      {"Non-Earth (kilometers)", "0, 1"}};
    if (n == 1) return quoted("--- Non-Earth ---");
    if (n <= 9) return system(kNonEarth[n - 2][0], kNonEarth[n - 2][1]);
    if (n == 10) return quoted("--- Australian Map Grid (AGD 66) ---");
    if (n <= 22) {
        // n is 11 to 22 here, which gives zones 47 to 58 and central meridians 99 to 165.
        const int32_t z = n + 36;
        return system("AMG Zone " + std::to_string(z) + " (AGD 66)",
                      "8, 12, 7, " + central_meridian(z) + ", 0, 0.9996, 500000, 10000000");
    }
    if (n == 23) return quoted("--- Australian Map Grid (AGD 84) ---");
    if (n <= 35) {
        // n is 24 to 35, again zones 47 to 58. Apart from the name, only the datum code differs
        // from the AGD 66 lines: 13 in place of 12.
        const int32_t z = n + 23;
        return system("AMG Zone " + std::to_string(z) + " (AGD 84)",
                      "8, 13, 7, " + central_meridian(z) + ", 0, 0.9996, 500000, 10000000");
    }
    if (n == 36) return quoted("--- Universal Transverse Mercator (WGS 84) ---");
    if (n <= 96) {
        const int32_t z = n - 36;
        // The comma inside the name does not split it when the line is parsed, as a quoted name
        // runs to its closing quote.
        return system("UTM Zone " + std::to_string(z) + ", Southern Hemisphere (WGS 84)",
                      "8, 104, 7, " + central_meridian(z) + ", 0, 0.9996, 500000, 10000000");
    }
    // n from 97 to 156 gives zones 1 to 60 once more. The false northing is 0 here, while the
    // southern lines add 10000000 to keep northings below the equator positive.
    const int32_t z = n - 96;
    return system("UTM Zone " + std::to_string(z) + ", Northern Hemisphere (WGS 84)",
                  "8, 104, 7, " + central_meridian(z) + ", 0, 0.9996, 500000, 0");
}

// group_size must already include this line on entry: a refused line takes itself off again, and
// an accepted one is stored at that index. entry_count grows only after the last field has been
// read, so a half-filled entry from a refused line is overwritten by the next one. Name,
// projection and datum are read here, the remaining fields in parse_mapinfo_parameters.
void parse_mapinfo_system_line(std::string_view raw_line, int32_t group, int32_t& group_size, int32_t& entry_count) {
    CoordsysState& s = coordsys_state();
    const std::string_view definition = trimmed(raw_line);
    auto reject = [&group_size]() { --group_size; };

    // Without its opening quote: the name runs to the closing double quote,
    // else up to and including the first ")" or ","; the parameters start
    // after the character that follows it.
    const size_t lead = definition.empty() ? 0 : definition.find_first_not_of(' ', 1);
    // Kept so that a position found in `body` can be turned back into one in `definition`, as the
    // bounds cut does. With npos nothing follows the first character, and the size gives an empty
    // body.
    const size_t body_offset = lead == std::string_view::npos ? definition.size() : lead;
    std::string_view body = definition.substr(body_offset);
    size_t name_end = 0, parameter_start = 1;
    const size_t quote = body.find('"');
    const bool quoted_name = quote != std::string_view::npos;
    if (quoted_name) {
        name_end = quote + 1;
        // The character after the quote is normally the comma. In Grid", 8, 104 the quote is at 4,
        // name_end is 5 and the parameters start at 6, on the blank before the 8.
        parameter_start = quote + 2;
    } else {
        size_t stop = body.find(')');
        // The parenthesis is tried first, so that the comma in a name such as Zone 1, South (WGS
        // 84) does not end it early.
        if (stop == std::string_view::npos) stop = body.find(',');
        if (stop != std::string_view::npos) {
            name_end = stop + 1;
            parameter_start = stop + 2;
        }
    }
    // A quoted name leaves out its closing quote, while an unquoted one keeps the ")" or "," that
    // ended it.
    const std::string_view name = trimmed(body.substr(0, quoted_name ? quote : name_end));
    // A bounds clause is not read: the line is cut before the word BOUNDS
    // (any letter case) when it follows the name.
    std::string_view line = definition;
    // Searching from name_end keeps a name that itself contains the word from being cut.
    const size_t bounds = find_nocase(body, "BOUNDS", name_end);
    if (bounds != std::string_view::npos) {
        // `body` starts with a non-blank, so trimming shortens only its end, and the positions
        // `quote` and `parameter_start` still fit. `line` serves the messages; the stored
        // definition keeps its bounds clause.
        body = trimmed(body.substr(0, bounds));
        line = trimmed(definition.substr(0, body_offset + bounds));
    }
    if (quoted_name && quote + 1 >= body.size()) {
        // The closing quote ends the line: no projection follows.
        report("The Projection number is invalid : ", line);
        return reject();
    }
    // parameter_start can lie past the end of a short body, where substr would throw.
    std::string_view rest = parameter_start < body.size() ? trimmed(body.substr(parameter_start)) : std::string_view();
    // With a blank between quote and comma, as in Grid" , 8, the start falls on the comma itself,
    // which would read as an empty projection field.
    if (quoted_name && !rest.empty() && rest[0] == ',') rest = trimmed(rest.substr(1));

    const std::string_view projection_field = next_field(rest);
    if (!load_coordinate_file::is_decimal_number(projection_field)) {
        report("The Projection number is invalid : ", line);
        return reject();
    }
    double projection = whole(load_coordinate_file::number_value(projection_field));
    int16_t has_bounds = 0, has_affine = 0;
    // 3008 becomes projection 8 with affine coefficients and bounds, 2008 becomes 8 with bounds
    // only. The flags use -1 for true.
    if (projection > kAffineOffset) {
        has_bounds = has_affine = -1;
        projection -= kAffineOffset;
    } else if (projection > kBoundsOffset) {
        has_bounds = -1;
        projection -= kBoundsOffset;
    }
    // The later lookup in projection_type_map relies on this range. Such a line is dropped without
    // a message, unlike one whose number cannot be read.
    if (projection < 0 || projection >= kProjectionTypeMapSize) return reject();

    double datum = 0;
    // Without a datum field the next field is already the units, and datum stays 0.
    if (projection > 0) {
        const std::string_view datum_field = next_field(rest);
        if (!load_coordinate_file::is_decimal_number(datum_field)) {
            report("The Datum number is invalid : ", line);
            return reject();
        }
        datum = whole(load_coordinate_file::number_value(datum_field));
        if (!known_datum(datum)) return reject();
    }

    const int32_t entry = entry_count + 1;
    // Entries are numbered from 1, so the vector needs entry + 1 places. It grows before the
    // reference below is taken, as a resize can move the entries.
    if (static_cast<int32_t>(s.mapinfo_systems.size()) <= entry) s.mapinfo_systems.resize(entry + 1);
    MapInfoSystemEntry& e = s.mapinfo_systems[entry];
    // Every field back to its default; the two texts keep their storage.
    e.name.assign(name);
    e.definition.assign(definition);
    {
        // The texts are swapped out, go through the move assignment and land back in the entry,
        // while the other fields lose whatever a refused line left in them.
        MapInfoSystemEntry defaults;
        defaults.name.swap(e.name);
        defaults.definition.swap(e.definition);
        e = std::move(defaults);
    }
    e.projection = static_cast<int32_t>(projection);
    e.datum = static_cast<int32_t>(datum);
    e.has_bounds = has_bounds;
    e.has_affine = has_affine;
    parse_mapinfo_parameters(line, rest, group, group_size, entry_count);
}

// Needs the entry at entry_count + 1 with its projection, datum, bounds and affine flags set, and
// `rest` just after the datum field. Fields are taken strictly from left to right: user datum,
// units, flagged parameters, affine, bounds. A step that takes one field too many or too few
// shifts everything behind it.
void parse_mapinfo_parameters(std::string_view line, std::string_view& rest, int32_t group, int32_t& group_size,
                              int32_t& entry_count) {
    CoordsysState& s = coordsys_state();
    const int32_t entry = entry_count + 1;
    MapInfoSystemEntry& e = s.mapinfo_systems[entry];
    auto reject = [&group_size]() { --group_size; };
    // Defaults of the units and the ten parameters.
    {
        const MapInfoSystemEntry d;
        e.has_units = d.has_units, e.units = d.units;
        e.has_origin_longitude = 0, e.origin_longitude = d.origin_longitude;
        e.has_origin_latitude = 0, e.origin_latitude = d.origin_latitude;
        e.has_parallel_1 = 0, e.parallel_1 = d.parallel_1;
        e.has_parallel_2 = 0, e.parallel_2 = d.parallel_2;
        e.has_azimuth = 0, e.azimuth = d.azimuth;
        e.has_scale_factor = 0, e.scale_factor = d.scale_factor;
        e.has_false_easting = 0, e.false_easting = d.false_easting;
        e.has_false_northing = 0, e.false_northing = d.false_northing;
        e.has_range = 0, e.range = d.range;
    }
    if (group >= static_cast<int32_t>(s.mapinfo_group_members.size())) s.mapinfo_group_members.resize(group + 1);
    std::vector<int32_t>& members = s.mapinfo_group_members[group];
    if (static_cast<int32_t>(members.size()) <= group_size) members.resize(group_size + 1);
    // Entered before the fields are checked. A refusal lowers group_size, which leaves this slot
    // outside the count until another line takes it.
    members[group_size] = entry;

    // Unlike units and parameters, fields read this way are not tested first, so an unreadable
    // datum, affine or bounds value does not reject the line.
    auto by_value = [&rest]() { return load_coordinate_file::number_value(next_field(rest)); };
    if (e.datum == kUserDatum || e.datum == kUserDatumSevenParameters) {
        const double ellipsoid = whole(by_value());
        // A value beyond int32_t becomes 0 instead of reaching the cast; a NaN fails the
        // comparison and ends as 0 too.
        e.ellipsoid = std::abs(ellipsoid) < 2147483647.0 ? static_cast<int32_t>(ellipsoid) : 0;
        const int count = e.datum == kUserDatum ? 3 : 8;
        for (int i = 0; i < count; ++i) e.datum_shift[i] = by_value();
    }

    const int32_t position = s.projection_type_map[e.projection];
    // The cases below are MapInfo numbers from the projection table, not the projection number
    // read from the line.
    const int32_t number = s.projection_type_table[position].mapinfo_number;
    const int16_t T = -1;
    switch (number) {
    // Neither units nor parameters are read: has_units is off and the loop over kOrder finds no
    // flag set.
    case 1: e.has_units = 0; break;
    case 2: case 26: e.has_origin_longitude = e.has_parallel_1 = T; break;
    case 3: case 19: case 6: case 9:
        e.has_origin_longitude = e.has_origin_latitude = e.has_parallel_1 = e.has_parallel_2 = T;
        e.has_false_easting = e.has_false_northing = T;
        break;
    case 4: case 29: case 5: case 28:
        e.has_origin_longitude = e.has_origin_latitude = e.has_range = T;
        break;
    case 7:
        e.has_origin_longitude = e.has_origin_latitude = e.has_azimuth = e.has_scale_factor = T;
        e.has_false_easting = e.has_false_northing = T;
        break;
    case 8: case 20: case 21: case 22: case 23: case 24:
        e.has_origin_longitude = e.has_origin_latitude = e.has_scale_factor = T;
        e.has_false_easting = e.has_false_northing = T;
        break;
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17:
        e.has_origin_longitude = T;
        break;
    case 18: case 25: case 27: case 30:
        e.has_origin_longitude = e.has_origin_latitude = e.has_false_easting = e.has_false_northing = T;
        break;
    default: break;  // 0 and 31..34: units only
    }
    // Quotes around the units name read as blanks.
    std::string unquoted(rest);
    // A view cannot be changed, hence the copy. "m" in quotes becomes m between blanks, which
    // next_field trims to a plain m.
    std::replace(unquoted.begin(), unquoted.end(), '"', ' ');
    rest = unquoted;

    if (e.has_units) {
        const std::string_view field = next_field(rest);
        // The two unit names are compared before the number test, which is for codes, and match in
        // lower case only.
        if (field == "m") {
            e.units = kMetres;
        } else if (field == "km") {
            e.units = kKilometres;
        } else {
            if (!load_coordinate_file::is_decimal_number(field)) {
                report("The Units index number is invalid : ", line);
                return reject();
            }
            const double code = whole(load_coordinate_file::number_value(field));
            if (!valid_units(code)) return reject();
            e.units = static_cast<int32_t>(code);
        }
    }
    struct Flagged {
        int16_t MapInfoSystemEntry::*flag;
        double MapInfoSystemEntry::*value;
        const char* message;
    };
    // The row order is the order of the fields on the line. For MapInfo number 8, the values 99,
    // 0, 0.9996, 500000, 10000000 after the units go to longitude, latitude, scale factor, false
    // easting and false northing. Moving a row would send values to the wrong fields.
    static constexpr Flagged kOrder[] = {
        {&MapInfoSystemEntry::has_origin_longitude, &MapInfoSystemEntry::origin_longitude,
         "The Longitude Origin is invalid : "},
        {&MapInfoSystemEntry::has_origin_latitude, &MapInfoSystemEntry::origin_latitude,
         "The Latitude Origin is invalid : "},
        {&MapInfoSystemEntry::has_parallel_1, &MapInfoSystemEntry::parallel_1, "The Standard parallel 1 is invalid : "},
        {&MapInfoSystemEntry::has_parallel_2, &MapInfoSystemEntry::parallel_2, "The Standard parallel 2 is invalid : "},
        {&MapInfoSystemEntry::has_azimuth, &MapInfoSystemEntry::azimuth, "The Azimuth is invalid : "},
        {&MapInfoSystemEntry::has_scale_factor, &MapInfoSystemEntry::scale_factor, "The Scale Factor is invalid : "},
        {&MapInfoSystemEntry::has_false_easting, &MapInfoSystemEntry::false_easting, "The False Easting is invalid : "},
        {&MapInfoSystemEntry::has_false_northing, &MapInfoSystemEntry::false_northing,
         "The False Northing is invalid : "},
        {&MapInfoSystemEntry::has_range, &MapInfoSystemEntry::range, "The Range is invalid : "},
    };
    for (const Flagged& f : kOrder) {
        // An unflagged parameter takes no field from the line and keeps its default.
        if (!(e.*f.flag)) continue;
        const std::string_view field = next_field(rest);
        if (!load_coordinate_file::is_decimal_number(field)) {
            report(f.message, line);
            return reject();
        }
        e.*f.value = load_coordinate_file::number_value(field);
    }
    // The affine coefficients stand before the bounds on the line, so these two loops must stay in
    // this order.
    if (e.has_affine)
        for (double& v : e.affine) v = by_value();
    if (e.has_bounds)
        for (double& v : e.bounds) v = by_value();
    // Reached only when no field was refused. Counting the entry makes it permanent, and the next
    // line gets the one after it.
    ++entry_count;
}

} // namespace Module_projections
