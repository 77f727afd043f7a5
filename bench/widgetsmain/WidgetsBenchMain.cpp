// The main of the benchmarks that create widgets (bench/*_widgets_bench.cpp): the
// process started again with its heap on huge pages as the program is, a
// QApplication with the program's OpenGL defaults, then the benchmarks.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "platform/HugePageHeap.h"
#include "platform/OpenGLDefaults.h"

int main(int argc, char** argv) {
    platform::restart_with_huge_page_heap(argv);
    platform::prepare_opengl_defaults();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
