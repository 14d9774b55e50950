#include "libs/plyxplayer/ZID.h"

#include <cstring>

#include "orv/Hash.h"

uint32_t CKD_ZID::Compute(const char* name) {
  if (!name) return 0;
  const size_t length = strnlen(name, kMaxKeyLength + 1);
  if (length <= kMaxKeyLength) return ORV::Hash32(name);
  // The key buffer holds 128 characters: the rest of a longer name is not
  // part of its identifier.
  char head[kMaxKeyLength + 1];
  std::memcpy(head, name, kMaxKeyLength);
  head[kMaxKeyLength] = 0;
  return ORV::Hash32(head);
}
