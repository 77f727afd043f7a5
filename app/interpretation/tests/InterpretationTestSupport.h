#pragma once
// Shared ground of the interpretation tests: a fresh scene with the fixed items, a
// model tree, scripted dialogs, a temporary folder, and helpers to read a file's
// features back out of the items they became.
#include "app/scene/Module_interpretation.h"
#include "app/interpretation/Module_interpretation_export.h"
#include "app/interpretation/Module_interpretation_reader.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_features.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/tests/ItemsTestSupport.h"
#include "app/scene/WorldDisplay.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace interptest {

class InterpretationTest : public itemstest::SceneTest {
protected:
    void SetUp() override {
        itemstest::SceneTest::SetUp();
        Module_interpretation::reset_state();
        view3d::reset_view_state();
        window = std::make_unique<QWidget>();
        tree = new VBTreeView(window.get());
        OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
        Module_interpretation::user_name() = "tester";
        // The questions on the Edit Data form, as the main window installs them.
        Module_interpretation::ReaderHooks& hooks = Module_interpretation::reader_hooks();
        hooks.polygon_colour_options = Module_interpretation::edit_polygon_colour_options;
        hooks.simple_fault_options = Module_interpretation::edit_simple_fault_options;
    }
    void TearDown() override {
        Module_interpretation::ReaderHooks& hooks = Module_interpretation::reader_hooks();
        hooks.polygon_colour_options = nullptr;
        hooks.simple_fault_options = nullptr;
        window.reset();
        itemstest::SceneTest::TearDown();
    }

    // Writes `text` into the temporary folder and reads it as an interpretation file.
    std::int32_t read_text(const std::string& name, const std::string& text) {
        const std::string path = dir.write(name, text);
        std::int32_t status = 0;
        Module_interpretation::read_interpretation_path(*tree, path, status);
        return status;
    }

    // The item at the tree path ("a\b\c"), -1 when none.
    std::int32_t item_at_path(const std::string& path) const {
        return OpenGL_treeview_list::item_of_path(*tree, "\\" + path);
    }

    // The feature packed into item `index`.
    InterpretationFeature feature_of(std::int32_t index) const {
        std::int32_t position = 3;
        const ThreeD_Graphic_Item& item = OpenGL_display_list::item_list().at(static_cast<std::size_t>(index));
        Module_interpretation::unpack_interpretation_feature(item.Type, item, position);
        return Module_interpretation::current_feature();
    }

    std::vector<std::string> messages() const { return ui->messages(); }

    platform::ScopedScriptedUi ui;
    testsupport::TempDir dir;
    std::unique_ptr<QWidget> window;
    VBTreeView* tree = nullptr;
};

} // namespace interptest
