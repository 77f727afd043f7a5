// MT2DRESPONSE: one complete Occam2D forward run.
//   1. the startup file: the data and model file names, four values for the
//      caller, the parameter values;
//   2. the data file: sites, frequencies, data;
//   3. the model file with its mesh, statics and prejudice files, and the set-up;
//   4. the forward kernel: one modelled value per data entry;
//   5. the response data file, the two AVG files and the misfit.
// Steps 1-3 write no file; a failing step returns its status at once.
#include "numlib/include/quantrel.h"
#include "numlib/mt/MT2DKernel.h"
#include "numlib/mt/OccamFiles.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"

namespace mt {

namespace {

// The DATA_SITE, DATA_FREQUENCY and DATA_TYPE columns as the kernel reads them.
std::vector<float> data_index_table(const MT2D_STATE& s) {
    std::vector<float> d(3 * static_cast<std::size_t>(kMaxData));
    std::copy(s.DATA_SITE.begin(), s.DATA_SITE.end(), d.begin());
    std::copy(s.DATA_FREQUENCY.begin(), s.DATA_FREQUENCY.end(), d.begin() + kMaxData);
    std::copy(s.DATA_TYPE.begin(), s.DATA_TYPE.end(), d.begin() + 2 * kMaxData);
    return d;
}

int32_t mt2d_response(const std::string& startup, const std::string& response, int32_t* integer, float* real1,
                      float* real2, float* real3, float* misfit) {
    MT2D_STATE& s = mt2d_state();
    StartupValues values;
    values.integer = *integer;
    values.real1 = *real1;
    values.real2 = *real2;
    values.real3 = *real3;
    if (const int32_t status = READ_OCCAM_STARTUP(startup, values, s); status != kOccamOk) return status;
    *integer = values.integer;
    *real1 = values.real1;
    *real2 = values.real2;
    *real3 = values.real3;
    if (const int32_t status = READ_OCCAM_DATA(occam_file_name(values.data_file), s); status != kOccamOk) return status;
    if (const int32_t status = READ_OCCAM_MODEL(occam_file_name(values.model_file), s); status != kOccamOk)
        return status;
    const std::vector<float> d = data_index_table(s);
    MT2D_FORWARD(s, s.PARAMETER.data(), d.data(), s.DATA_RESPONSE.data());
    return WRITE_MT2D_RESPONSE(response, startup, *misfit, s);
}

} // namespace

} // namespace mt

extern "C" QUANTREL_API void MT2DRESPONSE(const char* startup, int32_t startup_length, const char* response,
                                          int32_t response_length, int32_t* startup_integer,
                                          float* startup_real1, float* startup_real2, float* startup_real3,
                                          float* misfit, int32_t* status) {
    *status = 0;
    *status = numlib::guarded([&] {
        return mt::mt2d_response(numlib::fixed_text_in(startup, startup_length),
                                 numlib::fixed_text_in(response, response_length), startup_integer,
                                 startup_real1, startup_real2, startup_real3, misfit);
    });
}
