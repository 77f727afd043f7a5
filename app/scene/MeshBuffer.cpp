// The program's shared mesh and line buffers.
#include "app/scene/MeshBuffer.h"

MeshBuffer& mesh_buffer() {
    static MeshBuffer buffer;
    return buffer;
}

LineCollection& line_collection() {
    static LineCollection lines;
    return lines;
}
