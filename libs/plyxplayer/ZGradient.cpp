/*
 * Keeps a colour ramp in an array it owns and blends a colour for any ratio. SetNumber has to
 * allocate the entries before SetEntry can fill them, and calling it again discards the old ones.
 */
#include "libs/plyxplayer/ZGradient.h"

#include "orv/Memory.h"
#include "orv/Report.h"

CKD_ZGradient::~CKD_ZGradient() { ORV::GMemAlignedFree(m_pEntries); }

bool CKD_ZGradient::SetNumber(uint8_t count) {
  if (m_pEntries) {
    ORV::Report("CKD_ZGradient::SetNumber: The gradient array has been already allocated...that seems to be inopportune");
    ORV::GMemAlignedFree(m_pEntries);
    m_pEntries = nullptr;
    m_uCount = 0;
  }
  if (count == 0) return true;
  m_pEntries = static_cast<SEntry*>(ORV::GMemAlignedAlloc(sizeof(SEntry) * count, 16));
  // The count is still 0 here, so a failed allocation leaves an empty ramp.
  if (!m_pEntries) return false;
  for (uint8_t i = 0; i < count; ++i) m_pEntries[i] = SEntry{0, 0};
  m_uCount = count;
  return true;
}

bool CKD_ZGradient::SetEntry(uint8_t index, uint8_t ratio, uint32_t color) {
  if (!m_pEntries) {
    ORV::Report("CKD_ZGradient::SetEntry: A gradient array has not been allocated yet!, call setNumber first!");
    return false;
  }
  if (index >= m_uCount) {
    ORV::Report("CKD_ZGradient::SetEntry: The index exceed the limit of the array!");
    return false;
  }
  // The order of ratios is not checked, yet GetColorAt relies on it: it stops at the first entry
  // at or above the ratio.
  m_pEntries[index] = SEntry{ratio, color};
  return true;
}

bool CKD_ZGradient::CopyFrom(const CKD_ZGradient& other) {
  if (!SetNumber(other.m_uCount)) return false;
  for (uint8_t i = 0; i < m_uCount; ++i) m_pEntries[i] = other.m_pEntries[i];
  return true;
}

uint32_t CKD_ZGradient::GetColorAt(uint8_t ratio) const {
  if (!m_pEntries || m_uCount == 0) return 0;
  int upper = -1;
  for (int i = 0; i < m_uCount && upper < 0; ++i)
    if (m_pEntries[i].ratio >= ratio) upper = i;
  // Past the last entry the ramp holds its last colour.
  if (upper < 0) return m_pEntries[m_uCount - 1].color;
  const SEntry& hi = m_pEntries[upper];
  const SEntry& lo = m_pEntries[upper > 0 ? upper - 1 : 0];
  // Covers ratios before the first entry, where both ends are the same entry, and keeps the span
  // below from being 0.
  if (hi.ratio == lo.ratio) return lo.color;
  const int span = hi.ratio - lo.ratio;
  // The weights are in 256ths. Halfway from 0 to 128, at ratio 64, both are 128, so channels 0 and
  // 255 blend to 127.
  const int wUp = (ratio - lo.ratio) * 256 / span;
  const int wLow = (hi.ratio - ratio) * 256 / span;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int l = static_cast<int>((lo.color >> shift) & 0xFF);
    const int u = static_cast<int>((hi.color >> shift) & 0xFF);
    int c = wLow * l / 256 + wUp * u / 256;
    if (c > 255) c = 255;
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}
