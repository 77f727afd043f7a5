#pragma once
// Runs an outside program used as an independent oracle by the tests (Python's
// struct and math, PROJ's cct, ldconfig, free) and returns what it printed, and
// Python scripts written for one test.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"

namespace oracle {

// The interpreter that has Debian's own modules; the first python3 on PATH may not.
inline constexpr const char* kPython = "/usr/bin/python3";

bool program_exists(const std::string& path);

// Runs a shell command line; its standard output when it exits with status 0.
std::optional<std::string> run(const std::string& command_line);

// True when Debian's interpreter can import `module`.
bool python_has_module(const std::string& module);

// Runs a Python script written for one test with Debian's own interpreter, as an
// independent oracle: the script goes into the test's temporary folder and its
// standard output comes back (nullopt when Python or a module it imports is
// missing, or the script fails).
std::optional<std::string> run_python(const testsupport::TempDir& dir, const std::string& script,
                                      const std::string& arguments = {});

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// The memory figures `free -b` reports, in bytes.
struct FreeFigures {
    std::uint64_t mem_total = 0;
    std::uint64_t mem_available = 0;
    std::uint64_t swap_total = 0;
    std::uint64_t swap_free = 0;
};

// What `free -b` reports now; nullopt when free is absent or gives no memory line.
std::optional<FreeFigures> free_figures();

} // namespace oracle
