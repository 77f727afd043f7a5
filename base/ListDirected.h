#pragma once
// Fortran list-directed input ("READ (unit, *) a, b, c") over a text or a
// stream of lines, for the free-format numeric files the numeric code reads.
//
// One call of read() is one READ statement:
//  - it starts at the next line (record) and continues over as many lines as
//    its items need; whatever is left on its last line is skipped;
//  - values are separated by blanks, tabs, a comma (with blanks around it)
//    or the end of a line; a carriage return before the line feed is ignored;
//  - two commas with nothing between them, a comma at the start of the read,
//    or "r*" give null values: the item keeps its value;
//  - "r*c" is r copies of c; a slash ends the read, leaving the remaining
//    items unchanged;
//  - integers: optional sign and digits; reals: also "1.", ".5", "1e5",
//    "1d5", "1q5", "1.0+3" (exponent without letter), "Inf", "Infinity",
//    "NaN"; a real beyond the range becomes an infinity (as the GNU runtime
//    reads it); logicals: optional ".", then T or F and anything after;
//    texts: in ' or " with the quote doubled inside (may continue over
//    lines), or undelimited up to the next separator.
// A malformed value, a real where an integer is wanted, an integer beyond
// the item's type, a zero repeat count or the end of the data before all
// items are read throws ListReadError naming the item and the line.
#include <cstdint>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <ranges>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base {

class ListReadError : public std::runtime_error {
public:
    ListReadError(const std::string& message, int line, bool end_of_file);
    int line() const { return line_; }             // 1-based line of the fault (0: before any)
    bool end_of_file() const { return end_of_file_; }

private:
    int line_;
    bool end_of_file_;
};

class ListDirectedReader {
public:
    // Reads from a copy of `text`.
    explicit ListDirectedReader(std::string_view text);
    // Reads lines from `in` as they are needed; `in` must outlive the reader.
    explicit ListDirectedReader(std::istream& in);
    ~ListDirectedReader();
    ListDirectedReader(const ListDirectedReader&) = delete;
    ListDirectedReader& operator=(const ListDirectedReader&) = delete;

    // `count` values read and not kept: a READ into a scratch array whose
    // values are never used, without the room for them (a repeat such as
    // "1000000*0" makes a large count legal in a few bytes).
    struct Skip {
        std::size_t count = 0;
        float sink = 0.0f;
    };

    // One READ statement into the items in order. Items are references to
    // signed or unsigned integers, float, double, bool or std::string, or
    // std::span, std::vector, std::array or C arrays of them (each element
    // is one item), e.g. read(nx, ny, std::span(z).subspan(0, n)). With no
    // items it skips one line.
    template <class... Items>
    void read(Items&&... items)
    {
        std::vector<Target> targets;
        (add(targets, items), ...);
        read_targets(targets);
    }

    // The next line whole (as READ with an "(A)" format), without its line end.
    std::string read_line();
    // True when no line is left.
    bool at_end();
    // The number of the last line read (1-based; 0 before any).
    int line_number() const { return line_; }

private:
    enum class Kind { integer, real64, real32, logical, text };
    // One item, or `count` items of one kind `stride` bytes apart (the
    // elements of a contiguous array of reals: a target per array, not per
    // element, however long the array).
    struct Target {
        Kind kind;
        void* object;
        void (*store_integer)(void*, std::int64_t);
        std::int64_t min;
        std::int64_t max;
        std::size_t count = 1;
        std::size_t stride = 0;
    };
    struct Scan;

    template <class T>
    static void store(void* object, std::int64_t value)
    {
        *static_cast<T*>(object) = static_cast<T>(value);
    }

    template <class T>
    static void add(std::vector<Target>& targets, T& item)
    {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_same_v<U, Skip>) {
            // Every value into the one sink (no stride).
            if (item.count > 0)
                targets.push_back({Kind::real32, &item.sink, nullptr, 0, 0, item.count, 0});
        } else if constexpr (std::is_same_v<U, bool>) {
            targets.push_back({Kind::logical, &item, nullptr, 0, 0});
        } else if constexpr (std::is_integral_v<U>) {
            static_assert(sizeof(U) <= sizeof(std::int64_t) &&
                              !(std::is_unsigned_v<U> && sizeof(U) == sizeof(std::uint64_t)),
                          "64-bit unsigned items are not supported");
            targets.push_back({Kind::integer, &item, &store<U>, std::numeric_limits<U>::min(),
                               static_cast<std::int64_t>(std::numeric_limits<U>::max())});
        } else if constexpr (std::is_same_v<U, double>) {
            targets.push_back({Kind::real64, &item, nullptr, 0, 0});
        } else if constexpr (std::is_same_v<U, float>) {
            targets.push_back({Kind::real32, &item, nullptr, 0, 0});
        } else if constexpr (std::is_same_v<U, std::string>) {
            targets.push_back({Kind::text, &item, nullptr, 0, 0});
        } else if constexpr (std::ranges::contiguous_range<U> &&
                             (std::is_same_v<std::remove_cv_t<std::ranges::range_value_t<U>>, float> ||
                              std::is_same_v<std::remove_cv_t<std::ranges::range_value_t<U>>, double>)) {
            // A contiguous array of reals: one target for all its elements.
            using E = std::remove_cv_t<std::ranges::range_value_t<U>>;
            const std::size_t count = std::ranges::size(item);
            if (count > 0)
                targets.push_back({std::is_same_v<E, double> ? Kind::real64 : Kind::real32,
                                   static_cast<void*>(std::ranges::data(item)), nullptr, 0, 0, count, sizeof(E)});
        } else {
            // A span, vector, array or C array of other items: one item per element.
            for (auto& element : item)
                add(targets, element);
        }
    }

    void read_targets(const std::vector<Target>& targets);
    bool next_line(std::string& line);
    bool peek_line();

    std::unique_ptr<std::istringstream> owned_;
    std::istream* in_;
    std::optional<std::string> pending_;  // a line read ahead by at_end()
    int line_ = 0;
};

} // namespace base
