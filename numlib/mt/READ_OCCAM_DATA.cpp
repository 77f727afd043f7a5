// Occam2D data file ("OCCAM2MTDATA_1.0"):
//   FORMAT:           OCCAM2MTDATA_1.0     tag at columns 19-34 exactly
//   TITLE:            ...                  not kept
//   SITES:            S                    then S lines of names (columns 1-30)
//   OFFSETS (M):                           then S offsets, free-form
//   FREQUENCIES:      F                    then F frequencies, free-form
//   DATA BLOCKS:      D                    then a heading line and 5 D values:
//   site, frequency, type, value, error    (free-form, rows in any line breaks)
// Types: 1 log10 TE rho, 2 TE phase, 3/4 tipper re/im, 5 log10 TM rho, 6 TM phase.
#include <algorithm>
#include <fstream>
#include <span>
#include <vector>

#include "base/ListDirected.h"
#include "numlib/mt/OccamFiles.h"

namespace mt {

namespace {

constexpr std::string_view kDataFormatTag = "OCCAM2MTDATA_1.0";
constexpr std::size_t kSiteNameColumns = 30;

// The whole number a code read as a real stands for (the value plus `nudge`,
// truncated). Values no code can have, an int32's range and NaN included, give
// 0, which no type, site or frequency is.
int32_t whole_code(float value, float nudge) {
    const float v = value + nudge;
    return (v >= 0.0f && v < 2.0e9f) ? static_cast<int32_t>(v) : 0;
}

} // namespace

int32_t READ_OCCAM_DATA(const std::string& name, MT2D_STATE& s) {
    std::ifstream in(name, std::ios::binary);
    if (name.empty() || !in) return kDataOpen;
    base::ListDirectedReader reader(in);
    try {
        if (value_field(reader.read_line()).compare(0, kDataFormatTag.size(), kDataFormatTag) != 0) return kDataTag;
        reader.read_line();
        const auto count = [&](int32_t limit, int32_t& target) -> bool {
            const std::optional<int32_t> n = KEYWORD_VALUE_INT(value_field(reader.read_line()));
            if (!n) return false;
            target = *n;
            return target <= limit;
        };
        if (!count(kMaxSites, s.SITE_COUNT)) return kDataTooManySites;
        for (int32_t i = 1; i <= s.SITE_COUNT; ++i) {
            std::string line = reader.read_line();
            line.resize(kSiteNameColumns, ' ');
            s.SITE_NAME[static_cast<std::size_t>(i - 1)] = line;
        }
        reader.read_line();
        if (s.SITE_COUNT > 0)
            reader.read(std::span(s.SITE_OFFSET).subspan(0, static_cast<std::size_t>(s.SITE_COUNT)));
        else
            reader.read();
        if (!count(kMaxFrequencies, s.FREQUENCY_COUNT)) return kDataTooManyFrequencies;
        if (s.FREQUENCY_COUNT > 0)
            reader.read(std::span(s.FREQUENCY).subspan(0, static_cast<std::size_t>(s.FREQUENCY_COUNT)));
        else
            reader.read();
        if (!count(kMaxData, s.DATA_COUNT)) return kDataTooManyData;
        reader.read_line();
        const int32_t d = std::max(s.DATA_COUNT, 0);
        // One list of 5 D values; null values keep what the arrays held.
        std::vector<float> rows(static_cast<std::size_t>(5 * d));
        for (int32_t i = 0; i < d; ++i) {
            rows[static_cast<std::size_t>(5 * i)] = s.DATA_SITE[static_cast<std::size_t>(i)];
            rows[static_cast<std::size_t>(5 * i + 1)] = s.DATA_FREQUENCY[static_cast<std::size_t>(i)];
            rows[static_cast<std::size_t>(5 * i + 2)] = s.DATA_TYPE[static_cast<std::size_t>(i)];
            rows[static_cast<std::size_t>(5 * i + 3)] = s.DATA_VALUE[static_cast<std::size_t>(i)];
            rows[static_cast<std::size_t>(5 * i + 4)] = s.DATA_ERROR[static_cast<std::size_t>(i)];
        }
        if (d > 0)
            reader.read(rows);
        else
            reader.read();
        for (int32_t i = 0; i < d; ++i) {
            s.DATA_SITE[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(5 * i)];
            s.DATA_FREQUENCY[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(5 * i + 1)];
            s.DATA_TYPE[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(5 * i + 2)];
            s.DATA_VALUE[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(5 * i + 3)];
            s.DATA_ERROR[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(5 * i + 4)];
        }
        bool te = false, tipper = false, tm = false;
        for (int32_t i = 0; i < d; ++i) {
            const int32_t t = whole_code(s.DATA_TYPE[static_cast<std::size_t>(i)], 0.01f);
            if (t < kTypeLogRhoTE || t > kTypePhaseTM) return kDataEnded;
            te = te || t <= kTypePhaseTE;
            tipper = tipper || t == kTypeTipperRe || t == kTypeTipperIm;
            tm = tm || t >= kTypeLogRhoTM;
        }
        // The kernel's tables hold 64 sites by 128 frequencies: a datum must
        // name a site and a frequency of this file.
        for (int32_t i = 0; i < d; ++i) {
            const int32_t site = whole_code(s.DATA_SITE[static_cast<std::size_t>(i)], 0.1f);
            const int32_t freq = whole_code(s.DATA_FREQUENCY[static_cast<std::size_t>(i)], 0.1f);
            if (site < 1 || site > s.SITE_COUNT || freq < 1 || freq > s.FREQUENCY_COUNT) return kDataIndexOutOfRange;
        }
        if (d >= 1) s.RESPONSE_MODE = (tipper || (te && tm)) ? kModeBoth : te ? kModeTE : kModeTM;
        s.DATA_ENTRY_COUNT = d;
    } catch (const base::ListReadError& e) {
        return e.end_of_file() ? kDataEnded : kDataRead;
    }
    return kOccamOk;
}

} // namespace mt
