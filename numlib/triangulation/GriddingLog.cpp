// The run log of the gridding engines (see GriddingLog.h).
#include "numlib/triangulation/GriddingLog.h"

namespace triangulation {

GriddingLog::~GriddingLog() { close(); }

void GriddingLog::open(const std::string& name) {
    close();
    file_ = std::fopen(name.c_str(), "w");
}

void GriddingLog::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void GriddingLog::line(const std::string& text) {
    if (!file_) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

} // namespace triangulation
