#pragma once
// What the data-side tests share: a host that records what the data side asks
// of the control, grids written through the numeric library, and a fixture
// with its own temporary folder (the viewer's temporary files land in it),
// scripted message boxes and dialogs, and one GridViewerData.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/foundation/Module_API_utilities_folders.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/data/GridViewerData.h"
#include "gridview/data/ViewerLibraryState.h"
#include "platform/ScriptedUiServices.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace gvtest {

class FakeHost : public Tessaly::ViewerDataHost {
public:
    std::vector<std::string> calls;
    std::map<Panel, bool> panels;
    std::array<double, 4> limits{};
    bool clearing = false;
    std::map<int, std::string> status_panels;
    int progress = -1;
    std::vector<int> progress_values;  // every value set, in order
    bool progress_shown = false;
    std::vector<std::string> changed_properties;

    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }

    void Refresh() override { calls.push_back("Refresh"); }
    void repaint_view() override { calls.push_back("repaint_view"); }
    void show_image_view() override { calls.push_back("show_image_view"); }
    void reset_zoom_scale() override { calls.push_back("reset_zoom_scale"); }
    void set_picture_layout_using_grid_limits(const std::array<double, 4>& l) override {
        calls.push_back("set_picture_layout_using_grid_limits");
        limits = l;
    }
    void set_cursor_mode(bool, int16_t code) override { calls.push_back("set_cursor_mode " + std::to_string(code)); }
    void release_memory_dcs() override { calls.push_back("release_memory_dcs"); }
    void stop_repaint_timer() override { calls.push_back("stop_repaint_timer"); }
    void clear_picture_grid() override { calls.push_back("clear_picture_grid"); }
    void set_picture_pointer(Pointer p) override {
        calls.push_back(p == Pointer::hourglass ? "hourglass" : "crosshair");
    }
    void close_profile_display() override { calls.push_back("close_profile_display"); }
    void forget_profile_line() override { calls.push_back("forget_profile_line"); }
    bool clearing_all() const override { return clearing; }
    void PropertyChanged(const std::string& name) override { changed_properties.push_back(name); }
    bool panel_visible(Panel p) const override {
        auto it = panels.find(p);
        return it != panels.end() && it->second;
    }
    void set_panel_visible(Panel p, bool visible) override { panels[p] = visible; }
    void open_histogram_panel() override { calls.push_back("open_histogram_panel"); }
    void details_boxes_changed() override { calls.push_back("details_boxes_changed"); }
    void set_toolbar_visible(bool v) override { calls.push_back(v ? "toolbar shown" : "toolbar hidden"); }
    void set_status_panel_text(int panel, const std::string& text) override { status_panels[panel] = text; }
    void show_progress_bar(bool show) override { progress_shown = show; }
    void set_progress_value(int percent) override {
        progress = percent;
        progress_values.push_back(percent);
    }
    QWidget* dialog_parent() override { return nullptr; }
};

// Writes `values` (nx x ny, the southern row first) as a Geosoft working grid
// through GEOOUT: western column at x0, southern row at y0, spacings dx, dy,
// dummy -1e32.
inline void write_grid(const std::string& path, int32_t nx, int32_t ny, std::vector<float> values, double x0 = 1000.0,
                       double y0 = 2000.0, double dx = 10.0, double dy = 10.0) {
    int32_t source = 0, kx = -2, transform = 0, ierr = 0;
    float dummy = -1e32f, zmin = 0, zmax = 0;
    GEOOUT(path.c_str(), static_cast<int32_t>(path.size()), &source, &nx, &ny, values.data(), &kx, &x0, &y0, &dx, &dy,
           &dummy, &transform, &zmin, &zmax, &ierr);
    ASSERT_EQ(ierr, 0) << "GEOOUT could not write " << path;
}

// A smooth surface of nx x ny values, the southern row first: column i of
// row j (from the south) is at [j nx + i].
inline std::vector<float> smooth_values(int32_t nx, int32_t ny) {
    std::vector<float> v(static_cast<size_t>(nx) * ny);
    for (int32_t r = 0; r < ny; ++r)
        for (int32_t c = 0; c < nx; ++c)
            v[static_cast<size_t>(r) * nx + c] = static_cast<float>(100.0 + 3.0 * c - 2.0 * r + 0.01 * c * r);
    return v;
}

// A folder of the test's whose tmp/ holds the viewer's temporary files (also
// $TMPDIR) and whose install/ is the program's install folder; the program's
// folders are as they were once it goes.
class ViewerFolders {
public:
    ViewerFolders() : tmp_env_("TMPDIR", (dir_.path() / "tmp").string()) {
        std::filesystem::create_directories(dir_.path() / "tmp");
        std::filesystem::create_directories(dir_.path() / "install");
        auto& folders = Module_API_utilities::startup_folders();
        saved_ = folders;
        folders.temp_folder = (dir_.path() / "tmp").string() + "/";
        folders.install_folder = (dir_.path() / "install").string();
    }
    ~ViewerFolders() { Module_API_utilities::startup_folders() = saved_; }
    ViewerFolders(const ViewerFolders&) = delete;
    ViewerFolders& operator=(const ViewerFolders&) = delete;
    const testsupport::TempDir& dir() const { return dir_; }

private:
    testsupport::TempDir dir_;
    testsupport::ScopedEnv tmp_env_;
    Module_API_utilities::StartupFolders saved_;
};

class DataSideTest : public ::testing::Test {
protected:
    DataSideTest() : data_(grid_, colour_, host_) {
        Tessaly::viewer_library_state() = Tessaly::ViewerLibraryState{};
        Module_projections::coordsys_state() = Module_projections::CoordsysState{};
    }

    // The files in the viewer's temporary folder.
    std::vector<std::string> temporary_files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "tmp"))
            names.push_back(e.path().filename().string());
        return names;
    }

    ViewerFolders folders_;
    const testsupport::TempDir& dir_ = folders_.dir();
    platform::ScopedScriptedUi ui_;
    FakeHost host_;
    Tessaly::ViewerGridState grid_;
    Tessaly::ViewerColourState colour_;
    Tessaly::GridViewerData data_;
};

} // namespace gvtest
