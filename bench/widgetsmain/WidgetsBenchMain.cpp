// The main of the benchmarks that create widgets (bench/*_widgets_bench.cpp): a
// QApplication with the program's OpenGL defaults, then the benchmarks.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "platform/OpenGLDefaults.h"

int main(int argc, char** argv) {
    platform::prepare_opengl_defaults();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
