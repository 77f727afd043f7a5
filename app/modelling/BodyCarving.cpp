// Carving the bodies of the current modelling node into the cell model.
//
// Per body b (its position in the node's body list):
//  1. the body's feature converted into a closed triangulated surface (model
//     coordinates) and its rock type read from its "Rock Type" properties;
//  2. the surface split into its separate parts by the facet-body processor;
//  3. every closed part handed to the point-in-body tester, and every cell whose
//     centre lies inside it (centres within the body's box, a column at a time)
//     taken by the body: model_cells = its rock type, body_number = b, the
//     overlap rules deciding where an earlier body (or an earlier part of the same
//     body) holds the cell.
// Bodies that cannot be used (not a feature, no usable "Rock Type", too small, no
// closed part) are left out without a message, as are parts the processor or the
// tester refuse.
#include "app/modelling/BodyCarving.h"

#include <algorithm>
#include <vector>

#include "app/interpretation/Module_interpretation_export.h"
#include "app/items/OpenGL_display_list.h"
#include "app/modelling/CellCarving.h"
#include "app/modelling/FacetBodyProcessor.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/PointInBodyTester.h"
#include "app/scene/Module_UBC_model_defs_state.h"
#include "app/scene/Module_interpretation.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace modelling {

namespace {

constexpr std::int16_t kFeatureItem = 1200;
constexpr std::int16_t kFeatureItemOther = 1201;
constexpr int kStopAsked = 7;     // the user answered No to an overlap
constexpr int kStopReported = -1; // an overlap reported and the run stopped
constexpr const char* kRockTypeProperty = "Rock Type";
constexpr const char* kNoRock = "None";

// A stored text without its trailing blanks and anything from a NUL.
std::string stored_text(const std::string& text) {
    std::string t = text.substr(0, text.find('\0'));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// The rock type of the current feature: -1 when none of its named properties
// 1 to 4 called "Rock Type" resolves; 0 for "None"; else the position of the
// first rock type of exactly that name. A later property overrides an earlier one.
std::int32_t feature_rock_type() {
    const InterpretationFeature& feature = Module_interpretation::current_feature();
    const auto& rocks = Module_UBC_model_defs::state();
    std::int32_t rock = -1;
    for (std::size_t p = 1; p <= 4; ++p) {
        if (stored_text(feature.PropertyName[p]) != kRockTypeProperty) continue;
        const std::string value = stored_text(feature.PropertyValue[p]);
        if (value == kNoRock) {
            rock = 0;
            continue;
        }
        for (std::int32_t r = 1; r <= rocks.rock_type_count && static_cast<std::size_t>(r) < rocks.rock_types.size(); ++r)
            if (rocks.rock_types[static_cast<std::size_t>(r)].name == value) {
                rock = r;
                break;
            }
    }
    return rock;
}

std::vector<double> centres(const BasicArray<double>& array, std::int32_t count) {
    std::vector<double> out(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 1; i <= count; ++i) out[static_cast<std::size_t>(i - 1)] = array(i);
    return out;
}

} // namespace

int carve_bodies_into_model(int overlap_action, int overlap_priority) {
    auto& s = Module_inversion_modelling::state();
    const Module_inversion_modelling::ModellingNode& node = Module_inversion_modelling::current_node();
    const Module_UBC_model_defs::UBCMeshDefinition& mesh = s.modelling_mesh;
    auto& cells = s.CellModel;
    const std::int32_t body_count = std::min<std::int32_t>(node.body_count, static_cast<std::int32_t>(node.body_item.size()) - 1);
    if (body_count < 1) return 0;

    FacetBodyProcessor* processor = facet_body_processor();
    PointInBodyTester* tester = point_in_body_tester();
    if (!processor || !tester) {
        platform::ui().message_box("The body components could not be created", platform::vbOKOnly, "");
        return kStopReported;
    }
    const std::vector<double> x = centres(mesh.centres_x, mesh.nx);
    const std::vector<double> y = centres(mesh.centres_y, mesh.ny);
    const std::vector<double> z = centres(mesh.centres_z, mesh.nz);
    const std::size_t side = static_cast<std::size_t>(body_count) + 1;
    std::vector<std::int32_t> overlap_counts(side * side, 0);  // (b, a) at b * side + a

    for (std::int32_t b = 1; b <= body_count; ++b) {
        const std::int32_t item = node.body_item[static_cast<std::size_t>(b)];
        auto& list = OpenGL_display_list::item_list();
        if (item < 1 || static_cast<std::size_t>(item) >= list.size()) continue;
        const std::int16_t type = list[static_cast<std::size_t>(item)].Type;
        if (type != kFeatureItem && type != kFeatureItemOther) continue;
        std::int16_t world = program::kTrue;
        std::int32_t n = 0, m = 0, status = 0;
        Module_interpretation::convert_interpretation_item(item, world, n, m, status);
        const std::int32_t rock = feature_rock_type();
        if (status != 0 || rock < 0 || n <= 3 || m <= 3) continue;
        const Module_interpretation::FacetBody& body = Module_interpretation::facet_body();
        const BodyBox box = bounding_box(body.vertices, n);

        if (processor->LoadBody(1, 3, n, body.vertices, m, body.triangles) < 0) continue;
        if (processor->EdgeCount() < 0) continue;

        int stop = 0;
        const bool finished = for_cells_inside_closed_parts(
            *processor, *tester, box, x, y, z,
            [&](std::int32_t i, std::int32_t j, std::int32_t k) {
                float& number = cells.model_cell_extras(Module_inversion_modelling::kBodyNumber, i, j, k);
                const std::int32_t a = static_cast<std::int32_t>(number);
                if (a > 0) {
                    if (overlap_action == 1) {
                        std::int32_t& asked = overlap_counts[static_cast<std::size_t>(b) * side + static_cast<std::size_t>(a)];
                        if (asked == 0 &&
                            platform::ui().message_box("The bodies " + base::Format_integer(a, "0") + " and " +
                                                           base::Format_integer(b, "0") + " overlap. Continue processing?",
                                                       platform::vbYesNo, "") == platform::vbNo) {
                            stop = kStopAsked;
                            return false;
                        }
                        ++asked;
                    } else if (overlap_action == 2) {
                        platform::ui().message_box("The bodies " + base::Format_integer(a, "0") + " and " +
                                                       base::Format_integer(b, "0") + " overlap",
                                                   platform::vbOKOnly, "");
                        stop = kStopReported;
                        return false;
                    }
                    if (overlap_priority != 0) return true;
                }
                cells.model_cells(i, j, k) = static_cast<float>(rock);
                number = static_cast<float>(b);
                return true;
            },
            [](std::int32_t) { platform::ui().process_events(); });
        if (!finished) return stop;
    }
    return 0;
}

} // namespace modelling
