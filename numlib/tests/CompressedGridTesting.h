#pragma once
// Compressed Geosoft grids made byte by byte for the tests: the 512-byte header
// with the compression flag in the ES word, the four compression words, the
// block offset and size tables and the blocks (zlib blocks through zlib itself,
// or any bytes the test gives), and the uncompressed grid they stand for.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "base/ByteWriter.h"
#include "numlib/gridfile/ExpandCompressedGrid.h"
#include "numlib/tests/GeosoftGridTesting.h"

namespace compressed_grid_test {

// The 8 bytes that open a block with a block header.
inline const std::string kBlockMagic("\x0F\x0E\xFF\xFE\x12\x34\x56\x78", 8);

inline std::string i32(int32_t v) {
    base::ByteWriter w;
    w.i32(v);
    return w.str();
}

inline std::string i64(int64_t v) {
    base::ByteWriter w;
    w.i64(v);
    return w.str();
}

// A block header of block type `type` (1 LZRW1, 2 zlib).
inline std::string block_header(int32_t type) { return kBlockMagic + i32(type) + i32(0); }

// A zlib block holding `rows`.
inline std::string zlib_block(const std::string& rows) {
    uLongf room = compressBound(rows.size());
    std::string out(room, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &room, reinterpret_cast<const Bytef*>(rows.data()),
                       rows.size()),
              Z_OK);
    out.resize(room);
    return block_header(gridfile::kBlockZlib) + out;
}

// A compressed grid: header (ES word: element size, then the flag 4), the four
// compression words, the tables and the blocks one after another.
struct CompressedGrid {
    int32_t es = 4;
    int32_t sf = 2;
    int32_t ne = 1;
    int32_t nv = 1;
    int32_t rows_per_block = 1;
    std::vector<std::string> blocks;

    geosoft_test::RawHeader header() const {
        geosoft_test::RawHeader h;
        h.es = es | (4 << 8);
        h.sf = sf;
        h.ne = ne;
        h.nv = nv;
        h.de = 2.5;
        h.dv = 3.5;
        h.x0 = 100.25;
        h.y0 = -7.5;
        h.zbase = 1.5;
        h.zmult = 10.0;
        h.real_stats(-3.0f, 9.0f, 1.0f, 2.0f);
        h.prcs = 77;
        return h;
    }

    std::string bytes() const {
        std::string out = geosoft_test::header_bytes(header());
        out += i32(0) + i32(2) + i32(static_cast<int32_t>(blocks.size())) + i32(rows_per_block);
        int64_t at = static_cast<int64_t>(out.size() + blocks.size() * 12);
        for (const auto& b : blocks) {
            out += i64(at);
            at += static_cast<int64_t>(b.size());
        }
        for (const auto& b : blocks) out += i32(static_cast<int32_t>(b.size()));
        for (const auto& b : blocks) out += b;
        return out;
    }

    // The uncompressed grid these blocks hold: header with ES and SF widened.
    std::string expanded(const std::string& rows) const {
        std::string out = geosoft_test::header_bytes(header());
        const std::string es_word = i32(es);
        const std::string sf_word = i32(sf);
        out.replace(0, 4, es_word);
        out.replace(4, 4, sf_word);
        return out + rows;
    }
};

} // namespace compressed_grid_test
