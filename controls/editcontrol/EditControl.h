#pragma once
// EditControl: the property-edit panel. A host window places one on itself and uses
// it either as a panel of up to 16 typed, labelled value fields (number, text, pick
// list, check box, colour swatch) that it declares, lets the user edit, validates
// and reads back field by field; or as a report viewer that shows one long text in
// a multi-line box with a "Save Report" button.
//
// Interface scheme: the members keep the names of the control's dispatch interface.
// Methods take their inputs by value or const reference and their outputs by
// reference; the property EditMode is the getter EditMode() and the setter
// setEditMode(). Boolean results are bool (the automation True is true). Nothing is
// thrown across the interface: failures are the results the members document.
// Texts are UTF-8. All geometry of the interface is in twips (15 per pixel).
//
// The panel raises no events. Messages, the colour dialog and the save dialog go
// through platform::ui().
#include "controls/editcontrol/PennaroExport.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// One row of the field table, holding what AddControl received (and what the
// validation took over from the user's entries).
struct EditField {
    int32_t cType = 0;         // 0 number, 1 text, 2 pick list, 3 check box, 4 colour; others as 0
    float cValue = 0.0f;       // number; pick-list item (from 0, -1 none); 0/1; colour 0xBBGGRR
    std::string cString;       // text; pick-list items, then the chosen text; the report text (row 1)
    std::string cLabel;        // the row's label, which begins its validation messages
    std::string cInfo;         // the label's tool tip
    float cMinValue = 0.0f;    // limits of a number field; -99999 means no limit
    float cMaxValue = 0.0f;
    bool cAallowBlank = false; // a text or pick-list field may be left blank
};

class PENNARO_EXPORT EditControl : public QWidget {
public:
    static constexpr int32_t kMaxFields = 16;
    // The limit value that means "no limit".
    static constexpr float kNoLimit = -99999.0f;
    // EditMode of the report viewer; every other mode is the field panel.
    static constexpr int32_t kReportMode = 1;

    explicit EditControl(QWidget* parent = nullptr);
    ~EditControl() override;
    EditControl(const EditControl&) = delete;
    EditControl& operator=(const EditControl&) = delete;

    // ---- dispatch interface ----------------------------------------------------

    // The colour dialog, starting from DefaultColour (0xBBGGRR; the high byte is
    // ignored, so -1 starts on white): the chosen colour,
    // -1 when cancelled, 0 at once while a dialog of this panel is still open.
    int32_t ColourSelect(int32_t DefaultColour);
    // Forgets the fields (the field count becomes 0); the controls stay.
    void ClearControls();
    // Appends a field; its number (1 to 16), or -1 with nothing stored when 16 exist.
    int32_t AddControl(int32_t cType, float cValue, const std::string& cString, const std::string& cLabel,
                       const std::string& cInfo, float cMinValue, float cMaxValue, bool cAallowBlank);
    // Validates, then hands back field `ind`'s kind, value and text. False when `ind`
    // is not a field (outputs untouched) or when some field failed validation.
    bool GetControlValue(int32_t ind, int32_t& cType, float& cValue, std::string& cString);
    int32_t EditMode() const { return edit_mode_; }
    // Stores the mode; nothing is redrawn until the next DisplayEditControls.
    void setEditMode(int32_t mode) { edit_mode_ = mode; }
    // Lays out and sizes the panel; false, with nothing done, when there are no fields.
    bool DisplayEditControls();
    // Validates the entries and takes them over; false with `errmsg` = the failing
    // row's label followed by the failure text.
    bool CheckEditValues(std::string& errmsg);

    // ---- the panel's size, as the host reads and sets it ------------------------

    int32_t WidthTwips() const;
    int32_t HeightTwips() const;
    void setSizeTwips(int32_t width, int32_t height);

    // Number of fields declared, and row r (1 to 16) of the field table as it stands.
    int32_t FieldCount() const { return field_count_; }
    const EditField& FieldRow(int32_t r) const;

    // ---- event handlers ----------------------------------------------------------

    // Save Report: asks for a file and writes the report text to it.
    void Command_save_report_Click();
    // A click on colour swatch `index`: the colour dialog, whose choice becomes the swatch's colour.
    void Text_colour_Click(int index);

    // ---- child controls (element k of a set is its element number k) ------------

    QPlainTextEdit* Text_edit = nullptr;
    QPushButton* Command_save_report = nullptr;
    std::vector<QLineEdit*> Text_value;
    std::vector<QComboBox*> Combo_value;
    std::vector<QCheckBox*> Check_value;
    std::vector<QLineEdit*> Text_colour;
    std::vector<QLabel*> Label_value;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layout_report();
    void layout_fields();
    void layout_row(int32_t r);
    void size_panel();
    // The text of the report box with "\r\n" line ends, and setting it from such a text.
    std::string report_text() const;
    void set_report_text(const std::string& text);
    // Takes over row r's entry; false with `failure` set when the entry is refused.
    bool check_row(int32_t r, std::string& failure);
    void apply_size();

    QLineEdit* new_text_value(int top_offset);
    QComboBox* new_combo_value(int top_offset);
    QCheckBox* new_check_value(int top_offset);
    QLineEdit* new_text_colour(int top_offset);
    QLabel* new_label_value(int top_offset);

    // Rows 1 to 16 (element 0 unused).
    std::array<EditField, kMaxFields + 1> fields_{};
    // Per row: the number of its value control within the set of its kind.
    std::array<int32_t, kMaxFields + 1> control_number_{};
    int32_t field_count_ = 0;
    int32_t edit_mode_ = 0;
    int32_t width_twips_;
    int32_t height_twips_;
    // The colour chooser's state: a dialog of this panel is open; its custom colours.
    bool colour_busy_ = false;
    std::vector<uint32_t> custom_colours_;
};
