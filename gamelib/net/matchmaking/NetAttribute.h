// NET::NetAttribute: the tagged value of session keys, search filters and
// statistics fields: a 32-bit or 64-bit integer, a float, or a string.
// Strings of up to 15 bytes live inline; longer ones go to one counted heap
// block that copies share (freed with the last copy); an external string is
// only referenced. NetAttributeContainer holds up to 64 named attributes.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"

namespace NET {

class QRB_API NetAttribute {
 public:
  enum EType : int32_t { INT32 = 0, INT64 = 1, FLOAT = 2, STRING = 3, VALUE32 = 5, INVALID = 6 };
  static constexpr uint32_t INLINE_BYTES = 15;

  NetAttribute() = default;
  NetAttribute(const NetAttribute& other);
  NetAttribute& operator=(const NetAttribute& other);
  virtual ~NetAttribute();

  void SetInt(int32_t v);
  void SetInt64(int64_t v);
  void SetFloat(float v);
  void SetValue32(uint32_t v);
  // Copies the text (or, external, keeps the pointer; the caller keeps the
  // text alive).
  void SetString(const char* text, bool external = false);
  void Clear();

  EType GetType() const { return m_type; }
  bool IsValid() const { return m_type != INVALID; }
  int32_t GetInt() const { return m_value.i32; }
  int64_t GetInt64() const { return m_value.i64; }
  float GetFloat() const { return m_value.f; }
  uint32_t GetValue32() const { return m_value.u32; }
  const char* GetString() const { return m_type == STRING && m_string ? m_string : ""; }
  uint32_t GetStringLength() const { return m_type == STRING ? m_length : 0; }
  // For tests: the holders of the shared block (0 without one).
  uint32_t GetSharedCount() const;

  // Same type and value (strings byte by byte); different types differ.
  bool Equals(const NetAttribute& other) const;

 private:
  void Release();
  void AdoptFrom(const NetAttribute& other);

  EType m_type = INVALID;
  bool m_external = false;
  uint32_t m_length = 0;
  const char* m_string = nullptr;
  uint8_t* m_shared = nullptr;  // u32 count, then the bytes
  union {
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    float f;
    char text[INLINE_BYTES + 1];
  } m_value = {};
};

template <class K, class V>
class NetAttributeContainer {
 public:
  static constexpr uint32_t CAPACITY = 64;
  struct Entry {
    K name{};
    V value;
  };

  virtual ~NetAttributeContainer() = default;

  // Adds or replaces the named entry; false when full.
  bool Set(K name, const V& value) {
    for (uint32_t i = 0; i < m_count; ++i) {
      if (Same(m_entries[i].name, name)) {
        m_entries[i].value = value;
        return true;
      }
    }
    if (m_count == CAPACITY) return false;
    m_entries[m_count].name = name;
    m_entries[m_count].value = value;
    ++m_count;
    return true;
  }
  uint32_t GetCount() const { return m_count; }
  const Entry& GetEntry(uint32_t i) const { return m_entries[i]; }
  void ClearEntries() {
    for (uint32_t i = 0; i < m_count; ++i) m_entries[i].value = V();
    m_count = 0;
  }

 private:
  static bool Same(const char* a, const char* b);
  Entry m_entries[CAPACITY];
  uint32_t m_count = 0;
};

template <>
inline bool NetAttributeContainer<const char*, NetAttribute>::Same(const char* a, const char* b) {
  if (!a || !b) return a == b;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

using NetAttributes = NetAttributeContainer<const char*, NetAttribute>;

}  // namespace NET
