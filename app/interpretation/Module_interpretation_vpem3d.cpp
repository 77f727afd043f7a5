// VPem3D model files (.vpm): ellipsoidal bodies. After a header line beginning
// "VPem3D" every body starts at a line beginning "Body number"; the five lines
// after it hold "key: value" pairs taken by their order:
//   1  conductivity
//   2  strike, dip
//   3  plunge (sign changed on reading), north, east
//   4  length, depth, width
//   5  top
// A missing pair or line reads as 0.
#include "app/scene/Module_interpretation.h"
#include "app/interpretation/Module_interpretation_reader.h"
#include "base/BasicNumbers.h"
#include "common/foundation/UTIL_text.h"
#include "platform/UiServices.h"

namespace Module_interpretation {

namespace {

constexpr const char* kBodyStart = "Body number";
constexpr const char* kNoBodies = "The file did not contain any body definitions";
constexpr std::int32_t kGreen = 65280;

bool is_body_start(const std::string& line) { return base::Trim(line).compare(0, 11, kBodyStart) == 0; }

// The values of the first `count` pairs of the line; missing ones are 0.
std::vector<double> pair_values(const std::string& text, std::size_t count) {
    std::vector<double> values(count, 0.0);
    std::string line = text;
    for (std::size_t i = 0; i < count; ++i) {
        std::string value;
        UTIL::take_keyword_value(":", line, value);
        values[i] = base::Val(value);
    }
    return values;
}

} // namespace

std::int32_t vpem3d_header(ReaderState& st) {
    std::size_t count = 0;
    for (;;) {
        if (st.file.at_end()) break;
        if (is_body_start(next_line(st))) ++count;
    }
    if (count == 0) {
        platform::ui().message_box(kNoBodies, platform::vbOKOnly, "");
        return -1;
    }
    st.vpem3d.assign(count, Vpem3dBody{});
    st.file.seek(0);
    std::size_t k = 0;
    while (!st.file.at_end()) {
        if (!is_body_start(next_line(st))) continue;
        Vpem3dBody& b = st.vpem3d[k++];
        b.conductivity = static_cast<float>(pair_values(next_line(st), 1)[0]);
        const std::vector<double> angles = pair_values(next_line(st), 2);
        b.strike = static_cast<float>(angles[0]);
        b.dip = static_cast<float>(angles[1]);
        const std::vector<double> place = pair_values(next_line(st), 3);
        b.plunge = static_cast<float>(place[0]);
        b.north = place[1];
        b.east = place[2];
        const std::vector<double> size = pair_values(next_line(st), 3);
        b.length = static_cast<float>(size[0]);
        b.depth = static_cast<float>(size[1]);
        b.width = static_cast<float>(size[2]);
        b.top = static_cast<float>(pair_values(next_line(st), 1)[0]);
    }
    // A "Body number" line read as a value line started no body: no empty bodies.
    st.vpem3d.resize(k);
    return 0;
}

StepResult vpem3d_body(ReaderState& st) {
    const std::int32_t k = ++st.body_number;
    if (k > static_cast<std::int32_t>(st.vpem3d.size())) return StepResult::kEndOfData;
    const Vpem3dBody& b = st.vpem3d[static_cast<std::size_t>(k - 1)];
    InterpretationFeature& f = current_feature();
    f.FeatureType = 2;
    f.Description = "VPem3D Ellipsoid";
    plate_defaults(f);
    f.Conductivity = b.conductivity;
    f.Label = "Body " + std::to_string(k);
    f.East = b.east;
    f.North = b.north;
    f.Top = b.top;
    f.Length = b.length;
    f.Width = b.width;
    f.Depth = b.depth;
    f.numSectors = 12;
    f.numSegments = 12;
    f.Strike = b.strike;
    f.Dip = b.dip;
    f.Plunge = -b.plunge;
    st.item_path = file_group_name(st.path) + "\\" + f.Label;
    st.colour = kGreen;
    st.fill_style = 2;
    return StepResult::kFeature;
}

} // namespace Module_interpretation
