// The transform of a transformed copy and the buffer that receives the copy.
#include "app/scene/OutputTransform.h"

OutputTransform& output_transform() {
    static OutputTransform transform;
    return transform;
}

std::vector<std::uint8_t>& transform_output_buffer() {
    static std::vector<std::uint8_t> buffer;
    return buffer;
}
