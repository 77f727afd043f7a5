#pragma once
// RHOPLUS_STATE: everything one Rho+ run works on (data set, options, bands,
// surface condition, sampling points and model, least-squares system, results,
// command table, bound list, pole and zero lists) and the run's two text
// outputs, kept between calls in one process-wide record. Arrays are 1-based
// (element 0 unused). The listing layouts: int(w) = Iw, fix(w,d) = Fw.d,
// gen(w,d) = Gw.d, gen1(w,d) = 1PGw.d, a blank line = one blank.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mt {

constexpr int32_t kRhoMaxData = 101;
constexpr int32_t kRhoMaxLambda = 450;
constexpr int32_t kRhoMaxRows = 202;
constexpr int32_t kRhoMaxBands = 4;
constexpr int32_t kRhoMaxCommands = 200;
constexpr int32_t kRhoAbsent = -99;     // a keyword lookup that found no line

// The constants of the family, 8-byte reals of exactly these decimal values.
constexpr double kRhoTwoPi = 6.28318508;
constexpr double kRhoMu0 = 1.25663706e-6;
constexpr double kRhoDegree = 0.01745329252;

// Statuses of RHOPLUS and its routines.
constexpr int32_t kRhoBadArguments = -1001;    // NAME blank, NDATA below 1 or above 101
constexpr int32_t kRhoFindNoBracket = -1004;
constexpr int32_t kRhoNotMonotonic = -1006;
constexpr int32_t kRhoNoPositiveRho = -1009;
constexpr int32_t kRhoReadNoName = -1010;
constexpr int32_t kRhoQuit = -1011;
constexpr int32_t kRhoCommandOpen = -1012;
constexpr int32_t kRhoBandOrder = -1013;
constexpr int32_t kRhoBandFirst = -1014;
constexpr int32_t kRhoBandLast = -1015;
constexpr int32_t kRhoBandOverlap = -1016;
constexpr int32_t kRhoBandSequence = -1017;
constexpr int32_t kRhoNoPhaseLeft = -1018;
constexpr int32_t kRhoBandNoRho = -1019;
constexpr int32_t kRhoNoRhoLeft = -1020;
constexpr int32_t kBvlsInconsistentBounds = -1021;
constexpr int32_t kBvlsNoFreeVariables = -1022;
constexpr int32_t kBvlsTooManyActive = -1024;
constexpr int32_t kBvlsTooManyFree = -1025;
constexpr int32_t kBvlsNoConvergence = -1026;
constexpr int32_t kRhoReferenceBand = -1027;
constexpr int32_t kRhoFiles = -1028;           // the listing or the misfit table file cannot be made
constexpr int32_t kRhoTooManyPoints = -1029;   // a refinement beyond 450 sampling points
constexpr int32_t kRhoNoRoomForBound = -1030;  // a bound request with 101 data
constexpr int32_t kRhoTooManyPoles = -1031;    // more than 60 poles for the sheet model
constexpr int32_t kRhoNoSheetModel = -1032;    // poles and zeros that form no sheet model (a conductance
                                               // or separation not positive, or a value not finite); NLAYER 0

template <typename T, std::size_t N>
using OneBasedArray = std::array<T, N + 1>;

struct RHOPLUS_STATE {
    // Data set.
    int32_t ndata = 0;
    OneBasedArray<double, kRhoMaxData> freq{}, rho{}, drh{}, phi{}, dph{}, drhin{}, dphin{}, wrho{}, wphi{}, rhosgn{};
    // Options.
    bool use_phase = true, band_gains = false, fixed_gains = false, log_gains = false, show_sampling = false,
         gains_done = false, phase_only_misfit = false;
    int32_t verbosity = 0;
    std::string plot_option = "off";
    // Bands.
    int32_t nband = 0, band_in_work = 0;
    OneBasedArray<int32_t, kRhoMaxBands> band_first{}, band_last{};
    OneBasedArray<double, kRhoMaxBands> band_gain{};
    OneBasedArray<bool, kRhoMaxBands> band_frozen{};
    OneBasedArray<double, kRhoMaxData> savrho{}, savdrh{}, savphi{}, savdph{};
    // Surface condition.
    std::string surface = "conducting";
    double surface_value = 0.0;
    // Model.
    int32_t nlambda = 0;
    OneBasedArray<double, kRhoMaxLambda> lambda{}, x{}, bl{}, bu{};
    // Least-squares system: a(i, j) at a[(j-1) nrow + i - 1].
    int32_t nrow = 0, ncol = 0;
    std::vector<double> a = std::vector<double>(static_cast<std::size_t>(kRhoMaxRows) * kRhoMaxLambda);
    OneBasedArray<double, kRhoMaxRows> b{};
    OneBasedArray<double, kRhoMaxLambda> w{};
    OneBasedArray<double, kRhoMaxRows> zz{};
    std::vector<double> act = std::vector<double>(static_cast<std::size_t>(kRhoMaxRows) * (kRhoMaxRows + 2));
    OneBasedArray<int32_t, kRhoMaxLambda + 1> istate{};
    // Results.
    double chisq = 0.0;
    OneBasedArray<std::array<double, 2>, kRhoMaxData> resp{}, resp_saved{};
    // Command table.
    int32_t command_count = 0, use_limit = kRhoMaxCommands, echo = -1;
    std::array<std::string, kRhoMaxCommands + 1> commands{};
    OneBasedArray<int32_t, kRhoMaxCommands> uses{};
    // Bounds.
    int32_t nbfreq = 0;
    OneBasedArray<double, kRhoMaxRows> bfreq{};
    OneBasedArray<std::array<double, 2>, kRhoMaxRows> bnd{};
    double chisq_confidence = 0.0;
    // Poles, zeros and the partial-fraction form (sized by nlambda).
    std::vector<double> mu, xi, pole, zero, coef;
    int32_t npole = 0, nzero = 0;
    double a0 = 0.0;
    std::vector<std::array<double, 2>> pf_table;
    // Outputs: the listing and the misfit table file, as written so far.
    std::string listing, misfit_file;

    double& A(int32_t i, int32_t j) { return a[static_cast<std::size_t>(j - 1) * nrow + static_cast<std::size_t>(i - 1)]; }
};

RHOPLUS_STATE& rhoplus_state();
void reset_rhoplus_state();

// Listing layouts.
std::string rp_int(int64_t v, int w);
std::string rp_fix(double v, int w, int d);
std::string rp_gen(double v, int w, int d);
std::string rp_gen1(double v, int w, int d);
// Appends one line (and its line end) to the listing; blank_line() writes " ".
void rp_line(RHOPLUS_STATE& s, const std::string& text);
void rp_blank(RHOPLUS_STATE& s);

// The routines of the family.
double BVLS(int32_t start_mode, int32_t m, int32_t n, const double* a, const double* b, const double* bl,
            const double* bu, double* x, double* w, double* act, double* zz, int32_t* istate, int32_t& loop_a,
            int32_t& status, std::string* listing);
void RHOPLUS_READ_DATA(RHOPLUS_STATE& s, int32_t ndata, const float* table, int32_t& status);
void RHOPLUS_RESET_BANDS(RHOPLUS_STATE& s, int32_t& status);
double RHOPLUS_FIT(RHOPLUS_STATE& s, int32_t phases, int32_t& status);
void RHOPLUS_SAMPLING(RHOPLUS_STATE& s);
void RHOPLUS_BUILD_SYSTEM(RHOPLUS_STATE& s);
void RHOPLUS_RESPONSE(const RHOPLUS_STATE& s, int32_t n, const double* f, std::array<double, 2>* out);
void RHOPLUS_REFINE(RHOPLUS_STATE& s, int32_t& status);
int32_t RHOPLUS_SOLVE(RHOPLUS_STATE& s, int32_t start_mode, int32_t& loop_a);
void RHOPLUS_MISFIT_TABLES(RHOPLUS_STATE& s, int32_t ndata_table, float* table);
void RHOPLUS_POLES_ZEROS(RHOPLUS_STATE& s);
void RHOPLUS_LAYERED_MODEL(RHOPLUS_STATE& s, int32_t& nlayer, float* layers, int32_t& status);
void RHOPLUS_BOUNDS(RHOPLUS_STATE& s, int32_t nbound, int32_t ndata_table, float* table, int32_t& done,
                    int32_t& status);
void RHOPLUS_BOUND_LIST(RHOPLUS_STATE& s, int32_t nbound, bool& found, int32_t& status);
void RHOPLUS_BOUND_ROW(RHOPLUS_STATE& s);
// find0: the next estimate of the root of y(v) into v(m+1) (1-based arrays).
struct Find0State {
    double lo = 0.0, hi = 0.0;
};
void find0(Find0State& st, RHOPLUS_STATE& s, int32_t m, const double* y, double* v, int32_t& status);
// The bound search's next trial value v(j+1) from v(1..j) and c(1..j) as a
// routine of its own; keeps its find0 state between calls, afresh at j = 1.
double RHOPLUS_NEXT_DATUM(RHOPLUS_STATE& s, int32_t j, std::vector<double>& v, const std::vector<double>& c,
                          double target, double first_step, int32_t& status);
// Keyword lookups in the command table.
void RHOPLUS_KEYWORD_NUMBERS(RHOPLUS_STATE& s, const std::string& keyword, int32_t wanted, double* values,
                             int32_t& count);
void RHOPLUS_KEYWORD_VALUE(RHOPLUS_STATE& s, const std::string& key, double& value, int32_t& count);
void RHOPLUS_KEYWORD_TEXT(RHOPLUS_STATE& s, const std::string& key, std::string& text, int32_t& count);
void RHOPLUS_KEYWORD_FIND(RHOPLUS_STATE& s, const std::string& key, const std::string& word, int32_t& pos);
int32_t FIND_TEXT_NOCASE(const std::string& text, const std::string& pattern);

} // namespace mt
