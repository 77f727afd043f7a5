#pragma once
// The output buffer of the facet exports: text lines ending in CR LF, numbers in
// the fixed patterns ("0", "0.00", "0.0000" ...) with "." as decimal mark, and
// binary values in either byte order, gathered in memory and passed to the
// output stream in large pieces.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "base/FileBytes.h"
#include "common/foundation/UTIL_numeric.h"

namespace modelfiles {

class FacetWriter {
public:
    explicit FacetWriter(std::ostream& out) : out_(out) { buffer_.reserve(kFlushSize + kFlushSize / 8); }
    FacetWriter(const FacetWriter&) = delete;
    FacetWriter& operator=(const FacetWriter&) = delete;

    // ---- text ----------------------------------------------------------------
    FacetWriter& text(std::string_view s) {
        buffer_.append(s);
        return *this;
    }
    // The value in the pattern of `decimals` fixed decimals ("0.0000" for 4).
    FacetWriter& fixed(double value, int decimals);
    FacetWriter& fixed(float value, int decimals);
    // An integer in the pattern "0".
    FacetWriter& integer(std::int64_t value);
    // Ends the line (CR LF).
    void end_line() {
        buffer_ += "\r\n";
        if (buffer_.size() >= kFlushSize) flush();
    }
    void line(std::string_view s) {
        text(s);
        end_line();
    }

    // ---- binary --------------------------------------------------------------
    void bytes(const void* data, std::size_t count);
    // `count` zero bytes.
    void zeros(std::size_t count);
    // A 32-bit integer least significant byte first.
    void int32_le(std::int32_t value);
    // A 32-bit integer most significant byte first: the value with its bytes
    // reversed (UTIL::swap_bytes_long) written least significant byte first.
    void int32_be(std::int32_t value);
    // Three doubles as their 8-byte IEEE images (UTIL::put_doubles_as_ieee_bytes):
    // order 1 most significant byte first, order 2 least significant first.
    void doubles3(int order, double x, double y, double z);

    // Passes what is gathered to the stream. A failed stream is reported by the
    // commit of its file.
    void flush();

private:
    static constexpr std::size_t kFlushSize = std::size_t{1} << 20;
    void maybe_flush() {
        if (buffer_.size() >= kFlushSize) flush();
    }

    std::ostream& out_;
    std::string buffer_;
};

// One output file of a facet export: written to a temporary file beside `path`
// and renamed over it by commit(); destroyed without a commit, it leaves `path` as
// it was. While it exists it is the program's one open output file (the drawing
// state's output file number and stream), given back on destruction.
class FacetFile {
public:
    explicit FacetFile(const std::string& path, base::AtomicStart start = base::AtomicStart::empty);
    ~FacetFile();
    FacetFile(const FacetFile&) = delete;
    FacetFile& operator=(const FacetFile&) = delete;

    FacetWriter& out() { return writer_; }
    // Passes the buffered output on to the temporary file (before a commit_together).
    void flush() { writer_.flush(); }
    base::AtomicFile& file() { return file_; }
    // Flushes, syncs and renames the file over its target.
    void commit();

private:
    base::AtomicFile file_;
    FacetWriter writer_;
    std::int32_t saved_number_;
    std::ostream* saved_stream_;
};

// Commits the two files of a pair together (base::commit_together).
void commit_pair(FacetFile& first, FacetFile& second);

} // namespace modelfiles
