// The file-backed registry stand-in: round trips of awkward texts, names compared
// without case, empty versus absent values, key existence and enumeration, the
// size-probing read, atomic rewrites that fail cleanly, and corrupt files.
#include "platform/SettingsStore.h"

#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using platform::SettingsStore;
using namespace platform::registry;
namespace fs = std::filesystem;

// A single backslash separates the parts of a path. The first two keys are in the tree kept in
// settings.ini; the third lies under the VB and VBA branch, which does not exist until something
// is written below it.
const std::string kOrvelle = "Software\\Varnholm\\Orvelle";
const std::string kQor = "Software\\Varnholm\\QOR2024";
const std::string kVbOrvelle = "Software\\VB and VBA Program Settings\\Varnholm\\Orvelle";

// Google Test builds a new fixture for each test, so no test sees keys or files left by another.
// The store is reached through its calls, while the file behind it is read and planted directly,
// so that a fault in the reader cannot hide one in the writer.
class SettingsStoreTest : public ::testing::Test {
protected:
    // Declared before the store, so that the configuration folder is already the temporary one
    // when the store is constructed and outlives it at the end. The store would otherwise work on
    // the settings of whoever runs the tests.
    testsupport::TempConfigHome dir;
    // Made without a folder, so it follows the environment at each call rather than at
    // construction; FolderIsCreatedAtTheFirstWrite relies on that.
    SettingsStore store;

    fs::path maker_file() const { return dir.path() / "Varnholm" / "settings.ini"; }

    // The ASSERT macros leave this helper but not the test that called it: a failed set is
    // reported, and the test then runs on with the value missing.
    void set(const std::string& path, const std::string& name, const std::string& value) {
        SettingsStore::Key key;
        ASSERT_EQ(store.create_key(path, key), ERROR_SUCCESS) << path;
        ASSERT_EQ(store.set_value(key, name, value), ERROR_SUCCESS) << path << " " << name;
    }

    // Names of the files in the settings folder.
    std::vector<std::string> folder_listing() const {
        std::vector<std::string> names;
        // The iterator throws when the folder is missing, so this may be called only after
        // something has created it. Directory order is unspecified, hence the sort before names
        // are compared.
        for (const auto& entry : fs::directory_iterator(dir.path() / "Varnholm")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SettingsStoreTest, FolderFollowsXdgConfigHomeThenHome) {
    EXPECT_EQ(SettingsStore::default_folder(), dir.path() / "Varnholm");
    EXPECT_EQ(store.tree_file(SettingsStore::Tree::Maker), dir.path() / "Varnholm" / "settings.ini");
    EXPECT_EQ(store.tree_file(SettingsStore::Tree::Default), dir.path() / "Varnholm" / "vb-settings.ini");
    // A variable that is set but empty must count as not set: the folder then comes from HOME,
    // with .config added, instead of becoming a path at the root.
    testsupport::ScopedEnv empty_config("XDG_CONFIG_HOME", std::string());
    testsupport::ScopedEnv home("HOME", dir.file("home"));
    EXPECT_EQ(SettingsStore::default_folder(), dir.path() / "home" / ".config" / "Varnholm");
    // Neither set: the current folder's.
    testsupport::ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
    testsupport::ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(SettingsStore::default_folder(), fs::path(".") / ".config" / "Varnholm");
    // A store of a fixed folder keeps it whatever the environment says.
    EXPECT_EQ(SettingsStore(dir.path() / "fixed").tree_file(SettingsStore::Tree::Default),
              dir.path() / "fixed" / "vb-settings.ini");
}

TEST_F(SettingsStoreTest, AwkwardNamesAndValuesRoundTrip) {
    // All pairs go into one key, so no two names may be equal without case, or the later would
    // replace the earlier. Texts holding NULs are given with their length, since a plain literal
    // would end at the first one. "a\x80" "b" is split because the hex escape would otherwise take
    // the b as a further digit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Plain", "3"},
        {"Empty", ""},
        {"Equals", "a=b=c"},
        {"Lines", "one\ntwo\r\nthree"},
        {"Blanks", "  lead and trail  "},
        {"OnlyBlank", " "},
        {"Nul", std::string("ab\0cd", 5)},
        {"Backslash", "C:\\data\\x41\\"},
        {"Escapes", "\\n \\x41 \\\\"},
        {"Tab", "\tx\t"},
        {"Unicode", "é € 中"},
        {"NotUtf8", "\xE9t\xE9 \xFF"},
        {"Continuation", "a\x80" "b"},
        {"UnicodeEnds", "\xDF\xBF \xE0\xA0\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF"},
        {"BeyondUnicode", "\xF8\x90\x80\x80"},
        {"Overlong", "\xC0\x80\xC1\xBF"},
        {"CutShort", "ab\xC3"},
        {"LeastTwoByte", "\xC2\x80"},
        {"Surrogates", "\xED\x9F\xBF \xED\xA0\x80 \xED\xBF\xBF \xEE\x80\x80"},
        {"OverlongLong", "\xE0\x9F\xBF \xF0\x8F\xBF\xBF \xF4\x90\x80\x80 \xF5\x80"},
        {"Controls", std::string("\x01\x1F\x7F\x1B", 4)},
        {"Section", "[Software\\Varnholm\\Orvelle]"},
        {"Comment", ";not a comment"},
        {"=name", "name starting with '='"},
        {"a=b", "name holding '='"},
        {";semi", "name starting with ';'"},
        {"[br", "name starting with '['"},
        {"#hash", "name starting with '#'"},
        {"mid;#[", "name holding ';', '#' and '['"},
        {" spaced ", "name with blanks at its ends"},
        {"", "the key's default value"},
    };
    // Everything is written before anything is read, so the second loop also shows that later
    // rewrites of the file left the earlier values as they were.
    for (const auto& [name, value] : cases) set(kOrvelle, name, value);
    for (const auto& [name, value] : cases) {
        const std::optional<std::string> read = store.read_value(kOrvelle, name);
        ASSERT_TRUE(read.has_value()) << "name «" << name << "»";
        EXPECT_EQ(*read, value) << "name «" << name << "»";
    }

    // One section, one line per value, nothing else but the comment line.
    const std::string text = testsupport::TempDir::read(maker_file().string());
    // Values stand in the order they were first set, an empty one is written as a bare "Empty=",
    // and the backslashes of a section name are not escaped, unlike those in values.
    EXPECT_NE(text.find("\n[Software\\Varnholm\\Orvelle]\nPlain=3\nEmpty=\n"), std::string::npos) << text;
    // Whole UTF-8 characters stand as they are; any other byte above 0x7F is
    // written as its escape, so that the file stays UTF-8.
    for (const char* line : {"\nUnicode=\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\n", "\nNotUtf8=\\xE9t\\xE9 \\xFF\n",
                             "\nContinuation=a\\x80b\n", "\nOverlong=\\xC0\\x80\\xC1\\xBF\n",
                             "\nCutShort=ab\\xC3\n",
                             "\nUnicodeEnds=\xDF\xBF \xE0\xA0\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF\n",
                             "\nBeyondUnicode=\\xF8\\x90\\x80\\x80\n", "\nLeastTwoByte=\xC2\x80\n",
                             "\nSurrogates=\xED\x9F\xBF \\xED\\xA0\\x80 \\xED\\xBF\\xBF \xEE\x80\x80\n",
                             "\nOverlongLong=\\xE0\\x9F\\xBF \\xF0\\x8F\\xBF\\xBF \\xF4\\x90\\x80\\x80 \\xF5\\x80\n",
                             "\nControls=\\x01\\x1F\\x7F\\x1B\n", "\n\\x23hash=", "\nmid;#[=",
                             "\n\\x20spaced\\x20=", "\nOnlyBlank=\\x20\n", "\nTab=\\tx\\t\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    const auto lines = std::count(text.begin(), text.end(), '\n');
    // There are 31 pairs, so 34 line ends are expected. The line breaks inside the value of
    // "Lines" must be written as escapes: a raw one would raise the count and split the value when
    // it is read back.
    EXPECT_EQ(lines, static_cast<long>(cases.size()) + 3) << text;
}

TEST_F(SettingsStoreTest, KeysAndValueNamesIgnoreCase) {
    set(kOrvelle, "PointSize", "3");
    // Both the key path and the value name are spelt differently from the call that stored them.
    EXPECT_EQ(store.read_value("SOFTWARE\\varnholm\\ORVELLE", "pointsize"), "3");
    set("software\\VARNHOLM\\orvelle", "POINTSIZE", "4");
    EXPECT_EQ(store.read_value(kOrvelle, "PointSize"), "4");
    // Unicode names fold as Unicode; a name that is not UTF-8 folds its ASCII
    // letters only.
    set(kOrvelle, "\xC3\x89" "b\xC3\xA8" "ne", "5");
    // The name was stored with a capital É (C3 89) and a small è (C3 A8) and is asked for with é
    // (C3 A9) and È (C3 88), so folding has to work on whole characters, not on single bytes.
    EXPECT_EQ(store.read_value(kOrvelle, "\xC3\xA9" "B\xC3\x88" "NE"), "5");
    set(kOrvelle, "\xFF" "Abz", "6");
    EXPECT_EQ(store.read_value(kOrvelle, "\xFF" "aBZ"), "6");
    // 0xDF and 0xFF differ just in the bit 0x20, which is also what separates ASCII capitals from
    // small letters. Folding that set this bit on bytes outside A to Z would take the two names
    // for one.
    EXPECT_EQ(store.read_value(kOrvelle, "\xDF" "abz"), std::nullopt);
    SettingsStore::Key renamed;
    ASSERT_EQ(store.open_key(kOrvelle, renamed), ERROR_SUCCESS);
    // Deleting finds names by the same folding. Both extra names have to go here, as the listing
    // below expects PointSize alone.
    ASSERT_EQ(store.delete_value(renamed, "\xC3\xA9" "b\xC3\xA8" "ne"), ERROR_SUCCESS);
    ASSERT_EQ(store.delete_value(renamed, "\xFF" "ABZ"), ERROR_SUCCESS);

    // The spellings of first creation stay.
    SettingsStore::Key key;
    ASSERT_EQ(store.open_key(kOrvelle, key), ERROR_SUCCESS);
    std::vector<std::string> names;
    ASSERT_EQ(store.value_names(key, names), ERROR_SUCCESS);
    // Two sets with different spellings leave one name, not two, and the second spelling changes
    // the value without renaming it.
    EXPECT_EQ(names, std::vector<std::string>{"PointSize"});
    ASSERT_EQ(store.open_key("Software\\Varnholm", key), ERROR_SUCCESS);
    ASSERT_EQ(store.sub_keys(key, names), ERROR_SUCCESS);
    EXPECT_EQ(names, std::vector<std::string>{"Orvelle"});
}

TEST_F(SettingsStoreTest, EmptyValueIsNotAnAbsentOne) {
    set(kOrvelle, "Blank", "");
    EXPECT_EQ(store.read_value(kOrvelle, "Blank"), std::optional<std::string>(""));
    EXPECT_EQ(store.read_value(kOrvelle, "Missing"), std::nullopt);

    SettingsStore::Key key;
    ASSERT_EQ(store.open_key(kOrvelle, key), ERROR_SUCCESS);
    // Starts at a size no value here has, so that the 0 expected below must have been written by
    // the call.
    std::size_t size = 99;
    EXPECT_EQ(store.query_value(key, "Blank", nullptr, size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    // The return code is what tells a missing value from an empty one, whose size is 0 and whose
    // read succeeds.
    EXPECT_EQ(store.query_value(key, "Missing", nullptr, size), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(store.delete_value(key, "BLANK"), ERROR_SUCCESS);
    EXPECT_EQ(store.read_value(kOrvelle, "Blank"), std::nullopt);
    EXPECT_EQ(store.delete_value(key, "Blank"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(store.key_exists(kOrvelle));  // the key stays without values

    // A key never opened, a key above the trees and a key with no section.
    std::vector<std::string> names = {"stale"};
    // A default-constructed key is not valid, and each operation must refuse it with the handle
    // error instead of taking it for the root.
    EXPECT_EQ(store.delete_value(SettingsStore::Key{}, "Blank"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.value_names(SettingsStore::Key{}, names), ERROR_INVALID_HANDLE);
    // The list is emptied even when the call fails, so a caller that overlooks the error does not
    // go on with names from an earlier call.
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(store.sub_keys(SettingsStore::Key{}, names), ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.set_value(SettingsStore::Key{}, "Blank", "x"), ERROR_INVALID_HANDLE);
    // Software lies above both trees and can hold no values. Deleting from it reports a missing
    // value, whereas setting one there is denied, as KeysOutsideTheTreesCannotBeCreated checks.
    ASSERT_EQ(store.open_key("Software", key), ERROR_SUCCESS);
    EXPECT_EQ(store.delete_value(key, "Blank"), ERROR_FILE_NOT_FOUND);
    names = {"stale"};
    EXPECT_EQ(store.value_names(key, names), ERROR_SUCCESS);
    EXPECT_TRUE(names.empty());
    // This key exists just as the parent of Orvelle and has no section of its own in the file; it
    // must behave as a key without values, not as an error.
    ASSERT_EQ(store.open_key("Software\\Varnholm", key), ERROR_SUCCESS);
    EXPECT_EQ(store.delete_value(key, "Blank"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.value_names(key, names), ERROR_SUCCESS);
    EXPECT_TRUE(names.empty());
}

TEST_F(SettingsStoreTest, QueryValueReportsSizeAndShortBuffers) {
    set(kOrvelle, "Name", "abcdef");
    SettingsStore::Key key;
    ASSERT_EQ(store.open_key(kOrvelle, key), ERROR_SUCCESS);
    std::size_t size = 0;
    // With no buffer the call is a pure size probe: it succeeds and puts the length into size.
    ASSERT_EQ(store.query_value(key, "Name", nullptr, size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);

    std::string data = "untouched";
    size = 5;
    // The size goes in as the room available and comes out as the room needed: 5 in, 6 out. The
    // buffer must keep its old text, so a caller never sees a value cut short.
    EXPECT_EQ(store.query_value(key, "Name", &data, size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(data, "untouched");
    size = 6;
    // A size equal to the length is enough; no room is asked for a closing NUL.
    EXPECT_EQ(store.query_value(key, "Name", &data, size), ERROR_SUCCESS);
    EXPECT_EQ(data, "abcdef");

    EXPECT_EQ(store.query_value(SettingsStore::Key{}, "Name", &data, size), ERROR_INVALID_HANDLE);
}

TEST_F(SettingsStoreTest, WhichKeysExist) {
    set(kOrvelle, "A", "1");
    struct Case {
        std::string path;
        bool exists;
    };
    // One backslash at either end of a path is ignored, but a double one inside names an empty
    // part and matches nothing. Parts are compared whole, so "Orv" is not found through "Orvelle",
    // and a root name such as HKLM is not understood as a prefix.
    const std::vector<Case> cases = {
        {"", true},
        {"Software", true},
        {"Software\\Varnholm", true},
        {kOrvelle, true},
        {"\\" + kOrvelle, true},
        {kOrvelle + "\\", true},
        {"Software\\Varnholm\\Orvelle\\Deeper", false},
        {kQor, false},
        {"Software\\Varnholm\\Orv", false},
        {"Software\\VB and VBA Program Settings", false},
        {"Software\\Other", false},
        {"Software\\\\Varnholm", false},
        {"HKLM\\Software", false},
    };
    for (const Case& c : cases) EXPECT_EQ(store.key_exists(c.path), c.exists) << "«" << c.path << "»";

    set(kVbOrvelle, "B", "2");
    // Writing a key brings its parents into being: the same path was absent in the table above.
    EXPECT_TRUE(store.key_exists("Software\\VB and VBA Program Settings"));
    EXPECT_TRUE(store.key_exists("software\\vb and vba program settings\\varnholm"));
}

TEST_F(SettingsStoreTest, KeysOutsideTheTreesCannotBeCreated) {
    // These paths are near misses: the VB branch itself without a maker below it, and names that
    // merely begin with Varnholm. A check by text prefix instead of by whole parts would let the
    // VarnholmX ones through.
    for (const std::string path : {"Software\\Other", "Software\\VB and VBA Program Settings", "Software\\VarnholmX\\A",
                                   "Software\\VB and VBA Program Settings\\VarnholmX",
                                   "Software\\VB and VBA Program Settings\\Other\\X", "Other"}) {
        SettingsStore::Key key;
        EXPECT_EQ(store.create_key(path, key), ERROR_ACCESS_DENIED) << path;
        EXPECT_FALSE(key.valid);
    }
    SettingsStore::Key key;
    // A line break in a key name would split the section line of the file, so the name is refused
    // as malformed, with a code other than the one for a path outside the trees.
    EXPECT_EQ(store.create_key("Software\\Varnholm\\Bad\nName", key), ERROR_BADKEY);
    // None of the refusals may leave a trace on disk, not even an empty settings folder.
    EXPECT_FALSE(fs::exists(dir.path() / "Varnholm"));

    // Software itself opens, but holds no values of ours.
    ASSERT_EQ(store.create_key("Software", key), ERROR_SUCCESS);
    EXPECT_EQ(store.set_value(key, "X", "1"), ERROR_ACCESS_DENIED);
}

TEST_F(SettingsStoreTest, EnumeratesSubKeysAcrossBothTrees) {
    set(kOrvelle, "A", "1");
    set(kQor, "B", "2");
    set(kQor, "C", "3");
    set(kVbOrvelle, "D", "4");
    SettingsStore::Key key;
    std::vector<std::string> names;

    ASSERT_EQ(store.open_key("Software", key), ERROR_SUCCESS);
    ASSERT_EQ(store.sub_keys(key, names), ERROR_SUCCESS);
    // The children of Software come from both files and are joined in one list; the comparison
    // includes their order.
    EXPECT_EQ(names, (std::vector<std::string>{"Varnholm", "VB and VBA Program Settings"}));

    ASSERT_EQ(store.open_key("Software\\Varnholm", key), ERROR_SUCCESS);
    ASSERT_EQ(store.sub_keys(key, names), ERROR_SUCCESS);
    // QOR2024 holds two values but is listed once, and the Orvelle of the VB branch does not add a
    // second entry here.
    EXPECT_EQ(names, (std::vector<std::string>{"Orvelle", "QOR2024"}));

    ASSERT_EQ(store.open_key(kQor, key), ERROR_SUCCESS);
    ASSERT_EQ(store.value_names(key, names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "C"}));
    ASSERT_EQ(store.sub_keys(key, names), ERROR_SUCCESS);
    EXPECT_TRUE(names.empty());

    ASSERT_EQ(store.open_key("", key), ERROR_SUCCESS);
    ASSERT_EQ(store.sub_keys(key, names), ERROR_SUCCESS);
    // The root has the one child Software, though both trees hang below it.
    EXPECT_EQ(names, std::vector<std::string>{"Software"});
}

TEST_F(SettingsStoreTest, EachWriteKeepsTheOtherValues) {
    set(kOrvelle, "A", "1");
    set(kQor, "B", "2");
    set(kOrvelle, "A", "changed");
    EXPECT_EQ(store.read_value(kOrvelle, "A"), "changed");
    EXPECT_EQ(store.read_value(kQor, "B"), "2");
    // A second store on the same folder sees the same values at once.
    SettingsStore other(dir.path() / "Varnholm");
    // The second store reads the folder for itself, so the value must have reached the disk by the
    // time set returned, not be waiting in the first store.
    EXPECT_EQ(other.read_value(kQor, "B"), "2");
}

TEST_F(SettingsStoreTest, FolderIsCreatedAtTheFirstWrite) {
    // The store already exists when the variable changes, and the write below must still go to the
    // new place. Several levels of this path are missing, so creating just the last folder would
    // not do.
    testsupport::ScopedEnv deeper("XDG_CONFIG_HOME", dir.file("not/yet/there"));
    EXPECT_FALSE(store.key_exists(kOrvelle));
    set(kOrvelle, "A", "1");
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "not/yet/there/Varnholm/settings.ini"));
}

TEST_F(SettingsStoreTest, FolderThatCannotBeCreatedFailsTheWrite) {
    // A file stands where the settings folder should be.
    dir.write("Varnholm", "a file, not a folder");
    SettingsStore::Key key;
    // Creating a key already writes, so the failure shows here and not at the first value; the key
    // must then stay unusable.
    EXPECT_EQ(store.create_key(kOrvelle, key), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(key.valid);
    // The obstacle belongs to somebody else and must not be removed or overwritten to make way for
    // the folder.
    EXPECT_EQ(testsupport::TempDir::read(dir.file("Varnholm")), "a file, not a folder");
}

TEST_F(SettingsStoreTest, FailedRewriteLeavesTheOldFileIntact) {
    set(kOrvelle, "A", "1");
    const std::string before = testsupport::TempDir::read(maker_file().string());
    SettingsStore::Key key;
    ASSERT_EQ(store.open_key(kOrvelle, key), ERROR_SUCCESS);
    {
        // The limit leaves room for the old contents and 16 bytes more, while the new value alone
        // needs 200, so the rewrite fails on its way. The inner block ends the limit before the
        // checks read files again.
        testsupport::FileSizeLimit limit(before.size() + 16);
        ASSERT_TRUE(limit.active());
        EXPECT_EQ(store.set_value(key, "Big", std::string(200, 'x')), ERROR_CANTWRITE);
    }
    EXPECT_EQ(testsupport::TempDir::read(maker_file().string()), before);
    EXPECT_EQ(folder_listing(), std::vector<std::string>{"settings.ini"});  // no temporary file left
    // The refused value must not live on in memory either: a read after the failure agrees with
    // the file.
    EXPECT_EQ(store.read_value(kOrvelle, "Big"), std::nullopt);
}

TEST_F(SettingsStoreTest, CorruptFileReadsAsEmptyAndIsKeptUntilASave) {
    // One faulty line makes the whole file count as empty, even where a good "A=1" stands beside
    // it. The cases cover text outside a section, a missing equals sign, broken escapes in values
    // and names, section names that are empty, unclosed or outside the tree, and binary data.
    const std::vector<std::string> corrupt = {
        "a line before any section\n[Software\\Varnholm\\Orvelle]\nA=1\n",
        "[Software\\Varnholm\\Orvelle]\nno equals sign here\n",
        "[Software\\Varnholm\\Orvelle]\nA=bad escape \\q\n",
        "[Software\\Varnholm\\Orvelle]\nA=cut hex \\x4\n",
        "[Software\\Varnholm\\Orvelle]\nA=not hex \\x4g\n",
        "[Software\\Varnholm\\Orvelle]\nA=not hex \\xg4\n",
        "[Software\\Varnholm\\Orvelle]\nA=cut escape \\\n",
        "[Software\\Varnholm\\Orvelle]\nA\\q=bad escape in the name\n",
        "[]\nA=1\n",
        "[\\]\nA=1\n",
        "[Software\\VarnholmX]\nA=1\n",
        "[Software\\Other]\nA=1\n",
        "[Software\\Varnholm\\Orvelle\nA=1\n",
        "[Software\\Varnholm\\\\Orvelle]\nA=1\n",
        std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
    };
    for (const std::string& bytes : corrupt) {
        // Clears the ".bad" copy of the round before, which could otherwise stand in for the one
        // this round has to make.
        fs::remove_all(dir.path() / "Varnholm");
        const std::string file = dir.write("Varnholm/settings.ini", bytes);
        EXPECT_FALSE(store.key_exists("Software\\Varnholm")) << bytes;
        EXPECT_EQ(store.read_value(kOrvelle, "A"), std::nullopt) << bytes;
        // Reading must not repair or move the file; its bytes stay until something is saved.
        EXPECT_EQ(testsupport::TempDir::read(file), bytes);

        set(kOrvelle, "Saved", "yes");
        EXPECT_EQ(store.read_value(kOrvelle, "Saved"), "yes");
        EXPECT_EQ(store.read_value(kOrvelle, "A"), std::nullopt);
        // The first save puts the unreadable bytes aside under this name before the new file takes
        // their place, so a hand edit with one slip can still be recovered.
        EXPECT_EQ(testsupport::TempDir::read(file + ".bad"), bytes);
    }
}

TEST_F(SettingsStoreTest, TreeFileThatIsAFolderReadsAsEmptyAndFailsWrites) {
    fs::create_directories(maker_file());
    EXPECT_FALSE(store.key_exists(kOrvelle));
    SettingsStore::Key key;
    // Any error will do here; which code comes back is left open.
    EXPECT_NE(store.create_key(kOrvelle, key), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_directory(maker_file()));
}

TEST_F(SettingsStoreTest, HandEditedFilesAreRead) {
    // The file starts with a byte order mark and has CRLF line ends, blanks around names and
    // values, and a section repeated in another case. In the last line of the first section the
    // escaped equals sign belongs to the name and the first raw one divides, which gives
    // "Lead=name" and "a = b".
    dir.write("Varnholm/settings.ini",
              "\xEF\xBB\xBF; edited by hand\r\n"
              "# another comment\r\n"
              "[Software\\Varnholm\\Orvelle]   \r\n"
              "  PointSize = 3  \r\n"
              "Blank=\\x20\r\n"
              "Hex=\\x4a\\x4A\\x09\\xfF\\x0a\r\n"
              "Lead\\x3Dname = a = b\r\n"
              "\r\n"
              "[software\\varnholm\\ORVELLE]\r\n"
              "LineWidth=2\r\n"
              "PointSize=5\r\n");
    // The two sections are one key, so the 5 of the second replaces the 3 of the first, while
    // names found in one of them alone are all kept.
    EXPECT_EQ(store.read_value(kOrvelle, "PointSize"), "5");  // later line wins
    EXPECT_EQ(store.read_value(kOrvelle, "LineWidth"), "2");
    // Blanks are trimmed before escapes are decoded. In the other order the decoded blank would be
    // trimmed away and the value would be empty.
    EXPECT_EQ(store.read_value(kOrvelle, "Blank"), " ");
    EXPECT_EQ(store.read_value(kOrvelle, "Hex"), "JJ\t\xFF\n");
    EXPECT_EQ(store.read_value(kOrvelle, "Lead=name"), "a = b");
}

// Saving values a key already holds does not rewrite the file; a new value,
// a changed one or a new key does.
TEST_F(SettingsStoreTest, OnlyAChangeRewritesTheFile) {
    // The blanks in "  A = 1" are not how the store writes a value, so even a rewrite with the
    // same values would change the bytes and be noticed.
    const std::string hand = "[Software\\Varnholm\\Orvelle]\n  A = 1\nB=2\n";
    dir.write("Varnholm/settings.ini", hand);
    SettingsStore::Key key;
    ASSERT_EQ(store.set_values(kOrvelle, {{"a", "1"}, {"B", "2"}}, key), ERROR_SUCCESS);
    EXPECT_TRUE(key.valid);
    EXPECT_EQ(key.path, kOrvelle);
    EXPECT_EQ(testsupport::TempDir::read(maker_file().string()), hand);
    ASSERT_EQ(store.set_value(key, "B", "2"), ERROR_SUCCESS);
    EXPECT_EQ(testsupport::TempDir::read(maker_file().string()), hand);

    // The first list changes a value. The second repeats A and adds C with an empty text: a new
    // name counts as a change even when its value is empty.
    const std::vector<SettingsStore::ValueList> changes = {{{"B", "3"}}, {{"A", "1"}, {"C", ""}}};
    for (const SettingsStore::ValueList& change : changes) {
        dir.write("Varnholm/settings.ini", hand);
        ASSERT_EQ(store.set_values("\\" + kOrvelle + "\\", change, key), ERROR_SUCCESS);
        // The extra backslashes at the ends are dropped from the path the key keeps.
        EXPECT_EQ(key.path, kOrvelle);
        EXPECT_NE(testsupport::TempDir::read(maker_file().string()), hand) << change.back().first;
        for (const auto& [name, value] : change) EXPECT_EQ(store.read_value(kOrvelle, name), value);
    }
    dir.write("Varnholm/settings.ini", hand);
    // An empty list still creates the key, so a key can exist with no values at all.
    ASSERT_EQ(store.set_values(kQor, {}, key), ERROR_SUCCESS);
    EXPECT_TRUE(store.key_exists(kQor));

    // Refusals leave no key.
    EXPECT_EQ(store.set_values("Software\\Other", {{"A", "1"}}, key), ERROR_ACCESS_DENIED);
    // The key was valid from the call before, so the refusal has to reset it; otherwise a caller
    // could go on writing to the old key.
    EXPECT_FALSE(key.valid);
    EXPECT_EQ(store.set_values("Software\\Varnholm\\\\X", {{"A", "1"}}, key), ERROR_BADKEY);
    EXPECT_FALSE(key.valid);
    EXPECT_EQ(store.set_values("Software\\Varnholm\\Tab\tName", {{"A", "1"}}, key), ERROR_BADKEY);
    EXPECT_EQ(store.set_values("Software\\Varnholm\\Del\x7FName", {{"A", "1"}}, key), ERROR_BADKEY);
    // Starts as true, so the false below shows that the flag is written on failure as well.
    bool created = true;
    EXPECT_EQ(store.create_key("Software\\Varnholm\\\\X", key, &created), ERROR_BADKEY);
    EXPECT_FALSE(created);
    EXPECT_EQ(store.create_key("Software\\Varnholm\\New", key, &created), ERROR_SUCCESS);
    EXPECT_TRUE(created);
    EXPECT_EQ(store.create_key("software\\varnholm\\new", key, &created), ERROR_SUCCESS);
    EXPECT_FALSE(created);
    // The key carries the path as the caller spelt it, although the key was created as "New".
    EXPECT_EQ(key.path, "software\\varnholm\\new");
}

// A tree file far larger than any settings file (16 MiB) is not ours: it
// reads as empty; one of exactly that size is read.
TEST_F(SettingsStoreTest, AFileFarLargerThanSettingsReadsAsEmpty) {
    // The head ends in an open comment, so the padding leaves the file valid at both sizes and the
    // size alone decides whether it is read.
    const std::string head = "[Software\\Varnholm\\Orvelle]\nA=1\n;";
    constexpr std::size_t kLimit = 16u * 1024u * 1024u;
    for (const std::size_t size : {kLimit, kLimit + 1}) {
        std::string bytes = head;
        bytes.resize(size, 'x');  // the padding is one comment line
        dir.write("Varnholm/settings.ini", bytes);
        EXPECT_EQ(store.read_value(kOrvelle, "A"), size == kLimit ? std::optional<std::string>("1") : std::nullopt)
            << size;
        EXPECT_EQ(store.key_exists(kOrvelle), size == kLimit) << size;
    }
}

TEST_F(SettingsStoreTest, SymlinkedFileStaysALink) {
    const std::string target = dir.write("elsewhere/settings.ini", "");
    fs::create_directories(dir.path() / "Varnholm");
    // The link is in place before the first write. Renaming a new file over the link's own path
    // would replace the link and leave the target stale, so the write has to land at the file the
    // link points to.
    fs::create_symlink(target, maker_file());
    set(kOrvelle, "A", "1");
    EXPECT_TRUE(fs::is_symlink(maker_file()));
    EXPECT_NE(testsupport::TempDir::read(target).find("A=1"), std::string::npos);
}

} // namespace
