// Start-up folders: special folders, the program folder and the folders made at
// start-up, with the environment pointed at temporary folders.
#include "common/foundation/Module_API_utilities_folders.h"

#include "platform/ProgramFile.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Module_API_utilities;
using testsupport::ScopedEnv;

namespace {

// The folder values and the program file override are reached through free functions and outlive a
// single test, so the fixture clears them around each one. Without this, a test could pass on
// values an earlier test left behind.
class StartupFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { reset_startup_folders(); }
    // GoogleTest runs this even after a failed ASSERT, so an override set halfway through a test
    // does not reach the next one. Passing nullopt removes the override, while an empty string is
    // itself an override.
    void TearDown() override {
        reset_startup_folders();
        platform::set_program_file_override(std::nullopt);
    }
};

TEST_F(StartupFoldersTest, SpecialFolderPathFromTheEnvironment) {
    struct SpecialCase {
        std::optional<std::string> xdg_data_home;
        std::optional<std::string> home;
        int32_t number;
        std::string path;
    };
    // An empty or relative XDG_DATA_HOME counts as unset and gives way to HOME plus
    // "/.local/share". Trailing slashes are dropped first, so "/home/z/" gives
    // "/home/z/.local/share" without a double slash. Numbers with no folder here give an empty
    // string, not an error.
    const std::vector<SpecialCase> cases = {
        {"/x/data/", "/home/z", kLocalAppDataFolder, "/x/data"},
        {"/x/data", "/home/z", kLocalAppDataFolder, "/x/data"},
        {std::nullopt, "/home/z", kLocalAppDataFolder, "/home/z/.local/share"},
        {"", "/home/z/", kLocalAppDataFolder, "/home/z/.local/share"},
        {"relative/data", "/home/z", kLocalAppDataFolder, "/home/z/.local/share"},
        {std::nullopt, "/home/z", kPersonalFolder, "/home/z"},
        {std::nullopt, "/home/z", kProfileFolder, "/home/z"},
        {std::nullopt, "/home/z", 36, ""},  // the Windows folder: none here
        {std::nullopt, "/home/z", 37, ""},  // the system folder: none here
        {std::nullopt, "/home/z", 0, ""},
        {std::nullopt, "/home/z", -1, ""},
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE("folder " + std::to_string(c.number) + " XDG_DATA_HOME=" + c.xdg_data_home.value_or("(unset)"));
        // Both variables are set anew in each pass, so no case depends on the caller's environment
        // or on the case before it.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(special_folder_path(c.number), c.path);
    }
}

// Without an absolute HOME, the home folder is the one the user's password
// entry names.
TEST_F(StartupFoldersTest, HomeFolderFromThePasswordEntryWithoutAnAbsoluteHome) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->pw_dir, nullptr);
    ASSERT_EQ(entry->pw_dir[0], '/');
    // Copied at once, because getpwuid returns static storage that a later password lookup may
    // overwrite. The loop below trims trailing slashes but keeps a lone "/".
    std::string expected = entry->pw_dir;
    while (expected.size() > 1 && expected.back() == '/') expected.pop_back();
    // With XDG_DATA_HOME set, the local data folder would not depend on the home folder at all.
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>("rel/z"),
                                                   std::optional<std::string>("")}) {
        SCOPED_TRACE("HOME=" + home.value_or("(unset)"));
        ScopedEnv scoped_home("HOME", home);
        EXPECT_EQ(special_folder_path(kPersonalFolder), expected);
        EXPECT_EQ(special_folder_path(kLocalAppDataFolder), expected + "/.local/share");
    }
}

TEST_F(StartupFoldersTest, ProgramFolderIsTheFolderOfTheRunningProgram) {
    // Both sides are made canonical so that symbolic links or the trailing slash cannot make equal
    // folders differ.
    EXPECT_EQ(fs::canonical(get_program_folder()), fs::canonical(ORVELLE_BIN_DIR));
    EXPECT_EQ(get_program_folder().back(), '/');

    // Only the text of the path matters here: the file name is cut off and the slash before it
    // stays.
    platform::set_program_file_override(std::string("/opt/orvelle/bin/orvelle"));
    EXPECT_EQ(get_program_folder(), "/opt/orvelle/bin/");

    // An empty program path has no folder part, so the current directory is expected instead,
    // again ending in a slash.
    platform::set_program_file_override(std::string());
    EXPECT_EQ(get_program_folder(), fs::current_path().string() + "/");
}

TEST_F(StartupFoldersTest, InitSetsAndCreatesTheFolders) {
    testsupport::TempDir dir;
    const std::string data_home = dir.file("share");
    ScopedEnv xdg("XDG_DATA_HOME", data_home);
    ScopedEnv tmp("TMPDIR", dir.file("tmp"));

    init_system_folders();
    const StartupFolders& folders = startup_folders();
    // The temporary and program folders end in a slash; the data and install folders do not. Code
    // that appends file names must respect the difference.
    EXPECT_EQ(folders.temp_folder, dir.file("tmp") + "/");
    EXPECT_EQ(folders.program_folder, get_program_folder());
    EXPECT_EQ(folders.data_folder, data_home + "/Ferrandel");
    EXPECT_EQ(folders.install_folder, data_home + "/Ferrandel/bin/Ferrandel");
    EXPECT_TRUE(fs::is_directory(folders.data_folder));
    EXPECT_TRUE(fs::is_directory(data_home + "/Ferrandel/bin"));
    EXPECT_TRUE(fs::is_directory(folders.install_folder));

    // A second start finds everything in place.
    EXPECT_NO_THROW(init_system_folders());
}

TEST_F(StartupFoldersTest, TempFolderDefaultsToTmp) {
    testsupport::TempDir dir;
    ScopedEnv xdg("XDG_DATA_HOME", dir.file("share"));
    // Unset, empty and relative values all lead to "/tmp/". Init runs three times without a reset,
    // so the later passes also meet data folders that already exist.
    for (const std::optional<std::string>& tmpdir :
         std::vector<std::optional<std::string>>{std::nullopt, std::string(), std::string("relative")}) {
        ScopedEnv tmp("TMPDIR", tmpdir);
        init_system_folders();
        EXPECT_EQ(startup_folders().temp_folder, "/tmp/") << tmpdir.value_or("(unset)");
    }
}

TEST_F(StartupFoldersTest, ProgramFolderSetWhenAFolderCannotBeCreated) {
    testsupport::TempDir dir;
    // A regular file in the middle of the path makes creating directories below it fail even for
    // root, which removing write permission would not.
    const std::string blocker = dir.write("share", "a file where the data home should be");
    ScopedEnv xdg("XDG_DATA_HOME", blocker);
    ScopedEnv tmp("TMPDIR", dir.path().string());

    // The program and temporary folders must be assigned before any folder is created, since the
    // exception ends init at that point and both are still expected afterwards.
    EXPECT_THROW(init_system_folders(), fs::filesystem_error);
    EXPECT_EQ(startup_folders().program_folder, get_program_folder());
    EXPECT_EQ(startup_folders().temp_folder, dir.path().string() + "/");
}

TEST_F(StartupFoldersTest, ResetEmptiesEveryValue) {
    testsupport::TempDir dir;
    ScopedEnv xdg("XDG_DATA_HOME", dir.file("share"));
    // Fills the values first, so that the empty strings below can only come from the reset.
    init_system_folders();
    reset_startup_folders();
    const StartupFolders& folders = startup_folders();
    EXPECT_TRUE(folders.temp_folder.empty());
    EXPECT_TRUE(folders.program_folder.empty());
    EXPECT_TRUE(folders.data_folder.empty());
    EXPECT_TRUE(folders.install_folder.empty());
}

} // namespace
