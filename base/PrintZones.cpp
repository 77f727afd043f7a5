/*
 * Lays out a line of output in print zones and reads fields back from a text, in the manner of
 * BASIC. Output items pass through start_item, which pads the line before the item is appended.
 * Input works from one shared position: start_field resets status_ and skips leading space, the
 * field's characters are taken, and finish_field steps over the separator so that the next call
 * begins at the next field. status_ describes the latest field only, so it has to be checked
 * before another is read.
 */
#include "base/PrintZones.h"

#include "base/BasicNumbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace base {

void PrintLine::start_item() {
    if (first_) {
        first_ = false;
        last_start_ = 0;
        return;
    }
    // The next zone start at or after the end of the line, and always after the
    // start of the item before (an empty item still takes its zone).
    const std::size_t end = line_.size();
    // Rounds the length up to a multiple of the zone width W: a line of W + 1 characters goes on
    // at 2W, one of exactly W at W with no gap. The result is never below `end`, so the
    // subtraction below cannot wrap.
    std::size_t next = (end + kPrintZoneWidth - 1) / kPrintZoneWidth * kPrintZoneWidth;
    next = std::max(next, last_start_ + kPrintZoneWidth);
    line_.append(next - end, ' ');
    last_start_ = next;
}

PrintLine& PrintLine::text(std::string_view item) {
    start_item();
    line_.append(item);
    return *this;
}

PrintLine& PrintLine::number(double value) { return text(print_form(value)); }
PrintLine& PrintLine::number(float value) { return text(print_form(value)); }
// The trailing blank belongs to the item, so it counts when the next zone is chosen.
PrintLine& PrintLine::number(std::int32_t value) { return text(Str(value) + " "); }

namespace {
bool is_line_end(char c) { return c == '\r' || c == '\n'; }
} // namespace

std::string InputFields::line() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_line_end(text_[pos_]))
        ++pos_;
    std::string out(text_.substr(start, pos_ - start));
    end_line();
    return out;
}

// Passes over one line end (CR LF counts as one) where the position stands on one.
void InputFields::end_line() {
    if (pos_ >= text_.size() || !is_line_end(text_[pos_]))
        return;
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')
        pos_ += 2;
    else
        ++pos_;
}

void InputFields::skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
        ++pos_;
}

void InputFields::skip_blank_lines() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || is_line_end(text_[pos_])))
        ++pos_;
}

// Looks ahead without moving pos_; the end of the text counts as the end of a line.
bool InputFields::line_is_done() const {
    std::size_t i = pos_;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t'))
        ++i;
    return i >= text_.size() || is_line_end(text_[i]);
}

// Passes one comma or one line end, not both: after "1," at the end of a line the position stays
// on the line end. If neither follows, as in 1 2, the next field starts right there.
void InputFields::finish_field() {
    skip_blanks();
    if (pos_ < text_.size() && text_[pos_] == ',')
        ++pos_;
    else
        end_line();
}

// The field from the opening quote at the position, by this reader's quote rule.
std::string InputFields::quoted_field() {
    ++pos_;
    std::string out;
    // Under this rule a line end also closes the field, without setting unclosed_quote, and is
    // left for finish_field. The other rules let a field run over line ends.
    if (quotes_ == Quotes::to_line_end) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != '"' && !is_line_end(text_[pos_]))
            ++pos_;
        out.assign(text_.substr(start, pos_ - start));
        if (pos_ < text_.size() && text_[pos_] == '"')
            ++pos_;
        return out;
    }
    while (true) {
        const std::size_t closing = text_.find('"', pos_);
        if (closing == std::string_view::npos) {
            out.append(text_.substr(pos_));
            pos_ = text_.size();
            status_ = Field::unclosed_quote;
            return out;
        }
        out.append(text_.substr(pos_, closing - pos_));
        pos_ = closing + 1;
        // With doubled quotes, "a""b" gives a"b; otherwise the first quote met closes the field.
        if (quotes_ == Quotes::doubled && pos_ < text_.size() && text_[pos_] == '"') {
            out += '"';
            ++pos_;
            continue;
        }
        return out;
    }
}

bool InputFields::start_field(bool over_line_ends) {
    status_ = Field::ok;
    if (over_line_ends)
        skip_blank_lines();
    else
        skip_blanks();
    if (pos_ < text_.size())
        return true;
    status_ = Field::past_end;
    return false;
}

// Line ends are not skipped first, so an empty line gives an empty field. Blanks inside an
// unquoted field are kept, as only a comma or line end stops it.
std::string InputFields::text_field() {
    if (!start_field(false))
        return {};
    std::string out;
    if (text_[pos_] == '"') {
        out = quoted_field();
    } else {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ',' && !is_line_end(text_[pos_]))
            ++pos_;
        out = RTrim(text_.substr(start, pos_ - start));
    }
    finish_field();
    return out;
}

// Blanks end a number as well as commas. In 5,,6 the middle field comes back empty with status ok.
std::string InputFields::number_text() {
    if (!start_field(true))
        return {};
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != ' ' && text_[pos_] != '\t' &&
           !is_line_end(text_[pos_]))
        ++pos_;
    std::string field(text_.substr(start, pos_ - start));
    finish_field();
    return field;
}

// Blank lines are skipped before the test for a quote, since text_field would stop at a line end.
// `ok` may be null.
double InputFields::number_field(bool* ok) {
    skip_blank_lines();
    if (pos_ < text_.size() && text_[pos_] == '"') {
        std::string quoted = text_field();
        double v = 0.0;
        bool good = false;
        try {
            v = Val(quoted);
            // Quoted text must also convert with try_CDbl, a further condition that unquoted
            // fields do not have.
            good = std::isfinite(v) && try_CDbl(quoted).has_value();
        } catch (const BasicOverflow&) {
            v = 0.0;
        }
        if (ok)
            *ok = good;
        return good ? v : 0.0;
    }
    const std::string field = number_text();
    double v = 0.0;
    bool good = false;
    try {
        v = Val(field);
        // Val reads a numeric prefix; the field must start with one.
        good = std::isfinite(v) && !field.empty() &&
               (std::isdigit(static_cast<unsigned char>(field[0])) || field[0] == '-' || field[0] == '+' ||
                field[0] == '.' || field[0] == '&');
    } catch (const BasicOverflow&) {
        v = 0.0;
    }
    // Unlike the quoted case, a finite value is returned even when `good` is false.
    if (!std::isfinite(v))
        v = 0.0;
    if (ok)
        *ok = good;
    return v;
}

} // namespace base
