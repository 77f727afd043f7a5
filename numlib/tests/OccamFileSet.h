#pragma once
// A small, complete Occam2D file set (startup, data, model, mesh, statics)
// written into a temporary folder, each file a text the tests may change first.
// The mesh is a 100 ohm-m half-space: 12 columns of 200 m, 8 rows growing from
// 20 m, fixed resistivity 1 = 100 ohm-m; the layout has three free blocks in
// layer 1 and one free block in layer 2 (its left half fixed), so with one free
// static NP is 5 and every parameter 2.0 gives 100 ohm-m everywhere.
#include <string>
#include <vector>

#include "testsupport/TempDir.h"

namespace occam_test {

inline std::string keyword(const std::string& label, const std::string& value) {
    std::string line = label;
    line.resize(18, ' ');
    return line + value + "\n";
}

struct FileSet {
    std::string startup, data, model, mesh, statics, prejudice;

    FileSet() {
        startup = keyword("FORMAT:", "OCCAM2MTMOD_1.0") + keyword("DESCRIPTION:", "test") +
                  keyword("MODEL FILE:", "model.txt") + keyword("DATA FILE:", "data.txt") +
                  keyword("DATE/TIME:", "today") + keyword("ITERATIONS TO RUN:", "5") +
                  keyword("TARGET MISFIT:", "1.0") + keyword("ROUGHNESS TYPE:", "1") +
                  keyword("DIAGONAL PENALTIES:", "0") + keyword("STEPSIZE CUT COUNT:", "8") +
                  keyword("MODEL LIMITS:", "0.5") + keyword("MODEL VALUE STEPS:", "2.5E-1") +
                  keyword("DEBUG LEVEL:", "7") + keyword("ITERATION:", "0") + keyword("PARAM COUNT:", "5") +
                  "2.0 2.0 2.0\n2.0, 0.05\n";
        data = keyword("FORMAT:", "OCCAM2MTDATA_1.0") + keyword("TITLE:", "three sites") + keyword("SITES:", "3") +
               "site one\nsite two\nsite three\n" + "OFFSETS (M):\n" + " -450.0  50.0\n 610.0\n" +
               keyword("FREQUENCIES:", "2") + " 1.0 10.0\n" + keyword("DATA BLOCKS:", "7") +
               "SITE FREQ TYPE DATUM ERROR\n"
               "1 1 1 2.1 0.05\n"
               "1 2 2 44.0 1.0\n"
               "2 1 1 2.0 0.05\n"
               "2 2 5 1.9 0.05\n"
               "3 1 6 46.0 2.0\n"
               "3 2 3 0.01 0.02\n"
               "1 1 5 2.05 0.1\n";
        model = keyword("FORMAT:", "OCCAM2MTMOD_1.0") + keyword("MODEL NAME:", "test model") +
                keyword("DESCRIPTION:", "none") + keyword("MESH FILE:", "mesh.txt") + keyword("MESH TYPE:", "PW2D") +
                keyword("STATICS FILE:", "statics.txt") + keyword("PREJUDICES FILE:", "none") +
                keyword("BINDING OFFSET:", "-400.0") + keyword("NUM LAYERS:", "2") +
                "4 3\n4 4 4\n"
                "4 2\n6 6\n" + keyword("NUM EXCEPTIONS:", "0");
        mesh = "test mesh\n0 13 9 1 0 2\n100.0\n" + std::string("12*200.0\n") +
               "20 25 30 40 60 100 200 400\n0\n";
        for (int r = 1; r <= 8; ++r)
            for (int t = 1; t <= 4; ++t) mesh += r <= 4 ? std::string(12, '?') + "\n" : std::string(6, '1') + std::string(6, '?') + "\n";
        statics = keyword("FORMAT:", "OCCAM2MTSHIFT_1.0") + keyword("DESCRIPTION:", "statics") +
                  keyword("DATE/TIME:", "today") + keyword("CONSTRAINT TYPE:", "1") +
                  keyword("CONSTRAINT ERROR:", "0.1") + keyword("NUM STATICS:", "2") + "SITE TYPE VALUE FREE\n"
                  "2 1 0.1 1\n"
                  "1 5 -0.2 0\n";
        // Not named by the model until a test names it.
        prejudice = keyword("FORMAT:", "OCCAM2MTPREJ_1.0") + keyword("DESCRIPTION:", "prejudice") +
                    keyword("NUM PREJUDICES:", "5") + "2.0 2.0 2.0 2.0 0.0\n1 1 1 1 0\n";
    }

    void write(const testsupport::TempDir& dir) const {
        dir.write("startup.txt", startup);
        dir.write("data.txt", data);
        dir.write("model.txt", model);
        dir.write("mesh.txt", mesh);
        dir.write("statics.txt", statics);
        dir.write("prej.txt", prejudice);
    }
};

// Replaces the first occurrence of `from` in `text` by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

} // namespace occam_test
