/*
 * Lights a row of scene objects in proportion to the engine speed. SetPhysicsComponent stores the
 * readings and, if they have a rev counter, takes over its range; Update then turns the engine
 * speed into a number of lit elements and shows or hides each one. The elements should be set from
 * index 0 without gaps, because Update stops at the first null.
 */
#include "gamelib/racerender/cockpit/CKD_RPM_DigitalBar.h"

#include "gamelib/racerender/cockpit/CockpitInstrumentOps.h"
#include "orv/Report.h"

void CKD_RPM_DigitalBar::SetElement(ORV::CObject3d* element, int32_t index) {
  if (index < 0 || index >= kElements) {
    ORV::Report("CKD_RPM_DigitalBar::SetElement: wrong index\n");
    return;
  }
  // A replaced element is not counted again.
  if (m_apElements[index])
    ORV::Report("CKD_RPM_DigitalBar::SetElement: Overwriting Element!!\n");
  else
    ++m_iCount;
  m_apElements[index] = element;
}

void CKD_RPM_DigitalBar::SetMinRpm(int32_t rpm) {
  if (rpm < 0) ORV::Report("CKD_RPM_DigitalBar::SetMinRpm: out of range\n");
  m_iMinRpm = rpm;
}

void CKD_RPM_DigitalBar::SetMaxRpm(int32_t rpm) {
  if (rpm < 0) ORV::Report("CKD_RPM_DigitalBar::SetMaxRpm: out of range\n");
  m_iMaxRpm = rpm;
}

void CKD_RPM_DigitalBar::SetPhysicsComponent(const SKD_InstrumentReadings* readings) {
  if (!readings) ORV::Report("CKD_RPM_DigitalBar::SetPhysicsComponent: NULL??\n");
  m_pReadings = readings;
  // Without a rev counter the range stays as it was, which is 0 to 10000 unless a setter changed
  // it.
  if (!readings || !readings->m_bHasRevCounter) return;
  SetMinRpm(readings->m_iMinRpm);
  SetMaxRpm(readings->m_iMaxRpm);
}

void CKD_RPM_DigitalBar::Update() {
  if (!m_pReadings) return;
  const int32_t rpm = CockpitOps::TruncateReading(m_pReadings->m_fEngineRpm);
  const int64_t span = static_cast<int64_t>(m_iMaxRpm) - m_iMinRpm;
  int32_t lit = 0;
  // Below the minimum nothing is lit, and an empty range is kept away from the division.
  if (rpm >= m_iMinRpm && span != 0) {
    const float share = static_cast<float>(static_cast<int64_t>(rpm) - m_iMinRpm) / static_cast<float>(span);
    // Adding 0.5 rounds to the nearest element: 5100 on a range of 0 to 10000 with 60 elements
    // gives 30.6, then 31.1, so 31 are lit. Above the maximum the result exceeds the count and the
    // whole bar lights.
    lit = CockpitOps::TruncateReading(share * static_cast<float>(m_iCount) + 0.5f);
  }
  m_iLit = lit;
  for (int32_t i = 0; i < kElements; ++i) {
    if (!m_apElements[i]) break;
    CockpitOps::ShowElement(m_apElements[i], i < lit);
  }
}

void CKD_RPM_DigitalBar::Reset() {
  for (ORV::CObject3d*& e : m_apElements) e = nullptr;
  m_pReadings = nullptr;
}

void CKD_RPM_DigitalBar::SetVisible(bool visible) {
  for (ORV::CObject3d* e : m_apElements) CockpitOps::ShowElement(e, visible);
}
