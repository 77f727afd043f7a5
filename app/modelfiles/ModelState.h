#pragma once
// State of the model in memory that the model files carry:
//  - the model-format version text: the current format "2.006" at start-up,
//    replaced by the version text of every binary model file read. Texts are
//    compared character by character ("2.004" is later than "2.003"), as the
//    format gates of the readers and of the texture code do;
//  - the model's two-point coordinate transform, stored in its binary model file
//    (identity until one is read or defined).
#include <string>
#include <string_view>

#include "common/foundation/Module_point_transform.h"

namespace modelfiles {

inline constexpr const char* kCurrentModelVersion = "2.006";

std::string& ModelVersion();

// True when `version` compares greater than `gate` as text.
inline bool version_later_than(std::string_view version, std::string_view gate) { return version > gate; }

PointTransform& model_point_transform();

} // namespace modelfiles
