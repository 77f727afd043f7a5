#pragma once
// The strip of view controls on the main window's toolbar row: the clip-plane
// controls (two sliders, two bound text boxes, the "Tie" box and its step count)
// and the stereo frame (eye separation and focal-plane sliders, the eyes painted
// and the glass colours). The clip controls are hidden until a clip pair is
// chosen; the stereo frame shows while stereo mode is on. The handlers' work is
// in ClipPlaneControls and StereoControls; the strip only routes the controls'
// notifications to them.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "app/view3d/ClipPlaneControls.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QSlider;

namespace view3d {

// What the toolbar asks of the strip: set from the window that holds one.
struct StripHooks {
    std::function<void()> toolbar_reset;    // the tool reset: clip controls hidden, stereo frame as stereo_on
    std::function<void()> stereo_switched;  // stereo mode switched on or off by the toolbar
};
StripHooks& strip_hooks();

class ClipStereoStrip : public QWidget, public ClipStripControls {
    Q_OBJECT

public:
    explicit ClipStereoStrip(QWidget* parent = nullptr);

    // What the strip asks of its window.
    std::function<void()> paint;                        // Form.Paint
    std::function<void(int& key_code, int shift)> key_down;  // the window's key handler
    std::function<void(std::int32_t mode)> desaturate;  // colour desaturation on for the glasses

    // ClipStripControls
    int slider_value(ClipSlider which) const override;
    void set_slider_value(ClipSlider which, int value) override;
    void configure_slider(ClipSlider which, int maximum, int value, const std::string& tooltip) override;
    std::string bound_text(ClipSlider which) const override;
    void set_bound_text(ClipSlider which, const std::string& text) override;
    bool tie_checked() const override;
    void set_tie_checked(bool checked) override;
    std::string tie_text() const override;
    void set_tie_text(const std::string& text) override;
    void show_clip_controls(bool shown) override;

    // The stereo frame shown or hidden; when shown, its sliders and combo boxes are
    // set from the stereo settings (the focal distance checked first).
    void show_stereo_frame(bool shown);
    // The tool reset: clip controls hidden and "Tie" unchecked; the stereo frame
    // shown exactly while stereo mode is on.
    void reset_strip();

    bool clip_controls_shown() const;
    bool stereo_frame_shown() const;

    // ---- controls ----------------------------------------------------------------
    QWidget* Frame_clip = nullptr;
    QSlider* Slider_clip_min = nullptr;
    QSlider* Slider_clip_max = nullptr;
    QLineEdit* Text_clip_min = nullptr;
    QLineEdit* Text_clip_max = nullptr;
    QCheckBox* Check_tie_clip = nullptr;
    QLineEdit* Text_tie_clip = nullptr;
    QFrame* Frame_stereo = nullptr;
    QSlider* Slider_eye_separation = nullptr;
    QSlider* Slider_focal_plane = nullptr;
    QComboBox* Combo_stereo_view = nullptr;
    QComboBox* Combo_anaglyptic = nullptr;

signals:
    // The strip's visible part changed (the window shows or hides its row).
    void visibilityChanged(bool any_shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_clip_controls();
    void build_stereo_frame();
    void set_slider_quietly(QSlider* slider, int value);
    void announce();
};

} // namespace view3d
