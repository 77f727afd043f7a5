// $$GRID$$ header (format 7): a fixed-column text grid whose values are coded
// in 1 to 3 characters each. Three header records, with n further lines
// between the second and the third (columns are 1-based):
//   record 1   1-8 "$$GRID$$", 9-12 columns, 13-16 rows, 17-32 four integers
//   record 2   15-18 characters per value, 19-22 n, 41-50 west, 51-60 north,
//              71-80 east, 81-90 south
//   record 3   1-10 column spacing, 11-20 row spacing, 31-35 rotation,
//              41-50 lowest value, 51-60 highest value, 81-90 (not kept)
// Integer fields are 4 wide, real fields 10 (rotation 5), read as Fortran reads
// them: blanks ignored, a blank field is 0, no implied decimals. A value coded
// in c characters is one of L levels (63, 4000 or 250000) between the lowest
// and the highest value. The first value line follows the third record; rows
// are stored from the south. No-data is -1e32.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "numlib/gridfile/HeaderReaders.h"
#include "numlib/gridfile/HeaderText.h"

namespace gridfile {

namespace {

// Statuses of read_dollar_grid_header.
constexpr int32_t kDollarGridFileMissing = -2001;  // the file cannot be opened
constexpr int32_t kDollarGridBadRecord1 = -2023;   // record 1 missing or unreadable, or sizes not above 0
constexpr int32_t kDollarGridBadRecord2 = -2024;   // record 2 missing or unreadable, or n negative
constexpr int32_t kDollarGridMissingLines = -2025; // one of the n further lines is missing
constexpr int32_t kDollarGridBadRecord3 = -2026;   // record 3 missing or unreadable, or a spacing of 0
constexpr int32_t kDollarGridBadWidth = -2027;     // characters per coded value other than 1, 2 or 3

// A fixed field: first and last column, 1-based.
struct Field {
    std::size_t first;
    std::size_t last;
};

constexpr Field kColumnsField{9, 12};
constexpr Field kRowsField{13, 16};
constexpr Field kFurtherIntegers[] = {{17, 20}, {21, 24}, {25, 28}, {29, 32}};
constexpr Field kValueWidthField{15, 18};
constexpr Field kExtraLinesField{19, 22};
constexpr Field kWestField{41, 50};
constexpr Field kNorthField{51, 60};
constexpr Field kEastField{71, 80};
constexpr Field kSouthField{81, 90};
constexpr Field kXSpacingField{1, 10};
constexpr Field kYSpacingField{11, 20};
constexpr Field kRotationField{31, 35};
constexpr Field kLowestField{41, 50};
constexpr Field kHighestField{51, 60};
constexpr Field kUnusedRealField{81, 90};

// Header lines before the n further lines and after them.
constexpr int32_t kFixedRecords = 3;
// Levels of a value coded in 1, 2 and 3 characters.
constexpr double kLevels[] = {63.0, 4000.0, 250000.0};

// The field's characters with every blank removed (a short line reads as blanks).
std::string field_text(std::string_view line, Field field) {
    std::string text;
    for (std::size_t column = field.first; column <= field.last && column <= line.size(); ++column)
        if (line[column - 1] != ' ') text += line[column - 1];
    return text;
}

// An Iw field: optional sign and digits; blank reads 0.
bool integer_field(std::string_view line, Field field, int32_t& value) {
    const std::string text = field_text(line, field);
    if (text.empty()) {
        value = 0;
        return true;
    }
    return text.find_first_not_of("+-0123456789") == std::string::npos && read_list(text, value);
}

// An Fw.0 field: a number with or without a decimal point and exponent; blank reads 0.
bool real_field(std::string_view line, Field field, double& value) {
    const std::string text = field_text(line, field);
    if (text.empty()) {
        value = 0.0;
        return true;
    }
    return text.find_first_not_of("+-.0123456789EeDdQq") == std::string::npos && read_list(text, value) &&
           std::isfinite(value);
}

int32_t read_record1(TextLineFile& file, const GridHeaders& h) {
    const std::optional<std::string> line = file.next_line();
    if (!line) return kDollarGridBadRecord1;
    int32_t unused = 0;
    for (const Field& field : kFurtherIntegers)
        if (!integer_field(*line, field, unused)) return kDollarGridBadRecord1;
    if (!integer_field(*line, kColumnsField, h[column_count]) || !integer_field(*line, kRowsField, h[row_count]))
        return kDollarGridBadRecord1;
    if (h[column_count] <= 0 || h[row_count] <= 0) return kDollarGridBadRecord1;
    return 0;
}

int32_t read_record2(TextLineFile& file, const GridHeaders& h, int32_t& extra_lines) {
    const std::optional<std::string> line = file.next_line();
    if (!line) return kDollarGridBadRecord2;
    if (!integer_field(*line, kValueWidthField, h[element_size]) ||
        !integer_field(*line, kExtraLinesField, extra_lines) || !real_field(*line, kWestField, h[x_min]) ||
        !real_field(*line, kNorthField, h[y_max]) || !real_field(*line, kEastField, h[x_max]) ||
        !real_field(*line, kSouthField, h[y_min]))
        return kDollarGridBadRecord2;
    if (extra_lines < 0) return kDollarGridBadRecord2;
    return 0;
}

int32_t read_record3(TextLineFile& file, const GridHeaders& h) {
    const std::optional<std::string> line = file.next_line();
    if (!line) return kDollarGridBadRecord3;
    double unused = 0.0;
    if (!real_field(*line, kXSpacingField, h[x_spacing]) || !real_field(*line, kYSpacingField, h[y_spacing]) ||
        !real_field(*line, kRotationField, h[rotation]) || !real_field(*line, kLowestField, h[z_min]) ||
        !real_field(*line, kHighestField, h[z_max]) || !real_field(*line, kUnusedRealField, unused))
        return kDollarGridBadRecord3;
    if (h[x_spacing] == 0.0 || h[y_spacing] == 0.0) return kDollarGridBadRecord3;
    return 0;
}

} // namespace

int32_t read_dollar_grid_header(const HeaderSource& source, const GridHeaders& h) {
    TextLineFile file(source.text_path.empty() ? source.path : source.text_path, source.terminator);
    if (!file.is_open()) return kDollarGridFileMissing;

    int32_t extra_lines = 0;
    if (const int32_t status = read_record1(file, h); status != 0) return status;
    if (const int32_t status = read_record2(file, h, extra_lines); status != 0) return status;
    for (int32_t k = 0; k < extra_lines; ++k)
        if (!file.next_line()) return kDollarGridMissingLines;
    h[header_size] = extra_lines + kFixedRecords;
    h[storage_sense] = 1;
    h[element_kind] = kind_real;
    if (const int32_t status = read_record3(file, h); status != 0) return status;

    // Extents that span whole cells are cell edges: the nodes lie half a cell inside.
    if (std::trunc((h[x_max] - h[x_min]) / h[x_spacing]) == h[column_count]) {
        h[x_min] += h[x_spacing] / 2;
        h[x_max] -= h[x_spacing] / 2;
        h[y_min] += h[y_spacing] / 2;
        h[y_max] -= h[y_spacing] / 2;
    }
    h[dummy_value] = kDummy;

    const int32_t width = h[element_size];
    if (width < 1 || width > 3) return kDollarGridBadWidth;
    const double levels = kLevels[width - 1];
    // Level k stands for k x (highest - lowest) / L + lowest. A flat grid
    // (lowest equal to highest, or a range too narrow to divide by) would get
    // an infinite multiplier; the largest finite one in its place puts every
    // level at the lowest value all the same (k / multiplier is then far below
    // what single precision keeps) and leaves no infinity in the header.
    h[z_base] = h[z_min];
    h[z_multiplier] = levels / (h[z_max] - h[z_min]);
    if (std::isinf(h[z_multiplier]))
        h[z_multiplier] = std::copysign(std::numeric_limits<double>::max(), h[z_multiplier]);
    h[z_mean] = kDummy;
    h[z_std_dev] = kDummy;
    return 0;
}

} // namespace gridfile
