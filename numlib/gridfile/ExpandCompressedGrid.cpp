// EXPUNCOMPGRID: the compressed Geosoft grid expander (see ExpandCompressedGrid.h).
// The input is read block by block at the offsets its table gives, every length
// checked against the file first; each block is expanded into one output buffer
// kept across blocks and written with one call, into a temporary file that is
// renamed over the output only when the last block is done.
#include "numlib/gridfile/ExpandCompressedGrid.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include <zlib.h>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/Lzrw1.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridfile {

namespace {

// The compressed grid's flag: the second byte of the ES word.
constexpr uint8_t kCompressedFlag = 4;

// The compression header after the 512-byte grid header: four int32 words.
constexpr int64_t kCompressionWordsAt = kGeosoftHeaderBytes;
constexpr int64_t kBlockCountAt = kCompressionWordsAt + 8;
constexpr int64_t kRowsPerBlockAt = kCompressionWordsAt + 12;
constexpr int64_t kBlockTablesAt = kCompressionWordsAt + 16;
constexpr int64_t kOffsetBytes = 8;
constexpr int64_t kSizeBytes = 4;

// The block header of a compressed block.
constexpr std::array<uint8_t, 8> kBlockMagic = {0x0F, 0x0E, 0xFF, 0xFE, 0x12, 0x34, 0x56, 0x78};
constexpr std::size_t kBlockTypeAt = 8;
constexpr std::size_t kBlockHeaderBytes = 16;

// LZRW1 sub-blocks.
constexpr int64_t kSubBlockHeaderBytes = 8;
constexpr int64_t kSubBlockLimit = 16384;
constexpr std::array<uint8_t, 4> kSubBlockMarker = {0xC3, 0xD2, 0xE1, 0xF0};

// The header fields after the SF word, copied unchanged, each with the status of
// a file that ends inside it.
struct HeaderField {
    int64_t end; // 0-based byte just after the field
    int32_t status;
};
constexpr std::array<HeaderField, 11> kCopiedFields = {{
    {geosoft_field::NE + 4, kExpandShortNe},
    {geosoft_field::NV + 4, -20009},
    {geosoft_field::KX + 4, -20010},
    {geosoft_field::DE + 8, -20011},
    {geosoft_field::DV + 8, -20012},
    {geosoft_field::X0 + 8, -20013},
    {geosoft_field::Y0 + 8, -20014},
    {geosoft_field::ROT + 8, -20015},
    {geosoft_field::ZBASE + 8, -20016},
    {geosoft_field::ZMULT + 8, -20017},
    {kGeosoftHeaderBytes, kExpandShortHeaderTail},
}};

// A failure that ends the expansion with its status.
struct ExpandFailure {
    int32_t status;
};

int32_t i32_at(const uint8_t* p) { return base::ByteReader::decode<int32_t>(p); }

// Bytes produced so far for the current block, in a buffer that only grows.
class OutputBuffer {
public:
    void clear() { used_ = 0; }
    // Room for `count` more bytes; the span to fill.
    std::span<uint8_t> extend(std::size_t count) {
        if (used_ + count > bytes_.size()) bytes_.resize(std::max(used_ + count, bytes_.size() * 2));
        std::span<uint8_t> room(bytes_.data() + used_, count);
        used_ += count;
        return room;
    }
    const uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return used_; }

private:
    std::vector<uint8_t> bytes_;
    std::size_t used_ = 0;
};

// Expands the LZRW1 payload of block `i` into `out`.
void expand_lzrw1(std::span<const uint8_t> payload, int32_t i, OutputBuffer& out) {
    std::size_t p = 0;
    while (p < payload.size()) {
        const std::size_t left = payload.size() - p;
        if (left < kSubBlockHeaderBytes) throw ExpandFailure{kExpandBadSubBlock - i};
        const int64_t u = i32_at(payload.data() + p);
        const int64_t c = i32_at(payload.data() + p + 4);
        if (u < 0 || u > kSubBlockLimit || c < kSubBlockHeaderBytes || c > static_cast<int64_t>(left)) {
            throw ExpandFailure{kExpandBadSubBlock - i};
        }
        const auto data = payload.subspan(p + kSubBlockHeaderBytes, static_cast<std::size_t>(c - kSubBlockHeaderBytes));
        const auto expanded = static_cast<std::size_t>(u);
        if (static_cast<int64_t>(data.size()) < u) {
            std::size_t produced = 0;
            const int32_t status = lzrw1_decompress(data, out.extend(expanded), produced);
            if (status != kLzrw1Ok || produced != expanded) throw ExpandFailure{kExpandLzrw1Failed - i};
        } else {
            if (data.size() < kSubBlockMarker.size() ||
                !std::equal(kSubBlockMarker.begin(), kSubBlockMarker.end(), data.begin())) {
                throw ExpandFailure{kExpandNoSubBlockMarker - i};
            }
            // A sub-block with room for the marker and U bytes holds its bytes
            // after the marker; a shorter one holds U bytes from the marker on.
            const std::size_t from = data.size() >= expanded + kSubBlockMarker.size() ? kSubBlockMarker.size() : 0;
            // An empty sub-block (U 0) adds nothing: no copy into what may be
            // no buffer yet.
            const auto room = out.extend(expanded);
            if (expanded > 0) std::memcpy(room.data(), data.data() + from, expanded);
        }
        p += static_cast<std::size_t>(c);
    }
}

// Expands the zlib payload of block `i`, which must give exactly `expected` bytes.
void expand_zlib(std::span<const uint8_t> payload, int64_t expected, int32_t i, OutputBuffer& out) {
    // zlib expands at most 1032 to 1: more is impossible from this payload.
    constexpr int64_t kZlibMaxRatio = 1032;
    constexpr int64_t kZlibSlack = 64;
    if (expected <= 0 || expected > static_cast<int64_t>(payload.size()) * kZlibMaxRatio + kZlibSlack) {
        throw ExpandFailure{expected <= 0 ? kExpandZlibNoRoom - i : kExpandZlibFailed - i};
    }
    std::span<uint8_t> room;
    try {
        room = out.extend(static_cast<std::size_t>(expected));
    } catch (const std::bad_alloc&) {
        throw ExpandFailure{kExpandZlibNoRoom - i};
    } catch (const std::length_error&) {
        throw ExpandFailure{kExpandZlibNoRoom - i};
    }
    uLongf produced = static_cast<uLongf>(expected);
    const int status = uncompress(room.data(), &produced, payload.data(), static_cast<uLong>(payload.size()));
    if (status != Z_OK || static_cast<int64_t>(produced) != expected) throw ExpandFailure{kExpandZlibFailed - i};
}

// Bytes of `rows` rows of `ne` elements of `element_size` bytes; -1 when any
// factor is negative or the product does not fit.
int64_t block_bytes(int64_t element_size, int64_t ne, int64_t rows) {
    if (element_size < 0 || ne < 0 || rows < 0) return -1;
    int64_t elements = 0;
    int64_t bytes = 0;
    if (__builtin_mul_overflow(ne, rows, &elements) || __builtin_mul_overflow(elements, element_size, &bytes)) {
        return -1;
    }
    return bytes;
}

int32_t expand(const std::string& input, const std::string& output) {
    std::optional<GridFileReader> in;
    try {
        in.emplace(input);
    } catch (const base::FileError&) {
        return kExpandCannotOpenInput;
    }
    std::optional<GridFileWriter> out;
    try {
        out.emplace(output);
    } catch (const base::FileError&) {
        return kExpandCannotOpenOutput;
    }
    const int64_t size = in->size();

    // The grid header: ES and SF widened from their first bytes, the rest copied.
    std::array<uint8_t, kGeosoftHeaderBytes> header{};
    const auto have = static_cast<std::size_t>(std::min<int64_t>(size, kGeosoftHeaderBytes));
    in->read_at(0, header.data(), have);
    if (size < 1) return kExpandNoSizeByte;
    if (size < 4) return kExpandNoFlagBytes;
    if (header[1] != kCompressedFlag) return kExpandNotCompressed;
    if (size < static_cast<int64_t>(geosoft_field::SF + 4)) return kExpandNoKindWord;
    for (const HeaderField& f : kCopiedFields) {
        if (size < f.end) return f.status;
    }
    const int32_t element_size = static_cast<int8_t>(header[geosoft_field::ES]);
    const int32_t element_kind = static_cast<int8_t>(header[geosoft_field::SF]);
    base::ByteWriter::encode<int32_t>(element_size, header.data() + geosoft_field::ES);
    base::ByteWriter::encode<int32_t>(element_kind, header.data() + geosoft_field::SF);
    const int64_t ne = i32_at(header.data() + geosoft_field::NE);
    const int64_t nv = i32_at(header.data() + geosoft_field::NV);

    // The compression header and the block tables.
    std::array<uint8_t, 16> words{};
    if (size < kCompressionWordsAt + 4) return kExpandShortFirstWord;
    if (size < kCompressionWordsAt + 8) return kExpandShortTypeWord;
    if (size < kBlockTablesAt) return kExpandBadBlockWords;
    in->read_at(kCompressionWordsAt, words.data(), words.size());
    const int64_t blocks = i32_at(words.data() + (kBlockCountAt - kCompressionWordsAt));
    const int64_t rows_per_block = i32_at(words.data() + (kRowsPerBlockAt - kCompressionWordsAt));
    if (blocks < 0 || (blocks > 0 && rows_per_block < 1)) return kExpandBadBlockWords;
    if (kBlockTablesAt + blocks * (kOffsetBytes + kSizeBytes) > size) return kExpandBadTables;

    std::vector<uint8_t> tables;
    try {
        tables.resize(static_cast<std::size_t>(blocks * (kOffsetBytes + kSizeBytes)));
    } catch (const std::bad_alloc&) {
        return kExpandNoTableMemory;
    }
    in->read_at(kBlockTablesAt, tables.data(), tables.size());

    try {
        out->write_at(0, header.data(), header.size());
    } catch (const base::FileError&) {
        return kExpandHeaderWriteFailed;
    }

    std::vector<uint8_t> block;
    OutputBuffer expanded;
    int64_t written = kGeosoftHeaderBytes;
    int64_t rows_left = nv;
    try {
        for (int64_t b = 0; b < blocks; ++b) {
            const auto i = static_cast<int32_t>(b + 1);
            const int64_t offset = base::ByteReader::decode<int64_t>(tables.data() + b * kOffsetBytes);
            const int64_t length = i32_at(tables.data() + blocks * kOffsetBytes + b * kSizeBytes);
            if (offset < 0 || length < 0 || offset > size || length > size - offset) {
                throw ExpandFailure{kExpandBlockUnreadable - i};
            }
            if (static_cast<std::size_t>(length) > block.size()) block.resize(static_cast<std::size_t>(length));
            in->read_at(offset, block.data(), static_cast<std::size_t>(length));
            const std::span<const uint8_t> bytes(block.data(), static_cast<std::size_t>(length));
            const int64_t rows_in_block = std::min(rows_per_block, rows_left);
            rows_left -= rows_in_block;

            expanded.clear();
            std::span<const uint8_t> result = bytes; // a stored block is written as it is
            int32_t write_status = kExpandRawWriteFailed - i;
            const bool has_header = bytes.size() >= kBlockMagic.size() &&
                                    std::equal(kBlockMagic.begin(), kBlockMagic.end(), bytes.begin());
            if (has_header) {
                if (bytes.size() < kBlockHeaderBytes) throw ExpandFailure{kExpandBadSubBlock - i};
                const int32_t type = i32_at(bytes.data() + kBlockTypeAt);
                const auto payload = bytes.subspan(kBlockHeaderBytes);
                if (type == kBlockLzrw1) {
                    expand_lzrw1(payload, i, expanded);
                    write_status = kExpandLzrw1WriteFailed - i;
                } else if (type == kBlockZlib) {
                    expand_zlib(payload, block_bytes(element_size, ne, rows_in_block), i, expanded);
                    write_status = kExpandZlibWriteFailed - i;
                }
                // Blocks of any other type are skipped (and write nothing).
                result = std::span<const uint8_t>(expanded.data(), expanded.size());
            }
            if (result.empty()) continue;
            try {
                out->write_at(written, result.data(), result.size());
            } catch (const base::FileError&) {
                throw ExpandFailure{write_status};
            }
            written += static_cast<int64_t>(result.size());
        }
    } catch (const ExpandFailure& failure) {
        return failure.status;
    } catch (const std::bad_alloc&) {
        return kExpandNoTableMemory;
    }

    try {
        out->commit();
    } catch (const base::FileError&) {
        return kExpandCannotOpenOutput;
    }
    return kExpandOk;
}

} // namespace

int32_t expand_compressed_grid(const std::string& input, const std::string& output) {
    if (input.empty() || output.empty()) return kExpandBlankName;
    return expand(input, output);
}

} // namespace gridfile

extern "C" QUANTREL_API void EXPUNCOMPGRID(const char* infile, int32_t infile_length, const char* outfile,
                                           int32_t outfile_length, int32_t* ierr) {
    const int32_t status = numlib::guarded([&] {
        return gridfile::expand_compressed_grid(numlib::fixed_text_in(infile, infile_length),
                                                numlib::fixed_text_in(outfile, outfile_length));
    });
    if (ierr) *ierr = status;
}
