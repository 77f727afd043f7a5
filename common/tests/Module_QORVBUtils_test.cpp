// Field parser, NUL-cutting, path texts, file and folder tests, current-folder
// changes and the 16-bit byte swap. Path splitting is compared with Python's
// ntpath, which splits Windows paths (either separator, drives) the same way.
#include "common/foundation/Module_QORVBUtils.h"

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace Module_QORVBUtils;

namespace {

// Reads the process-wide working directory afresh on each call, so it shows a change made by
// set_current_folder at once. Below the root the text has no ending separator, which is why
// expected folders are built as cwd + "/sub/".
std::string current_folder() {
    return fs::current_path().string();
}

// ---- next_token ---------------------------------------------------------------------------

struct TokenStep {
    std::string field;
    std::string rest;
};

// The steps need not drain the line: "a,,,b" is followed for three calls and stops with "b" still
// left.
struct TokenCase {
    std::string line;
    std::vector<TokenStep> steps;  // field returned and line left by each call, in order
};

// next_token returns one field and shortens its argument to what follows. Blanks before a
// separator go with the field, while those after it stay until the next call: "a\t ;\t b" gives
// "a" and leaves "\t b", from which the next call takes "b". A double quote groups text only at
// the start of a field, so x"y z" splits at the blank into x"y and z". An opening quote that is
// never closed is dropped and the field ends at the first blank, as in "abc def.
TEST(NextToken, TakesOneFieldAndOneSeparatorPerCall) {
    const std::vector<TokenCase> cases = {
        {"\"New York\", 5", {{"New York", " 5"}, {"5", ""}, {"", ""}}},
        {"O'Neil", {{"O", "Neil"}, {"Neil", ""}}},
        {"\"abc def", {{"abc", "def"}, {"def", ""}}},
        {"\"\",x", {{"", "x"}, {"x", ""}}},
        {"\t\t\t", {{"", ""}}},
        {"", {{"", ""}}},
        {"    ", {{"", ""}}},
        {"\"", {{"", ""}}},
        {"\"a", {{"a", ""}}}, // an opening quote alone before one character
        {"a , b", {{"a", " b"}, {"b", ""}}},
        {"a,,b", {{"a", ",b"}, {"", "b"}, {"b", ""}}},
        {"a,,,b", {{"a", ",,b"}, {"", ",b"}, {"", "b"}}},
        {"a;b'c", {{"a", "b'c"}, {"b", "c"}, {"c", ""}}},
        {"a\tb", {{"a", "b"}}},
        {"a\t ;\t b", {{"a", "\t b"}, {"b", ""}}},
        {"a  ;  b", {{"a", "  b"}, {"b", ""}}},
        {"a,  ,b", {{"a", "  ,b"}, {"", "b"}}},
        {",a", {{"", "a"}}},
        {"'q'", {{"", "q'"}, {"q", ""}}},
        {"  \"x, y\" ;z", {{"x, y", "z"}}},
        {"\"ab\"cd", {{"ab", "cd"}}},
        {"x\"y z\"", {{"x\"y", "z\""}}},
        {"\"  \", b", {{"", " b"}}},
        {"\"a;b'c\"", {{"a;b'c", ""}}},
        {"1.5e3 -2 \"name with ; in it\",last", {{"1.5e3", "-2 \"name with ; in it\",last"},
                                                  {"-2", "\"name with ; in it\",last"},
                                                  {"name with ; in it", "last"},
                                                  {"last", ""}}},
    };
    for (const TokenCase& c : cases) {
        // A copy, because next_token consumes its argument and the case itself is const.
        std::string line = c.line;
        // The same line goes through all the calls, so each step starts from the rest left by the
        // one before. A wrong rest therefore makes the later steps of that case fail too, and the
        // first failing call is the one to look at.
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("line [" + c.line + "] call " + std::to_string(i + 1));
            const std::string field = next_token(line);
            EXPECT_EQ(field, c.steps[i].field);
            EXPECT_EQ(line, c.steps[i].rest);
        }
    }
}

// ---- NUL cutting ----------------------------------------------------------------------------

struct NulCase {
    // Held as std::string because its length, not a terminator, marks the end, so a NUL can sit
    // inside the text.
    std::string text;
    std::string result;      // returned by all three routines
    std::string cut_text;    // what cut_at_nul leaves in its argument
};

// All three routines return the text before the first NUL with its outer blanks removed.
// cut_at_nul also shortens its argument, but there the blanks stay: " name \0garbage\0" returns
// "name" and leaves " name ".
TEST(NulCutting, CutBeforeFirstNulAndTrim) {
    using namespace std::string_literals;
    // The s suffix matters where a literal holds a NUL: built from a plain character pointer, the
    // string would end at that NUL and the tail to be cut would never reach the routines.
    const std::vector<NulCase> cases = {
        {"plain", "plain", "plain"},
        {"  padded  ", "padded", "  padded  "},
        {"C:\\x\\name.txt\0\0\0\0"s, "C:\\x\\name.txt", "C:\\x\\name.txt"},
        {" name \0garbage\0"s, "name", " name "},
        {"\0after"s, "", ""},
        {"   \0after"s, "", "   "},
        {"", "", ""},
    };
    for (const NulCase& c : cases) {
        // The length identifies the case, since the text itself may contain NULs that do not print
        // well.
        SCOPED_TRACE("text of length " + std::to_string(c.text.size()));
        EXPECT_EQ(trim_at_nul(c.text), c.result);
        EXPECT_EQ(trim_to_nul(c.text), c.result);
        std::string text = c.text;
        EXPECT_EQ(cut_at_nul(text), c.result);
        EXPECT_EQ(text, c.cut_text);
    }
}

// ---- byte swap -----------------------------------------------------------------------------

TEST(SwapInt16Bytes, KnownValues) {
    // 0xFF00 is 65280, above the largest int16_t, so the cast names the negative value with the
    // same bits, -256. Reading 1 as 0x0001 gives 0x0100, which is 256; -1 has all bits set and
    // stays as it is.
    const std::vector<std::pair<int16_t, int16_t>> cases = {
        {0x1234, 0x3412}, {0, 0}, {-1, -1}, {0x00FF, static_cast<int16_t>(0xFF00)},
        {static_cast<int16_t>(0x8000), 0x0080}, {0x7FFF, static_cast<int16_t>(0xFF7F)}, {1, 256},
    };
    for (const auto& [value, swapped] : cases) EXPECT_EQ(swap_int16_bytes(value), swapped) << value;
}

TEST(SwapInt16Bytes, MatchesPythonStructOnEveryValue) {
    // A missing interpreter fails the test rather than skipping it, so the comparison cannot drop
    // out unnoticed.
    if (!oracle::program_exists(oracle::kPython)) FAIL() << "no " << oracle::kPython;
    // Packing as big-endian and unpacking as little-endian swaps the bytes whatever the byte order
    // of the machine. The \n is a real line break inside the quoted script, needed because a
    // Python for statement cannot follow a semicolon.
    const auto out = oracle::run(std::string(oracle::kPython) +
                                 " -c \"import struct\nfor v in range(-32768, 32768):"
                                 " print(struct.unpack('<h', struct.pack('>h', v))[0])\"");
    ASSERT_TRUE(out.has_value());
    const auto lines = oracle::lines_of(*out);
    // Must stop the test on a mismatch, as the loop below indexes one line for each of the 65536
    // values.
    ASSERT_EQ(lines.size(), 65536u);
    // The counter is an int because an int16_t could never reach 32768 and the loop would not end.
    for (int v = -32768; v < 32768; ++v) {
        ASSERT_EQ(swap_int16_bytes(static_cast<int16_t>(v)), std::stoi(lines[static_cast<size_t>(v + 32768)]))
            << v;
    }
}

// ---- path texts -----------------------------------------------------------------------------

TEST(NativePath, StoredSeparatorsAndDrivesAreRead) {
    // Only a letter before the colon counts as a drive, so "1:" stays. The drive is found behind
    // leading blanks, which are themselves kept, and "C:model.bin" becomes a relative name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\data\\model.bin", "/data/model.bin"},
        {"d:/data/model.bin", "/data/model.bin"},
        {"  C:\\x", "  /x"},
        {"C:model.bin", "model.bin"},
        {"/usr/share/x", "/usr/share/x"},
        {"sub\\dir/f.txt", "sub/dir/f.txt"},
        {"1:\\x", "1:/x"},
        {"", ""},
    };
    for (const auto& [stored, native] : cases) EXPECT_EQ(native_path(stored), native) << stored;
}

// Paths on which this program and ntpath must agree: file name, base name,
// extension and (for paths with a separator not at their end) the folder made
// absolute against the current folder.
const std::vector<std::string> kOraclePaths = {
    "C:\\data\\model.bin",
    "model.bin",
    "C:\\a.b\\file",
    "x.tar.gz",
    "sub\\model.bin",
    "sub/dir/model.bin",
    "/usr/share/x.y.z",
    "D:/mixed\\sep/name.txt",
    "a\\..\\b\\c.dat",
    "\\data\\noext",
    "C:\\x.bin",
    "name.",
    "a..b",
    "dir.v2\\file",
    "dir.v2\\file.tar.gz",
    "with space\\my file.txt",
    "C:\\data\\",
    "sub/",
    "Caf\xC3\xA9\\r\xC3\xA9sum\xC3\xA9.doc",
};

TEST(PathTexts, AgreeWithPythonNtpath) {
    if (!oracle::program_exists(oracle::kPython)) FAIL() << "no " << oracle::kPython;
    testsupport::TempDir dir;
    std::string listing;
    // The script reads one path per line, so a path in the list must not contain a line break.
    for (const std::string& p : kOraclePaths) listing += p + "\n";
    const std::string list_file = dir.write("paths.txt", listing);
    // The script joins each path to its working directory, resolves the dots, removes the drive
    // and leaves exactly one ending separator. With /w as working directory, "a\..\b\c.dat"
    // becomes "/w/b/". The extension is printed without its dot, the form file_extension returns.
    const std::string script = dir.write("oracle.py",
        "import ntpath, os, sys\n"
        "cwd = os.getcwd()\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "    p = line.rstrip('\\n')\n"
        "    base = ntpath.basename(p)\n"
        "    root, ext = ntpath.splitext(base)\n"
        "    full = ntpath.normpath(ntpath.join(cwd, p))\n"
        "    folder = ntpath.splitdrive(ntpath.dirname(full))[1].replace('\\\\', '/').rstrip('/') + '/'\n"
        "    print('\\t'.join([base, root, ext[1:], folder]))\n");
    // Fixes the output encoding, which would otherwise depend on the locale, so that accented
    // names come back as the same UTF-8 bytes as in the list.
    const auto out = oracle::run("PYTHONIOENCODING=utf-8 " + std::string(oracle::kPython) + " " + script + " " + list_file);
    ASSERT_TRUE(out.has_value());
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), kOraclePaths.size());
    for (size_t i = 0; i < kOraclePaths.size(); ++i) {
        const std::string& path = kOraclePaths[i];
        SCOPED_TRACE("path [" + path + "]");
        std::vector<std::string> expected;
        std::stringstream row(lines[i]);
        for (std::string column; std::getline(row, column, '\t');) expected.push_back(column);
        // getline yields no column after a final tab, so a row can split into fewer than four.
        // Padding with empty texts keeps the indexes below in range.
        expected.resize(4);
        EXPECT_EQ(file_name_of_path(path), expected[0]);
        EXPECT_EQ(file_base_name(path), expected[1]);
        EXPECT_EQ(file_extension(path), expected[2]);
        const std::string native = native_path(path);
        // Two kinds of path are left out because the answers differ by design of the rules tested
        // below: a bare name has the folder "" here but the working directory in the script, and
        // normpath drops an ending separator, so "C:\data\" would give the parent. The search for
        // a separator comes first because back() must not be called on an empty text.
        if (native.find('/') != std::string::npos && native.back() != '/') {
            EXPECT_EQ(folder_of_path(path), expected[3]);
            EXPECT_EQ(folder_without_drive(path), expected[3]);
        }
    }
}

struct PathCase {
    std::string path;
    std::string expected;
};

TEST(PathTexts, FileNameOfPathRules) {
    using namespace std::string_literals;
    // Outer blanks are removed only when the path has a separator: "  /data/model.bin  " gives
    // "model.bin", while "  model.bin " keeps its blanks. A text of blanks alone gives an empty
    // name.
    const std::vector<PathCase> cases = {
        {"C:\\data\\model.bin", "model.bin"},
        {"model.bin", "model.bin"},
        {"  model.bin ", "  model.bin "},  // no separator: returned as it is
        {"C:\\data\\", ""},
        {"   ", ""},
        {"", ""},
        {"  /data/model.bin  ", "model.bin"},
        {"a\\b\\..", "a"},  // resolved through the absolute form
        {"dir/name.txt\0junk/x"s, "name.txt"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(file_name_of_path(c.path), c.expected) << c.path;
}

// A bare name has no folder, and a relative path with a file name is made absolute. A path that
// already ends with a separator is resolved only if it contains a dot, so "a\b\" stays relative
// but "a\..\b\" does not.
TEST(PathTexts, FolderOfPathRules) {
    const std::string cwd = current_folder();
    const std::vector<PathCase> cases = {
        {"model.bin", ""},
        {"C:\\data\\model.bin", "/data/"},
        {"sub\\model.bin", cwd + "/sub/"},
        {"a\\b\\", "a/b/"},              // ends with a separator, no dot: as it is
        {"a\\..\\b\\", cwd + "/b/"},     // with a dot: resolved
        {"/x/y.d/", "/x/y.d/"},
        {"/x/./y/", "/x/y/"},
        {"/", "/"},
        {"C:\\", "/"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(folder_of_path(c.path), c.expected) << c.path;
}

// A dot in a folder name does not count, as "C:\a.b\file" shows. ntpath treats ".bashrc" as a name
// without extension, so that path cannot join the list compared with Python.
TEST(PathTexts, BaseNameAndExtensionSplitAtTheLastDotOfTheName) {
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = {
        {"C:\\a.b\\file", {"file", ""}},
        {"x.tar.gz", {"x.tar", "gz"}},
        {"name.", {"name", ""}},
        {".bashrc", {"", "bashrc"}},  // every name is split at its last dot
        {"C:\\data\\", {"", ""}},
    };
    for (const auto& [path, split] : cases) {
        EXPECT_EQ(file_base_name(path), split.first) << path;
        EXPECT_EQ(file_extension(path), split.second) << path;
    }
}

// Unlike folder_of_path, this gives "/" for a bare name, and "a\b\" gains a leading separator
// without being resolved against the current folder.
TEST(PathTexts, FolderWithoutDriveBeginsAndEndsWithSeparator) {
    const std::vector<PathCase> cases = {
        {"C:\\data\\sub\\f.txt", "/data/sub/"},
        {"model.bin", "/"},
        {"a\\b\\", "/a/b/"},
        {"C:\\f.txt", "/"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(folder_without_drive(c.path), c.expected) << c.path;
}

// ---- files and folders -------------------------------------------------------------------------

class FileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.write("b.bin", "b");
        dir_.write("a.bin", "a");
        dir_.write(".hidden.bin", "h");
        dir_.write("readme.txt", "r");
        // A folder whose name matches *.bin, so that only a check of its type, not of its name,
        // can keep it out of a file search.
        fs::create_directory(dir_.path() / "sub.bin");
        root_ = dir_.path().string();
    }
    testsupport::TempDir dir_;
    std::string root_;
};

TEST_F(FileSearch, FileExistsFindsRegularVisibleFiles) {
    // Rewritten with backslashes so that a path with a drive and stored separators can be tried on
    // a real file.
    auto stored = root_;
    std::replace(stored.begin(), stored.end(), '/', '\\');
    // The answer is the bare name of the file found, or an empty text. Several entries can match a
    // pattern, and the first in name order is expected: *.bin fits .hidden.bin, a.bin, b.bin and
    // sub.bin, but the hidden file and the folder do not count, leaving a.bin. Letter case is
    // ignored in patterns.
    const std::vector<PathCase> cases = {
        {root_ + "/a.bin", "a.bin"},
        {"  " + root_ + "/a.bin  ", "a.bin"},
        {"C:" + stored + "\\a.bin", "a.bin"},
        {root_ + "/*.bin", "a.bin"},
        {root_ + "/*.BIN", "a.bin"},
        {root_ + "/?.bin", "a.bin"},
        {root_ + "/b*", "b.bin"},
        {root_ + "/*.*", "a.bin"},
        {root_ + "/", "a.bin"},  // a folder with its separator: its first file
        {root_ + "/*.xyz", ""},
        {root_ + "/missing.bin", ""},
        {root_ + "/.hidden.bin", ""},
        {root_ + "/.h*", ""},
        {root_ + "/sub.bin", ""},  // a folder is not a file
        {root_, ""},               // nor is a folder without its separator
        {root_ + "/nowhere/*.bin", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const PathCase& c : cases) EXPECT_EQ(file_exists(c.path), c.expected) << c.path;
}

// Patterns are accepted here too: s* is satisfied by the folder sub.bin, and z* matches nothing.
TEST_F(FileSearch, FolderExistsAnswersForFoldersAndFiles) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {root_, true},
        {root_ + "/", true},
        {root_ + "/sub.bin", true},
        {root_ + "/a.bin", true},  // an existing file answers true as well
        {root_ + "/s*", true},
        {root_ + "/missing", false},
        {root_ + "/missing/deeper", false},
        {root_ + "/z*", false},
        {"", false},
        {"  ", false},
    };
    for (const auto& [path, exists] : cases) EXPECT_EQ(folder_exists(path), exists) << path;
}

TEST_F(FileSearch, FolderExistsPassesOnAFailedLookUp) {
    // A name longer than the file system allows cannot be looked up at all.
    const std::string too_long = root_ + "/" + std::string(300, 'n');
    EXPECT_THROW(folder_exists(too_long), fs::filesystem_error);
    EXPECT_EQ(file_exists(too_long), "");  // swallowed here
    // The link points to itself, so following it on the way to x never ends and the system reports
    // an error, which is different from a name that is not there.
    fs::create_directory_symlink(dir_.path() / "loop", dir_.path() / "loop");
    EXPECT_THROW(folder_exists(root_ + "/loop/x"), fs::filesystem_error);

    // Placed after the checks that hold for any user, because skipping leaves the test at this
    // point.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const fs::path locked = dir_.path() / "locked";
    fs::create_directory(locked);
    // Without permission to enter the folder, even asking whether "inner" exists is refused, so
    // the look-up fails instead of answering no.
    fs::permissions(locked, fs::perms::none);
    EXPECT_THROW(folder_exists((locked / "inner").string()), fs::filesystem_error);
    EXPECT_EQ(file_exists((locked / "inner").string()), "");  // swallowed here
    // Gives access back so that the folder can be entered and deleted again. The checks above are
    // EXPECT forms, so this line is reached even when one of them fails.
    fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(FileSearch, SetCurrentFolderFollowsFoldersAndFiles) {
    // The current folder belongs to the whole process and other tests build expected paths from
    // it, so the guard stands ahead of the first change.
    testsupport::ScopedCurrentFolder guard;
    // The working directory is reported with symbolic links resolved. The temporary folder may
    // itself lie behind a link, and its unresolved path would then not compare equal.
    const std::string canonical_root = fs::canonical(dir_.path()).string();
    const std::string sub = canonical_root + "/sub.bin";
    auto stored_file = canonical_root + "/readme.txt";
    std::replace(stored_file.begin(), stored_file.end(), '/', '\\');

    struct Step {
        std::string path;
        std::string expected_cwd;
    };
    // The order matters, since each step starts in the folder the previous one left. The relative
    // "sub.bin" works only from the root, ".." only from sub.bin, and the steps that expect no
    // change rely on the root being current already.
    const std::vector<Step> steps = {
        {sub, sub},                                  // a folder: the folder itself
        {canonical_root + "/a.bin", canonical_root}, // a file: its folder
        {sub + "/", sub},
        {"C:" + stored_file, canonical_root},        // a stored path
        {canonical_root + "/missing/x.bin", canonical_root},  // names nothing: no change
        {"   ", canonical_root},
        {"sub.bin", sub},                            // relative to the current folder
        {canonical_root + "/*.txt", canonical_root}, // a pattern that finds a file
        {"sub.bin", sub},
        {"..", canonical_root},
    };
    for (const Step& s : steps) {
        set_current_folder(s.path);
        EXPECT_EQ(current_folder(), s.expected_cwd) << s.path;
    }
}

} // namespace
