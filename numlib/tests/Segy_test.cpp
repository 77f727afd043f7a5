// READ_SEGY_TRACES on files the tests make: every sample format, the positioning
// rules (START, GAP, BEFORE, AFTER), integer mode, short files and the failure
// codes, and a SEG-Y file written by segyio as an independent writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/Segy.h"
#include "testsupport/OracleCommand.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

constexpr float kUntouched = -12345.0f;
constexpr int16_t kUntouchedInteger = -777;

std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string be16(uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string le16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
uint32_t bits_of(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// What a call asks for and what it gets back.
struct Read {
    int32_t format = 1;
    int32_t mode = 0;
    int32_t start = 0;
    int32_t gap = 0;
    int32_t before = 0;
    int32_t after = 0;
    int32_t nsamp = 0;
    int32_t ntraces = 0;
    int32_t ierr = 0;
    std::vector<float> data;
    std::vector<int16_t> idata;
    std::vector<float> range;

    float d(int i, int t) const { return data[(t - 1) * nsamp + (i - 1)]; }
    int16_t id(int i, int t) const { return idata[(t - 1) * nsamp + (i - 1)]; }
    float low(int t) const { return range[2 * (t - 1)]; }
    float high(int t) const { return range[2 * (t - 1) + 1]; }

    void run(const std::string& path) {
        data.assign(static_cast<size_t>(std::max(nsamp, 1)) * std::max(ntraces, 1), kUntouched);
        idata.assign(data.size(), kUntouchedInteger);
        range.assign(2 * static_cast<size_t>(std::max(ntraces, 1)), kUntouched);
        READ_SEGY_TRACES(path.data(), static_cast<int32_t>(path.size()), &format, &mode, &start, &gap, &before, &after,
                         &nsamp, &ntraces, data.data(), idata.data(), range.data(), &ierr);
    }
};

// Traces of `samples` bytes each with `before` filler bytes ahead and `after`
// behind, after `lead` bytes.
std::string trace_file(size_t lead, const std::vector<std::string>& traces, size_t before, size_t after) {
    std::string file(lead, 'L');
    for (const auto& t : traces) file += std::string(before, 'B') + t + std::string(after, 'A');
    return file;
}

struct FormatCase {
    int32_t format;
    std::vector<std::string> traces; // the bytes of two traces of three samples
    std::vector<float> expected;     // the six samples, trace 1 first
};

TEST(Segy, EverySampleFormatIsDecodedInItsByteOrder) {
    const std::vector<FormatCase> cases = {
        {1,
         {be32(0x41100000) + be32(0xC2640000) + be32(0x00000005), be32(0x42640000) + be32(0x40800000) + be32(0)},
         {1.0f, -100.0f, 5.0f, 100.0f, 0.5f, 0.0f}},
        {7,
         {le32(0x41100000) + le32(0xC2640000) + le32(0xFFFFFFFB), le32(0x42640000) + le32(0x40800000) + le32(0)},
         {1.0f, -100.0f, -5.0f, 100.0f, 0.5f, 0.0f}},
        {-1,
         {le32(bits_of(1.5f)) + le32(bits_of(-2.25f)) + le32(bits_of(1e30f)),
          le32(0) + le32(0) + le32(bits_of(-1e-3f))},
         {1.5f, -2.25f, 1e30f, 0.0f, 0.0f, -1e-3f}},
        {-7,
         {le32(bits_of(3.0f)) + le32(bits_of(4.0f)) + le32(bits_of(5.0f)), le32(0) + le32(0) + le32(0)},
         {3.0f, 4.0f, 5.0f, 0.0f, 0.0f, 0.0f}},
        {2,
         {be32(static_cast<uint32_t>(-70000)) + be32(123456) + be32(1), be32(0) + be32(0x7FFFFFFF) + be32(2)},
         {-70000.0f, 123456.0f, 1.0f, 0.0f, 2147483648.0f, 2.0f}},
        {-2,
         {le32(static_cast<uint32_t>(-70000)) + le32(123456) + le32(1), le32(0) + le32(9) + le32(2)},
         {-70000.0f, 123456.0f, 1.0f, 0.0f, 9.0f, 2.0f}},
        {3,
         {be16(static_cast<uint16_t>(-300)) + be16(32767) + be16(1), be16(0x8000) + be16(2) + be16(3)},
         {-300.0f, 32767.0f, 1.0f, -32768.0f, 2.0f, 3.0f}},
        {-3,
         {le16(static_cast<uint16_t>(-300)) + le16(32767) + le16(1), le16(0x8000) + le16(2) + le16(3)},
         {-300.0f, 32767.0f, 1.0f, -32768.0f, 2.0f, 3.0f}},
        {4, {std::string("\x00\xC8\xFF", 3), std::string("\x01\x02\x03", 3)}, {0.0f, 200.0f, 255.0f, 1.0f, 2.0f, 3.0f}},
        {-4,
         {std::string("\x00\xC8\xFF", 3), std::string("\x01\x02\x03", 3)},
         {0.0f, 200.0f, 255.0f, 1.0f, 2.0f, 3.0f}},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE("FORMAT " + std::to_string(c.format));
        const std::string path = dir.write("f.bin", trace_file(0, c.traces, 8, 4));
        Read r;
        r.format = c.format;
        r.before = 8;
        r.after = 4;
        r.gap = 1000; // not used without START
        r.nsamp = 3;
        r.ntraces = 2;
        r.run(path);
        EXPECT_EQ(r.ierr, 0);
        for (int t = 1; t <= 2; ++t) {
            float lo = c.expected[3 * (t - 1)], hi = lo;
            for (int i = 1; i <= 3; ++i) {
                const float e = c.expected[3 * (t - 1) + i - 1];
                EXPECT_EQ(r.d(i, t), e) << "sample " << i << " of trace " << t;
                lo = std::min(lo, e);
                hi = std::max(hi, e);
            }
            EXPECT_EQ(r.low(t), lo);
            EXPECT_EQ(r.high(t), hi);
        }
        EXPECT_EQ(r.idata[0], kUntouchedInteger);
    }
}

TEST(Segy, IntegerModeKeepsTwoAndOneByteSamplesAsIntegersWithAnUnsignedRange) {
    testsupport::TempDir dir;
    struct Case {
        int32_t format;
        std::string trace1, trace2;
        std::vector<int16_t> expected;
        float low1, high1;
    };
    const std::vector<Case> cases = {
        {3, be16(0) + be16(5) + be16(0xFFFF), be16(7) + be16(7) + be16(7), {0, 5, -1, 7, 7, 7}, 0.0f, 65535.0f},
        {-3, le16(0x8000) + le16(1) + le16(2), le16(1) + le16(1) + le16(1), {-32768, 1, 2, 1, 1, 1}, 1.0f, 32768.0f},
        {4, std::string("\xC8\x07\x00", 3), std::string("\x01\x01\x01", 3), {200, 7, 0, 1, 1, 1}, 0.0f, 200.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("FORMAT " + std::to_string(c.format));
        Read r;
        r.format = c.format;
        r.mode = 3;
        r.nsamp = 3;
        r.ntraces = 2;
        r.run(dir.write("i.bin", c.trace1 + c.trace2));
        EXPECT_EQ(r.ierr, 0);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(r.idata[k], c.expected[k]) << k;
        EXPECT_EQ(r.low(1), c.low1);
        EXPECT_EQ(r.high(1), c.high1);
        EXPECT_EQ(r.data[0], kUntouched); // DATA is not written in integer mode
    }
    // Integer mode does not apply to 4-byte formats.
    Read r;
    r.format = 2;
    r.mode = 3;
    r.nsamp = 2;
    r.ntraces = 2;
    r.run(dir.write("i4.bin", be32(1) + be32(2) + be32(3) + be32(4)));
    EXPECT_EQ(r.d(2, 2), 4.0f);
    EXPECT_EQ(r.idata[0], kUntouchedInteger);
}

TEST(Segy, StartPositionsTheFileOnceAndAddsTheGapBeforeEachTrace) {
    // First position START + 2*(BEFORE + AFTER); then each trace: BEFORE, GAP,
    // samples, AFTER.
    const int32_t start = 10, before = 6, after = 2, gap = 3;
    std::string file(start + 2 * (before + after), 'L');
    for (int t = 1; t <= 3; ++t)
        file += std::string(before + gap, 'B') + be16(static_cast<uint16_t>(10 * t)) +
                be16(static_cast<uint16_t>(10 * t + 1)) + std::string(after, 'A');
    testsupport::TempDir dir;
    Read r;
    r.format = 3;
    r.start = start;
    r.before = before;
    r.after = after;
    r.gap = gap;
    r.nsamp = 2;
    r.ntraces = 3;
    r.run(dir.write("s.bin", file));
    EXPECT_EQ(r.ierr, 0);
    for (int t = 1; t <= 3; ++t) {
        EXPECT_EQ(r.d(1, t), 10.0f * t);
        EXPECT_EQ(r.d(2, t), 10.0f * t + 1);
    }
}

TEST(Segy, ATraceFileWrittenBySegyioReadsBackItsSamples) {
    ASSERT_TRUE(oracle::python_has_module("segyio")) << "python3-segyio is not installed";
    testsupport::TempDir dir;
    struct Case {
        int segyio_format;
        int32_t our_format;
        std::string numpy_type;
    };
    for (const Case& c : {Case{1, 1, "float32"}, Case{2, 2, "int32"}, Case{3, 3, "int16"}}) {
        SCOPED_TRACE("SEG-Y format " + std::to_string(c.segyio_format));
        const std::string path = dir.file("t" + std::to_string(c.segyio_format) + ".sgy");
        // 4 traces of 50 samples: sample i of trace t is (t * 100 + i) * scale.
        const auto out =
            oracle::run_python(dir, R"(
import sys, numpy as np, segyio
fmt, kind = int(sys.argv[2]), sys.argv[3]
scale = 0.25 if kind == 'float32' else (-3 if kind == 'int32' else 7)
t = np.arange(4).reshape(4, 1); i = np.arange(50).reshape(1, 50)
data = ((t * 100 + i) * scale).astype(kind)
segyio.tools.from_array2D(sys.argv[1], data, format=fmt)
with segyio.open(sys.argv[1], ignore_geometry=True) as f:
    print(f.bin[segyio.BinField.Format], len(f.trace), f.samples.size)
)",
                                     "'" + path + "' " + std::to_string(c.segyio_format) + " " + c.numpy_type);
        if (!out) FAIL() << "segyio could not run";
        std::istringstream check(*out);
        int format_field = 0, traces = 0, samples = 0;
        check >> format_field >> traces >> samples;
        ASSERT_EQ(format_field, c.segyio_format);
        ASSERT_EQ(traces, 4);
        ASSERT_EQ(samples, 50);

        Read r;
        r.format = c.our_format;
        r.start = 3600 - 2 * 240; // the samples of trace 1 start after 3600 + 240 bytes
        r.before = 240;
        r.nsamp = 50;
        r.ntraces = 4;
        r.run(path);
        EXPECT_EQ(r.ierr, 0);
        const float scale = c.our_format == 1 ? 0.25f : (c.our_format == 2 ? -3.0f : 7.0f);
        for (int t = 1; t <= 4; ++t) {
            for (int i = 1; i <= 50; ++i) ASSERT_EQ(r.d(i, t), ((t - 1) * 100 + (i - 1)) * scale) << i << "," << t;
            const float first = ((t - 1) * 100) * scale, last = ((t - 1) * 100 + 49) * scale;
            EXPECT_EQ(r.low(t), std::min(first, last));
            EXPECT_EQ(r.high(t), std::max(first, last));
        }
    }
}

TEST(Segy, AShortFileFillsTheTracesItHoldsAndReportsThatItEnded) {
    testsupport::TempDir dir;
    std::vector<std::string> traces;
    for (int t = 1; t <= 3; ++t) traces.push_back(be32(static_cast<uint32_t>(t)) + be32(static_cast<uint32_t>(t + 10)));
    std::string file = trace_file(0, traces, 4, 0);
    for (const std::string& tail : {std::string(), std::string("BBBB") + be32(99)}) { // ends at a trace, or inside one
        SCOPED_TRACE(tail.empty() ? "ends after trace 3" : "ends inside trace 4");
        Read r;
        r.format = 2;
        r.before = 4;
        r.nsamp = 2;
        r.ntraces = 10;
        r.run(dir.write("short.bin", file + tail));
        EXPECT_EQ(r.ierr, gridfile::kSegyFileEnds);
        for (int t = 1; t <= 3; ++t) {
            EXPECT_EQ(r.d(1, t), static_cast<float>(t));
            EXPECT_EQ(r.d(2, t), static_cast<float>(t + 10));
            EXPECT_EQ(r.high(t), static_cast<float>(t + 10));
        }
        for (int t = 4; t <= 10; ++t) {
            EXPECT_EQ(r.d(1, t), kUntouched) << t;
            EXPECT_EQ(r.low(t), kUntouched) << t;
        }
    }
}

TEST(Segy, FailuresGiveTheirCodesAndSuccessLeavesIerrAsGiven) {
    testsupport::TempDir dir;
    const std::string good = dir.write("g.bin", be32(1) + be32(2) + be32(3) + be32(4));
    const std::string missing = dir.file("missing.bin");
    struct Case {
        const char* what;
        std::string path;
        int32_t format, ntraces, nsamp, start, before, gap;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"one trace, file never opened", missing, 2, 1, 2, 0, 0, 0, gridfile::kSegyTooFewAsked},
        {"one sample", good, 2, 2, 1, 0, 0, 0, gridfile::kSegyTooFewAsked},
        {"missing file", missing, 2, 2, 2, 0, 0, 0, gridfile::kSegyCannotOpen},
        {"folder", dir.path().string(), 2, 2, 2, 0, 0, 0, gridfile::kSegyCannotOpen},
        {"unknown format", good, 5, 2, 2, 0, 0, 0, gridfile::kSegyUnknownFormat},
        {"first position before the file", good, 2, 2, 2, 1, -100, 0, gridfile::kSegyPositioningFailed},
        {"gap before the file", good, 2, 2, 2, 1, 0, -1000, gridfile::kSegyPositioningFailed},
        {"success keeps IERR", good, 2, 2, 2, 0, 0, 0, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Read r;
        r.ierr = 99;
        r.format = c.format;
        r.ntraces = c.ntraces;
        r.nsamp = c.nsamp;
        r.start = c.start;
        r.before = c.before;
        r.gap = c.gap;
        r.run(c.path);
        EXPECT_EQ(r.ierr, c.expected);
    }
}

TEST(Segy, AMissingArrayIsRefusedInsteadOfWrittenThrough) {
    testsupport::TempDir dir;
    const std::string path = dir.write("g.bin", be16(1) + be16(2) + be16(3) + be16(4));
    const int32_t format = 3, integer_mode = 3, real_mode = 0, zero = 0, two = 2;
    std::vector<float> data(4), range(4);
    std::vector<int16_t> idata(4);
    int32_t ierr = 0;
    READ_SEGY_TRACES(path.data(), static_cast<int32_t>(path.size()), &format, &integer_mode, &zero, &zero, &zero, &zero,
                     &two, &two, data.data(), nullptr, range.data(), &ierr);
    EXPECT_EQ(ierr, gridfile::kSegyTooFewAsked);
    ierr = 0;
    READ_SEGY_TRACES(path.data(), static_cast<int32_t>(path.size()), &format, &real_mode, &zero, &zero, &zero, &zero,
                     &two, &two, nullptr, idata.data(), range.data(), &ierr);
    EXPECT_EQ(ierr, gridfile::kSegyTooFewAsked);
    ierr = 0;
    READ_SEGY_TRACES(path.data(), static_cast<int32_t>(path.size()), &format, &real_mode, &zero, &zero, &zero, &zero,
                     &two, &two, data.data(), idata.data(), range.data(), &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(data[3], 4.0f);
}

} // namespace
