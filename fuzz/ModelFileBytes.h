/*
 * Builds one small model file in memory from fixed values. model_file_bytes() writes the drawing
 * and mesh settings, then the item count, a header for each item, the item data together, and a
 * closing text. The data come from surface_records() and marker_records(), and their sizes are
 * stored in the headers. The order and width of the writes are the layout, so moving one shifts
 * what follows.
 */
#pragma once
// A small model file of the current version ("2.006"), written field by field
// from the stored layout: the frame, the point transform, a frame mesh, lights,
// the fixed items, a model node with a facet surface and markers, a note item
// and documentation. The base model the model-file targets load before each
// input, and a seed of their corpora (fuzz/corpus/read_binary_model/).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ByteWriter.h"

namespace fuzz {

// One entry of the item list. `parent` is a 1-based position in that list, 0 for a top-level item,
// and `children` counts direct children; both are set by hand and must agree.
struct StoredItem {
    std::string name;
    std::int16_t type = 1012;
    std::int32_t parent = 0;
    std::int32_t children = 0;
    std::vector<std::uint8_t> data;
};

inline std::vector<std::uint8_t> surface_records() {
    base::ByteWriter w;
    w.i16(1012);
    w.i16(300);
    w.i32(2);
    for (float v : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f}) w.f32(v);
    w.i16(503);
    w.i16(1);
    w.i32(0);
    // This 3 and the 1 after it must match what follows: three vertices of three floats, then one
    // triangle of zero-based vertex indexes.
    w.i32(3);
    w.i32(1);
    for (float v : {0.f, 0.f, 0.f, 10.f, 0.f, 0.f, 0.f, 10.f, 0.f}) w.f32(v);
    for (std::int32_t v : {0, 1, 2}) w.i32(v);
    w.i16(0);
    w.i16(0);
    return w.data();
}

inline std::vector<std::uint8_t> marker_records(float x) {
    base::ByteWriter w;
    w.i16(1080);
    w.i16(102);
    for (float v : {1.0f, 0.5f, 0.0f}) w.f32(v);
    w.i16(202);
    for (float v : {x, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f}) w.f32(v);
    w.i16(101);
    for (float v : {x, 5.0f, 6.0f, 2.0f, 0.0f, 0.0f, 0.0f}) w.f32(v);
    w.i32(0x00FF00);
    // The length of "Top", to be changed with the text.
    w.i32(3);
    w.raw("Top");
    w.i16(0);
    return w.data();
}

inline std::string model_file_bytes() {
    base::ByteWriter w;
    w.raw("2.006");
    w.raw("3DBIN");
    w.f32(1000.0f);
    w.f32(0.1f);
    const std::array<std::array<float, 5>, 3> axes{{{1000, 500, 1500, -50, 50}, {2000, 1500, 2600, -50, 60},
                                                     {0, -300, 100, -30, 10}}};
    for (const auto& axis : axes)
        for (float v : axis) w.f32(v);
    for (float v : {0.0f, 5.0f, -10.0f, 100.0f, 110.0f, 40.0f, 250.0f}) w.f32(v);
    for (double v : {30.0, 2.0, 2.0, 10.0, 20.0, 110.0, 220.0, 1.0, 1.0, 1.0, 1.0, 5.0, 1.5}) w.f64(v);
    const std::array<std::vector<double>, 3> nodes{
        {{0.0, 10.0, 20.0, 35.0, 50.0}, {0.0, 5.0, 10.0}, {100.0, 50.0, 0.0, -300.0}}};
    const std::array<std::array<std::int32_t, 2>, 3> counts{{{1, 2}, {0, 0}, {1, 1}}};
    for (size_t a = 0; a < 3; ++a) {
        // Stores the number of intervals, one less than the nodes written: the first axis has 5
        // nodes and stores 4.
        w.i32(static_cast<std::int32_t>(nodes[a].size() - 1));
        w.i32(counts[a][0]);
        w.i32(counts[a][1]);
        for (double v : nodes[a]) w.f64(v);
    }
    for (float v : {0.1f, 0.2f, 0.6f, 0.4f}) w.f32(v);
    w.i32(2);
    w.i32(7);
    w.i32(-1);
    std::vector<StoredItem> items = {{"Frame", 1000}, {"Labels", 1001}, {"Major Mesh", 1002}, {"Minor Mesh", 1003}};
    // Position fixes the parent numbers: Model is item 5, Surface 6 and Patch 7, so an item
    // inserted before them shifts the `parent` values below.
    items.push_back({"Model", 0, 0, 2, {}});
    items.push_back({"Surface", 0, 5, 1, {}});
    items.push_back({"Patch", 1012, 6, 0, surface_records()});
    items.push_back({"Markers", 1080, 5, 0, marker_records(1.0f)});
    items.push_back({"Notes", 1050, 0, 0, marker_records(4.0f)});
    w.i32(static_cast<std::int32_t>(items.size()));
    for (const StoredItem& it : items) {
        w.text(it.name, 64);
        w.i16(it.type);
        w.i16(-1);
        w.i32(it.parent);
        w.i32(it.children);
        w.i32(static_cast<std::int32_t>(it.data.size()));
        for (float v : {0.0f, 0.5f, 0.25f, 1.0f, 0.0f}) w.f32(v);  // transparency, RGB, shift
        w.i32(2);                                                   // polygon mode
        w.i32(1);                                                   // smooth mode
        w.i32(1);
        w.i32(0);
        for (float v : {1.0f, 0.6f, 0.2f, 0.3f, 0.4f, 0.5f, 0.7f, 0.7f, 0.7f, 0.25f, 0.1f, 0.0f, 0.0f, 32.0f})
            w.f32(v);
        w.i32(0);
        for (float v : {1.0f, 0.0f, 0.0f}) w.f32(v);
    }
    // The data blocks follow all the headers in the same order, so the sizes stored there tell
    // where each block ends.
    for (const StoredItem& it : items) w.bytes(it.data);
    // No length is written for this text, so it has to stay last.
    w.raw("Survey 2019\r\nCaf\xe9 block");
    return w.str();
}

} // namespace fuzz
