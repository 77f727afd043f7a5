// Large blocks on huge pages: which sizes get them, how a block is rounded and
// aligned, that it is zeroed, advised and given back, and that the allocator
// behaves as a standard one under std::vector.
#include "base/LargeBlockAllocator.h"

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Tests the sizes and the life of large blocks, first by plain arithmetic on huge_page_span and
// large, then on real memory. For real blocks the kernel is asked and not the allocator:
// vm_flags_at reads the advice from /proc/self/smaps and mapped probes the range with msync. The
// flags have to be read while the block is alive, and the probe is repeated after deallocate to
// see it gone. The last tests cover sizes that cannot be served and a vector that crosses the
// threshold both ways.
constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kMax = static_cast<std::size_t>(-1);

// Its size does not divide 4 MiB, so the threshold falls inside an element: 349525 * 12 = 4194300
// and 349526 * 12 = 4194312, around 4194304.
struct Twelve {
    float x, y, z;
};

TEST(HugePageSpanTest, RoundsUpToWholeHugePages)
{
    struct Case {
        std::size_t bytes, span;
    };
    // A result of 0 stands both for an empty request and for a round-up that overflows, so a
    // caller must tell the two apart by the size it asked for.
    const Case cases[] = {
        {0, 0},
        {1, 2 * kMiB},
        {2 * kMiB - 1, 2 * kMiB},
        {2 * kMiB, 2 * kMiB},
        {2 * kMiB + 1, 4 * kMiB},
        {5 * kMiB + 3, 6 * kMiB},
        {kMax - (2 * kMiB - 1), kMax - (2 * kMiB - 1)},  // the last multiple itself
        {kMax - (2 * kMiB - 2), 0},                      // its round-up overflows
        {kMax, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(base::huge_page_span(c.bytes), c.span) << c.bytes;
}

TEST(LargeBlockAllocatorTest, BlocksOfFourMebibytesAndMoreAreLarge)
{
    struct Case {
        bool large;
        bool expected;
        const char* what;
    };
    // large takes a count of elements and the limit is in bytes, so kMiB floats of 4 bytes just
    // reach it.
    const Case cases[] = {
        {base::LargeBlockAllocator<char>::large(4 * kMiB - 1), false, "char, one byte short"},
        {base::LargeBlockAllocator<char>::large(4 * kMiB), true, "char, 4 MiB"},
        {base::LargeBlockAllocator<float>::large(kMiB - 1), false, "float, one element short"},
        {base::LargeBlockAllocator<float>::large(kMiB), true, "float, 4 MiB"},
        {base::LargeBlockAllocator<double>::large(512 * 1024), true, "double, 4 MiB"},
        {base::LargeBlockAllocator<Twelve>::large(349525), false, "12 bytes, 4 bytes short of 4 MiB"},
        {base::LargeBlockAllocator<Twelve>::large(349526), true, "12 bytes, 8 bytes past 4 MiB"},
        {base::LargeBlockAllocator<float>::large(0), false, "empty"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.large, c.expected) << c.what;
}

// The VmFlags line of the mapping that holds ADDRESS in /proc/self/smaps; empty
// when no mapping holds it.
std::string vm_flags_at(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t first = 0, last = 0;
        char dash = 0;
        std::istringstream head(line);
        // A mapping's head line starts with two hex addresses joined by a dash. Field names can
        // start with a hex digit too, as the A of AnonHugePages, so the dash is checked, and a
        // colon before the first blank marks a field line.
        if (head >> std::hex >> first >> dash >> last && dash == '-' && line.find(':') > line.find(' ')) {
            inside = at >= first && at < last;
            continue;
        }
        // The added blank ends the last flag as well, so a search for " hg " finds the whole flag
        // wherever it stands.
        if (inside && line.rfind("VmFlags:", 0) == 0) return line + " ";
    }
    return {};
}

bool mapped(const void* address, std::size_t bytes)
{
    // msync fails when part of the range is not mapped, where reading the memory would crash the
    // test. The address must lie on a page boundary.
    return ::msync(const_cast<void*>(address), bytes, MS_ASYNC) == 0;
}

TEST(LargeBlockAllocatorTest, LargeBlocksAreAlignedZeroedAdvisedAndGivenBack)
{
    // A kernel without transparent huge pages cannot show the advice, so only that check is left
    // out there.
    const bool huge_pages_available = std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled");
    base::LargeBlockAllocator<unsigned char> allocator;
    for (std::size_t bytes : {4 * kMiB, 4 * kMiB + 1, 5 * kMiB + 3, 16 * kMiB}) {
        SCOPED_TRACE(bytes);
        unsigned char* p = allocator.allocate(bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (2 * kMiB), 0u);
        // The whole rounded span must be mapped, not just the bytes asked for: 4 MiB + 1 takes 6
        // MiB.
        EXPECT_TRUE(mapped(p, base::huge_page_span(bytes)));
        EXPECT_TRUE(std::all_of(p, p + bytes, [](unsigned char b) { return b == 0; }));
        p[0] = 1;
        p[bytes - 1] = 2;
        if (huge_pages_available) EXPECT_NE(vm_flags_at(p).find(" hg "), std::string::npos) << vm_flags_at(p);
        allocator.deallocate(p, bytes);
        // This holds as long as nothing else is mapped at the address after deallocate.
        EXPECT_FALSE(mapped(p, base::huge_page_span(bytes)));
    }
}

TEST(LargeBlockAllocatorTest, SmallBlocksAreNotAdvised)
{
    base::LargeBlockAllocator<float> allocator;
    float* p = allocator.allocate(kMiB - 1);  // one element short of 4 MiB
    p[0] = 1.0f;
    p[kMiB - 2] = 2.0f;
    EXPECT_EQ(vm_flags_at(p).find(" hg "), std::string::npos) << vm_flags_at(p);
    allocator.deallocate(p, kMiB - 1);
}

TEST(LargeBlockAllocatorTest, SizesBeyondTheAddressSpaceThrowBadAlloc)
{
    base::LargeBlockAllocator<double> allocator;
    // The first count makes 2^64 - 8 bytes, which fits std::size_t but overflows when rounded to
    // huge pages. The other two round without overflow and are simply too big to map.
    for (std::size_t n : {kMax / sizeof(double), kMax / sizeof(double) - kMiB, std::size_t{1} << 58})
        EXPECT_THROW((void)allocator.allocate(n), std::bad_alloc) << n;
    for (std::size_t bytes : {kMax, kMax - (2 * kMiB - 1), std::size_t{1} << 62})
        EXPECT_THROW((void)base::allocate_huge_pages(bytes), std::bad_alloc) << bytes;
}

TEST(LargeBlockAllocatorTest, VectorsKeepTheirValuesAcrossTheThreshold)
{
    std::vector<int32_t, base::LargeBlockAllocator<int32_t>> values(1000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(i);
    values.resize(3 * kMiB, -1);  // moves into a large block
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % (2 * kMiB), 0u);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(values[i], static_cast<int32_t>(i));
    EXPECT_EQ(values.back(), -1);
    // resize only lowers the size and keeps the 12 MiB block; it is shrink_to_fit that asks for a
    // move to 40 bytes.
    values.resize(10);
    values.shrink_to_fit();  // back to a small block
    EXPECT_EQ(values, (std::vector<int32_t, base::LargeBlockAllocator<int32_t>>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

} // namespace
