#pragma once
// Module_output_Orvelle_VRML_graphics: the scene builders of the graphics layer.
//
//  - create_model_frame: the frame of the model in the coordinates of its point
//    transform, as a group item with "Frame" and "Labels" items;
//  - define_mesh_grid, create_grid_meshes: the graticule of the model box in the
//    fixed items "Major Mesh" and "Minor Mesh";
//  - create_polygon: a filled polygon from a closed outline;
//  - generate_vrml_vertex_array: the last step of every mesh builder, appending a
//    mesh to the scratch item as one vertex-array record;
//  - save_facet_model_file: the choice of the file that facets are exported to.
//
// Builders write graphic records into the scratch item and move them into their
// items (OpenGL_display_list); coordinates in records are display coordinates.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VBTreeView;

namespace Module_output_Orvelle_VRML_graphics {

// ---- model frame -------------------------------------------------------------------

// The frame of the model in the coordinates of the model's point transform: a
// group item (type 0) holding "Frame" (1000: the top and bottom rectangles of the
// transformed extent and its four vertical edges, as polylines) and "Labels"
// (1001: the compass words and the transformed coordinates of the edges, turned by
// the transform's rotation). With `item` below 0 the group is created under
// `parent` with `name` and its slot returned in `item`; else `item` becomes the
// group. A TextSize of 0 is set to 5 first. The items are compiled when next drawn.
void create_model_frame(VBTreeView& tree, int32_t parent, int32_t& item, const std::string& name);

// ---- grid meshes -------------------------------------------------------------------

// Positions of the grid lines across one axis: display coordinates, ascending for
// x and y, descending (top first) for z, each flagged major (1) or minor (0).
struct GridAxis {
    bool has_mesh = false;          // the axis's major interval is above 0
    std::vector<float> positions;
    std::vector<int32_t> major;
};

// The grid lines of one axis (0 x, 1 y, 2 z) from the mesh definitions and the
// scaled model limits: lines at whole multiples of the step (major interval over
// intermediate lines + 1) within the model box, major where they fall on a multiple
// of the major interval. An axis whose major interval is not above 0 has no mesh
// (has_mesh false, no positions). nullopt when the axis has a mesh but its extent
// holds no multiple of its step, or the step is not a positive number.
std::optional<GridAxis> mesh_grid_axis(int axis);

// Builds the grid lists of the three axes and, when at least one axis has a mesh
// and the primitives are building items (display_list_mode 1 or more), the grid
// meshes. An axis whose extent holds no multiple of its step stops the build.
void define_mesh_grid();

// Compiles the six component lists (top face XY, west face YZ, south face XZ, each
// major and minor) and the display lists of items 3 "Major Mesh" (solid) and 4
// "Minor Mesh" (stippled), in the box xmin..zmax (display coordinates). Nothing
// while OpenGL is not ready.
void create_grid_meshes(bool x_flag, float xmin, float xmax, bool y_flag, float ymin, float ymax, bool z_flag,
                        float zmin, float zmax, const GridAxis& x, const GridAxis& y, const GridAxis& z);

// ---- polygon items ----------------------------------------------------------------

// Work arrays of create_polygon, kept between calls (the callers do not overlap).
struct PolygonWork {
    std::vector<double> X, Y;   // indices 0 .. their size - 1
    std::vector<float> Z;
    std::vector<double> points; // x, y, z of point 1, then of point 2, ...
};
PolygonWork& polygon_work();

// A filled polygon from a closed outline (mode 1, the only mode): the outline is
// prepared in place (Module_triangulate.check_polygon_validity: closing point
// dropped, order made clockwise, a straight first corner removed, n lowered),
// heights at or below -1e30 become -1e32, and the outline is triangulated into the
// shared MeshBuffer by the polyface builder (x-y plane, no leading points), in
// display coordinates for the item compiler's feature drawing (record code below
// 0) and in world coordinates for the conversion to facet bodies (record code 0).
// `vertices_out` and `faces_out` receive the vertices and triangles appended;
// status the builder's (0 success). Fewer than 2 points: nothing, status 0. The
// body flag, thickness, options and name are carried for the callers and have no
// effect. A fault shows "An error occured while creating the polygon: ", sets
// faces_out 0 and status -1.
void create_polygon(int32_t mode, int32_t reserved, int32_t body_flag, float thickness, int16_t record_code,
                    int32_t& n, std::vector<double>& x, std::vector<double>& y, std::vector<float>& z, int32_t option1,
                    int32_t option2, const std::string& name, int32_t& vertices_out, int32_t& faces_out,
                    int32_t& status);

// ---- facet vertex arrays ----------------------------------------------------------

// The shared per-vertex tables that the mesh builders fill beside the caller's
// vertices and faces, and the room those tables were sized with.
struct FacetBuffers {
    int32_t FacetVertexCapacity = 0;
    int32_t FacetFaceCapacity = 0;
    std::vector<float> VertexColours;             // red, green, blue per vertex
    std::vector<float> VertexTextureCoordinates;  // one (colour texture) or two per vertex
};
FacetBuffers& facet_buffers();

// Appends a mesh (c corners per face) to the scratch item as one vertex-array
// record: the vertices and faces tables are trimmed to the mesh's size, normals are
// computed when none of the right size are given (or released with `no_normals`),
// and the record is textured (600) when the item's texture style has kind 1 or 2,
// else plain (500 + c). Every face corner is checked against nv first. Nothing is
// appended with nv below 3 or nf below 1. With `release` the faces and vertices
// tables are released at the end, also after a fault ("An error occurred in
// generate_vrml_vertex_array: ").
void generate_vrml_vertex_array(int32_t item, int32_t corners, int32_t nv, int32_t nf, int32_t per_vertex,
                                int16_t no_normals, int16_t release, std::vector<int32_t>& faces,
                                std::vector<float>& vertices, std::vector<float>& normals);

// ---- facet-model file chooser ----------------------------------------------------

inline constexpr const char* kFacetModelTitle = "Select the Facet model file to create";
inline constexpr const char* kFacetModelDefaultExtension = "asc";
// The facet formats offered, descriptions and patterns alternating.
inline constexpr const char* kFacetModelFilter =
    "Facet model Files (*.asc;*.bt2;*.tri;*.str;*.00t;*.ts;*.dxf;*.m;*.xyz;*.dtm)|"
    "*.asc;*.bt2;*.tri;*.str;*.00t;*.ts;*.dxf;*.m;*.xyz;*.dtm|"
    "Vulcan ascii (*.asc)|*.asc|"
    "Gemcom binary (*.bt2)|*.bt2|"
    "Gemcom ascii (*.tri)|*.tri|"
    "Datamine ascii (*.str)|*.str|"
    "Vulcan Binary (*.00t)|*.00t|"
    "GOCad TSurf (*.ts)|*.ts|"
    "AutoCad (*.dxf)|*.dxf|"
    "Model Files (*.m)|*.m|"
    "XYZ data (*.xyz)|*.xyz|"
    "Surpac DTM (*.dtm)|*.dtm|"
    "All files (*.*)|*.*";

// The item name proposed as a file name, each character that could change the
// folder it names ('.', '/', '\\', '<', '>') replaced by '_'.
std::string facet_model_file_proposal(const std::string& name);

// Asks for the file facets are to be written to, starting from `name` made safe
// as a file name, with `title` (empty: the default title) and the dialog opening
// on filter entry `status` (0: the first). `path` receives the chosen path as soon
// as one is chosen. An existing file is deleted after the user agrees; for the ASC
// and TS formats the user may keep it to append to instead. An ASC file also asks
// for a model name, returned in `name`. Status 0 to go ahead, -1 when abandoned.
// A file that cannot be deleted throws std::filesystem::filesystem_error.
void save_facet_model_file(std::string& name, const std::string& title, std::string& path, int32_t& status);

} // namespace Module_output_Orvelle_VRML_graphics
