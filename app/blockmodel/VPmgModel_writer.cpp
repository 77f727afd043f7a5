// The VPmg model writer, the sampler of a read model and its conversion to a UBC
// mesh and model file.
#include "app/blockmodel/VPmgModel.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "base/FixedDecimals.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "platform/UiServices.h"

namespace vpmg {

namespace {

constexpr const char* kOverwriteQuestion = "The specified file already exists. Overwrite the existing file?";
constexpr const char* kWritten = "The model has been written";
constexpr const char* kWriteError = "An error occurred while writing the model file : ";
// The limit is tested only after a pair of fields has been added, so a wrapped line ends a little
// above 500 characters and no pair is split between two lines.
constexpr std::size_t kRecordLineLength = 500;
// Equals the widths asked for in front of the first boundary: x 12, blank, y 12, blank, surface
// 10, which makes 36. Change it together with those fields.
constexpr std::size_t kRecordIndent3D = 36;
// Marks a sample above the surface. The UBC writer tests for it with <=, so a real model value
// must stay above -1e32.
constexpr float kAir = -1e32f;
// Levels of the UBC mesh per VPmg cell width.
constexpr double kLevelsPerCell = 5.0;
constexpr double kCellsBelowModel = 10.0;

std::string fit(const std::string& text, std::int32_t width) { return UTIL::fit_text_length(text, width); }

// A value in a fixed pattern; a value the pattern would write as zero is written
// in its shortest exact form instead, so that it reads back.
std::string kept(float value, const char* pattern) {
    std::string text = base::Format(value, pattern);
    // With the pattern "0.00" the value 0.004 would come out as 0.00 and is therefore written by
    // CStr. A value such as 0.126 still becomes 0.13, as only the loss to zero is prevented, not
    // rounding.
    if (value != 0.0f && base::Val(text) == 0.0) text = base::CStr(value);
    return text;
}

// Columns and rows count from 1, hence the half cell taken off: with gxmin 100 and gdx 50, column
// 1 has its centre at 125.00.
std::string centre_of(const VPmgModel& m, std::int32_t col, std::int32_t row) {
    return fit(base::Format(m.gxmin + (col - 0.5) * m.gdx, "0.00"), 12) + " " +
           fit(base::Format(m.gymin + (row - 0.5) * m.gdy, "0.00"), 12);
}

// Packs two numbers into one field, the flag before the decimal point and the unit in the
// hundredths. Flag 2 with unit 3 gives 2.03. The unit must stay below 100, or it would carry into
// the flag.
std::string flag_value(const VPmgModel& m, std::int32_t col, std::int32_t row, std::int32_t k) {
    const std::int32_t vary = m.flag(col, row, k);
    const std::int32_t unit = m.index(col, row, k);
    // A negative flag needs the hundredths subtracted: flag -1 with unit 3 must give -1.03, where
    // adding would give -0.97 and lose the flag.
    const double v = vary < 0 ? vary - unit / 100.0 : vary + unit / 100.0;
    return fit(base::Format(v, "0.00"), 6);
}

// Returns true when writing may go on. file_exists answers with a text, and an empty one means
// there is no such file, so nothing is asked.
bool ask_overwrite(const std::string& fname) {
    if (Module_QORVBUtils::file_exists(fname).empty()) return true;
    return platform::ui().message_box(kOverwriteQuestion, platform::vbYesNo, "") == platform::vbYes;
}

// Builds the complete file in memory, so the caller has nothing to write until every section has
// been formatted. Sections follow in a fixed order: header, layer table, settings, layer
// boundaries, basement, then the heterogeneous units.
std::string vpmg_text(const VPmgModel& m) {
    const bool magnetic = m.gn_inversion_method == kMagnetic || m.gn_inversion_method == kMagneticGradient;
    const bool three_d = m.gn_3d_layers == 1;
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\r\n"; };
    line(three_d ? "#MOD_3D#" : "#MOD_2D#");
    line(m.chtitle);
    line(fit(base::Format(m.gxmin, "0.00"), 12) + " " + fit(base::Format(m.gxmax, "0.00"), 12) + " " +
         fit(base::Format(m.gymin, "0.000"), 12) + " " + fit(base::Format(m.gymax, "0.000"), 12));
    line(fit(base::Format(m.gdx, "0.0000"), 12) + " " + fit(base::Format(m.gdy, "0.0000"), 12));
    if (three_d && m.gnHetero > 0) {
        // The layer count is written negative to announce the list that follows on the same line.
        // Five layers with one entry, index -3 and cell 50, give "-5 1 -3 50.0000".
        std::string count = base::Format(-m.gnlayer, "0") + " " + base::Format(m.gnHetero, "0");
        for (std::int32_t j = 1; j <= m.gnHetero && j <= kMostLayers; ++j) {
            const std::int32_t index = m.glayHeteroInd[static_cast<std::size_t>(j)];
            // The index may be negative. Its sign is kept in the file, but the cell size is looked
            // up under the absolute value.
            count += " " + base::Format(index, "0") + " " +
                     kept(m.glayHeteroCell[static_cast<std::size_t>(std::abs(index))], "0.0000");
        }
        line(count);
    } else {
        line(base::Format(m.gnlayer, "0"));
    }
    for (std::int32_t i = 1; i <= m.gnlayer; ++i) {
        const auto k = static_cast<std::size_t>(i);
        std::string text = fit(kept(m.lparameter[k], "0.0000"), 12) + " " + fit(kept(m.ldensmin[k], "0.0000"), 12) +
                           " " + fit(kept(m.ldensmax[k], "0.0000"), 12);
        if (magnetic)
            text += " " + fit(kept(m.lremq[k], "0.0000"), 12) + " " + fit(kept(m.lremdec[k], "0.0000"), 12) + " " +
                    fit(kept(m.lreminc[k], "0.0000"), 12);
        line(text + " " + base::Trim(m.ldescription[k]));
    }
    line(fit(base::Format(m.zsurf, "0.00"), 10) + " " + fit(kept(m.backden, "0.00"), 10) + " " +
         fit(base::Format(m.ehsfix, "0"), 6));
    line(fit(base::Format(m.ibackg, "0"), 6) + " " + fit(base::Format(m.minel, "0"), 6) + " " +
         fit(base::Format(m.iMask, "0"), 6) + " " + fit(base::Format(m.distmask, "0.00"), 10));

    if (m.model_layer_numdat > 0) {
        for (std::int32_t row = 1; row <= m.gny; ++row)
            for (std::int32_t col = 1; col <= m.gnx; ++col) {
                // Level 0 of the flags holds the status of the whole column: 1 puts it in the
                // layer section, 2 in the basement section, 3 in both. Other values are written in
                // neither.
                const std::int32_t status = m.flag(col, row, 0);
                if (status != 1 && status != 3) continue;
                std::string text = centre_of(m, col, row) + " " + fit(base::Format(m.depth(col, row, 0), "0.00"), 10);
                // Level 0 is the surface, already written, so the boundaries run from 1 to one
                // less than the layer count. In a 3D model each column has its own count, kept in
                // level 0 of the index.
                std::int32_t last = m.gnlayer - 1;
                if (three_d) {
                    const std::int32_t n = m.index(col, row, 0);
                    if (n <= 0) continue;
                    text += " " + fit(base::Format(n, "0"), 3);
                    last = n - 1;
                }
                for (std::int32_t k = 1; k <= last; ++k) {
                    text += " " + fit(base::Format(m.depth(col, row, k), "0.00"), 8) + " " + flag_value(m, col, row, k);
                    // Each pair takes 16 characters at its nominal width, so a first 2D line has
                    // 36 + 16k characters and wraps after pair 30, at 516. The test on k keeps a
                    // blank continuation line from being started when no pair is left to fill it.
                    if (text.size() > kRecordLineLength && k < last) {
                        line(text);
                        text = three_d ? std::string(kRecordIndent3D, ' ') : std::string();
                    }
                }
                if (!base::Trim(text).empty()) line(text);
            }
    }
    // The title line is written even when no basement records follow.
    line(m.model_basement_title.empty() ? "Basement" : m.model_basement_title);
    if (m.model_basement_numdat > 0) {
        for (std::int32_t row = 1; row <= m.gny; ++row)
            for (std::int32_t col = 1; col <= m.gnx; ++col) {
                const std::int32_t status = m.flag(col, row, 0);
                if (status != 2 && status != 3) continue;
                const std::int32_t n = three_d ? m.index(col, row, 0) : 0;
                // A 3D column with units takes its basement surface at its own unit count; all
                // other columns take it at the model's layer count.
                const std::int32_t b = three_d && n > 0 ? n : m.gnlayer;
                // The reader's layout: x, y, the basement surface, the basement value.
                line(centre_of(m, col, row) + " " + fit(base::Format(m.depth(col, row, b), "0.00"), 8) + " " +
                     fit(kept(m.model_basement_value[m.column(col, row)], "0.00"), 8));
            }
    }
    if (m.model_hetero_numdat > 0 && three_d && m.gnHetero > 0) {
        line("Heterogn");
        for (std::int32_t row = 1; row <= m.gny; ++row)
            for (std::int32_t col = 1; col <= m.gnx; ++col) {
                const auto& counts = m.model_layer_hetero_nLayer[m.column(col, row)];
                if (counts[0] <= 0) continue;
                const auto& units = m.model_hetero_units[m.column(col, row)];
                std::string text = centre_of(m, col, row) + " " + fit(base::Format(units.size(), "0"), 4);
                // All unit headers of the column come first and the cells of all units after them,
                // in the same unit order. The cell counts in the headers are what tells where one
                // unit's cells end and the next begin.
                for (const VPmgHeteroUnit& u : units)
                    text += " " + fit(base::Format(u.layer_number, "0"), 4) + " " +
                            fit(base::Format(u.start_depth, "0.00"), 8) + " " +
                            fit(base::Format(u.end_depth, "0.00"), 8) + " " + fit(base::Format(u.cell_count, "0"), 4);
                for (const VPmgHeteroUnit& u : units)
                    for (std::int32_t c = 1; c <= u.cell_count; ++c) {
                        const float v = u.cell_values[static_cast<std::size_t>(c)];
                        text += " " + (magnetic ? fit(kept(v, "0.00"), 8) : fit(kept(v, "0.0000"), 10)) + " " +
                                fit(base::Format(u.cell_flags[static_cast<std::size_t>(c)], "0"), 4);
                    }
                // Unlike the layer records, this record is never wrapped, however many cells it
                // holds.
                line(text);
            }
    }
    return out;
}

} // namespace

// Failures are shown to the user and not passed on, so the caller cannot tell a written file from
// a failed or declined one.
void save_vpmg_as_vpmg_model(const VPmgModel& model, const std::string& fname) {
    try {
        if (!ask_overwrite(fname)) return;
        base::write_file_atomic(fname, vpmg_text(model));
        platform::ui().message_box(kWritten, platform::vbOKOnly, "");
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string(kWriteError) + "\r" + e.what(), platform::vbOKOnly, "");
    }
}

// Finds the column and row, counted from 1, that hold a point, or sets both to -1 when it lies
// outside. gridvalue is changed only for a cell whose status is at least 1; otherwise the caller's
// value stays, so it should be set beforehand.
void locate_sample_in_vpmg_model(const VPmgModel& model, double xpos, double ypos, std::int32_t& icol,
                                 std::int32_t& irow, float& gridvalue) {
    icol = -1;
    irow = -1;
    if (!(model.gdx > 0)) return;
    // A point on a shared edge belongs to the higher column: with gxmin 0 and gdx 50, x = 50 gives
    // floor(1) + 1 = 2. The range is tested while the numbers are still doubles, and the negated
    // test also rejects NaN.
    const double c = std::floor((xpos - model.gxmin) / model.gdx) + 1;
    const double r = std::floor((ypos - model.gymin) / model.gdy) + 1;
    if (!(r >= 1 && r <= model.model_ny && c >= 1 && c <= model.model_nx)) return;
    icol = static_cast<std::int32_t>(c);
    irow = static_cast<std::int32_t>(r);
    if (model.flag(icol, irow, 0) >= 1) gridvalue = model.lparameter[static_cast<std::size_t>(model.gnlayer)];
}

// Finds the value at an elevation in steps that override each other: air above the surface ends
// the search, then the basement value is the default, a layer replaces it, and a heterogeneous
// unit replaces either. icol and irow must be valid, as locate_sample_in_vpmg_model gives them.
// The three indices stay 0 where nothing matched.
void sample_vpmg_model(const VPmgModel& model, double zpos, std::int32_t icol, std::int32_t irow,
                       std::int32_t& indLayer, std::int32_t& ind3DUnit, std::int32_t& ind3DCell, float& parvalue) {
    indLayer = ind3DUnit = ind3DCell = 0;
    const double z = zpos;
    if (z > model.depth(icol, irow, 0)) {
        parvalue = kAir;
        return;
    }
    parvalue = model.model_basement_value[model.column(icol, irow)];
    const std::int32_t N = model.gn_3d_layers == 1 ? model.index(icol, irow, 0) : model.gnlayer;
    // The levels hold elevations that fall with the index, and N - 1 is the lowest layer boundary.
    // A point on or below it keeps the basement value, and so does every point of a column with N
    // = 1.
    if (N > 0 && N - 1 <= model.surfaces && z > model.depth(icol, irow, N - 1)) {
        // Stops at the first boundary below the point. With boundaries 80 and 50, z = 60 passes 80
        // and stops at 2; z = 80 also gives 2, as a point on a boundary belongs to the layer
        // beneath. No test of N - 1 is needed, since the condition above has shown that z lies
        // over it.
        std::int32_t i = 1;
        while (i < N - 1 && !(z > model.depth(icol, irow, i))) ++i;
        indLayer = model.gn_3d_layers == 1 ? model.index(icol, irow, i) : i;
        // at() throws if the index names no layer; the UBC writer catches this and reports it.
        parvalue = model.lparameter.at(static_cast<std::size_t>(indLayer));
    }
    if (model.gnHetero > 0 && !model.model_hetero_units.empty()) {
        const auto& units = model.model_hetero_units[model.column(icol, irow)];
        for (std::size_t u = 0; u < units.size(); ++u) {
            const VPmgHeteroUnit& unit = units[u];
            // Both ends are included, so where two units touch, the one earlier in the list wins.
            if (!(unit.end_depth <= z && z <= unit.start_depth)) continue;
            // With effective_top 100 and thickness 10, z = 75 gives 2.5 + 1, cut to cell 3. The
            // effective top can differ from start_depth, so results outside the unit are moved to
            // its first or last cell; the negated test sends NaN to the first cell as well.
            double c = std::trunc((unit.effective_top - z) / unit.effective_thickness + 1);
            if (!(c >= 1)) c = 1;
            if (c > unit.cell_count) c = unit.cell_count;
            ind3DUnit = static_cast<std::int32_t>(u + 1);
            ind3DCell = static_cast<std::int32_t>(c);
            parvalue = unit.cell_values[static_cast<std::size_t>(ind3DCell)];
            break;
        }
    }
}

// Samples a vertical section into the model's section_values, replacing the previous one. It
// starts at (xs, ys) and moves by s along the direction (b, -a); levels go down from ze in steps
// of s / t. A zero n or m leaves the old section in place.
void generate_vpmg_section(VPmgModel& model, double xs, double ys, std::int32_t n, std::int32_t m, double s,
                           double a, double b, double ze, double t) {
    if (n == 0 || m == 0) return;
    model.section_samples = n;
    model.section_levels = m;
    // Samples and levels count from 1, hence the extra row and column. The zero fill matters:
    // samples outside the model are skipped below and keep 0, not the air marker.
    model.section_values.assign(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(m + 1), 0.0f);
    for (std::int32_t k = 1; k <= n; ++k) {
        std::int32_t icol = 0, irow = 0;
        float gridvalue = 0;
        locate_sample_in_vpmg_model(model, xs + (k - 0.5) * b * s, ys - (k - 0.5) * a * s, icol, irow, gridvalue);
        if (icol < 1) continue;
        for (std::int32_t i = 1; i <= m; ++i) {
            std::int32_t layer = 0, unit = 0, cell = 0;
            float value = 0;
            // Values are taken at the middle of each level: with ze 200, s 50 and t 5 the levels
            // are 10 apart and the first two lie at 195 and 185.
            sample_vpmg_model(model, ze - (i - 0.5) * s / t, icol, irow, layer, unit, cell, value);
            model.section(k, i) = value;
        }
    }
}

// Writes the mesh and the values on it, one section for each row of cells. The model is not const
// because its section is used as working space and afterwards holds the last row. ierr is 0 only
// after both files are committed; a declined overwrite leaves -1, like an error.
void save_vpmg_as_ubc_model(VPmgModel& model, const std::string& fname, std::int32_t& ierr) {
    ierr = -1;
    try {
        if (!ask_overwrite(fname)) return;
        const double c = model.ubc_cell_size;
        if (!(c > 0)) throw std::domain_error("the model has no cell size");
        // The mesh covers the whole model: round(span / cell) cells on each axis.
        const double nxd = std::nearbyint((model.gxmax - model.gxmin) / c);
        const double nyd = std::nearbyint((model.gymax - model.gymin) / c);
        const double dz = c / kLevelsPerCell;
        const double nzd = std::nearbyint((model.ubc_top_elevation - model.ubc_bottom_elevation) / dz);
        // Tested in doubles, so the product cannot overflow an integer. The negated form also
        // refuses NaN spans, and the upper limit refuses infinite ones.
        if (!(nxd >= 1 && nyd >= 1 && nzd >= 1) || nxd * nyd * nzd > 4e9)
            throw std::length_error("the UBC mesh would have " + base::Format(nxd, "0") + " x " +
                                    base::Format(nyd, "0") + " x " + base::Format(nzd, "0") + " cells");
        const auto nx = static_cast<std::int32_t>(nxd), ny = static_cast<std::int32_t>(nyd),
                   nz = static_cast<std::int32_t>(nzd);
        const std::size_t dot = fname.rfind('.');
        const std::string mesh_name =
            dot == std::string::npos ? base::Trim(fname) + ".msh" : fname.substr(0, dot + 1) + "msh";
        const std::string extension = base::UCase(dot == std::string::npos ? std::string() : fname.substr(dot + 1));
        // The extension, in either case, selects the scale and the value for air: CON and DEN
        // write values unchanged, all others divide by 1000, so 2500 becomes 2.5.
        double divisor = 1000.0;
        float air = -1.0f;
        if (extension == "CON") {
            divisor = 1.0;
            air = 1e-8f;
        } else if (extension == "DEN") {
            divisor = 1.0;
            air = -100.0f;
        }

        base::AtomicFile mesh_file(mesh_name);
        // The origin is the corner at the lowest x and y and the top elevation, as the UBC mesh
        // counts its levels downwards. Each axis is then given in the short form count*size.
        mesh_file.stream() << base::Format(nx, "0") << ' ' << base::Format(ny, "0") << ' ' << base::Format(nz, "0")
                           << "\r\n"
                           << base::CStr(model.gxmin) << ' ' << base::CStr(model.gymin) << ' '
                           << base::CStr(model.ubc_top_elevation) << "\r\n"
                           << base::Format(nx, "0") << '*' << base::Format(c, "0.0000") << "\r\n"
                           << base::Format(ny, "0") << '*' << base::Format(c, "0.0000") << "\r\n"
                           << base::Format(nz, "0") << '*' << base::Format(dz, "0.0000") << "\r\n";

        base::AtomicFile model_file(fname);
        std::ostream& stream = model_file.stream();
        // Lines are made in one buffer and written a megabyte at a time; a line is
        // a value's text, a blank and the line end.
        constexpr std::size_t kFlushBytes = 1 << 20;
        // The fill is tested before a line is added, so the last line may start just below the
        // limit; the extra room holds that one line.
        std::vector<char> buffer(kFlushBytes + base::Exponent5Texts::kRoom + 3);
        char* const begin = buffer.data();
        char* p = begin;
        base::Exponent5Texts texts;
        for (std::int32_t j = 1; j <= ny; ++j) {
            // Direction (0, 1) runs the section along x through the middle of row j. With step c
            // and kLevelsPerCell levels to a step, its samples fall on the centres of the mesh
            // cells.
            generate_vpmg_section(model, model.gxmin, model.gymin + (j - 0.5) * c, nx, nz, c, 0, 1,
                                  model.ubc_top_elevation, kLevelsPerCell);
            // The UBC order is required here: levels change fastest, from the top down, then x,
            // then y. The file holds no coordinates, so another loop order would put values in the
            // wrong cells.
            for (std::int32_t k = 1; k <= nx; ++k) {
                for (std::int32_t i = 1; i <= nz; ++i) {
                    if (p >= begin + kFlushBytes) {
                        stream.write(begin, p - begin);
                        p = begin;
                    }
                    const float v = model.section(k, i);
                    // Air is tested on the raw sample, before scaling, as the marker divided by
                    // 1000 would no longer be recognised.
                    p = texts.put(p, v <= kAir ? air : static_cast<float>(v / divisor));
                    std::memcpy(p, " \r\n", 3);
                    p += 3;
                }
            }
        }
        // Writes what is left in the buffer since the last flush; it must come before the commit.
        stream.write(begin, p - begin);
        // The two files describe each other, so both are completed before either is committed.
        base::commit_together(mesh_file, model_file);
        ierr = 0;
        platform::ui().message_box(kWritten, platform::vbOKOnly, "");
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string(kWriteError) + "\r" + e.what(), platform::vbOKOnly, "");
    }
}

} // namespace vpmg
