/*
 * Keeps the table of modelling nodes and the slot numbers that tie tree items to its records. An
 * item takes a slot through allocate_modelling_node(), which stores the number in the item; later
 * access goes through node_at() or current_node(), both bounds-checked. Releasing only marks slots
 * free and empties their survey-list count, so the next allocation meets the other old contents.
 * Because the table is a vector that can grow during allocation, a ModellingNode reference taken
 * earlier must not be used after another slot has been handed out.
 */
#include "app/modelling/Module_inversion_modelling.h"

#include <stdexcept>

#include "app/items/OpenGL_display_list_items.h"

namespace Module_inversion_modelling {

namespace {

// A slot as start-up makes it: every layer active.
ModellingNode start_slot() {
    ModellingNode node;
    node.layer_active.fill(1);
    return node;
}

void fill(BasicArray<double>& table, double value) {
    for (std::size_t i = 0; i < table.size(); ++i) table.data()[i] = value;
}

} // namespace

bool is_modelling_node_type(std::int16_t type) { return type == kUbcNodeType || type == kVpmgNodeType; }

// Bounds are inclusive from 0, so 2 rows and 3 stations make a 3 by 4 table whose row 0 and
// station 0 stay out of use. The counts are set last, once all six tables have their new shape.
void SurveyLineList::dimension_tables(std::int32_t rows, std::int32_t stations, std::int32_t values) {
    const std::vector<ArrayBounds> plan{{0, rows}, {0, stations}};
    const std::vector<ArrayBounds> cube{{0, rows}, {0, stations}, {0, values}};
    station_x.redim(plan);
    station_y.redim(plan);
    station_z.redim(plan);
    station_topo.redim(plan);
    data_values.redim(cube);
    data_values2.redim(cube);
    fill(station_z, kNoValue);
    fill(station_topo, kNoValue);
    fill(data_values, kNoValue);
    fill(data_values2, kNoValue);
    num_rows = rows;
    num_stations = stations;
    num_values = values;
}

void SurveyLineList::clear_tables() {
    station_x.erase();
    station_y.erase();
    station_z.erase();
    station_topo.erase();
    data_values.erase();
    data_values2.erase();
    num_rows = 0;
    num_stations = 0;
    num_values = 0;
}

std::int32_t ModellingNode::add_body(std::int32_t item_index) {
    ++body_count;
    // The count is raised first, so bodies start at entry 1. The vector begins with 33 elements:
    // the 33rd body finds 33 >= 33 and resizes it to 65.
    if (static_cast<std::size_t>(body_count) >= body_item.size())
        body_item.resize(static_cast<std::size_t>(body_count) + kBodyRoom, 0);
    body_item[static_cast<std::size_t>(body_count)] = item_index;
    return body_count;
}

State::State() {
    modelling_nodes.assign(kStartSlots + 1, ModellingNode{});
    for (std::int32_t slot = 1; slot <= kStartSlots; ++slot) modelling_nodes[static_cast<std::size_t>(slot)] = start_slot();
}

State& state() {
    static State s;
    return s;
}

void reset_state() { state() = State(); }

// Unlike reset_state(), this leaves the working mesh and the dialog and result records of the
// State as they are.
void init_modelling_node_table() {
    State& s = state();
    s.modelling_nodes.assign(kStartSlots + 1, ModellingNode{});
    for (std::int32_t slot = 1; slot <= kStartSlots; ++slot) s.modelling_nodes[static_cast<std::size_t>(slot)] = start_slot();
    s.modelling_node_count = 0;
    s.current_modelling_node = 0;
}

ModellingNode& node_at(std::int32_t slot) {
    auto& nodes = state().modelling_nodes;
    if (slot < 0 || static_cast<std::size_t>(slot) >= nodes.size()) throw std::out_of_range("Subscript out of range");
    return nodes[static_cast<std::size_t>(slot)];
}

ModellingNode& current_node() { return node_at(state().current_modelling_node); }

std::int32_t allocate_modelling_node(ThreeD_Graphic_Item& item) {
    State& s = state();
    auto& nodes = s.modelling_nodes;
    std::int32_t taken = 0;
    // Released slots lie at or below modelling_node_count, which a release does not lower, so the
    // search can stop there.
    for (std::int32_t i = 1; i <= s.modelling_node_count && static_cast<std::size_t>(i) < nodes.size(); ++i) {
        if (nodes[static_cast<std::size_t>(i)].in_use < 1) {
            taken = i;
            break;
        }
    }
    // With 17 elements and 16 slots handed out, 17 >= 17 grows the table to 33 and slot 17 is
    // taken.
    if (taken == 0) {
        // Slots added by growth start empty: no layer active.
        if (static_cast<std::size_t>(s.modelling_node_count) + 1 >= nodes.size())
            nodes.resize(nodes.size() + kTableGrowth);
        ++s.modelling_node_count;
        taken = s.modelling_node_count;
    }
    nodes[static_cast<std::size_t>(taken)].in_use = 1;
    item.ModellingNodeIndex = taken;
    return taken;
}

std::int32_t allocate_modelling_node(std::int32_t item_index) {
    return allocate_modelling_node(OpenGL_display_list::item_at(OpenGL_display_list::item_list(), item_index));
}

void release_modelling_nodes() {
    for (ModellingNode& node : state().modelling_nodes) {
        node.in_use = 0;
        node.survey_list_count = 0;
        node.survey_lines_checked = -1;
    }
}

void update_layer_rock_indexes(ModellingNode& node) {
    const auto& rocks = Module_UBC_model_defs::state();
    if (rocks.rock_type_count < 1) return;
    for (std::int32_t layer = 1; layer <= node.layer_count && layer <= kMaxLayers; ++layer) {
        const auto l = static_cast<std::size_t>(layer);
        // The -1 stays when no rock type matches; the comparison is exact, including case.
        node.layer_rock_index[l] = -1;
        if (node.layer_rock_name[l] == "None") {
            node.layer_rock_index[l] = 0;
            continue;
        }
        for (std::int32_t r = 1; r <= rocks.rock_type_count && static_cast<std::size_t>(r) < rocks.rock_types.size(); ++r) {
            if (rocks.rock_types[static_cast<std::size_t>(r)].name == node.layer_rock_name[l]) {
                node.layer_rock_index[l] = r;
                break;
            }
        }
    }
}

} // namespace Module_inversion_modelling
