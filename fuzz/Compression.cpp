// The zlib pass-through QOR_UNCOMPRESS, the block decoder of compressed
// Geosoft grids: a damaged stream is a status, and the bytes written never
// pass the room given. The room is the input's first two bytes (little-endian),
// the stream the rest.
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
        status = QOR_UNCOMPRESS(dest.data(), &destlen, data + 2, &sourcelen);
    }
    fuzz::note("QOR_UNCOMPRESS", status);
    fuzz::check(destlen >= 0 && destlen <= room, "QOR_UNCOMPRESS reports more bytes than the room given");
    fuzz::check(dest[static_cast<size_t>(room)] == 0xA5, "QOR_UNCOMPRESS wrote past the room given");
    fuzz::check(status <= 0, "QOR_UNCOMPRESS returned a positive status");
    return 0;
}
