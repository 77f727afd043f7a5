// The "Define Coordinate Transform" dialog (see Form_define_point_transform.h): its
// controls built from the design table in twips, the opening and closing steps with
// their settings, the filling and validation of the two tabs, and the button handlers.
#include "common/foundation/Form_define_point_transform.h"
#include "common/foundation/UTIL_fonts.h"
#include "common/foundation/UTIL_numeric.h"

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/ProgramState.h"
#include "controls/resizer/ControlResizer.h"
#include "platform/UiServices.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <system_error>

namespace {

namespace mpt = Module_point_transform;

// ---- geometry (twips) ------------------------------------------------------------------

constexpr double kTwipsPerInch = 1440;
// Used when there is no primary screen or its resolution reads as zero or less: 1440 twips per
// inch over 96 dots per inch gives 15.
constexpr double kDefaultTwipsPerPixel = 15;  // 96 dpi

// Inner size of the window at design.
constexpr int kDesignWidth = 6200;
// At 15 twips per pixel the design size becomes 413 x 444 pixels, since 6200 / 15 = 413.33 is
// rounded and 6660 / 15 is exact.
constexpr int kDesignHeight = 6660;
// Border and caption included in the window's outer size.
constexpr int kFrameAllowanceWidth = 80;
// These allowances are fixed figures, not the measured frame. They are added when the size is read
// and subtracted when it is set, so they cancel out as long as both directions use the same pair.
constexpr int kFrameAllowanceHeight = 420;
// Outer size below which the stored size is replaced and the controls keep their size.
constexpr int kMinimumWidth = kDesignWidth + kFrameAllowanceWidth;    // 6280
constexpr int kMinimumHeight = kDesignHeight + kFrameAllowanceHeight;  // 7080

constexpr int kTabLeft = 0;
constexpr int kTabTop = 30;
constexpr int kTabWidth = 6200;
// The tab control ends at 30 + 4880 = 4910, above the first button row at 5100. The lowest boxes
// end at 4320 + 310 = 4630 from its top, so they still lie on the page.
constexpr int kTabHeight = 4880;

constexpr int kButtonHeight = 315;
constexpr int kWideButtonWidth = 2835;
constexpr int kNarrowButtonWidth = 1310;
constexpr int kLeftButtonColumn = 150;
constexpr int kRightButtonColumn = 3210;
constexpr int kDoneButtonLeft = 4740;
constexpr int kFirstButtonRow = 5100;
constexpr int kSecondButtonRow = 5565;
// The last row ends at 6120 + 315 = 6435, inside the design height of 6660. A further row needs a
// larger kDesignHeight, which also raises kMinimumHeight and so the size below which a stored one
// is replaced.
constexpr int kThirdButtonRow = 6120;

// Boxes and labels stand on the tabs; their places are measured from the tab control.
constexpr int kBoxWidth = 1545;
constexpr int kBoxHeight = 310;
// A label in the left column ends at 1080 + 2175 = 3255, just short of the right column at 3300.
// This lets the rotation and elevation rows put label and box side by side without overlap.
constexpr int kLabelWidth = 2175;
constexpr int kLabelHeight = 225;
constexpr int kLeftColumn = 1080;
constexpr int kRightColumn = 3300;

QFont bold_font(int points) { return UTIL::bold_arial(points); }
constexpr int kWindowFontPoints = 8;
constexpr int kBoxFontPoints = 9;

// ---- texts and settings --------------------------------------------------------------

constexpr const char* kCaption = "Define Coordinate Transform";
constexpr const char* kParametersTab = "Origin, Scale and Azimuth";
constexpr const char* kTwoPointTab = "Two Point";
constexpr const char* kElevationShiftTip = "Value to add to data read from file";
constexpr const char* kElevationScaleTip =
    "Multiplier applied to elevation value ( Formula used is Znew = (Zold+Zshift)*Zscale )";

constexpr const char* kSettingsSection = "QOR2024";
constexpr const char* kFolderKey = "DefinePointTransformCWD";
constexpr const char* kSizeKey = "DefinePointTransformFormSize";
// The size is stored as outer width, separator, outer height, in twips. Form_Load takes the two
// fields back in the same order.
constexpr const char* kSizeSeparator = ";";

constexpr const char* kMessageTitle = "3D Model Viewer";
constexpr const char* kRunTimeErrorPrefix = "An error orrurred while calculating the transform: ";
constexpr const char* kPointsUnusable = "The specified points cannot be used to define a meaningful transform";
constexpr const char* kOriginalPointsSame = "First and second original points must be distinct";
constexpr const char* kNewPointsSame = "First and second new points must be distinct";

// ---- validation --------------------------------------------------------------------------

// Scales closer to 0 than this are refused.
constexpr double kMinimumScale = 0.0001;
// Points of a pair closer than this are the same point.
constexpr double kMinimumPointDistance = 0.1;
// The second original point made for a transform defined by its parameters lies this
// far along the original x axis from the origin.
constexpr double kSecondPointOffset = 100;
// Angles are divided by this to get radians, so 90 degrees becomes about 1.570796.
constexpr double kRadiansToDegrees = 57.29577951;

// The masks also limit precision: validation reads the numbers back from the boxes, so a
// coordinate of 12.34567 that is shown as 12.3457 is stored as 12.3457 by the next successful
// validation.
constexpr const char* kCoordinateFormat = "0.0000";
constexpr const char* kAngleFormat = "0.000000";
constexpr const char* kScaleFormat = "0.00000000";

// The horizontal logical resolution serves both axes, so widths and heights scale alike. For
// example, 120 dots per inch gives 1440 / 120 = 12 twips per pixel.
double screen_twips_per_pixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return kDefaultTwipsPerPixel;
    const double dpi = screen->logicalDotsPerInchX();
    return dpi > 0 ? kTwipsPerInch / dpi : kDefaultTwipsPerPixel;
}

std::string text_of(const QLineEdit* box) { return box->text().toStdString(); }

void set_text(QLineEdit* box, double value, const char* mask) {
    box->setText(QString::fromStdString(base::Format(value, mask)));
}

void show_message(const std::string& message) {
    platform::ui().message_box(message, platform::vbOKOnly, kMessageTitle);
}

// True when the box holds a number as a user types one (a comma only as a
// thousands separator); otherwise shows the message.
bool numeric_or_say(const QLineEdit* box, const char* message) {
    // The test asks whether a number was found, not what it is, so a typed 0 passes here. Boxes
    // that must not hold 0 need a test of their own afterwards.
    if (UTIL::typed_number(text_of(box))) return true;
    show_message(message);
    return false;
}

// The number of a box that passed numeric_or_say, read whole: "500,000" is 500000
// (reading up to the first comma would silently make it 500).
double value_of(const QLineEdit* box) { return UTIL::typed_number(text_of(box)).value_or(0.0); }

// An arithmetic result beyond the range of doubles is the runtime's overflow error.
void check_finite(std::initializer_list<double> values) {
    // Infinity and NaN both count as overflow. The exception is turned into a message by
    // unload_transform_parameters, so the check has to run before a result is stored.
    for (double v : values) {
        if (!std::isfinite(v)) throw base::BasicOverflow();
    }
}

// The form of current_path that takes an error code does not throw when the folder cannot be
// found, for instance because it was deleted. The caller then gets an empty string.
std::string current_folder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

bool ends_with_separator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// The caller must compare the result with kNoValue before using it, because that value stands for
// a missing entry and is passed on unchanged.
std::string read_setting(const char* key) {
    return Module_API_utilities::get_setting(Module_API_utilities::state().settings_tree,
                                             Module_API_utilities::kApplication, kSettingsSection, key,
                                             Module_API_utilities::kNoValue);
}

void write_setting(const char* key, const std::string& value) {
    // The status is received but not passed on, so a caller learns of a failed write only if
    // save_setting throws.
    int32_t status = 0;
    Module_API_utilities::save_setting(Module_API_utilities::state().settings_tree,
                                       Module_API_utilities::kApplication, kSettingsSection, key, value,
                                       status);
}

// A stored size field: its number, 0 when it is not numeric.
double size_field(const std::string& field) { return base::IsNumeric(field) ? base::Val(field) : 0; }

// Runs a button's work; a failure inside is reported and goes no further.
template <class Work>
void guarded(const char* operation, Work&& work) {
    // The button handlers run as Qt slots, and Qt does not support exceptions leaving a slot. Only
    // types derived from std::exception are caught; anything else would still get out.
    try {
        work();
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while ") + operation + ": " + e.what(),
                                   platform::vbOKOnly, kMessageTitle);
    }
}

} // namespace

// ---- shared state ------------------------------------------------------------------------

Form_define_point_transform::State& Form_define_point_transform::state() {
    // One instance serves every dialog of the process. It carries the transform and the result
    // between edit_point_transform and the dialog, and it outlives the dialog, so transform_kind
    // brings up the same tab at the next opening.
    static State instance;
    return instance;
}

void Form_define_point_transform::reset_state() { state() = State{}; }

// ---- construction ----------------------------------------------------------------------

Form_define_point_transform::Form_define_point_transform(QWidget* parent)
    : QDialog(parent), twips_per_pixel_(screen_twips_per_pixel()) {
    // The order matters. The signals need existing controls, and Form_Load needs the tab signal
    // connected: if it selects the two-point tab, the handler behind that signal swaps the visible
    // boxes and updates shown_tab_.
    build_controls();
    connect_controls();
    Form_Load();
}

Form_define_point_transform::~Form_define_point_transform() {
    // Covers a dialog destroyed without passing through done(), so that the caller's current
    // folder is restored in that case too.
    if (!unloaded_) Form_Unload();
}

int Form_define_point_transform::to_pixels(double twips) const {
    // Rounds to the nearest pixel, so neighbouring twip values can meet: at 15 twips per pixel,
    // 310 and 315 both become 21. Converting back with to_twips need not give the starting value:
    // 6200 becomes 413 pixels and then 6195 twips.
    return static_cast<int>(std::lround(twips / twips_per_pixel_));
}

int32_t Form_define_point_transform::to_twips(int pixels) const {
    return static_cast<int32_t>(std::lround(pixels * twips_per_pixel_));
}

QLabel* Form_define_point_transform::make_label(const char* name, int index, const char* caption, int tab,
                                                int left, int top) {
    // The label is a child of the dialog, not of the tab page, so the tab control does not hide it
    // on a tab change. Its entry in tab_controls_ is what lets show_tab_controls do so.
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setObjectName(QString::fromLatin1(name));
    if (index >= 0) label->setProperty("Index", index);
    label->setGeometry(to_pixels(kTabLeft + left), to_pixels(kTabTop + top), to_pixels(kLabelWidth),
                       to_pixels(kLabelHeight));
    tab_controls_[tab].push_back(label);
    return label;
}

QLineEdit* Form_define_point_transform::make_box(const char* name, int index, int tab, int left, int top) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    if (index >= 0) box->setProperty("Index", index);
    box->setFont(bold_font(kBoxFontPoints));
    box->setGeometry(to_pixels(kTabLeft + left), to_pixels(kTabTop + top), to_pixels(kBoxWidth),
                     to_pixels(kBoxHeight));
    // A label standing above the box ends where the box begins: the labels are
    // as high as a line of their text, which the rows above some boxes are not.
    for (QWidget* control : tab_controls_[tab]) {
        // Only labels already in the list are seen, so a label must be made before the box below
        // it. At 15 twips per pixel the "X scale factor" label covers pixel rows 94 to 108 and its
        // box starts at 108, so the label is cut from 15 to 14 pixels.
        auto* label = qobject_cast<QLabel*>(control);
        if (label == nullptr || !label->geometry().intersects(box->geometry())) continue;
        // The comparison leaves alone a label that starts level with the box or lower, where the
        // difference would give a height of zero or less.
        if (label->y() < box->y()) label->resize(label->width(), box->y() - label->y());
    }
    tab_controls_[tab].push_back(box);
    return box;
}

void Form_define_point_transform::build_controls() {
    setObjectName(QStringLiteral("Form_define_point_transform"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setFont(bold_font(kWindowFontPoints));
    resize(to_pixels(kDesignWidth), to_pixels(kDesignHeight));

    ControlResizer1 = new ControlResizer(this);
    ControlResizer1->setObjectName(QStringLiteral("ControlResizer1"));
    ControlResizer1->hide();

    // The tab control comes first so that the controls standing on its tabs lie above it.
    Tab_transform_type = new QTabWidget(this);
    Tab_transform_type->setObjectName(QStringLiteral("Tab_transform_type"));
    Tab_transform_type->setGeometry(to_pixels(kTabLeft), to_pixels(kTabTop), to_pixels(kTabWidth),
                                    to_pixels(kTabHeight));
    // The pages stay empty and only supply the tabs. Their order must match kKindParameters and
    // kKindPointPairs, because the tab index is stored as transform_kind and the kinds are passed
    // to setCurrentIndex.
    Tab_transform_type->addTab(new QWidget, QString::fromLatin1(kParametersTab));
    Tab_transform_type->addTab(new QWidget, QString::fromLatin1(kTwoPointTab));

    auto button = [this](const char* name, const char* caption, int left, int top, int width) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, so without this Enter
        // typed in a box would press one of them.
        b->setAutoDefault(false);
        b->setGeometry(to_pixels(left), to_pixels(top), to_pixels(width), to_pixels(kButtonHeight));
        return b;
    };
    Command_reset = button("Command_reset", "Reset Transformation", kLeftButtonColumn, kFirstButtonRow,
                           kWideButtonWidth);
    Command_invert_transform = button("Command_invert_transform", "Invert Transform", kLeftButtonColumn,
                                      kSecondButtonRow, kWideButtonWidth);
    Command_load_transform_file = button("Command_load_transform_file", "Load Transformation From File",
                                         kRightButtonColumn, kFirstButtonRow, kWideButtonWidth);
    Command_save_transform_file = button("Command_save_transform_file", "Save Transformation To File",
                                         kRightButtonColumn, kSecondButtonRow, kWideButtonWidth);
    Command_cancel = button("Command_cancel", "Cancel", kRightButtonColumn, kThirdButtonRow, kNarrowButtonWidth);
    Command_done = button("Command_done", "Done", kDoneButtonLeft, kThirdButtonRow, kNarrowButtonWidth);

    constexpr int kParameters = kKindParameters;
    constexpr int kPairs = kKindPointPairs;
    constexpr int kNoIndex = -1;

    Label_xorigin = make_label("Label_xorigin", kNoIndex, "Original X origin", kParameters, kLeftColumn, 630);
    Text_xorigin = make_box("Text_xorigin", kNoIndex, kParameters, kLeftColumn, 855);
    Label_yorigin = make_label("Label_yorigin", kNoIndex, "Original Y origin", kParameters, kRightColumn, 630);
    Text_yorigin = make_box("Text_yorigin", kNoIndex, kParameters, kRightColumn, 855);
    Label_xscale = make_label("Label_xscale", kNoIndex, "X scale factor", kParameters, kLeftColumn, 1380);
    Text_xscale = make_box("Text_xscale", kNoIndex, kParameters, kLeftColumn, 1590);
    Label_yscale = make_label("Label_yscale", kNoIndex, "Y scale factor", kParameters, kRightColumn, 1380);
    Text_yscale = make_box("Text_yscale", kNoIndex, kParameters, kRightColumn, 1605);
    Label_xoffset = make_label("Label_xoffset", kNoIndex, "New X origin", kParameters, kLeftColumn, 2190);
    Text_xoffset = make_box("Text_xoffset", kNoIndex, kParameters, kLeftColumn, 2400);
    Label_yoffset = make_label("Label_yoffset", kNoIndex, "New Y origin", kParameters, kRightColumn, 2160);
    Text_yoffset = make_box("Text_yoffset", kNoIndex, kParameters, kRightColumn, 2400);
    Label_rotang = make_label("Label_rotang", kNoIndex, "Rotate clockwise by", kParameters, kLeftColumn, 3150);
    Text_rotang = make_box("Text_rotang", kNoIndex, kParameters, kRightColumn, 3120);

    Label_original_x1 = make_label("Label_original_x1", kNoIndex, "Original X1", kPairs, kLeftColumn, 630);
    Text_original_x1 = make_box("Text_original_x1", kNoIndex, kPairs, kLeftColumn, 855);
    Label_original_y1 = make_label("Label_original_y1", kNoIndex, "Original Y1", kPairs, kRightColumn, 630);
    Text_original_y1 = make_box("Text_original_y1", kNoIndex, kPairs, kRightColumn, 855);
    Label_new_x1 = make_label("Label_new_x1", kNoIndex, "New X1", kPairs, kLeftColumn, 1380);
    Text_new_x1 = make_box("Text_new_x1", kNoIndex, kPairs, kLeftColumn, 1610);
    Label_new_y1 = make_label("Label_new_y1", kNoIndex, "New Y1", kPairs, kRightColumn, 1380);
    Text_new_y1 = make_box("Text_new_y1", kNoIndex, kPairs, kRightColumn, 1610);
    Label_original_x2 = make_label("Label_original_x2", kNoIndex, "Original X2", kPairs, kLeftColumn, 2160);
    Text_original_x2 = make_box("Text_original_x2", kNoIndex, kPairs, kLeftColumn, 2365);
    Label_original_y2 = make_label("Label_original_y2", kNoIndex, "Original Y2", kPairs, kRightColumn, 2160);
    Text_original_y2 = make_box("Text_original_y2", kNoIndex, kPairs, kRightColumn, 2365);
    Label_new_x2 = make_label("Label_new_x2", kNoIndex, "New X2", kPairs, kLeftColumn, 2910);
    Text_new_x2 = make_box("Text_new_x2", kNoIndex, kPairs, kLeftColumn, 3120);
    Label_new_y2 = make_label("Label_new_y2", kNoIndex, "New Y2", kPairs, kRightColumn, 2880);
    Text_new_y2 = make_box("Text_new_y2", kNoIndex, kPairs, kRightColumn, 3120);

    // The elevation boxes are control arrays with one element on each tab, at the same place.
    for (int tab : {kParameters, kPairs}) {
        // The tab number serves as array index, as "Index" property and as list of tab_controls_.
        // The validation and filling code picks the element by transform kind, which again relies
        // on kind and tab index being equal.
        Label_elevation_shift[tab] =
            make_label("Label_elevation_shift", tab, "Elevation Shift", tab, kLeftColumn, 3765);
        Text_elevation_shift[tab] = make_box("Text_elevation_shift", tab, tab, kRightColumn, 3720);
        Text_elevation_shift[tab]->setToolTip(QString::fromLatin1(kElevationShiftTip));
        Label_elevation_scale[tab] =
            make_label("Label_elevation_scale", tab, "Elevation Scale", tab, kLeftColumn, 4350);
        Text_elevation_scale[tab] = make_box("Text_elevation_scale", tab, tab, kRightColumn, 4320);
        Text_elevation_scale[tab]->setToolTip(QString::fromLatin1(kElevationScaleTip));
    }
    // Adding the first page already made it current, before any signal was connected. The visible
    // controls and shown_tab_ are therefore set by hand here.
    show_tab_controls(Tab_transform_type->currentIndex());
    shown_tab_ = Tab_transform_type->currentIndex();
}

void Form_define_point_transform::connect_controls() {
    connect(Command_done, &QPushButton::clicked, this, &Form_define_point_transform::Command_done_Click);
    connect(Command_cancel, &QPushButton::clicked, this, &Form_define_point_transform::Command_cancel_Click);
    connect(Command_invert_transform, &QPushButton::clicked, this,
            &Form_define_point_transform::Command_invert_transform_Click);
    connect(Command_reset, &QPushButton::clicked, this, &Form_define_point_transform::Command_reset_Click);
    connect(Command_load_transform_file, &QPushButton::clicked, this,
            &Form_define_point_transform::Command_load_transform_file_Click);
    connect(Command_save_transform_file, &QPushButton::clicked, this,
            &Form_define_point_transform::Command_save_transform_file_Click);
    // The tab control reports the tab left behind, as the handler needs it.
    connect(Tab_transform_type, &QTabWidget::currentChanged, this, [this](int index) {
        // The old index must be saved before shown_tab_ changes. If the handler refuses a change
        // from tab 0 to 1, it selects 0 again and this runs nested with previous = 1, which leaves
        // shown_tab_ at 0 and the boxes of tab 0 visible.
        const int previous = shown_tab_;
        shown_tab_ = index;
        show_tab_controls(index);
        Tab_transform_type_Click(previous);
    });
}

void Form_define_point_transform::show_tab_controls(int tab) {
    for (int t = 0; t < static_cast<int>(tab_controls_.size()); ++t) {
        // Hides as well as shows, so one call brings both lists into step with the given tab. A
        // control that is in neither list, such as a button, is left untouched.
        for (QWidget* control : tab_controls_[t]) control->setVisible(t == tab);
    }
}

// ---- window size -------------------------------------------------------------------------

int32_t Form_define_point_transform::window_width_twips() const {
    return to_twips(width()) + kFrameAllowanceWidth;
}

int32_t Form_define_point_transform::window_height_twips() const {
    return to_twips(height()) + kFrameAllowanceHeight;
}

void Form_define_point_transform::set_window_size_twips(int32_t width_twips, int32_t height_twips) {
    // The subtraction is done in double and the result held to at least 1 pixel, so a stored size
    // smaller than the allowance cannot give a negative size. A width of 6280 gives 6200 / 15,
    // that is 413 pixels.
    int inner_width = std::max(1, to_pixels(static_cast<double>(width_twips) - kFrameAllowanceWidth));
    int inner_height = std::max(1, to_pixels(static_cast<double>(height_twips) - kFrameAllowanceHeight));
    // A stored size larger than the screen (a damaged setting) is brought back onto it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size();
        // The limit is the larger of the screen room and the design size. On a screen smaller than
        // the design the window may therefore still take its full design size.
        inner_width = std::min(inner_width, std::max(room.width(), to_pixels(kDesignWidth)));
        inner_height = std::min(inner_height, std::max(room.height(), to_pixels(kDesignHeight)));
    }
    resize(inner_width, inner_height);
}

// ---- opening and closing -----------------------------------------------------------------

void Form_define_point_transform::Form_Load() {
    // Cancelled is the result until Command_done_Click says otherwise, so closing the window by
    // any other way counts as a cancel.
    state().dialog_result = program::kDialogCancelled;
    // Must be read before the stored folder is made current below, because Form_Unload goes back
    // to this folder.
    opening_folder_ = current_folder();
    last_file_folder_.clear();

    std::string folder = read_setting(kFolderKey);
    if (folder != Module_API_utilities::kNoValue && !folder.empty()) {
        // A stored folder that consists of blanks alone is not made current. Any other one gets a
        // closing separator first, unless it already ends in '/' or '\'.
        const bool blank = base::Trim(folder).empty();
        if (!blank && !ends_with_separator(folder)) folder += '/';
        if (!blank) Module_QORVBUtils::set_current_folder(folder);
        last_file_folder_ = folder;
    }

    // Comes before any stored size is applied, while the controls still have their design places
    // in the design window.
    ControlResizer1->ResetControls();

    double stored_width = 0;
    double stored_height = 0;
    const std::string size = read_setting(kSizeKey);
    if (size != Module_API_utilities::kNoValue && !size.empty()) {
        std::string rest = size;
        // Each call takes the next field off the front of rest, so width must be read before
        // height. A missing or non-numeric field counts as 0 and leads to the minimum size below.
        stored_width = size_field(Module_QORVBUtils::next_token(rest));
        stored_height = size_field(Module_QORVBUtils::next_token(rest));
    }
    const bool normal_state =
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
    auto clamp_twips = [](double twips) {
        // The limits are applied while the value is still a double, because converting one outside
        // the range of int32_t is undefined behaviour.
        return static_cast<int32_t>(std::clamp(twips, 0.0, static_cast<double>(INT32_MAX)));
    };
    // Both sides must exceed the minimum for the stored size to be used. If either is below it,
    // both are replaced, so 9000 x 5000 opens at 6280 x 7080. With no side below but one exactly
    // at the minimum, neither branch runs and the design size stays.
    if (stored_width > kMinimumWidth && stored_height > kMinimumHeight) {
        if (normal_state) set_window_size_twips(clamp_twips(stored_width), clamp_twips(stored_height));
        ControlResizer1->ResizeControls();
    } else if (stored_width < kMinimumWidth || stored_height < kMinimumHeight) {
        if (normal_state) set_window_size_twips(kMinimumWidth, kMinimumHeight);
        ControlResizer1->ResizeControls();
    }

    platform::ui().process_events();
    mpt::prepare_transform(state().exchange_transform);
    // From here on the buttons change only this working copy. The shared transform is written
    // again only by Command_done_Click, which is how a cancel drops the edits.
    working_transform_ = state().exchange_transform;
    load_transform_parameters();
}

void Form_define_point_transform::Form_Unload() {
    // Set before anything else, because done() and the destructor both test it and the closing
    // steps must run once only.
    unloaded_ = true;
    try {
        // At 15 twips per pixel an unchanged window of 413 x 444 pixels is written as 6275 x 7080.
        // The width is then below the minimum of 6280, so the next opening sets the minimum size,
        // which is the same 413 x 444 pixels.
        write_setting(kSizeKey, base::CStr(window_width_twips()) + kSizeSeparator + base::CStr(window_height_twips()));
        // The folder is kept only after Done, so dialog_result has to be set before done() is
        // called.
        if (!last_file_folder_.empty() && state().dialog_result == program::kDialogDone) {
            write_setting(kFolderKey, last_file_folder_);
        }
    } catch (const std::exception&) {
        // The settings are a convenience: a failure to write them is not reported.
    }
    // Whatever happened above, the caller gets its current folder back.
    Module_QORVBUtils::set_current_folder(opening_folder_);
}

void Form_define_point_transform::done(int code) {
    // Closing by Escape or by the window's close button also arrives here, since QDialog::reject
    // calls done(). The closing steps come first, while the window still has the size to be
    // stored.
    if (!unloaded_) Form_Unload();
    QDialog::done(code);
}

void Form_define_point_transform::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

void Form_define_point_transform::Form_Resize() {
    if (isMinimized()) return;
    // Uses the same strict comparison as Form_Load. At the design size the height is exactly 7080,
    // so the controls are not resized there.
    if (window_width_twips() > kMinimumWidth && window_height_twips() > kMinimumHeight) {
        ControlResizer1->ResizeControls();
    }
}

// ---- filling and validating the boxes -------------------------------------------------------

void Form_define_point_transform::load_transform_parameters() {
    // Selecting a tab below can fire the tab handler. The scope marks this as filling by the
    // program, so that the handler neither validates half-filled boxes nor calls this method
    // again.
    program::FillingScope filling;
    State& s = state();
    if (s.transform_kind == kKindPointPairs) {
        Tab_transform_type->setCurrentIndex(kKindPointPairs);
    } else {
        // A kind other than point pairs falls back to the parameters, and the state is corrected
        // to match. The kind is then a valid index for the elevation boxes at the end.
        Tab_transform_type->setCurrentIndex(kKindParameters);
        s.transform_kind = kKindParameters;
    }
    const PointTransform& t = working_transform_;
    const int32_t kind = s.transform_kind;
    if (kind == kKindPointPairs) {
        set_text(Text_original_x1, t.original_x_origin, kCoordinateFormat);
        set_text(Text_original_y1, t.original_y_origin, kCoordinateFormat);
        set_text(Text_new_x1, t.new_x_origin, kCoordinateFormat);
        set_text(Text_new_y1, t.new_y_origin, kCoordinateFormat);
        set_text(Text_original_x2, t.original_x2, kCoordinateFormat);
        set_text(Text_original_y2, t.original_y2, kCoordinateFormat);
        set_text(Text_new_x2, t.new_x2, kCoordinateFormat);
        set_text(Text_new_y2, t.new_y2, kCoordinateFormat);
    } else {
        set_text(Text_rotang, t.angle, kAngleFormat);
        set_text(Text_xscale, t.x_scale, kScaleFormat);
        set_text(Text_yscale, t.y_scale, kScaleFormat);
        set_text(Text_xorigin, t.original_x_origin, kCoordinateFormat);
        set_text(Text_yorigin, t.original_y_origin, kCoordinateFormat);
        set_text(Text_xoffset, t.new_x_origin, kCoordinateFormat);
        set_text(Text_yoffset, t.new_y_origin, kCoordinateFormat);
    }
    // Only the boxes of the current kind are filled. The other tab keeps its old texts until it is
    // selected, when the tab handler calls this method again.
    set_text(Text_elevation_shift[kind], t.elevation_shift, kCoordinateFormat);
    set_text(Text_elevation_scale[kind], t.elevation_scale, kScaleFormat);
}

void Form_define_point_transform::unload_transform_parameters(int32_t& result) {
    // Failure is assumed first. Callers go on only when the result is 0.
    result = -1;
    try {
        result = validate_and_store();
    } catch (const std::exception& e) {
        // A run-time error means nothing was stored: the caller must not go on as if it had.
        show_message(std::string(kRunTimeErrorPrefix) + e.what());
        result = -1;
    }
}

int32_t Form_define_point_transform::validate_and_store() {
    return state().transform_kind == kKindPointPairs ? validate_point_pairs() : validate_parameters();
}

int32_t Form_define_point_transform::validate_parameters() {
    const QLineEdit* shift_box = Text_elevation_shift[kKindParameters];
    const QLineEdit* scale_box = Text_elevation_scale[kKindParameters];
    // The checks stop at the first failure, so one message appears at a time. Each scale is tested
    // for being numeric before its size is looked at, because value_of gives 0 for unreadable text
    // and would lead to the wrong message.
    if (!numeric_or_say(Text_rotang, "Rotation angle must be numeric")) return -1;
    if (!numeric_or_say(Text_xorigin, "Grid x origin must be numeric")) return -1;
    if (!numeric_or_say(Text_yorigin, "Grid y origin must be numeric")) return -1;
    if (!numeric_or_say(Text_xoffset, "New x origin must be numeric")) return -1;
    if (!numeric_or_say(Text_yoffset, "New y origin must be numeric")) return -1;
    if (!numeric_or_say(Text_xscale, "Scale for current x axis must be numeric")) return -1;
    if (std::fabs(value_of(Text_xscale)) < kMinimumScale) {
        show_message("Scale for current x axis must be non-zero");
        return -1;
    }
    if (!numeric_or_say(Text_yscale, "Scale for current y axis must be numeric")) return -1;
    if (std::fabs(value_of(Text_yscale)) < kMinimumScale) {
        show_message("Scale for current y axis must be non-zero");
        return -1;
    }
    if (!numeric_or_say(shift_box, "Elevation shift must be numeric")) return -1;
    if (!numeric_or_say(scale_box, "Elevation scale must be numeric")) return -1;
    if (std::fabs(value_of(scale_box)) < kMinimumScale) {
        show_message("Elevation scale must be non-zero");
        return -1;
    }

    // Built on a copy, so that a failure part-way leaves the working transform as it was.
    PointTransform t = working_transform_;
    t.angle = value_of(Text_rotang);
    t.x_scale = value_of(Text_xscale);
    t.y_scale = value_of(Text_yscale);
    t.original_x_origin = value_of(Text_xorigin);
    t.original_y_origin = value_of(Text_yorigin);
    t.new_x_origin = value_of(Text_xoffset);
    t.new_y_origin = value_of(Text_yoffset);
    t.elevation_shift = value_of(shift_box);
    t.elevation_scale = value_of(scale_box);
    // Only a transform without a second pair gets one made up here; an existing second original
    // point keeps its coordinates even when the origin changes. An origin of (0, 0) gives the
    // point (100, 0).
    if (t.second_pair_defined == 0) {
        t.original_x2 = t.original_x_origin + kSecondPointOffset;
        t.original_y2 = t.original_y_origin;
        t.second_pair_defined = program::kTrue;
    }
    // The second pair follows the parameters, because the transformation file keeps
    // point pairs only.
    const double radians = t.angle / kRadiansToDegrees;
    // Offsets from the original origin are scaled first, then turned clockwise, then moved to the
    // new origin. With scales of 1, angle 90, origin (0, 0), new origin (10, 20) and second point
    // (100, 0), u = 100 and v = 0, so the new point is about (10, -80).
    const double u = (t.original_x2 - t.original_x_origin) * t.x_scale;
    const double v = (t.original_y2 - t.original_y_origin) * t.y_scale;
    t.new_x2 = u * std::cos(radians) + t.new_x_origin + v * std::sin(radians);
    t.new_y2 = t.new_y_origin - u * std::sin(radians) + v * std::cos(radians);
    // Finite input can still overflow in the products and sums above. Throwing here skips the
    // assignment below, so the working transform keeps its last good values.
    check_finite({t.original_x2, t.original_y2, u, v, t.new_x2, t.new_y2});
    working_transform_ = t;
    return 0;
}

int32_t Form_define_point_transform::validate_point_pairs() {
    const QLineEdit* shift_box = Text_elevation_shift[kKindPointPairs];
    const QLineEdit* scale_box = Text_elevation_scale[kKindPointPairs];
    const std::pair<const QLineEdit*, const char*> checks[] = {
        {Text_original_x1, "Original X1 must be numeric"}, {Text_original_y1, "Original Y1 must be numeric"},
        {Text_new_x1, "New X1 must be numeric"},           {Text_new_y1, "New Y1 must be numeric"},
        {Text_original_x2, "Original X2 must be numeric"}, {Text_original_y2, "Original Y2 must be numeric"},
        {Text_new_x2, "New X2 must be numeric"},           {Text_new_y2, "New Y2 must be numeric"},
        {shift_box, "Elevation shift must be numeric"},    {scale_box, "Elevation scale must be numeric"},
    };
    // The order of the table is the order in which errors are reported. All ten boxes are checked
    // before a value is read, so no 0 standing for unreadable text enters the calculation.
    for (const auto& [box, message] : checks) {
        if (!numeric_or_say(box, message)) return -1;
    }
    const double x1 = value_of(Text_original_x1);
    const double y1 = value_of(Text_original_y1);
    const double new_x1 = value_of(Text_new_x1);
    const double new_y1 = value_of(Text_new_y1);
    const double x2 = value_of(Text_original_x2);
    const double y2 = value_of(Text_original_y2);
    const double new_x2 = value_of(Text_new_x2);
    const double new_y2 = value_of(Text_new_y2);
    // Two points that nearly coincide do not fix a scale or a direction. The limit is a
    // straight-line distance: a shift of 0.06 in both x and y gives about 0.085 and is refused,
    // although 0.1 in x alone would be the limit.
    if (std::hypot(x2 - x1, y2 - y1) < kMinimumPointDistance) {
        show_message(kOriginalPointsSame);
        return -1;
    }
    if (std::hypot(new_x2 - new_x1, new_y2 - new_y1) < kMinimumPointDistance) {
        show_message(kNewPointsSame);
        return -1;
    }
    int32_t result = 0;
    // The result goes straight into the working transform, with no copy in between as
    // validate_parameters has.
    mpt::compute_transform_from_points(x1, y1, new_x1, new_y1, x2, y2, new_x2, new_y2, value_of(shift_box),
                                       value_of(scale_box), working_transform_, result);
    if (result == -1) show_message(kPointsUnusable);
    return result;
}

// ---- events ------------------------------------------------------------------------------

void Form_define_point_transform::Tab_transform_type_Click(int previous_tab) {
    // While the program itself fills the boxes, the handler only records the new kind. Validation
    // and refilling are for tab changes made by the user.
    const bool filling = program::state().controls_filling != program::kFalse;
    if (!filling) {
        int32_t result = -1;
        // transform_kind still names the tab being left, so it is that tab's boxes that are
        // validated. It must not be updated before this call.
        unload_transform_parameters(result);
        if (result != 0) {
            program::FillingScope refill;
            // Going back fires this handler once more. The scope above makes that nested call skip
            // validation, which would otherwise show the same message again.
            Tab_transform_type->setCurrentIndex(previous_tab);
            return;
        }
    }
    state().transform_kind = Tab_transform_type->currentIndex();
    // Shows the transform just stored in the terms of the new tab, so both tabs describe the same
    // working transform.
    if (!filling) load_transform_parameters();
}

void Form_define_point_transform::Command_done_Click() {
    guarded("closing the transform dialog", [this] {
        int32_t result = -1;
        unload_transform_parameters(result);
        if (result != 0) return;
        // The transform and the result must be in the shared state before done(), because
        // Form_Unload looks at the result. If validation fails, the dialog stays open with nothing
        // handed over.
        state().exchange_transform = working_transform_;
        state().dialog_result = program::kDialogDone;
        done(QDialog::Accepted);
    });
}

void Form_define_point_transform::Command_cancel_Click() {
    // The working transform is not validated or copied, so a cancel works even with unreadable
    // text in the boxes.
    state().dialog_result = program::kDialogCancelled;
    done(QDialog::Rejected);
}

void Form_define_point_transform::Command_invert_transform_Click() {
    guarded("inverting the transform", [this] {
        int32_t result = -1;
        unload_transform_parameters(result);
        if (result != 0) return;
        // The boxes are stored first, so the inversion applies to what the user sees and not to
        // the values last loaded. The new values are then written back to the boxes of the same
        // tab.
        mpt::invert_transform(state().transform_kind, working_transform_);
        load_transform_parameters();
    });
}

void Form_define_point_transform::Command_reset_Click() {
    guarded("resetting the transform", [this] {
        // The boxes are not validated first, so a reset also gets the user out of entries that
        // would be refused.
        mpt::init_transform(working_transform_);
        load_transform_parameters();
    });
}

void Form_define_point_transform::Command_load_transform_file_Click() {
    guarded("loading the transformation file", [this] {
        std::string file_name;
        int32_t result = -1;
        mpt::choose_and_read_transform_file(working_transform_, file_name, result);
        // A nonzero result leaves the boxes and the remembered folder as they were. After a
        // successful read the transform is shown on the current tab, as transform_kind does not
        // change.
        if (result != 0) return;
        load_transform_parameters();
        last_file_folder_ = folder_of_file_name(file_name);
    });
}

void Form_define_point_transform::Command_save_transform_file_Click() {
    guarded("saving the transformation file", [this] {
        int32_t result = -1;
        // Validation brings the working transform up to date with the boxes, and no file dialog
        // opens while an entry is refused.
        unload_transform_parameters(result);
        if (result != 0) return;
        std::string file_name;
        mpt::choose_and_write_transform_file(working_transform_, file_name, result);
        // The folder is remembered without looking at the result of the writing. It reaches the
        // settings only if the dialog is later closed with Done.
        last_file_folder_ = folder_of_file_name(file_name);
    });
}

std::string Form_define_point_transform::folder_of_file_name(const std::string& file_name) {
    std::string folder = Module_QORVBUtils::folder_of_path(file_name);
    if (!folder.empty()) return folder;
    // A bare name (the "*.crd" left by a cancelled dialog) lies in the current folder.
    folder = current_folder();
    // The separator gives this result the ending Form_Load also puts on a stored folder. If the
    // current folder cannot be found, the result stays empty and Form_Unload writes no folder.
    if (!folder.empty() && !ends_with_separator(folder)) folder += '/';
    return folder;
}

// ---- the opener ----------------------------------------------------------------------------

int16_t edit_point_transform(PointTransform& transform, QWidget* parent) {
    // This is a reference to the shared state, so s shows whatever the dialog writes there while
    // exec() runs.
    Form_define_point_transform::State& s = Form_define_point_transform::state();
    s.dialog_result = program::kDialogCancelled;
    s.exchange_transform = transform;
    {
        // The inner block destroys the dialog before the result is read, so its closing steps have
        // run by then, including the return to the caller's folder.
        Form_define_point_transform dialog(parent);
        dialog.exec();
    }
    if (s.dialog_result == program::kDialogDone) {
        // The caller's transform is written only after Done; after a cancel it is exactly as it
        // was passed in.
        transform = s.exchange_transform;
        Module_point_transform::prepare_transform(transform);
    }
    return s.dialog_result;
}
