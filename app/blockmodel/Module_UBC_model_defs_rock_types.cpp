// The rock-type table: its loading from the settings store, its list files and
// the mapping of property codes to property groups.
#include "app/blockmodel/Module_UBC_model_defs_rock_types.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "app/blockmodel/BlockModelText.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"

namespace Module_UBC_model_defs {

namespace {

constexpr const char* kSection = "Orvelle";
constexpr const char* kCountKey = "RockTypesNumber";
// The number of the rock type, counted from 1, is appended to this and to the other prefixes that
// end in an underscore, as in RockTypesDensity_3.
constexpr const char* kPropertyKey = "RockTypesProperty_";
// The order is fixed by the group numbers: entry g - 1 is the key of property group g.
constexpr const char* kGroupKeys[5] = {"RockTypesSusceptibility_", "RockTypesDensity_", "RockTypesConductivity_",
                                       "RockTypesResistivity_", "RockTypesChargeability_"};
constexpr const char* kRemanenceKey = "RockTypesRemanence_";
// Only the first four parts are used, but the record must split into five, so a text with four
// fields needs a closing '|'.
constexpr std::size_t kPropertyParts = 5;
constexpr std::size_t kGroupParts = 5;
constexpr std::size_t kRemanenceParts = 3;
constexpr const char* kRemanenceFormat = "0.000";
// A list file is accepted when its first text merely begins with this word; the rest of that text
// is not compared.
constexpr const char* kListMagicHead = "Rocktype";
constexpr char kQuote = '"';

// Returns at least one part, even for an empty text. Neighbouring separators give empty parts, so
// "1  2" with two blanks splits into three and fails a check for two.
std::vector<std::string> split_at(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The leading number of a part (0 when it has none or lies beyond the doubles).
double leading_number(const std::string& part) {
    try {
        return base::Val(part);
    } catch (const std::exception&) {
        return 0.0;
    }
}

// A whole number part, rounded half to even; 0 beyond the 32-bit range.
std::int32_t whole_part(const std::string& part) {
    const double v = leading_number(part);
    // The range is tested before the conversion. The strict limit leaves out 2147483647.5, which
    // would round up past the largest 32-bit number, and NaN fails the comparison and gives 0.
    return std::fabs(v) < 2147483647.5 ? base::CLng(v) : 0;
}

// A missing key and an empty value both come back as an empty text, so the callers cannot tell
// them apart and skip both.
std::string setting(const std::string& key) {
    const std::string value = Module_API_utilities::get_setting(Module_API_utilities::state().settings_tree,
                                                                 Module_API_utilities::kApplication, kSection, key,
                                                                 Module_API_utilities::kNoValue);
    return value == Module_API_utilities::kNoValue ? std::string() : value;
}

// A text as a list file holds it: quoted, its quotes doubled, when it holds a
// comma or begins with a quote (written bare it would read back cut).
std::string list_text(const std::string& text) {
    // The text say, "hi" becomes "say, ""hi""" in the file. A quote further inside a text without
    // a comma needs no quoting.
    const bool quoted = text.find(',') != std::string::npos || (!text.empty() && text.front() == kQuote);
    if (!quoted) return text;
    std::string out(1, kQuote);
    for (char c : text) {
        out += c;
        if (c == kQuote) out += kQuote;
    }
    return out + kQuote;
}

} // namespace

// rock_type_list_text writes its values with these formats too, so changing the decimals here also
// changes the precision of the list files.
const char* property_display_format(int group) {
    switch (group) {
    case kSusceptibility: return "0.0";
    case kDensity: return "0.000";
    case kConductivity: return "0.0000";
    case kResistivity: return "0.0";
    case kChargeability: return "0.00";
    default: return "0.0";
    }
}

void clear_rock_types() {
    State& s = state();
    s.rock_type_count = 0;
    // Leaves blank entries as room for new types. The extra element is number 0, which the
    // numbering from 1 skips.
    s.rock_types.assign(kRockTypeRoomStep + 1, RockType{});
}

// Reads the count and then the records of each type. Without a usable count the present table
// stays as it is. Once the count is accepted the old table is gone, and a malformed record cuts
// the new one off just before its type.
void load_rock_types() {
    State& s = state();
    const std::string count_text = setting(kCountKey);
    if (count_text.empty() || !base::IsNumeric(count_text)) return;
    double declared = 0.0;
    try {
        declared = base::CDbl(count_text);
    } catch (const std::exception&) {
        return;  // beyond the doubles: no count
    }
    // The negated test also rejects NaN. Capping at 2e9 keeps the conversion inside 32 bits for a
    // huge count, which then fails the comparison with kMaxRockTypes instead of raising an error.
    if (!(declared >= 1.0) || base::CLng(std::min(declared, 2e9)) > kMaxRockTypes) return;
    const std::int32_t n_types = base::CLng(declared);
    s.rock_type_count = n_types;
    // Every entry is reset, so a setting that is absent below leaves its fields at their defaults
    // rather than at values from an earlier load.
    s.rock_types.assign(static_cast<std::size_t>(n_types) + kRockTypeRoomStep + 1, RockType{});
    for (std::int32_t n = 1; n <= n_types; ++n) {
        RockType& rock = s.rock_types[static_cast<std::size_t>(n)];
        const std::string number = std::to_string(n);
        const std::string property = setting(kPropertyKey + number);
        if (!property.empty()) {
            const std::vector<std::string> parts = split_at(property, '|');
            if (parts.size() != kPropertyParts) {
                // The types before this one are kept: a bad record for type 4 of 10 leaves a count
                // of 3. The entries beyond the count stay allocated as room.
                s.rock_type_count = n - 1;
                return;
            }
            rock.name = parts[0];
            rock.description = parts[1];
            rock.colour = whole_part(parts[2]);
            rock.spare_number = whole_part(parts[3]);
        }
        for (int g = 1; g <= 5; ++g) {
            const std::string value = setting(kGroupKeys[g - 1] + number);
            if (value.empty()) continue;
            const std::vector<std::string> parts = split_at(value, ' ');
            if (parts.size() != kGroupParts) {
                // The name and earlier groups of this type may already be stored, but the lowered
                // count puts the entry out of use.
                s.rock_type_count = n - 1;
                return;
            }
            for (std::size_t i = 0; i < kGroupParts; ++i)
                rock.property(g)[i] = static_cast<float>(leading_number(parts[i]));
        }
        const std::string remanence = setting(kRemanenceKey + number);
        if (!remanence.empty()) {
            const std::vector<std::string> parts = split_at(remanence, ' ');
            // Handled more mildly than the other records: a wrong number of parts only leaves the
            // remanence at its default, and the type and those after it are still loaded.
            if (parts.size() == kRemanenceParts)
                for (std::size_t i = 0; i < kRemanenceParts; ++i)
                    rock.remanence[i] = static_cast<float>(leading_number(parts[i]));
        }
    }
}

// Checks the heading and count first and reports trouble there as a format error; trouble in the
// entries gives the read error with its reason. The state is not touched: the caller gets the
// entries, which merge_rock_types can then put in the table.
bool parse_rock_type_list(const std::string& text, std::vector<RockType>& entries, std::string& error) {
    // Quoted texts hold their quotes doubled, as the list writer writes them.
    InputItems items(text, base::InputFields::Quotes::doubled, "the file ends before all its rock types");
    std::int32_t count = 0;
    try {
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for a prefix.
        if (items.text().rfind(kListMagicHead, 0) != 0) {
            error = kRockListFormatError;
            return false;
        }
        const double declared = items.number();
        // Limits the count before it is converted; NaN fails both comparisons and is rejected too.
        if (!(declared >= 1.0 && declared <= kMaxRockTypes)) {
            error = kRockListFormatError;
            return false;
        }
        count = base::CLng(declared);
    } catch (const std::exception&) {
        error = kRockListFormatError;
        return false;
    }
    try {
        std::vector<RockType> read;
        for (std::int32_t n = 1; n <= count; ++n) {
            RockType rock;
            rock.name = base::Trim(items.text());
            rock.description = base::Trim(items.text());
            const double colour = items.number();
            const double spare = items.number();
            // Unlike whole_part, which turns such a number into 0, this gives up the whole list.
            if (!(std::fabs(colour) < 2147483647.5) || !(std::fabs(spare) < 2147483647.5))
                throw std::runtime_error("a whole number lies beyond the 32-bit range");
            rock.colour = base::CLng(colour);
            rock.spare_number = base::CLng(spare);
            // Values are taken strictly in sequence, so the order of these reads must stay that of
            // the writes in rock_type_list_text.
            for (int g = 1; g <= 5; ++g)
                for (float& v : rock.property(g)) v = static_cast<float>(items.number());
            for (float& v : rock.remanence) v = static_cast<float>(items.number());
            read.push_back(std::move(rock));
        }
        // Reached only after the last entry has been read, so a failure leaves the caller's list
        // as it was.
        entries = std::move(read);
        return true;
    } catch (const std::exception& e) {
        error = std::string(kRockListReadError) + e.what();
        return false;
    }
}

// An entry whose name is already in the table, ignoring case, overwrites it in place. The type
// keeps its number, by which the cells refer to it. Other entries are added at the end under new
// numbers.
void merge_rock_types(const std::vector<RockType>& entries) {
    State& s = state();
    const std::size_t file_count = entries.size();
    // Element 0 is not counted as room.
    const std::size_t room = s.rock_types.empty() ? 0 : s.rock_types.size() - 1;
    // Room is made for the case that no entry matches, so that adding below cannot run past the
    // end: 10 types in the table and 4 in the file need 14 places besides element 0.
    if (s.rock_type_count <= 0)
        s.rock_types.resize(std::max(room, file_count + kRockTypeRoomStep) + 1);
    else if (room < file_count + static_cast<std::size_t>(s.rock_type_count))
        s.rock_types.resize(file_count + static_cast<std::size_t>(s.rock_type_count) + kRockTypeRoomStep + 1);
    for (const RockType& entry : entries) {
        bool replaced = false;
        // The count grows as entries are added, so the search covers those too: a name that occurs
        // twice in the list ends as one type with the later values.
        for (std::int32_t k = 1; k <= s.rock_type_count; ++k) {
            if (base::text_equal_nocase(s.rock_types[static_cast<std::size_t>(k)].name, entry.name)) {
                s.rock_types[static_cast<std::size_t>(k)] = entry;
                replaced = true;
                break;
            }
        }
        // The count is raised first because numbering starts at 1: the first type added to an
        // empty table becomes number 1.
        if (!replaced) s.rock_types[static_cast<std::size_t>(++s.rock_type_count)] = entry;
    }
}

// Writes the count and then, for each type, the fields in the order in which parse_rock_type_list
// reads them; a field added to one must be added to the other at the same place.
std::string rock_type_list_text() {
    const State& s = state();
    std::string out = std::string(kRockListMagic) + "\r\n";
    out += base::print_form(static_cast<double>(s.rock_type_count)) + "\r\n";
    for (std::int32_t k = 1; k <= s.rock_type_count; ++k) {
        const RockType& rock = s.rock_types[static_cast<std::size_t>(k)];
        out += list_text(rock.name) + "\r\n";
        out += list_text(rock.description) + "\r\n";
        out += base::print_form(static_cast<double>(rock.colour)) + "\r\n";
        out += base::print_form(static_cast<double>(rock.spare_number)) + "\r\n";
        for (int g = 1; g <= 5; ++g) {
            const auto& values = rock.property(g);
            // The blank goes before each value but the first, so the line has no blank at its end.
            for (std::size_t i = 0; i < values.size(); ++i)
                out += (i ? " " : "") + base::Format(values[i], property_display_format(g));
            out += "\r\n";
        }
        for (std::size_t i = 0; i < rock.remanence.size(); ++i)
            out += (i ? " " : "") + base::Format(rock.remanence[i], kRemanenceFormat);
        out += "\r\n";
    }
    return out;
}

} // namespace Module_UBC_model_defs
