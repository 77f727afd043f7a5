// The STR/TIN and STR/DTM file pairs.
#include "app/modelfiles/OpenGL_binary_models_terrain.h"

#include <cmath>

#include "app/modelfiles/FacetWriter.h"
#include "base/Cp1252.h"
#include "common/foundation/Module_QORVBUtils.h"

namespace OpenGL_binary_models {

namespace {

using modelfiles::FacetFile;
using modelfiles::FacetWriter;

constexpr int kPointDecimals = 4;
constexpr int kStringDecimals = 3;
// A vertex within this distance of 0 on every axis is written as the null record.
constexpr double kNullVertexLimit = 0.001;

} // namespace

// Joins the parts with no separator of its own between folder and name; the extension is passed
// without its dot.
std::string pair_path(const std::string& path, const std::string& extension) {
    return Module_QORVBUtils::folder_of_path(path) + Module_QORVBUtils::file_base_name(path) + "." + extension;
}

// Writes the faces first and the vertices second, each to its own file, and commits the two
// together at the end. Corners are held from 0 while the vertex lines are numbered from 1, hence
// the + 1, done in 64 bits so that it cannot overflow.
void write_str_tin(const FacetExport& body) {
    FacetFile triangles(pair_path(body.path, "tin"));
    FacetWriter& tin = triangles.out();
    for (std::int32_t f = 1; f <= body.face_count; ++f) {
        const std::int64_t a = std::int64_t{body.corner(1, f)} + 1, c = std::int64_t{body.corner(3, f)} + 1;
        tin.integer(f).text(", ").integer(a).text(", ").integer(std::int64_t{body.corner(2, f)} + 1);
        tin.text(", ").integer(c).end_line();
        // The second half repeats the face number f and shares the diagonal from corner 1 to
        // corner 3. Corners 0, 1, 2, 3 of face 7 give "7, 1, 2, 3" and "7, 1, 3, 4".
        if (body.corners == 4) {
            tin.integer(f).text(", ").integer(a).text(", ").integer(c);
            tin.text(", ").integer(std::int64_t{body.corner(4, f)} + 1).end_line();
        }
    }
    FacetFile points(body.path);
    FacetWriter& out = points.out();
    for (std::int32_t v = 1; v <= body.vertex_count; ++v) {
        out.integer(v).text(", ").fixed(body.vertex(0, v), kPointDecimals).text(", ");
        out.fixed(body.vertex(1, v), kPointDecimals).text(", ").fixed(body.vertex(2, v), kPointDecimals).end_line();
    }
    modelfiles::commit_pair(points, triangles);
}

// The mode selects the parts: a single file gets opening lines, body and end lines in one call,
// while the closing call of a combined pair adds the end lines only. The running counts are not
// reset when a pair is created, so the caller starts them at 0 and passes the same variables to
// each later call.
void write_str_dtm(const FacetExport& body, std::int32_t& object_count, std::int32_t& vertex_base) {
    const bool creating = body.mode == kFacetSingleFile || body.mode == kFacetOpenCombined;
    const bool closing = body.mode < 0;
    const bool with_body = body.mode != kFacetCloseCombined;
    // Later calls of a combined pair must start from the lines already written, or the earlier
    // objects would be lost.
    const auto start = creating ? base::AtomicStart::empty : base::AtomicStart::existing_content;
    const std::string base_name = base::utf8_to_cp1252(Module_QORVBUtils::file_base_name(body.path));
    // The counts advance in local copies and go back to the caller only after the commit, so an
    // exception leaves them matching the files before the call.
    std::int32_t objects = object_count;
    std::int32_t running_base = vertex_base;

    FacetFile string_file(pair_path(body.path, "str"), start);
    FacetWriter& str = string_file.out();
    if (creating) {
        str.line(base_name);
        str.line("0,0.000,0.000,0.000,0.000,0.000,0.000");
    }
    if (with_body) {
        for (std::int32_t v = 1; v <= body.vertex_count; ++v) {
            const double x = body.vertex(0, v), y = body.vertex(1, v), z = body.vertex(2, v);
            // A null record still takes a line, so the vertex numbers in the terrain file keep
            // matching line positions.
            if (std::fabs(x) <= kNullVertexLimit && std::fabs(y) <= kNullVertexLimit && std::fabs(z) <= kNullVertexLimit) {
                str.line("0, 0.000, 0.000, 0.000,");
            } else {
                // y goes out before x.
                str.text("1, ").fixed(y, kStringDecimals).text(", ").fixed(x, kStringDecimals).text(", ");
                str.fixed(z, kStringDecimals).text(",").end_line();
            }
        }
    }
    if (closing) {
        str.line("0,0,0,0.0,");
        str.line("0,0,0,0.0, END");
    }

    FacetFile terrain_file(pair_path(body.path, "dtm"), start);
    FacetWriter& dtm = terrain_file.out();
    if (creating) {
        dtm.line(base_name + ".str");
        dtm.line("0, 0.000, 0.000, 0.000, END");
        // A pair opened without faces gets no object yet; the count stays as passed in and the
        // next call numbers its object from there.
        if (body.face_count >= 1) {
            dtm.line("OBJECT, 1, ");
            dtm.line("TRISOLATION, 1,");
            objects = 1;
        }
    } else if (with_body) {
        objects += 1;
        dtm.text("OBJECT, ").integer(objects).text(",").end_line();
        dtm.line("TRISOLATION, 1,");
    }
    if (with_body) {
        const auto triangle = [&](std::int64_t number, std::int32_t a, std::int32_t b, std::int32_t c) {
            // With 8 vertices written by earlier objects, corner 0 of this one becomes 0 + 1 + 8 =
            // 9.
            dtm.integer(number).text(", ").integer(std::int64_t{a} + 1 + running_base).text(", ");
            dtm.integer(std::int64_t{b} + 1 + running_base).text(", ").integer(std::int64_t{c} + 1 + running_base).text(",0,0,0,");
            dtm.end_line();
        };
        for (std::int32_t f = 1; f <= body.face_count; ++f) {
            // Face f takes the numbers 2f - 1 and 2f, so face 3 gives triangles 5 and 6. Both
            // halves run against the face's corner order, whereas a three-corner face keeps its
            // order.
            if (body.corners == 4) {
                triangle(2 * std::int64_t{f} - 1, body.corner(2, f), body.corner(1, f), body.corner(3, f));
                triangle(2 * std::int64_t{f}, body.corner(3, f), body.corner(1, f), body.corner(4, f));
            } else {
                triangle(f, body.corner(1, f), body.corner(2, f), body.corner(3, f));
            }
        }
        // Raised only after the triangles are written, because they count from the vertices of the
        // objects before this one.
        running_base += body.vertex_count;
    }
    if (closing) dtm.line("END");

    modelfiles::commit_pair(string_file, terrain_file);
    object_count = objects;
    vertex_base = running_base;
}

} // namespace OpenGL_binary_models
