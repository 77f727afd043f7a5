/*
 * Loads a whole text file, converts it from code page 1252 to UTF-8 and cuts it into trimmed
 * lines, which are then handed out one by one.
 */
#include "app/modelfiles/TextLines.h"

#include <exception>

#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"

namespace modelfiles {

TextLines::TextLines(const std::string& path) {
    const std::string text = base::cp1252_to_utf8(base::read_file_text(path));
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        lines_.push_back(base::Trim(line));
        line.clear();
        // Skips the LF of a CR LF pair, which would otherwise add an empty line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    // Keeps a last line that has no line end.
    if (!line.empty()) lines_.push_back(base::Trim(line));
}

std::string TextLines::read() { return next_ < lines_.size() ? lines_[next_++] : std::string(); }

double leading_number(const std::string& field) {
    try {
        return base::Val(field);
    } catch (const std::exception&) {
        return 0.0;  // a number beyond the range of doubles is no number
    }
}

} // namespace modelfiles
