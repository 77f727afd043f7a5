#pragma once
// Ground of the facet export tests: small bodies (one triangle, two triangles on
// a shared edge, a pair of four-corner faces), a pinned export clock, a scene with
// the DXF colour table filled, scripted message boxes, a temporary folder, the
// lines of a written text file, and a Python runner for the oracles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/items/tests/ItemsTestSupport.h"
#include "app/modelfiles/Module_DXF_defs.h"
#include "app/modelfiles/OpenGL_binary_models_facets.h"
#include "app/scene/WorldDisplay.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace facetfixture {

struct Body {
    std::vector<double> vertices;      // x, y, z per vertex
    std::vector<std::int32_t> faces;   // `rows` entries per face, counted from 0
    std::int32_t rows = 3;
    std::vector<float> values;         // texture position per vertex

    std::int32_t vertex_count() const { return static_cast<std::int32_t>(vertices.size() / 3); }
    std::int32_t face_count() const { return static_cast<std::int32_t>(faces.size() / static_cast<std::size_t>(rows)); }
};

// One triangle with entries 0, 1, 2.
inline Body one_triangle() {
    return Body{{0.0, 0.0, 0.0, 10.0, 0.0, 1.0, 0.0, 20.0, -2.5}, {0, 1, 2}, 3, {}};
}

// Two triangles sharing the edge 1-2, the second running it the other way.
inline Body two_triangles() {
    return Body{{100.0, 200.0, 5.0, 110.0, 200.0, 6.0, 100.0, 210.0, 7.0, 110.0, 210.0, 8.5}, {0, 1, 2, 2, 1, 3}, 3, {}};
}

// Two four-corner faces side by side: a strip of six vertices.
inline Body two_quads() {
    return Body{{0.0, 0.0, 0.0, 1.0, 0.0, 0.5, 2.0, 0.0, 1.0, 0.0, 1.0, 1.5, 1.0, 1.0, 2.0, 2.0, 1.0, 2.5},
                {0, 1, 4, 3, 1, 2, 5, 4},
                4,
                {}};
}

// The clock the binary headers read: 7 March 2026, 09:05:03.
inline std::tm pinned_time() {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    return t;
}

class FacetExportTest : public itemstest::SceneTest {
protected:
    void SetUp() override {
        itemstest::SceneTest::SetUp();
        view3d::reset_view_state();
        Module_DXF_defs::init_dxf_colour_table();
        OpenGL_binary_models::set_export_clock(pinned_time);
    }
    void TearDown() override {
        OpenGL_binary_models::set_export_clock({});
        itemstest::SceneTest::TearDown();
    }

    // export_facets of a body with the given mode and object name.
    void export_body(const std::string& path, const Body& body, std::int32_t mode = -1,
                     const std::string& name = "Body", std::int32_t item = 0,
                     const std::string& property_name = "", float property_value = -1.0f,
                     const std::string& property_code = "") {
        const OpenGL_binary_models::FaceTable faces{body.faces, body.rows};
        OpenGL_binary_models::export_facets(path, item, name, body.vertex_count(), body.face_count(), faces,
                                            body.vertices, body.values.empty() ? 0 : 1, body.values, mode,
                                            property_name, property_value, property_code, object_count, vertex_base);
    }

    // The lines of a text file; every line must end in CR LF.
    std::vector<std::string> lines_of(const std::string& path) const {
        const std::string text = testsupport::TempDir::read(path);
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << path << " ends without CR LF: " << text.substr(start);
                lines.push_back(text.substr(start));
                break;
            }
            EXPECT_EQ(text.substr(start, end - start).find('\n'), std::string::npos) << "a bare LF in " << path;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // The names in the temporary folder, sorted.
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The output of a Python script run with Debian's interpreter; fails the test
    // when it does not run.
    std::string python(const std::string& script, const std::string& arguments) {
        const auto out = oracle::run_python(folder, script, arguments);
        EXPECT_TRUE(out.has_value()) << "the Python oracle did not run";
        return out.value_or("");
    }

    platform::ScopedScriptedUi ui;
    testsupport::TempDir folder;
    std::int32_t object_count = 0;
    std::int32_t vertex_base = 0;
};

} // namespace facetfixture
