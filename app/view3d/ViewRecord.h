#pragma once
// The current view of the 3D window. The view's maths reads only its scale so far
// (the trackball radius is the square root of a scale above 1); the 3D view adds
// its other fields here as it is built.
namespace view3d {

struct ViewRecord {
    float scale = 1.0f;   // view scale, single precision
};

ViewRecord& current_view();

} // namespace view3d
