// Run-time library loading: the loader's results and texts, the program's folder
// and the search of the system library path, checked against ldconfig's cache
// listing and the path the dynamic loader itself reports.
#include "platform/LibraryLoader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::LibraryLoader;

constexpr const char* kSystemLibrary = "libz.so.1";
constexpr const char* kSystemSymbol = "zlibVersion";

// The path ldconfig's cache gives for a library of this machine's kind, "" when
// ldconfig is absent or does not list it.
std::string ldconfig_path_of(const std::string& name) {
    const char* tool = fs::exists("/sbin/ldconfig") ? "/sbin/ldconfig" : "/usr/sbin/ldconfig";
    if (!fs::exists(tool)) return {};
    const auto listing = oracle::run(std::string(tool) + " -p");
    if (!listing) return {};
    for (const std::string& line : oracle::lines_of(*listing)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first != name || line.find("x86-64") == std::string::npos) continue;
        const auto arrow = line.find("=> ");
        if (arrow != std::string::npos) return line.substr(arrow + 3);
    }
    return {};
}

TEST(LibraryLoader, OpensASystemLibraryByNameAndFindsItsSymbol) {
    platform::LibraryHandle library = LibraryLoader::open(kSystemLibrary);
    ASSERT_NE(library, nullptr) << LibraryLoader::last_error();
    using VersionFn = const char* (*)();
    auto version = reinterpret_cast<VersionFn>(LibraryLoader::symbol(library, kSystemSymbol));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version()[0], '1');

    EXPECT_EQ(LibraryLoader::symbol(library, "no_such_symbol_h4"), nullptr);
    EXPECT_NE(LibraryLoader::last_error().find("no_such_symbol_h4"), std::string::npos);
    EXPECT_TRUE(LibraryLoader::close(library));
    // The program links the library itself, so it stays loaded: closing it once
    // more than it was opened is refused by the loader, with its text.
    EXPECT_FALSE(LibraryLoader::close(library));
    EXPECT_NE(LibraryLoader::last_error().find("not open"), std::string::npos) << LibraryLoader::last_error();
}

TEST(LibraryLoader, FailuresGiveNoHandleAndTheLoadersText) {
    testsupport::TempDir dir;
    const std::string damaged = dir.write("libdamaged_h4.so", "this is not a shared object\n");
    struct Case {
        std::string path;
        std::string text_names;
    } cases[] = {
        {"libnowhere_h4.so", "libnowhere_h4.so"},
        {damaged, damaged},
        {dir.file("libmissing_h4.so"), "libmissing_h4.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LibraryLoader::open(c.path), nullptr);
        EXPECT_NE(LibraryLoader::last_error().find(c.text_names), std::string::npos) << LibraryLoader::last_error();
    }
    EXPECT_EQ(LibraryLoader::open(""), nullptr);
    EXPECT_FALSE(LibraryLoader::close(nullptr));
    EXPECT_EQ(LibraryLoader::symbol(nullptr, kSystemSymbol), nullptr);
}

TEST(LibraryLoader, ProgramFolderIsTheTestProgramsFolder) {
    const std::string folder = LibraryLoader::program_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::equivalent(folder, ORVELLE_BIN_DIR));
}

TEST(LibraryLoader, SystemPathSearchAgreesWithLdconfigAndTheLoader) {
    const std::string found = LibraryLoader::find_on_system_path(kSystemLibrary);
    ASSERT_FALSE(found.empty());

    const std::string cached = ldconfig_path_of(kSystemLibrary);
    if (!cached.empty()) {
        EXPECT_TRUE(fs::equivalent(found, cached)) << found << " vs " << cached;
    }

    platform::LibraryHandle library = LibraryLoader::open(kSystemLibrary);
    ASSERT_NE(library, nullptr);
    link_map* map = nullptr;
    ASSERT_EQ(dlinfo(library, RTLD_DI_LINKMAP, &map), 0);
    EXPECT_TRUE(fs::equivalent(found, map->l_name)) << found << " vs " << map->l_name;
    LibraryLoader::close(library);
}

TEST(LibraryLoader, SystemPathTakesAbsoluteLibraryPathFoldersFirstAndNeverTheCurrentFolder) {
    testsupport::TempDir first;
    testsupport::TempDir current;
    first.write("libsearch_h4.so", "x");
    current.write("libcurrent_h4.so", "x");
    testsupport::ScopedCurrentFolder in_current(current.path());
    testsupport::ScopedEnv env("LD_LIBRARY_PATH", std::string(".::relative/lib:") + first.path().string());

    const auto folders = LibraryLoader::system_library_folders();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.front(), first.path().string());
    for (const auto& folder : folders) EXPECT_EQ(folder.front(), '/') << folder;

    EXPECT_EQ(LibraryLoader::find_on_system_path("libsearch_h4.so"), first.file("libsearch_h4.so"));
    EXPECT_EQ(LibraryLoader::find_on_system_path("libcurrent_h4.so"), "");
    EXPECT_EQ(LibraryLoader::find_on_system_path("./libcurrent_h4.so"), "");
    // A name with a folder in it is no library name, even where that path exists.
    fs::create_directory(first.path() / "sub");
    first.write("sub/libnested_h4.so", "x");
    EXPECT_EQ(LibraryLoader::find_on_system_path("sub/libnested_h4.so"), "");
    EXPECT_EQ(LibraryLoader::find_on_system_path(first.file("libsearch_h4.so")), "");
    EXPECT_EQ(LibraryLoader::find_on_system_path(""), "");
}

// A loader configuration: folders by blanks, commas and colons, comments and
// hwcap lines skipped, a "=type" suffix and trailing slashes dropped (the root
// stays "/"), relative folders left out, included files by pattern beside the
// including one, and a chain of includes followed eight levels below the first
// file and no further.
TEST(LibraryLoader, LoaderConfigurationFilesAndTheirIncludes) {
    testsupport::TempDir dir;
    const std::string root = dir.path().string();
    dir.write("ld.so.conf", "# comment /not/this\n/a/one /a/two,/a/three:/a/four # and /not/that\n"
                            "hwcap 0 nosegneg\n/a/five=libc6\nrelative/folder\n/a/one/\n/\n/a/six//\n"
                            "include nowhere/*.conf\n"  // matches no file
                            "include conf.d/*.conf\n"
                            "include " + root + "/chain0.conf\n");
    fs::create_directory(dir.path() / "conf.d");
    dir.write("conf.d/b.conf", "/b/second\n");
    dir.write("conf.d/a.conf", "/b/first\n");
    dir.write("conf.d/skipped.txt", "/b/never\n");
    for (int level = 0; level < 12; ++level)
        dir.write("chain" + std::to_string(level) + ".conf",
                  "/chain/" + std::to_string(level) + "\ninclude chain" + std::to_string(level + 1) + ".conf\n");

    std::vector<std::string> expected = {"/a/one", "/a/two", "/a/three", "/a/four", "/a/five", "/", "/a/six", "/b/first", "/b/second"};
    // The first file is level 0; the chain starts at level 1 and is read to level 8.
    for (int level = 0; level < 8; ++level) expected.push_back("/chain/" + std::to_string(level));
    EXPECT_EQ(LibraryLoader::loader_config_folders(dir.file("ld.so.conf")), expected);
    EXPECT_TRUE(LibraryLoader::loader_config_folders(dir.file("missing.conf")).empty());
}

} // namespace
