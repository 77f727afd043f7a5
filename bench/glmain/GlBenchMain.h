#pragma once
// The OpenGL ground of the GL benchmarks (bench/*_gl_bench.cpp): their main makes
// a QApplication with the program's OpenGL defaults and one offscreen context
// with a framebuffer object, current for every benchmark.
#include "testsupport/OffscreenGl.h"

namespace bench {

// The benchmarks' context; current when a benchmark runs.
testsupport::OffscreenGl& gl_ground();

} // namespace bench
