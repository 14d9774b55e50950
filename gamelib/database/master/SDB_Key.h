// SDB_Key: the 32-bit key that names every record of the game database.
// A record keeps the key of its "key" attribute and refers to other
// records by theirs. The key of a name is the engine's name hash of its
// first 128 characters, so letter case does not count and the archive
// catalogue hashes names the same way.
#pragma once

#include <cstdint>

struct SDB_Key {
  // The key of the empty name.
  static constexpr int32_t kEmpty = static_cast<int32_t>(0xCFCFCFD0u);
  static constexpr unsigned kMaxNameChars = 128;

  constexpr SDB_Key() = default;
  constexpr explicit SDB_Key(int32_t value) : m_iKey(value) {}
  explicit SDB_Key(const char* name) { Set(name); }

  // The key of a narrow name; null counts as the empty name.
  void Set(const char* name);
  // The key of a wide name, narrowed to UTF-8 (at most 255 bytes) first.
  void Set(const char16_t* name);

  bool IsEmpty() const { return m_iKey == kEmpty; }
  bool operator==(const SDB_Key& other) const { return m_iKey == other.m_iKey; }
  bool operator!=(const SDB_Key& other) const { return m_iKey != other.m_iKey; }

  int32_t m_iKey = kEmpty;
};

namespace DB {
// The key function of the text dictionaries: the same rule, but a null
// name gives 0.
int32_t TextKey(const char* name);
int32_t TextKey(const char16_t* name);
// A wide name narrowed to UTF-8 into out (capacity bytes, terminated).
void NarrowName(const char16_t* name, char* out, unsigned capacity);
}  // namespace DB
