#pragma once
// The node actions of the model tree's popup menu, on the facet body or the
// polylines of the selected item:
//   0 "Facet Body Statistics and Patch Holes"  analyse the item's bodies (or those
//                                              of its shown children) and open the
//                                              statistics window
//   1 "Split Node into separate objects"       one item per body found, or per
//                                              connected piece of line work
//   2 "Clip node at volume limits"             a copy of the body cut back to the
//                                              model limits
//   3 "Convert lines to facets"                facets from the item's line segments
// The results go under a new node the user places with the add-node dialog.
#include <cstdint>
#include <functional>
#include <vector>

class VBTreeView;

namespace items {
class ProgressBar;
}

namespace modelling {

inline constexpr const char* kNodeActionCaptions[4] = {
    "Facet Body Statistics and Patch Holes",
    "Split Node into separate objects",
    "Clip node at volume limits",
    "Convert lines to facets",
};

// What the main window lends the actions: its progress bar (and pointer), and the
// modal statistics window (by default Form_facet_body_statistics).
struct NodeActionHost {
    items::ProgressBar* progress = nullptr;
    std::function<void()> show_statistics;
    std::function<void()> repaint;
};

// The body the last analysis of a single item loaded into the facet-body
// processor, as the statistics window patches it: display coordinates (x, y, z
// per vertex) in the processor's vertex numbering, `corners` per face.
struct AnalysedBody {
    std::vector<float> display;
    std::vector<std::int32_t> faces;
    std::int32_t corners = 3;
    std::int32_t vertex_count = 0;
    std::int32_t face_count = 0;
};
AnalysedBody& analysed_body();

// The kind of the items an action makes from a source of kind `source_type`: the
// source's own, except that bodies made from interpretation features (1200, 1201)
// hold plain facets, with no feature record, and are polygon items (1012).
std::int16_t made_item_kind(std::int16_t source_type);

// Runs action `index` (0..3) on the tree's selected node. Refused at once while the
// program is busy (a second click during a long run); holds the busy flag while it
// runs; every failure is shown ("An error occurred while performing the requested
// action: " and its description) and the view repainted.
void run_node_action(VBTreeView& tree, std::int32_t index, const NodeActionHost& host);

} // namespace modelling
