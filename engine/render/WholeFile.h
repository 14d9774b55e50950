// Reading a whole file through the engine's file functions, for the loaders
// of the resource cache.
#pragma once

#include <cstdint>
#include <vector>

namespace ORV {

// The file's bytes in *bytes; false when it cannot be opened or read whole, or
// is larger than 2 GiB.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes);

}  // namespace ORV
