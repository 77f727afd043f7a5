#pragma once
// Scaffolding the benchmark programs share: sizes taken from the environment,
// outside programs (the peers a benchmark runs beside our routine) found and
// run quietly, and a temporary folder for the inputs and outputs of a run.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace bench_support {

// The integer in environment variable `name`, or `fallback` when it is unset
// or below `least`.
inline int env_or(const char* name, int fallback, int least) {
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value >= least ? value : fallback;
}

// Whether the shell finds `program` on the search path.
inline bool have_program(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command with its output discarded; true when it succeeds.
inline bool run_quietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A new folder under the system's temporary folder, named from `prefix`,
// removed with everything in it when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A path inside the folder, as text.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace bench_support
