#pragma once
// Editing the model's coordinate set-up from the 3-D view.
//
//   edit_world_scale_and_mesh   Edit > "Regenerate Frame": the current tool is
//                               left, the block-model mesh page of Form_VRML is
//                               shown on the model limits and the frame mesh's cell
//                               counts (cell sizes 0). Done makes the frame mesh a
//                               regular lattice: per axis N cells of the cell size
//                               from the minimum (z downward from the maximum), the
//                               model limits its first and last nodes, the clip
//                               pairs spanning them with their steps chosen again;
//                               the scene frame is rebuilt and the clip planes
//                               reset. Cancel changes nothing further.
//   edit_point_transform        Options > Coordinate Transform > Define: the point
//                               transform dialog on a copy of `transform`; Done
//                               copies it back and derives its cosine, sine and
//                               active flag, Cancel leaves it exactly as it was.
#include <cstdint>

class QWidget;
struct PointTransform;

namespace OpenGL {

// True when the dialog was accepted and the mesh rebuilt.
bool edit_world_scale_and_mesh(QWidget* parent = nullptr);

// True when the dialog was accepted.
bool edit_point_transform(PointTransform& transform, QWidget* parent = nullptr);

} // namespace OpenGL
