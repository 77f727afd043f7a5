// Timing of the VRML export of a surface of about 10^6 triangles (501,264
// vertices) through vertex3D: the Shape with its IndexedFaceSet written to a file
// (every face in both windings, as the export writes it), reported as MB/s of
// text. Beside it, view3dscene's tovrmlx3d reads the same file (wrapped in a VRML
// 2.0 header and one Transform) and writes it back in classic encoding, as a child
// process; "vs_tovrmlx3d" is our time over its time.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "MeshBenchSurface.h"
#include "app/graphics/Module_OpenGL_graphics_meshes.h"
#include "app/graphics/VRML_util.h"
#include "app/scene/DrawingState.h"

namespace {

class ExportFiles {
public:
    ExportFiles() : folder_("vrml-export-bench"), surface_(bench_mesh::grid_surface(bench_mesh::kMillionTriangleSide)) {
        // Map coordinates, as exported models carry them.
        for (std::size_t k = 0; k < surface_.vertices.size(); k += 3) {
            surface_.vertices[k] = surface_.vertices[k] * 5000.0f + 512000.0f;
            surface_.vertices[k + 1] = surface_.vertices[k + 1] * 5000.0f + 7105000.0f;
            surface_.vertices[k + 2] = surface_.vertices[k + 2] * 1000.0f;
        }
    }
    const bench_mesh::Surface& surface() const { return surface_; }
    std::string nodes() const { return folder_.file("nodes.wrl"); }
    std::string scene() const { return folder_.file("scene.wrl"); }
    std::string rewritten() const { return folder_.file("rewritten.wrl"); }

    // Writes the mesh's node text through vertex3D; its size in bytes.
    std::uintmax_t write_nodes() const {
        std::ofstream out(nodes(), std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + nodes());
        auto& s = graphics::drawing_state();
        s.gl_view_dc = 1;   // the export needs the view; no OpenGL call is made while writing
        s.display_list_mode = 0;
        s.output_file_number = 1;
        s.output_file = &out;
        Module_OpenGL_graphics::vertex3D(0, 3, surface_.vertex_count, surface_.triangle_count, surface_.triangles,
                                         surface_.vertices, surface_.normals, {}, 0, 0.0f);
        graphics::reset_drawing_state();
        out.close();
        return std::filesystem::file_size(nodes());
    }

    // The node text as a whole VRML file for tovrmlx3d.
    void write_scene() const {
        std::ofstream out(scene(), std::ios::binary | std::ios::trunc);
        out << "#VRML V2.0 utf8\r\nTransform {\r\n  children [\r\n";
        std::ifstream in(nodes(), std::ios::binary);
        out << in.rdbuf();
        out << "  ]\r\n}\r\n";
    }

    std::string tovrmlx3d_command() const {
        return "tovrmlx3d '" + scene() + "' --encoding classic > '" + rewritten() + "'";
    }

private:
    bench_support::TempFolder folder_;
    bench_mesh::Surface surface_;
};

const ExportFiles& files() {
    static ExportFiles f;
    return f;
}

void BM_Vertex3DVrmlExport(benchmark::State& state) {
    const ExportFiles& f = files();
    std::uintmax_t bytes = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes = f.write_nodes();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double per_run = seconds / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["MB_per_s"] = static_cast<double>(bytes) / 1e6 / per_run;
    state.counters["triangles"] = f.surface().triangle_count;
    if (!bench_support::have_program("tovrmlx3d")) return;
    f.write_scene();
    const double peer = bench_support::seconds_of_quiet_run(f.tovrmlx3d_command());
    if (peer > 0.0) state.counters["vs_tovrmlx3d"] = per_run / peer;
}

void BM_Tovrmlx3dReadAndRewrite(benchmark::State& state) {
    if (!bench_support::have_program("tovrmlx3d")) {
        state.SkipWithError("tovrmlx3d is absent");
        return;
    }
    const ExportFiles& f = files();
    f.write_nodes();
    f.write_scene();
    const auto bytes = std::filesystem::file_size(f.scene());
    for (auto _ : state) {
        if (!bench_support::run_quietly(f.tovrmlx3d_command())) {
            state.SkipWithError("tovrmlx3d failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_Vertex3DVrmlExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Tovrmlx3dReadAndRewrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
