// CKD_Digital3DNumber: one seven-segment digit of the cockpit, made of
// seven scene objects of the model that are shown or hidden. Segments: 0
// lower left, 1 upper left, 2 top, 3 upper right, 4 lower right, 5 bottom,
// 6 middle.
#pragma once

#include <cstdint>

namespace ORV {
class CObject3d;
}

class CKD_Digital3DNumber {
 public:
  enum { kSegments = 7, kBlank = 10 };

  CKD_Digital3DNumber();
  CKD_Digital3DNumber(const CKD_Digital3DNumber&) = delete;
  CKD_Digital3DNumber& operator=(const CKD_Digital3DNumber&) = delete;

  // A segment above 6 is reported and ignored.
  void SetElement(ORV::CObject3d* element, int32_t segment);
  // 0-9 a digit, 10 blank; other values show the blank.
  void SetValue(int32_t value);
  void SetVisible(bool visible);
  void ClearElements();

  int32_t GetSegmentCount() const { return m_iCount; }
  ORV::CObject3d* GetSegment(int32_t segment) const {
    return segment >= 0 && segment < kSegments ? m_apSegments[segment] : nullptr;
  }
  // Whether the table lights segment for value (0-10).
  bool IsLit(int32_t value, int32_t segment) const;

 private:
  uint8_t m_aTable[11][kSegments];
  ORV::CObject3d* m_apSegments[kSegments] = {};
  int32_t m_iCount = 0;
};
