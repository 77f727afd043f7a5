// GXF header (format 3, Grid eXchange File): keyword lines that begin with "#",
// each with its value on the following line(s), then "#GRID" and the values:
//   #POINTS  nodes per stored line       #ROWS    stored lines
//   #PTSEPARATION, #RWSEPARATION         spacing along and between lines
//   #XORIGIN, #YORIGIN                   the first node    #ROTATION  degrees
//   #SENSE   Geosoft storage sense (1 default; -1, 2, -3, 4 store columns)
//   #TRANSFORM scale offset  (real = stored x scale + offset)   #DUMMY  no-data
//   #GTYPE   compressed value width (0: plain text values)     #ZMINIMUM, #ZMAXIMUM
// Keywords are found by a word anywhere in the line, in any case; unknown
// keywords and their values are passed over. Published as "GXF - Grid eXchange
// File, Revision 3.0" (Geosoft).
#include <array>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

#include "numlib/gridfile/HeaderReaders.h"
#include "numlib/gridfile/HeaderText.h"

namespace gridfile {

namespace {

// Statuses of read_gxf_header.
constexpr int32_t kGxfFileMissing = -2001;  // the file cannot be opened
constexpr int32_t kGxfEndOfFile = -2006;    // the file ends before "#GRID", or inside a TITLE or UNIT value
constexpr int32_t kGxfBadPoints = -2701;    // #POINTS unreadable, missing or not above 0
constexpr int32_t kGxfBadRows = -2702;      // #ROWS unreadable, missing or not above 0
constexpr int32_t kGxfBadPtsep = -2703;     // #PTSEPARATION unreadable, zero or not finite
constexpr int32_t kGxfBadRwsep = -2704;     // #RWSEPARATION unreadable, zero or not finite
constexpr int32_t kGxfBadRotation = -2705;  // #ROTATION unreadable
constexpr int32_t kGxfBadSense = -2706;     // #SENSE unreadable or not a storage sense
constexpr int32_t kGxfBadGtype = -2707;     // #GTYPE unreadable
constexpr int32_t kGxfBadXorigin = -2708;   // #XORIGIN unreadable or not finite, or the eastern edge it
                                            // gives with the spacing not a finite number
constexpr int32_t kGxfBadYorigin = -2709;   // #YORIGIN unreadable or not finite, or the northern edge it
                                            // gives with the spacing not a finite number
constexpr int32_t kGxfBadZmin = -2710;      // #ZMINIMUM unreadable
constexpr int32_t kGxfBadZmax = -2711;      // #ZMAXIMUM unreadable
constexpr int32_t kGxfBadTransform = -2712; // #TRANSFORM line without scale and offset, or scale 0
constexpr int32_t kGxfBadDummy = -2713;     // #DUMMY unreadable

// The largest storage sense (1 to 4, either sign).
constexpr int32_t kMaxSense = 4;

// The lines of a TextLineFile as a stream of LF-ended lines, so that a
// list-directed read can go on over as many lines as its value needs.
class LineStreamBuffer : public std::streambuf {
public:
    explicit LineStreamBuffer(TextLineFile& file) : file_(file) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        const std::optional<std::string> line = file_.next_line();
        if (!line) return traits_type::eof();
        line_ = *line;
        line_ += '\n';
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    TextLineFile& file_;
    std::string line_;
};

// What a keyword does with its value.
enum class Action { skip_line, integer, real, gtype, transform, end_of_header };

struct GxfKeyword {
    std::string_view word;
    Action action;
    int32_t status; // when the value cannot be read
};

// Tested in this order; the first word found in a line is the only one taken.
constexpr std::array<GxfKeyword, 16> kKeywords{{
    {"TITLE", Action::skip_line, kGxfEndOfFile},
    {"POINTS", Action::integer, kGxfBadPoints},
    {"ROWS", Action::integer, kGxfBadRows},
    {"PTSEP", Action::real, kGxfBadPtsep},
    {"RWSEP", Action::real, kGxfBadRwsep},
    {"ROT", Action::real, kGxfBadRotation},
    {"SENSE", Action::integer, kGxfBadSense},
    {"UNIT", Action::skip_line, kGxfEndOfFile},
    {"GTYPE", Action::gtype, kGxfBadGtype},
    {"XOR", Action::real, kGxfBadXorigin},
    {"YOR", Action::real, kGxfBadYorigin},
    {"ZMIN", Action::real, kGxfBadZmin},
    {"ZMAX", Action::real, kGxfBadZmax},
    {"TRANSF", Action::transform, kGxfBadTransform},
    {"DUMMY", Action::real, kGxfBadDummy},
    {"#GRID", Action::end_of_header, 0},
}};

// The header element each numeric keyword fills.
int32_t* integer_target(std::string_view word, const GridHeaders& h) {
    if (word == "POINTS") return &h[column_count];
    if (word == "ROWS") return &h[row_count];
    return &h[storage_sense];
}

double* real_target(std::string_view word, const GridHeaders& h) {
    if (word == "PTSEP") return &h[x_spacing];
    if (word == "RWSEP") return &h[y_spacing];
    if (word == "ROT") return &h[rotation];
    if (word == "XOR") return &h[x_min];
    if (word == "YOR") return &h[y_min];
    if (word == "ZMIN") return &h[z_min];
    if (word == "ZMAX") return &h[z_max];
    return &h[dummy_value];
}

// Reads one value into `target` from the next line or lines.
template <class T>
bool read_value(base::ListDirectedReader& reader, T& target) {
    try {
        reader.read(target);
        return true;
    } catch (const base::ListReadError&) {
        return false;
    }
}

// The TRANSFORM line: scale and offset, both on that one line; a zero scale
// has no inverse.
bool read_transform(base::ListDirectedReader& reader, const GridHeaders& h) {
    if (reader.at_end()) return false;
    const std::string line = reader.read_line();
    double scale = 0.0, offset = 0.0;
    if (!read_list(line, scale, offset) || !all_finite(scale, offset)) return false;
    const float inverse = 1.0f / static_cast<float>(scale);
    if (!std::isfinite(inverse)) return false;
    h[z_multiplier] = inverse;
    h[z_base] = offset;
    return true;
}

// The end of the header: column-wise storage is described in map orientation,
// extents from the origin, and the limits brought to real values.
int32_t finish_header(const GridHeaders& h, bool z_min_given, bool z_max_given) {
    if (h[column_count] <= 0) return kGxfBadPoints;
    if (h[row_count] <= 0) return kGxfBadRows;
    if (h[x_spacing] == 0.0 || !std::isfinite(h[x_spacing])) return kGxfBadPtsep;
    if (h[y_spacing] == 0.0 || !std::isfinite(h[y_spacing])) return kGxfBadRwsep;
    if (!std::isfinite(h[rotation])) return kGxfBadRotation;
    const int32_t sense = h[storage_sense];
    if (sense == 0 || sense < -kMaxSense || sense > kMaxSense) return kGxfBadSense;
    if (!std::isfinite(h[x_min])) return kGxfBadXorigin;
    if (!std::isfinite(h[y_min])) return kGxfBadYorigin;

    // Senses -1, 2, -3 and 4 store the grid by columns: a stored line is a column.
    if (sense == -1 || sense == 2 || sense == -3 || sense == 4) {
        std::swap(h[column_count], h[row_count]);
        std::swap(h[x_spacing], h[y_spacing]);
    }
    h[x_max] = h[x_min] + (h[column_count] - 1) * h[x_spacing];
    h[y_max] = h[y_min] + (h[row_count] - 1) * h[y_spacing];
    if (!std::isfinite(h[x_max])) return kGxfBadXorigin;
    if (!std::isfinite(h[y_max])) return kGxfBadYorigin;
    // Only limits the file gave are transformed: the unset marker stays unset.
    if (z_min_given) h[z_min] = h[z_min] / h[z_multiplier] + h[z_base];
    if (z_max_given) h[z_max] = h[z_max] / h[z_multiplier] + h[z_base];
    h[z_mean] = h[dummy_value];
    h[z_std_dev] = h[dummy_value];
    return 0;
}

} // namespace

int32_t read_gxf_header(const HeaderSource& source, const GridHeaders& h) {
    TextLineFile file(source.text_path.empty() ? source.path : source.text_path, source.terminator);
    if (!file.is_open()) return kGxfFileMissing;
    LineStreamBuffer buffer(file);
    std::istream lines(&buffer);
    base::ListDirectedReader reader(lines);

    h[x_min] = 0.0;
    h[y_min] = 0.0;
    h[x_spacing] = 1.0;
    h[y_spacing] = 1.0;
    h[dummy_value] = kDummy;
    h[z_base] = 0.0;
    h[z_multiplier] = 1.0;
    h[element_size] = 0;
    h[storage_sense] = 1;
    h[element_kind] = kind_real;

    bool z_min_given = false, z_max_given = false;
    while (!reader.at_end()) {
        std::string raw = reader.read_line();
        if (raw.size() > kHeaderLineLength) raw.resize(kHeaderLineLength);
        if (is_blank_line(raw)) continue;
        const std::string line = keyword_line(raw);
        for (const GxfKeyword& keyword : kKeywords) {
            if (line.find(keyword.word) == std::string::npos) continue;
            switch (keyword.action) {
            case Action::skip_line:
                if (reader.at_end()) return kGxfEndOfFile;
                reader.read_line();
                break;
            case Action::integer:
                if (!read_value(reader, *integer_target(keyword.word, h))) return keyword.status;
                break;
            case Action::real:
                if (!read_value(reader, *real_target(keyword.word, h))) return keyword.status;
                z_min_given = z_min_given || keyword.word == "ZMIN";
                z_max_given = z_max_given || keyword.word == "ZMAX";
                break;
            case Action::gtype:
                if (!read_value(reader, h[element_size])) return keyword.status;
                if (h[element_size] > 0) h[element_kind] = kind_signed;
                break;
            case Action::transform:
                if (!read_transform(reader, h)) return keyword.status;
                break;
            case Action::end_of_header:
                return finish_header(h, z_min_given, z_max_given);
            }
            break;
        }
    }
    return kGxfEndOfFile;
}

} // namespace gridfile
