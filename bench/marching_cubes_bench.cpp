// Timing of the iso-surface constructor's marching cubes on a 200 x 200 x 150
// block model beside scikit-image's marching_cubes on the same volume and level
// (run by /usr/bin/python3 on the same 4-byte values, written once; its own
// timing of the marching_cubes call alone, best of three, import and loading
// left out). Two volumes: a smooth model (sums of waves and two bodies), and the
// same with small random values added, which makes many ambiguous cubes.
//
// Counters of BM_MarchingCubes: triangles and vertices of our surface;
// skimage_triangles, skimage_vertices of its default (Lewiner, topology-
// preserving) method; ambiguous_cubes, the cubes with a face whose diagonal
// corners lie on the same side (there the two methods' rules differ);
// vs_skimage, our time over its time. BM_MarchingCubes recomputes with one
// component, whose surface arrays keep their storage; BM_MarchingCubesFresh makes
// each surface in new storage. The scikit-image rows are skipped when it is absent.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "app/graphics/IsosurfaceConstructor.h"
#include "app/graphics/MarchingCubes.h"
#include "platform/ComponentRegistry.h"

namespace {

constexpr std::int32_t kNx = 200, kNy = 200, kNz = 150;
constexpr float kLevel = 0.3f;
constexpr const char* kPython = "/usr/bin/python3";

struct SkimageRun {
    bool ran = false;
    double seconds = 0.0;
    long triangles = 0, vertices = 0;
};

struct Model {
    std::vector<float> values;
    std::string path;
    std::map<std::string, SkimageRun> skimage;  // by method
};

// Volume 0 smooth, 1 with noise.
class Models {
public:
    Models() : folder_("marching-cubes-bench") {}

    Model& of(int kind) {
        auto found = models_.find(kind);
        if (found != models_.end()) return found->second;
        Model& m = models_[kind];
        m.values.resize(static_cast<std::size_t>(kNx) * kNy * kNz);
        std::mt19937 gen(20240607u);
        std::uniform_real_distribution<float> noise(-0.15f, 0.15f);
        for (int k = 0; k < kNz; ++k)
            for (int j = 0; j < kNy; ++j)
                for (int i = 0; i < kNx; ++i) {
                    double v = std::sin(i / 13.0) + std::cos(j / 17.0) + std::sin(k / 11.0 + i / 29.0);
                    v += 2.0 * std::exp(-((i - 60.0) * (i - 60.0) + (j - 120.0) * (j - 120.0) + (k - 50.0) * (k - 50.0)) / 400.0);
                    v -= 1.5 * std::exp(-((i - 150.0) * (i - 150.0) + (j - 60.0) * (j - 60.0) + (k - 100.0) * (k - 100.0)) / 600.0);
                    float value = static_cast<float>(v);
                    if (kind == 1) value += noise(gen);
                    m.values[static_cast<std::size_t>(i + kNx * (j + kNy * k))] = value;
                }
        m.path = folder_.file("model_" + std::to_string(kind) + ".f32");
        std::ofstream out(m.path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(m.values.data()), static_cast<std::streamsize>(m.values.size() * 4));
        if (!out) throw std::runtime_error("cannot write " + m.path);
        return m;
    }

    const std::string& script() {
        if (script_.empty()) {
            script_ = folder_.file("mc.py");
            std::ofstream out(script_);
            out << "import sys, time, numpy as np\n"
                   "from skimage.measure import marching_cubes\n"
                   "v = np.fromfile(sys.argv[1], dtype='<f4').reshape(" << kNz << ", " << kNy << ", " << kNx << ")\n"
                   "best = None\n"
                   "for _ in range(3):\n"
                   "    t = time.perf_counter()\n"
                   "    verts, faces, _, _ = marching_cubes(v, float(sys.argv[2]), method=sys.argv[3])\n"
                   "    t = time.perf_counter() - t\n"
                   "    best = t if best is None else min(best, t)\n"
                   "print(best, len(faces), len(verts))\n";
        }
        return script_;
    }

private:
    bench_support::TempFolder folder_;
    std::map<int, Model> models_;
    std::string script_;
};

Models& models() {
    static Models m;
    return m;
}

const SkimageRun& skimage_run(Model& model, const std::string& method) {
    auto found = model.skimage.find(method);
    if (found != model.skimage.end()) return found->second;
    SkimageRun& run = model.skimage[method];
    std::ostringstream command;
    command << kPython << " '" << models().script() << "' '" << model.path << "' " << kLevel << ' ' << method
            << " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.str().c_str(), "r"), pclose);
    if (!pipe) return run;
    if (std::fscanf(pipe.get(), "%lf %ld %ld", &run.seconds, &run.triangles, &run.vertices) == 3) run.ran = true;
    if (pclose(pipe.release()) != 0) run.ran = false;
    return run;
}

// Cubes with at least one face whose two diagonals hold corners on the same side.
long ambiguous_cubes(const Model& m) {
    const auto inside = [&](int i, int j, int k) {
        return m.values[static_cast<std::size_t>(i + kNx * (j + kNy * k))] > kLevel;
    };
    long count = 0;
    for (int k = 0; k + 1 < kNz; ++k)
        for (int j = 0; j + 1 < kNy; ++j)
            for (int i = 0; i + 1 < kNx; ++i) {
                bool c[8];
                const int d[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
                for (int n = 0; n < 8; ++n) c[n] = inside(i + d[n][0], j + d[n][1], k + d[n][2]);
                const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
                for (const auto& f : faces)
                    if (c[f[0]] == c[f[2]] && c[f[1]] == c[f[3]] && c[f[0]] != c[f[1]]) {
                        ++count;
                        break;
                    }
            }
    return count;
}

void BM_MarchingCubes(benchmark::State& state) {
    Model& model = models().of(static_cast<int>(state.range(0)));
    graphics::register_isosurface_constructor();
    auto* constructor = platform::ComponentRegistry::instance().get_as<graphics::IsosurfaceConstructor>(
        graphics::kIsosurfaceConstructorName);
    if (constructor == nullptr || constructor->SetDimensions(kNx, kNy, kNz) < 0) {
        state.SkipWithError("no iso-surface constructor");
        return;
    }
    constructor->LoadValues(model.values);
    constructor->SetClipCells(0, 0, 0, 0, 0, 0);
    double seconds = 0.0;
    for (auto _ : state) {
        std::int32_t extra = 0;
        const auto start = std::chrono::steady_clock::now();
        if (constructor->Compute(0, false, kLevel, extra) < 0) {
            state.SkipWithError("Compute failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kNx} * kNy * kNz);
    state.counters["triangles"] = constructor->TriangleCount();
    state.counters["vertices"] = constructor->VertexCount();
    state.counters["ambiguous_cubes"] = static_cast<double>(ambiguous_cubes(model));
    const SkimageRun& lewiner = skimage_run(model, "lewiner");
    if (!lewiner.ran || state.iterations() == 0) return;
    state.counters["skimage_triangles"] = static_cast<double>(lewiner.triangles);
    state.counters["skimage_vertices"] = static_cast<double>(lewiner.vertices);
    state.counters["vs_skimage"] = seconds / static_cast<double>(state.iterations()) / lewiner.seconds;
}

// The same surface made in fresh storage each time (the first computation of a
// component), beside scikit-image's time.
void BM_MarchingCubesFresh(benchmark::State& state) {
    Model& model = models().of(static_cast<int>(state.range(0)));
    double seconds = 0.0;
    std::size_t triangles = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        graphics::IsoSurfaceMesh surface =
            graphics::marching_cubes(model.values, kNx, kNy, kNz, graphics::CellWindow{}, kLevel);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        triangles = surface.triangle_count();
        benchmark::DoNotOptimize(surface.triangles.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    const SkimageRun& lewiner = skimage_run(model, "lewiner");
    if (lewiner.ran && state.iterations() > 0)
        state.counters["vs_skimage"] = seconds / static_cast<double>(state.iterations()) / lewiner.seconds;
}

// scikit-image's own time of its marching_cubes call (seconds), by method: 0
// Lewiner (its default), 1 Lorensen.
void BM_Skimage(benchmark::State& state) {
    Model& model = models().of(static_cast<int>(state.range(0)));
    const std::string method = state.range(1) == 0 ? "lewiner" : "lorensen";
    const SkimageRun* run = nullptr;
    for (auto _ : state) {
        run = &skimage_run(model, method);
        if (!run->ran) {
            state.SkipWithError("scikit-image is absent");
            return;
        }
        state.SetIterationTime(run->seconds);
    }
    state.counters["triangles"] = static_cast<double>(run->triangles);
    state.counters["vertices"] = static_cast<double>(run->vertices);
}

BENCHMARK(BM_MarchingCubes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarchingCubesFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Skimage)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
