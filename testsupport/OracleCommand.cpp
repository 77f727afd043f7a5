#include "testsupport/OracleCommand.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace oracle {

namespace {

constexpr const char* kFree = "/usr/bin/free";
// The C locale keeps free's numbers free of digit grouping.
constexpr const char* kFreeCommand = "LC_ALL=C /usr/bin/free -b";

} // namespace

bool program_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::optional<std::string> run(const std::string& command_line) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command_line.c_str(), "r"), pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        output.append(buffer.data(), n);
    }
    if (pclose(pipe.release()) != 0) {
        return std::nullopt;
    }
    return output;
}

bool python_has_module(const std::string& module) {
    if (!program_exists(kPython)) return false;
    return run(std::string(kPython) + " -c 'import " + module + "' 2>/dev/null").has_value();
}

std::optional<std::string> run_python(const testsupport::TempDir& dir, const std::string& script,
                                      const std::string& arguments) {
    if (!program_exists(kPython)) return std::nullopt;
    const std::string path = dir.write("oracle_script.py", script);
    return run(std::string(kPython) + " '" + path + "' " + arguments);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// free's columns: total used free shared buff/cache available for memory,
// total used free for swap.
std::optional<FreeFigures> free_figures() {
    if (!program_exists(kFree)) return std::nullopt;
    const auto output = run(kFreeCommand);
    if (!output) return std::nullopt;
    FreeFigures figures;
    bool have_mem = false;
    for (const std::string& line : lines_of(*output)) {
        std::istringstream words(line);
        std::string label;
        words >> label;
        std::uint64_t total = 0, used = 0, free = 0, shared = 0, cache = 0, available = 0;
        if (label == "Mem:" && (words >> total >> used >> free >> shared >> cache >> available)) {
            figures.mem_total = total;
            figures.mem_available = available;
            have_mem = true;
        } else if (label == "Swap:" && (words >> total >> used >> free)) {
            figures.swap_total = total;
            figures.swap_free = free;
        }
    }
    if (!have_mem) return std::nullopt;
    return figures;
}

} // namespace oracle
