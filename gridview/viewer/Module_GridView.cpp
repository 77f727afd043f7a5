// Module_GridView: the library's trace hook (writes nothing).
#include "gridview/viewer/Module_GridView.h"

namespace Module_GridView {

void trace_message(int32_t& /*level*/, std::string& /*message*/) {}

} // namespace Module_GridView
