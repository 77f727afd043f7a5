// The "Edit Data" dialog: its controls, the building of the fields from the
// request, the sizing around the property-edit panel, and Done and Cancel.
#include "app/foundation/Form_utility_edit_control.h"

#include "common/foundation/Module_GDI_decalres.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "controls/editcontrol/EditControl.h"
#include "platform/UiServices.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace {

namespace gdi = Module_GDI_decalres;

// A place and size in twips.
struct TwipsRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// Design-time geometry (twips). The design size is the window's inner size.
constexpr int32_t kDesignInnerWidth = 7560;
constexpr int32_t kDesignInnerHeight = 6340;
constexpr TwipsRect kCommandCancel{4890, 5850, 975, 345};
constexpr TwipsRect kCommandDone{6360, 5850, 975, 345};
constexpr TwipsRect kFrameEditControl{0, 0, 7515, 5685};
constexpr TwipsRect kFrameSetPath{0, 5040, 7515, 645};
constexpr TwipsRect kLabelCurDir{90, 210, 1485, 285};
constexpr TwipsRect kTextDirectory{1590, 180, 5805, 315};
constexpr TwipsRect kEditControl{0, 0, 7425, 5595};

// Activation: what the frame adds to the panel, the window to the frame, and where
// the buttons go from the window's bottom and right edges.
constexpr int32_t kFrameExtraWidth = 270;
constexpr int32_t kFrameExtraHeight = 90;
constexpr int32_t kWindowExtraWidth = 30;
constexpr int32_t kWindowExtraHeight = 1200;
constexpr int32_t kButtonFromBottom = 1000;
constexpr int32_t kDoneFromRight = 1440;
constexpr int32_t kCancelLeftOfDone = 1460;

constexpr const char* kDesignCaption = "Edit Data";
constexpr const char* kDirectoryTip = "Enter the full path to the folder in which you wish to create a new layout";

int32_t to_pixels_x(double twips) { return static_cast<int32_t>(std::lround(twips / gdi::twips_per_pixel_x())); }
int32_t to_pixels_y(double twips) { return static_cast<int32_t>(std::lround(twips / gdi::twips_per_pixel_y())); }

QRect to_pixels(const TwipsRect& r) {
    return QRect(to_pixels_x(r.left), to_pixels_y(r.top), to_pixels_x(r.width), to_pixels_y(r.height));
}

// What the caption and frame add to the inner size of a window, in twips.
int32_t border_width_twips() { return 2 * gdi::state().frame_width_twips; }
int32_t border_height_twips() { return gdi::state().caption_height_twips + 2 * gdi::state().frame_height_twips; }

QFont arial_bold() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.5);
    font.setBold(true);
    return font;
}

// Runs one step of the activation: a failing step is skipped and the next one runs.
template <class Step>
void attempt(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
        // Activation has no message of its own.
    }
}

} // namespace

Form_utility_edit_control::Form_utility_edit_control(QWidget* parent) : QDialog(parent) {
    build_controls();
    connect(Command_done, &QPushButton::clicked, this, &Form_utility_edit_control::Command_done_Click);
    connect(Command_cancel, &QPushButton::clicked, this, &Form_utility_edit_control::Command_cancel_Click);
    Form_Load();
}

Form_utility_edit_control::~Form_utility_edit_control() = default;

void Form_utility_edit_control::build_controls() {
    setObjectName(QStringLiteral("Form_utility_edit_control"));
    setWindowTitle(QString::fromLatin1(kDesignCaption));
    set_size_twips(kDesignInnerWidth + border_width_twips(), kDesignInnerHeight + border_height_twips());

    Command_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Command_cancel->setObjectName(QStringLiteral("Command_cancel"));
    Command_cancel->setGeometry(to_pixels(kCommandCancel));
    Command_cancel->setFont(arial_bold());
    Command_cancel->setAutoDefault(false);
    Command_cancel->hide();

    Command_done = new QPushButton(QStringLiteral("Done"), this);
    Command_done->setObjectName(QStringLiteral("Command_done"));
    Command_done->setGeometry(to_pixels(kCommandDone));
    Command_done->setFont(arial_bold());

    Frame_edit_control = new QFrame(this);
    Frame_edit_control->setObjectName(QStringLiteral("Frame_edit_control"));
    Frame_edit_control->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Frame_edit_control->setGeometry(to_pixels(kFrameEditControl));
    Frame_edit_control->hide();

    qrEditControl = new EditControl(Frame_edit_control);
    qrEditControl->setObjectName(QStringLiteral("qrEditControl"));
    qrEditControl->move(to_pixels_x(kEditControl.left), to_pixels_y(kEditControl.top));
    qrEditControl->setSizeTwips(kEditControl.width, kEditControl.height);

    // The folder row lies over the lower part of the panel.
    Frame_set_path = new QFrame(Frame_edit_control);
    Frame_set_path->setObjectName(QStringLiteral("Frame_set_path"));
    Frame_set_path->setFrameStyle(QFrame::NoFrame);
    Frame_set_path->setGeometry(to_pixels(kFrameSetPath));
    Frame_set_path->raise();
    Frame_set_path->hide();

    Label_CurDir = new QLabel(QStringLiteral("Current directory"), Frame_set_path);
    Label_CurDir->setObjectName(QStringLiteral("Label_CurDir"));
    Label_CurDir->setGeometry(to_pixels(kLabelCurDir));
    Label_CurDir->setFont(arial_bold());

    Text_directory = new QLineEdit(Frame_set_path);
    Text_directory->setObjectName(QStringLiteral("Text_directory"));
    Text_directory->setGeometry(to_pixels(kTextDirectory));
    Text_directory->setFont(arial_bold());
    Text_directory->setToolTip(QString::fromLatin1(kDirectoryTip));
}

int16_t Form_utility_edit_control::show_edit_data(int16_t initial_result, QWidget* parent) {
    program::state().dialog_result = initial_result;
    Form_utility_edit_control form(parent);
    form.exec();
    return program::state().dialog_result;
}

int32_t Form_utility_edit_control::field_count_of(int32_t mode, int32_t count) {
    switch (mode) {
    case EditDataRequest::kFieldPanel:
        return std::clamp(count, 0, EditDataRequest::kMaxFields);
    case EditDataRequest::kReportText:
    case EditDataRequest::kFolderText:
        return 1;
    case EditDataRequest::kFourFields:
        return 4;
    case EditDataRequest::kFiveFields:
        return 5;
    default:
        return 0;
    }
}

void Form_utility_edit_control::set_size_twips(int32_t width, int32_t height) {
    width_twips_ = width;
    height_twips_ = height;
    const int32_t inner_width = std::max(0, to_pixels_x(width - border_width_twips()));
    const int32_t inner_height = std::max(0, to_pixels_y(height - border_height_twips()));
    setFixedSize(inner_width, inner_height);
}

// ---- events ------------------------------------------------------------------------

void Form_utility_edit_control::Form_Load() {
    // Done comes first in the tab order and has the focus when the window opens.
    setTabOrder(Command_done, Command_cancel);
    Command_done->setFocus();
    platform::ui().process_events();
}

void Form_utility_edit_control::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) Form_Activate();
}

void Form_utility_edit_control::Form_Activate() {
    const EditDataRequest& request = edit_data_request();
    attempt([&] {
        qrEditControl->ClearControls();
        qrEditControl->setEditMode(request.mode);
    });
    attempt([&] { add_request_fields(); });
    attempt([&] { qrEditControl->DisplayEditControls(); });
    attempt([&] { size_around_panel(); });
    attempt([&] { place_buttons(); });
    attempt([&] { take_placement_request(); });
    attempt([&] {
        raise();
        activateWindow();
        platform::ui().process_events();
    });
}

void Form_utility_edit_control::add_request_fields() {
    const EditDataRequest& request = edit_data_request();
    if (request.mode == EditDataRequest::kReportText || request.mode == EditDataRequest::kFolderText) {
        // One number field carrying the text: the panel shows it as the report, or
        // the folder row below the panel shows it.
        qrEditControl->AddControl(EditDataRequest::kNumber, 0.0f, request.text[1], "", "", 0.0f, 0.0f, false);
        if (request.mode == EditDataRequest::kFolderText) {
            Text_directory->setText(QString::fromStdString(request.text[1]));
            Frame_set_path->show();
        }
        return;
    }
    const int32_t fields = field_count_of(request.mode, request.count);
    for (int32_t i = 1; i <= fields; ++i) {
        qrEditControl->AddControl(request.kind[i], request.value[i], request.text[i], request.label[i],
                                  request.info[i], request.minimum[i], request.maximum[i], request.allowBlank[i]);
    }
}

void Form_utility_edit_control::size_around_panel() {
    const int32_t frame_width = qrEditControl->WidthTwips() + kFrameExtraWidth;
    const int32_t frame_height = qrEditControl->HeightTwips() + kFrameExtraHeight;
    Frame_edit_control->resize(to_pixels_x(frame_width), to_pixels_y(frame_height));
    setWindowTitle(QString::fromStdString(edit_data_request().caption));
    // The window's width counts its borders: where they take more than the 30
    // twips the frame is given, the window widens by the rest, so the frame's right
    // edge is not cut by the window's.
    set_size_twips(frame_width + std::max(kWindowExtraWidth, border_width_twips()), frame_height + kWindowExtraHeight);
    Frame_edit_control->move(0, 0);
    Frame_edit_control->show();
}

void Form_utility_edit_control::place_buttons() {
    // The design's default button loses that role here, before the window first
    // shows, so the dialog has no fixed default: Enter presses the focused button.
    // (A Qt dialog falls back to any button once made its default, which is why the
    // constructor never makes Done one.)
    Command_done->setDefault(false);
    const int32_t top = height_twips_ - kButtonFromBottom;
    const int32_t done_left = width_twips_ - kDoneFromRight;
    Command_done->move(to_pixels_x(done_left), to_pixels_y(top));
    Command_cancel->show();
    Command_cancel->move(to_pixels_x(done_left - kCancelLeftOfDone), to_pixels_y(top));
}

void Form_utility_edit_control::take_placement_request() {
    program::DialogPlacement& placement = program::state().next_dialog_placement;
    if (placement.requested == program::kFalse) return;
    move(to_pixels_x(placement.left_twips), to_pixels_y(placement.top_twips));
    raise();
    placement.requested = program::kFalse;
    platform::ui().process_events();
}

bool Form_utility_edit_control::take_edited_values() {
    std::string message;
    qrEditControl->CheckEditValues(message);
    if (!base::Trim(message).empty()) {
        platform::ui().message_box(message, platform::vbOKOnly, "");
        return false;
    }
    EditDataRequest& request = edit_data_request();
    const int32_t fields = field_count_of(request.mode, request.count);
    for (int32_t i = 1; i <= fields; ++i) {
        qrEditControl->GetControlValue(i, request.kind[i], request.value[i], request.text[i]);
    }
    if (request.mode == EditDataRequest::kFolderText) request.text[1] = Text_directory->text().toStdString();
    program::state().dialog_result = program::kDialogDone;
    return true;
}

void Form_utility_edit_control::Command_done_Click() {
    try {
        if (take_edited_values()) done(QDialog::Accepted);
    } catch (const std::exception&) {
        // Done never lets a failure out of the handler: the window stays open.
    }
}

void Form_utility_edit_control::Command_cancel_Click() {
    program::state().dialog_result = program::kDialogCancelled;
    done(QDialog::Rejected);
}
