/*
 * Reads point records from a binary file in large blocks and derives from them the values and
 * frame extent that gridding needs. A reader comes from open(), which returns null on failure, and
 * owns its file until it is destroyed. next() decodes one record from the buffer and calls fill()
 * when less than a whole record is left; both work on the same begin and end marks. The extent
 * scan rewinds the reader, runs it to the end and leaves it there, so a caller that wants the
 * records afterwards must rewind again.
 */
#include "numlib/triangulation/ChannelDataFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/ByteReader.h"

namespace triangulation {

namespace {

// Records are read through a buffer of about this many bytes.
constexpr size_t kBufferBytes = size_t{1} << 20;

// Frame rotations below this many degrees are treated as none.
constexpr float kNoRotation = 0.1f;

// pi as the rotations of the library use it, and the turns in degrees.
constexpr float kPi = 3.1415925f;
constexpr float kHalfTurn = 180.0f;
constexpr float kFullTurn = 360.0f;

// Extremes before any point: single-precision 1e32 widened.
constexpr double kNoExtent = static_cast<double>(1e32f);

} // namespace

// The signed logarithm is continuous where its branches meet: 1 stays 1, 10 becomes 3.303 and -10
// becomes -3.303. Under the plain logarithm the negated test also refuses a value that is not a
// number.
bool transform_value(int32_t code, float& value) {
    if (code == kTransformLog) {
        if (!(value > 0.0f)) return false;
        value = std::log(value);
    } else if (code == kTransformSignedLog) {
        if (value > 1.0f)
            value = std::log(value) + 1.0f;
        else if (value < -1.0f)
            value = -1.0f - std::log(-value);
    }
    return true;
}

LatticeRotation lattice_rotation(float rotation_degrees) {
    LatticeRotation r;
    float angle = std::fmod(-rotation_degrees, kFullTurn);
    if (angle > kHalfTurn)
        angle -= kHalfTurn;
    else if (angle < -kHalfTurn)
        angle += kHalfTurn;
    // Written as a negation so that an angle that is not a number also returns the unrotated
    // defaults.
    if (!(std::fabs(angle) >= kNoRotation)) return r;
    r.rotated = true;
    r.angle = angle;
    const float radians = angle * kPi / kHalfTurn;
    r.sina = std::sin(radians);
    r.cosa = std::cos(radians);
    return r;
}

// Three channels with 8-byte coordinates make records of 16 + 12 = 28 bytes.
ChannelDataFile::ChannelDataFile(std::FILE* file, bool eight_byte, int32_t nchan)
    : file_(file), eight_byte_(eight_byte), nchan_(nchan),
      record_size_((eight_byte ? 16 : 8) + 4 * static_cast<size_t>(nchan)) {
    // Whole records fit the buffer however many channels a record has.
    buffer_.resize(std::max(kBufferBytes, 2 * record_size_));
}

ChannelDataFile::~ChannelDataFile() {
    if (file_) std::fclose(file_);
}

std::unique_ptr<ChannelDataFile> ChannelDataFile::open(const std::string& path, int32_t coordinate_precision,
                                                       int32_t nchan) {
    if (nchan < 1) return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    // The reader buffers for itself.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::unique_ptr<ChannelDataFile>(
        new ChannelDataFile(file, coordinate_precision == kEightByteCoordinates, nchan));
}

bool ChannelDataFile::fill() {
    if (at_end_) return false;
    // Keep the unread tail and read after it.
    const size_t tail = end_ - begin_;
    // The tail and its new place may overlap, which memmove allows.
    if (tail && begin_) std::memmove(buffer_.data(), buffer_.data() + begin_, tail);
    begin_ = 0;
    end_ = tail;
    // A read may return fewer bytes than asked for, so reading goes on until the buffer is full or
    // nothing comes. A read error ends the data just as the end of the file does.
    while (end_ < buffer_.size()) {
        const size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        if (got == 0) {
            at_end_ = true;
            break;
        }
        end_ += got;
    }
    return end_ - begin_ >= record_size_;
}

bool ChannelDataFile::next(ChannelRecord& record) {
    if (end_ - begin_ < record_size_ && !fill()) return false;
    const unsigned char* p = buffer_.data() + begin_;
    if (eight_byte_) {
        record.x = base::ByteReader::decode<double>(p);
        record.y = base::ByteReader::decode<double>(p + 8);
        p += 16;
    } else {
        record.x = base::ByteReader::decode<float>(p);
        record.y = base::ByteReader::decode<float>(p + 4);
        p += 8;
    }
    // A record passed in again keeps its storage, so a loop over the file allocates only once.
    record.channels.resize(static_cast<size_t>(nchan_));
    for (int32_t k = 0; k < nchan_; ++k)
        record.channels[static_cast<size_t>(k)] = base::ByteReader::decode<float>(p + 4 * k);
    begin_ += record_size_;
    return true;
}

void ChannelDataFile::rewind() {
    std::rewind(file_);
    begin_ = end_ = 0;
    // Without this reset fill() would refuse to read after the file had once reached its end.
    at_end_ = false;
}

bool frame_rotated(float angle) { return !(std::fabs(angle) < kNoRotation); }

int32_t minc_data_extent(ChannelDataFile& file, int32_t zchan, float dummy, int32_t vmode, float rot,
                         float sina, float cosa, double x0, double y0, double dx, double dy,
                         DataExtent& extent) {
    // Set before the channel check, so the extent is empty on a return of -1 too.
    extent.xmin = extent.ymin = kNoExtent;
    extent.xmax = extent.ymax = -kNoExtent;
    if (zchan < 1 || zchan > file.channel_count()) return -1;
    // The angle only decides whether to rotate; the turn itself uses the caller's sine and cosine,
    // which must belong to it.
    const bool rotated = frame_rotated(rot);
    file.rewind();
    ChannelRecord record;
    float value;
    while (file.next(record)) {
        if (!minc_record_value(record, zchan, dummy, vmode, value)) continue;
        const FramePoint e = frame_point(record.x, record.y, rotated, sina, cosa, x0, y0, dx, dy);
        // The running extreme comes first in each call, so a coordinate that is not a number
        // leaves it unchanged.
        extent.xmin = std::min(extent.xmin, e.x);
        extent.xmax = std::max(extent.xmax, e.x);
        extent.ymin = std::min(extent.ymin, e.y);
        extent.ymax = std::max(extent.ymax, e.y);
    }
    return 0;
}

} // namespace triangulation
