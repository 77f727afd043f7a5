// The interpretation feature record of OpenGL_display_list: the current feature
// packed after an item's kind code 1201 (layout in the header).
#include "app/items/OpenGL_display_list_features.h"

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/scene/Module_interpretation.h"
#include "app/scene/OutputTransform.h"
#include "base/ByteWriter.h"
#include "base/Cp1252.h"

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace OpenGL_display_list {

namespace {

constexpr int32_t kFixedBlobBytes = 348;
constexpr size_t kStoredProperties = 4;

struct BlobWriter {
    ThreeD_Graphic_Item& item;

    template <base::PackedNumber T>
    void put(std::type_identity_t<T> value) {
        base::ByteWriter::encode<T>(value, item.BinaryData.data() + item.BinaryDataLength);
        item.BinaryDataLength += static_cast<int32_t>(sizeof(T));
    }
    void text(std::string_view ansi) {
        put<int32_t>(static_cast<int32_t>(ansi.size()));
        std::copy(ansi.begin(), ansi.end(), item.BinaryData.begin() + item.BinaryDataLength);
        item.BinaryDataLength += static_cast<int32_t>(ansi.size());
    }
};

// The eleven texts in stored order, in the ANSI code page: a text of plain ASCII
// (the same bytes in both) is used where it stands, any other converted.
class BlobTexts {
public:
    static constexpr size_t kCount = 3 + 2 * kStoredProperties;

    explicit BlobTexts(const InterpretationFeature& f) {
        set(0, f.Description);
        set(1, f.Author);
        set(2, f.Label);
        for (size_t p = 1; p <= kStoredProperties; ++p) {
            set(1 + 2 * p, f.PropertyName[p]);
            set(2 + 2 * p, f.PropertyValue[p]);
        }
    }
    BlobTexts(const BlobTexts&) = delete;
    BlobTexts& operator=(const BlobTexts&) = delete;

    std::string_view operator[](size_t i) const { return views_[i]; }

private:
    void set(size_t i, const std::string& text) {
        if (base::is_ascii(text)) {
            views_[i] = text;
        } else {
            converted_[i] = base::utf8_to_cp1252(text);
            views_[i] = converted_[i];
        }
    }

    std::array<std::string_view, kCount> views_;
    std::array<std::string, kCount> converted_;
};

int32_t blob_length(const InterpretationFeature& f, const BlobTexts& texts) {
    int64_t length = kFixedBlobBytes;
    for (size_t t = 0; t < BlobTexts::kCount; ++t) length += static_cast<int64_t>(texts[t].size());
    if (has_vertex_list(f.FeatureType)) length += 4 + 24 * static_cast<int64_t>(f.VertexCount);
    if (length > INT32_MAX) throw std::length_error("the feature is too large to store");
    return static_cast<int32_t>(length);
}

} // namespace

int32_t interpretation_feature_blob_length() {
    const InterpretationFeature& f = Module_interpretation::current_feature();
    const BlobTexts texts(f);
    return blob_length(f, texts);
}

void store_interpretation_feature(int32_t index) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    const InterpretationFeature& f = Module_interpretation::current_feature();
    ThreeD_Graphic_Item& it = item(index);
    const BlobTexts texts(f);
    const int32_t length = blob_length(f, texts);
    const bool vertices = has_vertex_list(f.FeatureType);
    if (vertices && f.Vertices.size() < static_cast<size_t>(6) * static_cast<size_t>(std::max(f.VertexCount, 0)))
        throw std::out_of_range("Subscript out of range");
    const size_t need = static_cast<size_t>(it.BinaryDataLength) + static_cast<size_t>(length);
    if (need > it.BinaryData.size()) it.BinaryData.resize(it.BinaryData.size() + static_cast<size_t>(length), 0);

    BlobWriter w{it};
    w.put<int32_t>(length);
    w.put<int32_t>(f.FeatureType);
    w.text(texts[0]);
    w.put<int32_t>(f.AnomalyClass);
    w.text(texts[1]);
    // A transformed copy moves the position and scales the sizes (positions and
    // sizes only: the record holds no rotation of the model's transform).
    const OutputTransform& out = output_transform();
    const bool moved = out.active != 0;
    const double scale = moved ? out.scale : 1.0;
    w.put<double>(f.East * scale + (moved ? out.offset[0] : 0.0));
    w.put<double>(f.North * scale + (moved ? out.offset[1] : 0.0));
    w.put<double>(f.Top * scale + (moved ? out.offset[2] : 0.0));
    w.text(texts[2]);
    w.put<int32_t>(f.LineStyle);
    w.put<double>(f.Length * scale);
    w.put<double>(f.Width * scale);
    w.put<double>(f.Depth * scale);
    for (float v : {f.Dip, f.Strike, f.Plunge, f.Susceptibility, f.Density, f.Resistivity, f.Conductivity,
                    f.Chargeability})
        w.put<float>(v);
    for (size_t t = 3; t < BlobTexts::kCount; ++t) w.text(texts[t]);
    w.put<int32_t>(f.LabelColour);
    for (float v : f.SettingsBlock) w.put<float>(v);
    if (vertices) {
        w.put<int32_t>(f.VertexCount);
        for (size_t v = 0; v < static_cast<size_t>(6) * static_cast<size_t>(f.VertexCount); ++v) w.put<float>(f.Vertices[v]);
    }
    w.put<float>(f.shellThickness);
    w.put<int32_t>(f.numSectors);
    w.put<int32_t>(f.numSegments);
    w.put<float>(f.endThickness);
    w.put<float>(f.maxTriangleSize);
    for (int32_t v : f.ReservedWords) w.put<int32_t>(v);
    it.ReadPosition = 0;
}

} // namespace OpenGL_display_list
