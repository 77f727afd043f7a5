// Folder chains and temporary file names.
#include "common/foundation/UTIL_files.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string stored_form(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "C:" + path;
}

// ---- make_folder_path ------------------------------------------------------------------------

TEST(MakeFolderPath, CreatesEveryMissingLevel) {
    testsupport::TempDir dir;
    const std::string root = dir.path().string();
    fs::create_directory(dir.path() / "a");
    struct FolderCase {
        std::string path;
        std::string created;  // relative to the temporary folder
    };
    const std::vector<FolderCase> cases = {
        {root + "/a/b/c", "a/b/c"},
        {root + "/a/b/c", "a/b/c"},  // all present: nothing to do
        {stored_form(root) + "\\s1\\s2", "s1/s2"},
        {root + "/t1/t2/", "t1/t2"},
        {root + "//u1///u2", "u1/u2"},
        {"  " + root + "/v1/v2  ", "v1/v2"},
        {root + "/w1/../w2", "w2"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.path);
        UTIL::make_folder_path(c.path);
        EXPECT_TRUE(fs::is_directory(dir.path() / c.created));
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "w1"));
}

TEST(MakeFolderPath, RelativePathsFollowTheCurrentFolder) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder guard;
    fs::current_path(dir.path());
    UTIL::make_folder_path("rel\\one\\two");
    UTIL::make_folder_path("single");
    EXPECT_TRUE(fs::is_directory(dir.path() / "rel/one/two"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "single"));
}

TEST(MakeFolderPath, LeadingSeparatorNotWalkedAsARelativePath) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder guard;
    fs::create_directory(dir.path() / "work");
    fs::current_path(dir.path() / "work");
    const std::string target = dir.path().string() + "/abs/x";
    UTIL::make_folder_path(target);
    EXPECT_TRUE(fs::is_directory(target));
    // Nothing was created below the current folder.
    EXPECT_TRUE(fs::is_empty(dir.path() / "work"));
}

TEST(MakeFolderPath, BlankPathDoesNothing) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder guard;
    fs::current_path(dir.path());
    EXPECT_NO_THROW(UTIL::make_folder_path(""));
    EXPECT_NO_THROW(UTIL::make_folder_path("   "));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(MakeFolderPath, FailurePassedToTheCaller) {
    testsupport::TempDir dir;
    dir.write("file", "x");
    // A file stands where a folder is wanted, in the middle or at the end; the
    // failure names that level as the caller wrote it.
    EXPECT_THROW(UTIL::make_folder_path(dir.file("file") + "/below"), fs::filesystem_error);
    try {
        UTIL::make_folder_path(dir.file("file") + "/below");
    } catch (const fs::filesystem_error& e) {
        const std::string named = e.path1().string();
        EXPECT_EQ(named.substr(0, named.find_last_not_of('/') + 1), dir.file("file"));
    }
    EXPECT_THROW(UTIL::make_folder_path(dir.file("file")), fs::filesystem_error);
    // A name longer than the file system allows.
    EXPECT_THROW(UTIL::make_folder_path(dir.file("ok/" + std::string(300, 'n') + "/x")), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(dir.path() / "ok"));  // the levels before it were made

    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(UTIL::make_folder_path((locked / "new/deeper").string()), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(locked / "new"));
    fs::permissions(locked, fs::perms::owner_all);
}

// ---- make_temp_file_name --------------------------------------------------------------------

TEST(MakeTempFileName, UniqueEmptyFilesInTheFolder) {
    testsupport::TempDir dir;
    const fs::path folder = fs::canonical(dir.path());
    std::set<std::string> names;
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = UTIL::make_temp_file_name(folder.string(), "~QRsuffix");
        ASSERT_FALSE(name.empty());
        const fs::path path(name);
        EXPECT_EQ(path.parent_path(), folder);
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_EQ(fs::file_size(path), 0u);
        const std::string file = path.filename().string();
        EXPECT_EQ(file.substr(0, 3), "~QR");  // the prefix's first three characters
        EXPECT_EQ(file.size(), 3u + 6u + 4u); // and no more, six unique ones and ".tmp"
        EXPECT_EQ(path.extension(), ".tmp");
        EXPECT_EQ(fs::status(path).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kFiles));
    EXPECT_EQ(static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())), kFiles);
}

TEST(MakeTempFileName, FolderForms) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder guard;
    const fs::path folder = fs::canonical(dir.path());
    fs::current_path(folder);
    const std::vector<std::string> forms = {
        folder.string(), folder.string() + "/", "  " + folder.string() + "  ", stored_form(folder.string()),
        "",  // the current folder
    };
    for (const std::string& form : forms) {
        SCOPED_TRACE("[" + form + "]");
        const std::string name = UTIL::make_temp_file_name(form, "~QR");
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(fs::path(name).parent_path(), folder);
        EXPECT_TRUE(fs::exists(name));
    }
}

TEST(MakeTempFileName, PrefixCannotLeaveTheFolder) {
    testsupport::TempDir dir;
    fs::create_directory(dir.path() / "inner");
    const std::string name = UTIL::make_temp_file_name((dir.path() / "inner").string(), "a/b");
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(fs::path(name).parent_path(), dir.path() / "inner");
    EXPECT_EQ(fs::path(name).filename().string().substr(0, 3), "a_b");

    const std::string bare = UTIL::make_temp_file_name(dir.path().string(), "");
    ASSERT_FALSE(bare.empty());
    EXPECT_EQ(fs::path(bare).parent_path(), dir.path());
    EXPECT_EQ(fs::path(bare).filename().string().size(), 6u + 4u);

    // A short prefix is taken whole; characters, not bytes, are counted.
    const std::string shorter = UTIL::make_temp_file_name(dir.path().string(), "ab");
    EXPECT_EQ(fs::path(shorter).filename().string().substr(0, 2), "ab");
    EXPECT_EQ(fs::path(shorter).filename().string().size(), 2u + 6u + 4u);
    const std::string accented = UTIL::make_temp_file_name(dir.path().string(), "\u00e9t\u00e9s");
    EXPECT_EQ(fs::path(accented).filename().string().substr(0, 5), "\u00e9t\u00e9");
    EXPECT_EQ(fs::path(accented).filename().string().size(), 5u + 6u + 4u);
}

TEST(MakeTempFileName, EmptyWhenNoFileCanBeMade) {
    testsupport::TempDir dir;
    EXPECT_EQ(UTIL::make_temp_file_name(dir.file("missing"), "~QR"), "");
    dir.write("plain", "x");
    EXPECT_EQ(UTIL::make_temp_file_name(dir.file("plain"), "~QR"), "");
}

// A program started without standard input gets descriptor 0 for the new
// file: that is a file made like any other.
TEST(MakeTempFileName, MadeAlsoWhenStandardInputIsClosed) {
    testsupport::TempDir dir;
    const int saved = dup(0);
    ASSERT_GE(saved, 0);
    close(0);
    const std::string made = UTIL::make_temp_file_name(dir.path().string(), "~QR");
    dup2(saved, 0);
    close(saved);
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(fs::is_regular_file(made));
    EXPECT_TRUE(UTIL::is_listed_temp_file(made));
}

TEST(MakeTempFileName, ListsTheNamesItMade) {
    testsupport::TempDir dir;
    const std::string made = UTIL::make_temp_file_name(dir.path().string(), "~QR");
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(UTIL::is_listed_temp_file(made));
    const auto list = UTIL::listed_temp_files();
    EXPECT_EQ(list.back(), made);
    // A file of the same form that the program did not make is not on the list.
    const std::string users = dir.write("~QRabcdef.tmp", "");
    EXPECT_FALSE(UTIL::is_listed_temp_file(users));
    EXPECT_FALSE(UTIL::is_listed_temp_file(""));
    UTIL::forget_temp_file(made);
    EXPECT_FALSE(UTIL::is_listed_temp_file(made));
}

} // namespace
