// Timing of the magnetotelluric routines beside their peers:
//  - MT2DRESPONSE on a 240 x 54-node Occam2D mesh (64 rows with the air
//    layers), 30 frequencies, TE and TM, 60 sites: with the frequencies on four
//    threads and on one; beside a numpy/scipy reference of the same
//    discretisation (vectorised assembly of the same element matrices with the
//    centre node condensed, scipy.linalg.solve_banded in complex64), timed by the
//    Python child's own clock;
//  - FILTER_REAL_DATA_CHANNEL on one channel of four interleaved, 2.5e7
//    records, beside a numpy cumulative-sum moving average of the same window;
//  - BVLS on the system of a 101-datum Rho+ fit (202 x 262), cold start, beside
//    scipy.optimize.lsq_linear(method='bvls') on the same matrix;
//  - RHOPLUS with 100 data and 20 bound requests (101 data leave no room for
//    the bounding datum), no peer.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>

#include "BenchSupport.h"
#include "numlib/mt/RHOPLUS_STATE.h"
#include "quantrel.h"

namespace {

constexpr int kNodeY = 240, kNodeZ = 54, kFrequencies = 30, kSites = 60;

std::string keyword(const std::string& label, const std::string& value) {
    std::string line = label;
    line.resize(18, ' ');
    return line + value + "\n";
}

// Widths: 20 padding columns growing by 1.3 on each side of 199 columns of 100 m.
std::vector<double> widths() {
    std::vector<double> side, w;
    double x = 100.0;
    for (int k = 0; k < 20; ++k) side.push_back(x *= 1.3);
    for (int k = 19; k >= 0; --k) w.push_back(side[k]);
    for (int k = 0; k < kNodeY - 1 - 40; ++k) w.push_back(100.0);
    for (int k = 0; k < 20; ++k) w.push_back(side[k]);
    return w;
}
std::vector<double> thicknesses() {
    std::vector<double> t;
    double h = 10.0;
    for (int k = 0; k < kNodeZ - 1; ++k, h *= 1.18) t.push_back(h);
    return t;
}

// A 100 ohm-m half-space with a 10 ohm-m body (fixed codes 1 and 2) and one
// free block (the whole mesh as one block, its "?" triangles the body's top).
struct OccamSet {
    bench_support::TempFolder folder{"mt-bench"};
    OccamSet() {
        const auto w = widths();
        const auto t = thicknesses();
        std::string mesh = "bench mesh\n0 " + std::to_string(kNodeY) + " " + std::to_string(kNodeZ) + " 2 0 0\n100 10\n";
        for (double v : w) mesh += std::to_string(v) + "\n";
        for (double v : t) mesh += std::to_string(v) + "\n";
        mesh += "0\n";
        for (int r = 1; r < kNodeZ; ++r)
            for (int q = 1; q <= 4; ++q) {
                std::string line;
                for (int c = 1; c < kNodeY; ++c)
                    line += (r >= 12 && r <= 24 && c >= 100 && c <= 140) ? (r == 12 ? '?' : '2') : '1';
                mesh += line.substr(0, 170) + "\n" + line.substr(170) + "\n";
            }
        double y = 0.0;
        std::vector<double> node{0.0};
        for (double v : w) node.push_back(y += v);
        const double offset = node[1];  // right edge of the first block: node 2
        std::string offsets, freqs, data;
        for (int i = 0; i < kSites; ++i) offsets += std::to_string(node[60 + 2 * i]) + "\n";
        for (int f = 0; f < kFrequencies; ++f) freqs += std::to_string(std::pow(10.0, -3.0 + 6.0 * f / (kFrequencies - 1))) + "\n";
        int count = 0;
        for (int i = 1; i <= kSites; ++i)
            for (int f = 1; f <= kFrequencies; ++f) {
                const int type = (i + f) % 2 == 0 ? 1 : 5;  // both polarisations, 1800 data
                data += std::to_string(i) + " " + std::to_string(f) + " " + std::to_string(type) + " 2.0 0.05\n";
                ++count;
            }
        std::string site_names;
        for (int i = 1; i <= kSites; ++i) site_names += "site " + std::to_string(i) + "\n";
        write("data.txt", keyword("FORMAT:", "OCCAM2MTDATA_1.0") + keyword("TITLE:", "bench") +
                              keyword("SITES:", std::to_string(kSites)) + site_names + "OFFSETS (M):\n" + offsets +
                              keyword("FREQUENCIES:", std::to_string(kFrequencies)) + freqs +
                              keyword("DATA BLOCKS:", std::to_string(count)) + "SITE FREQ TYPE DATUM ERROR\n" + data);
        write("mesh.txt", mesh);
        write("model.txt", keyword("FORMAT:", "OCCAM2MTMOD_1.0") + keyword("MODEL NAME:", "bench") +
                               keyword("DESCRIPTION:", "") + keyword("MESH FILE:", folder.file("mesh.txt")) +
                               keyword("MESH TYPE:", "PW2D") + keyword("STATICS FILE:", "none") +
                               keyword("PREJUDICES FILE:", "none") + keyword("BINDING OFFSET:", std::to_string(offset)) +
                               keyword("NUM LAYERS:", "2") + "11 1\n1\n" + std::to_string(kNodeZ - 12) + " 1\n" +
                               std::to_string(kNodeY - 1) + "\n" + keyword("NUM EXCEPTIONS:", "0"));
        std::string startup;
        const char* labels[15] = {"FORMAT:", "DESCRIPTION:", "MODEL FILE:", "DATA FILE:", "DATE/TIME:", "ITERATIONS:",
                                  "TARGET MISFIT:", "ROUGHNESS TYPE:", "DIAGONAL:", "STEPSIZE:", "MODEL LIMITS:",
                                  "VALUE STEPS:", "DEBUG LEVEL:", "ITERATION:", "PARAM COUNT:"};
        const std::string values[15] = {"OCCAM2MTMOD_1.0", "bench", folder.file("model.txt"), folder.file("data.txt"), "",
                                        "1", "1.0", "1", "0", "8", "0", "0", "0", "0", "1"};
        for (int k = 0; k < 15; ++k) startup += keyword(labels[k], values[k]);
        startup += "1.0\n";
        write("startup.txt", startup);
        // The block layout: layer 1 is one block of the first column only (fixed),
        // layer 2 one block of every column holding the "?" row; rows 1..11 fixed.
    }
    void write(const std::string& name, const std::string& text) const { std::ofstream(folder.file(name)) << text; }
};

OccamSet& occam_set() {
    static OccamSet set;
    return set;
}

void run_mt2dresponse(benchmark::State& state, int threads) {
    OccamSet& set = occam_set();
    const std::string startup = set.folder.file("startup.txt");
    const std::string response = set.folder.file("response.dat");
    omp_set_num_threads(threads);
    for (auto _ : state) {
        int32_t integer = 0, status = 0;
        float r1 = 0, r2 = 0, r3 = 0, misfit = 0;
        MT2DRESPONSE(startup.data(), static_cast<int32_t>(startup.size()), response.data(),
                     static_cast<int32_t>(response.size()), &integer, &r1, &r2, &r3, &misfit, &status);
        if (status != 0) {
            state.SkipWithError(("MT2DRESPONSE status " + std::to_string(status)).c_str());
            return;
        }
        benchmark::DoNotOptimize(misfit);
    }
    omp_set_num_threads(4);
}

void BM_mt2dresponse_4_threads(benchmark::State& state) { run_mt2dresponse(state, 4); }
void BM_mt2dresponse_1_thread(benchmark::State& state) { run_mt2dresponse(state, 1); }

// The numpy/scipy reference: same mesh, same element matrices (four triangles,
// centre node condensed), TE over 64 rows and TM over 54, 30 frequencies;
// solve_banded on the full band (pivoting LU) in complex64.
double scipy_forward_seconds() {
    const auto w = widths();
    const auto t = thicknesses();
    std::string wl, tl;
    for (double v : w) wl += std::to_string(v) + ",";
    for (double v : t) tl += std::to_string(v) + ",";
    const std::string script =
        "import time, numpy as np\n"
        "from scipy.linalg import solve_banded\n"
        "W=np.array([" + wl + "]); T0=np.array([" + tl + "])\n"
        "mu0=4e-7*np.pi; eps0=8.85433e-12\n"
        "def solve(T, sig, f, te):\n"
        "  nr=len(T); nc=len(W); nzs=nr+1; n=(nc+1)*nzs; bw=nzs+1\n"
        "  om=2*np.pi*f; iomu=1j*om*mu0\n"
        "  w=W[None,:]; h=T[:,None]\n"
        "  a=h/(2*w); b=w/(2*h); m=w*h/48\n"
        "  s=sig+1j*om*eps0\n"
        "  if te: p=[np.full(s.shape,1/iomu)]*4; q=[-s]*4\n"
        "  else: p=[1/s]*4; q=[np.full(s.shape,-iomu)]*4\n"
        "  apb=(a+b)/2; amb=(a-b)/2\n"
        "  G={}\n"
        "  G[0,0]=-apb*(p[0]+p[1])+2*m*(q[0]+q[1]); G[1,1]=-apb*(p[1]+p[2])+2*m*(q[1]+q[2])\n"
        "  G[2,2]=-apb*(p[0]+p[3])+2*m*(q[0]+q[3]); G[3,3]=-apb*(p[2]+p[3])+2*m*(q[2]+q[3])\n"
        "  G[0,1]=m*q[1]-amb*p[1]; G[2,3]=m*q[3]-amb*p[3]; G[0,2]=m*q[0]+amb*p[0]; G[1,3]=m*q[2]+amb*p[2]\n"
        "  G[0,3]=np.zeros(s.shape); G[1,2]=np.zeros(s.shape)\n"
        "  gc=[m*(q[0]+q[1])+b*p[0]+a*p[1], m*(q[1]+q[2])+a*p[1]+b*p[2], m*(q[0]+q[3])+b*p[0]+a*p[3], m*(q[2]+q[3])+b*p[2]+a*p[3]]\n"
        "  gcc=2*(m*(q[0]+q[1]+q[2]+q[3])-b*(p[0]+p[2])-a*(p[1]+p[3]))\n"
        "  r=np.arange(nr)[:,None]; c=np.arange(nc)[None,:]\n"
        "  tl=(c*nzs+r); nodes=[tl, tl+1, tl+nzs, tl+nzs+1]\n"
        "  ab=np.zeros((2*bw+1, n), dtype=np.complex64); rhs=np.zeros(n, dtype=np.complex64)\n"
        "  for u in range(4):\n"
        "    for v in range(u,4):\n"
        "      e=G[u,v]-gc[u]*gc[v]/gcc\n"
        "      lo=np.minimum(nodes[u],nodes[v]); hi=np.maximum(nodes[u],nodes[v])\n"
        "      np.add.at(ab, (bw+lo-hi, hi), e.astype(np.complex64))\n"
        "      if u!=v: np.add.at(ab, (bw+hi-lo, lo), e.astype(np.complex64))\n"
        "    np.add.at(rhs, nodes[u], (m*(1-gc[u]/gcc)).astype(np.complex64))\n"
        "  return solve_banded((bw,bw), ab, rhs, check_finite=False)\n"
        "sig=np.full((len(T0),len(W)),0.01); sig[11:24,99:140]=0.1\n"
        "Tair=np.concatenate([T0[0]*1.9**np.arange(10,0,-1), T0])\n"
        "sigair=np.vstack([np.full((10,len(W)),1e-30), sig])\n"
        "freqs=10.0**np.linspace(-3,3," + std::to_string(kFrequencies) + ")\n"
        "t0=time.perf_counter()\n"
        "for f in freqs:\n"
        "  solve(Tair, sigair, f, True); solve(T0, sig, f, False)\n"
        "print(time.perf_counter()-t0)\n";
    bench_support::TempFolder folder("mt-bench-peer");
    double seconds = 0;
    if (std::sscanf(bench_support::python_output(folder, script).c_str(), "%lf", &seconds) != 1) return 0;
    return seconds;
}

void BM_scipy_forward(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = scipy_forward_seconds();
        if (seconds <= 0) {
            state.SkipWithError("python3 with scipy is absent");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

constexpr int32_t kChannels = 4;
const int32_t kRecords = bench_support::env_or("MT_BENCH_RECORDS", 25000000, 10);

void BM_filter_real_data_channel(benchmark::State& state) {
    std::vector<float> in(static_cast<std::size_t>(kRecords) * kChannels), out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(0.001 * static_cast<double>(i)));
    const float dt = 0.01f;
    const int32_t len = 1;  // 1 / 0.01 / 2: H = 50 records
    const int32_t ch = 2;
    for (auto _ : state) {
        FILTER_REAL_DATA_CHANNEL(nullptr, &dt, &len, &kChannels, &kRecords, &ch, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

double numpy_filter_seconds() {
    const std::string script =
        "import time, numpy as np\n"
        "n=" + std::to_string(kRecords) + "; h=50\n"
        "x=np.sin(0.001*np.arange(4*n)).astype(np.float32).reshape(n,4)\n"
        "t0=time.perf_counter()\n"
        "c=x[:,1].astype(np.float64)\n"
        "p=np.concatenate([np.full(h,c[0]),c,np.full(h,c[-1])])\n"
        "s=np.concatenate([[0.0],np.cumsum(p)])\n"
        "k=np.arange(n)\n"
        "m=((s[k+2*h]-s[k])/(2*h)).astype(np.float32)\n"
        "print(time.perf_counter()-t0)\n";
    bench_support::TempFolder folder("mt-bench-filter");
    double seconds = 0;
    if (std::sscanf(bench_support::python_output(folder, script).c_str(), "%lf", &seconds) != 1) return 0;
    return seconds;
}

void BM_numpy_filter(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = numpy_filter_seconds();
        if (seconds <= 0) {
            state.SkipWithError("python3 with numpy is absent");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Layered-earth Rho+ data (100, 10, 1000 ohm-m; 500 m and 2 km), n data from
// 1 kHz to 1 mHz with 5 % errors; every fifth datum without errors (a request).
std::vector<float> rhoplus_table(int n, bool requests) {
    std::vector<float> t;
    const double mu0 = 4e-7 * M_PI;
    for (int i = 0; i < n; ++i) {
        const double f = std::pow(10.0, 3.0 - 6.0 * i / (n - 1)), w = 2 * M_PI * f;
        using cd = std::complex<double>;
        const auto k = [&](double r) { return std::sqrt(cd(0, -w * mu0 / r)); };
        const double res[3] = {100, 10, 1000}, th[2] = {500, 2000};
        cd z = w * mu0 / k(res[2]);
        for (int j = 1; j >= 0; --j) {
            const cd kj = k(res[j]), zeta = w * mu0 / kj, tt = std::tanh(cd(0, 1) * kj * th[j]);
            z = zeta * (z + zeta * tt) / (zeta + z * tt);
        }
        const bool request = requests && i % 5 == 2;
        const double rho = std::norm(z) / (w * mu0), phi = std::arg(z) * 180 / M_PI;
        t.insert(t.end(), {static_cast<float>(f), static_cast<float>(rho), request ? 0.0f : static_cast<float>(0.05 * rho),
                           static_cast<float>(phi), request ? 0.0f : 1.43f, 1.0f, 1.0f, 0.0f, 0.0f});
    }
    return t;
}

// The 202 x 262 system of the first fit of 101 data.
mt::RHOPLUS_STATE& bvls_system() {
    static bool made = false;
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    if (!made) {
        const std::vector<float> t = rhoplus_table(101, false);
        int32_t status = 0;
        mt::RHOPLUS_READ_DATA(s, 101, t.data(), status);
        s.surface_value = 0.0;
        mt::RHOPLUS_SAMPLING(s);
        mt::RHOPLUS_BUILD_SYSTEM(s);
        made = true;
    }
    return s;
}

void BM_bvls_202x262(benchmark::State& state) {
    mt::RHOPLUS_STATE& s = bvls_system();
    for (auto _ : state) {
        int32_t loops = 0;
        if (mt::RHOPLUS_SOLVE(s, 0, loops) != 0) {
            state.SkipWithError("BVLS failed");
            return;
        }
        benchmark::DoNotOptimize(s.w[1]);
    }
    state.counters["rows"] = s.nrow;
    state.counters["columns"] = s.nlambda;
}

double scipy_bvls_seconds() {
    mt::RHOPLUS_STATE& s = bvls_system();
    bench_support::TempFolder folder("mt-bench-bvls");
    {
        std::ofstream out(folder.file("system.txt"));
        out.precision(17);
        out << s.nrow << "\n" << s.nlambda << "\n";
        for (int32_t j = 1; j <= s.nlambda; ++j)
            for (int32_t i = 1; i <= s.nrow; ++i) out << s.A(i, j) << "\n";
        for (int32_t i = 1; i <= s.nrow; ++i) out << s.b[i] << "\n";
    }
    const std::string script =
        "import sys, time, numpy as np\n"
        "from scipy.optimize import lsq_linear\n"
        "v=np.loadtxt(sys.argv[1]); m=int(v[0]); n=int(v[1])\n"
        "A=v[2:2+m*n].reshape(n,m).T.copy(); b=v[2+m*n:2+m*n+m]\n"
        "lb=np.r_[-500.0, np.zeros(n-1)]; ub=np.r_[500.0, np.ones(n-1)]\n"
        "t0=time.perf_counter(); r=lsq_linear(A,b,bounds=(lb,ub),method='bvls'); print(time.perf_counter()-t0)\n";
    double seconds = 0;
    if (std::sscanf(bench_support::python_output(folder, script, "'" + folder.file("system.txt") + "'").c_str(), "%lf",
                    &seconds) != 1)
        return 0;
    return seconds;
}

void BM_scipy_bvls(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = scipy_bvls_seconds();
        if (seconds <= 0) {
            state.SkipWithError("python3 with scipy is absent");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_rhoplus_100_data_20_bounds(benchmark::State& state) {
    bench_support::TempFolder folder("mt-bench-rhoplus");
    const std::string dir = folder.file("");
    const std::string name = "bench";
    for (auto _ : state) {
        std::vector<float> t = rhoplus_table(100, true);
        const int32_t nbound = 1, ndata = 100, surface = 0;
        int32_t nlayer = 0, status = 0;
        std::vector<float> layers(122);
        float chisq = 0, chisqf = 0;
        RHOPLUS(dir.data(), static_cast<int32_t>(dir.size()), name.data(), static_cast<int32_t>(name.size()), &nbound,
                &ndata, t.data(), &surface, &nlayer, layers.data(), &chisq, &chisqf, &status);
        if (status != 0) {
            state.SkipWithError(("RHOPLUS status " + std::to_string(status)).c_str());
            return;
        }
    }
}

BENCHMARK(BM_bvls_202x262)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_scipy_bvls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_rhoplus_100_data_20_bounds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_mt2dresponse_4_threads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_mt2dresponse_1_thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_scipy_forward)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_filter_real_data_channel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_numpy_filter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
