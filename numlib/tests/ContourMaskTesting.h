/*
 * Builds contour files in memory as length-framed records and parses such bytes back into lines. A
 * file is a 30-byte header record and an extent record, then a 30-byte record and a point record
 * for each line, and optionally an end record. The count in a small record's second integer steers
 * the reader: zero means an extent follows, a positive number that many points, a negative one the
 * end. Writer and reader share these sizes and offsets, so a layout change must be made in both.
 */
#pragma once
// Contour files written record by record for the contour-mask tests, and their
// lines read back as the masks' readers see them.
#include <cstring>
#include <string>
#include <vector>

#include "base/ByteWriter.h"

namespace contour_test {

struct Line {
    int32_t pieces = 0;
    std::string label = "100.0     ";
    std::vector<float> xyg; // x, y, g triplets
};

inline std::string small_record(int32_t a, int32_t b, int32_t c, const std::string& text) {
    base::ByteWriter w;
    w.i32(22);
    w.i32(a);
    w.i32(b);
    w.i32(c);
    std::string t = text;
    // Pads or cuts the text to 10 bytes, so the payload is 3 * 4 + 10 = 22 and the whole record 4
    // + 22 + 4 = 30.
    t.resize(10, ' ');
    std::string out = w.str() + t;
    base::ByteWriter tail;
    tail.i32(22);
    return out + tail.str();
}

inline std::string line_bytes(const Line& l) {
    std::string out = small_record(l.pieces, static_cast<int32_t>(l.xyg.size() / 3), 5, l.label);
    base::ByteWriter w;
    // The length counts bytes, not floats: 7 points are 21 floats, so 84 stands before and after
    // them.
    w.i32(static_cast<int32_t>(l.xyg.size() * 4));
    for (float v : l.xyg) w.f32(v);
    w.i32(static_cast<int32_t>(l.xyg.size() * 4));
    return out + w.str();
}

inline std::string contour_file(const std::vector<Line>& lines, double xmin, double ymin, bool old_extent = false,
                         bool end = true) {
    std::string out = small_record(0, 0, 0, "QOR_V3.0");
    base::ByteWriter w;
    if (old_extent) {
        w.i32(16);
        for (float v : {static_cast<float>(xmin), 1000.0f, static_cast<float>(ymin), 1000.0f}) w.f32(v);
        w.i32(16);
    } else {
        w.i32(32);
        for (double v : {xmin, 1000.0, ymin, 1000.0}) w.f64(v);
        w.i32(32);
    }
    out += w.str();
    for (const Line& l : lines) out += line_bytes(l);
    if (end) out += small_record(0, -1, 0, "");
    return out;
}

// The lines of a contour file as the masks' readers see them.
inline std::vector<Line> lines_of(const std::string& bytes, bool* has_end = nullptr) {
    std::vector<Line> lines;
    std::size_t at = 0;
    const auto i32 = [&](std::size_t p) {
        int32_t v;
        std::memcpy(&v, bytes.data() + p, 4);
        return v;
    };
    if (has_end) *has_end = false;
    while (at + 30 <= bytes.size()) {
        const int32_t n = i32(at + 8);
        Line l;
        l.pieces = i32(at + 4);
        l.label = bytes.substr(at + 16, 10);
        at += 30;
        if (n == 0) {
            // Skips the extent by its own length plus the two markers, 16 + 8 or 32 + 8 bytes, so
            // both extent forms pass, also in the middle of concatenated files.
            at += static_cast<std::size_t>(i32(at)) + 8;
        } else if (n > 0) {
            for (int32_t k = 0; k < 3 * n; ++k) {
                float v;
                std::memcpy(&v, bytes.data() + at + 4 + 4 * k, 4);
                l.xyg.push_back(v);
            }
            at += 12 * static_cast<std::size_t>(n) + 8;
            lines.push_back(l);
        } else {
            if (has_end) *has_end = true;
            break;
        }
    }
    return lines;
}

// A straight line of `n` points along y = 0.5 at x = 1 .. n (offsets), g = x.
inline Line straight(int n) {
    Line l;
    // Counting from 1 makes x the point's place in the line, so the first x of a cut run tells
    // where the run began.
    for (int k = 1; k <= n; ++k) {
        l.xyg.push_back(static_cast<float>(k));
        l.xyg.push_back(0.5f);
        l.xyg.push_back(static_cast<float>(k));
    }
    return l;
}

} // namespace contour_test
