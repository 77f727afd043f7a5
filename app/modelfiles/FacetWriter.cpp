// The facet exports' output buffer.
#include "app/modelfiles/FacetWriter.h"

#include <charconv>

#include "app/scene/DrawingState.h"
#include "base/FixedDecimals.h"

namespace modelfiles {

FacetWriter& FacetWriter::fixed(double value, int decimals) {
    // Appends without a size check: text pieces gather until end_line(), so the buffer may run
    // past kFlushSize by the length of one unfinished line.
    base::append_fixed(buffer_, value, decimals);
    return *this;
}

FacetWriter& FacetWriter::fixed(float value, int decimals) {
    base::append_fixed(buffer_, value, decimals);
    return *this;
}

FacetWriter& FacetWriter::integer(std::int64_t value) {
    // The longest 64-bit value, "-9223372036854775808", takes 20 characters, so 24 always suffice
    // and the error code needs no test.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, static_cast<std::size_t>(result.ptr - digits));
    return *this;
}

void FacetWriter::bytes(const void* data, std::size_t count) {
    buffer_.append(static_cast<const char*>(data), count);
    maybe_flush();
}

void FacetWriter::zeros(std::size_t count) {
    buffer_.append(count, '\0');
    maybe_flush();
}

void FacetWriter::int32_le(std::int32_t value) {
    // Shifting the unsigned copy keeps the result defined for negative values: -2 becomes FE FF FF
    // FF.
    const auto u = static_cast<std::uint32_t>(value);
    const char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                       static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
    bytes(b, 4);
}

// For 1 the swap gives 0x01000000, which int32_le writes as 00 00 00 01.
void FacetWriter::int32_be(std::int32_t value) { int32_le(UTIL::swap_bytes_long(value)); }

void FacetWriter::doubles3(int order, double x, double y, double z) {
    UTIL::IeeeColumns columns{};
    UTIL::put_doubles_as_ieee_bytes(order, UTIL::IeeeValues{x, y, z}, columns, 1);
    for (const UTIL::IeeeImage& column : columns) bytes(column.data(), column.size());
}

void FacetWriter::flush() {
    // A stream that has failed takes nothing more; the commit reports why.
    if (!buffer_.empty() && out_) out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    // Cleared after a failed write too, so the buffer does not keep growing while an export runs
    // on over a dead stream.
    buffer_.clear();
}

// file_ is declared before writer_ in the class and so is built first; writer_ keeps a reference
// to its stream. The drawing state is saved before the body replaces it.
FacetFile::FacetFile(const std::string& path, base::AtomicStart start)
    : file_(path, start),
      writer_(file_.stream()),
      saved_number_(graphics::drawing_state().output_file_number),
      saved_stream_(graphics::drawing_state().output_file) {
    graphics::drawing_state().output_file_number = 1;
    graphics::drawing_state().output_file = &file_.stream();
}

FacetFile::~FacetFile() {
    // Restores what the constructor found, so FacetFiles that overlap must be destroyed in reverse
    // order of construction.
    graphics::drawing_state().output_file_number = saved_number_;
    graphics::drawing_state().output_file = saved_stream_;
}

void FacetFile::commit() {
    // Must come before the file's commit, or the text still in the buffer would be missing from
    // the renamed file.
    writer_.flush();
    file_.commit();
}

void commit_pair(FacetFile& first, FacetFile& second) {
    first.flush();
    second.flush();
    base::commit_together(first.file(), second.file());
}

} // namespace modelfiles
