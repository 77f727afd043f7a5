// Timing of the geodesy routines beside the tools that do the same job, each
// peer run on the same numbers in the same program (skipped when absent):
//   LL2EN_LINE, EN2LL_LINE of 10^7 UTM points   vs cs2cs on the same text
//   CONVERT_DATUM of 10^6 points                vs cct (cart, helmert, inverse cart)
//   IGRF10 at 10^6 places and dates             vs gmt mgd77magref
// GEODESY_BENCH_POINTS scales the point counts (10^7 for the lines, a tenth for the rest).
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

using bench_support::have_program;
using bench_support::run_quietly;

// The full count goes to the two line benchmarks; the datum and field benchmarks use a tenth of
// it, through the length of Points::h.
int64_t line_points() { return bench_support::env_or("GEODESY_BENCH_POINTS", 10000000, 1000); }

bench_support::TempFolder& folder()
{
    static bench_support::TempFolder f("geodesy-bench");
    return f;
}

// lon and lat have n entries, but h and date only n / 10, so a loop that uses h or date must stop
// at h.size(). The strings are the paths of the text files for the peers, not their contents.
struct Points {
    std::vector<double> lon, lat, h, date;
    std::string text, cart_text, igrf_text;
};

const Points& points()
{
    // Made once, on first use. The file streams are local to the lambda, so they are flushed and
    // closed when it returns, before a peer opens the files.
    static Points p = [] {
        Points q;
        const int64_t n = line_points();
        std::mt19937 random(9);
        // Longitudes 144 to 150 are exactly UTM zone 55, and the latitudes are southern, which
        // suits the +zone=55 +south of the cs2cs commands.
        std::uniform_real_distribution<double> lon(144.0, 150.0), lat(-40.0, -30.0), h(0.0, 2000.0),
            date(1950.0, 2020.0), glat(-80, 80), glon(-180, 180);
        q.text = folder().file("lonlat.txt");
        std::ofstream t(q.text);
        // Twelve significant digits leave nine decimals on a longitude such as 144.123456789,
        // about 0.1 mm on the ground, so the peers get nearly the same points as the arrays hold.
        t.precision(12);
        for (int64_t k = 0; k < n; ++k) {
            q.lon.push_back(lon(random));
            q.lat.push_back(lat(random));
            t << q.lon.back() << ' ' << q.lat.back() << '\n';
        }
        q.cart_text = folder().file("lonlath.txt");
        q.igrf_text = folder().file("igrf.txt");
        std::ofstream c(q.cart_text), g(q.igrf_text);
        c.precision(12);
        g.precision(10);
        for (int64_t k = 0; k < n / 10; ++k) {
            q.h.push_back(h(random));
            q.date.push_back(date(random));
            c << q.lon[k] << ' ' << q.lat[k] << ' ' << q.h.back() << '\n';
            // The height is divided by 1000 because mgd77magref takes kilometres: 1500 m is
            // written as 1.5.
            g << glon(random) << ' ' << glat(random) << ' ' << q.h.back() / 1000.0 << ' ' << q.date.back() << '\n';
        }
        return q;
    }();
    return p;
}

// Filled by make_records, which must run before the record is passed to LL2EN_LINE or EN2LL_LINE.
double utm55[20];
void make_records()
{
    int32_t ell = 12, proj = 2, hem = 2;
    // -177 is the central meridian of UTM zone 1. With zones 6 degrees wide, zone 55 is centred on
    // -177 + 54 * 6 = 147, the middle of the test longitudes.
    const double lon0 = -177, lat0 = 0, s = 0, fe = 500000, fn = 10000000, k0 = 0.9996, zw = 6;
    CRDPRM(&ell, &proj, &hem, &lon0, &lat0, &s, &s, &fe, &fn, &k0, &zw, utm55);
}

void BM_LL2EN_EN2LL_LINE(benchmark::State& state)
{
    const Points& p = points();
    make_records();
    const int32_t n = int32_t(p.lon.size()), zone = 55;
    std::vector<double> x, y;
    for (auto _ : state) {
        // The line routines overwrite their arrays, so each pass starts from fresh copies, and
        // round-trip error does not build up from pass to pass. The copying is part of the time.
        x = p.lon;
        y = p.lat;
        LL2EN_LINE(&n, x.data(), y.data(), &zone, utm55);
        EN2LL_LINE(&n, x.data(), y.data(), &zone, utm55);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_LL2EN_EN2LL_LINE)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_peer_cs2cs_forward_inverse(benchmark::State& state)
{
    const Points& p = points();
    if (!have_program("cs2cs")) {
        state.SkipWithError("cs2cs is missing");
        return;
    }
    const std::string en = folder().file("en.txt");
    const std::string fwd = "cs2cs -f %.6f +proj=longlat +ellps=GRS80 +to +proj=utm +zone=55 +south +ellps=GRS80 '" +
                            p.text + "' > '" + en + "'";
    // The inverse reads the file that the forward command writes, so the order matters; the || in
    // the loop drops the inverse when the forward run fails.
    const std::string inv = "cs2cs -f %.9f +proj=utm +zone=55 +south +ellps=GRS80 +to +proj=longlat +ellps=GRS80 '" +
                            en + "' > '" + folder().file("ll.txt") + "'";
    for (auto _ : state)
        if (!run_quietly(fwd) || !run_quietly(inv))
            state.SkipWithError("cs2cs failed");
}
BENCHMARK(BM_peer_cs2cs_forward_inverse)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CONVERT_DATUM(benchmark::State& state)
{
    const Points& p = points();
    double grs80[20], intl[20];
    int32_t e1 = 12, e2 = 2, proj = 2, hem = 2;
    const double z = 0, k0 = 1, zw = 6;
    // The two records differ only in the ellipsoid number: points go in on the first and come out
    // on the second.
    CRDPRM(&e1, &proj, &hem, &z, &z, &z, &z, &z, &z, &k0, &zw, grs80);
    CRDPRM(&e2, &proj, &hem, &z, &z, &z, &z, &z, &z, &k0, &zw, intl);
    // The same seven values stand in the cct command of BM_peer_cct_helmert; change both together,
    // or the two no longer do the same job.
    const double dx = -117.763, dy = -51.51, dz = 139.061, rx = -0.292, ry = -0.443, rz = -0.277, ds = -0.191;
    double datum[17];
    DEFINE_DATUM(&dx, &dy, &dz, &rx, &ry, &rz, &ds, datum);
    const int32_t forward = 0;
    double lon2, lat2, h2;
    for (auto _ : state) {
        for (std::size_t k = 0; k < p.h.size(); ++k) {
            // Local copies are passed, so the shared points stay as they were for the other
            // benchmarks.
            double lon = p.lon[k], lat = p.lat[k], h = p.h[k];
            CONVERT_DATUM(&forward, &lon, &lat, &h, grs80, &lon2, &lat2, &h2, intl, datum);
            benchmark::DoNotOptimize(lat2);
        }
    }
}
BENCHMARK(BM_CONVERT_DATUM)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_peer_cct_helmert(benchmark::State& state)
{
    const Points& p = points();
    if (!have_program("cct")) {
        state.SkipWithError("cct is missing");
        return;
    }
    // The pipeline goes to geocentric coordinates on GRS80, applies the seven parameters and
    // returns to geographic ones on the International ellipsoid. The coordinate_frame convention
    // settles the sign of the rotations.
    const std::string cmd =
        "cct -d 9 +proj=pipeline +step +proj=cart +ellps=GRS80 +step +proj=helmert +x=-117.763 +y=-51.51 "
        "+z=139.061 +rx=-0.292 +ry=-0.443 +rz=-0.277 +s=-0.191 +convention=coordinate_frame +exact +step +inv "
        "+proj=cart +ellps=intl '" + p.cart_text + "' > '" + folder().file("cct.txt") + "'";
    for (auto _ : state)
        if (!run_quietly(cmd))
            state.SkipWithError("cct failed");
}
BENCHMARK(BM_peer_cct_helmert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_IGRF10(benchmark::State& state)
{
    const Points& p = points();
    // Places are drawn before the loop to keep the random numbers out of the timing. They cover
    // the same ranges as igrf.txt but are not the same places; dates and heights are shared with
    // it.
    std::mt19937 random(9);
    std::uniform_real_distribution<double> glat(-80, 80), glon(-180, 180);
    std::vector<double> lat(p.h.size()), lon(p.h.size());
    for (std::size_t k = 0; k < lat.size(); ++k)
        lon[k] = glon(random), lat[k] = glat(random);
    const int32_t kind = 1;
    double d, i, f, dd, di, df;
    int32_t status;
    for (auto _ : state) {
        for (std::size_t k = 0; k < lat.size(); ++k) {
            IGRF10(&kind, &p.date[k], &lat[k], &lon[k], &p.h[k], &d, &i, &f, &dd, &di, &df, &status);
            benchmark::DoNotOptimize(f);
        }
    }
}
BENCHMARK(BM_IGRF10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_peer_gmt_mgd77magref(benchmark::State& state)
{
    const Points& p = points();
    if (!have_program("gmt")) {
        state.SkipWithError("gmt is missing");
        return;
    }
    // -A+y tells gmt that the fourth column holds decimal years, as igrf.txt has them, and the /0
    // limits the result to the core field.
    const std::string cmd = "gmt mgd77magref '" + p.igrf_text + "' -A+y -Ftdi/0 > '" + folder().file("mag.txt") + "'";
    for (auto _ : state)
        if (!run_quietly(cmd))
            state.SkipWithError("mgd77magref failed");
}
BENCHMARK(BM_peer_gmt_mgd77magref)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
