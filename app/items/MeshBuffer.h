#pragma once
// The program's one shared mesh of vertices and faces that builders append to and
// the mesh primitives draw from. Columns are numbered from 1 as the callers count
// them; column c of a three-row table is elements 3(c - 1) .. 3(c - 1) + 2.
//
//   vertices         single precision, display coordinates
//   vertices_double  the same columns in world coordinates (double-precision builders)
//   normals, colours three singles per vertex, numbered like vertices
//   faces            corners_per_face rows per face, each a 0-based vertex index
//
// Builders append: new vertices take the columns after vertex_count, and their
// faces add vertex_count (as it was before the append) to their indices. A user
// sets both counts to 0 before it starts a new mesh.
#include <cstdint>
#include <vector>

struct MeshBuffer {
    std::vector<float> vertices;
    std::vector<double> vertices_double;
    std::vector<float> normals;
    std::vector<float> colours;
    std::vector<int32_t> faces;
    int32_t vertex_count = 0;
    int32_t vertex_capacity = 0;
    int32_t face_count = 0;
    int32_t face_capacity = 0;
};

MeshBuffer& mesh_buffer();
