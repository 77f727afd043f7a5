#pragma once
// A census of the controls a shown window has on show: every visible control has
// a width and a height, lies inside its window and every parent it sits in (so no
// part of it is clipped away), covers no visible sibling, and the text of a
// label, button, check box or option button fits its box, and a single-line
// box without focus whose text is wider than itself shows the start of that
// text (not the end a program's setText leaves the caret at). The faults name the
// window, the control's object name (or its path when it has none), its class and
// its rectangle in the window's coordinates, so a failure says what to mend.
//
// The composite controls of Qt (scroll areas, spin boxes, combo boxes, tab bars,
// menu and tool bars' own buttons) are checked as one control: their inner parts
// are Qt's. The contents of a scroll area are checked against the contents'
// rectangle, not the visible part, as they are reached by scrolling.
#include <QRect>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace testsupport {

// Two sibling controls that overlap on purpose (either order), and why; each by
// its object name, or as the census names a control without one ("Frame/QLabel").
struct ExpectedOverlap {
    QString first;
    QString second;
    std::string reason;
};

// A frame that hides some of its controls by its height or width (rows shown
// only for some choices), and why. A control of it that lies wholly outside it is
// out of sight on purpose; one that shows in part is still a fault.
struct HidingFrame {
    QString frame;
    std::string reason;
};

struct CensusOptions {
    std::vector<ExpectedOverlap> overlaps;
    std::vector<HidingFrame> hiding_frames;
};

struct ControlFault {
    std::string control;  // object name, or the path of classes from the nearest named parent
    std::string kind;     // class name
    QRect rect;           // in the window's coordinates
    std::string fault;    // what is wrong, in words
};

struct CensusResult {
    int checked = 0;  // controls on show that were checked
    std::vector<ControlFault> faults;
};

// The census of `window` (a shown top-level window or any shown widget taken as
// the window) as it stands now.
CensusResult control_census(const QWidget& window, const CensusOptions& options = {});

// One line per fault: "<window>: <control> (<class>) at x,y wxh: <fault>".
std::string describe_faults(const std::string& window_name, const CensusResult& result);

// The census of `window` as one test step: a window with no control, or with
// any fault, fails the test, naming `name`; the count is printed, and with
// ORVELLE_CENSUS_SHOTS naming a folder a picture of the window is saved there
// for a look at it as the census saw it.
void expect_controls_in_sight(const std::string& name, QWidget& window, const CensusOptions& options);

} // namespace testsupport
