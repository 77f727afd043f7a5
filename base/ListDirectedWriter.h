#pragma once
// Fortran list-directed output ("WRITE (unit, *) a, b, c") in the layout the
// GNU Fortran runtime gives it, for the free-form lines the numeric code writes
// to logs and standard output.
//
// One record is one WRITE statement:
//  - the record starts with one blank (the first item's separator); an empty
//    list gives an empty record;
//  - every item is preceded by one blank, except a text that follows a text;
//  - 4-byte reals: 1PG16.9E2 (9 significant digits; the fixed form, followed
//    by 4 blanks, for 0.1 <= |x| < 1e9 after rounding, else x.xxxxxxxxE+nn);
//    8-byte reals: 1PG25.17E3 (17 digits, 5 blanks, E+nnn); rounding to
//    nearest with ties to even on the exact binary value; "Infinity",
//    "-Infinity" and "NaN" right-aligned in the field;
//  - integers right-aligned in 4, 6, 11 or 20 characters by their size;
//  - logicals "T" or "F"; texts as they stand, without delimiters.
// Records are not wrapped.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {

class ListDirectedWriter {
public:
    // Adds one item to the record.
    ListDirectedWriter& add(float value);
    ListDirectedWriter& add(double value);
    ListDirectedWriter& add(std::int64_t value, int width);
    ListDirectedWriter& add(bool value);
    ListDirectedWriter& add(std::string_view text);

    template <class T>
    ListDirectedWriter& operator<<(const T& item)
    {
        if constexpr (std::is_same_v<T, bool>)
            return add(item);
        else if constexpr (std::is_integral_v<T>)
            return add(static_cast<std::int64_t>(item), integer_width(sizeof(T)));
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
            return add(item);
        else
            return add(std::string_view(item));
    }

    // The record so far, without a line end.
    const std::string& record() const { return record_; }
    // Starts a new record.
    void clear();

    // The field of one real (16 or 25 characters), without its separator.
    static std::string real_field(float value);
    static std::string real_field(double value);
    // The width of an integer field for an integer of `bytes` bytes.
    static int integer_width(std::size_t bytes);

private:
    void separate(bool is_text);

    std::string record_;
    bool last_was_text_ = false;
};

// One record of `items` as list-directed output lays it out, e.g.
// list_directed_record(nx, 0.5f, "name") == "           3  0.500000000     name".
template <class... Items>
std::string list_directed_record(const Items&... items)
{
    ListDirectedWriter writer;
    (static_cast<void>(writer << items), ...);
    return writer.record();
}

} // namespace base
