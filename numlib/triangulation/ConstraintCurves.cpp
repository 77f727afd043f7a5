// The failure messages of the constraint routines, written to standard output
// as the formatted records of the original program: each "/" of the format
// ends a line, so a message is framed by two empty lines before and one after.
#include "numlib/triangulation/ConstraintCurves.h"

#include <cstdio>
#include <string>

#include "base/FortranFormat.h"

namespace triangulation {

namespace {

void write_lines(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

void write_edge_failure(int32_t in1, int32_t in2) {
    write_lines("\n\n     *** Error in EDGE:  Invalid triangulation or null triangles on boundary\n"
                "         IN1 =" +
                base::format_I(in1, 4) + ", IN2=" + base::format_I(in2, 4) + "\n\n");
}

void write_optimisation_failure(int32_t nit, int32_t ier) {
    write_lines("\n\n     *** Error in OPTIM:  NIT = " + base::format_I(nit, 4) + ", IER = " + base::format_I(ier, 1) +
                " ***\n\n");
}

} // namespace triangulation
