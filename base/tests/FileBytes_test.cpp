// Atomic writes that add to a file and atomic commits of two files that belong
// together: what the targets hold after success, after a write that fails
// before the renames and after a rename that fails between the two.
#include "base/FileBytes.h"
#include "base/StaleTemporaries.h"

#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<std::string> entries_of(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The machine's name as the temporary files carry it.
std::string host_tag()
{
    char name[256] = {};
    std::string out;
    if (::gethostname(name, sizeof name - 1) == 0)
        for (const char* c = name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-')
                out += *c;
    return out.empty() ? std::string("host") : out;
}

// The id of a process that has ended (a child that exited and was waited for).
pid_t ended_process()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A save killed before its rename leaves its temporary file: the next save of
// the same file, or base::remove_stale_temporaries (which opening a model
// calls), removes it, but not the file of a process that runs, one of another
// file, another machine's, or a file of another form.
TEST(AtomicFileStaleTemporariesTest, FilesOfEndedProcessesGoAndTheOthersStay)
{
    testsupport::TempDir dir;
    const std::string host = host_tag();
    const std::string dead = "~big0.bin." + host + "." + std::to_string(ended_process()) + ".a1B2c3";
    const std::string live = "~big0.bin." + host + "." + std::to_string(::getppid()) + ".d4E5f6";
    const std::string other_file = "~big1.bin." + host + "." + std::to_string(ended_process()) + ".g7H8i9";
    const std::string other_host = "~big0.bin.elsewhere." + std::to_string(ended_process()) + ".j0K1l2";
    const std::string older_form = "~big0.bin.m3N4o5";
    for (const std::string& name : {dead, live, other_file, other_host, older_form})
        dir.write(name, "partial");
    dir.write("big0.bin", "old model");
    base::write_file_atomic(dir.file("big0.bin"), std::string("new model"));
    std::vector<std::string> kept{live, older_form, other_host, other_file, "big0.bin"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(entries_of(dir.path()), kept);
    // The same through the call a model's open makes, and through a symbolic link to the model.
    const std::string dead_again = "~big0.bin." + host + "." + std::to_string(ended_process()) + ".p6Q7r8";
    dir.write(dead_again, "partial");
    std::filesystem::create_symlink(dir.file("big0.bin"), dir.file("link.bin"));
    base::remove_stale_temporaries(dir.file("link.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir.file(dead_again)));
    EXPECT_TRUE(std::filesystem::exists(dir.file(live)));
    EXPECT_EQ(testsupport::TempDir::read(dir.file("big0.bin")), "new model");
    // The temporary file of a save in progress carries this machine and this process.
    base::AtomicFile saving(dir.file("big0.bin"));
    bool found = false;
    for (const std::string& name : entries_of(dir.path()))
        found |= name.rfind("~big0.bin." + host + "." + std::to_string(::getpid()) + ".", 0) == 0;
    EXPECT_TRUE(found);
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

    // Prepared first (flushed and synced), then committed: the commit renames
    // the prepared file and writes nothing twice.
    {
        base::AtomicFile file(path, base::AtomicStart::existing_content);
        file.stream() << "third\n";
        file.prepare();
        file.prepare();
        EXPECT_EQ(base::read_file_text(path), "first\nsecond\n");
        file.commit();
    }
    EXPECT_EQ(base::read_file_text(path), "first\nsecond\nthird\n");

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

TEST(FileBytesDescriptorTest, StandardInputsNumberIsAnOrdinaryDescriptor)
{
    // A program started with its standard input closed gets descriptor 0 for
    // the first file it opens: it is read, written and closed like any other.
    testsupport::TempDir dir;
    const std::string path = dir.write("data.bin", "abc");
    const int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    ::close(0);
    std::vector<std::uint8_t> got;
    std::string failure;
    bool zero_left_open = false;
    try {
        got = base::read_file_bytes(path);
        zero_left_open = ::fcntl(0, F_GETFD) != -1;
        base::write_file_atomic(dir.file("out.bin"), std::string_view("xyz"));
        zero_left_open = zero_left_open || ::fcntl(0, F_GETFD) != -1;
    } catch (const base::FileError& e) {
        failure = e.what();
    }
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(got, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(base::read_file_text(dir.file("out.bin")), "xyz");
    EXPECT_FALSE(zero_left_open);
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
        try {
            base::commit_together(first, second);
            ADD_FAILURE() << "a write past the size limit was reported as done";
        } catch (const base::FileError& error) {
            // The error names the file the disk refused and the system's reason.
            EXPECT_EQ(error.system_error(), EFBIG);
            EXPECT_EQ(error.path(), std::filesystem::path(faces));
            EXPECT_NE(std::string(error.what()).find(std::strerror(EFBIG)), std::string::npos) << error.what();
        }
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
