// The File menu's display-list (.3dl) and viewpoint (.vpt) commands from the
// running main window: a saved display list read back puts the items' look and
// the tree's check boxes and expansion back as they were, a file of another form
// changes nothing, an existing file is replaced only after Yes, and the kept
// "~current" files are gone afterwards; a saved viewpoint read back puts the view
// back, and one of another form leaves the view as it was.
#include "app/mainwindow/tests/MainWindowTestSupport.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"

#include "app/scene/ViewRecord.h"
#include "controls/treeview/VBTreeView.h"

#include <filesystem>

namespace {

using mainwindow_test::StartedProgramTest;

using platform::chosen;

class ViewFileCommands : public StartedProgramTest {
protected:
    void SetUp() override {
        StartedProgramTest::SetUp();
        form = &start(work.write("model.bin", modelfixture::write(modelfixture::sample_model())));
        form->show();
        markers = OpenGL_treeview_list::item_of_path(*form->TreeView_display_list, "\\Model\\Markers");
        model = OpenGL_treeview_list::item_of_path(*form->TreeView_display_list, "\\Model");
        ASSERT_GT(markers, 4);
        ASSERT_GT(model, 4);
    }
    ThreeD_Graphic_Item& item(std::int32_t i) { return OpenGL_display_list::item_list()[static_cast<std::size_t>(i)]; }
    std::int32_t node(std::int32_t i) { return OpenGL_treeview_list::node_of_item(*form->TreeView_display_list, i); }
    bool kept_file_left() const {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
            if (entry.path().filename().string().rfind("~current", 0) == 0) return true;
        return false;
    }

    frmOpenGL* form = nullptr;
    std::int32_t markers = 0;
    std::int32_t model = 0;
};

TEST_F(ViewFileCommands, ADisplayListReadBackPutsTheLookAndTheTreeBack) {
    VBTreeView& tree = *form->TreeView_display_list;
    ASSERT_EQ(item(markers).Show, 0);
    ASSERT_FALSE(tree.NodeExpanded(node(model)));
    item(markers).Transparency = 0.25f;
    // The surface below the collapsed model is kept open.
    const std::int32_t surface = tree.NodeChild(node(model));
    ASSERT_GT(surface, 0);
    OpenGL_display_list::item_list()[static_cast<std::size_t>(OpenGL_treeview_list::item_of_node(tree, surface))]
        .Expanded = -1;
    tree.Expand(surface, false);
    ASSERT_TRUE(tree.NodeExpanded(surface));
    const std::string look = work.file("look.3dl");
    ui->plan_save_file(chosen(look));
    form->menu_save_display_list->trigger();
    const std::string saved = testsupport::TempDir::read(look);
    EXPECT_NE(saved.find("Name: \\Model\\Markers\r\n"), std::string::npos) << saved;

    // Changed since: shown, opaque, drawn as lines, and the model's node expanded.
    item(markers).Show = -1;
    tree.setNodeChecked(node(markers), true);
    item(markers).Transparency = 0.0f;
    item(markers).PolygonMode = 1;
    item(model).Expanded = -1;
    tree.Expand(node(model));
    ui->plan_open_file(chosen(look));
    form->menu_read_display_list->trigger();
    EXPECT_EQ(item(markers).Show, 0);
    EXPECT_FALSE(tree.NodeChecked(node(markers)));
    EXPECT_FLOAT_EQ(item(markers).Transparency, 0.25f);
    EXPECT_NE(item(markers).PolygonMode, 1);
    EXPECT_EQ(item(model).Expanded, 0);
    EXPECT_FALSE(tree.NodeExpanded(node(model)));
    EXPECT_TRUE(tree.NodeExpanded(surface));  // collapsing the model leaves its children as they were
    EXPECT_FALSE(kept_file_left());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);

    // One item changed: its node's check box follows it too; so does the first node's.
    item(markers).Show = -1;
    tree.setNodeChecked(node(markers), true);
    ui->plan_open_file(chosen(look));
    form->menu_read_display_list->trigger();
    EXPECT_EQ(item(markers).Show, 0);
    EXPECT_FALSE(tree.NodeChecked(node(markers)));
    const std::int16_t frame_shown = item(1).Show;
    item(1).Show = static_cast<std::int16_t>(~frame_shown);
    tree.setNodeChecked(node(1), item(1).Show != 0);
    ui->plan_open_file(chosen(look));
    form->menu_read_display_list->trigger();
    EXPECT_EQ(item(1).Show, frame_shown);
    EXPECT_EQ(tree.NodeChecked(node(1)), frame_shown != 0);

    // A file of another form: said, and nothing changes.
    item(markers).Transparency = 0.5f;
    ui->plan_open_file(chosen(work.write("other.3dl", "no list here\r\n")));
    form->menu_read_display_list->trigger();
    EXPECT_EQ(ui->messages().back(), "The specified file did not have the correct format");
    EXPECT_FLOAT_EQ(item(markers).Transparency, 0.5f);
    EXPECT_FALSE(kept_file_left());

    // An existing file is replaced only after Yes; a cancelled dialog writes nothing.
    ui->plan_save_file(chosen(look));
    ui->plan_message_answer(platform::vbNo);
    form->menu_save_display_list->trigger();
    EXPECT_EQ(ui->messages().back(), "That file already exists. Overwrite it?");
    EXPECT_EQ(testsupport::TempDir::read(look), saved);
    ui->plan_save_file(chosen(look));
    ui->plan_message_answer(platform::vbYes);
    form->menu_save_display_list->trigger();
    EXPECT_NE(testsupport::TempDir::read(look), saved);
    platform::FileDialogResult cancel;
    cancel.accepted = false;
    ui->plan_save_file(cancel);
    form->menu_save_display_list->trigger();
    EXPECT_FALSE(std::filesystem::exists(work.file("*.3dl")));
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

TEST_F(ViewFileCommands, AViewpointReadBackPutsTheViewBack) {
    view3d::ViewRecord& view = view3d::current_view();
    view.PanX = 3.0f;
    view.PanY = -2.0f;
    view.scale = 2.0f;
    const std::string place = work.file("place.vpt");
    ui->plan_save_file(chosen(place));
    form->menu_save_viewpoint->trigger();
    ASSERT_TRUE(std::filesystem::exists(place));

    view.PanX = 9.0f;
    view.PanY = 9.0f;
    view.scale = 5.0f;
    OpenGL_display_list::state().selected_item = markers;
    form->item_shift_range = 7.0f;
    ui->plan_open_file(chosen(place));
    form->menu_read_viewpoint->trigger();
    EXPECT_FLOAT_EQ(view3d::current_view().PanX, 3.0f);
    EXPECT_FLOAT_EQ(view3d::current_view().PanY, -2.0f);
    EXPECT_NEAR(view3d::current_view().scale, 2.0f, 1e-4);
    EXPECT_EQ(OpenGL_display_list::state().selected_item, -1);
    EXPECT_EQ(form->item_shift_range, 1.0f);
    EXPECT_FALSE(kept_file_left());

    // Another form: said, and the view stays as it was.
    view3d::current_view().PanX = 4.0f;
    view3d::current_view().scale = 3.0f;
    OpenGL_display_list::state().selected_item = markers;
    ui->plan_open_file(chosen(work.write("other.vpt", "no view here\r\n")));
    form->menu_read_viewpoint->trigger();
    EXPECT_EQ(ui->messages().back(), "The specified file did not have the correct format");
    EXPECT_FLOAT_EQ(view3d::current_view().PanX, 4.0f);
    EXPECT_NEAR(view3d::current_view().scale, 3.0f, 1e-3);  // kept as its inverse to four places
    EXPECT_EQ(OpenGL_display_list::state().selected_item, markers);
    EXPECT_FALSE(kept_file_left());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// A model whose group "Inner" lies in a slot before its parent's (as a move leaves
// it): a display list that keeps "Inner" open and its parent "Outer" closed puts
// both back, collapsing "Outer" alone.
TEST_F(ViewFileCommands, ADisplayListCollapsesAParentWithoutItsChildrenWhateverTheirSlots) {
    modelfixture::Model moved = modelfixture::sample_model();
    moved.items.resize(4);
    modelfixture::Item inner;
    inner.name = "Inner";
    inner.type = 0;
    inner.parent = 7;
    inner.children = 1;
    modelfixture::Item leaf;
    leaf.name = "Leaf";
    leaf.parent = 5;
    leaf.data = modelfixture::surface_records();
    modelfixture::Item outer;
    outer.name = "Outer";
    outer.type = 0;
    outer.children = 1;
    moved.items.insert(moved.items.end(), {inner, leaf, outer});
    ui->plan_open_file(chosen(work.write("moved.bin", modelfixture::write(moved))));
    form->menu_read_binary_model_Click(0);
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t outer_item = OpenGL_treeview_list::item_of_path(tree, "\\Outer");
    const std::int32_t inner_item = OpenGL_treeview_list::item_of_path(tree, "\\Outer\\Inner");
    ASSERT_GT(outer_item, 4) << testing::PrintToString(ui->messages());
    ASSERT_GT(inner_item, 4);
    ASSERT_LT(inner_item, outer_item);

    const auto set_expanded = [&](std::int32_t i, bool open) {
        item(i).Expanded = open ? -1 : 0;
        if (open)
            tree.Expand(node(i), false);
        else
            tree.Collapse(node(i), false);
    };
    set_expanded(inner_item, true);
    set_expanded(outer_item, false);
    const std::string look = work.file("moved.3dl");
    ui->plan_save_file(chosen(look));
    form->menu_save_display_list->trigger();
    set_expanded(inner_item, false);
    set_expanded(outer_item, true);

    ui->plan_open_file(chosen(look));
    form->menu_read_display_list->trigger();
    EXPECT_FALSE(tree.NodeExpanded(node(outer_item)));
    EXPECT_TRUE(tree.NodeExpanded(node(inner_item)));
    EXPECT_EQ(item(outer_item).Expanded, 0);
    EXPECT_NE(item(inner_item).Expanded, 0);
}

} // namespace
