// LZRW1 decompression (QOR_LZRW1_DECOMPRESS), the other block decoder of
// compressed Geosoft grids: a corrupt stream is a status, the bytes written
// never pass the room given, and a decoded stream compresses and decodes back
// to itself. The room is the input's first two bytes, the stream the rest.
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "quantrel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t room = data[0] | (data[1] << 8);
    std::vector<uint8_t> dest(static_cast<size_t>(room) + 1, 0xA5);
    int32_t destlen = room;
    const int32_t sourcelen = static_cast<int32_t>(size - 2);
    int32_t status;
    {
        fuzz::MemoryBound bound(size);
        status = QOR_LZRW1_DECOMPRESS(data + 2, &sourcelen, dest.data(), &destlen);
    }
    fuzz::note("QOR_LZRW1_DECOMPRESS", status);
    fuzz::check(destlen >= 0 && destlen <= room, "QOR_LZRW1_DECOMPRESS reports more bytes than the room given");
    fuzz::check(dest[static_cast<size_t>(room)] == 0xA5, "QOR_LZRW1_DECOMPRESS wrote past the room given");
    if (status == 0 && destlen > 0) {
        std::vector<uint8_t> packed(static_cast<size_t>(destlen) + 4);
        int32_t packedlen = static_cast<int32_t>(packed.size());
        fuzz::check(QOR_LZRW1_COMPRESS(dest.data(), &destlen, packed.data(), &packedlen) == 0,
                    "a decoded stream cannot be compressed again");
        std::vector<uint8_t> again(static_cast<size_t>(destlen));
        int32_t againlen = destlen;
        fuzz::check(QOR_LZRW1_DECOMPRESS(packed.data(), &packedlen, again.data(), &againlen) == 0 &&
                        againlen == destlen && std::memcmp(again.data(), dest.data(), again.size()) == 0,
                    "LZRW1 does not decode its own stream back to the bytes compressed");
    }
    return 0;
}
