// Settings routines over the file-backed registry (both trees, trimming, empty
// versus absent, failed writes, trace lines, the start-up tree choice, registry
// path splitting) and the open and save file dialog wrappers (scripted dialogs).
#include "common/foundation/Module_API_utilities.h"

#include "platform/ProgramFile.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "platform/Trace.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/FolderRenames.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace api = Module_API_utilities;
using namespace std::string_literals;
using platform::SettingsStore;
using namespace platform::registry;
namespace fs = std::filesystem;

const std::string kMakerSection = "Software\\Varnholm\\";
const std::string kDefaultSection = "Software\\VB and VBA Program Settings\\Varnholm\\";

class ModuleApiUtilitiesTest : public ::testing::Test {
protected:
    testsupport::TempConfigHome dir;
    platform::ScopedScriptedUi scripted;
    SettingsStore store;
    std::vector<std::string> trace;
    bool trace_on = true;
    // Runs before each trace line is recorded (lets a test act between two steps).
    std::function<void(const std::string&)> on_trace_line;
    platform::TraceHook previous_hook;

    void SetUp() override {
        api::state() = {};
        platform::set_program_file_override("/usr/bin/orvelle");
        previous_hook = platform::install_trace_hook({[this] { return trace_on; },
                                                      [this](const std::string& line) {
                                                          if (on_trace_line) on_trace_line(line);
                                                          trace.push_back(line);
                                                      }});
    }
    void TearDown() override {
        platform::install_trace_hook(previous_hook);
        platform::set_program_file_override(std::nullopt);
    }

    // Stores a value straight into the store, below the tree's application key.
    void put(const std::string& tree_section, const std::string& section, const std::string& name,
             const std::string& value) {
        SettingsStore::Key key;
        ASSERT_EQ(store.create_key(tree_section + section, key), ERROR_SUCCESS);
        ASSERT_EQ(store.set_value(key, name, value), ERROR_SUCCESS);
    }
    void make_key(const std::string& path) {
        SettingsStore::Key key;
        ASSERT_EQ(store.create_key(path, key), ERROR_SUCCESS) << path;
    }
    std::string get(int32_t tree, const std::string& key, const std::string& section = "Orvelle") {
        return api::get_setting(tree, api::kApplication, section, key, api::kNoValue);
    }
};

// ---------------------------------------------------------------- reading and writing

TEST_F(ModuleApiUtilitiesTest, WriteGoesToTheChosenTreeOnly) {
    int32_t status = -99;
    EXPECT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "Orvelle", "PointSize", "3", status), 0);
    EXPECT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(store.read_value(kMakerSection + "Orvelle", "PointSize"), "3");
    EXPECT_FALSE(store.key_exists(kDefaultSection + "Orvelle"));

    EXPECT_EQ(api::save_setting(api::kDefaultTree, "Varnholm", "Orvelle", "LineWidth", "2", status), 0);
    EXPECT_EQ(store.read_value(kDefaultSection + "Orvelle", "LineWidth"), "2");
    EXPECT_EQ(store.read_value(kMakerSection + "Orvelle", "LineWidth"), std::nullopt);

    // Any flag but 1 is the maker tree.
    EXPECT_EQ(api::save_setting(7, "Varnholm", "Orvelle", "Other", "x", status), 0);
    EXPECT_EQ(store.read_value(kMakerSection + "Orvelle", "Other"), "x");
}

TEST_F(ModuleApiUtilitiesTest, ValueOnlyInTheSecondTreeIsFoundThenWrittenToTheFirst) {
    for (const int32_t tree : {api::kMakerTree, api::kDefaultTree}) {
        SCOPED_TRACE(tree);
        const std::string& first = tree == api::kDefaultTree ? kDefaultSection : kMakerSection;
        const std::string& second = tree == api::kDefaultTree ? kMakerSection : kDefaultSection;
        const std::string section = "Section" + std::to_string(tree);
        put(second, section, "Key", "old");
        EXPECT_EQ(get(tree, "Key", section), "old");

        int32_t status = -1;
        EXPECT_EQ(api::save_setting(tree, "Varnholm", section, "Key", "new", status), 0);
        EXPECT_EQ(get(tree, "Key", section), "new");
        EXPECT_EQ(store.read_value(first + section, "Key"), "new");
        EXPECT_EQ(store.read_value(second + section, "Key"), "old");
    }
}

TEST_F(ModuleApiUtilitiesTest, FirstTreeWinsWhenBothHoldTheValue) {
    put(kMakerSection, "Orvelle", "Both", "maker");
    put(kDefaultSection, "Orvelle", "Both", "default");
    EXPECT_EQ(get(api::kMakerTree, "Both"), "maker");
    EXPECT_EQ(get(api::kDefaultTree, "Both"), "default");
}

TEST_F(ModuleApiUtilitiesTest, SectionKeyFoundInFirstTreeWithoutTheValueGivesTheDefault) {
    // The second tree is tried only when the first has no section key at all.
    put(kMakerSection, "Orvelle", "Other", "1");
    put(kDefaultSection, "Orvelle", "Only", "2");
    EXPECT_EQ(get(api::kMakerTree, "Only"), api::kNoValue);
}

TEST_F(ModuleApiUtilitiesTest, SectionsAndValueNamesIgnoreCase) {
    int32_t status = 0;
    ASSERT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "Orvelle", "PointSize", "3", status), 0);
    EXPECT_EQ(api::get_setting(api::kMakerTree, "VARNHOLM", "orvelle", "POINTSIZE", "d"), "3");
    ASSERT_EQ(api::save_setting(api::kMakerTree, "varnholm", "ORVELLE", "pointsize", "4", status), 0);
    EXPECT_EQ(get(api::kMakerTree, "PointSize"), "4");
}

TEST_F(ModuleApiUtilitiesTest, StoredTextIsCutAtNulAndTrimmed) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"  both ends  ", "both ends"},
        {"abc\0def"s, "abc"},
        {" ab \0 cd"s, "ab"},
        {"\0abc"s, ""},
        {"   ", ""},
        {"", ""},
        {"\tkeeps tabs\t", "\tkeeps tabs\t"},
        {"inner  blanks", "inner  blanks"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "Value" + std::to_string(i);
        put(kMakerSection, "Orvelle", name, cases[i].first);
        EXPECT_EQ(get(api::kMakerTree, name), cases[i].second) << "case " << i;
    }
}

TEST_F(ModuleApiUtilitiesTest, EmptyValueIsNotTheDefault) {
    int32_t status = 0;
    ASSERT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "Orvelle", "Blank", "", status), 0);
    EXPECT_EQ(get(api::kMakerTree, "Blank"), "");
    EXPECT_EQ(get(api::kMakerTree, "Missing"), api::kNoValue);
    EXPECT_EQ(get(api::kMakerTree, "Blank", "NoSuchSection"), api::kNoValue);
    EXPECT_EQ(api::get_setting(api::kMakerTree, "NoSuchApplication", "Orvelle", "Blank", "dflt"), "dflt");
}

TEST_F(ModuleApiUtilitiesTest, EmptySectionNamesTheApplicationKey) {
    int32_t status = 0;
    ASSERT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "", "UseHKCU", "yes", status), 0);
    EXPECT_EQ(store.read_value("Software\\Varnholm", "UseHKCU"), "yes");
    EXPECT_EQ(get(api::kMakerTree, "UseHKCU", ""), "yes");
}

// Every rewrite of the settings file is a write, a sync and a rename: several
// values go in one rewrite with their new key, and a value stored again with the
// same text is not written at all.
TEST_F(ModuleApiUtilitiesTest, SeveralValuesGoInOneRewriteAndAnUnchangedValueInNone) {
    const fs::path folder = dir.path() / "Varnholm";
    fs::create_directories(folder);
    testsupport::FolderRenames renames(folder);
    ASSERT_TRUE(renames.active());
    int32_t status = -1;
    const std::vector<std::pair<std::string, std::string>> values = {{"MRU1", "/a.bin"}, {"MRU2", "/b.bin"}, {"MRU3", ""}};
    ASSERT_EQ(api::save_settings(api::kMakerTree, "Varnholm", "Orvelle", values, status), 0);
    EXPECT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(renames.count("settings.ini"), 1);
    EXPECT_EQ(get(api::kMakerTree, "MRU1"), "/a.bin");
    EXPECT_EQ(get(api::kMakerTree, "MRU2"), "/b.bin");
    EXPECT_EQ(get(api::kMakerTree, "MRU3"), "");

    ASSERT_EQ(api::save_settings(api::kMakerTree, "Varnholm", "Orvelle", values, status), 0);
    ASSERT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "orvelle", "mru2", "/b.bin", status), 0);
    EXPECT_EQ(renames.count("settings.ini"), 0);

    ASSERT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "Orvelle", "MRU3", "/c.bin", status), 0);
    EXPECT_EQ(renames.count("settings.ini"), 1);
    EXPECT_EQ(get(api::kMakerTree, "MRU3"), "/c.bin");
    // A second section of its own: again one rewrite for the key and its value.
    ASSERT_EQ(api::save_setting(api::kDefaultTree, "Varnholm", "Other", "A", "1", status), 0);
    EXPECT_EQ(renames.count("vb-settings.ini"), 1);
    EXPECT_EQ(renames.count("settings.ini"), 0);
}

TEST_F(ModuleApiUtilitiesTest, WriteThatCannotCreateTheKeyReturnsMinusOne) {
    dir.write("Varnholm", "a file where the settings folder should be");
    int32_t status = 0;
    EXPECT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "Orvelle", "A", "1", status), -1);
    EXPECT_EQ(status, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(get(api::kMakerTree, "A"), api::kNoValue);

    // An application outside the program's trees cannot be written either.
    EXPECT_EQ(api::save_setting(api::kMakerTree, "Other", "Orvelle", "A", "1", status), -1);
    EXPECT_EQ(status, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(scripted->calls.empty());  // no message
}

TEST_F(ModuleApiUtilitiesTest, FailedValueWriteIsReportedNotSuccess) {
    int32_t status = 0;
    ASSERT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "Orvelle", "A", "1", status), 0);
    const std::string file = (dir.path() / "Varnholm" / "settings.ini").string();
    const std::string before = testsupport::TempDir::read(file);
    {
        testsupport::FileSizeLimit limit(before.size() + 8);
        ASSERT_TRUE(limit.active());
        EXPECT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "Orvelle", "A", std::string(300, 'y'), status), -1);
    }
    EXPECT_EQ(status, ERROR_CANTWRITE);
    EXPECT_EQ(testsupport::TempDir::read(file), before);
    EXPECT_EQ(get(api::kMakerTree, "A"), "1");
}

TEST_F(ModuleApiUtilitiesTest, CorruptSettingsFileReadsAsDefaultsUntilASave) {
    const std::string bytes = "this is not a settings file\n\x01\x02\x03";
    const std::string file = dir.write("Varnholm/settings.ini", bytes);
    EXPECT_EQ(get(api::kMakerTree, "A"), api::kNoValue);
    EXPECT_EQ(api::choose_settings_tree(), api::kMakerTree);
    EXPECT_EQ(testsupport::TempDir::read(file), bytes);

    int32_t status = -1;
    EXPECT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "Orvelle", "A", "1", status), 0);
    EXPECT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(get(api::kMakerTree, "A"), "1");
    EXPECT_EQ(testsupport::TempDir::read(file + ".bad"), bytes);
}

// ---------------------------------------------------------------- trace lines

TEST_F(ModuleApiUtilitiesTest, ReadTracesEachRegistryStep) {
    put(kMakerSection, "Orvelle", "PointSize", "3");
    EXPECT_EQ(get(api::kDefaultTree, "PointSize"), "3");
    const std::vector<std::string> expected = {
        "VB and VBA Program Settings: Varnholm Orvelle 2 ",
        "VB and VBA Program Settings retry: Varnholm Orvelle 2 ",
        "Kestova Settings: Software\\Varnholm\\Orvelle 0 ",
        "RegQueryValueExNULL:  Len: 1 Ret: 0 ",
        "RegQueryValueExString:  Setting: 3 Ret: 0 ",
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(ModuleApiUtilitiesTest, ReadOfMissingKeysAndValuesTracesTheFailures) {
    EXPECT_EQ(get(api::kMakerTree, "PointSize"), api::kNoValue);
    const std::vector<std::string> no_keys = {
        "Kestova Settings: Software\\Varnholm\\Orvelle 2 ",
        "Kestova Settings retry: \\Software\\Varnholm\\Orvelle 2 ",
        "VB and VBA Program Settings: Varnholm Orvelle 2 ",
        "VB and VBA Program Settings retry: Varnholm Orvelle 2 ",
    };
    EXPECT_EQ(trace, no_keys);

    put(kDefaultSection, "Orvelle", "Other", "x");
    trace.clear();
    EXPECT_EQ(get(api::kDefaultTree, "PointSize"), api::kNoValue);
    const std::vector<std::string> no_value = {
        "VB and VBA Program Settings: Varnholm Orvelle 0 ",
        "RegQueryValueExNULL:  Len: 0 Ret: 2 ",
    };
    EXPECT_EQ(trace, no_value);
}

TEST_F(ModuleApiUtilitiesTest, NoTraceLinesWhileTheTraceIsOff) {
    trace_on = false;
    put(kMakerSection, "Orvelle", "PointSize", "3");
    EXPECT_EQ(get(api::kMakerTree, "PointSize"), "3");
    int32_t status = 0;
    api::save_setting(api::kMakerTree, "Varnholm", "Orvelle", "PointSize", "4", status);
    EXPECT_TRUE(trace.empty());
}

TEST_F(ModuleApiUtilitiesTest, ValueThatGrowsBetweenSizeAndReadIsReadWithLargerBuffers) {
    put(kMakerSection, "Orvelle", "Growing", "ab");
    // Another writer lengthens the value between the size query and the read.
    on_trace_line = [this](const std::string& line) {
        if (line.rfind("RegQueryValueExNULL", 0) == 0) put(kMakerSection, "Orvelle", "Growing", "abcde");
    };
    EXPECT_EQ(get(api::kMakerTree, "Growing"), "abcde");
    const std::vector<std::string> expected = {
        "Kestova Settings: Software\\Varnholm\\Orvelle 0 ",
        "RegQueryValueExNULL:  Len: 2 Ret: 0 ",
        "RegQueryValueExString:  Setting: \0\0 Ret: 234 "s,
        "RegQueryValueExString loop: 2 Setting: \0\0\0\0 Ret: 234 "s,
        "RegQueryValueExString loop: 3 Setting: abcde\0 Ret: 0 "s,
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(ModuleApiUtilitiesTest, ValueThatOutgrowsTwentyBuffersGivesTheDefault) {
    put(kMakerSection, "Orvelle", "Growing", "a");
    on_trace_line = [this](const std::string& line) {
        if (line.rfind("RegQueryValueExNULL", 0) == 0) put(kMakerSection, "Orvelle", "Growing", std::string(21, 'z'));
    };
    EXPECT_EQ(get(api::kMakerTree, "Growing"), api::kNoValue);
    ASSERT_EQ(trace.size(), 2u + 1u + 19u);
    EXPECT_EQ(trace.back(), "RegQueryValueExString loop: 20 Setting: " + std::string(20, '\0') + " Ret: 234 ");
}

TEST_F(ModuleApiUtilitiesTest, WriteTracesTheKeyCreation) {
    int32_t status = 0;
    ASSERT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "Orvelle", "PointSize", "3", status), 0);
    ASSERT_EQ(api::save_setting(api::kDefaultTree, "Varnholm", "Orvelle", "LineWidth", "2", status), 0);
    const std::vector<std::string> expected = {
        "SaveSetting: Software\\Varnholm\\Orvelle\\PointSize  Value: 3  Ret: 0 ",
        "SaveSetting: Software\\VB and VBA Program Settings\\Varnholm\\Orvelle\\LineWidth  Value: 2  Ret: 0 ",
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(ModuleApiUtilitiesTest, FailedWriteTracesBothTriesInEachTreesOrder) {
    dir.write("Varnholm", "a file where the settings folder should be");
    int32_t status = 0;
    EXPECT_EQ(api::save_setting(api::kDefaultTree, "Varnholm", "Orvelle", "K", "v", status), -1);
    EXPECT_EQ(api::save_setting(api::kMakerTree, "Varnholm", "Orvelle", "K", "v", status), -1);
    const std::vector<std::string> expected = {
        // Default tree: each line after its try.
        "SaveSetting: Software\\VB and VBA Program Settings\\Varnholm\\Orvelle\\K  Value: v  Ret: 3 ",
        "SaveSetting retry: \\Software\\VB and VBA Program Settings\\Varnholm\\Orvelle\\K  Value: v  Ret: 3 ",
        // Maker tree: the retry line first, both with the final code.
        "SaveSetting retry: \\Software\\Varnholm\\Orvelle\\K  Value: v  Ret: 3 ",
        "SaveSetting: Software\\Varnholm\\Orvelle\\K  Value: v  Ret: 3 ",
    };
    EXPECT_EQ(trace, expected);
}

// ---------------------------------------------------------------- tree choice

TEST_F(ModuleApiUtilitiesTest, ChoosesTheTreeReadFirst) {
    struct Case {
        std::string name;
        std::vector<std::string> keys;                 // keys to create
        std::vector<std::pair<std::string, std::string>> use_hkcu;  // (tree prefix, value)
        std::string program;
        int32_t expected;
    };
    const std::string vb_app = "Software\\VB and VBA Program Settings\\Varnholm";
    const std::string maker_app = "Software\\Varnholm";
    const std::vector<Case> cases = {
        {"nothing stored", {}, {}, "/usr/bin/orvelle", 0},
        {"maker tree only", {maker_app + "\\orvelle"}, {}, "/usr/bin/orvelle", 0},
        {"default tree, no program keys", {vb_app + "\\Orvelle"}, {}, "/usr/bin/orvelle", 1},
        {"UseHKCU empty in maker tree", {vb_app + "\\orvelle"}, {{kMakerSection, ""}}, "/usr/bin/orvelle", 0},
        {"UseHKCU in default tree", {vb_app + "\\orvelle"}, {{kDefaultSection, "No"}}, "/usr/bin/orvelle", 0},
        {"program key in default tree", {vb_app + "\\orvelle", maker_app + "\\orvelle"}, {}, "/usr/bin/orvelle", 1},
        {"program key in maker tree only", {vb_app + "\\Other", maker_app + "\\ORVELLE"}, {}, "/usr/bin/orvelle", 0},
        {"Hollimer reads Ostrand, maker", {vb_app + "\\Other", maker_app + "\\Ostrand"}, {}, "/opt/Hollimer.exe", 0},
        {"Hollimer reads Ostrand, default", {vb_app + "\\Ostrand", maker_app + "\\Ostrand"}, {}, "/opt/Hollimer.exe", 1},
        {"Hollimer key itself is ignored", {vb_app + "\\Other", maker_app + "\\Hollimer"}, {}, "/opt/Hollimer.exe", 1},
        {"hollimer is not Hollimer", {vb_app + "\\Other", maker_app + "\\Ostrand"}, {}, "/opt/hollimer", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path() / "Varnholm");
        for (const std::string& key : c.keys) make_key(key);
        for (const auto& [tree, value] : c.use_hkcu) put(tree, "", "UseHKCU", value);
        platform::set_program_file_override(c.program);
        EXPECT_EQ(api::choose_settings_tree(), c.expected);
    }
}

// ---------------------------------------------------------------- registry paths

TEST_F(ModuleApiUtilitiesTest, SplitsRegistryPaths) {
    struct Case {
        std::string path;
        api::RegistryRoot root;
        std::string rewritten;
        std::string sub_key;
    };
    const std::vector<Case> cases = {
        {"HKEY_LOCAL_MACHINE\\Software", api::HKEY_LOCAL_MACHINE, "HKLM\\Software", "Software"},
        {"hkcu", api::HKEY_CURRENT_USER, "hkcu", ""},
        {"\\HKEY_CURRENT_USER\\Software\\Varnholm", api::HKEY_CURRENT_USER, "HKCU\\Software\\Varnholm", "Software\\Varnholm"},
        {"hkey_classes_root\\.bin", api::HKEY_CLASSES_ROOT, "HKCR\\.bin", ".bin"},
        {"HKEY_USERS", api::HKEY_USERS, "HKUS", ""},
        {"\\HKEY_PERFORMANCE_DATA\\a\\b", api::HKEY_PERFORMANCE_DATA, "HKPD\\a\\b", "a\\b"},
        {"HKEY_DYN_DATA\\x", api::HKEY_DYN_DATA, "HKDD\\x", "x"},
        {"HKEY_CURRENT_CONFIG\\x", api::HKEY_CURRENT_CONFIG, "HKCC\\x", "x"},
        {"HKCU\\Software", api::HKEY_CURRENT_USER, "HKCU\\Software", "Software"},
        {"hkcux\\Software", api::HKEY_CURRENT_USER, "hkcux\\Software", "Software"},
        {"ABCD\\Software", 0, "ABCD\\Software", "Software"},
        {"HKEY_NONSENSE\\Software", 0, "HKEY_NONSENSE\\Software", "Software"},
        {"\\HKCU\\Software", 0, "\\HKCU\\Software", "HKCU\\Software"},
        {"HKEY_CURRENT_USER\\Software\\HKEY_USERS", api::HKEY_CURRENT_USER, "HKCU\\Software\\HKUS", "Software\\HKUS"},
        // Every occurrence of a root name is abbreviated; with a leading backslash
        // the backslash before each one goes with it.
        {"HKEY_USERS\\a\\hkey_users\\b", api::HKEY_USERS, "HKUS\\a\\HKUS\\b", "a\\HKUS\\b"},
        {"\\HKEY_CURRENT_USER\\Software\\Hkey_Current_User\\x", api::HKEY_CURRENT_USER, "HKCU\\SoftwareHKCU\\x",
         "SoftwareHKCU\\x"},
        {"", 0, "", ""},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        std::string sub_key = "stale";
        EXPECT_EQ(api::myRegGetKeys(path, sub_key), c.root) << "«" << c.path << "»";
        EXPECT_EQ(path, c.rewritten) << "«" << c.path << "»";
        EXPECT_EQ(sub_key, c.sub_key) << "«" << c.path << "»";
    }
}

TEST_F(ModuleApiUtilitiesTest, TellsWhichKeysExist) {
    make_key("Software\\Varnholm\\Orvelle");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"\\HKEY_CURRENT_USER\\Software\\Varnholm", true},
        {"HKEY_CURRENT_USER\\Software\\Varnholm\\Orvelle", true},
        {"HKCU\\software\\varnholm\\orvelle\\", true},
        {"hkcu", true},
        {"HKCU\\Software", true},
        {"\\HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Varnholm", false},
        {"\\HKEY_CURRENT_USER\\Software\\Other", false},
        {"HKEY_LOCAL_MACHINE\\Software", false},
        {"HKEY_LOCAL_MACHINE\\Software\\Varnholm\\Orvelle", false},
        {"XXXX\\Software\\Varnholm", false},
        {"", false},
    };
    for (const auto& [path, exists] : cases) EXPECT_EQ(api::myRegKeyExists(path), exists) << "«" << path << "»";
    EXPECT_TRUE(scripted->calls.empty());
}

// ---------------------------------------------------------------- file dialogs

TEST_F(ModuleApiUtilitiesTest, FilterTextSplitsIntoPairs) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const std::vector<std::pair<std::string, Pairs>> cases = {
        {"Binary Files (*.bin)|*.bin|All files (*.*)|*.*",
         {{"Binary Files (*.bin)", "*.bin"}, {"All files (*.*)", "*.*"}}},
        {"Lookup Table Files(*.lkp;*.csv)|*.lkp;*.csv", {{"Lookup Table Files(*.lkp;*.csv)", "*.lkp;*.csv"}}},
        {"*.3dp|All files (*.*)|*.*", {{"*.3dp", "All files (*.*)"}}},
        {"A|*.a||B|*.b", {{"A", "*.a"}}},
        {"A|*.a|", {{"A", "*.a"}}},
        {"", {}},
        {"|", {}},
    };
    for (const auto& [filter, pairs] : cases) EXPECT_EQ(api::filter_pairs(filter), pairs) << filter;
}

TEST_F(ModuleApiUtilitiesTest, OpenDialogStartsFromTheGivenName) {
    struct Case {
        std::string file_name;
        std::string folder;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"/data/models/model.bin", "/data/models", "model.bin"},
        {"model.bin", ".", "model.bin"},
        {"*.crd", ".", "*.crd"},
        {"", ".", ""},
        {"D:\\data\\ a.bin ", "D:\\data", "a.bin"},
        {"/top.bin", "/", "top.bin"},
        {"/data/models/", "/data/models", ""},
    };
    for (const Case& c : cases) {
        scripted->calls.clear();
        std::string file_name = c.file_name;
        int32_t flag = 2;
        api::open_file_dialog(file_name, "Binary Files (*.bin)|*.bin|All files (*.*)|*.*", "Select it", false, flag);
        ASSERT_EQ(scripted->calls.size(), 1u);
        const platform::FileDialogRequest& request = scripted->calls[0].file;
        EXPECT_EQ(scripted->calls[0].kind, platform::ScriptedUiServices::Kind::OpenFile);
        EXPECT_EQ(request.initial_folder, c.folder) << c.file_name;
        EXPECT_EQ(request.initial_name, c.name) << c.file_name;
        EXPECT_EQ(request.title, "Select it");
        EXPECT_EQ(request.filter.size(), 2u);
        EXPECT_EQ(request.filter_index, 2);
        EXPECT_FALSE(request.path_must_exist);
        EXPECT_FALSE(request.multi_select);
        // Cancelled (nothing planned): the name stays and the flag is -1.
        EXPECT_EQ(file_name, c.file_name);
        EXPECT_EQ(flag, -1);
    }
}

TEST_F(ModuleApiUtilitiesTest, FilterIndexOutsideThePairsShowsTheFirst) {
    const std::vector<std::pair<int32_t, int>> cases = {{0, 1}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}, {99, 1}};
    for (const auto& [flag_in, shown] : cases) {
        scripted->calls.clear();
        std::string name = "x.bin";
        int32_t flag = flag_in;
        api::save_file_dialog(name, "bin", "Binary Files (*.bin)|*.bin|All files (*.*)|*.*", "t", flag);
        ASSERT_EQ(scripted->calls.size(), 1u);
        EXPECT_EQ(scripted->calls[0].file.filter_index, shown) << flag_in;
    }
}

TEST_F(ModuleApiUtilitiesTest, ChosenFileReplacesTheName) {
    platform::FileDialogResult chosen;
    chosen.accepted = true;
    chosen.path = " /data/new model.bin \0\0\0"s;
    scripted->plan_open_file(chosen);
    std::string file_name = "*.bin";
    int32_t flag = 1;
    api::open_file_dialog(file_name, "Binary Files (*.bin)|*.bin", "t", false, flag);
    EXPECT_EQ(file_name, "/data/new model.bin");
    EXPECT_EQ(flag, 0);
}

TEST_F(ModuleApiUtilitiesTest, SaveDialogPassesTheExtensionAndNeverAsksToOverwrite) {
    platform::FileDialogResult chosen;
    chosen.accepted = true;
    chosen.path = "/data/report.rtf";
    scripted->plan_save_file(chosen);
    std::string file_name = "*.rtf";
    int32_t flag = 0;
    api::save_file_dialog(file_name, "rtf", "RTF Files (*.rtf)|*.rtf|All files (*.*)|*.*",
                          "Select File in which to save report", flag);
    ASSERT_EQ(scripted->calls.size(), 1u);
    const platform::FileDialogRequest& request = scripted->calls[0].file;
    EXPECT_EQ(scripted->calls[0].kind, platform::ScriptedUiServices::Kind::SaveFile);
    EXPECT_EQ(request.default_extension, "rtf");
    EXPECT_FALSE(request.overwrite_prompt);
    EXPECT_EQ(request.initial_name, "*.rtf");
    EXPECT_EQ(request.initial_folder, ".");
    EXPECT_EQ(request.filter_index, 1);
    EXPECT_EQ(file_name, "/data/report.rtf");
    EXPECT_EQ(flag, 0);
}

TEST_F(ModuleApiUtilitiesTest, CancelledSaveLeavesTheNameUntouched) {
    std::string file_name = "/data/keep.asc";
    int32_t flag = 1;
    api::save_file_dialog(file_name, "", "ASC (*.asc)|*.asc", "t", flag);
    EXPECT_EQ(file_name, "/data/keep.asc");
    EXPECT_EQ(flag, -1);
    ASSERT_EQ(scripted->calls.size(), 1u);
    EXPECT_EQ(scripted->calls[0].file.default_extension, "");
}

} // namespace
