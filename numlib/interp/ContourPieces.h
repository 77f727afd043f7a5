#pragma once
// Line pieces of one contour level, their joining and the line output.
//
// Level tracing hands over pieces that each lie inside one row of grid cells.
// A piece that starts and ends on the boundary of the valid area (both end keys
// 0) is a whole line and is written at once. Any other piece ends on a
// horizontal grid edge, named by its edge key, that exactly one other piece
// shares; such pieces are set aside, and when the level is finished they are
// chained through their shared keys into whole lines:
//   - the key entries (start key of piece p as entry 2p-1, end key as entry 2p)
//     are walked in ascending key order; among equal keys, an entry whose key
//     was at most the smallest key present when it was added stands in front
//     (so key-0 entries run in reverse order of adding), the others after them
//     in order of adding;
//   - an unused entry starts a chain: its piece is taken as traced from a start
//     entry, backwards from an end entry, and the chain goes on through the
//     piece sharing the far key until a key 0 (open end) or a used piece (back
//     at the start of a closed line);
//   - a piece taken backwards keeps each steepness value with its segment, so
//     it moves to the segment's other end; the joint point is kept once.
// Lines of at most 4 points that close on themselves, and single points, are
// left out; the first point of a written line takes the steepness of the second.
//
// The pieces of a level are kept in memory (one level's lines at most) and the
// key order is found by one sort at the end of the level, which gives the same
// order as keeping the index sorted while adding.
#include <cstdint>
#include <vector>

#include "numlib/interp/ContourFile.h"

namespace interp {

// Writes lines with the level's label; counts the pieces set aside in the level.
class ContourLineSink {
public:
    explicit ContourLineSink(ContourFileWriter& writer) : writer_(writer) {}

    // Starts a new level: no piece set aside, no key.
    void begin_level(const char* label10);
    int32_t piece_count() const { return piece_count_; }

    // The piece being traced (the point buffer's one line).
    void clear_piece();
    void add_point(float x, float y, float g);
    int32_t piece_points() const { return static_cast<int32_t>(piece_x_.size()); }

    // Sets the traced piece aside with its two end keys.
    void set_piece_aside(int64_t start_key, int64_t end_key);
    // Writes the traced piece as a whole line now.
    void write_piece_as_line();
    // Joins the pieces set aside in this level and writes the lines.
    void chain_and_write();

    // Writes one line of n points when it is long enough or open, with g of the
    // first point replaced by that of the second. The points are changed in place.
    void write_line(int32_t n, float* x, float* y, float* g);

private:
    ContourFileWriter& writer_;
    char label_[kContourLabelLength] = {};
    int32_t label_length_ = 0;
    int32_t piece_count_ = 0;

    std::vector<float> piece_x_, piece_y_, piece_g_;

    // Pieces set aside: their points one after another.
    std::vector<float> stored_x_, stored_y_, stored_g_;
    std::vector<int64_t> piece_offset_; // first point of piece p at piece_offset_[p - 1]
    std::vector<int32_t> piece_size_;
    // Key entries, entry e (1-based) at e - 1.
    std::vector<int64_t> key_;
    std::vector<int64_t> key_order_; // tie order among equal keys (see above)
    int64_t smallest_key_ = 0;

    std::vector<float> line_x_, line_y_, line_g_;
};

} // namespace interp
