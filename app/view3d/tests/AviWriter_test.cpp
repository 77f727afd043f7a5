// The AVI writer: files of solid-coloured frames read back by ffprobe and decoded
// by ffmpeg, and writes that fail leaving no file behind.
#include "app/view3d/AviWriter.h"

#include "testsupport/OracleCommand.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

#include <QImage>

#include <sys/resource.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using view3d::AviWriter;

// A frame of one colour: rows bottom-up, blue-green-red, padded to 4 bytes.
std::vector<std::uint8_t> solid_frame(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 3;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return pixels;
}

TEST(AviWriter, FramesOfOddWidthAreReadBackByFfprobeAndFfmpeg) {
    testsupport::TempDir folder;
    const std::string path = folder.file("frames.avi");
    AviWriter avi;
    constexpr int kWidth = 37, kHeight = 21;  // rows need padding
    ASSERT_TRUE(avi.open(path, kWidth, kHeight, 10)) << avi.error();
    EXPECT_FALSE(std::filesystem::exists(path));  // only the temporary file so far
    const std::array<std::array<std::uint8_t, 3>, 3> colours{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
    for (const auto& c : colours) {
        const auto frame = solid_frame(kWidth, kHeight, c[0], c[1], c[2]);
        ASSERT_TRUE(avi.write_frame(frame.data(), frame.size())) << avi.error();
    }
    // A frame of the wrong size is refused.
    const std::vector<std::uint8_t> wrong(10, 0);
    EXPECT_FALSE(avi.write_frame(wrong.data(), wrong.size()));
    ASSERT_TRUE(avi.finish()) << avi.error();
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    const auto probe = oracle::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=codec_name,width,height,nb_frames,nb_read_frames,r_frame_rate "
                                   "-of default=noprint_wrappers=1 " + path);
    ASSERT_TRUE(probe.has_value());
    EXPECT_NE(probe->find("codec_name=rawvideo"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("width=37"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("height=21"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("nb_frames=3"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("nb_read_frames=3"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("r_frame_rate=10/1"), std::string::npos) << *probe;
    for (int i = 0; i < 3; ++i) {
        const std::string png = folder.file("frame" + std::to_string(i) + ".png");
        ASSERT_TRUE(oracle::run("ffmpeg -v error -y -i " + path + " -vf 'select=eq(n\\," + std::to_string(i) +
                                ")' -frames:v 1 " + png).has_value());
        const QImage image(QString::fromStdString(png));
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
        const QColor c = image.pixelColor(kWidth - 1, 0);
        EXPECT_EQ(c, QColor(colours[static_cast<std::size_t>(i)][0], colours[static_cast<std::size_t>(i)][1],
                            colours[static_cast<std::size_t>(i)][2])) << i;
    }
}

// Frames larger than the writer's block (so that each is cut into blocks written
// straight from the caller's memory, with the rest of a block carried over to the
// next frame), of padded rows and varied bytes: ffmpeg decodes each frame to
// exactly the pixels given.
// The stream header and the image format as the recording set-up gives them: a
// video stream of scale 1 at the frame rate, its buffer one image, its frame the
// whole view, and a 40-byte 24-bit image header without compression or palette.
TEST(AviWriter, TheStreamAndImageHeadersCarryTheRecordingsFormat) {
    testsupport::TempDir folder;
    const std::string path = folder.file("format.avi");
    AviWriter avi;
    ASSERT_TRUE(avi.open(path, 37, 21, 12)) << avi.error();
    const auto frame = solid_frame(37, 21, 10, 20, 30);
    ASSERT_TRUE(avi.write_frame(frame.data(), frame.size()));
    ASSERT_TRUE(avi.finish()) << avi.error();
    const std::string file = testsupport::TempDir::read(path);
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, file.data() + at, 4);
        return v;
    };
    const auto u16 = [&](std::size_t at) {
        std::uint16_t v = 0;
        std::memcpy(&v, file.data() + at, 2);
        return v;
    };
    const std::size_t strh = file.find("strh");
    const std::size_t strf = file.find("strf");
    ASSERT_NE(strh, std::string::npos);
    ASSERT_NE(strf, std::string::npos);
    const std::size_t h = strh + 8;
    EXPECT_EQ(file.substr(h, 4), "vids");
    EXPECT_EQ(u32(h + 8), 0u);    // flags
    EXPECT_EQ(u32(h + 16), 0u);   // initial frames
    EXPECT_EQ(u32(h + 20), 1u);   // scale
    EXPECT_EQ(u32(h + 24), 12u);  // rate: one sample each 1/12 s
    EXPECT_EQ(u32(h + 28), 0u);   // start
    EXPECT_EQ(u32(h + 32), 1u);   // length: the frames written
    EXPECT_EQ(u32(h + 36), frame.size());  // suggested buffer: one image
    EXPECT_EQ(u32(h + 44), 0u);   // sample size
    EXPECT_EQ(u16(h + 48), 0u);   // frame rectangle 0, 0, width, height
    EXPECT_EQ(u16(h + 50), 0u);
    EXPECT_EQ(u16(h + 52), 37u);
    EXPECT_EQ(u16(h + 54), 21u);
    const std::size_t f = strf + 8;
    EXPECT_EQ(u32(strf + 4), 40u);
    EXPECT_EQ(u32(f), 40u);
    EXPECT_EQ(u32(f + 4), 37u);
    EXPECT_EQ(u32(f + 8), 21u);
    EXPECT_EQ(u16(f + 12), 1u);    // planes
    EXPECT_EQ(u16(f + 14), 24u);   // bits per pixel
    EXPECT_EQ(u32(f + 16), 0u);    // no compression
    EXPECT_EQ(u32(f + 20), frame.size());
    EXPECT_EQ(u32(f + 24), 2952u);
    EXPECT_EQ(u32(f + 28), 2952u);
    EXPECT_EQ(u32(f + 32), 0u);    // no palette
    EXPECT_EQ(u32(f + 36), 0u);
}

TEST(AviWriter, FramesLargerThanAWriteBlockDecodeToTheSameBytes) {
    testsupport::TempDir folder;
    const std::string path = folder.file("big.avi");
    constexpr int kWidth = 301, kHeight = 317, kFrames = 4;
    const std::size_t row = (kWidth * 3 + 3) / 4 * 4;
    AviWriter avi;
    ASSERT_TRUE(avi.open(path, kWidth, kHeight, 25)) << avi.error();
    ASSERT_GT(avi.frame_bytes(), AviWriter::kBlockBytes);
    std::vector<std::vector<std::uint8_t>> frames;
    std::uint32_t state = 12345;
    for (int f = 0; f < kFrames; ++f) {
        std::vector<std::uint8_t> pixels(avi.frame_bytes(), 0);
        for (int y = 0; y < kHeight; ++y)
            for (std::size_t i = 0; i < static_cast<std::size_t>(kWidth) * 3; ++i) {
                state = state * 1664525u + 1013904223u;
                pixels[static_cast<std::size_t>(y) * row + i] = static_cast<std::uint8_t>(state >> 24);
            }
        ASSERT_TRUE(avi.write_frame(pixels.data(), pixels.size())) << avi.error();
        frames.push_back(std::move(pixels));
    }
    ASSERT_TRUE(avi.finish()) << avi.error();
    const std::string raw = folder.file("decoded.raw");
    ASSERT_TRUE(oracle::run("ffmpeg -v error -y -i " + path + " -f rawvideo -pix_fmt bgr24 " + raw).has_value());
    const std::string decoded = testsupport::TempDir::read(raw);
    const std::size_t out_row = static_cast<std::size_t>(kWidth) * 3;
    ASSERT_EQ(decoded.size(), out_row * kHeight * kFrames);
    for (int f = 0; f < kFrames; ++f)
        for (int y = 0; y < kHeight; ++y) {
            // ffmpeg gives rows top-down; the file holds them bottom-up.
            const char* got = decoded.data() + (static_cast<std::size_t>(f) * kHeight + y) * out_row;
            const std::uint8_t* want = frames[static_cast<std::size_t>(f)].data() +
                                       static_cast<std::size_t>(kHeight - 1 - y) * row;
            ASSERT_EQ(std::memcmp(got, want, out_row), 0) << "frame " << f << " row " << y;
        }
}

TEST(AviWriter, AFailedOrAbandonedCaptureLeavesTheOldFileUntouched) {
    testsupport::TempDir folder;
    const std::string path = folder.file("keep.avi");
    { std::ofstream(path) << "an older movie"; }
    {
        AviWriter avi;
        ASSERT_TRUE(avi.open(path, 8, 8, 25));
        const auto frame = solid_frame(8, 8, 1, 2, 3);
        ASSERT_TRUE(avi.write_frame(frame.data(), frame.size()));
    }  // destroyed unfinished
    EXPECT_EQ(testsupport::TempDir::read(path), "an older movie");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    AviWriter avi;
    EXPECT_FALSE(avi.open(folder.file("no/such/folder/x.avi"), 8, 8, 25));
    EXPECT_NE(avi.error().find("Failed to create"), std::string::npos) << avi.error();
    EXPECT_FALSE(avi.open(path, 0, 8, 25));
    EXPECT_EQ(testsupport::TempDir::read(path), "an older movie");
    // A writer that is not open (its opening refused, or its capture abandoned)
    // takes no frame and finishes nothing.
    const auto frame = solid_frame(8, 8, 1, 2, 3);
    EXPECT_FALSE(avi.write_frame(frame.data(), frame.size()));
    EXPECT_FALSE(avi.finish());
    ASSERT_TRUE(avi.open(path, 8, 8, 25));
    avi.abandon();
    EXPECT_FALSE(avi.write_frame(frame.data(), frame.size()));
    EXPECT_FALSE(avi.finish());
    EXPECT_EQ(testsupport::TempDir::read(path), "an older movie");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

// A disk that fills up (here the process's file-size limit, with its signal
// ignored) fails the write that meets it with the system's reason: the capture
// cannot be finished, the older file stays as it was and the partial file goes.
TEST(AviWriter, AFullDiskFailsTheCaptureAndKeepsTheOldFile) {
    testsupport::TempDir folder;
    const std::string path = folder.file("keep.avi");
    { std::ofstream(path) << "an older movie"; }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = true;
    bool finished = false;
    std::string error;
    {
        AviWriter avi;
        EXPECT_TRUE(avi.open(path, 64, 64, 25)) << avi.error();
        const auto frame = solid_frame(64, 64, 9, 8, 7);
        for (int i = 0; i < 30 && written; ++i) written = avi.write_frame(frame.data(), frame.size());
        finished = written && avi.finish();
        error = avi.error();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written) << "30 frames of 12 KB pass 100 KB";
    EXPECT_FALSE(finished);
    EXPECT_EQ(error.rfind("Failed to write " + path + ".part: ", 0), 0u) << error;
    EXPECT_EQ(testsupport::TempDir::read(path), "an older movie");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

// A finished file that cannot take the name asked for (a folder has it) says so and
// leaves neither its partial file nor a change to the folder.
// Frames small enough to wait in the write buffer meet a full disk only at the
// finish, when they and the index are written: the finish fails with the
// system's reason, the older file stays and the partial file goes.
TEST(AviWriter, ADiskThatFillsAtTheFinishFailsItAndKeepsTheOldFile) {
    testsupport::TempDir folder;
    const std::string path = folder.file("keep.avi");
    { std::ofstream(path) << "an older movie"; }
    bool opened = false, written = true, finished = true;
    std::string error;
    {
        testsupport::FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.active());
        AviWriter avi;
        opened = avi.open(path, 8, 8, 25);
        const auto frame = solid_frame(8, 8, 9, 8, 7);
        for (int i = 0; i < 10 && written; ++i) written = avi.write_frame(frame.data(), frame.size());
        finished = avi.finish();
        error = avi.error();
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(written) << "ten frames of 192 bytes wait in the buffer";
    EXPECT_FALSE(finished);
    EXPECT_NE(error.find("Failed to write"), std::string::npos) << error;
    EXPECT_EQ(testsupport::TempDir::read(path), "an older movie");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST(AviWriter, ANameTakenByAFolderFailsTheFinishAndLeavesNoPartialFile) {
    testsupport::TempDir folder;
    const std::string path = folder.file("taken.avi");
    std::filesystem::create_directory(path);
    std::ofstream(path + "/inside") << "kept";
    AviWriter avi;
    ASSERT_TRUE(avi.open(path, 8, 8, 25)) << avi.error();
    const auto frame = solid_frame(8, 8, 1, 2, 3);
    ASSERT_TRUE(avi.write_frame(frame.data(), frame.size()));
    EXPECT_FALSE(avi.finish());
    EXPECT_EQ(avi.error().rfind("Failed to rename " + path + ".part to " + path + ": ", 0), 0u) << avi.error();
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(testsupport::TempDir::read(path + "/inside"), "kept");
}


// The file's RIFF structure walked chunk by chunk as the format documents it:
// the RIFF size is the file's length less 8; 'hdrl' holds the main header
// (frame time, bytes a second, the index flag, the frame count, one stream, the
// buffer, width and height), then the stream list; 'movi' holds one '00db'
// chunk per frame with the frame's bytes, its size counting every chunk; and
// 'idx1' gives each frame as a key frame, at its chunk's offset from the 'movi'
// fourcc, with its size. Two layouts: a small frame with padded rows, several
// frames; a frame larger than a write block at the least frame rate, 1.
TEST(AviWriter, EveryChunkSizeOffsetAndCountOfTheFileIsTheOneItHolds) {
    struct Layout {
        int width, height, rate, frames;
    };
    for (const Layout& l : {Layout{37, 21, 10, 3}, Layout{301, 317, 1, 2}}) {
        SCOPED_TRACE(std::to_string(l.width) + " x " + std::to_string(l.height) + " at " + std::to_string(l.rate));
        testsupport::TempDir folder;
        const std::string path = folder.file("walk.avi");
        AviWriter avi;
        ASSERT_TRUE(avi.open(path, l.width, l.height, l.rate)) << avi.error();
        std::vector<std::vector<std::uint8_t>> frames;
        for (int f = 0; f < l.frames; ++f) {
            frames.push_back(solid_frame(l.width, l.height, static_cast<std::uint8_t>(40 * f), 7, 200));
            ASSERT_TRUE(avi.write_frame(frames.back().data(), frames.back().size())) << avi.error();
        }
        EXPECT_EQ(avi.frame_count(), l.frames);
        ASSERT_TRUE(avi.finish()) << avi.error();
        const std::string file = testsupport::TempDir::read(path);
        const std::uint32_t frame_size = static_cast<std::uint32_t>(frames[0].size());
        const auto u32 = [&](std::size_t at) {
            std::uint32_t v = 0;
            if (at + 4 <= file.size()) std::memcpy(&v, file.data() + at, 4);
            return v;
        };
        const auto code = [&](std::size_t at) { return at + 4 <= file.size() ? file.substr(at, 4) : std::string(); };
        ASSERT_EQ(code(0), "RIFF");
        EXPECT_EQ(u32(4), file.size() - 8);
        EXPECT_EQ(code(8), "AVI ");
        // The header list and the main header.
        ASSERT_EQ(code(12), "LIST");
        const std::uint32_t hdrl_size = u32(16);
        EXPECT_EQ(code(20), "hdrl");
        EXPECT_EQ(code(24), "avih");
        EXPECT_EQ(u32(28), 56u);
        const std::size_t avih = 32;
        EXPECT_EQ(u32(avih), static_cast<std::uint32_t>(1000000 / l.rate));
        EXPECT_EQ(u32(avih + 4), frame_size * static_cast<std::uint32_t>(l.rate));
        EXPECT_EQ(u32(avih + 12), 0x10u);  // has an index
        EXPECT_EQ(u32(avih + 16), static_cast<std::uint32_t>(l.frames));
        EXPECT_EQ(u32(avih + 20), 0u);  // initial frames
        EXPECT_EQ(u32(avih + 24), 1u);  // streams
        EXPECT_EQ(u32(avih + 28), frame_size);
        EXPECT_EQ(u32(avih + 32), static_cast<std::uint32_t>(l.width));
        EXPECT_EQ(u32(avih + 36), static_cast<std::uint32_t>(l.height));
        // The stream list fills the rest of 'hdrl': its header and its format.
        const std::size_t strl = avih + 56;
        EXPECT_EQ(code(strl), "LIST");
        EXPECT_EQ(u32(strl + 4), 4u + (8 + 56) + (8 + 40));
        EXPECT_EQ(code(strl + 8), "strl");
        EXPECT_EQ(code(strl + 12), "strh");
        EXPECT_EQ(code(strl + 12 + 8 + 56), "strf");
        EXPECT_EQ(20 + hdrl_size, strl + 8 + u32(strl + 4));
        // The frames' list, right after the header list.
        const std::size_t movi = 20 + hdrl_size;
        ASSERT_EQ(code(movi), "LIST");
        ASSERT_EQ(code(movi + 8), "movi");
        const std::size_t movi_fourcc = movi + 8;
        EXPECT_EQ(u32(movi + 4), 4u + static_cast<std::uint32_t>(l.frames) * (8 + frame_size));
        std::vector<std::size_t> chunk_at;
        std::size_t at = movi_fourcc + 4;
        for (int f = 0; f < l.frames; ++f) {
            ASSERT_EQ(code(at), "00db") << f;
            ASSERT_EQ(u32(at + 4), frame_size) << f;
            EXPECT_EQ(file.compare(at + 8, frame_size,
                                   std::string(frames[static_cast<std::size_t>(f)].begin(),
                                               frames[static_cast<std::size_t>(f)].end())),
                      0)
                << f;
            chunk_at.push_back(at);
            at += 8 + frame_size;
        }
        EXPECT_EQ(at, movi + 8 + u32(movi + 4));
        // The index, last in the file.
        ASSERT_EQ(code(at), "idx1");
        EXPECT_EQ(u32(at + 4), 16u * static_cast<std::uint32_t>(l.frames));
        for (int f = 0; f < l.frames; ++f) {
            const std::size_t entry = at + 8 + 16 * static_cast<std::size_t>(f);
            EXPECT_EQ(code(entry), "00db") << f;
            EXPECT_EQ(u32(entry + 4), 0x10u) << f;  // a key frame
            EXPECT_EQ(u32(entry + 8), chunk_at[static_cast<std::size_t>(f)] - movi_fourcc) << f;
            EXPECT_EQ(u32(entry + 12), frame_size) << f;
        }
        EXPECT_EQ(at + 8 + 16 * static_cast<std::size_t>(l.frames), file.size());
    }
}

// A frame size or rate below 1 is refused with the reason and starts no file; the
// least stream, one pixel at one frame a second, is a file ffprobe reads.
TEST(AviWriter, ASizeOrRateBelowOneIsRefusedAndTheLeastStreamIsWritten) {
    testsupport::TempDir folder;
    const std::string path = folder.file("least.avi");
    struct Bad {
        int width, height, rate;
    };
    for (const Bad& b : {Bad{0, 8, 25}, Bad{8, 0, 25}, Bad{8, 8, 0}, Bad{-3, 8, 25}, Bad{8, -1, 25}, Bad{8, 8, -25}}) {
        AviWriter avi;
        EXPECT_FALSE(avi.open(path, b.width, b.height, b.rate)) << b.width << " " << b.height << " " << b.rate;
        EXPECT_EQ(avi.error(), "The frame size or rate is not valid");
        EXPECT_FALSE(avi.is_open());
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
    AviWriter avi;
    ASSERT_TRUE(avi.open(path, 1, 1, 1)) << avi.error();
    EXPECT_EQ(avi.frame_bytes(), 4u);  // one pixel's row padded to 4 bytes
    const auto frame = solid_frame(1, 1, 255, 255, 0);
    ASSERT_TRUE(avi.write_frame(frame.data(), frame.size())) << avi.error();
    ASSERT_TRUE(avi.finish()) << avi.error();
    const auto probe = oracle::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=width,height,r_frame_rate,nb_read_frames -of default=noprint_wrappers=1 " +
                                   path);
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(*probe, "width=1\nheight=1\nr_frame_rate=1/1\nnb_read_frames=1\n");
}

// A file whose headers cannot be written back once the frames are in (here a
// pipe, which has no positions to write at) is a failed capture with the
// system's reason, not a file with its counts missing; nothing is left behind.
TEST(AviWriter, HeadersThatCannotBeWrittenBackFailTheFinish) {
    testsupport::TempDir folder;
    const std::string path = folder.file("piped.avi");
    ASSERT_EQ(mkfifo((path + ".part").c_str(), 0600), 0);
    std::size_t drained = 0;
    std::thread reader([&] {
        const int fd = ::open((path + ".part").c_str(), O_RDONLY);
        if (fd < 0) return;
        char chunk[65536];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) drained += static_cast<std::size_t>(n);
        ::close(fd);
    });
    bool finished = true;
    std::string error;
    {
        AviWriter avi;
        const bool opened = avi.open(path, 8, 8, 25);
        EXPECT_TRUE(opened) << avi.error();
        const auto frame = solid_frame(8, 8, 1, 2, 3);
        if (opened) {
            EXPECT_TRUE(avi.write_frame(frame.data(), frame.size())) << avi.error();
        } else {
            ::close(::open((path + ".part").c_str(), O_WRONLY | O_NONBLOCK));  // lets the reader go
        }
        finished = avi.finish();
        error = avi.error();
    }
    reader.join();
    EXPECT_FALSE(finished);
    EXPECT_EQ(error.rfind("Failed to write " + path + ".part: ", 0), 0u) << error;
    EXPECT_GT(drained, 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}
} // namespace

namespace {

// The RIFF sizes reach 4 GB: a frame that would carry the file (and its index)
// past the limit is refused, the writer says it is full, and the file finished
// with the frames it has is complete and readable. The limit is lowered so that a
// few frames reach it; the rule is the one the 4 GB limit follows.
TEST(AviWriter, AFileAtItsSizeLimitRefusesTheNextFrameAndFinishesReadable) {
    testsupport::TempDir folder;
    const std::string path = folder.file("full.avi");
    AviWriter avi;
    constexpr int kWidth = 16, kHeight = 8;
    ASSERT_TRUE(avi.open(path, kWidth, kHeight, 25)) << avi.error();
    const auto frame = solid_frame(kWidth, kHeight, 200, 100, 50);
    // The headers (the 'movi' list opened) and room for four frames and their index.
    constexpr std::uint64_t kHeaders = 224;
    const std::uint64_t per_frame = 8 + frame.size() + 16;
    avi.set_size_limit(kHeaders + 8 + 4 * per_frame);
    int written = 0;
    while (avi.write_frame(frame.data(), frame.size())) ++written;
    EXPECT_EQ(written, 4);
    EXPECT_TRUE(avi.full());
    EXPECT_EQ(avi.error(), "The AVI file has reached the 4 GB limit of its format");
    ASSERT_TRUE(avi.finish()) << avi.error();
    EXPECT_LE(std::filesystem::file_size(path), kHeaders + 8 + 4 * per_frame);
    const auto probe = oracle::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=nb_frames,nb_read_frames -of default=noprint_wrappers=1 " + path);
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(*probe, "nb_frames=4\nnb_read_frames=4\n");
    // A limit one byte short of the fourth frame's room takes three frames.
    {
        AviWriter shorter;
        ASSERT_TRUE(shorter.open(folder.file("short.avi"), kWidth, kHeight, 25)) << shorter.error();
        shorter.set_size_limit(kHeaders + 8 + 4 * per_frame - 1);
        int taken = 0;
        while (shorter.write_frame(frame.data(), frame.size())) ++taken;
        EXPECT_EQ(taken, 3);
        EXPECT_TRUE(shorter.full());
        shorter.abandon();
    }
    // The default limit is the reach of the 32-bit sizes.
    EXPECT_EQ(AviWriter::kMostFileBytes, 0xFFFFFFFFull);
}

} // namespace
