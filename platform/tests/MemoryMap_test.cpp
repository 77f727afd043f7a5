// File and anonymous mappings: sizes, view placement rules, and that bytes
// written through views reach the file and other views.
#include "platform/MemoryMap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileDisposition;
using platform::MemoryMapping;
using platform::MemoryView;

TEST(MemoryMap, GranularityIsThePageSize) {
    // The tests below place views at multiples of this value and also count resident pages with
    // it, so they rely on granularity and page size being one number.
    EXPECT_EQ(platform::allocation_granularity(), static_cast<int64_t>(::sysconf(_SC_PAGESIZE)));
}

TEST(MemoryMap, OpeningAFileWithASizeExtendsItWithZeros) {
    testsupport::TempDir dir;
    const std::string path = dir.write("grow.bin", "abc");
    // The extra 10 bytes keep the size off a page boundary: with 4096-byte pages it is 12298, and
    // both the mapping and the file must have exactly that length, not one rounded up to whole
    // pages.
    const int64_t size = 3 * platform::allocation_granularity() + 10;
    MemoryMapping mapping = MemoryMapping::open_file(path, FileDisposition::open_existing, size);
    ASSERT_TRUE(mapping.valid()) << platform::system_error_text(platform::last_system_error());
    EXPECT_EQ(mapping.size(), size);
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(path)), size);
    const std::string bytes = testsupport::TempDir::read(path);
    EXPECT_EQ(bytes.substr(0, 3), "abc");
    // Searching from byte 3 and finding nothing but zeros covers the whole added part, since the
    // length was checked above.
    EXPECT_EQ(bytes.find_first_not_of('\0', 3), std::string::npos);
}

TEST(MemoryMap, SizeZeroTakesTheFilesSize) {
    testsupport::TempDir dir;
    const std::string path = dir.write("five.bin", "12345");
    MemoryMapping mapping = MemoryMapping::open_file(path, FileDisposition::open_existing, 0);
    ASSERT_TRUE(mapping.valid());
    EXPECT_EQ(mapping.size(), 5);
    // Only a view's offset has to sit on the granularity; its length may be any number of bytes,
    // here five.
    MemoryView view = mapping.map_view(0, 5);
    ASSERT_TRUE(view.mapped());
    EXPECT_EQ(std::memcmp(view.data(), "12345", 5), 0);
}

// Any size above 0 is the mapping's size, the smallest too: a size below the
// file's maps only its first bytes and leaves the file as long as it was.
TEST(MemoryMap, AGivenSizeBelowTheFilesMapsOnlyThatMuch) {
    testsupport::TempDir dir;
    for (const int64_t size : {1, 2, 4}) {
        SCOPED_TRACE(size);
        // The file is written afresh for each size, so a change made in one round could not carry
        // over into the next.
        const std::string path = dir.write("five.bin", "12345");
        MemoryMapping mapping = MemoryMapping::open_file(path, FileDisposition::open_existing, size);
        ASSERT_TRUE(mapping.valid());
        EXPECT_EQ(mapping.size(), size);
        EXPECT_TRUE(mapping.map_view(0, size).mapped());
        // The bound is the mapping's size, not the file's: with size 4 this asks for 5 bytes,
        // which the file does have, and is still refused.
        EXPECT_FALSE(mapping.map_view(0, size + 1).mapped());
        EXPECT_EQ(testsupport::TempDir::read(path), "12345");
    }
}

TEST(MemoryMap, ReadOnlyMappingsOpenFilesWithoutWriteAccessAndLeaveThemAlone) {
    testsupport::TempDir dir;
    const std::string path = dir.write("model.bin", "read me");
    // Without write permission on the file, an open that asks for write access is refused to an
    // ordinary user, so the mapping has to ask for reading only.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    MemoryMapping mapping = MemoryMapping::open_file_read_only(path);
    ASSERT_TRUE(mapping.valid()) << platform::system_error_text(platform::last_system_error());
    EXPECT_TRUE(mapping.read_only());
    EXPECT_EQ(mapping.size(), 7);
    MemoryView view = mapping.map_view(0, 7);
    ASSERT_TRUE(view.mapped());
    EXPECT_EQ(std::memcmp(view.data(), "read me", 7), 0);
    EXPECT_EQ(fs::file_size(path), 7u);
    // The first view is still alive here, so two views of the same read-only bytes exist side by
    // side.
    MemoryView populated = mapping.map_view_populated(0, 7);
    ASSERT_TRUE(populated.mapped());
    EXPECT_EQ(std::memcmp(populated.data(), "read me", 7), 0);

    // Missing and empty files cannot be mapped.
    EXPECT_FALSE(MemoryMapping::open_file_read_only(dir.file("missing.bin")).valid());
    // The error has to be read before the next open, which fails as well and may record a code of
    // its own.
    EXPECT_EQ(platform::last_system_error(), ENOENT);
    EXPECT_FALSE(MemoryMapping::open_file_read_only(dir.write("empty.bin", "")).valid());
}

TEST(MemoryMap, CreateAlwaysEmptiesTheFileFirst) {
    testsupport::TempDir dir;
    const std::string path = dir.write("old.bin", "old contents");
    MemoryMapping mapping = MemoryMapping::open_file(path, FileDisposition::create_always, 4);
    ASSERT_TRUE(mapping.valid());
    // The comparison covers length and content: four zeros mean the 12 old bytes were dropped
    // before the file was extended, where merely cutting it to 4 would leave "old ".
    EXPECT_EQ(testsupport::TempDir::read(path), std::string(4, '\0'));
}

TEST(MemoryMap, OpenFailuresRecordTheSystemError) {
    testsupport::TempDir dir;
    // Several cases share this one empty file, so none of them may create, grow or replace it; its
    // length is checked once after the loop.
    const std::string empty = dir.write("empty.bin", "");
    struct Case {
        std::string path;
        FileDisposition disposition;
        int64_t size;
        int error;
    } cases[] = {
        {dir.file("missing.bin"), FileDisposition::open_existing, 0, ENOENT},
        {empty, FileDisposition::open_existing, 0, EINVAL},
        {empty, FileDisposition::create_new, 16, EEXIST},
        {empty, FileDisposition::open_existing, -1, EINVAL},
        {dir.file("no/such/folder.bin"), FileDisposition::open_always, 16, ENOENT},
        // Grown past the largest file the file system holds: the file is left as it was.
        {empty, FileDisposition::open_existing, INT64_MAX, EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case so that a code left by the one before cannot pass for this one's.
        platform::clear_last_system_error();
        EXPECT_FALSE(MemoryMapping::open_file(c.path, c.disposition, c.size).valid());
        EXPECT_EQ(platform::last_system_error(), c.error);
        EXPECT_EQ(platform::system_error_text(c.error), std::strerror(c.error));
    }
    EXPECT_EQ(fs::file_size(empty), 0u);
}

TEST(MemoryMap, ViewsMustStartOnTheGranularityAndStayInsideTheMapping) {
    const int64_t g = platform::allocation_granularity();
    // With 4096-byte pages the mapping is 16384 bytes long. The case 2 * g, 2 * g + 1 would end at
    // 16385, one byte too far; 4 * g, 1 starts just past the last byte; g / 2 lies inside but off
    // the granularity; and a length of 0 is refused even at offset 0.
    MemoryMapping mapping = MemoryMapping::create_anonymous(4 * g);
    ASSERT_TRUE(mapping.valid());
    struct Case {
        int64_t offset;
        int64_t length;
        bool maps;
    } cases[] = {
        {0, 4 * g, true},   {g, 3 * g, true},  {3 * g, 1, true},     {0, 4 * g + 1, false},
        {2 * g, 2 * g + 1, false}, {4 * g, 1, false}, {g / 2, 10, false}, {-g, g, false},
        {0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.length);
        // Cleared first, so the EINVAL expected from a refused view must come from this call.
        platform::clear_last_system_error();
        MemoryView view = mapping.map_view(c.offset, c.length);
        EXPECT_EQ(view.mapped(), c.maps);
        if (c.maps) {
            EXPECT_EQ(view.offset(), c.offset);
            // The view reports the length asked for, not the page it occupies: one byte at 3 * g
            // gives size 1.
            EXPECT_EQ(view.size(), c.length);
        } else {
            EXPECT_EQ(platform::last_system_error(), EINVAL);
        }
    }
}

TEST(MemoryMap, WritesThroughViewsReachTheFileAndOverlappingViews) {
    testsupport::TempDir dir;
    const int64_t g = platform::allocation_granularity();
    const std::string path = dir.file("views.bin");
    {
        // The inner block ends the life of the views and the mapping before the file is read back
        // through ordinary file access.
        MemoryMapping mapping = MemoryMapping::open_file(path, FileDisposition::create_always, 3 * g);
        ASSERT_TRUE(mapping.valid());
        MemoryView whole = mapping.map_view(0, 3 * g);
        MemoryView second = mapping.map_view(g, g);
        ASSERT_TRUE(whole.mapped());
        ASSERT_TRUE(second.mapped());
        // The second view starts at file offset g, so its byte 5 is byte g + 5 of the whole one:
        // 4101 with 4096-byte pages.
        std::memcpy(second.data() + 5, "seen", 4);
        EXPECT_EQ(std::memcmp(whole.data() + g + 5, "seen", 4), 0);
        // This goes to the third page, which only the whole view covers, so both views have
        // written something the file must show.
        std::memcpy(whole.data() + 2 * g, "tail", 4);
        EXPECT_TRUE(whole.flush());
    }
    const std::string bytes = testsupport::TempDir::read(path);
    ASSERT_EQ(static_cast<int64_t>(bytes.size()), 3 * g);
    EXPECT_EQ(bytes.substr(g + 5, 4), "seen");
    EXPECT_EQ(bytes.substr(2 * g, 4), "tail");
}

TEST(MemoryMap, AnonymousMemoryStartsZeroedAndIsSharedBetweenViews) {
    const int64_t g = platform::allocation_granularity();
    MemoryMapping mapping = MemoryMapping::create_anonymous(2 * g);
    ASSERT_TRUE(mapping.valid());
    MemoryView a = mapping.map_view(0, 2 * g);
    MemoryView b = mapping.map_view(g, g);
    ASSERT_TRUE(a.mapped() && b.mapped());
    // ASSERT rather than EXPECT ends the test at the first wrong byte instead of reporting
    // thousands of them.
    for (int64_t i = 0; i < 2 * g; ++i) ASSERT_EQ(a.data()[i], 0) << i;
    b.data()[7] = 0x5a;
    EXPECT_EQ(a.data()[g + 7], 0x5a);
    // Size 0 means "take the file's size" when a file is opened; with no file behind the mapping
    // there is no size to take, so it is refused.
    EXPECT_FALSE(MemoryMapping::create_anonymous(0).valid());
}

// The resident pages of the mapping that holds `address`, from /proc/self/smaps.
int64_t resident_pages(const void* address) {
    // In smaps a header line with the address range, such as "7f00-7f80 r--s", opens the block of
    // a mapping, and lines of figures such as "Rss:" follow it. The loop remembers whether the
    // last header held the address and takes the first Rss line after it.
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t low = 0, high = 0;
        char dash = 0;
        std::istringstream range(line);
        // Lines of figures fail this parse: "Rss:" does not begin with a hexadecimal digit, and
        // one that does, such as "Anonymous:", has no dash after it.
        if (range >> std::hex >> low >> dash >> high && dash == '-') {
            // The upper address is the first one past the mapping, hence the strict comparison.
            // Assigning at each header also clears the flag when the next mapping begins.
            inside = low <= at && at < high;
        } else if (inside && line.rfind("Rss:", 0) == 0) {
            // The figure is in kB: "Rss: 32 kB" gives 32 * 1024 / 4096 = 8 pages. The conversion
            // skips the leading blanks and stops at the unit.
            return std::stoll(line.substr(4)) * 1024 / platform::allocation_granularity();
        }
    }
    // No mapping holds the address; -1 cannot be mistaken for a page count.
    return -1;
}

// Reads every byte of the view (bringing its pages in) and returns their sum.
unsigned read_all(const MemoryView& view) {
    unsigned sum = 0;
    // The volatile access makes the compiler perform every read, so each page is really touched
    // and becomes resident.
    for (int64_t i = 0; i < view.size(); ++i) sum += static_cast<volatile const std::uint8_t*>(view.data())[i];
    return sum;
}

// Released pages stop being resident, only whole pages inside the range go, and
// the bytes stay: read again from a read-only file, from a file written through
// the view, and from anonymous memory.
TEST(MemoryMap, ReleasedPagesStopBeingResidentAndKeepTheirBytes) {
    const int64_t g = platform::allocation_granularity();
    testsupport::TempDir dir;
    std::string pattern(static_cast<std::size_t>(8 * g), '\0');
    // The term i * 7 alone repeats every 256 bytes and would make all 4096-byte blocks alike.
    // Adding i / 4096 shifts each block by one, so byte 0 of block 1 is 1 where that of block 0 is
    // 0, and bytes coming back from the wrong page would show.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 7 + i / 4096);
    const std::string read_only = dir.write("read.bin", pattern);
    // The file has its full length but only zeros, so the pattern found in it at the end can only
    // have come through the view.
    const std::string written = dir.write("written.bin", std::string(pattern.size(), '\0'));
    const struct {
        const char* name;
        std::function<MemoryMapping()> open;
        bool fill;  // written through the view first
    } cases[] = {
        {"read-only file", [&] { return MemoryMapping::open_file_read_only(read_only); }, false},
        {"file written through the view",
         [&] { return MemoryMapping::open_file(written, FileDisposition::open_existing, 0); }, true},
        {"anonymous memory", [&] { return MemoryMapping::create_anonymous(8 * g); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryMapping mapping = c.open();
        ASSERT_TRUE(mapping.valid());
        MemoryView view = mapping.map_view(0, 8 * g);
        ASSERT_TRUE(view.mapped());
        if (c.fill) std::memcpy(view.data(), pattern.data(), pattern.size());
        // Taken before anything is released: it brings all eight pages in, which the counts below
        // start from, and gives the sum to compare with later.
        const unsigned sum = read_all(view);
        EXPECT_EQ(resident_pages(view.data()), 8);
        // From byte 1 for three pages: pages 1 and 2 are the whole ones inside.
        EXPECT_TRUE(view.release_pages(1, 3 * g));
        // The start is rounded up and the end down to whole pages: with 4096-byte pages, 1 to
        // 12289 shrinks to 4096 to 12288. Pages 0 and 3 are only partly covered and stay, leaving
        // 8 - 2 = 6.
        EXPECT_EQ(resident_pages(view.data()), 6);
        // To the view's end, its last page included.
        EXPECT_TRUE(view.release_pages(5 * g, 3 * g));
        // Pages 5, 6 and 7 go as well, so 0, 3 and 4 remain.
        EXPECT_EQ(resident_pages(view.data()), 3);
        // Less than a whole page: nothing goes.
        EXPECT_TRUE(view.release_pages(g + 1, g - 1));
        // An empty range inside the view is a success that does nothing, unlike an empty view,
        // which map_view refuses.
        EXPECT_TRUE(view.release_pages(0, 0));
        EXPECT_EQ(resident_pages(view.data()), 3);
        // Reading touches the released pages again, which must bring back their old contents; that
        // is why the count two lines below is 8 once more.
        EXPECT_EQ(read_all(view), sum);
        EXPECT_EQ(std::memcmp(view.data(), pattern.data(), pattern.size()), 0);
        EXPECT_EQ(resident_pages(view.data()), 8);
        // Ranges outside the view are refused and change nothing.
        for (const auto& [offset, length] : std::initializer_list<std::pair<int64_t, int64_t>>{
                 {-1, g}, {0, 8 * g + 1}, {8 * g, 1}, {9 * g, 0}, {g, -1}}) {
            // Position counts even for an empty range: 9 * g, 0 covers no byte but starts beyond
            // the end, and is refused.
            EXPECT_FALSE(view.release_pages(offset, length)) << offset << "+" << length;
            EXPECT_EQ(platform::last_system_error(), EINVAL);
        }
        EXPECT_EQ(resident_pages(view.data()), 8);
    }
    EXPECT_EQ(testsupport::TempDir::read(written), pattern);
    // A view that maps nothing refuses even the empty range that a live view accepts.
    EXPECT_FALSE(MemoryView().release_pages(0, 0));
}

// A moved-from view or mapping is empty in every field (no bytes, offset 0,
// size 0), whether it was moved into a new object or assigned over a live one,
// and the target takes every field of the source.
TEST(MemoryMap, MovedViewsAndMappingsLeaveTheSourceEmpty) {
    const int64_t g = platform::allocation_granularity();
    testsupport::TempDir dir;
    const std::string path = dir.write("moved.bin", std::string(static_cast<std::size_t>(3 * g), 'm'));
    for (const bool assign : {false, true}) {
        SCOPED_TRACE(assign ? "assigned" : "constructed");
        MemoryMapping mapping = MemoryMapping::open_file_read_only(path);
        ASSERT_TRUE(mapping.valid());
        MemoryView view = mapping.map_view(g, 16);
        ASSERT_TRUE(view.mapped());
        // Kept to show that a move hands over the same mapped address instead of mapping the bytes
        // a second time.
        const uint8_t* bytes = view.data();
        MemoryView moved;
        if (assign) {
            moved = mapping.map_view(0, 2 * g);  // a live view, unmapped by the assignment
            moved = std::move(view);
        } else {
            // The temporary is built by the move constructor and then assigned to a view that is
            // still empty, so no live view is replaced in this branch.
            moved = MemoryView(std::move(view));
        }
        EXPECT_FALSE(view.mapped());
        EXPECT_EQ(view.data(), nullptr);
        EXPECT_EQ(view.offset(), 0);
        EXPECT_EQ(view.size(), 0);
        EXPECT_TRUE(moved.mapped());
        EXPECT_EQ(moved.data(), bytes);
        EXPECT_EQ(moved.offset(), g);
        EXPECT_EQ(moved.size(), 16);
        EXPECT_EQ(moved.data()[15], 'm');

        // A live mapping of another size that is not read-only, so a field the move failed to
        // carry over would show in the checks on the target.
        MemoryMapping other = MemoryMapping::create_anonymous(g);
        const int descriptor = mapping.native_handle();
        if (assign) {
            other = std::move(mapping);
        } else {
            other = MemoryMapping(std::move(mapping));
        }
        EXPECT_FALSE(mapping.valid());
        // The empty value is -1 because 0 is a descriptor a mapping can really have, as the last
        // test shows.
        EXPECT_EQ(mapping.native_handle(), -1);
        EXPECT_EQ(mapping.size(), 0);
        EXPECT_FALSE(mapping.read_only());
        EXPECT_FALSE(mapping.map_view(0, 16).mapped());
        // The emptied mapping also has size 0, so the range would be out of bounds too; EBADF
        // rather than EINVAL shows that the lack of a descriptor is what gets reported.
        EXPECT_EQ(platform::last_system_error(), EBADF);
        EXPECT_TRUE(other.valid());
        EXPECT_EQ(other.native_handle(), descriptor);
        EXPECT_EQ(other.size(), 3 * g);
        EXPECT_TRUE(other.read_only());
        EXPECT_TRUE(other.map_view(2 * g, g).mapped());

        // Giving up a view or mapping explicitly must leave the same empty state as moving from
        // it.
        moved.unmap();
        EXPECT_FALSE(moved.mapped());
        EXPECT_EQ(moved.offset(), 0);
        EXPECT_EQ(moved.size(), 0);
        EXPECT_FALSE(moved.flush());
        other.close();
        EXPECT_FALSE(other.valid());
        EXPECT_EQ(other.size(), 0);
        EXPECT_FALSE(other.read_only());
    }
}

// Descriptor 0 is an ordinary descriptor: a program started with its standard
// input closed gets it for the first file it opens, and that mapping works.
TEST(MemoryMap, AMappingOnDescriptorZeroWorks) {
    // A new descriptor gets the lowest free number, so once 0 is closed the mapping receives it.
    // The copy keeps standard input open to be put back afterwards.
    const int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    ::close(0);
    // Results are gathered here and checked only after standard input is restored: an assertion
    // that returned early would leave the tests that follow without it.
    bool valid = false, mapped = false, closed = false;
    int descriptor = -1;
    {
        MemoryMapping mapping = MemoryMapping::create_anonymous(platform::allocation_granularity());
        valid = mapping.valid();
        descriptor = mapping.native_handle();
        MemoryView view = mapping.map_view(0, 16);
        mapped = view.mapped();
        if (mapped) view.data()[3] = 7;
        mapping.close();
        // This must be asked before dup2 below opens 0 again. The query fails only if close really
        // gave descriptor 0 back instead of taking it for "no descriptor".
        closed = ::fcntl(0, F_GETFD) < 0;
    }
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_TRUE(valid);
    EXPECT_EQ(descriptor, 0);
    EXPECT_TRUE(mapped);
    EXPECT_TRUE(closed);
}

} // namespace
