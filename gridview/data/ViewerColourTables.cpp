#include "gridview/data/ViewerColourTables.h"

#include <cmath>

#include "common/georef/Module_colour_utils.h"

namespace Tessaly {

namespace {

struct KeyColour {
    int row;
    int rgb[3];
};

// The elevation table's key colours on 0..255; the fifth lies past the last row.
constexpr KeyColour kElevationKeys[] = {
    {1, {0, 75, 255}}, {65, {0, 200, 255}}, {129, {26, 115, 73}}, {193, {204, 127, 76}}, {257, {231, 231, 231}},
};
constexpr int kElevationRows = 255;

// Components of the stored table that depart from the interpolation rule.
struct Departure {
    int row;
    int component;
    int value;
};
constexpr Departure kElevationDepartures[] = {{127, 0, 24}, {172, 2, 74}, {198, 0, 205}, {250, 0, 227}};

int floor_div(int numerator, int denominator) {
    const int q = numerator / denominator;
    return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? q - 1 : q;
}

} // namespace

void DefineElevationTable(int32_t& ncol, ColourTableRows& tableValues) {
    std::vector<std::array<int, 3>> rows(kElevationRows);
    for (int r = 1; r <= kElevationRows; ++r) {
        const int k = (r - 1) / 64;
        const KeyColour& a = kElevationKeys[k];
        const KeyColour& b = kElevationKeys[k + 1];
        for (int c = 0; c < 3; ++c)
            rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c)] =
                a.rgb[c] + floor_div((b.rgb[c] - a.rgb[c]) * (r - a.row), 64);
    }
    for (const Departure& d : kElevationDepartures)
        rows[static_cast<size_t>(d.row - 1)][static_cast<size_t>(d.component)] = d.value;
    tableValues.assign(kElevationRows, {});
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t c = 0; c < 3; ++c) tableValues[i][c] = static_cast<float>(rows[i][c]) / 255.0f;
    ncol = kElevationRows;
}

void DefineGreyTable(int32_t& ncol, ColourTableRows& tableValues) {
    tableValues = {{1.0f, 1.0f, 1.0f}, {254.0f, 254.0f, 254.0f}};
    ncol = 2;
}

void DefineRainbowTable(int32_t& ncol, ColourTableRows& tableValues) {
    Module_colour_utils::ColourPalette palette;
    palette.sun_azimuth = 0.0f;
    palette.sun_inclination = 45.0f;
    palette.shade_contrast = 1.0f;
    int32_t status = 0;
    Module_colour_utils::build_colour_palette(palette, 2, status);
    const int32_t n = palette.palette_size;
    tableValues.assign(static_cast<size_t>(n), {});
    for (int32_t i = 1; i <= n; ++i)
        for (int c = 0; c < 3; ++c)
            tableValues[static_cast<size_t>(i - 1)][static_cast<size_t>(c)] =
                static_cast<float>(palette.palette_entries.at(i, c));
    ncol = n;
}

void DefineSeismicTable(int32_t& ncol, ColourTableRows& tableValues) {
    tableValues = {{0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    ncol = 3;
}

void fill_ramp_table(const ColourTableRows& rows, ColourRampTable& table) {
    table.count = 0;
    const size_t n = std::min<size_t>(rows.size(), ColourRampTable::kMaxEntries);
    for (size_t i = 0; i < n; ++i) {
        table.red[i] = rows[i][0];
        table.green[i] = rows[i][1];
        table.blue[i] = rows[i][2];
    }
    table.count = static_cast<int32_t>(n);
}

const std::array<float, 64>& sun_sine_table() {
    static const std::array<float, 64> table = [] {
        std::array<float, 64> t{};
        const double pi = std::acos(-1.0);
        for (int i = 0; i < 64; ++i) t[static_cast<size_t>(i)] = static_cast<float>(std::sin((i - 31.5) / 64.0 * pi));
        return t;
    }();
    return table;
}

} // namespace Tessaly
