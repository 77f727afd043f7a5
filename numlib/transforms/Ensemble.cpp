// The derivative ensemble (see Ensemble.h).
#include "numlib/transforms/Ensemble.h"
#include "numlib/transforms/SavedFiles.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "base/FileBytes.h"
#include "base/FortranFormat.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/transforms/FilterRecord.h"
#include "numlib/transforms/LargeBuffer.h"
#include "numlib/transforms/Fourn.h"
#include "numlib/transforms/SpectrumFiltering.h"

namespace transforms {

namespace {

using cf = std::complex<float>;

// The suffix is appended to the output stem, the title goes to the log, and the tag is put in the
// filter record before the item is computed.
struct Item {
    const char* suffix;
    const char* title;
    const char* tag;
};

// The index is at once the bit in the option word, the item number in make_item and, for
// single-filter items, the component number in component_filter. Reordering entries would pair
// files with the wrong results.
const Item kItems[25] = {
    {"_detrend.grd", "", ""},
    {"_dx.grd", "Horizontal X gradient", "HGx"},
    {"_dy.grd", "Horizontal Y gradient", "HGy"},
    {"_dz.grd", "Vertical gradient", "VG"},
    {"_dzdx.grd", "Horizontal X gradient of VG", "dxVG"},
    {"_dzdy.grd", "Horizontal Y gradient of VG", "dyVG"},
    {"_d2dx.grd", "Second Horizontal X gradient", "d2dx"},
    {"_d2dy.grd", "Second Horizontal Y gradient", "d2dy"},
    {"_d2dz.grd", "Second Vertical gradient", "d2dz"},
    {"_dxdy.grd", "Horizontal XY gradient", "dxdy"},
    {"_grad.grd", "Gradient", "GRAD"},
    {"_del.grd", "Del^2", "Del^2"},
    {"_VI.grd", "Vertical Integral", "VI"},
    {"_VIdx.grd", "Horizontal X gradient of VI", "VIdx"},
    {"_VIdy.grd", "Horizontal Y gradient of VI", "VIdy"},
    {"_VIdz.grd", "Vertical gradient of VI", "VIdz"},
    {"_VI2.grd", "Second Vertical Integral", "VI2"},
    {"_AS.grd", "Total gradient", "AS"},
    {"_ASVI.grd", "Vertical integral of Total gradient", "ASVI"},
    {"_VIAS.grd", "Total gradient of Vertical integral", "VIAS"},
    {"_RTP.grd", "Reduction to the Pole", "RTP"},
    {"_Tx.grd", "Tx", "Tx"},
    {"_Ty.grd", "Ty", "Ty"},
    {"_Tz.grd", "Tz", "Tz"},
    {"_VRMI.grd", "VRMI", "VRMI"},
};

// TRS_COMPONENT_FILTER: the record's settings for one component.
void component_filter(int component, const EnsembleRequest& q)
{
    // The record is shared, and a case sets only some of its fields. Whatever it leaves alone
    // keeps the value of an earlier component, so a new case must set each field its filter reads.
    TrsParameterBlock& r = filter_record();
    // The order is stored twice, as an integer option and as the float P1.
    auto order = [&](int n) {
        r.options[0] = n;
        r.p(1) = static_cast<float>(n);
    };
    // Exact 0 and 1 replace computed cosines, since the cosine of 90 degrees in floating point is
    // not quite zero. Only 90.0 selects the x direction; any other azimuth is treated as 0.
    auto direction = [&](double azimuth) {
        r.p(2) = static_cast<float>(azimuth);
        r.direction_cos = azimuth == 90.0 ? 0.0 : 1.0;
        r.direction_sin = azimuth == 90.0 ? 1.0 : 0.0;
    };
    auto cuts = [&](float hf, float lf) {
        r.hf_cutoff = hf;
        r.lf_cutoff = lf;
    };
    // Fills P1, P2 and P3, P4 with the same pair of angles, then calls direction_cosines, which
    // takes the record and so must come last.
    auto field = [&]() {
        r.options[1] = q.iopt[1];
        r.p(1) = q.params[0];
        r.p(2) = q.params[1];
        r.p(3) = q.params[0];
        r.p(4) = q.params[1];
        direction_cosines(r);
    };
    // Components 13-15 run with the settings of 1-3.
    const int c = component >= 13 && component <= 15 ? component - 12 : component;
    switch (c) {
    // In the cases below, the derivatives take the high cut, the integrals and 21 to 23 take the
    // low cut, and 20 takes neither. Setting both cutoffs each time stops one component's cut from
    // reaching the next.
    case 1: r.filter_index = 204, order(1), direction(90.0), cuts(q.hfcut, 0.0f); break;
    case 2: r.filter_index = 204, order(1), direction(0.0), cuts(q.hfcut, 0.0f); break;
    case 3: r.filter_index = 102, order(1), cuts(q.hfcut, 0.0f); break;
    case 4: r.filter_index = 206, order(1), direction(90.0), cuts(q.hfcut, 0.0f); break;
    case 5: r.filter_index = 207, order(1), direction(0.0), cuts(q.hfcut, 0.0f); break;
    case 6: r.filter_index = 204, order(2), direction(90.0), cuts(q.hfcut, 0.0f); break;
    case 7: r.filter_index = 204, order(2), direction(0.0), cuts(q.hfcut, 0.0f); break;
    case 8: r.filter_index = 102, order(2), cuts(q.hfcut, 0.0f); break;
    case 9: r.filter_index = 208, r.p(1) = 1.0f, cuts(q.hfcut, 0.0f); break;
    case 12: r.filter_index = 111, order(1), cuts(0.0f, q.lfcut); break;
    case 16: r.filter_index = 111, order(2), cuts(0.0f, q.lfcut); break;
    case 20: r.filter_index = 201, field(), cuts(0.0f, 0.0f); break;
    case 21: r.filter_index = 312, field(), cuts(0.0f, q.lfcut); break;
    case 22: r.filter_index = 313, field(), cuts(0.0f, q.lfcut); break;
    case 23: r.filter_index = 314, field(), cuts(0.0f, q.lfcut); break;
    // The combined items 10, 11, 17, 18, 19 and 24 have no settings here; make_item builds them
    // from other components.
    default: break;
    }
}

// The ensemble works on half spectra (Fourn.h): the input's, the vertical
// integral's and the layer's, each filtered into one work buffer and
// transformed back there in place, its real values in rows of nxfft + 2.
class Ensemble {
public:
    // half_ is computed from n1_ and n2_, which therefore must stay declared before it. A lattice
    // of 1024 x 512 gives 513 * 512 = 262656 complex values.
    Ensemble(const EnsembleRequest& q, FftLattice& l)
        : q_(q), l_(l), n1_(static_cast<int32_t>(l.nxfft)), n2_(static_cast<int32_t>(l.nyfft)),
          half_(static_cast<std::size_t>(n1_ / 2 + 1) * static_cast<std::size_t>(n2_))
    {
        // The lattice's own storage keeps the input's half spectrum.
        if (!l_.half)
            compress_to_half(l_.data.data(), n1_, n2_);
        // Points into the lattice instead of copying it. Each pass copies from here into work_, so
        // the input spectrum stays intact for the next item.
        spectrum_ = l_.half ? l_.half_data.data() : l_.data.data();
        work_.resize(half_);
    }

    int32_t run()
    {
        // Must come first, because write_grid blanks cells by valid_ and the copy is written from
        // input_.
        if (!read_validity())
            return kEnsembleInputFailed;
        const int32_t word = filter_record().o(3);
        bool want[25] = {};
        // Bit b of the word selects item b: 11 = 1 + 2 + 8 selects items 0, 1 and 3. A zero or
        // negative word selects nothing.
        for (int b = 0, w = word; b < 25 && w > 0; ++b, w /= 2)
            want[b] = w % 2 == 1;
        // The layer filter is wanted only by items 21 to 24, and only for a positive third
        // parameter; otherwise they work from the input spectrum directly.
        need_layer_ = (want[21] || want[22] || want[23] || want[24]) && q_.params[2] > 0.0f;
        if (want[0] && !write_copy())
            return kEnsembleOutputFailed;
        // Ascending order lets the combined items reuse components already made, as 17 does with 1
        // to 3. The first failed write ends the run, and files written before it remain.
        for (int item = 1; item <= 24; ++item) {
            if (!want[item])
                continue;
            filter_record().filter_tag = kItems[item].tag;
            make_item(item);
            if (!write_item(item))
                return kEnsembleOutputFailed;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        log_line(" ");
        return 0;
    }

private:
    const cf* spectrum() const { return spectrum_; }

    // The real value of lattice node (row, col), 1-based, after a transform back.
    float& value(int64_t row, int64_t col)
    {
        // Each row takes nxfft + 2 floats, the last two being padding of the in-place transform.
        // With nxfft = 8, node (2, 1) is at index 10.
        return reinterpret_cast<float*>(work_.data())[(row - 1) * (n1_ + 2) + col - 1];
    }

    // One component pass: the component's filter on a half spectrum, back to space.
    void pass(int component, const cf* source, int32_t inorm, LargeVector<cf>* save = nullptr)
    {
        // Leaves the component's real values in work_, replacing whatever was there. In each chain
        // of filters between a forward and an inverse transform, exactly one call passes inorm 1
        // and any other passes 0.
        component_filter(component, q_);
        std::copy(source, source + half_, work_.begin());
        filter_half_spectrum(inorm, n1_, n2_, filter_record().filter_index, work_.data());
        // The copy has to be taken here, because the inverse transform overwrites the spectrum in
        // place.
        if (save)
            *save = work_;
        fft2_half_inverse(work_.data(), n1_, n2_);
    }

    // Stores only the padded window, not the whole lattice, from what work_ holds now. It must
    // therefore run before the next pass; a component already stored is left as it is.
    void keep(int component)
    {
        if (kept_.count(component))
            return;
        LargeVector<float>& w = kept_[component];
        w.resize(static_cast<std::size_t>(l_.nxp * l_.nyp));
#pragma omp parallel for schedule(static)
        // Each thread fills its own rows of w, so the loop needs no locking.
        for (int64_t i = 1; i <= l_.nyp; ++i)
            for (int64_t j = 1; j <= l_.nxp; ++j)
                w[static_cast<std::size_t>((i - 1) * l_.nxp + j - 1)] = value(l_.offy + i, l_.offx + j);
    }

    // Fills vi_spectrum_ once. work_ receives the integral's real values only on the call that
    // does the pass; later calls leave it untouched, so callers may not count on its contents.
    void vertical_integral_pass()
    {
        if (vi_spectrum_.empty())
            pass(12, spectrum(), 1, &vi_spectrum_);
    }

    // Builds the layer's spectrum once, at the first of components 21 to 23, and does nothing when
    // no layer is wanted.
    void layer_spectrum()
    {
        if (!need_layer_ || !layer_.empty())
            return;
        TrsParameterBlock& r = filter_record();
        layer_.assign(spectrum(), spectrum() + half_);
        r.filter_index = 103;
        r.p(1) = 0.0f;
        // Converts the parameter to grid intervals: 200 with a cell of 50 gives 4. The component's
        // own pass sets P2 again, so this filtering has to be finished first.
        r.p(2) = static_cast<float>(q_.params[2] / r.cell_dx);
        filter_half_spectrum(0, n1_, n2_, 103, layer_.data());
    }

    // Computes a component into the work buffer (and keeps it) unless it is kept already.
    void obtain(int component)
    {
        // On this return work_ does not hold the component, so callers that combine components
        // read them from kept_.
        if (kept_.count(component))
            return;
        if (component >= 13 && component <= 15) {
            // The gradient settings are applied to the saved integral spectrum, so component 13 is
            // the x gradient of the vertical integral. Its inorm is 0 because the integral pass
            // already used 1.
            vertical_integral_pass();
            pass(component, vi_spectrum_.data(), 0);
        } else if (component >= 21 && component <= 23) {
            layer_spectrum();
            pass(component, need_layer_ ? layer_.data() : spectrum(), 1);
            // Reads the component from work_, so it must follow the pass directly. The stored
            // window still includes the mean, which is taken off later.
            field_mean(component);
        } else {
            pass(component, spectrum(), 1);
        }
        keep(component);
    }

    // Averages over the valid cells of the original grid alone, leaving out padding and dummies.
    // The sum is kept in double to limit rounding over many cells, and a grid with no valid cell
    // gets 0.
    void field_mean(int component)
    {
        double sum = 0.0;
        int64_t count = 0;
        for (int64_t r = 1; r <= l_.ny; ++r)
            for (int64_t i = 1; i <= l_.nx; ++i)
                if (valid_[static_cast<std::size_t>((r - 1) * l_.nx + i - 1)]) {
                    sum += value(l_.orgy + r, l_.orgx + i);
                    ++count;
                }
        means_[component] = count > 0 ? sum / static_cast<double>(count) : 0.0;
    }

    // On return work_ holds the item's real values at the nodes of the original grid, which is
    // where write_item reads them.
    void make_item(int item)
    {
        switch (item) {
        case 10: case 11: case 17: case 18: case 19: case 24: {
            // Picks the first of three consecutive components: 6 to 8 for item 11, 13 to 15 for
            // 19, 21 to 23 for 24, and 1 to 3 for 10, 17 and 18.
            const int first = item == 11 ? 6 : item == 19 ? 13 : item == 24 ? 21 : 1;
            for (int c = first; c < first + 3; ++c)
                obtain(c);
            // The references are taken after all three components exist. Entries of a std::map do
            // not move on insertion, so they would stay valid even if more were added.
            const LargeVector<float>&a = kept_[first], &b = kept_[first + 1], &c = kept_[first + 2];
            // Clears what the last pass left outside the padded window, which item 18 would
            // otherwise carry into its forward transform.
            std::fill(work_.begin(), work_.end(), cf(0.0f, 0.0f));
            const double m1 = means_[21], m2 = means_[22], m3 = means_[23];
            for (int64_t i = 1; i <= l_.nyp; ++i)
                for (int64_t j = 1; j <= l_.nxp; ++j) {
                    const std::size_t k = static_cast<std::size_t>((i - 1) * l_.nxp + j - 1);
                    float v;
                    if (item == 11) {
                        v = a[k] + b[k] + c[k];
                    } else if (item == 24) {
                        // The means come off before squaring, so the amplitude measures departures
                        // from them: departures of 3, 4 and 0 give 5.
                        const double x = a[k] - m1, y = b[k] - m2, z = c[k] - m3;
                        v = static_cast<float>(std::sqrt(x * x + y * y + z * z));
                    } else {
                        v = std::sqrt(a[k] * a[k] + b[k] * b[k] + c[k] * c[k]);
                    }
                    value(l_.offy + i, l_.offx + j) = v;
                }
            // The amplitude is not linear in the field, so its integral cannot come from the input
            // spectrum. The finished amplitude is transformed forward, filtered and transformed
            // back.
            if (item == 18) {
                fft2_half_forward(reinterpret_cast<float*>(work_.data()), n1_, n2_);
                TrsParameterBlock& r = filter_record();
                // These settings match those of component 12 in component_filter; a change to one
                // belongs in the other.
                r.filter_index = 111;
                r.options[0] = 1;
                r.p(1) = 1.0f;
                r.hf_cutoff = 0.0f;
                r.lf_cutoff = q_.lfcut;
                filter_half_spectrum(1, n1_, n2_, 111, work_.data());
                fft2_half_inverse(work_.data(), n1_, n2_);
            }
            break;
        }
        case 12:
            // The vertical-integral pass leaves its result in the work buffer.
            if (vi_spectrum_.empty()) {
                vertical_integral_pass();
            } else {
                // Works on a copy, since the in-place inverse would destroy the spectrum that
                // components 13 to 15 start from.
                work_ = vi_spectrum_;
                fft2_half_inverse(work_.data(), n1_, n2_);
            }
            break;
        case 13: case 14: case 15: case 21: case 22: case 23: {
            if (kept_.count(item)) {
                put_window(kept_[item]);
            } else {
                obtain(item);
            }
            break;
        }
        default:
            // Items 1 to 9, 16 and 20 arrive here, each a single filter on the input spectrum.
            pass(item, spectrum(), 1);
            // Only 1 to 3 and 6 to 8 are stored, because the combined items 10, 11, 17 and 18 use
            // them again. Keeping the others would cost memory for nothing.
            if (item <= 3 || (item >= 6 && item <= 8))
                keep(item);
            break;
        }
    }

    // Puts a stored window back at its lattice position, with zeros around it, so that write_item
    // can read it like a fresh result.
    void put_window(const LargeVector<float>& w)
    {
        std::fill(work_.begin(), work_.end(), cf(0.0f, 0.0f));
        for (int64_t i = 1; i <= l_.nyp; ++i)
            for (int64_t j = 1; j <= l_.nxp; ++j)
                value(l_.offy + i, l_.offx + j) = w[static_cast<std::size_t>((i - 1) * l_.nxp + j - 1)];
    }

    bool read_validity()
    {
        input_.assign(static_cast<std::size_t>(l_.nx * l_.ny), 0.0f);
        valid_.assign(input_.size(), 0);
        for (int64_t g = 1; g <= l_.ny; ++g) {
            // File rows are numbered from the south but stored here from the north: with 100 rows,
            // g = 1 fills the last one, index 99.
            float* row = input_.data() + static_cast<std::size_t>((l_.ny - g) * l_.nx);  // rows from the north
            const int64_t pos = gridfile::GRID_ELEMENT_POSITION(q_.sense, 512, 4, static_cast<int32_t>(l_.nx),
                                                                static_cast<int32_t>(l_.ny), static_cast<int32_t>(g), 1);
            if (!gridfile::read_bytes_at(q_.inunit, pos, row, static_cast<std::size_t>(l_.nx) * 4))
                return false;
        }
        // Values below -1e30 are dummies. A NaN fails the comparison as well and is marked
        // invalid.
        for (std::size_t k = 0; k < input_.size(); ++k)
            valid_[k] = input_[k] >= -1e30f;
        return true;
    }

    // The row order given here must agree with write_grid, which puts the southern row first. The
    // data range is left for write_grid to fill in.
    gridfile::GeosoftHeader header() const
    {
        gridfile::GeosoftHeader h;
        h.ne = static_cast<int32_t>(l_.nx);
        h.nv = static_cast<int32_t>(l_.ny);
        h.kx = gridfile::kSouthRowFirst;
        h.x0 = q_.xylim[0];
        h.y0 = q_.xylim[2];
        h.de = q_.dx;
        h.dv = q_.dy;
        return h;
    }

    // Writes rows from the south: value(r, i) for row r from the north, column i.
    template <typename Value>
    bool write_grid(const std::string& name, float& zmin, float& zmax, Value&& value)
    {
        // The limits start crossed over. With no valid cell they stay so, zmin above zmax, which
        // write_item recognises when it logs the range.
        float lo = 1e32f, hi = -1e32f;
        LargeVector<float>& all = rows_;  // one buffer for every grid written
        all.resize(static_cast<std::size_t>(l_.nx * l_.ny));
#pragma omp parallel for schedule(static) reduction(min : lo) reduction(max : hi)
        for (int64_t g = 1; g <= l_.ny; ++g) {
            // Output row g from the south is row r from the north, the numbering that valid_ and
            // the value callback use. The callback runs on several threads at once, so it may only
            // read shared data.
            const int64_t r = l_.ny - g + 1;
            float* out = all.data() + static_cast<std::size_t>((g - 1) * l_.nx);
            for (int64_t i = 1; i <= l_.nx; ++i) {
                float v = value(r, i);
                if (!valid_[static_cast<std::size_t>((r - 1) * l_.nx + i - 1)]) {
                    v = -1e32f;
                } else {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                out[i - 1] = v;
            }
        }
        zmin = lo, zmax = hi;
        gridfile::GeosoftHeader h = header();
        h.zmin = zmin;
        h.zmax = zmax;
        try {
            // commit is the last step, so an exception raised while opening or writing skips it
            // and ends in the false return.
            base::AtomicFile file(name);
            const auto bytes = gridfile::geosoft_header_bytes(h);
            file.stream().write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            file.stream().write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size() * 4));
            file.commit();
        } catch (const std::exception&) {
            log_line("The output grid could not be written: " + name);
            return false;
        }
        return true;
    }

    bool write_copy()
    {
        float zmin, zmax;
        // The copy keeps the input's values, dummies included.
        const std::string name = file_stem(q_.outgrid) + kItems[0].suffix;
        // input_ and the callback both count rows from the north, so no flip is needed here.
        return write_grid(name, zmin, zmax, [&](int64_t r, int64_t i) {
            return input_[static_cast<std::size_t>((r - 1) * l_.nx + i - 1)];
        });
    }

    bool write_item(int item)
    {
        // Items 21 to 23 are written with their mean removed. Item 24 needs nothing here, as
        // make_item took the means off its components.
        const double mean = (item >= 21 && item <= 23) ? means_[item] : 0.0;
        float zmin, zmax;
        const std::string name = file_stem(q_.outgrid) + kItems[item].suffix;
        if (!write_grid(name, zmin, zmax, [&](int64_t r, int64_t i) {
                // orgy and orgx locate the original grid in the lattice, unlike offy and offx,
                // which locate the larger padded window.
                const float v = value(l_.orgy + r, l_.orgx + i);
                return mean != 0.0 ? static_cast<float>(static_cast<double>(v) - mean) : v;
            }))
            return false;
        std::string title = kItems[item].title;
        title.resize(48, ' ');
        log_line(" ");
        log_line("Transform: " + title);
        // The stars stand both for a grid without valid cells and for a constant one, since
        // neither has zmax above zmin.
        if (zmax > zmin)
            log_line("Transformed data range : " + base::format_F(zmin, 12, 4) + base::format_F(zmax, 12, 4));
        else
            log_line("Transformed data range : *,*");
        return true;
    }

    // The request and the lattice are held by reference, so both must outlive this object.
    const EnsembleRequest& q_;
    FftLattice& l_;
    const int32_t n1_, n2_;
    const std::size_t half_;       // values of a half spectrum
    const cf* spectrum_ = nullptr; // the input's half spectrum
    LargeVector<cf> work_;         // a filtered half spectrum, then its real values
    LargeVector<cf> vi_spectrum_, layer_;
    // Keyed by component number; each entry is a padded window of nxp * nyp floats, rows from the
    // north. Only 1 to 3, 6 to 8, 13 to 15 and 21 to 23 are ever stored, at most twelve windows.
    std::map<int, LargeVector<float>> kept_;
    LargeVector<float> rows_;      // the grid being written
    // Filled by field_mean for components 21 to 23 only.
    std::map<int, double> means_;
    LargeVector<float> input_;
    // One flag per cell of the original grid, rows from the north, nonzero where the input has a
    // value.
    std::vector<std::uint8_t> valid_;
    bool need_layer_ = false;
};

} // namespace

// A bit outside 0 to 24 gives an empty string instead of reading past the table.
const char* ensemble_suffix(int bit)
{
    return bit >= 0 && bit <= 24 ? kItems[bit].suffix : "";
}

// The lattice must already hold the input's spectrum. A full spectrum is compressed in its own
// storage, so the caller can no longer read it as a full one afterwards.
int32_t trs_derivative_set(const EnsembleRequest& req, FftLattice& lattice)
{
    Ensemble e(req, lattice);
    return e.run();
}

} // namespace transforms
