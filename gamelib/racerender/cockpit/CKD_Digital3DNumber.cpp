/*
 * Shows one digit by hiding or showing a scene object for each segment. Each instance copies the
 * shared table on construction; SetElement fills the segments, and SetValue looks up the row for a
 * value and applies it through CockpitOps::ShowElement. The scene objects are only referred to,
 * never deleted.
 */
#include "gamelib/racerender/cockpit/CKD_Digital3DNumber.h"

#include <cstring>

#include "gamelib/racerender/cockpit/CockpitInstrumentOps.h"
#include "orv/Report.h"

namespace {

// The row is the value, with the last row for kBlank, and the column is the segment index that
// SetElement takes.
const uint8_t kSevenSegmentRows[11][CKD_Digital3DNumber::kSegments] = {
    {1, 1, 1, 1, 1, 1, 0}, {0, 0, 0, 1, 1, 0, 0}, {1, 0, 1, 1, 0, 1, 1}, {0, 0, 1, 1, 1, 1, 1},
    {0, 1, 0, 1, 1, 0, 1}, {0, 1, 1, 0, 1, 1, 1}, {1, 1, 1, 0, 1, 1, 1}, {0, 0, 1, 1, 1, 0, 0},
    {1, 1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0}};

}  // namespace

CKD_Digital3DNumber::CKD_Digital3DNumber() { std::memcpy(m_aTable, kSevenSegmentRows, sizeof m_aTable); }

void CKD_Digital3DNumber::SetElement(ORV::CObject3d* element, int32_t segment) {
  if (segment < 0 || segment >= kSegments) {
    ORV::Report("CKD_Digital3DNumber::SetElement: wrong index\n");
    return;
  }
  // A replaced element is not counted again.
  if (m_apSegments[segment])
    ORV::Report("CKD_Digital3DNumber::SetElement: Overwriting Element!!\n");
  else
    ++m_iCount;
  m_apSegments[segment] = element;
}

bool CKD_Digital3DNumber::IsLit(int32_t value, int32_t segment) const {
  if (value < 0 || value > kBlank || segment < 0 || segment >= kSegments) return false;
  return m_aTable[value][segment] == 1;
}

void CKD_Digital3DNumber::SetValue(int32_t value) {
  if (value < 0 || value > kBlank) value = kBlank;
  // An incomplete digit is reported but still drawn, since ShowElement ignores the null segments.
  if (m_iCount < kSegments) ORV::Report("CKD_Digital3DNumber::SetValue: incomplete number!!\n");
  for (int32_t s = 0; s < kSegments; ++s) CockpitOps::ShowElement(m_apSegments[s], m_aTable[value][s] == 1);
}

// Showing makes all the segments visible whatever the last value was, so SetValue has to run
// afterwards for a digit to appear.
void CKD_Digital3DNumber::SetVisible(bool visible) {
  for (ORV::CObject3d* e : m_apSegments) CockpitOps::ShowElement(e, visible);
}

void CKD_Digital3DNumber::ClearElements() {
  for (ORV::CObject3d*& e : m_apSegments) e = nullptr;
}
