/*
 * Turns a scene object about its y axis to follow the road speed or the engine speed. SetElement
 * splits the object's local matrix into an orientation and a pivot, ReadRange reduces the scale to
 * degrees per unit, and Update builds each new matrix from these. ReadRange has to run after the
 * input type, the readings and any explicit range are set, because Update relies on the slope and
 * validity it stored. Release writes the captured matrix back.
 */
#include "gamelib/racerender/cockpit/CKD_3DNeedle.h"

#include "engine/scene/Object3d.h"
#include "gamelib/racerender/cockpit/CockpitInstrumentOps.h"
#include "orv/Report.h"

void CKD_3DNeedle::SetElement(ORV::CObject3d* element) {
  if (m_pElement) ORV::Report("CKD_3DNeedle::SetElement: Overwriting Element!!\n");
  m_pElement = element;
  if (element) m_mBase = element->GetLocalMatrix();
  m_mRest = m_mBase;
  m_vPivot = m_mBase.GetTranslation();
  // The base keeps only the orientation; Update combines rotations and then writes the pivot back.
  m_mBase.SetTranslation(ORV::GVector3(0, 0, 0));
}

void CKD_3DNeedle::SetPhysicsComponent(const SKD_InstrumentReadings* readings) {
  if (!readings) ORV::Report("CKD_3DNeedle::SetPhysicsComponent: NULL??\n");
  m_pReadings = readings;
}

void CKD_3DNeedle::SetInputType(int32_t type) {
  if (type > kEngineSpeed) ORV::Report("CKD_3DNeedle::SetInputType: no support\n");
  m_iInputType = type;
}

void CKD_3DNeedle::SetRange(int32_t minInput, int32_t maxInput, float angleAtMin, float angleAtMax) {
  m_iMinInput = minInput;
  m_iMaxInput = maxInput;
  m_fAngleAtMin = angleAtMin;
  m_fAngleAtMax = angleAtMax;
}

void CKD_3DNeedle::ReadRange() {
  if (!m_pReadings) return;
  if (m_iInputType == kEngineSpeed && m_pReadings->m_bHasRevCounter) {
    m_fAngleAtMin = static_cast<float>(m_pReadings->m_iAngleAtMin);
    m_fAngleAtMax = static_cast<float>(m_pReadings->m_iAngleAtMax);
    m_iMinInput = m_pReadings->m_iMinRpm;
    m_iMaxInput = m_pReadings->m_iMaxRpm;
  }
  // An empty scale has no slope: the needle is then left unrotated.
  const int64_t span = static_cast<int64_t>(m_iMaxInput) - m_iMinInput;
  m_bRangeValid = span != 0;
  m_fDegPerUnit = m_bRangeValid ? (m_fAngleAtMax - m_fAngleAtMin) / static_cast<float>(span) : 0.0f;
}

void CKD_3DNeedle::Update() {
  if (!m_pElement || !m_pReadings) return;
  // The factor 3.6 turns metres per second into km/h, so 10.5 reads as 37 after truncation and the
  // range must be in km/h too.
  m_iCurrent = m_iInputType == kRoadSpeed ? CockpitOps::TruncateReading(m_pReadings->m_fRoadSpeed * 3.6f)
                                          : CockpitOps::TruncateReading(m_pReadings->m_fEngineRpm);
  if (m_iCurrent < m_iMinInput) m_iCurrent = m_iMinInput;
  if (!m_bRangeValid) return;
  // The angle falls as the reading rises: with a range of 0 to 10000 and angles of 0 and 200 the
  // slope is 0.02, and a reading of 5000 gives -100 degrees.
  const float angle =
      m_fAngleAtMin - static_cast<float>(static_cast<int64_t>(m_iCurrent) - m_iMinInput) * m_fDegPerUnit;
  ORV::GMatrix turn(ORV::IdentityFlag);
  turn.BuildRotationOnYAxisDeg(angle);
  ORV::GMatrix local = turn * m_mBase;
  local.SetTranslation(m_vPivot);
  m_pElement->SetLocalMatrix(local);
}

void CKD_3DNeedle::Release() {
  if (m_pElement) m_pElement->SetLocalMatrix(m_mRest);
  m_pElement = nullptr;
  m_pReadings = nullptr;
}

void CKD_3DNeedle::SetVisible(bool visible) { CockpitOps::ShowElement(m_pElement, visible); }
