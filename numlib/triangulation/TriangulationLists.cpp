// The process-wide state of the two triangulation families and its reset.
#include "numlib/triangulation/TriangulationLists.h"

#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"

namespace triangulation {

// Built on the first call, so code that runs during static initialisation can already use it.
TriangulationState<float>& single_precision_state() {
    static TriangulationState<float> state;
    return state;
}

TriangulationState<double>& double_precision_state() {
    static TriangulationState<double> state;
    return state;
}

void reset_triangulation_state() {
    // Assigns into the existing static object, so references obtained earlier stay valid and see
    // the reset values.
    single_precision_state() = TriangulationState<float>{};
    double_precision_state() = TriangulationState<double>{};
}

} // namespace triangulation

extern "C" QUANTREL_API void RESET_TRIANGULATION_STATE() { triangulation::reset_triangulation_state(); }
