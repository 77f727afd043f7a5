#pragma once
// The run log of a gridding engine (minimum curvature: "<name>_minc.log" or
// "minc.log"; triangulation: "trngl.log"): lines written from the start of the
// file (an existing log is replaced), each flushed, so that a run that fails
// leaves the log as far as it got. A log that cannot be created is no failure:
// the run goes on without it.
#include <cstdio>
#include <string>

namespace triangulation {

class GriddingLog {
public:
    GriddingLog() = default;
    ~GriddingLog();
    GriddingLog(const GriddingLog&) = delete;
    GriddingLog& operator=(const GriddingLog&) = delete;

    // Creates (or empties) the log `name`; closes the one open before.
    void open(const std::string& name);
    void close();
    bool is_open() const { return file_ != nullptr; }
    // Writes `text` whole and a newline, and flushes; nothing when no log is open.
    void line(const std::string& text);

private:
    std::FILE* file_ = nullptr;
};

} // namespace triangulation
