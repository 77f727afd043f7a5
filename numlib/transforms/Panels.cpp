// Panel-wise variable-direction transforms (see Panels.h).
#include "numlib/transforms/Panels.h"
#include "numlib/transforms/SavedFiles.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "base/FileBytes.h"
#include "base/FortranFormat.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridproc/GRDVALD.h"
#include "numlib/transforms/FilterRecord.h"
#include "numlib/transforms/Fourn.h"
#include "numlib/transforms/SpectrumFiltering.h"

namespace transforms {

namespace {

using cf = std::complex<float>;
// Marks a cell without a value. Validity is tested against the higher kValidAbove instead of by
// equality, so a dummy that has been rounded is still recognised.
constexpr float kDummy = -1e32f;
constexpr float kValidAbove = -1e30f;

// A direction grid held whole, sampled through GRDVALD's array mode.
struct DirectionGrid {
    int32_t ne = 0, nv = 0, kx = 1;
    double de = 1, dv = 1, x0 = 0, y0 = 0;
    std::vector<float> values;
    // Header arrays that describe the grid to grdvald. at() passes pointers to them and to values,
    // so read() must have succeeded first.
    int32_t ih[gridfile::kIHeaderSize] = {};
    double rh[gridfile::kRHeaderSize] = {};

    // Loads header and values, then fills the two header arrays. It returns false for a file that
    // is too short or a geometry that cannot be used; the object is then not fit for at().
    bool read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes> bytes{};
        if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            return false;
        const gridfile::GeosoftHeader h = gridfile::decode_geosoft_header(bytes);
        ne = h.ne, nv = h.nv, kx = h.kx == 1 ? 1 : -2, de = h.de, dv = h.dv, x0 = h.x0, y0 = h.y0;
        // The product is formed in 64 bits and limited to 2^28 values, 1 GiB of floats, before
        // memory is taken for it. The negated comparisons also refuse NaN spacings.
        if (ne < 1 || nv < 1 || static_cast<int64_t>(ne) * nv > (int64_t{1} << 28) || !(de > 0) || !(dv > 0) ||
            !std::isfinite(x0) || !std::isfinite(y0))
            return false;
        values.resize(static_cast<std::size_t>(ne) * nv);
        if (!in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * 4)))
            return false;
        using gridfile::IH;
        using gridfile::RH;
        // The IH and RH indices count from 1, hence the - 1 throughout. The work window is set to
        // the whole grid.
        ih[IH::format_code - 1] = 2;
        ih[IH::storage_sense - 1] = kx;
        ih[IH::column_count - 1] = ih[IH::work_column_count - 1] = ne;
        ih[IH::row_count - 1] = ih[IH::work_row_count - 1] = nv;
        rh[RH::work_x_min - 1] = x0;
        // The limits are node positions, so n columns span n - 1 spacings: 5 columns at 100 from
        // x0 = 0 end at 400.
        rh[RH::work_x_max - 1] = x0 + (ne - 1) * de;
        rh[RH::work_y_min - 1] = y0;
        rh[RH::work_y_max - 1] = y0 + (nv - 1) * dv;
        rh[RH::work_x_spacing - 1] = de;
        rh[RH::work_y_spacing - 1] = dv;
        return true;
    }

    // The value at (x, y); a point outside the grid takes the nearest point inside.
    float at(double x, double y) const
    {
        x = std::clamp(x, x0, x0 + (ne - 1) * de);
        y = std::clamp(y, y0, y0 + (nv - 1) * dv);
        gridproc::PointGrid g;
        g.mode = 1;
        g.iheader = ih;
        g.rheader = rh;
        g.grid = values.data();
        float v = kDummy;
        gridproc::grdvald(g, 1, &x, &y, &v);
        return v;
    }
};

// One panel job, used in the order prepare, transform_panels, merge, write_grid. Panels lie on a
// regular net of evaluation points; each is the whole grid filtered with the directions at its
// point, and merge interpolates between them. The request, lattice and spectrum are held by
// reference and must outlive the object.
class PanelRun {
public:
    PanelRun(const PanelRequest& q, FftLattice& l, const std::vector<cf>& spectrum)
        : q_(q), l_(l), spectrum_(spectrum), stem_(output_stem(q.outgrid)) {}
    // Closes the scratch file on every way out, including the early returns of the callers when a
    // step fails.
    ~PanelRun()
    {
        if (scratch_)
            std::fclose(scratch_);
    }

    // Directions, lattice, drawing and the input's rows. The log names the grids with `incl`, `decl`.
    int32_t prepare(const char* incl_label, const char* decl_label)
    {
        const std::string incl = stem_ + "_incl.grd", decl = stem_ + "_decl.grd";
        log_line(incl_label + incl);
        if (!inclination_.read(incl))
            return kPanelDirectionGrid;
        log_line(decl_label + decl);
        if (!declination_.read(decl))
            return kPanelDirectionGrid;
        const double xmin = q_.xylim[0], xmax = q_.xylim[1], ymin = q_.xylim[2], ymax = q_.xylim[3];
        xc_ = (xmin + xmax) / 2, yc_ = (ymin + ymax) / 2;
        const float p5 = filter_record().p(5);
        // From 3 on, p(5) is the wanted number of X panels, made odd so that one lies on the
        // centre: 7 and 8 both give nhx_ = 3, or 7 panels. The Y count follows from the X spacing
        // to make panels roughly square: a 6000 by 4000 area has wx_ = 1000, nhy_ = 2 and 5 rows.
        if (p5 >= 3.0f) {
            nhx_ = std::max(static_cast<int32_t>((p5 - 1.0f) * 0.5f), 1);
            wx_ = (xmax - xmin) / nhx_ * 0.5;
            nhy_ = wx_ > 0 ? std::max(static_cast<int32_t>(std::min((ymax - ymin) / wx_ * 0.5, 99.0)), 1) : 1;
        } else {
            // Otherwise the half counts are a tenth of the declination grid's size, held between 1
            // and 9: 45 columns give 4, or 9 panels. The lower limit of 1 matters because merge
            // needs three panels each way.
            nhx_ = std::max(std::min(declination_.ne / 10, 9), 1);
            nhy_ = std::max(std::min(declination_.nv / 10, 9), 1);
        }
        // Final spacings, chosen so that the outermost evaluation points fall exactly on the data
        // limits: xc_ + nhx_ * wx_ is xmax.
        wx_ = (xmax - xmin) / nhx_ * 0.5;
        wy_ = (ymax - ymin) / nhy_ * 0.5;
        log_line("Total X panels: " + base::format_I(2 * nhx_ + 1, 6) + base::format_F(wx_, 14, 2));
        log_line("Total Y panels: " + base::format_I(2 * nhy_ + 1, 6) + base::format_F(wy_, 14, 2));
        // The drawing is committed only after it has been written in full; an exception on the way
        // becomes a status code.
        try {
            base::AtomicFile dxf(stem_ + "_panels.dxf");
            write_panels_dxf(dxf.stream(), q_.xylim, xc_, yc_, nhx_, nhy_, wx_, wy_);
            dxf.commit();
        } catch (const std::exception&) {
            return kPanelOutput;
        }
        // The input's rows, from the north.
        const int64_t nx = l_.nx, ny = l_.ny;
        input_.resize(static_cast<std::size_t>(nx * ny));
        // yk counts rows from the south while input_ starts in the north, so yk = ny goes to the
        // front of the array. GRID_ELEMENT_POSITION accounts for the storage sense of the file.
        for (int64_t yk = 1; yk <= ny; ++yk) {
            const int64_t pos = gridfile::GRID_ELEMENT_POSITION(q_.sense, 512, 4, static_cast<int32_t>(nx),
                                                                static_cast<int32_t>(ny), static_cast<int32_t>(yk), 1);
            if (!gridfile::read_bytes_at(q_.inunit, pos, input_.data() + static_cast<std::size_t>((ny - yk) * nx),
                                         static_cast<std::size_t>(nx) * 4))
                return kPanelInput;
        }
        scratch_ = gridfile::open_anonymous_temp_file("~panels");
        return scratch_ ? 0 : kPanelScratch;
    }

    // Every panel's transform by `filter` into the scratch file. `log_panel`
    // writes the panel's log lines.
    int32_t transform_panels(int32_t filter, bool log_panels, bool components_log)
    {
        // The filter record is shared, and the kernels read the directions from it. p(1) to p(4)
        // and whatever direction_cosines sets stay at the last panel's values afterwards; only
        // power_spectrum_on is put back.
        TrsParameterBlock& r = filter_record();
        const bool power = r.power_spectrum_on;
        r.power_spectrum_on = false;  // one spectrum per panel: no power file
        const int32_t n1 = static_cast<int32_t>(l_.nxfft), n2 = static_cast<int32_t>(l_.nyfft);
        const int64_t nx = l_.nx, ny = l_.ny;
        std::vector<float> grid(static_cast<std::size_t>(nx * ny));
        int32_t status = 0;
        for (int32_t iy = -nhy_; iy <= nhy_ && status == 0; ++iy)
            for (int32_t ix = -nhx_; ix <= nhx_ && status == 0; ++ix) {
                // The evaluation point of this panel. Points on the edge of the data may lie
                // outside a direction grid, where at() takes the nearest point inside.
                const double x = xc_ + ix * wx_, y = yc_ + iy * wy_;
                const float inc = inclination_.at(x, y), dec = declination_.at(x, y);
                if (log_panels) {
                    const std::string indices = base::format_I(ix, 2) + " " + base::format_I(iy, 2);
                    if (components_log) {
                        log_line("eval panel grid: " + panel_grid_name(stem_, ix, iy));
                        log_line("Incl,Decl: " + indices + base::format_F(x, 10, 1) + base::format_F(y, 10, 1) +
                                 base::format_F(inc, 9, 2) + base::format_F(dec, 9, 2));
                    } else {
                        log_line("eval grid: " + panel_grid_name(stem_, ix, iy));
                        log_line("Incl,Decl: " + indices + base::format_F(inc, 9, 2) + base::format_F(dec, 9, 2));
                    }
                }
                // Field and magnetisation receive the same angles. direction_cosines must follow,
                // because the kernels use the direction vectors of the record as well as the
                // angles.
                r.p(1) = dec, r.p(2) = inc, r.p(3) = dec, r.p(4) = inc;
                direction_cosines(r);
                // components_log does more than choose the log's wording: it also sets the high
                // cut from the request for each panel.
                if (components_log)
                    r.hf_cutoff = q_.hfcut;
                // The filter and the inverse transform both work in place, so each panel has to
                // start from a fresh copy of the unfiltered spectrum.
                l_.data = spectrum_;
                fft_grid_transform(1, n1, n2, n1, filter, l_.data.data());
                fft2(l_.data.data(), n1, n2, -1);
                // Cuts the nx by ny data window out of the padded lattice, whose indices count
                // from 1. The imaginary part is dropped.
                for (int64_t row = 1; row <= ny; ++row)
                    for (int64_t c = 1; c <= nx; ++c)
                        grid[static_cast<std::size_t>((row - 1) * nx + c - 1)] = l_.at(l_.orgy + row, l_.orgx + c).real();
                if (!write_panel(ix, iy, grid))
                    status = kPanelScratch;
            }
        // The loops end through status instead of returning, so this line is reached after a
        // failed write too.
        r.power_spectrum_on = power;
        return status;
    }

    // The merge of the panels into `out` (nx x ny from the north).
    int32_t merge(std::vector<float>& out)
    {
        const int64_t nx = l_.nx, ny = l_.ny;
        // Every cell starts as a dummy, and those whose input has no value are left that way.
        out.assign(static_cast<std::size_t>(nx * ny), kDummy);
        const int32_t columns = 2 * nhx_ + 1;
        // Holds one grid row from all panels of three panel rows, so whole panels are never in
        // memory together. For nhx_ = 4 and nx = 1000 that is 27 rows of 1000 floats, 108000
        // bytes.
        std::vector<float> rows(static_cast<std::size_t>(3 * columns * nx));
        std::vector<double> wxs(static_cast<std::size_t>(3 * nx));
        std::vector<int32_t> ixs(static_cast<std::size_t>(nx));
        // The x stencils and weights of the columns (the same for every row).
        for (int64_t c = 1; c <= nx; ++c) {
            const float xs = static_cast<float>(q_.xylim[0] + (c - 1) * q_.dx);
            int32_t ix;
            double fx;
            stencil(xs, xc_, wx_, nhx_, ix, fx);
            ixs[static_cast<std::size_t>(c - 1)] = ix;
            weights(fx, &wxs[static_cast<std::size_t>(3 * (c - 1))]);
        }
        for (int64_t r = 1; r <= ny; ++r) {
            // r counts from the north, like the arrays, but the coordinate is measured from ymin,
            // which needs the row number from the south.
            const int64_t yk = ny - r + 1;
            const float ys = static_cast<float>(q_.xylim[2] + (yk - 1) * q_.dy);
            int32_t iy;
            double fy, wy[3];
            stencil(ys, yc_, wy_, nhy_, iy, fy);
            weights(fy, wy);
            // stencil keeps |iy| at nhy_ - 1 or less, so iy + jy always names an existing panel
            // row. The buffer is ordered by panel row, then panel column, then grid column, and
            // the sum below relies on that.
            for (int jy = -1; jy <= 1; ++jy)
                for (int32_t ix = -nhx_; ix <= nhx_; ++ix)
                    if (!read_panel_row(ix, iy + jy, r,
                                        rows.data() + static_cast<std::size_t>(((jy + 1) * columns + ix + nhx_) * nx)))
                        return kPanelScratch;
            const float* in = input_.data() + static_cast<std::size_t>((r - 1) * nx);
            float* o = out.data() + static_cast<std::size_t>((r - 1) * nx);
            for (int64_t c = 1; c <= nx; ++c) {
                // Written as a negation so that a NaN input is skipped along with the dummies.
                if (!(in[c - 1] > kValidAbove))
                    continue;
                const int32_t ix = ixs[static_cast<std::size_t>(c - 1)];
                const double* wx = &wxs[static_cast<std::size_t>(3 * (c - 1))];
                double s = 0.0;
                // Product of the two one-dimensional weights over nine panels. The weights of each
                // direction sum to 1, so where the panels agree their common value is reproduced.
                for (int jy = -1; jy <= 1; ++jy)
                    for (int jx = -1; jx <= 1; ++jx)
                        s += wy[jy + 1] * wx[jx + 1] *
                             rows[static_cast<std::size_t>(((jy + 1) * columns + ix + jx + nhx_) * nx + c - 1)];
                o[c - 1] = static_cast<float>(s);
            }
        }
        return 0;
    }

    // Writes a grid (rows from the north) in the input's storage sense, complete or not at all.
    bool write_grid(const std::string& name, const std::vector<float>& grid) const
    {
        gridfile::GeosoftHeader h;
        h.ne = static_cast<int32_t>(l_.nx);
        h.nv = static_cast<int32_t>(l_.ny);
        // Sense 1 stores the southern row first and anything else is written as -2, northern row
        // first. For sense 1 and 100 rows, the loop below writes row 100 of the array first.
        h.kx = q_.sense == 1 ? 1 : -2;
        h.x0 = q_.xylim[0];
        h.y0 = q_.xylim[2];
        h.de = q_.dx;
        h.dv = q_.dy;
        // The statistics in the header are left at zero; they are not computed from the grid.
        h.zmin = h.zmax = h.zmed = h.zmean = 0.0f;
        try {
            base::AtomicFile file(name);
            const auto bytes = gridfile::geosoft_header_bytes(h);
            file.stream().write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            for (int64_t k = 1; k <= l_.ny; ++k) {
                const int64_t r = h.kx == 1 ? l_.ny - k + 1 : k;  // stored row k from the north
                file.stream().write(reinterpret_cast<const char*>(grid.data() + static_cast<std::size_t>((r - 1) * l_.nx)),
                                    static_cast<std::streamsize>(l_.nx * 4));
            }
            file.commit();
        } catch (const std::exception&) {
            log_line("The output grid could not be written: " + name);
            return false;
        }
        return true;
    }

    const std::string& stem() const { return stem_; }

private:
    // Picks the middle panel i of the three used and the offset f from it in panel spacings.
    // Unclamped, i is the next panel away from the centre: t = 1.3 gives i = 2 and f = -0.7.
    // Clamping to nh - 1 keeps both neighbours in range: for nh = 4, t = 3.6 gives i = 3 and f =
    // 0.6. With nh = 1, i is always 0.
    static void stencil(float v, double centre, double spacing, int32_t nh, int32_t& i, double& f)
    {
        const double t = (static_cast<double>(v) - centre) / spacing;
        i = t >= 0.0 ? static_cast<int32_t>(t + 1.0) : static_cast<int32_t>(t - 1.0);
        if (i >= nh)
            i = nh - 1;
        else if (i <= -nh)
            i = -nh + 1;
        f = t - i;
    }

    // Quadratic Lagrange weights for nodes at -1, 0 and 1. t = 0.5 gives -0.125, 0.75 and 0.375,
    // which sum to 1; at a node that panel alone counts. Since weights can be negative, the result
    // may go slightly beyond the panels' own range.
    static void weights(double t, double* w)
    {
        w[0] = -0.5 * t * (1.0 - t);
        w[1] = (1.0 - t) * (1.0 + t);
        w[2] = 0.5 * t * (1.0 + t);
    }

    // Byte offset of a panel in the scratch file: equal slots, panel row by panel row. With nhx_ =
    // nhy_ = 1 the central panel has index 4. Writing and reading both rely on this layout, and
    // the 64-bit index keeps large products from overflowing.
    int64_t panel_offset(int32_t ix, int32_t iy) const
    {
        const int64_t index = static_cast<int64_t>(iy + nhy_) * (2 * nhx_ + 1) + (ix + nhx_);
        return index * l_.nx * l_.ny * 4;
    }

    bool write_panel(int32_t ix, int32_t iy, const std::vector<float>& grid)
    {
        const int fd = ::fileno(scratch_);
        const char* p = reinterpret_cast<const char*>(grid.data());
        std::size_t left = grid.size() * 4;
        int64_t at = panel_offset(ix, iy);
        // pwrite may store fewer bytes than asked, so the rest is written from where it stopped.
        // Offsets are explicit and the FILE's own buffer is bypassed, so this stream must not be
        // used through stdio as well.
        while (left > 0) {
            const ssize_t n = ::pwrite(fd, p, left, at);
            if (n <= 0)
                return false;
            p += n, left -= static_cast<std::size_t>(n), at += n;
        }
        return true;
    }

    bool read_panel_row(int32_t ix, int32_t iy, int64_t r, float* out) const
    {
        const int fd = ::fileno(scratch_);
        char* p = reinterpret_cast<char*>(out);
        std::size_t left = static_cast<std::size_t>(l_.nx) * 4;
        // r counts from 1 within the panel, in the same order as the grid given to write_panel.
        int64_t at = panel_offset(ix, iy) + (r - 1) * l_.nx * 4;
        while (left > 0) {
            const ssize_t n = ::pread(fd, p, left, at);
            // Reaching the end of the file counts as a failure too, so a row is either complete or
            // refused.
            if (n <= 0)
                return false;
            p += n, left -= static_cast<std::size_t>(n), at += n;
        }
        return true;
    }

    const PanelRequest& q_;
    FftLattice& l_;
    // The unfiltered spectrum, from which every panel starts; it is never changed here, unlike the
    // lattice.
    const std::vector<cf>& spectrum_;
    std::string stem_;
    DirectionGrid inclination_, declination_;
    // Panels on each side of the central one; the full counts are 2 nhx_ + 1 and 2 nhy_ + 1.
    int32_t nhx_ = 1, nhy_ = 1;
    double xc_ = 0, yc_ = 0, wx_ = 1, wy_ = 1;
    // After loading, the input serves only as a mask: merge looks at which cells hold a value,
    // while the values to be filtered come from the spectrum.
    std::vector<float> input_;
    std::FILE* scratch_ = nullptr;
};

// Three characters for any index: 0 is 000, -3 is M03, 12 is P12. The buffer holds two digits, and
// a magnitude past 99 is shown as stars.
std::string index_part(int32_t k)
{
    if (k == 0)
        return "000";
    const int32_t m = k < 0 ? -k : k;
    char digits[8];
    if (m > 99)
        std::snprintf(digits, sizeof digits, "**");
    else
        std::snprintf(digits, sizeof digits, "%02d", m);
    return std::string(k < 0 ? "M" : "P") + digits;
}

} // namespace

// For example, the stem a with ix = -1 and iy = 2 gives a_DM01IP02.grd. In this run the name only
// labels a panel in the log, since the panel itself goes to the scratch file.
std::string panel_grid_name(const std::string& stem, int32_t ix, int32_t iy)
{
    return stem + "_D" + index_part(ix) + "I" + index_part(iy) + ".grd";
}

void write_panels_dxf(std::ostream& out, const double* xylim, double xc, double yc, int32_t nhx, int32_t nhy,
                      double wx, double wy)
{
    auto line = [&](const std::string& s) { out << s << '\n'; };
    auto coord = [&](double v) { line(base::format_F(v, 10, 1)); };
    // DXF consists of pairs of lines, a group code and then its value, so the order of these calls
    // is the format. The comma operator guarantees that they run from left to right.
    line("  0"), line("SECTION"), line("  2"), line("HEADER");
    line("  9"), line("$EXTMIN"), line(" 10"), coord(xylim[0]), line(" 20"), coord(xylim[2]);
    line("  9"), line("$EXTMAX"), line(" 10"), coord(xylim[1]), line(" 20"), coord(xylim[3]);
    line("  0"), line("ENDSEC");
    line("  0"), line("SECTION"), line("  2"), line("ENTITIES");
    // A column or row number in two digits; one past 99 does not fit and is "**".
    auto two = [](int32_t v) {
        if (v > 99)
            return std::string("**");
        char s[16];
        std::snprintf(s, sizeof s, "%02d", v);
        return std::string(s);
    };
    for (int32_t iy = -nhy; iy <= nhy; ++iy)
        for (int32_t ix = -nhx; ix <= nhx; ++ix) {
            const std::string name = "Panel_" + two(ix + nhx + 1) + "_" + two(iy + nhy + 1) + " ";
            // The rectangle is centred on the evaluation point, so the outermost panels reach half
            // a spacing beyond the data limits: for ix = -nhx, x0 is xylim[0] - 0.5 wx.
            const double x0 = (ix + nhx - 0.5) * wx + xylim[0], x1 = x0 + wx;
            const double y0 = (iy + nhy - 0.5) * wy + xylim[2], y1 = y0 + wy;
            line("  0"), line("POLYLINE"), line("  8"), line(name), line(" 66"), line("  1");
            // The first corner is repeated as a fifth vertex to close the outline.
            const double vx[5] = {x0, x1, x1, x0, x0}, vy[5] = {y0, y0, y1, y1, y0};
            for (int k = 0; k < 5; ++k) {
                line("  0"), line("VERTEX"), line("  8"), line(name);
                line(" 10"), coord(vx[k]), line(" 20"), coord(vy[k]);
            }
            line("  0"), line("SEQEND"), line("  8"), line(name);
        }
    // The evaluation points go in a second pass on a layer of their own, separate from the
    // outlines, which each have a layer named after the panel.
    for (int32_t iy = -nhy; iy <= nhy; ++iy)
        for (int32_t ix = -nhx; ix <= nhx; ++ix) {
            line("  0"), line("POINT"), line("  8"), line("Eval_points");
            line(" 10"), coord(xc + ix * wx), line(" 20"), coord(yc + iy * wy);
        }
    line("  0"), line("ENDSEC"), line("  0"), line("EOF");
}

// Filters all panels with kernel 201 and merges them into the one output grid. The first step that
// fails ends the run with its status. Afterwards the lattice holds the last panel, not the
// caller's data.
int32_t trs_panel_rtp(const PanelRequest& req, FftLattice& lattice, const std::vector<cf>& spectrum)
{
    PanelRun run(req, lattice, spectrum);
    if (const int32_t st = run.prepare("incl grid: ", "decl grid: "); st != 0)
        return st;
    if (const int32_t st = run.transform_panels(201, true, false); st != 0)
        return st;
    std::vector<float> out;
    if (const int32_t st = run.merge(out); st != 0)
        return st;
    return run.write_grid(req.outgrid, out) ? 0 : kPanelOutput;
}

int32_t trs_panel_components(const PanelRequest& req, FftLattice& lattice, const std::vector<cf>& spectrum)
{
    PanelRun run(req, lattice, spectrum);
    if (const int32_t st = run.prepare("Inclination grid: ", "Declination grid: "); st != 0)
        return st;
    std::vector<float> components[3];
    double means[3] = {};
    const char* const suffixes[3] = {"_Tx.grd", "_Ty.grd", "_Tz.grd"};
    // Each component is a full pass over the panels. All passes reuse the same slots of the
    // scratch file, so a component must be merged before the next one is transformed. Panels are
    // logged in the first pass only, as their positions and angles do not change.
    for (int k = 0; k < 3; ++k) {
        if (const int32_t st = run.transform_panels(312 + k, k == 0, true); st != 0)
            return st;
        if (const int32_t st = run.merge(components[k]); st != 0)
            return st;
        // Mean over the cells that hold a value; dummies would swamp the sum. A component without
        // valid cells gets a mean of 0.
        double sum = 0.0;
        int64_t count = 0;
        for (float v : components[k])
            if (v > kValidAbove) {
                sum += v;
                ++count;
            }
        means[k] = count > 0 ? sum / static_cast<double>(count) : 0.0;
        if (!run.write_grid(run.stem() + suffixes[k], components[k]))
            return kPanelOutput;
    }
    // The output is the length of the vector of the three components after their means are
    // removed: deviations of 3, 4 and 12 give 13. A cell missing in any component stays a dummy.
    std::vector<float> out(components[0].size(), kDummy);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const float a = components[0][n], b = components[1][n], c = components[2][n];
        if (a > kValidAbove && b > kValidAbove && c > kValidAbove) {
            const double x = a - means[0], y = b - means[1], z = c - means[2];
            out[n] = static_cast<float>(std::sqrt(x * x + y * y + z * z));
        }
    }
    return run.write_grid(req.outgrid, out) ? 0 : kPanelOutput;
}

} // namespace transforms
