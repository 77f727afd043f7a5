// RHOPLUS: one Rho+ run (Parker and Booker 1996): are these apparent
// resistivities and phases consistent with a one-dimensional earth? In order:
// read and list the data; fit with one refinement phase; list the misfits; a
// final refinement; list the poles and zeros and the thin-sheet model; on
// request, bounds on the response at the frequencies whose data carry no error.
// The listing (<DIR><base>.out) and the misfit table file (<DIR><base>.inp) are
// built in memory and written at the end of the run, each complete.
#include <filesystem>

#include "base/FileBytes.h"
#include "numlib/include/quantrel.h"
#include "numlib/mt/RHOPLUS_STATE.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"

namespace mt {

namespace {

struct RunArguments {
    std::string dir, name;
    int32_t nbound, ndata;
    float* table;
    int32_t surface;
    int32_t* nlayer;
    float* layers;
    float* chisq;
    float* chisqf;
};

// Steps 5 to 17 of the run, on the state and its in-memory outputs.
int32_t run_steps(RHOPLUS_STATE& s, const RunArguments& r) {
    int32_t status = 0;
    RHOPLUS_READ_DATA(s, r.ndata, r.table, status);
    if (status < 0) return status;
    RHOPLUS_RESET_BANDS(s, status);
    s.surface = r.surface == 0 ? "conducting" : "ins       ";
    s.surface_value = r.surface == 0 ? 0.0 : 10.0;
    s.chisq = RHOPLUS_FIT(s, 1, status);
    if (status < 0) return status;
    rp_blank(s);
    rp_line(s, "Report: Chisq:" + rp_gen(s.chisq, 11, 4));
    *r.chisq = static_cast<float>(s.chisq);
    RHOPLUS_RESPONSE(s, s.ndata, s.freq.data() + 1, s.resp.data() + 1);
    RHOPLUS_MISFIT_TABLES(s, r.ndata, r.table);
    s.resp_saved = s.resp;
    RHOPLUS_REFINE(s, status);
    if (status < 0) return status;
    RHOPLUS_BUILD_SYSTEM(s);
    int32_t loops = 0;
    status = RHOPLUS_SOLVE(s, 0, loops);
    if (status < 0) return status;
    const double final_chisq = s.w[1] * s.w[1];
    rp_blank(s);
    rp_line(s, "Final Refinement: Chisq = " + rp_gen1(final_chisq, 11, 4));
    *r.chisqf = static_cast<float>(final_chisq);
    RHOPLUS_POLES_ZEROS(s);
    RHOPLUS_LAYERED_MODEL(s, *r.nlayer, r.layers, status);
    // A model that forms no sheets still has its fit, its poles and zeros and
    // its bounds; the run reports the missing sheets at its end.
    const int32_t sheets = status;
    if (status < 0 && status != kRhoNoSheetModel) return status;
    status = 0;
    if (r.nbound > 0) {
        int32_t done = 0;
        RHOPLUS_BOUNDS(s, r.nbound, r.ndata, r.table, done, status);
        if (status < 0) return status;
    }
    rp_blank(s);
    rp_line(s, "All requested rho+ computations finished");
    return sheets < 0 ? sheets : 0;
}

int32_t rhoplus(const RunArguments& r) {
    if (r.ndata < 1 || r.ndata > kRhoMaxData) return kRhoBadArguments;
    const std::string name = r.name.substr(0, r.name.find(' '));
    if (name.empty()) return kRhoBadArguments;
    RHOPLUS_STATE& s = rhoplus_state();
    s.plot_option = "off";
    s.verbosity = 0;
    const std::filesystem::path listing_path = r.dir + name + ".out";
    const std::filesystem::path misfit_path = r.dir + name + ".inp";
    std::unique_ptr<base::AtomicFile> listing, misfit;
    try {
        listing = std::make_unique<base::AtomicFile>(listing_path);
        misfit = std::make_unique<base::AtomicFile>(misfit_path);
    } catch (const std::exception&) {
        return kRhoFiles;
    }
    std::error_code ignored;
    std::filesystem::remove(misfit_path, ignored);
    s.listing.clear();
    s.misfit_file.clear();
    rp_line(s, " Rho+ 2.0 18-05-97");
    const int32_t status = run_steps(s, r);
    try {
        listing->stream() << s.listing;
        misfit->stream() << s.misfit_file;
        listing->commit();
        misfit->commit();
    } catch (const std::exception&) {
        return status < 0 ? status : kRhoFiles;
    }
    return status;
}

} // namespace

} // namespace mt

extern "C" QUANTREL_API void RHOPLUS(const char* dir, int32_t dir_length, const char* name, int32_t name_length,
                                     const int32_t* nbound, const int32_t* ndata, float* table,
                                     const int32_t* surface, int32_t* nlayer, float* layers, float* chisq,
                                     float* chisqf, int32_t* status) {
    *status = 0;
    *status = numlib::guarded([&] {
        const mt::RunArguments args{numlib::fixed_text_in(dir, dir_length), numlib::fixed_text_in(name, name_length), *nbound, *ndata, table,
                                    *surface, nlayer, layers, chisq, chisqf};
        return mt::rhoplus(args);
    });
}
