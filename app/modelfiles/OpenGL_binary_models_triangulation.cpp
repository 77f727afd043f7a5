// The 00T and BT2 binary triangulation exports.
#include "app/modelfiles/OpenGL_binary_models_triangulation.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "app/modelfiles/FacetWriter.h"
#include "base/Cp1252.h"
#include "common/foundation/Module_QORVBUtils.h"

namespace OpenGL_binary_models {

namespace {

using modelfiles::FacetFile;
using modelfiles::FacetWriter;

constexpr int k00tTextField = 24;
constexpr int k00tZeroInts = 5;
constexpr int k00tBigEndian = 1;    // byte order of put_doubles_as_ieee_bytes
constexpr int kBt2LittleEndian = 2;

constexpr const char* kBt2Banner = "GEMCOM SOFTWARE INTERNATIONAL. FILE CREATED ";
// The banner fills its field exactly: 44 characters of text, 8 of date, 4 for " AT ", 8 of time
// and 66 zeros make 130. A change to the text must be balanced in the zeros, or field() will cut
// or pad it.
constexpr int kBt2BannerField = 130;
constexpr int kBt2BannerZeros = 66;
constexpr int kBt2GapAfterBox = 78;
constexpr int kBt2NameCharacters = 6;
constexpr int kBt2NameZeros = 16;
constexpr int kBt2NameField = 22;
constexpr int kBt2ZerosBeforeFlag = 98;
constexpr int kBt2ZerosAfterFlag = 146;
constexpr int kBt2TailZeros = 16;
constexpr std::array<char, 4> kBt2FaceMark = {'P', '2', 3, 'x'};

// The text cut to `width` bytes or padded on the right with blanks.
std::string field(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// The remainder matters for tm_year, which counts from 1900: 124 becomes "24".
std::string two_digits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

std::string date_mm_dd_yy(const std::tm& t) {
    // tm_mon runs from 0 to 11, hence the + 1.
    return two_digits(t.tm_mon + 1) + "/" + two_digits(t.tm_mday) + "/" + two_digits(t.tm_year);
}
std::string date_yy_mm_dd(const std::tm& t) {
    return two_digits(t.tm_year) + "/" + two_digits(t.tm_mon + 1) + "/" + two_digits(t.tm_mday);
}
std::string time_hh_mm_ss(const std::tm& t) {
    return two_digits(t.tm_hour) + ":" + two_digits(t.tm_min) + ":" + two_digits(t.tm_sec);
}

// The file name of the path (no folder) in the ANSI code page.
std::string stored_file_name(const std::string& path) {
    return base::utf8_to_cp1252(Module_QORVBUtils::file_name_of_path(path));
}

// An axis-aligned bounding box. start must come before take: the zeros of a new box would
// otherwise count as a point and stretch it to the origin.
struct Box {
    std::array<double, 3> min{};
    std::array<double, 3> max{};

    void start(double x, double y, double z) {
        min = {x, y, z};
        max = min;
    }
    void take(double x, double y, double z) {
        const std::array<double, 3> p = {x, y, z};
        for (std::size_t a = 0; a < 3; ++a) {
            // One point cannot pass both ends of an axis, since start makes min equal to max and
            // take only moves them apart.
            if (p[a] < min[a])
                min[a] = p[a];
            else if (p[a] > max[a])
                max[a] = p[a];
        }
    }
};

void put_box(FacetWriter& out, const Box& box) {
    out.doubles3(kBt2LittleEndian, box.min[0], box.min[1], box.min[2]);
    out.doubles3(kBt2LittleEndian, box.max[0], box.max[1], box.max[2]);
}

// Open addressing over undirected edges: the edge's number in order of first use.
class EdgeIndex {
public:
    // The table never grows, so `expected` fixes its size: the smallest power of two, from 16 up,
    // that is at least twice as large. For 10 edges it has 32 slots, bits is 5 and shift_ 59,
    // which leaves the top 5 bits of the product as a slot from 0 to 31.
    explicit EdgeIndex(std::size_t expected) {
        std::size_t size = 16;
        int bits = 4;
        while (size < 2 * expected) {
            size *= 2;
            ++bits;
        }
        keys_.assign(size, kEmpty);
        values_.assign(size, 0);
        mask_ = size - 1;
        shift_ = 64 - bits;
    }
    // The number of the edge between a and b; `fresh` tells whether it is new.
    std::int32_t find_or_add(std::uint32_t a, std::uint32_t b, std::int32_t next, bool& fresh) {
        // The smaller end goes into the high half, so 2 to 5 and 5 to 2 share one key. Vertex
        // numbers of 0 or more never give kEmpty, which has all bits set.
        const std::uint64_t key = a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
        // Fibonacci hashing: the top bits of the product.
        std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
        // Ends at the key or at a free slot, so the table must never be full.
        for (;;) {
            if (keys_[slot] == key) {
                fresh = false;
                return values_[slot];
            }
            if (keys_[slot] == kEmpty) {
                keys_[slot] = key;
                values_[slot] = next;
                fresh = true;
                return next;
            }
            // The size is a power of two, so the mask wraps the last slot round to the first.
            slot = (slot + 1) & mask_;
        }
    }

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    std::vector<std::uint64_t> keys_;
    std::vector<std::int32_t> values_;
    std::size_t mask_ = 0;
    int shift_ = 60;
};

} // namespace

// Lists three corners per triangle, still counted from 0, in face order. A four-corner face 0, 1,
// 2, 3 becomes 0, 1, 2 and 0, 2, 3, so both halves use the diagonal, in opposite directions.
std::vector<std::int32_t> body_triangles(const FacetExport& body) {
    std::vector<std::int32_t> triangles;
    triangles.reserve(3 * static_cast<std::size_t>(body.triangle_count()));
    for (std::int32_t f = 1; f <= body.face_count; ++f) {
        const std::int32_t a = body.corner(1, f), b = body.corner(2, f), c = body.corner(3, f);
        triangles.insert(triangles.end(), {a, b, c});
        if (body.corners == 4) triangles.insert(triangles.end(), {a, c, body.corner(4, f)});
    }
    return triangles;
}

// Triangles 0, 1, 2 and 0, 2, 3 use the edges 0-1, 1-2, 2-0, 2-3 and 3-0 in that order. Sorted by
// second end, then first, they become 2-0, 3-0, 0-1, 1-2, 2-3. The positions are then 2, 3, 0 and
// 0, 4, 1, and the one reversed entry is the first edge of the second triangle, which runs 0 to 2.
Bt2Edges bt2_edge_list(const std::vector<std::int32_t>& triangles) {
    // Every edge once in the direction of its first use (a hash of undirected
    // edges), then ordered by the 64-bit key second end x 2^32 + first end.
    const std::size_t triangle_edges = triangles.size();
    Bt2Edges result;
    std::vector<std::int32_t> edge_of(triangle_edges);
    std::vector<std::int32_t> first_use;  // ends in the direction of first use
    first_use.reserve(triangle_edges + 6);  // a closed surface has 1.5 edges per triangle
    // Enough even when no edge is shared: for n triangle edges the table has at least n + 1 slots,
    // so one stays free and the search ends.
    EdgeIndex index(triangle_edges / 2 + 1);
    for (std::size_t t = 0; t < triangle_edges; t += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
            const auto a = static_cast<std::uint32_t>(triangles[t + k]);
            // The remainder closes the triangle: its third edge runs from the last corner back to
            // the first.
            const auto b = static_cast<std::uint32_t>(triangles[t + (k + 1) % 3]);
            bool fresh = false;
            // The number offered is the pair's index in first_use if the edge is new, so the
            // insertion below must follow at once to keep the two in step.
            const std::int32_t number = index.find_or_add(a, b, static_cast<std::int32_t>(first_use.size() / 2), fresh);
            if (fresh) first_use.insert(first_use.end(), {static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)});
            edge_of[t + k] = number;
        }
    }
    const std::size_t edges = first_use.size() / 2;
    std::vector<std::pair<std::uint64_t, std::int32_t>> order(edges);
    for (std::size_t e = 0; e < edges; ++e)
        order[e] = {(std::uint64_t(std::uint32_t(first_use[2 * e + 1])) << 32) | std::uint32_t(first_use[2 * e]),
                    static_cast<std::int32_t>(e)};
    std::sort(order.begin(), order.end());
    std::vector<std::int32_t> position_of(edges);
    result.ends.resize(2 * edges);
    for (std::size_t p = 0; p < edges; ++p) {
        const auto e = static_cast<std::size_t>(order[p].second);
        // Inverts the sort: from an edge's number by first use to its place in the sorted list,
        // which is what the triangles refer to.
        position_of[e] = static_cast<std::int32_t>(p);
        result.ends[2 * p] = first_use[2 * e];
        result.ends[2 * p + 1] = first_use[2 * e + 1];
    }
    result.positions.resize(triangle_edges);
    result.reversed.resize(triangle_edges);
    for (std::size_t t = 0; t < triangle_edges; t += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
            const auto e = static_cast<std::size_t>(edge_of[t + k]);
            result.positions[t + k] = position_of[e];
            // Comparing the start is enough, because the lookup has already matched both ends.
            result.reversed[t + k] = first_use[2 * e] == triangles[t + k] ? 0 : 1;
        }
    }
    return result;
}

// Everything numeric is big-endian. Three texts of 24 bytes and twelve integers, the two counts
// each followed by five zeros, make 120 bytes before the vertices.
void write_00t(const FacetExport& body) {
    const std::vector<std::int32_t> triangles = body_triangles(body);
    const std::tm now = export_clock_now();
    FacetFile file(body.path);
    FacetWriter& out = file.out();
    // The underscore takes one byte of the field, so at most 23 bytes of the file name are kept.
    out.text(field("_" + stored_file_name(body.path), k00tTextField));
    out.text(field(date_mm_dd_yy(now), k00tTextField));
    out.text(field(time_hh_mm_ss(now), k00tTextField));
    out.int32_be(body.vertex_count);
    for (int i = 0; i < k00tZeroInts; ++i) out.int32_be(0);
    out.int32_be(static_cast<std::int32_t>(triangles.size() / 3));
    for (int i = 0; i < k00tZeroInts; ++i) out.int32_be(0);
    for (std::int32_t v = 1; v <= body.vertex_count; ++v)
        out.doubles3(k00tBigEndian, body.vertex(0, v), body.vertex(1, v), body.vertex(2, v));
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        // A triangle takes six integers: its vertex numbers, counted from 1 here, and three zeros.
        for (std::size_t k = 0; k < 3; ++k) out.int32_be(triangles[t + k] + 1);
        for (int k = 0; k < 3; ++k) out.int32_be(0);
    }
    file.commit();
}

// Works out the box, triangles and edges before the file is opened, since the header already holds
// the edge and block counts. Faces refer to sorted edges instead of vertices, and are grouped in
// blocks that each begin with their own bounding box.
void write_bt2(const FacetExport& body) {
    // The box starts from vertex 1, so at least one vertex with its three coordinates has to
    // exist.
    if (body.vertices.size() < 3)
        throw std::runtime_error("the body has no vertex to take the bounding box from");
    Box box;
    box.start(body.vertex(0, 1), body.vertex(1, 1), body.vertex(2, 1));
    for (std::int32_t v = 1; v <= body.vertex_count; ++v) box.take(body.vertex(0, v), body.vertex(1, v), body.vertex(2, v));
    const std::vector<std::int32_t> triangles = body_triangles(body);
    const Bt2Edges edges = bt2_edge_list(triangles);
    const auto triangle_count = static_cast<std::int32_t>(triangles.size() / 3);
    // Rounds up, so a remainder gets a last, shorter block. No triangles give no blocks, and the
    // block loop then never reads a first corner that does not exist.
    const std::int32_t blocks = (triangle_count + kBt2FacesPerBlock - 1) / kBt2FacesPerBlock;
    // Read once, so the date in the banner and the one after the name agree even if midnight
    // passes during the export.
    const std::tm now = export_clock_now();

    FacetFile file(body.path);
    FacetWriter& out = file.out();
    const std::string banner = kBt2Banner + date_yy_mm_dd(now) + " AT " + time_hh_mm_ss(now) +
                               std::string(static_cast<std::size_t>(kBt2BannerZeros), '\0');
    out.text(field(banner, kBt2BannerField));
    put_box(out, box);
    out.zeros(kBt2GapAfterBox);
    // Cut after the conversion to the ANSI code page, where one byte is one character, so no
    // character is split.
    const std::string name = stored_file_name(body.path).substr(0, kBt2NameCharacters);
    // A name of 6 bytes and 16 zeros fill the 22 bytes. A shorter one, of 3 bytes, gives 19, and
    // field() adds 3 blanks after the zeros.
    out.text(field(name + std::string(static_cast<std::size_t>(kBt2NameZeros), '\0'), kBt2NameField));
    out.text(date_yy_mm_dd(now));
    out.zeros(1);
    put_box(out, box);
    out.zeros(kBt2ZerosBeforeFlag);
    const char one = 1;
    out.bytes(&one, 1);
    out.zeros(kBt2ZerosAfterFlag);
    for (const std::int32_t value : {body.vertex_count, 0, static_cast<std::int32_t>(edges.ends.size() / 2), 0, blocks, 0})
        out.int32_le(value);
    out.zeros(kBt2TailZeros);

    for (std::int32_t v = 1; v <= body.vertex_count; ++v)
        out.doubles3(kBt2LittleEndian, body.vertex(0, v), body.vertex(1, v), body.vertex(2, v));
    // The ends go out counted from 0, unlike the vertex numbers of write_00t.
    for (const std::int32_t end : edges.ends) out.int32_le(end);

    for (std::int32_t b = 0; b < blocks; ++b) {
        const std::int32_t first = b * kBt2FacesPerBlock;
        const std::int32_t last = std::min(first + kBt2FacesPerBlock, triangle_count);
        Box block;
        const auto corner = [&](std::int32_t t, int k, int axis) {
            // The list counts vertices from 0 and body.vertex from 1, hence the + 1.
            return body.vertex(axis, triangles[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(k)] + 1);
        };
        // Starts from a corner of this block, so that the box encloses the block's own triangles
        // and nothing more.
        block.start(corner(first, 0, 0), corner(first, 0, 1), corner(first, 0, 2));
        for (std::int32_t t = first; t < last; ++t)
            for (int k = 0; k < 3; ++k) block.take(corner(t, k, 0), corner(t, k, 1), corner(t, k, 2));
        put_box(out, block);
        out.int32_le(last - first);
        out.int32_le(0);
        for (std::int32_t t = first; t < last; ++t) {
            std::uint8_t flags = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                const std::size_t e = 3 * static_cast<std::size_t>(t) + k;
                out.int32_le(edges.positions[e]);
                // Bit k is set when the triangle runs along its edge k against the stored
                // direction: the first and third edges reversed give 1 + 4 = 5.
                if (edges.reversed[e] != 0) flags = static_cast<std::uint8_t>(flags | (1u << k));
            }
            out.bytes(kBt2FaceMark.data(), kBt2FaceMark.size());
            out.bytes(&flags, 1);
        }
    }
    // Comes last, so an exception while writing leaves the function before the file is committed.
    file.commit();
}

} // namespace OpenGL_binary_models
