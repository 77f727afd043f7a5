/*
 * Runs the registered benchmarks inside one widget application with one offscreen OpenGL context,
 * returning 1 when the context cannot be made or an argument is not recognised.
 */
#include "bench/glmain/GlBenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include "platform/OpenGLDefaults.h"

namespace bench {
namespace {
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
std::unique_ptr<testsupport::OffscreenGl> ground;
} // namespace

testsupport::OffscreenGl& gl_ground() { return *ground; }

} // namespace bench

int main(int argc, char** argv) {
    platform::prepare_opengl_defaults();
    // A widget application: the view benchmarks walk a model tree, a widget.
    QApplication app(argc, argv);
    bench::ground = std::make_unique<testsupport::OffscreenGl>(bench::kWidth, bench::kHeight);
    if (!bench::ground->ready()) {
        std::fprintf(stderr, "no OpenGL context: %s\n", bench::ground->why().c_str());
        return 1;
    }
    bench::ground->make_current();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context is released here while app still lives; as a static it would otherwise be
    // destroyed after main's locals.
    bench::ground.reset();
    return 0;
}
