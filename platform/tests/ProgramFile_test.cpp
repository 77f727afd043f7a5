// The program's own file name, and the trace hook through which the layers
// below the program write trace lines.
#include "platform/ProgramFile.h"
#include "platform/Trace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

TEST(ProgramFileTest, RunningProgramIsThisTestProgram) {
    platform::set_program_file_override(std::nullopt);
    // The name the program was started by (argv[0]), as the C library keeps it.
    EXPECT_EQ(std::filesystem::path(platform::program_file_path()).filename(), program_invocation_short_name);
    EXPECT_EQ(platform::program_base_name(), program_invocation_short_name);
}

TEST(ProgramFileTest, BaseNameDropsFolderAndLastExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/orvelle", "orvelle"},
        {"/opt/x/Hollimer.exe", "Hollimer"},
        {"C:\\Program Files\\Hollimer.exe", "Hollimer"},
        {"/opt/x/name.with.dots.bin", "name.with.dots"},
        {"/opt/x/.hidden", ".hidden"},
        {"/opt/x/a.out", "a"},  // a one-letter name keeps its letter
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [path, base] : cases) {
        platform::set_program_file_override(path);
        EXPECT_EQ(platform::program_base_name(), base) << path;
    }
    platform::set_program_file_override(std::nullopt);
}

TEST(TraceHookTest, LinesGoThroughTheHookOnlyWhileItIsOn) {
    bool on = false;
    std::vector<std::string> lines;
    const platform::TraceHook previous = platform::install_trace_hook(
        {[&] { return on; }, [&](const std::string& line) { lines.push_back(line); }});
    platform::trace_line("while off");
    EXPECT_FALSE(platform::trace_is_on());
    on = true;
    EXPECT_TRUE(platform::trace_is_on());
    platform::trace_line("while on");
    EXPECT_EQ(lines, std::vector<std::string>{"while on"});

    // No hook: the trace is off and lines go nowhere.
    platform::install_trace_hook({});
    EXPECT_FALSE(platform::trace_is_on());
    platform::trace_line("nowhere");
    EXPECT_EQ(lines.size(), 1u);
    platform::install_trace_hook(previous);
}

} // namespace
