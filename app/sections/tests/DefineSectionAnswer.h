#pragma once

#include "app/sections/Form_define_section.h"
#include "testsupport/ModalDialogDriver.h"

#include <QLineEdit>
#include <QPushButton>

namespace sectionstest {

// The define-section dialog, when it opens, takes left 20, right 25, top 20
// and bottom -20 and is done.
inline void answer_define_section() {
    testsupport::when_modal_opens<sections::Form_define_section>([](sections::Form_define_section& d) {
        d.Text_value[sections::Form_define_section::kLeft]->setText("20");
        d.Text_value[sections::Form_define_section::kRight]->setText("25");
        d.Text_value[sections::Form_define_section::kTop]->setText("20");
        d.Text_value[sections::Form_define_section::kBottom]->setText("-20");
        d.Command_done->click();
    }, "the define-section dialog");
}

}  // namespace sectionstest
