#pragma once
// The lines of one of the program's small text files (display lists, viewpoints),
// read as the program's line reader reads them: each line without its end (CR LF,
// LF or CR), blanks at both ends removed, an empty text past the end, and "the file
// has ended" true as soon as its last line has been read.
#include <cstddef>
#include <string>
#include <vector>

namespace modelfiles {

class TextLines {
public:
    // Throws base::FileError when the file cannot be read.
    explicit TextLines(const std::string& path);
    // The next line, trimmed; "" past the end.
    std::string read();
    // True once the last line has been read (and for a file without lines).
    bool ended() const { return next_ >= lines_.size(); }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// The text of a number typed into a line: its leading number, 0 for none.
double leading_number(const std::string& field);

} // namespace modelfiles
