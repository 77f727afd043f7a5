#pragma once
// The program's shared geometry buffers.
//
// MeshBuffer: the one shared indexed mesh, filled and read by the item compiler
// and its record processors, the item builders, the body and node commands, the
// interpretation, section and VRML code. Tables are flat, one column after the
// other, in the layout OpenGL vertex arrays take without copying:
//   vertices          x, y, z per vertex (display coordinates, single precision)
//   vertices_double   x, y, z per vertex (world coordinates, double precision)
//   normals, colours  three values per vertex, numbered like vertices
//   faces             `face_rows` corner indices per face, each a 0-based vertex
//                     number (vertex index + 1 in the Parts' 1-based numbering)
//   texcoords         one or two texture coordinates per vertex
// Column j (1-based) of a table with r rows starts at element r * (j - 1).
// vertex_capacity and face_capacity are the columns the vertex and face tables
// hold; the counts say how many are in use. Builders append: new vertices take the
// columns after vertex_count and their faces add the vertex_count they found.
// The tables grow geometrically and never shrink, so a buffer reused for many
// items allocates only while it reaches its largest size.
//
// LineCollection: the polylines of the item being compiled, gathered from its
// point-array records (codes 300 and 302): per line its first point number
// (1-based) and point count; per point x, y, z (double) and the red, green and
// blue of the colour in force.
#include <cstddef>
#include <cstdint>
#include <vector>

struct MeshBuffer {
    std::vector<float> vertices;
    std::vector<double> vertices_double;
    std::vector<float> normals;
    std::vector<float> colours;
    std::vector<std::int32_t> faces;
    std::vector<float> texcoords;
    std::int32_t face_rows = 3;
    std::int32_t vertex_count = 0;
    std::int32_t vertex_capacity = 0;
    std::int32_t face_count = 0;
    std::int32_t face_capacity = 0;
    std::int16_t has_texcoords = 0;  // texture coordinates made afresh and not yet drawn
};

// The shared buffer.
MeshBuffer& mesh_buffer();

// Makes `table` hold at least `columns` columns of `rows` values, keeping what it
// holds; grows to at least twice its size when it must grow. New values are 0.
template <class T>
void reserve_columns(std::vector<T>& table, std::size_t rows, std::size_t columns) {
    const std::size_t wanted = rows * columns;
    if (table.size() >= wanted) return;
    std::size_t size = table.size() * 2;
    if (size < wanted) size = wanted;
    table.resize(size);
}

struct LineCollection {
    std::vector<double> points;        // x, y, z per point
    std::vector<float> point_colours;  // red, green, blue per point
    std::vector<std::int32_t> lines;   // first point number (1-based), point count per line
    std::int32_t point_count = 0;
    std::int32_t capacity = 0;         // points the tables hold
    std::int32_t line_count = 0;
};

LineCollection& line_collection();
