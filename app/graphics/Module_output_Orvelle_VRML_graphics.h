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
#include <string>
#include <vector>

namespace Module_output_Orvelle_VRML_graphics {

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
