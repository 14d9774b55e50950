// CKD_ZID: the 32-bit identifier of a text key ("MEASURE_UNITS",
// "DAY_OF_THE_WEEK"). Dictionary files store these identifiers and the
// database names its texts by them, so the value is the engine's 32-bit
// name hash (ORV::Hash32) of the key's first 128 characters; a null name
// gives 0.
#pragma once

#include <cstdint>

class CKD_ZID {
 public:
  // Longer names are hashed on their first kMaxKeyLength characters.
  static constexpr unsigned kMaxKeyLength = 128;

  CKD_ZID() = default;
  explicit CKD_ZID(const char* name) : m_uId(Compute(name)) {}
  static uint32_t Compute(const char* name);

  uint32_t Get() const { return m_uId; }
  operator uint32_t() const { return m_uId; }

 private:
  uint32_t m_uId = 0;
};
