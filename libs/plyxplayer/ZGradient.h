// CKD_ZGradient: the colour ramp of a gradient fill: up to 255 entries of
// (ratio 0 to 255, colour), ratios rising. GetColorAt blends the two
// entries around a ratio; ratios beyond the ends take the end colours.
#pragma once

#include <cstdint>

class CKD_ZGradient {
 public:
  struct SEntry {
    uint8_t ratio;
    uint32_t color;  // alpha in the top byte, then red, green, blue
  };

  CKD_ZGradient() = default;
  ~CKD_ZGradient();
  CKD_ZGradient(const CKD_ZGradient&) = delete;
  CKD_ZGradient& operator=(const CKD_ZGradient&) = delete;

  bool SetNumber(uint8_t count);
  bool SetEntry(uint8_t index, uint8_t ratio, uint32_t color);
  bool CopyFrom(const CKD_ZGradient& other);
  uint8_t GetCount() const { return m_uCount; }
  uint32_t GetColorAt(uint8_t ratio) const;

 private:
  uint8_t m_uCount = 0;
  SEntry* m_pEntries = nullptr;
};
