#pragma once
// Module_GridView: the grid-viewer library's trace hook. The coordinate-system
// panels call it with a level and a text while their debug level is on; the
// library keeps no trace of its own, so the hook does nothing.
#include <cstdint>
#include <string>

namespace Module_GridView {

void trace_message(int32_t& level, std::string& message);

} // namespace Module_GridView
