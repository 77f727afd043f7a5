#pragma once
// OpenGL_display_list, the record stream of a new item. Every builder writes an
// item's records through the scratch item (slot 0): init_item_graphics and
// init_item_lighting on the target, start_item_records with the item's kind code,
// any number of appends, then finish_item_records(target, 2), which moves the
// stream into the target and ends it with the code 0. The item is compiled when it
// is next drawn.
#include <cstdint>

namespace OpenGL_display_list {

// Starts a new stream in the scratch item: its buffer keeps at least 65536 bytes
// (a larger buffer from an earlier build is kept), the code goes to position 1 and
// the stream's length becomes 2.
void start_item_records(std::int16_t code);
// Moves the scratch stream into item `target` with `extra` more bytes (every caller
// passes 2, written as the closing code 0). A stream holding only its kind code
// leaves the target without geometry. Does nothing while OpenGL is not ready.
void finish_item_records(std::int32_t target, std::int32_t extra);

} // namespace OpenGL_display_list
