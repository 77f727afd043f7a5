// Peak memory of the streaming grid routines on a 16384 x 16384 working grid
// (1 GiB of values; GRIDPROC_MEMORY_BENCH_SIDE changes the side): GRDSUB of the
// central quarter, GRDRESAMP to twice the spacing, GRID_DETREND_PLANE with its
// output, GRDMSK in place with a 1000-vertex polygon, and CONTMSK of 3 x 10^6
// contour points by the same polygon. Each runs in a forked child, which
// reports how far its peak resident set (getrusage ru_maxrss) rose above the
// resident set it started with; the goal is under 64 MiB for every routine.
// The grid is written row by row, so the benchmark process itself stays small.
// Every file goes with the temporary folder at the end.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

constexpr double kSpacing = 10.0;
constexpr double kX0 = 300000.0;
constexpr double kY0 = 6000000.0;
constexpr int kPolygonVertices = 1000;
constexpr int kContourPoints = 3000000;
constexpr int kPointsPerLine = 1000;
constexpr double kGoalMiB = 64.0;

int side() {
    static const int s = bench_support::env_or("GRIDPROC_MEMORY_BENCH_SIDE", 16384, 64);
    return s;
}

class MemoryBenchFiles {
public:
    MemoryBenchFiles() : folder_("gridproc-memory-bench") {
        const int n = side();
        // The header of a working grid of this size: GEOOUT's header of a 2 x 2
        // grid with the sizes changed, then the rows (northern first).
        grid_ = folder_.file("input.grd");
        std::vector<float> corner = {-100.0f, 100.0f, 0.0f, 50.0f};
        const std::string small = folder_.file("small.grd");
        bench_support::write_working_grid(small, 2, corner, kX0, kY0, kSpacing);
        std::string header(512, '\0');
        std::ifstream(small, std::ios::binary).read(header.data(), 512);
        const int32_t sizes[2] = {n, n};
        std::memcpy(header.data() + 8, sizes, sizeof sizes);
        std::ofstream out(grid_, std::ios::binary);
        out.write(header.data(), 512);
        std::vector<float> row(static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) row[std::size_t(c)] = float(100.0 * std::sin(c * 0.01) * std::cos(r * 0.013));
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size() * 4));
        }
        out.close();
        int32_t status = 0;
        std::string cheader(16 * 512, ' ');
        GRDRDH(grid_.c_str(), int32_t(grid_.size()), ihdr_, rhdr_, cheader.data(), 512, &status);
        if (status != 0) throw std::runtime_error("GRDRDH refused the memory benchmark grid");

        // A wavy 1000-vertex polygon over most of the grid, as an edge table.
        const double cx = kX0 + 0.5 * (n - 1) * kSpacing, cy = kY0 + 0.5 * (n - 1) * kSpacing;
        const double radius = 0.4 * (n - 1) * kSpacing;
        std::vector<double> px, py;
        for (int k = 0; k < kPolygonVertices; ++k) {
            const double a = 2.0 * M_PI * k / kPolygonVertices;
            const double rr = radius * (1.0 + 0.1 * std::sin(13.0 * a));
            px.push_back(cx + rr * std::cos(a));
            py.push_back(cy + rr * std::sin(a));
        }
        edges_ = kPolygonVertices;
        table_.assign(5 * (kPolygonVertices + 1), 0.0);
        const float tol = 1e-6f;
        CNVPOL8(&edges_, table_.data(), px.data(), py.data(), &tol);

        // Contour file: lines of 1000 points across the grid.
        contours_ = folder_.file("lines.cnt");
        bench_support::write_contour_lines(contours_, n, kX0, kY0, kSpacing, kContourPoints / kPointsPerLine,
                                           kPointsPerLine);
    }

    std::string file(const char* name) const { return folder_.file(name); }
    const std::string& grid() const { return grid_; }
    const std::string& contours() const { return contours_; }
    const int32_t* ihdr() const { return ihdr_; }
    const double* rhdr() const { return rhdr_; }
    const double* table() const { return table_.data(); }
    int32_t edges() const { return edges_; }

private:
    bench_support::TempFolder folder_;
    std::string grid_, contours_;
    int32_t ihdr_[17] = {};
    double rhdr_[22] = {};
    std::vector<double> table_;
    int32_t edges_ = 0;
};

const MemoryBenchFiles& files() {
    static const MemoryBenchFiles made;
    return made;
}

// Runs `routine` in a forked child and gives the rise of its peak resident set
// over the resident set it started with, in MiB (negative when the child failed).
double peak_rise_mib(const std::function<int32_t()>& routine) {
    int link[2];
    if (::pipe(link) != 0) return -1.0;
    const pid_t child = ::fork();
    if (child < 0) return -1.0;
    if (child == 0) {
        ::close(link[0]);
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const int32_t status = routine();
        ::getrusage(RUSAGE_SELF, &after);
        const double rise = status == 0 ? double(after.ru_maxrss - before.ru_maxrss) / 1024.0 : -1.0;
        const ssize_t put = ::write(link[1], &rise, sizeof rise);
        ::_exit(put == sizeof rise ? 0 : 1);
    }
    ::close(link[1]);
    double rise = -1.0;
    if (::read(link[0], &rise, sizeof rise) != sizeof rise) rise = -1.0;
    ::close(link[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return rise;
}

void report(benchmark::State& state, const std::function<int32_t()>& routine) {
    double rise = 0.0;
    for (auto _ : state) {
        rise = peak_rise_mib(routine);
        if (rise < 0.0) state.SkipWithError("the routine failed in the child");
    }
    state.counters["peak_rise_MiB"] = rise;
    state.counters["within_64MiB"] = rise >= 0.0 && rise < kGoalMiB ? 1 : 0;
}

void BM_memory_GRDSUB_quarter(benchmark::State& state) {
    const auto& f = files();
    const int n = side();
    const std::string out = f.file("sub.grd");
    report(state, [&] {
        double x1 = kX0 + n / 4 * kSpacing, x2 = kX0 + 3 * n / 4 * kSpacing;
        double y1 = kY0 + n / 4 * kSpacing, y2 = kY0 + 3 * n / 4 * kSpacing;
        int32_t ierr = 0;
        GRDSUB(f.grid().c_str(), int32_t(f.grid().size()), f.ihdr(), f.rhdr(), out.c_str(), int32_t(out.size()), &x1,
               &x2, &y1, &y2, &ierr);
        return ierr;
    });
    std::remove(out.c_str());
}

void BM_memory_GRDRESAMP_double_spacing(benchmark::State& state) {
    const auto& f = files();
    const std::string out = f.file("resampled.grd");
    report(state, [&] {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        const double d = 2 * kSpacing;
        int32_t ierr = 0;
        GRDRESAMP(f.grid().c_str(), int32_t(f.grid().size()), f.ihdr(), f.rhdr(), out.c_str(), int32_t(out.size()),
                  &x1, &x2, &y1, &y2, &d, &d, &ierr);
        return ierr;
    });
    std::remove(out.c_str());
}

void BM_memory_GRID_DETREND_PLANE(benchmark::State& state) {
    const auto& f = files();
    const std::string out = f.file("detrended.grd");
    report(state, [&] {
        int32_t option = 1, status = 0;
        float mean = 0, a = 0, b = 0, c = 0;
        GRID_DETREND_PLANE(&option, f.grid().c_str(), int32_t(f.grid().size()), out.c_str(), int32_t(out.size()),
                           &mean, &a, &b, &c, &status);
        return status;
    });
    std::remove(out.c_str());
}

void BM_memory_CONTMSK_polygon(benchmark::State& state) {
    const auto& f = files();
    const std::string out = f.file("masked.cnt");
    report(state, [&] {
        const int32_t mode = 1;
        const float tol = 1e-6f;
        int32_t status = 0, n = f.edges();
        CONTMSK(f.contours().c_str(), int32_t(f.contours().size()), out.c_str(), int32_t(out.size()), &mode, &n,
                f.table(), &tol, &status);
        return status;
    });
    std::remove(out.c_str());
}

// In place: it changes the grid, so it runs after the others.
void BM_memory_GRDMSK_polygon_in_place(benchmark::State& state) {
    const auto& f = files();
    report(state, [&] {
        const int32_t mode = 1;
        const float tol = 1e-6f;
        int32_t ierr = 0, n = f.edges();
        GRDMSK(f.grid().c_str(), int32_t(f.grid().size()), f.ihdr(), f.rhdr(), &mode, &n, f.table(), &tol, &ierr);
        return ierr;
    });
}

BENCHMARK(BM_memory_GRDSUB_quarter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_memory_GRDRESAMP_double_spacing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_memory_GRID_DETREND_PLANE)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_memory_CONTMSK_polygon)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_memory_GRDMSK_polygon_in_place)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
