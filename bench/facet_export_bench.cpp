// Timing of the facet exports of a body of about 10^6 triangles (708 x 708 grid,
// 999,698 triangles, map coordinates) to every format, reported as MB/s of
// output; the fixed-decimals number text against Format for the same pattern; and
// the DXF export beside ezdxf (/usr/bin/python3 with python3-ezdxf) writing the
// same 3DFACE entities from the same arrays: "vs_ezdxf" is our time over its time
// (the time ezdxf takes to add the entities and save the drawing, measured in the
// Python process, without starting the interpreter or reading the arrays).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "MeshBenchSurface.h"
#include "app/modelfiles/Module_DXF_defs.h"
#include "app/modelfiles/OpenGL_binary_models_facets.h"
#include "base/BasicNumbers.h"
#include "base/FixedDecimals.h"
#include "platform/ScriptedUiServices.h"

namespace {

// Faces of the body that ezdxf writes beside our DXF export (a smaller body, so
// that the peer runs in seconds; the ratio is per face).
constexpr int kPeerSide = 224;  // 99,458 triangles

struct Body {
    std::vector<double> vertices;
    std::vector<std::int32_t> faces;
    std::int32_t vertex_count = 0;
    std::int32_t face_count = 0;
};

Body map_body(int side) {
    const bench_mesh::Surface s = bench_mesh::grid_surface(side);
    Body b;
    b.vertex_count = s.vertex_count;
    b.face_count = s.triangle_count;
    b.faces = s.triangles;
    b.vertices.resize(s.vertices.size());
    for (std::size_t k = 0; k < s.vertices.size(); k += 3) {
        b.vertices[k] = static_cast<double>(s.vertices[k]) * 5000.0 + 512000.0;
        b.vertices[k + 1] = static_cast<double>(s.vertices[k + 1]) * 5000.0 + 7105000.0;
        b.vertices[k + 2] = static_cast<double>(s.vertices[k + 2]) * 1000.0 + 350.0;
    }
    return b;
}

const Body& million_body() {
    static const Body b = map_body(bench_mesh::kMillionTriangleSide);
    return b;
}

bench_support::TempFolder& folder() {
    static bench_support::TempFolder f("facet-export-bench");
    return f;
}

// Exports the body to `path`; the bytes written (both files of a pair).
std::uintmax_t export_body(const Body& body, const std::string& path, const std::string& second_file = {}) {
    std::int32_t objects = 0, base = 0;
    OpenGL_binary_models::export_facets(path, 0, "Body", body.vertex_count, body.face_count,
                                        OpenGL_binary_models::FaceTable{body.faces, 3}, body.vertices, 0, {}, -1,
                                        "density", 2.67f, "den", objects, base);
    std::uintmax_t bytes = std::filesystem::file_size(path);
    if (!second_file.empty()) bytes += std::filesystem::file_size(second_file);
    return bytes;
}

struct ExportFormat {
    const char* extension;
    const char* second;  // the other file of a pair, or ""
};
constexpr ExportFormat kFormats[] = {
    {"00t", ""}, {"bt2", ""}, {"asc", ""}, {"str", "tin"}, {"dtm", "str"},
    {"ts", ""},  {"dxf", ""}, {"xyz", ""}, {"m", ""},      {"tri", ""},
};

void BM_FacetExport(benchmark::State& state) {
    platform::ScopedScriptedUi ui;
    Module_DXF_defs::init_dxf_colour_table();
    const ExportFormat& format = kFormats[state.range(0)];
    const Body& body = million_body();
    const std::string path = folder().file(std::string("body.") + format.extension);
    const std::string second = *format.second ? folder().file(std::string("body.") + format.second) : "";
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        std::filesystem::remove(path);
        bytes = export_body(body, path, second);
    }
    if (!ui->messages().empty()) state.SkipWithError(ui->messages().front().c_str());
    state.SetLabel(format.extension);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["triangles"] = body.face_count;
}

std::vector<double> sample_values() {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> value(-1000.0, 7200000.0);
    std::vector<double> values(4096);
    for (double& v : values) v = value(random);
    return values;
}

void BM_FormatFourDecimals(benchmark::State& state) {
    const std::vector<double> values = sample_values();
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const std::string text = base::Format(values[i++ & 4095], "0.0000");
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_FixedFourDecimals(benchmark::State& state) {
    const std::vector<double> values = sample_values();
    std::string text;
    text.reserve(64);
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        text.clear();
        base::append_fixed(text, values[i++ & 4095], 4);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// ezdxf adding one 3DFACE per triangle on layer "Body" from the same arrays
// (raw little-endian doubles and 32-bit integers) and saving the drawing; prints
// the seconds that took.
constexpr const char* kEzdxfScript = R"PY(
import sys, time, array, ezdxf
v = array.array('d'); v.frombytes(open(sys.argv[1], 'rb').read())
f = array.array('i'); f.frombytes(open(sys.argv[2], 'rb').read())
start = time.perf_counter()
doc = ezdxf.new('R12')
doc.layers.add('Body', color=3)
msp = doc.modelspace()
for t in range(0, len(f), 3):
    a, b, c = f[t] * 3, f[t + 1] * 3, f[t + 2] * 3
    p = (v[a], v[a + 1], v[a + 2]); q = (v[b], v[b + 1], v[b + 2]); r = (v[c], v[c + 1], v[c + 2])
    msp.add_3dface([p, q, r, r], dxfattribs={'layer': 'Body'})
doc.saveas(sys.argv[3])
print(time.perf_counter() - start)
)PY";

// Seconds ezdxf takes for the body, or 0 when it cannot run.
double ezdxf_seconds(const Body& body) {
    const std::string vertices = folder().file("peer_vertices.bin");
    const std::string faces = folder().file("peer_faces.bin");
    std::ofstream(vertices, std::ios::binary)
        .write(reinterpret_cast<const char*>(body.vertices.data()),
               static_cast<std::streamsize>(body.vertices.size() * sizeof(double)));
    std::ofstream(faces, std::ios::binary)
        .write(reinterpret_cast<const char*>(body.faces.data()),
               static_cast<std::streamsize>(body.faces.size() * sizeof(std::int32_t)));
    const std::string output = bench_support::python_output(
        folder(), kEzdxfScript, "'" + vertices + "' '" + faces + "' '" + folder().file("peer.dxf") + "'");
    return output.empty() ? 0.0 : std::atof(output.c_str());
}

void BM_DxfExportBesideEzdxf(benchmark::State& state) {
    platform::ScopedScriptedUi ui;
    Module_DXF_defs::init_dxf_colour_table();
    const Body body = map_body(kPeerSide);
    const std::string path = folder().file("peer_ours.dxf");
    double seconds = 0.0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes = export_body(body, path);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double ours = seconds / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["triangles"] = body.face_count;
    const double peer = ezdxf_seconds(body);
    if (peer <= 0.0) {
        state.SkipWithError("ezdxf did not run");
        return;
    }
    state.counters["ezdxf_s"] = peer;
    state.counters["vs_ezdxf"] = ours / peer;
}

BENCHMARK(BM_FacetExport)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FormatFourDecimals);
BENCHMARK(BM_FixedFourDecimals);
BENCHMARK(BM_DxfExportBesideEzdxf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
