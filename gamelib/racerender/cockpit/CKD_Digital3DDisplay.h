// CKD_Digital3DDisplay: a group of up to five seven-segment digits (speed,
// gear, engine speed). Slot 0 shows the ten-thousands and slot 4 the units;
// a group of n digits uses the last n slots. Leading zeros are blank and
// the units digit always shows.
#pragma once

#include <cstdint>

namespace ORV {
class CObject3d;
}

class CKD_Digital3DNumber;

class CKD_Digital3DDisplay {
 public:
  enum { kSlots = 5, kMaxValue = 99999 };

  explicit CKD_Digital3DDisplay(int32_t digits);
  ~CKD_Digital3DDisplay() { Destroy(); }
  CKD_Digital3DDisplay(const CKD_Digital3DDisplay&) = delete;
  CKD_Digital3DDisplay& operator=(const CKD_Digital3DDisplay&) = delete;

  // An index above 4 or an empty slot is reported and ignored.
  void SetElement(ORV::CObject3d* element, int32_t digit, int32_t segment);
  // Values outside 0-99999 are held to it.
  void SetValue(int32_t value);
  void SetVisible(bool visible);
  void Destroy();

  CKD_Digital3DNumber* GetDigit(int32_t slot) const {
    return slot >= 0 && slot < kSlots ? m_apDigits[slot] : nullptr;
  }

 private:
  CKD_Digital3DNumber* m_apDigits[kSlots] = {};
};
