// UBC mesh files in their plain text form.
#include "app/blockmodel/Module_UBC_model_defs.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

namespace Module_UBC_model_defs {

namespace {

constexpr double kRunTolerance = 0.001;
constexpr std::size_t kItemWidth = 11;
constexpr std::size_t kLongestLine = 131;
constexpr const char* kAxisLetters[3] = {"x", "y", "z"};

std::string run_item(std::size_t count, double width) {
    const std::string w = base::Format(width, "0.0000");
    return count == 1 ? w : base::Format(static_cast<std::int64_t>(count), "0") + "*" + w;
}

std::string right_aligned(const std::string& item) {
    return item.size() >= kItemWidth ? item : std::string(kItemWidth - item.size(), ' ') + item;
}

void write_widths(std::string& out, const std::vector<double>& widths) {
    std::string line;
    double run_width = widths.front();
    std::size_t run = 1;
    for (std::size_t i = 1; i < widths.size(); ++i) {
        if (std::fabs(widths[i] - run_width) < kRunTolerance) {
            ++run;
            continue;
        }
        line += right_aligned(run_item(run, run_width)) + " ";
        if (line.size() > kLongestLine) {
            out += line + "\r\n";
            line.clear();
        }
        run_width = widths[i];
        run = 1;
    }
    out += line + run_item(run, run_width) + "\r\n";
}

// The lines of a text file, without their ends (CR LF, LF or CR).
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line);
        line.clear();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The fields of the lines from `next` on, one line at a time, skipping blank lines.
class Fields {
public:
    explicit Fields(const std::vector<std::string>& lines) : lines_(lines) {}
    // The next field of the current line, or of the next non-blank line when `new_line`.
    bool next(std::string& field, bool new_line) {
        if (new_line) current_.clear();
        while (base::Trim(current_).empty()) {
            if (next_ >= lines_.size()) return false;
            current_ = lines_[next_++];
        }
        field = Module_QORVBUtils::next_token(current_);
        return true;
    }

private:
    const std::vector<std::string>& lines_;
    std::size_t next_ = 0;
    std::string current_;
};

} // namespace

void write_ubc_mesh(const std::string& path, const std::array<std::vector<double>, 3>& nodes,
                    const std::array<std::vector<double>, 3>& widths) {
    try {
        std::string out;
        for (std::size_t a = 0; a < 3; ++a) {
            if (widths[a].empty() || nodes[a].empty())
                throw std::invalid_argument(std::string("the ") + kAxisLetters[a] + " axis has no cells");
            out += (a ? " " : "") + base::Format(static_cast<std::int64_t>(widths[a].size()), "0");
        }
        out += "\r\n" + base::Str(nodes[0][0]) + " " + base::Str(nodes[1][0]) + " " + base::Str(nodes[2][0]) + "\r\n";
        for (const std::vector<double>& axis : widths) write_widths(out, axis);
        base::write_file_atomic(path, out);
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while writing the mesh file: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

void load_model_mesh(std::int32_t& status) {
    status = -1;
    State& s = state();
    try {
        const std::vector<std::string> lines = lines_of(base::read_file_text(s.mesh_file));
        Fields fields(lines);
        std::string field;
        std::array<std::int32_t, 3> counts{};
        for (std::size_t a = 0; a < 3; ++a) {
            if (!fields.next(field, a == 0)) throw std::runtime_error("the file ends before the cell counts");
            counts[a] = base::CLng(base::Val(field));
        }
        if (counts[0] < 1 || counts[1] < 1 || counts[2] < 1)
            throw std::runtime_error("The number of cells in the mesh file is invalid");
        std::array<double, 3> origin{};
        for (std::size_t a = 0; a < 3; ++a) {
            if (!fields.next(field, a == 0)) throw std::runtime_error("the file ends before the mesh origin");
            origin[a] = base::Val(field);
        }
        std::array<std::vector<double>, 3> widths;
        for (std::size_t a = 0; a < 3; ++a) {
            bool new_line = true;
            while (static_cast<std::int32_t>(widths[a].size()) < counts[a]) {
                if (!fields.next(field, new_line)) throw std::runtime_error("the file ends inside the cell widths");
                new_line = false;
                std::size_t n = 1;
                const std::size_t star = field.find('*');
                if (star != std::string::npos) {
                    n = static_cast<std::size_t>(std::max(0.0, base::Val(field.substr(0, star))));
                    field = field.substr(star + 1);
                    if (base::Trim(field).empty() && !fields.next(field, false))
                        throw std::runtime_error("the file ends inside the cell widths");
                }
                const double w = base::Val(field);
                if (!(w > 0.0))
                    throw std::runtime_error(std::string("The ") + kAxisLetters[a] + " mesh value is not positive : " + field);
                for (std::size_t k = 0; k < n && static_cast<std::int32_t>(widths[a].size()) < counts[a]; ++k)
                    widths[a].push_back(w);
            }
        }
        UBCMeshDefinition& mesh = s.UBCMesh;
        mesh.nx = counts[0];
        mesh.ny = counts[1];
        mesh.nz = counts[2];
        BasicArray<double>* width_lists[3] = {&mesh.widths_x, &mesh.widths_y, &mesh.widths_z};
        BasicArray<double>* node_lists[3] = {&mesh.nodes_x, &mesh.nodes_y, &mesh.nodes_z};
        for (std::size_t a = 0; a < 3; ++a) {
            width_lists[a]->redim({{1, counts[a]}});
            node_lists[a]->redim({{1, counts[a] + 1}});
            double node = origin[a];
            (*node_lists[a])(1) = node;
            for (std::int32_t i = 1; i <= counts[a]; ++i) {
                const double w = widths[a][static_cast<std::size_t>(i - 1)];
                (*width_lists[a])(i) = w;
                node = a == 2 ? node - w : node + w;
                (*node_lists[a])(i + 1) = node;
            }
        }
        s.mesh_loaded = 1;
        status = 0;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while reading the mesh file : \r") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

} // namespace Module_UBC_model_defs
