// The completion callback the operation jobs call at the synchronisation
// point, with the value they were given (an operation key). The value is a
// pointer-wide word: one of the keys is the address of a state object.
#pragma once

#include <cstdint>

using PFN_ThreadSyncCallback = void (*)(uint64_t value);
