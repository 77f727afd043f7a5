#pragma once
// The transforms' large work arrays (lattices, spectra, whole grids). Blocks of
// 4 MiB and more are mapped directly and marked for huge pages, so that filling
// one takes a few hundred page faults instead of one for every 4 KiB (on some
// machines each fault costs tens of microseconds); smaller ones come from the
// heap.
#include <vector>

#include "base/LargeBlockAllocator.h"

namespace transforms {

template <typename T>
using LargeAllocator = base::LargeBlockAllocator<T>;

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

} // namespace transforms
