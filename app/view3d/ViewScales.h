#pragma once
// The view's vertical exaggeration and the animation's rotation axis.
//   menu_vertical_scale   asks "Enter vertical exaggeration factor"; a value of
//                         0.1 or more is taken, the items are compiled again and
//                         every item's vertical shift scaled by new / old, so
//                         shifted items keep their place on the exaggerated model,
//                         and a shown iso-surface is built again
//   set_rotation_axis     the spin of the animation about the axis of the given
//                         azimuth and elevation (degrees, in the model) by the
//                         increment (degrees, its sign the direction)
//   Command_SetAxis_Click the "Set Axis" button: the spin's axis, turned into the
//                         model, offered as azimuth and elevation (degrees, one
//                         decimal) with the rotation increment in the Edit Data
//                         dialog "Specify the rotation axis for animation"; Done
//                         sets the spin through set_rotation_axis. No repaint: the
//                         next animation frame uses the new spin.
#include <cstdint>
#include <functional>

class QWidget;
class VBTreeView;

namespace view3d {

inline constexpr double kLeastVerticalExaggeration = 0.1;

// Returns true when a new exaggeration was taken. `beep` is called for an answer
// that is not a number or is below the least value; nothing changes then.
bool menu_vertical_scale(const VBTreeView* tree, const std::function<void()>& beep);

// False (the spin unchanged) after "The Frame rotation increment is invalid".
bool set_rotation_axis(double azimuth_degrees, double elevation_degrees, double increment_degrees);

// The spin's axis as a direction in the model: azimuth clockwise from north (+y)
// and elevation, degrees rounded to one decimal.
void spin_axis_in_model(double& azimuth_degrees, double& elevation_degrees);

// Returns true when the spin was set.
bool Command_SetAxis_Click(QWidget* parent);

} // namespace view3d
