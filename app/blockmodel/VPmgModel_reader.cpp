// The VPmg model reader: the header with its checks, then the layer, basement
// and heterogeneous records (layout in VPmgModel.h).
#include "app/blockmodel/VPmgModel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "app/blockmodel/BlockModelText.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "platform/UiServices.h"

namespace vpmg {

using Module_UBC_model_defs::FieldStream;
using Module_UBC_model_defs::next_field;
using Module_UBC_model_defs::numeric_value;
using Module_UBC_model_defs::TextLines;
using Module_UBC_model_defs::trim_blanks;

namespace {

constexpr std::string_view kMagic3D = "#MOD_3D#";
constexpr std::string_view kMagicEM3D = "#VPEM3D#";
constexpr std::string_view kMagic2D = "#MOD_2D#";
// All three marks are eight characters long, and only that much of the first line is compared, so
// other text may follow a mark.
constexpr std::size_t kMagicLength = 8;
constexpr std::string_view kBasement = "BASEMENT";
constexpr std::string_view kHetero = "HETEROGN";
constexpr std::string_view kEast = "EAST";
constexpr std::string_view kDcShift = "DC_SHIFT";
// Two elevations closer than this count as one surface when a heterogeneous unit is matched to its
// column.
constexpr double kSurfaceMatch = 0.01;
constexpr int kEventsEvery = 16;
// The layer colours: entries 2 to 16 are used, in turn.
constexpr std::array<std::int32_t, 17> kLayerColours = {
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x0080FF,
    0x80FF00, 0xFF8000, 0x8000FF, 0x00C080, 0x808080, 0x4080C0, 0xC08040, 0x80C0FF};

// A header failure with its message ("" for none).
struct HeaderFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A record failure with its message.
struct RecordFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string whole(double v) { return base::Format(v, "0"); }

// The surface tables a file may ask for. A file gives one layer record per
// column with the column's surfaces, a few bytes each: tables of more than a
// million entries must not be more than 16 entries a byte of the file, which a
// file of records always is (a header declaring a large grid, or a record a
// deep column, with nothing to fill them is refused before the tables are made).
constexpr double kSmallSurfaceTables = 1 << 20;
constexpr double kMostEntriesPerByte = 16;
// A file of 100000 bytes may ask for 1600000 entries. Below 65536 bytes the fixed allowance of
// 1048576 entries is the larger one and decides.
bool fits_file(double entries, std::size_t file_bytes) {
    return entries <= kSmallSurfaceTables || entries <= kMostEntriesPerByte * static_cast<double>(file_bytes);
}

// Only the line is turned to capitals, so the keyword must be given in capitals. It is a prefix
// test: a longer word that starts with the keyword matches too.
bool begins(std::string_view line, std::string_view keyword) {
    if (line.size() < keyword.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != keyword[i]) return false;
    return true;
}

// The lenient way to read a field: what numeric_value refuses goes to Val instead of raising a
// fault with a message. Fields that must be numbers are tested with numeric_value directly.
double value_of(std::string_view field) {
    double v = 0.0;
    if (numeric_value(field, v)) return v;
    return base::Val(field);
}

// Reads the header into local variables and copies the grid and the layers to the model only after
// the last check. The title, the 2-D or 3-D mark and the fields of the last two header lines are
// stored as they are read, so a header refused later may already have changed them.
class HeaderReader {
public:
    HeaderReader(VPmgModel& m, TextLines& lines, std::size_t file_bytes)
        : m_(m), lines_(lines), file_bytes_(file_bytes) {}
    void read();

private:
    // The next header line as the TAB-turning reader gives it; "" at the end.
    std::string line() {
        std::string l;
        lines_.next(l);
        return l;
    }
    // Takes one field off the front of rest, so the order of the calls is the order of the fields
    // on the line. The message is completed with the text of the refused field.
    double number(std::string_view& rest, const std::string& message) {
        const std::string_view field = next_field(rest);
        double v = 0.0;
        if (!numeric_value(field, v)) throw HeaderFault(message + std::string(field));
        return v;
    }

    VPmgModel& m_;
    TextLines& lines_;
    std::size_t file_bytes_ = 0;
};

void HeaderReader::read() {
    // An empty message makes read_vpmg_model_text fail without showing a box.
    if (lines_.at_end()) throw HeaderFault("");
    const std::string first(trim_blanks(line()));
    const std::string magic = base::UCase(first.substr(0, kMagicLength));
    // The data type must be chosen before the file is read: it sets the word used in the messages
    // here and decides below whether the layer lines are read with remanence fields.
    const std::string P = property_word(m_.gn_inversion_method);
    if (magic == kMagic3D || magic == kMagicEM3D) {
        m_.gn_3d_layers = 1;
        m_.chtitle = std::string(trim_blanks(line()));
    } else {
        if (first.empty()) throw HeaderFault("");
        // Without a mark the first line is itself the title, so the extents are expected on the
        // second line instead of the third.
        m_.chtitle = magic == kMagic2D ? std::string(trim_blanks(line())) : first;
        m_.gn_3d_layers = 0;
    }

    const std::string extents = line();
    if (trim_blanks(extents).empty()) throw HeaderFault("");
    std::string_view rest = extents;
    // The extents and cell sizes are rounded to single precision at once, and the checks, the
    // column counts and the later placing of records all use the rounded numbers. A coordinate of
    // 16777217, for example, becomes 16777216.
    const float xmin = static_cast<float>(number(rest, "Minimum x field is not valid : "));
    const float xmax = static_cast<float>(number(rest, "Maximum x field is not valid : "));
    const float ymin = static_cast<float>(number(rest, "Minimum y field is not valid : "));
    const float ymax = static_cast<float>(number(rest, "Maximum y field is not valid : "));

    const std::string cells = line();
    if (cells.empty()) throw HeaderFault("No cell sizes were supplied");
    rest = cells;
    const float dx = static_cast<float>(number(rest, "The x cell field is not valid : "));
    const float dy = static_cast<float>(number(rest, "The y cell field is not valid : "));
    // Written as a negation so that a NaN is refused as well. The column counts below divide by
    // these sizes.
    if (!(dx > 0)) throw HeaderFault("The x cell size must be positive");
    if (!(dy > 0)) throw HeaderFault("The y cell size must be positive");
    if (!(xmin < xmax)) throw HeaderFault("The minimum x must be smaller than the maximum x");
    if (!(ymin < ymax)) throw HeaderFault("The minimum y must be smaller than the maximum y");

    const std::string count_line = line();
    if (count_line.empty()) throw HeaderFault("No layer count field was supplied");
    rest = count_line;
    const std::string_view count_field = next_field(rest);
    double count = 0.0;
    if (!numeric_value(count_field, count)) throw HeaderFault("The layer count field is not valid : " + std::string(count_field));
    // The size is tested before the rounding so that CLng gets a number it can hold.
    if (std::fabs(count) > kMostLayers + 0.5) throw HeaderFault("There can be at most 256 layers");
    const std::int32_t n = base::CLng(count);
    if (n == 0) throw HeaderFault("The number of layers is invalid : " + std::string(count_field));
    const std::int32_t layers = std::abs(n);
    if (layers > kMostLayers) throw HeaderFault("There can be at most 256 layers");
    LayerArray<std::int32_t> position{}, index_at{};
    LayerArray<float> cell_size{};
    std::int32_t h = 0;
    // A negative count announces heterogeneous layers on the same line. "-4 1 2 25" means four
    // layers, one of them heterogeneous: layer 2 with a cell size of 25, stored as position[2] =
    // 1, index_at[1] = 2 and cell_size[2] = 25.
    if (n < 0) {
        const std::string_view hf = next_field(rest);
        double hv = 0.0;
        // The count is capped at 1e9 before CLng, which keeps the conversion within 32 bits. A
        // count larger than the line's pairs fails in the loop, at the first pair that is not
        // valid.
        if (!numeric_value(hf, hv) || !(hv >= 0.5) || base::CLng(std::min(hv, 1e9)) < 1)
            throw HeaderFault("The number of heterogeneous layers is not valid : " + std::string(hf));
        h = base::CLng(std::min(hv, 1e9));
        for (std::int32_t j = 1; j <= h; ++j) {
            const std::string_view f = next_field(rest);
            double v = 0.0;
            const std::string jt = whole(j);
            // The index must be smaller than the number of layers, so the last layer cannot be
            // heterogeneous: with four layers 1 to 3 are allowed. A negative index passes, and its
            // sign is kept in index_at only.
            if (!numeric_value(f, v) || !(std::fabs(v) < 1e9) || base::CLng(v) == 0 || std::abs(base::CLng(v)) >= layers)
                throw HeaderFault("The heterogeneous layer index " + jt + " is not valid : " + std::string(f));
            const std::string_view c = next_field(rest);
            double size = 0.0;
            if (!numeric_value(c, size) || !(size > 0))
                throw HeaderFault("The heterogeneous layer cell size " + jt + " is not valid : " + std::string(c));
            // Repeated indexes are accepted, so j can grow past the tables although each index is
            // below the layer count. For a repeated layer the last pair sets position and
            // cell_size.
            if (j > kMostLayers) throw std::out_of_range("Subscript out of range");
            const std::int32_t index = base::CLng(v);
            position[static_cast<std::size_t>(std::abs(index))] = j;
            index_at[static_cast<std::size_t>(j)] = index;
            cell_size[static_cast<std::size_t>(std::abs(index))] = static_cast<float>(size);
        }
    }

    LayerArray<float> value{}, low{}, high{}, q{}, dec{}, inc{};
    LayerArray<std::string> description{};
    const bool magnetic = m_.gn_inversion_method == kMagnetic || m_.gn_inversion_method == kMagneticGradient;
    for (std::int32_t i = 1; i <= layers; ++i) {
        std::string layer = line();
        if (layer.empty()) throw HeaderFault("Not enough " + P + " values were supplied");
        // The comment is cut off before the fields are split, so it cannot end up in the
        // description.
        if (const auto bang = layer.find('!'); bang != std::string::npos) layer = std::string(trim_blanks(layer.substr(0, bang)));
        std::string_view r = layer;
        const std::string it = whole(i);
        const auto k = static_cast<std::size_t>(i);
        value[k] = static_cast<float>(number(r, P + " value " + it + " is not valid : "));
        low[k] = static_cast<float>(number(r, "Minimum " + P + " value " + it + " is not valid : "));
        high[k] = static_cast<float>(number(r, "Maximum " + P + " value " + it + " is not valid : "));
        if (magnetic) {
            const std::string_view qf = next_field(r);
            double qv = 0.0;
            if (!numeric_value(qf, qv)) throw HeaderFault("Remanent Q value " + it + " is not valid : " + std::string(qf));
            // A negative Q brings up a message but does not stop the reading, and the value is
            // kept as given.
            if (qv < 0)
                platform::ui().message_box("Remanent Q value " + it + " cannot be negative : " + std::string(qf),
                                           platform::vbOKOnly, "");
            q[k] = static_cast<float>(qv);
            dec[k] = static_cast<float>(number(r, "Remanent declination value " + it + " is not valid : "));
            inc[k] = static_cast<float>(number(r, "Remanent inclination value " + it + " is not valid : "));
            description[k] = std::string(trim_blanks(r));
        } else {
            const std::string_view trimmed = trim_blanks(r);
            // For other data types the line may still carry the three remanence fields. Text
            // starting with a digit or a point is taken for them and they are skipped: "0 0 0
            // Granite" gives "Granite", while a single field such as "3" is itself the
            // description.
            if (!trimmed.empty() && (std::isdigit(static_cast<unsigned char>(trimmed.front())) || trimmed.front() == '.')) {
                std::string_view rr = trimmed;
                const std::string_view one = next_field(rr);
                if (trim_blanks(rr).empty()) {
                    description[k] = std::string(one);
                } else {
                    next_field(rr);
                    next_field(rr);
                    description[k] = std::string(trim_blanks(rr));
                }
            } else {
                description[k] = std::string(trimmed);
            }
        }
    }

    const std::string half_space = line();
    if (half_space.empty()) throw HeaderFault("No zsurf field was supplied");
    rest = half_space;
    m_.zsurf = static_cast<float>(number(rest, "The zsurf field is not valid : "));
    m_.backden = static_cast<float>(number(rest, "The background " + P + " is not valid : "));
    m_.ehsfix = trim_blanks(rest).empty() ? 0 : base::CLng(base::Val(next_field(rest)));

    const std::string control = line();
    if (control.empty()) throw HeaderFault("No background flag was supplied");
    rest = control;
    // These fields go through Val and not through number(), so one that is not a number raises no
    // HeaderFault.
    m_.ibackg = base::CLng(base::Val(next_field(rest)));
    m_.minel = base::CLng(base::Val(next_field(rest)));
    m_.iMask = base::CLng(base::Val(next_field(rest)));
    m_.distmask = static_cast<float>(base::Val(next_field(rest)));

    // The cell size rules over the far edge: the count is rounded to whole columns and gxmax is
    // worked out again from it. With x from 0 to 1010 and dx = 100 there are 10 columns, and gxmax
    // becomes 1000.
    const double gnx = std::nearbyint((static_cast<double>(xmax) - xmin) / dx);
    const double gny = std::nearbyint((static_cast<double>(ymax) - ymin) / dy);
    // Column 0, row 0 and surface 0 need room too, hence the three additions of 1: 100 x 100
    // columns with 4 layers make 101 * 101 * 5 = 51005 entries. The product is formed in double,
    // so a huge grid is refused here before the counts are cast to 32 bits.
    if ((gnx + 1) * (gny + 1) * (layers + 1) > kMostSurfaceEntries ||
        !fits_file((gnx + 1) * (gny + 1) * (layers + 1), file_bytes_))
        throw HeaderFault("The model grid of " + whole(gnx) + " x " + whole(gny) + " columns is too large");
    m_.gxmin = xmin;
    m_.gymin = ymin;
    m_.gdx = dx;
    m_.gdy = dy;
    m_.gnx = static_cast<std::int32_t>(gnx);
    m_.gny = static_cast<std::int32_t>(gny);
    m_.gxmax = m_.gnx * m_.gdx + m_.gxmin;
    m_.gymax = m_.gny * m_.gdy + m_.gymin;
    m_.gnlayer = layers;
    for (std::int32_t i = 1; i <= layers; ++i) {
        const auto k = static_cast<std::size_t>(i);
        m_.lparameter[k] = value[k];
        m_.ldensmin[k] = low[k];
        m_.ldensmax[k] = high[k];
        m_.ldescription[k] = description[k];
        m_.lremq[k] = q[k];
        m_.lremdec[k] = dec[k];
        m_.lreminc[k] = inc[k];
        // Layer 1 gets entry 2, layer 15 entry 16, and layer 16 starts again at entry 2.
        m_.gn_inversion_layer_colour[k] = kLayerColours[static_cast<std::size_t>((i - 1) % 15 + 2)];
        // The range is only widened here. A model that has held another file keeps that file's
        // range unless init_vpmg_model_data is called first.
        m_.gn_layer_parameter_min = std::min(m_.gn_layer_parameter_min, low[k]);
        m_.gn_layer_parameter_max = std::max(m_.gn_layer_parameter_max, high[k]);
    }
    m_.gnHetero = h;
    m_.glayHetero = position;
    m_.glayHeteroInd = index_at;
    m_.glayHeteroCell = cell_size;
}

// Fills the model's tables from the lines that follow the header. It needs the grid, the layers
// and the heterogeneous count that HeaderReader stored, and the same TextLines, standing just
// behind the header.
class RecordReader {
public:
    RecordReader(VPmgModel& m, TextLines& lines, std::size_t file_bytes)
        : m_(m), lines_(lines), P_(property_word(m.gn_inversion_method)), file_bytes_(file_bytes) {}
    void read();
    // Counted from the first line after the header, blank lines included.
    std::int32_t line_number() const { return line_number_; }

private:
    // The next line that is not blank, trimmed; a view valid until the next call.
    bool next_line(std::string_view& line) {
        while (lines_.next_view(line)) {
            ++line_number_;
            line = trim_blanks(line);
            if (!line.empty()) return true;
        }
        return false;
    }
    std::string on_line() const { return " on line " + whole(line_number_); }
    // Turns a position into a 1-based column and row, and tells whether they are on the grid. With
    // gxmin = 1000 and gdx = 50, x = 1120 gives floor(2.4) + 1 = 3. A position exactly on the far
    // edge falls in column nx + 1 and is outside. The limits of -1 and 2e9 keep a far-off position
    // within 32 bits for the cast.
    bool locate(double x, double y, std::int32_t& col, std::int32_t& row) const {
        col = static_cast<std::int32_t>(std::max(-1.0, std::min(std::floor((x - m_.gxmin) / m_.gdx) + 1, 2e9)));
        row = static_cast<std::int32_t>(std::max(-1.0, std::min(std::floor((y - m_.gymin) / m_.gdy) + 1, 2e9)));
        return col >= 1 && col <= m_.model_nx && row >= 1 && row <= m_.model_ny;
    }
    void take_in(double v) {
        m_.model_layer_depth_min = std::min(m_.model_layer_depth_min, v);
        m_.model_layer_depth_max = std::max(m_.model_layer_depth_max, v);
    }
    void enlarge(std::int32_t new_l);
    void events() { platform::ui().process_events(); }

    VPmgModel& m_;
    TextLines& lines_;
    std::string P_;
    std::size_t file_bytes_ = 0;
    std::int32_t line_number_ = 0;
};

// More surfaces for every column (the new ones 0): planes added at the end of
// the tables. Their room grows by half again at a time (within the model's
// budget), so that records adding one surface after another cost no more than
// one copy of the tables in all.
void RecordReader::enlarge(std::int32_t new_l) {
    // Worked out in double and checked against both limits before any table is touched, so a
    // refused record leaves the tables as they were.
    const double wanted = (static_cast<double>(m_.model_nx) + 1) * (m_.model_ny + 1) * (static_cast<double>(new_l) + 1);
    if (wanted > kMostSurfaceEntries)
        throw std::length_error("the surfaces of a record are more than the model can hold");
    if (!fits_file(wanted, file_bytes_))
        throw std::length_error("the surfaces of a record are more than the file holds");
    const std::size_t entries = m_.columns() * static_cast<std::size_t>(new_l + 1);
    const auto grow = [entries](auto& table) {
        if (entries > table.capacity()) {
            const std::size_t most = static_cast<std::size_t>(kMostSurfaceEntries);
            table.reserve(std::max(entries, std::min(most, table.capacity() + table.capacity() / 2)));
        }
        // The new planes get index 0 as well, unlike the first ones, which start with their own
        // surface number.
        table.resize(entries, 0);
    };
    grow(m_.model_layer_depth);
    grow(m_.model_layer_flags);
    grow(m_.model_layer_index);
    // Set last, so that if one of the tables cannot get its room, surfaces still holds the earlier
    // count, which all three tables cover.
    m_.surfaces = new_l;
}

// Works in three stages: layer, basement and heterogeneous records. Each stage stops at a line it
// does not take and leaves it in `line`, with `have` telling whether there was one, and the next
// stage starts only if that line is its keyword.
void RecordReader::read() {
    VPmgModel& m = m_;
    m.model_layer_numdat = m.model_basement_numdat = m.model_hetero_numdat = 0;
    m.model_basement_title.clear();
    m.model_layer_depth_min = 1e32;
    m.model_layer_depth_max = -1e32;
    // The grid of the tables must be set before columns() and column() are used, since both work
    // from model_nx and model_ny.
    m.model_nx = m.gnx;
    m.model_ny = m.gny;
    m.surfaces = m.gnlayer;
    const std::size_t columns = m.columns();
    const std::size_t entries = columns * static_cast<std::size_t>(m.surfaces + 1);
    // Fresh tables (not assign(), which keeps the room of a larger earlier model).
    std::vector<float>(entries, 0.0f).swap(m.model_layer_depth);
    std::vector<std::int32_t>(entries, 0).swap(m.model_layer_flags);
    std::vector<std::int32_t>(entries, 0).swap(m.model_layer_index);
    std::vector<float>(columns, 0.0f).swap(m.model_basement_value);
    // These two tables stay empty when the header declares no heterogeneous layers, and the
    // heterogeneous stage tests for that before it uses them.
    m.model_layer_hetero_nLayer.assign(m.gnHetero > 0 ? columns : 0, {0, 0});
    m.model_hetero_units.assign(m.gnHetero > 0 ? columns : 0, {});
    // Every column of the grid (row and column 0 stay 0) starts at the top
    // surface with surface k's index k.
    const float basement = m.lparameter[static_cast<std::size_t>(m.gnlayer)];
    for (std::int32_t row = 1; row <= m.gny; ++row) {
        const std::size_t first = m.column(1, row);
        const std::size_t last = m.column(m.gnx, row) + 1;
        for (std::int32_t k = 0; k <= m.surfaces; ++k) {
            const std::size_t plane = static_cast<std::size_t>(k) * columns;
            std::fill(m.model_layer_depth.begin() + static_cast<std::ptrdiff_t>(plane + first),
                      m.model_layer_depth.begin() + static_cast<std::ptrdiff_t>(plane + last), m.zsurf);
            std::fill(m.model_layer_index.begin() + static_cast<std::ptrdiff_t>(plane + first),
                      m.model_layer_index.begin() + static_cast<std::ptrdiff_t>(plane + last), k);
        }
        // A column without a basement record of its own keeps the last layer's value.
        std::fill(m.model_basement_value.begin() + static_cast<std::ptrdiff_t>(first),
                  m.model_basement_value.begin() + static_cast<std::ptrdiff_t>(last), basement);
    }

    // Layer records.
    std::string_view line;
    bool have = false;
    std::int32_t events_at = 0;
    while ((have = next_line(line))) {
        if (begins(line, kBasement) || begins(line, kHetero) || begins(line, kEast)) break;
        std::string_view rest = line;
        double x = 0, y = 0, z0 = 0;
        // A line without two numbers in front ends the layer records. As it is not a keyword line
        // either, the basement and heterogeneous stages are then passed over.
        if (!numeric_value(next_field(rest), x) || !numeric_value(next_field(rest), y)) break;
        std::int32_t col = 0, row = 0;
        if (!locate(x, y, col, row)) continue;
        // The flag of surface 0 serves as the column's state: 1 for a layer record, to which a
        // basement record adds 2, so a column with one of each holds 3.
        m.flag(col, row, 0) = 1;
        if (!numeric_value(next_field(rest), z0)) break;
        m.depth(col, row, 0) = static_cast<float>(z0);
        take_in(static_cast<float>(z0));
        std::int32_t n = m.gnlayer;
        if (m.gn_3d_layers == 1) {
            double nv = 0;
            if (!numeric_value(next_field(rest), nv)) {
                m.flag(col, row, 0) = 0;
                continue;
            }
            n = base::CLng(nv);
            if (n > m.surfaces) enlarge(n);
            // Surface 0 has no unit, so its index holds the column's own number of surfaces. The
            // basement and heterogeneous stages read it back from there.
            m.index(col, row, 0) = n;
        }
        // Reads the pairs of surfaces 1 to n - 1. Surface n is the bottom and comes from the
        // basement record: with n = 4 the loop ends after the third pair.
        for (std::int32_t k = 1;; ++k) {
            if (k > m.surfaces) enlarge(k);
            double d = 0, f = 0;
            // A depth that is not a number ends the record quietly and keeps the pairs read so
            // far, whereas a wrong flag after a valid depth stops the whole file.
            if (!numeric_value(next_field(rest), d)) break;
            m.depth(col, row, k) = static_cast<float>(d);
            take_in(static_cast<float>(d));
            const std::string_view ff = next_field(rest);
            if (!numeric_value(ff, f)) {
                m.model_layer_numdat = 0;
                m.model_basement_numdat = 0;
                throw RecordFault("The input layer vary flag is not valid : " + std::string(ff) + on_line());
            }
            m.flag(col, row, k) = base::CLng(f);
            // The whole part and the two decimals are split by rounding: 2.15 gives flag 2 and 215
            // % 100 = 15. The sign stays with the flag: -1.04 gives flag -1 and index 4.
            m.index(col, row, k) = base::CLng(std::fabs(f) * 100) % 100;
            ++m.model_layer_numdat;
            if (k == n - 1) break;
            // The record goes on in the next line, fetched directly and not through next_line, so
            // the line is counted by hand and a blank one is not skipped. rest must be set anew
            // because it still points into the line before.
            if (trim_blanks(rest).empty()) {
                if (n <= 1) break;
                if (!lines_.next_view(line)) break;
                ++line_number_;
                line = trim_blanks(line);
                rest = line;
            }
        }
        // The count rises by pairs, not by lines. events_at prevents repeated calls while records
        // that add no pair leave the count on the same multiple of 16.
        if (m.model_layer_numdat % kEventsEvery == 0 && m.model_layer_numdat != events_at) {
            events_at = m.model_layer_numdat;
            events();
        }
    }

    // Basement records.
    if (have && begins(line, kBasement)) {
        m.model_basement_title = std::string(line);
        while ((have = next_line(line))) {
            if (begins(line, kEast) || begins(line, kHetero) || begins(line, kDcShift)) break;
            std::string_view rest = line;
            double x = 0, y = 0, value = 0;
            const std::string_view xf = next_field(rest);
            if (!numeric_value(xf, x)) {
                m.model_layer_numdat = m.model_basement_numdat = 0;
                throw RecordFault("The input basement " + P_ + " x coordinate is not valid : " + std::string(xf) + on_line());
            }
            const std::string_view yf = next_field(rest);
            if (!numeric_value(yf, y)) {
                m.model_layer_numdat = m.model_basement_numdat = 0;
                throw RecordFault("The input basement " + P_ + " y coordinate is not valid : " + std::string(yf) + on_line());
            }
            std::int32_t col = 0, row = 0;
            if (locate(x, y, col, row)) {
                ++m.model_basement_numdat;
                m.flag(col, row, 0) += 2;
                // The bottom surface that the layer record left open: the column's own count in a
                // 3-D file, the header's layer count in a 2-D file.
                const std::int32_t b = m.gn_3d_layers == 1 ? m.index(col, row, 0) : m.gnlayer;
                const double depth = value_of(next_field(rest));
                m.depth(col, row, b) = static_cast<float>(depth);
                take_in(static_cast<float>(depth));
                const std::string_view vf = next_field(rest);
                if (!numeric_value(vf, value)) {
                    m.model_layer_numdat = m.model_basement_numdat = 0;
                    throw RecordFault("The input basement " + P_ + " is not valid : " + std::string(vf) + on_line());
                }
                m.model_basement_value[m.column(col, row)] = static_cast<float>(value);
            }
            if (line_number_ % kEventsEvery == 0) events();
        }
    }
    // Without a single basement record, each column's bottom is put at the surface above it, which
    // gives the last layer no thickness: with four surfaces, surface 4 takes the elevation of
    // surface 3. The test of b keeps a column count below 1 from reaching in front of surface 0.
    if (m.model_basement_numdat == 0) {
        for (std::int32_t row = 1; row <= m.gny; ++row)
            for (std::int32_t col = 1; col <= m.gnx; ++col) {
                m.flag(col, row, 0) += 2;
                const std::int32_t b = m.gn_3d_layers == 1 ? m.index(col, row, 0) : m.gnlayer;
                if (b >= 1 && b <= m.surfaces) m.depth(col, row, b) = m.depth(col, row, b - 1);
            }
    }

    // Heterogeneous records.
    if (have && begins(line, kHetero)) {
        // Summed over the records of the whole file, so the two limits below hold for the model
        // and not just for one column.
        double cells_held = 0;
        while ((have = next_line(line))) {
            if (begins(line, kEast)) break;
            // Unlike in the basement records, a "DC_SHIFT" line does not end the reading here; it
            // is passed over.
            if (begins(line, kHetero) || begins(line, kDcShift)) continue;
            std::string_view rest = line;
            double x = 0, y = 0;
            const std::string_view xf = next_field(rest);
            if (!numeric_value(xf, x)) {
                m.model_layer_numdat = 0;
                throw RecordFault("The input heterogn " + P_ + " x coordinate is not valid : " + std::string(xf) + on_line());
            }
            const std::string_view yf = next_field(rest);
            if (!numeric_value(yf, y)) {
                m.model_layer_numdat = 0;
                throw RecordFault("The input heterogn " + P_ + " y coordinate is not valid : " + std::string(yf) + on_line());
            }
            std::int32_t col = 0, row = 0;
            if (!locate(x, y, col, row)) continue;
            if (m.model_hetero_units.empty()) throw std::out_of_range("Subscript out of range");
            ++m.model_hetero_numdat;
            const std::int32_t units = base::CLng(value_of(next_field(rest)));
            std::vector<VPmgHeteroUnit>& column_units = m.model_hetero_units[m.column(col, row)];
            // A column may have several records, whose units are added one after another. The
            // values at the end of this record belong only to the units from here on.
            const std::size_t first_new = column_units.size();
            // A record lists all its units first and then the values of all of them, so the units
            // are built in one pass and filled in a second, with rest running on through both.
            for (std::int32_t j = 1; j <= units; ++j) {
                VPmgHeteroUnit u;
                u.layer_number = base::CLng(value_of(next_field(rest)));
                double v = 0;
                std::string_view f = next_field(rest);
                if (!numeric_value(f, v))
                    throw RecordFault("The heterog start depth " + P_ + " is not valid : " + std::string(f) + on_line());
                u.start_depth = static_cast<float>(v);
                f = next_field(rest);
                if (!numeric_value(f, v))
                    throw RecordFault("The heterog end depth " + P_ + " is not valid : " + std::string(f) + on_line());
                u.end_depth = static_cast<float>(v);
                f = next_field(rest);
                if (!numeric_value(f, v) || !(v > 0))
                    throw RecordFault("The heterog num cells " + P_ + " is not valid : " + std::string(f) + on_line());
                u.cell_count = base::CLng(v);
                // A count such as 0.4 passes the test above but rounds to 0, which must not reach
                // the division below.
                if (u.cell_count < 1) throw std::domain_error("Division by zero");
                cells_held += u.cell_count;
                if (cells_held > kMostHeteroCells)
                    throw std::length_error("the heterogeneous cells are more than the model can hold");
                // Each cell's value and flag take two fields of the file, at least
                // two bytes each: counts beyond that are not followed by their values.
                if (cells_held > static_cast<double>(file_bytes_) / 4.0 + 1.0)
                    throw std::length_error("the heterogeneous cells are more than the file holds");
                // A unit from 100 down to 60 with 4 cells has cells of (100 - 60) / 4 = 10.
                u.cell_thickness = (u.start_depth - u.end_depth) / static_cast<float>(u.cell_count);
                u.effective_top = u.start_depth;
                u.effective_thickness = u.cell_thickness;
                // In a 2-D file N is 0 and the search is skipped: the unit keeps its own top and
                // cell thickness as the effective ones.
                const std::int32_t N = m.gn_3d_layers == 1 ? m.index(col, row, 0) : 0;
                for (std::int32_t k = 0; k <= N - 1; ++k) {
                    if (std::fabs(m.depth(col, row, k) - u.start_depth) < kSurfaceMatch) {
                        u.start_surface = k;
                        std::int32_t c0 = 0;
                        // Counts the surfaces directly below that lie at the same elevation as the
                        // one found. The bound keeps the search on surfaces 0 to N - 1.
                        while (k + c0 + 1 < N && std::fabs(m.depth(col, row, k + c0 + 1) - m.depth(col, row, k)) < kSurfaceMatch)
                            ++c0;
                        u.coincident_surfaces = c0;
                        // After coincident surfaces the cells take the spacing of the next two
                        // surfaces and are stacked upwards from the unit's end. For surfaces at
                        // 120, 100, 100, 90 and 80 with N = 6, a unit from 100 to 60 with 5 cells
                        // gets t = 90 - 80 = 10 and an effective top of 60 + 10 * 5 = 110, against
                        // its own cell thickness of 8.
                        if (c0 > 0 && k + c0 + 1 < N - 1) {
                            const std::int32_t jj = k + c0 + 1;
                            const float t = m.depth(col, row, jj) - m.depth(col, row, jj + 1);
                            u.effective_top = u.end_depth + t * static_cast<float>(u.cell_count);
                            u.effective_thickness = t;
                        }
                        break;
                    }
                }
                column_units.push_back(std::move(u));
            }
            for (std::size_t j = first_new; j < column_units.size(); ++j) {
                VPmgHeteroUnit& u = column_units[j];
                u.cell_values.assign(static_cast<std::size_t>(u.cell_count) + 1, 0.0f);
                u.cell_flags.assign(static_cast<std::size_t>(u.cell_count) + 1, 0);
                for (std::int32_t c = 1; c <= u.cell_count; ++c) {
                    // Values and flags are read leniently, so a field that is not a number raises
                    // no message of its own here.
                    u.cell_values[static_cast<std::size_t>(c)] = static_cast<float>(value_of(next_field(rest)));
                    u.cell_flags[static_cast<std::size_t>(c)] = base::CLng(value_of(next_field(rest)));
                }
            }
            auto& counts = m.model_layer_hetero_nLayer[m.column(col, row)];
            counts[0] += 1;
            // A count of units below 1 adds none, but the record itself is still counted.
            counts[1] += units > 0 ? units : 0;
            if (line_number_ % kEventsEvery == 0) events();
        }
    }
}

} // namespace

VPmgModel& vpmg_model() {
    // Made at the first call and kept until the program ends, so each caller gets the same model.
    static VPmgModel model;
    return model;
}

std::string property_word(std::int32_t method) {
    switch (method) {
    case kMagnetic:
    case kMagneticGradient: return "susceptibility";
    case kTem: return "conductivity";
    // Covers the two gravity types and also -1, when no data type has been chosen yet.
    default: return "density";
    }
}

void set_inversion_method_defnitions(VPmgModel& model) {
    for (std::int32_t i = 0; i < 5; ++i) model.property_words[static_cast<std::size_t>(i)] = property_word(i);
}

// Resets the extents, the counts and the parameter range only. The layer arrays and record tables
// keep their content until the next file is read, and the chosen data type stays.
void init_vpmg_model_data(VPmgModel& model) {
    model.gxmin = model.gxmax = model.gdx = 0;
    model.gymin = model.gymax = model.gdy = 0;
    model.gnx = model.gny = 0;
    model.gnlayer = 0;
    model.gn_layer_parameter_min = 1000000.0f;
    model.gn_layer_parameter_max = -1000000.0f;
}

void read_vpmg_model_text(VPmgModel& model, const std::string& text, std::int32_t& ierr) {
    // Failure is the starting state, so each early return and each handler leaves -1, and only a
    // complete read sets 0.
    ierr = -1;
    TextLines lines(text, TextLines::InPlace{});
    try {
        HeaderReader(model, lines, text.size()).read();
    } catch (const HeaderFault& e) {
        if (*e.what()) platform::ui().message_box(e.what(), platform::vbOKOnly, "");
        return;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("There was an error reading the model file header: ") + e.what(),
                                   platform::vbOKOnly, "");
        return;
    }
    // Made outside the try block so that the last handler can still ask it for the line number.
    // After a failed record stage the model holds the new header with partly filled tables.
    RecordReader records(model, lines, text.size());
    try {
        records.read();
        ierr = 0;
    } catch (const RecordFault& e) {
        // The faults thrown with a full message are shown as they are. Other exceptions, such as a
        // bad subscript or tables too large, get the general message below, with the line number
        // instead of their own text.
        platform::ui().message_box(e.what(), platform::vbOKOnly, "");
    } catch (const std::exception&) {
        platform::ui().message_box("An error occured while reading the VPmg model file on line " +
                                       whole(records.line_number()) + "\rCheck the file and try again.",
                                   platform::vbOKOnly, "");
    }
}

// Loads the file's text and hands it on; a file that cannot be read is reported in the same words
// as a header error and leaves the model untouched. Neither vpmg_model_file nor vpmg_model_loaded
// is set here.
void read_vpmg_model(VPmgModel& model, const std::string& fname, std::int32_t& ierr) {
    ierr = -1;
    std::string text;
    try {
        text = base::read_file_text(fname);
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("There was an error reading the model file header: ") + e.what(),
                                   platform::vbOKOnly, "");
        return;
    }
    read_vpmg_model_text(model, text, ierr);
    platform::ui().process_events();
}

} // namespace vpmg
