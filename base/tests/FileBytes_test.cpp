// Atomic writes that add to a file and atomic commits of two files that belong
// together: what the targets hold after success, after a write that fails
// before the renames and after a rename that fails between the two.
#include "base/FileBytes.h"

#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> entries_of(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileAppendTest, WritesGoAfterTheTargetsContentOnlyOnCommit)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("list.txt", "first\n");
    {
        base::AtomicFile file(path, base::AtomicStart::existing_content);
        file.stream() << "second\n";
        EXPECT_EQ(base::read_file_text(path), "first\n");
    }  // destroyed without commit
    EXPECT_EQ(base::read_file_text(path), "first\n");
    EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"list.txt"});

    {
        base::AtomicFile file(path, base::AtomicStart::existing_content);
        file.stream() << "second\n";
        file.commit();
    }
    EXPECT_EQ(base::read_file_text(path), "first\nsecond\n");

    // A target that does not exist yet starts empty.
    const std::string fresh = dir.file("fresh.txt");
    {
        base::AtomicFile file(fresh, base::AtomicStart::existing_content);
        file.stream() << "only";
        file.commit();
    }
    EXPECT_EQ(base::read_file_text(fresh), "only");
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"fresh.txt", "list.txt"}));

    // A target that cannot be read is an error, and no temporary file stays.
    std::filesystem::create_directory(dir.path() / "folder.txt");
    EXPECT_THROW(base::AtomicFile((dir.path() / "folder.txt").string(), base::AtomicStart::existing_content),
                 base::FileError);
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"folder.txt", "fresh.txt", "list.txt"}));
}

TEST(AtomicFilePairTest, BothTargetsAreReplacedTogether)
{
    testsupport::TempDir dir;
    const std::string points = dir.write("body.str", "old points");
    const std::string faces = dir.file("body.dtm");
    {
        base::AtomicFile first(points);
        base::AtomicFile second(faces);
        first.stream() << "new points";
        second.stream() << "new faces";
        base::commit_together(first, second);
    }
    EXPECT_EQ(base::read_file_text(points), "new points");
    EXPECT_EQ(base::read_file_text(faces), "new faces");
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"body.dtm", "body.str"}));
}

TEST(AtomicFilePairTest, AWriteThatFailsLeavesBothTargetsAsTheyWere)
{
    testsupport::TempDir dir;
    const std::string points = dir.write("body.str", "old points");
    const std::string faces = dir.write("body.dtm", "old faces");
    {
        testsupport::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.active());
        base::AtomicFile first(points);
        base::AtomicFile second(faces);
        first.stream() << "new points";
        second.stream() << std::string(5000, 'x');  // past the limit: the disk is full
        EXPECT_THROW(base::commit_together(first, second), base::FileError);
    }
    EXPECT_EQ(base::read_file_text(points), "old points");
    EXPECT_EQ(base::read_file_text(faces), "old faces");
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"body.dtm", "body.str"}));
}

// The second target is a folder that holds a file, so that renaming a file over
// it fails after the first target has been replaced.
TEST(AtomicFilePairTest, ASecondRenameThatFailsPutsTheFirstTargetBack)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.path() / "body.dtm");
    dir.write("body.dtm/inside", "x");
    const std::string faces = dir.file("body.dtm");

    const std::string points = dir.write("body.str", "old points");
    {
        base::AtomicFile first(points);
        base::AtomicFile second(faces);
        first.stream() << "new points";
        second.stream() << "new faces";
        EXPECT_THROW(base::commit_together(first, second), base::FileError);
    }
    EXPECT_EQ(base::read_file_text(points), "old points");
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"body.dtm", "body.str"}));

    // A first target that did not exist before is removed again.
    const std::string absent = dir.file("other.str");
    {
        base::AtomicFile first(absent);
        base::AtomicFile second(faces);
        first.stream() << "new points";
        second.stream() << "new faces";
        EXPECT_THROW(base::commit_together(first, second), base::FileError);
    }
    EXPECT_FALSE(std::filesystem::exists(absent));
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"body.dtm", "body.str"}));
}

} // namespace
