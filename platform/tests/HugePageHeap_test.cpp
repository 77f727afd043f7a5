// The huge-page heap: the tunables a restart adds, and the cases that leave the
// process as it is.
#include "platform/HugePageHeap.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

TEST(HugePageHeap, TheTunableIsAddedToThoseSetAndAUsersOwnChoiceIsKept) {
    struct Case {
        const char* current;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.tcache_count=0", "glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.malloc.hugetlb=2", std::nullopt},
        {"glibc.malloc.check=0:glibc.malloc.hugetlb=1", std::nullopt},
        {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
        {"xglibc.malloc.hugetlb=1", "xglibc.malloc.hugetlb=1:glibc.malloc.hugetlb=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::huge_page_tunables(c.current), c.expected) << (c.current ? c.current : "(unset)");
}

// A process already started again, or given no arguments, goes on as it is, its
// environment untouched.
TEST(HugePageHeap, NoSecondStartAndNoStartWithoutArguments) {
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::string kept = before == nullptr ? std::string("(unset)") : std::string(before);
    platform::restart_with_huge_page_heap(nullptr);
    char* none[] = {nullptr};
    platform::restart_with_huge_page_heap(none);
    ASSERT_EQ(::setenv(platform::kHugePageHeapRestart, "1", 1), 0);
    char name[] = "platform_tests";
    char* args[] = {name, nullptr};
    platform::restart_with_huge_page_heap(args);  // would not return, were it to start again
    ::unsetenv(platform::kHugePageHeapRestart);
    const char* after = std::getenv("GLIBC_TUNABLES");
    EXPECT_EQ(after == nullptr ? std::string("(unset)") : std::string(after), kept);
}

// Started again, the program runs with the same arguments: here the test program
// runs the tunables' table and ends with its result.
TEST(HugePageHeap, TheProgramStartsAgainWithItsArguments) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::unsetenv(platform::kHugePageHeapRestart);
        char name[] = "platform_tests";
        char filter[] = "--gtest_filter=HugePageHeap.TheTunableIsAdded*";
        char* args[] = {name, filter, nullptr};
        platform::restart_with_huge_page_heap(args);
        ::_exit(7);  // not started again
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
