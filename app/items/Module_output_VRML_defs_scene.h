#pragma once
// The scene builders of Module_output_VRML_defs: the scene frame (the fixed items
// "Frame" and "Labels" rebuilt from the model limits), the graphic item of an
// interpretation feature, and the model limits taken from the block-model mesh
// definition of the world-scale dialog.
#include <cstdint>
#include <string>

class VBTreeView;

namespace Module_output_VRML_defs {

// Label colours of the frames: white on the black background of inverse video,
// else black.
inline constexpr int32_t kWhiteLabel = 0xFFFFFF;
inline constexpr int32_t kBlackLabel = 0;

// Rebuilds items 1 ("Frame": one box record around the model limits) and 2
// ("Labels": the compass words and the coordinates of the box edges) in display
// coordinates, and compiles both.
void create_scene_frame();

// Makes the graphic item (type 1201) of interpretation feature `feature` of the
// feature table: a new item under `parent` named `name` in `colour` (packed red,
// green, blue) when `item` is below 0 (its slot returned in `item`), else rebuilds
// `item` keeping its colour, polygon mode, transparency and vertical shift. The
// item's bytes hold the packed current feature; it is compiled when next drawn.
void create_interpretation_graphic(VBTreeView& tree, int32_t feature, int32_t parent, int32_t& item,
                                   const std::string& name, int32_t colour);

// ModelMin and ModelMax from the dialog's mesh limits, with the view limits and the
// scaled limits and ranges that follow from them (the display offset not applied).
void set_model_limits();

} // namespace Module_output_VRML_defs
