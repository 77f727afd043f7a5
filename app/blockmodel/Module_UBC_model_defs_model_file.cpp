// UBC model and bounds files: one text line per cell of the mesh, no header. The
// cell order is z fastest from the top cell down, then x west to east, then y
// south to north; every line ends with CR LF.
//   model file   " " value              ("0.00000E+00": 1.25000E-02, -1.00000E+02)
//   bounds file  " " low " " high       (the same pattern, or the literal " -1.0 1.0")
// Each cell's value comes from the rock-type table: the cell's rock type, mixed
// with a second rock type over a fraction of the cell. See the UBC-GIF
// documentation of the model file.
#include "app/blockmodel/Module_UBC_model_defs.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "app/items/ProgressBar.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "base/FixedDecimals.h"
#include "platform/UiServices.h"

namespace Module_UBC_model_defs {

namespace {

// In a model file a cell whose rock-type value is at or below this gets the background line. The
// bounds branch makes no such test: there the value, not being above 0, simply counts as no first
// rock type.
constexpr float kNoValue = -1e32f;
constexpr const char* kDefaultBoundsLine = " -1.0 1.0";
constexpr float kDefaultHigh = 1.0f;
constexpr float kDefaultLowOfMagneticAndDensity = -1.0f;  // property codes 1 to 4
constexpr float kDefaultLowOfOthers = 1e-7f;
constexpr std::size_t kFlushBytes = 1 << 20;
constexpr const char* kLineEnd = "\r\n";

// Position of element (i, j, k) of a 3-D array in its data, first index fastest.
struct Grid3 {
    // Borrowed from the array given to of(): the view must not outlive that array or a resize of
    // it.
    const float* data = nullptr;
    std::int64_t lower[3]{};
    std::int64_t extent[3]{};

    // `first_dimension` is the number of the array dimension that holds x, counted from 1: 1 for
    // the rock types, 2 for the mixture, whose first dimension holds the numbers of one cell. The
    // array must have exactly two dimensions after it, for y and z.
    static Grid3 of(const BasicArray<float>& a, int first_dimension) {
        if (a.dimension_count() != first_dimension + 2) throw std::out_of_range("Subscript out of range");
        Grid3 g;
        g.data = a.data();
        for (int d = 0; d < 3; ++d) {
            g.lower[d] = *a.lbound(first_dimension + d);
            // Both bounds are inclusive, hence the + 1: bounds 0 and 9 give 10. The subtraction is
            // done in 64 bits so that wide bounds cannot overflow.
            g.extent[d] = static_cast<std::int64_t>(*a.ubound(first_dimension + d)) - g.lower[d] + 1;
        }
        return g;
    }
    // `last` is inclusive. offset() checks nothing, so a range has to pass here before its
    // elements are read.
    bool holds(int d, std::int64_t first, std::int64_t last) const {
        return first >= lower[d] && last < lower[d] + extent[d];
    }
    std::int64_t offset(std::int64_t x, std::int64_t y, std::int64_t z) const {
        // With lower bounds 0 and extents 10 by 5, element (3, 2, 1) lies at 3 + 10 * (2 + 5 * 1)
        // = 73.
        return (x - lower[0]) + extent[0] * ((y - lower[1]) + extent[1] * (z - lower[2]));
    }
};

void append_value(std::string& out, float value) {
    out += ' ';
    base::append_exponent5(out, value);
}

// The longest line of a cell: two values, each a blank and its text, and the line end.
constexpr std::size_t kLongestLine = 2 * (1 + base::Exponent5Texts::kRoom) + 2;

} // namespace

// Arguments and array bounds are checked first, then the file is opened, the lines are built cell
// by cell in a buffer and the file is committed as the last step. The `_last` indices are
// exclusive. Standard exceptions do not leave the method: they end in a message box with status
// -1, which is also set at the start so that only a complete run reports 0.
void write_ubc_model(std::int32_t mode, std::int32_t property_code, const std::string& path,
                     std::int32_t x_first, std::int32_t x_last, std::int32_t y_first, std::int32_t y_last,
                     std::int32_t z_first, std::int32_t z_last, float background, float divisor, float reference,
                     float lower_default, float upper_default, const CellRockTypes& cells,
                     items::ProgressBar* progress_bar, std::int32_t& status) {
    status = -1;
    const State& s = state();
    const bool model = mode == kModelFile;
    try {
        // The no-value line and the default bounds.
        std::string no_value_line;
        float default_low = 0.0f;
        float default_high = 0.0f;
        if (model) {
            append_value(no_value_line, background);
        } else if (lower_default < upper_default) {
            // Default limits are shifted by the reference like the rock properties: limits 0 and 5
            // with reference 1 give -1 and 4. They serve twice, as the ready line for cells
            // without a rock type and as numbers for cells that a rock type fills only in part.
            default_low = lower_default - reference;
            default_high = upper_default - reference;
            append_value(no_value_line, default_low);
            append_value(no_value_line, default_high);
        } else {
            no_value_line = kDefaultBoundsLine;
            default_high = kDefaultHigh;
            // Equal or reversed limits also end up here. The two numbers are needed beside the
            // ready text because a partly filled cell blends them with the bounds of its rock
            // type.
            default_low = property_code >= 1 && property_code <= 4 ? kDefaultLowOfMagneticAndDensity : kDefaultLowOfOthers;
        }
        no_value_line += kLineEnd;
        // Used only in a model file, for a cell with neither a valid first rock type nor a valid
        // second one with a share. Building it once saves formatting the same text for each such
        // cell.
        std::string zero_line;
        append_value(zero_line, 0.0f);
        zero_line += kLineEnd;

        if (progress_bar) {
            progress_bar->set_value(0);
            progress_bar->set_maximum(100);
            progress_bar->set_visible(true);
        }
        const int group = property_group_of_code(property_code);
        // Thrown before the file is opened, as are the subscript errors below, so a bad argument
        // never starts the output.
        if (group == 0) throw std::invalid_argument("property code " + std::to_string(property_code) + " is not known");
        const Grid3 rocks = Grid3::of(cells.cell_rock_types, 1);
        const Grid3 mixture = Grid3::of(cells.cell_mixture, 2);
        // Makes sure that numbers 1 and 2 of a cell both exist, since the loop reads them through
        // a bare pointer as mix[0] and mix[1].
        if (!cells.cell_mixture.offset_of({1, static_cast<std::int32_t>(mixture.lower[0]),
                                           static_cast<std::int32_t>(mixture.lower[1]),
                                           static_cast<std::int32_t>(mixture.lower[2])}) ||
            *cells.cell_mixture.ubound(1) < 2)
            throw std::out_of_range("Subscript out of range");
        // The stride is how many numbers the array holds per cell, and `mixture_first` is where
        // number 1 sits among them. A first dimension from 0 to 2 gives stride 3 and first 1.
        const std::int64_t mixture_stride = *cells.cell_mixture.ubound(1) - *cells.cell_mixture.lbound(1) + 1;
        const std::int64_t mixture_first = 1 - *cells.cell_mixture.lbound(1);
        const bool any_cells = x_last > x_first && y_last > y_first && z_last > z_first;
        // This one test of the corners replaces a check per cell. The loop below relies on it, so
        // any change to the loop limits must be made here too.
        if (any_cells && !(rocks.holds(0, x_first, x_last - 1) && rocks.holds(1, y_first, y_last - 1) &&
                           rocks.holds(2, z_first, z_last - 1) && mixture.holds(0, x_first, x_last - 1) &&
                           mixture.holds(1, y_first, y_last - 1) && mixture.holds(2, z_first, z_last - 1)))
            throw std::out_of_range("Subscript out of range");

        const std::int32_t count = s.rock_type_count;
        const auto& table = s.rock_types;
        // Rock types are numbered from 1 and element 0 is not counted, so a table for `count`
        // types needs at least count + 1 elements.
        if (count > 0 && table.size() <= static_cast<std::size_t>(count)) throw std::out_of_range("Subscript out of range");

        base::AtomicFile file(path);
        std::ostream& stream = file.stream();
        // Lines are made in one buffer and written a megabyte at a time.
        std::vector<char> buffer(kFlushBytes + kLongestLine);
        char* const begin = buffer.data();
        // The buffer extends one longest line past this mark. A line that starts just below the
        // mark therefore still fits, and one test per cell is enough. A longer line format needs a
        // larger kLongestLine, because the writers below do not check the room.
        char* const flush_at = begin + kFlushBytes;
        char* p = begin;
        const auto put_text = [&p](const std::string& text) {
            std::memcpy(p, text.data(), text.size());
            p += text.size();
        };
        const auto end_line = [&p] {
            p[0] = '\r';
            p[1] = '\n';
            p += 2;
        };
        base::Exponent5Texts texts;
        const auto put_value = [&p, &texts](float value) {
            *p++ = ' ';
            p = texts.put(p, value);
        };
        // The cast comes first so that the whole product is formed in doubles: 2000 * 2000 * 1000
        // cells would overflow 32 bits.
        const double total = any_cells ? static_cast<double>(x_last - x_first) * (y_last - y_first) * (z_last - z_first)
                                       : 0.0;
        double written = 0.0;
        // No real percentage is -1, so the first one is shown even when it is 0.
        std::int32_t last_percent = -1;
        // The arithmetic runs in doubles and each result is narrowed to float once, when it is
        // written.
        const double ref = reference;
        for (std::int32_t y = y_first; y < y_last; ++y) {
            for (std::int32_t x = x_first; x < x_last; ++x) {
                for (std::int32_t z = z_first; z < z_last; ++z) {
                    // Tested at the top of the cell so that the branches that leave with
                    // `continue` cannot bypass it.
                    if (p >= flush_at) {
                        stream.write(begin, p - begin);
                        p = begin;
                    }
                    const float r1 = rocks.data[rocks.offset(x, y, z)];
                    // The offset counts cells, so it is multiplied by the stride. mix[0] is then
                    // the second rock type and mix[1] its fraction of the cell.
                    const float* mix = mixture.data + mixture.offset(x, y, z) * mixture_stride + mixture_first;
                    const double r2_value = mix[0];
                    const float f = mix[1];
                    // Decided before the second rock type is looked at, so a no-value cell cannot
                    // raise the overflow below. The ready line already has its line end, hence the
                    // `continue` past end_line().
                    if (model && r1 <= kNoValue) {
                        put_text(no_value_line);
                        continue;
                    }
                    // The second rock type as a 16-bit whole number, halves to even.
                    if (!(std::fabs(r2_value) < 32767.5)) throw std::overflow_error("Overflow");
                    const auto r2 = static_cast<std::int32_t>(std::nearbyint(r2_value));
                    const bool first_valid = r1 > 0.0f && r1 <= static_cast<float>(count);
                    // A number outside 1 to count is not an error: the cell is treated as having
                    // no second rock type.
                    const bool second_valid = r2 >= 1 && r2 <= count;
                    const bool mixed = f > 0.0f;
                    const RockType* rock1 =
                        first_valid ? &table[static_cast<std::size_t>(std::nearbyint(r1))] : nullptr;
                    const RockType* rock2 = second_valid ? &table[static_cast<std::size_t>(r2)] : nullptr;
                    const double fd = f;
                    if (model) {
                        double v = 0.0;
                        if (rock1 && mixed && rock2) {
                            // Weighted mean of the two differences from the reference. With values
                            // 2 and 4, reference 0, divisor 1 and fraction 0.25 the cell gets 4 *
                            // 0.25 + 0.75 * 2 = 2.5.
                            v = ((rock2->property(group)[0] - ref) * fd + (1.0 - fd) * (rock1->property(group)[0] - ref)) /
                                divisor;
                        } else if (rock1 && mixed) {
                            // The share of the missing second type adds nothing: value 2 with
                            // fraction 0.25 gives 1.5.
                            v = (rock1->property(group)[0] - ref) * (1.0 - fd) / divisor;
                        } else if (rock1) {
                            v = (rock1->property(group)[0] - ref) / divisor;
                        } else if (mixed && rock2) {
                            v = (rock2->property(group)[0] - ref) * fd / divisor;
                        } else {
                            put_text(zero_line);
                            continue;
                        }
                        put_value(static_cast<float>(v));
                    } else {
                        double low = 0.0, high = 0.0;
                        if (rock1 && mixed && rock2) {
                            const auto& p1 = rock1->property(group);
                            const auto& p2 = rock2->property(group);
                            // Elements 1 and 2 of a property are its low and high bounds; element
                            // 0, used above, is the model value.
                            low = ((p2[1] - ref) * fd + (1.0 - fd) * (p1[1] - ref)) / divisor;
                            high = ((p2[2] - ref) * fd + (1.0 - fd) * (p1[2] - ref)) / divisor;
                        } else if (rock1 && mixed) {
                            const auto& p1 = rock1->property(group);
                            // The share without a rock type takes the default bounds. Low bound 1,
                            // default low -1, fraction 0.25, reference 0 and divisor 1 give 0.75 -
                            // 0.25 = 0.5.
                            low = (p1[1] - ref) * (1.0 - fd) / divisor + fd * default_low;
                            high = (p1[2] - ref) * (1.0 - fd) / divisor + fd * default_high;
                        } else if (rock1) {
                            const auto& p1 = rock1->property(group);
                            low = (p1[1] - ref) / divisor;
                            high = (p1[2] - ref) / divisor;
                        } else if (mixed && rock2) {
                            const auto& p2 = rock2->property(group);
                            // The weights swap sides here: the second type has the fraction f and
                            // the defaults take the remaining 1 - f.
                            low = (p2[1] - ref) * fd / divisor + (1.0 - fd) * default_low;
                            high = (p2[2] - ref) * fd / divisor + (1.0 - fd) * default_high;
                        } else {
                            put_text(no_value_line);
                            continue;
                        }
                        put_value(static_cast<float>(low));
                        put_value(static_cast<float>(high));
                    }
                    end_line();
                }
                // Counted per column of z, so cells that left through `continue` are included.
                written += z_last - z_first;
                const std::int32_t percent =
                    base::CLng(static_cast<double>(static_cast<float>(written * 100.0 / total)));
                if (percent != last_percent) {
                    last_percent = percent;
                    if (progress_bar) {
                        progress_bar->set_value(percent);
                        // Handlers run from here while the file is half written. They must not
                        // resize the cell arrays or the rock-type table, because the loop holds
                        // pointers and references into them.
                        platform::ui().process_events();
                    }
                }
            }
        }
        // Writes what has gathered since the last flush; it must come before the commit.
        stream.write(begin, p - begin);
        file.commit();
        if (progress_bar) progress_bar->set_visible(false);
        status = 0;
    } catch (const std::exception& e) {
        if (progress_bar) progress_bar->set_visible(false);
        platform::ui().message_box(std::string("An error occured while writing the model file: ") + e.what(),
                                   platform::vbOKOnly, "");
        status = -1;
    }
}

} // namespace Module_UBC_model_defs
