#pragma once
// Shared ground of the item-list tests: a fresh item list with its fixed items,
// the drawing state at its start values, and record bytes built by hand from the
// stored layouts.
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MeshBuffer.h"
#include "app/scene/OutputTransform.h"
#include "base/ByteWriter.h"
#include "common/foundation/ProgramState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace itemstest {

// Puts the item list, the texture table, the shared buffers, the output transform
// and the drawing state back to their start, then makes the fixed items with
// OpenGL "ready" (no GL call is made by the headless operations).
inline void fresh_scene() { OpenGL_display_list::reset_scene(); }

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_scene(); }
    void TearDown() override { graphics::reset_drawing_state(); }
};

// A named model item under `parent` at `slot`, shown, with default graphics.
inline ThreeD_Graphic_Item& make_item(std::int32_t slot, const std::string& name, std::int32_t parent,
                                      std::int16_t type = 1012) {
    auto& list = OpenGL_display_list::item_list();
    if (list.size() <= static_cast<std::size_t>(slot)) list.resize(static_cast<std::size_t>(slot) + 1);
    ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(slot)];
    item.set_name(name);
    item.Type = type;
    item.ChildOf = parent;
    item.Show = -1;
    item.Expanded = -1;
    OpenGL_display_list::init_item_graphics(item);
    OpenGL_display_list::init_item_lighting(item);
    if (parent > 0 && static_cast<std::size_t>(parent) < list.size()) list[static_cast<std::size_t>(parent)].NumChildren += 1;
    return item;
}

// Record bytes written field by field.
class Bytes {
public:
    Bytes& i16(std::int16_t v) { w_.i16(v); return *this; }
    Bytes& i32(std::int32_t v) { w_.i32(v); return *this; }
    Bytes& f32(float v) { w_.f32(v); return *this; }
    Bytes& f64(double v) { w_.f64(v); return *this; }
    Bytes& floats(std::initializer_list<float> values) {
        for (float v : values) w_.f32(v);
        return *this;
    }
    Bytes& ints(std::initializer_list<std::int32_t> values) {
        for (std::int32_t v : values) w_.i32(v);
        return *this;
    }
    Bytes& raw(const std::string& bytes) { w_.raw(bytes); return *this; }
    Bytes& append(const Bytes& other) { w_.bytes(other.data()); return *this; }
    const std::vector<std::uint8_t>& data() const { return w_.data(); }
    std::size_t size() const { return w_.size(); }

private:
    base::ByteWriter w_;
};

// Gives the item exactly these geometry bytes.
inline void set_geometry(ThreeD_Graphic_Item& item, const Bytes& bytes) {
    item.BinaryData.assign(bytes.data().begin(), bytes.data().end());
    item.BinaryDataLength = static_cast<std::int32_t>(bytes.size());
    item.ReadPosition = 0;
}

} // namespace itemstest
