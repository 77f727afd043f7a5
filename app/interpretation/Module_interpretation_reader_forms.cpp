// The interpretation reader's questions asked through the Edit Data form: the
// form shows the record's values and the record takes the entered ones after Done.
#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/interpretation/Module_interpretation_reader_options.h"

namespace Module_interpretation {

bool edit_polygon_colour_options(PolygonColourOptions& options) {
    EditDataRequest& request = edit_data_request();
    fill_colour_options_request(options, request);
    if (Form_utility_edit_control::show_edit_data(0) != 0) return false;
    options = colour_options_of_request(request);
    return true;
}

bool edit_simple_fault_options(SimpleFaultOptions& options) {
    EditDataRequest& request = edit_data_request();
    fill_simple_fault_request(options, request);
    if (Form_utility_edit_control::show_edit_data(0) != 0) return false;
    options = simple_fault_options_of_request(request);
    return true;
}

} // namespace Module_interpretation
