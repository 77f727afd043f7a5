#pragma once
// Status codes shared by the file-to-file grid-processing routines.
#include <cstdint>

namespace gridproc {

constexpr int32_t kDone = 0;
// No valid node (or none that enters a fit).
constexpr int32_t kNoValidNode = -1;
// The input grid's header cannot be read, or the input cannot be opened.
constexpr int32_t kInputUnusable = -999;
// The first output cannot be opened or created.
constexpr int32_t kFirstOutputFailed = -998;
// The second output cannot be opened or created.
constexpr int32_t kSecondOutputFailed = -997;
// The input grid holds fewer values than its header says, or cannot be read,
// or is not a working grid of 4-byte reals.
constexpr int32_t kInputShort = -996;
// An output could not be written or put in place; nothing is left of it.
constexpr int32_t kOutputWriteFailed = -995;
// The work memory could not be had (beyond the memory budget or refused).
constexpr int32_t kNoMemory = -994;
// Arguments refused (sizes, spacings, names or flags out of range).
constexpr int32_t kArgumentsRefused = -1;

// The dummy written for missing nodes, and the bound below which a value is a dummy.
constexpr float kDummyValue = -1e32f;
constexpr float kDummyBound = -1e30f;

} // namespace gridproc
