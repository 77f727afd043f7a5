// The transform parameter record and the filter catalogue's log descriptions
// (see FilterRecord.h).
#include "numlib/transforms/FilterRecord.h"

#include <cmath>

#include "base/FortranFormat.h"

namespace transforms {

namespace {

std::string F(double v, int w, int d)
{
    return base::format_F(v, w, d);
}

std::string I(int64_t v, int w)
{
    return base::format_I(v, w);
}

// Least magnitude allowed for the down component of a direction; it equals the sine of an
// inclination of about 0.57 degrees.
constexpr float kSmallDown = 0.01f;

// P1 and P3 are declinations and P2 and P4 inclinations, so each pair is printed in the reverse of
// its storage order.
void direction_block(const TrsParameterBlock& r)
{
    log_line("Incl, Dec: " + F(r.p(2), 6, 1) + F(r.p(1), 6, 1));
    log_line("Remanent Incl, Dec: " + F(r.p(4), 6, 1) + F(r.p(3), 6, 1));
    log_line(r.o(2) != 0 ? "Stabilization Applied: Yes" : "Stabilization Applied: No");
}

// A cutoff outside 0 < HF <= 1 is not in force and leaves no line: 0.25 is printed, 0 and 1.5 are
// not. Filters 102, 106 and 109 print the cutoff themselves, whatever its value.
void hf_line(const TrsParameterBlock& r)
{
    if (r.hf_cutoff > 0.0f && r.hf_cutoff <= 1.0f)
        log_line("High Frequency Cutoff: " + F(r.hf_cutoff, 10, 4));
}

// The order, direction and azimuth lines of the directional derivatives.
void derivative_lines(const TrsParameterBlock& r)
{
    log_line("Order: " + F(r.p(1), 10, 2));
    log_line("Direction: " + F(r.p(2), 10, 2));
    log_line("Grid azim: " + F(r.azimuth, 10, 2));
    hf_line(r);
}

} // namespace

// The record is built on the first call and the same object is returned afterwards, so a reference
// stays valid across clear_filter_record but then sees the defaults.
TrsParameterBlock& filter_record()
{
    static TrsParameterBlock record;
    return record;
}

void clear_filter_record()
{
    // This also sets the log pointer to null without closing the stream. The stream's owner must
    // still close it, and a log meant for the next transform has to be stored after the clear.
    filter_record() = TrsParameterBlock{};
}

void log_line(const std::string& line)
{
    // With no log open the line is dropped, so trs_filter_log can fill the record without one.
    std::FILE* log = filter_record().log;
    if (log) {
        std::fputs(line.c_str(), log);
        std::fputc('\n', log);
    }
}

// Angles are in degrees and deg_to_rad must already be set. Declination turns from north towards
// east and inclination is positive down: declination 0 with inclination 90 gives (0, 0, 1), and
// declination 90 with inclination 0 gives about (1, 0, 0.01) after the floor.
void direction_cosines(TrsParameterBlock& r)
{
    auto unit = [&](float dec, float inc, std::array<double, 3>& v) {
        const double i = static_cast<double>(inc) * r.deg_to_rad, d = static_cast<double>(dec) * r.deg_to_rad;
        v = {std::cos(i) * std::sin(d), std::cos(i) * std::cos(d), std::sin(i)};
        // The sign is kept and an exact zero becomes positive: inclination -0.2 has sine -0.0035
        // and is stored as -0.01. The horizontal components are not rescaled, so a floored vector
        // is very slightly longer than one.
        if (std::fabs(v[2]) < static_cast<double>(kSmallDown))
            v[2] = v[2] < 0.0 ? -static_cast<double>(kSmallDown) : static_cast<double>(kSmallDown);
    };
    unit(r.p(1), r.p(2), r.field_direction);
    unit(r.p(3), r.p(4), r.magnetisation_direction);
    // Taken from the floored components, so none of the three products falls below about 1e-4 in
    // magnitude. They go stale if either vector is changed without calling this again.
    const double fz = r.field_direction[2], mz = r.magnetisation_direction[2];
    r.down_products = {fz * fz, mz * mz, fz * mz};
}

EdgeAngle edge_angle_of(int32_t option)
{
    return option == 2 ? EdgeAngle::tdx : (option == 0 ? EdgeAngle::theta : EdgeAngle::tilt);
}

// Works in a fixed order: store the raw values, derive the direction terms, reject unknown
// indices, then let the filter's case log its parameters and convert them. The arrays must hold
// three options and eight parameters. The log pointer and power-spectrum fields are left as they
// were.
int32_t trs_filter_log(int32_t ifilt, int32_t iwin, int32_t imode, float hfcut, float lfcut, float azim,
                       const int32_t* iopt, const float* params, double dx, double dy)
{
    TrsParameterBlock& r = filter_record();
    r.pi = 3.141592653589793;
    r.two_pi = 2.0 * r.pi;
    r.deg_to_rad = r.pi / 180.0;
    r.cell_dx = dx;
    r.cell_dy = dy;
    // A zero dy gives an aspect of 1 in place of a division by zero; dx 50 with dy 25 gives 2.
    r.cell_aspect = std::fabs(dy) > 0.0 ? dx / dy : 1.0;
    r.filter_index = ifilt;
    r.window_width = iwin;
    r.processing_mode = imode;
    r.hf_cutoff = hfcut;
    r.lf_cutoff = lfcut;
    r.azimuth = azim;
    // The options and parameters are copied, so the conversions below change the record and the
    // caller's arrays keep their original units.
    for (int k = 0; k < 3; ++k)
        r.options[static_cast<std::size_t>(k)] = iopt[k];
    for (int k = 0; k < 8; ++k)
        r.params[static_cast<std::size_t>(k)] = params[k];

    // Filters with field and magnetisation directions take the vectors; the remaining indices from
    // 200 up take one horizontal angle. Indices that match no branch keep the direction terms
    // already in the record.
    if ((ifilt >= 200 && ifilt <= 203) || ifilt == 212 || ifilt == 217) {
        direction_cosines(r);
    } else if (ifilt >= 200) {
        // The angle is measured from the grid's azimuth: P2 = 90 with azimuth 30 gives 60 degrees,
        // cosine 0.5 and sine 0.866.
        r.direction_angle = static_cast<double>(r.p(2) - r.azimuth) * r.deg_to_rad;
        r.direction_cos = std::cos(r.direction_angle);
        r.direction_sin = std::sin(r.direction_angle);
    } else if (ifilt == 116) {
        r.direction_angle = static_cast<double>(r.azimuth) * r.deg_to_rad;
        r.direction_cos = std::cos(r.direction_angle);
        r.direction_sin = std::sin(r.direction_angle);
    } else if (ifilt == 109 && r.o(3) == 1) {
        direction_cosines(r);
    }
    // Rejects indices below 100, 213 to 216 and above 217, which includes the internal 312-314.
    // The record already holds the rejected filter's values by now, but its tag is unchanged.
    if (ifilt < 100 || (ifilt > 212 && ifilt != 217)) {
        log_line("Filter Index is invalid: " + I(ifilt, 6));
        return kInvalidFilterIndex;
    }

    int32_t status = 0;
    // A bad order sets the status without ending the case, so the description and tag still
    // follow. The test is on the magnitude: 0.005 fails, -0.5 passes.
    auto order_check = [&]() {
        if (std::fabs(r.p(1)) < 0.01f) {
            log_line("Derivative Order is invalid: " + F(r.p(1), 10, 2));
            status = kInvalidDerivativeOrder;
        }
    };
    // Divides by the x cell size, which must not be zero: 500 with dx 50 becomes 10. The cases
    // call it after logging, so the log shows the distances as supplied. Calling it twice on one
    // parameter would divide twice.
    auto to_grid = [&](int k) { r.p(k) = static_cast<float>(static_cast<double>(r.p(k)) / r.cell_dx); };
    switch (ifilt) {
    case 100:
        log_line("Smoothing filter");
        log_line(r.o(2) != 0 ? "Residual: Yes" : "Residual: No");
        hf_line(r);
        r.filter_tag = "Smoothing";
        break;
    case 101:
        log_line("Continuation:");
        log_line("Distance: " + F(r.p(1), 10, 4));
        r.filter_tag = "Continuation";
        to_grid(1);
        break;
    case 102:
        log_line("Vert gradient: ");
        log_line("Order: " + F(r.p(1), 8, 2));
        log_line("HF: " + F(r.hf_cutoff, 10, 4));
        r.filter_tag = "VG";
        break;
    case 103:
    case 104:
        log_line(ifilt == 103 ? "Magnetic layer extraction: " : "Gravity layer extraction: ");
        log_line("Top: " + F(r.p(1), 10, 4));
        log_line("Thick: " + F(r.p(2), 10, 4));
        r.filter_tag = ifilt == 103 ? "MLE" : "GLE";
        to_grid(1);
        to_grid(2);
        break;
    case 105:
        log_line("Reste Residual: ");
        log_line("Polynomial Order: " + I(r.o(1), 2));
        log_line("UC dist: " + F(r.p(1), 10, 4));
        r.filter_tag = "Reste";
        to_grid(1);
        break;
    case 106:
        log_line("Total gradient: ");
        log_line("HF: " + F(r.hf_cutoff, 10, 4));
        if (r.o(2) != 0) {
            log_line("VI: Yes");
            log_line("LF: " + F(r.lf_cutoff, 10, 4));
        } else {
            log_line("VI: No");
        }
        r.filter_tag = "AS";
        // Replaces whatever the caller passed in P1.
        r.p(1) = 1.0f;
        break;
    case 107:
        log_line("Euler decon: ");
        log_line("Window step: " + I(r.o(1), 2));
        log_line("Sensor height: " + F(r.p(1), 9, 1));
        log_line("Mag Background: " + F(r.p(2), 9, 1));
        log_line("SI: " + F(r.p(3), 10, 4));
        log_line("Top limit: " + F(r.p(4), 9, 1));
        log_line("Bottom limit: " + F(r.p(5), 9, 1));
        log_line("Misfit %: " + F(r.p(6), 6, 1));
        r.filter_tag = "ED";
        // The sensor height has to be logged before this line, since the record loses it here.
        r.p(1) = 1.0f;
        break;
    case 108:
        log_line("Log spectral slope: ");
        log_line("Window width: " + I(r.window_width, 2));
        log_line("Window step: " + I(r.o(1), 2));
        r.filter_tag = "LogSpectralSlope";
        break;
    case 109: {
        const EdgeAngle angle = edge_angle_of(r.o(2));
        log_line(angle == EdgeAngle::tdx ? "TDX map     " : (angle == EdgeAngle::theta ? "Theta map     " : "Tilt map      "));
        // The same test decided above whether the direction vectors were computed, so the two must
        // stay in step.
        if (r.o(3) == 1) {
            log_line("Calculated using mag field components");
            log_line("Incl, Dec: " + F(r.p(2), 6, 1) + F(r.p(1), 6, 1));
        } else {
            log_line("Calculated using mag derivative components");
        }
        log_line("HF: " + F(r.hf_cutoff, 10, 4));
        r.filter_tag = angle == EdgeAngle::tdx ? "TDXMap" : (angle == EdgeAngle::theta ? "ThetaMap" : "TiltMap");
        break;
    }
    case 110:
        log_line("Magnitude of horizontal gradient: ");
        hf_line(r);
        r.filter_tag = "Magnitude_HG";
        break;
    case 111:
        log_line("Vertical integral: ");
        log_line("Order: " + F(r.p(1), 4, 1));
        log_line("LF: " + F(r.lf_cutoff, 10, 4));
        if (r.o(2) != 0) {
            log_line("AS: Yes");
            hf_line(r);
        } else {
            log_line("AS: No");
        }
        r.filter_tag = "VI";
        break;
    case 112:
        log_line("Hole fill: ");
        r.filter_tag = "HoleFill";
        break;
    case 114:
        log_line("Multilayer Continuation: ");
        log_line(r.o(2) != 0 ? "Resid: Yes" : "Resid: No");
        log_line("Min level: " + F(r.p(1), 9, 1));
        log_line("Max level: " + F(r.p(2), 9, 1));
        log_line("Increment: " + F(r.p(3), 9, 2));
        log_line("Min gradient: " + F(r.p(4), 9, 2));
        log_line(r.o(2) != 0 ? "Model Orientation: Highest continuation elevations are at the top of the model"
                             : "Model Orientation: Lowest continuation elevations are at the top of the model");
        r.filter_tag = "MLC";
        // The two levels and the increment are distances; the minimum gradient in P4 stays as
        // supplied.
        to_grid(1);
        to_grid(2);
        to_grid(3);
        break;
    case 115: {
        log_line("Strike filter: ");
        log_line("Azim: " + F(r.azimuth, 6, 1));
        if (r.processing_mode != 0) {
            log_line("Block: " + F(r.p(1), 10, 2));
            log_line("Roll-off: " + F(r.p(2), 10, 2));
            log_line("Crossline-filter: " + F(r.p(3), 10, 2));
        }
        r.filter_tag = "SF";
        // Folds the azimuth into -90 <= a < 90, since a strike and its opposite are the same line:
        // 135 becomes -45, 200 becomes 20, 90 becomes -90 and -30 goes through 330 and 150 back to
        // -30. The log line above shows the value before folding.
        float a = r.azimuth;
        if (a >= 360.0f)
            a = std::fmod(a, 360.0f);
        else if (a < 0.0f)
            a = 360.0f - std::fmod(-a, 360.0f);
        if (a >= 180.0f)
            a -= 180.0f;
        if (a >= 90.0f)
            a -= 180.0f;
        r.azimuth = a;
        if (r.processing_mode != 0) {
            to_grid(3);
            // The roll-off is made positive, raised to at least 1 and then held to half the block:
            // with P1 = 64, -40 becomes 32 and 0 becomes 1. The upper limit is applied last, so a
            // block below 2 gives a roll-off below 1.
            r.p(2) = std::fmin(0.5f * r.p(1), std::fmax(std::fabs(r.p(2)), 1.0f));
        } else {
            // Convolution mode reuses P2 and P3 for the cosine and sine of the folded azimuth: 135
            // degrees, folded to -45, gives 0.7071 and -0.7071. This must follow the folding.
            r.p(2) = static_cast<float>(std::cos(static_cast<double>(r.azimuth) * r.deg_to_rad));
            r.p(3) = static_cast<float>(std::sin(static_cast<double>(r.azimuth) * r.deg_to_rad));
        }
        break;
    }
    case 116:
        log_line("Tensor transform: ");
        log_line("Azim: " + F(r.azimuth, 6, 1));
        r.filter_tag = "Tensor";
        break;
    case 201:
        log_line("Reduction to the pole: ");
        direction_block(r);
        log_line(r.o(3) != 0 ? "Variable RTP: Yes" : "Variable RTP: No");
        r.filter_tag = "RTP";
        break;
    case 202:
        log_line("Reduction to the equator: ");
        direction_block(r);
        r.filter_tag = "RTE";
        break;
    case 203:
        log_line("Mag pseudo gravity: ");
        direction_block(r);
        r.filter_tag = "MagPseudoGrav";
        break;
    case 204:
        order_check();
        log_line("horizontal grad");
        derivative_lines(r);
        r.filter_tag = "HG";
        break;
    // The tag is left as it stands and the order is not checked.
    case 205:
        derivative_lines(r);
        break;
    case 206:
    case 207:
    case 208:
    case 209:
    case 210: {
        // Titles and tags are indexed by filter minus 206, so both tables must follow the order of
        // the case labels: 208 takes entry 2, "grad d2dxdy: " and "DxDy".
        static const char* const titles[5] = {"grad d2dxdz: ", "grad d2dydz: ", "grad d2dxdy: ", "grad izdx/dy: ",
                                              "grad izdz: "};
        static const char* const tags[5] = {"DxDz", "DyDz", "DxDy", "DxVI", "DzVI"};
        order_check();
        log_line(titles[ifilt - 206]);
        derivative_lines(r);
        r.filter_tag = tags[ifilt - 206];
        break;
    }
    case 211:
        // Brought to one turn before logging, unlike the strike filter: 750 becomes 30 and -30
        // becomes 330. The direction terms were computed from the raw azimuth, which a whole turn
        // does not alter beyond rounding.
        if (r.azimuth >= 0.0f)
            r.azimuth = std::fmod(r.azimuth, 360.0f);
        else
            r.azimuth += 360.0f;
        log_line("Phase flip: ");
        log_line("Azim: " + F(r.azimuth, 6, 1));
        r.filter_tag = "PhaseFlip";
        break;
    case 212:
        log_line("TMI VRMI: ");
        log_line("Incl, Dec: " + F(r.p(2), 6, 1) + F(r.p(1), 6, 1));
        log_line(r.o(2) != 0 ? "Stabilization Applied: Yes" : "Stabilization Applied: No");
        log_line("Layer thickness: " + F(r.p(3), 6, 1));
        // The thickness becomes grid units only for a multilayer run; otherwise P3 stays in the
        // caller's units.
        if (r.o(3) != 0) {
            log_line("Multilayer: Yes");
            to_grid(3);
        } else {
            log_line("Multilayer: No");
        }
        log_line(r.p(6) != 0.0f ? "Variable VRMI: Yes" : "Variable VRMI: No");
        r.filter_tag = "VRMI";
        break;
    case 217:
        log_line("App susc:");
        direction_block(r);
        log_line("Field: " + F(r.p(5), 10, 2));
        log_line("Prism: " + F(r.p(6), 10, 2));
        log_line("Susc depth: " + F(r.p(7), 10, 2));
        hf_line(r);
        r.filter_tag = "AppSusc";
        // Only the prism and depth values are converted; the field strength in P5 is not a length.
        to_grid(6);
        to_grid(7);
        break;
    // No tag is set here, so the record keeps the one it had, which is empty after a clear.
    default:  // 113, 117..200
        direction_block(r);
        break;
    }
    // Either 0 or kInvalidDerivativeOrder; the record is filled in both cases.
    return status;
}

} // namespace transforms
