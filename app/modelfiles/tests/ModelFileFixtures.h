/*
 * Builds model files in memory and sets up the state they are read into. A test takes
 * sample_model(), changes what it needs and passes it to write(), which lays the fields out in
 * file order without checking that they agree, so inconsistent files can be made as well. The
 * bytes then go through a temporary folder to the program's reader. snapshot() taken before and
 * after an operation shows whether the model was disturbed. Items refer to each other by position
 * counted from 1, so inserting or removing one means adjusting the parents behind it.
 */
#pragma once
// Model files for the tests, written field by field from the stored layout of each
// version ("2.000", "2.003", "2.004", "2.005", "2.006") by a writer of the tests'
// own, independent of the program's writer; and the ground of the model-file tests:
// a fresh scene with its main tree, and a snapshot of the model to tell whether a
// failed read changed it.
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/tests/ItemsTestSupport.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/ModelState.h"
#include "app/scene/ViewLighting.h"
#include "app/scene/WorldDisplay.h"
#include "base/ByteWriter.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

namespace modelfixture {

struct Item {
    std::string name;                // written in Windows-1252, blank-padded to 64 bytes
    std::int16_t type = 1012;
    std::int16_t show = -1;
    // Counted from 1: parent 5 means items[4].
    std::int32_t parent = 0;         // position in the file, 0 at the top
    // Direct children only, and not derived from the parents of the other items, so both have to
    // be kept in step by hand.
    std::int32_t children = 0;
    float transparency = 0.0f;
    std::array<float, 3> rgb{0.5f, 0.25f, 1.0f};
    std::array<float, 3> shift{0.0f, 0.0f, 0.0f};   // [1], [2] only in "2.000" files
    std::int32_t polygon_mode = 2;
    std::int32_t smooth_mode = 1;
    std::int32_t use_lighting = 1;
    std::int32_t use_only_diffuse = 0;
    float diffuse = 1.0f;
    float ambient = 0.6f;
    std::array<float, 3> ambient_rgb{0.2f, 0.3f, 0.4f};
    float specular = 0.5f;
    std::array<float, 3> specular_rgb{0.7f, 0.7f, 0.7f};
    float emissive = 0.25f;
    std::array<float, 3> emissive_rgb{0.1f, 0.0f, 0.0f};
    float shininess = 32.0f;
    std::int32_t use_back_colour = 0;
    std::array<float, 3> back_rgb{1.0f, 0.0f, 0.0f};
    std::vector<std::uint8_t> data;
    // A value of 0 or more is written in place of the real size while the data bytes stay as they
    // are, which makes a file whose stored length and contents disagree.
    std::int32_t length = -1;        // stored length; -1: the data's size
};

// The node count is not written, so a reader has to work it out from cells; the sample axes have
// one node more than cells, such as 5 nodes for 4 cells. The default axis writes two nodes for 0
// cells, 16 bytes, the same size as the four singles of the earlier block.
struct Axis {
    std::int32_t cells = 0;
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::vector<double> nodes{0.0, 0.0};  // earlier block: four singles are written instead
};

struct Model {
    // Versions are compared as text, which orders them rightly because they all have the same
    // length and form.
    std::string version = "2.006";   // "1.000": no version text
    float plot_scale = 1000.0f;
    float world_scale = 0.1f;
    std::array<float, 3> origin{1000.0f, 2000.0f, 0.0f};
    std::array<float, 3> minimum{500.0f, 1500.0f, -300.0f};
    std::array<float, 3> maximum{1500.0f, 2600.0f, 100.0f};
    std::array<float, 3> display_minimum{-50.0f, -50.0f, -30.0f};
    std::array<float, 3> display_maximum{50.0f, 60.0f, 10.0f};
    std::array<float, 3> centre{0.0f, 5.0f, -10.0f};
    std::array<float, 3> range{100.0f, 110.0f, 40.0f};
    float view_distance = 250.0f;
    std::array<double, 13> transform{30.0, 2.0, 2.0, 10.0, 20.0, 110.0, 220.0, 1.0, 1.0, 1.0, 1.0, 5.0, 1.5};
    std::array<Axis, 3> axes;
    bool earlier_mesh = false;
    std::array<float, 4> lights{0.1f, 0.2f, 0.6f, 0.4f};
    std::vector<std::int32_t> reserved;
    std::vector<Item> items;
    std::string documentation;       // Windows-1252 bytes
};

inline void floats(base::ByteWriter& w, const std::array<float, 3>& v) {
    for (float x : v) w.f32(x);
}

// The bytes of a model file of m.version. Items are written in the order given.
inline std::string write(const Model& m) {
    base::ByteWriter w;
    // A "1.000" file starts directly with "3DBIN"; in the others the version text stands in front
    // of it.
    if (m.version != "1.000") w.raw(m.version);
    w.raw("3DBIN");
    w.f32(m.plot_scale);
    w.f32(m.world_scale);
    // The five values are grouped by axis, all of x before y and z, and not array by array.
    for (std::size_t a = 0; a < 3; ++a) {
        w.f32(m.origin[a]);
        w.f32(m.minimum[a]);
        w.f32(m.maximum[a]);
        w.f32(m.display_minimum[a]);
        w.f32(m.display_maximum[a]);
    }
    floats(w, m.centre);
    floats(w, m.range);
    w.f32(m.view_distance);
    const bool v1 = m.version == "1.000";
    if (!v1 && m.version >= "2.003")
        for (double v : m.transform) w.f64(v);
    for (const Axis& axis : m.axes) {
        w.i32(axis.cells);
        w.i32(axis.first);
        w.i32(axis.second);
        if (m.earlier_mesh) {
            for (int i = 0; i < 4; ++i) w.f32(0.0f);  // not used
        } else {
            for (double node : axis.nodes) w.f64(node);
        }
    }
    if (!v1 && m.version >= "2.004")
        for (float l : m.lights) w.f32(l);
    // The oldest layout ends after the mesh axes: reserved values, items and documentation in the
    // Model are ignored for it.
    if (v1) return w.str();
    w.i32(static_cast<std::int32_t>(m.reserved.size()));
    for (std::int32_t r : m.reserved) w.i32(r);
    w.i32(static_cast<std::int32_t>(m.items.size()));
    for (const Item& it : m.items) {
        w.text(it.name, 64);
        w.i16(it.type);
        w.i16(it.show);
        w.i32(it.parent);
        w.i32(it.children);
        w.i32(it.length >= 0 ? it.length : static_cast<std::int32_t>(it.data.size()));
        w.f32(it.transparency);
        floats(w, it.rgb);
        w.f32(it.shift[0]);
        // Both branches write 8 bytes, two singles or two integers, so the item header has 108
        // bytes either way and only the meaning of these fields differs.
        if (m.version <= "2.000") {
            w.f32(it.shift[1]);
            w.f32(it.shift[2]);
        } else {
            w.i32(it.polygon_mode);
            w.i32(it.smooth_mode);
        }
        // These fields add 80 bytes, taking an item header from 108 to 188 bytes.
        if (m.version >= "2.004") {
            w.i32(it.use_lighting);
            w.i32(it.use_only_diffuse);
            w.f32(it.diffuse);
            w.f32(it.ambient);
            floats(w, it.ambient_rgb);
            w.f32(it.specular);
            floats(w, it.specular_rgb);
            w.f32(it.emissive);
            floats(w, it.emissive_rgb);
            w.f32(it.shininess);
            w.i32(it.use_back_colour);
            floats(w, it.back_rgb);
        }
    }
    // The data follows after all the headers, in the same order and with nothing between the
    // blocks. Where a block starts follows only from the lengths before it.
    for (const Item& it : m.items) w.bytes(it.data);
    // No length is stored for the documentation; it is simply the rest of the file.
    w.raw(m.documentation);
    return w.str();
}

// Record bytes: a colour (102), a box marker (202), a text label (101), a point
// array (300) and a vertex-array triangle (503), each a few bytes.
inline std::vector<std::uint8_t> marker_records(float x) {
    itemstest::Bytes b;
    b.i16(1080).i16(102).floats({1.0f, 0.5f, 0.0f});
    // x goes into both the box and the label, so sets made with different values differ in their
    // bytes and a test can tell which file an item came from.
    b.i16(202).floats({x, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f});
    // The 3 is the length of "Top" and has to change with the text.
    b.i16(101).floats({x, 5.0f, 6.0f, 2.0f, 0.0f, 0.0f, 0.0f}).i32(0x00FF00).i32(3).raw("Top");
    // The closing 0 ends the records.
    b.i16(0);
    return b.data();
}

inline std::vector<std::uint8_t> surface_records() {
    itemstest::Bytes b;
    b.i16(1012);
    // Two points, hence six coordinates; count and values must agree.
    b.i16(300).i32(2).floats({0, 0, 0, 1, 1, 1});
    b.i16(503).i16(1).i32(0).i32(3).i32(1).floats({0, 0, 0, 10, 0, 0, 0, 10, 0}).ints({0, 1, 2}).i16(0);
    b.i16(0);
    return b.data();
}

// The fixed items, then Model [Surface [Patch], Markers], Notes: nine items in
// model-tree order, three of them with geometry.
inline Model sample_model(const std::string& version = "2.006") {
    Model m;
    m.version = version;
    // One node more than cells on each axis. The spacing is uneven here, 10 then 15, and the z
    // nodes below run downwards, so a reader that assumes even or rising nodes would show.
    m.axes[0] = {4, 1, 2, {0.0, 10.0, 20.0, 35.0, 50.0}};
    m.axes[1] = {2, 0, 0, {0.0, 5.0, 10.0}};
    m.axes[2] = {3, 1, 1, {100.0, 50.0, 0.0, -300.0}};
    m.reserved = {7, -1};
    const char* fixed[4] = {"Frame", "Labels", "Major Mesh", "Minor Mesh"};
    for (int i = 0; i < 4; ++i) {
        Item it;
        it.name = fixed[i];
        it.type = static_cast<std::int16_t>(1000 + i);
        m.items.push_back(it);
    }
    Item model;
    model.name = "Model";
    model.type = 0;
    // Surface and Markers; Patch counts for Surface.
    model.children = 2;
    Item surface;
    surface.name = "Surface \xe9t\xe9";  // "Surface été" in Windows-1252
    // Position 5 is Model, right after the four fixed items; Surface itself is position 6, the
    // parent of Patch.
    surface.parent = 5;
    surface.children = 1;
    surface.type = 0;
    Item patch;
    patch.name = "Patch";
    patch.parent = 6;
    patch.data = surface_records();
    patch.transparency = 0.5f;
    // The second and third values stay 0 because only "2.000" files store them.
    patch.shift = {2.5f, 0.0f, 0.0f};
    patch.polygon_mode = 1;
    patch.smooth_mode = 0;
    Item markers;
    markers.name = "Markers";
    markers.type = 1080;
    markers.parent = 5;
    markers.data = marker_records(1.0f);
    markers.show = 0;
    Item notes;
    notes.name = "Notes";
    notes.type = 1050;
    notes.data = marker_records(4.0f);
    m.items.insert(m.items.end(), {model, surface, patch, markers, notes});
    m.documentation = "Survey 2019\r\nCaf\xe9 block";
    return m;
}

// What a failed read must leave as it was.
struct Snapshot {
    // Lengths stand in for the contents, so a change of bytes that keeps the length does not show
    // here; tests that care compare the data itself.
    std::vector<std::string> items;  // name, ChildOf and length of every slot
    std::string tree;
    std::string version;
    std::string documentation;
    std::array<double, 3> origin{};
    float world_scale = 0;
    float light = 0;
    std::int32_t mesh_cells = 0;

    bool operator==(const Snapshot&) const = default;
};

// Node 0 starts at the top-level nodes, and each node with children is followed by their outline
// in brackets, so Model with Surface, its child Patch, and Markers gives
// "Model(Surface(Patch),Markers)".
inline std::string outline(const VBTreeView& tree, std::int32_t node = 0) {
    std::string text;
    for (std::int32_t c = tree.NodeChild(node); c > 0; c = tree.NodeNextSibling(c)) {
        if (!text.empty()) text += ",";
        text += tree.NodeText(c).toStdString();
        if (tree.NodeChildren(c) > 0) text += "(" + outline(tree, c) + ")";
    }
    return text;
}

inline Snapshot snapshot(const VBTreeView& tree) {
    Snapshot s;
    for (const ThreeD_Graphic_Item& item : OpenGL_display_list::item_list())
        s.items.push_back(trimmed_item_name(item) + "|" + std::to_string(item.ChildOf) + "|" +
                          std::to_string(item.BinaryDataLength));
    s.tree = outline(tree);
    s.version = modelfiles::ModelVersion();
    s.documentation = modelfiles::model_file_state().documentation;
    s.origin = view3d::world_display().WorldOrigin;
    s.world_scale = view3d::world_display().WorldScale;
    s.light = view3d::view_lighting().LightDiffuseIntensity;
    // Only the first axis is looked at, as a sign that the mesh was replaced: 4 cells in the
    // sample, 0 in a default Axis.
    s.mesh_cells = modelfiles::frame_mesh()[0].cells;
    return s;
}

// A fresh scene and model state, a main tree and scripted user services.
class ModelFileTest : public itemstest::SceneTest {
protected:
    // The state is reset before the tree is filled, because the tree is built from the item list.
    // A second call within one test is possible: the new window replaces the old one, which
    // deletes its trees.
    void SetUp() override {
        itemstest::SceneTest::SetUp();
        modelfiles::reset_model_state();
        view3d::reset_view_state();
        view3d::view_lighting() = view3d::ViewLighting{};
        view3d::clip_plane_state() = view3d::ClipPlaneState{};
        window = std::make_unique<QWidget>();
        tree = new VBTreeView(window.get());
        OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    }
    void TearDown() override {
        // Deleting the window deletes the trees it owns, so `tree` must not be used after this. It
        // happens before the model state and the scene are taken down.
        window.reset();
        modelfiles::reset_model_state();
        itemstest::SceneTest::TearDown();
    }

    std::unique_ptr<QWidget> window;
    VBTreeView* tree = nullptr;
    platform::ScopedScriptedUi ui;
    testsupport::TempDir folder;
};

} // namespace modelfixture
