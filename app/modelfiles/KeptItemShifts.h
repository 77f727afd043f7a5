#pragma once
// The vertical display shifts of the model's items, kept while the window's display
// is reset for a model being read, and put back when the read fails: a file that
// cannot be read leaves the model in memory as it was, shifts included.
#include <vector>

namespace modelfiles {

class KeptItemShifts {
public:
    KeptItemShifts();
    void put_back() const;

private:
    std::vector<float> shifts_;
};

} // namespace modelfiles
