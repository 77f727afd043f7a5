#pragma once
// Timing for the body benchmarks on a machine shared with other work: one run's
// wall clock says as much about the load as about the routine, and processor
// clocks are kept in scheduler ticks here, too coarse for runs of milliseconds.
// So each side (ours and the peer's) is timed on the wall clock several times
// and its best run counts.
#include <chrono>
#include <cstdlib>
#include <string>

namespace bench_cpu {

inline double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Keeps the shortest of the times it is given.
class Best {
public:
    void add(double seconds) {
        if (best_ == 0.0 || seconds < best_) best_ = seconds;
    }
    double seconds() const { return best_; }

private:
    double best_ = 0.0;
};

// The best wall time of `runs` runs of a shell command (output discarded); 0 when
// a run fails.
inline double best_child_run(const std::string& command, int runs) {
    Best best;
    for (int r = 0; r < runs; ++r) {
        const double start = now_seconds();
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return 0.0;
        best.add(now_seconds() - start);
    }
    return best.seconds();
}

} // namespace bench_cpu
