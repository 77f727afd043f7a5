// Contour-line file: record framing on write and the readers' walk.
#include "numlib/interp/ContourFile.h"

#include <cstring>

#include "base/ByteReader.h"

namespace interp {

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

template <typename T>
void append_le(std::vector<unsigned char>& out, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T)); // the library runs on little-endian hosts only
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

} // namespace

ContourFileWriter::ContourFileWriter(const std::filesystem::path& target)
    : file_(std::make_unique<base::PositionedAtomicFile>(target)) {
    buffer_.reserve(kFlushBytes + 4096);
}

ContourFileWriter::~ContourFileWriter() = default;

void ContourFileWriter::flush() {
    if (buffer_.empty()) return;
    file_->write_at(written_, buffer_.data(), buffer_.size());
    written_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
}

void ContourFileWriter::put_short_record(int32_t a, int32_t b, int32_t c, const char* text) {
    append_le<int32_t>(buffer_, kContourShortRecordBytes);
    append_le<int32_t>(buffer_, a);
    append_le<int32_t>(buffer_, b);
    append_le<int32_t>(buffer_, c);
    buffer_.insert(buffer_.end(), text, text + kContourLabelLength);
    append_le<int32_t>(buffer_, kContourShortRecordBytes);
    if (buffer_.size() >= kFlushBytes) flush();
}

void ContourFileWriter::write_header(const ContourExtent& extent) {
    put_short_record(0, 0, 0, kContourFileTag);
    append_le<int32_t>(buffer_, kContourExtentBytes);
    append_le<double>(buffer_, extent.xmin);
    append_le<double>(buffer_, extent.xmax);
    append_le<double>(buffer_, extent.ymin);
    append_le<double>(buffer_, extent.ymax);
    append_le<int32_t>(buffer_, kContourExtentBytes);
}

void ContourFileWriter::write_line(int32_t piece_count, const char* label, int32_t label_length, int32_t n,
                                   const float* x, const float* y, const float* g) {
    put_short_record(piece_count, n, label_length, label);
    const int32_t bytes = 12 * n;
    append_le<int32_t>(buffer_, bytes);
    for (int32_t i = 0; i < n; ++i) {
        append_le<float>(buffer_, x[i]);
        append_le<float>(buffer_, y[i]);
        append_le<float>(buffer_, g[i]);
        if (buffer_.size() >= kFlushBytes) flush();
    }
    append_le<int32_t>(buffer_, bytes);
}

void ContourFileWriter::write_end() { put_short_record(0, kContourEndMarker, 0, "          "); }

void ContourFileWriter::commit() {
    flush();
    file_->commit();
}

ContourFileReader::ContourFileReader(const std::filesystem::path& path) : bytes_(base::read_file_bytes(path)) {}

std::optional<ContourRecord> ContourFileReader::next() {
    if (ended_ || at_ >= bytes_.size()) return std::nullopt;
    base::ByteReader in(std::span<const std::uint8_t>(bytes_), "contour file");
    in.seek(at_);
    ContourRecord record;
    in.i32(); // leading length: the readers trust the second integer instead
    record.first = in.i32();
    record.second = in.i32();
    record.third = in.i32();
    const std::string text = in.raw(kContourLabelLength);
    std::memcpy(record.text.data(), text.data(), kContourLabelLength);
    record.trailing_length = in.i32();
    if (record.second >= 1) {
        record.kind = ContourRecord::Kind::line;
        in.i32();
        const std::size_t n = static_cast<std::size_t>(record.second);
        if (!in.can_read(12 * n + 4)) in.skip(12 * n + 4); // throws ShortRead
        record.x.resize(n);
        record.y.resize(n);
        record.g.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            record.x[i] = in.f32();
            record.y[i] = in.f32();
            record.g[i] = in.f32();
        }
        in.i32();
    } else if (record.second == 0) {
        record.kind = ContourRecord::Kind::header;
        const int32_t length = in.i32();
        if (length == kContourOldExtentBytes) {
            record.absolute_points = true;
            record.extent.xmin = in.f32();
            record.extent.xmax = in.f32();
            record.extent.ymin = in.f32();
            record.extent.ymax = in.f32();
        } else {
            record.extent.xmin = in.f64();
            record.extent.xmax = in.f64();
            record.extent.ymin = in.f64();
            record.extent.ymax = in.f64();
        }
        in.i32();
    } else {
        record.kind = ContourRecord::Kind::end;
        ended_ = true;
    }
    at_ = in.position();
    return record;
}

} // namespace interp
