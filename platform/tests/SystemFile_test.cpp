// System file descriptors: dispositions, reads and writes that carry on across
// short transfers, and the per-thread last error.
#include "platform/SystemFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/TempDir.h"

namespace {

using platform::FileAccess;
using platform::FileDisposition;

TEST(SystemFile, TheLastErrorStartsAtZeroAndBelongsToItsThread) {
    platform::set_last_system_error(ENOENT);
    int seen_first = -1, seen_after = -1;
    std::thread other([&] {
        seen_first = platform::last_system_error();
        platform::set_last_system_error(EACCES);
        seen_after = platform::last_system_error();
    });
    other.join();
    EXPECT_EQ(seen_first, 0);
    EXPECT_EQ(seen_after, EACCES);
    EXPECT_EQ(platform::last_system_error(), ENOENT);
    platform::clear_last_system_error();
    EXPECT_EQ(platform::last_system_error(), 0);
    EXPECT_EQ(platform::system_error_text(ENOENT), std::strerror(ENOENT));
}

TEST(SystemFile, DispositionsCreateOpenAndEmptyAsNamed) {
    testsupport::TempDir dir;
    const std::string old_bytes = "old";
    struct Case {
        const char* name;
        FileDisposition disposition;
        bool exists;       // the file is there before the open
        bool opens;
        int error;         // when it does not
        const char* after; // the file's bytes after the open (nullptr: no file)
    } cases[] = {
        {"create_new, missing", FileDisposition::create_new, false, true, 0, ""},
        {"create_new, there", FileDisposition::create_new, true, false, EEXIST, "old"},
        {"create_always, missing", FileDisposition::create_always, false, true, 0, ""},
        {"create_always, there", FileDisposition::create_always, true, true, 0, ""},
        {"open_existing, missing", FileDisposition::open_existing, false, false, ENOENT, nullptr},
        {"open_existing, there", FileDisposition::open_existing, true, true, 0, "old"},
        {"open_always, missing", FileDisposition::open_always, false, true, 0, ""},
        {"open_always, there", FileDisposition::open_always, true, true, 0, "old"},
        {"truncate_existing, missing", FileDisposition::truncate_existing, false, false, ENOENT, nullptr},
        {"truncate_existing, there", FileDisposition::truncate_existing, true, true, 0, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.exists ? dir.write("f" + std::to_string(n++), old_bytes) : dir.file("f" + std::to_string(n++));
        platform::clear_last_system_error();
        const int descriptor = platform::open_system_file(path, FileAccess::read_write, c.disposition);
        EXPECT_EQ(descriptor >= 0, c.opens);
        if (descriptor >= 0) {
            EXPECT_EQ(platform::system_file_size(descriptor), static_cast<int64_t>(std::strlen(c.after)));
            EXPECT_TRUE(platform::close_system_file(descriptor));
        } else {
            EXPECT_EQ(descriptor, -1);
            EXPECT_EQ(platform::last_system_error(), c.error);
        }
        if (c.after) {
            EXPECT_EQ(testsupport::TempDir::read(path), c.after);
        } else {
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
    // An empty path and an unknown disposition open nothing.
    for (const auto disposition : {FileDisposition::open_always, static_cast<FileDisposition>(0)}) {
        const std::string path = disposition == FileDisposition::open_always ? "" : dir.file("unknown");
        platform::clear_last_system_error();
        EXPECT_EQ(platform::open_system_file(path, FileAccess::read, disposition), -1);
        EXPECT_EQ(platform::last_system_error(), EINVAL);
    }
}

TEST(SystemFile, ReadWriteSeekAndSizeOnAFile) {
    testsupport::TempDir dir;
    const std::string path = dir.file("rw.bin");
    const int descriptor = platform::open_system_file(path, FileAccess::read_write, FileDisposition::create_new);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(platform::write_system_file(descriptor, "0123456789", 10), 10);
    // Nothing to write or read is no failure.
    platform::clear_last_system_error();
    EXPECT_EQ(platform::write_system_file(descriptor, "x", 0), 0);
    EXPECT_EQ(platform::system_file_size(descriptor), 10);
    EXPECT_EQ(platform::seek_system_file(descriptor, 4, SEEK_SET), 4);
    char buffer[16] = {};
    EXPECT_EQ(platform::read_system_file(descriptor, buffer, 0), 0);
    EXPECT_EQ(platform::last_system_error(), 0);
    // A read past the end stops there, without an error.
    EXPECT_EQ(platform::read_system_file(descriptor, buffer, 16), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(platform::last_system_error(), 0);
    EXPECT_EQ(platform::read_system_file(descriptor, buffer, 4), 0);
    EXPECT_EQ(platform::seek_system_file(descriptor, -3, SEEK_END), 7);
    EXPECT_EQ(platform::seek_system_file(descriptor, 1, SEEK_CUR), 8);
    // Negative lengths and positions are refused.
    EXPECT_EQ(platform::read_system_file(descriptor, buffer, -1), -1);
    EXPECT_EQ(platform::last_system_error(), EINVAL);
    platform::clear_last_system_error();
    EXPECT_EQ(platform::write_system_file(descriptor, buffer, -1), -1);
    EXPECT_EQ(platform::last_system_error(), EINVAL);
    platform::clear_last_system_error();
    EXPECT_EQ(platform::seek_system_file(descriptor, -1, SEEK_SET), -1);
    EXPECT_EQ(platform::last_system_error(), EINVAL);
    EXPECT_TRUE(platform::close_system_file(descriptor));
    EXPECT_EQ(testsupport::TempDir::read(path), "0123456789");
    // A closed descriptor fails every call with EBADF.
    platform::clear_last_system_error();
    EXPECT_EQ(platform::system_file_size(descriptor), -1);
    EXPECT_EQ(platform::last_system_error(), EBADF);
    platform::clear_last_system_error();
    EXPECT_FALSE(platform::close_system_file(descriptor));
    EXPECT_EQ(platform::last_system_error(), EBADF);
}

// A pipe hands a read what has arrived so far: the read carries on until it has
// the length asked for, and takes no byte more.
TEST(SystemFile, AReadCarriesOnAcrossShortTransfersAndStopsAtItsLength) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "a", 1), 1);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)!::write(ends[1], "bcdefghij", 9);
        ::close(ends[1]);
    });
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    const int64_t got = platform::read_system_file(ends[0], buffer, 6);
    writer.join();
    EXPECT_EQ(got, 6);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "abcdef##########");
    EXPECT_EQ(platform::read_system_file(ends[0], buffer, 16), 4);
    EXPECT_EQ(std::string(buffer, 4), "ghij");
    ::close(ends[0]);
}

void ignore_signal(int) {}

// A write to a full pipe that a signal interrupts returns what went so far (or
// fails with EINTR before the first byte): the write carries on from there, and
// the reader gets every byte in order.
TEST(SystemFile, AWriteCarriesOnAfterAnInterruptedTransfer) {
    struct sigaction action {}, previous {};
    action.sa_handler = ignore_signal;  // no SA_RESTART: the write comes back early
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    std::string bytes(static_cast<std::size_t>(4 * capacity), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    const pthread_t writer_thread = ::pthread_self();
    std::string received;
    std::thread reader([&] {
        // Interrupt the writer while it waits on the full pipe, then drain it.
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ::pthread_kill(writer_thread, SIGUSR1);
        }
        char chunk[4096];
        ssize_t got;
        while ((got = ::read(ends[0], chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<std::size_t>(got));
    });
    const int64_t put = platform::write_system_file(ends[1], bytes.data(), static_cast<int64_t>(bytes.size()));
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(put, static_cast<int64_t>(bytes.size()));
    EXPECT_TRUE(received == bytes) << received.size() << " bytes received";
}

} // namespace
