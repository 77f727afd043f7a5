// The field readers of the EPSG import: one column value of the current row
// as a yes/no, a real, a whole number or a text, with the values that stand
// for Null.
#include <cmath>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "gridview/coordsys/load_coordinate_file.h"

namespace load_coordinate_file {

namespace {

constexpr double kNullDouble = -1e32;
constexpr int32_t kNullLong = -99999;

double as_number(const DaoValue& v) {
    if (const int32_t* i = std::get_if<int32_t>(&v)) return *i;
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const bool* b = std::get_if<bool>(&v)) return *b ? -1.0 : 0.0;
    const std::string& s = std::get<std::string>(v);
    if (!is_decimal_number(s)) throw std::runtime_error("Type mismatch");
    return number_value(s);
}

} // namespace

int16_t field_as_boolean(const DaoValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return 0;
    return as_number(v) != 0.0 ? -1 : 0;
}

double field_as_double(const DaoValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return kNullDouble;
    return as_number(v);
}

int32_t field_as_long(const DaoValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return kNullLong;
    const double d = std::nearbyint(as_number(v));
    if (!(std::abs(d) <= 2147483647.0)) throw std::runtime_error("Overflow");
    return static_cast<int32_t>(d);
}

std::string field_as_string(const DaoValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return "";
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    if (const int32_t* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    return base::CStr(std::get<double>(v));
}

} // namespace load_coordinate_file
