// CMemoryStatus: byte-count texts (English and German number marks), the
// readings kept between refreshes, and the live totals compared with `free -b`.
#include "app/foundation/CMemoryStatus.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <QLocale>
#include <gtest/gtest.h>

#include "testsupport/OracleCommand.h"

namespace {

using platform::MemoryStatusRecord;

// Swaps the process-wide default QLocale for the lifetime of one object. Restoring it in the
// destructor means a test that leaves early still hands the next test the default it started with.
class ScopedLocale {
public:
    // The old default is read in the initializer list, before the body runs setDefault; read any
    // later, it would already be the new locale.
    explicit ScopedLocale(const QLocale& locale) : old_(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(old_); }

private:
    QLocale old_;
};

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

TEST(CMemoryStatus, FormatBytesInEnglish) {
    ScopedLocale english(kEnglish);
    struct Case {
        // The alternative held matters as well as the value: a 32-bit -1 is expected to count as
        // 4,294,967,295 bytes and show as 4.00 GB, while a 64-bit -5 stays negative. The empty
        // alternative reads as zero.
        CMemoryStatus::ByteCount bytes;
        // Asks for the exact count in parentheses after a scaled figure. Below 1024 the text is
        // already exact, so 512 gives "512 bytes" either way.
        bool long_display;
        const char* text;
    } cases[] = {
        {int64_t{0}, false, "0 bytes"},
        {int64_t{1}, false, "1 byte"},
        {int64_t{1023}, false, "1,023 bytes"},
        {int64_t{1024}, false, "1.00 KB"},
        {int64_t{1536}, true, "1.50 KB (1,536 bytes)"},
        {int64_t{10240}, false, "10.0 KB"},
        {int64_t{102400}, false, "100 KB"},
        {int64_t{(int64_t{1} << 30) - 1}, false, "1024 MB"},
        {int64_t{int64_t{1} << 30}, false, "1.00 GB"},
        {int32_t{-1}, false, "4.00 GB"},
        {int16_t{-1}, false, "64.0 KB"},
        {int16_t{-1}, true, "64.0 KB (65,535 bytes)"},
        {int64_t{3} << 40, true, "3.00 TB (3,298,534,883,328 bytes)"},
        // A ratio of 9.999 shows as 10.00 cut to four characters.
        {9.999 * 1048576.0, false, "10.0 MB"},
        {1.0, false, "1 byte"},
        {int32_t{512}, true, "512 bytes"},
        {int64_t{-5}, false, "-5 bytes"},
        {std::monostate{}, false, "0 bytes"},
    };
    // Scaled figures keep four characters, mark included: 10240 / 1024 is 10.00, cut to 10.0. One
    // byte short of 1 GB still counts in MB, where 1023.999 rounds up to 1024.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CMemoryStatus::FormatBytes(c.bytes, c.long_display), c.text);
    }
}

// German swaps the two marks: the comma splits off decimals and the dot groups thousands, so both
// must change in one text.
TEST(CMemoryStatus, FormatBytesFollowsTheLocalesMarks) {
    ScopedLocale german(kGerman);
    EXPECT_EQ(CMemoryStatus::FormatBytes(int64_t{1536}, true), "1,50 KB (1.536 bytes)");
    EXPECT_EQ(CMemoryStatus::FormatBytes(int64_t{1023}), "1.023 bytes");
    EXPECT_EQ(CMemoryStatus::FormatBytes(int64_t{10240}), "10,0 KB");
}

// Readings served from a queue; an empty queue is a failed reading.
struct PlannedReadings {
    std::deque<MemoryStatusRecord> readings;
    bool operator()(MemoryStatusRecord& status) {
        if (readings.empty()) return false;
        // The caller's length is saved and put back because the whole-record assignment would
        // otherwise overwrite it with the queued record's.
        const uint32_t length = status.length;
        status = readings.front();
        status.length = length;
        readings.pop_front();
        return true;
    }
};

// Totals are the same in every record, so two readings differ only in load and available amounts.
MemoryStatusRecord reading(uint64_t available_physical, uint64_t available_page, uint64_t available_virtual,
                           uint32_t load) {
    MemoryStatusRecord status;
    status.memory_load = load;
    status.total_physical = 8000;
    status.available_physical = available_physical;
    status.total_page_file = 4000;
    status.available_page_file = available_page;
    status.total_virtual = 100000;
    status.available_virtual = available_virtual;
    return status;
}

TEST(CMemoryStatus, ChangeIsEmptyUntilTheSecondReadingThenTheDifference) {
    // Shared ownership keeps the queue alive inside the lambda, and any copy of the lambda draws
    // from the same queue.
    auto planned = std::make_shared<PlannedReadings>();
    planned->readings = {reading(5000, 0, 90000, 37), reading(4500, 100, 90100, 44)};
    CMemoryStatus status([planned](MemoryStatusRecord& r) { return (*planned)(r); });

    // No Refresh has been called yet, so these values require construction itself to take the
    // first queued reading.
    EXPECT_EQ(status.Load(), 37);
    EXPECT_EQ(status.Total(CMemoryStatus::kPhysicalMemory), 8000);
    EXPECT_EQ(status.Total(CMemoryStatus::kPagingFile), 4000);
    EXPECT_EQ(status.Total(CMemoryStatus::kVirtualMemory), 100000);
    EXPECT_EQ(status.Available(CMemoryStatus::kPhysicalMemory), 5000);
    for (int32_t type : {0, 1, 2}) EXPECT_EQ(status.Change(type), std::nullopt) << type;

    EXPECT_TRUE(status.Refresh());
    EXPECT_EQ(status.Load(), 44);
    // Change is the new available amount minus the previous one: 4500 - 5000 = -500.
    EXPECT_EQ(status.Change(CMemoryStatus::kPhysicalMemory), -500);
    EXPECT_EQ(status.Change(CMemoryStatus::kVirtualMemory), 100);
    // No paging-file space available before: no change to tell.
    EXPECT_EQ(status.Change(CMemoryStatus::kPagingFile), std::nullopt);

    // The values just outside 0 to 2 must give an empty result from all three getters.
    for (int32_t type : {-1, 3}) {
        EXPECT_EQ(status.Available(type), std::nullopt);
        EXPECT_EQ(status.Total(type), std::nullopt);
        EXPECT_EQ(status.Change(type), std::nullopt);
    }
}

TEST(CMemoryStatus, FailedReadingLeavesZerosAndReturnsFalse) {
    auto planned = std::make_shared<PlannedReadings>();
    planned->readings = {reading(5000, 10, 90000, 37)};
    CMemoryStatus status([planned](MemoryStatusRecord& r) { return (*planned)(r); });
    // Construction used the only queued reading, so this refresh finds the queue empty.
    EXPECT_FALSE(status.Refresh());
    EXPECT_EQ(status.Load(), 0);
    EXPECT_EQ(status.Total(CMemoryStatus::kPhysicalMemory), 0);
    EXPECT_EQ(status.Available(CMemoryStatus::kPhysicalMemory), 0);
    // The good reading still becomes the previous one when a refresh fails, so the change is 0 -
    // 5000.
    EXPECT_EQ(status.Change(CMemoryStatus::kPhysicalMemory), -5000);
}

TEST(CMemoryStatus, TotalsAgreeWithFree) {
    const auto free = oracle::free_figures();
    // FAIL returns from the test, so the figures are not dereferenced when absent.
    if (!free) FAIL() << "free is not available";
    CMemoryStatus status;
    EXPECT_EQ(status.Total(CMemoryStatus::kPhysicalMemory), static_cast<int64_t>(free->mem_total));
    EXPECT_EQ(status.Total(CMemoryStatus::kPagingFile), static_cast<int64_t>(free->swap_total));
    const auto available = status.Available(CMemoryStatus::kPhysicalMemory);
    ASSERT_TRUE(available.has_value());
    // Available memory moves between the two samples, so it may differ by 2% of the total; on
    // 8,000,000,000 bytes that is 160,000,000. The totals above must match exactly.
    EXPECT_NEAR(static_cast<double>(*available), static_cast<double>(free->mem_available),
                0.02 * static_cast<double>(free->mem_total));
    EXPECT_GE(status.Load(), 0);
    EXPECT_LE(status.Load(), 100);
    EXPECT_TRUE(status.Refresh());
    // Only presence is checked, since the size of a live change cannot be predicted.
    EXPECT_TRUE(status.Change(CMemoryStatus::kPhysicalMemory).has_value());
}

} // namespace
