// Line pieces of one contour level: see ContourPieces.h.
#include "numlib/interp/ContourPieces.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace interp {

void ContourLineSink::begin_level(const char* label10) {
    std::memcpy(label_, label10, kContourLabelLength);
    label_length_ = 0;
    for (int32_t i = kContourLabelLength; i >= 1; --i)
        if (label_[i - 1] != ' ') {
            label_length_ = i;
            break;
        }
    piece_count_ = 0;
    stored_x_.clear();
    stored_y_.clear();
    stored_g_.clear();
    piece_offset_.clear();
    piece_size_.clear();
    key_.clear();
    key_order_.clear();
    smallest_key_ = 0;
    clear_piece();
}

void ContourLineSink::clear_piece() {
    piece_x_.clear();
    piece_y_.clear();
    piece_g_.clear();
}

void ContourLineSink::add_point(float x, float y, float g) {
    piece_x_.push_back(x);
    piece_y_.push_back(y);
    piece_g_.push_back(g);
}

void ContourLineSink::set_piece_aside(int64_t start_key, int64_t end_key) {
    piece_offset_.push_back(static_cast<int64_t>(stored_x_.size()));
    piece_size_.push_back(piece_points());
    stored_x_.insert(stored_x_.end(), piece_x_.begin(), piece_x_.end());
    stored_y_.insert(stored_y_.end(), piece_y_.begin(), piece_y_.end());
    stored_g_.insert(stored_g_.end(), piece_g_.begin(), piece_g_.end());
    ++piece_count_;
    for (const int64_t key : {start_key, end_key}) {
        const int64_t added = static_cast<int64_t>(key_.size()) + 1;
        // An entry whose key is at most the first key of the index goes in front
        // of it (negative order, the later the further front); any other after
        // the entries of equal key (positive order, the later the further back).
        const bool in_front = key_.empty() || key <= smallest_key_;
        if (key_.empty() || key < smallest_key_) smallest_key_ = key;
        key_.push_back(key);
        key_order_.push_back(in_front ? -added : added);
    }
}

void ContourLineSink::write_piece_as_line() {
    write_line(piece_points(), piece_x_.data(), piece_y_.data(), piece_g_.data());
}

void ContourLineSink::write_line(int32_t n, float* x, float* y, float* g) {
    if (label_length_ == 0) return;
    if (n < 1) return;
    const bool open = x[0] != x[n - 1] || y[0] != y[n - 1];
    if (n < 5 && !open) return;
    if (n >= 2) g[0] = g[1];
    writer_.write_line(piece_count_, label_, label_length_, n, x, y, g);
}

void ContourLineSink::chain_and_write() {
    const int64_t entries = static_cast<int64_t>(key_.size());
    if (entries == 0) return;
    // The sorted index (entry numbers, 1-based) and its inverse.
    std::vector<int64_t> index(static_cast<std::size_t>(entries));
    std::iota(index.begin(), index.end(), int64_t{1});
    std::sort(index.begin(), index.end(), [&](int64_t a, int64_t b) {
        const int64_t ka = key_[a - 1], kb = key_[b - 1];
        if (ka != kb) return ka < kb;
        return key_order_[a - 1] < key_order_[b - 1];
    });
    std::vector<int64_t> position(static_cast<std::size_t>(entries) + 1);
    for (int64_t i = 0; i < entries; ++i) position[index[i]] = i;
    std::vector<char> used(static_cast<std::size_t>(entries) + 1, 0);

    struct Step {
        int64_t piece;
        bool forward;
    };
    std::vector<Step> chain;
    for (int64_t i = 0; i < entries; ++i) {
        int64_t entry = index[i];
        if (used[entry]) continue;
        chain.clear();
        for (;;) {
            const int64_t piece = (entry + 1) / 2;
            const bool forward = entry % 2 == 1;
            used[2 * piece - 1] = used[2 * piece] = 1;
            chain.push_back({piece, forward});
            // The entry holding the key the chain goes on from.
            const int64_t far = forward ? 2 * piece : 2 * piece - 1;
            const int64_t key = key_[far - 1];
            if (key == 0) break;
            const int64_t at = position[far];
            int64_t next = 0;
            if (at > 0 && key_[index[at - 1] - 1] == key)
                next = index[at - 1];
            else if (at + 1 < entries && key_[index[at + 1] - 1] == key)
                next = index[at + 1];
            if (next == 0 || used[next]) break;
            entry = next;
        }
        // Assemble the chain's points in travel order.
        line_x_.clear();
        line_y_.clear();
        line_g_.clear();
        for (std::size_t s = 0; s < chain.size(); ++s) {
            const int64_t offset = piece_offset_[chain[s].piece - 1];
            const int32_t n = piece_size_[chain[s].piece - 1];
            const float* px = stored_x_.data() + offset;
            const float* py = stored_y_.data() + offset;
            const float* pg = stored_g_.data() + offset;
            const int32_t first = s == 0 ? 0 : 1; // the joint point is kept once
            for (int32_t j = first; j < n; ++j) {
                if (chain[s].forward) {
                    line_x_.push_back(px[j]);
                    line_y_.push_back(py[j]);
                    line_g_.push_back(pg[j]);
                } else {
                    // Backwards: point n-1-j; the steepness of the segment arriving
                    // at it is that of the segment that left it as traced.
                    const int32_t k = n - 1 - j;
                    line_x_.push_back(px[k]);
                    line_y_.push_back(py[k]);
                    line_g_.push_back(j == 0 ? 0.0f : pg[k + 1]);
                }
            }
        }
        write_line(static_cast<int32_t>(line_x_.size()), line_x_.data(), line_y_.data(), line_g_.data());
    }
}

} // namespace interp
