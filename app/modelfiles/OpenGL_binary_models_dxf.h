#pragma once
// OpenGL_binary_models, the DXF facet export: an AutoCAD DXF text drawing (group
// code and value on alternate lines, CR LF, group codes right-aligned in three
// characters, "." as decimal mark) in which every face is a 3DFACE entity and
// every collected polyline a POLYLINE with its VERTEX entities and a SEQEND, on a
// layer named after the object (DXF reference: HEADER $EXTMIN/$EXTMAX, TABLES
// LAYER, ENTITIES 3DFACE codes 10-13/20-23/30-33, POLYLINE 66, VERTEX 10/20/30,
// colour numbers under 62).
//
//   mode -1   header, entities, closing lines: one complete drawing
//   mode 0    header only; the ENTITIES section is left open
//   mode >= 1 entities only, added to the file
//   mode -2   closing lines only ("  0" "ENDSEC" "  0" "EOF"), added to the file
//
// Face coordinates are written "0.00"; polyline vertex coordinates in the general
// number form followed by a blank (" .5 ", "-12.25 ").
#include "app/modelfiles/OpenGL_binary_models_facets.h"

namespace modelfiles {
class FacetWriter;
}

namespace OpenGL_binary_models {

void write_dxf_facets(const FacetExport& body);

// The entities of one body, for a writer that assembles a drawing itself: a 3DFACE
// per face and the collected polylines, on the layer `body.name`.
void write_dxf_entities(modelfiles::FacetWriter& out, const FacetExport& body);

// The DXF colour number of a colour given by its components 0 to 1.
std::int32_t dxf_colour_number(float red, float green, float blue);

} // namespace OpenGL_binary_models
