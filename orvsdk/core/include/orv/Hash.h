// Hashes of names and byte blocks. Their values are stored in archives and
// compared across the engine and the game module: they must never change.
#pragma once

#include <cstdint>

#include "orv/OrvExport.h"

namespace ORV {

// Case-insensitive 32-bit hash of a name (a-z count as A-Z); 0xCFCFCFD0 for "".
ORV_API uint32_t Hash32(const char* name);
// Bob Jenkins' lookup2 hash of a byte block with a seed.
ORV_API uint32_t Hash32(const unsigned char* data, int length, unsigned int seed);
// 64-bit hash of a byte block; with bits = 64 the upper half is the hash of
// the first 48 bytes (chained) and the lower half the hash of the whole block.
ORV_API uint64_t Hash64(const unsigned char* data, int length, int bits);
// 64-bit hash of a name, never 0. "#..." names their hash in hexadecimal
// (other characters skipped); any other name is hashed lower-cased (A-Z) on
// its first kNameHashLength characters.
ORV_API uint64_t Hash64(const char* name);

constexpr int kNameHashLength = 126;

// True when two names stand for the same object: equal Hash64 values, and,
// since only the first characters are hashed and distinct names may
// collide, equal names ignoring A-Z case. A name written as "#hash" matches
// any name of that hash.
ORV_API bool NamesMatch(const char* a, const char* b);
// The text part of NamesMatch, for names whose hashes are known to be equal.
ORV_API bool NameTextsMatch(const char* a, const char* b);

}  // namespace ORV
