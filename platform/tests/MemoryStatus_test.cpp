// Memory status: the /proc parsers on hand-made texts, and a live reading
// compared with what `free -b` reports.
#include "platform/MemoryStatus.h"

#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/OracleCommand.h"

namespace {

using platform::MemoryStatusRecord;

TEST(MemoryStatus, ParsesMeminfo) {
    struct Case {
        const char* text;
        std::optional<platform::SystemMemoryFigures> expected;
    } cases[] = {
        {"MemTotal:       1000 kB\nMemFree:         100 kB\nMemAvailable:    600 kB\n"
         "Buffers:          10 kB\nCached:           20 kB\nSwapTotal:       300 kB\nSwapFree:        250 kB\n",
         platform::SystemMemoryFigures{1024000, 614400, 307200, 256000}},
        // Kernels without MemAvailable: free + buffers + cached.
        {"MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 10 kB\nCached: 20 kB\n",
         platform::SystemMemoryFigures{1024000, 133120, 0, 0}},
        // Available is never more than the total.
        {"MemTotal: 10 kB\nMemAvailable: 20 kB\n", platform::SystemMemoryFigures{10240, 10240, 0, 0}},
        {"MemFree: 100 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = platform::parse_meminfo(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->total_physical, c.expected->total_physical);
        EXPECT_EQ(got->available_physical, c.expected->available_physical);
        EXPECT_EQ(got->total_swap, c.expected->total_swap);
        EXPECT_EQ(got->free_swap, c.expected->free_swap);
    }
}

TEST(MemoryStatus, ParsesTheProcessVirtualSize) {
    EXPECT_EQ(platform::parse_process_virtual_size("Name:\tx\nVmPeak:\t  9000 kB\nVmSize:\t  8000 kB\n"),
              uint64_t{8000} * 1024);
    EXPECT_EQ(platform::parse_process_virtual_size("Name:\tx\n"), std::nullopt);
}

TEST(MemoryStatus, LoadIsTheRoundedPercentageNotAvailable) {
    struct Case {
        uint64_t total, available;
        uint32_t load;
    } cases[] = {
        {0, 0, 0}, {100, 100, 0}, {100, 0, 100}, {200, 101, 50}, {200, 100, 50}, {1000, 994, 1}, {1000, 995, 1},
        {1000, 996, 0}, {100, 150, 0}, {uint64_t{1} << 50, uint64_t{1} << 49, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " " << c.available);
        EXPECT_EQ(platform::memory_load_percent(c.total, c.available), c.load);
    }
}

TEST(MemoryStatus, RefusesARecordWithoutItsLength) {
    MemoryStatusRecord status;
    status.length = 0;
    EXPECT_FALSE(platform::read_memory_status(status));
    EXPECT_EQ(status.total_physical, 0u);
}

TEST(MemoryStatus, ReadingAgreesWithFree) {
    const auto free = oracle::free_figures();
    if (!free) FAIL() << "free is not available";
    MemoryStatusRecord status;
    ASSERT_TRUE(platform::read_memory_status(status));
    EXPECT_EQ(status.length, platform::kMemoryStatusRecordLength);
    EXPECT_EQ(status.total_physical, free->mem_total);
    EXPECT_EQ(status.total_page_file, free->swap_total);
    // Available memory moves between the two readings; 2% of the total is ample.
    const double tolerance = 0.02 * static_cast<double>(free->mem_total);
    EXPECT_NEAR(static_cast<double>(status.available_physical), static_cast<double>(free->mem_available),
                tolerance);
    EXPECT_NEAR(static_cast<double>(status.available_page_file), static_cast<double>(free->swap_free),
                0.02 * static_cast<double>(free->swap_total) + 1);
    EXPECT_EQ(status.memory_load, platform::memory_load_percent(status.total_physical, status.available_physical));
    EXPECT_LE(status.memory_load, 100u);
    EXPECT_EQ(status.total_virtual, platform::user_address_space_size());
    EXPECT_GT(status.available_virtual, 0u);
    EXPECT_LT(status.available_virtual, status.total_virtual);
    EXPECT_EQ(status.available_extended_virtual, 0u);
}

// A limit on the process's address space below the user half of the machine's
// is the total the record gives; with no limit, or one above it, the total is
// the user half (47 bits on x86-64). Run in a child process: the limit binds
// for good. Exits 0 when both the record and the size say EXPECTED.
[[noreturn]] void exit_with_the_total_under(rlim_t cap, uint64_t expected) {
    const struct rlimit limit { cap, cap };
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    MemoryStatusRecord status;
    const bool read = platform::read_memory_status(status);
    ::_exit(platform::user_address_space_size() == expected && read && status.total_virtual == expected ? 0 : 1);
}

TEST(MemoryStatus, TheTotalIsTheAddressSpaceLimitUpToTheUserHalf) {
    // 64 TiB: below the user half, and above what a sanitized build of this
    // program has already reserved (its shadow memory alone is about 20 TiB), so
    // the child can still map the memory it needs under the limit.
    EXPECT_EXIT(exit_with_the_total_under(rlim_t{1} << 46, uint64_t{1} << 46), ::testing::ExitedWithCode(0), "");
#if defined(__x86_64__)
    EXPECT_EXIT(exit_with_the_total_under(rlim_t{1} << 50, uint64_t{1} << 47), ::testing::ExitedWithCode(0), "");
    struct rlimit current {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &current), 0);
    if (current.rlim_max == RLIM_INFINITY) {
        EXPECT_EXIT(exit_with_the_total_under(RLIM_INFINITY, uint64_t{1} << 47), ::testing::ExitedWithCode(0), "");
    }
#endif
}

} // namespace
