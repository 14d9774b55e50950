#include "gamelib/racerender/jobs/CThreadWorldData.h"

CThreadWorldData::CThreadWorldData() {
  for (SView& v : m_aoViews) v.m_mOrientation.SetIdentity();
}

void CThreadWorldData::UpdateMT() {
  const uint32_t w = WriteIndex();
  m_auRotation[w] = (m_auRotation[ReadIndex()] + 1u) % 3u;
  m_aoFocus[w].m_bValid = 0;
}

bool CThreadWorldData::SynchronizeMT() {
  // Nothing produces a reduction yet: every frame starts at full detail.
  m_fDetailReduction = 0.0f;
  return false;
}
