// Occam2D startup file: fifteen keyword lines read by position (label in
// columns 1-18, never examined; value field in columns 19-98), then the
// parameter list.
//   line 3  model file name          line 4  data file name
//   lines 6-9, 14  numbers that must be of their kind (integer / real)
//   line 10  integer, lines 11-13 reals: handed back to MT2DRESPONSE's caller
//   line 15  N, the number of parameter values (at most 1800)
//   line 16 on  N reals, a free-form list: PARAMETER(1..N)
// Each number of lines 6-15 is a free-form list of one value read from the
// value field; a blank field leaves its target unchanged.
#include <fstream>
#include <span>

#include "base/ListDirected.h"
#include "numlib/gridfile/HeaderText.h"
#include "numlib/mt/OccamFiles.h"

namespace mt {

namespace {

constexpr int32_t kKeywordLines = 15;

// One value of the line's kind from a value field; true when the field holds
// one or holds none (blank, or a null value first).
template <typename T>
bool one_value(const std::string& field, T& target) {
    if (field.find_first_not_of(' ') == std::string::npos) return true;
    return gridfile::read_list(field, target);
}

} // namespace

int32_t READ_OCCAM_STARTUP(const std::string& name, StartupValues& values, MT2D_STATE& s) {
    std::ifstream in(name, std::ios::binary);
    if (name.empty() || !in) return kStartupOpen;
    base::ListDirectedReader reader(in);
    try {
        int32_t integer_scratch = 0;
        float real_scratch = 0.0f;
        for (int32_t line = 1; line <= kKeywordLines; ++line) {
            const std::string field = value_field(reader.read_line());
            bool ok = true;
            switch (line) {
            case 3: values.model_file = field; break;
            case 4: values.data_file = field; break;
            case 6: case 8: case 9: case 14: ok = one_value(field, integer_scratch); break;
            case 7: ok = one_value(field, real_scratch); break;
            case 10: ok = one_value(field, values.integer); break;
            case 11: ok = one_value(field, values.real1); break;
            case 12: ok = one_value(field, values.real2); break;
            case 13: ok = one_value(field, values.real3); break;
            case 15: ok = one_value(field, s.NP); break;
            default: break;
            }
            if (!ok) return kStartupRead;
        }
        if (s.NP > kMaxParameters) return kStartupTooManyParameters;
        if (s.NP <= 0)
            reader.read();
        else
            reader.read(std::span(s.PARAMETER).subspan(0, static_cast<std::size_t>(s.NP)));
    } catch (const base::ListReadError&) {
        return kStartupRead;
    }
    return kOccamOk;
}

} // namespace mt
