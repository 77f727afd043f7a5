// The node actions (see NodeActions.h).
//
// Outline of one action:
//  1. the selected node's item (items 1 to 4, the fixed items, are refused);
//  2. its facet body gathered: interpretation features and polygon items (1012,
//     1200, 1201) through their conversion, in model coordinates; any other item
//     by the item compiler's collection pass (display coordinates, taken back to
//     model coordinates), which also gathers its polylines; for the statistics of
//     a node with children, its shown children of those kinds, each converted;
//  3. the checks and the value asked of the user (minimum body size, maximum
//     facet size);
//  4. the analysis by the facet-body processor into FacetBodyResults (actions 0
//     and 1);
//  5. the statistics window (action 0), or a new node placed by the user and the
//     results made under it (actions 1, 2, 3).
#include "app/modelling/NodeActions.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <vector>

#include "app/interpretation/Module_interpretation_export.h"
#include "app/items/Module_output_Orvelle_VRML_graphics.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/ProgressBar.h"
#include "app/modelling/FacetBodyProcessor.h"
#include "app/modelling/LinesToFacets.h"
#include "app/modelling/ModelLimitsClip.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/PolylineSplitting.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MeshBuffer.h"
#include "app/view3d/OpenGL_view_setup.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace modelling {

namespace {

// This text answers two cases: a selected fixed item refused in run(), and a statistics request
// for which gather() found no vertices or no faces.
constexpr const char* kNoFacetBody = "The currently selected object does not contain a faceted body";
constexpr const char* kNothingToSplit = "The currently selected object does not contain anything to split";
constexpr const char* kNoPolylines = "The currently selected object does not contain any polylines";
constexpr const char* kNoMeaningfulBodies = "The currently selected object does not contain any meaningful facet bodies";
// The second check's text, as the system has it.
constexpr const char* kNoMeaninfulBodies = "The currently selected object does not contain any meaninful facet bodies";
constexpr const char* kOwnerIsGraphic = "You cannot add a child node to an existing Graphic Object";
constexpr const char* kNoFacesFromLines = "There are no faces defined by the line segments";
// The exception's own text is appended directly, so the trailing space has to stay.
constexpr const char* kActionFailed = "An error occurred while performing the requested action: ";

// 1012, 1200 and 1201 decide how a body is gathered; 1030 only sets the last argument of the clip.
constexpr std::int16_t kPolygonItem = 1012;
constexpr std::int16_t kTopographyItem = 1030;
constexpr std::int16_t kFeatureItem = 1200;
constexpr std::int16_t kFeatureItemOther = 1201;
// Used twice: run() refuses items 1 to 4 with it, and the child scan in gather() starts from it.
constexpr std::int32_t kFirstModelItem = 5;
// The pass argument of compile_item_list. The gather pass runs with drawing off and leaves its
// output in the mesh buffer and line collection; the build pass makes the display list of a
// finished item.
constexpr std::int32_t kGatherPass = 1;
constexpr std::int32_t kBuildPass = 0;

// The values are the index given to run_node_action, which admits 0 to 3 only, so a new action
// needs that range widened as well.
enum Action : std::int32_t { kStatistics = 0, kSplit = 1, kClip = 2, kLinesToFacets = 3 };

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// True for the kinds whose body comes from convert_item(), directly in model coordinates; the
// others go through collect() and compiled_body().
bool converted_kind(std::int16_t type) {
    return type == kPolygonItem || type == kFeatureItem || type == kFeatureItemOther;
}

std::int16_t made_kind(std::int16_t source_type) { return made_item_kind(source_type); }

// Gives a reference into the shared item list. The code here fetches it afresh after an
// update_tree_item call, which works on that list, instead of keeping one across it.
ThreeD_Graphic_Item& item_at(std::int32_t index) { return OpenGL_display_list::item(index); }

// A gathered facet body: model coordinates for the processor and the clip, and
// the display coordinates the item was drawn with (compiled items only).
struct Gathered {
    // Flat x, y, z triples: vertex i occupies 3i to 3i + 2, in display as in model, so one index
    // serves both arrays.
    std::vector<double> model;
    // Stays empty for a converted item; readers must test compiled first, as analyse() and clip()
    // do.
    std::vector<float> display;
    // Corner indices, `corners` of them to a face, one face after another.
    std::vector<std::int32_t> faces;
    std::int32_t corners = 3;
    std::int32_t vertex_count = 0;
    std::int32_t face_count = 0;
    bool compiled = false;
};

// The converted body of an item (types 1012, 1200, 1201) in model coordinates.
Gathered convert_item(std::int32_t index) {
    Gathered g;
    std::int16_t world = program::kTrue;
    std::int32_t status = 0;
    Module_interpretation::convert_interpretation_item(index, world, g.vertex_count, g.face_count, status);
    const Module_interpretation::FacetBody& body = Module_interpretation::facet_body();
    // The flag went in as true and is tested after the call. A zero flag, a non-zero status or a
    // missing count all end the same way: both counts 0, so callers need look only at the counts.
    if (status != 0 || world == 0 || g.vertex_count < 1 || g.face_count < 1) {
        g.vertex_count = g.face_count = 0;
        return g;
    }
    // Only the counted part is copied, whatever the length of the shared arrays: 8 vertices take
    // 24 doubles, 12 triangles 36 indices.
    g.model.assign(body.vertices.begin(), body.vertices.begin() + 3 * static_cast<std::ptrdiff_t>(g.vertex_count));
    g.faces.assign(body.triangles.begin(), body.triangles.begin() + 3 * static_cast<std::ptrdiff_t>(g.face_count));
    return g;
}

// The collection pass of the item compiler on an item: its facets into the
// shared mesh buffer, its polylines into the line collection.
void collect(std::int32_t index, items::ProgressBar* progress) {
    // The counts are cleared before the length test below, so an item with too little data reads
    // as empty and does not show the mesh or lines of the item collected before it.
    MeshBuffer& mesh = mesh_buffer();
    mesh.vertex_count = 0;
    mesh.face_count = 0;
    line_collection().point_count = 0;
    line_collection().line_count = 0;
    if (item_at(index).BinaryDataLength <= 2) return;
    if (progress) progress->set_visible(true);
    std::int32_t result = 0;
    {
        // The inner block limits the drawing mode to this one compile call; it ends before the
        // progress bar is hidden.
        graphics::ScopedDisplayListMode drawing_off(0);
        OpenGL_display_list::compile_item_list(item_at(index), kGatherPass, progress, result);
    }
    if (progress) progress->set_visible(false);
}

// Reads whatever the mesh buffer holds now, so it has to follow collect() for the same item with
// nothing compiled in between.
Gathered compiled_body() {
    Gathered g;
    const MeshBuffer& mesh = mesh_buffer();
    g.compiled = true;
    g.vertex_count = mesh.vertex_count;
    g.face_count = mesh.face_count;
    g.corners = mesh.face_rows > 0 ? mesh.face_rows : 3;
    // The counts are returned as found, but the arrays stay empty unless both are positive. An
    // item of polylines alone takes this way, so test both counts before indexing.
    if (g.vertex_count < 1 || g.face_count < 1) return g;
    g.display.assign(mesh.vertices.begin(), mesh.vertices.begin() + 3 * static_cast<std::ptrdiff_t>(g.vertex_count));
    // The stride is the buffer's own number of corners: 10 faces of 4 corners take 40 indices.
    g.faces.assign(mesh.faces.begin(), mesh.faces.begin() + static_cast<std::ptrdiff_t>(g.corners) * g.face_count);
    g.model.resize(g.display.size());
    // Each vertex is converted in its place, so vertex numbers and the face indices hold for the
    // model coordinates unchanged.
    for (std::size_t i = 0; i < g.display.size(); i += 3) {
        const auto p = OpenGL::display_to_world({g.display[i], g.display[i + 1], g.display[i + 2]});
        std::copy(p.begin(), p.end(), g.model.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return g;
}

// Converts in double and narrows to float only at the end. The test on i + 2 keeps the loop from
// reading past an incomplete last triple.
std::vector<float> to_display(const std::vector<double>& model) {
    std::vector<float> display(model.size());
    for (std::size_t i = 0; i + 2 < model.size(); i += 3) {
        const auto d = OpenGL::world_to_display({model[i], model[i + 1], model[i + 2]});
        for (std::size_t a = 0; a < 3; ++a) display[i + a] = static_cast<float>(d[a]);
    }
    return display;
}

// A whole number asked of the user: nothing for a cancel, an empty or
// non-numeric answer or one below `least`; else the answer rounded half to even.
std::optional<std::int32_t> ask_count(const std::string& prompt, const std::string& title, const std::string& start,
                                      double least) {
    const std::optional<std::string> answer = platform::ui().input_box(prompt, title, start);
    if (!answer || answer->empty() || !base::IsNumeric(*answer)) return std::nullopt;
    const double value = base::CDbl(*answer);
    // The bound is tested before rounding: with a least value of 3, an answer of 2.9 is refused
    // although it would round to 3. An answer of 4.5 passes and becomes 4, 5.5 becomes 6.
    if (value < least) return std::nullopt;
    return base::CLng(value);
}

// Copies the source's display attributes, kind, visibility and expansion to a
// made item.
void dress_like(std::int32_t made, std::int32_t source, std::int16_t kind) {
    // The header copy comes first so that the kind, visibility and expansion set below have the
    // last word over anything it brings along.
    OpenGL_display_list::copy_item_header(source, made);
    const ThreeD_Graphic_Item& s = item_at(source);
    ThreeD_Graphic_Item& m = item_at(made);
    m.Type = kind;
    m.Show = s.Show;
    m.Expanded = s.Expanded;
}

// Writes a facet body into a made item as one vertex-array record.
void write_body(std::int32_t made, std::int16_t kind, std::int32_t corners, std::int32_t vertex_count,
                std::int32_t face_count, std::vector<std::int32_t>& faces, std::vector<float>& display,
                std::vector<float>& normals) {
    // The record must be generated between start_item_records and finish_item_records, and with
    // the same kind the item was dressed with.
    OpenGL_display_list::start_item_records(kind);
    Module_output_Orvelle_VRML_graphics::generate_vrml_vertex_array(made, corners, vertex_count, face_count, 0,
                                                                    program::kFalse, program::kTrue, faces, display,
                                                                    normals);
    OpenGL_display_list::finish_item_records(made, 2);
}

void build_display_list(std::int32_t made, items::ProgressBar* progress) {
    ThreeD_Graphic_Item& m = item_at(made);
    // Does nothing for an item without records or with a list number already. write_body()
    // therefore has to come first, and an old list has to be deleted before a rebuild.
    if (m.BinaryDataLength > 0 && m.glNumber < 1) {
        std::int32_t result = 0;
        OpenGL_display_list::compile_item_list(m, kBuildPass, progress, result);
    }
}

// One object carries out one action. gather() fills the body and the counts, the checks and
// questions read them, and the later steps rely on both; the members start afresh with each
// action, while results_ refers to a record that outlives the object.
class NodeAction {
public:
    NodeAction(VBTreeView& tree, std::int32_t index, const NodeActionHost& host)
        : tree_(tree), action_(index), host_(host), results_(Module_inversion_modelling::state().FacetBodyResults) {}

    void run() {
        // Resetting NumBodies makes append_statistics() write from index 0 again. The arrays keep
        // their old contents, so only the first NumBodies entries count. SourceItem 0 means no
        // single item was analysed.
        results_.SourceItem = 0;
        results_.EdgeListStatus = 0;
        results_.NumBodies = 0;
        node_ = tree_.SelectedNode();
        item_ = OpenGL_treeview_list::item_of_node(tree_, node_);
        // A selected node with no item behind it ends the action without a message.
        if (item_ < 1) return;
        if (item_ < kFirstModelItem) {
            tell(kNoFacetBody);
            return;
        }
        gather();
        if (!checks_pass()) return;
        if (action_ == kSplit || action_ == kLinesToFacets) {
            if (!ask_parameters()) return;
        }
        // The analysis precedes make_container(), so a body that fails it leaves no empty node in
        // the tree. A split of polylines alone skips it, as there are no faces to analyse.
        if ((action_ == kStatistics || action_ == kSplit) && vertex_count_ > 0 && face_count_ > 0) {
            if (!analyse()) return;
        }
        if (action_ == kStatistics) {
            statistics();
            return;
        }
        if (!make_container()) return;
        if (action_ == kSplit) {
            // The same test as before the analysis, so split_bodies() runs only when the results
            // have been filled for this body.
            if (vertex_count_ > 0 && face_count_ > 0)
                split_bodies();
            else
                split_lines();
        } else if (action_ == kClip) {
            clip();
        } else {
            lines_to_facets();
        }
    }

private:
    // Step 2: the body of the item, or of its shown children for the statistics.
    void gather() {
        const ThreeD_Graphic_Item& source = item_at(item_);
        source_type_ = source.Type;
        // The item's own kind is tested first: an item of a converted kind is measured by itself
        // even when it has children.
        if (converted_kind(source.Type)) {
            body_ = convert_item(item_);
        } else if (action_ == kStatistics && source.NumChildren > 0) {
            const auto& items = OpenGL_display_list::item_list();
            // Scans the whole item list and keeps direct children only, since ChildOf must equal
            // the selected item; grandchildren do not enter the statistics.
            for (std::int32_t i = kFirstModelItem; i < static_cast<std::int32_t>(items.size()); ++i) {
                const ThreeD_Graphic_Item& child = items[static_cast<std::size_t>(i)];
                if (child.ChildOf != item_ || child.Show == 0 || !converted_kind(child.Type)) continue;
                Gathered g = convert_item(i);
                if (g.vertex_count < 1 || g.face_count < 1) continue;
                // The sums serve the checks only. Children of 8 vertices and 12 faces and of 20
                // and 36 give 28 and 48, but each body is still analysed by itself.
                vertex_count_ += g.vertex_count;
                face_count_ += g.face_count;
                children_.push_back(std::move(g));
            }
            // Set even when no child gave a body; the counts are then 0 and checks_pass() reports
            // it before any analysis.
            with_children_ = true;
            return;
        } else {
            collect(item_, host_.progress);
            body_ = compiled_body();
        }
        vertex_count_ = body_.vertex_count;
        face_count_ = body_.face_count;
    }

    // Step 3.
    bool checks_pass() {
        const LineCollection& lines = line_collection();
        // Making facets needs polylines with both points and lines; faces in the item make no
        // difference to this check.
        if (action_ == kLinesToFacets) {
            if (lines.point_count > 0 && lines.line_count > 0) return true;
            tell(kNoPolylines);
            return false;
        }
        if (vertex_count_ > 0 && face_count_ > 0) return true;
        // Statistics have nothing to measure without faces, so polylines do not help here, whereas
        // a split can go on with them below.
        if (action_ == kStatistics) {
            tell(kNoFacetBody);
            return false;
        }
        if (lines.point_count > 0) return true;
        tell(kNothingToSplit);
        return false;
    }

    // Step 4: the minimum body size (split of facets) or the maximum facet size.
    bool ask_parameters() {
        const ThreeD_Graphic_Item& source = item_at(item_);
        // Converted kinds are judged by the faces just gathered, the others by the face count
        // stored in the item. The result only chooses the lower bound of the answer.
        const bool has_faces = source.FaceCount > 0 || (converted_kind(source.Type) && face_count_ > 0);
        if (action_ == kSplit) {
            // Without a facet body the split goes to split_lines(), which is not given this
            // minimum, so the user is not asked.
            if (vertex_count_ < 1 || face_count_ < 1) {
                minimum_faces_ = 2;
                return true;
            }
            // With faces the least answer is 4, the number of faces of a tetrahedron. Otherwise
            // -1e300 lets practically any number through, and a value of 0 or below then keeps
            // every body.
            const auto value = ask_count("Enter the minimum number of faces for each body", "Minimum body size", "12",
                                         has_faces ? 4.0 : -1e300);
            if (!value) return false;
            minimum_faces_ = *value;
            return true;
        }
        // A face needs 3 edges at least.
        const auto value = ask_count("Enter the maximum number of edges for each facet", "Maximum facet size", "8",
                                     has_faces ? 4.0 : 3.0);
        if (!value || *value < 3) return false;
        maximum_edges_ = *value;
        return true;
    }

    // Step 5: the processor's analysis into FacetBodyResults.
    bool analyse() {
        FacetBodyProcessor* processor = facet_body_processor();
        // The exception ends up in run_node_action(), which shows its text after the general
        // failure message.
        if (!processor) throw std::runtime_error("the facet-body processor could not be created");
        results_.processor = processor;
        if (with_children_) {
            // The statistics of each child are taken before the next one is loaded. A child that
            // fails to load, or has no edges or bodies, is passed over silently and the rest still
            // count. SourceItem stays 0 on this way, so statistics() rebuilds nothing.
            for (Gathered& child : children_) {
                if (processor->LoadBody(1, child.corners, child.vertex_count, child.model, child.face_count,
                                        child.faces) < 0)
                    continue;
                if (processor->EdgeCount() < 1) continue;
                const std::int32_t b = processor->BodyCount();
                if (b < 1) continue;
                append_statistics(*processor, b);
            }
            return true;
        }
        // Marks the results as belonging to one item, which statistics() reads back to know what
        // to rebuild.
        results_.SourceItem = item_;
        AnalysedBody& analysed = analysed_body();
        // A compiled item keeps the very floats it was drawn with; going through model coordinates
        // and back could shift them by rounding.
        analysed.display = body_.compiled ? body_.display : to_display(body_.model);
        analysed.faces = body_.faces;
        analysed.corners = body_.corners;
        analysed.vertex_count = body_.vertex_count;
        analysed.face_count = body_.face_count;
        // The processor works on model coordinates, so the areas and volumes are not those of the
        // display scale.
        processor->LoadBody(1, body_.corners, body_.vertex_count, body_.model, body_.face_count, body_.faces);
        results_.EdgeListStatus = processor->EdgeCount();
        // Only a negative edge count is refused here; a count of 0 goes on and is left to the body
        // count below.
        if (results_.EdgeListStatus < 0) {
            tell(kNoMeaningfulBodies);
            return false;
        }
        const std::int32_t bodies = processor->BodyCount();
        if (bodies < 1) {
            results_.NumBodies = bodies;
            tell(kNoMeaninfulBodies);
            return false;
        }
        append_statistics(*processor, bodies);
        return true;
    }

    // The processor's b bodies behind those already in FacetBodyResults.
    void append_statistics(FacetBodyProcessor& processor, std::int32_t b) {
        // One entry more than there are bodies is provided. With 2 bodies present and 3 new ones,
        // the arrays grow to 6, entries 2 to 4 are filled and NumBodies becomes 5; the next batch
        // starts at 5 and overwrites the spare entry.
        const std::size_t count = static_cast<std::size_t>(b) + 1;
        std::vector<std::int32_t> closed(count), verts(count), facets(count);
        // Area and volume alternate: body k has its area at 2k and its volume at 2k + 1, so body 1
        // uses entries 2 and 3.
        std::vector<double> area_volume(2 * count);
        processor.BodyStatistics(0, closed, verts, facets, area_volume);
        const std::size_t at = static_cast<std::size_t>(results_.NumBodies);
        const std::size_t size = at + count;
        results_.Closed.resize(size);
        results_.NumVerts.resize(size);
        results_.NumFacets.resize(size);
        results_.Area.resize(size);
        results_.Volume.resize(size);
        for (std::size_t k = 0; k < static_cast<std::size_t>(b); ++k) {
            results_.Closed[at + k] = closed[k];
            results_.NumVerts[at + k] = verts[k];
            results_.NumFacets[at + k] = facets[k];
            results_.Area[at + k] = area_volume[2 * k];
            results_.Volume[at + k] = area_volume[2 * k + 1];
        }
        results_.NumBodies += b;
    }

    // Step 6: the statistics window, then the patched item (if any) rebuilt.
    void statistics() {
        // The window comes first and SourceItem is read only after it, so the rebuild below sees
        // the item and its records as the window left them.
        if (host_.show_statistics) host_.show_statistics();
        const std::int32_t source = results_.SourceItem;
        if (source < 1 || source >= static_cast<std::int32_t>(OpenGL_display_list::item_list().size())) return;
        ThreeD_Graphic_Item& patched = item_at(source);
        if (patched.BinaryDataLength <= 0) return;
        // The old graphics go before the compile so that the list is made anew from the present
        // records.
        OpenGL_display_list::delete_item_graphics(patched, program::kFalse);
        std::int32_t result = 0;
        OpenGL_display_list::compile_item_list(patched, kBuildPass, host_.progress, result);
    }

    // Step 7: the new node N under an owner the user chooses.
    bool make_container() {
        // Name and owner start as proposals: an item "Fault" offers "Fault Split" under its own
        // parent. What they hold after the call is what the new node gets.
        std::string name = tree_.NodeText(node_).toStdString() + " Split";
        std::int32_t owner = tree_.NodeParent(node_);
        std::int32_t status = 0;
        OpenGL_treeview_list::select_parent_and_name(2, "", owner, name, owner, tree_, status);
        // A negative status or owner ends the action without a message and before anything is
        // added to the tree.
        if (status < 0 || owner < 0) return false;
        // Owner 0 is no tree node, so it is passed on as item 0 without a lookup, and the graphic
        // test is skipped.
        const std::int32_t owner_item = owner > 0 ? OpenGL_treeview_list::item_of_node(tree_, owner) : 0;
        if (owner_item > 0 && item_at(owner_item).BinaryDataLength > 0) {
            tell(kOwnerIsGraphic);
            return false;
        }
        // The node is made with kind 0. A split hangs its bodies under it; clip() and
        // lines_to_facets() give this same item a kind and a body later.
        OpenGL_treeview_list::update_tree_item(tree_, OpenGL_display_list::item_list(), 0, owner_item, name,
                                               container_, status);
        return status >= 0 && container_ > 0;
    }

    // Step 8: one item per body with at least the minimum number of faces.
    void split_bodies() {
        // GetBody draws on the body that analyse() loaded, so nothing else may be loaded into the
        // processor between the two.
        FacetBodyProcessor* processor = facet_body_processor();
        const std::int32_t c = body_.corners;
        const std::int16_t kind = made_kind(source_type_);
        std::vector<std::int32_t> made;
        std::int32_t s = 0;
        for (std::int32_t k = 0; k < results_.NumBodies; ++k) {
            // Local copies, so the calls that are given f and v cannot alter the shared results.
            std::int32_t f = results_.NumFacets[static_cast<std::size_t>(k)];
            std::int32_t v = results_.NumVerts[static_cast<std::size_t>(k)];
            // With a minimum of 12, a cube of 12 triangles is kept and a body of 10 faces is
            // dropped. Dropped bodies are neither numbered nor counted in the closing message.
            if (f < minimum_faces_) continue;
            std::vector<std::int32_t> faces(static_cast<std::size_t>(c) * static_cast<std::size_t>(f));
            std::vector<double> model(3 * static_cast<std::size_t>(v));
            std::vector<float> normals(3 * static_cast<std::size_t>(v));
            if (processor->GetBody(1, k, v, model, normals, f, faces) <= 0) continue;
            // A negative volume marks a body whose faces are wound inwards. Reversing each group
            // of c indices turns 4, 7, 9 into 9, 7, 4, which flips the side the face looks to; the
            // normals must change sign too, or the shading would contradict the winding.
            if (results_.Volume[static_cast<std::size_t>(k)] < 0.0) {
                // Inward faces turned outwards, their normals with them.
                for (std::size_t at = 0; at < faces.size(); at += static_cast<std::size_t>(c))
                    std::reverse(faces.begin() + static_cast<std::ptrdiff_t>(at),
                                 faces.begin() + static_cast<std::ptrdiff_t>(at) + c);
                for (float& n : normals) n = -n;
            }
            std::int32_t body_item = 0, status = 0;
            // The name uses the count of items made, not k, so the numbers have no gaps: if bodies
            // 0 and 2 are kept, they become "Body 1" and "Body 2".
            OpenGL_treeview_list::update_tree_item(tree_, OpenGL_display_list::item_list(), kind, container_,
                                                   "Body " + std::to_string(s + 1), body_item, status);
            // A failed insertion stops the loop, but the items made so far stay and are still
            // built and counted below.
            if (status < 0 || body_item < 1) break;
            ++s;
            made.push_back(body_item);
            dress_like(body_item, item_, kind);
            std::vector<float> display = to_display(model);
            write_body(body_item, kind, c, v, f, faces, display, normals);
        }
        for (std::int32_t m : made) {
            // build_display_list() skips an item that already has a list number, so any graphics
            // are removed first. Events are processed after each body, while the busy scope of the
            // action is still held.
            OpenGL_display_list::delete_item_graphics(item_at(m), program::kFalse);
            build_display_list(m, host_.progress);
            platform::ui().process_events();
        }
        tell("Object split into " + std::to_string(s) + " bodies");
    }

    // Step 9.
    void split_lines() {
        std::int32_t made = 0;
        split_line_list(tree_, item_, container_, made);
    }

    // Action 2: a copy of the body cut back to the model limits.
    void clip() {
        if (vertex_count_ < 1 || face_count_ < 1) return;
        // Limits and vertices are both in model coordinates. The clip returns its own face list
        // and, in kept_vertices, the source vertex of each vertex that remains.
        const ClippedBody clipped = clip_to_limits(body_.model, body_.vertex_count, body_.faces, body_.face_count,
                                                   body_.corners, current_model_limits(),
                                                   source_type_ == kTopographyItem);
        if (clipped.outcome != ClipOutcome::Clipped) {
            tell(clip_outcome_message(clipped.outcome));
            return;
        }
        const std::int16_t kind = made_kind(source_type_);
        // The container itself becomes the clipped body: its graphics are initialised, then it
        // takes the source's attributes, and only then are its records written.
        OpenGL_display_list::init_item_graphics(item_at(container_));
        dress_like(container_, item_, kind);
        std::vector<std::int32_t> faces = clipped.faces;
        std::vector<float> display(3 * static_cast<std::size_t>(clipped.vertex_count));
        for (std::size_t k = 0; k < clipped.kept_vertices.size(); ++k) {
            // New vertex k comes from source vertex kept_vertices[k]. If the kept vertices are 0,
            // 4 and 7, new vertex 1 takes values 12 to 14 of the source and writes them to 3 to 5.
            const std::size_t from = 3 * static_cast<std::size_t>(clipped.kept_vertices[k]);
            if (body_.compiled) {
                std::copy_n(body_.display.begin() + static_cast<std::ptrdiff_t>(from), 3,
                            display.begin() + static_cast<std::ptrdiff_t>(3 * k));
            } else {
                const auto d = OpenGL::world_to_display({body_.model[from], body_.model[from + 1], body_.model[from + 2]});
                for (std::size_t a = 0; a < 3; ++a) display[3 * k + a] = static_cast<float>(d[a]);
            }
        }
        // Normals are worked out afresh from the clipped faces.
        std::vector<float> normals;
        write_body(container_, kind, body_.corners, clipped.vertex_count, clipped.face_count, faces, display, normals);
        build_display_list(container_, host_.progress);
    }

    // Action 3.
    void lines_to_facets() {
        // Collected here again, as gather() does not call collect() for a converted kind. This
        // must come before define_facets_from_lines(), which is handed only the edge limit and
        // works from the collected lines.
        collect(item_, host_.progress);
        if (line_collection().point_count < 1) return;
        define_facets_from_lines(maximum_edges_);
        const MeshBuffer& mesh = mesh_buffer();
        if (mesh.face_count < 1) {
            tell(kNoFacesFromLines);
            return;
        }
        const std::int16_t kind = made_kind(source_type_);
        OpenGL_display_list::init_item_graphics(item_at(container_));
        dress_like(container_, item_, kind);
        // The welded vertices are in the coordinates of the line records: display
        // coordinates.
        std::vector<float> display(mesh.vertices_double.begin(),
                                   mesh.vertices_double.begin() + 3 * static_cast<std::ptrdiff_t>(mesh.vertex_count));
        // Faces are read with 3 indices each and written with 3 corners, whatever maximum number
        // of edges was asked for.
        std::vector<std::int32_t> faces(mesh.faces.begin(),
                                        mesh.faces.begin() + 3 * static_cast<std::ptrdiff_t>(mesh.face_count));
        // Left empty, as in clip(), so that the normals are worked out from the faces.
        std::vector<float> normals;
        write_body(container_, kind, 3, mesh.vertex_count, mesh.face_count, faces, display, normals);
        build_display_list(container_, host_.progress);
    }

    VBTreeView& tree_;
    std::int32_t action_;
    const NodeActionHost& host_;
    Module_inversion_modelling::FacetBodyResultsRecord& results_;
    // A node number of the tree, not to be confused with item_, which is an index into the item
    // list; item_of_node leads from one to the other.
    std::int32_t node_ = 0;
    std::int32_t item_ = 0;
    std::int16_t source_type_ = 0;
    // Holds the single analysed body and stays empty when the statistics run over children_.
    Gathered body_;
    std::vector<Gathered> children_;
    bool with_children_ = false;
    std::int32_t vertex_count_ = 0;
    std::int32_t face_count_ = 0;
    // This default and the next equal the starting answers of the two questions; ask_parameters()
    // replaces the one its action uses.
    std::int32_t minimum_faces_ = 12;
    std::int32_t maximum_edges_ = 8;
    std::int32_t container_ = 0;
};

} // namespace

// One body for the whole program, made at the first call. Each single-item analysis overwrites it,
// so a reference stays valid but its contents change with the next action.
AnalysedBody& analysed_body() {
    static AnalysedBody body;
    return body;
}

// Features (1200 and 1201) come out as polygon items, 1012; any other kind is kept, so topography,
// 1030, stays 1030.
std::int16_t made_item_kind(std::int16_t source_type) {
    return source_type == kFeatureItem || source_type == kFeatureItemOther ? kPolygonItem : source_type;
}

void run_node_action(VBTreeView& tree, std::int32_t index, const NodeActionHost& host) {
    if (index < 0 || index > 3) return;
    // Must be tested before the busy scope below is opened. A request that arrives while another
    // operation is under way is dropped without a message.
    if (program::state().busy_flag != 0) return;
    program::BusyScope busy;
    if (host.progress) host.progress->set_wait_pointer(true);
    platform::ui().process_events();
    bool failed = false;
    try {
        NodeAction(tree, index, host).run();
    } catch (const std::exception& fault) {
        failed = true;
        tell(std::string(kActionFailed) + fault.what());
    }
    // Hidden again here because an exception during a compile skips the hiding at the end of
    // collect().
    if (host.progress) host.progress->set_visible(false);
    // Statistics add nothing to the tree, so they ask for no repaint unless they failed; the other
    // actions repaint even when cancelled.
    if ((index != kStatistics || failed) && host.repaint) host.repaint();
    if (host.progress) host.progress->set_wait_pointer(false);
    platform::ui().process_events();
}

} // namespace modelling
