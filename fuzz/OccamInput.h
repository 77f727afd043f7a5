#pragma once
// The Occam2D file set of the fuzz targets of the Occam2D readers: the
// target's input is one file of the set (or several, split at "\n--8<--\n"),
// the others come from a small valid set (a 100 ohm-m half-space over three
// sites), all written into the scratch folder, which is the current folder
// while a target runs (the files name each other without a folder).
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "fuzz/FuzzSupport.h"
#include "numlib/mt/MT2D_STATE.h"
#include "numlib/mt/OccamFiles.h"

namespace fuzz {

inline std::string occam_keyword(const std::string& label, const std::string& value) {
    std::string line = label;
    line.resize(18, ' ');
    return line + value + "\n";
}

inline std::string occam_startup() {
    return occam_keyword("FORMAT:", "OCCAM2MTMOD_1.0") + occam_keyword("DESCRIPTION:", "test") +
           occam_keyword("MODEL FILE:", "model.txt") + occam_keyword("DATA FILE:", "data.txt") +
           occam_keyword("DATE/TIME:", "today") + occam_keyword("ITERATIONS TO RUN:", "5") +
           occam_keyword("TARGET MISFIT:", "1.0") + occam_keyword("ROUGHNESS TYPE:", "1") +
           occam_keyword("DIAGONAL PENALTIES:", "0") + occam_keyword("STEPSIZE CUT COUNT:", "8") +
           occam_keyword("MODEL LIMITS:", "0.5") + occam_keyword("MODEL VALUE STEPS:", "2.5E-1") +
           occam_keyword("DEBUG LEVEL:", "7") + occam_keyword("ITERATION:", "0") +
           occam_keyword("PARAM COUNT:", "5") + "2.0 2.0 2.0\n2.0, 0.05\n";
}

inline std::string occam_data() {
    return occam_keyword("FORMAT:", "OCCAM2MTDATA_1.0") + occam_keyword("TITLE:", "three sites") +
           occam_keyword("SITES:", "3") + "site one\nsite two\nsite three\n" + "OFFSETS (M):\n" +
           " -450.0  50.0\n 610.0\n" + occam_keyword("FREQUENCIES:", "2") + " 1.0 10.0\n" +
           occam_keyword("DATA BLOCKS:", "3") + "SITE FREQ TYPE DATUM ERROR\n1 1 1 2.1 0.05\n2 2 5 1.9 0.05\n" +
           "3 1 6 46.0 2.0\n";
}

inline std::string occam_mesh() {
    std::string mesh = "test mesh\n0 13 9 1 0 2\n100.0\n12*200.0\n20 25 30 40 60 100 200 400\n0\n";
    for (int r = 1; r <= 8; ++r)
        for (int t = 1; t <= 4; ++t)
            mesh += r <= 4 ? std::string(12, '?') + "\n" : std::string(6, '1') + std::string(6, '?') + "\n";
    return mesh;
}

inline std::string occam_statics() {
    return occam_keyword("FORMAT:", "OCCAM2MTSHIFT_1.0") + occam_keyword("DESCRIPTION:", "statics") +
           occam_keyword("DATE/TIME:", "today") + occam_keyword("CONSTRAINT TYPE:", "1") +
           occam_keyword("CONSTRAINT ERROR:", "0.1") + occam_keyword("NUM STATICS:", "2") +
           "SITE TYPE VALUE FREE\n2 1 0.1 1\n1 5 -0.2 0\n";
}

inline std::string occam_prejudice() {
    return occam_keyword("FORMAT:", "OCCAM2MTPREJ_1.0") + occam_keyword("DESCRIPTION:", "prejudice") +
           occam_keyword("NUM PREJUDICES:", "5") + "2.0 2.0 2.0 2.0 0.0\n1 1 1 1 0\n";
}

// Makes sure the target works in its scratch folder (the readers name their
// side files relative to it) and gives a fresh state: a copy of a state
// made fresh once (the state is most of a megabyte; making it anew for each
// input, page faults and all, took most of a target's time).
inline mt::MT2D_STATE& occam_ground() {
    scratch();
    static const std::unique_ptr<const mt::MT2D_STATE> fresh = [] {
        mt::reset_mt2d_state();
        return std::make_unique<const mt::MT2D_STATE>(mt::mt2d_state());
    }();
    mt::MT2D_STATE& s = mt::mt2d_state();
    s = *fresh;
    return s;
}

// Writes `name` from the input's part `index`, or from `fallback` when the
// input has no such part.
inline void occam_file(const std::string& name, std::string_view input, int index, const std::string& fallback) {
    const std::string_view given = part(input, index);
    write_file(name, index == 0 || !given.empty() ? given : std::string_view(fallback));
}

} // namespace fuzz
