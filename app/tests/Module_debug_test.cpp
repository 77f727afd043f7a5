// The debug trace: level 0 touches nothing, a start empties the file and
// restarts the numbering, the first line shows one box, lines are CR LF ended
// Windows-1252 text (checked against Python's codec), an unwritable file is
// reported once, and the settings routines' lines arrive through the hook.
#include "app/foundation/Module_debug.h"

#include "common/foundation/Module_API_utilities.h"
#include "platform/ProgramFile.h"
#include "platform/ScriptedUiServices.h"
#include "platform/Trace.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using Module_debug::kAppendLine;
using Module_debug::kStartTrace;
using Module_debug::write_debug_trace;
namespace fs = std::filesystem;

using oracle::kPython;

class ModuleDebugTest : public ::testing::Test {
protected:
    testsupport::TempConfigHome dir;
    platform::ScopedScriptedUi scripted;
    std::string trace_file = Module_debug::trace_file_in(dir.path().string());

    void SetUp() override {
        Module_debug::state() = {};
        Module_debug::state().debug_file = trace_file;
        platform::set_program_file_override("/usr/bin/orvelle");
    }
    void TearDown() override {
        Module_debug::state() = {};
        platform::set_program_file_override(std::nullopt);
    }

    std::string contents() const { return testsupport::TempDir::read(trace_file); }
    // The file without its first (dated) line.
    std::string numbered_lines() const {
        const std::string text = contents();
        const std::size_t end = text.find("\r\n");
        return end == std::string::npos ? text : text.substr(end + 2);
    }
};

TEST_F(ModuleDebugTest, TraceFileLiesInTheGivenFolder) {
    EXPECT_EQ(Module_debug::trace_file_in("/work/data"), "/work/data/Orvelle.debug");
    EXPECT_EQ(Module_debug::trace_file_in("/work/data/"), "/work/data/Orvelle.debug");
}

TEST_F(ModuleDebugTest, TimeTextIsFixedAndLocaleFree) {
    {
        testsupport::ScopedEnv utc("TZ", std::string("UTC"));
        tzset();
        EXPECT_EQ(Module_debug::trace_time_text(0), "1970-01-01 00:00:00");
        EXPECT_EQ(Module_debug::trace_time_text(1700000000), "2023-11-14 22:13:20");
    }
    tzset();
}

TEST_F(ModuleDebugTest, LevelZeroTouchesNeitherFileNorCounter) {
    dir.write("Orvelle.debug", "kept\r\n");
    Module_debug::state().debug_line_count = 5;
    write_debug_trace(kStartTrace, "");
    write_debug_trace(kAppendLine, "line");
    EXPECT_EQ(contents(), "kept\r\n");
    EXPECT_EQ(Module_debug::state().debug_line_count, 5);
    EXPECT_TRUE(scripted->calls.empty());
}

TEST_F(ModuleDebugTest, StartWritesTheHeaderAndLinesAreNumberedFromOne) {
    dir.write("Orvelle.debug", "an old trace\r\n");
    Module_debug::state().debug_level = 1;
    write_debug_trace(kStartTrace, "ignored");
    write_debug_trace(kAppendLine, "first");
    write_debug_trace(kAppendLine, "second");

    const std::regex layout(
        "Debug for orvelle started at : \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\r\n1 : first\r\n2 : second\r\n");
    EXPECT_TRUE(std::regex_match(contents(), layout)) << contents();
    EXPECT_EQ(scripted->messages(), std::vector<std::string>{"Debug started: " + trace_file});
    EXPECT_EQ(scripted->calls[0].style, platform::vbOKOnly);
    EXPECT_EQ(Module_debug::state().debug_line_count, 2);

    // A second start empties the file and numbers from 1 again, with a new box.
    write_debug_trace(kStartTrace, "");
    write_debug_trace(kAppendLine, "again");
    EXPECT_EQ(numbered_lines(), "1 : again\r\n");
    EXPECT_EQ(scripted->messages().size(), 2u);
}

TEST_F(ModuleDebugTest, WithoutAStartLinesAreAppendedToTheExistingFile) {
    dir.write("Orvelle.debug", "from an earlier run\r\n");
    Module_debug::state().debug_level = 1;
    write_debug_trace(kAppendLine, "x");
    write_debug_trace(7, "any flag but -1 appends");
    EXPECT_EQ(contents(), "from an earlier run\r\n1 : x\r\n2 : any flag but -1 appends\r\n");
    EXPECT_EQ(scripted->messages().size(), 1u);
}

TEST_F(ModuleDebugTest, EmptyMessageWritesTheNumberAndSeparatorOnly) {
    Module_debug::state().debug_level = 1;
    write_debug_trace(kStartTrace, "");
    write_debug_trace(kAppendLine, "");
    EXPECT_EQ(numbered_lines(), "1 : \r\n");
}

TEST_F(ModuleDebugTest, LinesAreWrittenInWindows1252) {
    const std::string message = "Caf\xC3\xA9 \xE2\x82\xAC 5 \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x92 \xC2\xB1";
    Module_debug::state().debug_level = 1;
    write_debug_trace(kStartTrace, "");
    write_debug_trace(kAppendLine, message);
    write_debug_trace(kAppendLine, "\xE4\xB8\xAD");  // not in the code page
    write_debug_trace(kAppendLine, "\xE9t\xE9");     // not UTF-8: each stray byte is a '?'

    if (!oracle::program_exists(kPython)) FAIL() << "no " << kPython;
    const std::string script = dir.write("encode.py",
                                         "import sys\n"
                                         "text = open(sys.argv[1], encoding='utf-8').read()\n"
                                         "sys.stdout.buffer.write(('1 : ' + text + '\\r\\n').encode('cp1252'))\n");
    const std::string input = dir.write("message.txt", message);
    const auto expected = oracle::run(std::string(kPython) + " " + script + " " + input);
    ASSERT_TRUE(expected);
    ASSERT_FALSE(expected->empty());
    EXPECT_EQ(numbered_lines(), *expected + "2 : ?\r\n3 : ?t?\r\n");
}

TEST_F(ModuleDebugTest, UnwritableTraceIsReportedOnce) {
    Module_debug::state().debug_file = dir.file("no such folder/Orvelle.debug");
    Module_debug::state().debug_level = 1;
    write_debug_trace(kStartTrace, "");
    for (int i = 0; i < 5; ++i) write_debug_trace(kAppendLine, "lost");
    ASSERT_EQ(scripted->messages().size(), 1u);
    EXPECT_EQ(scripted->messages()[0].rfind("An error occurred while writing the debug trace " +
                                                Module_debug::state().debug_file + ": ",
                                            0),
              0u)
        << scripted->messages()[0];
    EXPECT_FALSE(fs::exists(dir.path() / "no such folder"));

    // A new start may report again; an empty path fails the same way.
    Module_debug::state().debug_file.clear();
    write_debug_trace(kStartTrace, "");
    write_debug_trace(kAppendLine, "lost");
    EXPECT_EQ(scripted->messages().size(), 2u);
}

TEST_F(ModuleDebugTest, SettingsReadIsTracedThroughTheHook) {
    Module_debug::state().debug_level = 1;
    write_debug_trace(kStartTrace, "");
    EXPECT_TRUE(platform::trace_is_on());
    EXPECT_EQ(Module_API_utilities::get_setting(0, "Varnholm", "Orvelle", "PointSize", "<no value>"), "<no value>");
    EXPECT_EQ(numbered_lines(),
              "1 : Kestova Settings: Software\\Varnholm\\Orvelle 2 \r\n"
              "2 : Kestova Settings retry: \\Software\\Varnholm\\Orvelle 2 \r\n"
              "3 : VB and VBA Program Settings: Varnholm Orvelle 2 \r\n"
              "4 : VB and VBA Program Settings retry: Varnholm Orvelle 2 \r\n");

    Module_debug::state().debug_level = 0;
    EXPECT_FALSE(platform::trace_is_on());
}

} // namespace
